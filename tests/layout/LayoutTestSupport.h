#pragma once
// A document with paragraphs built from items, measured with a font whose
// every character is half the font height wide: at 12 pt a character is 128
// layout pixels (120 twips), ascent 192 and descent 64 (a 240-twip line).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/Formats.h"
#include "document/Par.h"
#include "document/TabStops.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "layout/Line.h"
#include "layout/LineDeps.h"
#include "layout/Measure.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"

namespace layouttest {

constexpr int32_t CharLp = 128;      // one character, layout pixels
constexpr int32_t CharTwips = 120;

struct C {
    uint8_t code;
    int32_t arg;
};
using Item = std::variant<const char16_t*, C>;
inline const C Mark{icSpecial, scParMark};
inline const C Tab{icSpecial, scTab};

class LayoutFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedServices = LineServices;
        savedDocServices = DocServices;
        savedFlagsDOn = LiveOptions().General->FlagsDOn;
        SetLayoutMeasurer(&font);
        doc = NewDocWithoutForm();
        TabManager().ResetCache();
    }
    void TearDown() override
    {
        delete doc;
        SetLayoutMeasurer(nullptr);
        LineServices = savedServices;
        DocServices = savedDocServices;
        LiveOptions().General->FlagsDOn = savedFlagsDOn;
        TabManager().ResetCache();
    }

    // A paragraph appended to the main story.
    TPar* AddPar(std::initializer_list<Item> items) { return AddPar(std::vector<Item>(items)); }
    TPar* AddPar(const std::vector<Item>& items)
    {
        TPar* p = NewParagraph(doc);
        for (const Item& it : items) {
            if (auto* t = std::get_if<const char16_t*>(&it))
                p->AppendText(*t);
            else
                p->AppendCode(std::get<C>(it).code, std::get<C>(it).arg);
        }
        doc->Paragraphs->Add(p);
        doc->StorySize[stMain] = doc->Paragraphs->Count();
        return p;
    }
    TLine& L(TPar* p, int i) { return *p->Lines->Obj<TLine>(i); }
    std::u16string LineText(TPar* p, int i)
    {
        const TLine& l = L(p, i);
        std::u16string s;
        for (int32_t k = 0; k < l.Count; ++k)
            s += p->CharAt(l.First + k);
        return s;
    }
    // Layout pixels of a twips position, as the builder converts it.
    static int32_t Lp(int32_t twips) { return int32_t((int64_t(twips) * 16 * 96 * 2 + 1440) / (1440 * 2)); }

    TFixedAdvanceMeasurer font;
    TDoc* doc = nullptr;
    TLineServices savedServices;
    uint32_t savedFlagsDOn = 0;
    TDocServices savedDocServices;
};

}
