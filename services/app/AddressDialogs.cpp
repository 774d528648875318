/*
 * Runs the dialogs for managing address books, editing one book, picking addresses from a book and
 * typing a single address, and saves delivery addresses to a book. The book editor and the picker
 * are one form with two modes: it loads a book into Entries, and its list box shows one row for
 * each entry. Edits and imports change Entries alone, and the file is written when the editor is
 * closed with OK. Each change to the list goes on to ShowEntries and UpdateControls, which bring
 * the controls in line with it. The last used book and address are kept in the envelope options
 * and preselected next time.
 */
#include "services/app/AddressDialogs.h"

#include <algorithm>

#include "foundation/CommonDialogs.h"
#include "foundation/DialogWatch.h"
#include "foundation/Memory.h"
#include "foundation/Constants.h"
#include "foundation/Folders.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Shell.h"
#include "foundation/Units.h"
#include "platform/Input.h"
#include "platform/Format.h"
#include "platform/LocaleInfo.h"
#include "platform/vcl/VclGraphics.h"
#include "platform/Unicode.h"
#include "services/app/AddressImport.h"
#include "services/app/AddressImportDialog.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;


namespace {

constexpr int HelpAddressBooks = 36500;
const char16_t* const NoBooksText = u"(No Address Books available)";
const char16_t* const NoAddressesText = u"(No Addresses in this Address Book)";

std::u16string TableText(const TConstStrings& table, size_t i) { return Utf8ToUtf16(table[i]); }

// Compares by the user's default language, the same one NormalizeAddressList uses for its keys, so
// both go by one language's rules.
bool SameNoCase(std::u16string_view a, std::u16string_view b)
{
    return CompareNoCase(GetUserDefaultLangID(), a, b) == 0;
}

// Gives a reference, so assigning to a field changes the options held by the program.
TEnvelopeOptions& EnvelopeOptions() { return GetOptionsHolder()->Envelopes; }

// The display names of books, or the one "none" item.
std::vector<std::u16string> BookNames(const std::vector<std::u16string>& books)
{
    std::vector<std::u16string> names;
    for (const auto& b : books)
        names.push_back(AddressBookDisplayName(b));
    // With no books the result has one name while the list of books has none. An index from a list
    // box filled with these names must therefore be checked against the books before use.
    if (names.empty())
        names.push_back(NoBooksText);
    return names;
}

int IndexOfPath(const std::vector<std::u16string>& books, const std::u16string& path)
{
    for (size_t i = 0; i < books.size(); ++i)
        if (SamePath(books[i], path))
            return int(i);
    return -1;
}

// An empty text counts as blank, and so does one of line breaks alone. Spaces do not.
bool IsBlankAddress(const std::u16string& address)
{
    return std::all_of(address.begin(), address.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; });
}

void ReportUnsaved(const std::u16string& path) { AskFileAccessError(path, 1); }

} // namespace

// The information boxes of these dialogs.
void AddressInfo(const std::u16string& text) { AskMessageBox(Utf16ToUtf8(text), mkInformation, mbOK); }
void AddressInfoFmt(const std::u16string& format, const std::u16string& arg) { AddressInfo(Format(format, {arg})); }

namespace {

} // namespace

// ---- manager ------------------------------------------------------------------

TManageAddrBookForm::TManageAddrBookForm(TComponent* AOwner)
    : TFormatDlgForm(AOwner, u"Address Books", HelpAddressBooks)
{
    FButtons->ButtonSet = 4;
    FolderEdt = new TEdit(this);
    FolderEdt->SetParent(this);
    FolderEdt->SetReadOnly(true);
    FolderEdt->SetText(AddressBookFolder());
    ViewBtn = NewButton(this, u"&View...");
    BooksLstBx = new TListBox(this);
    BooksLstBx->SetParent(this);
    NewBtn = NewButton(this, u"&New...");
    EditBtn = NewButton(this, u"&Edit...");
    DeleteBtn = NewButton(this, u"&Delete");

    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(NewLabel(this, u"Address Book &folder:", FolderEdt), 0, 0, 1, 2);
    grid.Add(FolderEdt, 1, 0, 1, 1, ScaleByUIFont(290));
    grid.Add(ViewBtn, 1, 1, 1, 1, ScaleByUIFont(84));
    grid.Add(NewLabel(this, u"Available Address &Books:", BooksLstBx), 2, 0, 1, 2);
    grid.Add(BooksLstBx, 3, 0, 4, 1, ScaleByUIFont(290), ScaleByUIFont(110));
    grid.Add(NewBtn, 3, 1, 1, 1, ScaleByUIFont(84));
    grid.Add(EditBtn, 4, 1, 1, 1, ScaleByUIFont(84));
    grid.Add(DeleteBtn, 5, 1, 1, 1, ScaleByUIFont(84));
    grid.SetRowStretch(6, 1);
    PlaceContent(grid);
    FButtons->CancelButton->SetCaption(u"Close");

    ViewBtn->OnClick = [this](TObject*) { ViewBtnClick(); };
    NewBtn->OnClick = [this](TObject*) { NewBtnClick(); };
    EditBtn->OnClick = [this](TObject*) { EditBtnClick(); };
    DeleteBtn->OnClick = [this](TObject*) { DeleteBtnClick(); };
    BooksLstBx->OnDblClick = [this](TObject*) { EditBtnClick(); };
    // The books may have changed while another program was active.
    OnActivate = [this](TObject*) { Refresh(); };
    // Fills the list once all the controls that Refresh enables or disables exist.
    Refresh();
}

TManageAddrBookForm::~TManageAddrBookForm() = default;

// Empty when nothing is selected and also when the "none" item is, since its index 0 is not below
// Books.size() of 0. The button handlers take an empty path as nothing to do.
std::u16string TManageAddrBookForm::SelectedBook() const
{
    const int i = BooksLstBx->ItemIndex();
    return i >= 0 && size_t(i) < Books.size() ? Books[size_t(i)] : std::u16string();
}

void TManageAddrBookForm::Refresh()
{
    // The selection is remembered by name, because books added or removed elsewhere shift the
    // indexes. When the name is gone, the first row is selected.
    const int old = BooksLstBx->ItemIndex();
    const std::u16string oldName = old >= 0 && old < BooksLstBx->Count() ? BooksLstBx->Items()[size_t(old)] : u"";
    Books = ListAddressBooks();
    const std::vector<std::u16string> names = BookNames(Books);
    BooksLstBx->SetItems(names);
    int select = 0;
    for (size_t i = 0; i < Books.size(); ++i)
        if (names[i] == oldName)
            select = int(i);
    BooksLstBx->SetItemIndex(select);
    const bool any = !Books.empty();
    BooksLstBx->SetEnabled(any);
    EditBtn->SetEnabled(any);
    DeleteBtn->SetEnabled(any);
}

void TManageAddrBookForm::ViewBtnClick()
{
    // Asking for the folder's path does not create it, so it is made here before it is opened.
    ForceFolders(AddressBookFolder());
    ShellOpen(AddressBookFolder());
}

// Counts up from 1 to the first free name: with "My Address Book 1.txt" present it proposes number
// 2. Files in subfolders are not looked at.
std::u16string TManageAddrBookForm::ProposedBookName() const
{
    for (int n = 1;; ++n) {
        const std::u16string name = u"My Address Book " + Utf8ToUtf16(std::to_string(n)) + u".txt";
        if (!FileExists(AddressBookFolder() + name))
            return name;
    }
}

bool TManageAddrBookForm::CreateBook(const std::u16string& chosen)
{
    std::u16string path = chosen;
    const size_t slash = path.find_last_of(u'/');
    const size_t dot = path.find_last_of(u'.');
    // Only a dot after the last slash begins an extension. "Work.csv" becomes "Work.txt", while in
    // "/a.b/Work" the dot at 2 lies before the slash at 4 and the folder name is left whole.
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash))
        path.resize(dot);
    path += u".txt";
    const std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
    const std::u16string books = AddressBookFolder();
    // The folder is refused only when both comparisons fail; one match is enough. A subfolder of
    // the books folder matches neither and is refused.
    if (CompareNoCase(GetUserDefaultLangID(), CanonicalPath(folder), CanonicalPath(books)) != 0 &&
        !SamePath(folder, books)) {
        AddressInfoFmt(u"All Address Books should be saved to their assigned folder:\r\"%s\"", RemoveTrailingBackslash(books));
        return false;
    }
    // An empty list gives no bytes at all, so a new book is an empty file.
    if (!SaveAddressBook(path, {})) {
        ReportUnsaved(path);
        return false;
    }
    // The list must be read again first, or the new path would not be found in Books.
    Refresh();
    const int i = IndexOfPath(Books, path);
    if (i >= 0)
        BooksLstBx->SetItemIndex(i);
    return true;
}

void TManageAddrBookForm::NewBtnClick()
{
    ForceFolders(AddressBookFolder());
    std::u16string name = AddressBookFolder() + ProposedBookName();
    // When CreateBook refuses the name or cannot write it, the dialog opens again with the name
    // the user gave. Cancel or success ends the loop.
    for (;;) {
        TSaveDialog d(nullptr);
        d.Title = "Create New Address Book";
        d.Filter = "Plain text (*.txt)|*.txt";
        d.Options = ofHideReadOnly | ofPathMustExist | ofOverwritePrompt;
        d.InitialDir = AddressBookFolder();
        d.FileName = name;
        if (!d.Execute())
            return;
        name = d.FileName;
        if (CreateBook(name))
            return;
    }
}

void TManageAddrBookForm::EditBtnClick()
{
    const std::u16string book = SelectedBook();
    if (book.empty())
        return;
    // The second argument hides the editor's button for managing books, so the manager cannot be
    // opened again from within itself.
    EditAddressBook(book, true);
    Refresh();
}

void TManageAddrBookForm::DeleteBtnClick()
{
    const std::u16string book = SelectedBook();
    if (book.empty())
        return;
    if (AskMessageBox("Are you sure that you want to delete the selected Address Book?", mkConfirmation,
                      mbYes | mbNo) != mrYes)
        return;
    // Read before Refresh, which sets a selection of its own. After deleting the last of three
    // books the index 2 becomes min(2, 1) = 1, the new last one.
    const int at = BooksLstBx->ItemIndex();
    if (!RecycleFile(book)) {
        ReportUnsaved(book);
        return;
    }
    Refresh();
    if (!Books.empty())
        BooksLstBx->SetItemIndex(std::min(at, int(Books.size()) - 1));
}

void ManageAddressBooks()
{
    TManageAddrBookForm f(nullptr);
    ShowDialog(f);
}

// True only if books were there at the start. It stays false even if the user has just created one
// in the manager, so the caller's action ends there.
bool EnsureAddressBooks()
{
    if (!ListAddressBooks().empty())
        return true;
    if (AskMessageBox("No address books are currently available.\rCreating Address Books is easy with the Address "
                      "Book Editor.\rWould you like to launch the Address Book Editor right now?",
                      mkConfirmation, mbYes | mbNo) == mrYes)
        ManageAddressBooks();
    return false;
}

// ---- book editor and picker ------------------------------------------------------

namespace {

// The "Address &Book:" label over the list of books, on a panel of its own;
// the size the panel takes.
SIZE NewBookRow(TFormatDlgForm* form, TPanel*& panel, TComboBox*& books, int width)
{
    // The label and the list share a panel so that a form can place or hide them as one.
    panel = form->NewPanel(form);
    books = form->NewList(panel, 0, {});
    books->SetWidth(width);
    TLayoutGrid grid(ScaleByUIFont(4));
    form->AddLabelledAbove(grid, u"Address &Book:", books, 0, 0, 1, 1, width);
    return TFormatDlgForm::FitGroup(panel, grid);
}

}

TEditAddrBookForm::TEditAddrBookForm(TComponent* AOwner, bool picker, const std::u16string& fileName, bool multi,
                                     bool fromManager)
    : TFormatDlgForm(AOwner,
                     picker ? TableText(AddressBookCaptions, multi ? 5 : 4)
                            : Format(TableText(AddressBookCaptions, 3), {AddressBookDisplayName(fileName)}),
                     HelpAddressBooks),
      Picker(picker), Multi(multi)
{
    // The file name has two meanings: in the picker it is the book to leave out, in the editor the
    // book to edit. BookFile stays empty in the picker until FillBooks has chosen a book.
    if (picker)
        ExcludedBook = fileName;
    else
        BookFile = fileName;
    const SIZE bookSize = NewBookRow(this, BookPnl, BookCmbBx, ScaleByUIFont(300));

    AddrLstBx = new TListBox(this);
    AddrLstBx->SetParent(this);
    AddrLstBx->MultiSelect = multi;
    HintLbl = NewLabel(this, u"Hold Ctrl then click addresses to make multiple selections. Press Ctrl+A to select all "
                             u"addresses.");
    HintLbl->WordWrap = true;
    HintLbl->ShowAccelChar = false;
    AddrMemo = new TMemo(this);
    AddrMemo->SetParent(this);
    AddrMemo->SetReadOnly(true);
    NewBtn = NewButton(this, u"&New...");
    ModifyBtn = NewButton(this, u"&Modify...");
    DeleteBtn = NewButton(this, u"&Delete");
    ImportBtn = NewButton(this, u"Import Addresses");
    ManageBtn = NewButton(this, u"&Manage Address Books...");
    ImportMenu = new TPopupMenu(this);
    const std::pair<const char16_t*, std::function<void()>> imports[] = {
        {u"From another &Scrivora Address Book...", [this] { ImportFromBook(); }},
        {u"From a CSV file...", [this] { ImportFromCsv(); }},
        {u"From a vCard file...", [this] { ImportFromVCard(); }},
    };
    for (const auto& [caption, action] : imports) {
        auto* item = new TMenuItem(ImportMenu);
        item->Caption = caption;
        // The action is captured by value, because the array of imports is gone when the
        // constructor returns and the menu is used later.
        item->OnClick = [action](TObject*) { action(); };
        ImportMenu->Items()->Add(item);
    }

    // Without the hint row the list is made taller, 202 units instead of 170.
    const int listHeight = ScaleByUIFont(multi ? 170 : 170 + 2 * 16);
    TLayoutGrid grid(ScaleByUIFont(6));
    int row = 0;
    if (picker)
        grid.Add(BookPnl, row++, 0, 1, 3, bookSize.cx, bookSize.cy);
    grid.Add(NewLabel(this, u"&Addresses:", AddrLstBx), row, 0);
    grid.Add(NewLabel(this, u"&Selected Address:", AddrMemo), row++, 1);
    const int listRow = row;
    // In the editor the list spans six rows, with the memo and the four buttons beside it starting
    // in the same row. In the picker list and memo share one row, so the rows below begin at
    // listRow + 1 instead of listRow + 6.
    grid.Add(AddrLstBx, row, 0, picker ? 1 : 6, 1, ScaleByUIFont(190), listHeight);
    grid.Add(AddrMemo, row, 1, picker ? 1 : 1, 1, ScaleByUIFont(190), picker ? listHeight : ScaleByUIFont(110));
    if (!picker) {
        grid.Add(NewBtn, row, 2, 1, 1, ScaleByUIFont(100));
        grid.Add(ModifyBtn, row + 1, 2, 1, 1, ScaleByUIFont(100));
        grid.Add(DeleteBtn, row + 2, 2, 1, 1, ScaleByUIFont(100));
        grid.Add(ImportBtn, row + 3, 2, 1, 1, ScaleByUIFont(100));
    }
    row = listRow + (picker ? 1 : 6);
    if (multi)
        grid.Add(HintLbl, row++, 0, 1, 2, ScaleByUIFont(390), ScaleByUIFont(30));
    grid.Add(ManageBtn, row, 0, 1, 1, ScaleByUIFont(160));
    PlaceContent(grid);
    // All controls are created in both modes and the unwanted ones hidden, so that UpdateControls
    // can use the buttons without asking which mode it is in.
    BookPnl->SetVisible(picker);
    HintLbl->SetVisible(multi);
    for (TButton* b : {NewBtn, ModifyBtn, DeleteBtn, ImportBtn})
        b->SetVisible(!picker);
    ManageBtn->SetVisible(!fromManager);

    AddrLstBx->OnChange = [this](TObject*) { UpdateControls(); };
    AddrLstBx->OnDblClick = [this](TObject* s) {
        if (Picker) {
            // A double click must not get past a disabled OK button. The list box is passed on as
            // the sender, and ButtonRowClick takes any sender but the Cancel button as OK.
            if (FButtons->OkButton->Enabled())
                ButtonRowClick(s);
        } else {
            ModifyBtnClick();
        }
    };
    AddrLstBx->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
        if (Multi && key == 'A' && (shift & ssCtrl)) {
            AddrLstBx->SelectAll();
            UpdateControls();
            // Clearing the key marks it as handled, so the list box does not go on to treat it as
            // a typed letter.
            key = 0;
        }
    };
    BookCmbBx->OnChange = [this](TObject*) {
        const int i = BookCmbBx->ItemIndex();
        // The "none" item has an index but no book behind it.
        if (i >= 0 && size_t(i) < Books.size())
            LoadBook(Books[size_t(i)]);
    };
    NewBtn->OnClick = [this](TObject*) { NewBtnClick(); };
    ModifyBtn->OnClick = [this](TObject*) { ModifyBtnClick(); };
    DeleteBtn->OnClick = [this](TObject*) { DeleteBtnClick(); };
    ImportBtn->OnClick = [this](TObject*) {
        // The lower left corner of the button in screen coordinates, so that the menu drops down
        // below it.
        const POINT p = ImportBtn->ClientToScreen(POINT{0, ImportBtn->Height()});
        ImportMenu->Popup(p.x, p.y);
    };
    ManageBtn->OnClick = [this](TObject*) { ManageBtnClick(); };
    // Comes after all controls and handlers are set up, because loading a book ends in
    // UpdateControls, which uses them.
    FillBooks();
    SetActiveControl(AddrLstBx);
}

void TEditAddrBookForm::FillBooks()
{
    // In the editor this reads the book from disk and replaces Entries, so calling it after the
    // constructor would lose unsaved changes.
    if (!Picker) {
        LoadBook(BookFile);
        return;
    }
    Books.clear();
    for (const auto& b : ListAddressBooks())
        if (ExcludedBook.empty() || !SamePath(b, ExcludedBook))
            Books.push_back(b);
    BookCmbBx->SetItems(BookNames(Books));
    // The first time no book is open and the last used one is looked up; on later calls the
    // current book stays selected. If it has been deleted or is excluded, the first book is taken.
    int i = IndexOfPath(Books, BookFile.empty() ? EnvelopeOptions().LastAddrBook : BookFile);
    if (i < 0)
        i = 0;
    BookCmbBx->SetItemIndex(i);
    BookCmbBx->SetEnabled(!Books.empty());
    if (Books.empty()) {
        BookFile.clear();
        Entries.clear();
        ShowEntries(u"");
    } else {
        LoadBook(Books[size_t(i)]);
    }
}

void TEditAddrBookForm::LoadBook(const std::u16string& path)
{
    BookFile = path;
    // LoadAddressBook appends, so the entries of the book shown before must go first.
    Entries.clear();
    LoadAddressBook(path, Entries);
    ShowEntries(Picker ? EnvelopeOptions().LastAddr : std::u16string());
}

// Row i of the list box stands for Entries[i], and the other methods rely on that. The one
// exception is the single row of explaining text shown for an empty list, for which the index is
// set to -1.
void TEditAddrBookForm::ShowEntries(const std::u16string& selectTitle)
{
    std::vector<std::u16string> titles;
    for (const auto& e : Entries)
        titles.push_back(e.Name);
    if (titles.empty())
        titles.push_back(Picker && Books.empty() ? NoBooksText : NoAddressesText);
    AddrLstBx->SetItems(titles);
    int select = Entries.empty() ? -1 : 0;
    for (size_t i = 0; i < Entries.size(); ++i)
        if (!selectTitle.empty() && SameNoCase(Entries[i].Name, selectTitle))
            select = int(i);
    AddrLstBx->SetItemIndex(select);
    // In a multiple-selection list the item index only marks the focused row, so the row has to be
    // selected as well.
    if (Multi && select >= 0)
        AddrLstBx->SetSelected(select, true);
    UpdateControls();
}

// The indexes are in ascending order, which DeleteBtnClick depends on. With no entries the result
// is empty, so the explaining row is never taken for an address.
std::vector<int> TEditAddrBookForm::SelectedIndexes() const
{
    std::vector<int> out;
    if (Entries.empty())
        return out;
    if (!Multi) {
        if (AddrLstBx->ItemIndex() >= 0)
            out.push_back(AddrLstBx->ItemIndex());
        return out;
    }
    for (int i = 0; i < int(Entries.size()); ++i)
        if (AddrLstBx->Selected(i))
            out.push_back(i);
    // With no row selected the focused one counts as chosen.
    if (out.empty() && AddrLstBx->ItemIndex() >= 0)
        out.push_back(AddrLstBx->ItemIndex());
    return out;
}

void TEditAddrBookForm::UpdateControls()
{
    const bool any = !Entries.empty();
    const std::vector<int> chosen = SelectedIndexes();
    AddrLstBx->SetEnabled(any);
    AddrMemo->SetEnabled(any && chosen.size() == 1);
    // The memo shows an address only when exactly one is chosen; with two or more it is emptied
    // and disabled.
    AddrMemo->SetText(chosen.size() == 1 ? Entries[size_t(chosen[0])].Address : std::u16string());
    ModifyBtn->SetEnabled(chosen.size() == 1);
    DeleteBtn->SetEnabled(any);
    // The editor's OK button is left alone, so that a book whose entries were all deleted can
    // still be saved.
    if (Picker)
        FButtons->OkButton->SetEnabled(any && !chosen.empty());
}

// Appends the entries, normalises the list and selects the added entry under the title it ended up
// with. A caller that gives a title must add a single entry, since the search goes by the address
// of the last one. Imports pass an empty title, and then the first row is selected.
void TEditAddrBookForm::AddEntries(TEnvAddressList added, const std::u16string& selectTitle)
{
    // The title an added entry ends up with: its own, or the one it repeats.
    std::u16string title = selectTitle;
    for (auto& e : added)
        Entries.push_back(std::move(e));
    const TEnvAddress* last = Entries.empty() ? nullptr : &Entries.back();
    // The address is copied because normalising sorts and rebuilds the list, after which the
    // pointer no longer leads to the added entry.
    const std::u16string lastAddress = last ? last->Address : std::u16string();
    NormalizeAddressList(Entries);
    if (!title.empty()) {
        // Renamed "Title (2)", or dropped for an equal entry under its own title.
        const auto same = [&](const TEnvAddress& e) { return SameNoCase(e.Address, lastAddress); };
        // The search loosens in three steps. Adding "Home" beside another "Home" yields "Home
        // (2)", which the second step finds by its beginning. Adding a further "Home (2)" yields
        // "Home (3)", which does not begin with the title given, so the third step goes by the
        // address alone.
        auto it = std::find_if(Entries.begin(), Entries.end(),
                               [&](const TEnvAddress& e) { return same(e) && SameNoCase(e.Name, title); });
        if (it == Entries.end())
            it = std::find_if(Entries.begin(), Entries.end(), [&](const TEnvAddress& e) {
                return same(e) && e.Name.size() >= title.size() && SameNoCase(e.Name.substr(0, title.size()), title);
            });
        if (it == Entries.end())
            it = std::find_if(Entries.begin(), Entries.end(), same);
        if (it != Entries.end())
            title = it->Name;
    }
    ShowEntries(title);
}

void TEditAddrBookForm::NewBtnClick()
{
    // The book name is only there to fill the parameter: with chooseBook false it is neither asked
    // for nor set, and the address goes into the open book.
    std::u16string title, address, book;
    if (!EditAddress(title, address, book, false))
        return;
    AddEntries({{title, address}}, title);
}

void TEditAddrBookForm::ModifyBtnClick()
{
    // This also runs on a double click in the list, and two quick clicks with a key held would
    // otherwise open the dialog. GetKeyState is negative while the key is down.
    if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0)
        return; // Ctrl-click and Shift-click select
    const std::vector<int> chosen = SelectedIndexes();
    if (chosen.size() != 1)
        return;
    // The dialog works on a copy, so Cancel leaves the entry as it was.
    TEnvAddress e = Entries[size_t(chosen[0])];
    std::u16string book;
    if (!EditAddress(e.Name, e.Address, book, false))
        return;
    // The old entry has to go before the changed one is added. Otherwise a new address under the
    // same title would clash with its former self and be renamed "Title (2)".
    Entries.erase(Entries.begin() + chosen[0]);
    AddEntries({e}, e.Name);
}

void TEditAddrBookForm::DeleteBtnClick()
{
    const std::vector<int> chosen = SelectedIndexes();
    if (chosen.empty())
        return;
    if (AskOptionalMessage(OptionalMessages[16].Text, mkConfirmation, 16) != mrYes)
        return;
    // Erasing from the back keeps the remaining, lower indexes valid.
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
        Entries.erase(Entries.begin() + *it);
    ShowEntries(u"");
    if (!Entries.empty()) {
        // The selection moves to where the first deleted entry stood. Deleting rows 3 and 4 of
        // five leaves three entries, and min(3, 2) selects row 2.
        const int at = std::min(chosen.front(), int(Entries.size()) - 1);
        // ShowEntries has just selected the first row, which would otherwise stay selected next to
        // the new one.
        if (Multi)
            AddrLstBx->SetSelected(0, false);
        AddrLstBx->SetItemIndex(at);
        if (Multi)
            AddrLstBx->SetSelected(at, true);
    }
    UpdateControls();
}

void TEditAddrBookForm::ImportFromBook()
{
    // The count includes the edited book itself, so at least two are needed for an import.
    if (ListAddressBooks().size() <= 1) {
        AddressInfo(u"No other Scrivora Address Book is available. Note that you can only import addresses from "
             u"proprietary Scrivora Address Books.");
        return;
    }
    TEnvAddressList chosen;
    // The open book is passed as the one to leave out, so its entries cannot be imported into
    // itself.
    if (SelectAddresses(BookFile, chosen, true))
        AddEntries(std::move(chosen), u"");
}

void TEditAddrBookForm::ImportFromCsv()
{
    std::u16string path;
    if (!ChooseFileToOpen("Open CSV File", "Comma Separated Values Files (*.csv)|*.csv", path))
        return;
    std::unique_ptr<TEnvAddressList> list = ImportCsvAddresses(path);
    // A null list and an empty one are treated alike: nothing is added and no message is shown
    // here.
    if (!list || list->empty())
        return;
    // Counted before the list is moved away. It is the number of addresses read, so entries that
    // normalising drops as repeats are included.
    const int n = int(list->size());
    AddEntries(std::move(*list), u"");
    AddressInfo(Format(u"Imported %d address(es).", {n}));
}

void TEditAddrBookForm::ImportVCardFile(const std::u16string& path)
{
    TMemory m;
    TEnvAddressList list;
    // A file that cannot be loaded leaves the list empty and so gets the same message as one
    // without addresses.
    if (m.LoadFromFileOrEmpty(path))
        list = ParseVCards(std::string_view(reinterpret_cast<const char*>(m.Data()), size_t(m.Length())));
    if (list.empty()) {
        // The display name lacks the extension, so it is added back from the last dot on: "team"
        // and ".vcf". Without a dot the search gives npos, min turns that into the length, and
        // nothing is added.
        AddressInfoFmt(u"Scrivora cannot import addresses from \"%s\" because it is not a valid vCard file, or it "
                u"contains no information to import.",
                AddressBookDisplayName(path) + path.substr(std::min(path.size(), path.find_last_of(u'.'))));
        return;
    }
    const int n = int(list.size());
    AddEntries(std::move(list), u"");
    AddressInfo(Format(u"Imported %d address(es).", {n}));
}

void TEditAddrBookForm::ImportFromVCard()
{
    std::u16string path;
    if (ChooseFileToOpen("Open vCard File", "vCard Files (*.vcf)|*.vcf", path))
        ImportVCardFile(path);
}

void TEditAddrBookForm::ManageBtnClick()
{
    ManageAddressBooks();
    // The picker lists the books anew, as some may have been created or deleted. The editor only
    // shows its entries again, because reading the file would discard unsaved changes.
    if (Picker) {
        FillBooks();
    } else {
        const std::vector<int> chosen = SelectedIndexes();
        ShowEntries(chosen.size() == 1 ? Entries[size_t(chosen[0])].Name : std::u16string());
    }
}

// In the editor every way of confirming saves the book before the form closes. The picker writes
// nothing, and Cancel skips the save.
void TEditAddrBookForm::ButtonRowClick(TObject* sender)
{
    const bool ok = sender != FButtons->CancelButton;
    if (ok && !Picker && !SaveAddressBook(BookFile, Entries)) {
        // The editor stays open with the entries; the old book is untouched.
        ReportUnsaved(BookFile);
        ModalResult = mrNone;
        return;
    }
    TFormatDlgForm::ButtonRowClick(sender);
}

// The form closes with OK only after the book was saved, so true means that the file holds the
// edited entries.
bool EditAddressBook(const std::u16string& fileName, bool fromManager)
{
    TEditAddrBookForm f(nullptr, false, fileName, true, fromManager);
    return ShowDialog(f) == mrOk;
}

// On Cancel the list keeps its former content; on OK it is replaced by the chosen entries. An
// empty excludedBook leaves no book out.
bool SelectAddresses(const std::u16string& excludedBook, TEnvAddressList& list, bool multi)
{
    TEditAddrBookForm f(nullptr, true, excludedBook, multi);
    if (ShowDialog(f) != mrOk)
        return false;
    list.clear();
    // The form is a local object, so its selection and entries can still be read after the dialog
    // has closed.
    for (int i : f.SelectedIndexes())
        list.push_back(f.Entries[size_t(i)]);
    TEnvelopeOptions& o = EnvelopeOptions();
    o.LastAddrBook = f.BookFile;
    // With several addresses chosen, the remembered address stays the one from before.
    if (list.size() == 1)
        o.LastAddr = list[0].Name;
    return !list.empty();
}

// ---- one address ---------------------------------------------------------------

TEditAddrForm::TEditAddrForm(TComponent* AOwner, const std::u16string& title, const std::u16string& address,
                             const std::u16string& bookFile, bool chooseBook)
    : TFormatDlgForm(AOwner, TableText(AddressEditCaptions, title.empty() ? 0 : 1), HelpAddressBooks),
      ChooseBook(chooseBook)
{
    // The panel is created even when no book is to be chosen, and then neither placed nor shown.
    // ChosenBook gives an empty path in that case.
    const SIZE bookSize = NewBookRow(this, BookPnl, BookCmbBx, ScaleByUIFont(380));

    TitleEdt = new TEdit(this);
    TitleEdt->SetParent(this);
    TitleEdt->SetMaxLength(int(MaxAddressTitle));
    TitleEdt->SetText(title);
    AddrMemo = new TMemo(this);
    AddrMemo->SetParent(this);
    AddrMemo->SetMaxLength(int(MaxAddressText));
    AddrMemo->WordWrap = false;
    AddrMemo->SetText(address);
    TLabel* titleLbl = NewLabel(this, u"Address &Title", TitleEdt);
    TLabel* addrLbl = NewLabel(this, u"&Address:", AddrMemo);
    for (TLabel* l : {titleLbl, addrLbl})
        l->Font()->SetStyle(fsBold);
    TLabel* titleHint = NewLabel(this, u"e.g. \"John Smith (Home)\" or \"My Office\"");
    titleHint->ShowAccelChar = false;
    TLabel* addrHint = NewLabel(this, u"e.g.\rJohn Smith\r123 Main Street\rAnytown, NY 12345\rUSA");
    addrHint->ShowAccelChar = false;

    TLayoutGrid grid(ScaleByUIFont(6));
    int row = 0;
    if (chooseBook)
        grid.Add(BookPnl, row++, 0, 1, 2, bookSize.cx, bookSize.cy);
    grid.Add(titleLbl, row++, 0, 1, 2);
    grid.Add(TitleEdt, row, 0, 1, 1, ScaleByUIFont(240));
    grid.Add(titleHint, row++, 1);
    grid.Add(addrLbl, row++, 0, 1, 2);
    grid.Add(AddrMemo, row, 0, 1, 1, ScaleByUIFont(240), ScaleByUIFont(100));
    grid.Add(addrHint, row, 1);
    PlaceContent(grid);
    BookPnl->SetVisible(chooseBook);
    if (chooseBook) {
        FillBooks(bookFile.empty() ? EnvelopeOptions().LastAddrBook : bookFile);
        // The current choice is returned as a copy before FillBooks replaces Books, so it survives
        // when the list is read again.
        OnActivate = [this](TObject*) { FillBooks(ChosenBook()); };
    }
    // A new address starts at the title, an existing one at its address text.
    SetActiveControl(title.empty() ? static_cast<TWinControl*>(TitleEdt) : AddrMemo);
}

void TEditAddrForm::FillBooks(const std::u16string& select)
{
    Books = ListAddressBooks();
    BookCmbBx->SetItems(BookNames(Books));
    // An unknown path gives -1, which becomes 0 and selects the first row.
    BookCmbBx->SetItemIndex(std::max(0, IndexOfPath(Books, select)));
    BookCmbBx->SetEnabled(!Books.empty());
    // Without a book there is nowhere to save to, so OK is disabled. The form calls this only when
    // a book is to be chosen; otherwise OK is unaffected.
    FButtons->OkButton->SetEnabled(!Books.empty());
}

std::u16string TEditAddrForm::ChosenBook() const
{
    const int i = BookCmbBx->ItemIndex();
    return ChooseBook && i >= 0 && size_t(i) < Books.size() ? Books[size_t(i)] : std::u16string();
}

// The breaks must become CR LF first, since only CR LF pairs are recognised as an empty line. A
// typed "a", LF, LF, "b" becomes "a", CR LF, space, CR LF, "b".
std::u16string TEditAddrForm::AddressText() const { return KeepEmptyAddressLines(WithCrLf(AddrMemo->Text())); }

void TEditAddrForm::ButtonRowClick(TObject* sender)
{
    if (sender != FButtons->CancelButton) {
        TWinControl* blank = nullptr;
        if (TitleEdt->Text().empty())
            blank = TitleEdt;
        else if (IsBlankAddress(AddrMemo->Text()))
            blank = AddrMemo;
        if (blank) {
            AddressInfo(u"This value cannot be blank.");
            SetActiveControl(blank);
            // Keeps the form open, with the focus on the field that needs a value.
            ModalResult = mrNone;
            return;
        }
    }
    TFormatDlgForm::ButtonRowClick(sender);
}

// The strings are both input and result. They change only on OK, and bookFile only if the user
// could choose a book.
bool EditAddress(std::u16string& title, std::u16string& address, std::u16string& bookFile, bool chooseBook)
{
    TEditAddrForm f(nullptr, title, address, bookFile, chooseBook);
    if (ShowDialog(f) != mrOk)
        return false;
    title = f.TitleEdt->Text();
    address = f.AddressText();
    if (chooseBook)
        bookFile = f.ChosenBook();
    return true;
}

// ---- envelopes' delivery addresses ------------------------------------------------

bool AddressInSomeBook(const std::u16string& address)
{
    // Reads every book from disk until a match is found. Only the address text is compared, so a
    // match under another title counts as well.
    for (const auto& book : ListAddressBooks()) {
        TEnvAddressList list;
        LoadAddressBook(book, list);
        for (const auto& e : list)
            if (SameNoCase(e.Address, address))
                return true;
    }
    return false;
}

bool AddToAddressBook(const std::u16string& book, const TEnvAddress& entry)
{
    TEnvAddressList list;
    LoadAddressBook(book, list);
    // The new entry goes last, so when titles clash the one in the book keeps its title and the
    // new one is numbered.
    list.push_back(entry);
    NormalizeAddressList(list);
    if (SaveAddressBook(book, list))
        return true;
    ReportUnsaved(book);
    return false;
}

void OfferToSaveDeliveryAddress(const std::u16string& address)
{
    if (IsBlankAddress(address) || AddressInSomeBook(address))
        return;
    std::string text = OptionalMessages[9].Text;
    const size_t at = text.find("%s");
    // Replaced directly rather than through a format call, so a percent sign in the address has no
    // effect.
    if (at != std::string::npos)
        text.replace(at, 2, Utf16ToUtf8(address));
    // The check for books comes only after the user has said yes. If there were none at that
    // point, the offer ends here even when the manager was opened.
    if (AskOptionalMessage(text, mkConfirmation, 9) != mrYes || !EnsureAddressBooks())
        return;
    // The first line of the address is proposed as its title: "My Office", CR LF, "12 Main Street"
    // gives "My Office". Without a line break the search gives npos and the whole text is taken.
    std::u16string title = address.substr(0, address.find_first_of(u"\r\n"));
    std::u16string text16 = address, book;
    if (title.size() > MaxAddressTitle)
        title.resize(MaxAddressTitle);
    // The book starts out empty, so the dialog preselects the last used one. The user edits
    // copies, and the caller's address stays as it is.
    if (EditAddress(title, text16, book, true) && !book.empty())
        AddToAddressBook(book, {title, text16});
}

std::u16string InsertedAddressText(const TEnvAddressList& list)
{
    std::u16string text;
    for (size_t i = 0; i < list.size(); ++i) {
        // Each address ends with a line break, and this further one leaves an empty line between
        // two: "A", CR LF, CR LF, "B", CR LF. An empty list gives an empty text.
        if (i > 0)
            text += u"\r\n";
        text += list[i].Address + u"\r\n";
    }
    return text;
}
