#include <gtest/gtest.h>

#include "document/FormatClipboard.h"
#include "document/Formats.h"
#include "foundation/Memory.h"

namespace {

TDocRange R(int32_t sp, int32_t so, int32_t ep, int32_t eo)
{
    TDocRange r{};
    SetDocRange(sp, so, ep, eo, r);
    return r;
}

TDocPos P(int32_t p, int32_t o)
{
    TDocPos pos{};
    SetDocPos(p, o, pos);
    return pos;
}

std::string Show(const TDocRange& r)
{
    return "[(" + std::to_string(r.Start.Par) + "," + std::to_string(r.Start.Offset) + "),(" +
           std::to_string(r.End.Par) + "," + std::to_string(r.End.Offset) + ")]";
}

TEST(DocPos, CompareOrdersByParagraphThenOffset)
{
    struct Case { TDocPos a, b; int want; };
    const Case cases[] = {
        {P(2, 100), P(3, 0), -1}, {P(3, 0), P(2, 100), 1}, {P(3, 5), P(3, 5), 0},
        {P(3, 4), P(3, 5), -1},   {P(0, 0), P(0, -1), 1},   {P(-1, 9), P(0, 0), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareDocPos(c.a, c.b), c.want) << c.a.Par << "," << c.a.Offset;
}

TEST(DocPos, PageAndLineHintDoNotTakePartInEquality)
{
    TDocRange a = R(1, 2, 1, 2), b = a;
    b.Start.PageIndex = 7;
    b.End.LineHint = INT32_MAX;
    EXPECT_TRUE(SameDocRange(a, b));
    EXPECT_TRUE(IsDocRangeEmpty(b));
    // The setters leave page and hint alone; clearing zeroes them.
    SetDocRange(4, 4, 5, 5, b);
    EXPECT_EQ(b.Start.PageIndex, 7);
    ClearDocRange(b);
    EXPECT_EQ(b.Start.PageIndex, 0);
    EXPECT_EQ(b.End.LineHint, 0);
}

TEST(DocRange, EmptyRangeHoldsNoPositionAndInclusiveOnlyItsPoint)
{
    const TDocRange r = R(3, 5, 3, 5);
    EXPECT_TRUE(IsDocRangeEmpty(r));
    for (const TDocPos& p : {P(3, 4), P(3, 5), P(3, 6), P(2, 5), P(4, 5)}) {
        EXPECT_FALSE(DocPosInRange(p, r));
        EXPECT_EQ(DocPosInRangeInclusive(p, r), p.Par == 3 && p.Offset == 5);
    }
    const TDocRange s = R(1, 2, 2, 0);
    EXPECT_TRUE(DocPosInRange(P(1, 2), s));
    EXPECT_TRUE(DocPosInRange(P(1, 999), s));
    EXPECT_FALSE(DocPosInRange(P(2, 0), s));
    EXPECT_TRUE(DocPosInRangeInclusive(P(2, 0), s));
}

TEST(DocRange, Setters)
{
    TDocRange r{};
    SetCharDocRange(4, 7, r);
    EXPECT_EQ(Show(r), "[(4,7),(4,8)]");
    SetCollapsedDocRange(2, 3, r);
    EXPECT_EQ(Show(r), "[(2,3),(2,3)]");
    SetDocRangeInPar(5, 1, 9, r);
    EXPECT_EQ(Show(r), "[(5,1),(5,9)]");
    DocRangeFromWordSpan(TWordSpan{6, 10, 4}, r);
    EXPECT_EQ(Show(r), "[(6,10),(6,14)]");
    SetDocRangeFromPos(P(1, 1), P(8, 2), r);
    EXPECT_EQ(Show(r), "[(1,1),(8,2)]");
    TDocPos p = P(9, 9);
    SetDocPosAtParStart(3, p);
    EXPECT_EQ(p.Par, 3);
    EXPECT_EQ(p.Offset, 0);
}

TEST(DocRange, Intersect)
{
    struct Case { TDocRange a, b; bool notEmpty; const char* want; };
    const Case cases[] = {
        {R(1, 0, 1, 5), R(1, 5, 1, 9), false, "[(1,5),(1,5)]"},
        {R(1, 0, 1, 6), R(1, 3, 1, 9), true, "[(1,3),(1,6)]"},
        {R(1, 0, 3, 0), R(2, 1, 2, 4), true, "[(2,1),(2,4)]"},
        {R(1, 0, 1, 2), R(2, 0, 2, 2), false, "[(2,0),(1,2)]"}, // disjoint: start after end
        {R(0, 0, 9, 0), R(0, 0, 9, 0), true, "[(0,0),(9,0)]"},
    };
    for (const auto& c : cases) {
        TDocRange out{};
        out.Start.PageIndex = out.End.LineHint = 5;
        EXPECT_EQ(IntersectDocRanges(&out, c.a, c.b), c.notEmpty) << Show(c.a) << Show(c.b);
        EXPECT_EQ(Show(out), c.want);
        EXPECT_EQ(out.Start.PageIndex, 0);
        EXPECT_EQ(out.End.LineHint, 0);
        EXPECT_EQ(IntersectDocRanges(nullptr, c.a, c.b), c.notEmpty);
    }
    // The result may be one of the inputs.
    TDocRange a = R(1, 0, 1, 6);
    EXPECT_TRUE(IntersectDocRanges(&a, a, R(1, 3, 1, 9)));
    EXPECT_EQ(Show(a), "[(1,3),(1,6)]");
}

TEST(DocRange, Difference)
{
    struct Case { TDocRange a, b; int count; const char* r1; const char* r2; };
    const Case cases[] = {
        {R(1, 0, 1, 10), R(1, 0, 1, 4), 1, "[(1,4),(1,10)]", ""},
        {R(1, 0, 1, 4), R(1, 0, 1, 10), 1, "[(1,4),(1,10)]", ""},
        {R(1, 0, 1, 6), R(1, 3, 1, 9), 2, "[(1,0),(1,3)]", "[(1,6),(1,9)]"},
        {R(1, 3, 1, 9), R(1, 0, 1, 6), 2, "[(1,0),(1,3)]", "[(1,6),(1,9)]"},
        {R(1, 0, 1, 9), R(1, 3, 1, 6), 2, "[(1,0),(1,3)]", "[(1,6),(1,9)]"}, // nested
        {R(1, 0, 1, 9), R(1, 3, 1, 9), 1, "[(1,0),(1,3)]", ""},             // same end
        {R(1, 0, 1, 2), R(2, 0, 2, 2), 2, "[(1,0),(1,2)]", "[(2,0),(2,2)]"}, // disjoint
        {R(1, 2, 1, 7), R(1, 2, 1, 7), 0, "", ""},
        {R(1, 2, 1, 2), R(3, 3, 3, 3), 0, "", ""},
        {R(1, 2, 1, 2), R(3, 3, 4, 4), 1, "[(3,3),(4,4)]", ""},
        {R(3, 3, 4, 4), R(1, 2, 1, 2), 1, "[(3,3),(4,4)]", ""},
    };
    for (const auto& c : cases) {
        TDocRange r1 = R(-1, -1, -1, -1), r2 = R(-1, -1, -1, -1);
        ASSERT_EQ(DocRangeDifference(r1, r2, c.a, c.b), c.count) << Show(c.a) << Show(c.b);
        if (c.count >= 1) {
            EXPECT_EQ(Show(r1), c.r1) << Show(c.a) << Show(c.b);
        }
        if (c.count == 2) {
            EXPECT_EQ(Show(r2), c.r2) << Show(c.a) << Show(c.b);
        }
    }
}

// ---- paragraph attributes --------------------------------------------------

TEST(ParAttr, LayoutTableMatchesTheRecord)
{
    int32_t end = 0;
    for (int i = 0; i < ParPropCount; ++i) {
        EXPECT_EQ(ParAttrOffset[i], end) << i;
        end += ParAttrWidth[i];
    }
    EXPECT_EQ(end, 40);
}

TEST(ParAttr, GetAndSetWithSignExtensionAndUnsetByWidth)
{
    struct Case { int index; int32_t value; int32_t readBack; uint8_t lowByte; };
    const Case cases[] = {
        {ppLeftIndent, -360, -360, 0x98},            // 2 bytes, sign-extended
        {ppFirstIndent, 32767, 32767, 0xFF},
        {ppFirstIndent, 70000, 70000 - 65536, 0x70}, // truncated to 16 bits
        {ppAlign, 3, 3, 3},
        {ppAlign, -1, -1, 0xFF},                     // 1 byte, sign-extended
        {ppAlign, 0x1FF, -1, 0xFF},
        {ppListLevel, PropUndefined, PropUndefined, 0x80},
        {ppList, PropUndefined, PropUndefined, 0x00},
        {ppList, 0x12345678, 0x12345678, 0x78},
        {ppShading, ColorAuto, ColorAuto, 0x00},
        {ppSpaceBefore, SpaceAuto, SpaceAuto, 0xEC},
        {ppTabs, PropUndefined, PropUndefined, 0x00},
        {ppTabs, 40000, 40000 - 65536, 0x40},
    };
    for (const auto& c : cases) {
        TParFormat f = DefaultParFormat;
        SetParAttr(f, c.index, c.value);
        EXPECT_EQ(GetParAttr(f, c.index), c.readBack) << c.index << " " << c.value;
        EXPECT_EQ(f.B[ParAttrOffset[c.index]], c.lowByte) << c.index;
        EXPECT_EQ(IsParAttrUndefined(f, c.index), c.readBack == PropUndefined);
    }
    // Unset values by width, byte for byte.
    TParFormat f = DefaultParFormat;
    SetParAttrUndefined(f, ppListLevel);
    SetParAttrUndefined(f, ppLeftIndent);
    SetParAttrUndefined(f, ppList);
    EXPECT_EQ(f.B[31], 0x80);
    EXPECT_EQ(f.B[2], 0x00);
    EXPECT_EQ(f.B[3], 0x80);
    EXPECT_EQ(f.B[27] | f.B[28] << 8 | f.B[29] << 16, 0);
    EXPECT_EQ(f.B[30], 0x80);
    // Neighbours are untouched.
    EXPECT_EQ(GetParAttr(f, ppInTable), 0);
    EXPECT_EQ(GetParAttr(f, ppLineSpacing), 240);
}

TEST(ParAttr, PresetsHoldTheDocumentedDefaults)
{
    const int32_t defaults[ParPropCount] = {0, 0, 240, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, ColorAuto};
    for (int i = 0; i < ParPropCount; ++i) {
        EXPECT_EQ(GetParAttr(DefaultParFormat, i), defaults[i]) << i;
        EXPECT_TRUE(IsParAttrUndefined(UndefinedParFormat, i)) << i;
        EXPECT_EQ(GetParAttr(TableParFormat, i), i == ppInTable ? 1 : defaults[i]) << i;
    }
    EXPECT_TRUE(IsParFormatUndefined(UndefinedParFormat));
    EXPECT_FALSE(IsParFormatUndefined(DefaultParFormat));
    for (int i : {ppFirstIndent, ppLeftIndent, ppRightIndent, ppAlign})
        EXPECT_TRUE(IsParAttrUndefined(RtfRefParFormat, i)) << i;
    EXPECT_EQ(GetParAttr(RtfRefParFormat, ppLineSpacing), 240);
    EXPECT_EQ(GetParAttr(RtfRefParFormat, ppLineMultiple), 1);
    EXPECT_EQ(GetParAttr(RtfRefParFormat, ppOutlineLevel), 9);
    EXPECT_EQ(GetParAttr(RtfRefParFormat, ppShading), 0);
    EXPECT_EQ(GetParAttr(RtfRefParFormat, ppWidowControl), 0);
    EXPECT_EQ(GetParAttr(DocRefParFormat, ppWidowControl), 1);
    TParFormat d = DocRefParFormat;
    SetParAttr(d, ppWidowControl, 0);
    EXPECT_TRUE(SameParFormat(d, RtfRefParFormat));
}

TEST(ParAttr, FillOverrideAndUndefineDiffering)
{
    TParFormat src = DefaultParFormat;
    SetParAttr(src, ppLeftIndent, 720);
    SetParAttr(src, ppAlign, paRight);

    TParFormat t = UndefinedParFormat;
    SetParAttr(t, ppAlign, paCenter);
    FillUndefinedParProps(t, src);
    EXPECT_EQ(GetParAttr(t, ppAlign), paCenter);
    EXPECT_EQ(GetParAttr(t, ppLeftIndent), 720);
    EXPECT_EQ(GetParAttr(t, ppShading), ColorAuto);

    TParFormat o = DefaultParFormat;
    TParFormat partial = UndefinedParFormat;
    SetParAttr(partial, ppList, 77);
    SetParAttr(partial, ppSpaceAfter, -20);
    OverrideParProps(o, partial);
    EXPECT_EQ(GetParAttr(o, ppList), 77);
    EXPECT_EQ(GetParAttr(o, ppSpaceAfter), -20);
    EXPECT_EQ(GetParAttr(o, ppLineSpacing), 240);

    TParFormat common = src;
    UndefineDifferingParProps(common, DefaultParFormat);
    for (int i = 0; i < ParPropCount; ++i)
        EXPECT_EQ(IsParAttrUndefined(common, i), i == ppLeftIndent || i == ppAlign) << i;

    TParFormat c = DefaultParFormat;
    CopyParAttr(c, ppLeftIndent, src);
    EXPECT_EQ(GetParAttr(c, ppLeftIndent), 720);
    EXPECT_EQ(GetParAttr(c, ppAlign), paLeft);
}

TEST(ParAttr, UndefineEqualComparesIndentsAndSpacingAsPairs)
{
    struct Case {
        const char* name;
        int32_t first, left, spacing, multiple; // target values; reference is the default
        bool firstUnset, leftUnset, spacingUnset, multipleUnset;
    };
    const Case cases[] = {
        {"all equal", 0, 0, 240, 1, true, true, true, true},
        {"only left differs, first 0", 0, 360, 240, 1, true, false, true, true},
        {"first differs", -360, 0, 240, 1, false, false, true, true},
        {"both differ", 200, 360, 360, 1, false, false, false, false},
        {"spacing same, flag differs", 0, 0, 240, 0, true, true, false, false},
    };
    for (const auto& c : cases) {
        TParFormat t = DefaultParFormat;
        SetParAttr(t, ppFirstIndent, c.first);
        SetParAttr(t, ppLeftIndent, c.left);
        SetParAttr(t, ppLineSpacing, c.spacing);
        SetParAttr(t, ppLineMultiple, c.multiple);
        SetParAttr(t, ppAlign, paJustify);
        UndefineEqualParProps(t, DefaultParFormat);
        EXPECT_EQ(IsParAttrUndefined(t, ppFirstIndent), c.firstUnset) << c.name;
        EXPECT_EQ(IsParAttrUndefined(t, ppLeftIndent), c.leftUnset) << c.name;
        EXPECT_EQ(IsParAttrUndefined(t, ppLineSpacing), c.spacingUnset) << c.name;
        EXPECT_EQ(IsParAttrUndefined(t, ppLineMultiple), c.multipleUnset) << c.name;
        EXPECT_EQ(GetParAttr(t, ppAlign), paJustify) << c.name;
        for (int i = ppRightIndent; i < ParPropCount; ++i)
            if (i != ppAlign) {
                EXPECT_TRUE(IsParAttrUndefined(t, i)) << c.name << " " << i;
            }
    }
    // The first-line indent alone goes only when it is 0 on both sides.
    TParFormat t = DefaultParFormat, ref = DefaultParFormat;
    SetParAttr(t, ppLeftIndent, 360);
    SetParAttr(ref, ppFirstIndent, 100);
    UndefineEqualParProps(t, ref);
    EXPECT_FALSE(IsParAttrUndefined(t, ppFirstIndent));
}

// ---- character formats -------------------------------------------------------

TEST(CharFormat, DefaultsAndReference)
{
    const TCharFormat& d = DefaultCharFormat;
    EXPECT_EQ(d[cpSize], 24);
    EXPECT_EQ(d[cpUnderlineColor], ColorAuto);
    EXPECT_EQ(d[cpCharStyle], -1);
    EXPECT_EQ(d[cpColor], ColorAuto);
    EXPECT_EQ(d[cpHighlight], ColorAuto);
    EXPECT_EQ(d[cpScale], 100);
    EXPECT_EQ(d[cpLanguage], 1033);
    for (int i : {cpBold, cpItalic, cpUnderline, cpVertScript, cpSpacing, cpKerning})
        EXPECT_EQ(d[i], 0) << i;
    EXPECT_EQ(RefCharFormat[cpFont], PropUndefined);
    EXPECT_EQ(RefCharFormat[cpSize], PropUndefined);
    EXPECT_EQ(RefCharFormat[cpLanguage], 0);
    EXPECT_EQ(RefCharFormat[cpScale], 100);
    TCharFormat a{};
    SetCharFormatArialBold(a);
    EXPECT_EQ(a[cpBold], 1);
    EXPECT_EQ(a[cpSize], 24);
}

TEST(CharFormat, MergeOperations)
{
    TCharFormat a = DefaultCharFormat, b = DefaultCharFormat;
    b[cpBold] = 1;
    b[cpColor] = 0x0000FF;
    EXPECT_FALSE(SameCharFormat(a, b));

    TCharFormat common = a;
    UndefineDifferingCharProps(common, b);
    EXPECT_EQ(common[cpBold], PropUndefined);
    EXPECT_EQ(common[cpColor], PropUndefined);
    EXPECT_EQ(common[cpSize], 24);
    EXPECT_TRUE(HasUndefinedCharProp(common));

    TCharFormat diff = b;
    UndefineEqualCharProps(diff, a);
    for (int i = 0; i < CharPropCount; ++i)
        EXPECT_EQ(diff[i] == PropUndefined, i != cpBold && i != cpColor) << i;

    TCharFormat target = DefaultCharFormat;
    OverrideCharProps(target, diff);
    EXPECT_TRUE(SameCharFormat(target, b));

    TCharFormat u{};
    SetCharFormatUndefined(u);
    EXPECT_TRUE(IsCharFormatUndefined(u));
    u[cpItalic] = 1;
    EXPECT_FALSE(IsCharFormatUndefined(u));
    FillUndefinedCharProps(u, DefaultCharFormat);
    EXPECT_FALSE(HasUndefinedCharProp(u));
    EXPECT_EQ(u[cpItalic], 1);
    EXPECT_EQ(u[cpScale], 100);
}

// ---- content buffers -------------------------------------------------------------

TEST(ContentBuffer, CodesAreNineBytesLittleEndian)
{
    TMemory m;
    AppendFormatCode(m, icObject, int32_t(0x81020304));
    const uint8_t want[9] = {0, 0, 27, 0x04, 0x03, 0x02, 0x81, 1, 0};
    ASSERT_EQ(m.Length(), 9);
    EXPECT_EQ(std::memcmp(m.Data(), want, 9), 0);
    m.AddWord(u'x');
    InsertFormatCode(m, 9, cpBold, 1);
    ASSERT_EQ(m.Length(), 20);
    EXPECT_EQ(m.Data()[11], cpBold);
    EXPECT_EQ(m.Data()[18], u'x');

    TMemory b;
    TParFormat f = DefaultParFormat;
    AppendParFormatBlock(b, f);
    ASSERT_EQ(b.Length(), 44);
    EXPECT_EQ(b.Chars()[0], u'\x1D');
    EXPECT_EQ(b.Chars()[1], u'\x1E');
    EXPECT_EQ(std::memcmp(b.Data() + 4, f.B, 40), 0);
}

TEST(ContentBuffer, FormatChangesOnlyForSetAndDifferingProperties)
{
    TCharFormat f{};
    SetCharFormatUndefined(f);
    f[cpSize] = 24;
    f[cpBold] = 1;
    f[cpLanguage] = 1031;
    TCharFormat prev = DefaultCharFormat; // size 24 too

    TMemory m;
    AppendFormatChanges(m, f, &prev);
    ASSERT_EQ(m.Length(), 18);
    EXPECT_EQ(m.Data()[2], cpBold);
    EXPECT_EQ(m.Data()[11], cpLanguage);

    TMemory all;
    AppendFormatChanges(all, f, nullptr);
    ASSERT_EQ(all.Length(), 27);
    EXPECT_EQ(all.Data()[2], cpSize); // index order
    EXPECT_EQ(all.Data()[11], cpBold);
    EXPECT_EQ(all.Data()[20], cpLanguage);
}

TEST(ContentBuffer, ParFormatClipboardUnsetsStructuralProperties)
{
    TParFormat f = DefaultParFormat;
    SetParAttr(f, ppStyle, 3);
    SetParAttr(f, ppList, 99);
    SetParAttr(f, ppLeftIndent, 500);
    SetParFormatClipboard(f, u"Heading 1");
    const TParFormatClipboard& c = ParFormatClipboard;
    EXPECT_EQ(c.Active, 1);
    EXPECT_EQ(c.StyleName, u"Heading 1");
    for (int i : {ppStyle, ppOutlineLevel, ppList, ppListLevel, ppInTable, ppCollapsed})
        EXPECT_TRUE(IsParAttrUndefined(c.Format, i)) << i;
    EXPECT_EQ(GetParAttr(c.Format, ppLeftIndent), 500);
    ASSERT_NE(c.TableRows, nullptr);
    c.TableRows->AddInt(5);
    SetParFormatClipboard(f, u"");
    EXPECT_EQ(c.TableRows->Length(), 0);
}

}
