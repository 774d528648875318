/*
 * Checks the paragraph's content stream, a byte buffer in which two-byte text units are mixed with
 * nine-byte codes for properties, markers and special characters. Fill builds a stream from items,
 * Normalize brings it into one canonical form and derives flags and shape positions from it, and
 * Dump writes it as readable text for comparison. Further tests read characters, offsets and code
 * page text, or keep spelling results beside the stream. Texts are borrowed: GetText and
 * GetAnsiText are matched by ReleaseText, except while the document's text cache is being filled.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Shapes.h"
#include "foundation/CharClasses.h"
#include "foundation/Fonts.h"
#include "foundation/Lists.h"
#include "platform/Unicode.h"

namespace {

// A symbol face and a plain one of the font manager, named so that no
// installed face answers for them.
int32_t SymbolFace() { return EnsureFontManager().FindFont(u"ZrvTestSymbolFace", SYMBOL_CHARSET)->Handle; }
int32_t PlainFace() { return EnsureFontManager().FindFont(u"ZrvTestPlainFace", ANSI_CHARSET)->Handle; }

// Markers and shapes of the tests, made afresh for each test. The expected
// streams name each marker by a fixed number (Dump writes it in place of the
// handle): BM 101, NREF 102, XE 103, NBODY 104, FLD 105, DROP 106, SYM 107,
// ANCHOR 108.
int32_t BM, NREF, XE, NBODY, FLD, DROP, SYM, ANCHOR;
// Maps a marker's real handle to its fixed number. SetUp refills it, because the markers are new
// for each test.
std::map<int32_t, int32_t> MarkerNumbers;

class ParTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = DocServices;
        MarkerNumbers.clear();
        BM = Marker(NewFieldOfKind(mkBookmark), 101);
        NREF = Marker(NewFieldOfKind(mkNoteRef), 102);
        XE = Marker(NewFieldOfType(ftXE), 103);
        NBODY = Marker(NewFieldOfKind(mkNoteBody), 104);
        FLD = Marker(NewFieldOfType(10), 105);
        DROP = Marker(NewFieldOfKind(mkDropCap), 106);
        SYM = Marker(NewFieldOfType(ftSymbol), 107);
        TField* anchor = NewFieldOfKind(mkShapeAnchor);
        ANCHOR = Marker(anchor, 108);
        // The wrap mode is what makes this shape a floating one; inlined keeps its default and
        // counts as inline. The third shape, anchored, never stands in a stream itself and is
        // reached only through the anchor marker's Shape.
        floating->Props->WrapMode = wmSquare;
        anchor->Shape = anchored->Handle;
    }
    void TearDown() override
    {
        fields.clear();
        DocServices = saved;
        FreeEnsuredFontManager();
    }
    int32_t Marker(TField* f, int32_t number)
    {
        fields.emplace_back(f);
        MarkerNumbers[f->Handle] = number;
        return f->Handle;
    }

    TDocServices saved;
    std::vector<std::unique_ptr<TField>> fields;
    std::unique_ptr<TShape> inlined = std::make_unique<TShape>(nullptr);
    std::unique_ptr<TShape> floating = std::make_unique<TShape>(nullptr);
    std::unique_ptr<TShape> anchored = std::make_unique<TShape>(nullptr);
};

// One item of a test stream: text, or a code with its argument.
struct C { uint8_t code; int32_t arg; };
using Item = std::variant<const char16_t*, C>;

void Fill(TPar& p, const std::vector<Item>& items)
{
    for (const Item& it : items) {
        if (const auto* t = std::get_if<const char16_t*>(&it))
            p.AppendText(*t);
        else
            p.AppendCode(std::get<C>(it).code, std::get<C>(it).arg);
    }
}

// The stream as text: runs in quotes, codes as code:argument.
std::string Dump(const TPar& p)
{
    std::string s;
    const uint8_t* d = p.Content.Data();
    bool inRun = false;
    for (int32_t o = 0; o < p.Content.Length();) {
        if (TPar::IsCodeAt(d + o)) {
            if (inRun)
                s += "' ";
            inRun = false;
            const uint8_t code = TPar::CodeOf(d + o);
            int32_t arg = TPar::ArgOf(d + o);
            // Only the arguments of marker codes are looked up; that of another code could equal a
            // marker's handle by chance and must stay as it is.
            if (code == icMarkStart || code == icMarkEnd)
                if (auto it = MarkerNumbers.find(arg); it != MarkerNumbers.end())
                    arg = it->second;
            s += std::to_string(code) + ":" + std::to_string(arg) + " ";
            o += InlineCodeSize;
        } else {
            if (!inRun)
                s += "'";
            inRun = true;
            // Keeps the low byte only, so a stream to be dumped should hold ASCII text.
            s += char(d[o]);
            o += 2;
        }
    }
    if (inRun)
        s += "' ";
    if (!s.empty())
        s.pop_back();
    return s;
}

const C Mark{icSpecial, scParMark};

// Of several codes for one property before a character the last wins, and it is kept only if it
// changes the value in force there, starting from the defaults. Markers go in front of property
// codes, with rules for their order among themselves. Property codes behind the last character are
// cut, while markers there stay; a stream of one code and no character keeps it.
TEST_F(ParTest, NormalizeTidiesToTheCanonicalForm)
{
    struct Case { const char* name; std::vector<Item> in; const char* want; };
    // In the wanted strings 1 is size, 2 bold, 3 italic, 15 colour, 23 a special character, 28 and
    // 29 a marker's start and end. Size 20 then 28 leaves 1:28, but 20 then 24 leaves nothing, 24
    // being the default. Bold on, a, bold off, bold on, b merges to 2:1 'ab', as b has the same
    // format as a.
    const Case cases[] = {
        {"bold set and cleared", {C{cpBold, 1}, C{cpBold, 0}, u"a", Mark}, "'a' 23:2"},
        {"bold set twice", {C{cpBold, 1}, C{cpBold, 1}, u"a", Mark}, "2:1 'a' 23:2"},
        {"default size", {C{cpSize, 24}, u"a", Mark}, "'a' 23:2"},
        {"size changed and back", {C{cpSize, 20}, C{cpSize, 24}, u"a", Mark}, "'a' 23:2"},
        {"last value wins", {C{cpSize, 20}, C{cpSize, 28}, u"a", Mark}, "1:28 'a' 23:2"},
        {"bookmark moves before italic", {C{cpItalic, 1}, C{icMarkStart, BM}, u"a", Mark}, "28:101 3:1 'a' 23:2"},
        {"trailing codes", {u"a", Mark, C{cpBold, 1}, C{cpColor, 255}}, "'a' 23:2"},
        {"a lone code is not trimmed", {C{cpBold, 1}}, "2:1"},
        {"unknown codes are dropped", {u"a", C{99, 5}, C{30, 0}, Mark}, "'a' 23:2"},
        {"trailing codes after a marker", {u"a", Mark, C{icMarkEnd, BM}, C{cpBold, 1}}, "'a' 23:2 29:101"},
        {"switch kept between runs", {C{cpBold, 1}, u"a", C{cpBold, 0}, u"b", Mark}, "2:1 'a' 2:0 'b' 23:2"},
        {"switch off and on again", {C{cpBold, 1}, u"a", C{cpBold, 0}, C{cpBold, 1}, u"b", Mark}, "2:1 'ab' 23:2"},
        {"repeat of the current value", {C{cpItalic, 1}, u"a", C{cpItalic, 1}, u"b", Mark}, "3:1 'ab' 23:2"},
        {"codes around a character code",
         {C{cpBold, 1}, C{icSpecial, scTab}, C{cpBold, 1}, C{cpItalic, 1}, C{cpItalic, 0}, u"x", Mark},
         "2:1 23:9 'x' 23:2"},
        {"one code per property before a character",
         {C{cpColor, 1}, C{cpBold, 1}, C{cpColor, 2}, u"x", Mark}, "2:1 15:2 'x' 23:2"},
        {"note reference encloses a bookmark",
         {u"a", C{icMarkStart, BM}, C{icMarkStart, NREF}, u"b", Mark}, "'a' 28:102 28:101 'b' 23:2"},
        {"note body start before a bookmark end",
         {u"a", C{icMarkEnd, BM}, C{icMarkStart, NBODY}, u"b", Mark}, "'a' 28:104 29:101 'b' 23:2"},
        {"bookmark end before a note reference end",
         {u"a", C{icMarkEnd, NREF}, C{icMarkEnd, BM}, u"b", Mark}, "'a' 29:101 29:102 'b' 23:2"},
        {"index entry end follows its start",
         {u"a", C{icMarkStart, XE}, C{icMarkStart, BM}, C{icMarkEnd, XE}, u"b", Mark},
         "'a' 28:103 29:103 28:101 'b' 23:2"},
        {"markers stop at text", {u"a", C{icMarkStart, NREF}, Mark}, "'a' 28:102 23:2"},
        {"plain field start stays after a bookmark", {u"a", C{icMarkStart, BM}, C{icMarkStart, FLD}, Mark},
         "'a' 28:101 28:105 23:2"},
    };
    for (const auto& c : cases) {
        TPar p(nullptr);
        Fill(p, c.in);
        p.Normalize();
        EXPECT_EQ(Dump(p), c.want) << c.name;
        EXPECT_TRUE(p.Flags & pfTidy) << c.name;
    }
}

TEST_F(ParTest, NormalizeDerivesFlagsAndPlacesShapes)
{
    TPar p(nullptr);
    p.Flags = pfLaidOut | pfLabel | pfWrapsShapes | pfSymbol | pfDropCap; // derived ones are recomputed
    Fill(p, {C{icMarkStart, DROP}, u"a", C{cpVertOffset, 6}, C{icObject, inlined->Handle}, C{icMarkStart, ANCHOR},
             C{icObject, floating->Handle}, C{icMarkEnd, ANCHOR}, Mark});
    p.Normalize();
    // These three are not derived from the stream and pass through Normalize. The other two are
    // worked out anew: pfSymbol vanishes, as the stream has no symbol, and pfDropCap returns
    // because its marker stands at character 0.
    EXPECT_EQ(p.Flags & (pfLaidOut | pfLabel | pfWrapsShapes), pfLaidOut | pfLabel | pfWrapsShapes);
    EXPECT_TRUE(p.Flags & pfDropCap);
    EXPECT_TRUE(p.Flags & pfVertOffset);
    EXPECT_TRUE(p.Flags & pfInlineObject);
    EXPECT_TRUE(p.Flags & pfFloatingObject);
    EXPECT_TRUE(p.Flags & pfShapeAnchors);
    EXPECT_TRUE(p.Flags & pfMarkers);
    EXPECT_FALSE(p.Flags & pfSymbol);
    EXPECT_EQ(inlined->AnchorPar, &p);
    // Offsets count characters: a is 0, the inline object 1, the floating object 2 and the
    // paragraph mark 3. The anchor marker takes no position of its own, so its shape gets 2, the
    // character that follows.
    EXPECT_EQ(inlined->AnchorOffset, 1);
    EXPECT_EQ(inlined->AnchorMarker, nullptr);
    EXPECT_EQ(anchored->AnchorPar, &p); // the anchor's shape, at the character after it
    EXPECT_EQ(anchored->AnchorOffset, 2);
    EXPECT_EQ(anchored->AnchorMarker, FieldOfHandle(ANCHOR));
    EXPECT_EQ(floating->AnchorPar, &p);
    EXPECT_EQ(floating->AnchorOffset, 2);
    ASSERT_NE(p.AnchoredShapes, nullptr);
    ASSERT_EQ(p.AnchoredShapes->Count(), 1);
    EXPECT_EQ(p.AnchoredShapes->Int(0), anchored->Handle);
    EXPECT_EQ(p.Length, 4);

    // A drop cap not at character 0 does not count; a SYMBOL field and a symbol font do.
    TPar q(nullptr);
    Fill(q, {u"a", C{icMarkStart, DROP}, C{icMarkStart, SYM}, u"b", Mark});
    q.Normalize();
    EXPECT_FALSE(q.Flags & pfDropCap);
    EXPECT_TRUE(q.Flags & pfSymbol);
    TPar r(nullptr);
    Fill(r, {C{cpFont, SymbolFace()}, u"a", Mark});
    r.Normalize();
    EXPECT_TRUE(r.Flags & pfSymbol);
    EXPECT_FALSE(r.Flags & pfMarkers);

    // Already tidy: nothing is recomputed until the content changes.
    r.Flags &= uint16_t(~pfSymbol);
    r.Normalize();
    EXPECT_FALSE(r.Flags & pfSymbol);
    r.AppendText(u"c");
    EXPECT_FALSE(r.Flags & pfTidy);
    r.Normalize();
    EXPECT_TRUE(r.Flags & pfSymbol);
}

TEST_F(ParTest, TextAndOffsets)
{
    TPar p(nullptr);
    Fill(p, {u"ab", C{icSpecial, scTab}, Mark});
    EXPECT_EQ(p.Length, 4);
    const char16_t* t = p.GetText();
    EXPECT_EQ(std::u16string(t), std::u16string(u"ab\t\x02"));
    p.ReleaseText();
    struct Case { int32_t index; int32_t offset; int32_t after; char16_t ch; };
    // Text units take two bytes and codes nine: the tab fills bytes 4 to 13 and the paragraph mark
    // 13 to 22. An index past the end is held to the last character and a negative one to the
    // first, while CharAt gives 0 for both.
    const Case cases[] = {
        {0, 0, 2, u'a'}, {1, 2, 4, u'b'}, {2, 4, 13, u'\t'}, {3, 13, 22, u'\x02'},
        {4, 13, 22, 0}, {100, 13, 22, 0}, {-1, 0, 2, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p.ByteOffsetOfChar(c.index), c.offset) << c.index;
        EXPECT_EQ(p.ByteOffsetAfterChar(c.index), c.after) << c.index;
        EXPECT_EQ(p.CharAt(c.index), c.ch) << c.index;
    }
    EXPECT_EQ(p.LastChar(), u'\x02');

    // Codes that do not count as characters are skipped before the item.
    TPar q(nullptr);
    Fill(q, {C{cpBold, 1}, C{icMarkStart, BM}, u"x", C{cpBold, 0}, Mark, C{icMarkEnd, BM}});
    // The bold code and the marker take nine bytes each, so x is at 18. It ends at 20, the second
    // bold code runs to 29, and the paragraph mark is found there.
    EXPECT_EQ(q.ByteOffsetOfChar(0), 18);
    EXPECT_EQ(q.ByteOffsetOfChar(1), 29);
    EXPECT_EQ(q.LastChar(), u'\x02');
    EXPECT_EQ(TPar(nullptr).LastChar(), 0);
}

TEST_F(ParTest, ExtractedCharactersOfCodes)
{
    TPar p(nullptr);
    Fill(p, {C{icSpecial, scLineBreak}, C{icCellEnd, 0}, C{icObject, inlined->Handle}, C{icRowEnd, 5}, C{icSpecial, scNoBreakSpace},
             C{icSectionEnd, 42}, C{icMarkEnd, BM}});
    EXPECT_EQ(p.Length, 6);
    const char16_t* t = p.GetText();
    // A special character reads as its argument, while the other character codes have a fixed
    // character: the section end reads as \x03 although its argument is 42. The marker end gives
    // none, hence six characters from seven codes.
    EXPECT_EQ(std::u16string(t), std::u16string(u"\x07\x04\x0A\x05\x0B\x03"));
    p.ReleaseText();
    EXPECT_EQ(p.GetEndingSection(), 42);
    EXPECT_TRUE(p.HasPageOrColumnBreak(true));
    EXPECT_FALSE(p.HasPageOrColumnBreak(false));

    TPar q(nullptr);
    Fill(q, {C{icSpecial, scPageBreak}, C{cpBold, 1}, C{icSpecial, scColumnBreak}, u"x", C{icSpecial, scNoteRef}, Mark});
    // Nothing stands before character 0, which counts as true. The two breaks are characters 0 and
    // 1, the bold code between them is passed over, and x at 2 makes the answer for 3 false.
    EXPECT_TRUE(q.OnlyBreaksBefore(0));
    EXPECT_TRUE(q.OnlyBreaksBefore(2));
    EXPECT_FALSE(q.OnlyBreaksBefore(3));
    EXPECT_TRUE(q.HasPageOrColumnBreak(false));
    EXPECT_TRUE(q.HasNoteReference());
    EXPECT_EQ(q.GetEndingSection(), 0);
    EXPECT_FALSE(p.HasNoteReference());
}

TEST_F(ParTest, NestedTextBorrowersGetDistinctBuffers)
{
    // Declared before its paragraphs and so destroyed after them; a dying paragraph still takes
    // itself out of its document's caches.
    std::unique_ptr<TDoc> doc(NewDocWithoutForm());
    TParTexts& texts = doc->ParTexts;
    std::unique_ptr<TPar> a(NewParagraph(doc.get())), b(NewParagraph(doc.get()));
    Fill(*a, {u"one", Mark});
    Fill(*b, {u"two", Mark});
    const char16_t* ta = a->GetText();
    // Asked for while a's text is still out, so it comes from a second buffer and leaves the first
    // text intact.
    const char16_t* tb = b->GetText();
    EXPECT_NE(ta, tb);
    EXPECT_EQ(std::u16string(ta), u"one\x02");
    EXPECT_EQ(std::u16string(tb), u"two\x02");
    EXPECT_EQ(texts.Depth(), 2);
    b->ReleaseText();
    a->ReleaseText();
    EXPECT_EQ(texts.Depth(), 0);
    EXPECT_EQ(b->GetText(), ta); // the buffer at that depth is reused
    b->ReleaseText();

    // The line builder's cache: its holder gets the cache as it stands.
    TMemory cache;
    // The cached text differs from a's content on purpose, to show that the holder gets the cache
    // without its stream being read. The length of 7 includes the terminator.
    cache.SetWideText(std::u16string_view(u"cached\0", 7));
    texts.Text.Holder = a.get();
    texts.Text.Buffer = &cache;
    EXPECT_EQ(a->GetText(), cache.Chars());
    // A cache hit counts as a borrowing too, so ReleaseText is called in the same way wherever the
    // text came from.
    EXPECT_EQ(texts.Depth(), 1);
    a->ReleaseText();
    texts.Text.Holder = nullptr;
    // While Filling is set the text is written straight into the cache; nothing is borrowed, the
    // depth stays 0 and no ReleaseText follows.
    texts.Text.Filling = true;
    EXPECT_EQ(std::u16string(b->GetText()), u"two\x02");
    EXPECT_EQ(texts.Depth(), 0);
    EXPECT_EQ(std::u16string(cache.Chars()), u"two\x02");
    // The cache memory is a local declared after the document and goes first, so the document must
    // not keep a pointer to it.
    texts.Text = TParTextCache{};

    // A paragraph read while the cache's holder is borrowed takes a buffer
    // of its own, though the hit left the stack (a new document's, empty)
    // short of the depth.
    std::unique_ptr<TDoc> fresh(NewDocWithoutForm());
    std::unique_ptr<TPar> c(NewParagraph(fresh.get())), d(NewParagraph(fresh.get()));
    Fill(*c, {u"one", Mark});
    Fill(*d, {u"two", Mark});
    fresh->ParTexts.Text.Holder = c.get();
    fresh->ParTexts.Text.Buffer = &cache;
    EXPECT_EQ(c->GetText(), cache.Chars());
    EXPECT_EQ(std::u16string(d->GetText()), u"two\x02");
    EXPECT_EQ(fresh->ParTexts.Depth(), 2);
    d->ReleaseText();
    c->ReleaseText();
    fresh->ParTexts.Text = TParTextCache{};
}

// Each document lends from buffers of its own, and a paragraph of none from
// its own: texts of two documents given back out of order never hand one
// borrower's buffer to another.
TEST_F(ParTest, DocumentsLendTextFromTheirOwnBuffers)
{
    std::unique_ptr<TDoc> one(NewDocWithoutForm()), two(NewDocWithoutForm());
    std::unique_ptr<TPar> p(NewParagraph(one.get())), p2(NewParagraph(one.get())), q(NewParagraph(two.get()));
    TPar loose(nullptr);
    Fill(*p, {u"first", Mark});
    Fill(*p2, {u"again", Mark});
    Fill(*q, {u"second", Mark});
    Fill(loose, {u"third", Mark});
    const char16_t* tp = p->GetText();
    const char16_t* tq = q->GetText();
    p->ReleaseText(); // the first document's text goes back before the second's
    EXPECT_EQ(one->ParTexts.Depth(), 0);
    EXPECT_EQ(two->ParTexts.Depth(), 1);
    // The first document is back at depth 0, so its next borrower gets the memory p used, while
    // q's text stays untouched.
    EXPECT_EQ(p2->GetText(), tp);
    const char16_t* tl = loose.GetText();
    EXPECT_EQ(std::u16string(tl), u"third\x02");
    EXPECT_EQ(std::u16string(tq), u"second\x02") << "the second document's borrower keeps its text";
    EXPECT_NE(&loose.Texts(), &one->ParTexts);
    EXPECT_EQ(loose.Texts().Depth(), 1);
    loose.ReleaseText();
    p2->ReleaseText();
    q->ReleaseText();
    EXPECT_EQ(one->ParTexts.Depth(), 0);
    EXPECT_EQ(two->ParTexts.Depth(), 0);
    EXPECT_EQ(loose.Texts().Depth(), 0);

    // A paragraph that dies leaves its document's caches without a holder.
    one->ParTexts.Text.Holder = p.get();
    one->ParTexts.Ansi.Holder = p.get();
    two->ParTexts.Text.Holder = q.get();
    p.reset();
    EXPECT_EQ(one->ParTexts.Text.Holder, nullptr);
    EXPECT_EQ(one->ParTexts.Ansi.Holder, nullptr);
    EXPECT_EQ(two->ParTexts.Text.Holder, q.get());
    two->ParTexts.Text.Holder = nullptr;
}

TEST_F(ParTest, StreamsNeverHoldCodeBoundaryUnitsAndToleratesCutCodes)
{
    TPar p(nullptr);
    // Units 0 and 1 are kept for the bounds of codes, so AppendText leaves them out: five units
    // become three characters and six bytes. The literal is split because \x01c would be read as
    // one hexadecimal escape.
    p.AppendText(std::u16string_view(u"a\0b\x01" u"c", 5));
    EXPECT_EQ(p.Length, 3);
    EXPECT_EQ(p.Content.Length(), 6);
    p.AppendCode(icSpecial, scParMark);
    // A code cut short at the end (as a damaged buffer might hold) is dropped.
    p.Content.AddWord(0);
    p.Content.AddWord(0x0517);
    p.ContentChanged();
    p.Normalize();
    EXPECT_EQ(Dump(p), "'abc' 23:2");
    EXPECT_EQ(p.Length, 4);
}

TEST_F(ParTest, SingleByteTextFollowsTheLanguage)
{
    TPar p(nullptr);
    Fill(p, {u"\u00E9", C{cpLanguage, 1049}, u"\u0436\u00E9", C{icSpecial, scTab}, C{icObject, inlined->Handle},
             C{cpLanguage, 1033}, u"\u4E2D", Mark});
    const char* t = p.GetAnsiText();
    // Characters are converted with the code page of the language in force: 1033 gives E9 for
    // e-acute, while 1049 gives E6 for the Cyrillic letter but has no e-acute. What the code page
    // lacks becomes a question mark. The tab and the object give the same control characters as in
    // the wide text.
    EXPECT_EQ(std::string(t), std::string("\xE9\xE6?\x09\x0A?\x02"));
    p.ReleaseText();
    EXPECT_EQ(p.LanguageAt(0), 1033);
    EXPECT_EQ(p.LanguageAt(1), 1049);
    EXPECT_EQ(p.LanguageAt(5), 1033);
    EXPECT_EQ(p.GetAnsiChar(0), '\xE9');
    EXPECT_EQ(p.GetAnsiChar(1), '\xE6');
    EXPECT_EQ(p.GetAnsiChar(2), '?');  // no e-acute in the Cyrillic code page
    EXPECT_EQ(p.GetAnsiChar(3), '\t');
    EXPECT_EQ(p.GetAnsiChar(5), '?');
}

TEST_F(ParTest, WordBoundariesAndSymbolCharacters)
{
    SetApostrophesSeparate(0); // apostrophes join words unless the language splits them
    TPar p(nullptr);
    Fill(p, {u"l'a", C{cpLanguage, 1036}, u"l'a", Mark});
    // The index serves to find the language, not the character tested: 0 to 2 are in the default
    // language and 3 to 5 in French (1036), where an apostrophe ends a word.
    EXPECT_TRUE(p.IsWordBoundaryChar(u' ', 0));
    EXPECT_TRUE(p.IsWordBoundaryChar(u'.', 0));
    EXPECT_FALSE(p.IsWordBoundaryChar(u'x', 0));
    EXPECT_FALSE(p.IsWordBoundaryChar(u'\'', 1));
    EXPECT_TRUE(p.IsWordBoundaryChar(u'\'', 4));
    EXPECT_FALSE(p.IsWordBoundaryChar(u'`', 1));
    EXPECT_TRUE(p.IsWordBoundaryChar(u'`', 5));
    EXPECT_FALSE(p.IsWordBoundaryChar(u'\u2019', 1)); // the typographic apostrophe alike
    EXPECT_TRUE(p.IsWordBoundaryChar(u'\u2019', 4));
    SetApostrophesSeparate(1);
    EXPECT_TRUE(p.IsWordBoundaryChar(u'\'', 1));
    SetApostrophesSeparate(2);

    TPar q(nullptr);
    Fill(q, {u"a", C{cpFont, SymbolFace()}, u"bc", C{cpFont, PlainFace()}, u"d", C{icMarkStart, SYM}, u"e", C{icMarkEnd, SYM}, u"f", Mark});
    q.Normalize();
    TList* idx = q.GetSymbolCharIndexes();
    // Characters 1 and 2 (b and c) are in the symbol face, and the code for the plain face ends
    // that run before d. Character 4 (e) counts because it stands inside the SYMBOL field.
    ASSERT_EQ(idx->Count(), 3);
    EXPECT_EQ(idx->Int(0), 1);
    EXPECT_EQ(idx->Int(1), 2);
    EXPECT_EQ(idx->Int(2), 4);
    // The caller owns the list, and gets one even when there is nothing to report, as the plain
    // paragraph below shows.
    delete idx;
    TPar plain(nullptr);
    Fill(plain, {u"ab", Mark});
    plain.Normalize();
    idx = plain.GetSymbolCharIndexes();
    EXPECT_EQ(idx->Count(), 0);
    delete idx;
}

// Streams from damaged input must never make the readers run off the buffer.
TEST_F(ParTest, ArbitraryBytesAreReadSafely)
{
    // The fixed seed and the wrapping 32-bit arithmetic give the same streams on each run, so a
    // failing round can be repeated.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 300; ++round) {
        TPar p(nullptr);
        const int len = int(next() % 80);
        for (int i = 0; i < len; ++i) {
            const uint32_t r = next() % 8;
            // Mostly code-like bytes, so that codes, cut codes and odd tails all occur.
            p.Content.AddByte(uint8_t(r < 3 ? 0 : r == 3 ? 1 : r == 4 ? next() % 30 : next()));
        }
        // Chosen without regard to the content, so the readers called next meet a Length that need
        // not match the stream; Normalize has to correct it.
        p.Length = int32_t(next() % 50);
        (void)p.LastChar();
        (void)p.GetEndingSection();
        (void)p.CharAt(int32_t(next() % 50));
        (void)p.ByteOffsetOfChar(int32_t(next() % 50));
        (void)p.GetText();
        p.ReleaseText();
        p.ContentChanged();
        p.Normalize();
        // The tidy stream is well formed: whole items up to its end, Length characters.
        const uint8_t* d = p.Content.Data();
        int32_t o = 0, chars = 0;
        while (o + 2 <= p.Content.Length()) {
            if (TPar::IsCodeAt(d + o)) {
                ASSERT_LE(o + InlineCodeSize, p.Content.Length()) << round;
                chars += TPar::IsCharCode(TPar::CodeOf(d + o));
                o += InlineCodeSize;
            } else {
                EXPECT_FALSE(d[o] == 1 && d[o + 1] == 0) << round;
                ++chars;
                o += 2;
            }
        }
        // Equal only if Normalize left no odd byte at the end, since the loop stops when fewer
        // than two remain.
        EXPECT_EQ(o, p.Content.Length()) << round;
        EXPECT_EQ(chars, p.Length) << round;
        EXPECT_LE(p.ByteOffsetOfChar(p.Length), p.Content.Length());
    }
}

TEST_F(ParTest, SpellCheckedRangesAndMarks)
{
    // Static so that a lambda without captures can read it; changing it later imitates the checker
    // starting over.
    static int32_t generation = 5;
    DocServices.SpellCheckState = [] { return TSpellCheckState{generation, 2}; };
    TPar p(nullptr);
    p.AddSpellCheckedRange(10, 20);
    EXPECT_EQ(p.SpellStamp, 5);
    EXPECT_EQ(p.CheckedFrom, 10);
    EXPECT_EQ(p.CheckedTo, 20);
    ASSERT_NE(p.CheckerArrays[0], nullptr);
    EXPECT_EQ(p.CheckerArrays[1][1], 0);
    // A single range is kept. 30 to 40 does not touch 10 to 20 and is ignored, 15 to 35 overlaps
    // and widens it to 10 to 35, 5 to 50 takes its place, and the empty 7 to 7 changes nothing.
    p.AddSpellCheckedRange(30, 40);
    EXPECT_EQ(p.CheckedTo, 20);
    p.AddSpellCheckedRange(15, 35);
    EXPECT_EQ(p.CheckedFrom, 10);
    EXPECT_EQ(p.CheckedTo, 35);
    p.AddSpellCheckedRange(5, 50); // encloses
    EXPECT_EQ(p.CheckedFrom, 5);
    EXPECT_EQ(p.CheckedTo, 50);
    p.AddSpellCheckedRange(7, 7);
    EXPECT_TRUE(p.IsRangeSpellChecked(5, 50));
    EXPECT_FALSE(p.IsRangeSpellChecked(4, 10));

    for (int i = 0; i < 20; ++i)
        p.AddSpellMark(i, i + 1, i == 3 ? SpellMarkKindMain : 1);
    // The range 3 to 4 is marked already, so the count stays at 20 although the kind differs.
    p.AddSpellMark(3, 4, 1);
    // The field holds the count together with flag bits for the kinds added, so it is masked
    // before comparing.
    EXPECT_EQ(p.SpellMarkCount & SpellMarkCountMask, 20u);
    EXPECT_TRUE(p.SpellMarkCount & SpellMarkMainAdded);
    EXPECT_TRUE(p.SpellMarkCount & SpellMarkOtherAdded);
    EXPECT_EQ(p.SpellMarks[19].First, 19);

    generation = 6; // the manager starts over
    // The stamp stored with the range is 5, so the range no longer counts although it is still
    // recorded. RefreshSpellStamp then drops range and marks, flags included, and the next mark
    // gives a count of 1 with the main flag alone.
    EXPECT_FALSE(p.IsRangeSpellChecked(5, 50));
    p.RefreshSpellStamp();
    EXPECT_EQ(p.SpellMarkCount, 0u);
    EXPECT_EQ(p.CheckedFrom, 0);
    EXPECT_EQ(p.CheckedTo, 0);
    p.AddSpellMark(1, 2, SpellMarkKindMain);
    EXPECT_EQ(p.SpellMarkCount, 1u | SpellMarkMainAdded);
}

}
