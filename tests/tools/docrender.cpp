// docrender FILE OUTDIR [FIRST [LAST]]: opens a document in any format the
// native readers take (RTF, Write, plain text, encrypted), lays it out and
// writes pages FIRST..LAST (from 1; all by default) as OUTDIR/page-N.png at
// 96 DPI and 100 % zoom, then prints the page count.
// docrender --count FILE...: prints "pages FILE" for each file (0 when it cannot be
// opened), in one run.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/Doc.h"
#include "document/Numbering.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Line.h"
#include "layout/Paginate.h"
#include "layout/PaintBox.h"
#include "layout/PaintFont.h"
#include "layout/ShapeLayout.h"
#include "layout/ViewState.h"
#include "platform/App.h"
#include "platform/Bitmap.h"
#include "platform/GdiTypes.h"
#include "platform/Unicode.h"

namespace {

// Opens and lays out a document; nullptr when it cannot be opened.
TDoc* OpenLaidOut(const char* path)
{
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions options;
    options.FileName = zrv::platform::Utf8ToUtf16(path);
    if (!doc->Open(options)) {
        std::fprintf(stderr, "docrender: cannot open %s\n", path);
        doc->CloseFileHandle();
        delete doc;
        return nullptr;
    }
    // A document without a window is not renumbered when opened.
    RenumberLists(*doc);
    SetZoom(*doc, 100);
    PaginateAll(*doc);
    return doc;
}

void Close(TDoc* doc)
{
    doc->CloseFileHandle();
    delete doc;
}

}

int main(int argc, char** argv)
{
    const bool counting = argc >= 2 && std::string(argv[1]) == "--count";
    if (argc < 3) {
        std::fprintf(stderr, "usage: docrender FILE OUTDIR [FIRST [LAST]]\n       docrender --count FILE...\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    zrv::platform::EnsureApplication();
    InitCharClasses(1033);
    DocumentModuleStart(1033);
    CreateServiceBitmap();
    InstallLayoutServices();
    InstallShapeLayoutServices();
    StartNativeFormats();
    int rc = 0;
    if (counting) {
        for (int i = 2; i < argc; ++i) {
            TDoc* doc = OpenLaidOut(argv[i]);
            std::printf("%d %s\n", doc ? PageCount(*doc) : 0, argv[i]);
            std::fflush(stdout);
            if (doc) Close(doc);
            else rc = 1;
        }
    } else if (TDoc* doc = OpenLaidOut(argv[1])) {
        const int32_t count = PageCount(*doc);
        const int32_t first = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
        const int32_t last = argc > 4 ? std::min(count, std::atoi(argv[4])) : count;
        for (int32_t n = first; n <= last; ++n) {
            HBITMAP bmp = RenderPage(*doc, n - 1);
            const std::string path = std::string(argv[2]) + "/page-" + std::to_string(n) + ".png";
            if (!bmp || !zrv::platform::SaveBitmapPng(bmp, path)) {
                std::fprintf(stderr, "docrender: cannot write %s\n", path.c_str());
                rc = 1;
            }
            if (bmp)
                DeleteObject(bmp);
        }
        std::printf("%d\n", count);
        Close(doc);
    } else {
        rc = 1;
    }
    FreeLinePool();
    FreePaintFontManager();
    FreeServiceBitmap();
    StopNativeFormats();
    DocumentModuleEnd();
    DoneCharClasses();
    return rc;
}
