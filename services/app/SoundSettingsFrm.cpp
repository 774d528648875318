#include "services/app/SoundSettingsFrm.h"

#include <algorithm>

#include "foundation/ListRows.h"
#include "foundation/DialogWatch.h"
#include "foundation/Folders.h"
#include "foundation/IdTables.h"
#include "foundation/MsgIntf.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Shell.h"
#include "foundation/Units.h"
#include "platform/SysMetrics.h"
#include "platform/Unicode.h"
#include "platform/vcl/Dialogs.h"
#include "services/app/SoundEvents.h"
#include "services/app/Sounds.h"

using zrv::platform::Utf16ToUtf8;
using namespace std::string_literals;


namespace {

constexpr int SoundsHelpTopic = 23000;
constexpr int VisibleRows = 9;

int SmallSpacing()
{
    return 2 * GetSystemMetrics(SM_CXEDGE);
}

TEdit* NewReadOnlyEdit(TComponent* owner, TWinControl* parent)
{
    auto* e = new TEdit(owner);
    e->SetParent(parent);
    e->SetReadOnly(true);
    e->SetColor(clBtnFace);
    return e;
}

std::u16string FileNamePart(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Runs one of the two open dialogs; true with the chosen file in file.
bool ChooseFile(const std::u16string& title, const std::u16string& filter, const std::u16string& folder,
                std::u16string& file)
{
    TFileDialogRecord r;
    r.Title = title;
    r.Filter = filter;
    r.File = file;
    r.InitialDir = folder;
    r.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (!zrv::platform::GetOpenFileNameW(r) || r.File.empty())
        return false;
    file = r.File;
    return true;
}

} // namespace

TSoundSettingsForm::TSoundSettingsForm(TComponent* AOwner) : TFormatDlgForm(AOwner, u"Sounds", SoundsHelpTopic)
{
    // Offers the standard scheme when it is not in the user folder yet.
    DownloadStandardScheme(false);
    Saved.Assign(SoundSettings());

    SchemeEdt = NewReadOnlyEdit(this, this);
    TLabel* schemeLbl = NewLabel(this, u"Sound sche&me:", SchemeEdt);
    BrowseBtn = NewButton(this, u"&Browse...");
    BrowseBtn->OnClick = [this](TObject*) { BrowseBtnClick(); };
    RmvBtn = NewButton(this, u"&Remove");
    RmvBtn->OnClick = [this](TObject*) { RmvBtnClick(); };

    EventsGrp = NewGroup(this, u"Events");
    EventLstBx = new TListBox(this);
    EventLstBx->SetParent(EventsGrp);
    // Created after the list, so that it shows above the list's first row.
    TWBox = NewList(EventsGrp, 0, {u"Typewriter 1"});
    TWBox->OnChange = [this](TObject*) {
        if (!Refreshing)
            TWBoxClick();
    };
    EventLstBx->ItemHeight = TWBox->Height() + SmallSpacing();
    EventLstBx->OnDrawItem = [this](int i, HDC dc, const RECT& r, UINT state) { DrawRow(i, dc, r, state); };
    EventLstBx->OnChange = [this](TObject*) {
        if (!Refreshing)
            Refresh();
    };
    EventLstBx->OnDblClick = [this](TObject*) { PlayBtnClick(); };
    EventLstBx->OnViewChanged = [this](TObject*) { PlaceTWBox(); };

    CustSndEdt = NewReadOnlyEdit(this, EventsGrp);
    TLabel* custLbl = NewLabel(EventsGrp, u"Custom sound:");
    CustSndBrowseBtn = NewButton(EventsGrp, u"Br&owse...");
    CustSndBrowseBtn->OnClick = [this](TObject*) { CustSndBrowseBtnClick(); };
    CustSndClearBtn = NewButton(EventsGrp, u"C&lear");
    CustSndClearBtn->OnClick = [this](TObject*) { CustSndClearBtnClick(); };
    PlayBtn = NewButton(EventsGrp, u"&Play");
    PlayBtn->OnClick = [this](TObject*) { PlayBtnClick(); };
    EnableChkBx = NewCheck(EventsGrp, u"&Enabled", 0, false);
    EnableChkBx->OnClick = [this](TObject* s) {
        if (!Refreshing)
            EnableControlClick(s);
    };
    EnableAllBtn = NewButton(EventsGrp, u"Enable &All");
    EnableAllBtn->OnClick = [this](TObject* s) { EnableControlClick(s); };
    DisableAllBtn = NewButton(EventsGrp, u"Di&sable All");
    DisableAllBtn->OnClick = [this](TObject* s) { EnableControlClick(s); };

    // The events of the name table, Keystroke first.
    std::vector<std::pair<int32_t, std::u16string>> rows;
    ForEachIdText(
        LoadIdTable("EVENTNAMES", "EVENTNAMES"),
        [](int32_t id, std::string_view text, void* context) {
            static_cast<std::vector<std::pair<int32_t, std::u16string>>*>(context)->emplace_back(id,
                                                                                                IdTextToUtf16(text));
        },
        &rows);
    std::stable_partition(rows.begin(), rows.end(), [](const auto& r) { return r.first == seKeystroke; });
    std::vector<std::u16string> texts;
    for (const auto& [id, text] : rows) {
        EventIds.push_back(id);
        texts.push_back(text);
    }
    EventLstBx->SetItems(texts);

    TLayoutGrid inner(ScaleByUIFont(6), ScaleByUIFont(8));
    // Room for the group's caption.
    inner.AddSpace(0, 0, 0, ScaleByUIFont(8));
    inner.Add(EventLstBx, 1, 0, 1, 4, ScaleByUIFont(360), EventLstBx->ItemHeight * VisibleRows + 4);
    inner.Add(custLbl, 2, 0, 1, 4);
    inner.Add(CustSndEdt, 3, 0, 1, 2);
    inner.Add(CustSndBrowseBtn, 3, 2, 1, 1, 0, 0, false);
    inner.Add(CustSndClearBtn, 3, 3, 1, 1, 0, 0, false);
    inner.Add(PlayBtn, 4, 0, 1, 1, 0, 0, false);
    inner.Add(EnableChkBx, 4, 1);
    inner.Add(EnableAllBtn, 4, 2, 1, 1, 0, 0, false);
    inner.Add(DisableAllBtn, 4, 3, 1, 1, 0, 0, false);
    const SIZE group = FitGroup(EventsGrp, inner);

    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(schemeLbl, 0, 0, 1, 3);
    grid.Add(SchemeEdt, 1, 0);
    grid.Add(BrowseBtn, 1, 1, 1, 1, 0, 0, false);
    grid.Add(RmvBtn, 1, 2, 1, 1, 0, 0, false);
    grid.Add(EventsGrp, 2, 0, 1, 3, group.cx, group.cy);
    PlaceContent(grid);

    EventLstBx->SetItemIndex(0);
    Refresh();
}

TSoundSettingsForm::~TSoundSettingsForm() = default;

int32_t TSoundSettingsForm::SelectedEvent() const
{
    const int i = EventLstBx->ItemIndex();
    return i >= 0 && size_t(i) < EventIds.size() ? EventIds[size_t(i)] : 0;
}

bool TSoundSettingsForm::SchemeHasSample(int32_t id) const
{
    TSoundManager* m = GetSoundManager();
    if (!m || !m->Loaded || !m->Scheme)
        return false;
    return m->Scheme->HasEvent(id) || (id == seKeystroke && m->Scheme->SetCount > 0);
}

void TSoundSettingsForm::Refresh()
{
    Refreshing = true;
    TSoundManager* m = GetSoundManager();
    if (m)
        m->LoadScheme();
    const TSoundSettings& s = SoundSettings();
    const bool scheme = m && m->Scheme && m->Scheme->Plugin;
    SchemeEdt->SetText(scheme ? FileNamePart(s.SchemeFile) : u"(None)");
    RmvBtn->SetEnabled(scheme);
    EventLstBx->Invalidate();
    FillTypewriterBox(TWBox);
    TWBox->SetEnabled(TWBox->Count() > 1);
    const int32_t id = SelectedEvent();
    const std::u16string own = s.GetOverride(id);
    CustSndEdt->SetText(own);
    CustSndEdt->SetEnabled(!own.empty());
    CustSndClearBtn->SetEnabled(!own.empty());
    PlayBtn->SetEnabled(!own.empty() || SchemeHasSample(id));
    EnableChkBx->SetChecked(!s.IsDisabled(id));
    PlaceTWBox();
    Refreshing = false;
}

int TSoundSettingsForm::RowGlyph(int row) const
{
    TSoundManager* m = GetSoundManager();
    if (!m || !m->Loaded || row < 0 || size_t(row) >= EventIds.size())
        return -1;
    const int32_t id = EventIds[size_t(row)];
    const TSoundSettings& s = SoundSettings();
    const bool enabled = !s.IsDisabled(id);
    int state;
    if (!s.GetOverride(id).empty())
        state = enabled ? 3 : 4;
    else if (SchemeHasSample(id))
        state = enabled ? 1 : 2;
    else if (!enabled)
        state = 0;
    else
        return -1;
    return 5 + state;
}

void TSoundSettingsForm::DrawRow(int index, HDC dc, const RECT& r, UINT state)
{
    const bool selected = state & ODS_SELECTED;
    const COLORREF back = ColorToRGB(selected ? clHighlight : clWindow);
    FillListRowBack(dc, r, selected);
    if (index < 0 || index >= EventLstBx->Count())
        return;
    const int glyph = RowGlyph(index);
    if (glyph >= 0)
        if (TBitmap* g = GetSharedGlyph(glyph, back)) {
            const int y = r.top + (r.bottom - r.top - g->Height()) / 2;
            BitBlt(dc, r.left + SmallSpacing(), y, g->Width(), g->Height(), g->Canvas()->Handle(), 0, 0, SRCCOPY);
            delete g;
        }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(selected ? clHighlightText : clWindowText));
    RECT t{r.left + ScaleByUIFont(24), r.top, r.right, r.bottom};
    const std::u16string& text = EventLstBx->Items()[size_t(index)];
    DrawTextW(dc, text.c_str(), int(text.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TSoundSettingsForm::PlaceTWBox()
{
    if (EventLstBx->TopIndex() != 0) {
        TWBox->SetVisible(false);
        return;
    }
    const RECT row = EventLstBx->ItemRect(0);
    const int border = GetSystemMetrics(SM_CXEDGE);
    const int width = TWBox->Width();
    const int left = EventLstBx->Left() + EventLstBx->Width() - 2 * border - width -
                     (EventLstBx->Count() > VisibleRows ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    const int top = EventLstBx->Top() + border + row.top + (row.bottom - row.top - TWBox->Height()) / 2;
    TWBox->SetBounds(left, top, width, TWBox->Height());
    TWBox->SetVisible(true);
}

void TSoundSettingsForm::TWBoxClick()
{
    SoundSettings().TW = TWBox->ItemIndex() + 1;
    PlayBtnClick();
}

void TSoundSettingsForm::BrowseBtnClick()
{
    std::u16string file = SoundSettings().SchemeFile;
    if (!ChooseFile(u"Choose Sound Scheme", u"Sound Schemes (*.ssn)\0*.ssn\0All Files (*.*)\0*.*\0\0"s,
                    GetProgramFolder(pfUserFolder), file))
        return;
    SoundSettings().SchemeFile = file;
    Refresh();
}

void TSoundSettingsForm::RmvBtnClick()
{
    SoundSettings().SchemeFile.clear();
    Refresh();
}

void TSoundSettingsForm::CustSndBrowseBtnClick()
{
    const int32_t id = SelectedEvent();
    std::u16string file = SoundSettings().GetOverride(id);
    const size_t slash = file.find_last_of(u'/');
    if (!ChooseFile(u"Choose Sound File", u"Sound Files (*.wav)\0*.wav\0All Files (*.*)\0*.*\0\0"s,
                    slash == std::u16string::npos ? std::u16string() : file.substr(0, slash), file))
        return;
    SoundSettings().SetOverride(id, file);
    Refresh();
}

void TSoundSettingsForm::CustSndClearBtnClick()
{
    SoundSettings().RemoveOverride(SelectedEvent());
    Refresh();
}

void TSoundSettingsForm::PlayBtnClick()
{
    TSoundManager* m = GetSoundManager();
    if (!PlayBtn->Enabled() || !m)
        return;
    TSoundSettings& s = SoundSettings();
    const int32_t id = SelectedEvent();
    const std::u16string own = s.GetOverride(id);
    if (!own.empty()) {
        if (!FileExists(own))
            AskMessageBox("Cannot open file \"" + Utf16ToUtf8(own) + "\".", mkWarning, mbOK);
        else if (!m->Play(own, nullptr, 0, 0))
            AskMessageBox("Unable to play sound.", mkWarning, mbOK);
        return;
    }
    // A disabled event plays here too.
    const std::vector<int32_t> disabled = s.DisabledEvents;
    s.DisabledEvents.clear();
    m->TypedChar = 'A';
    const bool played = m->PlayEvent(id);
    s.DisabledEvents = disabled;
    if (!played)
        AskMessageBox("Unable to play sound.", mkWarning, mbOK);
}

void TSoundSettingsForm::EnableControlClick(TObject* sender)
{
    TSoundSettings& s = SoundSettings();
    if (sender == EnableChkBx) {
        const int32_t id = SelectedEvent();
        if (EnableChkBx->Checked())
            std::erase(s.DisabledEvents, id);
        else if (!s.IsDisabled(id))
            s.DisabledEvents.push_back(id);
    } else {
        s.DisabledEvents.clear();
        if (sender == DisableAllBtn)
            s.DisabledEvents = EventIds;
    }
    Refresh();
}

void TSoundSettingsForm::Restore()
{
    SoundSettings().Assign(Saved);
    if (TSoundManager* m = GetSoundManager())
        m->LoadScheme();
}

void ShowSoundSettingsDialog()
{
    TSoundSettingsForm f(nullptr);
    if (ShowDialog(f) != mrOk)
        f.Restore();
}
