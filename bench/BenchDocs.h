#pragma once
// Large documents the benchmarks build for themselves.
#include <string>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Styles.h"
#include "foundation/Lists.h"

// Ends paragraph p of a bench document with its mark and, from the second
// on, adds it to the main story (the first is the document's own).
inline void EndBenchParagraph(TDoc& doc, TPar* par, int p)
{
    par->AppendCode(icSpecial, scParMark);
    par->Normalize();
    if (p > 0) {
        doc.Paragraphs->Add(par);
        ++doc.StorySize[stMain];
    }
}

// How the runs of a bench document change their look.
enum class TBenchRuns {
    BoldItalicColor, // bold, italic and colour in turn
    BoldSizeTabs,    // bold and font size in turn, a tab in every tenth paragraph
    PaintEffects,    // underline, bold and colour changing at their own paces; 300 characters
};

// About 500 pages with 5000 paragraphs: paragraphs of about 200 characters,
// with a format change every four words, built through the paragraph API and tidied.
inline void BuildBenchDocument(TDoc& doc, int paragraphs,
                               TBenchRuns runs = TBenchRuns::BoldItalicColor)
{
    static const char16_t* const Words[] = {u"lorem ", u"ipsum ", u"dolor ", u"sit ", u"amet, ",
                                            u"consectetur ", u"adipiscing ", u"elit. "};
    for (int p = 0; p < paragraphs; ++p) {
        TPar* par = p == 0 ? doc.Par(0) : NewParagraph(&doc);
        par->Format = DefaultParFormat;
        const bool sized = runs == TBenchRuns::BoldSizeTabs;
        const bool effects = runs == TBenchRuns::PaintEffects;
        if (sized && p % 10 == 0)
            par->AppendCode(icSpecial, scTab);
        int32_t chars = 0;
        for (int w = 0; chars < (effects ? 300 : 190); ++w) {
            if (effects) {
                if (w % 5 == 0)
                    par->AppendCode(cpUnderline, w % 10 == 0 ? 1 : 0);
                if (w % 7 == 0)
                    par->AppendCode(cpBold, w % 14 == 0 ? 1 : 0);
                if (w % 9 == 0)
                    par->AppendCode(cpColor, w % 18 == 0 ? 0x0000C0 : int32_t(0xFF000000));
            } else if (w % 4 == 0 && sized) {
                par->AppendCode(w % 8 == 0 ? cpBold : cpSize, w % 8 == 0 ? 1 : 20 + (w % 3) * 4);
            } else if (w % 4 == 0) {
                const int k = (p + w / 4) % 3;
                par->AppendCode(k == 0 ? cpBold : k == 1 ? cpItalic : cpColor, w % 8 == 0 ? 1 : 0);
            }
            const std::u16string_view word = Words[(p + w) % 8];
            par->AppendText(word);
            chars += int32_t(word.size());
        }
        EndBenchParagraph(doc, par, p);
    }
}

// The default styles and count more, each based on the one before it in
// chains of ten, with sizes, weights and indents of their own; the main
// story's paragraphs take them in turn. Returns the first new index.
inline int AddBenchStyles(TDoc& doc, int count)
{
    if (!StyleManager)
        CreateStyleManager();
    if (!doc.StyleList)
        doc.StyleList = new TStyleList(&doc);
    doc.StyleList->Assign(*StyleManager->DefaultStyles);
    const int first = doc.StyleList->Count();
    for (int i = 0; i < count; ++i) {
        auto* style = new TStyle(doc.StyleList);
        const std::string number = std::to_string(i);
        style->Name = u"Bench style " + std::u16string(number.begin(), number.end());
        style->BasedOn = i % 10 == 0 ? 0 : first + i - 1;
        style->NextStyle = first + i;
        style->CharFormat[cpSize] = 16 + 2 * (i % 12);
        style->CharFormat[cpBold] = i % 2;
        SetParAttr(style->ParFormat, ppLeftIndent, (i % 5) * 360);
        doc.StyleList->AddStyle(style);
    }
    for (int32_t p = 0; p < doc.StoryLastParagraph(stMain); ++p)
        SetParAttr(doc.Par(p)->Format, ppStyle, first + p % count);
    return first;
}
