/*
 * Builds the binary items that carry formatting inside a content buffer, and fills the paragraph
 * format clipboard. Character properties become fixed-size inline codes, one packing routine
 * serving both appending and inserting, while a paragraph format is written as a raw block behind
 * two marker words.
 */
#include <memory>

#include "document/FormatClipboard.h"
#include "document/Formats.h"
#include "foundation/Memory.h"

namespace {

// Stores the argument low byte first, whatever the machine's byte order: 0x01020304 becomes 04 03
// 02 01. The unsigned copy keeps the shifts well defined for negative arguments.
void PackCode(uint8_t* p, uint8_t code, int32_t argument)
{
    const uint32_t a = uint32_t(argument);
    p[0] = 0;
    p[1] = 0;
    p[2] = code;
    p[3] = uint8_t(a);
    p[4] = uint8_t(a >> 8);
    p[5] = uint8_t(a >> 16);
    p[6] = uint8_t(a >> 24);
    p[7] = 1;
    p[8] = 0;
}

}

void AppendFormatCode(TMemory& buffer, uint8_t code, int32_t argument)
{
    PackCode(buffer.Extend(InlineCodeSize), code, argument);
}

void InsertFormatCode(TMemory& buffer, int32_t byteOffset, uint8_t code, int32_t argument)
{
    uint8_t item[InlineCodeSize];
    PackCode(item, code, argument);
    buffer.InsertData(item, byteOffset, InlineCodeSize);
}

void AppendFormatChanges(TMemory& buffer, const TCharFormat& format, const TCharFormat* previous)
{
    // The property index itself serves as the code. An undefined property writes nothing, even
    // where previous had a value.
    for (int i = 0; i < CharPropCount; ++i)
        if (format[i] != PropUndefined && (!previous || (*previous)[i] != format[i]))
            AppendFormatCode(buffer, uint8_t(i), format[i]);
}

void AppendParFormatBlock(TMemory& buffer, const TParFormat& format)
{
    buffer.AddWord(ParSeparatorChar);
    buffer.AddWord(ParFormatBlockChar);
    buffer.AddData(format.B, int32_t(sizeof(format.B)));
}

TParFormatClipboard ParFormatClipboard;


void SetParFormatClipboard(const TParFormat& format, std::u16string_view styleName)
{
    TParFormatClipboard& c = ParFormatClipboard;
    c.Format = format;
    // Undefined only in the clipboard's copy; the caller's format stays as it was.
    for (int i : {ppStyle, ppOutlineLevel, ppList, ppListLevel, ppInTable, ppCollapsed})
        SetParAttrUndefined(c.Format, i);
    c.StyleName = styleName;
    if (!c.TableRows)
        c.TableRows = std::make_unique<TMemory>();
    else
        c.TableRows->Clear();
    c.Active = 1;
}
