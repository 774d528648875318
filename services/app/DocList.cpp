/*
 * Lets the user pick one of the open documents from a list sized to its captions. The constructor
 * filters the entries, measures the captions, shortens those that are too wide and fills DocLstBx
 * and Docs side by side, so that Chosen can turn the selected row into a document.
 * ChooseOpenDocument supplies the monitor's work area and returns null unless the dialog ends with
 * OK.
 */
#include "services/app/DocList.h"

#include <algorithm>

#include "foundation/BaseForms.h"
#include "foundation/DialogWatch.h"
#include "foundation/Folders.h"
#include "foundation/Units.h"
#include "platform/DC.h"
#include "platform/SysMetrics.h"
#include "platform/vcl/VclGraphics.h"


TDocListForm::TDocListForm(TComponent* AOwner, const std::u16string& caption, const std::vector<TDocListEntry>& entries,
                           TDoc* excluded, TDoc* active, int helpTopic, int monitorWidth, int monitorHeight)
    : TFormatDlgForm(AOwner, caption, helpTopic)
{
    DocLstBx = new TListBox(this);
    DocLstBx->SetParent(this);
    const int margin = 2 * ScaleByUIFont(4);
    // Room beside the text: the margin, the list's frame and its scroll bar.
    const int allowance = margin + 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL);
    // Captions are measured in the list's font on a context of their own.
    HDC dc = CreateCompatibleDC(nullptr);
    TControlCanvas measure(dc);
    measure.Font.Assign(*DocLstBx->Font());
    const auto width = [&measure](std::u16string_view text) { return measure.TextWidth(std::u16string(text)); };
    int w = ScaleByUIFont(300);
    std::vector<const TDocListEntry*> listed;
    for (const TDocListEntry& e : entries)
        if (e.Doc && e.Doc != excluded) {
            listed.push_back(&e);
            w = std::max(w, width(e.Caption) + allowance);
        }
    // The list is as wide as its widest caption needs, from 300 units up to four fifths of the
    // monitor less the margins, and not below 100. For a monitor of 1000 pixels and a margin of 8
    // the cap is 800 - 16 = 784.
    ListWidth = std::max(ScaleByUIFont(100), std::min(w, monitorWidth * 4 / 5 - 2 * margin));
    std::vector<std::u16string> items;
    // The first row is selected unless the active document is listed; an empty list selects
    // nothing.
    int select = listed.empty() ? -1 : 0;
    for (const TDocListEntry* e : listed) {
        if (e->Doc == active)
            select = int(items.size());
        // Shortening uses the same measuring function and allowance as the width above, so a
        // caption that set the width is not cut.
        items.push_back(EllipsizePath(e->Caption, width, ListWidth - allowance, false));
        Docs.push_back(e->Doc);
    }
    measure.ReleaseObjects();
    // The canvas gives up its objects before the context they were used in is deleted.
    DeleteDC(dc);
    DocLstBx->SetItems(items);
    DocLstBx->SetItemIndex(select);
    DocLstBx->OnDblClick = [this](TObject* s) {
        // A double click in an empty list must not act as OK.
        if (DocLstBx->ItemIndex() >= 0)
            ButtonRowClick(s);
    };
    const int rows = std::max(15, int(items.size()));
    const int itemHeight = std::max(1, DocLstBx->RowHeight());
    // Four documents with rows of 18 pixels still get 15 * 18 + 4 = 274 pixels; long lists stop at
    // two thirds of the monitor's height and scroll.
    const int listHeight = std::min(rows * itemHeight + 4, monitorHeight * 2 / 3);
    DocLstBx->SetBounds(margin, margin, ListWidth, listHeight);
    SetClientSize(2 * margin + ListWidth, listHeight + ScaleByUIFont(50));
    FButtons->CreateButtons();
    SetActiveControl(DocLstBx);
}

TDoc* TDocListForm::Chosen() const
{
    const int i = DocLstBx->ItemIndex();
    return i >= 0 && size_t(i) < Docs.size() ? Docs[size_t(i)] : nullptr;
}

TDoc* ChooseOpenDocument(const std::u16string& caption, const std::vector<TDocListEntry>& entries, TDoc* excluded,
                         TDoc* active, int helpTopic)
{
    const RECT work = GetMainMonitorWorkArea();
    TDocListForm f(nullptr, caption, entries, excluded, active, helpTopic, work.right - work.left,
                   work.bottom - work.top);
    if (ShowDialog(f) != mrOk)
        return nullptr;
    return f.Chosen();
}
