/*
 * Ties document formats and picture types to extensions and file-dialog filters, and runs jobs
 * over several documents at once. Format codes are rows of one table, so names and filter indexes
 * convert by walking it. Zipping and mailing first turn each document into a file on disk: its own
 * where that is up to date, else a temporary copy. The prepared list runs parallel to the
 * documents, and the copies are deleted once the archive or the mail attachments are done.
 * Attachments live in private folders kept in a static list until RemoveMailFolders empties it.
 */
#include "shell/DocDispFileTypes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "document/Doc.h"
#include "formats/markup/Zip.h"
#include "formats/native/DocIO.h"
#include "foundation/Folders.h"
#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "layout/Paginate.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"
#include "platform/Launch.h"
#include "platform/Unicode.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/Main.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

// The row number is the format code: FormatFromName and SaveFilterIndexToFormat return it as such.
// Moving a row therefore changes what a code stands for. Extensions carry their dot, which the
// filter builders skip with "+ 1".
const TDocFormatEntry DocFormats[DocFormatCount] = {
    {"RTF", u".rtf", "Rich Text Format"},   {"DOC", u".doc", "MS Word DOC"},
    {"DOCX", u".docx", "MS Word DOCX"},     {"ODT", u".odt", "OpenDocument ODF"},
    {"COD", u".cod", "Encrypted Document"}, {"WRI", u".wri", "Windows Write"},
    {"TXT", u".txt", "Plain Text"},
};

namespace {

struct TPictureEntry {
    const char* Pattern; // the extension pattern of the filter
    const char* FilterName;
};
// The row order must match the extension list in PictureTypeOfFileName, whose result is the row
// number. SVG stays last because BuildPictureFilter leaves it out by stopping after six rows.
const TPictureEntry PictureTypes[7] = {
    {"bmp", "Bitmaps"},          {"emf", "Enhanced Metafiles"}, {"wmf", "Metafiles"},
    {"jpg;*.jpeg", "JPEG images"}, {"gif", "GIF images"},       {"png", "PNG images"},
    {"svg", "SVG images"},
};

// The pattern goes in after "*.", so a second extension must bring its own star: "jpg;*.jpeg"
// gives "JPEG images (*.jpg;*.jpeg)|*.jpg;*.jpeg|". The trailing bar separates entries; a builder
// that ends with an entry must remove it.
std::string Entry(const char* name, const std::string& pattern)
{
    // "%s (*.%s)|*.%1:s|"
    return std::string(name) + " (*." + pattern + ")|*." + pattern + "|";
}

std::vector<std::u16string>& MailFolders()
{
    static std::vector<std::u16string> folders;
    return folders;
}

bool CopyFileTo(const std::u16string& from, const std::u16string& to)
{
    std::error_code ec;
    // With copy_options::none an existing target is an error, so nothing is overwritten. The error
    // code overload reports failure through ec instead of throwing.
    std::filesystem::copy_file(Utf16ToUtf8(from), Utf16ToUtf8(to), std::filesystem::copy_options::none, ec);
    return !ec;
}

// The document as it stands, written to a new file of its own (created
// exclusively, so nothing there is overwritten).
bool WriteDocumentCopy(TDoc* doc, const std::u16string& path)
{
    TDocSavingOptions options;
    options.Destination = 1;
    options.Flags = sfSaveCopy;
    // A format that cannot be written falls back to RTF.
    options.Format = IsWritableFormat(doc->SaveFormat) ? doc->SaveFormat : dfmtRtf;
    GetWholeDocRange(doc, options.Range);
    TMemory* mem = NewMemory();
    options.Memory = mem;
    // The document is saved to memory first; the file is created only after that succeeded, so a
    // failed save leaves nothing on disk.
    bool ok = doc->SaveToFile(options) == 0;
    if (ok) {
        const int fd = ::open(Utf16ToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ok = fd >= 0;
        if (ok) {
            ok = ::write(fd, mem->Data(), size_t(mem->Length())) == mem->Length();
            // The close stands first so that it runs even after a short write, and its own failure
            // counts too. The unlink below is reached only when this call created the file; one
            // that made O_EXCL fail is left alone.
            ok = ::close(fd) == 0 && ok;
            if (!ok)
                ::unlink(Utf16ToUtf8(path).c_str());
        }
    }
    delete mem;
    return ok;
}

std::u16string StemOf(const std::u16string& name)
{
    // Only the last dot counts: "a.b.rtf" gives "a.b". A name whose only dot comes first, like
    // ".rtf", is returned whole, so the stem is not empty.
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
}

}

std::u16string FileNameOf(const std::u16string& path)
{
    // Backslashes count as separators as well. A path ending in a separator gives an empty name.
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

int32_t SaveFilterIndexToFormat(int32_t index)
{
    // n counts writable formats only, as the test before "&&" keeps it from moving on others. If
    // format 3 alone were not writable, index 3 would give format 2 and index 4 format 4. An index
    // of 0 or past the end gives RTF.
    int32_t n = 0;
    for (int32_t f = 0; f < DocFormatCount; ++f)
        if (IsWritableFormat(f) && ++n == index)
            return f;
    return dfmtRtf;
}

int32_t FormatToSaveFilterIndex(int32_t format)
{
    // The inverse of SaveFilterIndexToFormat for writable formats: the code plus one, less the
    // unwritable formats before it. With format 3 alone unwritable, format 4 gives 4 + 1 - 1 = 4.
    int32_t skipped = 0;
    for (int32_t f = 0; f < format && f < DocFormatCount; ++f)
        if (!IsWritableFormat(f))
            ++skipped;
    return format + 1 - skipped;
}

int32_t FormatFromName(const std::string& name)
{
    for (int32_t f = 0; f < DocFormatCount; ++f)
        if (name == DocFormats[f].Name)
            return f;
    return NoFormat;
}

uint8_t PictureTypeOfFileName(const std::u16string& path)
{
    const std::u16string ext = LowerForCompare(ExtensionOf(path));
    static const char16_t* const exts[] = {u".bmp", u".emf", u".wmf", u".jpg", u".gif", u".png", u".svg"};
    for (uint8_t t = 0; t < 7; ++t)
        if (ext == exts[t])
            return t;
    return ext == u".jpeg" ? 3 : NoPictureType;
}

std::u16string BuildOpenFilter()
{
    std::string s;
    for (const TDocFormatEntry& f : DocFormats)
        s += Entry(f.FilterName, Utf16ToUtf8(f.Extension + 1));
    // Every type the tables know, each with its dot.
    s += "All Document Types|*.rtf;*.doc;*.docx;*.odt;*.cod;*.wri;*.txt|All Files (*.*)|*.*";
    return Utf8ToUtf16(s);
}

std::u16string BuildSaveFilter()
{
    std::string s;
    for (int32_t f = 0; f < DocFormatCount; ++f)
        if (IsWritableFormat(f))
            s += Entry(DocFormats[f].FilterName, Utf16ToUtf8(DocFormats[f].Extension + 1));
    // Drops the bar after the last entry. This needs at least one writable format, since pop_back
    // on an empty string is undefined.
    s.pop_back();
    return Utf8ToUtf16(s);
}

std::u16string BuildPictureFilter(bool includeSvg, bool withAll)
{
    std::string s;
    for (int t = 0; t < (includeSvg ? 7 : 6); ++t)
        s += Entry(PictureTypes[t].FilterName, PictureTypes[t].Pattern);
    // The fixed tail ends without a bar, so only the other branch has one to remove.
    if (withAll)
        s += "All Picture Types|*.bmp;*.emf;*.wmf;*.jpg;*.jpeg;*.gif;*.png;*.svg|All Files (*.*)|*.*";
    else
        s.pop_back();
    return Utf8ToUtf16(s);
}

void RelayoutAllDocForms()
{
    TDocDispatcher* d = GetDocDispatcher();
    if (!d)
        return;
    for (TDoc* doc : d->OpenDocs) {
        TDocForm* f = FormOf(doc);
        // A document without a window, or with a minimised one, has no client area worth arranging
        // now and is passed over.
        if (!f || f->WindowState() == wsMinimized)
            continue;
        f->ArrangeControls(f->ClientRect());
        // The caret flag is held off while the zoom is applied and restored by PopFlag, so the two
        // calls must stay paired. The caret is made anew only after the flag is back.
        doc->PushFlagOff(dfCaretMayShow);
        SetZoom(*doc, doc->Zoom);
        doc->PopFlag();
        f->RecreateCaret();
    }
    UpdateMainUINow();
}

void RebuildAllLayouts()
{
    TDocDispatcher* d = GetDocDispatcher();
    if (!d)
        return;
    for (TDoc* doc : d->OpenDocs) {
        // Cached lines and pages go before the present zoom is set again. Unlike
        // RelayoutAllDocForms, this covers minimised documents and leaves the windows' controls
        // alone.
        DropLineLayouts(*doc);
        ClearPages(*doc);
        SetZoom(*doc, doc->Zoom);
    }
}

std::vector<std::u16string> GetDroppedFileList(const std::vector<std::u16string>& drop, int mode)
{
    std::vector<std::u16string> out;
    // Each path is taken by value, so the edits below do not touch the caller's list.
    for (std::u16string path : drop) {
        // Cuts the path at an embedded zero character; a path that starts with one becomes empty
        // and is dropped at the end.
        const size_t zero = path.find(u'\0');
        if (zero != std::u16string::npos)
            path.resize(zero);
        if (IsShellLinkFile(path)) {
            // The target is not examined again: a link to a ".url" file yields that file itself,
            // even in mode 1.
            path = ResolveShellLink(path);
        } else if (mode == 1 && LowerForCompare(ExtensionOf(path)) == u".url") {
            std::ifstream in(Utf16ToUtf8(path), std::ios::binary);
            const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::u16string address = ReadUrlShortcut(Utf8ToUtf16(content));
            // Cleared first, so a shortcut without an address, or one whose temporary file cannot
            // be written, is left out of the result.
            path.clear();
            if (!address.empty()) {
                const std::u16string temp = MakeTempFileName(u".url");
                std::string bytes = Utf16ToUtf8(address);
                const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uint8_t(c) < 128; });
                // The UTF-8 byte order mark is added only for an address with non-ASCII
                // characters; a plain ASCII one is written as it is.
                if (!ascii)
                    bytes = "\xEF\xBB\xBF" + bytes;
                std::ofstream o(Utf16ToUtf8(temp), std::ios::binary);
                o << bytes;
                if (o)
                    path = temp;
            }
        }
        if (!path.empty())
            out.push_back(path);
    }
    return out;
}

bool PrepareDocumentFiles(const std::vector<TDoc*>& docs, std::vector<TPreparedFile>& files)
{
    files.clear();
    for (TDoc* doc : docs) {
        // The file on disk does not stand for the document when it was never saved, has unsaved
        // changes, is open through a working copy or has no path. In these cases a copy of the
        // present state is written.
        const bool copy = doc->Flag(dfNewNeverSaved) || doc->Modified || DocFileState(doc).WorkingCopy ||
                          doc->FileName.empty();
        if (!copy) {
            files.push_back({doc->FileName, false});
            continue;
        }
        const std::u16string name = FileNameOf(doc->GetDisplayFileName());
        std::u16string target = GetTempFolder() + name;
        // A taken or empty name gets a generated one instead. The archive entry or attachment
        // keeps the display name either way, as the callers take it from the document.
        if (name.empty() || FileExists(target))
            target = MakeTempFileName(ExtensionOf(name).empty() ? u".rtf" : ExtensionOf(name));
        if (!WriteDocumentCopy(doc, target)) {
            DeleteTemporaryCopies(files);
            files.clear();
            return false;
        }
        files.push_back({target, true});
    }
    return true;
}

void DeleteTemporaryCopies(const std::vector<TPreparedFile>& files)
{
    for (const TPreparedFile& f : files)
        if (f.Temporary)
            ::unlink(Utf16ToUtf8(f.Path).c_str());
}

bool SaveDocumentsAsZip(const std::vector<TDoc*>& docs, const std::u16string& zipPath)
{
    std::vector<TPreparedFile> files;
    if (!PrepareDocumentFiles(docs, files))
        return false;
    bool ok;
    {
        // The inner block destroys the zip writer before the temporary files it reads are deleted.
        // files[i] belongs to docs[i], as PrepareDocumentFiles adds exactly one file per document.
        TZipFile zip;
        ok = zip.Open(zipPath);
        for (size_t i = 0; ok && i < files.size(); ++i)
            ok = zip.AddFile(files[i].Path, FileNameOf(docs[i]->GetDisplayFileName()));
        // An archive left unfinished is discarded by the zip writer.
        ok = ok && zip.Finish();
    }
    DeleteTemporaryCopies(files);
    return ok;
}

bool SendDocumentsByEmail(const std::vector<TDoc*>& docs)
{
    std::vector<TPreparedFile> files;
    if (!PrepareDocumentFiles(docs, files))
        return false;
    std::vector<std::u16string> names, paths;
    for (size_t i = 0; i < docs.size(); ++i) {
        names.push_back(docs[i]->GetDisplayFileName());
        paths.push_back(files[i].Path);
    }
    const bool ok = SendFilesByEmail(names, paths);
    // The copies can go at once, because SendFilesByEmail has already made its own in the mail
    // folder.
    DeleteTemporaryCopies(files);
    return ok;
}

std::vector<std::u16string> AttachmentNames(const std::vector<std::u16string>& names)
{
    std::vector<std::u16string> out;
    // Names are compared without regard to case, against those already chosen.
    auto taken = [&](const std::u16string& n) {
        const std::u16string l = LowerForCompare(n);
        return std::any_of(out.begin(), out.end(), [&](const std::u16string& o) { return LowerForCompare(o) == l; });
    };
    for (const std::u16string& full : names) {
        const std::u16string name = FileNameOf(full);
        std::u16string chosen = name;
        // The number rises until the name is free: three times "Report.rtf" gives "Report.rtf",
        // "Report (1).rtf" and "Report (2).rtf".
        for (int n = 1; taken(chosen); ++n)
            chosen = StemOf(name) + u" (" + Utf8ToUtf16(std::to_string(n)) + u")" + ExtensionOf(name);
        out.push_back(chosen);
    }
    return out;
}

bool SendFilesByEmail(const std::vector<std::u16string>& names, const std::vector<std::u16string>& files)
{
    const std::u16string folder = CreateTempSubfolder();
    bool ok = !folder.empty();
    std::vector<std::string> argv{"xdg-email"};
    if (ok) {
        // Remembered before the first copy, so that the folder is removed at exit even when
        // copying or launching fails.
        MailFolders().push_back(folder);
        const std::vector<std::u16string> attach = AttachmentNames(names);
        for (size_t i = 0; ok && i < files.size() && i < attach.size(); ++i) {
            const std::u16string target = folder + attach[i];
            ok = CopyFileTo(files[i], target);
            argv.push_back("--attach");
            argv.push_back(Utf16ToUtf8(target));
        }
    }
    // The mail client reads the copies after we return; the folder stays
    // until the program ends.
    if (ok)
        ok = zrv::platform::LaunchDetached(argv) == 0;
    if (!ok)
        ShowErrorBox("Error launching mail client.");
    return ok;
}

void RemoveMailFolders()
{
    for (const std::u16string& f : MailFolders())
        DeleteFolderTree(f, false);
    // Emptying the list keeps a second call from deleting the same folders again.
    MailFolders().clear();
}
