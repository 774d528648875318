// Reads arbitrary bytes as plain text from memory and writes them back in every encoding.
#include <cstdint>

#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "formats/native/PlainText.h"
#include "foundation/CharClasses.h"
#include "foundation/Memory.h"

// Opens the bytes after the first as plain text and, if that succeeds, saves the whole document to
// memory once per encoding. The first byte steers the run: bit 0 sets the UTF-16 answer, bits 1
// and 2 the line ends.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        return true;
    }();
    (void)started;
    if (size < 1 || size > (1u << 20)) return 0;
    TDoc* doc = NewDocWithoutForm();
    DocFileState(doc).AskUtf16 = data[0] & 1;
    TDocOpeningOptions o;
    InitOpeningOptions(o, data + 1, int32_t(size - 1));
    o.Format = dfmtText;
    if (doc->Open(o)) {
        for (int32_t enc = 0; enc < TextEncodingCount; ++enc) {
            TMemory m;
            TDocSavingOptions s;
            s.Destination = 1;
            s.Memory = &m;
            s.Format = dfmtText;
            s.Encoding = enc;
            // The shift binds tighter than the mask: a first byte of 5 gives 5 >> 1 = 2, and 2 & 3
            // = 2.
            s.LineEnds = uint8_t(data[0] >> 1 & 3);
            GetWholeDocRange(doc, s.Range);
            doc->SaveToFile(s);
        }
    }
    delete doc;
    return 0;
}
