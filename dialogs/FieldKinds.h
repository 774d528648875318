#pragma once
// The field kinds the Field dialog edits, for callers that show its
// commands only where they apply.

// The field type is one of the dialog's kinds, whose properties it edits.
bool HasFieldDialogEntry(int type);
