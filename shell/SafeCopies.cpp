/*
 * Brings documents back when the program starts and keeps copies of open ones while it runs.
 * InstallSafeCopies hooks in the early scan, which fills a shared list of leftover safe copies;
 * StartupOpen then offers those, reopens the remembered documents and opens files from the command
 * line, in that order. NoteDocsToReload writes the reload list, window placements and active
 * document into the load/save options, from which ReopenReloadList and RestoreWindowPlacements
 * read them back. The safe copy, options and backup routines each do one round per call and rely
 * on being called repeatedly.
 */
#include "services/find_clip/Clipboard.h"
#include "services/find_clip/ClippyBank.h"
#include "shell/SafeCopies.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <set>
#include <cstdlib>
#include <string>

#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocSave.h"
#include "foundation/CommandLine.h"
#include "foundation/EntryPoints.h"
#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "foundation/MsgBox.h"
#include "formats/native/Backup.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "foundation/Sounds.h"
#include "layout/ViewState.h"
#include "platform/App.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"
#include "shell/DocDisp.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocDispTemplates.h"
#include "shell/DocForm.h"
#include "shell/Main.h"
#include "shell/Projects.h"
#include "shell/ShellHooks.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {


void PlaySoundEvent(int32_t event)
{
    PlayEventSound(event);
}

TLoadSaveOptions* LoadSave() { return LiveOptions().LoadSave; }

// Works on the list left by ScanSafeCopies and empties it whatever the answer, so the same copies
// are not offered twice.
void OfferSafeCopies(TDocDispatcher* d)
{
    std::vector<std::u16string>& found = FoundSafeCopies();
    if (found.empty())
        return;
    PlaySoundEvent(2070);
    UpdateMainUINow();
    const std::string text =
        "Scrivora has found Safe Copies (" + std::to_string(found.size()) + "). Restore documents?";
    if (AskOptionalMessage(text, mkConfirmation, 4) == mrYes) {
        bool last = false;
        // The loop walks the shared list itself, so nothing reached from here may rescan while it
        // runs.
        for (const std::u16string& path : found) {
            // One that fails to open is skipped; the others still come back.
            try {
                last = d->OpenDocument(path, dfmtDetect, odSafeCopy);
            } catch (...) {
                last = false;
            }
        }
        // Only the final file's result counts: if the second of three fails and the third opens,
        // the sound still plays.
        if (last)
            PlaySoundEvent(2075);
    } else {
        // Declining deletes the copies from disk, so they cannot be offered at a later start.
        for (const std::u16string& path : found)
            ::unlink(Utf16ToUtf8(path).c_str());
    }
    found.clear();
}

void ReopenReloadList(TDocDispatcher* d)
{
    TLoadSaveOptions* ls = LoadSave();
    if (!ls || !(ls->Flags & lsReload) || ls->DocsToReload.empty())
        return;
    ShellStateFlagsToChange() |= ssReopeningReloadList;
    for (const TReloadEntry& e : ParseDocsToReload(ls->DocsToReload)) {
        // The program flags are saved before each entry and put back afterwards, so a read-only
        // entry does not make the next one read-only too.
        const uint16_t programFlags = ProgramState().StateFlags;
        if (e.ReadOnly) {
            ShellStateFlagsToChange() |= ssNextOpenReadOnly;
            ProgramState().StateFlags |= psReadOnly;
        }
        // An entry that fails to open must not stop the rest of the list or leave the flags set.
        try {
            d->OpenFile(ExpandDocPath(e.Path));
        } catch (...) {
        }
        ProgramState().StateFlags = programFlags;
        ShellStateFlagsToChange() &= uint16_t(~ssNextOpenReadOnly);
    }
    // Placements are matched against open documents, so this has to wait until the whole list has
    // been opened.
    RestoreWindowPlacements();
    // A name that matches no open document is cleared, so StartupOpen does not look for it again.
    if (TDoc* doc = FindOpenDoc(ls->ReloadDocToActivate, true))
        ActivateDocument(*doc);
    else
        ls->ReloadDocToActivate.clear();
    ShellStateFlagsToChange() &= uint16_t(~ssReopeningReloadList);
}

// "left,top,width,height,stored path" entries separated by ';' (a path
// holding ';' is never listed).
struct TPlacement {
    std::u16string Path;
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// Reads "10,20,800,600,name" as left 10, top 20, width 800, height 600 and the path. A malformed
// entry is dropped and parsing goes on after its ';'.
std::vector<TPlacement> ParsePlacements(const std::string& text)
{
    std::vector<TPlacement> out;
    size_t p = 0;
    while (p < text.size()) {
        size_t end = text.find(';', p);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(p, end - p);
        p = end + 1;
        TPlacement pl;
        int* fields[] = {&pl.Left, &pl.Top, &pl.Width, &pl.Height};
        size_t q = 0;
        bool ok = true;
        for (int* f : fields) {
            const size_t comma = item.find(',', q);
            if (comma == std::string::npos) {
                ok = false;
                break;
            }
            char* stop = nullptr;
            const long v = std::strtol(item.c_str() + q, &stop, 10);
            // The number must end exactly at the comma, so "12x," is refused. An empty field reads
            // as 0, which the size check below refuses for width and height.
            if (stop != item.c_str() + comma || v < -100000 || v > 100000) {
                ok = false;
                break;
            }
            *f = int(v);
            q = comma + 1;
        }
        if (!ok || q >= item.size() || pl.Width <= 0 || pl.Height <= 0)
            continue;
        // Everything after the fourth comma is the path, so a path may itself contain commas.
        pl.Path = DecodeStoredPath(Utf8ToUtf16(item.substr(q)));
        out.push_back(std::move(pl));
    }
    return out;
}

}

// One list for the whole program: ScanSafeCopies fills it and OfferSafeCopies consumes it.
std::vector<std::u16string>& FoundSafeCopies()
{
    static std::vector<std::u16string> found;
    return found;
}

// Rebuilds the list from scratch and tells whether it holds anything. The paths are only collected
// here; opening or deleting them is left to the offer.
bool ScanSafeCopies()
{
    std::vector<std::u16string>& found = FoundSafeCopies();
    found.clear();
    std::vector<std::u16string> files;
    const std::u16string folder = GetTempFolder();
    if (FolderExists(folder))
        FindFilesRecursive(folder, u"*.sad", files, false);
    for (const std::u16string& f : files) {
        // Only the folder itself: sub-folders hold other temporary files.
        if (f.rfind(u'/') + 1 != AddTrailingBackslash(folder).size())
            continue;
        // lstat does not follow symbolic links, so a link is passed over like a folder. Files
        // reported as locked are neither offered nor deleted.
        struct stat st {};
        if (::lstat(Utf16ToUtf8(f).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || IsFileLocked(f))
            continue;
        // An empty file has nothing to restore and is removed on the spot.
        if (st.st_size == 0) {
            ::unlink(Utf16ToUtf8(f).c_str());
            continue;
        }
        found.push_back(f);
    }
    // Sorting makes the order of reopening independent of the order in which the file system lists
    // the files.
    std::sort(found.begin(), found.end());
    return !found.empty();
}

// PrintMode 1 opens the listed files and leaves the program running; 2 opens them, prints every
// open document and terminates. With other values the file list is not opened here.
void StartupOpen()
{
    TDocDispatcher* d = GetDocDispatcher();
    if (!d)
        return;
    ShellStateFlagsToChange() |= ssStartupOpening;
    EnsureDefaultTemplates();
    OfferSafeCopies(d);
    ProgramHooks().Trace("templates and safe copies");
    const TCommandLineParse& cl = CommandLineParse();
    // Mode 2 prints everything that is open, so remembered documents must not be opened along with
    // the listed files.
    if (cl.PrintMode != 2)
        ReopenReloadList(d);
    if (cl.PrintMode == 1 || cl.PrintMode == 2) {
        for (const std::u16string& file : cl.FileList) {
            // The first file that fails or exceeds the limit ends the list. With files A, B and C
            // where B fails, C is not tried and A is the one activated at the end.
            if (!CheckDocumentLimit() || !d->OpenFile(ExpandDocPath(file)))
                break;
            if (TLoadSaveOptions* ls = LoadSave())
                ls->ReloadDocToActivate = ExpandDocPath(file);
        }
        if (cl.PrintMode == 2) {
            // Iterates over a copy, since commands run on a document could change the dispatcher's
            // own list.
            for (TDoc* doc : std::vector<TDoc*>(d->OpenDocs)) {
                ActivateDocument(*doc);
                ShellUnitHooks().ExecuteCommand(cmPrintDocument);
            }
            if (Application)
                Application->Terminate();
        }
    }
    // A blank document is created only when nothing else was opened, and not in print-and-quit
    // mode or with the swN switch.
    if (d->OpenDocs.empty() && cl.PrintMode != 2 && !HasSwitch(swN))
        d->NewDocument(std::u16string(), FormatFromName(LiveOptions().Templates->DefDocFmt), false);
    // Activation comes last so that the chosen document ends up in front regardless of the opening
    // order.
    if (TLoadSaveOptions* ls = LoadSave(); ls && !ls->ReloadDocToActivate.empty())
        if (TDoc* doc = FindOpenDoc(ls->ReloadDocToActivate, true))
            ActivateDocument(*doc);
    ShellStateFlagsToChange() &= uint16_t(~ssStartupOpening);
}

// The result says that a round was due, not that every copy was written. The caller keeps lastTick
// between calls.
bool WriteSafeCopiesIfDue(uint32_t& lastTick)
{
    const TLoadSaveOptions* ls = LoadSave();
    if (!ls || ls->AutoSave <= 0)
        return false;
    const uint32_t now = GetTicks();
    // Unsigned subtraction stays right when the tick counter wraps: from 4294967000 to 704 gives
    // 1000. An AutoSave of 10 means 600000 ticks.
    if (now - lastTick < uint32_t(ls->AutoSave) * 60000u)
        return false;
    lastTick = now;
    if (TDocDispatcher* d = GetDocDispatcher())
        for (TDoc* doc : std::vector<TDoc*>(d->OpenDocs))
            doc->WriteSafeCopy();
    // The Darido Zoda is saved to its own file instead.
    if (TClipboardManager* m = GetClipboardManager(); m && m->HasClippyBank())
        SaveClippyBank(m->GetClippyBank());
    return true;
}

void SaveOptionsPeriodically()
{
    TOptionsHolder* o = GetOptionsHolder();
    if (!o || o->SkipSaveOnExit || HasSwitch(swDSS))
        return;
    // A failure here is left to the save at exit, which reports it once.
    o->SaveTo(LiveOptions(), TOptionsHolder::SettingsFileName());
    const TOptionsHooks& h = OptionsHooks();
    // Spelling data is written only when it has changed, unlike the options, which are saved on
    // each call.
    if (h.SpellingDataChanged())
        h.SaveSpellingData();
}

namespace {

// Documents whose automatic backup failed and was reported; reported again
// only after a backup of theirs succeeded.
std::set<int32_t>& FailedBackupsReported()
{
    static std::set<int32_t> serials;
    return serials;
}

}

// The bank holds nothing but its one paragraph mark.
static bool BankIsEmpty(TDoc& doc)
{
    return doc.StorySize[stMain] <= 1 && doc.GetParLength(doc.StoryFirstParagraph(stMain)) <= 1;
}

// Goes through the open documents from last to first and backs up those that are due. The static
// flag turns away a call made while a pass is still under way, so each way out after it is set has
// to clear it.
void RunAutomaticBackups()
{
    static bool running = false;
    const TLoadSaveOptions* ls = LoadSave();
    TDocDispatcher* d = GetDocDispatcher();
    if (running || !ls || !(ls->Flags & lsBackupsOn) || !d)
        return;
    running = true;
    // The setting is an index into a table of minutes, clamped to 0 to 16; a table value of 10
    // gives 600 seconds, the unit of time().
    const int64_t interval = int64_t(BackupIntervalMinutes[std::clamp(ls->BackupMinDiff, 0, 16)]) * 60;
    const std::vector<TDoc*> docs = d->OpenDocs;
    for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
        TDoc* doc = *it;
        TDocFileState& state = DocFileState(doc);
        const int64_t now = ::time(nullptr);
        // Skips a document that is not yet due, is unmodified, or whose history position still
        // equals its backup marker.
        if (now - state.LastBackupTime < interval || !doc->Modified || doc->BackupMarker == doc->HistoryPos ||
            (doc->IsDaridoZoda && BankIsEmpty(*doc)))
            continue;
        if (doc->FileHandle >= 0 && IsWritableFormat(doc->FileFormat))
            BackupDocumentFile(doc, std::u16string(), 0);
        // The document is saved to a temporary file first, so a failed save never reaches the
        // backup call below.
        const std::u16string temp = MakeTempFileNameOfKind(tfkTmp);
        // Set only around the save; the catch makes sure that it is reset after a standard
        // exception too.
        state.WritingBackup = true;
        bool written = false;
        try {
            written = doc->SaveCopyToFile(temp, 0) == srSaved;
        } catch (const std::exception&) {
        }
        state.WritingBackup = false;
        if (!written) {
            ::unlink(Utf16ToUtf8(temp).c_str());
            // Stamping the failure makes this document wait a full interval before the next try.
            // The break then ends the pass, leaving the remaining documents to a later call.
            state.LastBackupTime = now;
            if (FailedBackupsReported().insert(doc->Serial).second)
                ShowErrorBoxFmtW("The automatic backup of \"%s\" could not be written. Scrivora will try again "
                                 "later.",
                                 doc->GetDisplayFileName());
            break;
        }
        FailedBackupsReported().erase(doc->Serial);
        // The interval was already checked above. The unlink that follows removes the temporary
        // file if it is still there, and merely fails if it has been moved away.
        BackupDocumentFile(doc, temp, bfIgnoreInterval | bfMove);
        ::unlink(Utf16ToUtf8(temp).c_str());
    }
    running = false;
}

// Records what the next start needs. Documents never saved, or whose file no longer exists, are
// left out because they could not be reopened by path.
void NoteDocsToReload()
{
    TLoadSaveOptions* ls = LoadSave();
    TDocDispatcher* d = GetDocDispatcher();
    if (!ls || !d)
        return;
    std::vector<TReloadEntry> reload;
    std::string placements;
    for (TDoc* doc : d->OpenDocs) {
        if (doc->IsDaridoZoda || doc->Flag(dfNewNeverSaved) || !FileExists(doc->FileName))
            continue;
        reload.push_back({doc->FileName, doc->ReadOnly != 0});
        TDocForm* f = FormOf(doc);
        const std::u16string stored = EncodeStoredPath(doc->FileName);
        // No positions are noted while windows are side by side. The document itself still goes on
        // the reload list.
        if (f && !(ShellStateFlags() & ssSideBySide) && stored.find(u';') == std::u16string::npos)
            placements += std::to_string(f->Left()) + "," + std::to_string(f->Top()) + "," +
                          std::to_string(f->Width()) + "," + std::to_string(f->Height()) + "," +
                          Utf16ToUtf8(stored) + ";";
    }
    // An open project replaces the list with its own path, but only if at least one document would
    // have been listed.
    ls->DocsToReload = BuildDocsToReload(reload);
    // With a project open, the next start opens the project.
    if (CurrentProject() && !reload.empty())
        ls->DocsToReload = BuildDocsToReload({{CurrentProject()->Path, false}});
    ls->DocWndPlacement = placements;
    TDoc* active = GetActiveDoc();
    ls->ReloadDocToActivate = active && !active->Flag(dfNewNeverSaved) ? active->FileName : std::u16string();
}

void RestoreWindowPlacements()
{
    TLoadSaveOptions* ls = LoadSave();
    TDocDispatcher* d = GetDocDispatcher();
    if (!ls || !d)
        return;
    // Only windows in the normal state are moved; others keep their state and bounds. Entries
    // without an open document have no effect.
    for (const TPlacement& p : ParsePlacements(ls->DocWndPlacement))
        for (TDoc* doc : d->OpenDocs)
            if (SamePath(doc->FileName, p.Path))
                if (TDocForm* f = FormOf(doc); f && f->WindowState() == wsNormal)
                    f->SetBounds(p.Left, p.Top, p.Width, p.Height);
}

void InstallSafeCopies()
{
    ProgramHooks().ShowEarly = [] {
        // The scan runs before the other conditions are tested, because its list is needed later
        // even when one of them would already give true. With the swPT switch there is no scan and
        // so no offer.
        const bool found = !HasSwitch(swPT) && ScanSafeCopies();
        const TLoadSaveOptions* ls = LoadSave();
        return found || (ls && (ls->Flags & lsReload) && !ls->DocsToReload.empty()) ||
               !CommandLineParse().FileList.empty();
    };
    OptionsHooks().DocsToReload = [](std::u16string& docs) {
        docs = LoadSave() ? LoadSave()->DocsToReload : std::u16string();
        return true;
    };
}
