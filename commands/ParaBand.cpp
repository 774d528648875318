/*
 * Runs the paragraph, style and list commands. ExecuteParagraphCommand serves the few ids that
 * need no document, then gets the target document and passes the id to a handler. Handlers that
 * set fixed values fill a TParWork, whose Finish writes to the format brush or to the selected
 * paragraphs; relative changes go to one stepping operation. Handlers that edit a list definition
 * change a clone and hand it to an apply or replace operation. Their common starting point is
 * doc.CurParFormat, in which a property is undefined when the selected paragraphs differ.
 */
#include "commands/ParaBand.h"

#include <memory>
#include <algorithm>
#include <set>
#include <vector>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/FileBandInternal.h"
#include "commands/FontBand.h"
#include "commands/FormatBandHooks.h"
#include "document/Doc.h"
#include "document/FormatClipboard.h"
#include "document/Fragment.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/Tables.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "editing/PictureBullets.h"
#include "editing/StylesLists.h"
#include "foundation/Lists.h"
#include "foundation/MsgIntf.h"
#include "layout/CollapsedHeadings.h"
#include "platform/Unicode.h"
#include "platform/vcl/ModalResult.h"
#include "resources/CommandIds.h"

namespace {

// Sound events of the band.
enum : int { sndAlignLeft = 4000, sndBullets = 4100 };

// Kinds of operation 8.
enum : uint8_t {
    // The numbers are passed on as the operation's Mode, so they must not be reordered. The two
    // indent kinds are called with an amount; the others pass 0.
    skLeftIndent = 0, skFirstIndent = 1, skLessBefore = 2, skMoreBefore = 3, skLessAfter = 4, skMoreAfter = 5,
    skPromote = 6, skDemote = 7,
};

// ParagraphSpace is both the value the spacing toggles set and the one they test for: exactly 240
// counts as spacing that is on.
constexpr int32_t IndentStep = 360, FirstLineIndent = 720, ParagraphSpace = 240;

// Reads a property as one number, with PropUndefined for a property the record leaves undefined,
// so callers can compare and pass on both cases in one variable.
int32_t ParValue(const TParFormat& f, int prop)
{
    return IsParAttrUndefined(f, prop) ? PropUndefined : GetParAttr(f, prop);
}

// The inverse of ParValue: PropUndefined makes the property undefined instead of being stored as a
// number, so a value read there can be written back unchanged.
void SetParValue(TParFormat& f, int prop, int32_t value)
{
    if (value == PropUndefined)
        SetParAttrUndefined(f, prop);
    else
        SetParAttr(f, prop, value);
}

// The selection's one list; nullptr when it has none or several.
TAutoList* SelectionList(TDoc& doc)
{
    // Handle 0 means no list and PropUndefined means that the paragraphs disagree; neither is
    // looked up.
    const int32_t handle = ParValue(doc.CurParFormat, ppList);
    return handle == PropUndefined || handle == 0 ? nullptr : ListOfHandle(handle);
}

// index receives the raw property even when the result is nullptr, so it may be PropUndefined or
// out of range. Use it only with a non-null result.
const TStyle* SelectionStyle(TDoc& doc, int32_t& index)
{
    index = ParValue(doc.CurParFormat, ppStyle);
    const auto* styles = doc.StyleList;
    if (!styles || index == PropUndefined || index < 0 || index >= styles->Count())
        return nullptr;
    return styles->Style(index);
}

std::u16string StyleNameOf(const TStyle& style)
{
    return style.DisplayName.empty() ? style.Name : style.DisplayName;
}

// The paragraphs the selection touches; the caret's without a selection
// (the collapsed selection keeps whatever place it was cancelled at).
std::vector<int32_t> SelectedParagraphs(TDoc& doc)
{
    // The clamp brings a caret beyond the text back to the last paragraph: with 10 paragraphs, 12
    // becomes 9. It needs a document with at least one paragraph.
    if (!HasSelection(doc))
        return {std::clamp(doc.Caret.Par, 0, doc.ParCount() - 1)};
    // The set sorts the numbers and drops repeats when ranges meet in one paragraph: ranges 2-4
    // and 4-5 give 2, 3, 4, 5. ParagraphFragment depends on that order.
    std::set<int32_t> pars;
    const TCompoundFragment& sel = SelectionRanges(doc);
    for (int i = 0; i < sel.Count(); ++i) {
        const TDocRange r = sel.GetRange(i);
        for (int32_t p = r.Start.Par; p <= r.End.Par && p < doc.ParCount(); ++p)
            pars.insert(p);
    }
    return {pars.begin(), pars.end()};
}

// Compares the outer bounds of all ranges, so two separate ranges in different paragraphs also
// count. A selection inside one paragraph does not, and RestartOrResume treats it like a caret.
bool SelectionSpansParagraphs(TDoc& doc)
{
    if (!HasSelection(doc))
        return false;
    TDocRange bounds{};
    SelectionRanges(doc).GetBounds(bounds);
    return bounds.Start.Par != bounds.End.Par;
}

// A fragment of whole paragraphs (a new pooled fragment).
TCompoundFragment* ParagraphFragment(TDoc& doc, const std::vector<int32_t>& pars)
{
    // Joins runs of consecutive numbers into one range each: 3, 4, 5, 9 become 3-5 and 9. The
    // input must be ascending without repeats, or neighbours end up in separate ranges.
    std::vector<TDocRange> ranges;
    for (size_t i = 0; i < pars.size();) {
        size_t j = i;
        while (j + 1 < pars.size() && pars[j + 1] == pars[j] + 1)
            ++j;
        TDocRange r{};
        SetDocRange(pars[i], 0, pars[j], doc.GetParLength(pars[j]), r);
        ranges.push_back(r);
        i = j + 1;
    }
    // The caller has to give this fragment back with ReleaseCompoundFragment.
    TCompoundFragment* f = NewCompoundFragment();
    f->SetCount(int(ranges.size()));
    for (size_t i = 0; i < ranges.size(); ++i)
        f->GetRange(int(i)) = ranges[i];
    return f;
}

void FormatFragment(TDoc& doc, const std::vector<int32_t>& pars, TParFormat& format)
{
    if (pars.empty())
        return;
    TCompoundFragment* f = ParagraphFragment(doc, pars);
    PerformOperation(&doc, TOpFormatParagraphs{.Fragment = f, .Format = &format});
    ReleaseCompoundFragment(f);
}

// One paragraph command's frame: the work record, the values it starts
// from, and whether it edits the brush.
struct TParWork {
    TDoc& Doc;
    bool Brush;
    // Work is what will be written; Current is what the command compares with to choose on or off.
    // Handlers that replace Work as a whole must set Apply themselves, or Finish does nothing.
    TParFormat Work;
    TParFormat Current;
    bool Apply = false;

    // Both conditions are needed: while the brush is active, a command that is not a format-brush
    // command still acts on the document.
    TParWork(TDoc& doc, int32_t id) : Doc(doc), Brush(GetCommandManager()->MouseToolMode == mtFormatBrush && IsFormatBrushCommand(id))
    {
        if (Brush) {
            // Finish stores Work back as the whole brush record, so it has to start as a copy;
            // starting undefined would wipe the brush's other properties.
            Work = FormatBrush().ParFormat;
            Current = FormatBrush().ParFormat;
        } else {
            // Here Work starts with nothing defined, so that only what the command sets reaches
            // the paragraphs.
            SetParFormatUndefined(Work);
            Current = doc.CurParFormat;
        }
    }

    int32_t Cur(int prop) const { return ParValue(Current, prop); }
    void Set(int prop, int32_t value)
    {
        // PropUndefined counts as a change too, because taking a property out of the brush has to
        // be written back.
        SetParValue(Work, prop, value);
        Apply = true;
    }

    void Finish()
    {
        if (!Apply)
            return;
        if (Brush) {
            FormatBrush().ParFormat = Work;
            RefreshMainUI();
            return;
        }
        // Values the selection already has are dropped first. Centring centred paragraphs
        // therefore leaves nothing defined, and no operation runs.
        UndefineEqualParProps(Work, Current);
        if (IsParFormatUndefined(Work))
            return;
        FormatFragment(Doc, SelectedParagraphs(Doc), Work);
    }
};

// The selection extended to whole paragraphs, for as long as it lives.
struct TSelectedParagraphs {
    // Released by the destructor, also when the operation throws. Copying is deleted because two
    // owners would release the same fragment twice.
    TCompoundFragment* Fragment;
    explicit TSelectedParagraphs(TDoc& doc) : Fragment(ParagraphFragment(doc, SelectedParagraphs(doc))) {}
    ~TSelectedParagraphs() { ReleaseCompoundFragment(Fragment); }
    TSelectedParagraphs(const TSelectedParagraphs&) = delete;
    TSelectedParagraphs& operator=(const TSelectedParagraphs&) = delete;
};

// The operation gets a kind and a signed amount rather than a finished value, so this works
// without knowing the present values of a mixed selection.
void StepParagraphs(TDoc& doc, uint8_t kind, int32_t amount = 0)
{
    TSelectedParagraphs pars(doc);
    PerformOperation(&doc, TOpStepParagraphFormat{.Fragment = pars.Fragment, .Mode = kind, .Amount = amount});
}

// ---- paragraph formatting ------------------------------------------------------------

void Align(TDoc& doc, int32_t id)
{
    TParWork w(doc, id);
    // The alignment ids must be consecutive and in the order of the ppAlign values, since the
    // offset is used as the value. The same offset picks the sound: 4000 for left, 4001 for the
    // next.
    const int32_t align = id - cmLeftAlign;
    // In the brush, choosing the alignment it already holds takes alignment out of it. In the
    // document the command does not toggle, and the sound plays even when nothing changed.
    w.Set(ppAlign, w.Brush && w.Cur(ppAlign) == align ? PropUndefined : align);
    w.Finish();
    PlayCommandSound(sndAlignLeft + align);
}

void LineSpacing(TDoc& doc, int32_t id)
{
    TParWork w(doc, id);
    // Spacing counts 240 per line, so one and a half lines are 360 and double is 480.
    const int32_t spacing = id == cmSingleLineSpacing ? 240 : id == cmOneAndHalfLineSpacing ? 360 : 480;
    // The two properties are set and cleared as a pair. The brush drops them only when it holds
    // this spacing with a nonzero ppLineMultiple; 240 with ppLineMultiple 0 is treated as a
    // different spacing and gets replaced.
    if (w.Brush && w.Cur(ppLineSpacing) == spacing && w.Cur(ppLineMultiple) != PropUndefined &&
        w.Cur(ppLineMultiple) != 0) {
        w.Set(ppLineSpacing, PropUndefined);
        w.Set(ppLineMultiple, PropUndefined);
    } else {
        w.Set(ppLineSpacing, spacing);
        w.Set(ppLineMultiple, 1);
    }
    w.Finish();
}

void Switch(TDoc& doc, int32_t id)
{
    // The id's offset from cmKeepWithNextParagraph picks the entry without a check here, so the
    // order must follow the command ids, and the executor's range must not be wider than this
    // table.
    static constexpr int Props[] = {ppKeepNext, ppKeepTogether, ppPageBreakBefore, ppWidowControl, ppContextualSpacing};
    TParWork w(doc, id);
    const int prop = Props[id - cmKeepWithNextParagraph];
    w.Set(prop, ToggledCharValue(w.Cur(prop), w.Brush));
    w.Finish();
}

void Spacing(TDoc& doc, int32_t id)
{
    TParWork w(doc, id);
    // Anything but exactly 240 turns the spacing on, including the undefined value of a mixed
    // selection. Such a selection is first made uniform, and a second use sets it to 0.
    const int32_t before = w.Cur(ppSpaceBefore), after = w.Cur(ppSpaceAfter);
    if (id == cmAddRemoveSpacingBefore)
        w.Set(ppSpaceBefore, before == ParagraphSpace ? 0 : ParagraphSpace);
    else if (id == cmAddRemoveSpacingAfter)
        w.Set(ppSpaceAfter, after == ParagraphSpace ? 0 : ParagraphSpace);
    else {
        // Both sides are cleared only when both are 240. With 240 before and 0 after, the result
        // is 240 on both.
        const int32_t both = before == ParagraphSpace && after == ParagraphSpace ? 0 : ParagraphSpace;
        w.Set(ppSpaceBefore, both);
        w.Set(ppSpaceAfter, both);
    }
    w.Finish();
}

// Checks each selected paragraph's own style, because doc.CurParFormat holds no single style when
// they differ. One heading among them is enough.
bool HasHeadingParagraph(TDoc& doc)
{
    const auto* styles = doc.StyleList;
    if (!styles)
        return false;
    for (int32_t p : SelectedParagraphs(doc)) {
        const int32_t s = ParValue(doc.Par(p)->Format, ppStyle);
        if (s != PropUndefined && s >= 0 && s < styles->Count() && styles->Style(s)->IsHeading())
            return true;
    }
    return false;
}

void ParagraphDialog(TDoc& doc, int32_t id)
{
    TFormatBandHooks& h = FormatBandHooks();
    TParWork w(doc, id);
    TParFormat f = w.Current;
    // The brush is tested first, so headings in the document do not affect the mode while the
    // brush is edited. The find window's formats use mode 1 instead.
    const int mode = w.Brush ? 3 : HasHeadingParagraph(doc) ? 2 : 0;
    if (!h.ShowParagraphFormatDialog(f, mode, w.Brush ? 10100 : 10000))
        return;
    // The dialog edited a full copy of Current, which now replaces Work. For the document, Finish
    // then strips whatever the user left unchanged.
    w.Work = f;
    w.Apply = true;
    w.Finish();
}

void BordersDialog(TDoc& doc, int32_t id)
{
    TFormatBandHooks& h = FormatBandHooks();
    TParWork w(doc, id);
    // Either value can be PropUndefined when the paragraphs differ. Both are set after OK, and one
    // that was left alone drops out again in Finish when the document is edited.
    int32_t borders = w.Cur(ppBorders), shading = w.Cur(ppShading);
    if (!h.ShowBordersDialog(borders, shading, w.Brush))
        return;
    w.Set(ppBorders, borders);
    w.Set(ppShading, shading);
    w.Finish();
}

// 9001 and 9002 edit the find window's search or replacement format.
void FindParagraphDialog(int32_t id)
{
    TFormatBandHooks& h = FormatBandHooks();
    const bool replacement = id == cmReplaceParaFormat;
    // May be nullptr, which is passed on as false. The lambda dereferences it unchecked, so
    // EditFindWindowSide must not call the lambda when that argument is false.
    TParFormat* format = h.FindParFormat(replacement);
    EditFindWindowSide(id, replacement, format != nullptr,
                       [&] { return h.ShowParagraphFormatDialog(*format, 1, 10000); });
}

void FindStyleChooser(int32_t id)
{
    TFormatBandHooks& h = FormatBandHooks();
    const bool replacement = id == cmReplaceStyle;
    EditFindWindowSide(id, replacement, true, [&] { return h.ChooseFindStyle(replacement); });
}

void PasteParagraphFormat(TDoc& doc)
{
    const TParFormatClipboard& c = ParFormatClipboard;
    // A copied style name wins over copied direct formatting: the style is set through its own
    // command and c.Format is not used.
    if (!c.StyleName.empty()) {
        ExecuteCommandWithParam(cmSetStyle, &c.StyleName);
        return;
    }
    TParWork w(doc, 9040);
    // Taken whole, so a property that is undefined in the clipboard stays undefined here and
    // leaves the paragraphs' own value alone.
    w.Work = c.Format;
    w.Apply = true;
    w.Finish();
}

// ---- styles ------------------------------------------------------------------------------------

void StylesDialog(TDoc& doc)
{
    // A null result means there is nothing to apply; otherwise all the changes of the dialog go
    // into one operation.
    if (TFormatStyleListInfo* info = FormatBandHooks().ShowStylesDialog(doc))
        PerformOperation(&doc, TOpApplyStyleListChanges{.Info = info});
}

// style is an index into the style list. The cmUpdateStyle command passes -1, which leaves the
// choice of the style to the operation.
void UpdateStyle(TDoc& doc, int32_t style)
{
    PerformOperation(&doc, TOpUpdateStyleFromFormat{.Style = style});
}

void StylePanel(TDoc& doc, int32_t id)
{
    TFormatBandHooks& h = FormatBandHooks();
    switch (id) {
    case cmUpdateStyleToSelection:
        // A negative index means no highlighted style, and the command then ends silently;
        // cmApplyStyleToSelection reports that case instead.
        if (const int32_t style = h.HighlightedPanelStyle(); style >= 0) {
            UpdateStyle(doc, style);
            // The index is checked against the list as it stands after the update. PanelStyle
            // keeps the name rather than the index, and is stored before the hook that keeps the
            // highlight runs.
            if (doc.StyleList && style < doc.StyleList->Count())
                doc.PanelStyle = doc.StyleList->Style(style)->Name;
            h.KeepPanelStyleHighlighted();
        }
        return;
    case cmApplyStyleToSelection: {
        const auto* styles = doc.StyleList;
        const int32_t style = h.HighlightedPanelStyle();
        if (!styles || style < 0 || style >= styles->Count()) {
            ReportNotAvailable(id);
            return;
        }
        // Held in a local because the command takes the address of its parameter, which must stay
        // valid until the call returns.
        const std::u16string name = StyleNameOf(*styles->Style(style));
        ExecuteCommandWithParam(cmSetStyle, &name);
        RefreshMainUI();
        return;
    }
    case cmDeleteStyle:
        h.StylePanelDelete();
        return;
    case cmSelectStyleParagraphs:
        h.StylePanelSelect();
        return;
    default:
        // Reached by cmNewStyle, cmModifyStyle and cmImportStyles, which are left entirely to the
        // panel.
        h.StylePanelCommand(id);
        return;
    }
}

// ---- lists ------------------------------------------------------------------------------------

struct TListDeleter {
    void operator()(TAutoList* l) const { delete l; }
};
using TListPtr = std::unique_ptr<TAutoList, TListDeleter>;

// The caller owns the result. It is nullptr when no entry was picked or the hook has no list, and
// ToggleDefaultList takes that as a request to remove lists.
TListPtr DefaultList(int kind)
{
    // While a gallery entry is applied, a copy of the entry stands in for the default.
    if (const TCommandManager* m = GetCommandManager(); m->StateFlags & csfApplyingPickedList)
        return TListPtr(m->PickedList ? CloneAutoList(*m->PickedList) : nullptr);
    return TListPtr(FormatBandHooks().DefaultGalleryList(kind));
}

// A list of the document with the same levels, else the given one (which
// the apply step copies in).
TAutoList* EqualDocList(TDoc& doc, TAutoList* list)
{
    // The first equal list wins, so applying the same format twice does not call for a second
    // definition. The passed list is then left unused and still belongs to its owner.
    if (doc.Lists)
        for (int i = 0; i < doc.Lists->Count(); ++i) {
            TAutoList* x = doc.Lists.At(i);
            if (x == list || SameAutoListLevels(*x, *list, 0))
                return x;
        }
    return list;
}

void ApplyListOp(TDoc& doc, TAutoList* list)
{
    // The list is only lent to the operation: a caller holding it in a TListPtr frees it
    // afterwards.
    PerformOperation(&doc, TOpApplyList{.List = EqualDocList(doc, list)});
}

void RemoveLists(TDoc& doc) { RunOperation(&doc, opRemoveLists); }

// The commands that format lists directly refuse a style-controlled list;
// false (after offering the style's list format) when it is one.
bool DirectListFormatAllowed(TDoc& doc, int32_t id)
{
    int32_t index = 0;
    const TStyle* style = SelectionStyle(doc, index);
    // Without one common style, or with a style that has no list, the command may go on.
    if (!style || !style->HasList())
        return true;
    const std::u16string command = GetCommandManager()->GetCommandName(id, 0);
    const std::u16string name = StyleNameOf(*style);
    const std::u16string text =
        u"The \"" + command +
        u"\" command formats lists directly. Accordingly, it cannot be used on the selected bullets/numbers because "
        u"these are style-controlled. In Scrivora, direct list formatting cannot be used to override the list "
        u"formatting characteristics of a style.\r\rIf you want to change the list formatting characteristics of "
        u"the selected paragraphs, please open the \"Format | Style...\" dialog, select the associated \"" +
        name +
        u"\" style, click \"Modify > List\", and adjust the list formatting characteristics of this style to your "
        u"liking.\r\rWould you like to adjust the list formatting characteristics of the \"" +
        name + u"\" style right now?";
    // Either answer ends in false, so the command that was asked for does not continue after the
    // box. index is valid here because style is not null.
    if (CommandBox(text, mkConfirmation, mbYes | mbNo) == mrYes)
        EditStyleListFormat(doc, index);
    return false;
}

// The indents of each level taken from the paragraphs of that level where
// they agree: the selected ones, or all of the list without a selection.
void TakeLevelIndents(TDoc& doc, const TAutoList& source, TAutoList& target)
{
    std::vector<int32_t> pars;
    if (HasSelection(doc))
        pars = SelectedParagraphs(doc);
    else
        for (int32_t p = 0; p < doc.ParCount(); ++p)
            pars.push_back(p);
    // Kind 2 lists are examined level by level. For the others only level 0 is filled, and the
    // level a paragraph carries is ignored.
    const int levels = source.Kind() == 2 ? ListLevelCount : 1;
    for (int k = 0; k < levels; ++k) {
        bool any = false, agree = true;
        int32_t first = 0, left = 0;
        for (int32_t p : pars) {
            const TParFormat& f = doc.Par(p)->Format;
            if (ParValue(f, ppList) != source.Handle || (levels > 1 && ParValue(f, ppListLevel) != k))
                continue;
            const int32_t fi = ParValue(f, ppFirstIndent), li = ParValue(f, ppLeftIndent);
            // The first match only stores its pair; later ones are compared with the one before.
            // For first and left indents 0/360, 0/360, 0/720, agree turns false at the third and
            // stays false.
            agree = agree && (!any || (fi == first && li == left));
            first = fi;
            left = li;
            any = true;
        }
        // A level that no paragraph uses, or whose paragraphs differ, keeps the indents the target
        // already had.
        if (any && agree) {
            SetParValue(target.Levels[k].ParFormat, ppFirstIndent, first);
            SetParValue(target.Levels[k].ParFormat, ppLeftIndent, left);
        }
    }
}

// The list dialog's answer: no list removes it, a changed definition of
// the list changes it in place, another list is applied.
void ApplyDialogList(TDoc& doc, TAutoList* current, TListPtr chosen, bool inPlace)
{
    if (!chosen) {
        RemoveLists(doc);
    } else if (inPlace && current) {
        // release hands the definition over to the operation, while ApplyListOp only borrows its
        // list. Without a current list there is nothing to replace, so inPlace is then ignored.
        PerformOperation(&doc, TOpReplaceListDefinition{.List = current, .Definition = chosen.release()});
    } else {
        ApplyListOp(doc, chosen.get());
    }
}

bool RunListDialog(TDoc& doc, const std::u16string& title, int mode, TListPtr& list, int32_t& level, bool& inPlace)
{
    // The hook works on a raw pointer that it can change, with nullptr as the answer for no list.
    // Ownership is given up for the call and taken back even after a cancel, so the clone is still
    // freed.
    TAutoList* chosen = list.release();
    const bool ok = FormatBandHooks().ShowListFormatDialog(doc, title, mode, chosen, level, inPlace);
    list.reset(chosen);
    return ok;
}

void ListDialog(TDoc& doc)
{
    TAutoList* current = SelectionList(doc);
    TListPtr copy(current ? CloneAutoList(*current) : nullptr);
    // The dialog starts from the indents the paragraphs really have. A list linked to a style
    // skips this and shows its own definition.
    if (current && !IsListLinkedToStyle(doc, current))
        TakeLevelIndents(doc, *current, *copy);
    // Paragraphs on different levels give no single level, so the dialog opens on level 0.
    int32_t level = ParValue(doc.CurParFormat, ppListLevel);
    if (level == PropUndefined)
        level = 0;
    bool inPlace = false;
    if (RunListDialog(doc, u"List", 11, copy, level, inPlace))
        ApplyDialogList(doc, current, std::move(copy), inPlace);
}

void ListPanel(TDoc& doc, int32_t id)
{
    TFormatBandHooks& h = FormatBandHooks();
    int kind = 0;
    // Also fills kind, which cmNewListForSelection needs when no list is highlighted.
    TAutoList* highlighted = h.HighlightedPanelList(kind);
    switch (id) {
    case cmSelectListInDocument:
        h.ListPanelSelectList();
        return;
    case cmIncludeSelectionInList:
        if (!highlighted)
            return;
        if (IsListLinkedToStyle(doc, highlighted))
            CommandBox(u"Sorry but you cannot include the document selection in a style-controlled list.",
                       mkInformation, mbOK);
        else
            PerformOperation(&doc, TOpApplyList{.List = highlighted});
        return;
    case cmNewListForSelection: {
        // The highlighted list serves as the model. Without one the default list of the panel's
        // kind is used, kind 3 falling back to kind 0; release moves it from one owner to the
        // other.
        TListPtr list(highlighted ? CloneAutoList(*highlighted) : DefaultList(kind == 3 ? 0 : kind).release());
        int32_t level = 0;
        bool inPlace = false;
        // Applied without the EqualDocList lookup, so an existing list with equal levels does not
        // take the new one's place here.
        if (RunListDialog(doc, u"New List Format", 11, list, level, inPlace) && list)
            PerformOperation(&doc, TOpApplyList{.List = list.get()});
        return;
    }
    case cmNewListFromTemplate:
        if (!highlighted)
            return;
        PerformOperation(&doc, TOpAddListDefinition{.List = highlighted});
        h.ClearPanelListHighlight();
        return;
    case cmEditHighlightedListFormat: {
        if (!highlighted) {
            ReportNotAvailable(id);
            return;
        }
        TListPtr copy(CloneAutoList(*highlighted));
        TakeLevelIndents(doc, *highlighted, *copy);
        int32_t level = 0;
        // Starts as true because the highlighted list itself is being edited. The value is not
        // read afterwards: OK with a list replaces the definition.
        bool inPlace = true;
        if (RunListDialog(doc, u"Edit List Format", 11, copy, level, inPlace) && copy)
            PerformOperation(&doc, TOpReplaceListDefinition{.List = highlighted, .Definition = copy.release()});
        return;
    }
    case cmRemoveHighlightedListFormat:
        if (highlighted)
            PerformOperation(&doc, TOpDeleteListDefinition{.List = highlighted});
        return;
    default:
        return;
    }
}

// 9350 starts a new list from the selection; 9351 joins it to the last
// earlier list of the story with the same levels.
void RestartOrResume(TDoc& doc, int32_t id)
{
    TAutoList* current = SelectionList(doc);
    if (!current)
        return;
    const int32_t start = GetSelStartOrCaret(doc).Par;
    // The backward search and the collecting of paragraphs below stay within the story that holds
    // the selection start.
    const int story = doc.StoryOfParagraph(start);
    const int32_t storyFirst = doc.StoryFirstParagraph(story), storyLast = doc.StoryLastParagraph(story);
    TParFormat work;
    SetParFormatUndefined(work);
    if (id == cmStartNewList) {
        // The copy has a handle of its own, which separates its paragraphs from the old list. It
        // must be in doc.Lists before a paragraph is given that handle.
        TAutoList* copy = NewAutoList();
        copy->AssignToDoc(*current, doc);
        doc.Lists->Add(copy);
        SetParAttr(work, ppList, copy->Handle);
    } else {
        // Goes upwards, nearest paragraph first. With the current list 9 and handles 5, 7, 9 above
        // the start, 9 is skipped, 7 is tested, and 5 is reached only if the levels of 7 differ.
        for (int32_t p = start - 1; p >= storyFirst; --p) {
            const int32_t handle = ParValue(doc.Par(p)->Format, ppList);
            if (handle == PropUndefined || handle == 0 || handle == current->Handle)
                continue;
            const TAutoList* other = ListOfHandle(handle);
            if (other && SameAutoListLevels(*other, *current, 0)) {
                SetParAttr(work, ppList, handle);
                break;
            }
        }
        // No earlier list like it: nothing changes.
        if (IsParAttrUndefined(work, ppList))
            return;
    }
    // A selection over several paragraphs limits the change to exactly those, whichever list each
    // of them is in.
    if (SelectionSpansParagraphs(doc)) {
        FormatFragment(doc, SelectedParagraphs(doc), work);
        return;
    }
    std::vector<int32_t> pars;
    // At a caret, a new list takes the current list's paragraphs from here on, while resuming
    // moves the whole list. With the list on 4, 6 and 8 and the caret in 6, a new list gets 6 and
    // 8; resuming moves all three.
    for (int32_t p = id == cmStartNewList ? start : storyFirst; p <= storyLast; ++p)
        if (ParValue(doc.Par(p)->Format, ppList) == current->Handle)
            pars.push_back(p);
    FormatFragment(doc, pars, work);
}

void ChooseBullet(TDoc& doc, int32_t id)
{
    TFormatBandHooks& h = FormatBandHooks();
    bool (*choose)(TListLevel&) = id == cmChooseBulletSymbol ? h.ChooseBulletSymbol : h.ChooseBulletPicture;
    TAutoList* current = SelectionList(doc);
    const int32_t level = ParValue(doc.CurParFormat, ppListLevel);
    // The change needs one list and one level to act on; a mixed selection is left as it is.
    if (!current || level == PropUndefined)
        return;
    // A simple list is edited at level 0, whatever level the paragraph carries.
    const int k = current->IsSimple() ? 0 : level;
    TListPtr copy(CloneAutoList(*current));
    if (!choose(copy->Levels[k]))
        return;
    // With the whole list selected its definition is replaced and the paragraphs stay in it.
    // Otherwise only the selection moves to the changed copy, and the rest of the list keeps its
    // old bullet.
    if (IsListWhollySelected(doc, current, PropUndefined))
        PerformOperation(&doc, TOpReplaceListDefinition{.List = current, .Definition = copy.release()});
    else
        ApplyListOp(doc, copy.get());
}

// 9562-9565: every paragraph of the story with the selection's list (and
// level) becomes one range of the selection.
void SelectList(TDoc& doc, int32_t id)
{
    TAutoList* current = SelectionList(doc);
    if (!current)
        return;
    const bool byLevel = id == cmSelectListLevel || id == cmSelectNumberedListLevel;
    const int32_t level = ParValue(doc.CurParFormat, ppListLevel);
    const int story = doc.StoryOfParagraph(GetSelStartOrCaret(doc).Par);
    // Matching goes by handle, so a list that merely looks the same is not selected.
    auto carries = [&](int32_t p) {
        const TParFormat& f = doc.Par(p)->Format;
        return ParValue(f, ppList) == current->Handle && (!byLevel || ParValue(f, ppListLevel) == level);
    };
    std::vector<int32_t> pars;
    for (int32_t p = doc.StoryFirstParagraph(story); p <= doc.StoryLastParagraph(story); ++p)
        if (carries(p))
            pars.push_back(p);
    if (pars.empty())
        return;
    TCompoundFragment* f = ParagraphFragment(doc, pars);
    // In a cell shared with other text the range stops before the cell's end mark.
    for (int i = 0; i < f->Count(); ++i) {
        TDocRange& r = f->GetRange(i);
        if (!ParInTable(doc, r.End.Par))
            continue;
        TDocRange cell{};
        GetCellRange(doc, r.End.Par, cell);
        // True once one paragraph of the cell falls outside the list. A range ending at the cell's
        // last paragraph then loses one position, say from offset 12 to 11; a cell wholly in the
        // list keeps its full range.
        bool shared = false;
        for (int32_t p = cell.Start.Par; p <= cell.End.Par && !shared; ++p)
            shared = !carries(p);
        if (shared && cell.End.Par == r.End.Par && r.End.Offset > 0)
            --r.End.Offset;
    }
    // The order matters: ranges are expanded before they are copied into the selection, the
    // temporary fragment is released only after that copy, and SelectionChanged runs once the new
    // ranges are in place.
    ExpandCollapsedInFragment(doc, *f);
    SelectionRanges(doc).AssignRanges(*f);
    ReleaseCompoundFragment(f);
    SelectionChanged(doc);
    RefreshMainUI();
}

// Copied (3340) from a scratch document that holds the picture alone.
void SendBulletPictureToClipboard(TDoc& doc)
{
    // nullptr means there is no scratch document to copy from, and the clipboard stays as it is.
    TDoc* scratch = NewBulletPictureScratch(doc);
    if (!scratch)
        return;
    SelectAll(*scratch);
    // The copy command works on the target document, so the scratch one is pushed just for that
    // call. It must be popped before it is deleted, or later commands would be aimed at a deleted
    // document.
    PushCommandTargetDoc(scratch);
    ExecuteCommand(cmCopy);
    PopCommandTargetDoc();
    delete scratch;
}

void ListCommand(TDoc& doc, int32_t id)
{
    switch (id) {
    case cmList: ListDialog(doc); return;
    // These ids are consecutive, so the offset is the gallery kind: 0 for bullets, 1 for
    // numbering, 2 for an outline list.
    case cmBullets: case cmNumbering: case cmOutlineList: ToggleDefaultList(id - cmBullets); return;
    case cmPromoteListItem: case cmPromoteNumberedListItem: StepParagraphs(doc, skPromote); return;
    case cmDemoteListItem: case cmDemoteNumberedListItem: StepParagraphs(doc, skDemote); return;
    case cmStartNewList: case cmResumePreviousList: RestartOrResume(doc, id); return;
    case cmConvertToManualList: case cmConvertToManualNumberedList:
        if (TAutoList* list = SelectionList(doc))
            PerformOperation(&doc, TOpRestartListNumbering{.List = list});
        return;
    case cmSendBulletPictureToClipboard: SendBulletPictureToClipboard(doc); return;
    case cmSelectList: case cmSelectNumberedList: case cmSelectListLevel: case cmSelectNumberedListLevel:
        SelectList(doc, id); return;
    default: break;
    }
    // Handled ahead of the style check below, because these commands work with the list
    // highlighted in the panel rather than with the selection's style.
    if (id >= cmSelectListInDocument && id <= cmRemoveHighlightedListFormat) {
        ListPanel(doc, id);
        return;
    }
    // The commands that format lists directly.
    if (!DirectListFormatAllowed(doc, id))
        return;
    switch (id) {
    case cmDecreaseBulletSize: case cmIncreaseBulletSize: case cmDecreaseNumberSize: case cmIncreaseNumberSize: {
        // Decrease and increase ids alternate from cmDecreaseBulletSize on, so the lowest bit
        // tells them apart: offsets 0 and 2 decrease, 1 and 3 increase.
        uint8_t increase = (id - cmDecreaseBulletSize) & 1;
        PerformOperation(&doc, TOpChangeListLevels{.Increase = increase});
        return;
    }
    case cmChooseBulletSymbol: case cmChooseBulletPicture: ChooseBullet(doc, id); return;
    case cmRemoveBullets: case cmRemoveNumbering: RemoveLists(doc); return;
    // cmList makes no style check of its own in ListCommand, so these two ids depend on the check
    // made above.
    case cmEditListFormat: case cmEditNumberedListFormat: ExecuteCommand(cmList); return;
    default: return;
    }
}

// True means the id was dealt with here, even if its dialog was cancelled, and the caller must
// stop.
bool RunWithoutDocument(int32_t id)
{
    switch (id) {
    case cmFindParaFormat:
    case cmReplaceParaFormat:
        FindParagraphDialog(id);
        return true;
    case cmFindStyle:
    case cmReplaceStyle:
        FindStyleChooser(id);
        return true;
    case cmOpenStyleListBox:
    case cmSpacingBeforeAfter:
        // cmOpenStyleListBox clicks the toolbar control of cmSetStyle; cmSpacingBeforeAfter clicks
        // its own.
        FormatBandHooks().ClickToolbarCommand(id == cmOpenStyleListBox ? cmSetStyle : cmSpacingBeforeAfter);
        return true;
    default:
        return false;
    }
}

} // namespace

// Only kind 0 asks for the bullet definition; numbering and outline both get the other one.
TAutoList* BuiltInDefaultGalleryList(int kind) { return GetDefaultListDefinition(kind == 0); }

void ToggleDefaultList(int kind)
{
    TDoc* docp = GetCommandTargetDoc();
    if (!docp || !CheckListFormatNotStyleControlled(*docp))
        return;
    TDoc& doc = *docp;
    TListPtr list = DefaultList(kind);
    bool remove = !list;
    // While a picked gallery entry is applied the toggle is skipped, so picking a bullet for
    // bulleted paragraphs changes the bullet instead of removing it.
    if (list && !(GetCommandManager()->StateFlags & csfApplyingPickedList)) {
        const TParFormat& f = doc.CurParFormat;
        const int32_t level = ParValue(f, ppListLevel);
        // Undefined means the paragraphs do not share one list. The first use clears them all, and
        // the next one applies the default list.
        if (IsParAttrUndefined(f, ppList)) {
            remove = true;
        } else if (const TAutoList* current = SelectionList(doc)) {
            // Lists are removed only when the selection already has the requested kind: Bullets on
            // a bullet level removes it, on a numbered level it switches to bullets. For kinds 0
            // and 1 an undefined level counts as a match.
            if (kind == 0)
                remove = level == PropUndefined || current->IsBulletLevel(level);
            else if (kind == 1)
                remove = level == PropUndefined || current->IsNumberedLevel(level);
            else
                remove = current->Kind() == 2;
        }
    }
    if (remove) {
        RemoveLists(doc);
        return;
    }
    ApplyListOp(doc, list.get());
    if (kind == 0)
        PlayCommandSound(sndBullets);
}

void ExecuteParagraphCommand(int32_t id)
{
    // Comes before BeginFormatCommand so that the find window and toolbar commands also work when
    // there is no document to format.
    if (RunWithoutDocument(id))
        return;
    TDoc* docp = BeginFormatCommand();
    if (!docp)
        return;
    TDoc& doc = *docp;

    // The range tests need each group's ids to be consecutive; a new id placed inside a range goes
    // to that group's handler.
    if (id >= cmLeftAlign && id <= cmJustifiedAlign) {
        Align(doc, id);
        return;
    }
    if (id >= cmKeepWithNextParagraph && id <= cmNoSpaceBetweenSameStyle) {
        Switch(doc, id);
        return;
    }
    if (id >= cmList && id <= cmSelectNumberedListLevel) {
        ListCommand(doc, id);
        return;
    }
    switch (id) {
    case cmParagraphFormat: ParagraphDialog(doc, id); return;
    case cmCopyParagraphFormat:
        // The empty style name marks a copy of direct formatting, so that pasting uses the format
        // instead of setting a style.
        SetParFormatClipboard(doc.CurParFormat, u"");
        RefreshMainUI();
        return;
    case cmPasteParagraphFormat: PasteParagraphFormat(doc); return;
    case cmIncreaseLeftIndent: StepParagraphs(doc, skLeftIndent, IndentStep); return;
    case cmDecreaseLeftIndent: StepParagraphs(doc, skLeftIndent, -IndentStep); return;
    case cmIncreaseFirstLineOutdent: StepParagraphs(doc, skFirstIndent, IndentStep); return;
    case cmDecreaseFirstLineOutdent: StepParagraphs(doc, skFirstIndent, -IndentStep); return;
    case cmAddRemoveFirstLineIndent: {
        TParWork w(doc, id);
        const int32_t first = w.Cur(ppFirstIndent);
        // Undefined, zero and negative indents become 720, and positive ones 0: a hanging -360
        // turns into 720, while 360 is removed.
        w.Set(ppFirstIndent, first == PropUndefined || first < 1 ? FirstLineIndent : 0);
        w.Finish();
        return;
    }
    case cmSingleLineSpacing: case cmOneAndHalfLineSpacing: case cmDoubleLineSpacing: LineSpacing(doc, id); return;
    case cmAddRemoveSpacingBefore: case cmAddRemoveSpacingAfter: case cmAddRemoveSpacingBeforeAfter:
        Spacing(doc, id); return;
    case cmDecreaseSpacingBefore: StepParagraphs(doc, skLessBefore); return;
    case cmIncreaseSpacingBefore: StepParagraphs(doc, skMoreBefore); return;
    case cmDecreaseSpacingAfter: StepParagraphs(doc, skLessAfter); return;
    case cmIncreaseSpacingAfter: StepParagraphs(doc, skMoreAfter); return;
    case cmResetParagraphFormat: {
        uint8_t characters = 0;
        // Extends the reset to whole paragraphs even when only part of one is selected, and must
        // stay alive until the operation has returned.
        TSelectedParagraphs pars(doc);
        PerformOperation(&doc, TOpResetToStyleFormat{.Fragment = pars.Fragment, .Characters = characters});
        return;
    }
    case cmTabs: {
        int32_t position = PropUndefined;
        ExecuteCommandWithParam(209100, &position);
        return;
    }
    case cmParagraphBordersShading: BordersDialog(doc, id); return;
    case cmStyle: StylesDialog(doc); return;
    case cmUpdateStyle: UpdateStyle(doc, -1); return;
    case cmNewStyle: case cmModifyStyle: case cmUpdateStyleToSelection: case cmDeleteStyle:
    case cmApplyStyleToSelection: case cmSelectStyleParagraphs: case cmImportStyles: StylePanel(doc, id); return;
    default: return;
    }
}

// Ties the executor to its band; this has to run before a paragraph command can reach
// ExecuteParagraphCommand through that registration.
void InstallParagraphBand()
{
    RegisterBandExecutor(TCommandBand::Paragraph, ExecuteParagraphCommand);
}
