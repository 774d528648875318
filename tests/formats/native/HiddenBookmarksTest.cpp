// Hidden bookmarks and bookmark names after reading, and the saving frame's
// pre-save pass (fonts, charset groups, lists, colours, notes, empty stories).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Shapes.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocLoader.h"
#include "formats/native/DocSaver.h"
#include "formats/native/NativeFormats.h"
#include "formats/native/RTFReader.h"
#include "formats/native/RTFWriterState.h"
#include "tests/formats/native/NativeTestUtil.h"

namespace {

using zrv::test::DocText;
using zrv::test::ScopedDoc;

// A red picture 2 pixels wide and 3 high.
const std::string RedPng =
    "89504e470d0a1a0a0000000d4948445200000002000000030802000000368849d60000001049444154789c63f8cfc000440c28140044d0"
    "05fba4cfde800000000049454e44ae426082";

class AfterReading : public zrv::test::NativeFormatsFixture {
public:    bool Open(const std::string& rtf)
    {
        TDocOpeningOptions o;
        InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
        return Doc.Doc->Open(o);
    }
    std::vector<std::u16string> BookmarkNames()
    {
        std::vector<std::u16string> names;
        for (int i = 0; i < Doc->Markers->Count(); ++i)
            if (Doc->Markers.At(i)->Kind == mkBookmark) names.push_back(Doc->Markers.At(i)->Text);
        return names;
    }
    TField* FieldOfType(int type)
    {
        for (int i = 0; i < Doc->Markers->Count(); ++i)
            if (Doc->Markers.At(i)->Kind == mkField && Doc->Markers.At(i)->FieldType == type)
                return Doc->Markers.At(i);
        return nullptr;
    }

    ScopedDoc Doc;
};

TEST_F(AfterReading, PictureBulletsComeFromTheirBookmarkWhichGoesWithItsContent)
{
    const std::string rtf =
        "{\\rtf1{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc23\\levelpicture0{\\leveltext\\'01\\u8226 ?;}"
        "{\\levelnumbers;}}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
        "\\pard\\ls1 item\\par\\pard before{\\*\\bkmkstart _PictureBullets}{\\pict\\pngblip " +
        RedPng + "}{\\*\\bkmkend _PictureBullets}after\\par}";
    ASSERT_TRUE(Open(rtf));
    EXPECT_TRUE(BookmarkNames().empty());
    EXPECT_NE(DocText(Doc.Doc).find(u"|beforeafter"), std::u16string::npos) << zrv::platform::Utf16ToUtf8(DocText(Doc.Doc));
    ASSERT_GE(Doc->Lists->Count(), 1);
    const TListLevel& level = Doc->Lists.At(0)->Levels[0];
    ASSERT_NE(level.PictureBullet, 0);
    EXPECT_EQ(level.PicturePending, 0);
    ASSERT_NE(ShapeOfHandle(level.PictureBullet), nullptr);
    EXPECT_TRUE(ShapeOfHandle(level.PictureBullet)->Flags & shPictureBullet);
}

TEST_F(AfterReading, InvalidBookmarkNamesAreMadeValidAndReferencesFollow)
{
    ASSERT_TRUE(Open("{\\rtf1 {\\*\\bkmkstart 1st-part}x{\\*\\bkmkend 1st-part} "
                     "{\\field{\\*\\fldinst PAGEREF 1st-part \\\\h}{\\fldrslt 1}} "
                     "{\\field{\\*\\fldinst HYPERLINK \\\\l \"1st-part\"}{\\fldrslt go}}\\par}"));
    EXPECT_EQ(BookmarkNames(), std::vector<std::u16string>{u"_st_part"});
    ASSERT_NE(FieldOfType(ftPageRef), nullptr);
    EXPECT_EQ(FieldOfType(ftPageRef)->Text, u"PAGEREF _st_part \\h");
    ASSERT_NE(FieldOfType(ftHyperlink), nullptr);
    std::u16string address, bookmark;
    ParseHyperlinkInstruction(FieldOfType(ftHyperlink)->Text, address, bookmark, nullptr);
    EXPECT_EQ(bookmark, u"_st_part");
    EXPECT_EQ(MakeValidBookmarkName(u"ok_Name2"), u"ok_Name2");
    EXPECT_EQ(MakeValidBookmarkName(u"\u00e9t\u00e9 2"), u"\u00e9t\u00e9_2");
}

TEST_F(AfterReading, NamesTheTargetDocumentHoldsAreNumberedAway)
{
    DocFileState(Doc.Doc).ReservedBookmarkNames = {u"Intro", u"Outro", u"Intro_zrv1"};
    ASSERT_TRUE(Open("{\\rtf1 {\\*\\bkmkstart Intro}a{\\*\\bkmkend Intro}{\\*\\bkmkstart Outro}b{\\*\\bkmkend Outro}"
                     "{\\*\\bkmkstart Other}c{\\*\\bkmkend Other}"
                     "{\\field{\\*\\fldinst NOTEREF \"Intro\"}{\\fldrslt 1}}\\par}"));
    // One counter per call, skipping names that are taken.
    EXPECT_EQ(BookmarkNames(), (std::vector<std::u16string>{u"Intro_zrv2", u"Outro_zrv3", u"Other"}));
    ASSERT_NE(FieldOfType(ftNoteRef), nullptr);
    EXPECT_EQ(FieldOfType(ftNoteRef)->Text, u"NOTEREF \"Intro_zrv2\"");
}

TEST_F(AfterReading, PrePassMarksFontsCharsetsListsAndColours)
{
    ASSERT_TRUE(Open("{\\rtf1{\\fonttbl{\\f0 Liberation Serif;}{\\f1 Liberation Sans;}}"
                     "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                     "{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
                     "\\f1\\cf2}\\listid3}{\\list\\listsimple{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
                     "{\\levelnumbers\\'01;}}\\listid4}}"
                     "{\\*\\listoverridetable{\\listoverride\\listid3\\ls1}{\\listoverride\\listid4\\ls2}}"
                     "\\pard\\ls2 a\\u1046?\\f1\\cf1 b\\par}"));
    TDocSavingOptions o;
    GetWholeDocRange(Doc.Doc, o.Range);
    TDocSaver saver(Doc.Doc, o);
    MarkUsedResources(saver);
    // Only the list in use, numbered from 1.
    ASSERT_EQ(saver.UsedLists.size(), 1u);
    EXPECT_EQ(saver.UsedListCount, 1);
    EXPECT_EQ(saver.UsedLists.begin()->second, 1);
    int32_t cyrillicFont = PropUndefined;
    for (const auto& [font, mask] : saver.UsedFonts)
        if (mask & (1u << CharsetGroupOf(u'\u0416'))) cyrillicFont = font;
    EXPECT_NE(cyrillicFont, PropUndefined) << "the face of the Cyrillic letter needs its charset group";
    EXPECT_GE(saver.UsedFonts.size(), 2u);
    ASSERT_FALSE(saver.UsedColors.empty());
    EXPECT_EQ(saver.UsedColors[0], ColorAuto);
    EXPECT_NE(std::find(saver.UsedColors.begin(), saver.UsedColors.end(), 0x0000FF), saver.UsedColors.end());
    // Plain text names no charset groups.
    o.Format = dfmtText;
    TDocSaver plain(Doc.Doc, o);
    MarkUsedResources(plain);
    for (const auto& [font, mask] : plain.UsedFonts) EXPECT_EQ(mask, 0) << font;
    // ODT and Write documents are saved as RTF: their fonts need the groups too.
    for (int32_t format : {dfmtOdt, dfmtWri}) {
        o.Format = format;
        TDocSaver other(Doc.Doc, o);
        MarkUsedResources(other);
        uint16_t groups = 0;
        for (const auto& [font, mask] : other.UsedFonts) groups |= mask;
        EXPECT_NE(groups & (1u << CharsetGroupOf(u'\u0416')), 0u) << format;
    }
}

TEST_F(AfterReading, NotesInTheRangeAndEmptyStories)
{
    ASSERT_TRUE(Open("{\\rtf1 one\\par two{\\footnote \\pard note\\par}\\par three\\par"
                     "{\\header \\pard\\par}{\\footer \\pard page\\par}}"));
    TDocSavingOptions o;
    GetMainTextRange(Doc.Doc, o.Range);
    {
        TDocSaver saver(Doc.Doc, o);
        MarkNotesInRange(saver);
        EXPECT_TRUE(saver.FootnotesInRange);
        EXPECT_FALSE(saver.EndnotesInRange);
    }
    SetDocRange(0, 0, 0, 3, o.Range);
    {
        TDocSaver saver(Doc.Doc, o);
        MarkNotesInRange(saver);
        EXPECT_FALSE(saver.FootnotesInRange);
    }
    TDocSaver saver(Doc.Doc, o);
    int empty = 0, full = 0;
    RebuildFieldIndex(*Doc.Doc);
    for (int i = 0; i < Doc->Markers->Count(); ++i) {
        TField* f = Doc->Markers.At(i);
        if (f->Kind != mkHeaderFooter) continue;
        (IsEmptyStory(saver, f) ? empty : full)++;
    }
    EXPECT_EQ(empty, 1);
    EXPECT_EQ(full, 1);
}

}
