/*
 * Loads the program's settings from an INI file, the registry or an empty store and writes them
 * back as an INI file. GetStorage picks the source once; LoadAll then fixes the settings version,
 * which chooses section and key names, before it fills the option records and hands values to
 * other units. The records in g_options are shared through LiveOptions and outlive the single
 * TOptionsHolder. Saving leaves out many values that equal their default, so a default in a Load
 * method and in its Save counterpart must stay the same. State owned elsewhere comes through
 * OptionsHooks.
 */
#include "foundation/Options.h"

#include "foundation/ColorModes.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Fonts.h"
#include "foundation/Units.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <unistd.h>
#include <zlib.h>

#include "platform/Inflate.h"

#include "foundation/EntryPoints.h"
#include "foundation/Colors.h"
#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "foundation/RtfLine.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "foundation/Utils.h"
#include "platform/HexDigits.h"
#include "platform/Launch.h"
#include "platform/Registry.h"
#include "platform/SysMetrics.h"
#include "platform/WinTypes.h"
#include "platform/Unicode.h"
#include "platform/vcl/Menus.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// The live option records, and the set of them handed out.
struct TLiveOptionRecords {
    TGeneralOptions General;
    TDefDocTemplates Templates;
    TNewDocOptions NewDoc;
    TViewOptions View;
    TEditOptions Edit;
    TLoadSaveOptions LoadSave;
    // Points into this same object, so a copy of the struct would still refer to the records of
    // the original.
    TGlobalDynamicOptions Set{&General, &Templates, &NewDoc, &View, &Edit, &LoadSave};
};

TLiveOptionRecords g_options;
// Null until GetOptionsHolder creates the object and again after FreeOptionsHolder. The option
// records above are separate and keep their values in between.
TOptionsHolder* g_holder = nullptr;

// Put before section names when the settings come from the registry, and also for an INI file
// whose sections carry full registry paths.
const char* const kRegistryPrefix = "\\Software\\Scrivora Word Processor\\";
const int32_t kMinInt = INT32_MIN, kMaxInt = INT32_MAX;

// Used when no valid size list is stored. SaveGeneral compares with it and writes nothing when the
// lists are equal, so a change here also reaches users who never edited their sizes.
const std::vector<int32_t>& BuiltInFontSizes()
{
    static const std::vector<int32_t> sizes = {16, 18, 20, 22, 24, 28, 32, 36, 40, 44, 48, 52, 56, 72, 96, 144};
    return sizes;
}


// Default for the extension list, with "||" between entries. An unchanged list is not saved, so a
// new default takes effect for those users at the next load.
const char* const kFileExts =
    "avi||bmp||cod||css||dat||dll||doc||docx||emf||exe||gif||htm||html||ini||jpeg||jpg||js||lnk||log||mp3||"
    "mpeg||mpg||pdf||php||png||rtf||tmp||txt||wav||wmf||wmv||wri||xls||xml||zip";

// The position is the index into the Templates array and must agree with tplTXT. The text becomes
// part of a key, such as "Template_RTF", so renaming an entry loses the stored value.
const char* const kTemplateFormats[5] = {"RTF", "DOC", "DOCX", "COD", "TXT"};

} // namespace

// Leaves Monitors empty. FromPlatform tells LoadMainWnd to ask the system about monitors instead
// of using the list.
TScreenInfo PlatformScreen()
{
    TScreenInfo s;
    s.Width = GetSystemMetrics(SM_CXSCREEN);
    s.Height = GetSystemMetrics(SM_CYSCREEN);
    s.Dpi = zrv::platform::ScreenDpi();
    s.FromPlatform = true;
    return s;
}

namespace {

// Replaces missing or non-positive measurements, because callers divide by the height and the
// resolution and use the width and height as upper limits.
TScreenInfo ScreenInfo()
{
    TScreenInfo s = OptionsHooks().Screen();
    if (s.Width <= 0)
        s.Width = 1024;
    if (s.Height <= 0)
        s.Height = 768;
    if (s.Dpi <= 0)
        s.Dpi = 96;
    if (s.Monitors.empty())
        s.Monitors.push_back({0, 0, s.Width, s.Height});
    return s;
}

bool SwitchGiven(int index)
{
    return OptionsHooks().HasSwitch(index);
}

std::u16string SwitchGivenValue(int index)
{
    return OptionsHooks().SwitchValue(index);
}

// Reads one to four small values packed under one name; bytes beyond n are passed as null. Mind
// the order: this helper takes default, minimum, maximum, while ReadPacked takes default, maximum,
// minimum.
void ReadBytes(TSettingsStorage* s, const char* name, uint8_t* out, int n, uint32_t def, uint32_t min, uint32_t max)
{
    s->ReadPacked(name, &out[0], def, max, min, n > 1 ? &out[1] : nullptr, n > 2 ? &out[2] : nullptr,
                  n > 3 ? &out[3] : nullptr);
}

// Counterpart of ReadBytes. A byte beyond n is passed as -1, which no real byte can equal. The
// default must be the one given to ReadBytes for the same name.
void WriteBytes(TSettingsStorage* s, const char* name, const uint8_t* b, int n, uint32_t def)
{
    s->WritePacked(name, b[0], def, n > 1 ? b[1] : -1, n > 2 ? b[2] : -1, n > 3 ? b[3] : -1);
}

std::u16string SystemUserName()
{
    return OptionsHooks().UserName();
}

// The local date in the numbering of WritingDayNumber. The additions are needed because struct tm
// counts years from 1900 and months from 0.
int32_t Today()
{
    time_t t = time(nullptr);
    struct tm lt;
    localtime_r(&t, &lt);
    return WritingDayNumber(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
}

std::string Deflate(const std::string& raw)
{
    return zrv::platform::DeflateAll(raw, Z_BEST_COMPRESSION);
}

// Inflates a zlib stream; false for damaged data or more than 64 MiB.
bool Inflate(const std::string& packed, std::string& out)
{
    // The output is overwritten even when the result is false, so a caller must test the result
    // before using it.
    std::vector<uint8_t> bytes;
    const bool whole = zrv::platform::InflateAll(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), bytes,
                                                 64u << 20) == zrv::platform::TInflated::Whole;
    out.assign(bytes.begin(), bytes.end());
    return whole;
}

// Codes 14 to 31 serve as prefix marks in coded paths, so a path that holds such a character
// itself could not be read back correctly.
bool HasControlChar(std::u16string_view s)
{
    return std::any_of(s.begin(), s.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

// One entry's path, front-coded against the previous stored path; false
// when the entry cannot be stored (control characters, or too long).
bool AppendCodedPath(std::string& raw, const std::u16string& path, std::u16string& previous)
{
    // The result is a length byte and then UTF-8 text. When the path shares its start with the
    // previous one, a mark character replaces that start. With "/home/a/x.rtf" before
    // "/home/a/y.rtf", 8 characters are shared, so the text is character 21 (8 + 13) and "y.rtf".
    std::u16string stored = EncodeStoredPath(path);
    if (stored.empty() || HasControlChar(stored))
        return false;
    size_t common = 0;
    // The limit of 18 keeps the mark at 31 or below (18 + 13), still inside the control
    // characters. Longer shared starts are simply cut at 18.
    while (common < stored.size() && common < previous.size() && common < 18 && stored[common] == previous[common])
        ++common;
    std::u16string coded = stored;
    // Replacing a single shared character by a mark would save nothing, so coding starts at two.
    if (common >= 2)
        coded = std::u16string(1, char16_t(common + 13)) + stored.substr(common);
    std::string utf8 = Utf16ToUtf8(coded);
    // The length has to fit the one byte in front of the text. The check counts UTF-8 bytes, not
    // characters, so accented names reach the limit sooner.
    if (utf8.size() > 255)
        return false;
    raw += char(uint8_t(utf8.size()));
    raw += utf8;
    // The full stored form is kept, not the coded one, since the next entry is compared with whole
    // paths. It changes only on success because the reader never sees a rejected entry.
    previous = stored;
    return true;
}

// Reverses AppendCodedPath and moves pos behind the entry. Entries must be read in the order
// written with the same previous string. False means cut-off data, a prefix longer than the
// previous path, or an empty path; pos may have moved by then.
bool ReadCodedPath(const std::string& raw, size_t& pos, std::u16string& previous, std::u16string& path)
{
    if (pos >= raw.size())
        return false;
    size_t n = uint8_t(raw[pos++]);
    if (pos + n > raw.size())
        return false;
    std::u16string coded = Utf8ToUtf16(raw.substr(pos, n));
    pos += n;
    std::u16string stored = coded;
    // A mark of 21 means 21 - 13 = 8 characters taken from the previous path, followed by the rest
    // of this text. A first character outside 14 to 31 means the path is stored whole.
    if (!coded.empty() && coded[0] >= 14 && coded[0] <= 31) {
        size_t prefix = size_t(coded[0] - 13);
        if (prefix > previous.size())
            return false;
        stored = previous.substr(0, prefix) + coded.substr(1);
    }
    if (stored.empty())
        return false;
    // The prefix rule works on stored forms, so previous must be set before decoding and must not
    // receive the decoded path.
    previous = stored;
    path = DecodeStoredPath(stored);
    return true;
}

// Reads four bytes, lowest first, without a bounds check: the caller must make sure that pos + 4
// does not pass the end. The uint8_t casts stop a byte above 127 from being sign-extended into the
// higher bits.
uint32_t GetU32(const std::string& s, size_t pos)
{
    return uint32_t(uint8_t(s[pos])) | uint32_t(uint8_t(s[pos + 1])) << 8 | uint32_t(uint8_t(s[pos + 2])) << 16 |
           uint32_t(uint8_t(s[pos + 3])) << 24;
}

// Appends the lowest byte first, the order GetU32 expects: 0x00FF0000 becomes 00 00 FF 00.
void PutU32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}

// A separator goes in front of each slot after the first even when a slot is empty, because
// LoadLoadSave finds a folder by its position. Three slots with only the middle one set give "||",
// the path, "||".
std::string JoinPaths(const std::u16string* p, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i) {
        if (i)
            r += "||";
        r += Utf16ToUtf8(EncodeStoredPath(p[i]));
    }
    return r;
}

// The comparison is case-sensitive; "rtf" is not known.
bool IsKnownFormat(const std::string& f)
{
    for (const char* k : {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"})
        if (f == k)
            return true;
    return false;
}

// ODT and WRI are recognised but cannot be a default for saving. The loaders replace such a stored
// value by "RTF".
bool IsWritableFormatName(const std::string& f)
{
    return IsKnownFormat(f) && f != "ODT" && f != "WRI";
}

// Indexed by the panel number in memory, giving the number used in the settings; panel 2, for
// instance, is stored as 7. Each number from 0 to 10 occurs once, so the mapping can be reversed.
// Changing it would reassign the panels in existing settings.
const int kPanelToStored[11] = {0, 1, 7, 2, 3, 4, 9, 8, 10, 5, 6};

// Moves each panel's bit to its stored position: 0x4 (panel 2) becomes 0x80 (bit 7). Bits above
// panel 10 are dropped.
uint32_t BitsToStored(uint32_t bits)
{
    uint32_t r = 0;
    for (int p = 0; p < 11; ++p)
        if (bits & (1u << p))
            r |= 1u << kPanelToStored[p];
    return r;
}

// Opposite of BitsToStored, turning 0x80 back into 0x4.
uint32_t BitsFromStored(uint32_t bits)
{
    uint32_t r = 0;
    for (int s = 0; s < 32; ++s)
        if (bits & (1u << s))
            r |= 1u << PanelFromStored(s);
    return r;
}

}

// The default colour palette (without the hidden automatic entry).
const std::vector<uint32_t>& BuiltInPalette()
{
    // Values are in COLORREF order, blue-green-red from the high byte down, so 0xFF0000 is blue
    // and 0x0000FF is red. SaveColorScheme compares the whole list in order, so a moved entry also
    // counts as a change.
    static const std::vector<uint32_t> pal = {
        0x000000, 0x4F4F2F, 0x908070, 0x696969, 0x808080, 0xA9A9A9, 0xC0C0C0, 0xD3D3D3, 0x006400, 0x008000,
        0x808000, 0x008080, 0xAAB220, 0xAACD66, 0x32CD9A, 0x00FF00, 0x800000, 0xFF0000, 0xEE687B, 0xFFBF00,
        0xE6D8AD, 0xFFFF00, 0xD4FF7F, 0xFFFFE0, 0x82004B, 0x800080, 0xCC3299, 0xD355BA, 0xFF00FF, 0xEE82EE,
        0xDDA0DD, 0xFAE6E6, 0x8515C7, 0x9314FF, 0xB469FF, 0xCBC0FF, 0x507FFF, 0x4763FF, 0x008CFF, 0x00A5FF,
        0x00008B, 0x2222B2, 0x3C14DC, 0x0000FF, 0x7A96E9, 0x7280FA, 0x8080F0, 0x7AA0FF, 0x000080, 0x8F8FBC,
        0x2A2AA5, 0x1E69D2, 0x60A4F4, 0xB3DEF5, 0xC4E4FF, 0xDCF8FF, 0x6BB7BD, 0x00D7FF, 0x00FFFF, 0x8CE6F0,
        0xB9DAFF, 0xB5E4FF, 0xD2FAFA, 0xE0FFFF, 0xE1E4FF, 0xF5F0FF, 0xE6F0FA, 0xF0FFFF, 0xDCF5F5, 0xFFF8F0,
        0xFFFFF0, 0xFFFFFF};
    return pal;
}

// A panel outside 0 to 10 gives 0, which keeps the table access in range.
int StoredPanelNumber(int panel) { return panel >= 0 && panel < 11 ? kPanelToStored[panel] : 0; }

// Searches the table backwards from value to index, so no second table has to be kept in step. A
// number without a panel gives 0.
int PanelFromStored(int stored)
{
    for (int p = 0; p < 11; ++p)
        if (kPanelToStored[p] == stored)
            return p;
    return 0;
}

// The records live as long as the program. Other code may change them through the pointers but
// must not delete them.
TGlobalDynamicOptions& LiveOptions() { return g_options.Set; }

// Accepts exactly 32 hexadecimal digits. The key is assigned at the very end, so on failure the
// caller's value is untouched; LoadLoadSave relies on this by putting the default there first.
bool ParseEncHashKey(std::string_view hex, std::array<uint8_t, 16>& key)
{
    if (hex.size() != 32)
        return false;
    std::array<uint8_t, 16> k{};
    for (size_t i = 0; i < 32; ++i) {
        const int v = HexDigitValue(hex[i]);
        if (v < 0)
            return false;
        // Two digits share one byte, the first moving up when the second arrives: "A5" gives 0x0A
        // and then 0xA5.
        k[i / 2] = uint8_t(k[i / 2] << 4 | v);
    }
    key = k;
    return true;
}

// One shared object, built at the first call. Loading and saving ask it for screen data, switches
// and values that other parts of the program hold.
TOptionsHooks& OptionsHooks()
{
    static TOptionsHooks hooks;
    return hooks;
}

// A rough ordering number, not a calendar count: above the year term, 28 February gives 90 and 1
// March gives 94. Stored writing data is compared with today's number, so the formula must stay
// the same for old entries to keep their age.
int32_t WritingDayNumber(int year, int month, int day) { return year * 365 + month * 31 + day; }

TOptionsHolder* GetOptionsHolder()
{
    if (!g_holder)
        g_holder = new TOptionsHolder();
    return g_holder;
}

// Resetting the pointer lets a later GetOptionsHolder build a new holder, which has to be loaded
// again.
void FreeOptionsHolder()
{
    delete g_holder;
    g_holder = nullptr;
}

TOptionsHolder::TOptionsHolder()
    : DocPaths(std::make_unique<TFileList>(TFileList::flkFolders)),
      PicPaths(std::make_unique<TFileList>(TFileList::flkFolders)),
      RecentDocs(std::make_unique<TFileList>(TFileList::flkFiles)),
      InsertDocs(std::make_unique<TFileList>(TFileList::flkFiles)),
      InsertPics(std::make_unique<TFileList>(TFileList::flkFiles))
{
    // The automatic colour takes index 0 in front of the palette. Loading and saving both rely on
    // this place.
    ColPal.push_back(0xFF000000);
    ColPal.insert(ColPal.end(), BuiltInPalette().begin(), BuiltInPalette().end());
    // Bytes of FF stand for unset custom colours; SaveColorScheme removes them from the end.
    CustColors.assign(64, '\xFF');
    AutocorrectFileExts = Utf8ToUtf16(kFileExts);
}

TOptionsHolder::~TOptionsHolder() = default;

// Takes ownership and ends the automatic choice in GetStorage. An earlier storage is destroyed, so
// pointers obtained from GetStorage before this call become invalid. LoadAll uses the storage
// without a null test.
void TOptionsHolder::SetStorage(std::unique_ptr<TSettingsStorage> storage)
{
    FStorage = std::move(storage);
    FStorageChosen = true;
}

// The file that is written, whatever source was loaded. Backslashes become slashes first; a bare
// name is then placed in the user folder, while a name containing a slash is used as given.
std::u16string TOptionsHolder::SettingsFileName()
{
    std::u16string name = SwitchGivenValue(swSFN);
    if (name.empty())
        name = u"Scrivora.ini";
    std::replace(name.begin(), name.end(), u'\\', u'/');
    if (name.find(u'/') == std::u16string::npos)
        name = GetProgramFolder(pfUserFolder) + name;
    return name;
}

// Decides at the first call and returns the same object afterwards. The order is: no stored
// settings when swDLS is given, the file named by swSFN or else Scrivora.ini, then for a portable
// program an empty store, and finally the registry if it has settings.
TSettingsStorage* TOptionsHolder::GetStorage()
{
    if (FStorageChosen)
        return FStorage.get();
    // Set before the choice is made, so later calls neither repeat the search nor show the error
    // message again.
    FStorageChosen = true;
    if (SwitchGiven(swDLS)) {
        FStorage = std::make_unique<TSettingsStorage>();
        return FStorage.get();
    }
    std::u16string file;
    std::u16string sfn = SwitchGiven(swSFN) ? SwitchGivenValue(swSFN) : std::u16string();
    if (!sfn.empty()) {
        std::replace(sfn.begin(), sfn.end(), u'\\', u'/');
        if (sfn[0] != u'/')
            sfn = GetProgramFolder(pfUserFolder) + sfn;
        // When the named file is missing, file stays empty and the choice goes on to the portable
        // and registry cases, not to Scrivora.ini.
        if (FileExists(sfn))
            file = sfn;
        else
            ShowError("Cannot open file \"" + Utf16ToUtf8(sfn) + "\".");
    } else
        file = GetProgramFolder(pfUserFolder) + u"Scrivora.ini";
    if (!file.empty() && FileExists(file)) {
        auto ini = std::make_unique<TIniFile>(file, true, false);
        // Such a file has the registry's full section paths. With the prefix set, the loaders can
        // use the same short names for both layouts.
        if (ini->KeyExists(std::string(kRegistryPrefix) + "Internal"))
            ini->KeyPrefix = kRegistryPrefix;
        FStorage = std::move(ini);
    } else if (IsPortable()) {
        // A portable program starts from defaults here and does not look into the registry.
        FStorage = std::make_unique<TSettingsStorage>();
    } else {
        TRegistry reg;
        if (reg.KeyExists(std::string(kRegistryPrefix) + "Edit")) {
            FStorage = std::make_unique<TRegistryEx>();
            FStorage->KeyPrefix = kRegistryPrefix;
        } else
            FStorage = std::make_unique<TSettingsStorage>();
    }
    return FStorage.get();
}

int32_t TOptionsHolder::VersionNumber(std::string_view text)
{
    static const int32_t weights[4] = {10000000, 100000, 1000, 1};
    int64_t total = 0;
    size_t pos = 0;
    for (int i = 0; pos <= text.size(); ++i) {
        size_t dot = text.find('.', pos);
        std::string_view part = text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        int64_t v = 0;
        // Nine digits keep a part below 10^9; times the largest weight this is below 10^16 and
        // fits into 64 bits.
        bool number = !part.empty() && part.size() <= 9;
        for (char c : part)
            if (c < '0' || c > '9')
                number = false;
        if (number)
            for (char c : part)
                v = v * 10 + (c - '0');
        total += v * (i < 4 ? weights[i] : 1);
        if (dot == std::string_view::npos)
            break;
        pos = dot + 1;
    }
    // The sum can pass 32 bits: "999" gives 9990000000, which is cut to 2147483647.
    return int32_t(std::clamp<int64_t>(total, kMinInt, kMaxInt));
}

// Shows the message itself, so the caller has only to stop. Just the first character is tested; an
// empty path passes.
bool TOptionsHolder::CheckFileLocation(const std::u16string& path)
{
    // Windows forms without a drive ("\x", "\\server\x") name no place
    // here; a path from the root is the normal absolute form on this system.
    if (!path.empty() && path[0] == u'\\') {
        ShowInformation("This file location is not allowed.");
        return false;
    }
    return true;
}

// The index is the slot in LoadSave.Paths: 0 is the user folder, 5 the pictures folder, and the
// others share Documents. Results end with a separator, because SaveLoadSave compares them with
// paths that have one.
std::u16string TOptionsHolder::DefaultFolderOfKind(int n)
{
    if (n == 0)
        return GetProgramFolder(pfUserFolder);
    if (n == 5)
        return AddTrailingBackslash(GetShellFolderPath(CSIDL_MYPICTURES));
    return GetProgramFolder(pfUserFolder) + u"Documents/";
}

std::u16string TOptionsHolder::DefaultTableFileName() { return GetProgramFolder(pfUserFolder) + u"Default Table.rtf"; }

// Makes key names such as "x_1920x1080", so each screen size keeps its own window placement.
std::u16string TOptionsHolder::ScreenSizeSuffix() const
{
    TScreenInfo s = ScreenInfo();
    return Utf8ToUtf16("_" + std::to_string(s.Width) + "x" + std::to_string(s.Height));
}

std::u16string TOptionsHolder::DefaultTocInstruction()
{
    return u"TOC \\h \\o \"1-3\" \\u \\r2 \\e \"Table Of Contents\"";
}

std::vector<std::string> TOptionsHolder::KindleGenArguments(const std::u16string& epubPath) const
{
    // Splitting comes before the path is put in, so spaces or quotes in the path cannot create
    // further arguments. An empty setting means the path alone.
    std::string line = g_options.LoadSave.KindleGenCmdLine.empty() ? "\"%1\"" : g_options.LoadSave.KindleGenCmdLine;
    std::vector<std::string> args = zrv::platform::SplitCommandLine(line);
    std::string path = Utf16ToUtf8(epubPath);
    // The path replaces "%1" inside its argument and stays that one argument.
    for (auto& a : args)
        for (size_t p; (p = a.find("%1")) != std::string::npos;)
            a.replace(p, 2, std::string(1, '\x01'));
    // The marker of the first pass is needed because the path may itself contain "%1". Replacing
    // "%1" by such a path directly would find it again in the new text and never end.
    for (auto& a : args)
        for (size_t p; (p = a.find('\x01')) != std::string::npos;)
            a.replace(p, 1, path);
    return args;
}

// ---------------------------------------------------------------------------
// Loading.

void TOptionsHolder::LoadAll()
{
    // The version must be known before any section is read, and LoadGeneral must run before the
    // new-document and view settings, which use its flags and run count.
    TSettingsStorage* s = GetStorage();
    TScreenInfo scr = ScreenInfo();

    s->SelectKey("General");
    // ReadInt takes minimum, default, maximum in that order. The 0 in the middle therefore means
    // that no version is stored here, and the older "Internal" section is tried next.
    int32_t ver = s->ReadInt("LastRunVer", kMinInt, 0, kMaxInt);
    if (ver == 0) {
        s->SelectKey("Internal");
        ver = s->ReadInt("LastRunVer", kMinInt, 0, kMaxInt);
    }
    // Settings without a version are treated as current, so an empty store is read with today's
    // names.
    SetSettingsVersion(ver > 0 ? ver : CurrentSettingsVersion);
    const int32_t v = GetSettingsVersion();

    LoadGeneral(s);

    s->SelectKey("DefDocTemplates");
    g_options.Templates.DefDocFmt = s->ReadString("DefDocFmt", "RTF");
    // A format the program cannot write would be unusable as a default, so RTF replaces it.
    if (!IsWritableFormatName(g_options.Templates.DefDocFmt))
        g_options.Templates.DefDocFmt = "RTF";
    for (int i = 0; i < 5; ++i)
        g_options.Templates.Templates[i] =
            s->ReadWide(std::string("Template_") + kTemplateFormats[i], i == tplTXT ? u"Plain.rtf" : u"Normal.rtf");

    s->SelectKey(v <= 40200003 ? "Internal\\Envelopes" : "Envelopes");
    auto& e = Envelopes;
    e.LastAddrBook = s->ReadPath("LastAddrBook");
    e.LastAddr = s->ReadWideOrEmpty("LastAddr");
    e.CSVNames = s->ReadWideOrEmpty("CSVNames");
    e.CSVTemplate = s->ReadStr8("CSVTemplate");
    ReadBytes(s, "Flags", e.Flags, 3, 0x000500, 0, 0x010501);
    e.RetAddr = s->ReadWideOrEmpty("RetAddr");
    e.Width = s->ReadInt("Width", 1440, 9360, 31680);
    e.Height = s->ReadInt("Height", 1440, 5220, 31680);
    e.DALeft = s->ReadInt("DA_Left", 0, 4000, 8000);
    e.DATop = s->ReadInt("DA_Top", 4000, 5000, 8000);
    e.RALeft = s->ReadInt("RA_Left", 0, 1000, 8000);
    e.RATop = s->ReadInt("RA_Top", 0, 1000, 2000);
    e.AddrFont = s->ReadStr8("AddrFont");

    LoadMainWnd(s);

    s->SelectKey("NewDocParams");
    g_options.NewDoc.Maximize = s->ReadBool("Maximize", true);
    // Without continuous numbering the stored index is ignored and counting starts at 1 again.
    g_options.NewDoc.NewDocIndex = (g_options.General.Flags & goContinuousNumbering) ? s->ReadInt("NewDoc_Index", 1, 1, 99) : 1;
    g_options.NewDoc.ViewMode = s->ReadInt("ViewMode", 0, 0, 2);
    g_options.NewDoc.ViewModeTXT = s->ReadInt("ViewModeTXT", 0, 2, 2);

    s->SelectKey("Preview");
    PreviewZoom = s->ReadInt("Zoom", 10, 100, 500);
    PreviewZoomKind = s->ReadInt("ZoomKind", 0, 4, 4);
    ReadBytes(s, "Ctrls", PreviewViewSet, 4, 0x01020000, 0, 0x01030101);
    // The fifth byte of the view set has a key of its own; the four before it are packed in
    // "Ctrls". ApplyViewSet expects all five together.
    PreviewViewSet[4] = uint8_t(s->ReadInt("MouseMode", 0, 3, 6));

    s->SelectKey(v <= 40200003 ? "Internal\\FindReplace" : "FindReplace");
    FindSize = s->ReadInt("Size", 0, 0, 1);
    FindTextFlags = s->ReadInt("FindTextFlags", 0, 0, 255);
    FindHistory.clear();
    ReplaceHistory.clear();
    // The count limits which numbered keys are read: a count of 2 reads F0 and F1. Empty entries
    // are skipped, so the list can end up shorter than the count.
    int fc = s->ReadInt("FindCount", 0, 0, 30), rc = s->ReadInt("ReplaceCount", 0, 0, 30);
    for (int i = 0; i < fc; ++i)
        if (auto t = s->ReadWideOrEmpty("F" + std::to_string(i)); !t.empty())
            FindHistory.push_back(t);
    for (int i = 0; i < rc; ++i)
        if (auto t = s->ReadWideOrEmpty("R" + std::to_string(i)); !t.empty())
            ReplaceHistory.push_back(t);

    LoadView(s);

    s->SelectKey("Edit");
    // Password-protected documents stay out of word completion unless the user chose otherwise.
    g_options.Edit.Flags = uint32_t(s->ReadIntDef("Flags", int32_t(TEditOptions().Flags)));
    g_options.Edit.HLinkULine = s->ReadIntOrZero("HLinkULine");
    g_options.Edit.HLinkColor = COLORREF(s->ReadIntDef("HLinkColor", 0xFF0000));
    g_options.Edit.SuggAddedLength = s->ReadInt("VudovUzoz_SuggAddedLength", 1, 2, 20);
    ReadBytes(s, "CaretFlags", g_options.Edit.CaretFlags, 4, 0x01050000, 0, 0x091414FF);
    g_options.Edit.CaretCol = COLORREF(s->ReadIntOrZero("CaretCol"));
    g_options.Edit.CaretOvrCol = COLORREF(s->ReadIntDef("CaretOvrCol", 255));
    g_options.Edit.CaretIndCol = COLORREF(s->ReadIntDef("CaretIndCol", 65280));
    g_options.Edit.ColH = s->ReadInt("ColH", 0, 0, 2);
    g_options.Edit.ClipFmts = s->ReadIntOrZero("ClipFmts");
    // With all four low bits set the whole value is reset, higher bits included: 31 becomes 0 and
    // 7 stays 7.
    if ((g_options.Edit.ClipFmts & 15) == 15)
        g_options.Edit.ClipFmts = 0;
    g_options.Edit.MargBellArea = s->ReadInt("MargBellArea", 0, 720, 15840);

    LoadLoadSave(s);

    s->SelectKey("Print");
    Print.Flags = s->ReadIntDef("Flags", 5);
    Print.PrnDuplexInfoEx = s->ReadStr8("PrnDuplexInfoEx");
    Print.BookletSize = s->ReadInt("BookletSize", 4, 0x7FFFFFFF, 0x7FFFFFFF);
    // 0x7FFFFFFF is a special value and must not be rounded. Other values go down to a multiple of
    // 4 and stop at 64: 30 gives 28 and 100 gives 64.
    if (Print.BookletSize != 0x7FFFFFFF)
        Print.BookletSize = std::min(Print.BookletSize / 4 * 4, 64);

    LoadColorScheme(s);

    s->SelectKey("Autocorrect");
    AutocorrectFlags = s->ReadIntDef("Flags", 0x1BFF);
    AutoBullets = s->ReadIntDef("AutoBullets", 0x1F);
    AutocorrectFileExts = s->ReadWide("FileExts", Utf8ToUtf16(kFileExts));

    s->SelectKey("SaveAsWeb");
    SaveAsWeb.SepFldr = s->ReadBool("SepFldr", true);
    SaveAsWeb.BkClr = COLORREF(s->ReadIntDef("BkClr", int32_t(0x80000000u)));
    SaveAsWeb.BkImg = s->ReadPath("BkImg");

    s->SelectKey("ClipLib");
    ClipLib.Flags = s->ReadIntDef("Flags", 24764);
    ClipLib.RecentClip = s->ReadPath("RecentClip");
    ClipLib.AddTextClipRecentFolder = s->ReadWideOrEmpty("AddTextClip_RecentFolder");
    ClipLib.AddGraphicClipRecentFolder =
        s->ReadWide("AddGraphicClip_RecentFolder", GetProgramFolder(pfUserFolder) + u"Images");

    LoadDateTime(s);

    s->SelectKey("OverusedWords");
    Overused.Flags = s->ReadIntDef("Flags", 0x5B);
    Overused.MinDistance = s->ReadInt("MinDistance", 1, 15, 500);
    Overused.SentSize = s->ReadInt("SentSize", 2, 25, 500);
    if (v <= 40200003) {
        // Older settings keep this data in a place of its own, so the section is selected again
        // after the read.
        Overused.CustomData = s->ReadHex("OverusedWords\\LangCustomData");
        s->SelectKey("OverusedWords");
    } else
        Overused.CustomData = s->ReadHex("CustomData");

    (void)scr;
    // These two calls come last because they pass on values that the sections above have just
    // filled.
    ApplyToUnits();
    ApplyColorMode();
}

void TOptionsHolder::LoadGeneral(TSettingsStorage* s)
{
    const int32_t v = GetSettingsVersion();
    auto& g = g_options.General;
    // Old settings hold the first part of these values in "Internal" and the rest in "General", so
    // the method starts in one section and later moves to the other.
    s->SelectKey(v <= 40200003 ? "Internal" : "General");
    g.RunCount = s->ReadIntOrZero("RunCount");
    // Bit 0 is switched on whatever the settings say.
    g.Flags = uint32_t(s->ReadIntDef("Flags", int32_t(0x250139F0))) | 1u;
    g.FlagsDOn = uint32_t(s->ReadIntDef("FlagsDOn", 0x7FFFFFFF));
    g.FlagsDOff = uint32_t(s->ReadIntOrZero("FlagsDOff"));
    ReadBytes(s, "ODlgData", g.ODlgData, 4, 0x4B4B0201, 0, 0x5F5F0303);
    g.FavSubfolder = s->ReadWideOrEmpty("FavSubfolder");
    g.SaveSelAsFmt = s->ReadString("SaveSelAsFmt", "RTF");
    if (!IsWritableFormatName(g.SaveSelAsFmt))
        g.SaveSelAsFmt = "RTF";
    ReadBytes(s, "OSDlgData", g.OSDlgData, 4, 0x03010808, 0x01010101, 0x0A070909);
    g.SavePicTmplt = s->ReadString("SavePicTmplt", "Picture%s%s");
    g.DocTemplate = s->ReadWideOrEmpty("DocTemplate");
    g.ImportStylesFile = s->ReadPath("ImportStylesFile");
    ReadBytes(s, "CBCats", g.CBCats, 2, 0xFFFF, 0, 0xFFFF);
    g.InsSymbolFont = s->ReadWideOrEmpty("InsSymbol_Font");
    g.InsSymbolChar = s->ReadInt("InsSymbol_Char", 32, 32, 65535);
    g.FntScale = s->ReadInt("FntScale", 1, 200, 1000);
    g.HiliteCol = COLORREF(s->ReadIntDef("HiliteCol", 0xFFFF));
    g.FontCol = COLORREF(s->ReadIntDef("FontCol", 255));
    g.IndexInstr = s->ReadWide("INDEX_Instr", u"INDEX");
    g.DefBulList = s->ReadInt("DefBulList", 0, 0, 0x7FFFFFFF);
    g.DefNumList = s->ReadInt("DefNumList", 0, 0, 0x7FFFFFFF);
    g.DefOutlList = s->ReadInt("DefOutlList", 0, 0, 0x7FFFFFFF);
    g.LastBulPic = s->ReadPath("LastBulPic");
    // Stored as a yes/no value but held as 2 or 1; SaveGeneral turns it back.
    g.NoteKind = uint8_t(s->ReadBool("NoteKind", false) ? 2 : 1);
    g.FtnCustomMarkFont = s->ReadWide("Ftn_CustomMarkFont", u"Wingdings");
    g.FtnCustMarkSymb = s->ReadInt("Ftn_CustMarkSymb", 32, 61569, 65535);
    g.SideBySideZoom = s->ReadInt("SideBySide_Zoom", 10, 100, 500);
    g.SideBySideZoomKind = s->ReadInt("SideBySide_ZoomKind", 0, 2, 4);
    g.NavObjType = s->ReadInt("NavObjType", 0, 4, 12);
    ReadBytes(s, "TblData", g.TblData, 3, 0x010205, 0x010101, 0x3F3F3F);
    g.InsTableRows = s->ReadInt("InsTableRows", 1, 5, 16384);
    g.TableToTextCellSep = s->ReadInt("TableToText_CellSep", 0, 2, 255);
    g.WritingTarget = s->ReadInt("WritingTarget", 10, 500, 1000000);
    g.WritingTargetType = s->ReadInt("WritingTargetType", 0, 2, 2);
    g.HRProps = s->ReadString("HRProps", TGeneralOptions().HRProps);
    static const uint8_t dropCapDefault[8] = {1, 3, 0, 0, 0, 0, 0, 0};
    s->ReadHexFixed("DropCapProps", g.DropCapProps, dropCapDefault, 8);
    // The preceding reads may have selected another key in old settings, so "Internal" is chosen
    // again before the next value.
    if (v <= 40200003)
        s->SelectKey("Internal");
    g.DropCapFont = s->ReadWideOrEmpty("DropCapFont");
    g.SavedSearches = s->ReadLongText("SavedSearches", "");
    if (v <= 40200003)
        s->SelectKey("Internal");
    g.BFR = s->ReadWideOrEmpty("BFR");

    s->SelectKey("General");
    // The default -1 lies outside the valid range 0 to 4 and so marks a missing value. The user's
    // locale then decides: 0 for metric, 1 otherwise.
    g.Measurements = s->ReadInt("Measurements", 0, -1, 4);
    if (g.Measurements < 0) {
        g.Measurements = OptionsHooks().UserLocaleMetric() ? 0 : 1;
    }
    g.Histories = s->ReadInt("Histories", 0, 10, 30);
    {
        // The text is hexadecimal, four bytes per size with the lowest first, so "10000000" is 16.
        // An incomplete group at the end and sizes outside 2 to 2000 are ignored.
        std::string bytes = BytesOfHex(s->ReadStr8("FontSizes"));
        g.FontSizes.clear();
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            int32_t sz = int32_t(GetU32(bytes, i));
            if (sz >= 2 && sz <= 2000)
                g.FontSizes.push_back(sz);
        }
        // Removes equal neighbours only: 16, 16, 18 becomes 16, 18, but 16, 18, 16 stays. The
        // index stands still after a removal so that longer runs shrink to one. Writing i + 1 <
        // size instead of i < size - 1 keeps an empty list from wrapping around.
        for (size_t i = 0; i + 1 < g.FontSizes.size();)
            if (g.FontSizes[i] == g.FontSizes[i + 1])
                g.FontSizes.erase(g.FontSizes.begin() + long(i));
            else
                ++i;
        if (g.FontSizes.empty())
            g.FontSizes = BuiltInFontSizes();
    }
    g.UsrName = s->ReadWide("UsrName", SystemUserName());
    g.HelpBase = s->ReadWideOrEmpty("HelpBase");
    g.SCFlags = s->ReadInt("SCFlags", 0, 496, 65535) | 0x20;
    ReadBytes(s, "InsPgNum", g.InsPgNum, 3, 0x010201, 0, 0x010401);
    g.TxtRender = s->ReadInt("TxtRender", 0, 4, 4);
    // Modes 3 and 4 depend on Direct2D; without it the setting falls back to 0.
    if (!Direct2DAvailable() && g.TxtRender >= 3)
        g.TxtRender = 0;
    g.KAccels = s->ReadInt("KAccels", 0, 0, 2);
    g.TOC = s->ReadWide("TOC", DefaultTocInstruction());
    g.TocTempl = s->ReadWideOrEmpty("TocTempl");
    {
        std::fill(std::begin(g.OptMsg), std::end(g.OptMsg), uint8_t(0));
        // Pairs of bytes, an index and its value. Indexes above 47 are skipped so that the write
        // stays inside OptMsg, an odd last byte is ignored, and a repeated index keeps its last
        // value.
        std::string pairs = s->ReadHex("OptMsg");
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            if (uint8_t(pairs[i]) <= 47)
                g.OptMsg[uint8_t(pairs[i])] = uint8_t(pairs[i + 1]);
        s->SelectKey("General"); // long texts of old settings select their own key
    }
    g.Notif1 = s->ReadStr8("Notif1");
    g.Notif2 = s->ReadStr8("Notif2");
    LoadHotKeys(s);
    if (v < 40200004) {
        FavFonts = s->ReadLongText("FontHistory", "Arial||Calibri||Times New Roman||Verdana");
        s->SelectKey("General");
    } else
        FavFonts = s->ReadString("FavFonts", "Arial||Calibri||Times New Roman||Verdana");
    LoadBlobs(s);
    ListGallery = s->ReadLongText("ListGallery", "");
    s->SelectKey("General");
    OptionsHooks().LoadToolbars(s);

    // Folders derived from the user folder.
    std::u16string user = GetProgramFolder(pfUserFolder);
    // These folders follow the user folder and are not settings of their own.
    FavoritesFolder = user + u"Favorites/";
    AddressBooksFolder = user + u"Address Books/";
    ClipLibraryFolder = user + u"Clip Library/";
}

// Texts with line breaks are stored in a one-line form, expanded here and collapsed again by
// SaveGeneral. "General" is selected before each read because a long text of old settings can move
// the current section.
void TOptionsHolder::LoadHotKeys(TSettingsStorage* s)
{
    s->SelectKey("General");
    HotKeyOverridesEx = s->ReadHex("HotKeyOverridesEx");
    for (int i = 0; i < 4; ++i) {
        s->SelectKey("General");
        ComplexCmdHotKeys[i] = ExpandLineBreaks(s->ReadLongText("ComplexCmdHotKeys" + std::to_string(i), ""));
    }
    s->SelectKey("General");
    SymbolHotKeys = ExpandLineBreaks(s->ReadLongText("SymbolHotKeys", ""));
    s->SelectKey("General");
    FavSymbols = ExpandLineBreaks(s->ReadLongText("FavSymbols", ""));
    s->SelectKey("General");
}

// A damaged blob costs only its own list: the list is emptied and loading continues.
void TOptionsHolder::LoadBlobs(TSettingsStorage* s)
{
    s->SelectKey("General");
    if (!UnpackEbookMeta(s->ReadHex("EbookMeta"), EbookMeta))
        EbookMeta.clear();
    s->SelectKey("General");
    if (!UnpackWritingData(s->ReadHex("WritingData"), WritingData))
        WritingData.clear();
    s->SelectKey("General");
}

// Finds state and placement of the main window. Positions are kept per screen size, so a changed
// resolution starts from defaults instead of using an unsuitable place.
void TOptionsHolder::LoadMainWnd(TSettingsStorage* s)
{
    TScreenInfo scr = ScreenInfo();
    s->SelectKey("MainWnd");
    int32_t state = s->ReadInt("State", 0, 2, 2);
    // The switch swM wins over swR when both are given. A stored state of 1 is not restored but
    // becomes 0.
    if (SwitchGiven(swM))
        state = 2;
    else if (state == 1 || SwitchGiven(swR))
        state = 0;
    std::string sfx = Utf16ToUtf8(ScreenSizeSuffix());
    // The default takes four sixths of each dimension and centres it: on 1920 x 1080 the window is
    // 1280 x 720 at 320, 180.
    int32_t defX = scr.Width / 6, defY = scr.Height / 6;
    int32_t defCx = 4 * (scr.Width / 6), defCy = 4 * (scr.Height / 6);
    // 370 pixels at 96 dpi, for example 555 at 144. Below, it is capped by the screen size so that
    // the minimum cannot exceed the maximum.
    int32_t minSize = MulDiv(370, scr.Dpi, 96);
    int32_t x = s->ReadIntDef("x" + sfx, defX);
    int32_t y = s->ReadIntDef("y" + sfx, defY);
    int32_t cx = s->ReadInt("cx" + sfx, std::min(minSize, scr.Width), defCx, scr.Width);
    int32_t cy = s->ReadInt("cy" + sfx, std::min(minSize, scr.Height), defCy, scr.Height);
    // The placement stands only when its inner part meets a monitor.
    int64_t l = int64_t(x) + 100, t = int64_t(y) + 100, r = l + cx - 200, b = t + cy - 200;
    bool visible = false;
    // The inner part leaves out 100 pixels on each side: x = 320 with cx = 1280 gives 420 to 1500.
    // A window that merely touches a monitor with its border therefore counts as invisible. Stored
    // positions have no limits, hence the 64-bit sums.
    if (scr.FromPlatform) {
        RECT inner{LONG(l), LONG(t), LONG(r), LONG(b)};
        visible = r > l && b > t && MonitorFromRect(&inner, MONITOR_DEFAULTTONULL) != nullptr;
    } else {
        for (const auto& m : scr.Monitors)
            if (l < m.right && r > m.left && t < m.bottom && b > m.top)
                visible = true;
    }
    // All four values change together, since a stored size need not suit the default position.
    if (!visible) {
        x = defX;
        y = defY;
        cx = defCx;
        cy = defCy;
    }
    // Despite the field names, right and bottom hold the width and the height. SaveTo writes them
    // as cx and cy in the same sense.
    MainWndRect = {x, y, cx, cy};
    MainWndState = state;
}

// Needs the general options loaded before, since the first-run rule uses RunCount. Many defaults
// here depend on the screen's size and resolution.
void TOptionsHolder::LoadView(TSettingsStorage* s)
{
    const int32_t v = GetSettingsVersion();
    TScreenInfo scr = ScreenInfo();
    auto& w = g_options.View;
    s->SelectKey("View");
    w.Flags = uint32_t(s->ReadIntDef("Flags", 0xA326));
    // On a first run a wide screen switches on bit 0x1000, the bit SaveOnExit later updates from
    // the active document. 1920 x 1080 gives 17 and qualifies; 1280 x 1024 gives 12 and does not.
    if (g_options.General.RunCount == 0 && scr.Height > 0 && scr.Width * 10 / scr.Height > 14)
        w.Flags |= 0x1000;
    w.FldShading = s->ReadInt("FldShading", 0, 2, 2);
    ReadBytes(s, "Toolbars", w.Toolbars, 3, 0x000001, 0, 0x020102);
    ReadBytes(s, "DocBar", w.DocBar, 3, 0x010201, 0x010000, 0x050401);
    int32_t barDef = MulDiv(120, scr.Dpi, 96);
    // The limits scale with the resolution: at 144 dpi the minimum is 90 and the default 180. The
    // outer max keeps the upper limit at 1 or more on a tiny screen.
    w.DocBarWidth = s->ReadInt("DocBarWidth", MulDiv(60, scr.Dpi, 96), barDef, std::max(scr.Width / 3, 1));
    // The width in 96 dpi units decides how many panels fit by default. 1920 pixels at 144 dpi
    // count as 1280, which takes the middle case and gives 0x1FC27F.
    int w96 = MulDiv(scr.Width, 96, scr.Dpi);
    uint32_t panelsDef = 0x1FC075;
    if (w96 >= 1400)
        panelsDef |= 0x1A0A;
    else if (w96 >= 1200)
        panelsDef |= 0x20A;
    w.SBarPanels3 = uint32_t(s->ReadIntDef("SBarPanels3", int32_t(panelsDef)));
    if (v < 40307000)
        w.SBarPanels3 |= 0x80000;
    w.SBarPanels3 |= 0x100000;
    // Older settings store the two bytes under separate names; newer ones pack them into one
    // value.
    if (v < 40200004) {
        w.ControlBoard[0] = s->ReadBool("ControlBoard", true) ? 1 : 0;
        w.ControlBoard[1] = uint8_t(s->ReadInt("CBAlign", 0, 0, 2));
    } else
        ReadBytes(s, "ControlBoard", w.ControlBoard, 2, 0x0001, 0, 0x0201);
    w.CBcx = s->ReadIntOrZero("CB_cx");
    uint32_t tab = uint32_t(s->ReadIntOrZero("CBTab"));
    // Two panel numbers share the value, the first in the low 16 bits and the second in the high
    // ones, and each is translated separately. Stored 0x00070002 becomes 0x00020003, as stored 7
    // is panel 2 and stored 2 is panel 3.
    w.CBTab = uint32_t(PanelFromStored(int(tab & 0xFFFF))) | uint32_t(PanelFromStored(int(tab >> 16))) << 16;
    w.DisCBTabs = BitsFromStored(uint32_t(s->ReadIntOrZero("DisCBTabs")));
    w.CBTabs2 = BitsFromStored(uint32_t(s->ReadIntOrZero("CBTabs2")));
    w.DocMapLvls = s->ReadInt("DocMapLvls", 0, 8, 8);
    w.LstManType = s->ReadInt("LstManType", 0, 3, 3);
    w.FSGUI = s->ReadIntDef("FS_GUI", 128);
    w.DefZoom = s->ReadInt("DefZoom", -4, 0, 500);
    // Values from -4 to 0 and from 10 up are kept; 1 to 9 become 0.
    if (w.DefZoom >= 1 && w.DefZoom <= 9)
        w.DefZoom = 0;
    w.Spotlight = s->ReadIntDef("Spotlight", 201);
    w.SpotlightH = s->ReadInt("SpotlightH", 0, MulDiv(72, scr.Dpi, 96), scr.Height);
    if (w.SpotlightH >= 1 && w.SpotlightH <= 15)
        w.SpotlightH = 0;
    ReadBytes(s, "Ctrls", w.Ctrls, 4, 0x01030000, 0, 0x01030101);
    // Copies the four display bytes only; the fifth byte of NormalViewSet is left as it was.
    std::copy(w.Ctrls, w.Ctrls + 4, NormalViewSet);
    // Must follow all control board reads, because it checks those fields against each other.
    NormaliseControlBoardTabs();
}

// Makes the control board fields agree: at least one panel is enabled, the first active panel is
// an enabled one, and a second group exists only in split mode, holding neither disabled panels
// nor the first active one.
void TOptionsHolder::NormaliseControlBoardTabs()
{
    auto& w = g_options.View;
    const uint32_t all = (1u << 11) - 1;
    w.DisCBTabs &= all;
    // If all eleven panels are disabled, panel 0 is enabled again so that one can be shown.
    if (w.DisCBTabs == all)
        w.DisCBTabs &= ~1u;
    int first = int(w.CBTab & 0xFFFF), second = int(w.CBTab >> 16);
    // The range test comes first, since the shift is meaningful only for a real panel. The
    // replacement is the highest enabled panel: with just panel 0 disabled, an active panel 0
    // becomes 10.
    if (first > 10 || (w.DisCBTabs & (1u << first))) {
        first = 0;
        for (int p = 10; p >= 0; --p)
            if (!(w.DisCBTabs & (1u << p))) {
                first = p;
                break;
            }
    }
    // The value 2 in ControlBoard[1] means that the board is split into two groups.
    bool split = w.ControlBoard[1] == 2;
    if (!split)
        w.CBTabs2 = 0;
    else {
        // Removes disabled panels and the first active one from the second group. If nothing is
        // left there is nothing to split, so the split mode is ended as well.
        w.CBTabs2 &= all & ~w.DisCBTabs & ~(1u << first);
        if (w.CBTabs2 == 0)
            w.ControlBoard[1] = 0;
        else if (second > 10 || !(w.CBTabs2 & (1u << second))) {
            for (int p = 10; p >= 0; --p)
                if (w.CBTabs2 & (1u << p)) {
                    second = p;
                    break;
                }
        }
    }
    // Also covers the unsplit case, where the second number has not been checked, and keeps the
    // packed value valid.
    if (second > 10)
        second = 0;
    w.CBTab = uint32_t(first) | uint32_t(second) << 16;
}

// Loads file handling options, folders and the recent lists. It has side effects on disk: stored
// folders are looked up and the backup folder is created.
void TOptionsHolder::LoadLoadSave(TSettingsStorage* s)
{
    const int32_t v = GetSettingsVersion();
    auto& l = g_options.LoadSave;
    s->SelectKey("LoadSave");
    l.Flags = uint32_t(s->ReadIntDef("Flags", 0x5AB3));
    // Without this flag the three reload fields are not read and keep what they held.
    if (l.Flags & lsReload) {
        l.DocsToReload = s->ReadWideOrEmpty("DocsToReload");
        l.ReloadDocToActivate = s->ReadPath("ReloadDoc_ToActivate");
        l.DocWndPlacement = s->ReadStr8("DocWndPlacement");
    }
    {
        // Folders are matched by position. A missing, empty or no longer existing folder is
        // replaced by the default of its kind, and the next save then treats it as default.
        std::vector<std::string> parts = SplitAt(s->ReadStr8("Paths"), "||");
        for (int i = 0; i < 6; ++i) {
            std::u16string p = i < int(parts.size()) ? DecodeStoredPath(Utf8ToUtf16(parts[size_t(i)])) : u"";
            l.Paths[i] = !p.empty() && FolderExists(p) ? AddTrailingBackslash(p) : DefaultFolderOfKind(i);
        }
    }
    std::u16string backupDefault = GetProgramFolder(pfUserFolder) + u"Backup";
    l.BackupFolder = s->ReadPath("BackupFolder");
    if (l.BackupFolder.empty())
        l.BackupFolder = backupDefault;
    // Run at each load, so the folder is there before the first backup needs it.
    ForceFolders(l.BackupFolder);
    l.BackupMaxFiles = s->ReadInt("Backup_MaxFiles", 0, 5, 9);
    l.BackupMinDiff = s->ReadInt("Backup_MinDiff", 0, 2, 16);
    l.BackupAutoRemoveAfter = s->ReadInt("Backup_AutoRemoveAfter", 1, 120, 3650);
    l.AutoSave = s->ReadInt("AutoSave", 0, 3, 120);
    l.ReuseEncPass = s->ReadInt("ReuseEncPass", 0, 0, 3);
    l.EbookMargUnit = s->ReadInt("EbookMargUnit", 0, 2, 5);
    static const char* const marg[4] = {"EbookMargL", "EbookMargR", "EbookMargT", "EbookMargB"};
    for (int i = 0; i < 4; ++i)
        l.EbookMarg[i] = s->ReadString(marg[i], "0.5");
    l.EbookFntSave = s->ReadInt("EbookFntSave", 0, 1, 2);
    l.EbookFntEmbedEx = s->ReadWideOrEmpty("EbookFntEmbedEx");
    l.KindleGenCmdLine = s->ReadString("kindlegen_cmdline", "\"%1\"");
    if (l.KindleGenCmdLine.empty())
        l.KindleGenCmdLine = "\"%1\"";
    l.EbookLastSavedDoc = s->ReadPath("Ebook_LastSavedDoc");
    l.BatConvDestFmt = s->ReadStr8("BatConv_DestFmt");
    l.TxtEncoding = s->ReadInt("TxtEncoding", -1, -1, 11);
    l.TxtLineEnd = s->ReadInt("TxtLineEnd", 0, 0, 3);
    // The default goes in first because ParseEncHashKey leaves the key alone when the stored text
    // is missing or malformed.
    l.EncHashKey = DefaultEncHashKey;
    ParseEncHashKey(s->ReadStr8("EncHashKey"), l.EncHashKey);
    bool old = v < 40200004;
    DocPaths->Load(old ? "OpenDoc_Files" : "DocPaths", s);
    PicPaths->Load(old ? "InsertPicture_Folders" : "PicPaths", s);
    RecentDocs->Load("RecentDocs", s);
    InsertDocs->Load(old ? "InsertDoc_Files" : "InsertDocs", s);
    InsertPics->Load(old ? "InsertPicture_Files" : "InsertPics", s);
}

// The stored palette leaves out the automatic colour, which is put back at index 0 before the
// other entries.
void TOptionsHolder::LoadColorScheme(TSettingsStorage* s)
{
    s->SelectKey("ColorScheme");
    LoadColorModes(s);
    // Follows the desktop unless told otherwise, as on current systems.
    ReadBytes(s, "ColorMode", ColorMode, 2, 0x0100, 0, 0x0102);
    ResolveColorMode(s, ColorMode, GetSettingsVersion());
    std::string pal = s->ReadStr8("ColPal");
    ColPal.assign(1, 0xFF000000);
    // One character is the mark SaveColorScheme writes for a palette without further colours. It
    // has to differ from empty text, which stands for the built-in palette.
    if (pal.size() == 1) {
        // only the automatic colour
    } else if (pal.empty() || pal.size() % 8 != 0) {
        ColPal.insert(ColPal.end(), BuiltInPalette().begin(), BuiltInPalette().end());
    } else {
        std::string bytes = BytesOfHex(pal);
        // Each colour takes four bytes, that is eight hexadecimal digits, which is why other
        // lengths were turned away above.
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
            ColPal.push_back(GetU32(bytes, i));
    }
    MoreCols = s->ReadIntOrZero("MoreCols");
    std::string cust = s->ReadStr8("ColDlg_CustCols");
    CustColors.assign(64, '\xFF');
    // At most 128 digits make 64 bytes, the size of CustColors, so the copy stays inside. A
    // shorter text leaves FF in the remaining places.
    if (cust.size() % 2 == 0 && cust.size() >= 2 && cust.size() <= 128) {
        std::string bytes = BytesOfHex(cust);
        std::copy(bytes.begin(), bytes.end(), CustColors.begin());
    }
}

// ---------------------------------------------------------------------------
// Saving.

void TOptionsHolder::SaveOnExit()
{
    // Either the switch swDSS or the flag of this object suppresses saving; no message appears
    // then.
    if (SwitchGiven(swDSS) || SkipSaveOnExit)
        return;
    // A negative answer means that there is nothing to take over. Otherwise bit 0x1000 in the live
    // record is updated before it is written.
    if (int wide = OptionsHooks().ActiveDocWideView(); wide >= 0)
        g_options.View.Flags = wide ? (g_options.View.Flags | 0x1000) : (g_options.View.Flags & ~0x1000u);
    if (!SaveTo(g_options.Set, SettingsFileName()))
        AskFileAccessError(SettingsFileName(), 1);
}

// Writes the given records together with the holder's own fields. The given set may be a private
// copy, such as one made by CopyOptionRecords. Sections that a hook does not write are carried
// over from the loaded settings. Returns whether the file could be saved.
bool TOptionsHolder::SaveTo(const TGlobalDynamicOptions& set, const std::u16string& fileName)
{
    // Bit 0 of Flags is set for the duration of the save and cleared before the return, whatever
    // the result.
    Flags |= 1;
    TIniFile ini(fileName, true, true);
    SaveGeneral(&ini, set);

    const auto& t = *set.Templates;
    ini.SelectKey("DefDocTemplates");
    // A value equal to the default is not written. If the default here differed from the one in
    // LoadAll, such a value would change at the next start.
    ini.WriteStrIfChanged("DefDocFmt", t.DefDocFmt, "RTF");
    for (int i = 0; i < 5; ++i)
        ini.WriteWideIfChanged(std::string("Template_") + kTemplateFormats[i], t.Templates[i],
                               i == tplTXT ? u"Plain.rtf" : u"Normal.rtf");

    const auto& e = Envelopes;
    ini.SelectKey("Envelopes");
    ini.WritePath("LastAddrBook", e.LastAddrBook);
    ini.WriteWideIfNotEmpty("LastAddr", e.LastAddr);
    ini.WriteWideIfNotEmpty("CSVNames", e.CSVNames);
    ini.WriteStrIfNotEmpty("CSVTemplate", e.CSVTemplate);
    WriteBytes(&ini, "Flags", e.Flags, 3, 0x000500);
    ini.WriteWideIfNotEmpty("RetAddr", e.RetAddr);
    ini.WriteIntIfChanged("Width", e.Width, 9360);
    ini.WriteIntIfChanged("Height", e.Height, 5220);
    ini.WriteIntIfChanged("DA_Left", e.DALeft, 4000);
    ini.WriteIntIfChanged("DA_Top", e.DATop, 5000);
    ini.WriteIntIfChanged("RA_Left", e.RALeft, 1000);
    ini.WriteIntIfChanged("RA_Top", e.RATop, 1000);
    ini.WriteStrIfNotEmpty("AddrFont", e.AddrFont);

    ini.SelectKey("MainWnd");
    // PrintToState replaces the real window state when it is 0 or higher.
    ini.WriteIntIfChanged("State", PrintToState >= 0 ? PrintToState : MainWndState, 2);
    std::string sfx = Utf16ToUtf8(ScreenSizeSuffix());
    ini.WriteInt("x" + sfx, MainWndRect.left);
    ini.WriteInt("y" + sfx, MainWndRect.top);
    ini.WriteInt("cx" + sfx, MainWndRect.right);
    ini.WriteInt("cy" + sfx, MainWndRect.bottom);

    const auto& n = *set.NewDoc;
    ini.SelectKey("NewDocParams");
    bool maximize = n.Maximize;
    // The active document's state takes precedence over the stored option; a negative answer
    // leaves the option as it is.
    if (int maximized = OptionsHooks().ActiveDocMaximized(); maximized >= 0)
        maximize = maximized != 0;
    ini.WriteIntIfChanged("Maximize", maximize ? 1 : 0, 1);
    ini.WriteInt("NewDoc_Index", n.NewDocIndex);
    ini.WriteIntIfChanged("ViewMode", n.ViewMode, 0);
    ini.WriteIntIfChanged("ViewModeTXT", n.ViewModeTXT, 2);

    ini.SelectKey("Preview");
    ini.WriteIntIfChanged("Zoom", PreviewZoom, 100);
    ini.WriteIntIfChanged("ZoomKind", PreviewZoomKind, 4);
    WriteBytes(&ini, "Ctrls", PreviewViewSet, 4, 0x01020000);
    ini.WriteIntIfChanged("MouseMode", PreviewViewSet[4], 3);

    ini.SelectKey("FindReplace");
    ini.WriteIntIfChanged("Size", FindSize, 0);
    ini.WriteIntIfNonZero("FindTextFlags", FindTextFlags);
    // With this option set, neither counts nor texts are written, so the next load finds an empty
    // history. The lists in memory stay.
    if (!(set.General->FlagsDOff & dofClearSearchHistory)) {
        // The count is limited to 30 just like the loop and the loader, so it agrees with the keys
        // that follow.
        ini.WriteIntIfNonZero("FindCount", int32_t(std::min<size_t>(FindHistory.size(), 30)));
        for (size_t i = 0; i < FindHistory.size() && i < 30; ++i)
            ini.WriteWide("F" + std::to_string(i), FindHistory[i]);
        ini.WriteIntIfNonZero("ReplaceCount", int32_t(std::min<size_t>(ReplaceHistory.size(), 30)));
        for (size_t i = 0; i < ReplaceHistory.size() && i < 30; ++i)
            ini.WriteWide("R" + std::to_string(i), ReplaceHistory[i]);
    }

    TScreenInfo scr = ScreenInfo();
    // A copy, so that the adjusted clip bank bit reaches the file without changing the caller's
    // record.
    auto w = *set.View;
    if (int bank = OptionsHooks().ClipBankShown(); bank >= 0)
        w.Flags = bank ? (w.Flags | 0x10) : (w.Flags & ~0x10u);
    ini.SelectKey("View");
    ini.WriteInt("Flags", int32_t(w.Flags));
    ini.WriteIntIfChanged("FldShading", w.FldShading, 2);
    WriteBytes(&ini, "Toolbars", w.Toolbars, 3, 0x000001);
    WriteBytes(&ini, "DocBar", w.DocBar, 3, 0x010201);
    // The default has to be computed for the current resolution with the same formula as in
    // LoadView.
    ini.WriteIntIfChanged("DocBarWidth", w.DocBarWidth, MulDiv(120, scr.Dpi, 96));
    ini.WriteInt("SBarPanels3", int32_t(w.SBarPanels3));
    WriteBytes(&ini, "ControlBoard", w.ControlBoard, 2, 0x0001);
    ini.WriteIntIfNonZero("CB_cx", w.CBcx);
    // Panel numbers are translated back to the stored numbering, each half by itself, as LoadView
    // expects.
    ini.WriteInt("CBTab", int32_t(uint32_t(StoredPanelNumber(int(w.CBTab & 0xFFFF))) |
                                  uint32_t(StoredPanelNumber(int(w.CBTab >> 16))) << 16));
    ini.WriteInt("DisCBTabs", int32_t(BitsToStored(w.DisCBTabs)));
    ini.WriteInt("CBTabs2", int32_t(BitsToStored(w.CBTabs2)));
    ini.WriteIntIfChanged("DocMapLvls", w.DocMapLvls, 8);
    ini.WriteIntIfChanged("LstManType", w.LstManType, 3);
    ini.WriteIntIfChanged("FS_GUI", w.FSGUI, 128);
    ini.WriteIntIfNonZero("DefZoom", w.DefZoom);
    ini.WriteIntIfChanged("Spotlight", w.Spotlight, 201);
    ini.WriteIntIfChanged("SpotlightH", w.SpotlightH, MulDiv(72, scr.Dpi, 96));
    WriteBytes(&ini, "Ctrls", w.Ctrls, 4, 0x01030000);

    const auto& ed = *set.Edit;
    ini.SelectKey("Edit");
    ini.WriteInt("Flags", int32_t(ed.Flags));
    ini.WriteIntIfNonZero("HLinkULine", ed.HLinkULine);
    ini.WriteIntIfChanged("HLinkColor", int32_t(ed.HLinkColor), 0xFF0000);
    ini.WriteIntIfChanged("VudovUzoz_SuggAddedLength", ed.SuggAddedLength, 2);
    WriteBytes(&ini, "CaretFlags", ed.CaretFlags, 4, 0x01050000);
    ini.WriteIntIfNonZero("CaretCol", int32_t(ed.CaretCol));
    ini.WriteIntIfChanged("CaretOvrCol", int32_t(ed.CaretOvrCol), 255);
    ini.WriteIntIfChanged("CaretIndCol", int32_t(ed.CaretIndCol), 65280);
    ini.WriteIntIfNonZero("ColH", ed.ColH);
    ini.WriteIntIfNonZero("ClipFmts", ed.ClipFmts);
    ini.WriteIntIfChanged("MargBellArea", ed.MargBellArea, 720);

    SaveLoadSave(&ini, set);

    ini.SelectKey("Print");
    ini.WriteInt("Flags", Print.Flags);
    ini.WriteStrIfNotEmpty("PrnDuplexInfoEx", Print.PrnDuplexInfoEx);
    ini.WriteIntIfChanged("BookletSize", Print.BookletSize, 0x7FFFFFFF);
    // False from the hook means that it wrote nothing, so the section loaded earlier is kept. The
    // same pattern follows for autocorrect, hyphenation and sounds.
    if (!OptionsHooks().SaveLanguages(&ini))
        CopyStoredSection(&ini, "LangHistory");

    SaveColorScheme(&ini);

    ini.SelectKey("Autocorrect");
    ini.WriteIntIfChanged("Flags", AutocorrectFlags, 0x1BFF);
    ini.WriteIntIfChanged("AutoBullets", AutoBullets, 0x1F);
    ini.WriteWideIfChanged("FileExts", AutocorrectFileExts, Utf8ToUtf16(kFileExts));
    if (!OptionsHooks().SaveAutocorrect(&ini))
        for (int id = 0; id <= 146; ++id)
            CopyStoredSection(&ini, "Autocorrect\\" + std::to_string(id));

    ini.SelectKey("SaveAsWeb");
    ini.WriteIntIfChanged("SepFldr", SaveAsWeb.SepFldr ? 1 : 0, 1);
    ini.WriteIntIfChanged("BkClr", int32_t(SaveAsWeb.BkClr), int32_t(0x80000000u));
    ini.WritePath("BkImg", SaveAsWeb.BkImg);

    ini.SelectKey("ClipLib");
    ini.WriteInt("Flags", ClipLib.Flags);
    ini.WritePath("RecentClip", ClipLib.RecentClip);
    ini.WriteWideIfNotEmpty("AddTextClip_RecentFolder", ClipLib.AddTextClipRecentFolder);
    ini.WriteWideIfChanged("AddGraphicClip_RecentFolder", ClipLib.AddGraphicClipRecentFolder,
                           GetProgramFolder(pfUserFolder) + u"Images");

    SaveDateTime(&ini);
    if (!OptionsHooks().SaveHyphenation(&ini))
        CopyStoredSection(&ini, "Hyphenation");
    if (!OptionsHooks().SaveSounds(&ini))
        for (const char* section : {"Sounds\\General Settings", "Sounds\\Disabled Events", "Sounds\\Overrides"})
            CopyStoredSection(&ini, section);

    ini.SelectKey("OverusedWords");
    ini.WriteInt("Flags", Overused.Flags);
    ini.WriteIntIfChanged("MinDistance", Overused.MinDistance, 15);
    ini.WriteIntIfChanged("SentSize", Overused.SentSize, 25);
    std::string custom;
    // If the hook has no current data, the data from loading is written again and so survives the
    // save.
    if (!OptionsHooks().OverusedCustomData(custom))
        custom = Overused.CustomData;
    if (!custom.empty())
        ini.WriteHex("CustomData", custom.data(), custom.size());

    bool ok = ini.Save();
    Flags &= uint8_t(~1u);
    return ok;
}

void TOptionsHolder::SaveGeneral(TIniFile* ini, const TGlobalDynamicOptions& set)
{
    const auto& g = *set.General;
    ini->SelectKey("General");
    // The next load takes this as the format of the file, so everything saved here must use the
    // current section and key names.
    ini->WriteInt("LastRunVer", CurrentSettingsVersion);
    // The increased count goes into the file only. The count in memory stays, so several saves in
    // one session count as one run.
    ini->WriteInt("RunCount", g.RunCount + 1);
    ini->WriteInt("Flags", int32_t(g.Flags));
    ini->WriteIntIfChanged("FlagsDOn", int32_t(g.FlagsDOn), 0x7FFFFFFF);
    ini->WriteIntIfNonZero("FlagsDOff", int32_t(g.FlagsDOff));
    WriteBytes(ini, "ODlgData", g.ODlgData, 4, 0x4B4B0201);
    ini->WriteWideIfNotEmpty("FavSubfolder", g.FavSubfolder);
    ini->WriteStrIfNotEmpty("SaveSelAsFmt", g.SaveSelAsFmt);
    WriteBytes(ini, "OSDlgData", g.OSDlgData, 4, 0x03010808);
    ini->WriteStrIfChanged("SavePicTmplt", g.SavePicTmplt, "Picture%s%s");
    ini->WriteWideIfNotEmpty("DocTemplate", g.DocTemplate);
    ini->WritePath("ImportStylesFile", g.ImportStylesFile);
    WriteBytes(ini, "CBCats", g.CBCats, 2, 0xFFFF);
    if (g.InsSymbolFont != u"Arial")
        ini->WriteWideIfNotEmpty("InsSymbol_Font", g.InsSymbolFont);
    ini->WriteIntIfChanged("InsSymbol_Char", g.InsSymbolChar, 32);
    ini->WriteIntIfChanged("FntScale", g.FntScale, 200);
    ini->WriteIntIfChanged("HiliteCol", int32_t(g.HiliteCol), 0xFFFF);
    ini->WriteIntIfChanged("FontCol", int32_t(g.FontCol), 255);
    ini->WriteWideIfChanged("INDEX_Instr", g.IndexInstr, u"INDEX");
    ini->WriteIntIfNonZero("DefBulList", g.DefBulList);
    ini->WriteIntIfNonZero("DefNumList", g.DefNumList);
    ini->WriteIntIfNonZero("DefOutlList", g.DefOutlList);
    ini->WritePath("LastBulPic", g.LastBulPic);
    ini->WriteIntIfNonZero("NoteKind", g.NoteKind == 2 ? 1 : 0);
    ini->WriteWideIfChanged("Ftn_CustomMarkFont", g.FtnCustomMarkFont, u"Wingdings");
    ini->WriteIntIfChanged("Ftn_CustMarkSymb", g.FtnCustMarkSymb, 61569);
    ini->WriteIntIfChanged("SideBySide_Zoom", g.SideBySideZoom, 100);
    ini->WriteIntIfChanged("SideBySide_ZoomKind", g.SideBySideZoomKind, 2);
    ini->WriteIntIfChanged("NavObjType", g.NavObjType, 4);
    WriteBytes(ini, "TblData", g.TblData, 3, 0x010205);
    ini->WriteIntIfChanged("InsTableRows", g.InsTableRows, 5);
    ini->WriteIntIfChanged("TableToText_CellSep", g.TableToTextCellSep, 2);
    ini->WriteIntIfChanged("WritingTarget", g.WritingTarget, 500);
    ini->WriteIntIfChanged("WritingTargetType", g.WritingTargetType, 2);
    ini->WriteStrIfChanged("HRProps", g.HRProps, TGeneralOptions().HRProps);
    static const uint8_t dropCapDefault[8] = {1, 3, 0, 0, 0, 0, 0, 0};
    if (!std::equal(g.DropCapProps, g.DropCapProps + 8, dropCapDefault))
        ini->WriteHex("DropCapProps", g.DropCapProps, 8);
    ini->WriteWideIfNotEmpty("DropCapFont", g.DropCapFont);
    ini->WriteStrIfNotEmpty("SavedSearches", g.SavedSearches);
    ini->WriteWideIfNotEmpty("BFR", g.BFR);
    if (g.Measurements != -1)
        ini->WriteInt("Measurements", g.Measurements);
    ini->WriteIntIfChanged("Histories", g.Histories, 10);
    // An empty list is not written either, since the loader would replace it by the built-in sizes
    // anyway.
    if (g.FontSizes != BuiltInFontSizes() && !g.FontSizes.empty()) {
        std::string bytes;
        for (int32_t sz : g.FontSizes)
            PutU32(bytes, uint32_t(sz));
        ini->WriteHex("FontSizes", bytes.data(), bytes.size());
    }
    ini->WriteWide("UsrName", g.UsrName);
    ini->WriteWideIfNotEmpty("HelpBase", g.HelpBase);
    ini->WriteIntIfChanged("SCFlags", g.SCFlags, 496);
    WriteBytes(ini, "InsPgNum", g.InsPgNum, 3, 0x010201);
    ini->WriteIntIfChanged("TxtRender", g.TxtRender, 4);
    ini->WriteIntIfNonZero("KAccels", g.KAccels);
    ini->WriteWideIfChanged("TOC", g.TOC, DefaultTocInstruction());
    ini->WriteWideIfNotEmpty("TocTempl", g.TocTempl);
    {
        std::string pairs;
        // Stores only entries that are not 0, as pairs of index and value; the loader clears the
        // array first, so the gaps return as 0.
        for (int i = 0; i < 48; ++i)
            if (g.OptMsg[i]) {
                pairs += char(i);
                pairs += char(g.OptMsg[i]);
            }
        if (!pairs.empty())
            ini->WriteHex("OptMsg", pairs.data(), pairs.size());
    }
    ini->WriteStrIfNotEmpty("Notif1", g.Notif1);
    ini->WriteStrIfNotEmpty("Notif2", g.Notif2);
    ini->WriteHex("HotKeyOverridesEx", HotKeyOverridesEx.data(), HotKeyOverridesEx.size());
    for (int i = 0; i < 4; ++i)
        ini->WriteStrIfNotEmpty("ComplexCmdHotKeys" + std::to_string(i), CollapseLineBreaks(ComplexCmdHotKeys[i]));
    ini->WriteStrIfNotEmpty("SymbolHotKeys", CollapseLineBreaks(SymbolHotKeys));
    // The font manager holds the current favourites. Without one, the text from loading is written
    // back.
    if (FontManager)
        FavFonts = FontManager->FavoritesText();
    ini->WriteStrIfChanged("FavFonts", FavFonts, "Arial||Calibri||Times New Roman||Verdana");
    ini->WriteStrIfNotEmpty("FavSymbols", CollapseLineBreaks(FavSymbols));
    SaveBlobs(ini);
    OptionsHooks().SaveFormatPalette(ini);
    // The gallery is saved only when the user has one of their own. A current version from the
    // hook takes precedence and is put on one line, as the loaded text already is.
    if (g.Flags & goCustomListGallery) {
        std::string rtf = ListGallery;
        {
            std::string fresh;
            if (OptionsHooks().ListGalleryRtf(fresh))
                rtf = RtfOnOneLine(fresh);
        }
        ini->WriteStrIfNotEmpty("ListGallery", rtf);
    }
    OptionsHooks().SaveToolbars(ini);
}

// Drops outdated entries while saving; the lists in memory are not changed. An empty result writes
// no key at all.
void TOptionsHolder::SaveBlobs(TIniFile* ini)
{
    // One fixed text passes without a look at the disk; other paths need an existing file.
    auto exists = [](const std::u16string& p) { return p == u"Darido Zoda" || FileExists(p); };
    if (!(g_options.General.FlagsDOff & dofClearEbookHistory)) {
        std::vector<TEbookMetaEntry> keep;
        for (const auto& e : EbookMeta)
            if (exists(e.Path))
                keep.push_back(e);
        if (!keep.empty()) {
            std::string blob = PackEbookMeta(keep);
            if (!blob.empty())
                ini->WriteHex("EbookMeta", blob.data(), blob.size());
        }
    }
    int32_t today = Today();
    std::vector<TWritingDataEntry> keep;
    for (const auto& e : WritingData) {
        // Bytes 8 to 11 of the record hold the day number, lowest byte first, in the numbering of
        // WritingDayNumber.
        int32_t day = int32_t(uint32_t(e.Data[8]) | uint32_t(e.Data[9]) << 8 | uint32_t(e.Data[10]) << 16 |
                              uint32_t(e.Data[11]) << 24);
        // A difference of 180 is kept and 181 is dropped. A day later than today gives a negative
        // difference and is kept.
        if (exists(e.Path) && today - day < 181)
            keep.push_back(e);
    }
    if (!keep.empty()) {
        std::string blob = PackWritingData(keep);
        if (!blob.empty())
            ini->WriteHex("WritingData", blob.data(), blob.size());
    }
}

void TOptionsHolder::SaveLoadSave(TIniFile* ini, const TGlobalDynamicOptions& set)
{
    const auto& l = *set.LoadSave;
    const auto& g = *set.General;
    ini->SelectKey("LoadSave");
    ini->WriteInt("Flags", int32_t(l.Flags));
    if (l.Flags & lsReload) {
        std::u16string reload = l.DocsToReload;
        // The hook may replace the stored list with the documents that are open now.
        OptionsHooks().DocsToReload(reload);
        if (OptionsHooks().PrintMode() != 2)
            ini->WriteWideIfNotEmpty("DocsToReload", reload);
        ini->WritePath("ReloadDoc_ToActivate", l.ReloadDocToActivate);
        // A placement is of use only when documents do not open maximised.
        if (!set.NewDoc->Maximize)
            ini->WriteStrIfNotEmpty("DocWndPlacement", l.DocWndPlacement);
    }
    {
        std::u16string paths[6];
        bool any = false;
        const auto& loc = ProgramLocation();
        for (int i = 0; i < 6; ++i) {
            paths[i] = l.Paths[i];
            // An empty slot makes the loader use the default, so folders at their default follow
            // the user folder if it moves. The separator is added first because the defaults end
            // with one.
            if (AddTrailingBackslash(paths[i]) == DefaultFolderOfKind(i))
                paths[i].clear();
            else if (!paths[i].empty() && IsRemovableDrive(paths[i]) &&
                     DriveOf(paths[i]) != loc.ProgramDrive)
                paths[i].clear();
            // If all six slots are empty, the key is left out entirely.
            any = any || !paths[i].empty();
        }
        if (any)
            ini->WriteString("Paths", JoinPaths(paths, 6));
    }
    std::u16string backupDefault = GetProgramFolder(pfUserFolder) + u"Backup";
    // The default has no trailing separator, while the stored folder may have one, so it is
    // removed for the comparison.
    if (RemoveTrailingBackslash(l.BackupFolder) != backupDefault)
        ini->WritePath("BackupFolder", l.BackupFolder);
    ini->WriteIntIfChanged("Backup_MaxFiles", l.BackupMaxFiles, 5);
    ini->WriteIntIfChanged("Backup_MinDiff", l.BackupMinDiff, 2);
    ini->WriteIntIfChanged("Backup_AutoRemoveAfter", l.BackupAutoRemoveAfter, 120);
    ini->WriteIntIfChanged("AutoSave", l.AutoSave, 3);
    ini->WriteIntIfNonZero("ReuseEncPass", l.ReuseEncPass);
    ini->WriteIntIfChanged("EbookMargUnit", l.EbookMargUnit, 2);
    static const char* const marg[4] = {"EbookMargL", "EbookMargR", "EbookMargT", "EbookMargB"};
    for (int i = 0; i < 4; ++i)
        ini->WriteStrIfChanged(marg[i], l.EbookMarg[i], "0.5");
    ini->WriteIntIfChanged("EbookFntSave", l.EbookFntSave, 1);
    ini->WriteWideIfNotEmpty("EbookFntEmbedEx", l.EbookFntEmbedEx);
    ini->WriteString("kindlegen_cmdline", l.KindleGenCmdLine.empty() ? "\"%1\"" : l.KindleGenCmdLine);
    ini->WritePath("Ebook_LastSavedDoc", l.EbookLastSavedDoc);
    ini->WriteStrIfNotEmpty("BatConv_DestFmt", l.BatConvDestFmt);
    ini->WriteIntIfChanged("TxtEncoding", l.TxtEncoding, -1);
    ini->WriteIntIfNonZero("TxtLineEnd", l.TxtLineEnd);
    if (l.EncHashKey != DefaultEncHashKey)
        ini->WriteHex("EncHashKey", l.EncHashKey.data(), l.EncHashKey.size());
    // A list that is to be forgotten is simply not written; the next start then finds none.
    if (!(g.FlagsDOff & dofClearFolderHistory)) {
        DocPaths->Save("DocPaths", ini);
        PicPaths->Save("PicPaths", ini);
    }
    if (!(g.FlagsDOff & dofClearFileHistory)) {
        RecentDocs->Save("RecentDocs", ini);
        InsertDocs->Save("InsertDocs", ini);
        InsertPics->Save("InsertPics", ini);
    }
}

void TOptionsHolder::SaveColorScheme(TIniFile* ini)
{
    ini->SelectKey("ColorScheme");
    SaveColorModes(ini);
    WriteBytes(ini, "ColorMode", ColorMode, 2, 0x0100);
    // Rebuilt exactly as in the constructor, with the automatic colour in front, so that an
    // untouched palette compares equal and is not written.
    std::vector<uint32_t> builtIn(1, 0xFF000000);
    builtIn.insert(builtIn.end(), BuiltInPalette().begin(), BuiltInPalette().end());
    if (ColPal != builtIn) {
        // This mark is a single character, which LoadColorScheme recognises by its length.
        if (ColPal.size() <= 1)
            ini->WriteString("ColPal", "?");
        else {
            std::string bytes;
            // Starts at 1 because the loader adds the automatic colour itself.
            for (size_t i = 1; i < ColPal.size(); ++i)
                PutU32(bytes, ColPal[i]);
            ini->WriteHex("ColPal", bytes.data(), bytes.size());
        }
    }
    ini->WriteIntIfNonZero("MoreCols", MoreCols);
    std::string cust = CustColors.substr(0, 64);
    // Trailing FF bytes can go because the loader fills up with FF again. This also restores a
    // colour whose own last bytes were FF.
    while (!cust.empty() && uint8_t(cust.back()) == 0xFF)
        cust.pop_back();
    if (!cust.empty())
        ini->WriteHex("ColDlg_CustCols", cust.data(), cust.size());
}

// Shortens all five lists to the configured length. The result tells only whether the recent
// documents changed, the one list that makes the main window update here.
bool TOptionsHolder::TrimRecentLists()
{
    int limit = g_options.General.Histories;
    bool changed = RecentDocs->Trim(limit);
    InsertDocs->Trim(limit);
    InsertPics->Trim(limit);
    DocPaths->Trim(limit);
    PicPaths->Trim(limit);
    auto& h = OptionsHooks();
    if (changed)
        h.InvalidateMainUI();
    // The limit -1 is passed when the clipboard history is switched off.
    h.TrimClipboardHistory((g_options.Edit.Flags & eoClipboardHistory) ? limit : -1);
    return changed;
}

// The array needs five bytes. The first four are display settings handled by the hook; the fifth
// is the mouse mode, set by a command numbered from 700, so mode 3 runs 703. The command is left
// out when that mode is already active.
void TOptionsHolder::ApplyViewSet(const uint8_t set[5])
{
    auto& h = OptionsHooks();
    h.ApplyDisplayBytes(set);
    if (set[4] != h.CurrentMouseMode())
        h.ExecuteCommand(700 + set[4]);
}

// Copies a section from the loaded INI file into the one being written. With settings from the
// registry or an empty store there is nothing to copy, and a storage in write mode is not used as
// a source.
void TOptionsHolder::CopyStoredSection(TIniFile* out, const std::string& section)
{
    auto* in = dynamic_cast<TIniFile*>(FStorage.get());
    if (!in || in->WriteMode())
        return;
    auto entries = in->SectionEntries(section);
    // Returning before SelectKey avoids starting a section without entries.
    if (entries.empty())
        return;
    out->SelectKey(section);
    for (const auto& [name, value] : entries)
        out->WriteString(name, value);
}

bool TOptionsHolder::DocInPrintPreview(TDoc* doc)
{
    return doc && OptionsHooks().DocInPrintPreview(doc);
}

// The view set is applied to whichever document is the command target, so this document is made
// the target for the call. Push and pop must stay paired; an early return between them would leave
// the wrong target.
void TOptionsHolder::ApplyDocViewSet(TDoc* doc)
{
    auto& h = OptionsHooks();
    h.PushCommandTargetDoc(doc);
    ApplyViewSet(ViewSetFor(doc));
    h.PopCommandTargetDoc();
}

// Does nothing without a document or before the colour manager exists. A document in print preview
// gets the print palette.
void TOptionsHolder::SelectDocPalette(TDoc* doc)
{
    if (!doc || !ColorManager)
        return;
    if (DocInPrintPreview(doc))
        ColorManager->UsePrintPalette();
    else
        ColorManager->UseScreenPalette();
}

// Opens the user's address text if it is usable and otherwise the built-in document. The text is
// cleared when it was not accepted, so the caller can tell which one it got. The result is null if
// the built-in resource is missing.
TDoc* TOptionsHolder::OpenEnvelopeAddressDocument(std::string& text)
{
    auto& h = OptionsHooks();
    constexpr int deliveryAddressStyle = 36, returnAddressStyle = 37;
    if (!text.empty()) {
        if (TDoc* doc = h.OpenRtfTextAsDocument(text)) {
            // Both address styles must exist, since the text might be any RTF. A document without
            // them is freed here; an accepted one is left to the caller.
            if (h.DocHasStyle(doc, deliveryAddressStyle) && h.DocHasStyle(doc, returnAddressStyle))
                return doc;
            h.FreeDocument(doc);
        }
    }
    text.clear();
    std::string builtIn = h.LoadDocumentResource("ENVADDRFNT");
    return builtIn.empty() ? nullptr : h.OpenRtfTextAsDocument(builtIn);
}

int TOptionsHolder::GetToolBandLayout() const
{
    // Keeps an unexpected answer from the hook within 0 to 2.
    return std::clamp(OptionsHooks().ToolBandLayout(), 0, 2);
}

// A panel is active as the first one, or as the second one when the board is split and the second
// group has panels. The second number may be stale otherwise and is then ignored.
bool TOptionsHolder::IsControlBoardPanelActive(int panel) const
{
    const auto& w = g_options.View;
    if (int(w.CBTab & 0xFFFF) == panel)
        return true;
    return w.ControlBoard[1] == 2 && w.CBTabs2 != 0 && int(w.CBTab >> 16) == panel;
}

// The loaded values that other units keep in globals of their own.
void TOptionsHolder::ApplyToUnits()
{
    MeasurementUnit = g_options.General.Measurements;
    SetMenuUnderlines(g_options.General.KAccels);
    // The font manager may not exist yet; its values then stay in the records until this runs
    // again.
    if (FontManager) {
        FontManager->TextRendering = g_options.General.TxtRender;
        FontManager->SetFavoritesText(FavFonts);
    }
}

// For options changed while the program runs. It repeats the two steps at the end of LoadAll, then
// updates the layout and shortens the lists before the refresh, so that the refresh works with the
// final state.
void TOptionsHolder::ApplyAll()
{
    ApplyToUnits();
    auto& h = OptionsHooks();
    ApplyColorMode();
    h.ApplyToLayout();
    TrimRecentLists();
    h.RefreshAfterOptions();
    h.ReconfigureSpelling();
}

// The settings are saved first, though SaveOnExit may decline; the spelling data is saved in
// either case. Without changes nothing is written.
void TOptionsHolder::SaveSpellcheckData()
{
    auto& h = OptionsHooks();
    if (!h.SpellingDataChanged())
        return;
    SaveOnExit();
    h.SaveSpellingData();
}

// A deep copy for editing options apart from the live ones. Missing target records are allocated
// and then belong to the target, to be released with FreeOptionRecords; existing ones are
// overwritten in place. The source must have all six.
void TOptionsHolder::CopyOptionRecords(const TGlobalDynamicOptions& from, TGlobalDynamicOptions& to)
{
    if (!to.General)
        to.General = new TGeneralOptions();
    if (!to.Templates)
        to.Templates = new TDefDocTemplates();
    if (!to.NewDoc)
        to.NewDoc = new TNewDocOptions();
    if (!to.View)
        to.View = new TViewOptions();
    if (!to.Edit)
        to.Edit = new TEditOptions();
    if (!to.LoadSave)
        to.LoadSave = new TLoadSaveOptions();
    *to.General = *from.General;
    *to.Templates = *from.Templates;
    *to.NewDoc = *from.NewDoc;
    *to.View = *from.View;
    *to.Edit = *from.Edit;
    *to.LoadSave = *from.LoadSave;
}

void TOptionsHolder::FreeOptionRecords(TGlobalDynamicOptions& set)
{
    // The live records are members of a static object and must not be deleted. Only the General
    // pointer is compared, so a set must not mix live and allocated records.
    if (set.General == g_options.Set.General)
        return;
    delete set.General;
    delete set.Templates;
    delete set.NewDoc;
    delete set.View;
    delete set.Edit;
    delete set.LoadSave;
    // Clears the pointers, so that the set cannot be used to reach the deleted records.
    set = TGlobalDynamicOptions();
}

// ---------------------------------------------------------------------------
// Blobs.

namespace {

// Appends each entry's coded path and then what putData writes of it; an
// entry whose path cannot be coded is left out. False when none went in.
template <class Entry, class PutData>
bool AppendCodedEntries(std::string& raw, const std::vector<Entry>& list, PutData putData)
{
    std::u16string previous;
    bool any = false;
    for (const auto& e : list) {
        // Length and previous path are remembered so that a rejected entry leaves no trace.
        // Otherwise the next path could be coded against one that the reader never gets.
        size_t mark = raw.size();
        std::u16string prevBefore = previous;
        if (!AppendCodedPath(raw, e.Path, previous)) {
            raw.resize(mark);
            previous = prevBefore;
            continue;
        }
        putData(raw, e);
        any = true;
    }
    return any;
}

// Reads entries from pos to the end: a coded path, then what getData reads
// (false when it does not fit). A broken entry empties the list.
template <class Entry, class GetData>
bool ReadCodedEntries(const std::string& raw, size_t pos, std::vector<Entry>& list, GetData getData)
{
    std::u16string previous;
    // The caller empties the list beforehand. A failure discards everything, because each path
    // depends on the one before and the start of the next entry is known only after a complete
    // one.
    while (pos < raw.size()) {
        Entry e;
        if (!ReadCodedPath(raw, pos, previous, e.Path) || !getData(raw, pos, e)) {
            list.clear();
            return false;
        }
        list.push_back(std::move(e));
    }
    return true;
}

}

// Each entry is its coded path, a four-byte length and the data. The result is empty when no entry
// could be stored, and the caller then writes nothing.
std::string PackEbookMeta(const std::vector<TEbookMetaEntry>& list)
{
    std::string raw;
    bool any = AppendCodedEntries(raw, list, [](std::string& out, const TEbookMetaEntry& e) {
        PutU32(out, uint32_t(e.Data.size()));
        out += e.Data;
    });
    return any ? Deflate(raw) : std::string();
}

// An empty blob is a valid empty list. Damaged data gives false and also leaves the list empty.
bool UnpackEbookMeta(const std::string& blob, std::vector<TEbookMetaEntry>& list)
{
    list.clear();
    if (blob.empty())
        return true;
    std::string raw;
    if (!Inflate(blob, raw))
        return false;
    return ReadCodedEntries(raw, 0, list, [](const std::string& in, size_t& pos, TEbookMetaEntry& e) {
        if (pos + 4 > in.size())
            return false;
        uint32_t n = GetU32(in, pos);
        pos += 4;
        // Compared with the bytes that remain instead of adding n to pos, so a huge length cannot
        // overflow the sum. The subtraction is valid because pos has just been checked against the
        // size.
        if (n > in.size() - pos)
            return false;
        e.Data = in.substr(pos, n);
        pos += n;
        return true;
    });
}

std::string PackWritingData(const std::vector<TWritingDataEntry>& list)
{
    std::string raw;
    // Two header bytes give the record size, 12, lowest byte first. They let the reader step over
    // records of another length.
    raw += char(12);
    raw += char(0);
    bool any = AppendCodedEntries(raw, list, [](std::string& out, const TWritingDataEntry& e) {
        out.append(reinterpret_cast<const char*>(e.Data.data()), 12);
    });
    return any ? Deflate(raw) : std::string();
}

bool UnpackWritingData(const std::string& blob, std::vector<TWritingDataEntry>& list)
{
    list.clear();
    if (blob.empty())
        return true;
    std::string raw;
    if (!Inflate(blob, raw) || raw.size() < 2)
        return false;
    // The size comes from the data: 12 and 0 give 12, while 16 and 0 give 16.
    size_t recSize = uint8_t(raw[0]) | size_t(uint8_t(raw[1])) << 8;
    return ReadCodedEntries(raw, 2, list, [recSize](const std::string& in, size_t& pos, TWritingDataEntry& e) {
        if (recSize > in.size() - pos)
            return false;
        // At most 12 bytes are taken, but pos moves by the full record size. Extra bytes of longer
        // records are skipped, and a shorter record fills just the start of the entry.
        std::copy_n(in.begin() + long(pos), std::min<size_t>(recSize, 12), e.Data.begin());
        pos += recSize;
        return true;
    });
}

// Puts a semicolon before each path and "!r" after read-only ones, as in ";/a.rtf;/b.rtf!r". Files
// that no longer exist are left out.
std::u16string BuildDocsToReload(const std::vector<TReloadEntry>& docs)
{
    std::u16string r;
    for (const auto& d : docs) {
        if (d.Path.empty() || !FileExists(d.Path))
            continue;
        std::u16string stored = EncodeStoredPath(d.Path);
        // The separator, or a read-only mark, inside a name would change
        // which files are reopened.
        if (stored.find(u';') != std::u16string::npos || HasControlChar(stored) ||
            (stored.size() >= 2 && stored.compare(stored.size() - 2, 2, u"!r") == 0))
            continue;
        r += u";" + stored;
        if (d.ReadOnly)
            r += u"!r";
    }
    return r;
}

// Reads the text of BuildDocsToReload. Each item starts at a semicolon, so text before the first
// one is ignored. Whether a file still exists is not checked here.
std::vector<TReloadEntry> ParseDocsToReload(const std::u16string& text)
{
    std::vector<TReloadEntry> out;
    size_t p = 0;
    while ((p = text.find(u';', p)) != std::u16string::npos) {
        size_t q = text.find(u';', p + 1);
        std::u16string item = text.substr(p + 1, q == std::u16string::npos ? std::u16string::npos : q - p - 1);
        // Moves to the next separator itself, not past it, because the next search has to find it
        // again. Without a further one, p goes to the end and the loop stops.
        p = q == std::u16string::npos ? text.size() : q;
        if (item.empty())
            continue;
        TReloadEntry e;
        // The mark is removed before decoding, so that it does not become part of the file name.
        if (item.size() >= 2 && item.compare(item.size() - 2, 2, u"!r") == 0) {
            e.ReadOnly = true;
            item.resize(item.size() - 2);
        }
        e.Path = DecodeStoredPath(item);
        out.push_back(std::move(e));
    }
    return out;
}
