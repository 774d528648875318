/*
 * Opens documents from files or memory and writes them back to files, leaving the parsing and
 * formatting of all but plain text to readers and writers reached through DocIOHooks. A load takes
 * a lock on the file, fills the loader's buffer, settles the format by its content, runs one
 * reader, then tidies the paragraphs, stories and caret before the view is set up. A save writes a
 * new file beside the target and renames it over the old one, so a failed save leaves the old file
 * in place. What has to last between these calls sits in the TDocFileState made on demand by
 * DocFileState, and in the document's FileHandle, whose open descriptor also holds the lock. Both
 * directions first refresh DocIOOptions from the live settings.
 */
#include "formats/native/DocIO.h"
#include "formats/native/OpenCatching.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>
#include <unordered_map>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocEvents.h"
#include "document/DocProps.h"
#include "document/Numbering.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "formats/native/Detect.h"
#include "formats/native/DocLoader.h"
#include "formats/native/DocSaver.h"
#include "formats/native/PlainText.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "platform/CompoundFile.h"
#include "platform/Format.h"
#include "platform/TempFolder.h"
#include "platform/Unicode.h"

// Shared by loading and saving. TDoc::Open changes it for one load and puts the old value back,
// while SaveToFile sets it to true and leaves it so.
bool ShowFileProgress = true;
TDocIOOptions DocIOOptions;
TDocIOHooks DocIOHooks;

void BeginFileProgress(int64_t maximum, const std::string& caption)
{
    DocServices.BeginProgress(zrv::platform::Utf8ToUtf16(caption), maximum);
}

namespace {

struct TFormatEntry {
    const char* Name;
    const char16_t* Extension;
};
// Indexed by format code, so the order of the rows must follow the codes, with dfmtText last.
// Extensions have to be lower case, because FormatOfExtension lowers only the letters of the file
// name before comparing.
const TFormatEntry Formats[7] = {
    {"Rich Text Format", u".rtf"}, {"MS Word DOC", u".doc"}, {"MS Word DOCX", u".docx"},
    {"OpenDocument ODF", u".odt"}, {"Encrypted Document", u".cod"}, {"Windows Write", u".wri"},
    {"Plain Text", u".txt"},
};

std::string U8(const std::u16string& s) { return zrv::platform::Utf16ToUtf8(s); }

int64_t FileSizeOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

std::string StatusPath(const std::u16string& path)
{
    return DocIOHooks.ShortenPathForStatus(path);
}

void EndProgress(bool moveToEnd)
{
    DocServices.EndProgress(moveToEnd);
}

void ClearStatus()
{
    DocIOHooks.ClearStatusMessage();
}

// Closing the descriptor also gives up the flock that OpenLocked took on it. Setting the handle to
// -1 makes a second call do nothing, which matters because several paths of Open and SaveToFile
// may reach this one after another.
void CloseHandle(TDoc* doc)
{
    if (doc->FileHandle >= 0) ::close(doc->FileHandle);
    doc->FileHandle = -1;
}

// An open file of ours keeps an exclusive advisory lock, standing in for a
// handle that lets others read but not write.
int OpenLocked(const std::string& path, bool readOnly, int& error)
{
    // Non-blocking, so that a FIFO of that name is refused instead of waited on.
    int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat st {};
    // Anything but a regular file is refused. EISDIR is neither the "in use" nor a "no permission"
    // code, so OpenDocumentFile goes straight to its Retry/Cancel question.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = EISDIR;
        return -1;
    }
    // Only a read-write open takes the lock, so a read-only open succeeds even while another
    // program holds it. Any failure of flock is reported as EWOULDBLOCK, the code on which
    // OpenDocumentFile offers a working copy.
    if (!readOnly && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        error = EWOULDBLOCK;
        return -1;
    }
    return fd;
}

// Copies the source into a new temporary file and starts over with a fresh one as long as the user
// chooses Retry. CopyPath and CopyMade are set only after a complete copy; a partial copy is
// unlinked before the question is asked.
bool MakeWorkingCopy(TDocLoader& loader)
{
    const std::string source = U8(loader.Options.FileName);
    while (true) {
        bool ok = false;
        zrv::platform::TempFile temp;
        try {
            temp = zrv::platform::CreateUniqueTempFile("~zrv", ".tmp");
        } catch (const std::exception&) {
        }
        if (temp.fd >= 0) {
            int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            ok = in >= 0;
            char buf[65536];
            while (ok) {
                ssize_t n = ::read(in, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) ok = false;
                // Zero bytes is the end of the file and leaves ok true; an error has already
                // cleared ok on the line above.
                if (n <= 0) break;
                // One write may take fewer bytes than it was given. If 65536 bytes were read and
                // 40000 written, the next turn writes the remaining 25536 from buf + 40000.
                for (ssize_t done = 0; ok && done < n;) {
                    ssize_t w = ::write(temp.fd, buf + done, size_t(n - done));
                    if (w < 0 && errno == EINTR) continue;
                    // A write of zero bytes counts as a failure too, because done would not
                    // advance and the loop would never end.
                    if (w <= 0) ok = false;
                    else done += w;
                }
            }
            if (in >= 0) ::close(in);
            ::close(temp.fd);
            if (!ok) ::unlink(temp.path.c_str());
        }
        if (ok) {
            loader.CopyPath = zrv::platform::Utf8ToUtf16(temp.path);
            loader.CopyMade = true;
            return true;
        }
        if (AskMessageBox(FormatMessage1("Error making a copy of file \"%s\".", loader.Options.FileName), mkError,
                          mbRetry | mbCancel) != mrRetry)
            return false;
    }
}

// On success doc->FileHandle is an open descriptor and loader.ReadPath names the file really read,
// which is the copy when one was made. A file in use leads to a copy, a file without write
// permission is opened read-only, and other errors end in Retry/Cancel. False means that the user
// gave up or the copy could not be opened.
bool OpenDocumentFile(TDoc* doc, TDocLoader& loader)
{
    TDocFileState& state = DocFileState(doc);
    const std::string path = U8(loader.Options.FileName);
    while (true) {
        const bool readOnlyRequest = ProgramState().StateFlags & psReadOnly;
        int error = 0;
        int fd = OpenLocked(path, readOnlyRequest, error);
        if (fd >= 0) {
            if (readOnlyRequest) {
                doc->ReadOnly = 1;
                state.OpenedReadOnlyByRequest = true;
            }
            doc->FileHandle = fd;
            loader.ReadPath = loader.Options.FileName;
            return true;
        }
        if (error == EWOULDBLOCK) {
            // With psCopyInUse set the copy is made without asking. Otherwise every answer but Yes
            // ends the opening.
            if (!(ProgramState().StateFlags & psCopyInUse) &&
                AskOptionalMessage(FormatMessage1("File \"%s\" is used by another program. Make a copy?",
                                                  loader.Options.FileName),
                                   mkConfirmation, 0) != mrYes)
                return false;
            if (!MakeWorkingCopy(loader)) return false;
            int copyError = 0;
            // The copy is opened for writing, so it carries a lock of its own. WorkingCopy later
            // makes Open close this handle and record an opening size of 0.
            fd = OpenLocked(U8(loader.CopyPath), false, copyError);
            if (fd < 0) return false;
            doc->FileHandle = fd;
            loader.ReadPath = loader.CopyPath;
            state.WorkingCopy = true;
            return true;
        }
        // A refusal for lack of write permission is tried once more without write access. After a
        // read-only request this would only repeat the open that has just failed.
        if ((error == EACCES || error == EPERM || error == EROFS) && !readOnlyRequest) {
            int roError = 0;
            fd = OpenLocked(path, true, roError);
            if (fd >= 0) {
                doc->ReadOnly = 1;
                doc->FileHandle = fd;
                loader.ReadPath = loader.Options.FileName;
                struct stat st {};
                // A file whose owner write bit is clear was marked read-only on purpose or by
                // attribute, and is not reported. When the bit is set and writing was still
                // denied, as on a read-only file system, the hook is told, but once for each path
                // while the program runs, because the set is static.
                bool attributeReadOnly = ::stat(path.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
                static std::set<std::u16string> added;
                if (!attributeReadOnly && added.insert(loader.Options.FileName).second)
                    DocIOHooks.AddDeniedReadOnly(loader.Options.FileName);
                return true;
            }
        }
        if (AskMessageBox(FormatMessage1("Cannot open file \"%s\".", loader.Options.FileName), mkError,
                          mbRetry | mbCancel) != mrRetry)
            return false;
    }
}

// Modification time in days, as local time: the seconds plus the zone offset, divided by 86400 and
// shifted by 25569. With a zero offset, 43200 seconds give 25569.5. Without a usable descriptor
// the current time is returned, so callers must ask before they close the handle.
double FileTimeOf(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return Now();
    std::tm local {};
    time_t t = st.st_mtime;
    localtime_r(&t, &local);
    return double(t + local.tm_gmtoff) / 86400.0 + 25569.0;
}

// The last code of a paragraph's stream, or -1 when it ends with text.
int LastCode(TPar* par, int32_t& argument)
{
    const TMemory& c = par->Content;
    if (c.Length() >= InlineCodeSize && TPar::CodeEndsAt(c.Data(), c.Length())) {
        const uint8_t* p = c.Data() + c.Length() - InlineCodeSize;
        if (TPar::IsCodeAt(p)) {
            argument = TPar::ArgOf(p);
            return TPar::CodeOf(p);
        }
    }
    // The argument is left as it was when no code is found, which is why callers set it to 0
    // first.
    return -1;
}

// Length counts characters while Content counts bytes. The bytes of the code always go, but Length
// drops only for codes that stand for a character, such as the marks FinishRead removes; other
// codes take up no character position.
void DropLastCode(TPar* par)
{
    int32_t arg = 0;
    int code = LastCode(par, arg);
    if (code < 0) return;
    par->Content.SetLength(par->Content.Length() - InlineCodeSize);
    if (TPar::IsCharCode(uint8_t(code))) --par->Length;
    par->ContentChanged();
}

bool EndsWithParMark(TPar* par)
{
    int32_t arg = 0;
    return LastCode(par, arg) == icSpecial && arg == scParMark;
}

// Brings what the reader left into the shape the editor expects. The order matters: the end of the
// main text is settled first, then the main story is counted, then the other stories are appended,
// and only then do the passes over bullets, bookmarks and markers run, with all paragraphs in
// place.
void FinishRead(TDoc* doc, TDocLoader& loader, TDocFormat format)
{
    TDocFileState& state = DocFileState(doc);
    TList* pars = doc->Paragraphs;
    // A trailing empty paragraph hands its codes to the one before it.
    TPar* cur = loader.CurPar;
    int curIndex = pars->IndexOf(cur);
    if (curIndex > 0 && cur->Length == 0 && pars->Count() > 1) {
        TPar* prev = pars->Obj<TPar>(curIndex - 1);
        // After a section end the empty paragraph stays, since its codes must not slip into the
        // section before it.
        if (prev->LastChar() != chSectionEnd) {
            prev->Content.AddMemory(&cur->Content);
            prev->ContentChanged();
            pars->Delete(curIndex);
            delete cur;
            loader.CurPar = cur = prev;
        }
    }
    // For DOC the main text size is taken from StorySize when it is set; for the other formats the
    // list still holds nothing but the main text at this point.
    int32_t parCount = pars->Count();
    if (format == dfmtDoc) parCount = doc->StorySize[stMain] > 0 ? doc->StorySize[stMain] : parCount;
    char16_t last = cur->LastChar();
    // These endings are already complete, so nothing is added.
    if (last == chParMark || last == chRowEnd || (last == chCellEnd && state.AcceptFinalCellEnd)) {
    } else if (state.CompleteLastPar) {
        // The mark takes the place of a section end here. The paragraph is then taken out of any
        // table, as it ends with a paragraph mark and not with a cell or row end.
        if (last == chSectionEnd) DropLastCode(cur);
        cur->AppendCode(icSpecial, scParMark);
        SetParAttr(cur->Format, ppInTable, 0);
    } else if (last != chSectionEnd) {
        // An opened file whose text stops without a paragraph end (an RTF without a
        // final \par, a text without a last line end) still gets the mark every
        // editable story ends with, or the caret and typing would work one character
        // short. A text file is saved without it again; RTF ends with \par, as others write it.
        if (loader.Options.Source == 0 && !(ProgramState().StateFlags & psInsertingFile) && last != chCellEnd) {
            cur->AppendCode(icSpecial, scParMark);
            SetParAttr(cur->Format, ppInTable, 0);
        } else {
            // The last paragraph remains open text without an end of its own, so it is not counted
            // as a full paragraph.
            --parCount;
        }
    }
    // When a file is inserted into another document, its closing paragraph mark is taken off
    // again, even one that was added just above, and ParCount counts complete paragraphs only.
    // With three paragraphs that all end in marks, ParCount becomes 2. Templates and plain text
    // keep the mark.
    if ((ProgramState().StateFlags & psInsertingFile) && !(ProgramState().StateFlags & psLoadingTemplate) && format < dfmtText &&
        EndsWithParMark(cur)) {
        DropLastCode(cur);
        --parCount;
    }
    loader.Options.ParCount = parCount;
    if (format != dfmtDoc) {
        // This must be counted before the loop appends the other stories. With 10 main paragraphs
        // and stories of 2, 0 and 1, the sizes become 10, 2, 0 and 1, and the list ends up with 13
        // paragraphs.
        doc->StorySize[stMain] = pars->Count();
        for (int s = 0; s < 3; ++s) {
            TList* story = loader.StoryPars[s];
            doc->StorySize[s + 1] = story ? story->Count() : 0;
            if (story) {
                for (int i = 0; i < story->Count(); ++i) pars->Add(story->Get(i));
                // The paragraphs now belong to the document. Open later calls FreeObjects on these
                // lists, which would destroy them if they were still listed here.
                story->Clear();
            }
        }
    }
    ApplyPictureBullets(loader);
    if (format == dfmtDoc) ApplyHiddenBookmarks(loader);
    RenameClashingBookmarks(loader);
    RemoveDeferredMarkers(loader);
    DocIOHooks.AfterRead(loader);
    // A caret position read from the file may lie outside the text, so it is limited to an
    // existing paragraph and to the offsets 0 to Length - 1. In a paragraph of length 5 an offset
    // of 9 becomes 4; in an empty one it becomes 0.
    if (DocIOOptions.SaveCursorPosition || doc->IsDaridoZoda) {
        int32_t lastPar = std::max(0, doc->StoryLastParagraph(stEndnotes));
        loader.CaretPar = std::clamp(loader.CaretPar, 0, lastPar);
        loader.CaretOffset = std::clamp(loader.CaretOffset, 0, std::max(0, doc->Par(loader.CaretPar)->Length - 1));
    } else {
        loader.CaretPar = loader.CaretOffset = 0;
    }
}

}

std::string PathForStatus(const std::u16string& path) { return U8(path); }

// The model's share of the view set-up; layout, zoom and caret go through the hook.
static void SetUpView(TDoc* doc, TDocLoader& loader)
{
    // A document without a form gets only the hook at the end; numbering, page limits and zoom are
    // settled here for documents that have one.
    if (doc->Form) {
        if (ShowFileProgress) EndProgress(true);
        doc->PushFlagOn(dfHoldViewUpdates);
        doc->PushFlagOn(dfPageFields);
        RenumberLists(*doc);
        // The number must match the two PushFlagOn calls above, or the flag stack is left out of
        // balance.
        doc->PopFlags(2);
        for (int i = 0; i < doc->Sections->Count(); ++i) ClampPageSetup(doc->Sections.At(i)->PageSetup);
        if (!DocFileState(doc).PreviewPanel) {
            const int32_t zoom = DocIOOptions.DefaultOpenZoom;
            // A positive setting is a fixed zoom and a negative one a mode: 900 is cut to 500, -2
            // sets ZoomMode to 2. Zero keeps the zoom the document already has.
            if (zoom > 0) {
                doc->Zoom = std::clamp(zoom, 10, 500);
                DocPropsOf(*doc).ZoomMode = 0;
            } else if (zoom < 0) {
                DocPropsOf(*doc).ZoomMode = -zoom;
            }
        }
    }
    DocIOHooks.SetUpView(doc, loader.CaretPar, loader.CaretOffset);
    if (doc->Form) {
        // The marks the document was made with, that held its view back while
        // it was read, are cleared: the caret may show and scrolling paints.
        for (TDocFlag n : {dfScrollOriginOnly, dfControlsArranged, dfNoZoomRepaint, dfKeepView})
            doc->SetFlag(n, false);
        doc->SetFlag(dfCaretMayShow, true);
    }
}

// Copies the live settings into DocIOOptions, skipping a group that is absent so that its old
// values stay. A caller that wants its own values must clear FollowSettings, or the next Open or
// SaveToFile overwrites them.
void SyncDocIOOptions()
{
    if (!DocIOOptions.FollowSettings) return;
    const TGlobalDynamicOptions& live = LiveOptions();
    if (const TLoadSaveOptions* ls = live.LoadSave) {
        DocIOOptions.CompactRtf = ls->Flags & lsCompactRtf;
        DocIOOptions.SaveCursorPosition = ls->Flags & lsSaveCaretPos;
        DocIOOptions.DownloadImages = ls->Flags & lsDownloadImages;
    }
    if (const TEditOptions* e = live.Edit) DocIOOptions.UndoAfterSave = e->Flags & eoUndoAfterSave;
    if (const TGeneralOptions* g = live.General) {
        DocIOOptions.AlwaysShowTextConversion = g->FlagsDOff & dofPlainTextConversionDialog;
        DocIOOptions.BinaryPictures = g->FlagsDOff & dofBinaryPicturesInRtf;
    }
    // Stored values 1..9 read as off.
    if (const TViewOptions* v = live.View) DocIOOptions.DefaultOpenZoom = v->DefZoom >= 1 && v->DefZoom <= 9 ? 0 : v->DefZoom;
}

// ---- names and state -----------------------------------------------------------

const char* DocFormatName(TDocFormat format)
{
    return format >= 0 && format <= dfmtText ? Formats[format].Name : "";
}

// ConfirmFormatLoss uses this to turn down the other formats. SaveToFile does not ask it and
// passes the ODT and WRI codes to the RTF writer, so the check has to come before the save.
bool IsWritableFormat(TDocFormat format)
{
    return format == dfmtRtf || format == dfmtDoc || format == dfmtDocx || format == dfmtCod || format == dfmtText;
}

// Compares the end of the name with each extension, ignoring case for A to Z only. "REPORT.DOCX"
// gives dfmtDocx and is not mistaken for DOC, because its last four characters are "DOCX", without
// the dot. PropUndefined means that no extension fits.
TDocFormat FormatOfExtension(std::u16string_view fileName)
{
    for (int i = dfmtText; i >= 0; --i) {
        std::u16string_view ext = Formats[i].Extension;
        if (fileName.size() < ext.size()) continue;
        std::u16string_view tail = fileName.substr(fileName.size() - ext.size());
        bool same = true;
        for (size_t k = 0; k < ext.size() && same; ++k) {
            char16_t c = tail[k];
            if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
            same = c == ext[k];
        }
        if (same) return i;
    }
    return PropUndefined;
}

// Prepares a load from memory. Open reads straight from this buffer, so it must stay valid until
// Open returns. No format detection is done for memory, so a caller whose data is not RTF has to
// set Format afterwards.
void InitOpeningOptions(TDocOpeningOptions& options, const void* data, int32_t size)
{
    options.Source = 1;
    options.Format = dfmtRtf;
    options.Data = static_cast<const uint8_t*>(data);
    options.DataSize = size;
}

// Creates the state at the first call. That call also sets SaveEncoding from the options, so an
// encoding chosen for the document has to be set after it.
TDocFileState& DocFileState(TDoc* doc)
{
    if (!doc->FileState) {
        doc->FileState = std::make_unique<TDocFileState>();
        doc->SaveEncoding = OptionEncoding();
    }
    return *doc->FileState;
}

std::string FormatMessage1(const char* format, const std::u16string& arg) { return Format(format, {U8(arg)}); }

void GetWholeDocRange(TDoc* doc, TDocRange& range)
{
    int32_t last = doc->ParCount() - 1;
    SetDocRange(0, 0, last, last >= 0 ? doc->Par(last)->Length : 0, range);
}

// A main story size of 0 is treated as 1, and the size never exceeds the paragraphs present. With
// 13 paragraphs and a main size of 10 the range ends in paragraph 9; with a size of 0 it ends in
// paragraph 0.
void GetMainTextRange(TDoc* doc, TDocRange& range)
{
    int32_t last = std::min(doc->ParCount(), std::max(1, doc->StorySize[stMain])) - 1;
    SetDocRange(0, 0, last, last >= 0 ? doc->Par(last)->Length : 0, range);
}

void TDoc::CloseFileHandle() { CloseHandle(this); }

// The old handle has to go first: flock treats two separate opens of one file as rivals even
// within one process, so the new lock would be refused. If the file can't be opened, the handle
// stays -1.
void ReopenFileHandle(TDoc* doc)
{
    CloseHandle(doc);
    int error = 0;
    if (!doc->FileName.empty()) doc->FileHandle = OpenLocked(U8(doc->FileName), doc->ReadOnly != 0, error);
}

// Call after doc->ReadOnly has changed. A document made writable also gets the owner write bit on
// its file, so mode 0444 becomes 0644. The handle is left closed; ReopenFileHandle takes a new one
// with the matching access.
void TDoc::ApplyReadOnlyState()
{
    TDoc* doc = this;
    TDocFileState& state = DocFileState(doc);
    state.OpenedReadOnlyByRequest = doc->ReadOnly != 0;
    CloseHandle(doc);
    if (!doc->ReadOnly && !doc->FileName.empty()) {
        std::string path = U8(doc->FileName);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) ::chmod(path.c_str(), st.st_mode | S_IWUSR);
    }
}

// ---- opening ------------------------------------------------------------------------

bool OpenDocCatching(TDoc& doc, TDocOpeningOptions& options)
{
    // Any exception is turned into the same false as an ordinary failure.
    try {
        return doc.Open(options);
    } catch (...) {
        return false;
    }
}

// options.Format goes in as the expected format and comes out as the one used, or as -1 when the
// file was refused. The document must already hold at least one paragraph, since reading starts in
// paragraph 0. On failure false is returned and the document may hold part of the content.
bool TDoc::Open(TDocOpeningOptions& options)
{
    TDoc* doc = this;
    SyncDocIOOptions();
    TDocFileState& state = DocFileState(doc);
    state.Loading = true;
    const bool savedShowProgress = ShowFileProgress;
    TDocLoader loader(doc, options);
    const bool fromFile = options.Source == 0;

    // For exits before the reader runs: the loader's lists are not acquired yet, so only the
    // handle, the temporary files and the two saved states need undoing. It shows no message; the
    // places that call it have reported what they want reported.
    auto failEarly = [&] {
        CloseHandle(doc);
        loader.ReleaseTemporaries();
        ShowFileProgress = savedShowProgress;
        state.Loading = false;
        return false;
    };

    if (!fromFile) {
        ShowFileProgress = false;
        // An empty buffer is accepted as long as the pointer is set; a null pointer is refused
        // even with size 0.
        if (!options.Data || options.DataSize < 0) return failEarly();
        loader.Cur = options.Data;
        loader.BufEnd = options.Data + options.DataSize;
        loader.FileSize = options.DataSize;
        // The whole input is in the buffer already, so there is nothing to refill from.
        loader.AtEof = true;
    } else {
        // Nothing else needs undoing here: no handle was kept, and ShowFileProgress has not been
        // changed yet for a file.
        if (!OpenDocumentFile(doc, loader)) {
            state.Loading = false;
            return false;
        }
        loader.FileSize = FileSizeOf(doc->FileHandle);
        ShowFileProgress = !ProgramState().BatchConversionRunning;
        if (ShowFileProgress)
            BeginFileProgress(loader.FileSize, Format("Loading document \"%s\" ...", {StatusPath(options.FileName)}));
        loader.FirstFill = true;
        try {
            FillInputBuffer(loader);
        } catch (const EDocReadError&) {
            ClearStatus();
            return failEarly();
        }
        loader.FirstFill = false;
    }

    if (fromFile) {
        // A container or another program's document is named, never shown as its bytes.
        auto refuseUnreadable = [&] {
            const std::string what = DescribeUnreadableFile(loader);
            if (what.empty()) return false;
            AskMessageBox(Format("Document \"%s\" cannot be opened because it is %s, a format Scrivora doesn't "
                                 "support.",
                                 {U8(options.FileName), what}),
                          mkInformation, mbOK);
            return true;
        };
        // A code above dfmtText other than HTML names no format, so the content decides. Text is
        // what detection returns when nothing else fits, so that answer is taken only after
        // DescribeUnreadableFile has found no known container.
        if (options.Format > dfmtText && options.Format != dfmtHtml) {
            options.Format = DetectFormat(loader);
            if (options.Format == dfmtText && refuseUnreadable()) options.Format = -1;
        } else if (!CheckFormat(options.Format, loader)) {
            // The caller named a format and the content does not bear it out. FailOnWrongFormat
            // gives up without a question; otherwise a known foreign container is named, and for
            // the rest the user decides between detection and giving up.
            if (state.FailOnWrongFormat) {
                options.Format = -1;
            } else if (DetectFormat(loader) == dfmtText && refuseUnreadable()) {
                options.Format = -1;
            } else {
                std::string text = Format(
                    "File \"%s\" is not a valid file in format \"%s\". Attempt to detect real format of the file?",
                    {U8(options.FileName), DocFormatName(options.Format)});
                options.Format = AskMessageBox(text, mkWarning, mbYes | mbNo) == mrYes ? DetectFormat(loader) : -1;
            }
        }
        if (options.Format == -1) {
            EndProgress(false);
            return failEarly();
        }
    }
    doc->FileFormat = options.Format;
    if (loader.OleState == 1 && options.Format != dfmtDoc) {
        loader.RootStorage.reset();
        loader.WordStream = -1;
    }
    if (fromFile && options.Format == dfmtCod) {
        // Back to the start: this fill asks for the password and deciphers.
        bool ok = ::lseek(doc->FileHandle, 0, SEEK_SET) == 0;
        // The loader's position has to go back together with the descriptor's. Setting Cur equal
        // to BufEnd marks the buffer as used up, and AtEof may still be set from the first fill if
        // the file was short.
        loader.BufFilePos = 0;
        loader.Cur = loader.BufEnd = loader.InputBuffer;
        loader.AtEof = false;
        try {
            if (ok) FillInputBuffer(loader);
        } catch (const EDocReadError&) {
            ok = false;
        }
        if (!ok) {
            EndProgress(false);
            return failEarly();
        }
    }

    // A document made empty by the caller holds one paragraph; reading starts in it afresh.
    if (doc->ParCount() == 1 &&
        (doc->Par(0)->Length == 0 || (doc->Par(0)->Length == 1 && doc->Par(0)->LastChar() == chParMark))) {
        doc->Par(0)->Content.Clear();
        doc->Par(0)->Length = 0;
        doc->Par(0)->ContentChanged();
    }
    loader.CurPar = doc->Par(0);
    loader.CaretPar = loader.CaretOffset = 0;

    // Formats from dfmtWri up take styles, first section, zoom and zoom mode from the default
    // template. A file in the templates folder is left out, so a template does not ask for a
    // template in turn.
    if (fromFile && options.Format >= dfmtWri && !DocIOHooks.IsInTemplatesFolder(options.FileName)) {
        loader.Template = DocIOHooks.OpenDefaultTemplate(options.Format);
        // The template's opening ended the progress.
        if (ShowFileProgress)
            BeginFileProgress(loader.FileSize, Format("Loading document \"%s\" ...", {StatusPath(options.FileName)}));
        if (TDoc* t = loader.Template) {
            if (auto* styles = t->StyleList) {
                if (!doc->StyleList) doc->StyleList = new TStyleList(doc);
                // The values are assigned rather than shared because the template may be freed as
                // soon as the reader is done.
                doc->StyleList->Assign(*styles);
            }
            if (t->Sections && t->Sections->Count() > 0) {
                EnsureDefaultSection(*doc);
                doc->Sections.At(0)->Assign(*t->Sections.At(0));
            }
            doc->Zoom = t->Zoom;
            DocPropsOf(*doc).ZoomMode = DocPropsOf(*t).ZoomMode;
        }
    }

    loader.OpenMarkers = AcquireList();
    loader.DeferredMarkers = AcquireList();
    loader.FileLists = AcquireList();

    bool result = false;
    try {
        // A hook that is not set leaves the reader null and counts as a failed read. COD shares
        // the RTF reader, as its content was deciphered while the buffer was filled. A
        // std::exception only clears the result, so the clean-up below still runs.
        bool (*reader)(TDocLoader&) = nullptr;
        switch (options.Format) {
        case dfmtRtf:
        case dfmtCod: reader = DocIOHooks.ReadRtf; break;
        case dfmtDoc: reader = DocIOHooks.ReadDoc; break;
        case dfmtDocx: reader = DocIOHooks.ReadDocx; break;
        case dfmtOdt: reader = DocIOHooks.ReadOdt; break;
        case dfmtWri: reader = DocIOHooks.ReadWri; break;
        case dfmtHtml: reader = DocIOHooks.ReadHtml; break;
        default: reader = ReadPlainText; break;
        }
        result = reader && reader(loader);
    } catch (const std::exception&) {
        result = false;
    }
    loader.Result = result;

    // The objects in FileLists belong to the loader and are destroyed with it, while the marker
    // list is only released. DeferredMarkers must live on until FinishRead has removed the markers
    // it holds.
    loader.FileLists->FreeObjects();
    loader.FileLists->Release();
    loader.FileLists = nullptr;
    loader.OpenMarkers->Release();
    loader.OpenMarkers = nullptr;
    if (loader.Template) DocIOHooks.FreeDocUnlessOpen(loader.Template);
    loader.Template = nullptr;

    if (result && fromFile) {
        // A restored copy keeps its own name or gets an untitled one. The file just opened is its
        // safe copy, and its path is recorded as SafeCopyName instead.
        if (!doc->RestoredCopy) doc->FileName = options.FileName;
        else if (doc->FileName.empty()) doc->FileName = doc->MakeUntitledName();
        state.FileSizeAtOpening = loader.FileSize;
        if (ShowFileProgress && !doc->Form) EndProgress(true);
        bool removable = DocIOHooks.IsRemovableDrive(options.FileName);
        // This has to come before the handle is closed, as FileTimeOf would otherwise return the
        // current time.
        if (doc->CreationTime == 0) doc->CreationTime = FileTimeOf(doc->FileHandle);
        // Read-only documents, working copies and files on removable drives do not keep the file
        // open, and therefore hold no lock while they are edited.
        if (doc->ReadOnly || state.WorkingCopy || removable) CloseHandle(doc);
        if (state.WorkingCopy) state.FileSizeAtOpening = 0;
        loader.ReleaseTemporaries();
        if (doc->RestoredCopy) {
            state.FileSizeAtOpening = 0;
            doc->SafeCopyName = options.FileName;
            // The open descriptor changes owner. FileHandle must be cleared, or the next
            // CloseHandle would close the safe copy under the document.
            doc->SafeCopyHandle = doc->FileHandle;
            doc->FileHandle = -1;
            // Saving or closing the restored document removes its safe copy.
            doc->HasSafeCopy = 1;
            doc->SetFlag(dfHasSafeCopy, true);
            doc->SetModified(true);
            doc->SavedMarker = INT32_MIN;
        }
    }
    if (result) {
        FinishRead(doc, loader, options.Format);
        // INT32_MIN means that the reader found no format noted in the safe copy. Otherwise the
        // noted format replaces that of the copy itself, so the document is saved again in its own
        // format.
        if (doc->RestoredCopy && loader.SafeCopyFormat != INT32_MIN) doc->FileFormat = loader.SafeCopyFormat;
        SetUpView(doc, loader);
    }
    loader.DeferredMarkers->Release();
    loader.DeferredMarkers = nullptr;
    // After a good read of a format other than DOC, FinishRead has emptied these lists and only
    // the lists go. After a failed read the paragraphs in them were never handed over and are
    // destroyed here.
    for (TList*& story : loader.StoryPars)
        if (story) {
            story->FreeObjects();
            story->Release();
            story = nullptr;
        }

    if (!result && fromFile) {
        CloseHandle(doc);
        loader.ReleaseTemporaries();
        if (!state.SuppressOpenError)
            AskMessageBox(FormatMessage1("Error opening document \"%s\".", options.FileName), mkError, mbOK);
        // Silences the message for one failure only.
        state.SuppressOpenError = false;
    }
    // A memory source never touches the status bar.
    if (fromFile && !ProgramState().BatchConversionRunning) {
        if (ShowFileProgress) EndProgress(result);
        else ClearStatus();
    }
    ShowFileProgress = savedShowProgress;
    state.Loading = false;
    // Raised last, so that handlers meet a document with its view set up and Loading already
    // cleared.
    if (result && fromFile)
        DocEvents.Opened.Raise(*doc);
    return result;
}

// ---- saving -------------------------------------------------------------------------

namespace {

bool InClipLibrary(const std::u16string& path)
{
    return DocIOHooks.IsInClipLibraryFolder(path);
}

// The file being written and the name it will get. SaveToFile has to dispose of Fd: it either
// becomes the document's handle or is closed.
struct TNewFile {
    std::string Target;
    std::string Temp;
    int Fd = -1;
};

// A new file beside the target, created exclusively; Retry/Cancel while it cannot be made.
bool CreateBesideTarget(TDoc* doc, TNewFile& file)
{
    file.Target = U8(doc->FileName);
    size_t slash = file.Target.rfind('/');
    // The temporary file shares the target's folder because rename replaces a file in one step
    // only within one file system. For "/home/docs/a.rtf" the pattern is
    // "/home/docs/.a.rtf.XXXXXX"; a bare "a.rtf" uses ".", and "/a.rtf" gives an empty folder and
    // so "/.a.rtf.XXXXXX".
    std::string folder = slash == std::string::npos ? std::string(".") : file.Target.substr(0, slash);
    std::string base = slash == std::string::npos ? file.Target : file.Target.substr(slash + 1);
    while (true) {
        // Built anew for each try, because mkstemp writes into the pattern and needs its six X
        // characters back.
        file.Temp = folder + "/." + base + ".XXXXXX";
        file.Fd = doc->FileName.empty() ? -1 : ::mkstemp(file.Temp.data());
        if (file.Fd >= 0) {
            ::fcntl(file.Fd, F_SETFD, FD_CLOEXEC);
            struct stat st {};
            // mkstemp gives access to the owner only, and the rename would carry that over to the
            // document. An existing target passes on its own mode; a new one gets the usual 0666
            // less the umask, so 0644 for a umask of 022. The umask can be read only by setting
            // it, hence the two calls.
            if (::stat(file.Target.c_str(), &st) == 0) ::fchmod(file.Fd, st.st_mode & 07777);
            else ::fchmod(file.Fd, 0666 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());
            return true;
        }
        if (AskFileAccessError(doc->FileName, 0) != mrRetry) return false;
    }
}

}

// Returns 0 when the document was saved and 2 on failure; another value from a writer is passed
// on. The dfSaving flag pushed here has to be popped on both ways out.
uint8_t TDoc::SaveToFile(TDocSavingOptions& options)
{
    TDoc* doc = this;
    SyncDocIOOptions();
    TDocFileState& state = DocFileState(doc);
    TDocSaver saver(doc, options);
    ShowFileProgress = true;
    const bool toFile = options.Destination == 0;
    const bool quiet = ProgramState().BatchConversionRunning || ProgramState().ClipboardCopyRunning;

    doc->PushFlagOn(dfSaving);
    doc->LastAuthor = OptionUserName();

    TNewFile file;
    if (toFile) {
        // Safe copies and saved copies do not count as a revision of the document.
        if (!state.WritingSafeCopy && !(options.Flags & sfSaveCopy)) doc->RevisionTime = Now();
        if (!CreateBesideTarget(doc, file)) {
            doc->PopFlag();
            return 2;
        }
        saver.OutputHandle = file.Fd;
        if (!quiet) ShowSavingStatus(saver);
        saver.BufCount = 0;
        saver.BytesFlushed = 0;
    }
    if (state.OwnViewSettings) DocIOHooks.StoreViewSettings(doc);
    // These passes prepare the saver for the writer and so must run before it. The resources are
    // marked only for formats that carry formatting, not for plain text or web output.
    if (!(options.Flags & sfShapesOnly)) MarkNotesInRange(saver);
    saver.TablesWithStructure = PrepareTables(saver);

    uint8_t result = 2;
    try {
        uint8_t (*writer)(TDocSaver&) = nullptr;
        if (options.Flags & sfSaveAsWeb) {
            writer = DocIOHooks.WriteHtml;
        } else {
            if (options.Format < dfmtText) MarkUsedResources(saver);
            switch (options.Format) {
            case dfmtRtf:
            case dfmtOdt:
            case dfmtCod:
            case dfmtWri: writer = DocIOHooks.WriteRtf; break;
            case dfmtDoc: writer = DocIOHooks.WriteDoc; break;
            case dfmtDocx: writer = DocIOHooks.WriteDocx; break;
            default: writer = WritePlainText; break;
            }
        }
        result = writer ? writer(saver) : 2;
        // The writer may leave its last bytes in the saver's buffer. The flush stays inside the
        // try block so that an exception from it also counts as a failed save.
        if (result == 0 && toFile) FlushOutput(saver);
    } catch (const std::exception&) {
        result = 2;
    }
    if (state.OwnViewSettings) DocIOHooks.RestoreViewSettings(doc);

    if (toFile) {
        // The new file replaces the old one only when it is complete.
        bool ok = result == 0;
        // The data must reach the disk before the rename. Otherwise a power cut could leave the
        // document's name on a file whose content was never stored.
        if (ok && ::fsync(file.Fd) != 0) ok = false;
        if (ok && ::rename(file.Temp.c_str(), file.Target.c_str()) != 0) {
            ok = false;
            AskFileAccessError(doc->FileName, 3);
            saver.FailureReported = true;
        }
        if (ok) {
            // The new name itself survives a power cut.
            const size_t slash = file.Target.rfind('/');
            // A slash at position 0 means the root folder, where the part before the slash would
            // be an empty path.
            const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.Target.substr(0, slash);
            if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
        }
        if (ok) {
            // The old handle belongs to the file that was just replaced. The new descriptor still
            // refers to the renamed file, so it is locked, rewound and kept; a read-only document,
            // or one whose lock is refused, goes on without a handle.
            CloseHandle(doc);
            if (!doc->ReadOnly && ::flock(file.Fd, LOCK_EX | LOCK_NB) == 0) {
                ::lseek(file.Fd, 0, SEEK_SET);
                doc->FileHandle = file.Fd;
            } else {
                ::close(file.Fd);
            }
        } else {
            ::close(file.Fd);
            ::unlink(file.Temp.c_str());
            // The writer succeeded but the sync or the rename did not, and the caller must not
            // take that for a saved document.
            if (result == 0) result = 2;
            // The previous file is untouched; a failure nobody reported yet is reported here.
            if (!saver.FailureReported && !quiet)
                AskMessageBox(FormatMessage1("Error writing file \"%s\".", doc->FileName), mkError, mbOK);
        }
    }

    if (result == 0 && !(options.Flags & sfSaveAsWeb)) {
        // Only a selection was written, so the document keeps its modified state and its saved
        // position.
        if (state.SelectionCopy) {
            DocIOHooks.AddRecentFile(doc->GetDisplayFileName());
            DocIOHooks.InvalidateMainUI();
        } else if (!(options.Flags & sfSaveCopy) ||
                   (doc->IsDaridoZoda && !state.WritingSafeCopy && !state.WritingBackup)) {
            // The file written: for the clipboard bank its display name is always its own file.
            const std::u16string& name = doc->FileName;
            // The clipboard bank under another name than its own file stays as it was.
            const bool bankElsewhere =
                doc->IsDaridoZoda && name != doc->GetDisplayFileName();
            // A file in the clip library does not enter the recent files and leaves the document's
            // format as it was, but the document still counts as saved below.
            if (!InClipLibrary(name)) {
                if (doc->IsDaridoZoda) {
                    if (bankElsewhere) DocIOHooks.AddRecentFile(name);
                } else {
                    state.NewDocument = false;
                    doc->RestoredCopy = false;
                    doc->FileFormat = options.Format;
                    state.FormatConfirmed = true;
                    DocIOHooks.AddRecentFile(name);
                }
                DocIOHooks.InvalidateMainUI();
            }
            if (!bankElsewhere) {
                if (toFile) state.LineEnds = options.LineEnds;
                doc->SetModified(false);
                if (!DocIOOptions.UndoAfterSave) DocIOHooks.ClearUndoPart(doc);
                // Taken after the undo part may have been cleared, so that it matches the history
                // position that is left.
                doc->SavedMarker = doc->HistoryPos;
            }
        }
    }
    if (!quiet && toFile) {
        EndProgress(result == 0);
        if (result == 0 && InClipLibrary(doc->FileName))
            DocIOHooks.ClipLibraryChanged();
    }
    DocIOHooks.InvalidateMainUI();
    doc->PopFlag();
    return result;
}

// ---- formatting loss -------------------------------------------------------------------

bool LosesFormatting(TDoc* doc, const TDocRange* range, TDocFormat format)
{
    // These formats keep the formatting, so there is nothing to look for.
    if (format == dfmtRtf || format == dfmtDoc || format == dfmtDocx || format == dfmtCod) return false;
    TDocRange r;
    if (range) {
        r = *range;
        // The range is widened to whole paragraphs, so formatting beside a partly selected
        // paragraph's text counts too.
        r.Start.Offset = 0;
        r.End.Offset = doc->Par(std::clamp(r.End.Par, 0, doc->ParCount() - 1))->Length;
    } else {
        GetWholeDocRange(doc, r);
    }
    int32_t first = std::max(0, r.Start.Par), last = std::min(r.End.Par, doc->ParCount() - 1);
    TCharFormat common{};
    bool haveCommon = false;
    // Character formatting that is the same throughout is not treated as a loss; only a property
    // that varies within the range is. If a property is 5 for every character, its entry stays
    // false; one character with 7 sets it.
    bool mixed[CharPropCount] = {};
    for (int32_t p = first; p <= last; ++p) {
        TPar* par = doc->Par(p);
        for (int i = 0; i < ParPropCount; ++i)
            if (i != ppWidowControl && GetParAttr(par->Format, i) != GetParAttr(::DefaultParFormat, i)) return true;
        // Each paragraph starts again from the default format, and the codes in its content change
        // it from there.
        TCharFormat cur = ::DefaultCharFormat;
        const uint8_t* d = par->Content.Data();
        const int32_t len = par->Content.Length();
        // Called for each character: the first one sets the format to compare with, and later ones
        // mark the properties in which they differ.
        auto take = [&] {
            if (!haveCommon) {
                common = cur;
                haveCommon = true;
                return;
            }
            for (int i = 0; i < CharPropCount; ++i)
                if (common[i] != cur[i]) mixed[i] = true;
        };
        // Offsets are in bytes: a code takes InlineCodeSize bytes and a character two. The format
        // codes only change cur, so a code that no character follows has no effect on the result.
        for (int32_t o = 0; o + 1 < len;) {
            if (TPar::IsCodeAt(d + o) && o + InlineCodeSize <= len) {
                uint8_t code = TPar::CodeOf(d + o);
                int32_t arg = TPar::ArgOf(d + o);
                if (code < CharPropCount) {
                    cur[code] = arg;
                } else if (code == icSpecial) {
                    // The paragraph mark is the one special character that plain output can keep,
                    // and its own format is compared like that of a letter.
                    if (arg != scParMark) return true;
                    take();
                } else if (code >= icSectionEnd && code <= icMarkEnd) {
                    return true;
                }
                o += InlineCodeSize;
            } else {
                take();
                o += 2;
            }
        }
    }
    // Differences in properties after cpKerning are not counted as a loss.
    for (int i = 0; i <= cpKerning; ++i)
        if (mixed[i]) return true;
    return false;
}

// True means that the save should not go on and another format is to be chosen, both for a format
// that can't be written and for the answer No. Any other answer lets the save proceed.
bool TDoc::ConfirmFormatLoss(const TDocRange* range, int32_t format)
{
    TDoc* doc = this;
    TDocFileState& state = DocFileState(doc);
    if (!IsWritableFormat(format)) {
        AskMessageBox(Format("This version of Scrivora doesn't support saving documents in the \"%s\" format. "
                             "Please choose another format.",
                             {DocFormatName(format)}),
                      mkInformation, mbOK);
        return true;
    }
    if (state.AcceptedFormatLoss || !LosesFormatting(doc, range, format)) return false;
    // Set for the whole document only, so a question about a range does not silence later ones.
    // Once set, further calls skip the search through the text.
    if (!range) state.AcceptedFormatLoss = true;
    std::string text = Format("\"%s\" contains formatting which will be lost as a result of saving as \"%s\".\r\r",
                              {U8(doc->GetDisplayFileName()), DocFormatName(format)});
    text += Format("Press \"Yes\" to save in format \"%s\".\r\rPress \"No\" to select another format.",
                   {DocFormatName(format)});
    return AskOptionalMessage(text, mkWarning, 2) == mrNo;
}
