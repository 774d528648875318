#pragma once
// The arguments of each operation code, one struct per code, in code order.
// A struct names its code, so PerformOperation(doc, TOpTypeText{...}) needs no
// code of its own; a routine reads its struct back with call.Args<TOpXxx>().
// An argument left out reads as the member's default (records as nullptr):
// a code whose routine needs a record does nothing without it.
// Codes without arguments run through RunOperation(doc, code).
#include <cstdint>
#include <string>
#include <vector>

#include "document/Formats.h"
#include "document/OperationCodes.h"

class TAutoList;
class TField;
class TCompoundFragment;
class TFormatStyleListInfo;
class TList;
class TMemory;
class TSection;
struct TDocPropsRecord;
struct TFastNavigationSlot;
struct TFieldTypeSet;
struct TInsertNote_Options;
struct THyphenationOptions;
struct TPageNumbering;
struct TPageSetup;
struct TPasteData;
struct TSectionFormat;
struct TTabRequest;
struct TTocRequest;

template <TOperationCode C>
struct TOpParagraphSpan {
    static constexpr TOperationCode Code = C;
    int32_t First = 0;
    int32_t Last = 0;
};

template <TOperationCode C>
struct TOpListDefinition {
    static constexpr TOperationCode Code = C;
    TAutoList* List = nullptr;
};

struct TOpChangePageSettings {
    static constexpr TOperationCode Code = opChangePageSettings;
    const TPageSetup* Setup = nullptr;
    const TDocRange* Range = nullptr; // nullptr: the selection's bounds
};

struct TOpFormatParagraphs {
    static constexpr TOperationCode Code = opFormatParagraphs;
    const TCompoundFragment* Fragment = nullptr; // nullptr: Range
    const TDocRange* Range = nullptr;
    const TParFormat* Format = nullptr;
};

struct TOpFormatCharacters {
    static constexpr TOperationCode Code = opFormatCharacters;
    const TCompoundFragment* Fragment = nullptr; // nullptr: Range
    const TDocRange* Range = nullptr;
    const TCharFormat* Format = nullptr;
    uint8_t Flags = 0; // 1: collapse the selection afterwards
};

struct TOpStepCharAttribute {
    static constexpr TOperationCode Code = opStepCharAttribute;
    int32_t Amount = 0;
    int32_t Attribute = 0;
};

struct TOpFormatTabs {
    static constexpr TOperationCode Code = opFormatTabs;
    const TTabRequest* Request = nullptr;
};

struct TOpResetToStyleFormat {
    static constexpr TOperationCode Code = opResetToStyleFormat;
    const TCompoundFragment* Fragment = nullptr; // nullptr: Range
    const TDocRange* Range = nullptr;
    uint8_t Characters = 0; // 0: the paragraph format, else the character format
};

struct TOpStepParagraphFormat {
    static constexpr TOperationCode Code = opStepParagraphFormat;
    const TCompoundFragment* Fragment = nullptr; // nullptr: Range
    const TDocRange* Range = nullptr;
    uint8_t Mode = 0; // 0-7
    int32_t Amount = 0;
};

struct TOpApplyStyle {
    static constexpr TOperationCode Code = opApplyStyle;
    int32_t Style = 0;
    uint8_t Flag = 0;
};

struct TOpApplyStyleListChanges {
    static constexpr TOperationCode Code = opApplyStyleListChanges;
    TFormatStyleListInfo* Info = nullptr;
};

struct TOpUpdateStyleFromFormat {
    static constexpr TOperationCode Code = opUpdateStyleFromFormat;
    int32_t Style = -1; // -1: the caret paragraph's style
};

struct TOpTypeRichText {
    static constexpr TOperationCode Code = opTypeRichText;
    const TMemory* Content = nullptr;
    int32_t ParagraphEnds = 0;
    uint32_t Flags = 0;
};

struct TOpTypeText {
    static constexpr TOperationCode Code = opTypeText;
    const TMemory* Text = nullptr;
    uint32_t Flags = 0;
};

struct TOpPaste {
    static constexpr TOperationCode Code = opPaste;
    const TPasteData* Data = nullptr;
};

// Flags of TOpDeleteFragments: the direction the deleting key went.
enum : uint32_t { delForward = 0x100, delBackward = 0x800 };

struct TOpDeleteFragments {
    static constexpr TOperationCode Code = opDeleteFragments;
    const TCompoundFragment* Fragment = nullptr; // nullptr: Start to End
    TDocPos Start{};
    TDocPos End{};
    uint32_t Flags = 0;
};

struct TOpReplaceRangeWithText {
    static constexpr TOperationCode Code = opReplaceRangeWithText;
    TDocPos Start{};
    TDocPos End{};
    const TMemory* Text = nullptr;
    uint32_t Flags = 0;
};

struct TOpCopyRangeTo {
    static constexpr TOperationCode Code = opCopyRangeTo;
    const TCompoundFragment* Fragment = nullptr; // nullptr: Start to End
    TDocPos Start{};
    TDocPos End{};
    TDocPos Target{};
    uint32_t Flags = 0;
};

using TOpJoinParagraphs = TOpParagraphSpan<opJoinParagraphs>;
using TOpSplitParagraphs = TOpParagraphSpan<opSplitParagraphs>;

struct TOpSortParagraphs {
    static constexpr TOperationCode Code = opSortParagraphs;
    int32_t First = 0;
    int32_t Last = 0;
    uint8_t Options = 0;
};

struct TOpMoveParagraphs {
    static constexpr TOperationCode Code = opMoveParagraphs;
    int32_t Direction = 0;
};

struct TOpChangeCase {
    static constexpr TOperationCode Code = opChangeCase;
    const TCompoundFragment* Fragment = nullptr; // nullptr: Range
    const TDocRange* Range = nullptr;
    uint8_t Mode = 0; // 0-5
    uint32_t Flags = 0;
    // Mode 0: which layouts (0 current to previous, 1 from the typing language, 2 the indexes).
    int32_t LayoutChoice = 0;
    int32_t SourceIndex = 0;
    int32_t DestIndex = 0;
};

struct TOpSetDefaultLanguage {
    static constexpr TOperationCode Code = opSetDefaultLanguage;
    int32_t Language = 0;
};

struct TOpAutoCorrectAt {
    static constexpr TOperationCode Code = opAutoCorrectAt;
    char16_t Character = 0;
    TDocPos Position{};
};

// One AutoCorrect rule at a position (the pass over a selection).
struct TOpAutoCorrectRange {
    static constexpr TOperationCode Code = opAutoCorrectRange;
    TDocPos Position{};
    uint8_t Rule = 0;
};

struct TOpFormatSections {
    static constexpr TOperationCode Code = opFormatSections;
    const TDocRange* Range = nullptr;
    const TSectionFormat* Format = nullptr;
};

struct TOpInsertBookmark {
    static constexpr TOperationCode Code = opInsertBookmark;
    const std::u16string* Name = nullptr;
};

struct TOpRemoveBookmark {
    static constexpr TOperationCode Code = opRemoveBookmark;
    const std::u16string* Name = nullptr;
};

struct TOpInsertIndexEntry {
    static constexpr TOperationCode Code = opInsertIndexEntry;
    const std::u16string* Instruction = nullptr;
};

struct TOpMarkIndexEntries {
    static constexpr TOperationCode Code = opMarkIndexEntries;
    const std::vector<std::u16string>* Texts = nullptr;
    const std::vector<std::u16string>* Instructions = nullptr; // same order
};

struct TOpEditFieldInstruction {
    static constexpr TOperationCode Code = opEditFieldInstruction;
    TField* Field = nullptr;
    const std::u16string* Text = nullptr;
};

struct TOpInsertHyperlink {
    static constexpr TOperationCode Code = opInsertHyperlink;
    const std::u16string* Instruction = nullptr;
    const std::u16string* Text = nullptr; // shown text; nullptr: the selection becomes the link
};

struct TOpInsertTableOfContents {
    static constexpr TOperationCode Code = opInsertTableOfContents;
    const TTocRequest* Request = nullptr;
};

struct TOpRemoveTableOfContents {
    static constexpr TOperationCode Code = opRemoveTableOfContents;
    TField* Toc = nullptr;
};

struct TOpInsertEmptyField {
    static constexpr TOperationCode Code = opInsertEmptyField;
    TField* Field = nullptr;
};

struct TOpInsertField {
    static constexpr TOperationCode Code = opInsertField;
    int32_t Type = 0;
    const std::u16string* Switches = nullptr;
    TField** Made = nullptr; // receives the new field
};

struct TOpUpdateFields {
    static constexpr TOperationCode Code = opUpdateFields;
    const TCompoundFragment* Fragment = nullptr;
    const TDocRange* Range = nullptr;
    const TFieldTypeSet* Types = nullptr;
};

struct TOpRemoveFields {
    static constexpr TOperationCode Code = opRemoveFields;
    const std::vector<TField*>* Fields = nullptr;
};

struct TOpChangeSectionBreak {
    static constexpr TOperationCode Code = opChangeSectionBreak;
    int32_t Par = 0; // the paragraph of the break
    uint8_t Kind = 0;
};

struct TOpCopySectionFormat {
    static constexpr TOperationCode Code = opCopySectionFormat;
    const TSection* Source = nullptr;
    TSection* Target = nullptr;
};

struct TOpInsertSymbol {
    static constexpr TOperationCode Code = opInsertSymbol;
    char16_t Character = 0;
    const std::u16string* FontName = nullptr;
};

struct TOpInsertPageNumbers {
    static constexpr TOperationCode Code = opInsertPageNumbers;
    const TPageNumbering* Numbering = nullptr;
};

struct TOpInsertEnvelope {
    static constexpr TOperationCode Code = opInsertEnvelope;
    const std::u16string* Delivery = nullptr;
    const std::u16string* Return = nullptr; // nullptr or empty: none
    uint8_t KeepSections = 0;               // 1: an empty caret paragraph starting its section takes the envelope
};

struct TOpSetHyphenationOptions {
    static constexpr TOperationCode Code = opSetHyphenationOptions;
    const THyphenationOptions* Options = nullptr;
};

struct TOpChangeFieldTypes {
    static constexpr TOperationCode Code = opChangeFieldTypes;
    const std::vector<TField*>* Fields = nullptr;
    int32_t Type = 0;
    const std::vector<std::u16string>* Switches = nullptr; // one per field
};

using TOpApplyList = TOpListDefinition<opApplyList>;
using TOpDeleteListDefinition = TOpListDefinition<opDeleteListDefinition>;
using TOpAddListDefinition = TOpListDefinition<opAddListDefinition>;
using TOpRestartListNumbering = TOpListDefinition<opRestartListNumbering>;

struct TOpProcessPictures {
    static constexpr TOperationCode Code = opProcessPictures;
    uint8_t Mode = 0;
};

struct TOpChangeListLevels {
    static constexpr TOperationCode Code = opChangeListLevels;
    uint8_t Increase = 0;
};

struct TOpReplaceListDefinition {
    static constexpr TOperationCode Code = opReplaceListDefinition;
    TAutoList* List = nullptr;
    TAutoList* Definition = nullptr;
};

struct TOpInsertNote {
    static constexpr TOperationCode Code = opInsertNote;
    const TInsertNote_Options* Options = nullptr;
};

struct TOpConvertNotes {
    static constexpr TOperationCode Code = opConvertNotes;
    const TList* Notes = nullptr; // note bodies or references
};

struct TOpInsertTable {
    static constexpr TOperationCode Code = opInsertTable;
    int32_t Rows = 0;
    int32_t Columns = 0;
    TList* List = nullptr;
};

struct TOpAddRowAfterLastCell {
    static constexpr TOperationCode Code = opAddRowAfterLastCell;
    int32_t Par = 0; // the caret paragraph
};

struct TOpDeleteTableParts {
    static constexpr TOperationCode Code = opDeleteTableParts;
    uint8_t Mode = 0; // 0 cells shifting up, 1 cells shifting left, 2 rows, 3 the table
};

struct TOpInsertCells {
    static constexpr TOperationCode Code = opInsertCells;
    uint8_t Down = 0; // 1 shifts the cells down, 0 right
};

struct TOpAlignTableWithAbove {
    static constexpr TOperationCode Code = opAlignTableWithAbove;
    int32_t FirstPar = 0; // the table's first paragraph
};

struct TOpConvertTableToText {
    static constexpr TOperationCode Code = opConvertTableToText;
    // 2 paragraph marks, 9 tabs, 44 commas, or a character of 32 and up;
    // below 32 counts as tabs.
    int32_t Separator = 9;
};

struct TOpConvertTextToTable {
    static constexpr TOperationCode Code = opConvertTextToTable;
    int32_t Columns = 0;
    int32_t Rows = 0;
    int32_t Separator = 0; // a character code, 2 for paragraph marks
};

struct TOpSetDocumentProperties {
    static constexpr TOperationCode Code = opSetDocumentProperties;
    const TDocPropsRecord* Props = nullptr;
};

// An index entry and the page index it was on when the build began.
struct TIndexEntryPage {
    TField* Field = nullptr;
    int32_t Page = 0;
};

struct TOpBuildIndex {
    static constexpr TOperationCode Code = opBuildIndex;
    const std::u16string* Instruction = nullptr;
    const std::vector<TIndexEntryPage>* Entries = nullptr;
    int32_t Round = 0; // rebuilds so far
};

struct TOpLockSelection {
    static constexpr TOperationCode Code = opLockSelection;
    const std::vector<TField*>* Unlock = nullptr; // nullptr: lock the selection
};

struct TOpSetNoteSeparator {
    static constexpr TOperationCode Code = opSetNoteSeparator;
    uint8_t Separator = 0;
};

struct TOpSetFastNavigationMark {
    static constexpr TOperationCode Code = opSetFastNavigationMark;
    TFastNavigationSlot* Slot = nullptr;
};

struct TOpSetDropCap {
    static constexpr TOperationCode Code = opSetDropCap;
    const std::vector<TField*>* DropCaps = nullptr; // nullptr: the selection's paragraphs
    const class TDropCapSettings* Settings = nullptr; // nullptr: remove the selection's drop caps
    const std::u16string* Font = nullptr;             // nullptr or empty: the paragraph's font
};
