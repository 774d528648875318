#pragma once
// Windowless test documents shared by the document and editing suites: the
// set-ups they start from, and helpers that build paragraphs and read them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/UndoText.h"
#include "foundation/Lists.h"

namespace zrv::test {

using TBytes = std::vector<uint8_t>;

// Puts p last in a story of doc; returns its index.
inline int32_t InsertInStory(TDoc& doc, TPar* p, int story)
{
    const int32_t at = doc.StoryFirstParagraph(story) + doc.StorySize[story];
    doc.Paragraphs->Insert(at, p);
    ++doc.StorySize[story];
    return at;
}

// Appends text in which "*" switches bold on and "_" off, and, where
// slashItalic, "/" switches italic on.
inline void AppendMarkedText(TPar& p, std::u16string_view text, bool slashItalic = false)
{
    for (char16_t c : text) {
        if (c == u'*')
            p.AppendCode(cpBold, 1);
        else if (c == u'_')
            p.AppendCode(cpBold, 0);
        else if (c == u'/' && slashItalic)
            p.AppendCode(cpItalic, 1);
        else
            p.AppendText(std::u16string_view(&c, 1));
    }
}

// The content bytes of every paragraph, each tidied first unless normalize is off.
inline std::vector<TBytes> Streams(TDoc& doc, bool normalize = true)
{
    std::vector<TBytes> out;
    for (int32_t i = 0; i < doc.ParCount(); ++i) {
        TPar* p = doc.Par(i);
        if (normalize)
            p->Normalize();
        out.emplace_back(p->Content.Data(), p->Content.Data() + p->Content.Length());
    }
    return out;
}

// A paragraph's text, with its end mark or without.
inline std::u16string ParText(TPar& p, bool withEnd = false)
{
    const char16_t* t = p.GetText();
    std::u16string s(t, size_t(withEnd ? p.Length : std::max(p.Length - 1, 0)));
    p.ReleaseText();
    return s;
}

// Every paragraph's text without its end mark.
inline std::vector<std::u16string> ParTexts(TDoc& doc)
{
    std::vector<std::u16string> v;
    for (int32_t i = 0; i < doc.ParCount(); ++i)
        v.push_back(ParText(*doc.Par(i)));
    return v;
}

// One character attribute of every character of a paragraph.
inline std::vector<int32_t> CharAttrs(const TPar& p, int a)
{
    std::vector<int32_t> v;
    for (int32_t k = 0; k < p.Length; ++k) {
        TCharFormat f;
        FormatAtByte(p, ByteOfChar(p, k), f);
        v.push_back(f[a]);
    }
    return v;
}

// A windowless document that records undo.
class UndoDocFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = NewDocWithoutForm();
        doc->RecordsUndo = 1;
    }
    void TearDown() override { delete doc; }

    std::u16string Text(int32_t par) { return ParText(*doc->Par(par)); }
    std::vector<std::u16string> Texts() { return ParTexts(*doc); }
    std::vector<TBytes> Streams() { return zrv::test::Streams(*doc); }

    // The next paragraph of a story, in the default format: the document's own
    // empty first paragraph the first time the main story asks, else a new one
    // put last in the story.
    TPar* NextPar(int story = stMain)
    {
        TPar* p;
        if (!firstUsed && story == stMain) {
            p = doc->Par(0);
            firstUsed = true;
        } else {
            p = NewParagraph(doc);
            InsertInStory(*doc, p, story);
        }
        p->Format = DefaultParFormat;
        return p;
    }

    TDoc* doc = nullptr;
    // Whether NextPar has used the first paragraph; cleared when a test starts over.
    bool firstUsed = false;
};

// A windowless document, made and freed per test.
class SectionDocFixture : public ::testing::Test {
protected:
    void SetUp() override { doc = new TDoc(false); }
    void TearDown() override { delete doc; }

    TDoc* doc = nullptr;
};

} // namespace zrv::test
