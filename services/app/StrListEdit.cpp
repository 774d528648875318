#include "services/app/StrListEdit.h"

#include <algorithm>

#include "foundation/CommonDialogs.h"
#include "foundation/DialogWatch.h"
#include "foundation/Folders.h"
#include "foundation/ListRows.h"
#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/TextLines.h"
#include "foundation/Units.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/LocaleInfo.h"
#include "platform/Unicode.h"

namespace {

int Compare(std::u16string_view a, std::u16string_view b) { return CompareNoCase(GetUserDefaultLangID(), a, b); }

bool StartsWithNoCase(const std::u16string& s, const std::u16string& prefix)
{
    return s.size() >= prefix.size() && Compare(std::u16string_view(s).substr(0, prefix.size()), prefix) == 0;
}

} // namespace

bool ReadTextLines(const std::u16string& path, std::vector<std::u16string>& lines)
{
    TMemory m;
    if (!m.LoadFromFileOrEmpty(path))
        return false;
    const auto* b = m.Data();
    const size_t n = size_t(m.Length());
    std::u16string text;
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        const bool big = b[0] == 0xFE;
        for (size_t i = 2; i + 1 < n; i += 2)
            text += char16_t(big ? (b[i] << 8 | b[i + 1]) : (b[i + 1] << 8 | b[i]));
    } else {
        const size_t skip = n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
        text = zrv::platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(b) + skip, n - skip));
    }
    lines = TextLines(text);
    return true;
}

TStrLstEditForm::TStrLstEditForm(TComponent* AOwner, const std::vector<std::u16string>& items,
                                 const std::vector<std::u16string>* predefined, const std::u16string& caption,
                                 const std::u16string& mainLabel, int helpTopic, bool showLoadSave)
    : TFormatDlgForm(AOwner, caption, helpTopic), Items(items), PredefinedMode(predefined != nullptr)
{
    if (predefined)
        Predefined = *predefined;
    std::stable_sort(Items.begin(), Items.end(), [](const auto& a, const auto& b) { return Compare(a, b) < 0; });

    StrEdt = new TEdit(this);
    StrEdt->SetParent(this);
    PredefCmbBx = NewList(this, 0, Predefined);
    StrLstBx = new TListBox(this);
    StrLstBx->SetParent(this);
    MainLbl = NewLabel(this, mainLabel, PredefinedMode ? static_cast<TWinControl*>(PredefCmbBx) : StrEdt);
    AddBtn = NewButton(this, u"&Add");
    DelBtn = NewButton(this, u"&Delete");
    DelAllBtn = NewButton(this, u"D&elete All");
    LoadBtn = NewButton(this, u"Load From File...");
    SaveBtn = NewButton(this, u"Save To File...");

    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(MainLbl, 0, 0);
    TLayoutGrid* top = grid.AddGrid(1, 0, 1, 1, 0);
    top->Add(StrEdt, 0, 0, 1, 1, ScaleByUIFont(200));
    top->Add(PredefCmbBx, 0, 1, 1, 1, ScaleByUIFont(200));
    grid.Add(AddBtn, 1, 1);
    grid.Add(StrLstBx, 2, 0, 5, 1, ScaleByUIFont(200), ScaleByUIFont(150));
    grid.Add(DelBtn, 2, 1);
    grid.Add(DelAllBtn, 3, 1);
    grid.Add(LoadBtn, 4, 1);
    grid.Add(SaveBtn, 5, 1);
    // The buttons are as wide as the widest caption needs.
    grid.SetColumnMinimumWidth(1, ScaleByUIFont(84));
    grid.SetRowStretch(6, 1);
    PlaceContent(grid);
    // The combo stands where the edit stands.
    PredefCmbBx->SetBounds(StrEdt->Left(), StrEdt->Top(), StrEdt->Width(), PredefCmbBx->Height());
    StrEdt->SetVisible(!PredefinedMode);
    PredefCmbBx->SetVisible(PredefinedMode);
    LoadBtn->SetVisible(showLoadSave);
    SaveBtn->SetVisible(showLoadSave);

    StrEdt->OnChange = [this](TObject*) {
        if (!FUpdating)
            UpdateControls();
    };
    // Arrow and page keys in the edit move through the list.
    StrEdt->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        const int page = std::max(1, StrLstBx->Height() / std::max(1, ScaleByUIFont(16)) - 1);
        int i;
        if (!ListRowAfterKey(key, StrLstBx->ItemIndex(), StrLstBx->Count(), page, i))
            return;
        // With no row chosen, any of the keys starts at the first.
        if (StrLstBx->ItemIndex() < 0)
            i = 0;
        if (StrLstBx->Count() > 0) {
            StrLstBx->SetItemIndex(i);
            ListClick();
        }
        key = 0;
    };
    PredefCmbBx->OnChange = [this](TObject*) {
        if (!FUpdating)
            UpdateControls();
    };
    StrLstBx->OnChange = [this](TObject*) { ListClick(); };
    AddBtn->OnClick = [this](TObject*) { AddBtnClick(); };
    DelBtn->OnClick = [this](TObject*) { DelBtnClick(); };
    DelAllBtn->OnClick = [this](TObject*) { DelAllBtnClick(); };
    LoadBtn->OnClick = [this](TObject*) {
        std::u16string path;
        if (ChooseFileToOpen("Load From File", "Plain text (*.txt)|*.txt|All files (*.*)|*.*", path))
            LoadFromFile(path);
    };
    SaveBtn->OnClick = [this](TObject*) {
        std::u16string path;
        if (ChooseFileToSave("Save To File", "Plain text (*.txt)|*.txt", ProposedFileName(), path) && !SaveToFile(path))
            AskFileAccessError(path, 1);
    };

    Reload(-1);
    UpdateControls();
    if (!Items.empty())
        ListClick();
    SetActiveControl(PredefinedMode ? static_cast<TWinControl*>(PredefCmbBx) : StrEdt);
}

std::u16string TStrLstEditForm::CurrentText() const
{
    if (!PredefinedMode)
        return StrEdt->Text();
    const int i = PredefCmbBx->ItemIndex();
    return i >= 0 ? PredefCmbBx->Items()[size_t(i)] : std::u16string();
}

int TStrLstEditForm::IndexOfText(const std::u16string& text) const
{
    auto it = std::lower_bound(Items.begin(), Items.end(), text,
                               [](const auto& a, const auto& b) { return Compare(a, b) < 0; });
    return it != Items.end() && Compare(*it, text) == 0 ? int(it - Items.begin()) : -1;
}

void TStrLstEditForm::Reload(int select)
{
    FUpdating = true;
    StrLstBx->SetItems(Items);
    StrLstBx->SetItemIndex(select);
    FUpdating = false;
}

void TStrLstEditForm::UpdateControls()
{
    const std::u16string text = CurrentText();
    if (!FFromListClick && !text.empty() && !PredefinedMode) {
        // The first item beginning with the text comes into view.
        for (int i = 0; i < int(Items.size()); ++i)
            if (StartsWithNoCase(Items[size_t(i)], text)) {
                FUpdating = true;
                StrLstBx->SetItemIndex(i);
                FUpdating = false;
                break;
            }
    }
    if (PredefinedMode) {
        AddBtn->SetEnabled(!text.empty() && IndexOfText(text) < 0);
        DelBtn->SetEnabled(StrLstBx->ItemIndex() >= 0);
    } else {
        AddBtn->SetEnabled(!text.empty() && IndexOfText(text) < 0 && (!OnValidateItem || OnValidateItem(text)));
        DelBtn->SetEnabled(IndexOfText(text) >= 0);
    }
    DelAllBtn->SetEnabled(!Items.empty());
}

void TStrLstEditForm::ListClick()
{
    if (FUpdating)
        return;
    if (PredefinedMode) {
        UpdateControls();
        return;
    }
    const int i = StrLstBx->ItemIndex();
    FUpdating = true;
    StrEdt->SetText(i >= 0 ? Items[size_t(i)] : std::u16string());
    FUpdating = false;
    FFromListClick = true;
    UpdateControls();
    FFromListClick = false;
    if (StrEdt->Showing())
        StrEdt->SetFocus();
    StrEdt->SelectAll();
}

void TStrLstEditForm::AddBtnClick()
{
    if (!AddBtn->Enabled())
        return;
    const std::u16string text = CurrentText();
    auto it = std::upper_bound(Items.begin(), Items.end(), text,
                               [](const auto& a, const auto& b) { return Compare(a, b) < 0; });
    const int index = int(it - Items.begin());
    Items.insert(it, text);
    Reload(index);
    ListClick();
}

void TStrLstEditForm::DelBtnClick()
{
    const int index = PredefinedMode ? StrLstBx->ItemIndex() : IndexOfText(CurrentText());
    if (index < 0 || index >= int(Items.size()))
        return;
    Items.erase(Items.begin() + index);
    Reload(Items.empty() ? -1 : std::min(index, int(Items.size()) - 1));
    ListClick();
}

void TStrLstEditForm::DelAllBtnClick()
{
    if (AskMessageBox("Are you sure that you want to delete all items in this list?", mkConfirmation, mbYes | mbNo) !=
        mrYes)
        return;
    Items.clear();
    Reload(-1);
    ListClick();
}

void TStrLstEditForm::LoadLines(const std::vector<std::u16string>& lines)
{
    Items = lines;
    std::stable_sort(Items.begin(), Items.end(), [](const auto& a, const auto& b) { return Compare(a, b) < 0; });
    for (int i = int(Items.size()) - 1; i >= 0; --i) {
        const std::u16string& s = Items[size_t(i)];
        if (s.empty() || (OnValidateItem && !OnValidateItem(s)) || (i > 0 && Items[size_t(i) - 1] == s))
            Items.erase(Items.begin() + i);
    }
    Reload(-1);
    UpdateControls();
}

void TStrLstEditForm::LoadFromFile(const std::u16string& path)
{
    std::vector<std::u16string> lines;
    if (!ReadTextLines(path, lines)) {
        AskFileAccessError(path, 0);
        return;
    }
    LoadLines(lines);
}

bool TStrLstEditForm::SaveToFile(const std::u16string& path) const
{
    std::string text;
    for (const auto& s : Items)
        text += zrv::platform::Utf16ToUtf8(s) + "\r\n";
    return SaveAnsiTextToFile(path, text);
}

std::u16string TStrLstEditForm::ProposedFileName() const
{
    return RemoveInvalidFileNameChars(Caption()) + u".txt";
}

void TStrLstEditForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    if (AddBtn->Enabled() &&
        AskOptionalMessage(Format("Are you sure that you want close this dialog without adding \"%s\" to the list?",
                                  {zrv::platform::Utf16ToUtf8(CurrentText())}),
                           mkConfirmation, 35) != mrYes) {
        ModalResult = mrNone;
        return;
    }
    if (OnCanClose && !OnCanClose(this))
        ModalResult = mrNone;
}

void AddStringListHelp(TStrLstEditForm* form, const std::u16string& help)
{
    std::u16string text = help;
    std::replace(text.begin(), text.end(), u'\r', u'\n');
    const int lines = int(std::count(text.begin(), text.end(), u'\n')) + 1;
    const int height = lines * ScaleByUIFont(15) + 5;
    const int top = form->StrLstBx->Top() + form->StrLstBx->Height() + 5;
    // What stands below the list moves down to make room.
    for (int i = 0; i < form->ControlCount(); ++i) {
        TControl* c = form->Controls(i);
        if (c->Top() >= top)
            c->SetBounds(c->Left(), c->Top() + height + 5, c->Width(), c->Height());
    }
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetBounds(form->StrLstBx->Left(), top, form->StrLstBx->Width(), height);
    label->SetCaption(text);
    form->SetClientSize(form->ClientWidth(), form->ClientHeight() + height + 5);
}

bool EditStringListDialog(std::vector<std::u16string>& items, const std::vector<std::u16string>* predefined,
                          const std::u16string& caption, const std::u16string& mainLabel, int helpTopic,
                          bool showLoadSave, const TValidateItem& onValidateItem, const TCanCloseList& onCanClose,
                          const TInitList& onInit)
{
    TStrLstEditForm f(nullptr, items, predefined, caption, mainLabel, helpTopic, showLoadSave);
    f.OnValidateItem = onValidateItem;
    f.OnCanClose = onCanClose;
    f.UpdateControls();
    if (onInit)
        onInit(&f);
    if (ShowDialog(f) != mrOk)
        return false;
    items = f.Items;
    return true;
}
