#include "editing/StylesLists.h"

#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Numbering.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "document/UndoStyleRecords.h"
#include "document/UndoText.h"
#include "editing/Format.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "document/DocModule.h"
#include "foundation/FontHooks.h"
#include "formats/native/FontRefs.h"
#include "tests/editing/FontManagerScope.h"
#include "foundation/PNG.h"
#include "platform/Streams.h"
#include "tests/editing/OpsFixture.h"

namespace {

// The text of a paragraph's number; a tab reads as "\t".
std::u16string LabelText(const TPar* owner)
{
    std::u16string s;
    if (!owner->LabelPar)
        return s;
    const TMemory& m = owner->LabelPar->Content;
    const uint8_t* d = m.Data();
    for (int32_t o = 0; o + 2 <= m.Length();) {
        if (TPar::IsCodeAt(d + o)) {
            if (TPar::CodeOf(d + o) == icSpecial && TPar::ArgOf(d + o) == scTab)
                s += u'\t';
            o += InlineCodeSize;
        } else {
            s += char16_t(d[o] | d[o + 1] << 8);
            o += 2;
        }
    }
    return s;
}

class StylesListsTest : public OpsFixture {
protected:
    void SetUp() override
    {
        OpsFixture::SetUp();
        firstUsed = false;
        if (!doc->StyleList)
            doc->StyleList = new TStyleList(doc);
        styles = doc->StyleList;
        styles->FreeStyles();
        auto* normal = new TStyle(styles);
        normal->Name = u"Normal";
        normal->BuiltInId = 0;
        styles->AddStyle(normal);
    }
    int32_t AddStyle(const char16_t* name, int32_t basedOn = 0)
    {
        auto* s = new TStyle(styles);
        s->Name = name;
        s->BasedOn = basedOn;
        styles->AddStyle(s);
        return styles->Count() - 1;
    }
    // A numbered (or bulleted) simple list with the given indents.
    TAutoList* SimpleList(bool bullets, int32_t left = 720, int32_t first = -360)
    {
        TAutoList* l = NewAutoList();
        l->Simple = 1;
        TListLevel& v = l->Levels[0];
        v.NumberStyle = bullets ? nsBullet : nsDecimal;
        v.LevelText = bullets ? std::u16string(u"\u2022") : std::u16string(u"\0.", 2);
        SetParAttr(v.ParFormat, ppLeftIndent, left);
        SetParAttr(v.ParFormat, ppFirstIndent, first);
        return l;
    }
    // A nine-level numbered list: 1. / a. / i. ...
    TAutoList* OutlineList()
    {
        TAutoList* l = NewAutoList();
        for (int k = 0; k < ListLevelCount; ++k) {
            TListLevel& v = l->Levels[k];
            v.NumberStyle = k % 3 == 0 ? nsDecimal : k % 3 == 1 ? nsLowerLetter : nsLowerRoman;
            v.LevelText = std::u16string(1, char16_t(k)) + u".";
            SetParAttr(v.ParFormat, ppLeftIndent, 720 * (k + 1));
            SetParAttr(v.ParFormat, ppFirstIndent, -360);
        }
        return l;
    }
    TAutoList* Own(TAutoList* l)
    {
        doc->Lists->Add(l);
        return l;
    }
    void InList(int32_t par, const TAutoList* l, int32_t level = 0)
    {
        SetParAttr(doc->Par(par)->Format, ppList, l->Handle);
        SetParAttr(doc->Par(par)->Format, ppListLevel, level);
        doc->SetFlag(dfRenumberLists, true);
    }
    std::vector<std::u16string> Labels()
    {
        RenumberLists(*doc);
        std::vector<std::u16string> v;
        for (int32_t i = 0; i < doc->ParCount(); ++i)
            v.push_back(LabelText(doc->Par(i)));
        return v;
    }
    int32_t ParAttr(int32_t par, int attr) { return GetParAttr(doc->Par(par)->Format, attr); }
    int32_t CharAttr(int32_t par, int32_t offset, int slot)
    {
        TCharFormat f;
        GetCharFormatAt(*doc, par, offset, f);
        return f[slot];
    }
    // Sets a character attribute on a span through the format record.
    void SetChars(int32_t par, int32_t from, int32_t to, int slot, int32_t value)
    {
        TCharFormat f;
        SetCharFormatUndefined(f);
        f[slot] = value;
        TDocRange r;
        SetDocRange(par, from, par, to, r);
        TOperation* op = BeginOperation(doc, 9);
        FormatCharacters(*doc, nullptr, &r, 0, f);
        PopOperation(doc);
        delete op;
    }

    TStyleList* styles = nullptr;
};

TEST_F(StylesListsTest, ApplyingAStyleKeepsMixedFormattingAndReplacesUniformOne)
{
    Build({u"one two three", u"next"});
    SetChars(0, 4, 7, cpItalic, 1);              // one italic word
    SetChars(0, 0, doc->GetParLength(0), cpFont, 7); // the whole paragraph in another font
    const int32_t big = AddStyle(u"Big");
    styles->Style(big)->CharFormat[cpSize] = 32;
    styles->Style(big)->CharFormat[cpFont] = 3;
    SetParAttr(styles->Style(big)->ParFormat, ppSpaceAfter, 240);
    SetCaret(0, 2);
    const auto before = State();
    int32_t index = big;
    uint8_t flag = 1;
    PerformOperation(doc, TOpApplyStyle{.Style = index, .Flag = flag});

    EXPECT_EQ(ParAttr(0, ppStyle), big);
    EXPECT_EQ(ParAttr(0, ppSpaceAfter), 240);
    EXPECT_EQ(CharAttr(0, 5, cpItalic), 1) << "the italic word stays italic";
    EXPECT_EQ(CharAttr(0, 1, cpItalic) == 1, false);
    EXPECT_EQ(CharAttr(0, 1, cpFont), 3) << "uniform direct font replaced by the style's";
    EXPECT_EQ(CharAttr(0, 5, cpSize), 32);
    EXPECT_EQ(ParAttr(1, ppStyle), 0) << "only the caret's paragraph";
    ExpectOneStepRestoring(before, 0);

    // Without formats only the style index changes.
    SetCaret(1, 0);
    flag = 0;
    PerformOperation(doc, TOpApplyStyle{.Style = index, .Flag = flag});
    EXPECT_EQ(ParAttr(1, ppStyle), big);
    EXPECT_NE(CharAttr(1, 1, cpSize), 32);
}

// The program makes its default styles before the font manager starts. A new style
// based on Normal, applied to text in another font, must show in the font that the
// saved file names: the default font, registered and named.
TEST_F(StylesListsTest, ANewStyleOnNormalShowsAndSavesTheDefaultFont)
{
    StartNativeFormats();
    const int32_t oldFont = DefaultCharFormat[cpFont];
    TCharFormat oldArial;
    SetCharFormatArial(oldArial);
    const auto savedHook = FontHooks.ManagerStarted;
    DefaultCharFormat[cpFont] = 0; // no font is known yet
    FreeStyleManager();
    CreateStyleManager();
    InstallPresetFontHook();
    WithFontManager([&](int32_t times, int32_t) {
        ASSERT_NE(times, 0);
        EXPECT_NE(StyleManager->DefaultStyles->Style(0)->Describe(true, "").find("font: Times New Roman"),
                  std::string::npos)
            << "Normal's description names its font";
        styles->FreeStyles();
        styles->ImportDefaultStyle();
        Build({u"Item one", u"next"});
        const int32_t other = FindRegFontHandle(u"Liberation Serif", 0);
        SetChars(0, 0, doc->GetParLength(0), cpFont, other);
        const int32_t quote = AddStyle(u"Quote");
        styles->Style(quote)->CharFormat[cpItalic] = 1;
        SetCaret(0, 2);
        PerformOperation(doc, TOpApplyStyle{.Style = quote, .Flag = 1});

        const int32_t shown = CharAttr(0, 1, cpFont);
        std::u16string face, read;
        bool symbol = false;
        ASSERT_TRUE(GetRegFontInfo(shown, face, symbol)) << "the run's font has a name to show and to save";
        EXPECT_EQ(shown, times);
        EXPECT_EQ(CharAttr(0, 1, cpItalic), 1);

        TMemory mem;
        TDocSavingOptions o;
        o.Destination = 1;
        o.Memory = &mem;
        o.Format = dfmtRtf;
        SetDocRange(0, 0, doc->ParCount() - 1, doc->GetParLength(doc->ParCount() - 1), o.Range);
        ASSERT_EQ(doc->SaveToFile(o), 0);
        TDoc back(false);
        TDocOpeningOptions in;
        InitOpeningOptions(in, mem.Data(), int32_t(mem.Length()));
        in.Format = dfmtRtf;
        ASSERT_TRUE(back.Open(in));
        TCharFormat f;
        GetCharFormatAt(back, 0, 1, f);
        ASSERT_TRUE(GetRegFontInfo(f[cpFont], read, symbol));
        EXPECT_EQ(read, face) << "the file keeps the font the screen shows";
    });
    FontHooks.ManagerStarted = savedHook;
    SetPresetFonts(oldFont, oldArial[cpFont]);
    FreeStyleManager();
    CreateStyleManager();
}

TEST_F(StylesListsTest, ApplyingAStyleKeepsHyperlinkColourAndUnderline)
{
    Build({u"see link here"});
    TField* link = NewFieldOfKind(mkField);
    link->FieldType = ftHyperlink;
    doc->Markers->Add(link);
    InsertMarkerCode(*doc, 0, 4, 0, icMarkStart, link->Handle);
    InsertMarkerCode(*doc, 0, 8, AfterAllMarkers, icMarkEnd, link->Handle);
    doc->SetFlag(dfFieldIndexStale, true);
    SetChars(0, 4, 8, cpColor, 0xFF0000);
    SetChars(0, 4, 8, cpUnderline, ulSingle);
    const int32_t plain = AddStyle(u"Plain");
    styles->Style(plain)->CharFormat[cpColor] = 0x00FF00;
    styles->Style(plain)->CharFormat[cpUnderline] = ulNone;
    SetCaret(0, 0);
    int32_t index = plain;
    uint8_t flag = 1;
    PerformOperation(doc, TOpApplyStyle{.Style = index, .Flag = flag});
    EXPECT_EQ(CharAttr(0, 5, cpColor), 0xFF0000);
    EXPECT_EQ(CharAttr(0, 5, cpUnderline), ulSingle);
    EXPECT_EQ(CharAttr(0, 1, cpColor), 0x00FF00);
    EXPECT_EQ(CharAttr(0, 10, cpColor), 0x00FF00);
}

struct TStepCase {
    uint8_t Mode;
    int32_t Step;
    int32_t Left, First, Before;
    int Attr;
    int32_t Want;
};

TEST_F(StylesListsTest, StepModes)
{
    const TStepCase cases[] = {
        {spIndent, 720, 720, -360, 0, ppLeftIndent, 1440},
        {spIndent, -720, 720, -360, 0, ppLeftIndent, 360},        // the hanging line stops at the margin
        {spIndentKeepFirstLine, 360, 720, -360, 0, ppFirstIndent, -720},
        {spMoreSpaceBefore, 0, 0, 0, SpaceAuto, ppSpaceBefore, 340},
        {spLessSpaceBefore, 0, 0, 0, SpaceAuto, ppSpaceBefore, 0},
        {spLessSpaceBefore, 0, 0, 0, 40, ppSpaceBefore, 0},
        {spMoreSpaceBefore, 0, 0, 0, 100, ppSpaceBefore, 160},
    };
    Build({u"text"});
    for (const TStepCase& c : cases) {
        TParFormat& f = doc->Par(0)->Format;
        SetParAttr(f, ppLeftIndent, c.Left);
        SetParAttr(f, ppFirstIndent, c.First);
        SetParAttr(f, ppSpaceBefore, c.Before);
        SetCaret(0, 0);
        int32_t step = c.Step;
        uint8_t mode = c.Mode;
        PerformOperation(doc, TOpStepParagraphFormat{.Mode = mode, .Amount = step});
        EXPECT_EQ(ParAttr(0, c.Attr), c.Want) << "mode " << int(c.Mode) << " step " << c.Step;
    }
}

TEST_F(StylesListsTest, DemotingASimpleBulletItemMakesAMultilevelBulletList)
{
    StartNativeFormats(); // the default lists are read from an RTF resource
    Build({u"first", u"second"});
    TAutoList* list = Own(SimpleList(true));
    for (int32_t p : {0, 1}) {
        InList(p, list);
        SetParAttr(doc->Par(p)->Format, ppLeftIndent, 720);
        SetParAttr(doc->Par(p)->Format, ppFirstIndent, -360);
    }
    SetCaret(1, 0);
    const auto before = State();
    int32_t step = 0;
    uint8_t mode = spLevelDown;
    PerformOperation(doc, TOpStepParagraphFormat{.Mode = mode, .Amount = step});
    ASSERT_FALSE(list->IsSimple());
    EXPECT_EQ(ParAttr(1, ppListLevel), 1);
    EXPECT_EQ(ParAttr(1, ppLeftIndent), 1080) << "level 1 is indented 360 twips more";
    EXPECT_TRUE(list->IsBulletLevel(1));
    EXPECT_EQ(ParAttr(0, ppListLevel), 0);
    EXPECT_EQ(HistoryStep(doc, 0)->NameIndex, 57);
    ExpectOneStepRestoring(before, 0);
    UndoStep(doc, true);
    EXPECT_TRUE(list->IsSimple()) << "undo gives the simple list back";
}

struct TMarkCase {
    const char16_t* Typed;
    bool Bullets;
    const char16_t* Left;
};

TEST_F(StylesListsTest, ApplyingAListRemovesTypedMarks)
{
    const TMarkCase cases[] = {
        {u"3) Buy milk", false, u"Buy milk"},
        {u"(iv)\tFour", false, u"Four"},
        {u"b. Bee", false, u"Bee"},
        {u"12345678901234. Long", false, u"12345678901234. Long"}, // longer than 12 before the blank
        {u"x. y", false, u"y"},
        {u"1 plain", false, u"1 plain"},
        {u"* item", true, u"item"},
        {u"*item", true, u"*item"},
        {u"\u2022\tdot", true, u"dot"},
    };
    for (const TMarkCase& c : cases) {
        TearDown();
        SetUp();
        Build({c.Typed});
        TAutoList* list = Own(SimpleList(c.Bullets));
        SetCaret(0, 3);
        PerformOperation(doc, TOpApplyList{.List = list});
        EXPECT_EQ(Text(0), c.Left) << Text(0).size();
        EXPECT_EQ(ParAttr(0, ppList), list->Handle);
        EXPECT_EQ(ParAttr(0, ppLeftIndent), 720);
    }
}

TEST_F(StylesListsTest, ApplyListNumbersTheSelectionAndUndoes)
{
    Build({u"1. alpha", u"beta", u"", u"gamma"});
    TAutoList* list = Own(SimpleList(false));
    Select(0, 0, 3, 2);
    const auto before = State();
    PerformOperation(doc, TOpApplyList{.List = list});
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"alpha", u"beta", u"", u"gamma"}));
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"1.\t", u"2.\t", u"", u"3.\t"}))
        << "the empty paragraph stays out of the list";
    ExpectOneStepRestoring(before, 0);
    UndoStep(doc, true);
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"", u"", u"", u""}));
}

TEST_F(StylesListsTest, OutlineListTakesLevelsFromIndentation)
{
    Build({u"top", u"middle", u"deep", u"top again"});
    const int32_t left[] = {0, 720, 1440, 0};
    for (int32_t p = 0; p < 4; ++p)
        SetParAttr(doc->Par(p)->Format, ppLeftIndent, left[p]);
    TAutoList* list = Own(OutlineList());
    Select(0, 0, 3, 3);
    PerformOperation(doc, TOpApplyList{.List = list});
    EXPECT_EQ(ParAttr(0, ppListLevel), 0);
    EXPECT_EQ(ParAttr(1, ppListLevel), 1);
    EXPECT_EQ(ParAttr(2, ppListLevel), 2);
    EXPECT_EQ(ParAttr(3, ppListLevel), 0);
    EXPECT_EQ(ParAttr(2, ppLeftIndent), 2160) << "the level's own indents";
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"1.\t", u"a.\t", u"i.\t", u"2.\t"}));
}

TEST_F(StylesListsTest, RemovingListFormattingRestoresThePlainParagraphsIndents)
{
    Build({u"plain", u"item one", u"item two", u"after"});
    SetParAttr(doc->Par(0)->Format, ppLeftIndent, 200);
    SetParAttr(doc->Par(0)->Format, ppFirstIndent, 100);
    TAutoList* list = Own(SimpleList(false));
    InList(1, list);
    InList(2, list);
    Select(1, 0, 2, 3);
    const auto before = State();
    RunOperation(doc, opRemoveLists);
    EXPECT_EQ(ParAttr(1, ppList), 0);
    EXPECT_EQ(ParAttr(2, ppList), 0);
    EXPECT_EQ(ParAttr(2, ppLeftIndent), 200);
    EXPECT_EQ(ParAttr(2, ppFirstIndent), 100);
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"", u"", u"", u""}));
    ExpectOneStepRestoring(before, 0);
}

TEST_F(StylesListsTest, EnterHooksApplyAStyleAndRemoveAList)
{
    Build({u"item", u""});
    TAutoList* list = Own(SimpleList(true));
    InList(0, list);
    InList(1, list);
    const int32_t head = AddStyle(u"Head");
    styles->Style(head)->CharFormat[cpBold] = 1;
    TOperation* op = BeginOperation(doc, 15);
    RemoveListFormattingOfParagraphs(*doc, 1, 1);
    ApplyStyleToParagraph(*doc, 0, head);
    PopOperation(doc);
    EndOperation(doc, op);
    EXPECT_EQ(ParAttr(1, ppList), 0);
    EXPECT_EQ(ParAttr(0, ppStyle), head);
    EXPECT_EQ(CharAttr(0, 1, cpBold), 1);
}

TEST_F(StylesListsTest, BulletSizeSteps)
{
    struct TCase {
        int32_t Size;
        bool Increase;
        int32_t Want;
    } const cases[] = {{20, false, 16}, {40, false, 34}, {10, false, 8}, {8, false, 8}, {140, true, 144}, {144, true, 144}};
    Build({u"item"});
    TAutoList* list = Own(SimpleList(true));
    InList(0, list);
    SetCaret(0, 0);
    for (const TCase& c : cases) {
        list->Levels[0].NumberFormat[cpSize] = c.Size;
        const int steps = HistoryCount(doc);
        EXPECT_EQ(ChangeBulletSize(*doc, c.Increase, false), c.Size != c.Want) << "the enabling test";
        EXPECT_EQ(list->Levels[0].NumberFormat[cpSize], c.Size) << "asking changes nothing";
        uint8_t increase = c.Increase;
        PerformOperation(doc, TOpChangeListLevels{.Increase = increase});
        EXPECT_EQ(list->Levels[0].NumberFormat[cpSize], c.Want) << c.Size;
        EXPECT_EQ(HistoryCount(doc), steps + (c.Size != c.Want ? 1 : 0));
    }
    UndoStep(doc, true);
    EXPECT_EQ(list->Levels[0].NumberFormat[cpSize], 140);
    // Without a size of its own the size comes from the paragraph's end.
    list->Levels[0].NumberFormat[cpSize] = PropUndefined;
    SetChars(0, 0, doc->GetParLength(0), cpSize, 20);
    uint8_t decrease = 0;
    PerformOperation(doc, TOpChangeListLevels{.Increase = decrease});
    EXPECT_EQ(list->Levels[0].NumberFormat[cpSize], 16);
}

TEST_F(StylesListsTest, ConvertToManualListKeepsNumbersAndIndents)
{
    Build({u"alpha", u"beta"});
    TAutoList* list = Own(SimpleList(false, 1080, -360));
    for (int32_t p : {0, 1}) {
        InList(p, list);
        SetParAttr(doc->Par(p)->Format, ppLeftIndent, 1080);
        SetParAttr(doc->Par(p)->Format, ppFirstIndent, -360);
    }
    SetCaret(1, 2);
    RenumberLists(*doc);
    const auto before = State();
    PerformOperation(doc, TOpRestartListNumbering{.List = list});
    EXPECT_EQ(Text(0), u"1.\talpha");
    EXPECT_EQ(Text(1), u"2.\tbeta");
    EXPECT_EQ(ParAttr(0, ppList), 0);
    EXPECT_EQ(ParAttr(1, ppLeftIndent), 1080);
    EXPECT_EQ(ParAttr(1, ppFirstIndent), -360);
    EXPECT_EQ(CaretOf(*doc).Offset, 5) << "the caret stays on its character";
    ExpectOneStepRestoring(before, 0);
}

TEST_F(StylesListsTest, ConvertingAPictureBulletInsertsACopyOfThePicture)
{
    TPNGImage png;
    png.SetPixelFormat(pf24bit);
    png.SetSize(4, 4);
    TMemoryStream out;
    png.SaveToStream(&out);
    const auto* bytes = static_cast<const uint8_t*>(out.Memory());
    TShape* bullet = CreatePictureShape(*doc, gkPng, bytes, int64_t(out.Size()));
    bullet->Flags |= shPictureBullet;
    Build({u"item"});
    TAutoList* list = Own(SimpleList(true));
    list->Levels[0].PictureBullet = bullet->Handle;
    InList(0, list);
    RenumberLists(*doc);
    doc->Par(0)->LabelPar->PictureScale = 85;
    SetCaret(0, 0);
    PerformOperation(doc, TOpRestartListNumbering{.List = list});
    TPar* p = doc->Par(0);
    ASSERT_EQ(p->CharAt(0), char16_t(chObject));
    int32_t handle = 0;
    for (int32_t o = 0; o + InlineCodeSize <= p->Content.Length(); o += 2)
        if (TPar::IsCodeAt(p->Content.Data() + o) && TPar::CodeOf(p->Content.Data() + o) == icObject) {
            handle = TPar::ArgOf(p->Content.Data() + o);
            break;
        }
    TShape* copy = ShapeOfHandle(handle);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, bullet) << "a copy, not the list's picture";
    EXPECT_EQ(copy->Props->ScaleX, 85);
    EXPECT_EQ(copy->Props->ScaleY, 85);
    EXPECT_EQ(ParAttr(0, ppList), 0);
}

TEST_F(StylesListsTest, UpdatingAStyleFromTheSelectionRestylesItsParagraphs)
{
    Build({u"a", u"b", u"c"});
    const int32_t body = AddStyle(u"Body");
    const int32_t derived = AddStyle(u"Derived", body);
    SetParAttr(doc->Par(0)->Format, ppStyle, body);
    SetParAttr(doc->Par(1)->Format, ppStyle, derived);
    SetChars(0, 0, 2, cpBold, 1);
    SetParAttr(doc->Par(0)->Format, ppAlign, paCenter);
    SetCaret(0, 0);
    doc->CurCharFormat = TCharFormat{};
    SetCharFormatUndefined(doc->CurCharFormat);
    const auto before = State();
    int32_t index = body;
    PerformOperation(doc, TOpUpdateStyleFromFormat{.Style = index});
    EXPECT_EQ(styles->Style(body)->CharFormat[cpBold], 1);
    EXPECT_EQ(GetParAttr(styles->Style(body)->ParFormat, ppAlign), paCenter);
    EXPECT_EQ(CharAttr(1, 0, cpBold), 1) << "a style based on it follows";
    EXPECT_EQ(ParAttr(1, ppAlign), paCenter);
    EXPECT_NE(CharAttr(2, 0, cpBold), 1) << "other styles are left alone";
    EXPECT_EQ(HistoryStep(doc, 0)->NameIndex, 27);
    ExpectOneStepRestoring(before, 0);
    UndoStep(doc, true);
    EXPECT_EQ(styles->Style(body)->CharFormat[cpBold], PropUndefined) << "the style sheet comes back";
}

TEST_F(StylesListsTest, StyleListChangeRecordMapsRenamedAndDeletedStyles)
{
    Build({u"a", u"b"});
    const int32_t gone = AddStyle(u"Gone");
    const int32_t kept = AddStyle(u"Kept");
    SetParAttr(doc->Par(0)->Format, ppStyle, gone);
    SetParAttr(doc->Par(1)->Format, ppStyle, kept);
    auto* info = new TFormatStyleListInfo(doc);
    info->Styles->DeleteStyle(gone); // "Kept" moves to index 1
    info->MarkStyleChanged(1);
    EXPECT_EQ(info->ChangedNames.size(), 1u);
    const auto before = State();
    PerformOperation(doc, TOpApplyStyleListChanges{.Info = info});
    EXPECT_EQ(HistoryStep(doc, 0)->NameIndex, 8);
    EXPECT_EQ(styles->Count(), 2);
    EXPECT_EQ(ParAttr(0, ppStyle), 0) << "a deleted style's paragraphs take its base";
    EXPECT_EQ(ParAttr(1, ppStyle), 1) << "a moved style's paragraphs follow it";
    ExpectOneStepRestoring(before, 0);
    UndoStep(doc, true);
    EXPECT_EQ(styles->Count(), 3);
    EXPECT_EQ(styles->Style(gone)->Name, u"Gone");
}

TEST_F(StylesListsTest, MarkStyleChangedTakesDerivedStylesOnce)
{
    Build({u"a"});
    const int32_t a = AddStyle(u"A");
    const int32_t b = AddStyle(u"B", a);
    AddStyle(u"C", b);
    AddStyle(u"Other");
    TFormatStyleListInfo info(doc);
    info.MarkStyleChanged(a);
    info.MarkStyleChanged(b);
    EXPECT_EQ(info.ChangedNames, (std::vector<std::u16string>{u"A", u"B", u"C"}));
    EXPECT_TRUE(info.IsChanged(u"c"));
    EXPECT_FALSE(info.IsChanged(u"Other"));
}

TEST_F(StylesListsTest, FindListToContinueByDistance)
{
    std::vector<std::u16string_view> texts(30, u"x");
    for (auto t : texts)
        AddPar(t);
    TAutoList* first = Own(SimpleList(false));
    TAutoList* pasted = Own(SimpleList(false));
    InList(0, first);
    InList(1, first);
    InList(2, pasted);
    TCompoundFragment* near = GetListParagraphs(*doc, pasted, 0);
    EXPECT_EQ(FindListToContinue(*doc, pasted, near), first) << "right after the list";
    ReleaseCompoundFragment(near);

    SetParAttr(doc->Par(2)->Format, ppList, 0);
    InList(25, pasted);
    TCompoundFragment* far = GetListParagraphs(*doc, pasted, 0);
    EXPECT_EQ(FindListToContinue(*doc, pasted, far), nullptr) << "far away starts a list of its own";
    ReleaseCompoundFragment(far);

    // Bullets continue from anywhere in the story.
    TAutoList* b1 = Own(SimpleList(true));
    TAutoList* b2 = Own(SimpleList(true));
    InList(5, b1);
    InList(28, b2);
    TCompoundFragment* bullets = GetListParagraphs(*doc, b2, 0);
    EXPECT_EQ(FindListToContinue(*doc, b2, bullets), b1);
    ReleaseCompoundFragment(bullets);

    // Pasting joins the pasted list to the one it continues.
    InList(2, pasted);
    SetParAttr(doc->Par(25)->Format, ppList, 0);
    PastedLists(*doc) = {pasted};
    JoinPastedLists(*doc);
    EXPECT_EQ(ParAttr(2, ppList), first->Handle);
    EXPECT_TRUE(PastedLists(*doc).empty());
    EXPECT_EQ(Labels()[2], u"3.\t");
}

TEST_F(StylesListsTest, RemoveListTakesItFromStylesAndParagraphs)
{
    Build({u"a", u"b", u"c"});
    TAutoList* list = Own(SimpleList(false));
    const int32_t numbered = AddStyle(u"Numbered");
    SetParAttr(styles->Style(numbered)->ParFormat, ppList, list->Handle);
    SetParAttr(styles->Style(numbered)->ParFormat, ppListLevel, 0);
    InList(0, list);
    InList(2, list);
    SetParAttr(doc->Par(2)->Format, ppStyle, numbered);
    EXPECT_TRUE(IsListLinkedToStyle(*doc, list));
    doc->CurParFormat = doc->Par(2)->Format;
    EXPECT_FALSE(CheckListFormatNotStyleControlled(*doc));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("\"Numbered\" style right now?"), std::string::npos);

    SetCaret(1, 0);
    const auto before = State();
    PerformOperation(doc, TOpDeleteListDefinition{.List = list});
    EXPECT_FALSE(IsListLinkedToStyle(*doc, list));
    EXPECT_EQ(ParAttr(0, ppList), 0);
    EXPECT_EQ(ParAttr(2, ppList), 0);
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"", u"", u""}));
    ExpectOneStepRestoring(before, 0);
    UndoStep(doc, true);
    EXPECT_TRUE(IsListLinkedToStyle(*doc, list));
}

TEST_F(StylesListsTest, ChangingAListDefinitionReindentsItsParagraphs)
{
    Build({u"a", u"b"});
    TAutoList* list = Own(SimpleList(false));
    InList(0, list);
    InList(1, list);
    SetCaret(0, 0);
    TAutoList* changed = CloneAutoList(*list);
    SetParAttr(changed->Levels[0].ParFormat, ppLeftIndent, 1440);
    changed->Levels[0].NumberStyle = nsUpperRoman;
    const auto before = State();
    PerformOperation(doc, TOpReplaceListDefinition{.List = list, .Definition = changed});
    EXPECT_EQ(ParAttr(0, ppLeftIndent), 1440);
    EXPECT_EQ(ParAttr(1, ppLeftIndent), 1440);
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"I.\t", u"II.\t"}));
    ExpectOneStepRestoring(before, 0);
    UndoStep(doc, true);
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"1.\t", u"2.\t"}));
}

TEST_F(StylesListsTest, DefaultListDefinitionsComeFromTheGallery)
{
    StartNativeFormats();
    TAutoList* bullets = GetDefaultListDefinition(true);
    ASSERT_NE(bullets, nullptr);
    EXPECT_FALSE(bullets->IsSimple());
    for (int k = 0; k < ListLevelCount; ++k)
        EXPECT_TRUE(bullets->IsBulletLevel(k));
    TAutoList* numbers = GetDefaultListDefinition(false);
    ASSERT_NE(numbers, nullptr);
    EXPECT_TRUE(numbers->IsNumberedLevel(0));
    EXPECT_EQ(numbers->Levels[1].NumberStyle, nsDecimal);
    delete bullets;
    delete numbers;
}

// The level a style's list dialog opens at, falling back from the style's own
// level to its heading number to its outline level.
TEST(StyleListLevelTest, FallsBackFromOwnLevelToHeadingToOutline)
{
    struct Case {
        int32_t Own, BuiltIn, Outline, Expected;
    };
    const Case cases[] = {
        {3, 2, 5, 3},                                   // its own level wins
        {PropUndefined, 2, 5, 1},                       // a heading's number
        {PropUndefined, -1, 5, 5},                      // the outline level
        {PropUndefined, -1, ListLevelCount, 0},         // past the levels
        {PropUndefined, -1, -1, 0},                     // below them
        {PropUndefined, -1, PropUndefined, 0},          // nothing at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Own << " " << c.BuiltIn << " " << c.Outline);
        TStyle style(nullptr);
        style.BuiltInId = c.BuiltIn;
        if (c.Own != PropUndefined)
            SetParAttr(style.ParFormat, ppListLevel, c.Own);
        if (c.Outline != PropUndefined)
            SetParAttr(style.ParFormat, ppOutlineLevel, c.Outline);
        EXPECT_EQ(StyleListLevel(style), c.Expected);
    }
}

} // namespace
