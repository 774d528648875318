/*
 * Converts between the packed values of Word binary files and the values the document model uses:
 * dates, page-number formats, sprm lengths, colour indexes and borders. The functions keep no
 * state between calls apart from constant tables, so they can be used in any order. The sprm
 * length functions let a caller step through a property list without understanding each entry; a
 * result of 0 means the step cannot be taken and the walk must stop. The border decoders turn the
 * different record layouts into one TBorder, with width and spacing in twips.
 */
#include "formats/native/WinWord.h"

#include <cmath>

#include "document/Formats.h"
#include "platform/Format.h"

// The position of a value is its sep index, so the order must follow the enum in the header.
// Lengths are in twips: 12240 by 15840 is a page of 8.5 by 11 inches. The line-numbering indexes
// after sepEndnotesAtEnd have no default here.
const int32_t DefaultSep[DefaultSepCount] = {
    1, 12240, 15840, 1800, 1800, 1440, 1440, 720, 720, 0, 0, 0, 2, 1, 720, 0, 0, 1, 0,
    PropUndefined, PropUndefined, PropUndefined, PropUndefined, PropUndefined, PropUndefined, PropUndefined, 1,
};

TDateTime DttmToDateTime(uint32_t dttm)
{
    // Fields from the low bit up: 6 bits minute, 5 hour, 5 day, 4 month, 9 year counted from 1900.
    // 0x06432B9E is 5 March 2000, 14:30. The top three bits, the weekday, are ignored.
    if (dttm == 0) return 0;
    const int minute = int(dttm & 0x3F);
    const int hour = int((dttm >> 6) & 0x1F);
    const int day = int((dttm >> 11) & 0x1F);
    const int month = int((dttm >> 16) & 0xF);
    const int year = int((dttm >> 20) & 0x1FF) + 1900;
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, 0, 0, time)) return Now();
    TDateTime result = date + time;
    return result < 1 ? Now() : result;
}

uint32_t DateTimeToDttm(TDateTime value)
{
    if (value == 0) return 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, ms);
    // The fields are added without masks, which keeps them apart for years from 1900 to 2411, the
    // span of the 9-bit year.
    return (uint32_t(year - 1900) << 20) + (uint32_t(month) << 16) + (uint32_t(day) << 11) + (uint32_t(hour) << 6) +
           uint32_t(minute);
}

namespace {

// Both sides number the same four formats in opposite order, so 5 - v converts either way: lower
// roman is 3 in the model and 2 in Word. Anything outside 1 to 4 becomes 0, decimal.
int32_t SwapPageFormat(int32_t v) { return v >= 1 && v <= 4 ? 5 - v : 0; }

}

int32_t PageNumberFormatToNfc(int32_t format) { return SwapPageFormat(format); }
int32_t NfcToPageNumberFormat(int32_t nfc) { return SwapPageFormat(nfc); }

// ---- sprm lengths -------------------------------------------------------------

namespace {

// Operand sizes of the Word 6 opcodes; 0xFF: a count byte follows; 0xFE: a 16-bit count (table definitions);
// 0xFD: sprmPChgTabs.
struct TSprm6Table {
    // Opcodes not set below keep size 0, so SprmLength6 counts them as a lone opcode byte.
    uint8_t Size[256] = {};
    TSprm6Table()
    {
        auto set = [&](int from, int to, uint8_t n) {
            for (int i = from; i <= to; ++i) Size[i] = n;
        };
        const uint8_t var = 0xFF;
        set(2, 2, 2); set(3, 3, var); set(4, 11, 1); set(12, 12, var); set(13, 14, 1); set(15, 15, var);
        set(16, 19, 2); set(20, 20, 4); set(21, 22, 2); set(23, 23, 0xFD); set(24, 25, 1); set(26, 28, 2);
        set(29, 29, 1); set(30, 36, 2); set(37, 37, 1); set(38, 43, 2); set(44, 44, 1); set(45, 49, 2);
        set(50, 51, 1); set(65, 67, 1); set(68, 68, var); set(69, 69, 2); set(70, 70, 4); set(71, 71, 1);
        set(72, 72, 2); set(73, 73, 3); set(74, 74, var); set(75, 75, 1); set(80, 80, 2); set(81, 82, var);
        set(85, 92, 1); set(93, 93, 2); set(94, 94, 1); set(95, 95, 3); set(96, 97, 2); set(98, 98, 1);
        set(99, 99, 2); set(100, 102, 1); set(103, 103, var); set(104, 104, 1); set(105, 106, var);
        set(107, 107, 2); set(108, 108, var); set(109, 110, 2); set(117, 119, 1); set(120, 120, var);
        set(121, 124, 2); set(131, 132, 2); set(133, 133, var); set(136, 137, 3); set(138, 139, 1);
        set(140, 141, 2); set(142, 143, 1); set(144, 145, 2); set(146, 147, 1); set(148, 149, 2);
        set(150, 153, 1); set(154, 157, 2); set(158, 159, 1); set(160, 161, 2); set(162, 162, 1);
        set(164, 171, 2); set(182, 184, 2); set(185, 186, 1); set(187, 187, 12); set(188, 188, 0xFE);
        set(189, 189, 2); set(190, 190, 0xFE); set(191, 191, var); set(192, 192, 4); set(193, 193, 5);
        set(194, 194, 4); set(195, 195, 2); set(196, 196, 4); set(197, 198, 2); set(199, 199, 5);
        set(200, 200, 4);
    }
};

const TSprm6Table& Sprm6() {
    static const TSprm6Table t;
    return t;
}

// Operand of sprmPChgTabs after its count byte at p[0] (avail bytes from p on).
int32_t ChgTabsOperand(const uint8_t* p, int32_t avail)
{
    if (avail < 1) return -1;
    // Below 255 the count byte is the operand's length. At 255 the length comes from the content:
    // a count of deleted tabs with 4 bytes each, then a count of added tabs with 3 bytes each. One
    // deleted and two added tabs put the second count at offset 6 and give 13 bytes, including the
    // count byte.
    if (p[0] != 255) return p[0] + 1;
    if (avail < 2) return -1;
    const int32_t cDel = p[1];
    const int32_t addAt = 2 + 4 * cDel;
    if (avail <= addAt) return -1;
    const int32_t cAdd = p[addAt];
    return 3 + 4 * cDel + 3 * cAdd;
}

}

int32_t SprmLength6(const uint8_t* p, int32_t avail)
{
    if (avail < 1) return 0;
    const uint8_t size = Sprm6().Size[p[0]];
    switch (size) {
    case 0xFF:
        return avail < 2 ? 0 : p[1] + 2;
    case 0xFE:
        // Two is added although opcode and count take three bytes, because the stored count of a
        // table definition is one more than the bytes that follow it.
        return avail < 3 ? 0 : (p[1] | p[2] << 8) + 2;
    case 0xFD: {
        const int32_t n = ChgTabsOperand(p + 1, avail - 1);
        return n < 0 ? 0 : 2 + n;
    }
    default:
        return 1 + size;
    }
}

int32_t SprmLength97(const uint8_t* p, int32_t avail)
{
    if (avail < 2) return 0;
    const uint16_t op = uint16_t(p[0] | p[1] << 8);
    // The top three bits of the opcode give the operand size, so unknown opcodes can be skipped
    // too: 0x2403 has class 1 and takes 3 bytes in all. Class 6 is the variable one and falls
    // through to the checks below.
    switch (op >> 13) {
    case 0:
    case 1: return 3;
    case 2:
    case 4:
    case 5: return 4;
    case 3: return 6;
    case 7: return 5;
    default: break;
    }
    if (op == 0xD606 || op == 0xD608) return avail < 4 ? 0 : (p[2] | p[3] << 8) + 3;
    if (op == 0xC615) {
        const int32_t n = ChgTabsOperand(p + 2, avail - 2);
        return n < 0 ? 0 : 2 + n;
    }
    return avail < 3 ? 0 : p[2] + 3;
}

uint16_t PrmOpcode97(int isprm)
{
    static const struct {
        uint8_t Index;
        uint16_t Op;
    } Table[] = {
        {4, 0x2602}, {5, 0x2403}, {6, 0x2404}, {7, 0x2405}, {8, 0x2406}, {9, 0x2407}, {10, 0x2408},
        {11, 0x2409}, {12, 0x260A}, {14, 0x240C}, {24, 0x2416}, {25, 0x2417}, {29, 0x261B}, {37, 0x2423},
        {44, 0x242A}, {50, 0x2430}, {51, 0x2431}, {53, 0x2433}, {54, 0x2434}, {55, 0x2435}, {56, 0x2436},
        {57, 0x2437}, {58, 0x2438}, {61, 0x243B}, {66, 0x0801}, {67, 0x0802}, {71, 0x0806}, {75, 0x080A},
        {77, 0x2A0C}, {78, 0x0858}, {79, 0x2859}, {83, 0x2A33}, {85, 0x0835}, {86, 0x0836}, {87, 0x0837},
        {88, 0x0838}, {89, 0x0839}, {90, 0x083A}, {91, 0x083B}, {92, 0x083C}, {94, 0x2A3E}, {98, 0x2A42},
        {100, 0x2A44}, {102, 0x2A46}, {104, 0x2A48}, {115, 0x2A53}, {116, 0x0854}, {117, 0x0855},
        {118, 0x0856}, {119, 0x2E00}, {120, 0x2640}, {127, 0xC08B},
    };
    for (const auto& e : Table)
        if (e.Index == isprm) return e.Op;
    // Indexes missing from the table, such as 13, end here; a caller must treat 0 as no property.
    return 0;
}

// ---- colours and borders -----------------------------------------------------------

int32_t IcoColor(int32_t ico)
{
    // Red is the lowest byte, as in a COLORREF: index 6 is 0x0000FF, red, and index 2 is 0xFF0000,
    // blue.
    static const int32_t Colors[17] = {
        ColorAuto, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0x00FFFF, 0xFFFFFF,
        0x800000, 0x808000, 0x008000, 0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0,
    };
    return ico >= 0 && ico <= 16 ? Colors[ico] : ColorAuto;
}

namespace {

TBorder MakeBorder(int32_t width, int32_t style, int32_t color, int32_t space)
{
    TBorder b{};
    b.Width = width;
    b.Style = style;
    b.Color = color;
    b.Spacing = space;
    return b;
}

// Styles above 27 are drawn as a single line, so the border stays visible.
int32_t ClampBrcStyle(int32_t style) { return style > 27 ? 1 : style; }

}

TBorder DecodeBrc6(uint16_t brc)
{
    if (brc == 0) return MakeBorder(0, 0, 0, 0);
    if (brc == 0xFFFF) return MakeBorder(0, 255, ColorAuto, 0);
    // Width codes 0 to 5 count steps of 15 twips; 6 and 7 stand for dotted and dashed lines
    // instead, so their style bits are not read. 0x1049 gives width 15, style 1, colour index 1
    // and a spacing of 2 points, 40 twips.
    const int32_t code = brc & 7;
    int32_t width, style;
    if (code == 6) {
        width = 15;
        style = bsDotted;
    } else if (code == 7) {
        width = 15;
        style = bsDashSmall;
    } else {
        width = code * 15;
        style = (brc >> 3) & 3;
    }
    return MakeBorder(width, style, IcoColor((brc >> 6) & 0x1F), ((brc >> 11) & 0x1F) * 20);
}

TBorder DecodeBrc80(uint32_t brc)
{
    if (brc == 0xFFFFFFFFu) return MakeBorder(0, 255, ColorAuto, 0);
    if (brc == 0) return MakeBorder(0, 0, 0, 0);
    // Width is in eighths of a point: 4 becomes 10 twips. Spacing is in points in the low five
    // bits of its byte; the flag bits above are masked off.
    return MakeBorder(int32_t(brc & 0xFF) * 20 / 8, ClampBrcStyle(int32_t((brc >> 8) & 0xFF)),
                      IcoColor(int32_t((brc >> 16) & 0xFF)), int32_t((brc >> 24) & 0x1F) * 20);
}

// Reads 8 bytes at p, which the caller must have checked. The colour is stored in full here, so it
// bypasses IcoColor.
TBorder DecodeBrc(const uint8_t* p)
{
    const uint32_t cv = uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24;
    if (cv == 0xFFFFFFFFu) return MakeBorder(0, 255, ColorAuto, 0);
    // A black line has colour 0 too: only a record that is zero throughout means no border.
    if (cv == 0 && p[4] == 0 && p[5] == 0 && p[6] == 0 && p[7] == 0) return MakeBorder(0, 0, 0, 0);
    return MakeBorder(p[4] * 20 / 8, ClampBrcStyle(p[5]), int32_t(cv), (p[6] & 0x1F) * 20);
}
