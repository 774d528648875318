/*
 * Runs the dialog that edits a list format and manages the List Gallery. The form keeps one
 * working list per kind in Work (0 bulleted, 1 numbered, 2 outline), and Current tells which is
 * edited, with -1 for no list and -2 for a mixed selection. Controls report to ControlChange,
 * which writes into the current level; UpdateControls then copies the level back into the controls
 * with Refreshing set. Gallery commands pass through IsCommandEnabled and GalleryCommand and copy
 * lists between Work and the gallery. ShowListFormatDialog builds the form, shows it and collects
 * the edited list with TakeResult.
 */
#include "dialogs/ListFormat.h"

#include <algorithm>
#include <memory>
#include <set>
#include <span>

#include "dialogs/BulletChoosers.h"
#include "dialogs/FontFormat.h"
#include "dialogs/LevelTextEdit.h"
#include "dialogs/ListGallery.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "formats/native/DocIO.h"
#include "foundation/CharClasses.h"
#include "foundation/Colors.h"
#include "foundation/DialogWatch.h"
#include "foundation/Imaging.h"
#include "foundation/MsgIntf.h"
#include "foundation/Units.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Input.h"
#include "platform/Resources.h"
#include "platform/Unicode.h"
#include "platform/Window.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/VclGraphics.h"
#include "resources/CommandIds.h"

// The row of the number style box is the index into this table, in both directions. The texts that
// BuildControls gives the box must keep this order and this count of ten.
const int32_t TListForm::ItemStyles[10] = {nsNone, nsDecimal, nsUpperRoman, nsLowerRoman, nsUpperLetter,
                                           nsLowerLetter, nsOrdinal, nsCardinalText, nsOrdinalText, nsLeadingZero};

namespace {

// Sizes before scaling by the UI font. The height also sets the row height of the gallery, so the
// preview beside the tabs and the gallery previews are equally tall.
constexpr int kPreviewWidth = 120, kPreviewHeight = 170;
// The outline's level column left of the level's controls.
int LevelColumnWidth() { return ScaleByUIFont(96); }
// In twips: 31680 / 1440 is 22 inches, to either side.
constexpr int32_t kIndentLimit = 31680;
// The ids by which BuiltInTemplates recognises its two outlines among the lists of the resource.
const int32_t kBulletTemplateId = 65552, kNumberTemplateId = 65551;

// UpdateControls picks the text: 0 for no list, 1 for a mixed selection, 2 for a style without
// style-controlled lists to choose from, 3 for a style with them.
const char16_t* const kNoListTexts[4] = {
    u"The current setting is \"no list\".\r\r\rIf desired, you can define a list format manually.\rPlease, "
    u"click the relevant tab above.\r\r\rYou can also load a preset list format from the Scrivora List Gallery below.",
    u"The document selection contains multiple lists or a mix of lists\rand unlisted text.\r\r\rIf desired, you can "
    u"define a list format manually.\rPlease, click the relevant tab above.\r\r\rYou can also load a preset list "
    u"format from the Scrivora List Gallery below.",
    u"This style currently has no list-formatting properties.\r\rList-formatting properties can be specified for "
    u"this style in two ways:\r\r\r1) Click the relevant tab above and specify the desired properties "
    u"manually.\r\r\r2) Load a preset list format from the Scrivora List Gallery below.",
    u"This style currently has no list-formatting properties.\rList-formatting properties can be specified for this "
    u"style in three ways:\r\r1) Click the relevant tab above and specify the desired properties manually.\r\r2) "
    u"Load a preset list format from the Scrivora List Gallery below.\r\r3) Choose a list format from the "
    u"\"Style-controlled list formats\" available below and associate it with the current style. From now on, the "
    u"list-formatting properties of the current style will automatically be used in combination with those of any "
    u"other style(s) already associated with the chosen list format.",
};

// GalleryCommand puts the style's name in place of the %s. The placeholder has to stay in the
// text, because replace throws when find has not found it.
const char* const kStyleCaution =
    "A word of caution. You have associated the \"%s\" style with the highlighted list format. From now on, the "
    "list-formatting properties of the target style will automatically be used in combination with those of any "
    "other style(s) already associated with the chosen list format.\r\rOf course, you can use the top panel in this "
    "dialog to make changes to any level belonging to this list format. But be aware that such changes might affect "
    "other styles already associated with this list format.\r\rIf you want to adjust the list formatting options of "
    "the target style without affecting other related styles, you must first dissociate the target style from the "
    "highlighted list format. Use the dedicated buttons on the right (bottom half of this dialog).";

// For each level, the format it takes when its type is switched to bulleted or to numbered.
struct TTemplateLevels {
    TListLevel Bullets[ListLevelCount];
    TListLevel Numbers[ListLevelCount];
};

// The two all-bullets and all-numbers outlines of the built-in gallery.
const TTemplateLevels& BuiltInTemplates()
{
    // Loaded at the first call and kept for the rest of the run; later calls return the same
    // object.
    static TTemplateLevels t;
    static bool loaded = false;
    if (loaded)
        return t;
    // Set before the load, so a load that fails is not tried again; the templates then stay as
    // their constructors left them.
    loaded = true;
    const std::span<const uint8_t> data = zrv::platform::FindResourceData("LSTGAL", "LSTGAL");
    // A document is needed just to read the RTF resource. The levels are copied out of its lists
    // before it is deleted.
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions options;
    InitOpeningOptions(options, data.data(), int32_t(data.size()));
    options.Format = dfmtRtf;
    if (!data.empty() && doc->Open(options))
        for (int i = 0; doc->Lists && i < doc->Lists->Count(); ++i) {
            const TAutoList* l = doc->Lists.At(i);
            if (l->ListId == kBulletTemplateId)
                std::copy(std::begin(l->Levels), std::end(l->Levels), std::begin(t.Bullets));
            else if (l->ListId == kNumberTemplateId)
                std::copy(std::begin(l->Levels), std::end(l->Levels), std::begin(t.Numbers));
        }
    delete doc;
    return t;
}

// The language for spelled-out numbers: that of the paragraph mark at the start of the selection
// or at the caret. Without a document, a paragraph or a defined language it is 0x0409, US English.
int32_t LevelLanguage(TDoc* doc)
{
    if (!doc || doc->ParCount() == 0)
        return 0x0409;
    const int32_t par = std::clamp(GetSelStartOrCaret(*doc).Par, 0, doc->ParCount() - 1);
    const int32_t l = ParagraphMarkFormat(*doc, par)[cpLanguage];
    return l == PropUndefined || l <= 0 ? 0x0409 : l;
}

// Lets the indents be added and subtracted: an undefined one would otherwise enter the sum as the
// PropUndefined marker.
int32_t ParOr0(const TParFormat& f, int prop)
{
    const int32_t v = GetParAttr(f, prop);
    return v == PropUndefined ? 0 : v;
}

std::u16string StyleDisplayName(const TStyle& s) { return s.DisplayName.empty() ? s.Name : s.DisplayName; }

// The program's texts break lines with CR; the labels break at LF.
std::u16string ShownLines(std::u16string s)
{
    std::replace(s.begin(), s.end(), u'\r', u'\n');
    return s;
}

} // namespace

// ---- the gallery box ---------------------------------------------------------------------------

// A toolbar button: the command's picture (its caption while the icon
// theme has none), the command's name as its hint.
class TListToolButton : public TSpeedButton {
public:
    TListToolButton(TComponent* owner, int32_t command, const char16_t* caption) : TSpeedButton(owner), Command(command)
    {
        Flat = false;
        FallbackCaption = caption;
    }
    const int32_t Command;

protected:
    void Paint() override
    {
        // The base class draws the button itself first; the picture or the caption goes on top.
        TSpeedButton::Paint();
        const int side = ScaleByDpi(16);
        const RECT square{(Width() - side) / 2, (Height() - side) / 2, (Width() + side) / 2, (Height() + side) / 2};
        const COLORREF back = ColorToRGB(clBtnFace);
        // Drawn apart first, so that a disabled button's picture can be greyed.
        TBitmap picture;
        picture.SetPixelFormat(pf24bit);
        picture.SetSize(side, side);
        FillRectColor(picture.Canvas()->Handle(), RECT{0, 0, side, side}, back);
        // False means that there is no picture for the command, and the caption is drawn straight
        // on the button instead.
        if (!ListGalleryHooks().DrawCommandPicture(picture.Canvas()->Handle(), Command, RECT{0, 0, side, side}, back)) {
            // Without a background brush the text leaves the button face around it visible.
            Canvas()->Brush.SetStyle(bsClear);
            Canvas()->Font.SetColor(Enabled() ? clBtnText : clGrayText);
            RECT r{0, 0, Width(), Height()};
            Canvas()->DrawText(FallbackCaption, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            return;
        }
        if (!Enabled())
            GreyBitmap(picture, back);
        BitBlt(Canvas()->Handle(), square.left, square.top, side, side, picture.Canvas()->Handle(), 0, 0, SRCCOPY);
    }

private:
    // Pale grey shades of the picture on the button face.
    static void GreyBitmap(TBitmap& b, COLORREF back)
    {
        // In the order of the bitmap's bytes: a 24-bit pixel is stored blue, green, red.
        const uint8_t face[3] = {GetBValue(back), GetGValue(back), GetRValue(back)};
        for (int y = 0; y < b.Height(); ++y) {
            uint8_t* row = b.ScanLine(y);
            for (int x = 0; x < b.Width(); ++x) {
                uint8_t* p = row + 3 * x;
                // Pixels in the face colour are the background and stay, so the picture does not
                // turn into a grey square.
                if (p[0] == face[0] && p[1] == face[1] && p[2] == face[2])
                    continue;
                // Brightness with weights that add up to 100: 11 for blue, 59 for green, 30 for
                // red.
                const int grey = (p[0] * 11 + p[1] * 59 + p[2] * 30) / 100;
                // Squeezes the shades into the upper half: black becomes 128, and white 128 + 127
                // = 255, which still fits in a byte.
                const uint8_t pale = uint8_t(128 + grey / 2);
                p[0] = p[1] = p[2] = pale;
            }
        }
    }
    std::u16string FallbackCaption;
};

// The button belongs to the form and sits on the given parent. Its click carries just the command
// id; GalleryCommand finds the entry from the gallery's selection.
TSpeedButton* TListForm::NewToolButton(TWinControl* parent, int32_t command, const char16_t* caption,
                                       const std::u16string& hint)
{
    auto* button = new TListToolButton(this, command, caption);
    button->SetParent(parent);
    button->Hint = hint;
    button->ShowHint = true;
    button->OnClick = [this, command](TObject*) { GalleryCommand(command); };
    return button;
}

// Shows the gallery as a grid of previews, four to a row, scrolled by whole rows. The items and
// their metrics live in the form; the box holds the selection and the scroll position. A selection
// made here goes through Select, which also refreshes the form's buttons.
class TListGalleryBox : public TCustomControl {
public:
    TListGalleryBox(TListForm* form) : TCustomControl(form), Form(form)
    {
        TabStop = true;
        Bar = new TScrollBar(this);
        Bar->Kind = sbVertical;
        Bar->SetParent(this);
        Bar->OnChange = [this](TObject*) { Invalidate(); };
        OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
            if (b != mbLeft)
                return;
            if (CanFocus())
                SetFocus();
            const int i = ItemAt(x, y);
            // A click beside the items leaves the selection as it was.
            if (i >= 0)
                Select(i);
        };
        // Does the main job of the active tab: ties the style on the style tab, loads the format
        // on the gallery tab. GalleryCommand ignores the call when that command is disabled.
        OnDblClick = [this](TObject*) {
            if (ItemIndex >= 0)
                Form->GalleryCommand(Form->StyleTabActive() ? cmAssociateStyleWithGalleryFormat : cmLoadGalleryFormat);
        };
    }
    TListForm* Form;
    TScrollBar* Bar;
    // An index into the form's GalleryItems, -1 for no selection.
    int ItemIndex = -1;
    static constexpr int Columns = 4;

    int ItemHeight() const { return ScaleByUIFont(kPreviewHeight); }
    // At least 1, because ItemAt divides by it even while the box has no size yet.
    int ItemWidth() const { return std::max(1, (ClientWidth() - Bar->Width()) / Columns); }
    // Rounded up: 9 items need (9 + 3) / 4 = 3 rows.
    int Rows() const { return (int(Form->GalleryItems.size()) + Columns - 1) / Columns; }
    // Item i's preview, client coordinates, where the scroll bar puts it.
    RECT ItemRect(int i) const
    {
        const int w = ItemWidth(), h = ItemHeight();
        // With the scroll bar at 1, item 6 is in row 6 / 4 - 1 = 0 and column 2. Items scrolled
        // off the top get negative rows.
        const int row = i / Columns - Bar->Position(), col = i % Columns;
        return RECT{col * w + 2, row * h + 2, col * w + w - 2, row * h + h - 2};
    }
    int ItemAt(int x, int y) const
    {
        const int col = x / ItemWidth(), row = y / ItemHeight() + Bar->Position();
        const int i = row * Columns + col;
        // The strip right of the last column gives column 4, which would otherwise count as the
        // first item of the next row.
        return col < Columns && i < int(Form->GalleryItems.size()) ? i : -1;
    }
    // Scrolls just far enough to show the item's row: with two rows visible, selecting in row 5
    // from above moves the bar to 4, so rows 4 and 5 show. The index is taken as valid; callers
    // check it.
    void Select(int i)
    {
        ItemIndex = i;
        const int row = i / Columns, visible = std::max(1, ClientHeight() / ItemHeight());
        if (row < Bar->Position())
            Bar->SetPosition(row);
        else if (row >= Bar->Position() + visible)
            Bar->SetPosition(row - visible + 1);
        Invalidate();
        // Which commands are enabled depends on the selected entry.
        Form->UpdateControls();
    }
    // Fits the bar and the selection to a changed item count or size. The bar ends where the last
    // row is at the bottom: 3 rows with 2 visible allow positions 0 and 1.
    void Rebuild()
    {
        const int visible = std::max(1, ClientHeight() / ItemHeight());
        Bar->SetBounds(ClientWidth() - ScaleByUIFont(17), 0, ScaleByUIFont(17), ClientHeight());
        Bar->SetParams(std::min(Bar->Position(), std::max(0, Rows() - visible)), 0, std::max(0, Rows() - visible));
        // A selection past the end moves to the last item; an empty gallery gives -1.
        if (ItemIndex >= int(Form->GalleryItems.size()))
            ItemIndex = int(Form->GalleryItems.size()) - 1;
        Invalidate();
    }

protected:
    void Paint() override
    {
        HDC dc = Canvas()->Handle();
        const COLORREF back = ColorToRGB(clWindow);
        FillRectColor(dc, RECT{0, 0, ClientWidth(), ClientHeight()}, back);
        // Starts with the first item of the top visible row and stops at the first row below the
        // box.
        for (int i = Bar->Position() * Columns; i < int(Form->GalleryItems.size()); ++i) {
            const RECT r = ItemRect(i);
            if (r.top - 2 > ClientHeight())
                break;
            // Grown before the address of an element is taken, since growing can move the
            // elements.
            if (Form->GalleryMetrics.size() < Form->GalleryItems.size())
                Form->GalleryMetrics.resize(Form->GalleryItems.size());
            Form->DrawBoxPreview(i, dc, r, &Form->GalleryMetrics[size_t(i)]);
            // The selected item's frame is blue (0xFF0000 is blue in a COLORREF), adapted to the
            // background; the others get the button face colour.
            HBRUSH frame = CreateSolidBrush(i == ItemIndex ? MapColorToBackground(0xFF0000, back)
                                                           : ColorToRGB(clBtnFace));
            // One pixel outside the preview, in the gap that ItemRect leaves around it.
            const RECT f{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
            FrameRect(dc, &f, frame);
            DeleteObject(frame);
        }
    }
    void Resize() override
    {
        TCustomControl::Resize();
        Rebuild();
    }
    // The arrow keys stop at the ends. Down from a row without an item below goes to the last
    // item: with 10 items, 7 leads to min(9, 11) = 9. With nothing selected they begin at the
    // first item.
    bool DoKeyDown(WORD& key, TShiftState shift) override
    {
        const int n = int(Form->GalleryItems.size());
        int i = ItemIndex;
        switch (key) {
        case VK_LEFT: i = std::max(0, i - 1); break;
        case VK_RIGHT: i = std::min(n - 1, i + 1); break;
        case VK_UP: i = std::max(0, i - Columns); break;
        case VK_DOWN: i = std::min(n - 1, i < 0 ? 0 : i + Columns); break;
        case VK_RETURN:
            if (ItemIndex >= 0)
                OnDblClick(this);
            // Enter counts as handled even when no item is selected.
            return true;
        default: return TCustomControl::DoKeyDown(key, shift);
        }
        // In an empty gallery Left and Up still yield 0, so the count has to be tested as well.
        if (n > 0 && i >= 0)
            Select(i);
        return true;
    }
};

// ---- the form --------------------------------------------------------------------------------

std::vector<TAutoList*> StyleListCandidates(const TStyleList& styles, int styleIndex)
{
    // Collects the lists that the other styles use, in the order of the styles; a list shared by
    // several styles appears once. The style at styleIndex is left out.
    std::vector<TAutoList*> out;
    for (int i = 0; i < styles.Count(); ++i) {
        if (i == styleIndex)
            continue;
        const int32_t h = GetParAttr(styles.Style(i)->ParFormat, ppList);
        // A handle of 0 or an undefined one means that the style has no list.
        TAutoList* l = h == PropUndefined || h == 0 ? nullptr : ListOfHandle(h);
        if (l && std::find(out.begin(), out.end(), l) == out.end())
            out.push_back(l);
    }
    return out;
}

TListForm::TListForm(TComponent* AOwner, const TAutoList* list, int32_t level, const TListDialogContext& context)
    : TFormatDlgForm(AOwner, context.Caption, 15010), Context(context)
{
    // Comes first: the gallery's default lists fill the working lists below.
    LoadListGallery(false);
    const bool mixed = IsMixedList(list);
    const TAutoList* given = mixed ? nullptr : list;
    // Each kind gets a working list, so that its tab has something to show when the user switches.
    // An outline passed in fills slot 2, while slots 0 and 1 start from the gallery's defaults.
    for (int kind = 0; kind < 3; ++kind) {
        Work[kind] = NewAutoList();
        const TAutoList* from = given && given->Kind() == kind ? given : GalleryDefaultList(kind);
        if (from)
            Work[kind]->Assign(*from);
    }
    Current = given ? given->Kind() : mixed ? -2 : -1;
    // A level is meaningful for outlines alone; an undefined one becomes the first, and one out of
    // range the nearest.
    CurrentLevel = Current == 2 ? std::clamp<int32_t>(level == PropUndefined ? 0 : level, 0, ListLevelCount - 1) : 0;
    FillTemplates(given && given->Kind() == 2 ? given : nullptr);
    // When the list of the edited style is one of the style-controlled lists, the dialog opens
    // with the style already tied to it.
    if (Context.Options.Style && !Context.Options.EnclosingStyleList && given && Context.Options.DocumentList)
        for (TAutoList* c : Context.StyleCandidates)
            if (c == Context.Options.DocumentList)
                ChosenStyleList = c;
    // Inside another list dialog that edits a tied style there is nothing to choose from; the
    // empty vector keeps BuildControls from making the style tab.
    if (Context.Options.EnclosingStyleList)
        Context.StyleCandidates.clear();
    // Last, because the controls are built from Current, ChosenStyleList and the candidates set
    // above.
    BuildControls();
}

TListForm::~TListForm()
{
    // The registered hooks hold pointers to these boxes and to the form, so they have to go before
    // either does.
    for (TControl* box : {static_cast<TControl*>(PreviewBox), static_cast<TControl*>(BulletBox),
                          static_cast<TControl*>(GalleryBox)})
        if (box)
            FullPreviewHooks().Unregister(box);
    // A slot handed out by TakeResult is null here, and deleting null does nothing.
    for (TAutoList*& l : Work) {
        delete l;
        l = nullptr;
    }
}

// Sets what SetLevelType loads when a level changes its type: first the built-in formats, then the
// outline's levels over them. An outline whose third level is bulleted replaces BulletTemplates[2]
// and leaves NumberTemplates[2] built in.
void TListForm::FillTemplates(const TAutoList* outline)
{
    const TTemplateLevels& t = BuiltInTemplates();
    std::copy(std::begin(t.Bullets), std::end(t.Bullets), std::begin(BulletTemplates));
    std::copy(std::begin(t.Numbers), std::end(t.Numbers), std::begin(NumberTemplates));
    if (!outline)
        return;
    // The user's own levels come back when a level's type is switched back.
    for (int k = 0; k < ListLevelCount; ++k) {
        if (outline->IsBulletLevel(k))
            BulletTemplates[k] = outline->Levels[k];
        else
            NumberTemplates[k] = outline->Levels[k];
    }
}

// Points into the working list itself, so a write through it is the edit. Null while no list is
// current, which callers have to test.
TListLevel* TListForm::Level()
{
    TAutoList* l = CurrentList();
    return l ? &l->Levels[LevelIndex()] : nullptr;
}

// The one painter behind the previews. Items from 0 up are gallery entries, -1 is the list being
// edited and -2 just the label of its current level. Metrics are null when the full-size preview
// draws, so that those of the small one stay.
void TListForm::DrawBoxPreview(int item, HDC dc, const RECT& rect, TListPreviewMetrics* metrics)
{
    const COLORREF back = ColorToRGB(clWindow);
    if (metrics)
        metrics->ItemIndex = item;
    TGenerateListPreviewOptions options;
    if (item >= 0) {
        const bool styles = StyleTabActive();
        options = Context.Options;
        // Style names show on the style tab, where they tell the lists apart, and not in the List
        // Gallery.
        options.HideStyleNames = !styles;
        const TAutoList* list = GalleryItemList(item);
        // The mark of a default list belongs to the List Gallery as well.
        const uint32_t mode = !styles && list && IsGalleryDefault(list) ? uint32_t(lpmDefaultMark) : 0u;
        DrawListPreview(list, CurrentLevel, Context.Doc, back, metrics, &options, mode, AutomaticRows, rect, dc);
        return;
    }
    StyleListNames(options);
    if (item == -2) {
        DrawListPreview(CurrentList(), LevelIndex(), Context.Doc, back, metrics, &options, lpmLabelOnly, 1, rect, dc);
        return;
    }
    // A mixed selection has no list of its own to draw; a marker value tells DrawListPreview so.
    const TAutoList* shown = Current == -2 ? MixedListValue() : CurrentList();
    // One level is highlighted in an outline; the simple lists have none to choose.
    DrawListPreview(shown, Current == 2 ? CurrentLevel : NoSelectedLevel, Context.Doc, back, metrics, &options, 0,
                    AutomaticRows, rect, dc);
}

// The paint handler keeps the metrics pointer, so the metrics must live as long as the box;
// callers pass members of the form.
TPaintBox* TListForm::NewPreviewBox(TWinControl* parent, int item, TListPreviewMetrics* metrics)
{
    auto* box = new TPaintBox(this);
    box->SetParent(parent);
    box->OnPaint = [this, box, item, metrics](TObject*) {
        HDC dc = box->Canvas()->Handle();
        const RECT r{0, 0, box->Width(), box->Height()};
        DrawBoxPreview(item, dc, r, metrics);
        HBRUSH frame = CreateSolidBrush(ColorToRGB(clBtnShadow));
        FrameRect(dc, &r, frame);
        DeleteObject(frame);
    };
    return box;
}

void TListForm::RegisterFullPreviews()
{
    // Drawn again at the full size.
    const auto paint = [this](HDC dc, const RECT& r, int item) { DrawBoxPreview(item, dc, r, nullptr); };
    // Makes the hit test for a box that holds a single preview: the whole box is the target, with
    // the metrics of its last painting.
    const auto whole = [](TControl* box, TListPreviewMetrics* m) {
        return [box, m](POINT p, RECT& r, TListPreviewMetrics& out) {
            r = RECT{0, 0, box->Width(), box->Height()};
            out = *m;
            return p.x >= 0 && p.y >= 0 && p.x < r.right && p.y < r.bottom;
        };
    };
    FullPreviewHooks().Register(BoxPreviewOwner(PreviewBox, whole(PreviewBox, &PreviewMetrics), paint));
    FullPreviewHooks().Register(BoxPreviewOwner(BulletBox, whole(BulletBox, &BulletMetrics), paint));
    if (!GalleryBox)
        return;
    FullPreviewHooks().Register(BoxPreviewOwner(
        GalleryBox,
        [this](POINT p, RECT& r, TListPreviewMetrics& out) {
            const int i = GalleryBox->ItemAt(p.x, p.y);
            // Metrics are made when the gallery paints, so an index beyond them belongs to an item
            // that has not been drawn.
            if (i < 0 || size_t(i) >= GalleryMetrics.size())
                return false;
            r = GalleryBox->ItemRect(i);
            out = GalleryMetrics[size_t(i)];
            // ItemAt also answers for the gaps between the previews; this test leaves them out.
            return p.x >= r.left && p.y >= r.top && p.x < r.right && p.y < r.bottom;
        },
        paint));
}

// Creates the controls, places them, attaches the handlers and then fills in the values, in that
// order. The handlers come late so that the creation is not taken for edits by the user.
void TListForm::BuildControls()
{
    const int gap = ScaleByUIFont(6);
    LevelTabs = new TPageControl(this);
    LevelTabs->SetParent(this);
    const char16_t* sheetNames[3] = {u"Simple bulleted list", u"Simple numbered list", u"Outline list"};
    for (int i = 0; i < 3; ++i)
        KindSheets[i] = NewTabSheet(this, LevelTabs, sheetNames[i]);
    // There is one level panel for the three tabs; PlaceLevelPanel moves it to the active sheet.
    LevelPnl = NewPanel(KindSheets[0]);
    NoListLbl = new TLabel(this);
    NoListLbl->SetParent(KindSheets[0]);
    NoListLbl->WordWrap = true;
    NoListLbl->AutoSize = false;
    NoListLbl->ShowAccelChar = false;

    // The outline's level column.
    LevelLstBx = new TListBox(this);
    LevelLstBx->SetParent(LevelPnl);
    for (int k = 1; k <= ListLevelCount; ++k)
        LevelLstBx->Add(std::u16string(1, char16_t(u'0' + k)));
    LevelLbl = NewLabel(LevelPnl, u"&Level:", LevelLstBx);
    BulletedRadio = NewRadio(LevelPnl, u"&bulleted");
    NumberedRadio = NewRadio(LevelPnl, u"&numbered");
    StyleNoteLbl = new TLabel(this);
    StyleNoteLbl->SetParent(LevelPnl);
    StyleNoteLbl->WordWrap = true;
    StyleNoteLbl->AutoSize = false;
    StyleNoteLbl->SetCaption(u"Note: It is of paramount importance to specify which level of the list format is to "
                             u"be associated with the current style (use the Level box).");

    // The bullet panel.
    BulletPnl = NewPanel(LevelPnl);
    SymbolBtn = NewButton(BulletPnl, u"&Symbol...");
    PictureBtn = NewButton(BulletPnl, u"&Picture...");
    PicSizeBtn = NewButton(BulletPnl, u"Picture Si&ze...");
    BulletFontBtn = NewButton(BulletPnl, u"&Font Properties...");
    // The row is stored as the level's Follow value, so the order is fixed: 0 tab, 1 space, 2
    // nothing.
    const std::vector<std::u16string> follow = {u"Tab character", u"Space", u"Nothing"};
    BulletFollowCmbBx = NewList(BulletPnl, 0, follow);
    BulletIndentEdt = NewUnitEdit(BulletPnl, 0, -kIndentLimit, kIndentLimit, 0);
    BulletTextIndentEdt = NewUnitEdit(BulletPnl, 0, -kIndentLimit, kIndentLimit, 0);
    BulletBox = NewPreviewBox(BulletPnl, -2, &BulletMetrics);
    {
        auto grid = std::make_unique<TLayoutGrid>(gap);
        grid->Add(SymbolBtn, 0, 0);
        grid->Add(PictureBtn, 0, 1);
        grid->Add(PicSizeBtn, 1, 1);
        grid->Add(BulletFontBtn, 1, 0);
        AddLabelled(*grid, u"Follo&w bullet with:", BulletFollowCmbBx, 2, 0);
        AddLabelled(*grid, u"&Indent bullet at:", BulletIndentEdt, 3, 0, 1, 1, ScaleByUIFont(90));
        AddLabelled(*grid, u"Indent te&xt at:", BulletTextIndentEdt, 4, 0, 1, 1, ScaleByUIFont(90));
        grid->Add(BulletBox, 0, 2, 3, 1, ScaleByUIFont(70), ScaleByUIFont(70), false);
        grid->AddStretch(5, 0);
        // The panel takes the size its grid asks for, once; the size of the tabs is computed from
        // it further down.
        const SIZE s = grid->SizeHint();
        BulletPnl->SetBounds(0, 0, s.cx, s.cy);
        grid->Apply(RECT{0, 0, s.cx, s.cy});
    }

    // The number panel.
    NumberPnl = NewPanel(LevelPnl);
    const int32_t language = LevelLanguage(Context.Doc);
    std::vector<std::u16string> styles = {u"(None)", u"1, 2, 3", u"I, II, III", u"i, ii, iii", u"A, B, C",
                                          u"a, b, c"};
    // These samples depend on the language and are made from the numbers 1 to 3; the other styles
    // look the same everywhere and have fixed texts.
    for (int32_t s : {nsOrdinal, nsCardinalText, nsOrdinalText})
        styles.push_back(FormatListNumber(1, s, language) + u", " + FormatListNumber(2, s, language) + u", " +
                         FormatListNumber(3, s, language));
    styles.push_back(u"01, 02, 03");
    NumStyleCmbBx = NewList(NumberPnl, 0, styles);
    StartAtEdt = NewNumber(NumberPnl, 0, 0, 32767, 0, u"", 0);
    InsertLevelCmbBx = NewList(NumberPnl, 0, {});
    // Rows have the colour of their level's placeholder, so that a row can be matched with the
    // number in the level text. Index -1 is the box with nothing chosen.
    InsertLevelCmbBx->OnDrawItem = [this](int index, HDC dc, const RECT& rect, UINT) {
        FillRectColor(dc, rect, index >= 0 ? LevelPlaceholderColor(index) : ColorToRGB(clWindow));
        if (index < 0)
            return;
        const std::u16string text = InsertLevelCmbBx->Items()[size_t(index)];
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, 0);
        RECT r = rect;
        r.left += 2;
        DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    LevelTextEdt = new TLevelTextEdit(this);
    LevelTextEdt->SetParent(NumberPnl);
    // The editor knows just the codes 0-8; the form supplies the numbers, because they depend on
    // the start value and style of each level.
    LevelTextEdt->PlaceholderText = [this](int k) { return GetPlaceholderText(k); };
    LevelTextEdt->OnTextChange = [this] { LevelTextChanged(); };
    NumberFontBtn = NewButton(NumberPnl, u"&Font...");
    NumberFollowCmbBx = NewList(NumberPnl, 0, follow);
    AlignCmbBx = NewList(NumberPnl, 0, {u"Left", u"Centered", u"Right"});
    NumberPosEdt = NewUnitEdit(NumberPnl, 0, -kIndentLimit, kIndentLimit, 0);
    // Kept in a member, since UpdateControls changes its caption with the alignment; it is
    // therefore added to the grid by hand below.
    NumberPosLbl = NewLabel(NumberPnl, u"Number left-aligned at:", NumberPosEdt);
    NumberTextIndentEdt = NewUnitEdit(NumberPnl, 0, -kIndentLimit, kIndentLimit, 0);
    RestartChkBx = NewCheck(NumberPnl, u"&Restart after higher level", 0, false);
    LegalChkBx = NewCheck(NumberPnl, u"Le&gal style numbering", 0, false);
    {
        auto grid = std::make_unique<TLayoutGrid>(gap);
        AddLabelled(*grid, u"Number st&yle:", NumStyleCmbBx, 0, 0);
        AddLabelled(*grid, u"&Start at:", StartAtEdt, 0, 2, 1, 1, ScaleByUIFont(60));
        AddLabelled(*grid, u"&Text:", LevelTextEdt, 1, 0, 1, 1, ScaleByUIFont(150), ScaleByUIFont(22), false);
        AddLabelled(*grid, ShownLines(u"Insert\rlevel numb&er:"), InsertLevelCmbBx, 1, 2, 1, 1, ScaleByUIFont(80));
        grid->Add(NumberFontBtn, 2, 0);
        AddLabelled(*grid, u"Follo&w text with:", NumberFollowCmbBx, 2, 2, 1, 1, ScaleByUIFont(120));
        AddLabelled(*grid, u"Number &alignment:", AlignCmbBx, 3, 0);
        grid->Add(RestartChkBx, 3, 2, 1, 2);
        grid->Add(NumberPosLbl, 4, 0);
        grid->Add(NumberPosEdt, 4, 1, 1, 1, ScaleByUIFont(90));
        grid->Add(LegalChkBx, 4, 2, 1, 2);
        AddLabelled(*grid, u"Indent paragraph te&xt at:", NumberTextIndentEdt, 5, 0, 1, 1, ScaleByUIFont(90));
        const SIZE s = grid->SizeHint();
        NumberPnl->SetBounds(0, 0, s.cx, s.cy);
        grid->Apply(RECT{0, 0, s.cx, s.cy});
    }

    PreviewBox = NewPreviewBox(this, -1, &PreviewMetrics);
    // The level tabs' toolbar, over the tab strip's free end.
    LevelBar = NewPanel(this);
    AddToGalleryBtn = NewToolButton(LevelBar, cmAddToListGallery, u"+", u"Add to List Gallery");

    // The gallery area.
    GalleryTabs = new TPageControl(this);
    GalleryTabs->SetParent(this);
    GallerySheet = NewTabSheet(this, GalleryTabs, u"   List Gallery   ");
    // StyleSheet stays null without candidates, and the code that uses the style tab tests for
    // that.
    if (Context.Options.Style && !Context.StyleCandidates.empty())
        StyleSheet = NewTabSheet(this, GalleryTabs, u"   Style-controlled list formats  ");
    GalleryBox = new TListGalleryBox(this);
    GalleryBox->SetParent(GallerySheet);
    const std::u16string styleName = Context.Options.Style ? StyleDisplayName(*Context.Options.Style) : u"";
    // An Id of 0 is a gap between groups of buttons.
    struct {
        int32_t Id;
        const char16_t* Caption;
        std::u16string Hint;
    } const buttons[] = {
        {cmLoadGalleryFormat, u"Load", u"Load highlighted list format"},
        {0, nullptr, {}},
        {cmAddGalleryFormat, u"New", u"Add new list format"},
        {cmEditGalleryFormat, u"Edit", u"Edit highlighted list format"},
        {cmDeleteGalleryFormat, u"Del", u"Delete highlighted list format"},
        {cmSetDefaultGalleryFormat, u"D", u"Set highlighted list format as default"},
        {cmMoveGalleryItemLeft, u"\u25C0", u"Move highlighted item left"},
        {cmMoveGalleryItemRight, u"\u25B6", u"Move highlighted item right"},
        {0, nullptr, {}},
        {cmRestoreDefaultListGallery, u"\u21BA", u"Restore default List Gallery"},
        {cmAssociateStyleWithGalleryFormat, u"+", u"Associate style \"" + styleName + u"\" with highlighted list format"},
        {cmDissociateStyleFromGalleryFormat, u"\u2212",
         u"Dissociate style \"" + styleName + u"\" from its associated list format"},
    };
    // One toolbar per gallery tab: the style tab's row starts again at its left.
    const int toolSize = ScaleByUIFont(24), separator = ScaleByUIFont(8);
    int x = gap;
    for (const auto& b : buttons) {
        const bool styleButton = b.Id == cmAssociateStyleWithGalleryFormat || b.Id == cmDissociateStyleFromGalleryFormat;
        if (styleButton && !StyleSheet)
            continue;
        if (b.Id == cmAssociateStyleWithGalleryFormat)
            x = gap;
        if (!b.Id) {
            x += separator;
            continue;
        }
        TSpeedButton* button = NewToolButton(styleButton ? StyleSheet : GallerySheet, b.Id, b.Caption, b.Hint);
        button->SetBounds(x, gap / 2, toolSize, toolSize);
        x += toolSize;
        // UpdateControls walks this list to enable and disable the buttons.
        GalleryButtons.push_back({b.Id, button});
    }

    ApplyToCmbBx = NewList(this, 0, {});

    // Places: the level tabs and the preview, the gallery below.
    const int sheetW = std::max(LevelColumnWidth() + ScaleByUIFont(12) + std::max<int>(BulletPnl->Width(), NumberPnl->Width()),
                                ScaleByUIFont(420));
    const int sheetH = std::max<int>({BulletPnl->Height(), NumberPnl->Height(), ScaleByUIFont(230)});
    TLayoutGrid grid(gap);
    grid.Add(LevelTabs, 0, 0, 3, 1, sheetW + ScaleByUIFont(8), sheetH + ScaleByUIFont(34), false);
    grid.Add(NewLabel(this, u"Preview:"), 0, 1);
    grid.Add(PreviewBox, 1, 1, 1, 1, ScaleByUIFont(kPreviewWidth), ScaleByUIFont(kPreviewHeight), false);
    const bool gallery = Context.Flags & lfShowGallery;
    if (gallery)
        grid.Add(GalleryTabs, 3, 0, 1, 2, 0,
                 ScaleByUIFont(kPreviewHeight) + ScaleByUIFont(34) + ScaleByUIFont(30), true);
    else
        GalleryTabs->Hide();
    if (!gallery)
        LevelBar->Hide();
    // The level toolbar is put at the tabs' right edge, so the tabs need their final place first.
    PlaceContent(grid);
    AddToGalleryBtn->SetBounds(0, 0, toolSize, toolSize);
    LevelBar->SetBounds(LevelTabs->Left() + LevelTabs->Width() - toolSize - 2, LevelTabs->Top(), toolSize, toolSize);
    // Brings the toolbar to the top of the z-order without activating it; it overlaps the tabs and
    // would otherwise be covered by them.
    SetWindowPos(LevelBar->Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (gallery) {
        const RECT d = GalleryTabs->DisplayRect();
        // The row of tool buttons lies above the gallery on the same sheet.
        const int top = toolSize + gap;
        GalleryBox->SetBounds(0, top, d.right - d.left, std::max(ScaleByUIFont(kPreviewHeight), d.bottom - d.top - top));
    }

    // Only the given list's kind.
    if ((Context.Flags & lfOnlyOwnKind) && Current >= 0)
        for (int i = 2; i >= 0; --i)
            if (i != Current)
                KindSheets[i]->SetPageControl(nullptr);

    // "Apply changes to".
    if ((Context.Flags & lfApplyTo) && Current != -1 && Context.Doc) {
        TDoc& doc = *Context.Doc;
        const bool selection = HasSelection(doc);
        // Row 0 applies to paragraphs, row 1 to the whole list; ApplyToIndex returns this row to
        // the caller.
        ApplyToCmbBx->SetItems({selection ? u"selected paragraphs" : u"current paragraph", u"whole list"});
        const TAutoList* docList = Context.Options.DocumentList;
        // Whether a style of the document uses this list.
        bool styleRefers = false;
        if (docList && doc.StyleList)
            for (int i = 0; i < doc.StyleList->Count() && !styleRefers; ++i)
                styleRefers = GetParAttr(doc.StyleList->Style(i)->ParFormat, ppList) == docList->Handle;
        // Stays true while each paragraph of the list lies in some range of the selection. A
        // single one outside ends the search.
        bool allSelected = false;
        if (docList && selection) {
            allSelected = true;
            const TCompoundFragment& sel = SelectionOf(doc);
            for (int32_t p = 0; p < doc.ParCount() && allSelected; ++p)
                if (GetParAttr(doc.Par(p)->Format, ppList) == docList->Handle) {
                    bool inside = false;
                    for (int r = 0; r < sel.Count() && !inside; ++r)
                        inside = p >= sel.GetRange(r).Start.Par && p <= sel.GetRange(r).End.Par;
                    allSelected = inside;
                }
        }
        // A list used by a style is fixed to the paragraphs. Otherwise a selection that covers the
        // list is fixed to the whole list. In the remaining cases the user may choose, starting
        // with the selection if there is one and else with the whole list.
        if (styleRefers) {
            ApplyToCmbBx->SetItemIndex(0);
            ApplyToCmbBx->SetEnabled(false);
        } else if (allSelected) {
            ApplyToCmbBx->SetItemIndex(1);
            ApplyToCmbBx->SetEnabled(false);
        } else {
            ApplyToCmbBx->SetItemIndex(selection ? 0 : 1);
        }
        TLabel* label = NewLabel(this, u"&Apply changes to:", ApplyToCmbBx);
        // On the same line as the dialog's buttons, at the left end.
        const int y = ClientHeight() - Buttons()->BottomMargin - Buttons()->ButtonHeight;
        label->SetBounds(ScaleByUIFont(8), y + ScaleByUIFont(4), label->Width(), label->Height());
        ApplyToCmbBx->SetBounds(label->Left() + label->Width() + gap, y, ScaleByUIFont(150), Buttons()->ButtonHeight);
    } else {
        ApplyToCmbBx->Hide();
    }

    // The change handlers.
    LevelLstBx->OnChange = [this](TObject* s) { ControlChange(s); };
    BulletedRadio->OnClick = [this](TObject* s) { ControlChange(s); };
    NumberedRadio->OnClick = [this](TObject* s) { ControlChange(s); };
    for (TComboBox* c : {BulletFollowCmbBx, NumberFollowCmbBx, NumStyleCmbBx, AlignCmbBx, InsertLevelCmbBx})
        c->OnChange = [this](TObject* s) { ControlChange(s); };
    for (TValEdit* e : {BulletIndentEdt, BulletTextIndentEdt, NumberPosEdt, NumberTextIndentEdt, StartAtEdt})
        e->OnValChange = [this](TObject* s) { ControlChange(s); };
    for (TCheckBox* c : {RestartChkBx, LegalChkBx})
        c->OnClick = [this](TObject* s) { ControlChange(s); };
    for (TButton* b : {SymbolBtn, PictureBtn, PicSizeBtn, BulletFontBtn, NumberFontBtn})
        b->OnClick = [this](TObject* s) { ControlChange(s); };
    LevelTabs->OnChange = [this](TObject* s) { ControlChange(s); };
    GalleryTabs->OnChange = [this](TObject* s) { ControlChange(s); };

    // Before the first RefreshGallery, which fills the gallery for the active tab.
    if (ChosenStyleList && StyleSheet)
        GalleryTabs->SetActivePage(StyleSheet);
    // Until here UpdateControls returns at once, so calls caused by building the controls do not
    // touch half of them.
    FBuilt = true;
    RegisterFullPreviews();
    RefreshGallery();
    UpdateControls();
}

// Moves the shared level panel and the "no list" label to the active sheet and shows the one that
// fits. The bullet and number panels get the same place; UpdateControls decides which is visible.
void TListForm::PlaceLevelPanel()
{
    TTabSheet* sheet = LevelTabs->ActivePage();
    if (!sheet)
        return;
    const RECT d = LevelTabs->DisplayRect();
    const int w = d.right - d.left, h = d.bottom - d.top;
    const bool list = Current >= 0;
    LevelPnl->SetParent(sheet);
    NoListLbl->SetParent(sheet);
    LevelPnl->SetBounds(0, 0, w, h);
    NoListLbl->SetBounds(ScaleByUIFont(8), ScaleByUIFont(8), w - ScaleByUIFont(16), h - ScaleByUIFont(16));
    LevelPnl->SetVisible(list);
    NoListLbl->SetVisible(!list);
    const bool outline = Current == 2;
    const int gap = ScaleByUIFont(6);
    // The level column takes room in an outline; in a simple list the panels start at the left
    // edge.
    const int left = outline ? LevelColumnWidth() : gap;
    for (TControl* c : {static_cast<TControl*>(LevelLbl), static_cast<TControl*>(LevelLstBx),
                        static_cast<TControl*>(BulletedRadio), static_cast<TControl*>(NumberedRadio)})
        c->SetVisible(outline);
    LevelLbl->SetBounds(gap, gap, LevelLbl->Width(), LevelLbl->Height());
    LevelLstBx->SetBounds(gap, gap + LevelLbl->Height() + 2, ScaleByUIFont(40), ScaleByUIFont(150));
    BulletedRadio->SetBounds(gap, LevelLstBx->Top() + LevelLstBx->Height() + gap, LevelColumnWidth() - gap, ScaleByUIFont(20));
    NumberedRadio->SetBounds(gap, BulletedRadio->Top() + ScaleByUIFont(20), LevelColumnWidth() - gap, ScaleByUIFont(20));
    BulletPnl->SetBounds(left, gap, BulletPnl->Width(), BulletPnl->Height());
    NumberPnl->SetBounds(left, gap, NumberPnl->Width(), NumberPnl->Height());
    StyleNoteLbl->SetBounds(left, h - ScaleByUIFont(36), w - left - gap, ScaleByUIFont(32));
}

// Writes the edit only when its text stands for another value or is invalid. Otherwise a refresh
// during typing would reformat the text under the user's caret.
void TListForm::SetIndentEdit(TValEdit* edit, int32_t twips)
{
    if (edit->ParseText(edit->Text()) != TwipsToUnitHundredths(twips) || !edit->IsValid())
        edit->SetTwips(twips);
}

// Shows the number at which the given level starts, in that level's own style. Without a list or
// with a level out of range it gives a question mark.
std::u16string TListForm::GetPlaceholderText(int level)
{
    const TAutoList* list = CurrentList();
    if (!list || level < 0 || level >= ListLevelCount)
        return u"?";
    const TListLevel& own = list->Levels[LevelIndex()];
    int32_t style = list->Levels[level].NumberStyle;
    // Legal numbering of the edited level turns the numbers in its text into decimals: a first
    // level in upper Roman shows 1, not I. Leading zeros are kept.
    if (own.Legal && style != nsLeadingZero)
        style = nsDecimal;
    if (!IsNumberNumberStyle(style))
        style = nsDecimal;
    return FormatListNumber(std::max<int32_t>(list->Levels[level].Start, 0), style, LevelLanguage(Context.Doc));
}

// Fills in the names of the styles tied to the previewed list, each with its level; an undefined
// level counts as the first.
void TListForm::StyleListNames(TGenerateListPreviewOptions& options) const
{
    options = Context.Options;
    options.StyleNames.clear();
    const TAutoList* previewed = Context.Options.DocumentList;
    if (Context.Options.Style && Context.Options.StyleList) {
        const TStyleList& styles = *Context.Options.StyleList;
        // A list chosen on the style tab takes the place of the one the style has in the document.
        const TAutoList* target = ChosenStyleList ? ChosenStyleList : previewed;
        for (int i = 0; target && i < styles.Count(); ++i) {
            // The edited style is added after the loop with the level being edited, which its
            // stored format does not know yet.
            if (i == Context.Options.StyleIndex)
                continue;
            const TStyle* s = styles.Style(i);
            if (GetParAttr(s->ParFormat, ppList) == target->Handle) {
                const int32_t l = GetParAttr(s->ParFormat, ppListLevel);
                options.StyleNames.push_back({StyleDisplayName(*s), l == PropUndefined ? 0 : l});
            }
        }
        options.StyleNames.push_back({StyleDisplayName(*Context.Options.Style), LevelIndex()});
    } else if (Context.Doc && Context.Doc->StyleList && previewed) {
        const TStyleList& styles = *Context.Doc->StyleList;
        for (int i = 0; i < styles.Count(); ++i) {
            const TStyle* s = styles.Style(i);
            if (GetParAttr(s->ParFormat, ppList) == previewed->Handle) {
                const int32_t l = GetParAttr(s->ParFormat, ppListLevel);
                options.StyleNames.push_back({StyleDisplayName(*s), l == PropUndefined ? 0 : l});
            }
        }
    }
}

void TListForm::SelectGalleryItem(int index)
{
    if (GalleryBox && index >= 0 && index < int(GalleryItems.size()))
        GalleryBox->Select(index);
}

int TListForm::GalleryItemIndex() const { return GalleryBox ? GalleryBox->ItemIndex : -1; }

bool TListForm::StyleTabActive() const { return StyleSheet && GalleryTabs->ActivePage() == StyleSheet; }

const TAutoList* TListForm::GalleryItemList(int index) const
{
    // Null has two meanings for callers: no such row, or the "no list" row.
    if (index < 0 || index >= int(GalleryItems.size()))
        return nullptr;
    TAutoList* l = GalleryItems[size_t(index)];
    // The chosen style-controlled list shows as it is being edited.
    if (l && l == ChosenStyleList && StyleTabActive() && CurrentList())
        return CurrentList();
    return l;
}

// Refills GalleryItems for the active tab. It holds plain pointers into the gallery, so it must
// run after each change of the gallery's lists; the callers follow it with UpdateControls for the
// buttons.
void TListForm::RefreshGallery()
{
    GalleryItems.clear();
    if (StyleTabActive()) {
        GalleryItems = Context.StyleCandidates;
    } else {
        if (Context.Flags & lfNoListEntry)
            GalleryItems.push_back(nullptr);
        if (Current >= 0)
            for (TAutoList* l : GalleryKindList(Current))
                GalleryItems.push_back(l);
        else
            for (TAutoList* l : GalleryLists())
                GalleryItems.push_back(l);
    }
    if (GalleryBox)
        GalleryBox->Rebuild();
}

void TListForm::UpdateOkButton()
{
    // With no gallery there is nothing to choose a list from.
    if (Buttons() && Buttons()->OkButton)
        Buttons()->OkButton->SetEnabled(Current >= 0 || (Context.Flags & lfShowGallery));
}

// Copies the state of the form into the controls. Safe to call repeatedly while the user types,
// because texts that already agree with the level are left alone.
void TListForm::UpdateControls()
{
    if (!FBuilt)
        return;
    // LevelTextChanged returns while this is set, so filling the controls does not come back as an
    // edit.
    Refreshing = true;
    // A sheet taken off the page control by lfOnlyOwnKind has no PageControl and cannot be
    // activated.
    if (Current >= 0 && LevelTabs->ActivePage() != KindSheets[Current] && KindSheets[Current]->PageControl())
        LevelTabs->SetActivePage(KindSheets[Current]);
    PlaceLevelPanel();
    if (Current < 0) {
        int text = Current == -2 ? 1 : 0;
        if (Context.Options.Style)
            text = Context.StyleCandidates.empty() ? 2 : 3;
        NoListLbl->SetCaption(ShownLines(kNoListTexts[text]));
    }
    TListLevel* l = Level();
    const bool outline = Current == 2;
    const bool bullet = l && IsBulletNumberStyle(l->NumberStyle);
    StyleNoteLbl->SetVisible(outline && Context.Options.Style);
    BulletPnl->SetVisible(l && bullet);
    NumberPnl->SetVisible(l && !bullet);
    if (l) {
        // The label stands at the sum of the two indents: left 720 and first -360 put it at 360
        // and the text at 720.
        const int32_t left = ParOr0(l->ParFormat, ppLeftIndent), first = ParOr0(l->ParFormat, ppFirstIndent);
        if (outline) {
            LevelLstBx->SetItemIndex(CurrentLevel);
            BulletedRadio->SetChecked(bullet);
            NumberedRadio->SetChecked(!bullet);
        }
        if (bullet) {
            SymbolBtn->SetEnabled(true);
            // A picture bullet has a size and a character bullet a font, so one of these buttons
            // is enabled at a time.
            BulletFontBtn->SetEnabled(l->PictureBullet == 0);
            PicSizeBtn->SetEnabled(l->PictureBullet != 0);
            BulletFollowCmbBx->SetItemIndex(std::min<int>(l->Follow, 2));
            SetIndentEdit(BulletTextIndentEdt, left);
            SetIndentEdit(BulletIndentEdt, left + first);
            BulletBox->Invalidate();
        } else {
            const int item = int(std::find(std::begin(ItemStyles), std::end(ItemStyles), l->NumberStyle) -
                                 std::begin(ItemStyles));
            // A style missing from the table gives 10 and is shown as "1, 2, 3"; the level keeps
            // its own value.
            NumStyleCmbBx->SetItemIndex(item < 10 ? item : 1);
            // Legal numbering decides the look of the numbers, so the style cannot be chosen with
            // it.
            NumStyleCmbBx->SetEnabled(!(outline && l->Legal));
            const bool lettered = l->NumberStyle >= 1 && l->NumberStyle <= 7;
            // These styles are not started at 0. The level itself is corrected, not just the shown
            // value.
            if (lettered && l->Start == 0)
                l->Start = 1;
            StartAtEdt->Min = lettered ? 1 : 0;
            if (StartAtEdt->ParseText(StartAtEdt->Text()) != l->Start)
                StartAtEdt->SetValue(l->Start);
            StartAtEdt->SetEnabled(l->NumberStyle != nsNone);
            // Reloaded only when it differs, so that the caret stays put during typing. After a
            // reload the caret stands before the level's own number, or at the end when there is
            // none.
            if (LevelTextEdt->LevelText() != l->LevelText) {
                LevelTextEdt->SetLevelText(l->LevelText);
                const int own = LevelTextEdt->FindPlaceholder(LevelIndex());
                LevelTextEdt->CaretIndex = own >= 0 ? own : int(LevelTextEdt->Tokens.size());
            }
            // Needed even with an unchanged text: a new start value or style changes the width of
            // the numbers shown.
            LevelTextEdt->Relayout();
            std::vector<std::u16string> levels;
            // A level can show its own number and those of higher levels: the third offers Level 1
            // to Level 3.
            for (int k = 0; k <= LevelIndex(); ++k)
                levels.push_back(u"Level " + std::u16string(1, char16_t(u'1' + k)));
            if (InsertLevelCmbBx->Items() != levels)
                InsertLevelCmbBx->SetItems(levels);
            // The box works like a menu; no row stays chosen after the insertion.
            InsertLevelCmbBx->SetItemIndex(-1);
            NumberFollowCmbBx->SetItemIndex(std::min<int>(l->Follow, 2));
            // The first level has no higher one to restart after.
            RestartChkBx->SetVisible(outline && CurrentLevel > 0);
            // The box states the opposite of the stored flag.
            RestartChkBx->SetChecked(!l->NoRestart);
            LegalChkBx->SetVisible(outline);
            LegalChkBx->SetChecked(l->Legal);
            AlignCmbBx->SetItemIndex(std::min<int>(l->Alignment, 2));
            static const char16_t* const posCaptions[3] = {u"Number left-aligned at:", u"Number center-aligned at:",
                                                           u"Number right-aligned at:"};
            NumberPosLbl->SetCaption(posCaptions[std::min<int>(l->Alignment, 2)]);
            SetIndentEdit(NumberPosEdt, left + first);
            SetIndentEdit(NumberTextIndentEdt, left);
        }
    }
    const int item = GalleryItemIndex();
    const TAutoList* entry = item >= 0 && item < int(GalleryItems.size()) ? GalleryItems[size_t(item)] : nullptr;
    for (auto& [id, button] : GalleryButtons) {
        button->SetEnabled(IsCommandEnabled(id));
        // The default button names the kind of the entry it would make default.
        if (id == cmSetDefaultGalleryFormat)
            button->Hint = entry && !StyleTabActive()
                               ? u"Set as default " + std::u16string(ListKindName(std::clamp(entry->Kind(), 0, 2))) +
                                     u" list format"
                               : u"Set highlighted list format as default";
    }
    AddToGalleryBtn->SetEnabled(IsCommandEnabled(cmAddToListGallery));
    UpdateOkButton();
    PreviewBox->Invalidate();
    if (GalleryBox)
        GalleryBox->Invalidate();
    Refreshing = false;
}

// Keeps style and text in step: a numbered level has its own placeholder in the text, and style
// none has it removed. InsertLevelNumber and LevelTextChanged keep the same rule from the text's
// side.
void TListForm::ChooseNumberStyle(int32_t style)
{
    TListLevel* l = Level();
    if (!l)
        return;
    l->NumberStyle = style;
    const char16_t own = char16_t(LevelIndex());
    std::u16string& text = l->LevelText;
    const size_t at = text.find(own);
    if (style == nsNone) {
        if (at != std::u16string::npos)
            text.erase(at, 1);
    } else if (at == std::u16string::npos) {
        // Before a trailing separator that stands alone or after another one:
        // "." becomes "#." and "()" becomes "(#)", but "A." becomes "A.#".
        auto separator = [](char16_t c) { return c > 8 && IsWordSeparator(c); };
        // The separator test skips codes up to 8, so a neighbouring placeholder does not count as
        // one. An empty text becomes the placeholder alone.
        const size_t n = text.size();
        const bool before = n > 0 && separator(text[n - 1]) && (n == 1 || separator(text[n - 2]));
        text.insert(before ? n - 1 : n, 1, own);
    }
    if (style >= 1 && style <= 7 && l->Start == 0)
        l->Start = 1;
}

// Puts a level's number at the caret. Levels below the edited one are refused.
void TListForm::InsertLevelNumber(int level)
{
    TListLevel* l = Level();
    if (!l || level < 0 || level > LevelIndex())
        return;
    const int existing = LevelTextEdt->FindPlaceholder(level);
    // A number occurs once, so an existing one moves. RemoveToken sends no notice; otherwise
    // LevelTextChanged would see the text without the level's own number and set the style to
    // none.
    if (existing >= 0)
        LevelTextEdt->RemoveToken(existing);
    if (!LevelTextEdt->InsertToken(std::u16string(1, char16_t(level))))
        LevelTextEdt->OnBeep();
    // Written here too, because a refused insertion sends no notice.
    l->LevelText = LevelTextEdt->LevelText();
    // Inserting the level's own number turns a level without numbering into a decimal one.
    if (l->LevelText.find(char16_t(LevelIndex())) != std::u16string::npos && l->NumberStyle == nsNone)
        l->NumberStyle = nsDecimal;
}

// Takes over what the user typed. Deleting the level's own number switches its style to none.
void TListForm::LevelTextChanged()
{
    TListLevel* l = Level();
    if (Refreshing || !l || IsBulletNumberStyle(l->NumberStyle))
        return;
    l->LevelText = LevelTextEdt->LevelText();
    if (l->LevelText.find(char16_t(LevelIndex())) == std::u16string::npos && l->NumberStyle != nsNone)
        l->NumberStyle = nsNone;
    // The text now equals the level's, so this does not reload the editor or move the caret.
    UpdateControls();
}

// Exchanges the level with its template of the other type. The old format is stored first, so
// switching to bullets and back returns the numbering with the user's edits.
void TListForm::SetLevelType(bool bulleted)
{
    TAutoList* list = CurrentList();
    // Without the comparison a click on the type already set would store the level and then load
    // the template of that same type over it.
    if (!list || Current != 2 || list->IsBulletLevel(CurrentLevel) == bulleted)
        return;
    TListLevel& l = list->Levels[CurrentLevel];
    if (bulleted) {
        NumberTemplates[CurrentLevel] = l;
        l = BulletTemplates[CurrentLevel];
    } else {
        BulletTemplates[CurrentLevel] = l;
        l = NumberTemplates[CurrentLevel];
    }
}

// The handler behind the controls; the sender tells what changed. It writes the value into the
// current level and then either refreshes the controls or just repaints the previews.
void TListForm::ControlChange(TObject* sender)
{
    if (ChangesIgnored())
        return;
    if (sender == LevelTabs) {
        for (int i = 0; i < 3; ++i)
            if (LevelTabs->ActivePage() == KindSheets[i])
                Current = i;
        // The tie to a style-controlled list survives a change of tab only if that list is of the
        // new kind.
        ChosenStyleList = ChosenStyleList && CurrentList() && ChosenStyleList->Kind() == Current ? ChosenStyleList
                                                                                                 : nullptr;
        RefreshGallery();
        UpdateControls();
        return;
    }
    if (sender == GalleryTabs) {
        RefreshGallery();
        UpdateControls();
        return;
    }
    TListLevel* l = Level();
    if (!l)
        return;
    // Read before anything is written, since the two indents are edited through each other.
    const int32_t oldLeft = ParOr0(l->ParFormat, ppLeftIndent), oldFirst = ParOr0(l->ParFormat, ppFirstIndent);
    auto editTwips = [](TValEdit* e, int32_t& twips) {
        // An empty or invalid text, as it occurs halfway through typing, leaves the level
        // unchanged.
        if (e->Text().empty() || !e->IsValid())
            return false;
        twips = std::clamp(UnitHundredthsToTwips(e->ParseText(e->Text())), -kIndentLimit, kIndentLimit);
        return true;
    };
    int32_t v = 0;
    // True when other controls depend on the change and need UpdateControls.
    bool structure = false;
    if (sender == LevelLstBx) {
        if (LevelLstBx->ItemIndex() >= 0)
            CurrentLevel = LevelLstBx->ItemIndex();
        structure = true;
    } else if (sender == BulletedRadio || sender == NumberedRadio) {
        SetLevelType(BulletedRadio->Checked());
        structure = true;
    } else if (sender == BulletFollowCmbBx || sender == NumberFollowCmbBx) {
        // A box without a chosen row gives -1, which is stored as 0.
        l->Follow = uint8_t(std::max(0, static_cast<TComboBox*>(sender)->ItemIndex()));
    } else if (sender == BulletTextIndentEdt || sender == NumberTextIndentEdt) {
        if (!editTwips(static_cast<TValEdit*>(sender), v))
            return;
        // The label stays where it was.
        SetParAttr(l->ParFormat, ppLeftIndent, v);
        // With left 720 and first -360 the label is at 360. A new text indent of 1080 makes first
        // 720 - 360 - 1080 = -720, and 1080 - 720 is 360 again.
        SetParAttr(l->ParFormat, ppFirstIndent, oldLeft + oldFirst - v);
        structure = true;
    } else if (sender == BulletIndentEdt || sender == NumberPosEdt) {
        if (!editTwips(static_cast<TValEdit*>(sender), v))
            return;
        // Writes the left indent even though its value stays, so that an undefined one becomes a
        // definite 0 that the first indent can refer to.
        SetParAttr(l->ParFormat, ppLeftIndent, oldLeft);
        SetParAttr(l->ParFormat, ppFirstIndent, v - oldLeft);
    } else if (sender == NumStyleCmbBx) {
        const int i = NumStyleCmbBx->ItemIndex();
        if (i >= 0 && i < 10)
            ChooseNumberStyle(ItemStyles[i]);
        structure = true;
    } else if (sender == StartAtEdt) {
        if (StartAtEdt->Text().empty() || !StartAtEdt->IsValid())
            return;
        l->Start = StartAtEdt->ParseText(StartAtEdt->Text());
    } else if (sender == InsertLevelCmbBx) {
        const int k = InsertLevelCmbBx->ItemIndex();
        if (k < 0)
            return;
        InsertLevelNumber(k);
        structure = true;
        UpdateControls();
        // Back to the text, so that the user can go on typing after the inserted number.
        if (LevelTextEdt->CanFocus())
            LevelTextEdt->SetFocus();
        return;
    } else if (sender == RestartChkBx) {
        l->NoRestart = RestartChkBx->Checked() ? 0 : 1;
    } else if (sender == LegalChkBx) {
        l->Legal = LegalChkBx->Checked() ? 1 : 0;
        structure = true;
    } else if (sender == AlignCmbBx) {
        l->Alignment = uint8_t(std::max(0, AlignCmbBx->ItemIndex()));
        structure = true;
    } else if (sender == SymbolBtn) {
        structure = ChooseBulletSymbol(*l);
    } else if (sender == PictureBtn) {
        // Without a document the picture chooser is not opened.
        structure = Context.Doc && ChooseBulletPicture(*l, *Context.Doc);
    } else if (sender == PicSizeBtn) {
        TGenerateListPreviewOptions options;
        StyleListNames(options);
        structure = ShowBulletPictureSizeDialog(*CurrentList(), LevelIndex(), Context.Doc, &options, 0);
    } else if (sender == BulletFontBtn || sender == NumberFontBtn) {
        const std::u16string sample = ListPreviewLabel(*CurrentList(), LevelIndex(), l->Start,
                                                       LevelLanguage(Context.Doc));
        // The font dialog works on a copy; the level changes on OK alone.
        TCharFormat f = l->NumberFormat;
        if (ShowFontFormatDialog(f, ffUndefinedAllowed | ffNoHighlight, 9000, sample)) {
            l->NumberFormat = f;
            structure = true;
        }
    }
    if (structure)
        UpdateControls();
    else {
        PreviewBox->Invalidate();
        BulletBox->Invalidate();
        if (GalleryBox)
            GalleryBox->Invalidate();
    }
}

// Checks the fields of the panel that fits the level's type. The first invalid one gets the focus
// and stops the check; with no current level there is nothing to check.
bool TListForm::ValidateLevel()
{
    TListLevel* l = Level();
    if (!l)
        return true;
    std::vector<TValEdit*> edits;
    if (IsBulletNumberStyle(l->NumberStyle))
        edits = {BulletIndentEdt, BulletTextIndentEdt};
    else
        edits = {StartAtEdt, NumberPosEdt, NumberTextIndentEdt};
    for (TValEdit* e : edits) {
        // "Start at" is disabled for a level without numbering, and its content does not matter
        // then.
        if (!e->Enabled())
            continue;
        if (!e->Validate()) {
            if (e->CanFocus())
                e->SetFocus();
            return false;
        }
    }
    return true;
}

void TListForm::MarkGalleryChanged()
{
    SetGalleryChanged(true);
    GalleryChanged = true;
    // Gallery commands act on the gallery at once and not on OK, so the button that leaves the
    // dialog is no longer called Cancel.
    if (Buttons() && Buttons()->CancelButton)
        Buttons()->CancelButton->SetCaption(u"Close");
}

void TListForm::AddToGallery(const TAutoList& list)
{
    TAutoList* added = AddGalleryList(list);
    MarkGalleryChanged();
    RefreshGallery();
    // Looked up after the refresh, which rebuilt the rows. On a view that does not contain the new
    // list the selection stays.
    const auto it = std::find(GalleryItems.begin(), GalleryItems.end(), added);
    if (it != GalleryItems.end())
        GalleryBox->ItemIndex = int(it - GalleryItems.begin());
    UpdateControls();
}

// Decides for the buttons, for the double click and for GalleryCommand itself, so that these
// cannot disagree.
bool TListForm::IsCommandEnabled(int32_t id)
{
    const int index = GalleryBox ? GalleryBox->ItemIndex : -1;
    TAutoList* entry = index >= 0 && index < int(GalleryItems.size()) ? GalleryItems[size_t(index)] : nullptr;
    // A valid row with a null pointer is the "no list" entry, unlike having no selection.
    const bool noListEntry = index >= 0 && index < int(GalleryItems.size()) && !entry;
    const bool galleryTab = (Context.Flags & lfShowGallery) && !StyleTabActive();
    const bool real = galleryTab && entry;
    int kind = 0, position = -1;
    if (entry) {
        kind = std::clamp(entry->Kind(), 0, 2);
        const auto& v = GalleryKindList(kind);
        // The place among the lists of its own kind, because moves stay within a kind. The row in
        // the gallery can differ, as with the "no list" entry in front.
        position = int(std::find(v.begin(), v.end(), entry) - v.begin());
    }
    switch (id) {
    case cmAddToListGallery: return galleryTab && CurrentList();
    case cmLoadGalleryFormat:
        // Loading is pointless when the entry has the same levels as the edited list. The "no
        // list" entry can be loaded unless there is no list already.
        return (real && (!CurrentList() || !SameAutoListLevels(*entry, *CurrentList(), 0))) ||
               (galleryTab && noListEntry && Current != -1);
    case cmAddGalleryFormat: return galleryTab;
    case cmEditGalleryFormat:
    case cmDeleteGalleryFormat: return real;
    case cmMoveGalleryItemLeft: return real && position > 0;
    case cmMoveGalleryItemRight: return real && position + 1 < int(GalleryKindList(kind).size());
    case cmSetDefaultGalleryFormat: return real && !IsGalleryDefault(entry);
    case cmRestoreDefaultListGallery: return IsGalleryChanged();
    case cmAssociateStyleWithGalleryFormat: return StyleTabActive() && entry && entry != ChosenStyleList;
    case cmDissociateStyleFromGalleryFormat: return ChosenStyleList != nullptr;
    default: return false;
    }
}

// Carries out a command on the selected gallery entry. The cases for a real entry use the pointer
// without testing it, relying on the check that follows.
void TListForm::GalleryCommand(int32_t id)
{
    if (!IsCommandEnabled(id))
        return;
    const int index = GalleryBox ? GalleryBox->ItemIndex : -1;
    TAutoList* entry = index >= 0 && index < int(GalleryItems.size()) ? GalleryItems[size_t(index)] : nullptr;
    switch (id) {
    case cmAddToListGallery: {
        // The fields must be valid before the edited list is copied into the gallery.
        if (!ValidateLevel())
            return;
        if (TAutoList* same = FindGalleryList(*CurrentList())) {
            // Shows the user the equal list before asking about the duplicate.
            const auto it = std::find(GalleryItems.begin(), GalleryItems.end(), same);
            if (it != GalleryItems.end())
                GalleryBox->Select(int(it - GalleryItems.begin()));
            if (AskMessageBox("The List Gallery already contains a list with identical formatting. Adding this list "
                               "would create a duplicate entry in the List Gallery. Do you still want to add this "
                               "list to the List Gallery?",
                               mkConfirmation, mbYes | mbNo) != mrYes)
                return;
        }
        AddToGallery(*CurrentList());
        return;
    }
    case cmLoadGalleryFormat:
        if (!entry) {
            // Loading "no list" leaves the working lists alone, so a tab clicked later still shows
            // its list.
            Current = -1;
            ChosenStyleList = nullptr;
        } else {
            const int kind = std::clamp(entry->Kind(), 0, 2);
            if (Context.Doc)
                Work[kind]->AssignToDoc(*entry, *Context.Doc);
            else
                Work[kind]->Assign(*entry);
            Current = kind;
            // A later change of a level's type then returns to the formats of the loaded outline.
            if (kind == 2)
                FillTemplates(entry);
        }
        RefreshGallery();
        UpdateControls();
        return;
    case cmAddGalleryFormat:
    case cmEditGalleryFormat: {
        const bool edit = id == cmEditGalleryFormat;
        // A new list starts from the default of the current kind, or of the bulleted kind when
        // there is no current list.
        const TAutoList* from = edit ? entry : GalleryDefaultList(Current >= 0 ? Current : 0);
        TAutoList* list = from ? CloneAutoList(*from) : nullptr;
        int32_t level = CurrentLevel;
        TListDialogContext nested;
        nested.Doc = ListGalleryDoc();
        nested.Caption = edit ? u"Edit List Format" : u"New List Format";
        // An edited entry has to keep its kind, and so does a new one when a kind is current. The
        // flags do not include lfShowGallery, so the inner dialog has no gallery and cannot open a
        // further one.
        nested.Flags = edit || Current >= 0 ? uint32_t(lfOnlyOwnKind) : 0u;
        nested.Options.HideStyleNames = true;
        nested.Options.UseCurrentLevel = true;
        nested.Options.EnclosingStyleList = ChosenStyleList;
        const bool ok = ShowListFormatDialog(list, level, nested, nullptr);
        if (ok && list) {
            if (edit) {
                // The entry keeps its place and its identity in the gallery; just its levels are
                // exchanged.
                ReplaceGalleryListLevels(entry, *list);
                MarkGalleryChanged();
                RefreshGallery();
                UpdateControls();
            } else {
                AddToGallery(*list);
            }
        }
        delete list;
        return;
    }
    case cmDeleteGalleryFormat: {
        // Each kind needs its default list, from which new lists and the working lists start.
        if (IsGalleryDefault(entry)) {
            AskMessageBox("The selected list cannot be deleted because it is the default " +
                              zrv::platform::Utf16ToUtf8(ListKindName(entry->Kind())) + " list in the List Gallery.",
                          mkError, mbOK);
            return;
        }
        if (AskMessageBox("Are you sure that you want to delete the selected list from the List Gallery?",
                           mkConfirmation, mbYes | mbNo) != mrYes)
            return;
        DeleteGalleryList(entry);
        MarkGalleryChanged();
        RefreshGallery();
        // The next entry moves into the deleted row and becomes selected; after deleting row 4 of
        // 5 it is row 3.
        GalleryBox->ItemIndex = std::min(index, int(GalleryItems.size()) - 1);
        UpdateControls();
        return;
    }
    case cmMoveGalleryItemLeft:
    case cmMoveGalleryItemRight:
        if (MoveGalleryList(entry, id == cmMoveGalleryItemLeft ? -1 : 1)) {
            MarkGalleryChanged();
            RefreshGallery();
            // The selection follows the moved entry to its new row.
            const auto it = std::find(GalleryItems.begin(), GalleryItems.end(), entry);
            GalleryBox->ItemIndex = it == GalleryItems.end() ? -1 : int(it - GalleryItems.begin());
            UpdateControls();
        }
        return;
    case cmSetDefaultGalleryFormat:
        SetGalleryDefault(entry);
        MarkGalleryChanged();
        UpdateControls();
        return;
    case cmRestoreDefaultListGallery:
        if (AskMessageBox("Are you sure that you want to restore the default List Gallery?", mkConfirmation,
                           mbYes | mbNo) != mrYes)
            return;
        // From here until RefreshGallery, GalleryItems still points to the freed lists, so nothing
        // in between may read it.
        FreeListGallery();
        for (int k = 0; k < 3; ++k)
            GalleryDefaultIndex(k) = 0;
        LoadListGallery(true);
        if (Buttons() && Buttons()->CancelButton)
            Buttons()->CancelButton->SetCaption(u"Close");
        // MarkGalleryChanged is not called here: it would flag the fresh gallery as changed, and
        // that flag is what enables the Restore command.
        GalleryChanged = true;
        GalleryBox->ItemIndex = -1;
        RefreshGallery();
        UpdateControls();
        return;
    case cmAssociateStyleWithGalleryFormat: {
        // The style is tied to the entry, but the edits go into a copy in Work; TakeResult writes
        // them back to the entry. Cancelling therefore leaves the entry as it was.
        ChosenStyleList = entry;
        const int kind = std::clamp(entry->Kind(), 0, 2);
        Work[kind]->Assign(*entry);
        Current = kind;
        if (kind == 2)
            FillTemplates(entry);
        UpdateControls();
        if (Context.Options.Style) {
            std::string text = kStyleCaution;
            text.replace(text.find("%s"), 2, zrv::platform::Utf16ToUtf8(StyleDisplayName(*Context.Options.Style)));
            AskOptionalMessage(text, mkInformation, 29);
        }
        return;
    }
    case cmDissociateStyleFromGalleryFormat:
        // Cuts the tie and keeps the working list, so the style goes on with the same formatting
        // as a list of its own.
        ChosenStyleList = nullptr;
        GalleryTabs->SetActivePage(GallerySheet);
        RefreshGallery();
        UpdateControls();
        return;
    default: return;
    }
}

void TListForm::ButtonRowClick(TObject* sender)
{
    // The base class sets ModalResult; putting it back to mrNone keeps the dialog open.
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    // The same condition as in UpdateOkButton, for an OK that arrives by another way than the
    // button.
    if (Current < 0 && !(Context.Flags & lfShowGallery)) {
        ModalResult = mrNone;
        return;
    }
    if (!ValidateLevel())
        ModalResult = mrNone;
}

int TListForm::ApplyToIndex() const
{
    // A hidden box means that the choice was not offered, which counts as row 0.
    return ApplyToCmbBx->Visible() ? std::max(0, ApplyToCmbBx->ItemIndex()) : 0;
}

// Hands over the edited list, or null when none is current, be it no list or a mixed selection
// left unchanged. To be called once after OK, while the form still exists.
TAutoList* TListForm::TakeResult()
{
    if (Current < 0)
        return nullptr;
    if (ChosenStyleList) {
        // The style stays tied to that list; the edits go into it.
        ChosenStyleList->Assign(*Work[Current]);
        return ChosenStyleList;
    }
    TAutoList* result = Work[Current];
    // The caller owns the list now; an emptied slot keeps the destructor from deleting it.
    Work[Current] = nullptr;
    return result;
}

// Shows the dialog for a list and returns true on OK. On cancel the list, the level and applyTo
// stay as passed in; after OK the list can be null, which means no list.
bool ShowListFormatDialog(TAutoList*& list, int32_t& level, const TListDialogContext& context, int* applyTo)
{
    std::unique_ptr<TListForm> f(new TListForm(nullptr, list, level, context));
    if (ShowDialog(*f) != mrOk)
        return false;
    list = f->TakeResult();
    // Simple lists have a single level, so 0 is returned for them whatever level was passed in.
    level = f->Current == 2 ? f->CurrentLevel : 0;
    if (applyTo)
        *applyTo = f->ApplyToIndex();
    return true;
}
