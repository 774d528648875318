#include "dialogs/SectionsPanel.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "dialogs/Columns.h"
#include "dialogs/DialogHooks.h"
#include "dialogs/DialogRecall.h"
#include "dialogs/NoteOptions.h"
#include "dialogs/PageSettings.h"
#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/Sections.h"
#include "document/Undo.h"
#include "document/DocProps.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "editing/HeaderFooter.h"
#include "editing/Paste.h"
#include "editing/Sections.h"
#include "editing/SectionsApply.h"
#include "editing/StyleImport.h"
#include "foundation/Memory.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "layout/Box.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"

namespace {

constexpr uint8_t onFormatSections = 41;
constexpr int CursorToggle = 1, CursorLink = 20;
constexpr int PreviewQuestionNumber = 37;
constexpr uint8_t ContinuousBreak = 0;

struct TPanelState {
    const TDoc* Doc;
    int32_t Section; // handle, 0 for the caret's
    int32_t TopIndex;
};
std::vector<TPanelState>& States()
{
    static std::vector<TPanelState> states;
    return states;
}
TPanelState& StateOf(const TDoc& doc)
{
    for (TPanelState& s : States())
        if (s.Doc == &doc)
            return s;
    States().push_back({&doc, 0, 0});
    return States().back();
}
void ForgetDoc(TDoc& doc)
{
    std::erase_if(States(), [&](const TPanelState& s) { return s.Doc == &doc; });
}

bool IsHeaderSlot(int slot) { return slot == hfEvenHeader || slot == hfHeader || slot == hfFirstHeader; }
const char* SlotWord(int slot) { return IsHeaderSlot(slot) ? "header" : "footer"; }

std::string Printf(const char* format, const std::string& a, int n)
{
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += a;
            ++p;
        } else if (p[0] == '%' && p[1] == 'd') {
            out += std::to_string(n);
            ++p;
        } else if (p[0] == '%' && (p[1] == '0' || p[1] == '1') && p[2] == ':' && (p[3] == 's' || p[3] == 'd')) {
            out += p[3] == 's' ? a : std::to_string(n);
            p += 3;
        } else {
            out += *p;
        }
    }
    return out;
}

// Bit 0: footnote separators in all sections; bit 1: endnote separators.
uint8_t NoteSeparators(TDoc& doc)
{
    const TDocProps& p = DocPropsOf(doc);
    return uint8_t((p.FootnoteSeparator ? 1 : 0) | (p.EndnoteSeparator ? 2 : 0));
}

int SectionNumber(TDoc& doc, TSection* s) { return doc.Sections->IndexOf(s) + 1; }

TDocRange SectionRange(TDoc& doc, TSection* s)
{
    UpdateSectionRanges(doc);
    TDocRange r{};
    SetDocRange(s->FirstPar, 0, s->LastPar, doc.GetParLength(s->LastPar), r);
    return r;
}

// Runs a change as one "format sections" step; an empty step is dropped.
template <class F>
bool FormatSectionsStep(TDoc& doc, F change)
{
    TOperation* op = BeginOperation(&doc, onFormatSections);
    change();
    PopOperation(&doc);
    if (op->Count() == 0) {
        delete op;
        return false;
    }
    doc.PushFlagOn(dfKeepView);
    ApplyPostActions(&doc);
    doc.PopFlag();
    EndOperation(&doc, op);
    return true;
}

void ApplySectionPageSetup(TDoc& doc, TSection* s, const TPageSetup& setup)
{
    const TDocRange range = SectionRange(doc, s);
    FormatSectionsStep(doc, [&] { ChangePageSettings(doc, setup, range); });
}

void GoToHighlighted(TDoc& doc) { DialogHooks().RunCommand(cmGoToSection, &doc); }

// A layout switch of the section's page setup flipped.
void ToggleByte(TDoc& doc, TSection* s, uint8_t TPageSetup::*field)
{
    GoToHighlighted(doc);
    TPageSetup setup = s->PageSetup;
    setup.*field = setup.*field ? 0 : 1;
    ApplySectionPageSetup(doc, s, setup);
}

void PageDialog(TDoc& doc, TSection* s, int tab)
{
    GoToHighlighted(doc);
    DialogRecall.PageSettingsTab = tab;
    TPageSetup setup = s->PageSetup;
    int applyTo = atThisSection;
    if (ShowPageSettingsDialog(&doc, setup, applyTo, atThisSection))
        ApplySectionPageSetup(doc, s, setup);
}

void LineNumbersDialog(TDoc& doc, TSection* s)
{
    GoToHighlighted(doc);
    TPageSetup setup = s->PageSetup;
    if (ShowLineNumbersDialog(setup))
        ApplySectionPageSetup(doc, s, setup);
}

void NotesDialog(TDoc& doc, TSection* s, int kind)
{
    TNoteSettings foot = s->Footnotes, end = s->Endnotes;
    TInsertNote_Options options;
    options.FootnoteRefFormat = doc.NoteMarkFormat[0];
    options.EndnoteRefFormat = doc.NoteMarkFormat[1];
    options.Story = kind;
    int applyTo = atThisSection;
    if (ShowNoteOptionsDialog(&doc, foot, end, applyTo, false, true, options) != nrApply)
        return;
    UpdateSectionRanges(doc);
    const TDocPos caret = CaretOf(doc);
    if (caret.Par < s->FirstPar || caret.Par > s->LastPar || !IsCollapsedFragment(&SelectionRanges(doc))) {
        CancelSelection(doc, 0);
        MoveCaretTo(doc, TDocPos{s->FirstPar, 0, 0, 0}, 0);
    }
    ApplyNoteOptions(doc, atThisSection, foot, end, options);
}

void BreakMenu(TDoc& doc, TSection* s, bool before, POINT at)
{
    if (IsEditingHeaderFooter(doc))
        ToggleHeaderFooterMode(doc, nullptr, 0);
    UpdateSectionRanges(doc);
    const int32_t par = before ? s->FirstPar - 1 : s->LastPar;
    if (par < 0)
        return;
    CancelSelection(doc, 0);
    MoveCaretTo(doc, TDocPos{par, std::max(doc.GetParLength(par) - 1, 0), 0, 0}, 0);
    SetPanelHighlightedSection(doc, s);
    SectionPanelHooks().ShowBreakMenu(doc, at);
}

TField* SlotMarker(TSection* s, int slot)
{
    const int32_t h = s->HeadersFooters[slot];
    TField* f = h ? FieldOfHandle(h) : nullptr;
    return f && f->Kind == mkHeaderFooter ? f : nullptr;
}

// An empty story of one paragraph with its style, put first in the header
// and footer story; the marker is returned.
TField* NewHeaderFooterStory(TDoc& doc, int slot)
{
    const int style = std::max(EnsureBuiltInStyle(doc, IsHeaderSlot(slot) ? bsHeader : bsFooter), 0);
    TField* f = NewFieldOfKind(mkHeaderFooter);
    TPar* p = NewParagraph(&doc);
    p->Format = DefaultParFormat;
    SetParAttr(p->Format, ppStyle, style);
    p->AppendCode(icMarkStart, f->Handle);
    p->AppendCode(icSpecial, scParMark);
    p->AppendCode(icMarkEnd, f->Handle);
    p->Normalize();
    auto* record = new TInsertStoryParsOperation(&doc, stHeaders);
    record->Pars.push_back(p);
    record->Fields.push_back(f);
    doc.DetachedMarkers->Add(f);
    ExecuteRecord(&doc, record);
    RebuildFieldIndex(doc);
    return f;
}

// The same slot of the nearest earlier section that has one.
TField* PreviousSlotMarker(TDoc& doc, TSection* s, int slot)
{
    for (int i = doc.Sections->IndexOf(s) - 1; i >= 0; --i)
        if (TField* f = SlotMarker(doc.Sections.At(i), slot))
            return f;
    return nullptr;
}

void CreateStory(TDoc& doc, TSection* s, int slot, bool own)
{
    // The content to copy, as RTF, taken before anything changes.
    TMemory rtf;
    if (own)
        if (TField* prev = PreviousSlotMarker(doc, s, slot)) {
            FieldIndexOf(doc);
            TDocRange r = GetFieldRange(doc, *prev);
            if (!SaveRangeAsRtf(doc, r, rtf))
                rtf.Clear();
        }
    TField* marker = NewHeaderFooterStory(doc, slot);
    if (rtf.Length() > 0) {
        FieldIndexOf(doc);
        const TDocRange r = GetFieldRange(doc, *marker);
        CaretOf(doc) = r.Start;
        SelectionRanges(doc).SetSingleRange(r.Start.Par, r.Start.Offset, r.Start.Par, r.Start.Offset);
        TPasteData data;
        data.Source = psStream;
        data.Data = &rtf;
        Paste(doc, data);
    }
    // The first section keeps a story in every slot.
    TSection* first = doc.Sections.At(0);
    if (first != s && std::count_if(std::begin(first->HeadersFooters), std::end(first->HeadersFooters),
                                    [](int32_t h) { return h && FieldOfHandle(h); }) < HeaderFooterCount) {
        int32_t slots[HeaderFooterCount];
        for (int k = 0; k < HeaderFooterCount; ++k) {
            TField* f = SlotMarker(first, k);
            slots[k] = f ? f->Handle : NewHeaderFooterStory(doc, k)->Handle;
        }
        SetSectionHeaders(doc, first, slots);
    }
    int32_t slots[HeaderFooterCount];
    std::copy(std::begin(s->HeadersFooters), std::end(s->HeadersFooters), slots);
    slots[slot] = marker->Handle;
    if (first == s)
        for (int k = 0; k < HeaderFooterCount; ++k)
            if (k != slot && !SlotMarker(s, k))
                slots[k] = NewHeaderFooterStory(doc, k)->Handle;
    SetSectionHeaders(doc, s, slots);
}

} // namespace

TSectionPanelHooks& SectionPanelHooks()
{
    static TSectionPanelHooks hooks;
    return hooks;
}

std::u16string SectionLinkHint(int id)
{
    std::string s;
    switch (id) {
    case slBreakBefore:
    case slBreakAfter: s = "Click to change break type"; break;
    case slColumns: s = "Click to change column settings of highlighted section"; break;
    case slPaperFormat: s = "Click to change paper format of highlighted section"; break;
    case slMargins: s = "Click to change page margins of highlighted section"; break;
    case slPageNumbering: s = "Click to change page numbering options of highlighted section"; break;
    case slLineNumbers: s = "Click to change line numbering options of highlighted section"; break;
    case slFootnotes:
    case slEndnotes: s = "Click to change the footnote/endnote options"; break;
    default:
        if (id >= slHeaderFooterFirst && id <= slHeaderFooterLast) {
            static const char* const hints[4] = {
                "Click to create %s for highlighted section", "Click to view %s",
                "Click to create own %s for highlighted section", "Click to delete %s"};
            const int slot = (id - slHeaderFooterFirst) / 4, action = (id - slHeaderFooterFirst) % 4;
            s = Printf(hints[action], SlotWord(slot), 0);
        } else if (id >= slSectionFirst) {
            s = Printf("Click to highlight Section %d", "", id - 45);
        }
    }
    return zrv::platform::Utf8ToUtf16(s);
}

int SectionLinkCursor(int id)
{
    const bool toggle = (id >= slGroupFirst && id <= slGroupLast) || (id >= slMirrorMargins && id <= slEndnoteSeparators) ||
                        id == slDifferentFirstPage || id == slOddEvenPages;
    return toggle ? CursorToggle : CursorLink;
}

TSection* PanelHighlightedSection(TDoc& doc)
{
    EnsureDefaultSection(doc);
    if (TSection* s = SectionOfHandle(StateOf(doc).Section); s && doc.Sections->IndexOf(s) >= 0)
        return s;
    UpdateSectionRanges(doc);
    return SectionOfParagraph(doc, CaretOf(doc).Par);
}

TSection* PanelChosenSection(TDoc& doc)
{
    TSection* s = SectionOfHandle(StateOf(doc).Section);
    return s && doc.Sections->IndexOf(s) >= 0 ? s : nullptr;
}

void SetPanelHighlightedSection(TDoc& doc, TSection* section)
{
    StateOf(doc).Section = section ? section->Handle : 0;
    DialogHooks().InvalidateCommandStates();
}

int32_t PanelTopIndex(TDoc& doc) { return StateOf(doc).TopIndex; }
void SetPanelTopIndex(TDoc& doc, int32_t index) { StateOf(doc).TopIndex = index; }

uint8_t SectionGroupsExpanded()
{
    TGeneralOptions* g = LiveOptions().General;
    return g ? uint8_t(g->CBCats[0] & 0x7F) : 0x7F;
}

void SetSectionGroupsExpanded(uint8_t bits)
{
    if (TGeneralOptions* g = LiveOptions().General)
        g->CBCats[0] = uint8_t((g->CBCats[0] & 0x80) | (bits & 0x7F));
}

bool SectionLinkClick(TDoc& doc, int id, POINT at)
{
    if (id < 0)
        return false;
    if (id <= slGroupLast) {
        SetSectionGroupsExpanded(uint8_t(SectionGroupsExpanded() ^ (1u << id)));
        return true;
    }
    if (id >= slSectionFirst) {
        UpdateSectionRanges(doc);
        const int index = id - slSectionFirst;
        if (index >= doc.Sections->Count())
            return false;
        SetPanelHighlightedSection(doc, doc.Sections.At(index));
        return true;
    }
    TSection* s = PanelHighlightedSection(doc);
    if (!s)
        return false;
    switch (id) {
    case slBreakBefore: BreakMenu(doc, s, true, at); break;
    case slBreakAfter: BreakMenu(doc, s, false, at); break;
    case slColumns: {
        GoToHighlighted(doc);
        ShowColumnsDialog(doc, atThisSection);
        break;
    }
    case slPaperFormat: PageDialog(doc, s, ptPageFormat); break;
    case slMargins: PageDialog(doc, s, ptMargins); break;
    case slMirrorMargins: ToggleByte(doc, s, &TPageSetup::MirrorMargins); break;
    case slSuppressEndnotes: ToggleByte(doc, s, &TPageSetup::SuppressEndnotes); break;
    case slFootnoteSeparators: SetNoteSeparator(doc, uint8_t(NoteSeparators(doc) ^ 1)); break;
    case slEndnoteSeparators: SetNoteSeparator(doc, uint8_t(NoteSeparators(doc) ^ 2)); break;
    case slPageNumbering:
        GoToHighlighted(doc);
        DialogHooks().RunCommand(cmPageNumberingFormat, &doc);
        break;
    case slLineNumbers: LineNumbersDialog(doc, s); break;
    case slDifferentFirstPage: ToggleByte(doc, s, &TPageSetup::DifferentFirstPage); break;
    case slOddEvenPages: ToggleByte(doc, s, &TPageSetup::OddEvenPages); break;
    case slFootnotes: NotesDialog(doc, s, 1); break;
    case slEndnotes: NotesDialog(doc, s, 2); break;
    default:
        if (id < slHeaderFooterFirst || id > slHeaderFooterLast)
            return false;
        SectionHeaderFooterAction(doc, s, (id - slHeaderFooterFirst) / 4, (id - slHeaderFooterFirst) % 4);
    }
    return true;
}

void SectionHeaderFooterAction(TDoc& doc, TSection* s, int slot, int action)
{
    if (!s || slot < 0 || slot >= HeaderFooterCount)
        return;
    const int number = SectionNumber(doc, s);
    const std::string word = SlotWord(slot);
    if (action == hfaCreate) {
        if ((slot == hfFirstHeader || slot == hfFirstFooter) && !s->PageSetup.DifferentFirstPage) {
            const std::string text = Printf(
                "You need to activate \"Different header and footer on the first page of Section %d\" before a "
                "First Page %s can be created.\r\rWould you like Scrivora to activate this option for you?",
                word, number);
            if (AskMessageBox(text, mkConfirmation, mbYes | mbNo) != mrYes)
                return;
            ToggleByte(doc, s, &TPageSetup::DifferentFirstPage);
        } else if ((slot == hfEvenHeader || slot == hfEvenFooter) && !s->PageSetup.OddEvenPages) {
            if (AskMessageBox("You need to activate \"All the document sections have different headers/footers on "
                              "odd and even pages\" before specific headers or footers can be created for odd or "
                              "even pages.\r\rWould you like Scrivora to activate this option for you?",
                              mkConfirmation, mbYes | mbNo) != mrYes)
                return;
            ToggleByte(doc, s, &TPageSetup::OddEvenPages);
        }
    }
    if (IsEditingHeaderFooter(doc)) {
        if (action == hfaView && ViewOf(doc).EditedHeaderFooter && ViewOf(doc).EditedHeaderFooter == SlotMarker(s, slot)) {
            ScrollToHeaderFooter(doc);
            return;
        }
        ToggleHeaderFooterMode(doc, nullptr, 0);
    }
    const uint32_t before = GetLastOperationId(&doc);
    const int stepsBefore = HistoryCount(&doc);
    if (action == hfaDelete) {
        TField* marker = SlotMarker(s, slot);
        if (!marker)
            return;
        FormatSectionsStep(doc, [&] {
            FieldIndexOf(doc);
            const TDocRange r = GetFieldRange(doc, *marker);
            DeleteFragments(doc, nullptr, r.Start, 0, r.End);
            int32_t slots[HeaderFooterCount];
            std::copy(std::begin(s->HeadersFooters), std::end(s->HeadersFooters), slots);
            slots[slot] = 0;
            SetSectionHeaders(doc, s, slots);
        });
        return;
    }
    if ((action == hfaCreate || action == hfaCreateOwn) && !SlotMarker(s, slot)) {
        UpdateSectionRanges(doc);
        FormatSectionsStep(doc, [&] { CreateStory(doc, s, slot, action == hfaCreateOwn); });
    }
    TField* marker = SlotMarker(s, slot);
    const bool created = GetLastOperationId(&doc) != before;
    const int32_t page = marker ? PageShowing(doc, marker) : -1;
    if (page >= 0) {
        ToggleHeaderFooterMode(doc, marker, page);
        SectionPanelHooks().FocusDocView(doc);
        return;
    }
    if (action == hfaCreate || action == hfaCreateOwn) {
        if (created && HistoryCount(&doc) > stepsBefore) {
            UndoStep(&doc, true);
            ClearRedoPart(&doc);
        }
        ShowInformation(Printf("This %s cannot be created because currently no page of the required type belongs "
                               "to Section %d.\rPlease create the required page type for Section %1:d, and try again.",
                               word, number));
        return;
    }
    if (action != hfaView)
        return;
    const std::string text =
        Printf("Currently, none of the document pages use this %s. Accordingly, it cannot be viewed or edited in the "
               "document window.\r\rTo view or edit this %0:s in the document window, please create the appropriate "
               "pages for Section %d, and try again. You might also need to adjust the settings at the bottom of the "
               "\"Section properties\" box.",
               word, number);
    if (!marker || StoryIsEmpty(doc, marker)) {
        ShowInformation(text);
        return;
    }
    const int index = doc.Sections->IndexOf(s);
    const bool continuous = index > 0 && (doc.Sections.At(index - 1)->Format.BreakKind & 0xFF) == ContinuousBreak;
    if (continuous || AskOptionalMessage(text + Printf("\r\rWould you like to preview the contents of this %s in a "
                                                       "separate window?",
                                                       word, number),
                                         mkConfirmation, PreviewQuestionNumber) == mrYes)
        SectionPanelHooks().PreviewSection(doc, s);
}

bool StoryIsEmpty(TDoc& doc, TField* marker)
{
    FieldIndexOf(doc);
    const TDocRange r = GetFieldRange(doc, *marker);
    for (const auto [p, from, to] : ParPartsOf(doc, r))
        for (int32_t i = std::max(from, 0); i < to; ++i)
            if (doc.Par(p)->CharAt(i) >= u' ')
                return false;
    return true;
}

int32_t PageShowing(TDoc& doc, TField* marker)
{
    PaginateAll(doc);
    const int32_t n = PageCount(doc);
    for (int32_t i = 0; i < n; ++i)
        if (TPage* page = PageAt(doc, i))
            if (page->HeaderField == marker || page->FooterField == marker)
                return i;
    return -1;
}

void InstallSectionPanel()
{
    DocEvents.Closing.Subscribe(ForgetDoc);
}
