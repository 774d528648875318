/*
 * Covers list numbering from end to end: recognising a number typed as text, classifying,
 * comparing and copying the levels of a list, and formatting a value in a number style. In a level
 * text, a character whose code is a level index stands for that level's number, so such strings
 * are built with an explicit length to keep the zero character. A simple list uses level 0 only,
 * and many of the checks turn on that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Pictures.h"
#include "document/Numbering.h"
#include "document/Shapes.h"
#include "platform/Unicode.h"

namespace {

// Kinds and Values run in parallel, one pair for each possible reading of the text. Empty lists
// mean that the text is not taken as a number.
struct TTypedCase {
    const char16_t* Text;
    std::vector<int32_t> Kinds;
    std::vector<int32_t> Values;
    std::u16string LevelText;
};

// Ambiguous text yields every reading. "CCC)" is Roman 300 or the letter C three times, 2 * 26 + 3
// = 55; "i." is Roman 1 or the ninth letter. Two digits without a leading zero fit both style 0
// and the padded style 22, while "01." fits only the latter.
TEST(TypedNumbering, Detection)
{
    const TTypedCase cases[] = {
        {u"1.", {0}, {1}, std::u16string(u"\0.", 2)},
        {u"12)", {0, 22}, {12, 12}, std::u16string(u"\0)", 2)},
        {u"01.", {22}, {1}, std::u16string(u"\0.", 2)},
        {u"(iv)", {2}, {4}, std::u16string(u"(\0)", 3)},
        {u"IV.", {1}, {4}, std::u16string(u"\0.", 2)},
        {u"aa.", {4}, {27}, std::u16string(u"\0.", 2)},
        {u"CCC)", {1, 3}, {300, 55}, std::u16string(u"\0)", 2)},
        {u"i.", {2, 4}, {1, 9}, std::u16string(u"\0.", 2)},
        {u"b)", {4}, {2}, std::u16string(u"\0)", 2)},
        {u"Z.", {3}, {26}, std::u16string(u"\0.", 2)},
        {u"(", {}, {}, u""},
        {u"1", {}, {}, u""},
        {u").", {}, {}, u""},
        {u"(1.", {}, {}, u""},
        {u"().", {}, {}, u""},
        {u"\u2022)", {}, {}, u""},
        {u"ab.", {}, {}, u""},
        {u"1a.", {}, {}, u""},
        {u"99999999999.", {}, {}, u""},
    };
    for (const TTypedCase& c : cases) {
        // The vectors start with junk to show that they are cleared even on failure, whereas the
        // level text must stay untouched when nothing is found.
        std::vector<int32_t> kinds{77}, values{77};
        std::u16string levelText = u"unchanged";
        const bool found = DetectTypedNumbering(c.Text, &levelText, kinds, values);
        const std::string name = zrv::platform::Utf16ToUtf8(c.Text);
        EXPECT_EQ(found, !c.Kinds.empty()) << name;
        EXPECT_EQ(kinds, c.Kinds) << name;
        EXPECT_EQ(values, c.Values) << name;
        if (found)
            EXPECT_EQ(levelText, c.LevelText) << name;
        else
            EXPECT_EQ(levelText, u"unchanged") << name;
    }
    std::vector<int32_t> kinds, values;
    EXPECT_TRUE(DetectTypedNumbering(u"3)", nullptr, kinds, values));
}

TEST(ListLevels, LevelNumbersAndStyleTests)
{
    // The result lists the 1-based position of each placeholder, in level order. In the second
    // text level 0 stands at 4 and level 2 first at 2, giving 4, 2; level 1 is absent and adds
    // nothing, and the repeated level 2 is not listed again.
    EXPECT_EQ(BuildLevelNumbers(std::u16string(u"\0.\1.", 4)), std::string("\x01\x03"));
    EXPECT_EQ(BuildLevelNumbers(std::u16string(u"(\2)\0\2", 5)), std::string("\x04\x02"));
    EXPECT_EQ(BuildLevelNumbers(u"\u2022"), "");
    for (int32_t s : {0, 1, 4, 7, 22, 255})
        EXPECT_TRUE(IsNumberNumberStyle(s)) << s;
    for (int32_t s : {23, 60, 254})
        EXPECT_TRUE(IsBulletNumberStyle(s)) << s;
    EXPECT_FALSE(IsBulletNumberStyle(255));
}

TEST(ListLevels, KindsAndLevelTests)
{
    TAutoList list;
    EXPECT_EQ(list.Levels[3].Start, 1);
    EXPECT_TRUE(IsCharFormatUndefined(list.Levels[3].NumberFormat));
    EXPECT_EQ(ListOfHandle(list.Handle), &list);
    // Kind gives 2 for a list that is not simple; a simple list gives 0 or 1 depending on whether
    // level 0 is a bullet.
    EXPECT_EQ(list.Kind(), 2);
    list.Simple = 1;
    list.Levels[0].NumberStyle = 23;
    list.Levels[4].NumberStyle = 0;
    EXPECT_EQ(list.Kind(), 0);
    EXPECT_TRUE(list.IsBulletLevel(4)); // a simple list uses level 0 for every level
    EXPECT_TRUE(list.IsBulletOnly());
    list.Simple = 0x81;                 // the high bit is a separate mark
    EXPECT_EQ(list.Kind(), 0);
    list.Levels[0].NumberStyle = 255;
    EXPECT_EQ(list.Kind(), 1);
    EXPECT_FALSE(list.IsBulletOnly());
    list.Simple = 0;
    // Without the simple flag all levels count, so a single numbered one is enough to end the
    // bullet-only state.
    for (TListLevel& l : list.Levels)
        l.NumberStyle = 23;
    EXPECT_TRUE(list.IsBulletOnly());
    list.Levels[8].NumberStyle = 2;
    EXPECT_FALSE(list.IsBulletOnly());
    EXPECT_TRUE(list.IsNumberedLevel(8));
    // An index past the last level answers false.
    EXPECT_FALSE(list.IsNumberedLevel(9));
}

TEST(ListLevels, Comparison)
{
    TAutoList a, b;
    a.Levels[2].LevelText = u"x";
    b.Assign(a);
    EXPECT_TRUE(SameAutoListLevels(a, b, 0));
    b.Levels[2].Start = 5;
    EXPECT_FALSE(SameAutoListLevels(a, b, 0));
    // Flags narrow the comparison: slIgnoreStart skips only the start value, and slStylesOnly also
    // skips the follow setting but still compares number styles.
    EXPECT_TRUE(SameAutoListLevels(a, b, slIgnoreStart));
    b.Levels[2].Follow = lfSpace;
    EXPECT_FALSE(SameAutoListLevels(a, b, slIgnoreStart));
    EXPECT_TRUE(SameAutoListLevels(a, b, slStylesOnly));
    b.Levels[2].NumberStyle = 3;
    EXPECT_FALSE(SameAutoListLevels(a, b, slStylesOnly));

    // Only used levels count: level 0 of simple lists.
    TAutoList s1, s2;
    s1.Simple = s2.Simple = 1;
    s2.Levels[5].NumberStyle = 4;
    EXPECT_TRUE(SameAutoListLevels(s1, s2, 0));
    s2.Simple = 0;
    EXPECT_FALSE(SameAutoListLevels(s1, s2, slStylesOnly));

    // Zero means no picture, so it matches another zero and nothing else.
    EXPECT_TRUE(SamePictureBullet(0, 0));
    EXPECT_FALSE(SamePictureBullet(0, 7));
    EXPECT_TRUE(SamePictureBullet(7, 7));
    // Two shapes whose pictures hold the same bytes are one bullet.
    TShape x(nullptr), y(nullptr), z(nullptr), empty(nullptr), empty2(nullptr);
    const uint8_t one[] = {1, 2, 3}, other[] = {1, 2, 4};
    x.Picture->SetSourceBytes(one, 3);
    y.Picture->SetSourceBytes(one, 3);
    z.Picture->SetSourceBytes(other, 3);
    EXPECT_TRUE(SamePictureBullet(x.Handle, y.Handle));
    EXPECT_FALSE(SamePictureBullet(x.Handle, z.Handle));
    EXPECT_FALSE(SamePictureBullet(empty.Handle, empty2.Handle)); // no picture on either side

    // The clone has equal levels but a handle of its own, and the caller must delete it.
    TAutoList* c = CloneAutoList(a);
    EXPECT_TRUE(SameAutoListLevels(a, *c, 0));
    EXPECT_NE(c->Handle, a.Handle);
    delete c;
}

TEST(ListLevels, AssigningToAnotherDocumentCopiesUsedPictureBullets)
{
    auto* saved = NumberingServices.CopyPictureBullet;
    // The hook is global, so the old one is put back at the end for later tests. Adding 100 makes
    // a copied bullet easy to tell from a shared one: 1 becomes 101.
    NumberingServices.CopyPictureBullet = [](int32_t shape, TDoc&) { return shape + 100; };
    TDoc doc(false);
    TAutoList source, target;
    source.Levels[0].PictureBullet = 1;
    source.Levels[3].PictureBullet = 2;
    source.Levels[3].LevelText = u"text";
    source.Simple = 1;
    target.AssignToDoc(source, doc);
    EXPECT_EQ(target.Levels[0].PictureBullet, 101);
    EXPECT_EQ(target.Levels[3].PictureBullet, 2); // unused by a simple list: shared
    EXPECT_EQ(target.Levels[3].LevelText, u"text");
    // With all levels in use, level 3 is copied too, 2 + 100 = 102, and the source keeps its 2.
    source.Simple = 0;
    target.AssignToDoc(source, doc);
    EXPECT_EQ(target.Levels[3].PictureBullet, 102);
    EXPECT_EQ(source.Levels[3].PictureBullet, 2);
    NumberingServices.CopyPictureBullet = saved;
}

// Letter styles repeat one letter: for 53, (53 - 1) / 26 = 2 extra letters and remainder 0 give
// AAA. Values too large for Roman numerals or letters fall back to digits, while a zero Roman or a
// negative letter value gives nothing. Style 22 pads to two digits, and the ordinal style drops
// the sign.
TEST(ListNumberTexts, EveryStyle)
{
    struct {
        int32_t Value, Style, Language;
        std::u16string Text;
    } cases[] = {
        {7, 0, 1033, u"7"}, {-3, 0, 1033, u"-3"}, {14, 1, 1033, u"XIV"}, {14, 2, 1033, u"xiv"}, {0, 1, 1033, u""},
        {1, 3, 1033, u"A"}, {26, 3, 1033, u"Z"}, {27, 3, 1033, u"AA"}, {52, 3, 1033, u"ZZ"}, {53, 3, 1033, u"AAA"},
        {28, 4, 1033, u"bb"}, {-1, 4, 1033, u""}, {2, 5, 1033, u"2nd"}, {-2, 5, 1033, u"2nd"},
        {21, 6, 1033, u"Twenty-one"}, {3, 7, 1033, u"Third"}, {3, 7, 0x0407, u"Dritte"}, {1, 5, 0x040C, u"1er"},
        {5, 22, 1033, u"05"}, {123, 22, 1033, u"123"}, {5, 23, 1033, u""}, {5, 255, 1033, u""},
        {40000, 1, 1033, u"40000"}, {2000000000, 4, 1033, u"2000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatListNumber(c.Value, c.Style, c.Language), c.Text) << c.Value << " " << c.Style;
}

}
