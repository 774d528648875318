/*
 * Runs the symbols form, which picks a character from a font's map, from a favourites map or from
 * a fixed list of special characters. One long-lived window in mode 0 works on the active
 * document, while pickers in modes 1 and 2 are modal and hand a font and a code back to their
 * caller. The maps, the code field and the hot-key field are kept in step: a change in a map goes
 * through CurrentChanged to the field, and typing goes through CodeEdtChange to the big map.
 * Inserting and exporting from the map page go ahead only when the typed code equals the current
 * code of the map that ActingMap picks. Favourites and hot keys are stored as tab-separated text
 * lines that belong to DialogHooks and are parsed again on use.
 */
#include "dialogs/Symbols.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "dialogs/DialogHooks.h"
#include "dialogs/DialogRecall.h"
#include "dialogs/DlgBase.h"
#include "dialogs/Preview.h"
#include "dialogs/SymbolsWindow.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "editing/Editing.h"
#include "formats/native/DocIO.h"
#include "foundation/ListRows.h"
#include "foundation/DialogWatch.h"
#include "foundation/Fonts.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/HexDigits.h"
#include "platform/Unicode.h"
#include "platform/vcl/Layout.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;


// The row order is the list box order: drawing, RunSpecial and ExportName all index this table by
// row. Shown is only what the row paints; the command number decides what is inserted. That is why
// one glyph can stand in two rows, as U+201C does under commands 3016 and 3021.
const TSpecSymbol SpecSymbols[SpecSymbolCount] = {
    {u'\u2014', u"Long Dash", 3011},         {u'\u2013', u"Short Dash", 3012},
    {u'-', u"Nonbreaking Hyphen", 3008},     {u'-', u"Optional Hyphen", 3009},
    {u' ', u"Nonbreaking Space", 3007},      {u' ', u"Em Space", 3025},
    {u' ', u"En Space", 3026},               {u' ', u"1/4 Em Space", 3027},
    {u'\u00A9', u"Copyright", 3004},         {u'\u00AE', u"Registered", 3005},
    {u'\u2122', u"Trademark", 3006},         {u'\u00A7', u"Section", 3023},
    {u'\u00B6', u"Paragraph", 3024},         {u'\u2026', u"Dots", 3010},
    {u'\u2018', u"Left Quote", 3014},        {u'\u2019', u"Right Quote", 3015},
    {u'\u201C', u"Left Double Quote", 3016}, {u'\u201D', u"Right Double Quote", 3017},
    {u'\u00AB', u"Left French Quote", 3018}, {u'\u00BB', u"Right French Quote", 3019},
    {u'\u201E', u"Left German Quote", 3020}, {u'\u201C', u"Right German Quote", 3021},
};

namespace {

// Lies outside everything ParseCode can return for a valid number (0 to INT32_MAX), so it also
// fails each "code >= 32" test without a check of its own.
constexpr int32_t kNoCode = INT32_MIN;
// The mode 0 window only. ShowSymbolPicker owns its forms itself and never stores them here.
TInsertSymbolForm* g_window = nullptr;

bool IsInstalled(const std::u16string& name)
{
    for (TRegFont* f : FontRegistry)
        if (f->Installed && f->Name == name)
            return true;
    return false;
}

// Writes at least four lower-case hexadecimal digits, or plain decimal: 169 becomes "00a9" or
// "169". ParseCode reads both forms back when given the same base.
std::u16string CodeText(int32_t code, bool hex)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, hex ? "%.4x" : "%d", int(code));
    return Utf8ToUtf16(buf);
}

// The code of the edit's text: decimal, or up to 8 hexadecimal digits.
int32_t ParseCode(const std::u16string& text, bool hex)
{
    // Signs, blanks and other characters fail in the loop below, so the whole text must be digits.
    // In hexadecimal "00a9" runs 0, 0, 10, 10 * 16 + 9 = 169.
    if (text.empty() || (hex && text.size() > 8))
        return kNoCode;
    int64_t v = 0;
    for (char16_t c : text) {
        const int d = hex ? HexDigitValue(c) : c >= u'0' && c <= u'9' ? c - u'0' : -1;
        if (d < 0)
            return kNoCode;
        v = v * (hex ? 16 : 10) + d;
        // Tested after each digit, so v is at most INT32_MAX before the next multiplication and
        // the 64-bit value cannot overflow, however long a decimal text is. "2147483648" is
        // refused at its last digit.
        if (v > INT32_MAX)
            return kNoCode;
    }
    return int32_t(v);
}

// A favourite or hot-key line's code, kNoCode unless 32..0xFFFF and no surrogate.
int32_t StoredCode(const std::u16string& text)
{
    // Stored lines are decimal whatever base the form currently shows, so the hexadecimal setting
    // must not reach this call.
    const int32_t code = ParseCode(text, false);
    if (code < 32 || code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF))
        return kNoCode;
    return code;
}

} // namespace

std::u16string DefaultSymbolFont()
{
    EnsureFontManager();
    for (const char16_t* name : {u"Arial Unicode MS", u"Arial"})
        if (IsInstalled(name))
            return name;
    // The last resort is returned without looking it up, so callers cannot take the result as
    // proof that the font is installed.
    return u"DejaVu Sans";
}

bool FontHasChar(const std::u16string& font, int32_t code)
{
    if (font.empty() || !IsInstalled(font))
        return false;
    const std::vector<uint16_t>& codes = FontCharacters(font);
    // The range test has to come before the cast: 0x100A9 would otherwise be cut to 0x00A9 and
    // found by mistake. The binary search relies on FontCharacters giving its codes in ascending
    // order.
    return code >= 0 && code <= 0xFFFF && std::binary_search(codes.begin(), codes.end(), uint16_t(code));
}

// Returns the first installed font that has the character, trying the caller's font, then the
// favourite fonts, then a fixed list, then the whole registry. An empty "first" does no harm
// because FontHasChar rejects empty names. An empty result means that no font has the character or
// that the code is a surrogate.
std::u16string FindFontWithChar(uint16_t code, const std::u16string& first)
{
    if (code >= 0xD800 && code <= 0xDFFF)
        return {};
    auto has = [code](const std::u16string& font) { return FontHasChar(font, code); };
    std::vector<std::u16string> order{first};
    for (const std::u16string& f : EnsureFontManager().Favorites)
        order.push_back(f);
    for (const char16_t* f : {u"Arial Unicode MS", u"Arial", u"Times New Roman", u"DejaVu Sans", u"Liberation Sans",
                              u"Segoe UI Symbol", u"Symbol"})
        order.push_back(f);
    for (const std::u16string& f : order)
        if (has(f))
            return f;
    for (TRegFont* f : FontRegistry)
        if (f->Installed && has(f->Name))
            return f->Name;
    return {};
}

std::u16string SafeClipName(std::u16string name)
{
    // A font name from outside must not lead out of the "Symbols" folder.
    for (char16_t& c : name)
        if (c == u'/' || c == u'\\' || c < u' ')
            c = u'_';
    size_t at;
    // Searches again from the start after each replacement, as a run of dots can leave another
    // pair behind. Each pass shortens the name by one character, so the loop ends: "...." becomes
    // "_..", then "__".
    while ((at = name.find(u"..")) != std::u16string::npos)
        name.replace(at, 2, u"_");
    // Guarantees a non-empty name without a leading dot; ".rtf" becomes "_.rtf".
    if (name.empty() || name[0] == u'.')
        name.insert(name.begin(), u'_');
    return name;
}

// ---- building -----------------------------------------------------------------------------------------------

TInsertSymbolForm::TInsertSymbolForm(TComponent* AOwner, int mode, const std::vector<uint16_t>* offered)
    : TFormEx(AOwner), Mode(mode)
{
    SetCaption(u"Symbols & Characters");
    SetHelpTopic(7000);
    BorderStyle = bsDialog;
    if (mode == 0)
        FormStyle = fsStayOnTop;
    Position = poMainFormCenter;
    KeyPreview = true;
    Preview = new TSymbolLargePreviewForm(this);

    Pages = new TPageControl(this);
    Pages->SetParent(this);
    MapPage = NewTabSheet(this, Pages, u"Character Map");
    SpecialPage = NewTabSheet(this, Pages, u"Special Characters");

    // Position 0, 0 is provisional: the layout grids at the end of the constructor place the
    // buttons.
    auto button = [this](TWinControl* parent, const char16_t* caption, int width) {
        auto* b = new TButton(this);
        b->SetParent(parent);
        b->SetCaption(caption);
        b->SetBounds(0, 0, ScaleByUIFont(width), ScaleByUIFont(23));
        return b;
    };
    FontCmbBx = new TComboBox(this);
    FontCmbBx->Style = csDropDownList;
    FontCmbBx->DropDownCount = 20;
    FontCmbBx->SetParent(MapPage);
    FontCmbBx->OnChange = [this](TObject*) { FontCmbBxChange(); };
    FontLbl = NewLabel(MapPage, u"&Font:", FontCmbBx);
    // The previews show the chosen character, or a blank in a font without it.
    DialogHooks().AttachFontPreview(FontCmbBx, 32, 1, [this](const std::u16string& font) {
        // The callback is attached before CharMap is created, hence the null test.
        const int32_t code = CharMap ? CharMap->CurrentCode : 0;
        return FontHasChar(font, code) ? std::u16string(1, char16_t(code)) : std::u16string(u" ");
    });
    SubsetCmbBx = new TComboBox(this);
    SubsetCmbBx->Style = csDropDownList;
    SubsetCmbBx->DropDownCount = 20;
    SubsetCmbBx->SetParent(MapPage);
    SubsetCmbBx->OnChange = [this](TObject*) { SubsetCmbBxChange(); };
    SubsetLbl = NewLabel(MapPage, u"&Subset:", SubsetCmbBx);
    CharMap = new TCharMap(this, this, 5);
    CharMap->SetParent(MapPage);
    if (offered)
        CharMap->OfferedCodes = *offered;
    FavCharMap = new TCharMap(this, this, 1);
    FavCharMap->Favorites = true;
    FavCharMap->SetParent(MapPage);
    FavCharMap->PlaceControls();
    AddToFavBtn = button(MapPage, u"+", 23);
    AddToFavBtn->Hint = u"Add to Favorite symbols";
    AddToFavBtn->ShowHint = true;
    AddToFavBtn->OnClick = [this](TObject*) { AddToFavBtnClick(); };
    DelFavBtn = button(MapPage, u"\u2212", 23);
    DelFavBtn->Hint = u"Delete Favorite symbol";
    DelFavBtn->ShowHint = true;
    DelFavBtn->OnClick = [this](TObject*) { DelFavBtnClick(); };
    FavLbl = NewLabel(MapPage, u"Fa&vorite symbols:", FavCharMap);
    CodeEdt = new TEdit(this);
    CodeEdt->SetParent(MapPage);
    CodeEdt->SetBounds(0, 0, ScaleByUIFont(70), ScaleByUIFont(21));
    CodeEdt->OnChange = [this](TObject*) { CodeEdtChange(); };
    auto* codeLbl = NewLabel(MapPage, u"Symbol &code:", CodeEdt);
    DecBtn = new TRadioButton(this);
    DecBtn->SetParent(MapPage);
    DecBtn->SetCaption(u"&decimal");
    // Both base buttons end in BaseChange, which returns at once when the base is already set. The
    // initial SetChecked calls below therefore change nothing even if they raise a click.
    DecBtn->OnClick = [this](TObject*) { BaseChange(false); };
    HexBtn = new TRadioButton(this);
    HexBtn->SetParent(MapPage);
    HexBtn->SetCaption(u"&hexadecimal");
    HexBtn->OnClick = [this](TObject*) { BaseChange(true); };
    HotKeyEdt = new TEdit(this);
    HotKeyEdt->SetParent(MapPage);
    HotKeyEdt->SetReadOnly(true);
    HotKeyEdt->SetColor(clBtnFace);
    HotKeyEdt->SetBounds(0, 0, ScaleByUIFont(110), ScaleByUIFont(21));
    HotKeyLbl = NewLabel(MapPage, u"Hot key:", nullptr);
    HotKeyBtn = button(MapPage, u"Cha&nge...", 75);
    HotKeyBtn->OnClick = [this](TObject*) { HotKeyBtnClick(); };

    SpecSymbLstBx = new TListBox(this);
    SpecSymbLstBx->ItemHeight = ScaleByUIFont(16);
    SpecSymbLstBx->OnDrawItem = [this](int i, HDC dc, const RECT& r, UINT state) {
        const bool selected = state & ODS_SELECTED;
        // The background is painted before the row is checked, so a row outside the table still
        // gets cleared.
        FillListRowBack(dc, r, selected);
        if (i < 0 || i >= SpecSymbolCount)
            return;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ColorToRGB(selected ? clHighlightText : clWindowText));
        // The glyph gets the left tenth of the row. Name and key text share the rest, one aligned
        // left and the other right: in a row 300 wide the glyph has 0 to 30 and the texts 30 to
        // 296.
        const int tenth = (r.right - r.left) / 10;
        LOGFONTW lf{};
        lf.lfHeight = -ScaleByUIFont(13);
        const std::u16string times = u"Times New Roman";
        // The 15 characters fit the 32 of lfFaceName, and the zeroed structure supplies the
        // terminator that the copy leaves out.
        std::copy(times.begin(), times.end(), lf.lfFaceName);
        HFONT f = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc, f);
        RECT c{r.left, r.top, r.left + tenth, r.bottom};
        DrawTextW(dc, &SpecSymbols[i].Shown, 1, &c, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The old font goes back first, because GDI must not be asked to delete a font that is
        // still selected into a device context.
        SelectObject(dc, old);
        DeleteObject(f);
        RECT n{r.left + tenth, r.top, r.right - 4, r.bottom};
        DrawTextW(dc, SpecSymbols[i].Name, -1, &n, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        const std::u16string key = DialogHooks().CommandKeyText(SpecSymbols[i].Command);
        DrawTextW(dc, key.c_str(), int(key.size()), &n, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    SpecSymbLstBx->SetParent(SpecialPage);
    std::vector<std::u16string> names;
    for (const TSpecSymbol& s : SpecSymbols)
        names.push_back(s.Name);
    SpecSymbLstBx->SetItems(names);
    SpecSymbLstBx->SetItemIndex(0);
    SpecSymbLstBx->OnDblClick = [this](TObject*) { RunSpecial(SpecSymbLstBx->ItemIndex()); };

    ClipBtn = button(this, u"Add to Clip Li&brary", 120);
    ClipBtn->OnClick = [this](TObject*) { Export(true); };
    CopyBtn = button(this, u"S&end to Clipboard", 120);
    CopyBtn->OnClick = [this](TObject*) { Export(false); };
    InsertBtn = button(this, mode == 0 ? u"Insert" : u"OK", 75);
    InsertBtn->Default = true;
    InsertBtn->OnClick = [this](TObject*) { InsertBtnClick(); };
    CloseBtn = button(this, mode == 0 ? u"Close" : u"Cancel", 75);
    CloseBtn->Cancel = true;
    // In mode 0 closing only hides the form, so the next showing finds the same font, code and
    // page. A picker sets ModalResult instead, which ends its modal run as cancelled.
    CloseBtn->OnClick = [this](TObject*) {
        if (Mode == 0)
            HideToolWindow();
        else
            ModalResult = mrCancel;
    };

    // A picker offers the map, the code and its two buttons only.
    if (mode != 0) {
        for (TControl* c : std::initializer_list<TControl*>{FavLbl, AddToFavBtn, DelFavBtn, FavCharMap, HotKeyLbl,
                                                            HotKeyEdt, HotKeyBtn, ClipBtn, CopyBtn})
            c->SetVisible(false);
        SpecialPage->TabVisible = false;
        // Mode 2 also withholds the choice of font, which is why ReportMissing offers no search
        // through other fonts in that mode.
        if (mode == 2) {
            FontLbl->SetVisible(false);
            FontCmbBx->SetVisible(false);
        }
    }

    TLayoutGrid map(ScaleByUIFont(6), ScaleByUIFont(8));
    map.Add(FontLbl, 0, 0);
    map.Add(FontCmbBx, 0, 1, 1, 2, ScaleByUIFont(200));
    map.Add(SubsetLbl, 0, 3);
    map.Add(SubsetCmbBx, 0, 4, 1, 2, ScaleByUIFont(200));
    map.Add(CharMap, 1, 0, 1, 6, CharMap->Width(), CharMap->Height(), false);
    map.Add(FavLbl, 2, 0, 1, 2);
    map.Add(AddToFavBtn, 2, 4, 1, 1, 0, 0, false);
    map.Add(DelFavBtn, 2, 5, 1, 1, 0, 0, false);
    map.Add(FavCharMap, 3, 0, 1, 6, FavCharMap->Width(), FavCharMap->Height(), false);
    map.Add(codeLbl, 4, 0);
    map.Add(CodeEdt, 4, 1, 1, 1, ScaleByUIFont(70));
    map.Add(DecBtn, 4, 2);
    map.Add(HexBtn, 4, 3);
    map.Add(HotKeyLbl, 5, 0);
    map.Add(HotKeyEdt, 5, 1, 1, 2, ScaleByUIFont(130));
    map.Add(HotKeyBtn, 5, 3, 1, 1, 0, 0, false);
    TLayoutGrid special(ScaleByUIFont(6), ScaleByUIFont(8));
    // Takes the map's width so that the list lines up with the page beside it.
    special.Add(SpecSymbLstBx, 0, 0, 1, 1, CharMap->Width(), ScaleByUIFont(260));
    TFormatDlgForm::FitPages(Pages, {&map, &special});
    TLayoutGrid grid(ScaleByUIFont(8), ScaleByUIFont(8));
    grid.Add(Pages, 0, 0, 1, 5, Pages->Width(), Pages->Height());
    grid.Add(ClipBtn, 1, 0, 1, 1, 0, 0, false);
    grid.Add(CopyBtn, 1, 1, 1, 1, 0, 0, false);
    // The empty column 2 takes the spare width and keeps the last two buttons at the right edge.
    grid.SetColumnStretch(2, 1);
    grid.Add(InsertBtn, 1, 3, 1, 1, 0, 0, false);
    grid.Add(CloseBtn, 1, 4, 1, 1, 0, 0, false);
    const SIZE s = grid.SizeHint();
    SetClientSize(s.cx, s.cy);
    grid.Apply(RECT{0, 0, s.cx, s.cy});

    DecBtn->SetChecked(!DialogRecall.SymbolHexCodes);
    HexBtn->SetChecked(DialogRecall.SymbolHexCodes);
    if (mode == 0)
        LoadFavorites();
    // Needs all controls above and the number base in place: through SetFontAndCode it fills the
    // subset box, writes the code field and refreshes the hot key.
    LoadFontList();
    FActive = CharMap;
    SetActiveControl(CharMap);
}

// Clears the global pointer however the window is destroyed. A picker does not match it and leaves
// the tool window's pointer alone.
TInsertSymbolForm::~TInsertSymbolForm()
{
    if (g_window == this)
        g_window = nullptr;
}

// Rebuilds the font box but keeps the font and code shown. The map has no font name yet when the
// constructor calls this, so the default font is used then; a font that has since been uninstalled
// is replaced in SetFontAndCode.
void TInsertSymbolForm::LoadFontList()
{
    const std::u16string current = CharMap->FontName;
    FontCmbBx->SetItems(EnsureFontManager().FontListNames());
    SetFontAndCode(current.empty() ? DefaultSymbolFont() : current, CharMap->CurrentCode);
}

// Brings the map, the font box, the subset box, the code field and the hot key to one font and
// code. The order matters: the map is loaded before FillSubsets reads its codes, and the code
// field is written before RefreshHotKey compares it with the map.
void TInsertSymbolForm::SetFontAndCode(const std::u16string& font, int32_t code)
{
    const std::u16string shown = IsInstalled(font) ? font : DefaultSymbolFont();
    // A picker's font is added to the box when missing.
    auto items = FontCmbBx->Items();
    if (Mode != 0 && std::find(items.begin(), items.end(), shown) == items.end()) {
        FontCmbBx->Add(shown);
        items = FontCmbBx->Items();
    }
    CharMap->FontName = shown;
    CharMap->CurrentCode = code;
    CharMap->LoadFont();
    CharMap->Select(code, shown, code, false);
    auto it = std::find(items.begin(), items.end(), shown);
    if (it == items.end())
        it = std::find(items.begin(), items.end(), DefaultSymbolFont());
    FontCmbBx->SetItemIndex(it == items.end() ? -1 : int(it - items.begin()));
    FillSubsets();
    WriteCode(CharMap->CurrentCode);
    RefreshHotKey();
}

// Builds the subset box from the map's codes, one entry per Unicode block in order of first
// appearance. SubsetBlocks runs parallel to the box's rows, with -1 standing for codes outside the
// block table, placed last. Codes in blocks 0, 1, 0 and -1 give {0, 1, -1}.
void TInsertSymbolForm::FillSubsets()
{
    SubsetBlocks.clear();
    std::vector<std::u16string> names;
    bool specials = false;
    for (uint16_t c : CharMap->Codes) {
        const int32_t b = FindUnicodeBlock(c);
        if (b < 0 || b >= UnicodeBlockCount) {
            specials = true;
            continue;
        }
        if (std::find(SubsetBlocks.begin(), SubsetBlocks.end(), b) == SubsetBlocks.end()) {
            SubsetBlocks.push_back(b);
            names.push_back(Utf8ToUtf16(UnicodeBlocks[b].Name));
        }
    }
    if (specials) {
        SubsetBlocks.push_back(-1);
        names.push_back(u"Specials");
    }
    SubsetCmbBx->SetItems(names);
    const bool symbol = [&] {
        for (TRegFont* f : FontRegistry)
            if (f->Name == CharMap->FontName)
                return f->Symbol != 0;
        return false;
    }();
    // A subset choice needs at least two entries, and it is dropped for symbol fonts, for fonts
    // without a character map and for a caller's own list of codes. The entries are still built
    // when the box is hidden.
    const bool show = SubsetBlocks.size() > 1 && CharMap->HasCmap && CharMap->OfferedCodes.empty() &&
                      IsInstalled(CharMap->FontName) && !symbol;
    SubsetCmbBx->SetVisible(show);
    SubsetLbl->SetVisible(show);
    const int32_t b = FindUnicodeBlock(uint32_t(CharMap->CurrentCode));
    auto it = std::find(SubsetBlocks.begin(), SubsetBlocks.end(), b < 0 || b >= UnicodeBlockCount ? -1 : b);
    SubsetCmbBx->SetItemIndex(it == SubsetBlocks.end() ? -1 : int(it - SubsetBlocks.begin()));
}

// ---- changes ------------------------------------------------------------------------------------------------

void TInsertSymbolForm::FontCmbBxChange()
{
    const int i = FontCmbBx->ItemIndex();
    if (i < 0)
        return;
    CharMap->FontName = FontCmbBx->Items()[size_t(i)];
    CharMap->LoadFont();
    FillSubsets();
    CharMap->Invalidate();
    FavCharMap->Invalidate();
}

void TInsertSymbolForm::SubsetCmbBxChange()
{
    const int i = SubsetCmbBx->ItemIndex();
    if (i < 0 || size_t(i) >= SubsetBlocks.size())
        return;
    // The row index of the box leads straight into SubsetBlocks, so the two must be refilled
    // together.
    const int32_t block = SubsetBlocks[size_t(i)];
    // Looks for the first code of the chosen block; the Specials entry (-1) accepts any code
    // without a block. The map has 16 codes to a row, so a first match at k = 40 scrolls to row 2.
    for (size_t k = 0; k < CharMap->Codes.size(); ++k) {
        const int32_t b = FindUnicodeBlock(CharMap->Codes[k]);
        const bool inBlock = block < 0 ? (b < 0 || b >= UnicodeBlockCount) : b == block;
        if (!inBlock)
            continue;
        // The block's first row at the top, as far as the rows allow.
        CharMap->ScrollTo(int(k / 16));
        CharMap->Select(CharMap->Codes[k], CharMap->FontName, -1, false);
        return;
    }
}

// FWriting keeps this write from being taken for typing. Without it CodeEdtChange would make the
// big map active, and selecting a favourite would lose the favourites map its turn. A code outside
// 32 to 0xFFFF leaves the field blank, which TypedCode then reads as kNoCode.
void TInsertSymbolForm::WriteCode(int32_t code)
{
    FWriting = true;
    CodeEdt->SetText(code >= 32 && code <= 0xFFFF ? CodeText(code, DialogRecall.SymbolHexCodes) : std::u16string());
    FWriting = false;
}

int32_t TInsertSymbolForm::TypedCode() const
{
    // The maps are created before the code field, hence the null test. The text is read in the
    // current base, so "169" means 169 in decimal but 361 in hexadecimal.
    return CodeEdt ? ParseCode(CodeEdt->Text(), DialogRecall.SymbolHexCodes) : kNoCode;
}

void TInsertSymbolForm::CodeEdtChange()
{
    if (FWriting)
        return;
    FActive = CharMap;
    const int32_t code = TypedCode();
    // For a code the font lacks, the map keeps its former selection. The typed and current codes
    // then differ, which disables the hot-key button and makes InsertBtnClick report the code
    // instead of inserting the old character.
    if (code != kNoCode && CharMap->HasCode(code))
        CharMap->Select(code, CharMap->FontName, code, false);
    RefreshHotKey();
    CharMap->Invalidate();
    FavCharMap->Invalidate();
}

void TInsertSymbolForm::BaseChange(bool hex)
{
    if (DialogRecall.SymbolHexCodes == hex)
        return;
    // The text has to be read before the base flips, since TypedCode uses the stored base. A
    // decimal "169" is rewritten as "00a9".
    const int32_t code = TypedCode();
    DialogRecall.SymbolHexCodes = hex;
    // Text outside the range is left as typed and read again in the new base: "20" is too small in
    // decimal, but after a switch to hexadecimal it means 32 and can be selected.
    if (code >= 32 && code <= 0xFFFF)
        WriteCode(code);
    else
        CodeEdtChange();
}

bool TInsertSymbolForm::HexCodes() const { return DialogRecall.SymbolHexCodes; }

void TInsertSymbolForm::CurrentChanged(TCharMap* map)
{
    WriteCode(map->CurrentCode);
    // Only the big map moves the subset box, since favourites come from various fonts. If the
    // code's block has no entry, the box keeps its row.
    if (map == CharMap && SubsetCmbBx) {
        const int32_t b = FindUnicodeBlock(uint32_t(map->CurrentCode));
        auto it = std::find(SubsetBlocks.begin(), SubsetBlocks.end(), b < 0 || b >= UnicodeBlockCount ? -1 : b);
        if (it != SubsetBlocks.end())
            SubsetCmbBx->SetItemIndex(int(it - SubsetBlocks.begin()));
    }
    RefreshHotKey();
}

void TInsertSymbolForm::SetActiveMap(TCharMap* map)
{
    if (FActive == map)
        return;
    // Both maps are repainted, as one gains the active state and the other loses it.
    FActive = map;
    CharMap->Invalidate();
    FavCharMap->Invalidate();
}

void TInsertSymbolForm::MapDoubleClick(TCharMap*) { InsertBtnClick(); }

// The favourites map acts only while it is active and its current code is the typed one; in every
// other case the big map is returned. That does not mean the big map holds the typed code, so
// callers have to compare the codes themselves.
TCharMap* TInsertSymbolForm::ActingMap() const
{
    const int32_t code = TypedCode();
    if (FActive == FavCharMap && !FavCharMap->Codes.empty() && FavCharMap->CurrentCode == code)
        return FavCharMap;
    return CharMap;
}

// ---- insert, report, favourites, hot keys ---------------------------------------------------------------------

void TInsertSymbolForm::ReportMissing(const std::u16string& typed, int32_t code)
{
    // Besides unreadable text this covers surrogates, which InsertBtnClick passes as kNoCode.
    if (code == kNoCode) {
        AskMessageBox("The specified number is invalid.", mkWarning, mbOK);
        if (CodeEdt->CanFocus())
            CodeEdt->SetFocus();
        return;
    }
    char text[300];
    const std::string shown = Utf16ToUtf8(typed);
    if (Mode == 2) {
        std::snprintf(text, sizeof text, "The selected font has no character with code %s.", shown.c_str());
        AskMessageBox(text, mkInformation, mbOK);
        return;
    }
    std::snprintf(text, sizeof text,
                  "The selected font has no character with code %s.\rWould you like Scrivora to search for a "
                  "character with same code in your installed fonts?",
                  shown.c_str());
    if (AskMessageBox(text, mkConfirmation, mbYes | mbNo) != mrYes)
        return;
    // The font at the caret is tried first, so a symbol found there keeps the font of the
    // surrounding text.
    std::u16string caretFont;
    if (TDoc* doc = DialogHooks().ActiveDocument())
        if (TRegFont* f = RegFontOfHandle(doc->CurCharFormat[cpFont]))
            caretFont = f->Name;
    // Larger codes skip the search, because the cast to 16 bits would look for a different
    // character.
    const std::u16string found = code > 0xFFFF ? std::u16string() : FindFontWithChar(uint16_t(code), caretFont);
    const auto& items = FontCmbBx->Items();
    auto it = std::find(items.begin(), items.end(), found);
    // A found font must also be a row of the font box, since the switch below goes through that
    // row.
    if (found.empty() || it == items.end()) {
        std::snprintf(text, sizeof text, "No font on your system has a character with code %s.", shown.c_str());
        AskMessageBox(text, mkInformation, mbOK);
        return;
    }
    FontCmbBx->SetItemIndex(int(it - items.begin()));
    // The handler is called directly so that the map has loaded the new font before the character
    // is selected in it.
    FontCmbBxChange();
    CharMap->Select(code, found, code, false);
}

void TInsertSymbolForm::InsertBtnClick()
{
    const std::u16string typed = CodeEdt->Text();
    const int32_t code = TypedCode();
    TCharMap* map = ActingMap();
    if (map->Codes.empty())
        return;
    // The typed number and the highlighted character must agree, so a stale selection is never
    // inserted in place of what was typed. Surrogates are reported as an invalid number, not as
    // missing from the font.
    if (code == kNoCode || map->CurrentCode != code || (code >= 0xD800 && code <= 0xDFFF)) {
        ReportMissing(typed, code >= 0xD800 && code <= 0xDFFF ? kNoCode : code);
        return;
    }
    // A selection can carry its own font, as favourites do; an empty CurrentFont means the font of
    // the whole map.
    const std::u16string font = map->CurrentFont.empty() ? map->FontName : map->CurrentFont;
    if (Mode != 0) {
        ChosenCode = code;
        ChosenFont = font;
        ModalResult = mrOk;
        return;
    }
    // The operation gets a pointer to the local font name, which must stay alive until the call
    // returns. The window stays open for further insertions.
    if (TDoc* doc = DialogHooks().ActiveDocument())
        PerformOperation(doc, TOpInsertSymbol{.Character = char16_t(code), .FontName = &font});
}

void TInsertSymbolForm::LoadFavorites()
{
    FavCharMap->Codes.clear();
    FavCharMap->Fonts.clear();
    for (const std::u16string& line : *DialogHooks().FavoriteSymbols()) {
        const std::vector<std::u16string> f = SplitAt(line, u"\t");
        const int32_t code = f.size() == 2 ? StoredCode(f[1]) : kNoCode;
        // A valid line is a font name, a tab and a decimal code, such as "Arial", tab, "169".
        // Other lines are passed over, and they disappear from the stored list at the next
        // SaveFavorites, which rewrites it from the map.
        if (f.size() != 2 || f[0].empty() || code == kNoCode)
            continue;
        // Codes and Fonts are parallel arrays: each insertion or removal has to touch both before
        // UpdateRows.
        FavCharMap->Codes.push_back(uint16_t(code));
        FavCharMap->Fonts.push_back(f[0]);
    }
    FavCharMap->UpdateRows();
    if (!FavCharMap->Codes.empty())
        FavCharMap->Select(FavCharMap->Codes[0], FavCharMap->Fonts[0], -1, false);
    DelFavBtn->SetEnabled(!FavCharMap->Codes.empty());
}

// Replaces the whole stored list with the map's contents and then announces the change. The map is
// the master copy here, so it must be updated before this call.
void TInsertSymbolForm::SaveFavorites()
{
    std::vector<std::u16string>& list = *DialogHooks().FavoriteSymbols();
    list.clear();
    for (size_t i = 0; i < FavCharMap->Codes.size(); ++i)
        list.push_back(FavCharMap->Fonts[i] + u"\t" + CodeText(FavCharMap->Codes[i], false));
    DialogHooks().SymbolListsChanged();
    DelFavBtn->SetEnabled(!FavCharMap->Codes.empty());
}

void TInsertSymbolForm::AddToFavBtnClick()
{
    if (CharMap->Codes.empty())
        return;
    // Takes the big map's current character even if the code field holds something else or the
    // favourites map is active.
    const uint16_t code = uint16_t(CharMap->CurrentCode);
    const std::u16string font = CharMap->FontName;
    bool present = false;
    // Code and font together identify a favourite, so the same code in two fonts makes two
    // entries. One already present is not added again, only selected below.
    for (size_t i = 0; i < FavCharMap->Codes.size(); ++i)
        present |= FavCharMap->Codes[i] == code && FavCharMap->Fonts[i] == font;
    if (!present) {
        FavCharMap->Codes.push_back(code);
        FavCharMap->Fonts.push_back(font);
        FavCharMap->UpdateRows();
        SaveFavorites();
    }
    FavCharMap->Select(code, font, -1, false);
    FavCharMap->Invalidate();
}

void TInsertSymbolForm::DelFavBtnClick()
{
    if (FavCharMap->Codes.empty())
        return;
    // The clamp keeps the index inside the list, which the test above has shown to be non-empty.
    const size_t i = size_t(std::clamp(FavCharMap->CurrentIndex, 0, int(FavCharMap->Codes.size()) - 1));
    FavCharMap->Codes.erase(FavCharMap->Codes.begin() + long(i));
    FavCharMap->Fonts.erase(FavCharMap->Fonts.begin() + long(i));
    FavCharMap->UpdateRows();
    SaveFavorites();
    if (FavCharMap->Codes.empty()) {
        FavCharMap->CurrentCode = 0;
        if (CharMap->CanFocus())
            CharMap->SetFocus();
        FActive = CharMap;
    } else {
        // The next favourite moves into the freed place; after the last one is deleted, the new
        // last one is taken. Deleting index 2 of three leaves two, and min(2, 1) gives 1.
        const size_t k = std::min(i, FavCharMap->Codes.size() - 1);
        // No stored code is -1, so the new selection differs from the current code even when the
        // neighbour has the deleted symbol's code in another font.
        FavCharMap->CurrentCode = -1;
        FavCharMap->Select(FavCharMap->Codes[k], FavCharMap->Fonts[k], -1, false);
    }
    FavCharMap->Invalidate();
}

void TInsertSymbolForm::HideToolWindow()
{
    Hide();
    // The document had the keys before the window came up (symbol hot keys
    // only act there), so it gets them back.
    if (TCustomForm* main = GetMainForm(); main && main->HandleAllocated())
        SetForegroundWindow(main->Handle());
}

void TInsertSymbolForm::RefreshHotKey()
{
    // The maps and the code field can lead here while the constructor is still running, before
    // this field exists.
    if (!HotKeyEdt)
        return;
    TCharMap* map = ActingMap();
    const int32_t code = TypedCode();
    const bool current = !map->Codes.empty() && map->CurrentCode == code;
    HotKeyBtn->SetEnabled(current);
    std::u16string text = u"(None)";
    if (current) {
        const std::u16string font = map->CurrentFont.empty() ? map->FontName : map->CurrentFont;
        for (const std::u16string& line : *DialogHooks().SymbolHotKeys()) {
            const std::vector<std::u16string> f = SplitAt(line, u"\t");
            // A hot-key line holds font, code and key, the numbers in decimal. The first line for
            // this font and code decides, even if its key cannot be read; the text then stays
            // "(None)".
            if (f.size() == 3 && f[0] == font && StoredCode(f[1]) == code) {
                const int32_t key = ParseCode(f[2], false);
                if (key != kNoCode)
                    text = DialogHooks().KeyText(uint32_t(key));
                break;
            }
        }
    }
    HotKeyEdt->SetText(text);
}

void TInsertSymbolForm::HotKeyBtnClick()
{
    TCharMap* map = ActingMap();
    if (map->Codes.empty())
        return;
    const int32_t code = map->CurrentCode;
    const std::u16string font = map->CurrentFont.empty() ? map->FontName : map->CurrentFont;
    std::vector<std::u16string>& keys = *DialogHooks().SymbolHotKeys();
    uint32_t key = 0;
    // This iterator is held across the EditHotKey call, so that call must not change the vector.
    // It stays at end() when the symbol has no line yet.
    auto found = keys.end();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        const std::vector<std::u16string> f = SplitAt(*it, u"\t");
        if (f.size() == 3 && f[0] == font && StoredCode(f[1]) == code) {
            const int32_t k = ParseCode(f[2], false);
            // An unreadable key is treated as none, and the editor starts from 0.
            key = k == kNoCode ? 0 : uint32_t(k);
            found = it;
            break;
        }
    }
    char desc[200];
    std::snprintf(desc, sizeof desc, "'%s' symbol #%d", Utf16ToUtf8(font).c_str(), int(code));
    if (!DialogHooks().EditHotKey(Utf8ToUtf16(desc), key))
        return;
    if (found != keys.end())
        keys.erase(found);
    // The old line is already gone, so a key of 0 simply removes the hot key. Otherwise a new line
    // goes to the end of the list.
    if (key)
        keys.push_back(font + u"\t" + CodeText(code, false) + u"\t" + Utf8ToUtf16(std::to_string(key)));
    DialogHooks().SymbolListsChanged();
    RefreshHotKey();
}

void TInsertSymbolForm::RunSpecial(int index)
{
    // Also covers -1, the index of a list without a selection.
    if (index < 0 || index >= SpecSymbolCount)
        return;
    if (TDoc* doc = DialogHooks().ActiveDocument())
        DialogHooks().RunCommand(SpecSymbols[index].Command, doc);
}

std::u16string TInsertSymbolForm::ExportName() const
{
    if (Pages->ActivePage() == SpecialPage) {
        // With no row selected the first one is used. Export makes the same choice, which keeps
        // the file's name and content in agreement.
        const int i = std::max(0, SpecSymbLstBx->ItemIndex());
        return SafeClipName(std::u16string(SpecSymbols[i].Name) + u".rtf");
    }
    const TCharMap* map = ActingMap();
    const std::u16string font = map->CurrentFont.empty() ? map->FontName : map->CurrentFont;
    char code[16];
    // Pads the code to five digits: character 169 of Arial gives "Arial (#00169).rtf".
    std::snprintf(code, sizeof code, " (#%.5d)", int(map->CurrentCode));
    return SafeClipName(font + Utf8ToUtf16(code) + u".rtf");
}

// Builds a scratch document holding just the symbol, then saves it to the clip library or runs the
// clipboard command on it. The active document is not touched. The checks come before the scratch
// document is created, so the early returns have nothing to release.
void TInsertSymbolForm::Export(bool clip)
{
    const bool special = Pages->ActivePage() == SpecialPage;
    TCharMap* map = ActingMap();
    if (!special) {
        const int32_t code = TypedCode();
        if (map->Codes.empty())
            return;
        if (code == kNoCode || map->CurrentCode != code) {
            ReportMissing(CodeEdt->Text(), code);
            return;
        }
    }
    std::u16string folder;
    if (clip) {
        folder = GetOptionsHolder()->ClipLibraryFolder;
        if (folder.empty())
            return;
        if (folder.back() != u'/')
            folder += u'/';
        folder += u"Symbols/";
        std::error_code ec;
        // The error code form does not throw. A failure is not reported here; it shows up only as
        // a save that does not succeed.
        std::filesystem::create_directories(Utf16ToUtf8(folder), ec);
    }
    TDoc* scratch = NewPreviewDocument(12240, 15840);
    if (special) {
        DialogHooks().RunCommand(SpecSymbols[std::max(0, SpecSymbLstBx->ItemIndex())].Command, scratch);
    } else {
        const std::u16string font = map->CurrentFont.empty() ? map->FontName : map->CurrentFont;
        PerformOperation(scratch, TOpInsertSymbol{.Character = char16_t(map->CurrentCode), .FontName = &font});
    }
    if (clip) {
        const std::u16string path = folder + ExportName();
        TDocSavingOptions o;
        o.Format = dfmtRtf;
        o.Range.End.Par = scratch->StoryLastParagraph(stMain);
        // Ends the range one position before the paragraph's full length, so its final position is
        // left out: a length of 2 gives offset 1. The lower bound of 0 covers an empty paragraph.
        o.Range.End.Offset = std::max(scratch->GetParLength(o.Range.End.Par) - 1, 0);
        o.FileName = path;
        o.Flags = sfSaveCopy;
        // The library is told only when saving returned 0 and the file is really there.
        if (scratch->SaveToFile(o) == 0 && std::filesystem::exists(Utf16ToUtf8(path)))
            DocIOHooks.ClipLibraryChanged();
    } else {
        // Command 3340 works on the selection, so the inserted character is selected first.
        SelectionRanges(*scratch).SetSingleRange(0, 0, 0, 1);
        DialogHooks().RunCommand(3340, scratch);
    }
    delete scratch;
}

// ---- the window and the picker ----------------------------------------------------------------------------------

TInsertSymbolForm* SymbolsWindow() { return g_window; }

// Toggles the window: a call while it is visible hides it. It is created on the first call and
// then kept, so the stored font and code and the starting position apply only once.
void ShowSymbolsWindow()
{
    if (!g_window) {
        g_window = new TInsertSymbolForm(nullptr, 0);
        const TGeneralOptions* g = LiveOptions().General;
        const std::u16string font = g && !g->InsSymbolFont.empty() ? g->InsSymbolFont : DefaultSymbolFont();
        // Without general options the window starts at code 32 in the default font.
        g_window->SetFontAndCode(font, g ? g->InsSymbolChar : 32);
        // At the bottom centre of the main window.
        if (TCustomForm* main = GetMainForm())
            g_window->SetBounds(main->Left() + (main->Width() - g_window->Width()) / 2,
                                main->Top() + main->Height() - g_window->Height() - ScaleByUIFont(40),
                                g_window->Width(), g_window->Height());
    }
    if (g_window->Visible()) {
        g_window->HideToolWindow();
        return;
    }
    g_window->Show();
    g_window->BringToFront();
    // Puts the focus back on the control that last had it in this window, provided it can take it.
    if (TWinControl* c = g_window->ActiveControl(); c && c->CanFocus())
        c->SetFocus();
}

void ReloadSymbolsFontList()
{
    if (g_window)
        g_window->LoadFontList();
}

// Hides without bringing the main window forward, unlike HideToolWindow.
void HideSymbolsWindow()
{
    if (g_window && g_window->Visible())
        g_window->Hide();
}

void FreeSymbolsWindow()
{
    if (!g_window)
        return;
    // The font and code shown are remembered for the next run.
    if (TGeneralOptions* g = LiveOptions().General) {
        g->InsSymbolFont = g_window->CharMap->FontName;
        // A code below 32 is no usable character, so the previously remembered one stays; the font
        // is stored either way.
        if (g_window->CharMap->CurrentCode >= 32)
            g->InsSymbolChar = g_window->CharMap->CurrentCode;
    }
    // The form's values must be read before this point. The destructor already clears g_window.
    delete g_window;
    g_window = nullptr;
}

// Runs a modal picker. On OK it returns the code and writes the chosen font back; otherwise it
// returns 0 and leaves "font" as it was.
int32_t ShowSymbolPicker(std::u16string& font, int32_t startCode, const std::vector<uint16_t>* codes, int mode)
{
    // Every mode but 2 becomes 1, so a caller passing 0 still gets a modal picker and not a second
    // tool window.
    std::unique_ptr<TInsertSymbolForm> f(new TInsertSymbolForm(nullptr, mode == 2 ? 2 : 1, codes));
    f->SetFontAndCode(font, startCode);
    if (ShowDialog(*f) != mrOk)
        return 0;
    font = f->ChosenFont;
    return f->ChosenCode;
}
