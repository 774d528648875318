// The "Bookmarks" dialog of the hyperlink dialog.
#include "dialogs/ChooseBookmark.h"

#include <algorithm>

#include "dialogs/DialogHooks.h"
#include "dialogs/DlgBase.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "editing/Bookmarks.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "platform/Format.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"

namespace {

constexpr int32_t HelpBookmarks = 0;

// The list item of the bookmark of that name (case ignored); -1 when none.
int FindName(TDoc& doc, const std::u16string& name)
{
    // An empty name leaves field null, so the loop below does not run and the result is -1.
    const TField* field = name.empty() ? nullptr : FindBookmark(doc, name);
    const std::vector<TBookmarkName>& names = GetBookmarkNames(doc);
    // Matching the field pointer leaves the comparing of names to FindBookmark. The index follows
    // the order of GetBookmarkNames, which is also the order Fill gives the list, so it can be
    // used as a list item index.
    for (size_t i = 0; field && i < names.size(); ++i)
        if (names[i].Field == field)
            return int(i);
    return -1;
}

} // namespace

TBookmarkForm::TBookmarkForm(TDoc& doc, const std::u16string& name)
    : TFormatDlgForm(nullptr, u"Bookmarks", HelpBookmarks), Doc(doc)
{
    NameEdt = new TEdit(this);
    NameEdt->SetParent(this);
    NameEdt->SetMaxLength(MaxBookmarkName);
    NameLbl = NewLabel(this, u"Bookmark &name:", NameEdt);
    NameLstBx = new TListBox(this);
    NameLstBx->SetParent(this);
    SortLbl = NewLabel(this, u"Sort by:");
    NBtn = NewRadio(this, u"Na&me");
    LBtn = NewRadio(this, u"&Location");
    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(NameLbl, 0, 0, 1, 3);
    grid.Add(NameEdt, 1, 0, 1, 3, ScaleByUIFont(291));
    grid.Add(NameLstBx, 2, 0, 1, 3, ScaleByUIFont(291), ScaleByUIFont(90));
    grid.Add(SortLbl, 3, 0);
    grid.Add(NBtn, 3, 1);
    grid.Add(LBtn, 3, 2);
    grid.SetColumnStretch(2, 1);
    PlaceContent(grid);
    (SortBookmarksByName() ? NBtn : LBtn)->SetChecked(true);
    // The radio buttons and the list get their first state before the handlers are attached, so
    // this set-up cannot run SortChanged or ListChanged.
    Fill(name);
    NameEdt->OnChange = [this](TObject*) { EditChanged(); };
    NameLstBx->OnChange = [this](TObject*) { ListChanged(); };
    // A double-click takes the route of the button row, with the list as sender, and so meets the
    // same name check before Result is set.
    NameLstBx->OnDblClick = [this](TObject*) { ButtonRowClick(NameLstBx); };
    NBtn->OnClick = [this](TObject*) { SortChanged(true); };
    LBtn->OnClick = [this](TObject*) { SortChanged(false); };
}

void TBookmarkForm::Fill(const std::u16string& name)
{
    // Guard is up while the list and the edit are set, so that EditChanged and ListChanged do not
    // answer each other.
    Guard = true;
    std::vector<std::u16string> items;
    for (const TBookmarkName& b : GetBookmarkNames(Doc))
        items.push_back(b.Name);
    NameLstBx->SetItems(items);
    if (!items.empty()) {
        // A name that is not found gives -1, which becomes item 0. The edit then takes that item's
        // text, so both controls name the same bookmark.
        const int at = std::max(0, FindName(Doc, name));
        NameLstBx->SetItemIndex(at);
        NameEdt->SetText(items[size_t(at)]);
    }
    if (Buttons()->OkButton)
        Buttons()->OkButton->SetEnabled(!items.empty());
    Guard = false;
}

// Text that names no bookmark, such as a half-typed name, leaves the list selection where it was.
// OK goes by the edit, not by the list.
void TBookmarkForm::EditChanged()
{
    if (Guard)
        return;
    Guard = true;
    if (const int at = FindName(Doc, NameEdt->Text()); at >= 0)
        NameLstBx->SetItemIndex(at);
    Guard = false;
}

void TBookmarkForm::ListChanged()
{
    if (Guard || NameLstBx->ItemIndex() < 0)
        return;
    Guard = true;
    NameEdt->SetText(NameLstBx->Items()[size_t(NameLstBx->ItemIndex())]);
    Guard = false;
}

void TBookmarkForm::SortChanged(bool byName)
{
    if (byName == SortBookmarksByName())
        return;
    // The name is read before the order changes, because the item index may mean another bookmark
    // afterwards.
    const std::u16string kept =
        NameLstBx->ItemIndex() >= 0 ? NameLstBx->Items()[size_t(NameLstBx->ItemIndex())] : NameEdt->Text();
    // The command stores the choice; without it the dialog stores it alone.
    if (!DialogHooks().RunCommand(byName ? cmSortBookmarksByName : cmSortBookmarksByLocation, &Doc)) {
        uint32_t& flags = LiveOptions().Edit->Flags;
        flags = byName ? flags | eoSortBookmarksByName : flags & ~eoSortBookmarksByName;
    }
    Fill(kept);
    EditChanged();
}

void TBookmarkForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    // The base class has set ModalResult by now. Going back to mrNone keeps the dialog open for
    // another try, and Result stays unset.
    const std::u16string message = CheckChosenBookmarkName(Doc, NameEdt->Text());
    if (!message.empty()) {
        ModalResult = mrNone;
        ShowInfoBox(zrv::platform::Utf16ToUtf8(message));
        NameEdt->SetFocus();
        return;
    }
    Result = NameEdt->Text();
}

std::u16string CheckChosenBookmarkName(TDoc& doc, const std::u16string& name)
{
    // Tested first, since FindName also gives -1 for an empty name and the other message would
    // then quote nothing.
    if (name.empty())
        return u"This value cannot be blank.";
    if (FindName(doc, name) >= 0)
        return {};
    return Format(u"The \"%s\" bookmark could not be found in this document.", {name});
}

bool ChooseBookmarkDialog(TDoc& doc, std::u16string& name)
{
    TBookmarkForm form(doc, name);
    if (form.ShowModal() != mrOk || form.Result.empty())
        return false;
    // The caller's string changes on this path alone; after a cancel it still holds the old name.
    name = form.Result;
    return true;
}

bool CheckTypedBookmark(TDoc& doc, TComboBox* box)
{
    // A blank box passes, so leaving out the bookmark is allowed. Trimming affects the lookup and
    // the message, while the box keeps its text as typed.
    const std::u16string bookmark = Trim(box->Text());
    if (bookmark.empty() || BookmarkExists(doc, bookmark))
        return true;
    ShowInformation(Format("The \"%s\" bookmark could not be found in this document.", {bookmark}));
    if (box->CanFocus())
        box->SetFocus();
    return false;
}
