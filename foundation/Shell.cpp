/*
 * Splits and resolves web addresses, decides how a link may be opened, reads and writes desktop
 * entries as shortcuts, and finds, measures, copies, recycles and deletes files and folders. A
 * link enters at OpenLinkTarget, which sorts it into web address, mail address or local file;
 * ShellOpen then hands it to xdg-open, but turns down local files that IsRunnableFile reports.
 * Paths are held as UTF-16 with "/" between the parts and become UTF-8 for the system calls.
 * Program folders are worked out once per kind and remembered until ResetProgramFolders is called.
 * The tree routines use lstat, so a symbolic link is seen as a link and not entered.
 */
#include "foundation/Shell.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fnmatch.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/SysData.h"
#include "platform/FileIO.h"
#include "platform/HexDigits.h"
#include "platform/KnownFolders.h"
#include "platform/Launch.h"
#include "platform/Registry.h"
#include "platform/Unicode.h"
#include "foundation/Utils.h"
#include "setup/SetupUtils.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;


namespace {

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

// Folds only A to Z, so letters outside ASCII must match exactly. An empty prefix matches any
// text.
bool StartsNoCase(std::u16string_view s, std::u16string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = s[i], b = prefix[i];
        if (a >= u'A' && a <= u'Z')
            a = char16_t(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z')
            b = char16_t(b - u'A' + u'a');
        if (a != b)
            return false;
    }
    return true;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::u16string LowerExtensionOf(std::u16string_view name) { return LowerForCompare(ExtensionOf(std::u16string(name))); }

// Only the name's extension is lowered, so the entries of the list must be written in lower case,
// with their dot.
bool ExtensionIn(std::u16string_view name, std::initializer_list<std::u16string_view> list)
{
    std::u16string ext = LowerExtensionOf(name);
    return std::find(list.begin(), list.end(), ext) != list.end();
}

const char16_t* const kSchemes[] = {u"ftp", u"http", u"https", u"mailto", u"file"};

}

// ---------------------------------------------------------------------------
// Addresses.

std::vector<std::u16string>& UrlEndings()
{
    // Must stay in ascending order, because IsUrlLike looks endings up with a binary search. The
    // list is returned by reference, so code that adds an ending has to keep that order too.
    static std::vector<std::u16string> endings = {u"au", u"com", u"de",  u"edu", u"fr", u"gov",
                                                  u"net", u"nz", u"org", u"tv",  u"uk"};
    return endings;
}

TURLComponents ParseUrl(std::u16string_view input)
{
    std::u16string text(input);
    // Each pass shortens the text by one slash, so a run of any length ends as two: "////" needs
    // two passes.
    for (size_t p; (p = text.find(u"///")) != std::u16string::npos;)
        text.replace(p, 3, u"//");
    TURLComponents c;
    text = Trim(text);
    // A colon in second place makes the single character before it the scheme, so "c:/x" gets
    // Scheme "c". ResolveUrl then sees a reference with a scheme and returns it untouched instead
    // of joining it to the base.
    if (text.size() >= 2 && text[1] == u':') {
        c.Scheme = text.substr(0, 1);
        text.erase(0, 2);
    } else {
        // An address that starts at the host, such as "//a.com/x", is completed with "http:" so
        // that the loop below finds a scheme.
        if (text.size() > 2 && text.compare(0, 2, u"//") == 0)
            text = u"http:" + text;
        for (const char16_t* s : kSchemes) {
            std::u16string sc = std::u16string(s) + u":";
            // The colon is part of the comparison, so "http" cannot match the start of "https:".
            // The spelling from the table is stored, which turns "HTTP:" into "http".
            if (StartsNoCase(text, sc)) {
                c.Scheme = s;
                text.erase(0, sc.size());
                if (c.Scheme == u"file") {
                    c.FileScheme = 1;
                    // Turned round before the host and path are cut, since both are found by
                    // looking for "/".
                    std::replace(text.begin(), text.end(), u'\\', u'/');
                }
                break;
            }
        }
    }
    // The order of these cuts matters: a "?" after "#" belongs to the fragment, and a ";" after
    // "?" belongs to the query. "a?x;y#b?c" gives Fragment "b?c", Query "x;y" and no Params.
    if (size_t p = text.find(u'#'); p != std::u16string::npos) {
        c.Fragment = text.substr(p + 1);
        text.resize(p);
    }
    if (size_t p = text.find(u'?'); p != std::u16string::npos) {
        c.Query = text.substr(p + 1);
        text.resize(p);
    }
    if (size_t p = text.find(u';'); p != std::u16string::npos) {
        c.Params = text.substr(p + 1);
        text.resize(p);
    }
    // The host is erased together with its two slashes, but the slash after it stays, so the next
    // test can tell an absolute path from a relative one.
    if (size_t p = text.find(u"//"); p != std::u16string::npos) {
        size_t end = text.find(u'/', p + 2);
        if (end == std::u16string::npos)
            end = text.size();
        c.Host = text.substr(p + 2, end - p - 2);
        text.erase(p, end - p);
    }
    if (!text.empty() && text[0] == u'/') {
        c.AbsolutePath = 1;
        text.erase(0, 1);
    }
    c.Path = text;
    return c;
}

namespace {
// Removes "." and ".." segments from a path held without a leading slash. "a/./b/../c" first
// becomes "a/b/../c" and then "a/c".
std::u16string NormaliseUrlPath(std::u16string path, bool hasHost)
{
    // "./" segments
    for (size_t p = 0; (p = path.find(u"./", p)) != std::u16string::npos;) {
        // Only a dot that forms a whole segment goes. In "../" and in "a./" the character before
        // the last dot is not a slash, so both stay.
        if ((p == 0 || path[p - 1] == u'/') && !(p > 0 && path[p - 1] == u'.'))
            path.erase(p, 2);
        else
            p += 2;
    }
    // a final "." segment
    if (path == u"." || (path.size() >= 2 && path.compare(path.size() - 2, 2, u"/.") == 0))
        path.pop_back();
    // "seg/../"
    for (bool changed = true; changed;) {
        // One "seg/../" is removed per round and the search starts again from the front, because a
        // removal can bring two other segments together: "a/b/../../c" becomes "a/../c" and then
        // "c".
        changed = false;
        for (size_t p = 0; (p = path.find(u"/../", p)) != std::u16string::npos;) {
            size_t segStart = path.rfind(u'/', p == 0 ? 0 : p - 1);
            segStart = (segStart == std::u16string::npos || p == 0) ? 0 : segStart + 1;
            // A ".." cannot cancel another ".." before it, so such a pair is stepped over.
            if (p == 0 || path.compare(segStart, p - segStart, u"..") == 0) {
                p += 4;
                continue;
            }
            path.erase(segStart, p + 4 - segStart);
            changed = true;
            break;
        }
    }
    // a final "/.."
    if (path.size() >= 3 && path.compare(path.size() - 3, 3, u"/..") == 0) {
        // The slash before the removed segment is kept, so the result still names a folder:
        // "a/b/.." becomes "a/".
        size_t p = path.size() - 3;
        size_t segStart = p == 0 ? 0 : path.rfind(u'/', p - 1);
        segStart = segStart == std::u16string::npos ? 0 : segStart + 1;
        if (path.compare(segStart, p - segStart, u"..") != 0)
            path.erase(segStart);
    }
    // What is left in front would climb above the root and has nothing to cancel, so it is
    // dropped.
    while (path.compare(0, 3, u"../") == 0)
        path.erase(0, 3);
    // ResolveUrl tests for exactly this "/" so that the root is not written with two slashes.
    if (path.empty() && hasHost)
        path = u"/";
    return path;
}
}

std::u16string ResolveUrl(std::u16string_view baseIn, std::u16string_view refIn, TURLComponents* components)
{
    std::u16string base = Trim(baseIn), ref = Trim(refIn);
    TURLComponents r = ParseUrl(ref);
    // Filled before the early returns, so the caller gets the reference's own parts even when
    // nothing is joined. It is filled again further down, once the parts of the base have been
    // taken over.
    if (components)
        *components = r;
    if (base.empty())
        return ref;
    if (ref.empty())
        return base;
    if (!r.Scheme.empty())
        return ref;
    TURLComponents b = ParseUrl(base);
    r.Scheme = b.Scheme;
    r.FileScheme = b.FileScheme;
    if (r.Host.empty()) {
        r.Host = b.Host;
        if (!r.AbsolutePath) {
            if (!r.Path.empty()) {
                // Everything after the last slash of the base path is the document's own name and
                // is left out. A base path without a slash gives an empty folder.
                size_t slash = b.Path.find_last_of(u'/');
                std::u16string dir = slash == std::u16string::npos ? u"" : b.Path.substr(0, slash + 1);
                r.Path = NormaliseUrlPath(dir + r.Path, !r.Host.empty());
            } else {
                r.Path = b.Path;
                if (r.Params.empty())
                    r.Params = b.Params;
                if (r.Query.empty())
                    r.Query = b.Query;
            }
        }
    }
    if (components)
        *components = r;
    std::u16string out;
    if (!r.Scheme.empty())
        out += r.Scheme + u":";
    if (!r.Host.empty())
        out += u"//" + r.Host;
    if (r.Path == u"/")
        out += u"/";
    else if (!r.Path.empty())
        out += u"/" + r.Path;
    if (!r.Params.empty())
        out += u";" + r.Params;
    if (!r.Query.empty())
        out += u"?" + r.Query;
    if (!r.Fragment.empty())
        out += u"#" + r.Fragment;
    return out;
}

bool HasUrlScheme(std::u16string_view text)
{
    for (const char16_t* s : kSchemes)
        if (StartsNoCase(text, std::u16string(s) + u":"))
            return true;
    return StartsNoCase(text, u"www");
}

std::u16string EnsureUrlScheme(std::u16string_view text)
{
    if (HasUrlScheme(text))
        return std::u16string(text);
    return u"http://" + std::u16string(text);
}

// Tells an address from a file name. There must be a dot followed by a digit or by two letters,
// and then a scheme, an "@" or a listed ending. "a.com" passes, while "notes.txt" has the dot but
// fails on "txt" and is opened as a file.
bool IsUrlLike(std::u16string_view text)
{
    if (text.empty())
        return false;
    bool dotted = false;
    for (size_t i = 0; i + 1 < text.size() && !dotted; ++i) {
        if (text[i] != u'.')
            continue;
        char16_t a = text[i + 1];
        if (a >= u'0' && a <= u'9')
            dotted = true;
        else if (i + 2 < text.size() && IsAsciiLetter(a) && IsAsciiLetter(text[i + 2]))
            dotted = true;
    }
    if (!dotted)
        return false;
    if (HasUrlScheme(text) || text.find(u'@') != std::u16string_view::npos)
        return true;
    size_t dot = text.find_last_of(u'.');
    // The whole text behind the last dot has to equal an entry, in lower case like the list.
    std::u16string ending = LowerForCompare(text.substr(dot + 1));
    const auto& endings = UrlEndings();
    return std::binary_search(endings.begin(), endings.end(), ending);
}

// ---------------------------------------------------------------------------
// Opening.

TShellHooks& ShellHooks()
{
    static TShellHooks hooks;
    return hooks;
}

bool OpenLinkedDocsInProgram()
{
    const TLoadSaveOptions* ls = LiveOptions().LoadSave;
    // Without a loaded option group the answer is no, so linked documents go to the desktop.
    return ls && (ls->Flags & lsOpenLinkedDocuments);
}

bool DeletePermanently()
{
    const TGeneralOptions* g = LiveOptions().General;
    // Without a loaded option group the answer is no, so RecycleFile tries the trash first.
    return g && (g->FlagsDOff & dofNoRecycleBin);
}

bool IsDocumentFileName(std::u16string_view name)
{
    return ExtensionIn(name, {u".rtf", u".doc", u".docx", u".odt", u".cod", u".wri", u".txt"});
}

bool IsPictureFileName(std::u16string_view name)
{
    return ExtensionIn(name, {u".bmp", u".emf", u".wmf", u".jpg", u".jpeg", u".gif", u".png", u".svg"});
}

bool IsWebOrMediaFileName(std::u16string_view name)
{
    // Some of these extensions, such as ".php" and ".pl", are also in the list of IsRunnableFile.
    // That list is tested first there and in OpenLinkedFile, so such files count as runnable.
    return ExtensionIn(name, {u".htm", u".html", u".shtml", u".xml", u".cgi", u".pl", u".php", u".asp", u".wav",
                              u".midi", u".wmv", u".avi", u".mp3", u".mpg", u".mpeg"});
}

// Decides in a fixed order: the extensions that can run, then the known data kinds, then the
// execute bit, then the first two bytes. The first test that applies settles it, so "a.sh" is
// runnable without any permission bit, and a ".txt" is not runnable even with one.
bool IsRunnableFile(const std::u16string& path)
{
    if (ExtensionIn(path, {u".desktop", u".sh", u".bash", u".zsh", u".csh", u".ksh", u".py", u".pl", u".rb",
                           u".cgi", u".php", u".asp", u".js", u".jar", u".exe", u".com", u".bat", u".cmd",
                           u".msi", u".appimage", u".run", u".bin", u".lnk", u".url"}))
        return true;
    // Files of the kinds the desktop opens as data keep their meaning even
    // where every file carries the execute bit (FAT-formatted sticks).
    if (IsDocumentFileName(path) || IsPictureFileName(path) || IsWebOrMediaFileName(path))
        return false;
    struct stat st;
    // stat follows symbolic links, so the permission bits looked at are those of the target.
    if (stat(U8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111))
        return true;
    // A script without an extension starts with "#!".
    std::ifstream in(U8(path), std::ios::binary);
    char b[2];
    // A file that cannot be read, or holds fewer than two bytes, fails the read and counts as not
    // runnable.
    return in.read(b, 2) && b[0] == '#' && b[1] == '!';
}

namespace {

// "file://host/path" or "file:path" -> a local path.
std::u16string FileUrlToPath(std::u16string_view url)
{
    // Drops "file:", so callers must have checked for that prefix first.
    std::string s = U8(url.substr(5));
    if (s.compare(0, 2, "//") == 0) {
        size_t slash = s.find('/', 2);
        s = slash == std::string::npos ? "/" : s.substr(slash);
    }
    std::replace(s.begin(), s.end(), '\\', '/');
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Escapes are decoded as bytes and turned into UTF-16 only at the end, so a letter spread
        // over several escapes, such as "%C3%A9", comes out whole. A "%" without two usable hex
        // digits after it is copied as it stands.
        const int byte = s[i] == '%' && i + 2 < s.size() ? HexByteValue(s[i + 1], s[i + 2]) : -1;
        if (byte >= 0) {
            out += char(byte);
            i += 2;
        } else
            out += s[i];
    }
    return Utf8ToUtf16(out);
}

// Works on UTF-8 bytes: a space, 0x20, gives the digits 2 and 0 and so "%20". Slashes stay so that
// the path keeps its parts. The bytes are read as unsigned, because isalnum and the table index
// need values that are not negative.
std::string PercentEncodePath(const std::string& p)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : p) {
        if (isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            out += char(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string FileUri(const std::u16string& path) { return "file://" + PercentEncodePath(U8(path)); }

// "file:" is missing here on purpose of the flow: ShellOpen has to turn it into a path and put it
// through the checks for local files.
bool IsHandlerScheme(std::u16string_view target)
{
    return StartsNoCase(target, u"http:") || StartsNoCase(target, u"https:") || StartsNoCase(target, u"ftp:") ||
           StartsNoCase(target, u"mailto:");
}

int Launch(const std::vector<std::string>& argv)
{
    // Callers treat results up to 32 as failure, as with the Windows shell call, so 33 is the
    // lowest value that reports success.
    return zrv::platform::LaunchDetached(argv) == 0 ? 33 : SE_ERR_NOASSOC;
}

}

// Web and mail addresses go to xdg-open without any look at the disk. Anything else is taken as a
// local path, which must exist and must not be runnable. The result is above 32 on success and
// otherwise one of the SE_ERR codes.
int ShellOpen(const std::u16string& target)
{
    if (target.empty())
        return SE_ERR_FNF;
    if (IsHandlerScheme(target))
        return Launch({"xdg-open", U8(target)});
    std::u16string path = StartsNoCase(target, u"file:") ? FileUrlToPath(target) : target;
    struct stat st;
    if (stat(U8(path).c_str(), &st) != 0)
        return SE_ERR_FNF;
    // Nothing is ever started this way; folders and data files only.
    if (!S_ISDIR(st.st_mode) && IsRunnableFile(path))
        return SE_ERR_ACCESSDENIED;
    return Launch({"xdg-open", U8(path)});
}

namespace {

void ReportOpenFailure(const std::u16string& target)
{
    ShowError("Unable to open \"" + U8(target) + "\".\rHyperlink might be associated with an obsolete file.");
}

bool AskToOpen(const std::u16string& target)
{
    SetNextDefaultButton(1); // No
    std::string text = "Opening " + U8(target) +
                       "\r\rSome files can contain viruses or otherwise be harmful to your computer.\r"
                       "It is important to be certain that this file is from a trustworthy source.\r\r"
                       "Would you like to open this file?";
    // Any answer other than Yes counts as a refusal.
    return AskOptionalMessage(text, mkConfirmation, 11) == mrYes;
}

// Tries the gentlest way first: a document already open in the program, then opening it there if
// the option allows, and only then the desktop. The runnable test comes before the data kinds
// because the two lists overlap. Known data kinds open without a question; other files need a Yes.
void OpenLinkedFile(const std::u16string& path)
{
    if (ShellHooks().ActivateOpenDocument(path))
        return;
    bool doc = IsDocumentFileName(path), pic = IsPictureFileName(path);
    if (OpenLinkedDocsInProgram() && (doc || pic) && ShellHooks().OpenDocumentFile(path))
        return;
    if (IsRunnableFile(path)) {
        // Programs, scripts and desktop entries are shown, never started.
        if (AskToOpen(path))
            OpenFolderAndSelect(path);
        return;
    }
    if (doc || pic || IsWebOrMediaFileName(path) || AskToOpen(path)) {
        if (ShellOpen(path) <= 32)
            ReportOpenFailure(path);
    }
}

}

void OpenLinkTarget(std::u16string_view targetIn)
{
    std::u16string target = Trim(targetIn);
    if (target.empty())
        return;
    if (!IsUrlLike(target)) {
        OpenLinkedFile(target);
        return;
    }
    bool hasAt = target.find(u'@') != std::u16string::npos;
    if (!hasAt || target.find(u"//") != std::u16string::npos) {
        std::u16string url = EnsureUrlScheme(target);
        if (StartsNoCase(url, u"www"))
            url = u"http://" + url;
        if (StartsNoCase(url, u"file:")) {
            // A local file named by address: asked first, then as any file.
            if (AskToOpen(url))
                OpenLinkedFile(FileUrlToPath(url));
            return;
        }
        if (!IsHandlerScheme(url) && !AskToOpen(url))
            return;
        int r = IsHandlerScheme(url) ? ShellOpen(url) : SE_ERR_NOASSOC;
        if (r <= 32 && r != SE_ERR_FNF) {
            // The clipboard is filled before the message appears, because the message says the
            // address is already there.
            MsgHooks().SetClipboardText(url);
            ShowError("Error launching Web browser.\rYou might wish to visit this URL manually:\r\r" + U8(url) +
                      "\r\rScrivora has placed this URL onto the clipboard.");
        }
        return;
    }
    // The prefix is compared without regard to case, so an address that already starts with
    // "mailto:" does not get a second one.
    std::u16string mail = StartsNoCase(target, u"MAILTO:") ? target : u"MAILTO:" + target;
    if (ShellOpen(mail) <= 32)
        ShowError("Error launching mail client.");
}

// ---------------------------------------------------------------------------
// Shortcuts (desktop entries).

bool IsShellLinkFile(std::u16string_view name) { return LowerExtensionOf(name) == u".desktop"; }

namespace {

// A line break inside a value would end its line in the entry, so it is written as an escape. The
// backslash is doubled so that DesktopUnescape gives back the same text.
std::string DesktopEscape(std::string_view s)
{
    std::string r;
    for (char c : s) {
        if (c == '\\')
            r += "\\\\";
        else if (c == '\n')
            r += "\\n";
        else if (c == '\r')
            r += "\\r";
        else if (c == '\t')
            r += "\\t";
        else
            r += c;
    }
    return r;
}

std::string DesktopUnescape(std::string_view s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char e = s[++i];
            // An unknown escape yields the character itself, which also turns a doubled backslash
            // into one. A single backslash at the very end is kept.
            r += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == 's' ? ' ' : e;
        } else
            r += s[i];
    }
    return r;
}

// Collects the keys of the "[Desktop Entry]" group and passes over other groups, which may repeat
// the same key names. The first of several equal keys wins, since emplace does not replace. A file
// that cannot be opened gives an empty map.
std::map<std::string, std::string> ReadDesktopEntry(const std::string& file)
{
    std::map<std::string, std::string> keys;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        size_t eq = line.find('=');
        if (!inEntry || eq == std::string::npos)
            continue;
        std::string k = line.substr(0, eq);
        while (!k.empty() && k.back() == ' ')
            k.pop_back();
        // Spaces after the "=" are dropped before unescaping, so a leading space written as "\s"
        // survives.
        std::string v = line.substr(eq + 1);
        while (!v.empty() && v[0] == ' ')
            v.erase(0, 1);
        keys.emplace(k, DesktopUnescape(v));
    }
    return keys;
}

}

// Follows a symbolic link or a desktop entry by one step. Whenever nothing usable is found, the
// name passed in is returned, so the caller always has a path to go on with.
std::u16string ResolveShellLink(const std::u16string& linkFile)
{
    std::string f = U8(linkFile);
    struct stat st;
    if (lstat(f.c_str(), &st) != 0)
        return linkFile;
    if (S_ISLNK(st.st_mode)) {
        char buf[4096];
        // readlink adds no terminating zero, so the text is built from the returned length.
        ssize_t n = readlink(f.c_str(), buf, sizeof buf - 1);
        if (n <= 0)
            return linkFile;
        std::u16string target = Utf8ToUtf16(std::string(buf, size_t(n)));
        // A relative target counts from the folder of the link and not from the current folder:
        // "b" in the link "/a/l" means "/a/b".
        if (!target.empty() && target[0] != u'/') {
            size_t slash = linkFile.find_last_of(u'/');
            target = (slash == std::u16string::npos ? u"" : linkFile.substr(0, slash + 1)) + target;
        }
        return target;
    }
    if (!IsShellLinkFile(linkFile))
        return linkFile;
    auto keys = ReadDesktopEntry(f);
    // Arguments that begin with "%" hold a stored path and take precedence over the target. After
    // them come the target key and then the URL key, which lets entries from other programs
    // resolve too.
    auto args = keys.find("X-Scrivora-Arguments");
    if (args != keys.end() && !args->second.empty() && args->second[0] == '%')
        return DecodeStoredPath(Utf8ToUtf16(args->second.substr(0, 2048)));
    if (auto t = keys.find("X-Scrivora-Target"); t != keys.end() && !t->second.empty())
        return Utf8ToUtf16(t->second.substr(0, 2048));
    if (auto u = keys.find("URL"); u != keys.end() && !u->second.empty())
        return StartsNoCase(Utf8ToUtf16(u->second), u"file:") ? FileUrlToPath(Utf8ToUtf16(u->second))
                                                               : Utf8ToUtf16(u->second);
    return linkFile;
}

// Writes a desktop entry that ResolveShellLink can read back. The two X-Scrivora keys repeat
// target and arguments in plain form, so reading does not have to take the Exec line apart. Null
// or empty arguments and descriptions leave their keys out.
bool CreateShellLink(const std::u16string& linkFile, const std::u16string& target, const std::u16string* arguments,
                     const std::u16string* description, const std::u16string& workingFolder)
{
    std::string name = U8(target);
    if (size_t slash = name.find_last_of('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    // Quoted for the command line here and escaped for the file further down. Readers undo the two
    // in the opposite order, so they must not be swapped.
    std::string exec = ExecArgumentQuote(U8(target));
    if (arguments && !arguments->empty())
        exec += " " + ExecArgumentQuote(U8(*arguments));
    std::string text = "[Desktop Entry]\nType=Application\nName=" + DesktopEscape(name) +
                       "\nExec=" + DesktopEscape(exec) + "\n";
    if (!workingFolder.empty())
        text += "Path=" + DesktopEscape(U8(workingFolder)) + "\n";
    if (description && !description->empty())
        text += "Comment=" + DesktopEscape(U8(*description)) + "\n";
    text += "X-Scrivora-Target=" + DesktopEscape(U8(target)) + "\n";
    if (arguments && !arguments->empty())
        text += "X-Scrivora-Arguments=" + DesktopEscape(U8(*arguments)) + "\n";
    return zrv::platform::ReplaceFileContents(U8(linkFile), text, 0755);
}

// Returns the value of the first line that starts with exactly "URL=", or empty text. A line ends
// at either break character, so "\r\n" just gives one more empty line. At the end of the content,
// pos becomes size + 1, which stops the loop.
std::u16string ReadUrlShortcut(std::u16string_view content)
{
    size_t pos = 0;
    while (pos <= content.size()) {
        size_t end = content.find_first_of(u"\r\n", pos);
        if (end == std::u16string_view::npos)
            end = content.size();
        std::u16string_view line = content.substr(pos, end - pos);
        if (line.substr(0, 4) == u"URL=")
            return std::u16string(line.substr(4));
        pos = end + 1;
    }
    return u"";
}

bool BrowseForFolder(const std::u16string& title, std::u16string& folder)
{
    return MsgHooks().BrowseForFolder(title, folder);
}

void OpenFolderAndSelect(const std::u16string& file)
{
    size_t slash = file.find_last_of(u'/');
    // A name without a slash belongs to the current folder.
    std::u16string folder = slash == std::u16string::npos ? CurrentFolder() : file.substr(0, slash + 1);
    if (!FileExists(file) && !FolderExists(file)) {
        ShellOpen(folder);
        return;
    }
    // The file manager's own interface selects the file; the address is
    // percent-encoded, so it holds no quote that could end the argument.
    std::vector<std::string> argv = {"gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1",
                                     "--object-path", "/org/freedesktop/FileManager1", "--method",
                                     "org.freedesktop.FileManager1.ShowItems", "['" + FileUri(file) + "']", ""};
    // If the call cannot be launched, the folder is opened without a selection.
    if (zrv::platform::LaunchDetached(argv) != 0)
        ShellOpen(folder);
}

// ---------------------------------------------------------------------------
// Folders.

namespace {

// The variable is used only when it holds an absolute path; otherwise the fallback is put under
// HOME, or under /tmp when HOME is unset or empty.
std::u16string EnvFolder(const char* var, const char* fallbackUnderHome)
{
    if (const char* v = std::getenv(var); v && *v == '/')
        return AddTrailingBackslash(Utf8ToUtf16(v));
    const char* h = std::getenv("HOME");
    std::u16string home = AddTrailingBackslash(Utf8ToUtf16(h && *h ? h : "/tmp"));
    return home + Utf8ToUtf16(fallbackUnderHome);
}

// Finished paths by folder kind. A changed user folder takes effect only after ResetProgramFolders
// has emptied this table.
std::map<int, std::u16string> g_programFolders;

}

// The low byte of csidl picks the folder, and the create flag is carried above it. Empty text
// means the folder is unknown or could not be made. The result has no trailing slash, unlike that
// of GetProgramFolder.
std::u16string GetShellFolderPath(int csidl)
{
    bool create = (csidl & CSIDL_FLAG_CREATE) != 0;
    // A copy installed for everyone reads its common data where the setup
    // put them.
    bool everyone = zrv::platform::IsSystemProgramPath(U8(ProgramLocation().ProgramPath));
    std::u16string r = Utf8ToUtf16(zrv::platform::KnownFolderPath(csidl & 0xFF, everyone));
    if (r.empty())
        return u"";
    r = AddTrailingBackslash(r);
    if (create && !ForceFolders(r))
        return u"";
    return RemoveTrailingBackslash(r);
}

std::u16string DefaultUserFolder()
{
    std::u16string docs = GetShellFolderPath(CSIDL_PERSONAL);
    return AddTrailingBackslash(docs) + u"Scrivora/";
}

void ResetProgramFolders() { g_programFolders.clear(); }

// Works out a folder on first use, creates it and remembers it with a trailing slash. Hidden,
// public and spellcheck folders call this method again for their parent, so the parent is created
// and remembered first. A portable copy keeps everything below the program's own folder. Kinds
// outside 0 to 5 give empty text.
std::u16string GetProgramFolder(int kind)
{
    if (kind < 0 || kind > 5)
        return u"";
    if (auto it = g_programFolders.find(kind); it != g_programFolders.end())
        return it->second;
    std::u16string r;
    bool portable = IsPortable();
    switch (kind) {
    case pfCommonData:
    case pfUserData: {
        if (portable) {
            r = ProgramLocation().ProgramFolder;
            break;
        }
        std::u16string base = GetShellFolderPath(kind == pfCommonData ? CSIDL_COMMON_APPDATA : CSIDL_APPDATA);
        // Falls back on the documents folder when the data folder is unknown.
        if (base.empty())
            base = GetShellFolderPath(CSIDL_PERSONAL);
        r = AddTrailingBackslash(base) + u"Scrivora/";
        break;
    }
    case pfHidden: r = GetProgramFolder(pfCommonData) + u"Hidden/"; break;
    case pfPublic: r = GetProgramFolder(pfCommonData) + u"Public/"; break;
    case pfSpellcheck: r = GetProgramFolder(pfUserFolder) + u"Spellcheck/"; break;
    case pfUserFolder: {
        if (portable) {
            r = ProgramLocation().ProgramFolder;
            break;
        }
        std::u16string stored = Utf8ToUtf16(GetSysData()->Read(sdUserFolder));
        // A stored folder that no longer exists is passed over in favour of the default one.
        if (!stored.empty() && FolderExists(stored))
            r = AddTrailingBackslash(stored);
        else
            r = DefaultUserFolder();
        break;
    }
    }
    r = AddTrailingBackslash(r);
    ForceFolders(r);
    g_programFolders[kind] = r;
    return r;
}

// stat follows links, so a symbolic link to a folder counts as a folder here.
bool FolderExists(const std::u16string& path)
{
    struct stat st;
    return !path.empty() && stat(U8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Goes up until it meets an existing parent and creates the missing folders on the way back. If
// only "/a" exists, "/a/b/c" makes "/a/b" first. A folder that already exists is a success.
bool ForceFolders(const std::u16string& pathIn)
{
    std::u16string path = RemoveTrailingBackslash(pathIn);
    if (path.empty())
        return false;
    if (FolderExists(path))
        return true;
    size_t slash = path.find_last_of(u'/');
    if (slash != std::u16string::npos && slash > 0 && !ForceFolders(path.substr(0, slash)))
        return false;
    // Another process may create the folder between the test and mkdir. That is accepted, but a
    // file of the same name is not.
    return mkdir(U8(path).c_str(), 0777) == 0 || (errno == EEXIST && FolderExists(path));
}

namespace {
// Names in a folder, without "." and "..", sorted.
std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names = FolderNames(folder);
    std::sort(names.begin(), names.end());
    return names;
}

std::string Join(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}
}

bool IsFolderEmpty(const std::u16string& path) { return ListFolder(U8(path)).empty(); }

std::u16string AddTrailingBackslash(std::u16string_view path)
{
    std::u16string r(path);
    // Empty text stays empty, because a slash added to it would mean the root.
    if (!r.empty() && r.back() != u'/')
        r += u'/';
    return r;
}

std::u16string RemoveTrailingBackslash(std::u16string_view path)
{
    std::u16string r(path);
    // A lone "/" is kept, since without it the root would become empty text.
    if (r.size() > 1 && r.back() == u'/')
        r.pop_back();
    return r;
}

// Takes names off the end and inserts them in front, skipping empty parts: "/a//b/" gives "a",
// "b". The root gives an empty list, and absolute and relative paths cannot be told apart
// afterwards.
std::vector<std::u16string> SplitPathIntoList(std::u16string_view pathIn)
{
    std::vector<std::u16string> parts;
    std::u16string path(pathIn);
    while (!path.empty()) {
        if (path.back() == u'/') {
            path.pop_back();
            continue;
        }
        size_t slash = path.find_last_of(u'/');
        std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
        parts.insert(parts.begin(), name);
        path.resize(slash == std::u16string::npos ? 0 : slash + 1);
    }
    return parts;
}

// Returns 0 when the file system cannot be asked, which GetFolderSizeOnDisk takes as "do not
// round".
int64_t GetClusterSize(const std::u16string& folder)
{
    struct statvfs sv;
    if (statvfs(U8(folder).c_str(), &sv) != 0)
        return 0;
    return int64_t(sv.f_frsize ? sv.f_frsize : sv.f_bsize);
}

int64_t GetFolderSizeOnDisk(const std::u16string& folder)
{
    std::string f = U8(folder);
    int64_t cluster = GetClusterSize(folder);
    int64_t total = 0;
    for (const auto& n : ListFolder(f)) {
        std::string p = Join(f, n);
        struct stat st;
        if (lstat(p.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            total += GetFolderSizeOnDisk(Utf8ToUtf16(p));
        else if (S_ISREG(st.st_mode)) {
            int64_t s = st.st_size;
            // Rounds up to whole clusters: 5000 bytes with clusters of 4096 count as (1 + 1) *
            // 4096 = 8192. A size that already fits exactly is not raised.
            total += cluster > 0 && s % cluster ? (s / cluster + 1) * cluster : s;
        }
    }
    return total;
}

namespace {
// "*.*" matches names without a dot too, as on Windows. A plain "*.ext" is compared through the
// extension, and other masks go to fnmatch; both ignore case.
bool MaskMatches(std::u16string_view mask, const std::string& name)
{
    if (mask == u"*.*" || mask == u"*")
        return true;
    if (mask.size() > 2 && mask.substr(0, 2) == u"*." && mask.find_first_of(u"*?", 2) == std::u16string_view::npos)
        return LowerExtensionOf(Utf8ToUtf16(name)) == LowerForCompare(mask.substr(1));
    return fnmatch(U8(mask).c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

// Subfolders are searched before this folder's own matches are added, so deeper files come first
// in the list. With withEmpty, a folder that has neither subfolders nor matching files is listed
// with a trailing slash, which sets it apart from a file. Depth 0 is the starting folder and is
// not listed.
void FindFilesAt(const std::string& folder, std::u16string_view mask, std::vector<std::u16string>& list,
                 bool withEmpty, int depth)
{
    std::vector<std::string> files;
    bool hasSub = false;
    for (const auto& n : ListFolder(folder)) {
        std::string p = Join(folder, n);
        struct stat st;
        if (lstat(p.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            hasSub = true;
            FindFilesAt(p, mask, list, withEmpty, depth + 1);
        } else if (S_ISREG(st.st_mode) && MaskMatches(mask, n))
            files.push_back(p);
    }
    for (const auto& f : files)
        list.push_back(Utf8ToUtf16(f));
    if (withEmpty && depth > 0 && !hasSub && files.empty())
        list.push_back(Utf8ToUtf16(folder + "/"));
}
}

void FindFilesRecursive(const std::u16string& folder, std::u16string_view mask, std::vector<std::u16string>& list,
                        bool withEmptyFolders)
{
    std::string f = U8(RemoveTrailingBackslash(folder));
    FindFilesAt(f, mask, list, withEmptyFolders, 0);
}

// Looks at direct subfolders only; one that holds just an empty folder stays.
void RemoveEmptySubfolders(const std::u16string& folder)
{
    std::string f = U8(folder);
    for (const auto& n : ListFolder(f)) {
        std::string p = Join(f, n);
        struct stat st;
        if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ListFolder(p).empty())
            rmdir(p.c_str());
    }
}

namespace {

std::string TrashTimeStamp()
{
    time_t t = time(nullptr);
    struct tm lt;
    localtime_r(&t, &lt);
    char buf[32];
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &lt);
    return buf;
}

// Moves path into one trash folder (files/ and info/ of the freedesktop
// trash); false when that trash cannot take it.
bool MoveToTrash(const std::string& path, const std::string& trash, bool relativePaths, const std::string& topdir)
{
    std::string files = trash + "/files", info = trash + "/info";
    if (!ForceFolders(Utf8ToUtf16(files)) || !ForceFolders(Utf8ToUtf16(info)))
        return false;
    // Keeps other users from looking into the trash.
    chmod(trash.c_str(), 0700);
    std::string base = path.substr(path.find_last_of('/') + 1);
    // On a volume's own trash the path is recorded from the top of that volume, so
    // "/mnt/u/a/b.txt" becomes "a/b.txt" and stays right if the volume is mounted elsewhere.
    std::string recorded = relativePaths && path.compare(0, topdir.size() + 1, topdir + "/") == 0
                               ? path.substr(topdir.size() + 1)
                               : path;
    for (int i = 0; i < 1000; ++i) {
        std::string name = i == 0 ? base : base + "." + std::to_string(i);
        std::string infoPath = info + "/" + name + ".trashinfo";
        // The info file is created first and with O_EXCL, which reserves the name against other
        // programs using the same trash. A taken name moves on to the next number: "a.txt", then
        // "a.txt.1".
        int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        std::string body = "[Trash Info]\nPath=" + PercentEncodePath(recorded) + "\nDeletionDate=" + TrashTimeStamp() + "\n";
        bool ok = write(fd, body.data(), body.size()) == ssize_t(body.size());
        close(fd);
        std::string dest = files + "/" + name;
        struct stat st;
        // rename would silently replace a file of that name, so the place must be free.
        if (ok && lstat(dest.c_str(), &st) != 0 && rename(path.c_str(), dest.c_str()) == 0)
            return true;
        // The file has not moved, so its record must not stay behind. A failed write or a move
        // between volumes would fail under another name as well, which ends the search.
        unlink(infoPath.c_str());
        if (!ok || errno == EXDEV)
            return false;
    }
    return false;
}

}

// True means that the file has left its place, not that it can be restored: a portable copy, the
// option for permanent deletion and the last step here all unlink it. lstat lets a broken link be
// removed too.
bool RecycleFile(const std::u16string& pathIn)
{
    std::string path = U8(LongPath(pathIn));
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    if (IsPortable() || DeletePermanently())
        return unlink(path.c_str()) == 0;
    std::string home = U8(RemoveTrailingBackslash(EnvFolder("XDG_DATA_HOME", ".local/share/"))) + "/Trash";
    if (MoveToTrash(path, home, false, ""))
        return true;
    // A file on another volume goes to that volume's own trash.
    std::string top = U8(DriveOf(Utf8ToUtf16(path)));
    // For user id 1000 this is the folder ".Trash-1000" at the top of the volume.
    if (!top.empty() && MoveToTrash(path, top + "/.Trash-" + std::to_string(getuid()), true, top))
        return true;
    // Where no trash can take it, the file is deleted, as the shell did.
    return unlink(path.c_str()) == 0;
}

// Empties the folder from the inside and then removes it. Only regular files go to the trash, one
// by one; the folders themselves are removed for good. A failure does not stop the loop, so as
// much as possible is deleted, but the result is then false.
bool DeleteFolderTree(const std::u16string& folder, bool toRecycleBin)
{
    // With a trailing slash lstat would follow a link to a folder; without it the link is
    // recognised and turned down.
    std::string f = U8(RemoveTrailingBackslash(folder));
    struct stat st;
    if (lstat(f.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    bool ok = true;
    for (const auto& n : ListFolder(f)) {
        std::string p = Join(f, n);
        if (lstat(p.c_str(), &st) != 0)
            continue;
        // The call stands before "&& ok", so it still runs after an earlier failure.
        if (S_ISDIR(st.st_mode))
            ok = DeleteFolderTree(Utf8ToUtf16(p), toRecycleBin) && ok;
        else if (toRecycleBin && S_ISREG(st.st_mode))
            ok = RecycleFile(Utf8ToUtf16(p)) && ok;
        else
            ok = unlink(p.c_str()) == 0 && ok; // a link itself, never its target
    }
    return rmdir(f.c_str()) == 0 && ok;
}

// Copies into a temporary file next to the destination and renames it at the end. Until then an
// existing destination stays as it was, and a copy that breaks off leaves no half-written file
// under the final name. A source that is a symbolic link fails to open because of O_NOFOLLOW.
bool CopyOneFile(const std::string& src, const std::string& dst)
{
    int in = open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return false;
    struct stat st;
    if (fstat(in, &st) != 0) {
        close(in);
        return false;
    }
    std::string tmp;
    int out = -1;
    size_t slash = dst.find_last_of('/');
    for (int i = 0; i < 100 && out < 0; ++i) {
        // For "/d/a.txt" and process 123 the first try is "/d/.a.txt.part123_0". Being in the same
        // folder keeps the later rename on one volume. For a bare name, npos + 1 wraps to 0 and
        // the whole text is the name.
        tmp = dst.substr(0, slash + 1) + "." + dst.substr(slash + 1) + ".part" + std::to_string(getpid()) + "_" +
              std::to_string(i);
        out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            // write may take fewer bytes than offered, so the loop goes on from where it stopped.
            // An interrupted call is simply repeated.
            ssize_t w = write(out, buf + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    // The copy keeps the write time, as a shell copy does.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Set after the last write, which would otherwise change the time again.
    if (ok)
        futimens(out, times);
    // Some file systems report a failed write only on close, so this is checked before the rename
    // replaces the destination.
    if (close(out) != 0)
        ok = false;
    close(in);
    if (ok && rename(tmp.c_str(), dst.c_str()) != 0)
        ok = false;
    if (!ok)
        unlink(tmp.c_str());
    return ok;
}

namespace {

// Lists the tree as paths relative to root, with true for a folder. The list is complete before
// copying starts, so files made by the copy are not picked up. Skipping exclude, the destination,
// allows a copy into a folder inside the source.
void Snapshot(const std::string& root, const std::string& rel, const std::string& exclude,
              std::vector<std::pair<std::string, bool>>& out)
{
    std::string folder = rel.empty() ? root : root + "/" + rel;
    for (const auto& n : ListFolder(folder)) {
        std::string r = rel.empty() ? n : rel + "/" + n;
        std::string full = root + "/" + r;
        if (full == exclude)
            continue;
        struct stat st;
        if (lstat(full.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            out.emplace_back(r, true);
            Snapshot(root, r, exclude, out);
        } else if (S_ISREG(st.st_mode))
            out.emplace_back(r, false);
        // Links and special files are neither copied nor followed.
    }
}

}

// Returns false only when the user gives up after a failed file. Files copied up to then stay at
// the destination, and with move nothing has been removed from the source yet.
bool CopyFolderTree(const std::u16string& source, const std::u16string& destination, bool overwrite, bool move)
{
    std::string src = U8(RemoveTrailingBackslash(LongPath(source)));
    std::string dst = U8(RemoveTrailingBackslash(LongPath(destination)));
    std::vector<std::pair<std::string, bool>> entries;
    Snapshot(src, "", dst, entries);
    // A folder's path is the beginning of the paths inside it, so sorting puts it before its
    // content: "a" before "a/b". The removal at the end relies on the same order, read backwards.
    std::sort(entries.begin(), entries.end());
    ForceFolders(Utf8ToUtf16(dst));
    bool cancelled = false;
    std::vector<std::string> copied;
    for (const auto& [rel, isDir] : entries) {
        if (cancelled)
            break;
        std::string from = src + "/" + rel, to = dst + "/" + rel;
        if (isDir) {
            ForceFolders(Utf8ToUtf16(to));
            continue;
        }
        struct stat st;
        // A skipped file is not added to copied, so a move leaves it in the source.
        if (!overwrite && lstat(to.c_str(), &st) == 0)
            continue;
        for (;;) {
            if (CopyOneFile(from, to)) {
                copied.push_back(from);
                break;
            }
            // Asks again after each failure until the copy succeeds or the answer is anything but
            // Retry.
            if (AskFileAccessError(Utf8ToUtf16(to), 0) != mrRetry) {
                cancelled = true;
                break;
            }
        }
    }
    if (move && !cancelled) {
        // Only files that were copied leave the source; a folder goes only
        // when it is empty then, so skipped files stay where they were.
        for (const auto& f : copied)
            unlink(f.c_str());
        // Backwards, so that inner folders go before the ones that hold them; rmdir refuses those
        // that still contain something.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->second)
                rmdir((src + "/" + it->first).c_str());
    }
    return !cancelled;
}
