/*
 * Builds and runs the dialog that makes envelopes from typed or chosen addresses, or prints those
 * selected in the document. The mode (selected, single, several) decides the layout and which
 * input a job takes. Handlers write size, positions, feed and omit choices straight into the
 * shared options and then call RefreshControls, which shows the options again. The return address
 * is the exception: it stays in its memo until StoreReturn, so handlers that act on it or open
 * another dialog call that first. Printing, adding and previewing go through ValidateJob and Job
 * before envelopes are made.
 */
#include "services/app/EnvelopeDialog.h"

#include <algorithm>
#include <memory>

#include "dialogs/FontFormat.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "editing/Envelope.h"
#include "editing/Paste.h"
#include "editing/StyleImport.h"
#include "foundation/Constants.h"
#include "foundation/DialogWatch.h"
#include "foundation/Utils.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/Line.h"
#include "layout/PaintSample.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Format.h"
#include "platform/Graphics.h"
#include "platform/Unicode.h"
#include "platform/vcl/VclGraphics.h"
#include "resources/CommandIds.h"
#include "services/app/AddressDialogs.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/DocPreview.h"
#include "services/app/EnvelopePrint.h"

using zrv::platform::Utf8ToUtf16;

namespace {

constexpr int HelpEnvelopes = 37000;
// Limits of an envelope side in twips, 1440 to the inch: 1 to 22 inches.
constexpr int32_t MinSide = 1440, MaxSide = 31680;

// A reference to the live options, not a copy: what a handler writes is there at once, and closing
// the dialog does not take it back. In Flags, entry 0 omits the return address, 1 is the feed
// method (0 to 5) and 2 is nonzero for face up.
TEnvelopeOptions& Options() { return GetOptionsHolder()->Envelopes; }

bool OmitReturn() { return Options().Flags[0] != 0; }

// Methods 0 to 2 lay the envelope across and 3 to 5 stand it upright; within each three the place
// is left, centre, right. In a box 52 by 44, method 0 gives an envelope 34 by 14 at x = 6, y = 12.
void DrawFeedPicture(TControlCanvas& c, const RECT& r, int method, bool faceUp)
{
    // A printer's tray seen from above, the envelope fed in as the method says.
    const int w = r.right - r.left, h = r.bottom - r.top;
    c.Brush.SetColor(clBtnShadow);
    c.FillRect(RECT{r.left + w / 8, r.top + h / 6, r.right - w / 8, r.top + h / 6 + 3});
    const bool upright = method >= 3;
    const int ew = upright ? w / 3 : w * 2 / 3, eh = upright ? h * 2 / 3 : h / 3;
    int x = r.left + (w - ew) / 2;
    if (method == 0 || method == 3)
        x = r.left + w / 8;
    else if (method == 2 || method == 5)
        x = r.right - w / 8 - ew;
    const int y = r.top + h / 6 + 5;
    c.Brush.SetColor(faceUp ? clWindow : clBtnFace);
    c.Pen.SetColor(clWindowText);
    c.Rectangle(x, y, x + ew, y + eh);
    if (faceUp) {
        // The stamp corner shows on the printed side.
        const int s = std::max(3, std::min(ew, eh) / 4);
        const int sx = upright ? x + 2 : x + ew - s - 2;
        const int sy = upright ? y + eh - s - 2 : y + 2;
        c.Brush.SetColor(clWindowText);
        c.FillRect(RECT{sx, sy, sx + s, sy + s});
    } else {
        // Face down shows the back: two lines from the upper corners meet in the middle as the
        // flap.
        c.MoveTo(x, y);
        c.LineTo(x + ew / 2, y + eh / 2);
        c.LineTo(x + ew, y);
    }
}

std::u16string CountText(size_t n) { return Format(u"%d address(es) selected", {int(n)}); }

} // namespace

// ---- the form -------------------------------------------------------------------

TEnvelopeForm::TEnvelopeForm(TComponent* AOwner, TDoc* doc)
    : TFormatDlgForm(AOwner, u"Envelopes", HelpEnvelopes), Doc(doc)
{
    FButtons->ButtonSet = 4;
    const int s6 = ScaleByUIFont(6);

    // Addressees.
    auto* addrPnl = NewPanel(this);
    SelectedRb = NewRadio(addrPnl, u"Print envelope(s) &selected in the document");
    CreateRb = NewRadio(addrPnl, u"&Delivery address:");
    DeliveryMemo = new TMemo(this);
    DeliveryMemo->SetParent(addrPnl);
    DeliveryMemo->SetMaxLength(int(MaxAddressText));
    DeliveryMemo->WordWrap = false;
    DeliveriesEdt = new TEdit(this);
    DeliveriesEdt->SetParent(addrPnl);
    DeliveriesEdt->SetReadOnly(true);
    DeliveriesNoteLbl = NewLabel(addrPnl, u"Envelopes will be printed for all selected addresses.");
    DeliveriesNoteLbl->ShowAccelChar = false;
    DeliveryBtn = NewButton(addrPnl, u"...");
    DeliveriesBtn = NewButton(addrPnl, u"+");
    DeliveryBtn->Hint = Utf8ToUtf16(AddressBookCaptions[0]);
    DeliveriesBtn->Hint = Utf8ToUtf16(AddressBookCaptions[1]);
    for (TButton* b : {DeliveryBtn, DeliveriesBtn})
        b->ShowHint = true;
    // The memo spans rows 2 and 3, so the two address book buttons stack beside it.
    TLayoutGrid addrGrid(s6);
    addrGrid.Add(SelectedRb, 0, 0, 1, 2);
    addrGrid.Add(CreateRb, 1, 0, 1, 2);
    addrGrid.Add(DeliveryMemo, 2, 0, 2, 1, ScaleByUIFont(300), ScaleByUIFont(92));
    addrGrid.Add(DeliveryBtn, 2, 1, 1, 1, ScaleByUIFont(24), ScaleByUIFont(22), false);
    addrGrid.Add(DeliveriesBtn, 3, 1, 1, 1, ScaleByUIFont(24), ScaleByUIFont(22), false);
    const SIZE addrSize = FitGroup(addrPnl, addrGrid);
    {
        // The several-addressee box and note stand where the address box stands.
        const int h = ScaleByUIFont(21);
        // These two are not in the grid, so they copy the memo's bounds, which are right only
        // after FitGroup has placed it. RefreshControls shows either the memo or this pair.
        DeliveriesEdt->SetBounds(DeliveryMemo->Left(), DeliveryMemo->Top(), DeliveryMemo->Width(), h);
        DeliveriesNoteLbl->SetBounds(DeliveryMemo->Left(), DeliveryMemo->Top() + h + ScaleByUIFont(4),
                                     DeliveryMemo->Width(), h);
    }

    // Return address.
    ReturnPnl = NewPanel(this);
    ReturnMemo = new TMemo(this);
    ReturnMemo->SetParent(ReturnPnl);
    ReturnMemo->SetMaxLength(int(MaxAddressText));
    ReturnMemo->WordWrap = false;
    OmitChkBx = NewCheck(ReturnPnl, u"&Omit", 0, false);
    ReturnBtn = NewButton(ReturnPnl, u"...");
    ReturnBtn->Hint = Utf8ToUtf16(AddressBookCaptions[2]);
    ReturnBtn->ShowHint = true;
    TLayoutGrid retGrid(s6);
    retGrid.Add(NewLabel(ReturnPnl, u"&Return address:", ReturnMemo), 0, 0);
    retGrid.Add(OmitChkBx, 0, 1, 1, 2);
    retGrid.Add(ReturnMemo, 1, 0, 1, 2, ScaleByUIFont(300), ScaleByUIFont(70));
    retGrid.Add(ReturnBtn, 1, 2, 1, 1, ScaleByUIFont(24), ScaleByUIFont(22), false);
    const SIZE retSize = FitGroup(ReturnPnl, retGrid);

    // Size and positions.
    OptionsGrp = NewGroup(this, u"Envelope options");
    // List index i stands for paper table entry FirstEnvelopeSize + i; RefreshControls and
    // SizeChange both convert by that offset. The "custom" entry is not put in here but added by
    // RefreshControls when it is needed.
    std::vector<std::u16string> sizes;
    for (size_t i = FirstEnvelopeSize; i < PaperSizeCount; ++i)
        sizes.push_back(Utf8ToUtf16(GetPaperSizeName(int(i), true)));
    SizeCmbBx = NewList(OptionsGrp, 0, sizes);
    SizeCmbBx->DropDownCount = 12;
    WidthEdt = NewUnitEdit(OptionsGrp, 1, MinSide, MaxSide, 0);
    HeightEdt = NewUnitEdit(OptionsGrp, 2, MinSide, MaxSide, 0);
    // Hundredths of a percent of the envelope's width or height, in the order delivery left,
    // delivery top, return left, return top. So the delivery address starts 40% to 80% down, and
    // the return address at most 20% down.
    const int32_t posMin[4] = {0, 4000, 0, 0}, posMax[4] = {8000, 8000, 8000, 2000};
    for (int i = 0; i < 4; ++i) {
        PosEdts[i] = NewNumber(OptionsGrp, 3 + i, posMin[i], posMax[i], 2, u"%", 100);
        PosLbls[i] = NewLabel(OptionsGrp, u"");
        PosLbls[i]->ShowAccelChar = false;
    }
    DeliveryFontBtn = NewButton(OptionsGrp, u"&Font...");
    ReturnFontBtn = NewButton(OptionsGrp, u"Fo&nt...");
    TLabel* deliveryHead = NewLabel(OptionsGrp, u"Delivery address");
    TLabel* returnHead = NewLabel(OptionsGrp, u"Return address");
    for (TLabel* l : {deliveryHead, returnHead})
        l->Font()->SetStyle(fsBold);
    // Row 0 keeps the group's caption clear.
    TLayoutGrid optGrid(ScaleByUIFont(5), ScaleByUIFont(8));
    optGrid.AddSpace(0, 0, 1, ScaleByUIFont(6));
    AddLabelled(optGrid, u"Envelope si&ze:", SizeCmbBx, 1, 0, 1, 3, ScaleByUIFont(240));
    AddLabelled(optGrid, u"&Width:", WidthEdt, 2, 0, 1, 1, ScaleByUIFont(70));
    AddLabelled(optGrid, u"&Height:", HeightEdt, 2, 2, 1, 1, ScaleByUIFont(70));
    const char16_t* posCaptions[4] = {u"From &left:", u"From &top:", u"Fro&m left:", u"From to&p:"};
    // Each address takes a heading row with its font button, then two position rows. The row
    // counter moves on after the last control of a row: delivery fills rows 3 to 5 and return rows
    // 6 to 8.
    int row = 3;
    for (int i = 0; i < 4; ++i) {
        if (i % 2 == 0) {
            optGrid.Add(i == 0 ? deliveryHead : returnHead, row, 0, 1, 2);
            optGrid.Add(i == 0 ? DeliveryFontBtn : ReturnFontBtn, row++, 3, 1, 1, ScaleByUIFont(74));
        }
        AddLabelled(optGrid, posCaptions[i], PosEdts[i], row, 0, 1, 1, ScaleByUIFont(70));
        optGrid.Add(PosLbls[i], row++, 2, 1, 2, ScaleByUIFont(160));
    }
    const SIZE optSize = FitGroup(OptionsGrp, optGrid);

    // Feed.
    FeedGrp = NewGroup(this, u"Feed method");
    TLayoutGrid feedGrid(ScaleByUIFont(5), ScaleByUIFont(8));
    feedGrid.AddSpace(0, 0, 1, ScaleByUIFont(6));
    for (int i = 0; i < 6; ++i) {
        FeedBoxes[i] = new TPaintBox(this);
        FeedBoxes[i]->SetParent(FeedGrp);
        FeedBoxes[i]->Tag = i;
        // The index is captured by value, since the loop variable is gone by the time the box
        // paints or is clicked.
        FeedBoxes[i]->OnPaint = [this, i](TObject*) { PaintFeed(i); };
        FeedBoxes[i]->OnMouseDown = [this, i](TObject*, TMouseButton, TShiftState, int, int) { FeedClick(i); };
        // Three boxes a row below the spacer: method 4 lands in row 2, column 1.
        feedGrid.Add(FeedBoxes[i], 1 + i / 3, i % 3, 1, 1, ScaleByUIFont(52), ScaleByUIFont(44), false);
    }
    FaceUpRb = NewRadio(FeedGrp, u"Face &up");
    FaceDownRb = NewRadio(FeedGrp, u"Fa&ce down");
    feedGrid.Add(FaceUpRb, 3, 0, 1, 3);
    feedGrid.Add(FaceDownRb, 4, 0, 1, 3);
    const SIZE feedSize = FitGroup(FeedGrp, feedGrid);

    // Preview.
    PreviewPnl = NewPanel(this);
    PreviewBox = new TPaintBox(this);
    PreviewBox->SetParent(PreviewPnl);
    PreviewBox->OnPaint = [this](TObject*) { PaintPreview(); };
    PreviewBox->OnDblClick = [this](TObject*) { PreviewBtnClick(); };
    PreviewBtn = NewButton(PreviewPnl, u"Preview");
    TLayoutGrid prevGrid(s6);
    prevGrid.Add(PreviewBox, 0, 0, 1, 1, std::max(feedSize.cx, ScaleByUIFont(180)), ScaleByUIFont(110));
    prevGrid.Add(PreviewBtn, 1, 0, 1, 1, ScaleByUIFont(80), 0, false);
    const SIZE prevSize = FitGroup(PreviewPnl, prevGrid);

    PrintBtn = NewButton(this, u"Print");
    AddBtn = NewButton(this, u"&Add to Document");
    AddBtn->SetWidth(ScaleByUIFont(110));

    // Two columns: the addresses and options left, the preview and feed right.
    const int m = ScaleByUIFont(8), gap = ScaleByUIFont(10);
    // The options group is stretched to the widest of the left panels, and the right column starts
    // after that width.
    const int leftW = std::max({addrSize.cx, retSize.cx, optSize.cx});
    const int rightW = std::max(feedSize.cx, prevSize.cx);
    addrPnl->SetBounds(m, m, addrSize.cx, addrSize.cy);
    ReturnPnl->SetBounds(m, m + addrSize.cy + gap, retSize.cx, retSize.cy);
    OptionsGrp->SetBounds(m, ReturnPnl->Top() + retSize.cy + gap, leftW, optSize.cy);
    PreviewPnl->SetBounds(m + leftW + gap, m, rightW, prevSize.cy);
    FeedGrp->SetBounds(m + leftW + gap, m + prevSize.cy + gap, rightW, feedSize.cy);
    const int rowH = FButtons->ButtonHeight + FButtons->BottomMargin + m;
    // Both client sizes are worked out once here, and LayoutForMode picks between them. The full
    // one is as tall as the longer column plus the button row.
    FFullSize = SIZE{m + leftW + gap + rightW + m,
                     std::max(OptionsGrp->Top() + optSize.cy, FeedGrp->Top() + feedSize.cy) + rowH};
    // The short form has just the address panel and the feed group side by side, so the taller of
    // the two sets its height.
    FShortSize = SIZE{m + addrSize.cx + gap + rightW + m, m + std::max(addrSize.cy, feedSize.cy) + rowH};
    FShortSize.cx = std::max<LONG>(FShortSize.cx, 3 * FButtons->ButtonWidth + AddBtn->Width());

    // Values.
    const TEnvelopeOptions& o = Options();
    // The stored address has its own form of line breaks, which are expanded for the memo;
    // StoreReturn goes the other way. The other values are filled in by RefreshControls at the
    // end.
    ReturnMemo->SetText(ExpandLineBreaksW(o.RetAddr));
    OmitChkBx->SetChecked(OmitReturn());

    SelectedRb->OnClick = [this](TObject*) {
        // RefreshControls checks these radio buttons itself; the FUpdating test keeps that from
        // being taken for a user's choice and changing the mode again.
        if (!FUpdating && SelectedRb->Checked())
            SetMode(emSelected);
    };
    CreateRb->OnClick = [this](TObject*) {
        if (!FUpdating && CreateRb->Checked())
            SetMode(Addressees.empty() ? emSingle : emSeveral);
    };
    DeliveryBtn->OnClick = [this](TObject*) { SelectDelivery(false); };
    DeliveriesBtn->OnClick = [this](TObject*) { SelectDelivery(true); };
    ReturnBtn->OnClick = [this](TObject*) { SelectReturn(); };
    OmitChkBx->OnClick = [this](TObject*) {
        if (FUpdating)
            return;
        Options().Flags[0] = OmitChkBx->Checked() ? 1 : 0;
        RefreshControls();
    };
    SizeCmbBx->OnChange = [this](TObject*) { SizeChange(); };
    for (TValEdit* e : {WidthEdt, HeightEdt, PosEdts[0], PosEdts[1], PosEdts[2], PosEdts[3]})
        e->OnValChange = [this, e](TObject*) { EditChange(e); };
    FaceUpRb->OnClick = [this](TObject*) {
        if (!FUpdating) {
            Options().Flags[2] = 1;
            RefreshControls();
        }
    };
    FaceDownRb->OnClick = [this](TObject*) {
        if (!FUpdating) {
            Options().Flags[2] = 0;
            RefreshControls();
        }
    };
    DeliveryFontBtn->OnClick = [this](TObject*) { FontBtnClick(true); };
    ReturnFontBtn->OnClick = [this](TObject*) { FontBtnClick(false); };
    PreviewBtn->OnClick = [this](TObject*) { PreviewBtnClick(); };
    PrintBtn->OnClick = [this](TObject*) { PrintBtnClick(); };
    AddBtn->OnClick = [this](TObject*) { AddBtnClick(); };

    // Without a document there is nothing to offer, and the dialog opens for typing an address.
    const bool offered = Doc && OfferSelectedEnvelopes(*Doc);
    SelectedRb->SetEnabled(offered);
    // Set directly, with the layout and refresh called by hand: SetMode does nothing when the mode
    // is already the one asked for, and the first layout must happen in either case.
    Mode = offered ? emSelected : emSingle;
    LayoutForMode();
    RefreshControls();
    PlaceArrows(FEdits);
    SetActiveControl(offered ? static_cast<TWinControl*>(SelectedRb) : DeliveryMemo);
}

TEnvelopeForm::~TEnvelopeForm() = default;

// Places the form for the current mode. The mode "selected" needs no return address, options or
// preview, so these are hidden and the window shrinks; the other two modes share the full layout.
// It runs from the constructor and again when SetMode crosses between the two.
void TEnvelopeForm::LayoutForMode()
{
    const bool full = Mode != emSelected;
    const SIZE s = full ? FFullSize : FShortSize;
    for (TControl* c : std::initializer_list<TControl*>{ReturnPnl, OptionsGrp, PreviewPnl, AddBtn})
        c->SetVisible(full);
    const int m = ScaleByUIFont(8), gap = ScaleByUIFont(10);
    if (full)
        FeedGrp->SetTop(PreviewPnl->Top() + PreviewPnl->Height() + gap);
    else
        FeedGrp->SetTop(m);
    // In the short form the group is set against the right margin of the narrower window, as its
    // usual column would be too far right.
    FeedGrp->SetLeft(full ? PreviewPnl->Left() : s.cx - m - FeedGrp->Width());
    // The client size must be set before the buttons are placed, because their top is measured up
    // from ClientHeight.
    SetClientSize(s.cx, s.cy);
    FButtons->CreateButtons();
    FButtons->CancelButton->SetCaption(u"Close");
    const int top = ClientHeight() - FButtons->BottomMargin - FButtons->ButtonHeight;
    PrintBtn->SetBounds(m, top, FButtons->ButtonWidth, FButtons->ButtonHeight);
    AddBtn->SetBounds(m + FButtons->ButtonWidth + FButtons->Gap, top, AddBtn->Width(), FButtons->ButtonHeight);
    PrintBtn->Default = true;
}

// Changes the mode and brings the form into line with it. When the mode is the same it returns
// without a refresh, so a caller that changed other data, such as the addressee list, must call
// RefreshControls itself.
void TEnvelopeForm::SetMode(TEnvelopeMode mode)
{
    if (mode == Mode)
        return;
    // Single and several differ just in which controls show, which the refresh handles; a new
    // layout is needed only on going to or from "selected".
    const bool relayout = (mode == emSelected) != (Mode == emSelected);
    Mode = mode;
    if (relayout) {
        LayoutForMode();
        // The resized window is centred at the end of the refresh, once the controls show their
        // new state.
        CentreAtRefresh = true;
    }
    RefreshControls();
}

// The length behind a percentage, for the label beside its field. Even indexes are measured along
// the width and odd ones along the height; 10000 is the whole side. With a width of 13680 twips, a
// value of 4000 gives 5472 twips, which is 3.8 inches.
std::u16string TEnvelopeForm::PositionText(int index) const
{
    const TEnvelopeOptions& o = Options();
    const int32_t values[4] = {o.DALeft, o.DATop, o.RALeft, o.RATop};
    const bool width = index % 2 == 0;
    const int32_t length = MulDiv(width ? o.Width : o.Height, values[index], 10000);
    return Format(width ? u"of width (%s)" : u"of height (%s)", {FormatTwipsInUnit(length)});
}

// Shows the mode, the addressees and the shared options in the controls. Handlers call it after
// each change they store. FUpdating stays true while controls are set, and the radio, check, size
// and edit handlers return on it, so setting a control neither writes options back nor starts
// another refresh.
void TEnvelopeForm::RefreshControls()
{
    FUpdating = true;
    const TEnvelopeOptions& o = Options();
    SelectedRb->SetChecked(Mode == emSelected);
    CreateRb->SetChecked(Mode != emSelected);
    CreateRb->SetCaption(Mode == emSeveral ? u"&Delivery addresses:" : u"&Delivery address:");
    const bool several = Mode == emSeveral;
    DeliveryMemo->SetVisible(!several);
    DeliveryBtn->SetVisible(!several);
    DeliveriesEdt->SetVisible(several);
    DeliveriesNoteLbl->SetVisible(several);
    DeliveriesEdt->SetText(CountText(Addressees.size()));
    const bool creating = Mode != emSelected;
    for (TControl* c : std::initializer_list<TControl*>{DeliveryMemo, DeliveriesEdt, DeliveryBtn, DeliveriesBtn})
        c->SetEnabled(creating);
    OmitChkBx->SetChecked(o.Flags[0] != 0);
    // Omitting locks and greys the memo but leaves its text, so unticking the box brings the same
    // address back. ValidateJob and Job pass over the text meanwhile.
    ReturnMemo->SetReadOnly(o.Flags[0] != 0);
    ReturnMemo->SetColor(o.Flags[0] != 0 ? clBtnFace : clWindow);
    // The size list: the matching envelope, else "custom".
    std::vector<std::u16string> items = SizeCmbBx->Items();
    // An index into the whole paper table, negative when no envelope has these sides.
    const int found = FindEnvelopeSize(o.Width, o.Height);
    const size_t envelopes = PaperSizeCount - FirstEnvelopeSize;
    if (found >= 0) {
        // The length of the list tells whether "custom" is there: it is the one entry past the
        // envelopes. It is taken out when a size matches and added when none does, and the length
        // tests keep it from being added twice.
        if (items.size() > envelopes) {
            items.resize(envelopes);
            SizeCmbBx->SetItems(items);
        }
        SizeCmbBx->SetItemIndex(found - int(FirstEnvelopeSize));
    } else {
        if (items.size() == envelopes) {
            items.push_back(u"custom");
            SizeCmbBx->SetItems(items);
        }
        SizeCmbBx->SetItemIndex(int(envelopes));
    }
    // A field being typed in is left alone. EditChange ends in a refresh, so without this test the
    // text would be rewritten under the user's caret after each valid change. The same goes for
    // the height and the four positions.
    if (!WidthEdt->Focused())
        WidthEdt->SetTwips(o.Width);
    if (!HeightEdt->Focused())
        HeightEdt->SetTwips(o.Height);
    const int32_t values[4] = {o.DALeft, o.DATop, o.RALeft, o.RATop};
    for (int i = 0; i < 4; ++i) {
        if (!PosEdts[i]->Focused())
            PosEdts[i]->SetValue(values[i]);
        PosLbls[i]->SetCaption(PositionText(i));
    }
    FaceUpRb->SetChecked(o.Flags[2] != 0);
    FaceDownRb->SetChecked(o.Flags[2] == 0);
    for (TPaintBox* b : FeedBoxes)
        b->Invalidate();
    PreviewBox->Invalidate();
    FUpdating = false;
    if (CentreAtRefresh) {
        // Cleared first, so that one change of layout centres the window once and later refreshes
        // leave it where the user moved it.
        CentreAtRefresh = false;
        Position = poScreenCenter;
        ApplyPosition();
    }
}

// Takes the sides of the chosen envelope into the options; the refresh then shows them in the
// width and height fields.
void TEnvelopeForm::SizeChange()
{
    if (FUpdating)
        return;
    const int i = SizeCmbBx->ItemIndex();
    // "custom" has the index just past the envelopes and names no size, so choosing it keeps the
    // present sides.
    if (i < 0 || size_t(i) >= PaperSizeCount - FirstEnvelopeSize)
        return;
    const TPaperSizeRec& p = PaperSizeTable[FirstEnvelopeSize + size_t(i)];
    // Envelopes lie on their long side here, whichever way the table gives them: an entry of 5940
    // by 13680 becomes 13680 wide and 5940 high.
    Options().Width = std::max(p.Width, p.Height);
    Options().Height = std::min(p.Width, p.Height);
    RefreshControls();
}

// Stores a valid entry of any of the six fields. Half-typed text that is not valid is ignored and
// the option keeps its last value. The refresh matters beyond the field itself: a new width or
// height also changes the size list, the position labels and the preview.
void TEnvelopeForm::EditChange(TValEdit* e)
{
    if (FUpdating || !e->IsValid())
        return;
    TEnvelopeOptions& o = Options();
    if (e == WidthEdt)
        o.Width = std::clamp(e->GetTwips(), MinSide, MaxSide);
    else if (e == HeightEdt)
        o.Height = std::clamp(e->GetTwips(), MinSide, MaxSide);
    else if (e == PosEdts[0])
        o.DALeft = e->Value();
    else if (e == PosEdts[1])
        o.DATop = e->Value();
    else if (e == PosEdts[2])
        o.RALeft = e->Value();
    else if (e == PosEdts[3])
        o.RATop = e->Value();
    RefreshControls();
}

void TEnvelopeForm::FeedClick(int method)
{
    Options().Flags[1] = uint8_t(method);
    RefreshControls();
}

void TEnvelopeForm::PaintFeed(int method)
{
    TPaintBox* box = FeedBoxes[method];
    TControlCanvas& c = *box->Canvas();
    const RECT r{0, 0, box->Width(), box->Height()};
    c.Brush.SetColor(clWindow);
    c.FillRect(r);
    DrawFeedPicture(c, r, method, Options().Flags[2] != 0);
    // The chosen method gets two frames, one inside the other, for a thicker border.
    if (Options().Flags[1] == method) {
        c.Brush.SetColor(clHighlight);
        c.FrameRect(r);
        c.FrameRect(RECT{1, 1, r.right - 1, r.bottom - 1});
    }
}

// Draws a sketch from the options alone, without the typed addresses; the Preview button makes a
// real envelope.
void TEnvelopeForm::PaintPreview()
{
    TControlCanvas& c = *PreviewBox->Canvas();
    const RECT r{0, 0, PreviewBox->Width(), PreviewBox->Height()};
    c.Brush.SetColor(clBtnFace);
    c.FillRect(r);
    const TEnvelopeOptions& o = Options();
    TPageSetup setup{};
    setup.Width = o.Width;
    setup.Height = o.Height;
    setup.Landscape = 1;
    // The return address comes first here, unlike the options' order in the position fields. The
    // last value says whether a return address is drawn at all.
    const TPageSampleEnvelope envelope{o.RALeft, o.RATop, o.DALeft, o.DATop, o.Flags[0] == 0};
    DrawPageSample(c, r, setup, psEnvelope | psFramed, 0, nullptr, nullptr, &envelope);
}

// The memo has no change handler, so this is what carries its text to the options. A path that
// skipped it would lose what was typed since the last call.
void TEnvelopeForm::StoreReturn() { Options().RetAddr = LinesToStoredText(ReturnMemo->Text()); }

// Gathers the input for making envelopes. Several mode fills the addressee list and leaves
// Delivery empty; otherwise Delivery has the memo's text and the list is empty. An omitted return
// address stays an empty string. It checks nothing, so ValidateJob comes first.
TEnvelopeJob TEnvelopeForm::Job() const
{
    TEnvelopeJob job;
    if (Mode == emSeveral)
        job.Addressees = Addressees;
    else
        job.Delivery = WithCrLf(DeliveryMemo->Text());
    if (!OmitReturn())
        job.Return = WithCrLf(ReturnMemo->Text());
    return job;
}

// Tells the user about the first thing missing and gives false, with the focus on the memo at
// fault where there is one. Printing selected envelopes takes nothing from these fields, so that
// mode passes at once.
bool TEnvelopeForm::ValidateJob()
{
    if (Mode == emSelected)
        return true;
    const auto blank = [](const std::u16string& s) {
        // Text of spaces and line breaks alone counts as blank, and so does an empty string, for
        // which all_of is true.
        return std::all_of(s.begin(), s.end(), [](char16_t c) { return c == u'\r' || c == u'\n' || c == u' '; });
    };
    if (Mode == emSingle && blank(DeliveryMemo->Text())) {
        AddressInfo(u"This value cannot be blank.");
        SetActiveControl(DeliveryMemo);
        return false;
    }
    if (Mode == emSeveral && Addressees.empty()) {
        AddressInfo(u"No addresses are currently selected. Please select addresses and try again.");
        return false;
    }
    if (!OmitReturn() && blank(ReturnMemo->Text())) {
        AddressInfo(u"Please specify return address, or check the \"Omit\" box.");
        SetActiveControl(ReturnMemo);
        return false;
    }
    // The number fields come last, after the addresses have passed.
    return ValidateEdits(false);
}

// Fills the delivery side from the address books, with one or several addresses allowed.
// Cancelling leaves mode and addresses as they were.
void TEnvelopeForm::SelectDelivery(bool several)
{
    StoreReturn();
    if (!EnsureAddressBooks())
        return;
    TEnvAddressList chosen;
    if (!SelectAddresses(u"", chosen, several))
        return;
    // A single pick from the several-address list is treated as an ordinary delivery address,
    // which can then be edited in the memo.
    if (several && chosen.size() > 1) {
        Addressees = std::move(chosen);
        SetMode(emSeveral);
        // When the mode was already "several", SetMode returns early, and this call is what
        // updates the count shown.
        RefreshControls();
        return;
    }
    // Emptied so that CreateRb, which looks at this list, comes back to the single mode later.
    Addressees.clear();
    SetMode(emSingle);
    // Relies on a true result from SelectAddresses bringing at least one address.
    DeliveryMemo->SetText(chosen.front().Address);
    SetActiveControl(DeliveryMemo);
}

void TEnvelopeForm::SelectReturn()
{
    StoreReturn();
    if (!EnsureAddressBooks())
        return;
    TEnvAddressList chosen;
    if (!SelectAddresses(u"", chosen, false))
        return;
    ReturnMemo->SetText(chosen.front().Address);
    // Stored again, as the memo's text has changed since the call at the top.
    StoreReturn();
    SetActiveControl(ReturnMemo);
}

// Edits the font of one address. AddrFont holds a small document as RTF text, whose built-in
// envelope styles carry the fonts; it is opened, one style is changed, and the whole document is
// written back so the other style is kept. The opened document is freed on each way out.
void TEnvelopeForm::FontBtnClick(bool delivery)
{
    StoreReturn();
    TOptionsHolder* holder = GetOptionsHolder();
    std::string stored = holder->Envelopes.AddrFont;
    TDoc* fonts = holder->OpenEnvelopeAddressDocument(stored);
    auto* styles = fonts ? dynamic_cast<TStyleList*>(fonts->StyleList) : nullptr;
    // No document, a style list of another type and a missing style all end as a negative index,
    // handled together below.
    const int index = styles ? FindBuiltInStyle(*styles, delivery ? bsEnvelopeAddress : bsEnvelopeReturn) : -1;
    if (index < 0) {
        if (fonts)
            OptionsHooks().FreeDocument(fonts);
        AddressInfo(u"Cannot initialize the address fonts.");
        return;
    }
    TStyle* style = styles->Style(index);
    // The dialog works on a copy, so cancelling leaves the style untouched.
    TCharFormat format = style->CharFormat;
    if (ShowFontFormatDialog(format, 0, 9000)) {
        style->CharFormat = format;
        TDocRange all{};
        GetWholeDocRange(*fonts, all);
        TMemory rtf;
        // If writing the RTF fails, the stored fonts stay as they were.
        if (SaveRangeAsRtf(*fonts, all, rtf)) {
            std::string text(reinterpret_cast<const char*>(rtf.Data()), size_t(rtf.Length()));
            // Kept as one unbroken line: each CR and LF byte is taken out before the text is
            // stored.
            text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
                       text.end());
            holder->Envelopes.AddrFont = text;
        }
    }
    OptionsHooks().FreeDocument(fonts);
}

// Builds the envelope in a new document, renders it to a bitmap and shows that in a modal window.
// A double click on the sketch comes here too.
void TEnvelopeForm::PreviewBtnClick()
{
    StoreReturn();
    if (Mode == emSelected || !ValidateJob())
        return;
    TEnvelopeJob job = Job();
    // For several addressees one envelope stands for all: the first address becomes the delivery
    // address and the list is emptied in this local job, leaving the form's own list whole.
    if (!job.Addressees.empty()) {
        job.Delivery = job.Addressees.front().Address;
        job.Addressees.clear();
    }
    TDoc* doc = NewDocWithForm();
    doc->InitNewDocument();
    InsertEnvelopes(*doc, job, true);
    TDocPreviewer previewer;
    previewer.Doc = doc;
    previewer.Loaded = true;
    SetPrintPreview(*doc, true);
    TBitmap bitmap;
    previewer.RenderToBitmap(bitmap, false);
    // A plain window with the picture.
    TForm view(nullptr);
    view.SetCaption(u"Preview");
    auto* box = new TPaintBox(&view);
    box->SetParent(&view);
    // The window is the envelope plus 40 pixels, but no larger than the picture.
    const int w = std::min(bitmap.Width(), TwipsToPixels(Options().Width) + 40);
    const int h = std::min(bitmap.Height(), TwipsToPixels(Options().Height) + 40);
    box->SetBounds(0, 0, w, h);
    // The bitmap is captured by reference; that holds because it is declared before the form and
    // so outlives it.
    box->OnPaint = [box, &bitmap](TObject*) { box->Canvas()->Draw(0, 0, &bitmap); };
    view.SetClientSize(w, h);
    view.Position = poScreenCenter;
    view.ShowModal();
}

// Puts the envelopes into the document at its end, making a new document when the dialog was
// opened without one. A failed check, or still having no document after the command, leaves the
// dialog open.
void TEnvelopeForm::AddBtnClick()
{
    StoreReturn();
    if (!ValidateJob())
        return;
    TDoc* doc = Doc;
    if (!doc) {
        AppDialogHooks().RunCommand(cmNewDocument);
        doc = AppDialogHooks().TargetDocument();
    }
    if (!doc)
        return;
    // The caret is about to go into the main text, so header or footer editing has to end first.
    if (GetCurrentStory(*doc) == stHeaders)
        CaretServices.LeaveHeaderFooterEditing(*doc);
    const int32_t last = doc->StoryLastParagraph(stMain);
    // Just before the last character of the last paragraph: a length of 12 gives position 11. The
    // max keeps a length of 0 from giving -1.
    MoveCaretTo(*doc, last, std::max(0, doc->GetParLength(last) - 1), 0);
    const TEnvelopeJob job = Job();
    InsertEnvelopes(*doc, job, false);
    ModalResult = mrOk;
    // Offered for a typed or singly chosen address; the several mode takes its addresses from the
    // address books already.
    if (Mode == emSingle)
        OfferToSaveDeliveryAddress(job.Delivery);
}

void TEnvelopeForm::PrintBtnClick()
{
    StoreReturn();
    if (!ValidateJob())
        return;
    const TEnvelopeJob job = Job();
    // Set before printing, so the dialog closes even when PrintEnvelopes gives false; the offer to
    // save the address depends on its result.
    ModalResult = mrOk;
    if (PrintEnvelopes(Doc, Mode, job) && Mode == emSingle)
        OfferToSaveDeliveryAddress(job.Delivery);
}

// Stores the return address before the base class acts on the button, so Close keeps it as well.
void TEnvelopeForm::ButtonRowClick(TObject* sender)
{
    StoreReturn();
    TFormatDlgForm::ButtonRowClick(sender);
}

// The target document may be null: the form then starts in single mode, and AddBtnClick makes a
// document when one is needed.
void ShowEnvelopesDialog()
{
    TEnvelopeForm f(nullptr, AppDialogHooks().TargetDocument());
    ShowDialog(f);
}
