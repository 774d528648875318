/*
 * Runs the picture format dialog for one or more shapes, working on a list of property records
 * that runs parallel to the list of shapes. A control's change goes straight into the records,
 * after which the controls are filled again from the merged records, so the records hold the state
 * and the controls only mirror it. While that refill runs, a flag makes the change handlers return
 * at once. Size edits with a locked ratio rely on stored aspect ratios, which must be worked out
 * again after a change of wrapping style or of the lock. The dialog's result tells the caller
 * whether OK was reached with valid entries.
 */
#include "dialogs/PictureFormat.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>

#include "dialogs/DialogRecall.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "foundation/DialogWatch.h"
#include "foundation/Folders.h"
#include "foundation/Lists.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "layout/ShapeLayout.h"
#include "platform/Graphics.h"
#include "platform/Unicode.h"
#include "platform/vcl/VclGraphics.h"


namespace {

constexpr int PictureHelpTopic = 19000;
// Bounds the distances and offsets in twips: 31680 is 22 inches at 1440 twips to the inch. The
// size edits start with ten times this and get their real maximum in UpdateControls.
constexpr int32_t MaxTwips = 31680;
constexpr int32_t MixedValue = -1;

struct TTile {
    const char16_t* Caption;
    int32_t Mode;
    bool Behind;
};
// The index is the tile number used by TileOf, SelectTile, PaintTile and SetShapeWrapStyle, so the
// order must not change. Tiles 5 and 6 share wmNone, so the mode alone cannot tell them apart.
const TTile TileTable[7] = {
    {u"&In line\nwith text", wmInline, false}, {u"S&quare", wmSquare, false},
    {u"Ti&ght", wmTight, true},                {u"Thro&ugh", wmThrough, true},
    {u"T&op and\nbottom", wmTopBottom, false}, {u"Behin&d\ntext", wmNone, true},
    {u"In &front\nof text", wmNone, false},
};

// Indexed by the reference value as it is stored in spPosRelH, not by the place in a combo box.
const char16_t* const HRefNames[8] = {u"Margin",      u"Page",         u"Column",        u"Character",
                                      u"Left margin", u"Right margin", u"Inside margin", u"Outside margin"};
const char16_t* const VRefNames[8] = {u"Margin",     u"Page",          u"Paragraph",     u"Line",
                                      u"Top margin", u"Bottom margin", u"Inside margin", u"Outside margin"};
// "Character" and "Line" are never offered; vertical alignment is never
// relative to the paragraph.
using TRefs = std::span<const int32_t>;
// The lists map a combo box index to a stored reference. They have gaps, so the two numbers
// differ: index 3 of HRefs is reference 4, "Left margin", and index 2 of VAlignRefs is also 4,
// "Top margin".
constexpr int32_t HRefs[] = {0, 1, 2, 4, 5, 6, 7};
constexpr int32_t VAbsRefs[] = {0, 1, 2, 4, 5, 6, 7};
constexpr int32_t VAlignRefs[] = {0, 1, 4, 5, 6, 7};


// Builds the captions in the order of refs, so that an item index can be turned back into a
// reference through the same list. A box filled from one list must be read with that list.
std::vector<std::u16string> RefItems(const char16_t* const* names, TRefs refs)
{
    std::vector<std::u16string> items;
    for (int32_t r : refs)
        items.emplace_back(names[r]);
    return items;
}

// The inverse of the lists above: reference 5 in HRefs gives index 4. A reference that is not
// offered, such as 3, gives -1, which leaves the combo box without a selection.
int RefIndex(TRefs refs, int32_t ref)
{
    const auto it = std::find(refs.begin(), refs.end(), ref);
    return it == refs.end() ? -1 : int(it - refs.begin());
}

// lrint follows the current rounding mode, by default to the nearest integer with halves going to
// the even one: 2.5 gives 2 and 3.5 gives 4.
int32_t Round(double v) { return int32_t(std::lrint(v)); }

bool Floating(const TShapeProps& p) { return p.WrapMode != wmInline; }

// A value shared by all, or MixedValue.
struct TMerge {
    bool Any = false;
    int32_t Value = 0;
    bool Mixed = false;
    // Value keeps the first value added, even after a different one sets Mixed: 5, 5, 7 leaves
    // Value 5 with Mixed true. With nothing added the result is 0 and not mixed, so callers must
    // check separately that something was counted.
    void Add(int32_t v)
    {
        if (!Any) {
            Any = true;
            Value = v;
        } else if (v != Value) {
            Mixed = true;
        }
    }
    int32_t Get() const { return Mixed ? MixedValue : Value; }
};

int TileOf(const TShapeProps& p)
{
    // The two wmNone tiles differ by the behind-document property, so they are settled before the
    // search, which covers just the first five tiles with their distinct modes.
    if (p.WrapMode == wmNone)
        return p.GetValue(spBehindDocument) ? 5 : 6;
    for (int t = 0; t < 5; ++t)
        if (TileTable[t].Mode == p.WrapMode)
            return t;
    return -1;
}

// A value in twips or as it stands, or the undefined state when mixed.
void ShowValue(TValEdit* e, int32_t value, bool mixed, bool twips)
{
    // The undefined state is set or cleared first; a mixed value then leaves without putting a
    // number in the edit, since the first record's value would look as if it held for the whole
    // selection.
    e->SetUndefined(mixed);
    if (mixed)
        return;
    if (twips)
        e->SetTwips(value);
    else
        e->SetValue(value);
}

// An entry that is empty or out of range, as happens halfway through typing, must not reach the
// records. ControlChange leaves early on it.
bool Valid(TValEdit* e) { return !e->Text().empty() && e->IsValid(); }

} // namespace

// Makes the text of the Info page: formats, total file size and, if the pictures share one, the
// pixel size. Shapes without a picture are skipped. Paragraphs are parted by '\r', which the
// constructor turns into '\n' for the label.
std::u16string PictureInfoText(const std::vector<TShape*>& shapes)
{
    static const char* const kinds[4] = {"metafile", "PNG", "JPEG", "SVG"};
    int counts[4] = {};
    int64_t total = 0;
    bool sameSize = true;
    // -1 means that no pixel size has been read yet; the first one read becomes the measure for
    // the others.
    int32_t pw = -1, ph = -1;
    for (TShape* s : shapes) {
        TDocGraphic* pic = s->Picture;
        if (!pic)
            continue;
        // Guards the array: a kind beyond the four names is not counted as a format, though its
        // file still adds to the total size.
        if (pic->Kind < 4)
            ++counts[pic->Kind];
        // A negative size counts as zero, so one file that cannot be measured does not lower the
        // total. A file used by two shapes is added twice.
        if (!pic->FileName.empty())
            total += std::max<int64_t>(0, GetFileSizeByName(pic->FileName));
        // Asking for the pixel size can load the picture. The state before is kept so that a
        // picture loaded just for this question can be unloaded when memory is high, while one
        // that was already in use stays loaded.
        const bool wasLoaded = pic->IsLoaded();
        int32_t w = 0, h = 0;
        // A single metafile, unknown kind or failed size query drops the pixel line for the whole
        // selection, since no common size can then be claimed.
        if (pic->Kind == gkEmf || pic->Kind > gkSvg || !pic->GetPixelSize(w, h))
            sameSize = false;
        else if (pw < 0) {
            pw = w;
            ph = h;
        } else if (w != pw || h != ph) {
            sameSize = false;
        }
        if (!wasLoaded && pic->IsLoaded() && IsPictureMemoryHigh())
            pic->SetUnloaded(true);
    }
    int present = 0;
    for (int c : counts)
        present += c ? 1 : 0;
    std::string format;
    std::string formatLabel = "Graphic format";
    if (present == 1) {
        for (int k = 0; k < 4; ++k)
            if (counts[k])
                format = kinds[k];
    } else {
        formatLabel = "Graphic formats";
        // With several formats the counts are added, from the last kind to the first: two PNG and
        // one JPEG give "JPEG (1), PNG (2)". With no known format this branch runs too and leaves
        // the list empty.
        for (int k = 3; k >= 0; --k)
            if (counts[k]) {
                if (!format.empty())
                    format += ", ";
                format += std::string(kinds[k]) + " (" + std::to_string(counts[k]) + ")";
            }
    }
    const std::string sizeLabel = shapes.size() == 1 ? "Graphic file size" : "Total graphic file size";
    std::string pixels;
    if (sameSize && pw >= 0)
        pixels = "Original size in pixels: " + std::to_string(pw) + " x " + std::to_string(ph);
    using zrv::platform::Utf8ToUtf16;
    return Utf8ToUtf16(formatLabel) + u": " + Utf8ToUtf16(format) + u"\r\r" + Utf8ToUtf16(sizeLabel) + u": " +
           FormatIntSpaced(total) + u" bytes\r\r" + Utf8ToUtf16(pixels);
}

// Builds the four pages, attaches the handlers, lays everything out and then fills the controls.
// The records must outlive the dialog, because Props holds pointers to them and edits write
// through these.
TShpFormatForm::TShpFormatForm(TComponent* AOwner, const std::vector<TShape*>& shapes, TList& props)
    : TFormatDlgForm(AOwner, u"Picture", PictureHelpTopic), Shapes(shapes)
{
    for (int i = 0; i < props.Count(); ++i)
        Props.push_back(props.Obj<TShapeProps>(i));
    if (Props.size() > 1)
        SetCaption(u"Pictures (" + zrv::platform::Utf8ToUtf16(std::to_string(Props.size())) + u")");

    PageControl = new TPageControl(this);
    PageControl->SetParent(this);
    TTabSheet* wrapPage = NewTabSheet(this, PageControl, u"Wrapping");
    TTabSheet* posPage = NewTabSheet(this, PageControl, u"Position");
    TTabSheet* sizePage = NewTabSheet(this, PageControl, u"Size");
    TTabSheet* infoPage = NewTabSheet(this, PageControl, u"Info");
    auto change = [this](TObject* s) { ControlChange(s); };

    // Wrapping: the seven tiles, the sides and the distances.
    WrapPanel = NewGroup(wrapPage, u"Wrapping style");
    const int tileSide = ScaleByUIFont(36);
    for (int t = 0; t < 7; ++t) {
        Tiles[t] = new TPaintBox(this);
        Tiles[t]->SetParent(WrapPanel);
        Tiles[t]->OnPaint = [this, t](TObject*) { PaintTile(t); };
        Tiles[t]->OnClick = [this, t](TObject*) { SelectTile(t); };
        // A double click on a tile means choose and OK. ModalResult is set before ButtonRowClick
        // because that method checks the entries only when it finds mrOk, and may put it back to
        // mrNone.
        Tiles[t]->OnDblClick = [this, t](TObject* s) {
            SelectTile(t);
            ModalResult = mrOk;
            ButtonRowClick(s);
        };
        auto* r = new TRadioButton(this);
        r->SetParent(WrapPanel);
        r->SetCaption(TileTable[t].Caption);
        // The check keeps a button that is being switched off from selecting its tile. SetChecked
        // calls made during UpdateControls are held back by FUpdating in SelectTile.
        r->OnClick = [this, t, r](TObject*) {
            if (r->Checked())
                SelectTile(t);
        };
        r->OnDblClick = Tiles[t]->OnDblClick;
        TileRadios[t] = r;
    }
    TGroupBox* sides = NewGroup(wrapPage, u"Wrap text");
    const char16_t* sideCaptions[4] = {u"Both &sides", u"&Left only", u"&Right only", u"largest onl&y"};
    for (int i = 0; i < 4; ++i) {
        SideBtns[i] = NewRadio(sides, sideCaptions[i]);
        SideBtns[i]->OnClick = change;
    }
    SideBtns[3]->OnDblClick = [this](TObject* s) {
        ModalResult = mrOk;
        ButtonRowClick(s);
    };
    TGroupBox* dists = NewGroup(wrapPage, u"Distance from text");
    // The order top, left, right, bottom must match distKeys in UpdateControls and ControlChange,
    // which go by the same index.
    const char16_t* distCaptions[4] = {u"&Top:", u"L&eft:", u"Rig&ht:", u"&Bottom:"};
    TLabel* distLbls[4];
    for (int i = 0; i < 4; ++i) {
        DistEdts[i] = NewUnitEdit(dists, 0, 0, MaxTwips, 10);
        DistEdts[i]->OnValChange = change;
        distLbls[i] = NewLabel(dists, distCaptions[i], DistEdts[i]);
    }

    // Position: horizontal and vertical halves.
    TGroupBox* hGroup = NewGroup(posPage, u"Horizontal");
    HAlignRadBtn = NewRadio(hGroup, u"&Alignment");
    HAlignCmbBx = NewList(hGroup, 0, {u"Left", u"Centered", u"Right"});
    HAlignRelCmbBx = NewList(hGroup, 0, RefItems(HRefNames, HRefs));
    HAbsRadBtn = NewRadio(hGroup, u"A&bsolute position");
    HAbsEdt = NewUnitEdit(hGroup, 0, -MaxTwips, MaxTwips, 10);
    HAbsRelCmbBx = NewList(hGroup, 0, RefItems(HRefNames, HRefs));
    TGroupBox* vGroup = NewGroup(posPage, u"Vertical");
    VAlignRadBtn = NewRadio(vGroup, u"Align&ment");
    VAlignCmbBx = NewList(vGroup, 0, {u"Top", u"Centered", u"Bottom"});
    VAlignRelCmbBx = NewList(vGroup, 0, RefItems(VRefNames, VAlignRefs));
    VAbsRadBtn = NewRadio(vGroup, u"Ab&solute position");
    VAbsEdt = NewUnitEdit(vGroup, 0, -MaxTwips, MaxTwips, 10);
    VAbsRelCmbBx = NewList(vGroup, 0, RefItems(VRefNames, VAbsRefs));
    for (TControl* c : std::initializer_list<TControl*>{HAlignRadBtn, HAbsRadBtn, VAlignRadBtn, VAbsRadBtn})
        c->OnClick = change;
    for (TComboBox* c : {HAlignCmbBx, HAlignRelCmbBx, HAbsRelCmbBx, VAlignCmbBx, VAlignRelCmbBx, VAbsRelCmbBx})
        c->OnChange = change;
    HAbsEdt->OnValChange = change;
    VAbsEdt->OnValChange = change;

    // Size.
    TGroupBox* sizeGroup = NewGroup(sizePage, u"Size and scale");
    // The size edits start at 1 twip, so that a typed size cannot be zero or negative and upset
    // the ratio or the scale.
    WidthEdt = NewUnitEdit(sizeGroup, 0, 1, MaxTwips * 10, 10);
    HeightEdt = NewUnitEdit(sizeGroup, 0, 1, MaxTwips * 10, 10);
    ScaleXEdt = NewNumber(sizeGroup, 0, 5, 1000, 0, u"%", 1);
    ScaleYEdt = NewNumber(sizeGroup, 0, 5, 1000, 0, u"%", 1);
    LockChkBx = NewCheck(sizePage, u"&Lock aspect ratio", 0, true);
    ZoomChkBx = NewCheck(sizePage, u"Zoom to &fit page", 0, false);
    for (TValEdit* e : {WidthEdt, HeightEdt, ScaleXEdt, ScaleYEdt})
        e->OnValChange = change;
    LockChkBx->OnClick = change;
    ZoomChkBx->OnClick = change;

    InfoLbl = new TLabel(this);
    InfoLbl->SetParent(infoPage);
    InfoLbl->WordWrap = true;
    InfoLbl->AutoSize = false;
    {
        std::u16string info = PictureInfoText(Shapes);
        std::replace(info.begin(), info.end(), u'\r', u'\n');
        InfoLbl->SetCaption(info);
    }

    // Layout.
    const int sp = ScaleByUIFont(6), margin = ScaleByUIFont(8);
    TLayoutGrid wrapGrid(sp, margin), posGrid(sp, margin), sizeGrid(sp, margin), infoGrid(sp, margin);
    {
        TLayoutGrid g(ScaleByUIFont(4), margin);
        g.AddSpace(0, 0, 0, ScaleByUIFont(8));
        // Tiles stand in row 1 with their radio buttons in row 2, one column for each style. Row 0
        // is a spacer, as in the other groups.
        for (int t = 0; t < 7; ++t) {
            g.Add(Tiles[t], 1, t, 1, 1, tileSide, tileSide, false);
            g.Add(TileRadios[t], 2, t, 1, 1, 0, ScaleByUIFont(34));
        }
        const SIZE s = FitGroup(WrapPanel, g);
        wrapGrid.Add(WrapPanel, 0, 0, 1, 2, s.cx, s.cy);
    }
    {
        TLayoutGrid g(sp, margin);
        g.AddSpace(0, 0, 0, ScaleByUIFont(8));
        for (int i = 0; i < 4; ++i)
            g.Add(SideBtns[i], 1 + i, 0);
        const SIZE s = FitGroup(sides, g);
        wrapGrid.Add(sides, 1, 0, 1, 1, s.cx, s.cy);
    }
    {
        TLayoutGrid g(sp, margin);
        g.AddSpace(0, 0, 0, ScaleByUIFont(8));
        for (int i = 0; i < 4; ++i) {
            // Two pairs to a row, with labels in even columns and edits in odd ones: i = 1 puts
            // the label in row 1, column 2, and i = 2 puts it in row 2, column 0.
            g.Add(distLbls[i], 1 + i / 2, (i % 2) * 2);
            g.Add(DistEdts[i], 1 + i / 2, (i % 2) * 2 + 1, 1, 1, ScaleByUIFont(80));
        }
        const SIZE s = FitGroup(dists, g);
        wrapGrid.Add(dists, 1, 1, 1, 1, s.cx, s.cy);
    }
    wrapGrid.SetRowStretch(2, 1);
    // Both halves of the Position page share this layout, so their columns line up by the same
    // widths; only the text before the second reference box and the row differ.
    auto half = [&](TGroupBox* group, TRadioButton* alignBtn, TComboBox* alignBox, TComboBox* alignRel,
                    TRadioButton* absBtn, TValEdit* absEdt, TComboBox* absRel, const char16_t* absText, int row) {
        TLayoutGrid g(sp, margin);
        g.AddSpace(0, 0, 0, ScaleByUIFont(8));
        g.Add(alignBtn, 1, 0);
        g.Add(alignBox, 1, 1, 1, 1, ScaleByUIFont(110));
        g.Add(NewLabel(group, u"relative to"), 1, 2);
        g.Add(alignRel, 1, 3, 1, 1, ScaleByUIFont(120));
        g.Add(absBtn, 2, 0);
        g.Add(absEdt, 2, 1, 1, 1, ScaleByUIFont(110));
        g.Add(NewLabel(group, absText), 2, 2);
        g.Add(absRel, 2, 3, 1, 1, ScaleByUIFont(120));
        const SIZE s = FitGroup(group, g);
        posGrid.Add(group, row, 0, 1, 1, s.cx, s.cy);
    };
    half(hGroup, HAlignRadBtn, HAlignCmbBx, HAlignRelCmbBx, HAbsRadBtn, HAbsEdt, HAbsRelCmbBx, u"to the right of", 0);
    half(vGroup, VAlignRadBtn, VAlignCmbBx, VAlignRelCmbBx, VAbsRadBtn, VAbsEdt, VAbsRelCmbBx, u"below", 1);
    posGrid.SetRowStretch(2, 1);
    {
        TLayoutGrid g(sp, margin);
        g.AddSpace(0, 0, 0, ScaleByUIFont(8));
        AddLabelled(g, u"&Width:", WidthEdt, 1, 0, 1, 1, ScaleByUIFont(100));
        AddLabelled(g, u"Scale &X:", ScaleXEdt, 1, 2, 1, 1, ScaleByUIFont(80));
        AddLabelled(g, u"H&eight:", HeightEdt, 2, 0, 1, 1, ScaleByUIFont(100));
        AddLabelled(g, u"Scale &Y:", ScaleYEdt, 2, 2, 1, 1, ScaleByUIFont(80));
        const SIZE s = FitGroup(sizeGroup, g);
        sizeGrid.Add(sizeGroup, 0, 0, 1, 1, s.cx, s.cy);
    }
    sizeGrid.Add(LockChkBx, 1, 0);
    sizeGrid.Add(ZoomChkBx, 2, 0);
    sizeGrid.SetRowStretch(3, 1);
    infoGrid.Add(InfoLbl, 0, 0, 1, 1, ScaleByUIFont(360), ScaleByUIFont(110));
    infoGrid.SetRowStretch(1, 1);
    // Must come before the outer grid, which reads the width and height of the page control.
    FitPages(PageControl, {&wrapGrid, &posGrid, &sizeGrid, &infoGrid});
    TLayoutGrid grid(sp);
    grid.Add(PageControl, 0, 0, 1, 1, PageControl->Width(), PageControl->Height());
    PlaceContent(grid);

    // ControlChange indexes Aspects by record, so the ratios have to be there before the user can
    // edit a size. The null sender then makes UpdateControls fill each edit.
    UpdateAspectRatios();
    UpdateControls(nullptr);
    PageControl->SetActivePageIndex(std::clamp(DialogRecall.PictureFormatPage, 0, 3));
}

// Stores width divided by height for each record. A record without a positive width and height
// keeps 1.0, so the divisions by the ratio in ControlChange cannot meet zero. It is not called
// after size edits: a series of them works from one ratio and does not pile up rounding errors.
void TShpFormatForm::UpdateAspectRatios()
{
    Aspects.assign(Props.size(), 1.0);
    for (size_t i = 0; i < Props.size(); ++i) {
        const TShapeProps& p = *Props[i];
        double w, h;
        if (Floating(p)) {
            w = double(p.Stored.right) - p.Stored.left;
            h = double(p.Stored.bottom) - p.Stored.top;
        } else {
            // The percent factors cancel out in the quotient: 2000 by 1000 twips at 50 % and 100 %
            // gives 100000 / 100000 = 1.0.
            w = double(p.NaturalWidth) * p.ScaleX;
            h = double(p.NaturalHeight) * p.ScaleY;
        }
        if (w > 0 && h > 0)
            Aspects[i] = w / h;
    }
}

// Merges the records and shows the result. An edit that is the sender is not rewritten, as that
// would change the text under the user's cursor; null refreshes everything.
void TShpFormatForm::UpdateControls(TObject* sender)
{
    FUpdating = true;
    TMerge wrap, side, dist[4], posh, posrelh, posv, posrelv, left, top, width, height, scaleX, scaleY, lock, zoom;
    const int32_t distKeys[4] = {spWrapDistTop, spWrapDistLeft, spWrapDistRight, spWrapDistBottom};
    int inlines = 0, floats = 0;
    int32_t maxW = 0, maxH = 0;
    for (TShapeProps* pp : Props) {
        TShapeProps& p = *pp;
        // 30 and 31 serve just to make "behind" and "in front" count as different styles in the
        // merge. They are not wrap modes, which is why the mode below is read from the first
        // record and not from wrap.Value.
        wrap.Add(p.WrapMode == wmNone ? (p.GetValue(spBehindDocument) ? 30 : 31) : p.WrapMode);
        // Ten times the natural size matches the 1000 % limit of the scale edits. The largest
        // picture of the selection sets the limit for the edit.
        maxW = std::max(maxW, p.NaturalWidth * 10);
        maxH = std::max(maxH, p.NaturalHeight * 10);
        lock.Add(p.GetValue(spLockAspectRatio));
        // Side, distances and position are merged from floating pictures alone, so inline ones in
        // the selection do not make them mixed. Width, height and scale are merged from both
        // kinds.
        if (Floating(p)) {
            ++floats;
            side.Add(p.WrapSide);
            for (int i = 0; i < 4; ++i)
                dist[i].Add(p.GetValue(distKeys[i]));
            posh.Add(p.GetValue(spPosH));
            posrelh.Add(p.GetValue(spPosRelH));
            posv.Add(p.GetValue(spPosV));
            posrelv.Add(p.GetValue(spPosRelV));
            left.Add(p.Stored.left);
            top.Add(p.Stored.top);
            const int32_t w = p.Stored.right - p.Stored.left, h = p.Stored.bottom - p.Stored.top;
            width.Add(w);
            height.Add(h);
            // A floating picture's scale is derived from its rectangle: 1440 twips wide with a
            // natural width of 2880 gives 50. The product is taken in 64 bits so that it cannot
            // overflow, and a natural width of zero shows 100.
            scaleX.Add(p.NaturalWidth > 0 ? int32_t(int64_t(w) * 100 / p.NaturalWidth) : 100);
            scaleY.Add(p.NaturalHeight > 0 ? int32_t(int64_t(h) * 100 / p.NaturalHeight) : 100);
        } else {
            ++inlines;
            zoom.Add(p.FitMark);
            // Inline pictures have no rectangle of use here; their size is the natural size times
            // the percentage, so 2880 at 50 % gives 1440 twips, comparable with the floating width
            // above.
            width.Add(int32_t(int64_t(p.NaturalWidth) * p.ScaleX / 100));
            height.Add(int32_t(int64_t(p.NaturalHeight) * p.ScaleY / 100));
            scaleX.Add(p.ScaleX);
            scaleY.Add(p.ScaleY);
        }
    }

    // Tiles.
    SelectedTile = -1;
    if (!wrap.Mixed && !Props.empty())
        SelectedTile = TileOf(*Props[0]);
    for (int t = 0; t < 7; ++t) {
        TileRadios[t]->SetChecked(t == SelectedTile);
        Tiles[t]->Invalidate();
    }
    const int32_t mode = wrap.Mixed ? MixedValue : (Props.empty() ? wmInline : Props[0]->WrapMode);
    // A mixed selection with at least one floating picture keeps sides and distances enabled.
    // Tight and through wrapping take the left and right distances but not the top and bottom
    // ones.
    const bool sidesOn = floats > 0 && (mode == MixedValue || mode == wmSquare || mode == wmTight || mode == wmThrough);
    const bool tbOn = floats > 0 && (mode == MixedValue || mode == wmTopBottom || mode == wmSquare);
    for (int i = 0; i < 4; ++i) {
        SideBtns[i]->SetEnabled(sidesOn);
        SideBtns[i]->SetChecked(sidesOn && !side.Mixed && side.Value == i);
    }
    for (int i = 0; i < 4; ++i) {
        const bool on = (i == 0 || i == 3) ? tbOn : sidesOn;
        DistEdts[i]->SetEnabled(on);
        if (DistEdts[i] == sender)
            continue;
        // Distances are stored in EMU, 635 to the twip: 114300 shows as 180 twips. A disabled edit
        // shows 0 and not the undefined state.
        ShowValue(DistEdts[i], on ? dist[i].Value / EmuPerTwip : 0, on && dist[i].Mixed, true);
    }

    // Position, for floating pictures only.
    const bool posOn = floats > 0 && inlines == 0;
    for (TControl* c : std::initializer_list<TControl*>{HAlignRadBtn, HAbsRadBtn, HAlignCmbBx, HAlignRelCmbBx, HAbsEdt,
                                                       HAbsRelCmbBx, VAlignRadBtn, VAbsRadBtn, VAlignCmbBx,
                                                       VAlignRelCmbBx, VAbsEdt, VAbsRelCmbBx})
        c->SetEnabled(posOn);
    // Position 0 means an absolute offset and 1 to 3 the entries of the alignment box, so 2
    // selects index 1, "Centered". With another value or a mixed one, neither radio button is
    // checked, the boxes are blank and the offset is undefined.
    auto showHalf = [&](const TMerge& pos, const TMerge& rel, const TMerge& offset, TRadioButton* alignBtn,
                        TComboBox* alignBox, TComboBox* alignRel, TRefs alignRefs,
                        TRadioButton* absBtn, TValEdit* absEdt, TComboBox* absRel, TRefs absRefs) {
        const bool aligned = posOn && !pos.Mixed && pos.Value >= 1 && pos.Value <= 3;
        const bool absolute = posOn && !pos.Mixed && pos.Value == 0;
        alignBtn->SetChecked(aligned);
        absBtn->SetChecked(absolute);
        alignBox->SetItemIndex(aligned ? pos.Value - 1 : -1);
        alignRel->SetItemIndex(aligned && !rel.Mixed ? RefIndex(alignRefs, rel.Value) : -1);
        absRel->SetItemIndex(absolute && !rel.Mixed ? RefIndex(absRefs, rel.Value) : -1);
        if (absEdt != sender)
            ShowValue(absEdt, absolute ? offset.Value : 0, !absolute || offset.Mixed, true);
    };
    showHalf(posh, posrelh, left, HAlignRadBtn, HAlignCmbBx, HAlignRelCmbBx, HRefs, HAbsRadBtn, HAbsEdt, HAbsRelCmbBx,
             HRefs);
    showHalf(posv, posrelv, top, VAlignRadBtn, VAlignCmbBx, VAlignRelCmbBx, VAlignRefs, VAbsRadBtn, VAbsEdt,
             VAbsRelCmbBx, VAbsRefs);

    // Size.
    WidthEdt->Max = TwipsToUnitHundredths(std::max(maxW, 1));
    HeightEdt->Max = TwipsToUnitHundredths(std::max(maxH, 1));
    if (sender != WidthEdt)
        ShowValue(WidthEdt, width.Value, width.Mixed, true);
    if (sender != HeightEdt)
        ShowValue(HeightEdt, height.Value, height.Mixed, true);
    if (sender != ScaleXEdt)
        ShowValue(ScaleXEdt, scaleX.Value, scaleX.Mixed, false);
    if (sender != ScaleYEdt)
        ShowValue(ScaleYEdt, scaleY.Value, scaleY.Mixed, false);
    LockChkBx->SetState(lock.Mixed ? cbGrayed : lock.Value ? cbChecked : cbUnchecked);
    ZoomChkBx->SetEnabled(inlines > 0);
    // The box has no grey state here: pictures that differ show as checked.
    ZoomChkBx->SetChecked(inlines > 0 && (zoom.Mixed || zoom.Value != 0));
    FUpdating = false;
}

// Applies the style to each shape and its record. The bounds on both lists keep the pairs
// together.
void TShpFormatForm::SelectTile(int tile)
{
    if (FUpdating || tile < 0 || tile > 6)
        return;
    for (size_t i = 0; i < Props.size() && i < Shapes.size(); ++i)
        SetShapeWrapStyle(*Shapes[i], *Props[i], tile);
    // A change between inline and floating moves the size from the scales to the rectangle or
    // back, so the ratios must be read from the new source.
    UpdateAspectRatios();
    UpdateControls(nullptr);
}

// Switches one axis of the floating pictures to an offset from the given reference, converting the
// offset so that the picture does not jump. The other axis keeps its reference and coordinates.
// Without a known placement, just the position and reference values change.
void TShpFormatForm::SetAbsolute(bool horizontal, int32_t reference)
{
    for (size_t i = 0; i < Props.size() && i < Shapes.size(); ++i) {
        TShapeProps& p = *Props[i];
        if (!Floating(p))
            continue;
        TShape& s = *Shapes[i];
        RECT& r = p.Stored;
        // The arithmetic below needs real edges. A missing left or top becomes 0, and the right
        // and bottom follow from the scaled natural size: 2000 twips at 50 % ends at 1000.
        if (r.left == ShapeUndefined || r.top == ShapeUndefined || r.right == ShapeUndefined ||
            r.bottom == ShapeUndefined) {
            const int32_t l = r.left == ShapeUndefined ? 0 : r.left, t = r.top == ShapeUndefined ? 0 : r.top;
            r = RECT{l, t, l + int32_t(int64_t(p.NaturalWidth) * p.ScaleX / 100),
                     t + int32_t(int64_t(p.NaturalHeight) * p.ScaleY / 100)};
        }
        // The picture stays where it is on the page: its laid-out place is
        // stored again against the new reference. A picture made floating in
        // this dialog has no such place yet; it stands where its copy puts it.
        TShapePlacement placement;
        const bool placed = s.IsFloating() ? CurrentShapePlacement(s, placement) : AnchorLinePlacement(s, placement);
        RECT laid = s.Rect;
        // Has to run before the new position values are set, as it works out the present place
        // from the old ones in p.
        if (placed && !s.IsFloating())
            laid = PlaceShapeRect(s, r, placement, INT32_MIN, p);
        const int32_t posKey = horizontal ? spPosH : spPosV, relKey = horizontal ? spPosRelH : spPosRelV;
        const int32_t otherKey = horizontal ? spPosRelV : spPosRelH;
        // Remembers whether the other axis had a reference of its own, since GetValue gives no
        // sign of that. Without it, the restore below would turn an unset value into an explicit
        // one.
        const bool hadOther = p.HasValue(otherKey);
        const int32_t other = p.GetValue(otherKey);
        p.SetValue(posKey, 0);
        p.SetValue(relKey, reference);
        if (placed) {
            // The place comes from the layout but the size from the record, which may have been
            // resized in this dialog since the layout was made.
            laid.right = laid.left + (r.right - r.left);
            laid.bottom = laid.top + (r.bottom - r.top);
            const RECT stored = StoreShapeRect(s, laid, placement, INT32_MIN, p);
            if (horizontal) {
                // The right edge goes first, because the width is taken from the old left: with
                // edges 100 and 400 and a new left of 250, right becomes 550. The other order
                // would lose the width.
                r.right = stored.left + (r.right - r.left);
                r.left = stored.left;
            } else {
                r.bottom = stored.top + (r.bottom - r.top);
                r.top = stored.top;
            }
        }
        if (hadOther)
            p.SetValue(otherKey, other);
        else
            p.RemoveValue(otherKey);
    }
}

// Takes a change from a control into the records and then refreshes the rest. The early returns
// for invalid text, unchecked buttons and empty selections leave both records and controls as they
// are.
void TShpFormatForm::ControlChange(TObject* sender)
{
    if (FUpdating)
        return;
    const int32_t distKeys[4] = {spWrapDistTop, spWrapDistLeft, spWrapDistRight, spWrapDistBottom};
    auto comboRef = [](TComboBox* box, TRefs refs) {
        const int i = box->ItemIndex();
        return i >= 0 && i < int(refs.size()) ? refs[size_t(i)] : -1;
    };
    for (int i = 0; i < 4; ++i) {
        if (sender == SideBtns[i]) {
            // The button that loses its check must not write its side over the one just chosen.
            if (!SideBtns[i]->Checked())
                return;
            for (TShapeProps* p : Props)
                if (Floating(*p))
                    p->WrapSide = i;
        } else if (sender == DistEdts[i]) {
            if (!Valid(DistEdts[i]))
                return;
            // Written to inline records as well, although UpdateControls merges distances from the
            // floating ones.
            const int32_t emu = DistEdts[i]->GetTwips() * EmuPerTwip;
            for (TShapeProps* p : Props)
                p->SetValue(distKeys[i], emu);
        }
    }
    // False for senders of the other pages too, so posKey and relKey mean something only in the
    // position branches below.
    const bool horizontal = sender == HAlignRadBtn || sender == HAlignCmbBx || sender == HAlignRelCmbBx ||
                            sender == HAbsRadBtn || sender == HAbsEdt || sender == HAbsRelCmbBx;
    const int32_t posKey = horizontal ? spPosH : spPosV, relKey = horizontal ? spPosRelH : spPosRelV;
    if (sender == HAlignRadBtn || sender == VAlignRadBtn) {
        if (!static_cast<TRadioButton*>(sender)->Checked())
            return;
        // Records that are already aligned keep their alignment and reference. The others start as
        // left or top, relative to the margin.
        for (TShapeProps* p : Props)
            if (Floating(*p) && !(p->GetValue(posKey) >= 1 && p->GetValue(posKey) <= 3)) {
                p->SetValue(posKey, 1);
                p->SetValue(relKey, 0);
            }
    } else if (sender == HAlignCmbBx || sender == VAlignCmbBx) {
        const int i = static_cast<TComboBox*>(sender)->ItemIndex();
        if (i < 0)
            return;
        for (TShapeProps* p : Props)
            if (Floating(*p))
                p->SetValue(posKey, i + 1);
    } else if (sender == HAlignRelCmbBx || sender == VAlignRelCmbBx) {
        // The vertical alignment box lacks "Paragraph", so it needs its own list: index 2 is
        // reference 4 here but 2 in the absolute box.
        const int32_t ref = comboRef(static_cast<TComboBox*>(sender), horizontal ? TRefs(HRefs) : TRefs(VAlignRefs));
        if (ref < 0)
            return;
        for (TShapeProps* p : Props)
            if (Floating(*p))
                p->SetValue(relKey, ref);
    } else if (sender == HAbsRadBtn || sender == VAbsRadBtn) {
        if (!static_cast<TRadioButton*>(sender)->Checked())
            return;
        // Reference 2 is "Column" for the horizontal axis and "Paragraph" for the vertical one.
        SetAbsolute(horizontal, 2);
    } else if (sender == HAbsRelCmbBx || sender == VAbsRelCmbBx) {
        const int32_t ref = comboRef(static_cast<TComboBox*>(sender), horizontal ? TRefs(HRefs) : TRefs(VAbsRefs));
        if (ref < 0)
            return;
        SetAbsolute(horizontal, ref);
    } else if (sender == HAbsEdt || sender == VAbsEdt) {
        TValEdit* e = static_cast<TValEdit*>(sender);
        if (!Valid(e))
            return;
        const int32_t v = e->GetTwips();
        for (TShapeProps* p : Props) {
            if (!Floating(*p))
                continue;
            RECT& r = p->Stored;
            if (horizontal) {
                // Moves the rectangle without resizing it; the right edge is set while the old
                // left is still there to give the width.
                r.right = v + (r.right - r.left);
                r.left = v;
            } else {
                r.bottom = v + (r.bottom - r.top);
                r.top = v;
            }
        }
    } else if (sender == WidthEdt || sender == HeightEdt || sender == ScaleXEdt || sender == ScaleYEdt) {
        TValEdit* e = static_cast<TValEdit*>(sender);
        if (!Valid(e))
            return;
        // The edited side leads and the other one follows when the ratio is locked. Each record
        // uses its own lock and ratio, so pictures of different shapes keep their own proportions.
        const bool isWidth = sender == WidthEdt || sender == ScaleXEdt;
        for (size_t i = 0; i < Props.size(); ++i) {
            TShapeProps& p = *Props[i];
            const double aspect = Aspects[i];
            const bool locked = p.GetValue(spLockAspectRatio) != 0;
            // At least 1, because both are divisors below.
            const int32_t nw = std::max(1, p.NaturalWidth), nh = std::max(1, p.NaturalHeight);
            if (Floating(p)) {
                RECT& r = p.Stored;
                if (sender == WidthEdt)
                    r.right = r.left + e->GetTwips();
                else if (sender == HeightEdt)
                    r.bottom = r.top + e->GetTwips();
                else if (sender == ScaleXEdt)
                    r.right = r.left + int32_t(int64_t(e->Value()) * nw / 100);
                else
                    r.bottom = r.top + int32_t(int64_t(e->Value()) * nh / 100);
                // With a ratio of 2.0, a width of 3000 twips gives a height of 1500. The left and
                // top edges stay put.
                if (locked) {
                    if (isWidth)
                        r.bottom = r.top + Round((r.right - r.left) / aspect);
                    else
                        r.right = r.left + Round((r.bottom - r.top) * aspect);
                }
            } else {
                // Inline sizes are kept as whole percentages, at least 5 like the scale edits. A
                // width of 1000 with a natural 3000 becomes 33 %, that is 990 twips; the typed
                // text stays because its edit is the sender.
                if (sender == WidthEdt)
                    p.ScaleX = std::max(5, int32_t(int64_t(e->GetTwips()) * 100 / nw));
                else if (sender == HeightEdt)
                    p.ScaleY = std::max(5, int32_t(int64_t(e->GetTwips()) * 100 / nh));
                else if (sender == ScaleXEdt)
                    p.ScaleX = e->Value();
                else
                    p.ScaleY = e->Value();
                if (locked) {
                    // Solves for the scale that gives the stored ratio: natural 2000 by 1000,
                    // ratio 2.0 and ScaleX 75 give 150000 / 2000 = 75 for ScaleY.
                    if (isWidth)
                        p.ScaleY = std::max(5, Round(double(nw) * p.ScaleX / (double(nh) * aspect)));
                    else
                        p.ScaleX = std::max(5, Round(double(nh) * p.ScaleY * aspect / nw));
                }
            }
        }
    } else if (sender == LockChkBx) {
        const int32_t v = LockChkBx->Checked() ? 1 : 0;
        for (TShapeProps* p : Props)
            p->SetValue(spLockAspectRatio, v);
        // The ratio to hold is the one at the moment of the click, so a picture stretched while
        // unlocked keeps its new proportions.
        UpdateAspectRatios();
    } else if (sender == ZoomChkBx) {
        for (TShapeProps* p : Props)
            if (!Floating(*p))
                p->FitMark = ZoomChkBx->Checked() ? 1 : 0;
    }
    UpdateControls(sender);
}

// Draws one tile from plain rectangles. Its frame depends on SelectedTile, which is why
// UpdateControls invalidates the tiles after setting it.
void TShpFormatForm::PaintTile(int tile)
{
    TPaintBox* box = Tiles[tile];
    TCanvas& c = *box->Canvas();
    const int w = box->Width(), h = box->Height();
    c.BrushColor = ColorToRGB(clBtnFace);
    c.FillRect(RECT{0, 0, w, h});
    // The frame: red around the selected tile.
    if (tile == SelectedTile) {
        c.BrushColor = ColorToRGB(clRed);
        // Red fills the whole box and the face colour then covers all but a border two pixels
        // wide.
        c.FillRect(RECT{0, 0, w, h});
        c.BrushColor = ColorToRGB(clBtnFace);
        c.FillRect(RECT{2, 2, w - 2, h - 2});
    }
    // Lines of text and the picture, drawn in the order the style stacks them.
    const int inset = std::max(4, w / 8);
    const RECT page{inset, inset, w - inset, h - inset};
    const int pw = page.right - page.left, ph = page.bottom - page.top;
    RECT pic{page.left + pw / 3, page.top + ph / 3, page.left + 2 * pw / 3, page.top + 2 * ph / 3};
    if (tile == 0) // in line: the picture sits on a line
        pic = RECT{page.left + pw / 3, page.top + ph / 2 - ph / 8, page.left + pw / 2 + 1, page.top + ph / 2 + ph / 6};
    auto drawPicture = [&] {
        c.BrushColor = ColorToRGB(clHighlight);
        c.FillRect(pic);
    };
    // Behind the text, the picture goes first and the lines run over it. In the other styles it is
    // drawn last, so in front of the text it covers the full lines.
    if (tile == 5)
        drawPicture();
    c.BrushColor = ColorToRGB(clGrayText);
    for (int y = page.top; y + 1 < page.bottom; y += std::max(3, ph / 6)) {
        const RECT line{page.left, y, page.right, y + 1};
        const bool crosses = y + 1 > pic.top - 1 && y < pic.bottom + 1;
        if (!crosses || tile == 5 || tile == 6) {
            c.FillRect(line);
        } else if (tile == 0) {
            c.FillRect(RECT{page.left, y, pic.left - 1, y + 1});
            c.FillRect(RECT{pic.right + 1, y, page.right, y + 1});
        } else if (tile == 1 || tile == 2 || tile == 3) {
            // The gap shrinks from square through tight to through, so that the three tiles can be
            // told apart at this size.
            const int gap = tile == 1 ? 2 : tile == 2 ? 1 : 0;
            c.FillRect(RECT{page.left, y, pic.left - gap, y + 1});
            c.FillRect(RECT{pic.right + gap, y, page.right, y + 1});
        }
        // Top and bottom leaves the picture's lines empty.
    }
    if (tile != 5)
        drawPicture();
}

// Checks the edits once more on OK, since ControlChange drops invalid text without a word. On
// another result the entries are not checked and the page is not remembered.
void TShpFormatForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    for (TValEdit* e : FEdits) {
        // Disabled edits do not matter for the selection, and an empty one wrote nothing into the
        // records, so neither holds up OK.
        if (!e->Enabled() || e->Text().empty() || e->IsValid())
            continue;
        // Climbs from the edit to its tab sheet and shows that page before Validate runs, as the
        // faulty entry may be on a hidden page.
        for (TWinControl* p = e->Parent(); p; p = p->Parent())
            if (auto* sheet = dynamic_cast<TTabSheet*>(p))
                PageControl->SetActivePage(sheet);
        e->Validate();
        // mrNone keeps the dialog open; leaving here also means that just the first invalid edit
        // is dealt with.
        ModalResult = mrNone;
        return;
    }
    DialogRecall.PictureFormatPage = PageControl->ActivePageIndex();
}

bool ShowPictureFormatDialog(const std::vector<TShape*>& shapes, TList& props)
{
    // The two lists must match one to one, because shapes and records are paired by index
    // throughout. An empty or unequal selection returns false without showing the dialog.
    if (shapes.empty() || props.Count() != int(shapes.size()))
        return false;
    TShpFormatForm f(nullptr, shapes, props);
    return ShowDialog(f) == mrOk;
}
