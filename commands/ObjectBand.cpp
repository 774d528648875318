#include "commands/ObjectBand.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/DropCapCommands.h"
#include "commands/EditBand.h"
#include "commands/FileBandInternal.h"
#include "commands/FormatBandHooks.h"
#include "commands/FormatPalette.h"
#include "commands/MouseTools.h"
#include "commands/ObjectBandHooks.h"
#include "commands/ObjectBandInternal.h"
#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocEvents.h"
#include "document/DocFlags.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "document/TableSelection.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/HeaderFooter.h"
#include "editing/InsertOps.h"
#include "editing/Paste.h"
#include "editing/Sections.h"
#include "editing/ShapeOps.h"
#include "editing/TableOps.h"
#include "formats/native/NativeFormats.h"
#include "foundation/Folders.h"
#include "foundation/Lists.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Sounds.h"
#include "layout/LayoutOptions.h"
#include "layout/PaintDocView.h"
#include "layout/ScrollSelected.h"
#include "resources/CommandIds.h"


TObjectBandHooks& ObjectBandHooks()
{
    static TObjectBandHooks hooks;
    return hooks;
}

namespace {

constexpr int32_t MaxTableRows = 16384;
// Undo name of a changed horizontal line.
constexpr uint8_t onHorizontalLine = 65;
// The view flag of table gridlines.

const char* const MultipleSelectionMessage =
    "Currently, a number of non-contiguous fragments are selected in this document. This operation cannot be "
    "applied to such a multiple selection.\r\rPlease, select a single fragment and try again.";
const char* const MarkersInSelectionMessage =
    "This operation cannot be applied to the current selection because of the contained bookmarks or fields.";
const char* const DefaultTableMessage =
    "Use the \"Table | Table Properties...\" menu command to specify the desired default properties (borders, "
    "margins, align, shading, etc) for new tables.\r\rChoose the \"File | Save\" menu command to save changes to "
    "the default table properties.";

void ClickToolbar(int32_t id)
{
    FormatBandHooks().ClickToolbarCommand(id);
}

TGeneralOptions* General() { return LiveOptions().General; }

// ---- pictures and shapes ----

// The shapes of a list of handles, skipping stale ones and doubles.
std::vector<TShape*> ShapesOf(const TList& handles)
{
    std::vector<TShape*> out;
    for (int i = 0; i < handles.Count(); ++i)
        if (TShape* s = ShapeOfHandle(int32_t(handles.Int(i))); s && s->Props &&
                                                                 std::find(out.begin(), out.end(), s) == out.end())
            out.push_back(s);
    return out;
}

// Operation 85 on shapes with their new property lists (ours; freed here).
void ChangeShapes(TDoc& doc, std::vector<TShape*>& shapes, std::vector<std::unique_ptr<TShapeProps>>& props)
{
    if (shapes.empty())
        return;
    TList list, propList;
    for (size_t i = 0; i < shapes.size(); ++i) {
        list.Add(shapes[i]);
        propList.Add(props[i].get());
    }
    PerformOperation(&doc, TFormatShapesArgs{&list, fsProperties, &propList});
}

// A shape's properties as a wrapping style would make them, the shape untouched.
std::unique_ptr<TShapeProps> PropsWithStyle(TShape& shape, int32_t style)
{
    auto props = std::make_unique<TShapeProps>();
    props->Assign(*shape.Props);
    TShapeProps* own = shape.Props;
    const uint8_t flags = shape.Flags;
    shape.Props = props.get();
    SetShapeWrapStyle(shape, style);
    shape.Props = own;
    shape.Flags = flags;
    return props;
}

// Runs a change on copies of the selected shapes' properties; only the
// shapes whose properties really changed take part, as one step.
template <class TChange>
void ChangeSelectedShapes(TDoc& doc, TChange change)
{
    TList handles;
    CollectSelectedShapes(doc, &handles, nullptr, 1);
    std::vector<TShape*> shapes, changed;
    std::vector<std::unique_ptr<TShapeProps>> props;
    for (TShape* s : ShapesOf(handles)) {
        std::unique_ptr<TShapeProps> p = change(*s);
        if (p && !p->Equals(*s->Props)) {
            changed.push_back(s);
            props.push_back(std::move(p));
        }
    }
    ChangeShapes(doc, changed, props);
}

int32_t WrapStyleOf(int32_t id)
{
    static constexpr int32_t Styles[] = {wstInline, wstSquare, wstTopBottom, wstBehindText,
                                         wstInFrontOfText, wstTight, wstThrough};
    return Styles[id - 15081];
}

// The general option to show wrap points at once after choosing tight or through.

void RepaintWindow(TDoc& doc)
{
    Repaint(doc);
}

// The only selected shape, else nullptr.
TShape* SingleSelectedShape(TDoc& doc)
{
    TList handles;
    CollectSelectedShapes(doc, &handles, nullptr, 1);
    const std::vector<TShape*> shapes = ShapesOf(handles);
    return shapes.size() == 1 ? shapes.front() : nullptr;
}

void SetWrapping(TDoc& doc, int32_t id)
{
    TShape* single = SingleSelectedShape(doc);
    ChangeSelectedShapes(doc, [id](TShape& s) { return PropsWithStyle(s, WrapStyleOf(id)); });
    const bool contour = id == 15086 || id == 15087;
    if (contour && single && General() && (General()->FlagsDOff & dofShowWrapPointsAtOnce)) {
        doc.ActiveShape = single->Handle;
        RepaintWindow(doc);
    }
    ValidateActiveShape(doc);
}

void SelectPictures(TDoc& doc, uint32_t flags);

// Starts wrap-point editing of the only selected shape, made tight first
// unless it wraps to its contour already; stops it when it runs.
void EditWrapPoints(TDoc& doc)
{
    ValidateActiveShape(doc);
    TShape* shape = SingleSelectedShape(doc);
    if (!shape)
        return;
    if (doc.ActiveShape == shape->Handle) {
        doc.ActiveShape = 0;
        RepaintWindow(doc);
        return;
    }
    const int32_t mode = shape->GetWrapMode();
    if (mode != wmTight && mode != wmThrough)
        ChangeSelectedShapes(doc, [](TShape& s) { return PropsWithStyle(s, wstTight); });
    SelectPictures(doc, 1);
    doc.ActiveShape = shape->Handle;
    ValidateActiveShape(doc);
    RepaintWindow(doc);
}

void SetPosition(TDoc& doc, int32_t id)
{
    const int32_t n = id - 15097;
    ChangeSelectedShapes(doc, [n](TShape& s) {
        const int32_t mode = s.GetWrapMode();
        std::unique_ptr<TShapeProps> p;
        if (mode == wmTight || mode == wmThrough) {
            p = std::make_unique<TShapeProps>();
            p->Assign(*s.Props);
        } else {
            p = PropsWithStyle(s, wstSquare);
        }
        p->SetValue(spPosH, n / 3 + 1);
        p->SetValue(spPosV, n % 3 + 1);
        p->SetValue(spPosRelH, 0);
        p->SetValue(spPosRelV, 0);
        return p;
    });
}

// Move with Text (2) or Fix Position on Page (0) for the floating shapes
// that do not have it yet.
void SetAnchoring(TDoc& doc, int32_t id)
{
    const bool withText = id == cmMoveWithText;
    ChangeSelectedShapes(doc, [withText](TShape& s) {
        std::unique_ptr<TShapeProps> p;
        if (!s.IsFloating() || ShapeMovesWithText(s) == withText)
            return p;
        p = std::make_unique<TShapeProps>();
        p->Assign(*s.Props);
        SetShapeVerticalReference(s, *p, withText ? 2 : 0);
        return p;
    });
}

void ResetWrapPoints(TDoc& doc)
{
    ChangeSelectedShapes(doc, [](TShape& s) {
        std::unique_ptr<TShapeProps> p;
        if (!s.Props->HasWrapPolygon())
            return p;
        p = std::make_unique<TShapeProps>();
        p->Assign(*s.Props);
        p->WrapPolygon->Clear();
        return p;
    });
}

void ChangeStacking(TDoc& doc, int32_t id)
{
    TList handles;
    CollectSelectedShapes(doc, &handles, nullptr, 1);
    TList shapes;
    for (TShape* s : ShapesOf(handles))
        if (s->IsFloating())
            shapes.Add(s);
    if (shapes.Count() == 0)
        return;
    const uint8_t order = uint8_t(id - cmBringForward);
    PerformOperation(&doc, TFormatShapesArgs{&shapes, fsZOrder, &order});
}

void FormatPictures(TDoc& doc)
{
    TList handles;
    CollectSelectedShapes(doc, &handles, nullptr, 1);
    std::vector<TShape*> shapes = ShapesOf(handles);
    std::vector<std::unique_ptr<TShapeProps>> props;
    TList copies;
    for (TShape* s : shapes) {
        props.push_back(std::make_unique<TShapeProps>());
        props.back()->Assign(*s->Props);
        copies.Add(props.back().get());
    }
    if (shapes.empty() || !ObjectBandHooks().ShowShapeFormatDialog(shapes, copies))
        return;
    std::vector<TShape*> changed;
    std::vector<std::unique_ptr<TShapeProps>> changedProps;
    for (size_t i = 0; i < shapes.size(); ++i)
        if (!props[i]->Equals(*shapes[i]->Props)) {
            changed.push_back(shapes[i]);
            changedProps.push_back(std::move(props[i]));
        }
    ChangeShapes(doc, changed, changedProps);
}

// The widest text of the selection's sections, or of the caret's page setup.
int32_t SelectionTextWidth(TDoc& doc)
{
    int32_t width = 0;
    if (HasSelection(doc)) {
        std::unique_ptr<TList> sections(SectionsOfFragment(doc, SelectionOf(doc)));
        for (int i = 0; sections && i < sections->Count(); ++i) {
            const TPageSetup& p = sections->Obj<TSection>(i)->PageSetup;
            width = std::max(width, p.Width - p.LeftMargin - p.RightMargin);
        }
    }
    if (width <= 0) {
        TPageSetup p{};
        GetCaretPageSetup(doc, doc.Caret, p);
        width = p.Width - p.LeftMargin - p.RightMargin;
    }
    return width;
}

void FormatHorizontalLines(TDoc& doc)
{
    TList handles;
    CollectSelectedShapes(doc, &handles, nullptr, 2);
    std::vector<TShape*> lines = ShapesOf(handles);
    if (lines.empty())
        return;
    TShapeProps edited;
    edited.Assign(*lines.front()->Props);
    if (!ObjectBandHooks().ShowHorizontalLineDialog(edited, SelectionTextWidth(doc)))
        return;
    // The default formatting changes only through the dialog's "Default...".
    SetHorizontalLineShapeProps(edited);
    std::vector<TShape*> changed;
    std::vector<std::unique_ptr<TShapeProps>> props;
    for (TShape* s : lines)
        if (!edited.Equals(*s->Props)) {
            changed.push_back(s);
            props.push_back(std::make_unique<TShapeProps>());
            props.back()->Assign(edited);
        }
    doc.NameOverride = onHorizontalLine;
    ChangeShapes(doc, changed, props);
    doc.NameOverride = NoNameOverride;
}

// 3590: a horizontal line from the default line formatting, through the
// dialog unless the option says otherwise, pasted as RTF in one step.
void InsertHorizontalLine(TDoc& doc)
{
    TShapeProps props;
    SetShapePropsFromRtfText(props, (General() ? General()->HRProps : std::string()) + "{\\sp{\\sn fHorizRule}{\\sv 1}}");
    SetHorizontalLineShapeProps(props);
    if (!General() || !(General()->Flags & goInsertLinesWithoutDialog)) {
        if (!ObjectBandHooks().ShowHorizontalLineDialog(props, SelectionTextWidth(doc)))
            return;
    }
    std::string before, after;
    if (!HasSelection(doc)) {
        const TDocPos caret = CaretOf(doc);
        if (caret.Offset > 0)
            before = "\\\r";
        if (caret.Offset < doc.GetParLength(caret.Par) - 1)
            after = "\\\r\\\r";
    }
    const std::string rtf =
        "{\\rtf1\\ansi" + before + "{\\pict{\\*\\picprop" + props.GetRtfPropertyText() + "}}" + after + "}";
    TMemory data;
    data.AddAnsiText(rtf);
    TPasteData paste;
    paste.Source = psStream;
    paste.Data = &data;
    doc.NameOverride = onHorizontalLine;
    PerformOperation(&doc, TOpPaste{.Data = &paste});
    doc.NameOverride = NoNameOverride;
}

// Selects the pictures (flags 1) or horizontal lines (2) of the selection:
// inline ones as text ranges, floating ones stay selected shapes.
void SelectPictures(TDoc& doc, uint32_t flags)
{
    SelectionServices.Paginate(doc);
    TCompoundFragment* found = NewCompoundFragment();
    found->SetCount(1);
    found->GetRange(0) = TDocRange{doc.Caret, doc.Caret};
    TList handles;
    const int count = CollectSelectedShapes(doc, &handles, found, flags);
    const bool inlineFound = !IsCollapsedFragment(found);
    // The text around the pictures leaves the selection; floating ones stay
    // selected, also while the caret goes to the first one's anchor.
    doc.PushFlagOn(dfKeepSelectedShapes);
    if (inlineFound) {
        doc.Selections[selCurrent]->AssignRanges(*found);
        NormalizeSelection(doc);
        SelectionChanged(doc);
    } else if (count > 0 && HasSelection(doc)) {
        CancelSelection(doc, 0);
    }
    ReleaseCompoundFragment(found);
    if (count > 0 && !IsEditingHeaderFooter(doc)) {
        if (inlineFound) {
            TDocRange bounds{};
            SelectionOf(doc).GetBounds(bounds);
            MoveCaretTo(doc, bounds.Start, 0);
        } else if (const std::vector<TShape*> shapes = ShapesOf(handles); !shapes.empty()) {
            const int32_t par = ShapeAnchorParOf(doc, shapes.front()->Handle);
            if (par >= 0 && par < doc.ParCount())
                MoveCaretTo(doc, TDocPos{par, 0, 0, 0}, 0);
        }
    }
    doc.PopFlag();
}

void CopyPictures(TDoc& doc)
{
    TCompoundFragment* saved = CloneCompoundFragment(SelectionOf(doc));
    const TDocPos caret = doc.Caret, anchor = doc.SelAnchor;
    SelectPictures(doc, 1);
    ExecuteCommand(cmCopy);
    doc.PushFlagOn(dfKeepSelectedShapes);
    doc.Selections[selCurrent]->AssignRanges(*saved);
    ReleaseCompoundFragment(saved);
    doc.Caret = caret;
    doc.SelAnchor = anchor;
    SelectionChanged(doc);
    doc.PopFlag();
}

// ---- sections ----

// The section that the caret's paragraph ends.
TSection* CaretSection(TDoc& doc)
{
    if (doc.Caret.Par < 0 || doc.Caret.Par >= doc.ParCount())
        return nullptr;
    return SectionOfHandle(doc.Par(doc.Caret.Par)->GetEndingSection());
}

TSection* NeighbourSection(TDoc& doc, TSection* section, int step)
{
    if (!section || !doc.Sections)
        return nullptr;
    const int i = doc.Sections->IndexOf(section) + step;
    return i >= 0 && i < doc.Sections->Count() && doc.Sections->IndexOf(section) >= 0 ? doc.Sections.At(i)
                                                                                        : nullptr;
}

TSection* HighlightedSection(TDoc& doc)
{
    return ObjectBandHooks().HighlightedSection(doc);
}

void GoToSection(TDoc& doc, bool keepOffset)
{
    TSection* s = HighlightedSection(doc);
    if (!s)
        return;
    if (IsEditingHeaderFooter(doc))
        ToggleHeaderFooterMode(doc, nullptr, 0);
    UpdateSectionRanges(doc);
    if (keepOffset && doc.Caret.Par >= s->FirstPar && doc.Caret.Par <= s->LastPar)
        return;
    CancelSelection(doc, 0);
    MoveCaretTo(doc, TDocPos{s->FirstPar, 0, 0, 0}, 0);
}

// Undo name of Delete section.
constexpr uint8_t onDeleteText = 20;
// Sound of a deletion.
constexpr int SoundDeleteText = 2300;

// Runs change as one undoable step under a name; a change that records
// nothing leaves no step.
template <class TChange>
void RunNamedStep(TDoc& doc, uint8_t nameIndex, TChange change)
{
    TOperation* op = BeginOperation(&doc, nameIndex);
    try {
        change();
    } catch (...) {
        PopOperation(&doc);
        if (doc.RecordsUndo && op->Count() > 0)
            EndOperation(&doc, op);
        else
            delete op;
        throw;
    }
    PopOperation(&doc);
    const bool recorded = op->Count() > 0;
    if (recorded)
        ApplyPostActions(&doc);
    if (recorded && doc.RecordsUndo)
        EndOperation(&doc, op);
    else
        delete op;
}

// The highlighted section's text goes as one step. The last section's text
// goes from the end of the paragraph before it (the break with it); the two
// last sections exchange their settings first, so that the text that remains
// keeps its own settings, headers and footers rather than the deleted ones.
void DeleteSection(TDoc& doc)
{
    TSection* s = HighlightedSection(doc);
    if (!s || !doc.Sections || doc.Sections->Count() < 2 || doc.Sections->IndexOf(s) < 0)
        return;
    UpdateSectionRanges(doc);
    const int i = doc.Sections->IndexOf(s);
    const bool last = i == doc.Sections->Count() - 1;
    TSection* previous = last ? doc.Sections->Obj<TSection>(i - 1) : nullptr;
    if (s->FirstPar < 0 || s->LastPar < s->FirstPar || (last && s->FirstPar < 1))
        return;
    CancelSelection(doc, 0);
    RunNamedStep(doc, onDeleteText, [&] {
        if (last) {
            ExecuteRecord(&doc, new TExchangeSectFormattingOperation(&doc, previous, s));
            const int32_t before = s->FirstPar - 1;
            DeleteFragments(doc, nullptr, TDocPos{before, doc.GetParLength(before) - 1, 0, 0}, dlNoSectionTransfer,
                            TDocPos{s->LastPar, doc.GetParLength(s->LastPar), 0, 0});
        } else {
            DeleteFragments(doc, nullptr, TDocPos{s->FirstPar, 0, 0, 0}, 0, TDocPos{s->LastPar + 1, 0, 0, 0});
        }
        SetPostActionCaret(doc, CaretOf(doc));
    });
    PlayEventSound(SoundDeleteText);
}

void SectionCommand(TDoc& doc, int32_t id)
{
    TObjectBandHooks& h = ObjectBandHooks();
    switch (id) {
    case cmColumns:
        h.ShowColumnsDialog(doc);
        return;
    case cmChangeSectionBreakType:
    case cmInsertSectionBreak: ClickToolbar(id); return;
    case cmMergeSectionIntoPrevious:
    case cmMergeSectionIntoNext: {
        TSection* caret = CaretSection(doc);
        TSection* next = NeighbourSection(doc, caret, 1);
        if (caret && next) {
            if (id == cmMergeSectionIntoPrevious)
                MergeSections(doc, next, caret);
            else
                MergeSections(doc, caret, next);
        }
        return;
    }
    case cmSectionProperties:
        h.ShowSectionsPanel(doc, CaretSection(doc));
        return;
    case cmGoToSection: GoToSection(doc, true); return;
    case cmGoToSectionStart: GoToSection(doc, false); return;
    case cmSelectSection:
        if (TSection* s = HighlightedSection(doc)) {
            UpdateSectionRanges(doc);
            SetSelection(doc, s->FirstPar, 0, 0, doc.GetParLength(s->LastPar), s->LastPar);
        }
        return;
    case cmMergeWithPreviousSection:
    case cmMergeWithNextSection: {
        TSection* s = HighlightedSection(doc);
        if (TSection* other = NeighbourSection(doc, s, id == cmMergeWithPreviousSection ? -1 : 1))
            MergeSections(doc, s, other);
        return;
    }
    case cmPageNumberingFormat: {
        TSection* s = IsEditingHeaderFooter(doc) ? EditedHeaderFooterSection(doc, doc.Caret.Par)
                                                 : SectionOfParagraph(doc, doc.Caret.Par);
        TPageNumbering numbering;
        if (s) {
            numbering.NumberFormat = s->PageNumberFormat;
            numbering.FirstPage = s->PageNumberStart;
        }
        if (h.ShowPageNumberingDialog(numbering))
            SetPageNumbering(doc, numbering);
        return;
    }
    case cmInsertPageNumbers: InsertPageNumbers(doc); return;
    case cmDeleteSection: DeleteSection(doc); return;
    default: break;
    }
    if (id >= cmSectionBreakContinuous && id <= cmSectionBreakOddPage)
        PerformOperation(&doc, TOpChangeSectionBreak{.Par = doc.Caret.Par, .Kind = uint8_t(id - cmSectionBreakContinuous)});
    else
        ReportNotAvailable(id);
}

// ---- tables ----

bool SelectionHasBookmarksOrFields(TDoc& doc)
{
    if (!HasSelection(doc))
        return false;
    TDocRange bounds{};
    SelectionOf(doc).GetBounds(bounds);
    TList markers;
    CollectFieldsInRange(doc, &SelectionOf(doc), bounds, markers);
    for (int i = 0; i < markers.Count(); ++i) {
        const TField* f = markers.Obj<TField>(i);
        if (f->Kind == mkField || f->Kind == mkBookmark)
            return true;
    }
    return false;
}

bool IsDefaultTableTemplate(TDoc& doc)
{
    return !doc.FileName.empty() && doc.FileName == TOptionsHolder::DefaultTableFileName();
}

void InsertTableCommand(TDoc& doc)
{
    if (SelectionOf(doc).Count() > 1 && GetTableSelectionKind(doc) != tskBlock) {
        ShowInformation(MultipleSelectionMessage);
        return;
    }
    if (SelectionHasBookmarksOrFields(doc)) {
        ShowInformation(MarkersInSelectionMessage);
        return;
    }
    TObjectBandHooks& h = ObjectBandHooks();
    TInsTableValues choice;
    choice.Converting = HasSelection(doc);
    if (General()) {
        choice.Columns = General()->TblData[0];
        choice.Rows = General()->InsTableRows;
    }
    choice.DefaultPropertiesEnabled = !IsDefaultTableTemplate(doc);
    choice.RestoreEnabled = FileExists(TOptionsHolder::DefaultTableFileName());
    const int result = h.ShowInsertTableDialog(doc, choice);
    if (result == itdDefaultProperties) {
        if (h.EditDefaultTableTemplate())
            ShowInformation(DefaultTableMessage);
        return;
    }
    if (result != itdOK)
        return;
    const int32_t columns = std::clamp(choice.Columns, 1, MaxTableCells);
    if (choice.Converting) {
        int32_t separator = choice.Separator;
        if (separator < 32 && separator != 9)
            separator = 2;
        PerformOperation(&doc, TOpConvertTextToTable{.Columns = columns, .Rows = choice.Rows, .Separator = separator});
        return;
    }
    const int32_t rows = std::clamp(choice.Rows, 1, MaxTableRows);
    if (General()) {
        General()->TblData[0] = uint8_t(columns);
        General()->InsTableRows = rows;
    }
    PerformOperation(&doc, TOpInsertTable{.Rows = rows, .Columns = columns});
}

bool ShiftOption(uint32_t bit) { return General() && (General()->FlagsDOff & bit); }

void SetShiftOption(uint32_t bit, bool on)
{
    if (TGeneralOptions* g = General())
        g->FlagsDOff = on ? (g->FlagsDOff | bit) : (g->FlagsDOff & ~bit);
}

void InsertCellsCommand(TDoc& doc)
{
    bool down = ShiftOption(dofInsertCellsDown);
    if (!ObjectBandHooks().ShowInsertCellsDialog(down))
        return;
    SetShiftOption(dofInsertCellsDown, down);
    PerformOperation(&doc, TOpInsertCells{.Down = uint8_t(down ? 1 : 0)});
}

void DeleteCellsCommand(TDoc& doc)
{
    const uint8_t kind = GetTableSelectionKind(doc);
    uint8_t mode = kind;
    if (kind == tskNone) {
        bool left = !ShiftOption(dofDeleteCellsUp);
        if (!ObjectBandHooks().ShowDeleteCellsDialog(left))
            return;
        SetShiftOption(dofDeleteCellsUp, !left);
        mode = left ? 1 : 0;
    }
    PerformOperation(&doc, TOpDeleteTableParts{.Mode = mode});
}

void SplitCellsCommand(TDoc& doc)
{
    int32_t columns = General() ? General()->TblData[1] : 2, rows = General() ? General()->TblData[2] : 1;
    if (!ObjectBandHooks().ShowSplitCellsDialog(doc, columns, rows))
        return;
    columns = std::clamp(columns, 1, MaxTableCells);
    rows = std::clamp(rows, 1, MaxTableCells);
    if (columns == 1 && rows == 1) {
        if (General())
            General()->TblData[1] = 2;
        return;
    }
    if (General()) {
        General()->TblData[1] = uint8_t(columns);
        General()->TblData[2] = uint8_t(rows);
    }
    PerformOperation(&doc, TSplitCellsArgs{.Columns = columns, .Rows = rows});
}

void TableToTextCommand(TDoc& doc)
{
    int32_t separator = General() ? General()->TableToTextCellSep : 2;
    if (separator < 32 && separator != 2)
        separator = 9;
    if (!ObjectBandHooks().ShowTableToTextDialog(separator))
        return;
    separator = std::clamp(separator, 0, 0xFFFF);
    if (General())
        General()->TableToTextCellSep = std::min(separator, 255);
    PerformOperation(&doc, TOpConvertTableToText{.Separator = separator});
}

// Operation 63 on the rows of the selected cells; change gets each row's new
// block and the indexes of its selected cells.
template <class TChange>
void FormatSelectedRows(TDoc& doc, int32_t parAlignment, TChange change, bool normalize = false)
{
    std::vector<TSelectedRow> rows = SelectedRows(doc);
    if (rows.empty())
        return;
    TFormatRowsRequest request;
    request.RowData = new TableRowData[rows.size()];
    for (size_t i = 0; i < rows.size(); ++i) {
        request.RowData[i] = rows[i].Row->Data();
        change(request.RowData[i], rows[i].Cells);
    }
    request.Rows = new TList;
    for (const TSelectedRow& r : rows)
        request.Rows->Add(r.Row);
    request.TablePar = rows.front().FirstPar;
    request.ParAlignment = parAlignment;
    if (normalize)
        doc.PushFlagOn(dfNormalizeAfterRowFormat);
    PerformOperation(&doc, TSetTablePropertiesArgs{.Request = &request});
    if (normalize)
        doc.PopFlag();
    // The operation takes both; left over only when it did not run.
    delete[] request.RowData;
    delete request.Rows;
}

void TableProperties(TDoc& doc)
{
    // The dialog works on every row of the table.
    TList rows;
    TDocRange range{};
    GetTableRowsAtSelection(doc, rows, range);
    if (rows.Count() == 0)
        return;
    // The boxes the available width is read from.
    if (range.End.Par + 1 < doc.ParCount())
        EnsureParagraphLaidOut(doc, range.End.Par + 1);
    TFormatRowsRequest request;
    request.RowData = new TableRowData[size_t(rows.Count())];
    for (int i = 0; i < rows.Count(); ++i)
        request.RowData[i] = rows.Obj<TTableRow>(i)->Data();
    if (!ObjectBandHooks().ShowTablePropertiesDialog(doc, rows, range, request.RowData)) {
        delete[] request.RowData;
        return;
    }
    request.Rows = new TList;
    for (int i = 0; i < rows.Count(); ++i)
        request.Rows->Add(rows.Get(i));
    request.TablePar = range.Start.Par;
    request.ParAlignment = -1;
    doc.PushFlagOn(dfNormalizeAfterRowFormat);
    PerformOperation(&doc, TSetTablePropertiesArgs{.Request = &request});
    doc.PopFlag();
    // The operation takes both; left over only when it did not run.
    delete[] request.RowData;
    delete request.Rows;
}

void AlignCells(TDoc& doc, int32_t id)
{
    const int n = id - cmCellAlignTopLeft;
    FormatSelectedRows(doc, n % 3, [n](TableRowData& d, const std::vector<int>& cells) {
        for (int c : cells)
            if (c >= 0 && c < MaxTableCells)
                d.Cells[c].VerticalAlign = uint8_t(n / 3);
    });
}

void RepeatAsHeaderRow(TDoc& doc)
{
    const uint8_t flag = HeaderRowsWouldBeSet(doc) ? 1 : 0;
    FormatSelectedRows(doc, -1, [flag](TableRowData& d, const std::vector<int>&) { d.HeaderRow = flag; });
}

void SelectTablePart(TDoc& doc, int32_t id)
{
    const int32_t par = doc.Caret.Par;
    if (!ParInTable(doc, par))
        return;
    TDocRange range{};
    switch (id) {
    case cmSelectCell: GetCellRange(doc, par, range); break;
    case cmSelectColumn: {
        TDocRange table{};
        GetTableRange(doc, par, table);
        int32_t left = 0, right = 0;
        GetCellBounds(doc, par, left, right);
        if (TCompoundFragment* cells = GetColumnCells(doc, table, int32_t(0x80000000), left, right, 0)) {
            doc.Selections[selCurrent]->AssignRanges(*cells);
            ReleaseCompoundFragment(cells);
            NormalizeSelection(doc);
            SelectionChanged(doc);
        }
        return;
    }
    case cmSelectRow: GetRowRange(doc, par, range); break;
    default:
        GetTableRange(doc, par, range);
        break;
    }
    SetSelection(doc, range.Start.Par, range.Start.Offset, 0, range.End.Offset, range.End.Par);
}

void ToggleGridlines()
{
    if (!LiveOptions().View)
        return;
    LiveOptions().View->Flags ^= vfGridlines;
    ApplyLayoutOptions();
    ObjectBandHooks().RelayoutAllDocForms();
}

void TableCommand(TDoc& doc, int32_t id)
{
    switch (id) {
    case cmInsertTable: InsertTableCommand(doc); break;
    case cmInsertRowsAbove: RunOperation(&doc, opInsertRowsAbove); break;
    case cmInsertRowsBelow: RunOperation(&doc, opInsertRowsBelow); break;
    case cmInsertColumnsToLeft: RunOperation(&doc, opInsertColumnsLeft); break;
    case cmInsertColumnsToRight: RunOperation(&doc, opInsertColumnsRight); break;
    case cmInsertCells: InsertCellsCommand(doc); break;
    case cmInsertItem:
    case cmSelectItem:
    case cmCellAlignment:
    case cmCellShading: ClickToolbar(id); break;
    case cmSelectCell:
    case cmSelectColumn:
    case cmSelectRow:
    case cmSelectTable:
        SelectTablePart(doc, id);
        ApplyToolToSelection();
        break;
    case cmTableProperties: TableProperties(doc); break;
    case cmMergeCells: RunOperation(&doc, opMergeCells); break;
    case cmSplitCells: SplitCellsCommand(doc); break;
    case cmSplitTable: RunOperation(&doc, opSplitTable); break;
    case cmDeleteCells: DeleteCellsCommand(doc); break;
    case cmDistributeRowsEvenly: RunOperation(&doc, opDistributeRows); break;
    case cmDistributeColumnsEvenly: RunOperation(&doc, opDistributeColumns); break;
    case cmConvertTableToText: TableToTextCommand(doc); break;
    case cmRepeatAsHeaderRow: RepeatAsHeaderRow(doc); break;
    default:
        if (id >= cmCellAlignTopLeft && id <= cmCellAlignBottomRight)
            AlignCells(doc, id);
        else
            ReportNotAvailable(id);
        break;
    }
}

void PictureCommand(TDoc& doc, int32_t id)
{
    switch (id) {
    case cmPictureFormat: FormatPictures(doc); return;
    case cmPictureLayout:
    case cmReducePictureQuality: ClickToolbar(id); return;
    case cmSelectPicture: SelectPictures(doc, 1); return;
    case cmCopyPicture: CopyPictures(doc); return;
    case cmDeletePicture:
        SelectPictures(doc, 1);
        DeleteSelectionOrPrevChar(true);
        return;
    case cmEditWrapPoints: EditWrapPoints(doc); return;
    case cmMoveWithText:
    case cmFixedOnPage: SetAnchoring(doc, id); return;
    case cmResetWrapPoints: ResetWrapPoints(doc); return;
    case cmHorizontalLineFormat: FormatHorizontalLines(doc); return;
    case cmSelectHorizontalLine: SelectPictures(doc, 2); return;
    case cmDropCapFormat:
    case cmSelectDropCap:
    case cmRemoveDropCap: ExecuteDropCapCommand(doc, id); return;
    case cmDeleteHorizontalLine:
        SelectPictures(doc, 2);
        if (HasSelection(doc))
            DeleteSelectionOrPrevChar(true);
        return;
    default: break;
    }
    if (id >= cmReduceTo2Colors && id <= cmReduceTo256Colors)
        PerformOperation(&doc, TOpProcessPictures{.Mode = uint8_t(id - cmReduceTo2Colors)});
    else if (id >= 15081 && id <= 15087)
        SetWrapping(doc, id);
    else if (id >= cmBringForward && id <= cmSendToBack)
        ChangeStacking(doc, id);
    else if (id >= 15097 && id <= 15105)
        SetPosition(doc, id);
    else
        ReportNotAvailable(id);
}

// ---- Format Brush and format comparison ----

constexpr int SoundFormatBrush = 10080;

// The brush's formats go onto the selection; the selection then collapses,
// except while a palette item is applied through this command.
void ApplyBrush(TDoc& doc)
{
    RunOperation(&doc, opApplyFormatBrush);
    if (!(GetCommandManager()->StateFlags & csfApplyingPaletteItem))
        CancelSelection(doc, 0);
    PlayCommandSound(SoundFormatBrush);
}

TCompoundFragment* FragmentOf(const TDocRange& range)
{
    TCompoundFragment* f = NewCompoundFragment();
    f->SetCount(1);
    f->GetRange(0) = range;
    return f;
}

std::map<TDoc*, TFormatComparison>& Comparisons()
{
    static std::map<TDoc*, TFormatComparison> all;
    return all;
}

void ForgetComparison(TDoc& doc)
{
    auto it = Comparisons().find(&doc);
    if (it == Comparisons().end())
        return;
    for (TCompoundFragment* f : it->second.Fragments)
        ReleaseCompoundFragment(f);
    Comparisons().erase(it);
}

// One range is stored as the first fragment and two as both; anything
// else, a second single range included, leaves nothing to compare.
void CompareFormatting(TDoc& doc)
{
    TFormatComparison& c = FormatComparisonOf(doc);
    const TCompoundFragment& sel = SelectionOf(doc);
    const int ranges = HasSelection(doc) ? sel.Count() : 0;
    if ((c.State != 0 && c.State != 3) || ranges < 1 || ranges > 2) {
        c.State = 1;
        return;
    }
    for (TCompoundFragment*& f : c.Fragments) {
        ReleaseCompoundFragment(f);
        f = nullptr;
    }
    if (ranges == 2) {
        c.Fragments[0] = FragmentOf(sel.GetRange(0));
        c.Fragments[1] = FragmentOf(sel.GetRange(1));
        c.State = 3;
        return;
    }
    TDocRange first = sel.GetRange(0);
    if (CompareDocPos(first.Start, first.End) > 0)
        std::swap(first.Start, first.End);
    c.Fragments[0] = FragmentOf(first);
    CancelSelection(doc, 0);
    MoveCaretTo(doc, first.Start, 0);
    c.State = 2;
}

void FormatComparisonCommand(TDoc& doc, int32_t id)
{
    if (id == cmCompareFormatting) {
        CompareFormatting(doc);
        return;
    }
    if (id < cmFindSimilarFontFormatting || id > cmFindSimilarFontParaFormatting) {
        ReportNotAvailable(id);
        return;
    }
    ObjectBandHooks().SelectSimilarFormatting(doc, id != cmFindSimilarParaFormatting,
                                              id != cmFindSimilarFontFormatting);
}

} // namespace

void InsertHorizontalLineCommand(TDoc& doc) { InsertHorizontalLine(doc); }

void ExecuteObjectCommand(int32_t id)
{
    if (id >= cmAddPaletteFormat && id <= cmApplyPaletteFormat) {
        if (!ExecutePaletteCommand(id))
            ReportNotAvailable(id);
        RefreshMainUI();
        return;
    }
    TDoc* doc = BeginFormatCommand();
    if (id == cmGridlines) {
        ToggleGridlines();
        RefreshMainUI();
        return;
    }
    if (!doc)
        return;
    if (id < 15500)
        PictureCommand(*doc, id);
    else if (id == cmApplyDocumentTemplate) {
        ObjectBandHooks().ShowApplyTemplateDialog(*doc);
    } else if (id == cmApplyFormatBrush)
        ApplyBrush(*doc);
    else if (id >= 15600 && id < 15800)
        SectionCommand(*doc, id);
    else if (id >= 15900 && id < 17000)
        TableCommand(*doc, id);
    else if (id >= 17000)
        FormatComparisonCommand(*doc, id);
    else
        ReportNotAvailable(id);
    RefreshMainUI();
}

TFormatComparison& FormatComparisonOf(TDoc& doc) { return Comparisons()[&doc]; }

void InstallObjectBand()
{
    RegisterBandExecutor(TCommandBand::Object, ExecuteObjectCommand);
    DocEvents.Closing.Subscribe(ForgetComparison);
}
