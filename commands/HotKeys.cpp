#include "commands/HotKeys.h"

#include "commands/FileBandHooks.h"

#include "commands/Command.h"
#include "commands/CommandHooks.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/Help.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Settings.h"
#include "foundation/Utils.h"
#include "platform/HotKey.h"
#include "platform/Input.h"
#include "platform/Resources.h"
#include "platform/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "resources/CommandIds.h"

namespace {

constexpr uint8_t vkKey = 0x4B; // K

// Commands refused without the message.
bool RefusedSilently(int32_t id)
{
    for (int32_t s : {cmCloseActiveDocument, cmSaveDocument, cmSaveAllDocuments, cmUndo, cmRedo, cmBrowsePrevious,
                      cmBrowseNext})
        if (s == id)
            return true;
    return false;
}

uint32_t ReadU32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    if (at + 4 <= s.size())
        std::memcpy(&v, s.data() + at, 4);
    return v;
}

void AppendU32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// Walks the override records; f(id, keys) returns false to stop.
template <class F> void ForEachOverride(const std::string& buf, F f)
{
    size_t at = 0;
    while (at + 8 <= buf.size()) {
        const int32_t id = int32_t(ReadU32(buf, at));
        const uint32_t n = ReadU32(buf, at + 4);
        if (id == 0 && n == 0)
            return;
        if (n > (buf.size() - at - 8) / 4)
            return;
        std::vector<uint32_t> keys(n);
        for (uint32_t i = 0; i < n; ++i)
            keys[i] = ReadU32(buf, at + 8 + 4 * i);
        if (!f(id, keys, at))
            return;
        at += 8 + 4 * size_t(n);
    }
}

// The non-empty lines of a UTF-8 settings value, broken at CR or LF.
std::vector<std::u16string> NonEmptyLines(const std::string& text)
{
    std::vector<std::u16string> out;
    const std::u16string t = zrv::platform::Utf8ToUtf16(text);
    size_t start = 0;
    while (start < t.size()) {
        size_t end = t.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos)
            end = t.size();
        if (end > start)
            out.push_back(t.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string JoinLines(const std::vector<std::u16string>& lines)
{
    std::string out;
    for (const auto& l : lines)
        out += zrv::platform::Utf16ToUtf8(l) + "\r\n";
    return out;
}

// A signed decimal as settings write keys and colours; false when unreadable.
bool ParseInt(const std::u16string& s, int64_t& v)
{
    if (s.empty())
        return false;
    size_t i = 0;
    bool neg = false;
    if (s[0] == u'-' || s[0] == u'+') {
        neg = s[0] == u'-';
        i = 1;
    }
    if (i == s.size())
        return false;
    v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9' || v > 0xFFFFFFFFLL)
            return false;
        v = v * 10 + (s[i] - u'0');
    }
    if (neg)
        v = -v;
    return true;
}

bool ParseKey(const std::u16string& s, uint32_t& key)
{
    int64_t v;
    if (!ParseInt(s, v) || v < INT32_MIN || v > 0xFFFFFFFFLL)
        return false;
    key = uint32_t(v);
    return true;
}

std::u16string Decimal(int64_t v)
{
    std::u16string s;
    for (char c : std::to_string(v))
        s += char16_t(c);
    return s;
}

struct TKeyName {
    const char* Name;
    uint8_t Vk;
};
const TKeyName kKeyNames[] = {
    {"Enter", 0x0D}, {"Tab", 0x09}, {"Backspace", 0x08}, {"Space", 0x20}, {"Del", 0x2E}, {"Ins", 0x2D},
    {"Home", 0x24}, {"End", 0x23}, {"PgUp", 0x21}, {"PgDn", 0x22}, {"Left", 0x25}, {"Up", 0x26},
    {"Right", 0x27}, {"Down", 0x28}, {"Esc", 0x1B}, {"Clear", 0x0C}, {"-", 0xBD}, {"=", 0xBB},
    {"[", 0xDB}, {"]", 0xDD}, {",", 0xBC}, {".", 0xBE}, {";", 0xBA}, {"'", 0xDE}, {"/", 0xBF},
    {"`", 0xC0}, {"\\", 0xDC}, {"Num /", 0x6F}, {"Num *", 0x6A}, {"Num -", 0x6D}, {"Num +", 0x6B},
    {"Num .", 0x6E},
};

uint8_t KeyFromName(std::string_view n)
{
    if (n.size() == 1 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= '0' && n[0] <= '9')))
        return uint8_t(n[0]);
    if (n.size() >= 2 && n[0] == 'F' && n.size() <= 3 && std::all_of(n.begin() + 1, n.end(), ::isdigit)) {
        const int f = std::stoi(std::string(n.substr(1)));
        return f >= 1 && f <= 24 ? uint8_t(0x70 + f - 1) : 0;
    }
    if (n.size() == 5 && n.substr(0, 4) == "Num " && n[4] >= '0' && n[4] <= '9')
        return uint8_t(0x60 + n[4] - '0');
    if (n.size() > 2 && n.substr(0, 2) == "0x")
        return uint8_t(std::stoi(std::string(n.substr(2)), nullptr, 16));
    for (const auto& k : kKeyNames)
        if (n == k.Name)
            return k.Vk;
    return 0;
}

// One stroke: modifiers and a key name joined by "+" (a key named "+"... is not used).
uint32_t StrokeFromText(std::string_view t, uint8_t& mods)
{
    mods = 0;
    for (;;) {
        if (t.substr(0, 5) == "Ctrl+") {
            mods |= hkCtrl;
            t.remove_prefix(5);
        } else if (t.substr(0, 6) == "Shift+") {
            mods |= hkShift;
            t.remove_prefix(6);
        } else if (t.substr(0, 4) == "Alt+") {
            mods |= hkAlt;
            t.remove_prefix(4);
        } else {
            break;
        }
    }
    return KeyFromName(t);
}

} // namespace

THotKeyHooks& HotKeyHooks()
{
    static THotKeyHooks hooks;
    return hooks;
}

const int32_t SystemHotKeyCommands[1] = {845};

uint32_t HotKeyFromText(std::string_view text)
{
    const size_t comma = text.find(", ");
    uint8_t mods = 0, mods2 = 0;
    const uint32_t vk = StrokeFromText(text.substr(0, comma), mods);
    if (!vk)
        return 0;
    if (comma == std::string_view::npos)
        return MakeHotKey(mods, uint8_t(vk));
    const uint32_t second = StrokeFromText(text.substr(comma + 2), mods2);
    return second && !mods2 ? MakeHotKey(mods, uint8_t(vk), uint8_t(second)) : 0;
}

namespace {

// The punctuation keys read as the table writes them ("=" for 0xBB),
// whatever character the toolkit would give them; empty for a key without
// a name.
std::u16string StrokeText(uint8_t vk, TShiftState s)
{
    if (vk >= 0xBA && vk <= 0xDE) {
        for (const auto& k : kKeyNames)
            if (k.Vk == vk) {
                const std::u16string mods = ShortCutToText(ShortCutOf('A', s));
                return mods.substr(0, mods.size() - 1) + zrv::platform::Utf8ToUtf16(k.Name);
            }
    }
    return ShortCutToText(ShortCutOf(vk, s));
}

} // namespace

std::u16string HotKeyToText(uint32_t key)
{
    if (!key)
        return {};
    TShiftState s = 0;
    if (HotKeyModifiers(key) & hkShift)
        s |= ssShift;
    if (HotKeyModifiers(key) & hkAlt)
        s |= ssAlt;
    if (HotKeyModifiers(key) & hkCtrl)
        s |= ssCtrl;
    std::u16string t = StrokeText(HotKeyVk(key), s);
    if (t.empty() || !HotKeySecond(key))
        return t;
    const std::u16string second = StrokeText(HotKeySecond(key), 0);
    return second.empty() ? std::u16string() : t + u", " + second;
}

bool IsReservedHotKey(uint32_t key)
{
    const uint8_t m = HotKeyModifiers(key);
    const uint8_t vk = HotKeyVk(key);
    if (!(m & hkAlt) && !HotKeySecond(key) && (vk == 0x1B || (vk >= 33 && vk <= 40)))
        return true;
    const uint8_t k = HotKeySecond(key) ? HotKeySecond(key) : vk;
    return (m == hkAlt && (k == 0x73 || k == 0x20)) || (m == hkCtrl && (k == 0x73 || k == 0x75)) ||
           (m == hkShift && k == 0x79);
}

THotKeyManager::THotKeyManager() { Overrides.assign(4, '\0'); }

bool THotKeyManager::LoadDefaultTable(std::string_view text)
{
    std::vector<std::pair<int32_t, uint32_t>> rows;
    for (const std::string& line : SplitLines(text)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            return false;
        const uint32_t key = HotKeyFromText(std::string_view(line).substr(tab + 1));
        if (!key)
            return false;
        rows.emplace_back(std::stoi(line.substr(0, tab)), key);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    DefaultKeys.clear();
    DefaultIds.clear();
    for (const auto& [id, key] : rows) {
        DefaultIds.push_back(id);
        DefaultKeys.push_back(key);
    }
    return true;
}

void THotKeyManager::LoadSettings(const std::string& overrides, const std::string parametric[4],
                                  const std::string& symbols, const std::string& favSymbols)
{
    Overrides = overrides.size() >= 4 ? overrides : std::string(4, '\0');
    for (int i = 0; i < 4; ++i)
        Parametric[i] = NonEmptyLines(parametric[i]);
    Symbols = NonEmptyLines(symbols);
    FavSymbols = NonEmptyLines(favSymbols);
}

void THotKeyManager::SaveSettings(std::string& overrides, std::string parametric[4], std::string& symbols,
                                  std::string& favSymbols) const
{
    overrides = Overrides;
    for (int i = 0; i < 4; ++i)
        parametric[i] = JoinLines(Parametric[i]);
    symbols = JoinLines(Symbols);
    favSymbols = JoinLines(FavSymbols);
}

bool THotKeyManager::IsChordPrefix(uint32_t key)
{
    const uint8_t m = HotKeyModifiers(key);
    return HotKeyVk(key) == vkKey && !HotKeySecond(key) && (m == hkCtrl || m == (hkCtrl | hkShift) || m == (hkShift | hkAlt));
}

bool THotKeyManager::HandleKey(uint8_t modifiers, int32_t vk)
{
    if (vk == 16 || vk == 17 || vk == 18 || (GetKeyState(VK_RMENU) & 0x8000))
        return false;
    if (vk == VK_CLEAR && modifiers != hkAlt)
        vk = VK_NUMPAD0 + 5;
    if (vk <= 0 || vk > 255)
        return false;
    if (IsChordPrefix(PendingKey))
        PendingKey |= uint32_t(uint8_t(vk)) << 16;
    else
        PendingKey = MakeHotKey(modifiers, uint8_t(vk));
    const bool handled = Dispatch(PendingKey);
    if (!IsChordPrefix(PendingKey))
        PendingKey = 0;
    return handled;
}

bool THotKeyManager::Dispatch(uint32_t key)
{
    const THotKeyHooks& h = HotKeyHooks();
    bool handled = false;
    if (!key) {
        handled = false;
    } else if (key == MakeHotKey(0, 0x70) && HelpContext) {
        GetHelpManager()->ShowTopic(HelpContext);
        handled = true;
    } else if (HotKeyModifiers(key) == hkCtrl && !HotKeySecond(key) && HotKeyVk(key) >= '0' && HotKeyVk(key) <= '9' &&
               h.GoToFastNavMark(HotKeyVk(key) - '0')) {
        handled = true;
    } else {
        Dispatching = true;
        handled = DispatchFound(key) || DispatchOther(key);
        Dispatching = false;
    }
    h.HideBarHints();
    return handled;
}

bool THotKeyManager::DispatchFound(uint32_t key)
{
    const int32_t id = FindCommandOfKey(key);
    if (id < 0)
        return false;
    HandledAsHotKey = true;
    const THotKeyHooks& h = HotKeyHooks();
    if (h.IsCommandEnabled(id)) {
        if (id != 0)
            h.ExecuteCommand(id);
    } else if (!RefusedSilently(id)) {
        const std::u16string reason = h.UnavailableReason(id);
        const std::u16string name = h.CommandName(id);
        const std::string r = zrv::platform::Utf16ToUtf8(reason);
        if (name.empty())
            ShowOptionalMessageFmtW("This command is currently unavailable because " + r + ".", u"", mkInformation,
                                    43);
        else
            ShowOptionalMessageFmtW("The \"%s\" command is currently unavailable because " + r + ".", name,
                                    mkInformation, 43);
    }
    return true;
}

bool THotKeyManager::DispatchOther(uint32_t key)
{
    const THotKeyHooks& h = HotKeyHooks();
    if (!h.HasActiveDocument() || !h.ActiveDocumentFocused())
        return false;
    h.NoteUserActivity();
    if (h.ApplyStyleHotKey(key)) {
        HandledAsHotKey = true;
        return true;
    }
    for (int i = int(Symbols.size()) - 1; i >= 0; --i) {
        const std::vector<std::u16string> f = SplitAt(Symbols[size_t(i)], u"\t");
        int64_t code = 0;
        uint32_t k = 0;
        // A lone surrogate would enter the text as a broken character.
        if (f.size() != 3 || f[0].empty() || !ParseInt(f[1], code) || code < 32 || code > 65535 ||
            (code >= 0xD800 && code <= 0xDFFF) || !ParseKey(f[2], k)) {
            Symbols.erase(Symbols.begin() + i);
            StoreInOptions();
            continue;
        }
        if (k == key) {
            HandledAsHotKey = true;
            h.InsertSymbol(f[0], char16_t(code));
            return true;
        }
    }
    for (int kind = 0; kind < 4; ++kind) {
        for (int i = int(Parametric[kind].size()) - 1; i >= 0; --i) {
            const std::vector<std::u16string> f = SplitAt(Parametric[kind][size_t(i)], u"\t");
            uint32_t k = 0;
            if (f.size() != 2 || !ParseKey(f[1], k) || k != key)
                continue;
            int64_t v = 0;
            const bool number = ParseInt(f[0], v);
            if (kind == 0)
                h.ExecuteWithParameter(cmSetFont, f[0], 0);
            else if (kind == 1 && number)
                h.ExecuteWithParameter(cmSetFontSize, u"", int32_t(v));
            else if (kind >= 2 && number)
                h.SetCurrentColor(kind, int32_t(v));
            HandledAsHotKey = true;
            return true;
        }
    }
    if (h.ApplyPaletteHotKey(key)) {
        HandledAsHotKey = true;
        return true;
    }
    // A completed chord is consumed even when it means nothing.
    return HotKeySecond(key) != 0;
}

int32_t THotKeyManager::FindCommandOfKey(uint32_t key) const
{
    int32_t found = -1;
    ForEachOverride(Overrides, [&](int32_t id, const std::vector<uint32_t>& keys, size_t) {
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
            found = id;
            return false;
        }
        return true;
    });
    if (found >= 0)
        return found;
    for (size_t i = 0; i < DefaultKeys.size(); ++i)
        if (DefaultKeys[i] == key) {
            const std::vector<uint32_t> keys = GetKeysOfCommand(DefaultIds[i]);
            return std::find(keys.begin(), keys.end(), key) != keys.end() ? DefaultIds[i] : -1;
        }
    return -1;
}

std::vector<uint32_t> THotKeyManager::GetKeysOfCommand(int32_t id) const
{
    std::vector<uint32_t> out;
    bool has = false;
    ForEachOverride(Overrides, [&](int32_t rid, const std::vector<uint32_t>& keys, size_t) {
        if (rid != id)
            return true;
        out = keys;
        has = true;
        return false;
    });
    return has ? out : GetDefaultKeys(id);
}

std::vector<uint32_t> THotKeyManager::GetDefaultKeys(int32_t id) const
{
    std::vector<uint32_t> out;
    auto it = std::lower_bound(DefaultIds.begin(), DefaultIds.end(), id);
    for (; it != DefaultIds.end() && *it == id; ++it)
        out.push_back(DefaultKeys[size_t(it - DefaultIds.begin())]);
    return out;
}

intptr_t THotKeyManager::KeyDown(int32_t vk, uint8_t modifiers)
{
    const THotKeyHooks& h = HotKeyHooks();
    h.AddEntropy(uint8_t(vk));
    if (vk == VK_ESCAPE && h.FullScreen()) {
        h.ExecuteCommand(cmFullScreen);
        return 1;
    }
    return HandleKey(modifiers, vk) ? 1 : 0;
}

intptr_t THotKeyManager::SysKeyDown(int32_t vk, uint8_t modifiers)
{
    const THotKeyHooks& h = HotKeyHooks();
    h.AddEntropy(uint8_t(vk));
    HandledAsHotKey = false;
    const bool alt = (modifiers & hkAlt) && !(modifiers & hkShift);
    const bool numLock = GetKeyState(VK_NUMLOCK) & 1;
    if (alt) {
        if (!numLock && (vk == VK_CLEAR || (vk >= 33 && vk <= 40) || vk == VK_INSERT))
            AltKeypadKey = true;
        else if (numLock && vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
            AltKeypadKey = true;
    }
    const bool active = h.HasActiveDocument();
    if (modifiers == hkAlt && vk == 'X' && active) {
        if (FindCommandOfKey(MakeHotKey(hkAlt, 'X')) < 0) {
            ProducedChar = true;
            h.InsertCharCode("X");
            return 1;
        }
        return HandleKey(modifiers, vk) ? 1 : 0;
    }
    if (alt && numLock && vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9 && active) {
        if (!AltTyping) {
            AltTyping = true;
            AltDigits.clear();
        }
        if (AltDigits.size() < 16)
            AltDigits += char('0' + vk - VK_NUMPAD0);
        return 1;
    }
    AltTyping = false;
    if (vk == 16 || vk == 17 || vk == 18)
        return 0;
    return HandleKey(modifiers, vk) ? 1 : 0;
}

intptr_t THotKeyManager::SysKeyUp(int32_t vk)
{
    // No character message follows an Alt code here, so nothing is left to skip.
    if (vk == VK_MENU)
        AltKeypadKey = false;
    if (!AltTyping)
        return 0;
    if (vk != VK_MENU)
        return 1;
    AltTyping = false;
    const std::string digits = AltDigits;
    AltDigits.clear();
    HotKeyHooks().InsertCharCode(digits);
    return 1;
}

intptr_t THotKeyManager::SysChar(char16_t c, uint8_t modifiers)
{
    if (HandledAsHotKey)
        return 0;
    int32_t vk = c;
    if (c >= u'a' && c <= u'z')
        vk = c - u'a' + 'A';
    else if (c >= 97)
        return 0;
    return HandleKey(modifiers, vk) ? 1 : 0;
}

std::u16string THotKeyManager::KeyText(int32_t command) const
{
    // A key without a name on this keyboard (Alt+0x3D) gives way to the next.
    for (uint32_t key : GetKeysOfCommand(command))
        if (std::u16string text = HotKeyToText(key); !text.empty())
            return text;
    return {};
}

std::u16string THotKeyManager::CaptionWithHotKey(int32_t command, const std::u16string& caption) const
{
    const std::u16string key = KeyText(command);
    return key.empty() ? caption : caption + u"\t" + key;
}

void THotKeyManager::AddKeyToCommand(int32_t id, uint32_t key)
{
    std::vector<uint32_t> keys = GetKeysOfCommand(id);
    keys.push_back(key);
    SetCommandKeys(id, keys);
}

void THotKeyManager::RemoveKeyFromCommand(int32_t id, uint32_t key)
{
    std::vector<uint32_t> keys = GetKeysOfCommand(id);
    keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
    SetCommandKeys(id, keys);
}

void THotKeyManager::SetCommandKeys(int32_t id, const std::vector<uint32_t>& keys)
{
    DeleteOverride(id);
    std::string rec;
    AppendU32(rec, uint32_t(id));
    AppendU32(rec, uint32_t(keys.size()));
    for (uint32_t k : keys)
        AppendU32(rec, k);
    Overrides.insert(0, rec);
    StoreInOptions();
}

void THotKeyManager::DeleteOverride(int32_t id)
{
    size_t at = std::string::npos, len = 0;
    ForEachOverride(Overrides, [&](int32_t rid, const std::vector<uint32_t>& keys, size_t pos) {
        if (rid != id)
            return true;
        at = pos;
        len = 8 + 4 * keys.size();
        return false;
    });
    if (at != std::string::npos) {
        Overrides.erase(at, len);
        StoreInOptions();
    }
}

void THotKeyManager::StoreInOptions() const
{
    if (TOptionsHolder* o = GetOptionsHolder())
        SaveSettings(o->HotKeyOverridesEx, o->ComplexCmdHotKeys, o->SymbolHotKeys, o->FavSymbols);
}

uint32_t THotKeyManager::FindParametricEntry(int kind, const std::u16string& value, int32_t& line) const
{
    line = -1;
    if (kind < 0 || kind > 3)
        return 0;
    int64_t wanted = 0;
    const bool number = ParseInt(value, wanted);
    for (size_t i = 0; i < Parametric[kind].size(); ++i) {
        const std::vector<std::u16string> f = SplitAt(Parametric[kind][i], u"\t");
        uint32_t k = 0;
        if (f.size() != 2 || !ParseKey(f[1], k))
            continue;
        int64_t v = 0;
        const bool same = kind == 0 ? f[0] == value : (number && ParseInt(f[0], v) && v == wanted);
        if (same) {
            line = int32_t(i);
            return k;
        }
    }
    return 0;
}

int32_t THotKeyManager::FindParametricByKey(uint32_t key, int& kind, std::u16string& value) const
{
    for (int k = 0; k < 4; ++k)
        for (size_t i = 0; i < Parametric[k].size(); ++i) {
            const std::vector<std::u16string> f = SplitAt(Parametric[k][i], u"\t");
            uint32_t fk = 0;
            if (f.size() == 2 && ParseKey(f[1], fk) && fk == key) {
                kind = k;
                value = f[0];
                return int32_t(i);
            }
        }
    return -1;
}

void THotKeyManager::AddParametricEntry(int kind, const std::u16string& value, uint32_t key)
{
    if (kind < 0 || kind > 3)
        return;
    Parametric[kind].push_back(value + u"\t" + Decimal(int32_t(key)));
    StoreInOptions();
}

uint32_t THotKeyManager::FindSymbolEntry(const std::u16string& font, char16_t code) const
{
    for (const auto& line : Symbols) {
        const std::vector<std::u16string> f = SplitAt(line, u"\t");
        int64_t c = 0;
        uint32_t k = 0;
        if (f.size() == 3 && f[0] == font && ParseInt(f[1], c) && c == code && ParseKey(f[2], k))
            return k;
    }
    return 0;
}

int32_t THotKeyManager::FindSymbolByKey(uint32_t key, char16_t& code, std::u16string& font) const
{
    for (size_t i = 0; i < Symbols.size(); ++i) {
        const std::vector<std::u16string> f = SplitAt(Symbols[i], u"\t");
        int64_t c = 0;
        uint32_t k = 0;
        if (f.size() == 3 && ParseInt(f[1], c) && ParseKey(f[2], k) && k == key) {
            code = char16_t(c);
            font = f[0];
            return int32_t(i);
        }
    }
    return -1;
}

void THotKeyManager::CollectFreeKeys(std::vector<uint32_t>& list, bool withChords) const
{
    auto used = [&](uint32_t k) {
        int kind;
        std::u16string v;
        char16_t c;
        return IsReservedHotKey(k) || FindCommandOfKey(k) >= 0 || FindParametricByKey(k, kind, v) >= 0 ||
               FindSymbolByKey(k, c, v) >= 0 || HotKeyHooks().PaletteUsesKey(k);
    };
    auto consider = [&](uint32_t k) {
        if (!used(k))
            list.push_back(k);
    };
    const uint8_t sets[] = {0, hkCtrl, hkShift, hkCtrl | hkShift, hkCtrl | hkAlt, hkShift | hkAlt,
                            hkCtrl | hkShift | hkAlt};
    for (uint8_t m : sets) {
        if (m == hkCtrl || m == (hkCtrl | hkShift) || m == (hkShift | hkAlt) || m == (hkCtrl | hkShift | hkAlt))
            for (uint8_t c = 'A'; c <= 'Z'; ++c)
                consider(MakeHotKey(m, c));
        if (m == hkCtrl)
            for (uint8_t c = '0'; c <= '9'; ++c)
                consider(MakeHotKey(m, c));
        for (uint8_t f = 0x70; f <= 0x7B; ++f)
            consider(MakeHotKey(m, f));
    }
    if (!withChords)
        return;
    for (uint8_t m : {hkCtrl, uint8_t(hkCtrl | hkShift), uint8_t(hkShift | hkAlt)}) {
        for (uint8_t c = 'A'; c <= 'Z'; ++c)
            consider(MakeHotKey(m, vkKey, c));
        for (uint8_t c = '0'; c <= '9'; ++c)
            consider(MakeHotKey(m, vkKey, c));
        for (uint8_t f = 0x70; f <= 0x7B; ++f)
            consider(MakeHotKey(m, vkKey, f));
    }
}

namespace {

// System-wide keys belong to the main window, which runs their commands.
HWND HotKeyWindow()
{
    TCustomForm* main = GetMainForm();
    return main && main->HandleAllocated() ? main->Handle() : nullptr;
}

UINT SystemModifiers(uint32_t key)
{
    const uint8_t m = HotKeyModifiers(key);
    return ((m & hkAlt) ? MOD_ALT : 0) | ((m & hkCtrl) ? MOD_CONTROL : 0) | ((m & hkShift) ? MOD_SHIFT : 0);
}

}

void THotKeyManager::RegisterGlobalHotKeys(const int32_t* ids, int lastIndex)
{
    UnregisterGlobalHotKeys();
    const HWND window = HotKeyWindow();
    for (int i = 0; i <= lastIndex; ++i) {
        const std::vector<uint32_t> keys = GetKeysOfCommand(ids[i]);
        if (keys.empty())
            continue;
        if (window)
            RegisterHotKey(window, ids[i], SystemModifiers(keys.front()), HotKeyVk(keys.front()));
        RegisteredIds.push_back(ids[i]);
    }
}

void THotKeyManager::UnregisterGlobalHotKeys()
{
    if (const HWND window = HotKeyWindow())
        for (int32_t id : RegisteredIds)
            UnregisterHotKey(window, id);
    RegisteredIds.clear();
}

void THotKeyManager::RegisterEscapeHotKey()
{
    if (EscapeRegistered)
        return;
    EscapeRegistered = true;
    if (const HWND window = HotKeyWindow())
        RegisterHotKey(window, EscapeHotKeyId, 0, VK_ESCAPE);
}

void THotKeyManager::UnregisterEscapeHotKey()
{
    if (!EscapeRegistered)
        return;
    EscapeRegistered = false;
    if (const HWND window = HotKeyWindow())
        UnregisterHotKey(window, EscapeHotKeyId);
}

THotKeyManager* GetHotKeyManager() { return GetCommandManager()->HotKeys.get(); }

THotKeyManager* CreateHotKeyManager()
{
    std::unique_ptr<THotKeyManager>& keys = GetCommandManager()->HotKeys;
    keys = std::make_unique<THotKeyManager>();
    const auto data = zrv::platform::FindResourceData("HOTKEYTABLE", "HOTKEYTABLE");
    keys->LoadDefaultTable(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return keys.get();
}

void FreeHotKeyManager() { GetCommandManager()->HotKeys.reset(); }

void InstallHotKeys()
{
    if (!GetHotKeyManager())
        CreateHotKeyManager();
    THotKeyHooks& h = HotKeyHooks();
    h.ExecuteCommand = [](int32_t id) { ExecuteCommand(id); };
    h.IsCommandEnabled = IsCommandEnabled;
    h.CommandName = [](int32_t id) {
        return GetCommandManager() ? GetCommandManager()->GetCommandName(id) : std::u16string();
    };
    h.UnavailableReason = [](int32_t) { return GetUnavailableReasonText(); };
    FileBandHooks().RunningFromHotKey = [] {
        const THotKeyManager* m = GetHotKeyManager();
        return m && m->Dispatching;
    };
    CommandHooks().HotKeyText = [](int32_t id) {
        THotKeyManager* m = GetHotKeyManager();
        return m ? m->KeyText(id) : std::u16string();
    };
    ProgramHooks().LoadHotKeys = [] {
        THotKeyManager* m = GetHotKeyManager() ? GetHotKeyManager() : CreateHotKeyManager();
        if (TOptionsHolder* o = GetOptionsHolder()) {
            // The start-up reads the keys before the other options.
            // The favourite symbols are kept by the manager too and come with
            // the keys, so that storing them never writes back an empty list.
            if (TSettingsStorage* s = o->GetStorage())
                o->LoadHotKeys(s);
            m->LoadSettings(o->HotKeyOverridesEx, o->ComplexCmdHotKeys, o->SymbolHotKeys, o->FavSymbols);
        }
    };
    ProgramHooks().RegisterSystemHotKeys = [] {
        if (THotKeyManager* m = GetHotKeyManager())
            m->RegisterGlobalHotKeys(SystemHotKeyCommands, 0);
    };
    ProgramHooks().UnregisterSystemHotKeys = [] {
        if (THotKeyManager* m = GetHotKeyManager())
            m->UnregisterGlobalHotKeys();
    };
}
