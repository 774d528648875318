#pragma once
// The Sections tool of the side panel: the list of the document's sections
// and, below it, the report on the chosen section in seven collapsible
// categories, whose links the sections panel turns into actions.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

class TDoc;
class THyperBox;
class TLabel;
class TListBox;
class TSection;

constexpr int SectionCategoryCount = 7;

// The report on one section; expanded holds a bit per category.
std::u16string BuildSectionSummary(TDoc& doc, TSection* section, uint8_t expanded);
// The section the tool reports on: the panel's choice, else the edited
// header's or footer's section, else the one section the selection or the
// caret lies in; null when that gives none or several.
TSection* SummarySection(TDoc& doc);

class TSectionsToolPanel : public TCustomControl {
public:
    explicit TSectionsToolPanel(TComponent* owner);

    TLabel* ListLabel = nullptr;
    TListBox* List = nullptr;
    TLabel* BoxLabel = nullptr;
    THyperBox* Box = nullptr;
    TDoc* Doc = nullptr;
    // The section objects behind the rows.
    std::vector<TSection*> Rows;
    // How often the list and the report were handed new contents.
    int ListBuilds = 0;
    int TextBuilds = 0;

    void Arrange();
    void RowClicked();
    // The mouse over a row shows its section's text for a moment (-1: none).
    void HoverRow(int row);

protected:
    void Resize() override;
};

TWinControl* CreateSectionsToolPanel(TWinControl* host);
// Expand All (6590) or Collapse All (6591) of the summary box's context menu.
void SectionBoxTreeCommand(int32_t id);
void RefreshSectionsTool(TWinControl* panel);

class TDocPreviewer;
// A read-only copy of the document whose first section takes the section's
// settings and headers and footers, laid out; false when it cannot be made.
bool OpenSectionCopy(TDoc& doc, TSection* section, TDocPreviewer& copy);
// The copy shown in the document preview window.
void PreviewSectionCopy(TDoc& doc, TSection* section);
