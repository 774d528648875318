#pragma once
// Laying out a list paragraph's number paragraph (its label) so that the
// owner's first line can leave room for it, and the label's shift for
// centred and right-aligned numbers.
#include <cstdint>

class TDoc;
class TLine;
class TPar;
struct TListLevel;

// Width (twips) a label is broken at: labels never wrap.
constexpr int32_t ListLabelWidth = 31680;

// Lays the label out from its content and sets its LabelOffset; hasText is
// false when the level text gave no number (only the follow character).
void LayOutListLabel(TDoc& doc, TPar& owner, TPar& label, const TListLevel& level, bool hasText);
// The line shows its paragraph's list label: the paragraph has a label with
// content, the line starts the paragraph text or follows a line break, its
// first character is no column or page break, and it is no drop-cap line.
bool LineShowsListLabel(TLine& line);
// The line starts the paragraph's text: first in the paragraph or after
// page and column breaks alone, and not a lone column or page break.
bool StartsParagraphText(TLine& line);
// The label is painted before the line and lends it its heights: the
// paragraph has a label with text, the line starts the paragraph's text and
// is no drop-cap line.
bool HasListLabel(TLine& line);
// The room the label takes in front of the owner's text (layout pixels).
int32_t ListLabelRoom(TPar& owner, bool zoomUnits);
// Lays every list label of the document out again when the layout fonts
// changed since they were laid out; the line breaker asks before it breaks
// an owner.
void RefreshListLabels(TDoc& doc);
// Installs the numbering pass's layout services.
void InstallListLabelServices();
