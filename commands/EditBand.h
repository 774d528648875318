#pragma once
// The edit band's executor for ids 3000 to 4242: special characters and
// breaks, deleting, the clipboard, duplicating and copying formats, date
// and time, the insert mode, selecting, undo and redo, and the paragraph
// and case operations. Every change runs as an operation of the target
// document.
#include <cstdint>
#include <string>

class TDoc;

// Bits of the command layer's state word while the selection is copied or
// saved (the clipboard code reads them with the command manager's
// CopiedTableSelectionKind).
enum : uint32_t { csfCopying = 0x2000, csfSavingSelection = 0x4000 };

// The character of ids 3000 to 3027.
char16_t SpecialCharacterOf(int32_t id);

void ExecuteEditCommand(int32_t id);
// Deletes the selection (or the character before the caret when there is
// none): the core the delete commands share.
void DeleteSelectionOrPrevChar(bool wholeWords);

// The text a break inserts at the caret: a paragraph mark before a page or
// column break unless the caret starts a paragraph, another after a page break.
std::u16string BreakText(char16_t breakChar, bool atParagraphStart);

// Registers the executor with the command layer.
void InstallEditBand();
