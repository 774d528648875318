/*
 * Runs the dialogs that show, choose and change hot keys, and settles who owns a key when two
 * targets want it. The forms edit the shared THotKeyManager directly, so a change is live as soon
 * as a button is clicked, and RunHotKeysDialog keeps copies to put back on Cancel. Before a key is
 * given away, FindHotKeyOwner names its present holder, ConfirmReassign asks the user and
 * TakeHotKeyFrom frees it; the caller then stores it for the new target. List forms keep vectors
 * parallel to their rows, so a row index leads back to a key, command or value.
 * InstallHotKeyDialogs connects the dialogs to the command table and the dialog hooks.
 */
#include "commands/HotKeyDialogs.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <set>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/CommandTable.h"
#include "commands/FileBandHooks.h"
#include "commands/FormatPalette.h"
#include "commands/HotKeyEdit.h"
#include "commands/HotKeys.h"
#include "commands/Menus.h"
#include "commands/ToolbarImages.h"
#include "dialogs/DialogHooks.h"
#include "foundation/ColorPal.h"
#include "foundation/Colors.h"
#include "foundation/ListRows.h"
#include "foundation/DialogWatch.h"
#include "foundation/Fonts.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "platform/Brush.h"
#include "platform/Clipboard.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/Pen.h"
#include "platform/Unicode.h"
#include "platform/vcl/VclGraphics.h"
#include "resources/CommandIds.h"


namespace {

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

// Row code in CatData for the combined list. It must be tested before a code is used as an index
// into CommandCategories, as CatLstBxClick does.
constexpr int32_t kAllCommands = 32;
// Stands for the "Auto" or "(None)" row of the two colour kinds. As a signed number it is
// -16777216, and that decimal text is the value under which the row's key is stored.
constexpr int32_t kAutoColor = int32_t(0xFF000000);
const char16_t* const kNone = u"(None)";
const char16_t* const kChooseHint = u"Choose from the list of unused hot keys";

// Creates the manager on first use, so the dialogs can rely on a reference and need no null check
// of their own.
THotKeyManager& Manager()
{
    THotKeyManager* m = GetHotKeyManager();
    return m ? *m : *CreateHotKeyManager();
}

// Falls back to PlainCommandName while no command manager exists, so rows and questions can still
// be given a name.
std::u16string CommandNameOf(int32_t id)
{
    TCommandManager* c = GetCommandManager();
    return c ? c->GetCommandName(id) : PlainCommandName(id);
}

std::u16string Decimal(int64_t v) { return Utf8ToUtf16(std::to_string(v)); }

// Replaces the first %s of a format by each argument in turn.
std::u16string Format(std::u16string f, std::initializer_list<std::u16string> args)
{
    // The search position moves past each inserted argument, so a "%s" inside an argument stays as
    // text and is not filled by the next one. For example "'%s' symbol #" with "Arial" gives
    // "'Arial' symbol #". Arguments beyond the last "%s" are ignored.
    size_t at = 0;
    for (const std::u16string& a : args) {
        at = f.find(u"%s", at);
        if (at == std::u16string::npos)
            break;
        f.replace(at, 2, a);
        at += a.size();
    }
    return f;
}

int Ask(const std::u16string& text)
{
    return ShowMessageBox(Utf16ToUtf8(text), mkConfirmation, mbYes | mbNo);
}

void Inform(const std::u16string& text) { ShowMessageBox(Utf16ToUtf8(text), mkInformation, mbOK); }

// Compares case-folded text and gives a strict "less than", as std::stable_sort requires: names
// that differ only in case count as equal and keep their earlier order.
bool CaseLess(const std::u16string& a, const std::u16string& b)
{
    UErrorCode e = U_ZERO_ERROR;
    return u_strCaseCompare(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), U_FOLD_CASE_DEFAULT, &e) < 0;
}

void FrameRectColor(HDC dc, const RECT& r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FrameRect(dc, &r, b);
    DeleteObject(b);
}

// The rectangle comes by value because DrawTextW takes a pointer it may write through. DT_NOPREFIX
// draws an ampersand in a name as it is instead of underlining the next letter. The text colour
// and background mode stay changed on the DC.
void DrawTextIn(HDC dc, const std::u16string& s, RECT r, UINT flags, COLORREF color)
{
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    DrawTextW(dc, s.c_str(), int(s.size()), &r, flags | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

int TextWidth(HDC dc, const std::u16string& s)
{
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &size);
    return int(size.cx);
}


// The key texts of a list, "(None)" for none.
std::vector<std::u16string> KeyTexts(const std::vector<uint32_t>& keys)
{
    // The result has at least one row, so a list showing "(None)" has one item while its key
    // vector is empty. Code that acts on a row must therefore check the index against the key
    // vector, not the list.
    std::vector<std::u16string> out;
    for (uint32_t k : keys)
        out.push_back(HotKeyToText(k));
    if (out.empty())
        out.push_back(kNone);
    return out;
}

} // namespace

void DrawCommandImage(HDC dc, int32_t id, const RECT& square)
{
    DrawToolbarImageCell(dc, GetCommandImageIndex(id), square);
}

// ---- key owners -----------------------------------------------------------------------------------------

THotKeyOwner FindHotKeyOwner(const THotKeyManager& m, uint32_t key)
{
    THotKeyOwner o;
    if (!key)
        return o;
    if (const int32_t id = m.FindCommandOfKey(key); id > 0) {
        o.Kind = hoCommand;
        o.Command = id;
        o.Name = CommandNameOf(id);
        return o;
    }
    int kind = 0;
    std::u16string value;
    // The line number, not the key, tells whether something was found, since 0 is a valid first
    // line.
    if (const int32_t line = m.FindParametricByKey(key, kind, value); line >= 0) {
        o.Kind = hoParametric;
        o.ParamKind = kind;
        o.Line = line;
        o.Name = GetVarCommandCaption(kind, value);
        return o;
    }
    char16_t code = 0;
    std::u16string font;
    if (const int32_t line = m.FindSymbolByKey(key, code, font); line >= 0) {
        o.Kind = hoSymbol;
        o.Line = line;
        // A symbol with code 945 in the font Arial is named "'Arial' symbol #945", the same form
        // that CollectAssignedHotKeys uses.
        o.Name = Format(u"'%s' symbol #", {font}) + Decimal(code);
        return o;
    }
    if (HotKeyHooks().PaletteUsesKey(key)) {
        o.Kind = hoPalette;
        o.Name = u"Format Palette item";
    }
    return o;
}

// Frees the key at its holder. For parameterised entries and symbols, owner.Line is an index into
// a list, so the owner must come from a lookup made after the last change to that list; an earlier
// one could point at another entry. The bounds tests only keep the erase inside the list.
void TakeHotKeyFrom(THotKeyManager& m, const THotKeyOwner& owner, uint32_t key)
{
    switch (owner.Kind) {
    case hoCommand: m.RemoveKeyFromCommand(owner.Command, key); break;
    case hoParametric:
        if (owner.Line >= 0 && size_t(owner.Line) < m.Parametric[owner.ParamKind].size())
            m.Parametric[owner.ParamKind].erase(m.Parametric[owner.ParamKind].begin() + owner.Line);
        // Erasing from the list changes only the manager's memory, so the options are written here
        // explicitly.
        m.StoreInOptions();
        break;
    case hoPalette: DropPaletteHotKey(key); break;
    case hoSymbol:
        if (owner.Line >= 0 && size_t(owner.Line) < m.Symbols.size())
            m.Symbols.erase(m.Symbols.begin() + owner.Line);
        m.StoreInOptions();
        break;
    default: break;
    }
}

// Returns true only for Yes; callers leave the key with its holder on any other answer.
bool ConfirmReassign(uint32_t key, const THotKeyOwner& owner, const std::u16string& target)
{
    return Ask(Format(u"The \"%s\" hot key is already assigned to the \"%s\" command.\rWould you like to reassign "
                      u"this hot key to the \"%s\" command?",
                      {HotKeyToText(key), owner.Name, target})) == mrYes;
}

void ShowReservedKeyMessage(uint32_t key)
{
    Inform(Format(u"The \"%s\" hot key is reserved. Please choose another hot key.", {HotKeyToText(key)}));
}

namespace {

// A chord prefix alone would silence every chord that starts with it.
bool IsReservedForDialogs(uint32_t key) { return IsReservedHotKey(key) || THotKeyManager::IsChordPrefix(key); }

} // namespace

// ---- Hot Keys -------------------------------------------------------------------------------------------

THotKeysForm::THotKeysForm(TComponent* AOwner) : TFormatDlgForm(AOwner, u"Hot Keys", 21900)
{
    const int row = ScaleByUIFont(13);
    CatLstBx = new TListBox(this);
    CatLstBx->SetParent(this);
    CatLstBx->ItemHeight = row + ScaleByUIFont(4);
    CatLstBx->OnDrawItem = [this](int i, HDC dc, const RECT& r, UINT s) { DrawCategory(i, dc, r, s); };
    CatLstBx->OnChange = [this](TObject*) { CatLstBxClick(); };
    std::vector<std::u16string> cats;
    // CatData keeps the real category number of each row, because the skipped categories shift the
    // rows: categories 0 to 6 sit on rows 0 to 6, and category 10 follows on row 7.
    for (int c = 0; c < CommandCategoryCount; ++c) {
        if ((c >= 7 && c <= 9) || c == 31)
            continue;
        cats.push_back(CategoryNameOneLine(c));
        CatData.push_back(c);
    }
    cats.push_back(u"All Commands");
    CatData.push_back(kAllCommands);
    // The parameterised kinds 0-3 as -1 to -4.
    int32_t kind = -1;
    for (const char16_t* n : {u"Fonts", u"Font Sizes", u"Font Colors", u"Highlight Colors"}) {
        cats.push_back(n);
        CatData.push_back(kind--);
    }
    CatLstBx->SetItems(cats);

    CmdLstBx = new TListBox(this);
    CmdLstBx->SetParent(this);
    // Rows are taller than the text to make room for a square image or colour swatch: a text
    // height of 13 gives 13 * 16 / 7 = 29.
    CmdLstBx->ItemHeight = row * 16 / 7;
    CmdLstBx->OnDrawItem = [this](int i, HDC dc, const RECT& r, UINT s) { DrawCommand(i, dc, r, s); };
    CmdLstBx->OnChange = [this](TObject*) { CmdLstBxClick(); };
    CmdLstBx->OnMouseMove = [this](TObject*, TShiftState, int x, int y) { CmdMouseMove(x, y); };
    CmdLstBx->ShowHint = true;

    AssignedLstBx = new TListBox(this);
    AssignedLstBx->SetParent(this);
    AssignedLstBx->OnChange = [this](TObject*) { RmvBtn->SetEnabled(AssignedLstBx->Enabled()); };
    RmvBtn = NewButton(this, u"Remove");
    RmvBtn->OnClick = [this](TObject*) { RmvBtnClick(); };
    HotKey = new THotKey(this);
    HotKey->SetParent(this);
    HotKey->OnHotKeyChange = [this](TObject*) { HotKeyChange(); };
    ChooseBtn = NewButton(this, u"...");
    ChooseBtn->Hint = kChooseHint;
    ChooseBtn->ShowHint = true;
    ChooseBtn->OnClick = [this](TObject*) { ChooseBtnClick(); };
    AssignBtn = NewButton(this, u"Assign");
    AssignBtn->OnClick = [this](TObject*) { AssignBtnClick(); };
    OriginalLstBx = new TListBox(this);
    OriginalLstBx->SetParent(this);
    // Disabled because this list only displays the default keys; nothing is picked from it.
    OriginalLstBx->SetEnabled(false);
    RestoreBtn = NewButton(this, u"Restore Original Hot Keys");
    RestoreBtn->OnClick = [this](TObject*) { RestoreBtnClick(); };
    RestoreAllBtn = NewButton(this, u"Restore All...");
    RestoreAllBtn->OnClick = [this](TObject*) { RestoreAllBtnClick(); };
    ShowAllBtn = NewButton(this, u"Show All Assigned Hot Keys...");
    ShowAllBtn->OnClick = [this](TObject*) { ShowAllBtnClick(); };

    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(NewLabel(this, u"Categories:", CatLstBx), 0, 0);
    grid.Add(NewLabel(this, u"Commands:", CmdLstBx), 0, 1, 1, 3);
    grid.Add(CatLstBx, 1, 0, 5, 1, ScaleByUIFont(150), 16 * row);
    grid.Add(CmdLstBx, 1, 1, 1, 3, ScaleByUIFont(320), 7 * CmdLstBx->ItemHeight + 4);
    grid.Add(NewLabel(this, u"Current hot keys:", AssignedLstBx), 2, 1);
    grid.Add(NewLabel(this, u"New hot key:", HotKey), 2, 2, 1, 2);
    grid.Add(AssignedLstBx, 3, 1, 3, 1, ScaleByUIFont(150), ScaleByUIFont(80));
    grid.Add(HotKey, 3, 2, 1, 1, ScaleByUIFont(130));
    grid.Add(ChooseBtn, 3, 3, 1, 1, ScaleByUIFont(26));
    TLayoutGrid* buttons = grid.AddGrid(4, 2, 1, 2);
    buttons->Add(AssignBtn, 0, 0);
    buttons->Add(RmvBtn, 0, 1);
    AddLabelledAbove(grid, u"Original hot keys:", OriginalLstBx, 6, 1, 1, 1, ScaleByUIFont(150), ScaleByUIFont(44));
    grid.Add(RestoreBtn, 7, 2, 1, 2);
    PlaceContent(grid, {RestoreAllBtn, ShowAllBtn});
    RestoreAllBtn->SetWidth(ScaleByUIFont(90));
    ShowAllBtn->SetWidth(ScaleByUIFont(185));
    // Laid out a second time so that the placement takes account of the two button widths just
    // set.
    PlaceContent(grid, {RestoreAllBtn, ShowAllBtn});

    // Must come after all controls exist: selecting a category fills the command list, and that in
    // turn updates both key lists, the key box and the buttons.
    SelectCategory(0);
    SetActiveControl(CatLstBx);
}

THotKeyManager& THotKeysForm::M() const { return Manager(); }

// Turns the negative row codes back into kinds: -1 gives 0 (fonts) and -4 gives 3 (highlight
// colors). The result -1 means a plain command category, "All Commands" or no selection, so
// callers test for a value below 0.
int THotKeysForm::SelectedKind() const
{
    const int i = CatLstBx->ItemIndex();
    if (i < 0 || size_t(i) >= CatData.size() || CatData[size_t(i)] >= 0)
        return -1;
    return -CatData[size_t(i)] - 1;
}

// Gives -1 for parameterised rows, because CmdData then holds a font index, a size or a color and
// not a command id.
int32_t THotKeysForm::SelectedCommand() const
{
    const int i = CmdLstBx->ItemIndex();
    if (SelectedKind() >= 0 || i < 0 || size_t(i) >= CmdData.size())
        return -1;
    return CmdData[size_t(i)];
}

void THotKeysForm::SelectCategory(int index)
{
    // The click handler is called explicitly after the index is set, so the dependent lists are
    // refilled as part of the selection.
    CatLstBx->SetItemIndex(index);
    CatLstBxClick();
}

void THotKeysForm::SelectRow(int index)
{
    CmdLstBx->SetItemIndex(index);
    CmdLstBxClick();
}

// Rebuilds the command list for the selected category. The names, CmdData and CmdValues must grow
// together, one entry for each row, since the other methods use the row index for all of them. It
// ends in CmdLstBxClick, which brings the right side of the dialog in line with the new first row.
void THotKeysForm::CatLstBxClick()
{
    const int c = CatLstBx->ItemIndex();
    CmdData.clear();
    CmdValues.clear();
    std::vector<std::u16string> names;
    const int kind = SelectedKind();
    if (c >= 0 && kind < 0) {
        std::vector<int32_t> ids;
        if (CatData[size_t(c)] == kAllCommands) {
            // A command may belong to several categories; the set lets it into the combined list
            // once, at its first occurrence.
            std::set<int32_t> seen;
            for (int k = 0; k < CommandCategoryCount; ++k)
                for (int32_t id : CommandCategories[k].Commands)
                    if (id < 200000 && seen.insert(id).second)
                        ids.push_back(id);
        } else {
            for (int32_t id : CommandCategories[CatData[size_t(c)]].Commands)
                if (id < 200000)
                    ids.push_back(id);
        }
        std::vector<std::pair<std::u16string, int32_t>> rows;
        for (int32_t id : ids)
            rows.emplace_back(CommandNameOf(id), id);
        // Only the combined list is sorted by name; a single category keeps the order of its
        // table. Names and ids are sorted as pairs so that they stay matched.
        if (CatData[size_t(c)] == kAllCommands)
            std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return CaseLess(a.first, b.first); });
        for (auto& [name, id] : rows) {
            names.push_back(name);
            CmdData.push_back(id);
            // Commands have no value text, but an empty entry keeps CmdValues in step with the
            // rows.
            CmdValues.emplace_back();
        }
    } else if (kind == 0) {
        const std::vector<std::u16string> fonts = EnsureFontManager().FontListNames();
        for (size_t i = 0; i < fonts.size(); ++i) {
            names.push_back(fonts[i]);
            CmdData.push_back(int32_t(i));
            CmdValues.push_back(fonts[i]);
        }
    } else if (kind == 1) {
        const TGlobalDynamicOptions& o = LiveOptions();
        // Sizes are in half points: 21 is shown as "10.5 pt" and 22 as "11 pt", while the stored
        // value remains "21" or "22". Without general options the list is empty.
        for (int32_t hp : o.General ? o.General->FontSizes : std::vector<int32_t>{}) {
            std::u16string t = Decimal(hp / 2);
            if (hp % 2)
                t += u".5";
            names.push_back(t + u" pt");
            CmdData.push_back(hp);
            CmdValues.push_back(Decimal(hp));
        }
    } else if (kind >= 2) {
        // The special first row takes the place of palette entry 0, so the loop below starts at 1.
        names.push_back(kind == 2 ? u"Auto" : u"(None)");
        CmdData.push_back(kAutoColor);
        CmdValues.push_back(Decimal(kAutoColor));
        const std::vector<uint32_t>& pal = ProgramColorPalette();
        for (size_t i = 1; i < pal.size(); ++i) {
            names.push_back(ColorManager ? ColorManager->GetColorName(COLORREF(pal[i])) : Decimal(pal[i]));
            CmdData.push_back(int32_t(pal[i]));
            // Written as a signed number, like the special row above. This text is the lookup key
            // in FindParametricEntry, so changing its form would lose the keys already stored.
            CmdValues.push_back(Decimal(int32_t(pal[i])));
        }
    }
    CmdLstBx->SetItems(names);
    CmdLstBx->SetEnabled(!names.empty());
    // An empty list gets index -1, which sends CmdLstBxClick down its branch that disables
    // everything.
    CmdLstBx->SetItemIndex(names.empty() ? -1 : 0);
    CmdLstBxClick();
}

// Reads the keys of the selected row afresh from the manager and updates every control that
// depends on them. The methods that change keys call it afterwards instead of patching
// AssignedKeys themselves.
void THotKeysForm::CmdLstBxClick()
{
    const int row = CmdLstBx->ItemIndex();
    AssignedKeys.clear();
    if (row < 0) {
        AssignedLstBx->SetItems({kNone});
        AssignedLstBx->SetEnabled(false);
        RmvBtn->SetEnabled(false);
        HotKey->SetEnabled(false);
        ChooseBtn->SetEnabled(false);
        OriginalLstBx->SetItems({kNone});
        RestoreBtn->SetEnabled(false);
        UpdateAssign();
        return;
    }
    std::vector<uint32_t> defaults;
    const int kind = SelectedKind();
    if (kind < 0) {
        AssignedKeys = M().GetKeysOfCommand(CmdData[size_t(row)]);
        defaults = M().GetDefaultKeys(CmdData[size_t(row)]);
    } else {
        int32_t line = -1;
        // A parameterised value has at most one key here, and whether it has an entry is told by
        // the line, not by the returned key.
        if (const uint32_t k = M().FindParametricEntry(kind, CmdValues[size_t(row)], line); line >= 0)
            AssignedKeys.push_back(k);
    }
    AssignedLstBx->SetItems(KeyTexts(AssignedKeys));
    AssignedLstBx->SetItemIndex(AssignedKeys.empty() ? -1 : 0);
    AssignedLstBx->SetEnabled(!AssignedKeys.empty());
    RmvBtn->SetEnabled(!AssignedKeys.empty());
    OriginalLstBx->SetItems(kind < 0 ? KeyTexts(defaults) : std::vector<std::u16string>{});
    // The vectors are compared in order, so the same keys in another order also count as changed.
    // For parameterised rows defaults stays empty, so the button is enabled exactly when a key is
    // assigned.
    RestoreBtn->SetEnabled(AssignedKeys != defaults);
    HotKey->SetEnabled(true);
    ChooseBtn->SetEnabled(true);
    // The key typed for the previous row is cleared, so it cannot be assigned to the new one by
    // mistake; UpdateAssign then turns the Assign button off.
    HotKey->SetHotKey(0);
    UpdateAssign();
}

// While the second part of a chord is awaited this returns 0, so a half-typed chord counts as no
// key and cannot be assigned.
uint32_t THotKeysForm::TypedKey() const { return HotKey->ChordPending ? 0 : HotKey->HotKey(); }

void THotKeysForm::UpdateAssign()
{
    const uint32_t key = TypedKey();
    // The button is enabled only for a complete key that the row doesn't have yet. ButtonRowClick
    // also relies on this state to notice a key that was typed but not assigned.
    AssignBtn->SetEnabled(key && CmdLstBx->ItemIndex() >= 0 &&
                          std::find(AssignedKeys.begin(), AssignedKeys.end(), key) == AssignedKeys.end());
}

void THotKeysForm::HotKeyChange() { UpdateAssign(); }

void THotKeysForm::ChooseBtnClick()
{
    uint32_t key = 0;
    if (ChooseHotKeyDialog(key, true)) {
        HotKey->SetHotKey(key);
        UpdateAssign();
    }
}

std::u16string THotKeysForm::TargetName() const
{
    const int row = CmdLstBx->ItemIndex();
    if (row < 0)
        return {};
    const int kind = SelectedKind();
    return kind < 0 ? CommandNameOf(CmdData[size_t(row)]) : GetVarCommandCaption(kind, CmdValues[size_t(row)]);
}

// The checks run before any change, so a refusal leaves all assignments as they were. Only after
// the user agrees is the old holder's key removed and the new one stored.
void THotKeysForm::AssignBtnClick()
{
    const uint32_t key = TypedKey();
    const int row = CmdLstBx->ItemIndex();
    if (!key || row < 0)
        return;
    const std::u16string target = TargetName();
    const int kind = SelectedKind();
    const int32_t command = SelectedCommand();
    // 1. A system-wide key cannot be a chord.
    if (HotKeySecond(key) && std::find(std::begin(SystemHotKeyCommands), std::end(SystemHotKeyCommands), command) !=
                                 std::end(SystemHotKeyCommands)) {
        std::u16string prefixes;
        for (uint32_t p : {MakeHotKey(hkCtrl, 'K'), MakeHotKey(hkCtrl | hkShift, 'K'), MakeHotKey(hkShift | hkAlt, 'K')})
            prefixes += (prefixes.empty() ? u"" : u"\r") + HotKeyToText(p);
        Inform(Format(u"The \"%s\" operation cannot be associated with a hot key containing any of the following "
                      u"components:\r\r%s",
                      {target, prefixes}));
        HotKey->SetHotKey(0);
        UpdateAssign();
        return;
    }
    // 2. Reserved keys.
    if (IsReservedForDialogs(key)) {
        ShowReservedKeyMessage(key);
        return;
    }
    // 3. A key of someone else moves only when the user agrees.
    const THotKeyOwner owner = FindHotKeyOwner(M(), key);
    // A key the target already holds needs no question. For parameterised rows command is -1,
    // which cannot match a command owner because those ids are above 0; there the entry's line is
    // compared instead.
    const bool ownKey = (owner.Kind == hoCommand && owner.Command == command) ||
                        (owner.Kind == hoParametric && owner.ParamKind == kind &&
                         [&] {
                             int32_t line = -1;
                             M().FindParametricEntry(kind, CmdValues[size_t(row)], line);
                             return line == owner.Line;
                         }());
    if (owner.Kind != hoNone && !ownKey) {
        if (!ConfirmReassign(key, owner, target))
            return;
        TakeHotKeyFrom(M(), owner, key);
    }
    // 4. Assigning.
    if (kind < 0) {
        M().AddKeyToCommand(command, key);
    } else {
        int32_t line = -1;
        M().FindParametricEntry(kind, CmdValues[size_t(row)], line);
        // The old entry goes first, so the value has one line with the new key instead of two.
        if (line >= 0)
            M().Parametric[kind].erase(M().Parametric[kind].begin() + line);
        M().AddParametricEntry(kind, CmdValues[size_t(row)], key);
    }
    CmdLstBxClick();
    HotKey->SetHotKey(0);
    UpdateAssign();
}

void THotKeysForm::RmvBtnClick()
{
    // A parameterised value has a single key and no defaults, so removing that key and restoring
    // the original state are the same operation.
    if (SelectedKind() >= 0) {
        RestoreBtnClick();
        return;
    }
    const int i = AssignedLstBx->ItemIndex();
    const int32_t command = SelectedCommand();
    if (command < 0 || i < 0 || size_t(i) >= AssignedKeys.size())
        return;
    M().RemoveKeyFromCommand(command, AssignedKeys[size_t(i)]);
    CmdLstBxClick();
}

void THotKeysForm::RestoreBtnClick()
{
    const int row = CmdLstBx->ItemIndex();
    if (row < 0)
        return;
    const int kind = SelectedKind();
    if (kind >= 0) {
        int32_t line = -1;
        M().FindParametricEntry(kind, CmdValues[size_t(row)], line);
        if (line >= 0) {
            M().Parametric[kind].erase(M().Parametric[kind].begin() + line);
            M().StoreInOptions();
        }
    } else {
        const int32_t command = CmdData[size_t(row)];
        // The default keys are first taken back from other commands that now hold them. Otherwise,
        // once the override is gone, the same key would belong to two commands.
        for (uint32_t k : M().GetDefaultKeys(command)) {
            const int32_t other = M().FindCommandOfKey(k);
            if (other > 0 && other != command)
                M().RemoveKeyFromCommand(other, k);
        }
        M().DeleteOverride(command);
    }
    CmdLstBxClick();
}

// Works on the whole manager, not just the selected row, and asks first. The final CmdLstBxClick
// reloads the row on display from the cleared data.
void THotKeysForm::RestoreAllBtnClick()
{
    if (Ask(u"Do you want to restore the original hot keys of Scrivora?") != mrYes)
        return;
    M().Overrides.assign(4, '\0');
    for (auto& list : M().Parametric)
        list.clear();
    M().StoreInOptions();
    CmdLstBxClick();
}

void THotKeysForm::ShowAllBtnClick() { ShowAssignedHotKeys(); }

// The base class handles the click first; this method can then withdraw the result. A sender that
// is not a dialog button, such as a list, is treated like OK.
void THotKeysForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    const bool ok = sender == Buttons()->OkButton || !dynamic_cast<TDlgButton*>(sender);
    if (!ok || !AssignBtn->Enabled())
        return;
    const int row = CmdLstBx->ItemIndex();
    const std::u16string rowText = row >= 0 ? CmdLstBx->Items()[size_t(row)] : std::u16string();
    // Any answer but Yes resets ModalResult to mrNone, which keeps the dialog open with the typed
    // key still in the box.
    if (Ask(Format(u"Are you sure that you want to close this dialog without assigning the \"%s\" hot key to the "
                   u"\"%s\" command?",
                   {HotKeyToText(TypedKey()), rowText})) != mrYes)
        ModalResult = mrNone;
}

void THotKeysForm::DrawCategory(int index, HDC dc, const RECT& r, UINT state)
{
    const bool selected = state & ODS_SELECTED;
    // The background is painted before the index check, so a row without data is still filled.
    FillListRowBack(dc, r, selected);
    if (index < 0 || size_t(index) >= CatData.size())
        return;
    RECT t{r.left + ScaleByUIFont(3), r.top, r.right, r.bottom};
    if (CatData[size_t(index)] == kAllCommands) {
        // The grey line that sets "All Commands" apart from the categories.
        const RECT line{r.left, r.top, r.right, r.top + 1};
        FillRectColor(dc, line, 0xA0A0A0);
    }
    DrawTextIn(dc, CatLstBx->Items()[size_t(index)], t, DT_LEFT, ColorToRGB(selected ? clHighlightText : clWindowText));
}

void THotKeysForm::DrawCommand(int index, HDC dc, const RECT& r, UINT state)
{
    const bool selected = state & ODS_SELECTED;
    FillRectColor(dc, r, selected ? RGB(168, 204, 241) : 0xFFFFFF);
    if (index < 0 || size_t(index) >= CmdData.size())
        return;
    const std::u16string& name = CmdLstBx->Items()[size_t(index)];
    const int h = r.bottom - r.top, pad = ScaleByUIFont(4);
    const int kind = SelectedKind();
    if (kind < 0) {
        // The image gets a square as wide as the row is high, and the text starts after it plus
        // the padding. Color rows below use the same text offset.
        DrawCommandImage(dc, CmdData[size_t(index)], RECT{r.left, r.top, r.left + h, r.bottom});
        DrawTextIn(dc, name, RECT{r.left + h + pad, r.top, r.right, r.bottom}, DT_LEFT, 0);
    } else if (kind == 0) {
        DrawTextIn(dc, name, RECT{r.left + pad, r.top, r.right, r.bottom}, DT_LEFT, 0);
        // The name again in its own face.
        TFont f;
        f.SetName(name);
        // A negative height asks Windows for the character height without internal leading. A row
        // height of 29 gives 29 * 2 / 3 = 19.
        f.SetHeight(-(h * 2 / 3));
        HGDIOBJ old = SelectObject(dc, f.Handle());
        DrawTextIn(dc, name, RECT{r.left, r.top, r.right - pad, r.bottom}, DT_RIGHT, 0);
        // The old font must be selected back before f goes out of scope, because a GDI font should
        // not be released while a DC still uses it.
        SelectObject(dc, old);
    } else {
        const int32_t c = CmdData[size_t(index)];
        // The special row has no color of its own: kind 2 shows the window text color and kind 3
        // the window background.
        const COLORREF shown = c == kAutoColor ? (kind == 2 ? ColorToRGB(clWindowText) : ColorToRGB(clWindow))
                                               : COLORREF(c);
        const RECT swatch{r.left + pad, r.top + pad, r.left + h - pad, r.bottom - pad};
        FillRectColor(dc, swatch, shown);
        FrameRectColor(dc, swatch, 0x808080);
        DrawTextIn(dc, name, RECT{r.left + h + pad, r.top, r.right, r.bottom}, DT_LEFT, 0);
    }
}

void THotKeysForm::CmdMouseMove(int x, int y)
{
    const int i = CmdLstBx->ItemAtPos(POINT{x, y});
    std::u16string hint;
    if (i >= 0 && size_t(i) < CmdLstBx->Items().size()) {
        HDC dc = CreateCompatibleDC(nullptr);
        const std::u16string& name = CmdLstBx->Items()[size_t(i)];
        // The width left for the text is the client width less the image square and the padding. A
        // name that fits gets an empty hint, which also clears the hint of the row the mouse was
        // on before.
        const int room = CmdLstBx->ClientWidth() - CmdLstBx->ItemHeight - ScaleByUIFont(8);
        if (TextWidth(dc, name) > room)
            hint = name;
        DeleteDC(dc);
    }
    CmdLstBx->Hint = hint;
}

// ---- Hot Key --------------------------------------------------------------------------------------------

THotKeyForm::THotKeyForm(TComponent* AOwner, uint32_t key, const std::u16string& target, bool chords)
    : TFormatDlgForm(AOwner, u"Hot Key", 0), InitialKey(key), Target(target), Chords(chords)
{
    HotKey = new THotKey(this);
    HotKey->SetParent(this);
    HotKey->AllowChords = chords;
    HotKey->SetHotKey(key);
    ChooseBtn = NewButton(this, u"...");
    ChooseBtn->Hint = kChooseHint;
    ChooseBtn->ShowHint = true;
    ChooseBtn->OnClick = [this](TObject*) {
        uint32_t k = 0;
        if (ChooseHotKeyDialog(k, Chords))
            HotKey->SetHotKey(k);
    };
    ClearBtn = NewButton(this, u"Clear");
    ClearBtn->OnClick = [this](TObject*) { HotKey->SetHotKey(0); };
    InfoLbl = NewLabel(this, u"Click the \"Hot key\" box above, and press\rthe required hot key on your keyboard.\rOr "
                             u"click the three dots button in this dialog,\rto choose from the list of unused hot keys.");
    InfoLbl->ShowAccelChar = false;
    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(NewLabel(this, u"Hot key:", HotKey), 0, 0, 1, 3);
    grid.Add(HotKey, 1, 0, 1, 1, ScaleByUIFont(150));
    grid.Add(ChooseBtn, 1, 1, 1, 1, ScaleByUIFont(26));
    grid.Add(ClearBtn, 1, 2);
    grid.Add(InfoLbl, 2, 0, 1, 3);
    PlaceContent(grid);
    SetActiveControl(HotKey);
}

// Gives 0 for a cleared box and for an unfinished chord alike.
uint32_t THotKeyForm::Key() const { return HotKey->ChordPending ? 0 : HotKey->HotKey(); }

// Checks the key only when the base class has accepted the dialog. Refusals set ModalResult back
// to mrNone, so the form stays open for another try.
void THotKeyForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    const uint32_t key = Key();
    // No key, or the key the dialog opened with, is accepted without checks, leaving mrOk in
    // place.
    if (!key || key == InitialKey)
        return;
    if (IsReservedForDialogs(key)) {
        ShowReservedKeyMessage(key);
        ModalResult = mrNone;
        return;
    }
    THotKeyManager& m = Manager();
    const THotKeyOwner owner = FindHotKeyOwner(m, key);
    if (owner.Kind == hoNone)
        return;
    if (!ConfirmReassign(key, owner, Target)) {
        ModalResult = mrNone;
        return;
    }
    // Only the old holder is changed here. The key is free when the dialog closes, and giving it
    // to the new target is left to the caller.
    TakeHotKeyFrom(m, owner, key);
}

// ---- Choose Hot Key -------------------------------------------------------------------------------------

TChooseHotKeyForm::TChooseHotKeyForm(TComponent* AOwner, bool chords)
    : TFormatDlgForm(AOwner, u"Choose Hot Key", 0)
{
    // Keys is filled once and keeps the order of the rows, so SelectedKey can use the list index
    // directly.
    Manager().CollectFreeKeys(Keys, chords);
    LstBx = new TListBox(this);
    LstBx->SetParent(this);
    std::vector<std::u16string> texts;
    for (uint32_t k : Keys)
        texts.push_back(HotKeyToText(k));
    LstBx->SetItems(texts);
    LstBx->SetItemIndex(texts.empty() ? -1 : 0);
    LstBx->OnDblClick = [this](TObject* s) { ButtonRowClick(s); };
    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(LstBx, 0, 0, 1, 1, ScaleByUIFont(180), ScaleByUIFont(220));
    PlaceContent(grid);
    SetActiveControl(LstBx);
}

uint32_t TChooseHotKeyForm::SelectedKey() const
{
    const int i = LstBx->ItemIndex();
    // Returns 0 when nothing is selected, including when there are no free keys;
    // ChooseHotKeyDialog treats that as a cancel.
    return i >= 0 && size_t(i) < Keys.size() ? Keys[size_t(i)] : 0;
}

// ---- Assigned Hot Keys ----------------------------------------------------------------------------------

void CollectAssignedHotKeys(const THotKeyManager& m, std::vector<std::u16string>& rows, std::vector<bool>& bold)
{
    std::vector<std::pair<std::u16string, bool>> out;
    std::set<std::u16string> seen;
    auto add = [&](uint32_t key, const std::u16string& name, bool isBold) {
        const std::u16string text = HotKeyToText(key);
        if (text.empty())
            return;
        std::u16string row = text + u"\t" + name;
        // A command listed in several categories would give the same row again; the first one
        // wins. One key with two different targets still gives two rows.
        if (seen.insert(row).second)
            out.emplace_back(std::move(row), isBold);
    };
    for (int c = 0; c < CommandCategoryCount; ++c)
        for (int32_t id : CommandCategories[c].Commands) {
            const std::vector<uint32_t> defaults = m.GetDefaultKeys(id);
            // Bold marks a key that was added to the command, that is, one missing from its
            // default keys.
            for (uint32_t k : m.GetKeysOfCommand(id))
                add(k, CommandNameOf(id), std::find(defaults.begin(), defaults.end(), k) == defaults.end());
        }
    for (int kind = 0; kind < 4; ++kind)
        for (const std::u16string& line : m.Parametric[kind]) {
            // The value is the text before the first tab. The key is then asked of the manager by
            // that value instead of being parsed from the line; lines without a tab are skipped.
            const size_t tab = line.find(u'\t');
            if (tab == std::u16string::npos)
                continue;
            int32_t at = -1;
            const uint32_t key = m.FindParametricEntry(kind, line.substr(0, tab), at);
            if (at >= 0)
                add(key, GetVarCommandCaption(kind, line.substr(0, tab)), false);
        }
    for (const std::u16string& line : m.Symbols) {
        // A symbol line has three fields divided by tabs: font, character code and key. Both tabs
        // must be present.
        const size_t t1 = line.find(u'\t');
        const size_t t2 = t1 == std::u16string::npos ? t1 : line.find(u'\t', t1 + 1);
        if (t2 == std::u16string::npos)
            continue;
        // std::stoi and std::stoll throw on text that isn't a number or is too large. Such a line
        // is skipped, and the remaining ones are still listed. The key is read as a 64-bit number
        // because an unsigned 32-bit key may not fit a signed int.
        try {
            const int code = std::stoi(Utf16ToUtf8(line.substr(t1 + 1, t2 - t1 - 1)));
            const uint32_t key = uint32_t(std::stoll(Utf16ToUtf8(line.substr(t2 + 1))));
            add(key, Format(u"'%s' symbol #", {line.substr(0, t1)}) + Decimal(code), false);
        } catch (const std::exception&) {
        }
    }
    // Each flag is sorted together with its row and split off afterwards, so Bold still matches
    // Rows. As the key text comes first in a row, the list is ordered by key.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return CaseLess(a.first, b.first); });
    rows.clear();
    bold.clear();
    for (auto& [row, b] : out) {
        rows.push_back(row);
        bold.push_back(b);
    }
}

TAssignedHotKeysForm::TAssignedHotKeysForm(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption(u"Assigned Hot Keys");
    BorderStyle = bsDialog;
    Position = poMainFormCenter;
    KeysLbl = new TLabel(this);
    KeysLbl->SetParent(this);
    KeysLbl->SetCaption(u"Hot keys:");
    CmdsLbl = new TLabel(this);
    CmdsLbl->SetParent(this);
    CmdsLbl->SetCaption(u"Commands:");
    LstBx = new TListBox(this);
    LstBx->SetParent(this);
    LstBx->ItemHeight = ScaleByUIFont(17);
    LstBx->OnDrawItem = [this](int i, HDC dc, const RECT& r, UINT s) { DrawRow(i, dc, r, s); };
    CopyBtn = new TButton(this);
    CopyBtn->SetParent(this);
    CopyBtn->SetCaption(u"&Copy To Clipboard");
    CopyBtn->OnClick = [this](TObject*) { CopyBtnClick(); };
    CloseBtn = new TButton(this);
    CloseBtn->SetParent(this);
    CloseBtn->SetCaption(u"Close");
    // Default and Cancel together let both Enter and Esc close the form.
    CloseBtn->Default = true;
    CloseBtn->Cancel = true;
    CloseBtn->ModalResult = mrCancel;
    // Rows and Bold are collected once, when the form is created, and then serve both the drawing
    // and the clipboard copy.
    CollectAssignedHotKeys(Manager(), Rows, Bold);
    std::vector<std::u16string> shown;
    for (const std::u16string& r : Rows)
        shown.push_back(r);
    LstBx->SetItems(shown);

    const int m = ScaleByUIFont(8), w = ScaleByUIFont(528), h = ScaleByUIFont(362);
    const int bw = ScaleByUIFont(120), bh = ScaleByUIFont(24);
    SetClientSize(w, h);
    KeysLbl->SetBounds(m, m, ScaleByUIFont(150), ScaleByUIFont(16));
    CmdsLbl->SetBounds(m + ScaleByUIFont(170), m, ScaleByUIFont(200), ScaleByUIFont(16));
    LstBx->SetBounds(m, m + ScaleByUIFont(20), w - 2 * m, h - 3 * m - ScaleByUIFont(20) - bh);
    CopyBtn->SetBounds(m, h - m - bh, ScaleByUIFont(150), bh);
    CloseBtn->SetBounds(w - m - bw, h - m - bh, bw, bh);
    SetActiveControl(LstBx);
}

void TAssignedHotKeysForm::CopyBtnClick()
{
    std::u16string text;
    for (const std::u16string& r : Rows)
        text += r + u"\r\n";
    // UTF-16 with its terminating zero, as the text format carries it.
    if (!OpenClipboard())
        return;
    EmptyClipboard();
    // The size is in bytes and includes the terminator: 10 characters give (10 + 1) * 2 = 22
    // bytes.
    SetClipboardData(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    CloseClipboard();
}

void TAssignedHotKeysForm::DrawRow(int index, HDC dc, const RECT& r, UINT state)
{
    const bool selected = state & ODS_SELECTED;
    FillListRowBack(dc, r, selected);
    if (index < 0 || size_t(index) >= Rows.size())
        return;
    const std::u16string& row = Rows[size_t(index)];
    const size_t tab = row.find(u'\t');
    const COLORREF color = ColorToRGB(selected ? clHighlightText : clWindowText);
    TFont f;
    f.Assign(*Font());
    if (Bold[size_t(index)])
        f.SetStyle(fsBold);
    HGDIOBJ old = SelectObject(dc, f.Handle());
    DrawTextIn(dc, row.substr(0, tab), RECT{r.left + ScaleByUIFont(2), r.top, r.right, r.bottom}, DT_LEFT, color);
    // The second column starts under the "Commands:" label, measured from the left edge of the
    // list, so moving the label moves the column with it.
    const int column = CmdsLbl->Left() - LstBx->Left();
    DrawTextIn(dc, row.substr(tab + 1), RECT{r.left + column, r.top, r.right, r.bottom}, DT_LEFT, color);
    SelectObject(dc, old);
}

// ---- running them ---------------------------------------------------------------------------------------

bool HotKeyDialog(uint32_t& key, const std::u16string& target, bool chords)
{
    THotKeyForm f(nullptr, key, target, chords);
    if (ShowDialog(f) != mrOk)
        return false;
    key = f.Key();
    return true;
}

bool ChooseHotKeyDialog(uint32_t& key, bool chords)
{
    TChooseHotKeyForm f(nullptr, chords);
    // OK without a selected row counts as a cancel, so a caller that gets true has a key other
    // than 0.
    if (ShowDialog(f) != mrOk || !f.SelectedKey())
        return false;
    key = f.SelectedKey();
    return true;
}

void ShowAssignedHotKeys()
{
    TAssignedHotKeysForm f(nullptr);
    ShowDialog(f);
}

void RunHotKeysDialog()
{
    THotKeyManager& m = Manager();
    // Windows delivers a registered global hot key as a hot key message, not as normal key input,
    // so the key box could not receive it. The keys are therefore released while the dialog is
    // open.
    m.UnregisterGlobalHotKeys();
    // The form edits the manager itself, so the overrides and the four parameterised lists are
    // copied beforehand for the Cancel path.
    const std::string overrides = m.Overrides;
    std::vector<std::u16string> parametric[4];
    for (int i = 0; i < 4; ++i)
        parametric[i] = m.Parametric[i];
    bool ok = false;
    {
        // The inner block destroys the form before the menus are rebuilt or the copies are put
        // back.
        THotKeysForm f(nullptr);
        ok = ShowDialog(f) == mrOk;
    }
    if (ok) {
        CommandHooks().RebindMenus();
        RefreshMainUI();
    } else {
        m.Overrides = overrides;
        for (int i = 0; i < 4; ++i)
            m.Parametric[i] = parametric[i];
    }
    // Runs on both paths, because buttons such as Restore All have already written changed lists
    // to the options, and after a Cancel the old ones must replace them.
    m.StoreInOptions();
    m.RegisterGlobalHotKeys(SystemHotKeyCommands, int(std::size(SystemHotKeyCommands)) - 1);
}

// Until this has run, neither the hot keys command nor the EditHotKey hook leads to these dialogs.
// The hook passes the description as the target name and allows chords.
void InstallHotKeyDialogs()
{
    RegisterCommandRoutine(cmHotKeys, [](int32_t) { RunHotKeysDialog(); });
    DialogHooks().EditHotKey = [](const std::u16string& description, uint32_t& key) {
        return HotKeyDialog(key, description, true);
    };
}
