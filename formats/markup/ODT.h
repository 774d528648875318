#pragma once
// The OpenDocument text reader: a package found by the opening frame is read
// into the document (styles, lists, page layouts, headers and footers, body,
// notes, fields, properties). Never written. Also the vocabulary and the unit,
// colour and number-format conversions the reader's steps share.
#include <cstdint>
#include <string_view>

class TDocLoader;

// The frame's reader of format 3.
bool ReadOdt(TDocLoader& loader);
// Installs ReadOdt as the frame's reader of OpenDocument text.
void RegisterOdtReader();

// The vocabulary: element, attribute and keyword names in byte order, entry 0
// empty. The index of a name, 0 when it is not in the table.
constexpr int OdfNameCount = 202;
int FindOdfName(std::string_view name);
std::string_view OdfName(int index);

// Unit codes of ParseOdfLength.
enum : int { ouNone = 0, ouPoint = 1, ouInch = 2, ouCm = 3, ouPercent = 4 };
// The leading number (0 when it does not parse) and the unit code of the rest.
int ParseOdfLength(std::u16string_view text, double& value);
int32_t OdfLengthToTwips(std::u16string_view text);
// "#RRGGBB" as a model colour; automatic for anything not hexadecimal.
int32_t ParseOdfColor(std::u16string_view text);
// By the first character: a 1, A 2, i 3, I 4, anything else 0.
int OdfNumFormatCode(std::u16string_view text);
