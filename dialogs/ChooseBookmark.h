#pragma once
// The "Bookmarks" dialog: picks one of a document's bookmarks by name (the
// hyperlink dialog's bookmark buttons), with the list in the current sort
// order and the order switchable.
#include <string>

#include "dialogs/DlgBase.h"

class TDoc;

// OK's check of a bookmark name typed into box: one the document lacks is
// reported and the box takes the focus; false then.
bool CheckTypedBookmark(TDoc& doc, TComboBox* box);

class TBookmarkForm : public TFormatDlgForm {
public:
    TBookmarkForm(TDoc& doc, const std::u16string& name);
    // The list in the current order with the name selected; OK needs a name.
    void Fill(const std::u16string& name);
    void EditChanged();
    void ListChanged();
    void SortChanged(bool byName);
    void ButtonRowClick(TObject* sender) override;

    TDoc& Doc;
    TLabel* NameLbl = nullptr;
    TEdit* NameEdt = nullptr;
    TListBox* NameLstBx = nullptr;
    TLabel* SortLbl = nullptr;
    TRadioButton* NBtn = nullptr;
    TRadioButton* LBtn = nullptr;
    bool Guard = false;
    std::u16string Result;
};

// Runs the dialog with name selected (the first when not found); true on OK
// with the chosen name.
bool ChooseBookmarkDialog(TDoc& doc, std::u16string& name);

// What OK checks of the typed name: the message to show, empty when the
// name names a bookmark of the list.
std::u16string CheckChosenBookmarkName(TDoc& doc, const std::u16string& name);
