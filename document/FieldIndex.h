#pragma once
// The field index: every marker of the content streams in the order of its
// start code, with both positions and its nesting, the bookmark names, the
// locked ranges and the index entries; rebuilt lazily (dfFieldIndexStale),
// and the queries over it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/Formats.h"

class TCompoundFragment;
class TDoc;
class TField;
class TList;

// A set of Word field types 0..95; a type above 95 is never a member.
struct TFieldTypeSet {
    uint32_t Bits[3] = {0, 0, 0};
    bool Has(int type) const { return type >= 0 && type < 96 && (Bits[type >> 5] >> (type & 31) & 1); }
    TFieldTypeSet& Add(int type)
    {
        if (type >= 0 && type < 96)
            Bits[type >> 5] |= 1u << (type & 31);
        return *this;
    }
};

struct TBookmarkName {
    std::u16string Name;
    TField* Field;
};

// The edit options that order the lists: bookmarks by name (else by
// location), index entries by their text (else by position).
bool SortBookmarksByName();
bool SortIndexEntries();


void RebuildFieldIndex(TDoc& doc);
// A positions-only refresh of paragraphs first..last (last 0x7FFFFFFF: to the end)
// that changed offsets without gaining or losing markers.
void RefreshFieldPositions(TDoc& doc, int32_t first, int32_t last);
// Marker codes were added or removed in paragraphs first..last and nowhere
// else: those paragraphs are read again when the index is next asked for.
void NoteMarkerCodesChanged(TDoc& doc, int32_t first, int32_t last);
// Paragraphs anchor..anchor+removed became anchor..anchor+added and no marker
// code entered or left the document: the positions after them move along.
void NoteParagraphsReplaced(TDoc& doc, int32_t anchor, int32_t removed, int32_t added);
void RebuildIndexEntryList(TDoc& doc);
// Every marker in start order (valid until the next change).
const TList& FieldIndexOf(TDoc& doc);
const TList& IndexEntriesOf(TDoc& doc);
const std::vector<TBookmarkName>& GetBookmarkNames(TDoc& doc);
bool BookmarkExists(TDoc& doc, std::u16string_view name);
// Case is ignored; nullptr when absent or hidden.
TField* FindBookmark(TDoc& doc, std::u16string_view name);
TDocRange& GetFieldRange(TDoc& doc, TField& field);
void ReadFieldRange(TDoc& doc, TField& field, TDocRange& range);
// The locked ranges, and the same sorted and merged.
const TCompoundFragment& LockedRanges(TDoc& doc);
const TCompoundFragment& NormalizedLockedRanges(TDoc& doc);

// A superset of the markers that touch the range.
void GetMarkersAroundRange(TDoc& doc, const TDocRange& range, TList& out);
TField* FindEnclosingField(TDoc& doc, const TDocPos& pos, TDocRange* range, const TFieldTypeSet& excluded,
                           int fieldType = 255, int kind = 255);
TField* FindFieldOfTypeAt(TDoc& doc, const TDocPos& pos, int fieldType);
TField* FindMarkerOfKindAt(TDoc& doc, const TDocPos& pos, int kind);
// At the caret; with a selection the caret is outside of, at its first range's start.
TField* FindFieldAtSelection(TDoc& doc, const TCompoundFragment* selection, const TDocPos& caret,
                             TDocRange* range, int fieldType);
void CollectFieldsInRange(TDoc& doc, const TCompoundFragment* fragment, const TDocRange& range, TList& list,
                          int fieldType = 255, int kind = 255);
bool HeadersFootersHaveFields(TDoc& doc, const TFieldTypeSet& types);

// The objects that touch the selection, for menus and command states.
enum TSelectionObjectList : int {
    soTyped, soHyperlinks, soFootnotes, soEndnotes, soNotes, soTocs, soIndexes, soOutlinePars, soDropCaps,
    SelectionObjectListCount,
};
// selection: nullptr or one empty range means no selection.
void CollectSelectionObjects(TDoc& doc, int fieldType, const TCompoundFragment* selection, const TDocPos& caret);
// Markers (paragraph indexes for soOutlinePars) of the last collection.
const TList& SelectionObjects(TDoc& doc, TSelectionObjectList which);
// The drop-cap marker at the start of a paragraph that carries the drop-cap flag.
TField* DropCapOfParagraph(TDoc& doc, int32_t par);
