#pragma once
// Repairs after a reader filled a document: style references and formats,
// old-style numbering, list indents, linked pictures, note-reference styles,
// shapes and tables.
#include <cstdint>

class TDoc;
class TDocLoader;
struct TBorder;

void ResolveStyleReferences(TDocLoader& loader);
void RepairOldListNumbering(TDocLoader& loader);
void ClearUnsetListIndents(TDoc& doc);
// Pictures that a field only links to are never fetched while a document
// opens: a real picture stays and the field goes, a placeholder stays linked.
// With a base address in the opening options, INCLUDEPICTURE and HYPERLINK
// targets are resolved against it.
void FetchLinkedPictures(TDocLoader& loader);
void ApplyNoteReferenceStyles(TDocLoader& loader);
// Shapes get a type first, clean wrap polygons and z-orders counted per story group.
void NormalizeShapes(TDocLoader& loader);
void NormalizeTables(TDocLoader& loader);
// Unset style 0 copies the default when given; then none, or a single line of 10..120 twips.
void NormalizeBorder(TBorder& border, const TBorder* defaultBorder);

// Everything above, in the frame's order, after the stories were joined.
void RunPostLoadFixUps(TDocLoader& loader);
// Makes RunPostLoadFixUps the frame's after-read step.
void InstallPostLoadFixUps();
