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
#include "commands/ToolbarBand.h"
#include "document/Doc.h"
#include "foundation/MenuRes.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Sounds.h"
#include "platform/Format.h"
#include "platform/Resources.h"
#include "platform/Unicode.h"
#include "platform/vcl/Menus.h"
#include "resources/CommandIds.h"

namespace {

TToolbarManager* g_manager = nullptr;

// The resource menu that drops from each button (the lists that need
// documents or the clipboard are added around it).
struct TMenuSource {
    int32_t Command;
    const char* Resource;
};
constexpr TMenuSource kMenuSources[] = {
    {100, "NEW"},         {120, "OPEN"},           {200, "SAVEDOCAS"},     {300, "EMAIL"},
    {640, "SETTINGS"},    {850, "AUTOCORRECT"},    {1260, "FAVORITES"},    {3360, "PASTEOPTIONS"},
    {3485, "CLIPPYBANKCOLLECTSDATA"}, {3580, "SYMBOL"}, {3600, "INSPIC"}, {3620, "INSFILE"},
    {3740, "SELECT"},     {4040, "CASE"},          {8127, "SPLITSETTINGS"}, {9235, "SPACEBEFOREAFTER"},
    {12440, "LNGHIST"},   {15001, "PICLAYOUT"},    {15049, "REDUCEPICTUREQUALITY"}, {15640, "SECTBREAK"},
    {15670, "INSSECTBREAK"}, {15810, "FMTPALEDIT"}, {15940, "INSERTTABLEITEM"}, {15950, "TABLESELECT"},
    {16170, "CELLALIGN"}, {100000, "HELP"},        {101120, "WEB"},
};

TToolbarServices g_services;

void ReturnFocusToDocument() { g_services.FocusActiveDocument(); }

std::u16string WithoutBlanks(const std::u16string& text, bool dropPercent)
{
    std::u16string s;
    for (char16_t c : text)
        if (c != u' ' && c != u'\t' && c != 0xA0 && !(dropPercent && c == u'%'))
            s += c;
    return s;
}

} // namespace

TToolbarManager* GetToolbarManager() { return g_manager; }
TToolbarServices& ToolbarServices() { return g_services; }

void CreateToolbarManager()
{
    if (!g_manager)
        g_manager = new TToolbarManager();
}

void FreeToolbarManager()
{
    delete g_manager;
    g_manager = nullptr;
}

TToolbarManager::TToolbarManager()
{
    ToolBandSettings.Style = tsToolBands;
    ToolBandSettings.SetDefaults();
    ClassicSettings.Style = tsClassic;
    ClassicSettings.SetDefaults();
}

TToolbarManager::~TToolbarManager() = default;

TToolbarSettings& TToolbarManager::GetActiveSettings() { return ToolbarsClassic() ? ClassicSettings : ToolBandSettings; }

void TToolbarManager::CreateMenus(TComponent* owner)
{
    if (!GenericMenu)
        GenericMenu = new TPopupMenu(owner);
}

TPopupMenu* TToolbarManager::MenuFor(int32_t) { return GenericMenu; }

void TToolbarManager::DropDown(TPopupMenu* menu, TCommandBarButton* button)
{
    if (button)
        PlayEventSound(400);
    DropDownCommand = button ? button->Command : 0;
    if (menu != GenericMenu)
        return;
    menu->Items()->Clear();
    for (const TMenuSource& s : kMenuSources)
        if (s.Command == DropDownCommand && !zrv::platform::FindResourceData("_MENU", s.Resource).empty()) {
            LoadMenuResource(menu, s.Resource);
            BindMenu(menu);
            UpdateMenu(menu);
            break;
        }
    if (menu->Items()->Count() == 0) {
        auto* item = new TMenuItem(menu);
        item->Caption = DropDownCommand == cmInsertFile ? u"(No history)" : u"(Empty)";
        item->Enabled = false;
        menu->Items()->Add(item);
    }
}

TComboReading ReadZoomText(const std::u16string& text)
{
    TComboReading r;
    const std::u16string s = WithoutBlanks(text, true);
    int32_t v = 0;
    bool digits = !s.empty();
    for (char16_t c : s) {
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
                whole = std::min<int64_t>(whole * 10 + (c - u'0'), 100000000);
            } else if (!tenthSeen) {
                tenth = c - u'0';
                tenthSeen = true;
            }
        } else if (!inFraction && (c == decimalSeparator || c == u',' || c == u'.')) {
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
    if (tenths == 0) {
        r.Result = TComboReading::Invalid;
        return r;
    }
    // MulDiv rounding of tenths / 5.
    const int64_t half = (tenths * 2 + 5) / 10;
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

void TToolbarManager::ComboInput(TCommandBarComboBox* combo)
{
    const std::u16string text = combo->Text();
    TDoc* doc = GetCommandTargetDoc();
    switch (combo->Command) {
    case cmSetZoom: {
        TZoomParam zoom;
        const int index = combo->ItemIndex();
        static const int percents[] = {500, 250, 200, 150, 100, 75, 50, 25, 10};
        if (index >= 0 && index < 9) {
            zoom.Percent = int16_t(percents[index]);
        } else if (index >= 9) {
            zoom.Mode = uint8_t(index - 8);
        } else {
            const TComboReading r = ReadZoomText(text);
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
        if (doc && !text.empty())
            ExecuteCommandWithParam(cmSetStyle, &text);
        break;
    case cmSetOutlineLevel: {
        const int index = combo->ItemIndex();
        if (index >= 0) {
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
        if (text.empty() && MouseToolMode == mtFormatBrush) {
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
    if (!v || v->Toolbars[1])
        return 0;
    return std::clamp<int>(v->Toolbars[2], 0, 2);
}

bool ToolbarsClassic()
{
    const TViewOptions* v = LiveOptions().View;
    return v && v->Toolbars[1] != 0;
}

bool IsToolbarAutoHide()
{
    const TViewOptions* v = LiveOptions().View;
    if (!v || ToolbarCustomizing())
        return false;
    return v->Toolbars[0] == 2;
}
