#include "dialogs/TocDialog.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "dialogs/ChooseBookmark.h"
#include "dialogs/DialogHooks.h"
#include "dialogs/Preview.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/TabStops.h"
#include "editing/Editing.h"
#include "editing/StyleImport.h"
#include "editing/StylesLists.h"
#include "formats/native/DocIO.h"
#include "foundation/ListRows.h"
#include "foundation/DialogWatch.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "layout/Paginate.h"
#include "layout/PaintBox.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"
#include "platform/vcl/Forms.h"


namespace {

constexpr int TocHelpTopic = 8200;
constexpr int TocEntriesHelpTopic = 8210;
constexpr int PreviewMargin = 7;

bool HasSwitch(std::u16string_view instruction, std::u16string_view name)
{
    for (const std::u16string& a : SplitFieldInstruction(instruction))
        if (a == name)
            return true;
    return false;
}

// A template examined once per modification time: whether it has "TOC 1".
struct TTemplateInfo {
    std::filesystem::file_time_type Time{};
    bool Listed = false;
};
std::map<std::u16string, TTemplateInfo>& TemplateCache()
{
    static std::map<std::u16string, TTemplateInfo> cache;
    return cache;
}

std::u16string FileNameOf(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

TDoc* OpenTemplate(const std::u16string& relative)
{
    return DocIOHooks.OpenTemplate(relative);
}

void FreeTemplate(TDoc* doc)
{
    if (doc)
        DocIOHooks.FreeDocUnlessOpen(doc);
}

TStyleList* StylesOf(TDoc& doc) { return static_cast<TStyleList*>(doc.StyleList); }

} // namespace

TTOC_Options TocOptionsFromInstruction(std::u16string_view instruction)
{
    TTOC_Options o;
    ParseTocInstruction(instruction, o);
    o.UseOutlineLevels = HasSwitch(instruction, u"\\u") ? 1 : 0;
    return o;
}

TTocRequest ProgramTocOptions()
{
    TTocRequest r;
    const TGeneralOptions* g = LiveOptions().General;
    r.Options = TocOptionsFromInstruction(g ? g->TOC : TOptionsHolder::DefaultTocInstruction());
    if (g)
        r.Template = g->TocTempl;
    return r;
}

void StoreProgramTocOptions(const TTocRequest& request)
{
    TGeneralOptions* g = LiveOptions().General;
    if (!g)
        return;
    TTOC_Options o = request.Options;
    o.SeparatorGiven = o.SeparatorGiven && !o.Separator.empty();
    if (o.RightAlign > 3)
        o.RightAlign = 0;
    g->TOC = BuildTocInstruction(o);
    g->TocTempl = request.Template;
}

void ApplyTemplateTocLayout(const TStyleList& styles, TTOC_Options& o)
{
    bool withoutStops = false, withStops = false;
    int leader = -1;
    for (int level = 0; level < 9; ++level) {
        const int index = styles.FindBuiltIn(bsToc1 + level);
        if (index < 0)
            continue;
        TParFormat f{};
        ResolveStyleFormats(*styles.Style(index), nullptr, &f, 0);
        const int32_t ti = GetParAttr(f, ppTabs);
        const TTabTable* tabs =
            ti > 0 && ti != int32_t(0x8000) && ti < TabManager().Count() ? TabManager().Table(ti) : nullptr;
        if (!tabs || tabs->Count() == 0) {
            withoutStops = true;
            continue;
        }
        withStops = true;
        const int own = TabLeader(tabs->Stop(tabs->Count() - 1));
        if (leader < 0)
            leader = own;
        else if (own != leader) {
            leader = MixedTocLeader;
            break;
        }
    }
    o.RightAlignGiven = withoutStops ? 0 : 1;
    if (withStops)
        o.RightAlign = uint8_t(leader);
}

std::vector<std::u16string> TocFormatTemplates()
{
    std::vector<std::u16string> out;
    const std::u16string folder = DialogHooks().TemplatesFolder();
    for (const std::u16string& path : DialogHooks().ListTemplates()) {
        const std::u16string relative = path.rfind(folder, 0) == 0 ? path.substr(folder.size()) : path;
        std::error_code ec;
        const auto time = std::filesystem::last_write_time(zrv::platform::Utf16ToUtf8(path), ec);
        TTemplateInfo& info = TemplateCache()[path];
        if (info.Time != time || time == std::filesystem::file_time_type{}) {
            info.Time = time;
            info.Listed = false;
            if (TDoc* doc = OpenTemplate(relative)) {
                info.Listed = StylesOf(*doc) && StylesOf(*doc)->FindBuiltIn(bsToc1) >= 0;
                FreeTemplate(doc);
            }
        }
        if (info.Listed)
            out.push_back(relative);
    }
    return out;
}

void ForgetTocTemplateCache() { TemplateCache().clear(); }

// ---- Table Of Contents -----------------------------------------------------------------------

TTOCForm::TTOCForm(TComponent* AOwner, TDoc& doc, const TTocRequest& options)
    : TFormatDlgForm(AOwner, u"Table Of Contents", TocHelpTopic), Work(options), FDoc(doc)
{
    if (Work.Options.Separator.empty())
        Work.Options.Separator = DefaultTocTitle;
    NewScrolledPreview(PreviewBox, PreviewImg, PreviewBar, [this] { PaintPreview(); });
    TGroupBox* group = NewGroup(this, u"Options");
    ShowTitleChkBx = NewCheck(group, u"Show titl&e:", 0, false);
    TitleEdt = new TEdit(this);
    TitleEdt->SetParent(group);
    EntrBtn = NewButton(group, u"Entr&ies...");
    PageNumChkBx = NewCheck(group, u"Show page &numbers", 0, false);
    RightAlignChkBx = NewCheck(group, u"&Right align page numbers", 0, false);
    LeaderCmbBx = NewList(group, 0, {u"(none)", u".......", u"-------", u"____"});
    FTemplates = TocFormatTemplates();
    std::vector<std::u16string> formats{u"This document"};
    for (const std::u16string& t : FTemplates)
        formats.push_back(FileNameOf(t));
    FormatCmbBx = NewList(group, 0, formats);

    TLayoutGrid inner(ScaleByUIFont(6));
    inner.Add(ShowTitleChkBx, 0, 0);
    inner.Add(TitleEdt, 1, 0, 1, 1, ScaleByUIFont(200));
    inner.Add(EntrBtn, 2, 0);
    inner.Add(PageNumChkBx, 3, 0);
    inner.Add(RightAlignChkBx, 4, 0);
    AddLabelledAbove(inner, u"&Tab leader:", LeaderCmbBx, 5, 0);
    AddLabelledAbove(inner, u"Use &formats from:", FormatCmbBx, 7, 0);
    const SIZE wants = inner.SizeHint();
    const int pad = ScaleByUIFont(8);

    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(NewLabel(this, u"Preview:"), 0, 0);
    grid.Add(PreviewBox, 1, 0, 1, 1, ScaleByUIFont(260), wants.cy + 3 * pad);
    grid.Add(group, 0, 1, 2, 1, wants.cx + 2 * pad, wants.cy + 3 * pad + ScaleByUIFont(20));
    PlaceContent(grid);
    inner.Apply(RECT{pad, 2 * pad, group->Width() - pad, group->Height() - pad});
    const int bar = ScaleByUIFont(16);
    PreviewImg->SetBounds(2, 2, PreviewBox->Width() - bar - 4, PreviewBox->Height() - 4);
    PreviewBar->SetBounds(PreviewBox->Width() - bar - 2, 2, bar, PreviewBox->Height() - 4);

    // A remembered template that is no longer listed is let go.
    if (!Work.Template.empty() && std::find(FTemplates.begin(), FTemplates.end(), Work.Template) == FTemplates.end())
        Work.Template.clear();
    for (TControl* c : std::initializer_list<TControl*>{ShowTitleChkBx, EntrBtn, PageNumChkBx, RightAlignChkBx})
        c->OnClick = [this](TObject* s) { ControlChange(s); };
    TitleEdt->OnChange = [this](TObject* s) { ControlChange(s); };
    LeaderCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };
    FormatCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };
    UpdateControls();
    SetActiveControl(ShowTitleChkBx);
}

TTOCForm::~TTOCForm()
{
    FreeTemplate(FTemplateDoc);
    if (FPreview)
        DeleteObject(FPreview);
}

void TTOCForm::UpdateControls()
{
    Refreshing = true;
    const TTOC_Options& o = Work.Options;
    ShowTitleChkBx->SetChecked(o.SeparatorGiven);
    if (TitleEdt->Text() != o.Separator)
        TitleEdt->SetText(o.Separator);
    TitleEdt->SetEnabled(o.SeparatorGiven);
    PageNumChkBx->SetChecked(o.PageNumbers);
    RightAlignChkBx->SetChecked(o.RightAlignGiven);
    RightAlignChkBx->SetEnabled(o.PageNumbers);
    LeaderCmbBx->SetItemIndex(o.RightAlign <= 3 ? o.RightAlign : -1);
    LeaderCmbBx->SetEnabled(o.PageNumbers && o.RightAlignGiven);
    const auto it = std::find(FTemplates.begin(), FTemplates.end(), Work.Template);
    FormatCmbBx->SetItemIndex(it == FTemplates.end() ? 0 : int(it - FTemplates.begin()) + 1);
    Refreshing = false;
    UpdatePreview();
}

void TTOCForm::ControlChange(TObject* sender)
{
    if (Refreshing)
        return;
    TTOC_Options& o = Work.Options;
    if (sender == ShowTitleChkBx) {
        o.SeparatorGiven = ShowTitleChkBx->Checked() ? 1 : 0;
        if (o.Separator.empty())
            o.Separator = DefaultTocTitle;
    } else if (sender == TitleEdt) {
        o.Separator = TitleEdt->Text();
    } else if (sender == EntrBtn) {
        if (TStyleList* styles = StylesOf(FDoc))
            ShowTocEntriesDialog(FDoc, o, *styles);
    } else if (sender == PageNumChkBx) {
        o.PageNumbers = PageNumChkBx->Checked() ? 1 : 0;
    } else if (sender == RightAlignChkBx) {
        o.RightAlignGiven = RightAlignChkBx->Checked() ? 1 : 0;
    } else if (sender == LeaderCmbBx && LeaderCmbBx->ItemIndex() >= 0) {
        o.RightAlign = uint8_t(LeaderCmbBx->ItemIndex());
    } else if (sender == FormatCmbBx) {
        const int i = FormatCmbBx->ItemIndex();
        if (i <= 0) {
            Work.Template.clear();
        } else if (size_t(i) <= FTemplates.size()) {
            Work.Template = FTemplates[size_t(i) - 1];
            if (FTemplateName != Work.Template) {
                FreeTemplate(FTemplateDoc);
                FTemplateDoc = OpenTemplate(Work.Template);
                FTemplateName = Work.Template;
            }
            if (FTemplateDoc && StylesOf(*FTemplateDoc))
                ApplyTemplateTocLayout(*StylesOf(*FTemplateDoc), o);
        }
    }
    Work.LeaderFromParagraphs = o.RightAlign == MixedTocLeader ? 1 : 0;
    UpdateControls();
}

void TTOCForm::UpdatePreview()
{
    if (FPreview) {
        DeleteObject(FPreview);
        FPreview = nullptr;
    }
    const int width = std::max(PreviewImg->Width() - 14, 40);
    const int32_t twips = MulDiv(width, 1440, Screen->PixelsPerInch());
    TDoc* doc = NewPreviewDocument(twips, 31680);
    // The table's page numbers come in a chained step, which only a document
    // that records its steps runs.
    doc->RecordsUndo = 1;
    if (TStyleList* own = StylesOf(FDoc); own && StylesOf(*doc))
        StylesOf(*doc)->Assign(*own);
    const TTOC_Options& o = Work.Options;
    std::vector<std::pair<std::u16string, int32_t>> samples; // text, style
    if (!o.Styles.empty() && StylesOf(*doc)) {
        TList levels;
        if (StylesOf(*doc)->ParseTocStyleLevels(o.Styles, levels))
            for (int level = 1; level <= 9; ++level) {
                std::u16string text;
                int32_t first = -1;
                for (int s = 0; s < levels.Count(); ++s)
                    if (levels.Int(s) == level) {
                        text += (text.empty() ? u"" : u", ") + StylesOf(*doc)->Style(s)->Name;
                        if (first < 0)
                            first = s;
                    }
                if (first >= 0)
                    samples.emplace_back(text, first);
            }
    } else {
        for (int level = 1; level <= std::clamp<int>(o.MaxLevel, 1, 9); ++level) {
            const int s = EnsureBuiltInStyle(*doc, bsHeading1 + level - 1);
            if (s >= 0)
                samples.emplace_back(StylesOf(*doc)->Style(s)->Name, s);
        }
    }
    std::u16string text;
    for (const auto& s : samples)
        text += s.first + u"\r";
    TypePreviewText(*doc, text);
    for (size_t i = 0; i < samples.size() && int32_t(i) < doc->ParCount(); ++i)
        ApplyStyleToParagraph(*doc, int32_t(i), samples[i].second);
    TDocRange all{};
    const int32_t last = doc->StoryLastParagraph(stMain);
    SetDocRange(0, 0, last, doc->GetParLength(last), all);
    PerformOperation(doc, TOpResetToStyleFormat{.Range = &all});
    // Each sample heading starts a page of its own.
    TParFormat breakBefore;
    SetParFormatUndefined(breakBefore);
    SetParAttr(breakBefore, ppPageBreakBefore, 1);
    TDocRange headings{};
    SetDocRange(0, 0, std::max<int32_t>(int32_t(samples.size()) - 1, 0), 0, headings);
    if (!samples.empty())
        PerformOperation(doc, TOpFormatParagraphs{.Range = &headings, .Format = &breakBefore});
    CancelSelection(*doc, 0);
    MoveCaretTo(*doc, DocPosAt(0, 0), 0);
    TTocRequest request = Work;
    request.Options.Bookmark.clear();
    request.Options.SeparatorGiven = request.Options.SeparatorGiven && !request.Options.Separator.empty();
    BuildTableOfContents(*doc, request);
    FPreview = RenderChangedPreview(*doc);
    delete doc;
    FitScrolledPreview(PreviewImg, PreviewBar, FPreview, PreviewMargin);
}

void TTOCForm::PaintPreview() { PaintScrolledPreview(PreviewImg, PreviewBar, FPreview, PreviewMargin); }

bool ShowTocDialog(TDoc& doc, TTocRequest& options)
{
    std::unique_ptr<TTOCForm> f(new TTOCForm(nullptr, doc, options));
    if (ShowDialog(*f) != mrOk)
        return false;
    options = f->Work;
    return true;
}

// ---- Entries Of Table Of Contents ----------------------------------------------------------------

TTOCEntryForm::TTOCEntryForm(TComponent* AOwner, TDoc& doc, const TTOC_Options& options, const TStyleList& styles)
    : TFormatDlgForm(AOwner, u"Entries Of Table Of Contents", TocEntriesHelpTopic), Result(options), FDoc(doc)
{
    // The styles by name, those with an outline level first; the TOC styles left out.
    std::vector<std::pair<std::u16string, int>> outline, others;
    for (int i = 0; i < styles.Count(); ++i) {
        const TStyle& s = *styles.Style(i);
        if ((s.BuiltInId >= bsToc1 && s.BuiltInId < bsToc1 + 9) || s.BuiltInId == bsTocTitle)
            continue;
        const int32_t level = IsParAttrUndefined(s.ParFormat, ppOutlineLevel) ? -1 : GetParAttr(s.ParFormat, ppOutlineLevel);
        (level >= 0 && level <= 8 ? outline : others).emplace_back(s.Name, i);
    }
    std::sort(outline.begin(), outline.end());
    std::sort(others.begin(), others.end());
    std::vector<int> styleIndex;
    for (const auto* part : {&outline, &others})
        for (const auto& [name, index] : *part) {
            StyleNames.push_back(name);
            OutlineStyle.push_back(part == &outline);
            styleIndex.push_back(index);
        }
    Levels.assign(StyleNames.size(), 0);
    const bool custom = !options.Styles.empty();
    if (custom) {
        TList levels;
        if (styles.ParseTocStyleLevels(options.Styles, levels))
            for (size_t k = 0; k < styleIndex.size(); ++k)
                if (styleIndex[k] < levels.Count())
                    Levels[k] = int(levels.Int(styleIndex[k]));
    }

    OutlStyleRadBtn = NewRadio(this, u"outline &styles (Heading 1, Heading 2, etc)");
    std::vector<std::u16string> nine;
    for (int i = 1; i <= 9; ++i)
        nine.push_back(Format(u"%d", {i}));
    CollectLevCmbBx = NewList(this, 0, nine);
    DirChkBx = NewCheck(this, u"include &direct outline levels", 0, false);
    CustomRadBtn = NewRadio(this, u"c&ustom styles:");
    StyleLstBx = new TListBox(this);
    StyleLstBx->SetParent(this);
    BookmarkCmbBx = new TComboBox(this);
    BookmarkCmbBx->SetParent(this);
    std::vector<std::u16string> bookmarks;
    for (const TBookmarkName& b : GetBookmarkNames(doc))
        bookmarks.push_back(b.Name);
    BookmarkCmbBx->SetItems(bookmarks);
    BookmarkCmbBx->SetText(options.Bookmark);

    // A level box beside every whole row; the rows as high as a box and its spacing.
    std::vector<std::u16string> levelItems{u""};
    levelItems.insert(levelItems.end(), nine.begin(), nine.end());
    auto* probe = NewList(this, 0, levelItems);
    const int boxHeight = std::max(probe->Height(), ScaleByUIFont(20));
    const int rowHeight = boxHeight + ScaleByUIFont(4);
    StyleLstBx->ItemHeight = rowHeight;
    StyleLstBx->OnDrawItem = [this](int i, HDC dc, const RECT& r, UINT state) { DrawRow(i, dc, r, state); };
    StyleLstBx->SetItems(StyleNames);
    const int listHeight = ScaleByUIFont(200);
    const int rows = std::clamp(listHeight / rowHeight, 1, std::max<int>(1, int(StyleNames.size())));
    LevelBoxes.push_back(probe);
    while (int(LevelBoxes.size()) < rows)
        LevelBoxes.push_back(NewList(this, 0, levelItems));

    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(NewLabel(this, u"Compose table of contents from:"), 0, 0, 1, 3);
    grid.Add(OutlStyleRadBtn, 1, 0, 1, 3);
    AddLabelled(grid, u"&Collect levels:", CollectLevCmbBx, 2, 0, 1, 1, ScaleByUIFont(50));
    grid.Add(DirChkBx, 3, 0, 1, 3);
    grid.Add(CustomRadBtn, 4, 0);
    grid.Add(NewLabel(this, u"TOC level:"), 4, 2);
    grid.Add(StyleLstBx, 5, 0, 1, 2, ScaleByUIFont(220), listHeight);
    grid.AddSpace(5, 2, ScaleByUIFont(50), listHeight);
    grid.AddSpace(6, 0, 1, ScaleByUIFont(20));
    grid.Add(NewLabel(this, u"Collect entries from fragment marked by &bookmark:", BookmarkCmbBx), 7, 0, 1, 3);
    grid.Add(BookmarkCmbBx, 8, 0, 1, 3);
    PlaceContent(grid);
    for (size_t k = 0; k < LevelBoxes.size(); ++k) {
        LevelBoxes[k]->SetBounds(StyleLstBx->Left() + StyleLstBx->Width() + ScaleByUIFont(6),
                                 StyleLstBx->Top() + 2 + int(k) * rowHeight, ScaleByUIFont(50), boxHeight);
        LevelBoxes[k]->OnChange = [this](TObject* s) { ControlChange(s); };
    }

    Refreshing = true;
    (custom ? CustomRadBtn : OutlStyleRadBtn)->SetChecked(true);
    CollectLevCmbBx->SetItemIndex(custom ? 2 : std::clamp<int>(options.MaxLevel, 1, 9) - 1);
    DirChkBx->SetChecked(custom || options.UseOutlineLevels);
    Refreshing = false;
    OutlStyleRadBtn->OnClick = [this](TObject* s) { ControlChange(s); };
    CustomRadBtn->OnClick = [this](TObject* s) { ControlChange(s); };
    ControlChange(nullptr);
    SetActiveControl(custom ? static_cast<TWinControl*>(StyleLstBx) : OutlStyleRadBtn);
}

int TTOCEntryForm::TopRow() const
{
    if (StyleLstBx->Count() == 0 || StyleLstBx->ItemHeight <= 0)
        return 0;
    const RECT first = StyleLstBx->ItemRect(0);
    return std::max(0, -first.top / StyleLstBx->ItemHeight);
}

void TTOCEntryForm::DrawRow(int index, HDC dc, const RECT& r, UINT state)
{
    const bool selected = state & ODS_SELECTED;
    FillListRowBack(dc, r, selected);
    if (index < 0 || size_t(index) >= StyleNames.size())
        return;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(selected ? clHighlightText : clWindowText));
    HFONT bold = nullptr;
    HGDIOBJ old = nullptr;
    if (OutlineStyle[size_t(index)]) {
        LOGFONTW lf{};
        GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        bold = CreateFontIndirectW(&lf);
        old = SelectObject(dc, bold);
    }
    RECT t{r.left + ScaleByUIFont(3), r.top, r.right, r.bottom};
    const std::u16string& name = StyleNames[size_t(index)];
    DrawTextW(dc, name.c_str(), int(name.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (bold) {
        SelectObject(dc, old);
        DeleteObject(bold);
    }
    if (TopRow() != FLaidOutTop)
        ControlChange(StyleLstBx);
}

void TTOCEntryForm::ControlChange(TObject* sender)
{
    if (Refreshing)
        return;
    const int top = TopRow();
    // A changed box stores its level for the style in its row.
    for (size_t k = 0; k < LevelBoxes.size(); ++k)
        if (sender == LevelBoxes[k] && FLaidOutTop + int(k) < int(Levels.size()))
            Levels[size_t(FLaidOutTop + int(k))] = std::max(0, LevelBoxes[k]->ItemIndex());
    Refreshing = true;
    const bool outline = OutlStyleRadBtn->Checked();
    CollectLevCmbBx->SetEnabled(outline);
    DirChkBx->SetEnabled(outline);
    StyleLstBx->SetEnabled(!outline);
    FLaidOutTop = top;
    for (size_t k = 0; k < LevelBoxes.size(); ++k) {
        const size_t row = size_t(top) + k;
        LevelBoxes[k]->SetVisible(row < Levels.size());
        LevelBoxes[k]->SetEnabled(!outline);
        if (row < Levels.size())
            LevelBoxes[k]->SetItemIndex(Levels[row]);
    }
    Refreshing = false;
}

void TTOCEntryForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    if (CustomRadBtn->Checked() && std::all_of(Levels.begin(), Levels.end(), [](int l) { return l == 0; })) {
        ShowInformation("Please specify TOC levels for custom styles.");
        if (!LevelBoxes.empty() && LevelBoxes[0]->CanFocus())
            LevelBoxes[0]->SetFocus();
        ModalResult = mrNone;
        return;
    }
    if (!CheckTypedBookmark(FDoc, BookmarkCmbBx)) {
        ModalResult = mrNone;
        return;
    }
    const std::u16string bookmark = Trim(BookmarkCmbBx->Text());
    if (OutlStyleRadBtn->Checked()) {
        Result.MaxLevel = uint8_t(std::max(0, CollectLevCmbBx->ItemIndex()) + 1);
        Result.UseOutlineLevels = DirChkBx->Checked() ? 1 : 0;
        Result.Styles.clear();
    } else {
        Result.UseOutlineLevels = 0;
        Result.Styles.clear();
        for (int level = 1; level <= 9; ++level)
            for (size_t k = 0; k < Levels.size(); ++k)
                if (Levels[k] == level)
                    Result.Styles += (Result.Styles.empty() ? u"" : u",") + StyleNames[k] + u"," +
                                     Format(u"%d", {level});
    }
    Result.Bookmark = bookmark;
}

bool ShowTocEntriesDialog(TDoc& doc, TTOC_Options& options, const TStyleList& styles)
{
    std::unique_ptr<TTOCEntryForm> f(new TTOCEntryForm(nullptr, doc, options, styles));
    if (ShowDialog(*f) != mrOk)
        return false;
    options = f->Result;
    return true;
}
