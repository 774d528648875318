#include <benchmark/benchmark.h>

#include <string>

#include "document/Doc.h"
#include "document/Par.h"
#include "foundation/Lists.h"

namespace {

// About 500 pages: 5000 paragraphs of about 200 characters, with a format
// change every four words, built through the paragraph API and tidied.
void BuildDocument(TDoc& doc, int paragraphs)
{
    static const char16_t* const Words[] = {u"lorem ", u"ipsum ", u"dolor ", u"sit ", u"amet, ",
                                            u"consectetur ", u"adipiscing ", u"elit. "};
    for (int p = 0; p < paragraphs; ++p) {
        TPar* par = p == 0 ? doc.Par(0) : NewParagraph(&doc);
        par->Format = DefaultParFormat;
        int32_t chars = 0;
        for (int w = 0; chars < 190; ++w) {
            if (w % 4 == 0) {
                const int k = (p + w / 4) % 3;
                par->AppendCode(k == 0 ? cpBold : k == 1 ? cpItalic : cpColor, w % 8 == 0 ? 1 : 0);
            }
            const std::u16string_view word = Words[(p + w) % 8];
            par->AppendText(word);
            chars += int32_t(word.size());
        }
        par->AppendCode(icSpecial, scParMark);
        par->Normalize();
        if (p > 0) {
            doc.Paragraphs->Add(par);
            ++doc.StorySize[stMain];
        }
    }
}

void Doc_Build500Pages(benchmark::State& state)
{
    DocumentModuleStart(1033);
    double textChars = 0, streamBytes = 0, codeBytes = 0;
    for (auto _ : state) {
        TDoc* owned = NewDocWithoutForm();
        TDoc& doc = *owned;
        BuildDocument(doc, 5000);
        state.PauseTiming();
        textChars = streamBytes = codeBytes = 0;
        for (int32_t i = 0; i < doc.ParCount(); ++i) {
            const TPar* p = doc.Par(i);
            const int32_t len = p->Content.Length();
            int32_t codes = 0;
            for (int32_t o = 0; o < len;) {
                if (TPar::IsCodeAt(p->Content.Data() + o)) {
                    ++codes;
                    o += InlineCodeSize;
                } else {
                    o += 2;
                }
            }
            textChars += (len - codes * InlineCodeSize) / 2.0;
            codeBytes += codes * InlineCodeSize;
            streamBytes += p->Content.Capacity() + sizeof(TPar);
        }
        delete owned;
        state.ResumeTiming();
    }
    state.counters["chars"] = textChars;
    state.counters["bytes_per_char"] = (streamBytes - codeBytes) / textChars;
    DocumentModuleEnd();
}
BENCHMARK(Doc_Build500Pages)->Name("Doc/Build500Pages")->Unit(benchmark::kMillisecond);

}
