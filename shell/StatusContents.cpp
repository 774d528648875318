// The status bar's panel texts and the time-sliced counts behind them.
#include <algorithm>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Statistics.h"
#include "editing/Editing.h"
#include "foundation/CharClasses.h"
#include "foundation/Lists.h"
#include "foundation/NameTables.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "platform/Format.h"
#include "platform/Unicode.h"
#include "foundation/EntryPoints.h"
#include "platform/Timer.h"
#include "proofing/SpellBackground.h"
#include "shell/DocDisp.h"
#include "shell/InstancesPanel.h"
#include "shell/ShellServices.h"
#include "shell/StatusBar.h"
#include "shell/UiCommands.h"

namespace {

// The text story: the header or footer being edited, else the main text.
void TextStory(TDoc& doc, int32_t& first, int32_t& last)
{
    const int story = ViewOf(doc).EditedHeaderFooter ? stHeaders : stMain;
    first = doc.StoryFirstParagraph(story);
    last = std::min(doc.StoryLastParagraph(story), doc.ParCount() - 1);
}

void CacheParagraph(TDoc& doc, int32_t p)
{
    TPar* par = doc.Par(p);
    const TTextCounts c = CountParagraphPart(doc, p, 0, par->Length);
    par->CachedCounts[0] = c.CharsNoSpaces;
    par->CachedCounts[1] = c.CharsWithSpaces;
    par->CachedCounts[2] = c.Words;
    par->CountsCached = true;
}

TTextCounts Cached(const TPar& par) { return TTextCounts{par.CachedCounts[0], par.CachedCounts[1], par.CachedCounts[2]}; }

void Add(TTextCounts& a, const TTextCounts& b)
{
    a.CharsNoSpaces += b.CharsNoSpaces;
    a.CharsWithSpaces += b.CharsWithSpaces;
    a.Words += b.Words;
}

TLine* LineOfCaret(TDoc& doc, int32_t& index)
{
    index = 0;
    if (doc.Caret.Par < 0 || doc.Caret.Par >= doc.ParCount())
        return nullptr;
    TPar* par = doc.Par(doc.Caret.Par);
    if (!par->Lines || par->Lines->Count() == 0)
        return nullptr;
    const int32_t n = par->Lines->Count();
    // At a wrap the same offset ends one line and starts the next: the caret's line hint says where it shows.
    if (const int32_t hint = doc.Caret.LineHint; hint >= 0 && hint < n) {
        TLine* l = par->Lines->Obj<TLine>(hint);
        if (doc.Caret.Offset >= l->First && doc.Caret.Offset <= l->First + l->Count) {
            index = hint;
            return l;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        TLine* l = par->Lines->Obj<TLine>(i);
        if (doc.Caret.Offset < l->First + l->Count || i == n - 1) {
            index = i;
            return l;
        }
    }
    return nullptr;
}

const TPage* PageOfLine(const TLine* l) { return l && l->Box ? l->Box->Page : nullptr; }

std::u16string LanguageName(int32_t id)
{
    for (const TLocaleNameRec& r : LocaleNameTable)
        if (r.Id == id)
            return zrv::platform::Utf8ToUtf16(r.Name);
    return Format(u"%d", {id});
}

std::u16string PageCountText(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    int32_t count = std::max(v.RecordedPageCount, PageCount(doc));
    if (v.BackgroundLimitReached || (!v.PaginatedToEnd && count > 1000))
        return Format(u"%d+", {std::max<int32_t>(count, 1000)});
    return Format(u"%d", {std::max<int32_t>(count, 1)});
}

}

bool StatisticsPass(TDoc& doc, uint32_t sliceMs, bool* counted)
{
    if (counted)
        *counted = false;
    int32_t first = 0, last = 0;
    TextStory(doc, first, last);
    const uint32_t start = GetTicks();
    for (int32_t p = last; p >= first; --p) {
        if (doc.Par(p)->CountsCached)
            continue;
        if (uint32_t(GetTicks() - start) >= sliceMs)
            return false;
        CacheParagraph(doc, p);
        if (counted)
            *counted = true;
    }
    return true;
}

bool DocumentCounts(TDoc& doc, TTextCounts& out)
{
    out = TTextCounts{};
    int32_t first = 0, last = 0;
    TextStory(doc, first, last);
    for (int32_t p = first; p <= last; ++p)
        if (!doc.Par(p)->CountsCached)
            return false;
    if (!HasSelection(doc)) {
        for (int32_t p = first; p <= last; ++p)
            Add(out, Cached(*doc.Par(p)));
        return true;
    }
    const TCompoundFragment& sel = SelectionOf(doc);
    for (int i = 0; i < sel.Count(); ++i) {
        const TDocRange& r = sel.GetRange(i);
        for (const auto [p, from, to] : ParPartsOf(doc, r)) {
            if (from == 0 && to >= doc.GetParLength(p) && doc.Par(p)->CountsCached)
                Add(out, Cached(*doc.Par(p)));
            else
                Add(out, CountParagraphPart(doc, p, from, to));
        }
    }
    return true;
}

void UpdateStatusContents()
{
    TStatusBar* bar = GetStatusBar();
    if (!bar)
        return;
    const bool shown = IsStatusBarShown();
    if (!shown) {
        for (TStatusPanel& panel : bar->Panels)
            panel.Text.clear();
        bar->SetVisible(false);
        return;
    }
    TDoc* doc = GetActiveDoc();
    TDocDispatcher* d = GetDocDispatcher();
    if (doc) {
        if (doc->ViewKind != bar->ViewMode) {
            bar->PressedZoomPart = bar->HotZoomPart = zpNone;
            bar->ViewMode = doc->ViewKind;
        }
        bar->Zoom = doc->Zoom;
        bar->Modified = doc->Modified;
        bar->Overwrite = EditingServices.Overtype();
        const bool restored = doc->RestoredCopy;
        bar->IconStates = uint8_t((doc->HasSafeCopy && !doc->Modified ? 1 : 0) | (restored ? 2 : 0) |
                                  (doc->FileFormat == dfmtCod ? 4 : 0));
    }
    // Counts: the active document, or the sum of the documents selected in the bar.
    TTextCounts counts;
    bool countsKnown = false;
    int64_t fileSize = 0;
    if (doc) {
        const bool several = d && d->SelectedDocs.size() >= 2 && !HasSelection(*doc);
        if (several) {
            countsKnown = true;
            for (TDoc* s : d->SelectedDocs) {
                TTextCounts c;
                if (!DocumentCounts(*s, c))
                    countsKnown = false;
                Add(counts, c);
            }
        } else {
            countsKnown = DocumentCounts(*doc, counts);
        }
        const std::vector<TDoc*> sized = several ? d->SelectedDocs : std::vector<TDoc*>{doc};
        for (TDoc* s : sized)
            if (!s->FileName.empty() && !s->RestoredCopy &&
                !s->Flag(dfNewNeverSaved))
                fileSize += DocumentFileSize(*s);
    }
    for (int i = StatusPanelCount - 1; i >= 0; --i) {
        if (!bar->PanelEnabled(i))
            continue;
        std::u16string text;
        if (doc) {
            switch (i) {
            case spCaretPage: {
                const int32_t sections = SectionCountOf(*doc);
                int32_t section = 1;
                if (doc->Sections && doc->Caret.Par < doc->ParCount())
                    if (TSection* s = SectionOfParagraph(*doc, doc->Caret.Par))
                        section = std::max(1, doc->Sections->IndexOf(s) + 1);
                if (doc->ViewKind == 0) {
                    const int32_t page = std::max(ViewOf(*doc).CaretPage, doc->Caret.PageIndex) + 1;
                    text = Format(u"Page %d/%s   Sec %d/%d", {std::max(page, 1), PageCountText(*doc), section, sections});
                } else {
                    text = Format(u"Sec %d/%d", {section, sections});
                }
                break;
            }
            case spCaretLine: {
                int32_t index = 0;
                TLine* line = LineOfCaret(*doc, index);
                const int32_t column = line ? doc->Caret.Offset - line->First + 1 : doc->Caret.Offset + 1;
                if (doc->ViewKind == 0) {
                    int32_t lineOnPage = index + 1;
                    int32_t at = 0;
                    if (line && line->Box) {
                        const TPage* page = PageOfLine(line);
                        // A line's top is in twips within its box's margins; the boxes' twips place it on the page.
                        at = line->Box->LocalToAncestorTwips(TIntPoint{0, line->Box->Margins.Top + line->Top}, page).Y;
                        for (int32_t p = doc->Caret.Par - 1; p >= 0 && page; --p) {
                            const TPar* par = doc->Par(p);
                            if (!par->Lines || par->Lines->Count() == 0)
                                break;
                            int32_t same = 0;
                            for (int32_t k = 0; k < par->Lines->Count(); ++k)
                                if (PageOfLine(par->Lines->Obj<TLine>(k)) == page)
                                    ++same;
                            lineOnPage += same;
                            if (same < par->Lines->Count())
                                break;
                        }
                    }
                    text = Format(u"At %s  Line %d  Col %d", {FormatTwipsInUnit(std::max(at, 0)), lineOnPage, column});
                } else {
                    const int32_t lineNo = index + 1 + LinesBeforePar(*doc, doc->Caret.Par);
                    text = Format(u"Line %d   Col %d", {lineNo, column});
                }
                break;
            }
            case spModified: text = doc->Modified ? u"Modified" : u""; break;
            case spInsertMode: text = bar->Overwrite ? u"Ovr" : u"Ins"; break;
            case spSpellCheck: {
                const uint8_t state = SpellStatusShown(*doc);
                const uint8_t frame = state == bsRunning ? uint8_t(SpellStateOf(*doc).AnimationFrame % 4) : 0;
                if (state != bar->SpellState || frame != bar->SpellFrame) {
                    bar->SpellState = state;
                    bar->SpellFrame = frame;
                    bar->RequestRepaint();
                }
                break;
            }
            case spLanguage: {
                // The typing format follows every caret move; the caret format only edits.
                const int32_t language = doc->CurCharFormat[cpLanguage];
                if (language > 0)
                    text = LanguageName(language);
                break;
            }
            case spCharsNoSpaces:
                text = countsKnown ? Format(u"Chars: %s", {Grouped(counts.CharsNoSpaces)}) : bar->Panels[i].Text;
                break;
            case spCharsWithSpaces:
                text = countsKnown ? Format(u"Chars: %s", {Grouped(counts.CharsWithSpaces)}) : bar->Panels[i].Text;
                break;
            case spWords: text = countsKnown ? Format(u"Words: %s", {Grouped(counts.Words)}) : bar->Panels[i].Text; break;
            case spFileSize: text = Format(u"%s bytes", {Grouped(fileSize)}); break;
            case spWritingTime: {
                const int64_t seconds = int64_t(DocPropsOf(*doc).EditingTime / 1000.0);
                text = Format(u"%.2d:%.2d:%.2d", {int32_t(seconds / 3600), int32_t(seconds / 60 % 60), int32_t(seconds % 60)});
                break;
            }
            case spWritingSpeed: {
                const TDocProps& props = DocPropsOf(*doc);
                if (props.EditingTime >= 15000)
                    text = Format(u"%d chars/min", {int32_t(double(props.TypedChars) * 60000.0 / props.EditingTime)});
                break;
            }
            case spWritingTarget: {
                const TDocProps& props = DocPropsOf(*doc);
                bar->TargetAmount = props.WritingTarget[1];
                if (bar->TargetAmount > 0 && countsKnown) {
                    const int32_t kind = props.WritingTarget[0];
                    const int32_t total = kind == 0 ? counts.CharsNoSpaces : kind == 1 ? counts.CharsWithSpaces : counts.Words;
                    bar->TargetProgress = total - props.WritingTarget[2];
                    text = Format(kind == 2 ? u"   %d of %d words   " : u"   %d of %d chars   ",
                                  {bar->TargetProgress, bar->TargetAmount});
                }
                break;
            }
            case spZoom: text = Format(u"%d%%", {doc->Zoom}); break;
            default: break;
            }
        }
        bar->SetPanelText(i, text);
    }
    bar->SetVisible(true);
    bar->ArrangePanels();
    bar->RequestRepaint();
    FitStatusContextPanel();
}
