#pragma once
// Inserting fields and index entries, and updating field results: page
// numbers with section restarts, page and note references, style
// references, dates, document properties, counts and file information. Each
// public operation runs as one step; the bodies run inside other steps.
#include <cstdint>
#include <string>
#include <vector>

#include "document/FieldIndex.h"
#include "document/Formats.h"

class TCompoundFragment;
class TDoc;
class TField;

// The field of a type at the selection (FindFieldAtSelection), its end
// included when nothing else is found; nullptr when none.
TField* FieldOfTypeAtSelection(TDoc& doc, int fieldType);
// Types an update computes, and those whose result depends on the pagination.
TFieldTypeSet UpdatableFieldTypes();
TFieldTypeSet PageDependentFieldTypes();
// The keyword of a field type ("?" for a type without one).
std::u16string FieldKeyword(int fieldType);

// ---- inserting -------------------------------------------------------------------------------

// Operation 39: a prepared field at the caret, after the codes already there.
void InsertFieldObject(TDoc& doc, TField* field);
// Operation 40: a field of the type over one placeholder character, then its
// result computed in a chained update; the new field.
TField* InsertFieldOfType(TDoc& doc, int fieldType, const std::u16string* switches);
// Operation 30: an empty XE field at each selected range's start.
void MarkIndexEntry(TDoc& doc, const std::u16string& instruction);
// Operation 31: an XE field at the first whole occurrence of each text in
// every paragraph, unless one with that instruction is there.
void MarkAllIndexEntries(TDoc& doc, const std::vector<std::u16string>& texts,
                         const std::vector<std::u16string>& instructions);

// ---- updating --------------------------------------------------------------------------------

// A STYLEREF field's result: the nearest paragraph of the style around the
// field, or, for a page being drawn (pageIndex >= 0), on that page first.
std::u16string StyleRefValue(TDoc& doc, TField& f, int32_t pageIndex = -1);

// The result a field shows now (at most 256 characters) and the character
// slots it must carry (unset: keep).
struct TFieldValue {
    std::u16string Result;
    TCharFormat Format{};
};
TFieldValue ComputeFieldValue(TDoc& doc, TField& field);

// Operation 41's body: the fields of the types in the range (or in each
// range of the fragment) get their results, inside the open step.
void UpdateFieldsBody(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range,
                      const TFieldTypeSet& types);
// Operation 41 as its own step (nameIndex 255: "update fields").
void UpdateFields(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range, const TFieldTypeSet& types,
                  uint8_t nameIndex = 255);
// A follow-up step: operation 41 over the range, chained to the step before.
void RunChainedFieldUpdate(TDoc& doc, const TDocRange& range, const TFieldTypeSet& types, uint8_t nameIndex);
// All updatable fields of the range with the pagination completed around:
// before printing, the update command and previews.
void UpdateFieldsInRange(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range);
// Operation 50: each field gets the type and its entry of the switches, then its result.
void ChangeFieldProperties(TDoc& doc, const std::vector<TField*>& fields, int fieldType,
                           const std::vector<std::u16string>& switches);
// Stored counts refreshed and the document paginated again when headers or
// footers show them; unless forced, a long document waits for a pause.
void RefreshPageDependentFields(TDoc& doc, bool force);
// The page index the line holding a position lies on; the last page for a
// paragraph that is not laid out, -1 without pages.
int32_t PageIndexOfPos(TDoc& doc, const TDocPos& pos);
// The number a page shows for a section, restarts counted.
int32_t PageNumberInSection(TDoc& doc, int32_t pageIndex, int32_t par);


// Registers operations 30, 31, 39, 40, 41 and 50.
void RegisterFieldOperations();
// The view's refresh of page-dependent fields before a preview or print.
void InstallFieldRefreshHooks();
