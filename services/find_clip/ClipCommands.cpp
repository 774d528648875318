#include "services/find_clip/ClipCommands.h"

#include <cstdio>

#include "document/Doc.h"
#include "document/Selection.h"
#include "editing/Editing.h"
#include "editing/Paste.h"
#include "foundation/Folders.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "formats/native/DocIO.h"
#include "foundation/Sounds.h"
#include "foundation/ValEdit.h"
#include "platform/DesktopFiles.h"
#include "platform/Unicode.h"
#include "platform/vcl/ModalResult.h"
#include "services/find_clip/ClipLibrary.h"
#include "services/find_clip/Clipboard.h"

using zrv::platform::Utf16ToUtf8;

TClipCommandServices ClipCommandServices;
bool ClipLibraryCopyRunning = false;

namespace {

constexpr int omDeleteClip = 17;

std::u16string NameOf(const std::u16string& path)
{
    const size_t slash = path.rfind(u'/');
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::u16string FolderOf(const std::u16string& path)
{
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string ExtensionOf(const std::u16string& path)
{
    const size_t slash = path.rfind(u'/');
    const size_t dot = path.rfind(u'.');
    return dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash) ? std::u16string()
                                                                                          : path.substr(dot);
}

bool IsDocumentExtension(const std::u16string& ext)
{
    for (const char16_t* e : {u".rtf", u".doc", u".docx", u".odt", u".cod", u".wri", u".txt"})
        if (LowerForCompare(ext) == e)
            return true;
    return false;
}

void Changed()
{
    MarkClipLibraryChanged();
    ClipCommandServices.LibraryChanged();
}

// The clip in the library's tree, for its folder's meaning.
TClipLibFolder* FolderOfClip(const std::u16string& path)
{
    TClipLibrary* lib = GetClipLibrary();
    if (!lib->Root())
        lib->Rescan();
    return lib->Root() ? lib->Root()->FindFolderByName(FolderOf(path)) : nullptr;
}

} // namespace

bool CurrentClipExists()
{
    const std::u16string clip = CurrentClip();
    return !clip.empty() && FileExists(clip);
}

void InsertClipFile(TDoc& doc, const std::u16string& path, uint8_t flags)
{
    TPasteData data;
    data.Source = psFile;
    data.PasteCommand = pcPaste;
    data.FileName = path;
    data.FileFormat = 7;
    if (flags & ciNoSmartSpacing)
        data.Flags |= pfNoSmartSpacing;
    RunPaste(doc, data);
}

void InsertCurrentClip(TDoc& doc, bool ctrlHeld)
{
    const std::u16string clip = CurrentClip();
    if (clip.empty() || !FileExists(clip))
        return;
    uint8_t flags = ctrlHeld ? ciCtrlHeld : 0;
    if (!IsPictureFileName(clip) && IsSymbolsFolder(FolderOfClip(clip)))
        flags |= ciNoSmartSpacing;
    InsertClipFile(doc, clip, flags);
}

void DeleteCurrentClip()
{
    const std::u16string clip = CurrentClip();
    if (clip.empty())
        return;
    const std::string name = Utf16ToUtf8(NameOf(clip));
    std::string text = OptionalMessages[omDeleteClip].Text;
    text.replace(text.find("%s"), 2, name);
    if (AskOptionalMessage(text, mkConfirmation, omDeleteClip) != mrYes)
        return;
    if (TDoc* open = ClipCommandServices.FindOpenDocument(clip)) {
        ClipCommandServices.ActivateDocument(open);
        if (!ClipCommandServices.CloseDocument(open))
            return;
    }
    // The neighbour becomes current: the next clip, or the previous for the last.
    std::u16string next;
    if (TClipLibFolder* folder = FolderOfClip(clip)) {
        const std::u16string file = clip.substr(FolderOf(clip).size());
        for (size_t i = 0; i < folder->Clips.size(); ++i)
            if (folder->Clips[i].Name == file) {
                if (i + 1 < folder->Clips.size())
                    next = folder->Path + folder->Clips[i + 1].Name;
                else if (i > 0)
                    next = folder->Path + folder->Clips[i - 1].Name;
            }
    }
    zrv::platform::MoveFileToTrash(clip);
    if (FileExists(clip))
        ShowError("Unable to delete clip \"" + name + "\".");
    else
        SetCurrentClip(next);
    Changed();
}

void EditCurrentClip()
{
    const std::u16string clip = CurrentClip();
    if (clip.empty())
        return;
    if (TDoc* open = ClipCommandServices.FindOpenDocument(clip)) {
        ClipCommandServices.ActivateDocument(open);
        return;
    }
    if (IsPictureFileName(clip)) {
        if (ShellOpen(clip) <= 32)
            ShowError("Unable to launch editor for clip \"" + Utf16ToUtf8(NameOf(clip)) + "\".");
        return;
    }
    if (IsDocumentExtension(ExtensionOf(clip)))
        ClipCommandServices.OpenDocument(clip);
    else
        ShellOpen(clip);
}

void RenameCurrentClip()
{
    const std::u16string clip = CurrentClip();
    if (clip.empty())
        return;
    std::u16string name = NameOf(clip);
    if (!EditStringDialog(name, u"Rename Clip") || name.empty() || name == NameOf(clip))
        return;
    TDoc* open = ClipCommandServices.FindOpenDocument(clip);
    if (open && !ClipCommandServices.CloseDocument(open))
        return;
    const std::u16string target = FolderOf(clip) + name + ExtensionOf(clip);
    if (std::rename(Utf16ToUtf8(clip).c_str(), Utf16ToUtf8(target).c_str()) == 0) {
        SetCurrentClip(target);
        if (open)
            ClipCommandServices.OpenDocument(target);
    } else if (FileExists(clip)) {
        ShowError("Unable to rename clip \"" + Utf16ToUtf8(NameOf(clip)) + "\".");
    }
    Changed();
}

void CopyCurrentClipToClipboard()
{
    const std::u16string clip = CurrentClip();
    if (clip.empty() || !FileExists(clip))
        return;
    TDoc* scratch = NewDocWithoutForm();
    scratch->InitNewDocument();
    scratch->IsDaridoZoda = false;
    const bool picture = IsPictureFileName(clip);
    InsertClipFile(*scratch, clip, ciNoSmartSpacing);
    SelectAll(*scratch);
    CreateClipboardManager();
    TClipboardManager* m = GetClipboardManager();
    // A picture or plain text goes without the rich formats.
    const bool plain = m->PlainContentCopy;
    m->PlainContentCopy = picture || LowerForCompare(ExtensionOf(clip)) == u".txt";
    ClipLibraryCopyRunning = true;
    CopyToClipboard(*scratch);
    ClipLibraryCopyRunning = false;
    m->PlainContentCopy = plain;
    ForgetDocFileState(scratch);
    delete scratch;
}
