#pragma once
// The list of open documents to pick one from ("Activate Window", "View
// Side by Side With ..."), optionally without one document.
#include <string>
#include <vector>

#include "dialogs/DlgBase.h"

class TDoc;

struct TDocListEntry {
    TDoc* Doc = nullptr;
    std::u16string Caption; // the document window's caption
};

class TDocListForm : public TFormatDlgForm {
public:
    // entries in the dispatcher's order; excluded may be null.
    TDocListForm(TComponent* AOwner, const std::u16string& caption, const std::vector<TDocListEntry>& entries,
                 TDoc* excluded, TDoc* active, int helpTopic, int monitorWidth, int monitorHeight);
    std::vector<TDoc*> Docs; // per item
    TListBox* DocLstBx = nullptr;
    int ListWidth = 0;
    TDoc* Chosen() const;
};

// The chosen document, or none when cancelled or when none is listed.
TDoc* ChooseOpenDocument(const std::u16string& caption, const std::vector<TDocListEntry>& entries, TDoc* excluded,
                         TDoc* active, int helpTopic);
