/*
 * Keeps the layout that typing goes through, lists the session's layouts, and maps characters to
 * keys and back. Once StartKeyboardLayout has run, State() holds the layout and the input method's
 * localeChanged signal updates it; before that, unless a layout was activated, GetKeyboardLayout
 * asks the input method on each call. The list is built from XKB names by way of their languages,
 * and ActivateKeyboardLayout accepts only what the list holds. Both key functions read the same
 * tables, indexed by key position.
 */
#include "platform/Keyboard.h"

#include <unicode/uloc.h>

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QMetaObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/LocaleInfo.h"

namespace {

struct LayoutState {
    bool started = false;
    HKL current = 0;
    QMetaObject::Connection connection;
};

LayoutState& State()
{
    static LayoutState s;
    return s;
}

HKL LayoutOfInputMethod()
{
    if (!qGuiApp)
        return MakeLayoutHandle(GetUserDefaultLangID());
    const std::string name = QGuiApplication::inputMethod()->locale().name().toStdString();
    return zrv::platform::LayoutOfLocale(name.c_str());
}

}

HKL GetKeyboardLayout(DWORD)
{
    const LayoutState& s = State();
    return s.started ? s.current : LayoutOfInputMethod();
}

HKL zrv::platform::LayoutOfLocale(const char* locale)
{
    char canonical[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_canonicalize(locale ? locale : "", canonical, sizeof canonical, &status);
    const uint32_t lcid = U_SUCCESS(status) ? uloc_getLCID(canonical) : 0;
    // The low 16 bits of an LCID are the language id: de_DE gives 1031 (0x0407), so the handle is
    // 0x04070407. A language of 0, also after a failed conversion, becomes 1033.
    const WORD lang = WORD(lcid & 0xFFFF);
    return MakeLayoutHandle(lang ? lang : WORD(1033));
}

void zrv::platform::StartKeyboardLayout()
{
    LayoutState& s = State();
    s.current = LayoutOfInputMethod();
    s.started = true;
    // The connection is tested so that a second start without a stop does not connect the signal
    // twice.
    if (qGuiApp && !s.connection)
        s.connection = QObject::connect(QGuiApplication::inputMethod(), &QInputMethod::localeChanged,
                                        [] { State().current = LayoutOfInputMethod(); });
}

void zrv::platform::StopKeyboardLayout()
{
    LayoutState& s = State();
    if (s.connection)
        QObject::disconnect(s.connection);
    s = LayoutState();
}

// ---- the session's layouts and their keys --------------------------------------------------

namespace {

struct TXkbLanguage {
    const char* Name;
    WORD Language;
};
const TXkbLanguage kXkbLanguages[] = {
    {"us", 1033}, {"gb", 2057}, {"de", 1031}, {"fr", 1036}, {"ru", 1049}, {"es", 3082}, {"it", 1040},
    {"pl", 1045}, {"ua", 1058}, {"pt", 2070}, {"br", 1046}, {"nl", 1043}, {"se", 1053}, {"no", 1044},
    {"dk", 1030}, {"fi", 1035}, {"cz", 1029}, {"sk", 1051}, {"hu", 1038}, {"gr", 1032}, {"tr", 1055},
    {"il", 1037}, {"ara", 1025}, {"jp", 1041}, {"kr", 1042}, {"cn", 2052}, {"ch", 2055}, {"at", 3079},
    {"be", 2067}, {"ca", 4105}, {"by", 1059}, {"bg", 1026}, {"ro", 1048}, {"hr", 1050}, {"si", 1060},
    {"rs", 2074}, {"lt", 1063}, {"lv", 1062}, {"ee", 1061}, {"ie", 6153},
};

// The 47 character keys in US order, and what they type per layout
// (unshifted, then shifted; a space where the key types nothing).
const UINT kKeyOrder[47] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0xBD, 0xBB, 'Q', 'W', 'E', 'R',
                            'T', 'Y', 'U', 'I', 'O', 'P', 0xDB, 0xDD, 'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K',
                            'L', 0xBA, 0xDE, 0xC0, 0xDC, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', 0xBC, 0xBE, 0xBF};
// Character i of both strings belongs to kKeyOrder[i]. The lookups run over the 47 positions
// without looking for an end, so a new row needs exactly 47 characters in each string.
struct TKeyRows {
    WORD Language;
    const char16_t* Plain;
    const char16_t* Shifted;
};
const TKeyRows kKeyRows[] = {
    {1033, u"1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./", u"!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"~|ZXCVBNM<>?"},
    {1031, u"1234567890\u00DF\u00B4qwertzuiop\u00FC+asdfghjkl\u00F6\u00E4^#yxcvbnm,.-",
     u"!\"\u00A7$%&/()=?`QWERTZUIOP\u00DC*ASDFGHJKL\u00D6\u00C4\u00B0'YXCVBNM;:_"},
    {1036, u"&\u00E9\"'(-\u00E8_\u00E7\u00E0)=azertyuiop^$qsdfghjklm\u00F9\u00B2*wxcvbn,;:!",
     u"1234567890\u00B0+AZERTYUIOP\u00A8\u00A3QSDFGHJKLM% \u00B5WXCVBN?./\u00A7"},
    {1049,
     u"1234567890-=\u0439\u0446\u0443\u043A\u0435\u043D\u0433\u0448\u0449\u0437\u0445\u044A\u0444\u044B\u0432"
     u"\u0430\u043F\u0440\u043E\u043B\u0434\u0436\u044D\u0451\\\u044F\u0447\u0441\u043C\u0438\u0442\u044C"
     u"\u0431\u044E.",
     u"!\"\u2116;%:?*()_+\u0419\u0426\u0423\u041A\u0415\u041D\u0413\u0428\u0429\u0417\u0425\u042A\u0424\u042B"
     u"\u0412\u0410\u041F\u0420\u041E\u041B\u0414\u0416\u042D\u0401/\u042F\u0427\u0421\u041C\u0418\u0422"
     u"\u042C\u0411\u042E,"},
};

// nullptr for a layout without a known key map: its keys are not guessed.
const TKeyRows* RowsOf(HKL layout)
{
    // Only the language in the low word counts: Austrian German (3079) finds no rows although
    // German (1031) has them.
    for (const TKeyRows& r : kKeyRows)
        if (r.Language == LOWORD(layout))
            return &r;
    return nullptr;
}

struct TSessionLayouts {
    bool Injected = false;
    std::vector<std::string> Names;
};
TSessionLayouts& Session()
{
    static TSessionLayouts s;
    return s;
}

// XKBLAYOUT="us,de" of the system keyboard configuration.
std::string SystemKeyboardLayouts()
{
    FILE* f = std::fopen("/etc/default/keyboard", "r");
    if (!f)
        return {};
    char line[512];
    std::string found;
    while (std::fgets(line, sizeof line, f)) {
        std::string l(line);
        // rfind with position 0 matches only at the start of the line, so a line commented out
        // with # is passed over. The loop runs on after a match, so the last setting wins.
        if (l.rfind("XKBLAYOUT=", 0) != 0)
            continue;
        l = l.substr(10);
        l.erase(std::remove_if(l.begin(), l.end(), [](char c) { return c == '"' || c == '\n' || c == '\r'; }),
                l.end());
        found = l;
    }
    std::fclose(f);
    return found;
}

} // namespace

WORD zrv::platform::LanguageOfXkbLayout(const std::string& name)
{
    // A variant in brackets is dropped, so de(nodeadkeys) is looked up as de; without a bracket
    // find gives npos and the whole name stays.
    const std::string base = name.substr(0, name.find('('));
    for (const TXkbLanguage& x : kXkbLanguages)
        if (base == x.Name)
            return x.Language;
    return 0;
}

std::vector<std::string> zrv::platform::SessionXkbLayouts()
{
    if (Session().Injected)
        return Session().Names;
    std::string list;
    if (const char* env = std::getenv("XKB_DEFAULT_LAYOUT"); env && *env)
        list = env;
    else
        list = SystemKeyboardLayouts();
    std::vector<std::string> out;
    size_t start = 0;
    // Empty names are skipped: "us,,de" gives us and de. After a trailing comma start equals the
    // size, where substr still yields an empty string, and the loop ends.
    while (start <= list.size() && !list.empty()) {
        const size_t comma = list.find(',', start);
        const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!name.empty())
            out.push_back(name);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

void zrv::platform::SetSessionXkbLayouts(const std::vector<std::string>& names)
{
    Session().Injected = !names.empty();
    Session().Names = names;
}

HKL ActivateKeyboardLayout(HKL layout, UINT)
{
    // The first call asks for the count and the second fills the vector. The list falls back to
    // the current layout, so it has at least one entry.
    std::vector<HKL> listed(size_t(std::max(GetKeyboardLayoutList(0, nullptr), 0)));
    GetKeyboardLayoutList(int(listed.size()), listed.data());
    if (std::find(listed.begin(), listed.end(), layout) == listed.end())
        return 0;
    const HKL before = GetKeyboardLayout(0);
    LayoutState& s = State();
    // Together with started this makes GetKeyboardLayout return the new layout even if
    // StartKeyboardLayout has not run; once connected, the next localeChanged signal replaces it.
    s.current = layout;
    s.started = true;
    return before;
}

int GetKeyboardLayoutList(int count, HKL* list)
{
    std::vector<HKL> layouts;
    for (const std::string& name : zrv::platform::SessionXkbLayouts())
        if (const WORD lang = zrv::platform::LanguageOfXkbLayout(name)) {
            const HKL h = MakeLayoutHandle(lang);
            // Variants of one language share a handle, so us and us(intl) appear once, at the
            // place of the first.
            if (std::find(layouts.begin(), layouts.end(), h) == layouts.end())
                layouts.push_back(h);
        }
    if (layouts.empty())
        layouts.push_back(GetKeyboardLayout(0));
    if (count <= 0 || !list)
        return int(layouts.size());
    // A short buffer gets the first count handles, and the result is the number copied, not the
    // number available.
    const int n = std::min(count, int(layouts.size()));
    std::copy(layouts.begin(), layouts.begin() + n, list);
    return n;
}

int16_t VkKeyScanExW(char16_t c, HKL layout)
{
    if (c == u' ')
        return 0x20;
    const TKeyRows* rows = RowsOf(layout);
    if (!rows)
        return -1;
    // The lookup goes by key position. In German, z sits at index 17, the US Y key, and gives
    // 0x59; Z gives 0x159.
    for (int i = 0; i < 47; ++i) {
        if (rows->Plain[i] == c)
            return int16_t(kKeyOrder[i]);
        if (rows->Shifted[i] == c && c != u' ')
            return int16_t(kKeyOrder[i] | 0x100);
    }
    return -1;
}

char16_t KeyCharInLayout(UINT vk, const BYTE* keyState, HKL layout)
{
    // 0x10 is VK_SHIFT; a null keyState counts as unshifted.
    const bool shift = keyState && (keyState[0x10] & 0x80);
    if (vk == 0x20)
        return u' ';
    const TKeyRows* rows = RowsOf(layout);
    if (!rows)
        return 0;
    for (int i = 0; i < 47; ++i)
        if (kKeyOrder[i] == vk) {
            const char16_t c = shift ? rows->Shifted[i] : rows->Plain[i];
            // A space in the rows marks a key that types nothing, such as Shift with 0xC0 in the
            // French rows.
            return c == u' ' ? 0 : c;
        }
    return 0;
}
