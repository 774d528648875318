// List previews and the List Gallery.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "dialogs/ListGallery.h"
#include "dialogs/ListPreview.h"
#include "dialogs/Preview.h"
#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/Folders.h"
#include "foundation/Options.h"
#include "foundation/Shell.h"
#include "foundation/SysData.h"
#include "foundation/Units.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Graphics.h"
#include "platform/Jpeg.h"
#include "platform/Registry.h"
#include "platform/TempFolder.h"
#include "platform/Unicode.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/support/PixelCanvas.h"
#include "tests/support/TestSupport.h"

namespace {

using zrv::test::DialogFixture;
using zrv::test::TPixelCanvas;

// A w x h picture of one colour, as PNG bytes.
std::string SolidPng(int w, int h, COLORREF color)
{
    // Draws the colour into a memory bitmap, saves it as a PNG in the scratch folder and returns
    // the bytes. Each call overwrites the same file, so callers keep the returned string, not the
    // path.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = SelectObject(dc, b);
    HBRUSH brush = CreateSolidBrush(color);
    const RECT r{0, 0, w, h};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    // The bitmap must be out of the device context before it is saved and deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    const std::string path = zrv::test::ScratchDir() + "/solid.png";
    EXPECT_TRUE(zrv::platform::SaveBitmapPng(b, path));
    DeleteObject(b);
    return zrv::test::ReadBytes(path);
}

// Builds a nine-level list with nothing set but style, text and indents. Bullet levels get a
// bullet character, the others their own number and a dot. The text of level k starts at 720 * (k
// + 1) twips and the label 360 before it: 720 and 360 for the first level, 6480 and 6120 for the
// last. The caller owns the list.
TAutoList* OutlineOf(int style)
{
    TAutoList* list = NewAutoList();
    list->Simple = 0;
    for (int k = 0; k < ListLevelCount; ++k) {
        TListLevel& l = list->Levels[k];
        SetCharFormatUndefined(l.NumberFormat);
        SetParFormatUndefined(l.ParFormat);
        l.NumberStyle = style;
        l.LevelText = style == nsBullet ? std::u16string(u"\u2022") : std::u16string{char16_t(k), u'.'};
        SetParAttr(l.ParFormat, ppLeftIndent, 720 * (k + 1));
        SetParAttr(l.ParFormat, ppFirstIndent, -360);
    }
    return list;
}

class ListPreviewTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // The pixel sizes expected below hold only at 96 dots per inch, where 12 points are 16
        // pixels.
        SetScreenResolution(96, 100);
    }
};

TEST_F(ListPreviewTest, NoListAndMixedDrawTheirTexts)
{
    TPixelCanvas none(200, 60), mixed(200, 60);
    const RECT r{0, 0, 200, 60};
    DrawListPreview(nullptr, NoSelectedLevel, nullptr, 0xFFFFFF, nullptr, nullptr, 0, AutomaticRows, r, none.dc);
    DrawListPreview(MixedListValue(), NoSelectedLevel, nullptr, 0xFFFFFF, nullptr, nullptr, 0, AutomaticRows, r,
                    mixed.dc);
    // InkBox is the smallest rectangle around what was drawn. An empty one means that no text
    // appeared, so the two ASSERTs come before the comparisons.
    const RECT a = none.InkBox(), b = mixed.InkBox();
    ASSERT_GT(a.right, a.left);
    ASSERT_GT(b.right, b.left);
    // "(None)" is the shorter text; both are centred.
    EXPECT_LT(b.right - b.left, a.right - a.left);
    EXPECT_NEAR((a.left + a.right) / 2, 100, 2);
    EXPECT_NEAR((b.left + b.right) / 2, 100, 2);
}

TEST_F(ListPreviewTest, RowsCompactModeAndMetrics)
{
    std::unique_ptr<TAutoList> list(OutlineOf(nsDecimal));
    // The compact form needs both a box too low for the levels and a selected level further down.
    // Height 40 with level index 4 selected scrolls, so the offset is above 0; the same height
    // without a selection is cut but starts at the top. At 400 everything fits, selection or not.
    struct Case {
        int height;
        int32_t selected;
        bool truncated;
        bool offset;
    } cases[] = {
        {40, 4, true, true},            // one row would fit: compact around level 5
        {40, NoSelectedLevel, true, false},
        {400, 4, false, false},         // all nine levels
        {120, 0, true, false},          // some levels only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        TPixelCanvas image(120, c.height);
        TListPreviewMetrics m;
        DrawListPreview(list.get(), c.selected, nullptr, 0xFFFFFF, &m, nullptr, 0, AutomaticRows,
                        RECT{0, 0, 120, c.height}, image.dc);
        EXPECT_EQ(m.Truncated != 0, c.truncated);
        EXPECT_EQ(m.Offset > 0, c.offset);
        // The needed height is at least that of the box even when all levels fit, so it cannot be
        // used to tell whether the preview was cut; Truncated does that.
        EXPECT_GE(m.NeededHeight, c.height);
        if (c.truncated) {
            // The deepest level's text begins at 6480 twips, which is 432 pixels, so a cut preview
            // asks for more width than 120 as well.
            EXPECT_GT(m.NeededWidth, 120);
        }
    }
}

TEST_F(ListPreviewTest, PictureBulletsFitTheLabelSize)
{
    const RECT box{0, 0, 120, 170};
    // The height follows the font: 24 half-points are 12 points or 16 pixels, and 85 % of that is
    // 13.6, so 14; the width keeps the proportions, 50 x 100 giving 7 x 14. At 72 half-points the
    // wide picture would be about 41 high and 410 wide, so it is scaled down to 60 x 6.
    struct Case {
        int w, h;
        int32_t halfPoints;
        LONG cx, cy;
    } cases[] = {
        {100, 100, 24, 14, 14},   // 85 % of the 16-pixel font height
        {50, 100, 24, 7, 14},
        {1000, 100, 72, 60, 6},   // shrunk uniformly into 60 x 60
        {100, 1000, 200, 5, 60},
        {1, 1000, 24, 2, 14},     // never below 2 pixels
    };
    for (const Case& c : cases) {
        // Packs both sizes into one number for the trace: 50 x 100 shows as 500100.
        SCOPED_TRACE(c.w * 10000 + c.h);
        const SIZE s = FitBulletPicture(c.w, c.h, c.halfPoints, false, box);
        EXPECT_EQ(s.cx, c.cx);
        EXPECT_EQ(s.cy, c.cy);
    }
}

TEST_F(ListPreviewTest, PictureBulletIsDrawnAtTheFittedSize)
{
    StartNativeFormats();
    TDoc* doc = NewDocWithoutForm();
    const std::string png = SolidPng(100, 100, 0x0000FF);
    TShape* shape = CreatePictureShape(*doc, gkPng, reinterpret_cast<const uint8_t*>(png.data()), int64_t(png.size()));
    ASSERT_NE(shape, nullptr);
    std::unique_ptr<TAutoList> list(OutlineOf(nsBullet));
    // A simple list has a single level, so level 0 is the only one that needs a picture.
    list->Simple = 1;
    // The level refers to the picture by the shape's handle, so the document that owns the shape
    // must live until the drawing is done.
    list->Levels[0].PictureBullet = shape->Handle;
    list->Levels[0].NumberFormat[cpSize] = 24;
    // Drops the decoded picture first, so that drawing has to load it and the check at the end can
    // tell whether it was released again.
    shape->Picture->SetUnloaded(true);
    TPixelCanvas image(120, 100);
    DrawListPreview(list.get(), 0, doc, 0xFFFFFF, nullptr, nullptr, lpmLabelOnly, AutomaticRows,
                    RECT{0, 0, 120, 100}, image.dc);
    // Counts only pixels of exactly the picture's red, so background and blended edges stay out.
    // 24 half-points give 14 x 14, as in the table of the test before.
    const RECT red = image.Box([](COLORREF c) { return c == 0x0000FF; });
    EXPECT_EQ(red.right - red.left, 14);
    EXPECT_EQ(red.bottom - red.top, 14);
    // The decoded picture was released after drawing.
    EXPECT_FALSE(shape->Picture->IsLoaded());
    delete doc;
}

TEST_F(ListPreviewTest, DrawPictureOnceLeavesThePictureAsLoadedAsItFoundIt)
{
    StartNativeFormats();
    TDoc* doc = NewDocWithoutForm();
    const std::string png = SolidPng(40, 40, 0x0000FF);
    TShape* shape = CreatePictureShape(*doc, gkPng, reinterpret_cast<const uint8_t*>(png.data()), int64_t(png.size()));
    ASSERT_NE(shape, nullptr);
    // Drawing has to decode the picture if needed but must leave its state alone: unloaded stays
    // unloaded, and a picture that someone has already loaded is not released under them.
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded);
        shape->Picture->SetUnloaded(true);
        if (loaded)
            ASSERT_NE(shape->Picture->GetGraphic(), nullptr);
        // Checks the starting state, without which the comparison after drawing would prove
        // nothing.
        ASSERT_EQ(shape->Picture->IsLoaded(), loaded);
        TPixelCanvas image(30, 30);
        // The target is 20 x 10 for a 40 x 40 picture, so the picture is stretched to fill the
        // rectangle and its proportions are not kept.
        DrawPictureOnce(*shape->Picture, image.dc, RECT{5, 6, 25, 16});
        const RECT drawn = image.Box([](COLORREF c) { return c == 0x0000FF; });
        EXPECT_EQ(drawn.left, 5);
        EXPECT_EQ(drawn.top, 6);
        EXPECT_EQ(drawn.right, 25);
        EXPECT_EQ(drawn.bottom, 16);
        EXPECT_EQ(shape->Picture->IsLoaded(), loaded);
    }
    delete doc;
}

TEST_F(ListPreviewTest, BoldTextBoldsNumbersButNotBullets)
{
    // Plays the part of the text the label belongs to: bold, italic, 30 points. A number takes
    // over all three; a bullet takes the size but neither bold nor italic, unless the level itself
    // sets them.
    TCharFormat base;
    SetCharFormatUndefined(base);
    base[cpBold] = 1;
    base[cpItalic] = 1;
    base[cpSize] = 60;
    std::unique_ptr<TAutoList> bullets(OutlineOf(nsBullet)), numbers(OutlineOf(nsDecimal));
    const TCharFormat b = ListLevelLabelFormat(*bullets, 0, base);
    const TCharFormat n = ListLevelLabelFormat(*numbers, 0, base);
    EXPECT_EQ(b[cpBold], 0);
    EXPECT_EQ(b[cpItalic], 0);
    EXPECT_EQ(b[cpSize], 60);
    EXPECT_EQ(n[cpBold], 1);
    EXPECT_EQ(n[cpItalic], 1);
    // A bullet that sets bold keeps it.
    bullets->Levels[0].NumberFormat[cpBold] = 1;
    EXPECT_EQ(ListLevelLabelFormat(*bullets, 0, base)[cpBold], 1);
}

// The label of the second level is made for number 5, while the first level is shown at its own
// start, 3, in its own style: "III.5)". Legal numbering on the second level turns the first
// level's part into decimals as well, giving "3.5)".
TEST_F(ListPreviewTest, LabelsShowTheOtherLevelsAtTheirStart)
{
    std::unique_ptr<TAutoList> list(OutlineOf(nsDecimal));
    list->Levels[0].NumberStyle = nsUpperRoman;
    list->Levels[0].Start = 3;
    list->Levels[1].LevelText = std::u16string{0, u'.', 1, u')'};
    EXPECT_EQ(ListPreviewLabel(*list, 1, 5, 0x0409), u"III.5)");
    list->Levels[1].Legal = 1;
    EXPECT_EQ(ListPreviewLabel(*list, 1, 5, 0x0409), u"3.5)");
}

// ---- gallery ----------------------------------------------------------------

class ListGalleryTest : public DialogFixture {
protected:
    // Points the home folders and the registry file into the scratch folder, so that the tests
    // read and write settings of their own. This has to come before the cached folders, system
    // data and options are dropped, because they are read anew from the places set here.
    void SetUp() override
    {
        DialogFixture::SetUp();
        StartNativeFormats();
        home = zrv::test::ScratchDir();
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        zrv::platform::SetRegistryFileName(home + "/.config/zrv/registry");
        FreeSysData();
        ResetProgramFolders();
        ResetTempFolder();
        FreeListGallery();
        FreeOptionsHolder();
        ResetLive();
        // Loading comes last, on top of default live options, so nothing from an earlier test
        // shows through where the registry file has no value.
        GetOptionsHolder()->LoadAll();
        GetOptionsHolder()->ClipLibraryFolder = zrv::platform::Utf8ToUtf16(home + "/clips/");
    }
    void TearDown() override
    {
        FreeListGallery();
        FreeOptionsHolder();
        ResetLive();
        FreeSysData();
        DialogFixture::TearDown();
    }
    // Assigns fresh values into the existing objects, so pointers held to the live options stay
    // valid.
    static void ResetLive()
    {
        auto& live = LiveOptions();
        *live.General = TGeneralOptions();
        *live.View = TViewOptions();
    }
    // Acts like closing and starting the program: gallery, holder and live options are dropped and
    // loaded again, so only what was saved survives. The clip folder has to be set again because
    // the new holder starts from the loaded settings.
    void Restart()
    {
        FreeListGallery();
        FreeOptionsHolder();
        ResetLive();
        GetOptionsHolder()->LoadAll();
        GetOptionsHolder()->ClipLibraryFolder = zrv::platform::Utf8ToUtf16(home + "/clips/");
    }
    std::string home;
};

TEST_F(ListGalleryTest, BuiltInGalleryHasItsKindsAndTemplates)
{
    LoadListGallery(false);
    EXPECT_EQ(GalleryKindList(0).size(), 8u);
    EXPECT_EQ(GalleryKindList(1).size(), 7u);
    // An ASSERT, since the outlines are reached by index below.
    ASSERT_EQ(GalleryKindList(2).size(), 5u);
    EXPECT_FALSE(IsGalleryChanged());
    // The first two outlines: all "1, 2, 3" and all bullets.
    const TAutoList* numbers = GalleryKindList(2)[0];
    const TAutoList* bullets = GalleryKindList(2)[1];
    for (int k = 0; k < ListLevelCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(numbers->Levels[k].NumberStyle, nsDecimal);
        EXPECT_TRUE(bullets->IsBulletLevel(k));
    }
    // Bullets are real characters, not private-use codes of symbol fonts.
    for (const TAutoList* l : GalleryKindList(0)) {
        ASSERT_EQ(l->Levels[0].LevelText.size(), 1u);
        // U+E000 to U+F8FF is the private-use range, where a character has no meaning outside its
        // font.
        EXPECT_TRUE(l->Levels[0].LevelText[0] < 0xE000 || l->Levels[0].LevelText[0] > 0xF8FF);
    }
    EXPECT_EQ(GalleryKindList(0)[3]->Levels[0].LevelText, u"\u25A0");
}

// The IHDR colour type of PNG bytes (2 RGB, 3 palette, 6 RGBA); -1 when not a PNG.
int PngColorType(const std::vector<uint8_t>& png)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The colour type is the byte at index 25: 8 bytes of signature, 4 of length, 4 for the chunk
    // name, 4 each for width and height and 1 for the bit depth come before it. Hence at least 26
    // bytes are required.
    if (png.size() < 26 || !std::equal(signature, signature + 8, png.begin()))
        return -1;
    return png[25];
}

// Picture files in the bullets folder become extra bulleted lists behind the 8 built-in ones. Four
// files are written, but the one that cannot be decoded is skipped, which makes 8 + 3 = 11.
TEST_F(ListGalleryTest, BulletPicturesJoinTheBulletedKind)
{
    const std::string folder = home + "/clips/Images/Bullets";
    std::filesystem::create_directories(folder);
    const std::string png = SolidPng(30, 30, 0x00FF00);
    // Makes sure the source has no palette to begin with, so that a palette found later can only
    // come from the conversion.
    ASSERT_NE(PngColorType(std::vector<uint8_t>(png.begin(), png.end())), 3);
    TBitmap solid;
    solid.SetPixelFormat(pf24bit);
    solid.SetSize(40, 20);
    HBRUSH blue = CreateSolidBrush(0xFF0000);
    const RECT all{0, 0, 40, 20};
    FillRect(solid.Canvas()->Handle(), &all, blue);
    DeleteObject(blue);
    const std::vector<uint8_t> jpeg = zrv::platform::EncodeJpeg(solid, 90);
    ASSERT_FALSE(jpeg.empty());
    zrv::test::WriteBytes(folder + "/a.png", png);
    zrv::test::WriteBytes(folder + "/b.jpg", std::string(jpeg.begin(), jpeg.end()));
    zrv::test::WriteBytes(folder + "/c.png", png);
    zrv::test::WriteBytes(folder + "/broken.png", "not a picture");
    // The folder is read while loading, so the files must be in place before this call.
    LoadListGallery(false);
    const auto& bullets = GalleryKindList(0);
    ASSERT_EQ(bullets.size(), 11u);
    for (size_t i = 0; i < bullets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bullets[i]->Levels[0].PictureBullet != 0, i >= 8);
    }
    // Each picture, JPEG or not, is kept as a PNG with a palette of its few
    // colours, its natural size its pixels x 15.
    const int widths[3] = {30, 40, 30};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TShape* shape = ShapeOfHandle(bullets[size_t(8 + i)]->Levels[0].PictureBullet);
        ASSERT_TRUE(shape && shape->Picture);
        EXPECT_EQ(shape->Picture->Kind, gkPng);
        EXPECT_EQ(PngColorType(shape->Picture->ReadSource()), 3);
        EXPECT_EQ(shape->Props->NaturalWidth, widths[i] * 15);
    }
    // The hanging indent makes room for the 450-twip picture.
    EXPECT_GE(-GetParAttr(bullets[8]->Levels[0].ParFormat, ppFirstIndent), 473);
    // Lists made from the folder are not the user's edits, so they do not mark the gallery as
    // changed.
    EXPECT_FALSE(IsGalleryChanged());
}

TEST_F(ListGalleryTest, StoredGalleryFallsBackAndDefaultsAreChecked)
{
    // A stored gallery is taken only as a whole: one with a bulleted and a numbered list but no
    // outline is dropped, as is text that is not RTF, and the defaults go back to 0 with it.
    // Defaults are otherwise checked one by one: 7 is the last of 8 and 4 the last of 5, so they
    // stay, while 50 is beyond the 7 numbered lists and becomes 0.
    struct Case {
        const char* name;
        std::string stored;
        int32_t defaults[3];
        int32_t expected[3];
        bool changed;
    } cases[] = {
        {"no outline",
         "{\\rtf1\\ansi{\\*\\listtable{\\list\\listsimple1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}"
         "{\\levelnumbers;}}\\listid1}{\\list\\listsimple1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
         "{\\levelnumbers\\'01;}}\\listid2}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}"
         "{\\listoverride\\listid2\\ls2}}\\pard\\par}",
         {3, 2, 1},
         {0, 0, 0},
         false},
        {"not RTF", "plain words", {1, 2, 3}, {0, 0, 0}, false},
        {"default too large", "", {7, 50, 4}, {7, 0, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The gallery must be freed before the stored text and the defaults are set, so that
        // loading starts afresh from them.
        FreeListGallery();
        GetOptionsHolder()->ListGallery = c.stored;
        for (int k = 0; k < 3; ++k)
            GalleryDefaultIndex(k) = c.defaults[k];
        LoadListGallery(false);
        EXPECT_EQ(GalleryKindList(2).size(), 5u);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(GalleryDefaultIndex(k), c.expected[k]);
        EXPECT_EQ(IsGalleryChanged(), c.changed);
    }
}

TEST_F(ListGalleryTest, DefaultsStayWithTheirListsAndCannotBeDeleted)
{
    LoadListGallery(false);
    // Writing the default index through the reference does not mark the gallery as changed; moving
    // a list does.
    GalleryDefaultIndex(1) = 2;
    TAutoList* def = GalleryDefaultList(1);
    EXPECT_EQ(DeleteGalleryList(def), -1);
    EXPECT_FALSE(IsGalleryChanged());
    // Moves the default from index 2 to 1, and the index follows it. The first list of a kind has
    // no place to its left, so the same call on it is refused.
    ASSERT_TRUE(MoveGalleryList(def, -1));
    EXPECT_TRUE(IsGalleryChanged());
    EXPECT_EQ(GalleryDefaultIndex(1), 1);
    EXPECT_EQ(GalleryDefaultList(1), def);
    EXPECT_FALSE(MoveGalleryList(GalleryKindList(1)[0], -1));
    // Deleting the list before the default keeps the same default.
    EXPECT_EQ(DeleteGalleryList(GalleryKindList(1)[0]), 0);
    EXPECT_EQ(GalleryDefaultList(1), def);
    EXPECT_EQ(GalleryKindList(1).size(), 6u);
    // A new numbered list goes after the last numbered one.
    std::unique_ptr<TAutoList> extra(CloneAutoList(*def));
    // The changed start tells the new list apart from the default it was cloned from, which the
    // search by content at the end relies on.
    extra->Levels[0].Start = 4;
    TAutoList* added = AddGalleryList(*extra);
    EXPECT_EQ(GalleryKindList(1).back(), added);
    // The full gallery holds the kinds one after another: 8 bulleted lists at 0 to 7, then 6 + 1
    // numbered ones at 8 to 14, so the new list comes before the outlines.
    EXPECT_EQ(GalleryLists()[14], added);
    EXPECT_EQ(FindGalleryList(*extra), added);
}

TEST_F(ListGalleryTest, ChangedGalleryRoundTripsThroughTheSettings)
{
    // The options get the gallery's text through this hook when they are saved, so it has to be
    // set before SaveOnExit.
    OptionsHooks().ListGalleryRtf = ListGalleryRtfText;
    LoadListGallery(false);
    std::unique_ptr<TAutoList> extra(CloneAutoList(*GalleryKindList(2)[3]));
    // The middle unit is the placeholder of level index 2, a control character that has to survive
    // the trip through RTF.
    extra->Levels[2].LevelText = u"<\x02>";
    AddGalleryList(*extra);
    SetGalleryDefault(GalleryKindList(2).back());
    std::string first;
    ASSERT_TRUE(ListGalleryRtfText(first));
    GetOptionsHolder()->SaveOnExit();
    Restart();
    LoadListGallery(false);
    EXPECT_TRUE(IsGalleryChanged());
    ASSERT_EQ(GalleryKindList(2).size(), 6u);
    // The added outline went behind the 5 built-in ones, so as the default its index is 5.
    EXPECT_EQ(GalleryDefaultIndex(2), 5);
    EXPECT_EQ(GalleryKindList(2).back()->Levels[2].LevelText, u"<\x02>");
    // The text is written three times: before the first restart, after it and after a second one.
    // The first two are compared only in their list tables, the last two in full.
    std::string second;
    ASSERT_TRUE(ListGalleryRtfText(second));
    GetOptionsHolder()->SaveOnExit();
    Restart();
    LoadListGallery(false);
    std::string third;
    ASSERT_TRUE(ListGalleryRtfText(third));
    // The list tables come back byte for byte; the whole text is stable from
    // the first reading on (the reader adds its own entry of the default font
    // to the font table once).
    auto lists = [](const std::string& rtf) {
        const size_t from = rtf.find("{\\*\\listtable");
        const size_t to = rtf.find("{\\*\\generator");
        return from == std::string::npos || to == std::string::npos ? std::string() : rtf.substr(from, to - from);
    };
    // The helper returns an empty string when a marker is missing, and two empty strings would be
    // equal, so this check keeps the next one from passing on nothing.
    EXPECT_FALSE(lists(first).empty());
    EXPECT_TRUE(lists(second) == lists(first));
    EXPECT_EQ(third.size(), second.size());
    EXPECT_TRUE(third == second) << "first difference at "
                                 << std::mismatch(second.begin(), second.end(), third.begin(), third.end()).first -
                                        second.begin();
    // Puts the hook back to its default, since it is global and would stay set for later tests.
    OptionsHooks().ListGalleryRtf = TOptionsHooks().ListGalleryRtf;
}

} // namespace
