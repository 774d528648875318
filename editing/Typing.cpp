// Typing: plain and rich text at the caret or over the selection, overtype,
// the Enter rules, multiple-selection overtype and fast-navigation marks;
// and the operation codes of the editing core.
#include <algorithm>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/EditPositions.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/ParQueries.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/TableSelection.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/HeaderFooter.h"
#include "editing/PageFields.h"
#include "editing/Format.h"
#include "editing/Paragraphs.h"
#include "editing/StylesLists.h"
#include "foundation/Languages.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "formats/native/DocIO.h"
#include "foundation/Program.h"
#include "layout/Caret.h"
#include "layout/ViewState.h"

namespace {

// Carries typed text into the document. TypeText and TypeRichText first let
// PrepareSelectionForTyping cut the selection down to something that may be replaced, then replace
// the range that is left or insert at the caret. Typing over several ranges runs in stages:
// StartMultiSelectionOvertype empties the ranges and puts a hidden bookmark at each,
// dfMultiOvertype then sends typed text to those bookmarks, and EndMultiSelectionOvertype lowers
// the flag. RegisterEditingOperations binds the functions to operation codes and fills hooks for
// other layers, so it has to run before these operations are called.
bool HasRangeSelected(TDoc& doc)
{
    const TCompoundFragment& s = SelectionRanges(doc);
    return s.Count() > 1 || !IsDocRangeEmpty(s.GetRange(0));
}

// Selection and caret are stored apart, so both are set here; with one of them left behind,
// HasRangeSelected and the insertion point would disagree.
void CollapseTo(TDoc& doc, const TDocPos& pos)
{
    SelectionRanges(doc).SetSingleRange(pos.Par, pos.Offset, pos.Par, pos.Offset);
    CaretOf(doc) = pos;
}

// Past a row-end paragraph: the caret goes to the next paragraph.
void SkipRowEnd(TDoc& doc)
{
    // A reference, so SetDocPos below moves the document's own caret. The loop passes several row
    // ends in a row and stops at the last paragraph even if that is one.
    TDocPos& caret = CaretOf(doc);
    while (caret.Par + 1 < doc.ParCount() && IsRowEndMark(doc, caret.Par))
        SetDocPos(caret.Par + 1, 0, caret);
}

// An overtype mark of multiple-selection overtype: hidden, marker flag bit 4.
bool IsOvertypeMark(const TField* f)
{
    return f->Kind == mkBookmark && (f->Flags & 4);
}

// The overtype marks of the document, in the order of its field index.
std::vector<TField*> OvertypeMarks(TDoc& doc)
{
    RebuildFieldIndex(doc);
    std::vector<TField*> marks;
    const TList& index = FieldIndexOf(doc);
    for (int i = 0; i < index.Count(); ++i)
        if (IsOvertypeMark(index.Obj<TField>(i)))
            marks.push_back(index.Obj<TField>(i));
    return marks;
}

// Hidden bookmarks count too: fast-navigation marks of other slots are hidden.
bool AnyBookmarkNamed(TDoc& doc, const std::u16string& name)
{
    // Reads the index as it stands: the caller rebuilds it first, or a bookmark just inserted
    // could be missed and its name given out twice.
    const TList& index = FieldIndexOf(doc);
    for (int i = 0; i < index.Count(); ++i)
        if (const TField* f = index.Obj<TField>(i); f->Kind == mkBookmark && f->Text == name)
            return true;
    return false;
}

bool Overtyping()
{
    return EditingServices.Overtype();
}

} // namespace

// Leaves either a range that the caller may replace or a bare caret. A selection that can't be
// typed over as a whole is not deleted: it collapses, and the text goes in beside it.
void PrepareSelectionForTyping(TDoc& doc)
{
    TCompoundFragment& sel = SelectionRanges(doc);
    if (!HasRangeSelected(doc))
        return;
    const TDocRange first = sel.GetRange(0);
    if (sel.Count() > 1) {
        CollapseTo(doc, first.End);
        return;
    }
    // A range that takes in the mark ending its note collapses at its end,
    // kept before that mark so that the text stays in the note.
    if (doc.IsNoteParagraph(first.Start.Par))
        if (TField* body = FindMarkerOfKindAt(doc, first.Start, mkNoteBody)) {
            // The note's final mark is the last unit of its last paragraph: with a length of 6 it
            // sits at offset 5. A selection ending at offset 6 collapses to 5 and nothing is
            // deleted, while one ending at 5 or before goes on to the table checks.
            const int32_t last = body->Range.End.Par;
            const TDocPos finalMark{last, std::max(doc.GetParLength(last) - 1, 0), 0, 0};
            if (CompareDocPos(first.End, finalMark) > 0) {
                CollapseTo(doc, finalMark);
                return;
            }
        }
    if (doc.Flag(dfTableStructureEdit))
        return;
    if (!ParInTable(doc, first.Start.Par) && !ParInTable(doc, first.End.Par))
        return;
    // Stays zeroed when the selection starts outside a table. Both tests that use it check the
    // start paragraph first, so such a selection falls through to the collapse at the end.
    TDocRange cell{};
    if (ParInTable(doc, first.Start.Par))
        GetCellRange(doc, first.Start.Par, cell);
    // Text inside one cell, short of its cell mark, is typed over like any text.
    if (ParInTable(doc, first.Start.Par) && first.End.Par <= cell.End.Par &&
        CompareDocPos(first.End, TDocPos{cell.End.Par, std::max(doc.GetParLength(cell.End.Par) - 1, 0), 0, 0}) <= 0)
        return;
    if (ParInTable(doc, first.Start.Par) && SameDocPos(first.Start, cell.Start) && SameDocPos(first.End, cell.End)) {
        // Exactly one whole cell: its content is typed over but the cell mark has to stay. The end
        // steps back before the mark; if the last paragraph holds nothing else, it goes on to the
        // end of the paragraph before. With paragraphs of length 4 and 1 the end becomes offset 4
        // of the first. A cell with only its mark leaves an empty range, hence the collapse.
        TDocRange r = first;
        r.End.Offset = std::max(doc.GetParLength(r.End.Par) - 1, 0);
        if (r.End.Offset == 0 && r.End.Par > r.Start.Par)
            SetDocPos(r.End.Par - 1, doc.GetParLength(r.End.Par - 1), r.End);
        if (IsDocRangeEmpty(r))
            CollapseTo(doc, r.Start);
        else {
            sel.SetSingleRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
            CaretOf(doc) = r.End;
        }
        return;
    }
    // What remains touches a table and crosses a cell's border, so typing keeps the selected
    // content and goes in after it.
    CollapseTo(doc, first.End);
}

// Replacing a range ends the work at once; overtype and the Enter rules below apply only to text
// inserted at a caret.
void TypeText(TDoc& doc, TPlainText text, uint32_t flags)
{
    PrepareSelectionForTyping(doc);
    if (HasRangeSelected(doc)) {
        const TDocRange r = SelectionRanges(doc).GetRange(0);
        ReplaceRangeWithText(doc, r.Start, r.End, flags, text);
        return;
    }
    SkipRowEnd(doc);
    const TDocPos at = CaretOf(doc);
    UpdateCurrentFormat(doc, at, false);
    InsertPlainText(doc, text, at, flags);
    // Overtype: the character after the caret goes.
    const bool oneUnit = text.Bytes == 2;
    const int32_t unit = text.UnitAt(0);
    if (Overtyping() && oneUnit && (unit == u'\t' || unit >= 0x20) &&
        !doc.Flag(dfInsertingSpecial)) {
        const TDocPos caret = CaretOf(doc);
        // The last unit of a paragraph is its mark, which overtype must not eat or two paragraphs
        // would merge. Typing x after the a of "abc" gives "axbc", length 5, with the caret at 2:
        // 2 < 4, so the b goes. At the end of the text the caret is at 4 and nothing is deleted.
        if (caret.Offset < doc.GetParLength(caret.Par) - 1) {
            TDocPos next = caret;
            ++next.Offset;
            DeleteFragments(doc, nullptr, caret, flags, next);
            CaretOf(doc) = caret;
            SetPostActionCaret(doc, caret);
        }
    }
    // Enter at the end of a paragraph.
    const TDocPos caret = CaretOf(doc);
    // A length of 1 means that the paragraph holds only its mark, so Enter was pressed at the end
    // of the text. Enter in the middle carries text along, and the new paragraph keeps its style.
    if (oneUnit && unit == u'\r' && doc.GetParLength(caret.Par) == 1) {
        const TParFormat& f = doc.Par(caret.Par)->Format;
        const int32_t own = IsParAttrUndefined(f, ppStyle) ? 0 : GetParAttr(f, ppStyle);
        const TStyle* style = GetParStyle(doc, *doc.Par(caret.Par));
        // Without a style there is no next one, and -1 skips the change. A next style equal to the
        // paragraph's own is skipped too, so that the typing format is not dropped for nothing.
        const int32_t next = style ? style->NextStyle : -1;
        if (next >= 0 && next != own) {
            ApplyStyleToParagraph(doc, caret.Par, next);
            doc.SetFlag(dfKeepTypingFormat, false);
        }
        // The paragraph before is empty as well: Enter was pressed in an empty list item, which
        // ends the list. Both paragraphs lose their list formatting, so no blank item stays
        // behind.
        const int32_t before = caret.Par - 1;
        if (before >= 0 && doc.GetParLength(before) == 1) {
            const TParFormat& f = doc.Par(before)->Format;
            if (!IsParAttrUndefined(f, ppList) && GetParAttr(f, ppList) != 0) {
                RemoveListFormattingOfParagraphs(doc, before, caret.Par);
                CollapseTo(doc, caret);
                ResetPostActionSelection(doc);
                doc.SetFlag(dfKeepTypingFormat, true);
            }
        }
    }
}

// Shares the selection rules of TypeText, but has neither overtype nor the Enter rules. The story
// is looked up from the paragraph where the caret ends after SkipRowEnd.
void TypeRichText(TDoc& doc, const TMemory& content, int32_t paragraphBreaks, uint32_t flags)
{
    PrepareSelectionForTyping(doc);
    if (HasRangeSelected(doc)) {
        const TDocRange r = SelectionRanges(doc).GetRange(0);
        ReplaceRangeWithContent(doc, r.Start, r.End, flags, paragraphBreaks, content);
        return;
    }
    SkipRowEnd(doc);
    const TDocPos at = CaretOf(doc);
    InsertText(doc, content, at, flags, doc.StoryOfParagraph(at.Par), paragraphBreaks);
}

// The language parameter is both input and output: its incoming value is the last resort.
// Candidates are tried in order: the clipboard's during a paste, the kept language, then the
// caret's or the keyboard's. A zero candidate means none was found.
void ComputeTypingLanguage(TDoc& doc, int32_t& language)
{
    if (doc.Flag(dfKeepTypingLanguage))
        return;
    TEditState& st = EditStateOf(doc);
    int32_t candidate = 0;
    if (doc.Flag(dfClipboardPaste)) {
        // Values up to 1023 carry a primary language without a sublanguage; setting 0x400 adds the
        // default one, so 9 becomes 0x409.
        candidate = EditingServices.ClipboardLocale();
        if (candidate > 0 && candidate <= 1023)
            candidate |= 0x400;
    }
    const int32_t keyboard = EditingServices.KeyboardLanguage();
    if (!candidate && doc.Flag(dfUseKeptLanguage))
        candidate = st.KeptLanguage;
    if (!candidate) {
        const int32_t caretLanguage = doc.FormatAtCaret[cpLanguage];
        const auto cp = [](int32_t lang) {
            const uint32_t c = LanguageCodePage(lang);
            return c ? c : 1252u;
        };
        // The caret's language wins only while the keyboard doesn't point to another code page.
        // With French text, 0x40C, and a US keyboard, both 1252, French stays; a Russian keyboard,
        // code page 1251, switches to Russian. An undefined caret language or an untouched
        // document follows the keyboard.
        if (caretLanguage != PropUndefined && !doc.Flag(dfUntouched) && cp(caretLanguage) == 1252 &&
            (keyboard == 0 || cp(keyboard) == 1252))
            candidate = caretLanguage;
        else
            candidate = keyboard ? keyboard : language;
    }
    // A nonzero fixed language overrides every candidate; only dfKeepTypingLanguage, tested at the
    // top, comes before it.
    language = st.FixedLanguage ? st.FixedLanguage : candidate;
}

int32_t GetTypingLanguage(TDoc& doc)
{
    if (doc.FormatAtCaret[cpLanguage] != PropUndefined)
        return doc.FormatAtCaret[cpLanguage];
    const TDocPos start = SelectionRanges(doc).GetRange(0).Start;
    TCharFormat f;
    GetCharFormatAt(doc, start.Par, start.Offset + 1, f);
    return f[cpLanguage];
}

// Works on its own copy of the selection, released at the end. The marks go in before the
// deletion, while the ranges still tell where each place is. A collapsed copy changes no marks.
void BeginMultiSelectionOvertype(TDoc& doc)
{
    // Whole cells are emptied one by one, not removed.
    const bool cells = IsWholeCellsFragment(doc, SelectionRanges(doc));
    TCompoundFragment* copy;
    if (cells) {
        copy = SplitFragmentByRows(doc, SelectionRanges(doc));
        SplitFragmentByCells(doc, *copy);
    } else {
        copy = CloneCompoundFragment(SelectionRanges(doc));
    }
    // One flag is pushed in either case, so the single PopFlag at the end restores the caller's
    // mode.
    if (cells)
        doc.PushFlagOn(dfCellDeleteMode);
    else
        doc.PushFlagOff(dfCellDeleteMode);
    if (!IsCollapsedFragment(copy)) {
        // Marks of an earlier round go first, or TypeAtOvertypeMarks would type at the old places
        // too.
        const std::vector<TField*> old = OvertypeMarks(doc);
        for (auto it = old.rbegin(); it != old.rend(); ++it) {
            auto* r = new TInsDelFieldOperation(&doc, *it, 3, 1);
            r->StartPos = (*it)->Range.Start;
            r->EndPos = (*it)->Range.End;
            ExecuteRecord(&doc, r);
        }
        // Backwards, so that inserting a mark doesn't shift the ranges still to come.
        for (int i = copy->Count() - 1; i >= 0; --i) {
            const TDocPos at = copy->GetRange(i).Start;
            TField* mark = NewBookmarkField(u"\u0001" + [&] {
                std::u16string s;
                for (char c : std::to_string(i))
                    s += char16_t(c);
                return s;
            }());
            // Has bit 4 set, by which IsOvertypeMark finds the mark again.
            mark->Flags = 6;
            auto* r = new TInsDelFieldOperation(&doc, mark, 3, 0);
            r->StartPos = at;
            r->EndPos = at;
            r->EndOrder = AfterAllMarkers;
            ExecuteRecord(&doc, r);
        }
    }
    DeleteFragments(doc, copy, TDocPos{}, 0, TDocPos{});
    ExecuteRecord(&doc, new TDeactivate_OvertypeMulSelection_Operation(&doc));
    doc.PopFlag();
    ReleaseCompoundFragment(copy);
}

// The operation runs first and the flag goes up after it; from then on opTypeText goes to
// TypeAtOvertypeMarks.
void StartMultiSelectionOvertype(TDoc& doc)
{
    doc.NameOverride = 15;
    RunOperation(&doc, opBeginMultiOvertype);
    doc.SetFlag(dfMultiOvertype, true);
}

// Only the mode ends here. The bookmarks are not touched; the next BeginMultiSelectionOvertype
// clears what it finds.
void EndMultiSelectionOvertype(TDoc& doc)
{
    if (!doc.Flag(dfMultiOvertype))
        return;
    doc.SetFlag(dfMultiOvertype, false);
    ScheduleUpdate(doc, 0);
}

void TypeAtOvertypeMarks(TDoc& doc, TPlainText text, uint32_t flags)
{
    std::vector<TField*> marks = OvertypeMarks(doc);
    // From the last place to the first, so that earlier places stay where they are.
    std::sort(marks.begin(), marks.end(),
              [](TField* a, TField* b) { return CompareDocPos(a->Range.Start, b->Range.Start) > 0; });
    // The collapsed mark moves past the text, so the next character follows it.
    doc.PushFlagOn(dfInsertMovesBookmarks);
    for (TField* m : marks) {
        RebuildFieldIndex(doc);
        InsertPlainText(doc, text, m->Range.Start, flags);
    }
    doc.PopFlag();
}

// Puts one bookmark on each selected range, or a collapsed one at the caret when nothing is
// selected, and lists them in the slot. Clearing the slot's list forgets earlier marks without
// taking their bookmarks out of the document.
void SetFastNavigationMarks(TDoc& doc, TFastNavigationSlot& slot)
{
    doc.PushFlagOn(dfHoldViewUpdates);
    slot.Doc = &doc;
    if (!slot.Marks)
        slot.Marks = new std::vector<TField*>;
    std::vector<TField*>& marks = *slot.Marks;
    marks.clear();
    const TCompoundFragment& sel = SelectionRanges(doc);
    const int n = HasRangeSelected(doc) ? sel.Count() : 1;
    for (int i = 0; i < n; ++i) {
        TDocRange r = sel.GetRange(i);
        if (!HasRangeSelected(doc))
            r.Start = r.End = CaretOf(doc);
        RebuildFieldIndex(doc);
        std::u16string name;
        // Takes the lowest free number: with __fastnav1 and __fastnav3 present, the new mark is
        // __fastnav2.
        for (int k = 1;; ++k) {
            name = u"__fastnav";
            for (char c : std::to_string(k))
                name += char16_t(c);
            if (!AnyBookmarkNamed(doc, name))
                break;
        }
        TField* mark = NewBookmarkField(name);
        // Bit 4 is not set in 10, so these marks are never taken for overtype marks.
        mark->Flags = 10;
        auto* rec = new TInsDelFieldOperation(&doc, mark, 3, 0);
        rec->StartPos = r.Start;
        rec->EndPos = r.End;
        rec->EndOrder = AfterAllMarkers;
        ExecuteRecord(&doc, rec);
        // Makes the rebuild at the top of the next round see this mark; otherwise the next range
        // could get the same name.
        doc.SetFlag(dfFieldIndexStale, true);
        marks.push_back(mark);
    }
    SetPostActionCaret(doc, CaretOf(doc));
    GetPostActions(&doc)->Selection->AssignRanges(sel);
    doc.PopFlag();
}

// ---- operation codes ------------------------------------------------------------------------

namespace {

// A call without text still goes on with a default TPlainText, whereas opTypeRichText inserts
// nothing when its content is null.
TPlainText TextArg(const TMemory* m)
{
    return m ? TPlainText(*m) : TPlainText();
}

void UpdateFormatAtCaret(TDoc& doc)
{
    UpdateCurrentFormat(doc, CaretOf(doc), false);
}

} // namespace

void RegisterEditingOperations()
{
    RegisterOperation(opTypeRichText, {[](TDoc* doc, TOperationCall& call) {
                               // The format is brought up to date at the caret as it is now;
                               // TypeText does so again once the selection is prepared and the
                               // caret may have moved.
                               UpdateFormatAtCaret(*doc);
                               const auto& a = call.Args<TOpTypeRichText>();
                               if (a.Content)
                                   TypeRichText(*doc, *a.Content, a.ParagraphEnds, a.Flags);
                           },
                           nullptr, nullptr});
    RegisterOperation(opTypeText, {[](TDoc* doc, TOperationCall& call) {
                               UpdateFormatAtCaret(*doc);
                               // Several selected ranges became overtype marks: the text goes in at each.
                               const auto& a = call.Args<TOpTypeText>();
                               if (doc->Flag(dfMultiOvertype))
                                   TypeAtOvertypeMarks(*doc, TextArg(a.Text), a.Flags);
                               else
                                   TypeText(*doc, TextArg(a.Text), a.Flags);
                           },
                           nullptr, nullptr});
    RegisterOperation(opDeleteFragments, {[](TDoc* doc, TOperationCall& call) {
                               doc->PushFlagOn(dfCellDeleteMode);
                               // Shapes are found on their pages: every page must exist.
                               if (const TList* shapes = doc->SelectionLists[slSelectedShapes];
                                   HasDocWindow(*doc) && shapes && shapes->Count() > 0) {
                                   PaginateWhole(*doc);
                               }
                               const auto& a = call.Args<TOpDeleteFragments>();
                               DeleteFragments(*doc, a.Fragment, a.Start, a.Flags, a.End);
                               doc->PopFlag();
                           },
                           nullptr, nullptr});
    RegisterOperation(opReplaceRangeWithText, {[](TDoc* doc, TOperationCall& call) {
                               const auto& a = call.Args<TOpReplaceRangeWithText>();
                               ReplaceRangeWithText(*doc, a.Start, a.End, a.Flags, TextArg(a.Text));
                           },
                           nullptr, nullptr});
    RegisterOperation(opBeginMultiOvertype, {[](TDoc* doc, TOperationCall&) { BeginMultiSelectionOvertype(*doc); }, nullptr,
                           nullptr});
    RegisterOperation(opSetFastNavigationMark, {[](TDoc* doc, TOperationCall& call) {
                               TFastNavigationSlot* slot = call.Args<TOpSetFastNavigationMark>().Slot;
                               TFastNavigationSlot local;
                               SetFastNavigationMarks(*doc, slot ? *slot : local);
                           },
                           nullptr, nullptr});
    RegisterParagraphOperations();
    RegisterStyleListOperations();
    InstallTypingAnimation();
    // Passes the current language in as the fallback, so it survives when no candidate is found.
    SelectionServices.UpdateTypingLanguage = [](TDoc& doc) {
        int32_t language = doc.CurCharFormat[cpLanguage];
        ComputeTypingLanguage(doc, language);
        doc.CurCharFormat[cpLanguage] = language;
    };
    DispatchServices.ProgramStateWord = &ProgramState().StateFlags;
    TextRecordServices.KeepMarkersAcrossMove = KeepMarkersAcrossMove;
    FormatRowsServices.NormalizeTable = [](TDoc& doc, int32_t par) { return NormalizeTable(doc, par); };
    RegisterFormatOperations();
    InstallPageFieldHooks();
    InstallEditingViewServices();
}
