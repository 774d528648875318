#pragma once
// Making drop caps (operation 86): the letter is sized from the glyph boxes of
// its font so that it spans the asked number of lines of the paragraph.
#include <cstdint>
#include <string>
#include <vector>

class TDoc;
class TDropCapSettings;
class TField;

// Operation 86. Without settings the selection's drop caps go; otherwise each
// listed drop cap's paragraph (else the first paragraph of each selected
// range, else the caret's) gets one. font: empty keeps the paragraph's.
void FormatDropCaps(TDoc& doc, const std::vector<TField*>* dropCaps, const TDropCapSettings* settings,
                    const std::u16string* font);
// Inside an open step: the drop cap of one paragraph made again or anew.
// Unset settings (0x80, 0x8000) keep an existing drop cap's values.
void MakeDropCap(TDoc& doc, int32_t par, const TDropCapSettings& settings, const std::u16string* font);
// Inside an open step: removes the drop caps the selection touches.
void RemoveSelectedDropCaps(TDoc& doc);

// The values a drop cap keeps, between its settings record and a held copy.
template <class From, class To>
void CopyDropCapValues(const From& from, To& to)
{
    to.Position = from.Position;
    to.Lines = from.Lines;
    to.Distance = from.Distance;
    to.VerticalOffset = from.VerticalOffset;
    to.LineHeight = from.LineHeight;
}
// A new drop-cap marker owning a settings record with those values.
TField* NewDropCapField(const TDropCapSettings& values);

void RegisterDropCapOperations();
