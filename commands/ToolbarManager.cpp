// The toolbar manager: both styles' settings, the drop-down menus and the
// combo-box input.
#include "commands/ToolbarManager.h"

#include <algorithm>
#include <cwctype>

#include "commands/Command.h"
#include "commands/CommandBar.h"
#include "commands/CommandHooks.h"
#include "commands/CommandParams.h"
#include "commands/Menus.h"
#include "document/Selection.h"
#include "commands/FontBand.h"
#include "commands/HotKeys.h"
#include "commands/ToolbarBand.h"
#include "commands/ToolbarGallery.h"
#include "commands/ToolbarImages.h"
#include "document/Doc.h"
#include "foundation/DialogWatch.h"
#include "services/find_clip/Clipboard.h"
#include "foundation/Settings.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Folders.h"
#include "foundation/Languages.h"
#include "editing/Paste.h"
#include "editing/Editing.h"
#include "dialogs/DateTimeDialog.h"
#include "editing/Format.h"
#include "foundation/CharFormat.h"
#include "foundation/ColorPal.h"
#include "foundation/MenuRes.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Sounds.h"
#include "platform/App.h"
#include "platform/Format.h"
#include "platform/Resources.h"
#include "platform/Unicode.h"
#include "platform/vcl/Menus.h"
#include "proofing/Spellcheck.h"
#include "resources/CommandIds.h"

namespace {

// Null before CreateToolbarManager and after FreeToolbarManager, which is why users of
// GetToolbarManager test the pointer.
TToolbarManager* g_manager = nullptr;

// The resource menu that drops from each button (the lists that need
// documents or the clipboard are added around it).
struct TMenuSource {
    int32_t Command;
    const char* Resource;
};
// FillGenericMenu takes the first entry whose command matches and whose resource exists. A button
// without an entry can still get a menu from the lists added in code.
constexpr TMenuSource kMenuSources[] = {
    {cmNewDocument, "NEW"},
    {cmOpenDocument, "OPEN"},
    {cmSaveDocumentAs, "SAVEDOCAS"},
    {cmSendDocumentByEmail, "EMAIL"},
    {cmChangeSettings, "SETTINGS"},
    {cmAutoCorrect, "AUTOCORRECT"},
    {cmAddToFavorites, "FAVORITES"},
    {cmPaste, "PASTEOPTIONS"},
    {cmDaridoZodaCollects, "CLIPPYBANKCOLLECTSDATA"},
    {cmInsertSymbol, "SYMBOL"},
    {cmInsertPicture, "INSPIC"},
    {cmInsertFile, "INSFILE"},
    {cmSelectAll, "SELECT"},
    {cmChangeCase, "CASE"},
    {cmSplitSettings, "SPLITSETTINGS"},
    {cmSpacingBeforeAfter, "SPACEBEFOREAFTER"},
    {cmLanguage, "LNGHIST"},
    {cmPictureLayout, "PICLAYOUT"},
    {cmReducePictureQuality, "REDUCEPICTUREQUALITY"},
    {cmChangeSectionBreakType, "SECTBREAK"},
    {cmInsertSectionBreak, "INSSECTBREAK"},
    {cmEditPaletteFormat, "FMTPALEDIT"},
    {cmInsertItem, "INSERTTABLEITEM"},
    {cmSelectItem, "TABLESELECT"},
    {cmCellAlignment, "CELLALIGN"},
    {cmHelp, "HELP"},
    {cmHomeSite, "WEB"},
};

// The slots are called without a null test, which works because each has a default function;
// whoever fills a slot must not set it to null.
TToolbarServices g_services;

// The date and time buttons' entries: format number = id - 4260.
constexpr int32_t cmFirstDateTimeFormat = 4260;

// The shading of the selected cells, with its colour.
constexpr int32_t cmShadeCells = 215100;

void ReturnFocusToDocument() { g_services.FocusActiveDocument(); }

// Drops blanks, tabs and no-break spaces anywhere in the text, not just at its ends: "1 50 %"
// becomes "150" when the percent sign goes too.
std::u16string WithoutBlanks(const std::u16string& text, bool dropPercent)
{
    std::u16string s;
    for (char16_t c : text)
        if (c != u' ' && c != u'\t' && c != 0xA0 && !(dropPercent && c == u'%'))
            s += c;
    return s;
}

// Appends the item and returns it, so that the caller can set its handler or check mark. A caption
// of "-" makes a separator line.
TMenuItem* AddItem(TMenuItem* root, const std::u16string& caption, int32_t tag = 0)
{
    auto* item = new TMenuItem(root);
    item->Caption = caption;
    item->Tag = tag;
    root->Add(item);
    return item;
}

// The document language's date (or time) formats, each captioned with the
// moment in that format; the language's default is checked.
void AddDateTimeItems(TMenuItem* root, bool time)
{
    // Without a target document the user's default language decides the formats.
    TDoc* doc = GetCommandTargetDoc();
    const int32_t language = doc ? GetTypingLanguage(*doc) : UserDefaultLanguage();
    const TLangDateTimeFormatInfo& info = *FindOrAddDateTimeInfo(language);
    // Read once, so that all entries show the same moment even if the clock moves on while the
    // list is built.
    const TDateTime moment = Now();
    const auto now = [&](const std::u16string& picture) { return FormatDateTimeForLanguage(picture, moment, language); };
    for (const TDateTimeFormatEntry& e : DateTimeFormatList(info, time ? 2 : 1, true, now)) {
        // The tag carries the format number: format 3 gets 4263. The caption is escaped because a
        // menu would take an ampersand in it as the mark of an access key.
        TMenuItem* item = AddItem(root, EscapeAmpersands(now(e.Text)), cmFirstDateTimeFormat + e.Number);
        item->OnClick = ExecuteMenuItem;
        item->Checked = e.Number == (time ? info.DefTime : info.DefDate);
    }
}

// The clipboard history under the paste options: one item per entry, then
// the command that empties it.
void AddClipboardHistory(TMenuItem* root)
{
    TClipboardManager* clipboard = GetClipboardManager();
    // An empty history adds neither separators nor the clear command.
    if (!clipboard || clipboard->History().empty())
        return;
    AddItem(root, u"-");
    const auto& history = clipboard->History();
    // The handler keeps the position, not the entry, because the history can change before the
    // click. It fetches the manager and the document again and does nothing if the position no
    // longer exists.
    for (size_t i = 0; i < history.size(); ++i)
        AddItem(root, EscapeAmpersands(history[i]->Caption))->OnClick = [i](TObject*) {
            TClipboardManager* m = GetClipboardManager();
            TDoc* doc = GetCommandTargetDoc();
            if (m && doc && i < m->History().size())
                m->PasteHistoryItem(*doc, int(i));
        };
    AddItem(root, u"-");
    AddItem(root, u"Cl&ear Clipboard History", cmClearClipboardHistory)->OnClick = ExecuteMenuItem;
}

// The language history on top of the language menu; an entry gives the
// selection its language and moves it to the front of the history. A
// language that can be spell-checked shows the spelling picture.
void AddLanguageHistory(TMenuItem* root)
{
    TLangManager& languages = GetLangManager();
    TSpellcheckManager& spelling = GetSpellcheckManager();
    const int checkable = GetCommandImageIndex(cmSpellcheck);
    // Counts the insert position, so the languages keep the history's order above whatever the
    // menu already holds.
    int at = 0;
    for (int32_t id : languages.History) {
        auto* item = new TMenuItem(root);
        item->Caption = EscapeAmpersands(GetLanguageName(id));
        // Stored negated, and turned back by SetLanguageItem: language 1033 gets the tag -1033.
        item->Tag = -id;
        item->OnClick = SetLanguageItem;
        item->ImageIndex = spelling.HasSpellchecker(id) ? checkable : -1;
        root->Insert(at++, item);
    }
    // With languages inserted at 0 to at - 1, the separator belongs at index at; without any there
    // is nothing to separate.
    if (at > 0) {
        auto* line = new TMenuItem(root);
        line->Caption = u"-";
        root->Insert(at, line);
    }
}

} // namespace

// Applies the language as a pop-up menu command, then records it in the history and refreshes the
// interface. The sender must be a TMenuItem, as the cast is not checked; without a document
// nothing happens, and the history stays as it was.
void SetLanguageItem(TObject* sender)
{
    TDoc* doc = GetCommandTargetDoc();
    const int32_t language = -int32_t(static_cast<TMenuItem*>(sender)->Tag);
    if (!doc)
        return;
    // Just this one bit is remembered. Afterwards it is cleared and the old value put back, so
    // other flags that change during ApplyLanguage survive, and a bit that was already set stays
    // set.
    const uint32_t held = GetCommandManager()->StateFlags & csfFromPopupMenu;
    GetCommandManager()->StateFlags |= csfFromPopupMenu;
    ApplyLanguage(*doc, language);
    GetCommandManager()->StateFlags = (GetCommandManager()->StateFlags & ~uint32_t(csfFromPopupMenu)) | held;
    GetLangManager().AddToHistory(language);
    RefreshMainUI();
}

TToolbarManager* GetToolbarManager() { return g_manager; }
TToolbarServices& ToolbarServices() { return g_services; }

// May be called repeatedly: both InstallToolbars and the LoadToolbars slot do so, and the second
// call keeps the existing manager with its settings.
void CreateToolbarManager()
{
    if (!g_manager)
        g_manager = new TToolbarManager();
}

void FreeToolbarManager()
{
    delete g_manager;
    // Reset so that later lookups see no manager and CreateToolbarManager can make a new one.
    g_manager = nullptr;
}

// Style is set before SetDefaults for both sets, so the defaults can depend on it.
TToolbarManager::TToolbarManager()
{
    ToolBandSettings.Style = tsToolBands;
    ToolBandSettings.SetDefaults();
    ClassicSettings.Style = tsClassic;
    ClassicSettings.SetDefaults();
}

// Frees the two pop-ups made on first use; either may still be null. GenericMenu is left alone,
// since it belongs to the owner passed to CreateMenus.
TToolbarManager::~TToolbarManager()
{
    delete ColorPopup;
    delete GridPopup;
}


// These commands must keep their cases in ColorPopupCurrent and ApplyPopupColor, which treat other
// commands as having no colour.
bool IsColorPopupCommand(int32_t command)
{
    return command == cmHighlight || command == cmFontColor || command == cmUnderlineColor ||
           command == cmCellShading;
}

// The underline colour comes from the format brush while that tool is active, otherwise from the
// document. "Undefined" and negative tool colours become ColorAutomatic, so the pop-up starts on
// its special cell.
int32_t ColorPopupCurrent(int32_t command)
{
    const bool brush = GetCommandManager()->MouseToolMode == mtFormatBrush;
    switch (command) {
    case cmHighlight:
    case cmFontColor: {
        const int32_t c = ToolButtonColor(command);
        return c < 0 ? ColorAutomatic : c;
    }
    case cmUnderlineColor: {
        TDoc* doc = GetCommandTargetDoc();
        // The brush wins even when a document is open; with neither, the value is undefined and
        // ends as ColorAutomatic.
        const int32_t c = brush ? FormatBrush().CharFormat[cpUnderlineColor]
                          : doc ? doc->CurCharFormat[cpUnderlineColor]
                                : PropUndefined;
        return c == PropUndefined ? ColorAutomatic : c;
    }
    case cmCellShading: {
        TDoc* doc = GetCommandTargetDoc();
        return doc ? CommonCellShading(*doc) : ColorNone;
    }
    default: return ColorNone;
    }
}

// While the format brush is active, a text colour goes into the brush and the document is not
// touched; cell shading goes to its command either way. Paths that return early, for want of a
// document or options, skip the refresh at the end.
void TToolbarManager::ApplyPopupColor(int32_t command, int32_t color)
{
    const bool brush = GetCommandManager()->MouseToolMode == mtFormatBrush;
    TDoc* doc = GetCommandTargetDoc();
    switch (command) {
    case cmUnderlineColor:
        if (brush) {
            TCharFormat& f = FormatBrush().CharFormat;
            f[cpUnderlineColor] = color;
            // A colour has no effect without a line to draw, so a brush with no underline, or none
            // defined, gets a single one. Choosing the automatic colour does not add one.
            if (color != ColorAutomatic && (f[cpUnderline] == PropUndefined || f[cpUnderline] == ulNone))
                f[cpUnderline] = ulSingle;
            break;
        }
        if (!doc)
            return;
        {
            // Read before the colour command runs, since that command may change the current
            // format. A selection with mixed underlines does not count as plain and keeps the
            // styles it has.
            const bool plain = doc->CurCharFormat[cpUnderline] == ulNone;
            ExecuteCommandWithParam(cmSetUnderlineColor, &color);
            if (plain) {
                const int32_t single = ulSingle;
                ExecuteCommandWithParam(cmSetUnderline, &single);
            }
        }
        break;
    case cmCellShading: {
        const TCellShadingParam shading = color;
        ExecuteCommandWithParam(cmShadeCells, &shading);
        break;
    }
    case cmHighlight:
    case cmFontColor: {
        const bool highlight = command == cmHighlight;
        if (brush) {
            FormatBrush().CharFormat[highlight ? cpHighlight : cpColor] = color;
            break;
        }
        TGeneralOptions* g = LiveOptions().General;
        if (!g)
            return;
        (highlight ? g->HiliteCol : g->FontCol) = COLORREF(color);
        const uint8_t tool = highlight ? mtHighlight : mtFontColor;
        // The chosen colour is already stored as the tool's colour. If the tool is off, running
        // the command takes it from there; if it is on, the command is not run again, and the
        // colour goes to the selection when there is one.
        if (GetCommandManager()->MouseToolMode != tool)
            ExecuteCommand(command);
        else if (doc && HasSelection(*doc))
            ExecuteCommand(highlight ? cmApplyHighlight : cmApplyFontColor);
        break;
    }
    default: return;
    }
    RefreshMainUI();
}

std::u16string PaletteColorKeyText(int32_t command, int32_t color)
{
    // The hot key is looked up by the colour's decimal text: pure red, 0x0000FF, is searched as
    // "255".
    const uint32_t key = ParametricKey(command == cmFontColor ? 2 : 3, Format(u"%d", {color}));
    return key ? HotKeyToText(key) : std::u16string();
}

// Shows the pop-up and handles messages here until it closes, so the call returns with the choice
// applied. The command is copied at the start and the button is not used after the loop, because
// messages handled meanwhile may change the bars.
void TToolbarManager::DropColorPopup(TCommandBarButton* button)
{
    const int32_t command = button->Command;
    DropDownCommand = command;
    // One form serves the four colour commands, so every field that depends on the command is set
    // again at each opening.
    if (!ColorPopup)
        ColorPopup = new TColorPalForm(nullptr, nullptr);
    TColorPal* pal = ColorPopup->Pal;
    // The special cell has the same value for all commands but a different meaning: no colour for
    // highlight and shading, shown in the window colour, and automatic for text and underline,
    // shown in the window text colour.
    const bool none = command == cmHighlight || command == cmCellShading;
    pal->CommandId = command;
    pal->ShowSpecial1 = 1;
    pal->ShowSpecial2 = 0;
    pal->SpecialColors[0] = ColorAutomatic;
    pal->SpecialCaptions[0] = none ? u"(None)" : u"Auto";
    pal->SpecialDisplayColors[0] = int32_t(none ? clWindow : clWindowText);
    pal->CurrentColor = ColorPopupCurrent(command);
    pal->HotKeyTextOf = PaletteColorKeyText;
    bool chosen = false;
    // A flag is used instead of comparing colours, so picking the colour that was already current
    // still counts as a choice. Hiding the form is what ends the loop below.
    pal->OnChange = [&chosen, this](TObject*) {
        chosen = true;
        ColorPopup->Hide();
    };
    ColorPopup->DropDownAt(ScreenRectOf(*button));
    NoteDialogShown(*ColorPopup);
    // Ends when the form is hidden, by a choice or otherwise, or when the program is closing; in
    // the latter case the form may still be showing, hence the Hide after the loop.
    while (ColorPopup->Visible() && Application && !Application->Terminated())
        Application->HandleMessage();
    ColorPopup->Hide();
    // The handler refers to the local variable chosen, and the palette outlives this call, so it
    // must be removed before returning.
    pal->OnChange = nullptr;
    if (chosen)
        ApplyPopupColor(command, pal->CurrentColor);
    ReturnFocusToDocument();
}

// Returns a reference into the manager, not a copy, so changes made through it last. Ask again
// after the style may have changed, as the reference stays with the old style's set.
TToolbarSettings& TToolbarManager::GetActiveSettings() { return ToolbarsClassic() ? ClassicSettings : ToolBandSettings; }

void TToolbarManager::CreateMenus(TComponent* owner)
{
    // The first call decides the owner; later calls keep the existing menu.
    if (!GenericMenu)
        GenericMenu = new TPopupMenu(owner);
}

// All buttons share one menu, which is why DropDown empties and refills it at each opening.
TPopupMenu* TToolbarManager::MenuFor(int32_t) { return GenericMenu; }

void TToolbarManager::DropDown(TPopupMenu* menu, TCommandBarButton* button)
{
    if (button)
        PlayEventSound(400);
    DropDownCommand = button ? button->Command : 0;
    // DropDownCommand is set for any menu, but a menu other than the generic one keeps its own
    // items.
    if (menu != GenericMenu)
        return;
    menu->Items()->Clear();
    FillGenericMenu(menu, DropDownCommand);
    // A disabled entry stands in for missing content, so the menu still opens and says why it has
    // nothing to offer.
    if (menu->Items()->Count() == 0) {
        auto* item = new TMenuItem(menu);
        item->Caption = DropDownCommand == cmInsertFile ? u"(No history)" : u"(Empty)";
        item->Enabled = false;
        menu->Items()->Add(item);
    }
}

// Adds to the menu without emptying it, so the caller must clear it first, as DropDown does. The
// resource menu comes first; histories are then placed above or below it.
void FillGenericMenu(TPopupMenu* menu, int32_t command)
{
    TMenuItem* root = menu->Items();
    TOptionsHolder* options = GetOptionsHolder();
    // The formats are the whole menu here: returning now skips UpdateMenu, and the check marks
    // stay as AddDateTimeItems set them.
    if (command == cmInsertCurrentDate || command == cmInsertCurrentTime) {
        AddDateTimeItems(root, command == cmInsertCurrentTime);
        return;
    }
    // Insert File shows its menu only with a history to offer.
    const TFileList* files = command == cmInsertPicture ? (options ? options->InsertPics.get() : nullptr)
                             : command == cmInsertFile  ? (options ? options->InsertDocs.get() : nullptr)
                                                        : nullptr;
    // Leaves before the resource is loaded; the menu stays empty and DropDown puts "(No history)"
    // in it.
    if (command == cmInsertFile && (!files || files->Items.empty()))
        return;
    // The resource is looked up before it is loaded, so a missing one simply leaves its part of
    // the menu out.
    for (const TMenuSource& s : kMenuSources)
        if (s.Command == command && !zrv::platform::FindResourceData("_MENU", s.Resource).empty()) {
            LoadMenuResource(menu, s.Resource);
            BindMenu(menu);
            break;
        }
    FillMenuLists(menu);
    // Files go to the top in the order of the list: three files take indexes 0 to 2 and the
    // separator index 3.
    if (files && !files->Items.empty()) {
        int at = 0;
        for (const std::u16string& file : files->Items) {
            auto* item = new TMenuItem(menu);
            item->Caption = MenuPathCaption(file);
            // The handler holds its own copy of the path, so it does not depend on the file list
            // staying unchanged while the menu is open.
            item->OnClick = [file](TObject*) {
                if (TDoc* doc = GetCommandTargetDoc())
                    PasteServices.InsertFiles(*doc, {file});
            };
            root->Insert(at++, item);
        }
        auto* line = new TMenuItem(menu);
        line->Caption = u"-";
        root->Insert(at, line);
    }
    if (command == cmPaste)
        AddClipboardHistory(root);
    if (command == cmLanguage)
        AddLanguageHistory(root);
    // Comes last so that it sees the entries inserted above as well as those from the resource.
    UpdateMenu(menu);
}

// Accepts digits alone once blanks and percent signs are gone. A sign, a decimal point, empty text
// or zero is Invalid, while a readable number outside the limits is Range: "0" is invalid, "5" is
// out of range.
TComboReading ReadZoomText(const std::u16string& text)
{
    TComboReading r;
    const std::u16string s = WithoutBlanks(text, true);
    int32_t v = 0;
    bool digits = !s.empty();
    for (char16_t c : s) {
        // The test on the value comes before the next digit is added, so the number cannot
        // overflow. As a result "123456" is reported as out of range, but "1234567" as invalid.
        if (c < u'0' || c > u'9' || v > 100000) {
            digits = false;
            break;
        }
        v = v * 10 + (c - u'0');
    }
    if (!digits || v == 0) {
        r.Result = TComboReading::Invalid;
        return r;
    }
    if (v < 10 || v > 500) {
        r.Result = TComboReading::Range;
        r.Low = 10;
        r.High = 500;
        return r;
    }
    r.Value = v;
    return r;
}

// Reads the leading number and ignores what follows it, so "12pt" gives 24 half-points. Text that
// does not begin with a number, such as "abc", is Empty rather than Invalid, and ComboInput then
// changes nothing and shows no warning.
TComboReading ReadFontSizeText(const std::u16string& text, char16_t decimalSeparator)
{
    TComboReading r;
    const std::u16string s = WithoutBlanks(text, false);
    // Tenths of a point: the whole part, then at most one decimal.
    int64_t whole = 0;
    int tenth = 0;
    bool any = false, inFraction = false, tenthSeen = false;
    for (char16_t c : s) {
        if (c >= u'0' && c <= u'9') {
            any = true;
            if (!inFraction) {
                // Capped so that a long row of digits cannot overflow and still ends as a range
                // warning.
                whole = std::min<int64_t>(whole * 10 + (c - u'0'), 100000000);
            } else if (!tenthSeen) {
                // The first decimal counts and later ones are skipped without rounding: "10.59" is
                // read as 105 tenths.
                tenth = c - u'0';
                tenthSeen = true;
            }
        } else if (!inFraction && (c == decimalSeparator || c == u',' || c == u'.')) {
            // One separator is accepted; a second one ends the reading, so "1.2.3" is read as 1.2.
            inFraction = true;
        } else {
            break;
        }
    }
    if (!any) {
        r.Result = TComboReading::Empty;
        return r;
    }
    const int64_t tenths = whole * 10 + tenth;
    // Also catches a size that vanishes when cut to tenths, such as "0.04".
    if (tenths == 0) {
        r.Result = TComboReading::Invalid;
        return r;
    }
    // MulDiv rounding of tenths / 5.
    const int64_t half = (tenths * 2 + 5) / 10;
    // Checked after rounding to the nearest half-point: 10.3 gives 103 tenths, then 211 / 10 = 21,
    // which is 10.5 points. So 0.8 passes as 2 half-points, while 0.7 becomes 1 and is refused.
    // The limits reported are in points, the unit the user types.
    if (half < 2 || half > 2000) {
        r.Result = TComboReading::Range;
        r.Low = 1;
        r.High = 1000;
        return r;
    }
    r.Value = int32_t(half);
    return r;
}

void ShowComboWarning(const TComboReading& r)
{
    if (r.Result == TComboReading::Invalid)
        ShowWarningBox("The specified number is invalid.");
    else if (r.Result == TComboReading::Range)
        ShowWarningBox(zrv::platform::Utf16ToUtf8(
            Format(u"The number must be between %s and %s.",
                   {Format(u"%d", {r.Low}), Format(u"%d", {r.High})})));
}

// Turns the box's text or chosen entry into the parameter of its command. Focus goes back to the
// document even when there was nothing to apply, but a refused number returns early, after its
// warning, and leaves the focus alone.
void TToolbarManager::ComboInput(TCommandBarComboBox* combo)
{
    const std::u16string text = combo->Text();
    TDoc* doc = GetCommandTargetDoc();
    switch (combo->Command) {
    case cmSetZoom: {
        TZoomParam zoom;
        // A chosen entry is a named mode or a percentage as it would be typed.
        const int index = combo->ItemIndex();
        // The index is checked against the list; without a chosen entry the typed text is used.
        const std::u16string chosen = index >= 0 && index < combo->Count() ? combo->Items()[size_t(index)] : text;
        // Zero means the text names no zoom mode and must be read as a percentage.
        if (const int mode = ZoomModeOfItem(chosen)) {
            zoom.Mode = uint8_t(mode);
        } else {
            const TComboReading r = ReadZoomText(chosen);
            if (r.Result != TComboReading::Ok) {
                ShowComboWarning(r);
                return;
            }
            zoom.Percent = int16_t(r.Value);
        }
        ExecuteCommandWithParam(cmSetZoom, &zoom);
        break;
    }
    case cmSetStyle:
        // A list that changed under the open box may have chosen for the user.
        if (doc && !StyleListJustChanged())
            ExecuteCommandWithParam(cmSetStyle, &text);
        break;
    case cmSetOutlineLevel: {
        const int index = combo->ItemIndex();
        if (index >= 0) {
            // The first entry stands for level 9 and the others follow from 0: entry 1 gives level
            // 0, entry 9 gives level 8. An index of -1, with nothing chosen, is skipped above.
            const int32_t level = index == 0 ? 9 : index - 1;
            ExecuteCommandWithParam(cmSetOutlineLevel, &level);
        }
        break;
    }
    case cmSetFont:
        if (!text.empty())
            ExecuteCommandWithParam(cmSetFont, &text);
        break;
    case cmSetFontSize: {
        // An emptied size box means something to the format brush alone, which is sent an unset
        // value. Otherwise empty text falls through to the reading below and changes nothing.
        if (text.empty() && GetCommandManager()->MouseToolMode == mtFormatBrush) {
            const int32_t unset = int32_t(0x80000000u);
            ExecuteCommandWithParam(cmSetFontSize, &unset);
            break;
        }
        const TComboReading r = ReadFontSizeText(text, FormatSettings.DecimalSeparator);
        if (r.Result == TComboReading::Empty)
            break;
        if (r.Result != TComboReading::Ok) {
            ShowComboWarning(r);
            return;
        }
        ExecuteCommandWithParam(cmSetFontSize, &r.Value);
        break;
    }
    default: break;
    }
    ReturnFocusToDocument();
    RefreshMainUI();
}

// Enter counts as taken even if ComboInput refused the value. Esc gives the focus back without
// reading the text.
bool TToolbarManager::ComboKey(TCommandBarComboBox* combo, uint16_t key)
{
    if (key == 13) {
        ComboInput(combo);
        return true;
    }
    if (key == 27) {
        ReturnFocusToDocument();
        return true;
    }
    return false;
}

int ToolbarLayout()
{
    const TViewOptions* v = LiveOptions().View;
    // Toolbars[1] marks the classic style, which has just the one layout.
    if (!v || v->Toolbars[1])
        return 0;
    // A stored value outside the known layouts is brought to the nearest one: 7 becomes 2.
    return std::clamp<int>(v->Toolbars[2], 0, 2);
}

bool ToolbarsClassic()
{
    const TViewOptions* v = LiveOptions().View;
    // Without view options the answer is no, so GetActiveSettings falls back to ToolBandSettings.
    return v && v->Toolbars[1] != 0;
}

bool IsToolbarAutoHide()
{
    const TViewOptions* v = LiveOptions().View;
    // While the toolbars are being customised the band does not count as auto-hiding, whatever the
    // option says.
    if (!v || ToolbarCustomizing())
        return false;
    return v->Toolbars[0] == 2;
}
