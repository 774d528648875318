#pragma once
// Insert operations that attach something specific: a symbol in a given
// font, the page numbering of sections, the hyphenation options, and the
// default language of a document.
#include <cstdint>
#include <string>

class TDoc;
struct THyphenationOptions;

// Page-numbering record as a section stores it.
struct TPageNumbering {
    int32_t NumberFormat = 0; // 0 decimal, 1 lower letters, 2 upper letters, 3 lower roman, 4 upper roman
    int32_t FirstPage = -1;   // -1 continues from the previous section
};

// Operation 46: the character in the font (empty keeps the typing font);
// typing goes on in the format of before.
void InsertSymbol(TDoc& doc, char16_t character, const std::u16string& fontName);
// Operation 47: the sections of the selection, or the caret's.
void SetPageNumbering(TDoc& doc, const TPageNumbering& record);
// Operation 49.
void SetHyphenationOptions(TDoc& doc, const THyphenationOptions& options);
// Operation 24; nothing when the language is the current one.
void ChangeDefaultLanguage(TDoc& doc, int32_t language);

void RegisterInsertOperations();
