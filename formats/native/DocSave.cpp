/*
 * Decides where and how a document is written when the user saves, and keeps the document's name,
 * file handle and password in step with the result. TDoc::Save picks a route by the document's
 * state and either rewrites the file in place or hands over to SaveAs, which runs the dialog and
 * then moves or writes the file. Copies, selections and safe copies borrow the document instead:
 * its FileName and FileHandle are swapped for the target's, SaveToFile runs, and the old values
 * are put back. That restoring step matters because the writer takes its target from these fields.
 */
#include "formats/native/DocSave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "document/Doc.h"
#include "document/ParParts.h"
#include "document/DocProps.h"
#include "document/DocDeps.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "formats/native/Backup.h"
#include "formats/native/DocIO.h"
#include "formats/native/Encrypt.h"
#include "formats/native/PlainText.h"
#include "foundation/Folders.h"
#include "foundation/Lists.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "foundation/Sounds.h"
#include "platform/Format.h"
#include "platform/Unicode.h"

using zrv::platform::Utf16ToUtf8;


namespace {

constexpr const char* kOverwriteOpen =
    "You cannot overwrite open documents. A document with same name (\"%s\") is already open from the same folder. "
    "You can either save the present document to a different name, or retain the same name for this second "
    "document by saving it to a different folder.";

// The clipboard bank's format for its next Save As.
int32_t g_bankFormat = dfmtRtf;

// The format a selection was last saved in, kept with the general options by name.
constexpr const char* kFormatKeys[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};
// The format number doubles as the index into kFormatKeys, so the table must keep the order of the
// dfmt numbers. A stored name that is not in the table, or whose format cannot be written, gives
// RTF.
int32_t SelectionFormat()
{
    const TGeneralOptions* g = LiveOptions().General;
    for (int32_t f = dfmtRtf; g && f <= dfmtText; ++f)
        if (g->SaveSelAsFmt == kFormatKeys[f] && IsWritableFormat(f)) return f;
    return dfmtRtf;
}
// The format must be a valid index into kFormatKeys; it is not checked here. Without general
// options nothing is remembered.
void RememberSelectionFormat(int32_t format)
{
    if (TGeneralOptions* g = LiveOptions().General) g->SaveSelAsFmt = kFormatKeys[format];
}
// The plain-text encoding dialog previews at most this much text.
constexpr size_t kTextPreviewChars = 131072;

uint32_t LoadSaveFlags() { return LiveOptions().LoadSave ? LiveOptions().LoadSave->Flags : 0; }

int32_t DefaultFormat()
{
    const int32_t f = OptionSaveFormat();
    return IsWritableFormat(f) ? f : dfmtRtf;
}

// A number outside the table gives an empty string, so WithExtension then only strips the old
// extension.
std::u16string Ext(int32_t format)
{
    static const char16_t* const ext[] = {u".rtf", u".doc", u".docx", u".odt", u".cod", u".wri", u".txt"};
    return format >= 0 && format <= dfmtText ? ext[format] : u"";
}

std::u16string SavedFileNamePart(const std::u16string& path)
{
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Keeps the closing slash, so FolderPart followed by SavedFileNamePart gives the path back
// unchanged; a bare name gives an empty folder.
std::u16string FolderPart(const std::u16string& path)
{
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// A dot counts as the start of an extension only behind the last slash. With RTF, "/a.b/report"
// becomes "/a.b/report.rtf" and "/a.b/report.doc" gives the same result.
std::u16string WithExtension(const std::u16string& path, int32_t format)
{
    const size_t slash = path.rfind(u'/');
    const size_t dot = path.rfind(u'.');
    const bool hasExt = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
    return (hasExt ? path.substr(0, dot) : path) + Ext(format);
}

// An empty first name matches nothing, not even another empty one, so a document without a file
// name is not taken for the target.
bool SameFile(const std::u16string& a, const std::u16string& b)
{
    return !a.empty() && LowerForCompare(a) == LowerForCompare(b);
}

std::u16string DocumentsFolder()
{
    const std::u16string folder = DocServices.DefaultDocumentsFolder();
    return folder.empty() ? folder : AddTrailingBackslash(folder);
}

// The document's own name is ruled out first, so saving a document over itself is no clash.
bool OtherDocOpen(TDoc* doc, const std::u16string& path)
{
    return !SameFile(path, doc->FileName) && DocServices.FindOpenDocument(path) != nullptr;
}

void Warn(const char* format, const std::u16string& arg, int kind)
{
    AskMessageBox(FormatMessage1(format, arg), kind, mbOK);
}

// A failed stat gives 0, the same as an empty file.
int64_t SizeOfFile(const std::u16string& path)
{
    struct stat st {};
    return ::stat(Utf16ToUtf8(path).c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

void Refresh(TDoc* doc)
{
    DocIOHooks.NameChanged(doc);
    DocIOHooks.InvalidateMainUI();
}

// Closing the handle also gives up the lock taken by LockSafeCopy. The file must be removed before
// SafeCopyName is cleared, as the name is the only way to it. Handle, flag and field are all reset
// because callers test each of them.
void ForgetSafeCopy(TDoc* doc)
{
    if (doc->SafeCopyHandle >= 0) ::close(doc->SafeCopyHandle);
    doc->SafeCopyHandle = -1;
    if (!doc->SafeCopyName.empty()) ::unlink(Utf16ToUtf8(doc->SafeCopyName).c_str());
    doc->SafeCopyName.clear();
    doc->SafeCopyMarker = INT32_MIN;
    doc->HasSafeCopy = 0;
    doc->SetFlag(dfHasSafeCopy, false);
}

// The options of a save of the main text in the document's own settings.
TDocSavingOptions MainTextOptions(TDoc* doc, int32_t format, uint8_t flags)
{
    TDocSavingOptions o;
    o.Destination = 0;
    GetMainTextRange(doc, o.Range);
    o.Format = format;
    o.Encoding = doc->SaveEncoding;
    o.LineEnds = DocFileState(doc).LineEnds;
    o.Flags = flags;
    o.FileName = doc->GetDisplayFileName();
    return o;
}

// The writer's failure reaches the user through TDoc::SaveToFile; the
// previous file stays as it was.
uint8_t SaveDocTo(TDoc* doc, int32_t format)
{
    TDocSavingOptions o = MainTextOptions(doc, format, 0);
    return doc->SaveToFile(o) == 0 ? srSaved : srCreateFailed;
}

bool RunDialog(TDoc* doc, TSaveDialogRequest& r) { return DocIOHooks.RunSaveDialog(doc, r); }

// The password is replaced only after the dialog is confirmed; a cancel leaves the old one in
// force.
bool AskPassword(TDoc* doc)
{
    std::u16string password;
    if (!DocIOHooks.AskSavePassword(doc, password)) return false;
    SetDocPassword(doc, password);
    return true;
}

} // namespace

// A copy in the chosen format; the document's format, encoding, line ends
// and password come back afterwards.
static uint8_t SaveCopyInFormat(TDoc* doc, const TSaveDialogRequest& r, bool recent)
{
    TDocFileState& state = DocFileState(doc);
    // Kept before AskPassword runs, since that overwrites the document's password with the one
    // meant for the copy.
    const std::string password = state.Password;
    if (r.Format == dfmtCod && !AskPassword(doc)) {
        state.Password = password;
        return srCancelled;
    }
    const int32_t format = doc->FileFormat, encoding = doc->SaveEncoding;
    const uint8_t lineEnds = state.LineEnds;
    uint8_t result = srCancelled;
    // SaveCopyToFile takes its format from the document, so the chosen one is lent to it for the
    // time of the write. The text dialog likewise stores its encoding and line ends in the
    // document, which is why those are restored below too.
    doc->FileFormat = r.Format;
    if (r.Format != dfmtText || ShowTextConversionForSaving(doc)) {
        result = doc->SaveCopyToFile(r.FileName, 0);
        if (result == srSaved && recent) DocIOHooks.AddRecentFile(r.FileName);
    }
    doc->FileFormat = format;
    doc->SaveEncoding = encoding;
    state.LineEnds = lineEnds;
    state.Password = password;
    return result;
}

// False means the properties dialog was refused and the caller should stop. True also covers the
// cases without a dialog: the option is off, the offer was already made and always is false, or
// the format is plain text.
bool OfferDocProperties(TDoc* doc, bool always)
{
    TDocFileState& state = DocFileState(doc);
    if (!(LoadSaveFlags() & lsOfferProperties) || (!always && !state.PropertiesNotOffered) ||
        doc->FileFormat >= dfmtText)
        return true;
    const bool ok = DocIOHooks.ShowDocProperties(doc);
    // Cleared whatever the answer was, so a cancelled save does not bring the same offer again
    // unless always is set.
    state.PropertiesNotOffered = false;
    return ok;
}

bool IsInTempFolder(TDoc* doc)
{
    const std::u16string name = doc->GetDisplayFileName();
    auto under = [&](std::u16string folder) {
        folder = AddTrailingBackslash(folder);
        // The comparison includes the trailing separator, so "/tmpfiles/a.doc" does not count as
        // lying under "/tmp". A folder of one character or none, such as the bare root, matches
        // nothing.
        return folder.size() > 1 && name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0;
    };
    const char* tmp = std::getenv("TMPDIR");
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // XDG_CACHE_HOME wins when set and not empty, otherwise ".cache" under HOME is used; with
    // neither, the cache test is skipped.
    std::u16string cacheFolder = cache && *cache ? zrv::platform::Utf8ToUtf16(cache)
                                                 : home ? zrv::platform::Utf8ToUtf16(home) + u"/.cache" : u"";
    return under(GetTempFolder()) || under(tmp && *tmp ? zrv::platform::Utf8ToUtf16(tmp) : u"/tmp") ||
           (!cacheFolder.empty() && under(cacheFolder));
}

// On success the chosen encoding and line ends are stored in the document itself, so callers that
// write only a copy must save and restore both. False means the dialog was cancelled, with the
// document unchanged.
bool ShowTextConversionForSaving(TDoc* doc, bool selectionOnly)
{
    const TLoadSaveOptions* l = LiveOptions().LoadSave;
    // A fixed encoding in the options, or no dialog installed, means there is nothing to ask and
    // the save goes on.
    if ((l && l->TxtEncoding != -1) || !ShowTextConversionDialog) return true;
    // The preview: paragraph after paragraph, each ended by a CR.
    TCompoundFragment& sel = SelectionOf(*doc);
    std::vector<TDocRange> ranges;
    if (selectionOnly) {
        for (int i = 0; i < sel.Count(); ++i) ranges.push_back(sel.GetRange(i));
    } else {
        TDocRange main;
        GetMainTextRange(doc, main);
        ranges.push_back(main);
    }
    std::u16string text;
    for (size_t i = 0; i < ranges.size() && text.size() <= kTextPreviewChars; ++i) {
        const TDocRange& r = ranges[i];
        for (const auto [p, from, to] : ParPartsOf(*doc, r)) {
            TDocRange part;
            SetDocRange(p, from, p, to, part);
            std::u16string line = GetRangeText(doc, part, ptControlsAsSpaces);
            while (!line.empty() && line.back() == u'\r') line.pop_back();
            // All trailing CRs were stripped first, so each paragraph ends in exactly one, whether
            // or not the range included its mark.
            line += u'\r';
            // A paragraph that does not fit is left out whole rather than cut. One of 131071
            // characters plus its CR just fits into an empty preview.
            if (text.size() + line.size() > kTextPreviewChars) break;
            text += line;
        }
    }
    TTextConvParams p;
    p.Mode = 1;
    // Points into text, which must therefore stay alive and unchanged until the dialog returns.
    // The size below is in bytes: a full preview of 131072 characters counts as 262144.
    p.Data = text.data();
    p.DataSize = int32_t(text.size() * sizeof(char16_t));
    p.Encoding = doc->SaveEncoding;
    p.LineEnds = DocFileState(doc).LineEnds;
    TCharFormat textFormat;
    TDoc* templ = DocIOHooks.OpenDefaultTemplate(dfmtText);
    TemplateTextFormat(templ, textFormat);
    if (templ) DocIOHooks.FreeDocUnlessOpen(templ);
    p.Font = textFormat[cpFont];
    if (!ShowTextConversionDialog(p)) return false;
    doc->SaveEncoding = p.Encoding;
    DocFileState(doc).LineEnds = p.LineEnds;
    return true;
}

// Returns an open descriptor that holds the exclusive lock, or -1. The caller owns it, and the
// lock lasts until it is closed.
int LockSafeCopy(const std::u16string& path)
{
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, O_NONBLOCK keeps the open
    // from hanging on a pipe, and O_CLOEXEC keeps the descriptor, and the lock with it, from
    // programs started later.
    const int fd = ::open(Utf16ToUtf8(path).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsFileLocked(const std::u16string& path)
{
    const int fd = ::open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // A missing file is not locked; a file that exists but cannot be opened is reported as locked.
    if (fd < 0) return errno != ENOENT;
    // The test takes the lock itself for a moment and gives it up with the close. A flock belongs
    // to the open file, so one held by this same process through another descriptor is found as
    // well.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

// The cases are tried in order and the first that fits decides. Only the last writes over the
// existing file directly; the others go through SaveAs, with the dialog where the document has no
// proper place or format to return to.
uint8_t TDoc::Save()
{
    TDoc* doc = this;
    TDocFileState& state = DocFileState(doc);
    if (IsDaridoZoda) {
        const std::u16string path = GetDisplayFileName();
        // The option is shared by all saves, so it is put back after this one.
        const bool binary = DocIOOptions.BinaryPictures;
        DocIOOptions.BinaryPictures = true;
        const uint8_t r = SaveCopyToFile(path, 0);
        DocIOOptions.BinaryPictures = binary;
        return r;
    }
    // A never saved document is passed over here because the dialog route of SaveAs makes the
    // offer itself.
    if (!Flag(dfNewNeverSaved) && !OfferDocProperties(doc, false)) return srCancelled;

    uint8_t result;
    const std::u16string name = GetDisplayFileName();
    if (state.WorkingCopy) {
        // Opened only to learn whether the original can be reached, and closed again at once. If
        // it cannot, the user has to pick another place.
        const int fd = ::open(Utf16ToUtf8(FileName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            Warn(errno == EBUSY || errno == ETXTBSY ? "File \"%s\" is used by another program."
                                                    : "Cannot open file \"%s\".",
                 FileName, errno == EBUSY || errno == ETXTBSY ? mkWarning : mkError);
            result = SaveAs(name, true);
        } else {
            ::close(fd);
            // Yes writes over the original without a dialog, No opens the dialog for another name,
            // and anything else cancels.
            const int answer = AskOptionalMessage(
                FormatMessage1("Document \"%s\" has been edited by another application. Saving will discard all "
                               "changes made to that document by the other application. Save document?",
                               name),
                mkConfirmation, 3);
            result = answer == mrYes ? SaveAs(name, false) : answer == mrNo ? SaveAs(name, true) : uint8_t(srCancelled);
        }
    } else if (ReadOnly) {
        Warn("Document \"%s\" was opened as read-only.", name, mkInformation);
        result = SaveAs(name, true);
    } else if (Flag(dfNewNeverSaved) || RestoredCopy || IsInTempFolder(doc)) {
        // Only a document that was really opened from a temporary folder gets a new folder
        // proposed: "/tmp/x/report.doc" is offered as "report.doc" in the documents folder. New
        // and restored ones keep their name.
        const bool temp = !Flag(dfNewNeverSaved) && !RestoredCopy && IsInTempFolder(doc);
        result = SaveAs(temp ? DocumentsFolder() + SavedFileNamePart(name) : name, true);
        if (result == srCancelled) state.AcceptedFormatLoss = false;
    } else if (ConfirmFormatLoss(nullptr, FileFormat)) {
        // Makes the dialog in SaveAs start from the default format instead of the document's own.
        // It must be reset afterwards, or later dialogs would start there too.
        state.CallerChoseFilter = true;
        result = SaveAs(WithExtension(name, DefaultFormat()), true);
        state.CallerChoseFilter = false;
        if (result == srCancelled) state.AcceptedFormatLoss = false;
    } else if (FileHandle < 0 || ::lseek(FileHandle, 0, SEEK_SET) != 0) {
        // Without a handle that can be rewound to the start, the file cannot be rewritten in
        // place, so SaveAs writes it under the same name without asking.
        CloseFileHandle();
        result = SaveAs(name, false);
    } else {
        // The backup must come before the write, while the old contents are still there; if it is
        // refused, nothing is written.
        if (!BackupDocumentFile(doc, std::u16string(), 0)) return srCancelled;
        ++state.SaveCounter;
        result = SaveDocTo(doc, FileFormat);
        if (result == srSaved) RecordFileHistory(*doc);
        state.FileSizeAtOpening = SizeOfFile(FileName);
    }
    // The safe copy goes only after a successful save, since until then it may hold the only
    // record of the changes. When SaveAs has already dropped it, all three conditions are false.
    if (result == srSaved && (HasSafeCopy || Flag(dfHasSafeCopy) || SafeCopyHandle >= 0)) ForgetSafeCopy(doc);
    return result;
}

// With the dialog, nameIn is only a proposal; without it, nameIn is the target. A failed write
// puts the old name and password back, so the document stays tied to its former file.
uint8_t TDoc::SaveAs(const std::u16string& nameIn, bool withDialog)
{
    TDoc* doc = this;
    TDocFileState& state = DocFileState(doc);
    std::u16string target = nameIn;
    int32_t format = FileFormat;
    bool move = false;
    bool chosenInDialog = false;
    uint8_t result = srCancelled;
    auto finish = [&](uint8_t r) {
        DocIOHooks.InvalidateMainUI();
        return r;
    };

    if (withDialog) {
        if (!OfferDocProperties(doc, true)) return finish(srCancelled);
        TSaveDialogRequest r;
        r.Title = "Save Document As";
        std::u16string proposal = nameIn;
        if (IsDaridoZoda) {
            r.Format = g_bankFormat;
            proposal = WithExtension(MakeUntitledName(), g_bankFormat);
        } else if (state.CallerChoseFilter) {
            // The caller turned to the default format after a warning of format loss.
            r.Format = DefaultFormat();
        } else if (IsWritableFormat(FileFormat)) {
            r.Format = FileFormat;
        } else {
            r.Format = DefaultFormat();
            // The branch for CallerChoseFilter needs no such step, because its callers here pass a
            // name that already has the default format's extension.
            proposal = WithExtension(proposal, r.Format);
        }
        if (SavedFileNamePart(proposal).find(u'.') == std::u16string::npos) proposal = WithExtension(proposal, r.Format);
        if (Flag(dfNewNeverSaved) && (LoadSaveFlags() & lsSuggestFileName)) proposal = ProposeFileName(proposal, false);
        const TGeneralOptions* g = LiveOptions().General;
        // The proposal keeps its own folder only if the option asks for it and there is one;
        // otherwise the bare name is placed in the documents folder.
        if (!(g && (g->FlagsDOn & dnSaveAsInSameFolder)) || FolderPart(proposal).empty())
            proposal = DocumentsFolder() + SavedFileNamePart(proposal);
        r.FileName = proposal;
        // Moving removes the old file, so it is offered only when that file exists and the
        // document is properly tied to it.
        r.OfferMove = FileExists(FileName) && !ReadOnly && !state.WorkingCopy && !RestoredCopy && !IsDaridoZoda;
        // The dialog can preview the document's own file with its password. Both are cleared on
        // either way out of the loop, so the password is not kept there longer than needed.
        EncryptionMemory.PreviewName = FileName;
        EncryptionMemory.PreviewPassword = state.Password;
        while (true) {
            if (!RunDialog(doc, r)) {
                EncryptionMemory.PreviewName.clear();
                EncryptionMemory.PreviewPassword.clear();
                return finish(srCancelled);
            }
            // Each refusal shows the dialog again with the same request, so the user's last
            // entries remain. A working copy or read-only document may not take its own name, and
            // no document may take that of another open one.
            if (SameFile(r.FileName, FileName) && state.WorkingCopy) {
                Warn("File \"%s\" is used by another program.", r.FileName, mkWarning);
                continue;
            }
            if (SameFile(r.FileName, FileName) && ReadOnly) {
                Warn("Document \"%s\" was opened as read-only.", r.FileName, mkInformation);
                continue;
            }
            if (OtherDocOpen(doc, r.FileName)) {
                Warn(kOverwriteOpen, SavedFileNamePart(r.FileName), mkWarning);
                continue;
            }
            break;
        }
        EncryptionMemory.PreviewName.clear();
        EncryptionMemory.PreviewPassword.clear();
        target = r.FileName;
        format = r.Format;
        chosenInDialog = true;
        // Choosing the same file cancels the move; otherwise the clean-up after writing would
        // concern the file just saved.
        move = r.OfferMove && r.Move && !SameFile(target, FileName);
    }

    // An unchanged document in its own format moves instead of being written again.
    if (move && !Modified && format == FileFormat) {
        CloseFileHandle();
        const std::string from = Utf16ToUtf8(FileName), to = Utf16ToUtf8(target);
        // A rename fails between file systems, so the file is then copied and the original
        // removed. The move counts as done only if both steps succeed.
        bool ok = ::rename(from.c_str(), to.c_str()) == 0 || (CopyOneFile(from, to) && ::unlink(from.c_str()) == 0);
        if (ok) {
            DocIOHooks.RemoveRecentFile(FileName);
            FileName = target;
            Refresh(doc);
            DocIOHooks.AddRecentFile(target);
            result = srSaved;
        } else {
            AskFileAccessError(target, 3);
            result = srCancelled;
        }
        // Needed after success and failure alike, as the handle was closed for the move. FileName
        // holds the new path in the first case and the old one in the second. On a removable drive
        // no handle is kept.
        if (!(DocIOHooks.IsRemovableDrive(FileName))) ReopenFileHandle(doc);
        return finish(result);
    }

    if (format == dfmtText && !ShowTextConversionForSaving(doc)) return finish(srCancelled);
    // When the user turns away from a lossy format, the whole save is done again by a nested call
    // with the dialog set to the default format, and its result is final. CallerChoseFilter gets
    // its earlier value back, not simply false, because Save may have set it.
    if (ShowFileProgress && ConfirmFormatLoss(nullptr, format)) {
        const bool chose = state.CallerChoseFilter;
        state.CallerChoseFilter = true;
        result = SaveAs(WithExtension(target, DefaultFormat()), true);
        state.CallerChoseFilter = chose;
        return finish(result);
    }
    // Here the backup is of whatever already stands at the target, which may be a different file
    // from the document's own.
    if (!ProgramState().BatchConversionRunning && FileExists(target) && !BackupDocumentFile(doc, target, bfNamedAfterPath))
        return finish(srCancelled);

    // AskPassword below replaces the password before anything is written, so the old one is needed
    // if the write fails.
    const std::string oldPassword = state.Password;
    // A document already saved as COD keeps its password without a question; one that turns to COD
    // in the dialog must get one.
    if (format == dfmtCod && chosenInDialog && !(FileFormat == dfmtCod && !Flag(dfNewNeverSaved)) && !AskPassword(doc))
        return finish(srCancelled);
    if (FileHandle >= 0 && ::lseek(FileHandle, 0, SEEK_SET) != 0) CloseFileHandle();

    const std::u16string oldName = FileName;
    if (IsDaridoZoda) {
        g_bankFormat = format;
        const uint8_t r = SaveCopyToFile(target, 0);
        return finish(r);
    }
    FileName = target;
    // A name chosen in the dialog starts the count again at 1, while a save under the known name
    // adds to it.
    state.SaveCounter = chosenInDialog ? 1 : state.SaveCounter + 1;
    result = SaveDocTo(doc, format);
    if (result != srSaved) {
        FileName = oldName;
        state.Password = oldPassword;
        return finish(result);
    }
    if (ProgramState().BatchConversionRunning) {
        CloseFileHandle();
    } else {
        // A changed document is moved by writing the new file first and removing the old one only
        // now, so a failed write loses nothing.
        if (move && !SameFile(oldName, target)) ::unlink(Utf16ToUtf8(oldName).c_str());
        RecordFileHistory(*doc);
        // The document now belongs to the file just written, so the states that made Save ask or
        // refuse no longer apply.
        state.WorkingCopy = false;
        SetFlag(dfNewNeverSaved, false);
        ReadOnly = 0;
        state.FileSizeAtOpening = SizeOfFile(target);
        CreationTime = RevisionTime = Now();
        // With no handle left open, the next Save takes the route through SaveAs without a dialog.
        if (DocIOHooks.IsRemovableDrive(target)) CloseFileHandle();
        if (HasSafeCopy || Flag(dfHasSafeCopy) || SafeCopyHandle >= 0) ForgetSafeCopy(doc);
        Refresh(doc);
    }
    return finish(srSaved);
}

uint8_t TDoc::SaveCopyAs()
{
    TDoc* doc = this;
    TSaveDialogRequest r;
    r.Title = "Save Copy As...";
    r.Format = IsWritableFormat(FileFormat) ? FileFormat : DefaultFormat();
    r.FileName = DocumentsFolder() + SavedFileNamePart(IsDaridoZoda ? MakeUntitledName() : WithExtension(FileName, r.Format));
    while (true) {
        if (!RunDialog(doc, r)) return srCancelled;
        if (!OtherDocOpen(doc, r.FileName)) break;
        Warn(kOverwriteOpen, SavedFileNamePart(r.FileName), mkWarning);
    }
    return SaveCopyInFormat(doc, r, true);
}

uint8_t TDoc::SaveAsTemplate()
{
    TDoc* doc = this;
    const std::u16string folder =
        AddTrailingBackslash(DocServices.TemplatesFolder());
    // Refuses an empty folder or the bare root before trying to create it; otherwise the prefix
    // test below would accept almost any path.
    if (folder.size() < 2 || !ForceFolders(folder)) {
        AskFileAccessError(folder, 1);
        return srCreateFailed;
    }
    TSaveDialogRequest r;
    r.Title = "Save Document As Template...";
    r.Format = DefaultFormat();
    r.FileName = folder + SavedFileNamePart(WithExtension(FileName, r.Format));
    r.Templates = true;
    while (true) {
        if (!RunDialog(doc, r)) return srCancelled;
        // The path must begin with the folder, matched exactly, and go on beyond it. Subfolders
        // pass; the folder itself does not.
        if (r.FileName.size() <= folder.size() || r.FileName.compare(0, folder.size(), folder) != 0) {
            AskMessageBox(FormatMessage1("Document templates should be stored under this folder (or any of its "
                                         "subfolders):\r\r%s",
                                         folder),
                          mkInformation, mbOK);
            continue;
        }
        // The document is already this template, so it is saved normally rather than copied over
        // itself.
        if (SameFile(r.FileName, FileName)) return Save();
        if (!OtherDocOpen(doc, r.FileName)) break;
        Warn(kOverwriteOpen, SavedFileNamePart(r.FileName), mkWarning);
    }
    return SaveCopyInFormat(doc, r, false);
}

int32_t SelectionSaveFormat() { return SelectionFormat(); }

// Writes the selection by lending the target's name to the document, or to a scratch document when
// one range cannot express it. Encoding and line ends are put back at the end, as the text dialog
// may have changed them.
bool SaveSelectionToFile(TDoc* doc, const std::u16string& path, int32_t format)
{
    TDocFileState& state = DocFileState(doc);
    const int32_t encoding = doc->SaveEncoding;
    const uint8_t lineEnds = state.LineEnds;
    if (format == dfmtText && !ShowTextConversionForSaving(doc, true)) return false;

    TCompoundFragment& sel = SelectionOf(*doc);
    const TList* shapes = doc->SelectionLists[slSelectedShapes];
    const bool floating = shapes && shapes->Count() > 0;
    TDoc* scratch = nullptr;
    TDocRange range{};
    // One plain range can be written straight from the document. Several ranges or none, selected
    // shapes, or whole cells going to DOCX need a scratch copy first.
    if (sel.Count() != 1 || floating || (format == dfmtDocx && IsWholeCellsFragment(*doc, sel))) {
        scratch = DocIOHooks.CopySelectionToScratch(doc);
        if (!scratch) {
            AskMessageBox(FormatMessage1("Error writing file \"%s\".", path), mkError, mbOK);
            return false;
        }
        GetMainTextRange(scratch, range);
        if (!floating && range.End.Offset > 0) {
            // The scratch copy's own closing paragraph mark is not part of the selection.
            --range.End.Offset;
            // With the end at paragraph 3, offset 1, the step back gives offset 0, and the end
            // then moves to the close of paragraph 2, so no empty paragraph is written.
            if (range.End.Offset == 0 && range.End.Par > 0) SetPosAtParEnd(*scratch, range.End, range.End.Par - 1);
        }
        // The scratch document must carry the password itself, since it is the one being written.
        DocFileState(scratch).Password = state.Password;
    } else {
        range = sel.GetRange(0);
    }

    TDoc* written = scratch ? scratch : doc;
    TDocFileState& ws = DocFileState(written);
    const int handle = written->FileHandle;
    const std::u16string name = written->FileName;
    // Without a handle the writer cannot touch the document's own open file.
    written->FileHandle = -1;
    written->FileName = path;
    ws.SelectionCopy = true;
    TDocSavingOptions o;
    o.Destination = 0;
    o.Range = range;
    o.Format = format;
    o.Flags = sfSaveCopy;
    // Taken from the source document even when a scratch copy is written, because that is where
    // the text dialog stored its choice.
    o.Encoding = doc->SaveEncoding;
    o.LineEnds = state.LineEnds;
    o.FileName = path;
    const bool ok = written->SaveToFile(o) == 0;
    // Closes a handle the writer may have left for the new file; this must happen before the
    // document's own handle is put back.
    written->CloseFileHandle();
    ws.SelectionCopy = false;
    written->FileHandle = handle;
    written->FileName = name;
    if (scratch) {
        delete scratch;
    }
    doc->SaveEncoding = encoding;
    state.LineEnds = lineEnds;
    return ok;
}

// The title and password meant for the saved part are set on the document itself for a while, so
// every way out goes through finish, which restores both.
void TDoc::SaveSelectionAs()
{
    TDoc* doc = this;
    TDocFileState& state = DocFileState(doc);
    TDocProps& props = DocPropsOf(*doc);
    const TDocProps savedProps = props;
    const std::string savedPassword = state.Password;
    auto finish = [&] {
        props = savedProps;
        state.Password = savedPassword;
        DocIOHooks.InvalidateMainUI();
    };

    TSaveDialogRequest r;
    r.Title = "Save Selection As";
    r.Format = SelectionFormat();
    r.FileName = DocumentsFolder() + SavedFileNamePart(WithExtension(MakeUntitledName(), r.Format));
    TCompoundFragment& sel = SelectionOf(*doc);
    while (true) {
        if (!RunDialog(doc, r)) return finish();
        // The document's own file counts too: writing a part over it would lose the rest.
        if (OtherDocOpen(doc, r.FileName) || SameFile(r.FileName, FileName)) {
            Warn(kOverwriteOpen, SavedFileNamePart(r.FileName), mkWarning);
            // Unlike in the other dialogs, a refused name ends the command here instead of asking
            // again.
            return finish();
        }
        TDocRange bounds{};
        if (sel.Count() > 0) sel.GetBounds(bounds);
        if (!ConfirmFormatLoss(sel.Count() > 0 ? &bounds : nullptr, r.Format)) break;
        // Turning away from a lossy format makes the default one the remembered choice, and the
        // loop shows the dialog again with that format and its extension.
        RememberSelectionFormat(DefaultFormat());
        state.AcceptedFormatLoss = false;
        r.Format = SelectionFormat();
        r.FileName = WithExtension(r.FileName, r.Format);
    }
    if (r.Format == dfmtCod && !AskPassword(doc)) return finish();

    MergeFragmentRanges(*doc, sel);
    // The saved file's title is the sentence the selection starts in.
    std::u16string title;
    if (sel.Count() > 0) {
        TDocRange sentence;
        GetSentenceRange(*doc, sel.GetRange(0).Start, sentence);
        title = GetRangeText(doc, sentence, ptControlsAsSpaces);
        // Closing marks and spaces are dropped together, in whatever order they stand: "  Is it
        // here? " followed by a CR ends up as "Is it here" once the leading spaces go too.
        while (!title.empty() && (title.back() == u' ' || title.back() == u'\r' || title.back() == u'!' ||
                                  title.back() == u'.' || title.back() == u'?'))
            title.pop_back();
        const size_t first = title.find_first_not_of(u' ');
        title = first == std::u16string::npos ? std::u16string() : title.substr(first);
    }
    props.Title = title.empty() ? savedProps.Title : title;

    // The offer comes after the title is set, so the properties dialog already has it; cancelling
    // there writes nothing.
    if (OfferDocProperties(doc, true) && SaveSelectionToFile(doc, r.FileName, r.Format)) {
        RememberSelectionFormat(r.Format);
        PlayEventSound(2060);
    }
    finish();
}

uint8_t TDoc::SaveCopyToFile(const std::u16string& path, uint8_t flags)
{
    TDoc* doc = this;
    TDocFileState& state = DocFileState(doc);
    state.SavingCopy = true;
    const int handle = FileHandle;
    const std::u16string name = FileName;
    // Read before FileName is changed, because the copy is to be written with the document's usual
    // display name, not the target path.
    const std::u16string display = GetDisplayFileName();
    FileHandle = -1;
    FileName = path;
    TDocSavingOptions o = MainTextOptions(doc, FileFormat, sfSaveCopy);
    o.FileName = display;
    // A copy made for the clipboard holds what is selected.
    if (ProgramState().ClipboardCopyRunning && HasSelection(*doc))
        SelectionOf(*doc).GetBounds(o.Range);
    // A web page goes out as plain text with a flag of its own, whatever format the document has.
    if (flags & scWebPage) {
        o.Format = dfmtText;
        o.Flags = sfSaveCopy | sfSaveAsWeb;
    }
    const uint8_t result = SaveToFile(o) == 0 ? srSaved : srCreateFailed;
    // Whatever handle the write left belongs to the copy, and must be closed before the document's
    // own takes its place.
    CloseFileHandle();
    FileHandle = handle;
    FileName = name;
    state.SavingCopy = false;
    return result;
}

void TDoc::WriteSafeCopy()
{
    TDoc* doc = this;
    TDocFileState& state = DocFileState(doc);
    const bool hasCopy = HasSafeCopy || Flag(dfHasSafeCopy);
    // Does nothing while a safe copy is being written or when nothing changed since the last. An
    // unmodified document is still written if it has a copy, so that the copy does not keep an
    // outdated state.
    if (state.WritingSafeCopy || !Flag(dfChangedSinceSafeCopy) || !(Modified || hasCopy) || IsDaridoZoda) return;
    const bool first = SafeCopyName.empty();
    if (first) SafeCopyName = MakeTempFileNameOfKind(tfkSafeCopy);

    const bool binary = DocIOOptions.BinaryPictures;
    DocIOOptions.BinaryPictures = true;
    TDocSavingOptions o = MainTextOptions(doc, SafeCopyFormatOf(doc), sfSaveCopy);
    const int handle = FileHandle;
    const std::u16string name = FileName;
    // The writer gets the safe copy's handle and name in place of the document's, so the user's
    // file is not touched.
    FileHandle = SafeCopyHandle;
    FileName = SafeCopyName;
    state.WritingSafeCopy = true;
    const bool ok = SaveToFile(o) == 0;
    state.WritingSafeCopy = false;
    // The new file's handle (locked) is the safe copy's from now on.
    SafeCopyHandle = FileHandle >= 0 ? FileHandle : (ok ? LockSafeCopy(SafeCopyName) : SafeCopyHandle);
    FileHandle = handle;
    FileName = name;
    if (ok) {
        HasSafeCopy = 1;
        SetFlag(dfHasSafeCopy, true);
        SetFlag(dfChangedSinceSafeCopy, false);
        // Records the undo position the copy corresponds to.
        SafeCopyMarker = HistoryPos;
        PlayEventSound(2065);
    } else if (first) {
        // Only a failed first attempt drops the name, so the next call starts with a new file.
        // After a later failure the earlier copy stays registered, and the change flag, cleared on
        // success only, lets the next call try again.
        if (SafeCopyHandle >= 0) ::close(SafeCopyHandle);
        SafeCopyHandle = -1;
        SafeCopyName.clear();
    }
    DocIOHooks.InvalidateMainUI();
    DocIOOptions.BinaryPictures = binary;
}
