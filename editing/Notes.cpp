#include "editing/Notes.h"

#include <algorithm>
#include <memory>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "editing/OpsCommon.h"
#include "editing/StyleImport.h"
#include "editing/StylesLists.h"
#include "formats/native/FontRefs.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "layout/Caret.h"
#include "layout/ViewState.h"

namespace {

int StoryOfNoteKind(uint8_t kind) { return kind == ntEndnote ? stEndnotes : stFootnotes; }
int TextStyleOfNoteKind(uint8_t kind) { return kind == ntEndnote ? bsEndnoteText : bsFootnoteText; }

// The mark of a note: a custom text (inside a SYMBOL field when it has a
// font of its own) or the automatic reference character.
void AppendMark(TMemory& out, const TInsertNote_Options& o, const TCharFormat& typing)
{
    if (o.MarkText.empty()) {
        AppendFormatCode(out, icSpecial, scNoteRef);
        return;
    }
    if (o.MarkFont.empty()) {
        for (char16_t c : o.MarkText)
            out.AddWord(c);
        return;
    }
    TField* symbol = NewFieldOfType(ftSymbol);
    symbol->Text = BuildSymbolInstruction(o.MarkText[0], o.MarkFont);
    AppendFormatCode(out, icMarkStart, symbol->Handle);
    AppendFormatCode(out, cpFont, FindRegFontHandle(o.MarkFont, typing[cpFont]));
    for (char16_t c : o.MarkText)
        out.AddWord(c);
    AppendFormatCode(out, icMarkEnd, symbol->Handle);
    AppendFormatCode(out, cpFont, typing[cpFont]);
}

// The note's paragraph at the start of its story, with the markers it holds.
void InsertStoryParagraph(TDoc& doc, int story, const TMemory& content)
{
    TPar* p = NewParagraph(&doc);
    p->Format = DefaultParFormat;
    p->Content.SetData(content.Data(), content.Length());
    p->ContentChanged();
    p->Normalize();
    auto* record = new TInsertStoryParsOperation(&doc, story);
    record->AddParagraph(p);
    ExecuteRecord(&doc, record);
}

void InsertNoteRoutine(TDoc& doc, const TInsertNote_Options& o)
{
    if (o.Story != 1 && o.Story != 2)
        return;
    TDocPos at = GetSelStartOrCaret(doc);
    if (HasSelection(doc)) {
        editops::TLease selection = editops::Lease(CloneCompoundFragment(SelectionOf(doc)));
        DeleteFragments(doc, selection.get(), at, 0, at);
        at = CaretOf(doc);
    }
    const int textStory = doc.StoryOfParagraph(at.Par);
    if (textStory == stFootnotes || textStory == stEndnotes)
        return;
    TCharFormat f;
    GetCharFormatAt(doc, at.Par, at.Offset, f);
    const TCharFormat& refFormat = o.Story == 1 ? o.FootnoteRefFormat : o.EndnoteRefFormat;

    TField* ref = NewFieldOfKind(mkNoteRef);
    TField* body = NewFieldOfKind(mkNoteBody);
    if (o.MarkText.empty())
        ref->Flags |= mfAutoNumber;
    ref->MarkText = o.MarkText;
    body->NoteKind = o.Story == 1 ? ntFootnote : ntEndnote;
    ref->Partner = body;
    body->Partner = ref;

    TMemory reference;
    AppendFormatCode(reference, icMarkStart, ref->Handle);
    AppendFormatChanges(reference, f, nullptr);
    AppendFormatChanges(reference, refFormat, &f);
    TCharFormat markFormat = f;
    OverrideCharProps(markFormat, refFormat);
    AppendMark(reference, o, markFormat);
    AppendFormatCode(reference, icMarkEnd, ref->Handle);
    AppendFormatChanges(reference, f, &markFormat);
    doc.PushFlagOn(dfNoteReorderSuspended);
    InsertText(doc, reference, at, 0, textStory, 0);
    doc.PopFlag();

    const int style = EnsureBuiltInStyle(doc, TextStyleOfNoteKind(body->NoteKind));
    TCharFormat g = DefaultCharFormat;
    if (auto* styles = static_cast<TStyleList*>(doc.StyleList); styles && style >= 0)
        ResolveStyleFormats(*styles->Style(style), &g, nullptr, rsListIndents);

    TField* mark = NewFieldOfKind(mkNoteMark);
    mark->MarkText = o.MarkText;
    TMemory note;
    AppendFormatCode(note, icMarkStart, body->Handle);
    AppendFormatCode(note, icMarkStart, mark->Handle);
    doc.CurCharFormat = g;
    AppendFormatChanges(note, g, nullptr);
    AppendMark(note, o, g);
    AppendFormatCode(note, icMarkEnd, mark->Handle);
    AppendFormatChanges(note, g, nullptr);
    note.AddWord(u' ');
    AppendFormatCode(note, icSpecial, scParMark);
    AppendFormatCode(note, icMarkEnd, body->Handle);
    const int story = StoryOfNoteKind(body->NoteKind);
    InsertStoryParagraph(doc, story, note);

    FieldIndexOf(doc);
    TDocRange range = GetFieldRange(doc, *body);
    FormatParagraphs(doc, nullptr, &range, DefaultParFormat);
    if (style >= 0)
        ApplyStyle(doc, nullptr, &range, nullptr, nullptr, true, style);
    const int32_t markLength = std::max<int32_t>(1, int32_t(o.MarkText.size()));
    TDocRange head{};
    SetDocRange(range.Start.Par, 0, range.Start.Par, markLength, head);
    FormatCharacters(doc, nullptr, &head, 0, refFormat);
    ReorderNotes(doc);
    FieldIndexOf(doc);
    SetPostActionCaret(doc, TDocPos{GetFieldRange(doc, *body).Start.Par, markLength + 1, 0, 0});
    ResetPostActionSelection(doc);
}

void ConvertNotesRoutine(TDoc& doc, const std::vector<TField*>& notes)
{
    std::vector<TField*> bodies;
    for (TField* n : notes) {
        TField* b = n && n->Kind == mkNoteRef ? n->Partner : n;
        if (b && b->Kind == mkNoteBody && std::find(bodies.begin(), bodies.end(), b) == bodies.end())
            bodies.push_back(b);
    }
    if (bodies.empty())
        return;
    for (auto it = bodies.rbegin(); it != bodies.rend(); ++it) {
        TField* body = *it;
        const uint8_t other = body->NoteKind == ntFootnote ? ntEndnote : ntFootnote;
        const int style = EnsureBuiltInStyle(doc, TextStyleOfNoteKind(other));
        FieldIndexOf(doc);
        TDocRange range = GetFieldRange(doc, *body);
        if (style >= 0)
            ApplyStyle(doc, nullptr, &range, nullptr, nullptr, true, style);
        FieldIndexOf(doc);
        range = GetFieldRange(doc, *body);
        const int from = StoryOfNoteKind(body->NoteKind), to = StoryOfNoteKind(other);
        const int32_t first = range.Start.Par;
        const int32_t count = std::max(range.End.Par, first) - first + 1;
        auto* move = new TMoveParsOperation(&doc, first, count, doc.StoryFirstParagraph(to));
        move->BetweenStories = 1;
        move->SourceStory = uint8_t(from);
        move->TargetStory = uint8_t(to);
        ExecuteRecord(&doc, move);
    }
    TList* list = NewList();
    for (TField* b : bodies)
        list->Add(b);
    ExecuteRecord(&doc, new TConvertNotesOperation(&doc, list));
    doc.SetFlag(dfFieldIndexStale, true);
    ReorderNotes(doc);
    FieldIndexOf(doc);
    SetPostActionCaret(doc, GetFieldRange(doc, *bodies.front()).Start);
    ResetPostActionSelection(doc);
}

} // namespace

void InsertNote(TDoc& doc, const TInsertNote_Options& options)
{
    EditingServices.SwitchSplitPaneForNote(doc);
    PerformOperation(&doc, TOpInsertNote{&options});
}

void ConvertNotes(TDoc& doc, const std::vector<TField*>& notes)
{
    std::unique_ptr<TList> list(NewList());
    for (TField* f : notes)
        list->Add(f);
    PerformOperation(&doc, TOpConvertNotes{list.get()});
}

std::vector<TField*> SelectedNoteBodies(TDoc& doc, int kinds)
{
    if (!(kinds & 3))
        return {};
    const TCompoundFragment& sel = SelectionOf(doc);
    // The caret alone: the note it stands in or beside, found as the object lists find it.
    if (IsCollapsedFragment(&sel))
        return SelectedObjectsOf(doc, kinds == 1 ? soFootnotes : kinds == 2 ? soEndnotes : soNotes);
    // A selection: the notes whose reference or body it touches, without gathering every other list.
    std::vector<TField*> out;
    const TList& index = FieldIndexOf(doc);
    for (int i = 0; i < index.Count(); ++i) {
        TField* f = index.Obj<TField>(i);
        TField* body = f->Kind == mkNoteRef ? f->Partner : f->Kind == mkNoteBody ? f : nullptr;
        if (!body || !body->Partner || !(kinds & (1 << body->NoteKind)) ||
            std::find(out.begin(), out.end(), body) != out.end())
            continue;
        for (int r = 0; r < sel.Count(); ++r) {
            TDocRange s = sel.GetRange(r);
            if (CompareDocPos(s.Start, s.End) > 0)
                std::swap(s.Start, s.End);
            const TDocRange& m = f->Range;
            if (CompareDocPos(m.Start, s.End) <= 0 && CompareDocPos(s.Start, m.End) <= 0) {
                out.push_back(body);
                break;
            }
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const TField* a, const TField* b) {
        return CompareDocPos(a->Partner->Range.Start, b->Partner->Range.Start) < 0;
    });
    return out;
}

void InsertNoteCommand(TDoc& doc, int32_t story)
{
    const TDocPos caret = CaretOf(doc);
    const int in = doc.StoryOfParagraph(caret.Par);
    if (in == stFootnotes || in == stEndnotes) {
        if (TField* body = FindMarkerOfKindAt(doc, caret, mkNoteBody); body && body->Partner) {
            FieldIndexOf(doc);
            const TDocRange r = GetFieldRange(doc, *body->Partner);
            MoveCaretTo(doc, r.Start.Par, r.Start.Offset, 0);
        }
        return;
    }
    TInsertNote_Options o;
    o.FootnoteRefFormat = doc.NoteMarkFormat[0];
    o.EndnoteRefFormat = doc.NoteMarkFormat[1];
    o.Story = story;
    InsertNote(doc, o);
}

namespace {

// After the note's own mark (a numbered one, or the reference's mark text)
// and the space behind it.
TDocPos NoteTextStart(TDoc& doc, TField& body)
{
    TDocPos at = GetFieldRange(doc, body).Start;
    const TPar& p = *doc.Par(at.Par);
    const std::u16string& markText = body.Partner->MarkText;
    if (TField* mark = FindMarkerOfKindAt(doc, at, mkNoteMark)) {
        at = GetFieldRange(doc, *mark).End;
    } else if (p.CharAt(at.Offset) == char16_t(scNoteRef)) {
        ++at.Offset;
    } else if (!markText.empty()) {
        int32_t i = 0;
        while (i < int32_t(markText.size()) && p.CharAt(at.Offset + i) == markText[size_t(i)])
            ++i;
        if (i == int32_t(markText.size()))
            at.Offset += i;
    }
    if (at.Offset < doc.GetParLength(at.Par) - 1 && doc.Par(at.Par)->CharAt(at.Offset) == u' ')
        ++at.Offset;
    return at;
}

// The caret alone at a place, scrolled into view.
void GoToNotePlace(TDoc& doc, const TDocPos& at)
{
    // Only the place: a range's page and line hints belong to the layout it was read in.
    MoveCaretWithSelection(doc, TDocPos{at.Par, at.Offset, 0, 0}, 1, 0);
    if (HasDocWindow(doc))
        ScrollToCaret(doc, smPlain);
}

// The references of the notes of a kind, in document order.
std::vector<TField*> NoteReferences(TDoc& doc, uint8_t kind)
{
    std::vector<TField*> out;
    const TList& index = FieldIndexOf(doc);
    for (int i = 0; i < index.Count(); ++i)
        if (TField* f = index.Obj<TField>(i); f->Kind == mkNoteRef && f->Partner && f->Partner->NoteKind == kind)
            out.push_back(f);
    return out;
}

} // namespace

bool SwitchNoteAndReference(TDoc& doc, int kinds)
{
    const std::vector<TField*> bodies = SelectedNoteBodies(doc, kinds);
    if (bodies.size() != 1 || !bodies.front()->Partner)
        return false;
    TField& body = *bodies.front();
    EditingServices.SwitchSplitPaneForNote(doc);
    FieldIndexOf(doc);
    const bool inNote = doc.StoryOfParagraph(CaretOf(doc).Par) == StoryOfNoteKind(body.NoteKind);
    GoToNotePlace(doc, inNote ? GetFieldRange(doc, *body.Partner).Start : NoteTextStart(doc, body));
    return true;
}

void SelectNoteParts(TDoc& doc, const std::vector<TField*>& bodies, bool references)
{
    std::vector<TField*> fields;
    for (TField* b : bodies)
        if (TField* f = references ? b->Partner : b)
            fields.push_back(f);
    SelectFieldList(doc, fields);
}

void DeleteNotes(TDoc& doc, const std::vector<TField*>& bodies)
{
    if (bodies.empty())
        return;
    SelectNoteParts(doc, bodies, true);
    editops::TLease references = editops::Lease(CloneCompoundFragment(SelectionOf(doc)));
    PerformOperation(&doc, TOpDeleteFragments{.Fragment = references.get(), .Flags = delForward});
}

void GoToNote(TDoc& doc, uint8_t kind)
{
    const TDocPos caret = CaretOf(doc);
    if (doc.StoryOfParagraph(caret.Par) == StoryOfNoteKind(kind)) {
        if (TField* body = FindMarkerOfKindAt(doc, caret, mkNoteBody); body && body->Partner)
            GoToNotePlace(doc, GetFieldRange(doc, *body->Partner).Start);
        return;
    }
    const std::vector<TField*> at = SelectedNoteBodies(doc, 1 << kind);
    TField* body = at.empty() ? nullptr : at.front();
    if (!body)
        for (TField* ref : NoteReferences(doc, kind))
            if (CompareDocPos(ref->Range.Start, caret) >= 0) {
                body = ref->Partner;
                break;
            }
    if (body)
        GoToNotePlace(doc, NoteTextStart(doc, *body));
}

void StepToNote(TDoc& doc, uint8_t kind, bool next)
{
    const std::vector<TField*> refs = NoteReferences(doc, kind);
    if (refs.empty())
        return;
    const TDocPos caret = CaretOf(doc);
    const int n = int(refs.size());
    if (doc.StoryOfParagraph(caret.Par) == StoryOfNoteKind(kind)) {
        TField* body = FindMarkerOfKindAt(doc, caret, mkNoteBody);
        int i = 0;
        while (i < n && refs[size_t(i)]->Partner != body)
            ++i;
        const int to = i == n ? (next ? 0 : n - 1) : std::clamp(i + (next ? 1 : -1), 0, n - 1);
        GoToNotePlace(doc, NoteTextStart(doc, *refs[size_t(to)]->Partner));
        return;
    }
    TField* target = nullptr;
    for (TField* ref : refs) {
        const int c = CompareDocPos(ref->Range.Start, caret);
        if (next && c > 0) {
            target = ref;
            break;
        }
        if (!next && c < 0)
            target = ref;
    }
    if (target)
        GoToNotePlace(doc, GetFieldRange(doc, *target).Start);
}

void RegisterNoteOperations()
{
    RegisterOperation(opInsertNote, {[](TDoc* doc, TOperationCall& call) {
                          if (const TInsertNote_Options* o = call.Args<TOpInsertNote>().Options)
                              InsertNoteRoutine(*doc, *o);
                      },
                      nullptr, nullptr});
    RegisterOperation(opConvertNotes, {[](TDoc* doc, TOperationCall& call) {
                          if (const TList* notes = call.Args<TOpConvertNotes>().Notes) {
                              std::vector<TField*> v;
                              for (int i = 0; i < notes->Count(); ++i)
                                  v.push_back(notes->Obj<TField>(i));
                              ConvertNotesRoutine(*doc, v);
                          }
                      },
                      nullptr, nullptr});
}
