// Word completion: the cache file and its loader thread, the counts of
// typed words, the candidates for the text before the caret, and the popup.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <streambuf>
#include <thread>

#include "document/DocEvents.h"
#include "document/Navigation.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "layout/Caret.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "proofing/Completion.h"
#include "proofing/SpellBackground.h"
#include "tests/document/DocBuilder.h"
#include "tests/editing/OpsFixture.h"
#include "tests/proofing/ProofingFixtures.h"

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

TDoc* g_doc = nullptr;
RECT g_caretLine{};

class CompletionTest : public SpellFolderTest {
protected:
    void SetUp() override
    {
        SpellFolderTest::SetUp();
        Write("en.zlx", EncodeZlx({"the", "their", "theory", "international", "internal", "apple", "apples", "a",
                                   "two", "today", "is", "book", "books"},
                                  1033));
        Write("en.ssc", Ssc(1033, {"en.zlx"}, {}));
        Write("gb.zlx", EncodeZlx({"colour", "colours", "the", "theatre", "apple", "international"}, 2057));
        Write("gb.ssc", Ssc(2057, {"gb.zlx"}, {}));
        Write("fr.zlx", EncodeZlx({"homme", "le", "la"}, 1036));
        Write("fr.ssc", Ssc(1036, {"fr.zlx"}, {}));
        savedEdit = LiveOptions().Edit;
        edit = TEditOptions{};
        edit.Flags |= eoVudovUzoz;
        LiveOptions().Edit = &edit;
        savedServices = ProofingServices;
        savedCompletion = CompletionServices;
        g_doc = &b.doc;
        ProofingServices.ActiveDocument = [] { return g_doc; };
        ProofingServices.OpenDocuments = [] { return std::vector<TDoc*>{g_doc}; };
        CompletionServices.CaretLine = [](TDoc&, RECT& r) {
            r = g_caretLine;
            return true;
        };
        g_caretLine = RECT{100, 100, 101, 116};
    }
    void TearDown() override
    {
        FreeCompletionList();
        CompletionState().Clear();
        CompletionState().Spellchecker = nullptr;
        DocEvents.Closing.Raise(b.doc);
        LiveOptions().Edit = savedEdit;
        ProofingServices = savedServices;
        CompletionServices = savedCompletion;
        SpellFolderTest::TearDown();
    }
    int32_t Para(const char16_t* text, int32_t language = 1033)
    {
        TPar* p = NewParagraph(&b.doc);
        p->Format = DefaultParFormat;
        p->AppendCode(cpLanguage, language);
        p->AppendText(text);
        p->AppendCode(icSpecial, scParMark);
        return InsertInStory(b.doc, p, stMain);
    }
    // A paragraph typed up to its end, the caret after it, and the candidates.
    std::string Offer(const char16_t* text, int32_t language = 1033)
    {
        b.Clear();
        const int32_t par = Para(text, language);
        SetDocPos(par, b.doc.GetParLength(par) - 1, b.doc.Caret);
        BuildCompletionList(b.doc);
        std::string out;
        for (const std::string& c : CompletionState().Candidates)
            out += (out.empty() ? "" : "|") + c;
        return out;
    }
    void Collect(TSpellchecker* sc, const std::vector<std::pair<std::string, int32_t>>& words)
    {
        for (const auto& [w, n] : words)
            sc->Collected.Add(w, n);
    }

    TDocBuilder b;
    TEditOptions edit;
    TEditOptions* savedEdit = nullptr;
    TProofingServices savedServices;
    TCompletionServices savedCompletion;
};

// A stream that hands out nothing until it is let go.
class TGatedBuf : public std::streambuf {
public:
    explicit TGatedBuf(std::string bytes) : FBytes(std::move(bytes)) {}
    std::atomic<bool> Open{false};

protected:
    int_type underflow() override
    {
        if (FAt >= FBytes.size())
            return traits_type::eof();
        // The header and one byte after it are read on the caller's thread;
        // the rest waits, and then comes slowly.
        while (FAt > CompletionCacheHeaderSize && !Open.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        FChunk = FBytes.substr(FAt, FAt < CompletionCacheHeaderSize ? CompletionCacheHeaderSize - FAt
                                    : FAt == CompletionCacheHeaderSize ? 1 : 7);
        FAt += FChunk.size();
        setg(FChunk.data(), FChunk.data(), FChunk.data() + FChunk.size());
        return traits_type::to_int_type(FChunk[0]);
    }

private:
    std::string FBytes, FChunk;
    size_t FAt = 0;
};

std::string Words(const TWordList& list)
{
    std::string out;
    for (size_t i = 0; i < list.Count(); ++i)
        out += (out.empty() ? "" : "|") + list.Word(i) + "=" + std::to_string(list.Object(i));
    return out;
}

TEST_F(CompletionTest, CacheRoundTripAndBadCaches)
{
    TSpellchecker* sc = Checker(1033);
    ASSERT_TRUE(sc);
    Collect(sc, {{"international", 4}, {"theory", 0}, {"Zürich", 2}});
    sc->CountTypedWord("the theory");
    sc->CountTypedWord("the theory");
    sc->CountTypedWord("today");
    const std::string collected = Words(sc->Collected), typed = Words(sc->Typed);
    EXPECT_EQ(typed, "the theory=2|today=1");
    sc->Modified = true;
    sc->WriteSettingsFile();
    const std::string good = ReadBytes(folder + "en.cache");
    ASSERT_GT(good.size(), CompletionCacheHeaderSize);

    FreeSpellcheckObjects();
    sc = Checker(1033);
    sc->WaitForCompletionLoad();
    EXPECT_EQ(Words(sc->Collected), collected);
    EXPECT_EQ(Words(sc->Typed), typed);
    // The order read back is the list's own: lookups find every entry.
    EXPECT_GE(sc->Collected.Find("THEORY"), 0);

    const std::string header = good.substr(0, CompletionCacheHeaderSize);
    // Two counts for the one collected word: the extra one is dropped.
    const std::string moreCounts = [] {
        const std::string body = std::string("alpha\0", 6) + Le32(7) + Le32(9) + std::string("beta\0", 5) + Le32(3);
        uLongf n = compressBound(uLong(body.size()));
        std::string packed(n, '\0');
        compress(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(body.data()),
                 uLong(body.size()));
        packed.resize(n);
        return Le32(CompletionCacheMagic) + Le32(6) + Le32(8) + Le32(5) + Le32(4) + packed;
    }();
    struct Case {
        const char* Name;
        std::string Bytes;
        bool Thread;
        const char* Collected;
    };
    const Case cases[] = {
        {"none", "", false, ""},
        {"header only", header, false, ""},
        {"wrong magic", Le32(0x12345678) + good.substr(4), false, ""},
        {"damaged stream", header + std::string(40, '\x55'), true, ""},
        {"cut after the first list", good.substr(0, good.size() - 6), true, nullptr},
        {"good", good, true, nullptr},
        {"more counts than words", moreCounts, true, "alpha=7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreeSpellcheckObjects();
        std::remove((folder + "en.cache").c_str());
        if (!c.Bytes.empty())
            Write("en.cache", c.Bytes);
        sc = Checker(1033);
        EXPECT_EQ(sc->LoadThreadObject != nullptr, c.Thread);
        sc->WaitForCompletionLoad();
        EXPECT_FALSE(sc->CompletionLoading());
        if (c.Collected)
            EXPECT_EQ(Words(sc->Collected), c.Collected);
        else
            EXPECT_EQ(Words(sc->Collected), collected);
    }
}

TEST_F(CompletionTest, NoCacheIsWrittenWithoutTypedWordsAndAFailedWriteKeepsTheOldOne)
{
    Write("en.cache", "old");
    TSpellchecker* sc = Checker(1033);
    Collect(sc, {{"theory", 1}});
    sc->Modified = true;
    sc->WriteSettingsFile();
    EXPECT_EQ(ReadBytes(folder + "en.cache"), "old");
    sc->CountTypedWord("theory");
    sc->CachePath = Utf8ToUtf16(folder + "missing/en.cache");
    sc->Modified = true;
    sc->WriteSettingsFile();
    EXPECT_EQ(ReadBytes(folder + "en.cache"), "old");
}

TEST_F(CompletionTest, NothingIsReadBeforeTheLoaderLetsGo)
{
    TSpellchecker* sc = Checker(1033);
    TSpellchecker source(u"x.ssc");
    source.Collected.Add("international", 3);
    source.Typed.Add("internal", 1);
    auto buf = std::make_unique<TGatedBuf>(CompletionCacheBytes(source));
    TGatedBuf* gate = buf.get();
    struct TOwningStream : std::istream {
        explicit TOwningStream(std::unique_ptr<TGatedBuf> b) : std::istream(b.get()), Buf(std::move(b)) {}
        std::unique_ptr<TGatedBuf> Buf;
    };
    ASSERT_TRUE(StartCompletionLoadFrom(*sc, std::make_unique<TOwningStream>(std::move(buf))));
    EXPECT_TRUE(sc->CompletionLoading());
    // While loading, completion offers nothing and touches no list.
    EXPECT_EQ(Offer(u"The inter"), "");
    gate->Open = true;
    sc->WaitForCompletionLoad();
    EXPECT_FALSE(sc->CompletionLoading());
    EXPECT_EQ(Words(sc->Collected), "international=3");
    EXPECT_EQ(Words(sc->Typed), "internal=1");
}

TEST_F(CompletionTest, TypedWordsCountTheWordWithTheWordsBefore)
{
    TSpellchecker* sc = Checker(1033);
    const int32_t par = Para(u"the quick fox");
    TDocRange fox;
    SetDocRange(par, 10, par, 13, fox);
    CollectTypedWord(b.doc, fox, *sc);
    EXPECT_EQ(Words(sc->Typed), "quick fox=1|the quick fox=1");
    TDocRange first;
    SetDocRange(par, 0, par, 3, first);
    CollectTypedWord(b.doc, first, *sc);
    EXPECT_EQ(Words(sc->Typed), "quick fox=1|the=1|the quick fox=1");
    // Nothing from an encrypted document while they are excluded.
    edit.Flags |= eoVudovUzozNoEncrypted;
    b.doc.FileFormat = dfmtCod;
    CollectTypedWord(b.doc, fox, *sc);
    EXPECT_EQ(sc->Typed.Object(size_t(sc->Typed.Find("quick fox"))), 1);
}

TEST_F(CompletionTest, Candidates)
{
    TSpellchecker* sc = Checker(1033);
    Collect(sc, {{"their", 5}, {"theory", 2}, {"the", 9}, {"international", 1}, {"internal", 0}, {"apple", 1},
                 {"apples", 0}, {"today", 0}});
    struct Case {
        const char16_t* Text;
        const char* Offer;
    };
    const Case cases[] = {
        {u"th", ""},
        // Only words at least two characters longer than the prefix; "the"
        // goes, and with it "theory", scored below half of it.
        {u"so the", "their"},
        {u"I said Inter", "International|Internal"},
        {u"INTER", "INTERNATIONAL|INTERNAL"},
        // After a plural determiner English adds the plural; after a
        // singular one the singular replaces the plural.
        {u"two app", "apple|apples"},
        {u"a app", "apple"},
        {u"a day.appl", ""},
        {u"no tod", "today"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Text));
        EXPECT_EQ(Offer(c.Text), c.Offer);
    }
    // English adds the plural it did not collect.
    sc->Collected.Delete(size_t(sc->Collected.Find("apples")));
    EXPECT_EQ(Offer(u"two app"), "apple|apples");
    EXPECT_EQ(CompletionState().Objects.back(), -1);
    // Switched off: nothing.
    edit.Flags &= ~eoVudovUzoz;
    EXPECT_EQ(Offer(u"so the"), "");
}

TEST_F(CompletionTest, SymbolsBeforeTheTypedWordAreNoPartOfIt)
{
    Collect(Checker(1033), {{"international", 1}});
    const int32_t symbol = EnsureFontManager().FindFont(u"ZrvTestSymbolFace", SYMBOL_CHARSET)->Handle;
    const int32_t plain = EnsureFontManager().FindFont(u"ZrvTestPlainFace", ANSI_CHARSET)->Handle;
    for (const bool symbolFont : {true, false}) {
        SCOPED_TRACE(symbolFont);
        b.Clear();
        TPar* p = NewParagraph(&b.doc);
        p->Format = DefaultParFormat;
        p->AppendCode(cpLanguage, 1033);
        p->AppendCode(cpFont, symbolFont ? symbol : plain);
        p->AppendText(u"x");
        p->AppendCode(cpFont, plain);
        p->AppendText(u"inter");
        p->AppendCode(icSpecial, scParMark);
        p->Normalize();
        const int32_t par = InsertInStory(b.doc, p, stMain);
        SetDocPos(par, b.doc.GetParLength(par) - 1, b.doc.Caret);
        BuildCompletionList(b.doc);
        // "xinter" begins no collected word; "inter" after a symbol does.
        EXPECT_EQ(CompletionState().Candidates.size(), symbolFont ? 1u : 0u);
    }
}

TEST_F(CompletionTest, WhatWasTypedAfterTheSameWordRanksFirst)
{
    TSpellchecker* sc = Checker(1033);
    Collect(sc, {{"their", 9}, {"theory", 0}});
    EXPECT_EQ(Offer(u"so the"), "their|theory");
    sc->CountTypedWord("so theory");
    sc->CountTypedWord("so theory");
    EXPECT_EQ(Offer(u"so the"), "theory|their");
    // The words of the paragraphs around count too.
    TSpellchecker* fresh = sc;
    fresh->Typed.Clear();
    b.Clear();
    Para(u"theory theory theory theory");
    const int32_t par = Para(u"my the");
    SetDocPos(par, 6, b.doc.Caret);
    BuildCompletionList(b.doc);
    ASSERT_FALSE(CompletionState().Candidates.empty());
    EXPECT_EQ(CompletionState().Candidates.front(), "theory");
}

TEST_F(CompletionTest, BritishTextAlsoOffersAmericanWordsItAccepts)
{
    TSpellchecker* us = Checker(1033);
    TSpellchecker* gb = Checker(2057);
    Collect(us, {{"international", 3}, {"internal", 0}});
    Collect(gb, {{"theatre", 1}});
    // "internal" is no word of the British lexicon: only what it accepts comes over.
    EXPECT_EQ(Offer(u"so inter", 2057), "international");
    EXPECT_EQ(Offer(u"so thea", 2057), "theatre");
}

TEST_F(CompletionTest, FrenchDeterminersStandApart)
{
    TSpellchecker* fr = Checker(1036);
    ASSERT_TRUE(fr);
    auto has = [&](const char* w) {
        return std::binary_search(fr->PluralDeterminers.begin(), fr->PluralDeterminers.end(),
                                  TLangChars::Of(1036).FromWide(Utf8ToUtf16(w)));
    };
    for (const char* w : {"des", "ès", "mille", "trente", "soixante", "cent", "toutes", "dizaine de", "cent-une"})
        EXPECT_TRUE(has(w)) << w;
    for (const char* w : {"desès", "cent-unemille", "soixantecent", "toutesun", "vingt-et-unetrente"})
        EXPECT_FALSE(has(w)) << w;
    // Elision: "l'hom" completes "hom".
    Collect(fr, {{"homme", 1}});
    EXPECT_EQ(Offer(u"de l'hom", 1036), "homme");
}

TEST_F(CompletionTest, PopupNearTheScreenBottomListsBestLastAboveTheLine)
{
    TSpellchecker* sc = Checker(1033);
    Collect(sc, {{"their", 5}, {"theory", 2}});
    EXPECT_EQ(Offer(u"so the"), "their|theory");
    ShowCompletionList();
    ASSERT_TRUE(CompletionListVisible());
    RECT r = CompletionListBounds();
    EXPECT_EQ(r.top, g_caretLine.bottom);
    EXPECT_EQ(SelectedCompletion(), "their");
    // Down moves on, and from the last line back to the first.
    EXPECT_TRUE(CompletionListKey(VK_DOWN));
    EXPECT_EQ(SelectedCompletion(), "theory");
    EXPECT_TRUE(CompletionListKey(VK_DOWN));
    EXPECT_EQ(SelectedCompletion(), "their");
    HideCompletionList();

    const int screen = GetSystemMetrics(SM_CYSCREEN);
    g_caretLine = RECT{100, screen - 20, 101, screen - 4};
    Offer(u"so the");
    ShowCompletionList();
    r = CompletionListBounds();
    EXPECT_EQ(r.bottom, g_caretLine.top);
    EXPECT_EQ(CompletionState().Candidates.front(), "theory");
    EXPECT_EQ(SelectedCompletion(), "their");
    // Typing further never moves it right.
    g_caretLine.left += 30;
    Offer(u"so the");
    ShowCompletionList();
    EXPECT_LE(CompletionListBounds().left, r.left);
    EXPECT_EQ(CompletionListBounds().bottom, g_caretLine.top);
}

TEST_F(CompletionTest, EnterAcceptsAndEscapeCloses)
{
    RegisterEditingOperations();
    b.doc.RecordsUndo = 1;
    TSpellchecker* sc = Checker(1033);
    Collect(sc, {{"theory", 2}});
    b.Clear();
    const int32_t par = Para(u"so the");
    SetDocPos(par, 6, b.doc.Caret);
    CompletionAfterTyping(b.doc, false);
    ASSERT_TRUE(CompletionListVisible());
    EXPECT_EQ(AcceptCompletion(b.doc), 6);
    EXPECT_EQ(Utf16ToUtf8(GetPieceText(&b.doc, {par, 0, b.doc.GetParLength(par) - 1}, 0)), "so theory");
    EXPECT_EQ(b.doc.Caret.Offset, 9);
    EXPECT_EQ(sc->Collected.Object(size_t(sc->Collected.Find("theory"))), 4);
    EXPECT_EQ(Words(sc->Typed), "so theory=1");
    // After AutoCorrect changed the text the list stays hidden.
    HideCompletionList();
    CompletionAfterTyping(b.doc, true);
    EXPECT_FALSE(CompletionListVisible());
    b.Clear();
    SetDocPos(Para(u"so the"), 6, b.doc.Caret);
    CompletionAfterTyping(b.doc, false);
    ASSERT_TRUE(CompletionListVisible());
    CompletionListBoxKey(VK_ESCAPE);
    EXPECT_FALSE(CompletionListVisible());
}

} // namespace
