// The "Select object" palette: a stay-on-top bar of the browse kinds that
// never takes the activation from the document.
#include "shell/BrowseObjects.h"

#include <algorithm>
#include <vector>

#include "commands/CommandBar.h"
#include "commands/ToolbarSettings.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "resources/CommandIds.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/Main.h"

namespace {

constexpr int32_t PaletteHelp = 37900;
constexpr LRESULT MaNoActivate = 3;

struct TPaletteKind {
    const char16_t* Caption;
    int32_t Help;
    int32_t Commands[16];
};
// The row break and the end of a list as the command bar takes them.
constexpr int32_t NewRow = EntryNewRow;
const TPaletteKind PaletteKinds[] = {
    {u"Select object", PaletteHelp,
     {cmBrowseFind, cmBrowseHeading, cmBrowseHyperlink, cmBrowseFootnote, cmBrowseRepetition, cmBrowseTable,
      cmBrowsePage, NewRow, cmBrowseGraphic, cmBrowseField, cmBrowseBookmark, cmBrowseEndnote,
      cmBrowseOverlongSentence, cmBrowseSection, 0}},
};

// The browse button of every document window shows as it should: pressed
// only in the active one while the palette is up.
void HoldBrowseButtons(bool held)
{
    TDocForm* active = GetActiveDocForm();
    if (TDocDispatcher* d = GetDocDispatcher())
        for (TDoc* doc : d->OpenDocs)
            if (TDocForm* form = FormOf(doc); form && form->VertScrollBar)
                form->VertScrollBar->SetBrowseHeld(held && form == active);
}

} // namespace

// ---- the palette ----------------------------------------------------------------------------------

TFloatingToolbar::TFloatingToolbar(TComponent* AOwner, uint8_t kind) : TFormEx(AOwner), Kind(kind)
{
    const TPaletteKind& k = PaletteKinds[kind < std::size(PaletteKinds) ? kind : 0];
    BorderStyle = bsDialog;
    FormStyle = fsStayOnTop;
    SetCaption(k.Caption);
    SetHelpTopic(k.Help);
    Bar = new TCommandBar(this);
    Bar->SetParent(this);
    std::vector<int32_t> ids;
    int rows = 1;
    size_t inRow = 0, widest = 0;
    for (int32_t id : k.Commands) {
        if (id == 0)
            break;
        ids.push_back(id);
        if (id == NewRow) {
            ++rows;
            inRow = 0;
        } else {
            widest = std::max(widest, ++inRow);
        }
    }
    ids.push_back(0);
    const TToolbarMetrics& m = ToolbarMetrics();
    const int32_t width = int32_t(widest) * (m.ButtonPixels + m.ButtonGap) + 2;
    const int32_t height = rows * (m.ButtonPixels + m.ButtonGap) + m.ButtonGap + 2;
    Bar->FillButtons(ids, 0, fbNoIndent | fbNoResize, 0, UnlimitedRows, width);
    Bar->SetBounds(0, 0, width, height);
    SetClientSize(width, height);
}

TFloatingToolbar::~TFloatingToolbar()
{
    if (TMainForm* main = GetMainForm2(); main && main->BrowsePaletteForm == this)
        main->BrowsePaletteForm = nullptr;
}

void TFloatingToolbar::PlaceAt(int32_t left, int32_t top)
{
    FixedLeft = left;
    FixedTop = top;
    SetBounds(left, top, Width(), Height());
}

bool TFloatingToolbar::Shown() { return HandleAllocated() && IsWindowVisible(Handle()); }

void TFloatingToolbar::HidePalette()
{
    if (Shown())
        ShowWindow(Handle(), SW_HIDE);
    HoldBrowseButtons(false);
}

void TFloatingToolbar::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_MOUSEACTIVATE:
        m.Result = MaNoActivate;
        return;
    case WM_ACTIVATE:
        if (LOWORD(m.WParam) == WA_INACTIVE) {
            HidePalette();
            return;
        }
        break;
    case WM_KILLFOCUS:
        HidePalette();
        break;
    case WM_CLOSE:
        HidePalette();
        m.Result = 0;
        return;
    case WM_MOVE:
        // The palette stays where it was put while a document is active.
        if (GetActiveDoc() && (Left() != FixedLeft || Top() != FixedTop) && Shown())
            SetBounds(FixedLeft, FixedTop, Width(), Height());
        break;
    default: break;
    }
    TFormEx::WndProc(m);
}

POINT BrowsePalettePlacement(const RECT& anchor, SIZE size, const RECT& workArea)
{
    constexpr int32_t Margin = 5;
    POINT p{anchor.right - size.cx, anchor.top};
    p.y = std::min<LONG>(p.y, workArea.bottom - size.cy - Margin);
    p.y = std::max<LONG>(p.y, workArea.top);
    p.x = std::max<LONG>(p.x, workArea.left);
    return p;
}

TFloatingToolbar* BrowsePalette()
{
    TMainForm* main = GetMainForm2();
    return main ? main->BrowsePaletteForm : nullptr;
}

void ShowBrowsePalette()
{
    TMainForm* main = GetMainForm2();
    if (!main)
        return;
    TDocForm* form = GetActiveDocForm();
    TFloatingToolbar*& palette = main->BrowsePaletteForm;
    if (!palette)
        palette = new TFloatingToolbar(main, 0);
    RECT anchor{0, 0, 0, 0};
    if (form && form->VertScrollBar && form->VertScrollBar->Visible()) {
        const RECT& b = form->VertScrollBar->Parts[sbpBrowse];
        const POINT tl = form->VertScrollBar->ClientToScreen(POINT{b.left, b.top});
        anchor = RECT{tl.x, tl.y, tl.x + (b.right - b.left), tl.y + (b.bottom - b.top)};
    } else {
        const POINT tl = main->ClientToScreen(POINT{main->ClientWidth(), 0});
        anchor = RECT{tl.x, tl.y, tl.x, tl.y};
    }
    const POINT at = BrowsePalettePlacement(anchor, SIZE{palette->Width(), palette->Height()},
                                            GetMainMonitorWorkArea());
    palette->PlaceAt(at.x, at.y);
    ShowWindow(palette->Handle(), SW_SHOWNOACTIVATE);
    palette->Bar->UpdateButtonStates();
    HoldBrowseButtons(true);
}

