#include "services/find_clip/ClipCommands.h"

#include <cstdio>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "document/Selection.h"
#include "editing/Editing.h"
#include "editing/Paste.h"
#include "foundation/Folders.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocSave.h"
#include "formats/native/Encrypt.h"
#include "foundation/CharClasses.h"
#include "foundation/CommonDialogs.h"
#include "foundation/Options.h"
#include "foundation/Sounds.h"
#include "foundation/ValEdit.h"
#include "platform/DesktopFiles.h"
#include "platform/Registry.h"
#include "platform/Unicode.h"
#include "platform/vcl/ModalResult.h"
#include "services/find_clip/ClipLibrary.h"
#include "services/find_clip/ClipServices.h"
#include "services/find_clip/Clipboard.h"
#include "services/find_clip/PictureFiles.h"

using zrv::platform::Utf16ToUtf8;

TClipServices ClipServices;

namespace {

constexpr int omDeleteClip = 17;

std::u16string NameOf(const std::u16string& path)
{
    const size_t slash = path.rfind(u'/');
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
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
    ClipServices.LibraryChanged();
}

// The clip in the library's tree, for its folder's meaning.
TClipLibFolder* FolderOfClip(const std::u16string& path)
{
    TClipLibrary* lib = GetClipLibrary();
    if (!lib->Root())
        lib->Rescan();
    return lib->Root() ? lib->Root()->FindFolderByName(FolderOfPath(path)) : nullptr;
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
    if (TDoc* open = DocServices.FindOpenDocument(clip)) {
        ClipServices.ActivateDocument(open);
        if (!ClipServices.CloseDocument(open))
            return;
    }
    // The neighbour becomes current: the next clip, or the previous for the last.
    std::u16string next;
    if (TClipLibFolder* folder = FolderOfClip(clip)) {
        const std::u16string file = clip.substr(FolderOfPath(clip).size());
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
    if (TDoc* open = DocServices.FindOpenDocument(clip)) {
        ClipServices.ActivateDocument(open);
        return;
    }
    if (IsPictureFileName(clip)) {
        if (ShellOpen(clip) <= 32)
            ShowError("Unable to launch editor for clip \"" + Utf16ToUtf8(NameOf(clip)) + "\".");
        return;
    }
    if (IsDocumentExtension(ExtensionOf(clip)))
        ClipServices.OpenDocument(clip);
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
    TDoc* open = DocServices.FindOpenDocument(clip);
    if (open && !ClipServices.CloseDocument(open))
        return;
    const std::u16string target = FolderOfPath(clip) + name + ExtensionOf(clip);
    if (std::rename(Utf16ToUtf8(clip).c_str(), Utf16ToUtf8(target).c_str()) == 0) {
        SetCurrentClip(target);
        if (open)
            ClipServices.OpenDocument(target);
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
    m->ClipLibraryCopy = true;
    CopyToClipboard(*scratch);
    m->ClipLibraryCopy = false;
    m->PlainContentCopy = plain;
    delete scratch;
}

// ---- Add document selection to Clip Library (5250) -------------------------------------------

namespace {

constexpr char kOutsideLibrary[] = "Clips must be saved to the \"%s\" folder, or any of its subfolders.";
constexpr char kOverwriteOpen[] =
    "You cannot overwrite open documents. A document with same name (\"%s\") is already open from the same folder. "
    "You can either save the present document to a different name, or retain the same name for this second "
    "document by saving it to a different folder.";
constexpr int32_t sndClipAdded = 2060;

std::u16string DocumentExtension(int32_t format)
{
    static const char16_t* const ext[] = {u".rtf", u".doc", u".docx", u".odt", u".cod", u".wri", u".txt"};
    return format >= 0 && format <= dfmtText ? ext[format] : u".rtf";
}

std::u16string WithExtension(const std::u16string& path, const std::u16string& ext)
{
    const std::u16string old = ExtensionOf(path);
    return path.substr(0, path.size() - old.size()) + ext;
}

// The library's subfolder of a path ("" for the library itself), '/' at the end.
std::u16string SubfolderOf(const std::u16string& path)
{
    const std::u16string lib = ClipLibraryFolder();
    const std::u16string folder = FolderOfPath(path);
    return IsInClipLibraryFolder(folder) ? folder.substr(lib.size()) : std::u16string();
}

// The subfolder remembered for a kind of clip, while it exists.
std::u16string KeptSubfolder(const std::u16string& remembered, const std::u16string& fallback)
{
    std::u16string sub = remembered;
    if (!sub.empty() && sub.back() != u'/')
        sub += u'/';
    return !sub.empty() && FolderExists(ClipLibraryFolder() + sub) ? sub : fallback;
}

void Inform(const char* format, const std::u16string& arg, int kind)
{
    AskMessageBox(FormatMessage1(format, arg), kind, mbOK);
}

TClipLibraryOptions* ClipOptions()
{
    TOptionsHolder* o = GetOptionsHolder();
    return o ? &o->ClipLib : nullptr;
}

void ClipAdded(const std::u16string& path, std::u16string TClipLibraryOptions::*remember)
{
    SetCurrentClip(path);
    if (TClipLibraryOptions* o = ClipOptions())
        o->*remember = SubfolderOf(path);
    Changed();
}

void AddPictureClip(const TShape& shape)
{
    const TDocGraphic* picture = shape.Picture;
    const uint8_t kind = picture ? picture->Kind : uint8_t(gkNone);
    const int type = kind == gkJpeg ? ptJpeg : kind == gkSvg ? ptSvg : kind == gkEmf ? ptEmf : ptPng;
    const char16_t* ext = PictureTypeExtension(type);
    const char* filter = kind == gkJpeg  ? "JPEG Files (*.jpg)|*.jpg"
                         : kind == gkSvg ? "SVG Files (*.svg)|*.svg"
                         : kind == gkEmf ? "Enhanced Metafiles (*.emf)|*.emf"
                                         : "PNG Files (*.png)|*.png";
    TClipLibraryOptions* o = ClipOptions();
    const std::u16string lib = ClipLibraryFolder();
    const std::u16string sub = KeptSubfolder(o ? o->AddGraphicClipRecentFolder : std::u16string(), u"Images/");
    TSaveDialog dialog(nullptr);
    dialog.Title = "Add To Clip Library";
    dialog.Filter = filter;
    dialog.Options = ofHideReadOnly | ofOverwritePrompt | ofPathMustExist | ofNoReadOnlyReturn;
    dialog.FileName = UniqueNumberedName(lib + sub + u"Clip %d" + ext);
    while (true) {
        if (!dialog.Execute())
            return;
        if (IsInClipLibraryFolder(dialog.FileName))
            break;
        Inform(kOutsideLibrary, lib, mkInformation);
    }
    const std::u16string path = WithExtension(dialog.FileName, ext);
    if (!SavePictureAs(shape, path, type)) {
        Inform("Error writing file \"%s\".", path, mkError);
        return;
    }
    ClipAdded(path, &TClipLibraryOptions::AddGraphicClipRecentFolder);
}

} // namespace

std::u16string ClipNameFromSelection(TDoc& doc)
{
    const TCompoundFragment& sel = SelectionOf(doc);
    if (sel.Count() == 0)
        return {};
    const TDocRange r = sel.GetRange(0);
    TDocRange sentence;
    GetSentenceRange(doc, r.Start, sentence);
    TDocPos end = r.End;
    if (CompareDocPos(sentence.End, end) < 0)
        end = sentence.End;
    if (end.Par != r.Start.Par)
        SetDocPos(r.Start.Par, std::max(doc.GetParLength(r.Start.Par) - 1, r.Start.Offset), end);
    std::u16string text = GetRangeText(&doc, TDocRange{r.Start, end}, ptControlsAsSpaces);
    while (!text.empty() && (IsWordSeparator(text.back()) || text.back() <= u' '))
        text.pop_back();
    if (text.size() > 50)
        text.resize(50);
    for (char16_t& c : text)
        if (c < u' ' || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos)
            c = u' ';
    const size_t first = text.find_first_not_of(u' '), last = text.find_last_not_of(u' ');
    return first == std::u16string::npos ? std::u16string() : text.substr(first, last - first + 1);
}

std::u16string UniqueNumberedName(const std::u16string& pattern)
{
    const size_t at = pattern.find(u"%d");
    if (at == std::u16string::npos)
        return pattern;
    std::u16string name;
    for (int n = 1; n < 1000000; ++n) {
        name = pattern.substr(0, at) + zrv::platform::Utf8ToUtf16(std::to_string(n)) + pattern.substr(at + 2);
        if (!FileExists(name))
            break;
    }
    return name;
}

void AddSelectionToClipLibrary(TDoc& doc, bool tables)
{
    const std::u16string lib = ClipLibraryFolder();
    ForceFolders(lib + u"Images/");
    ForceFolders(lib + u"Tables/");
    TCompoundFragment& sel = SelectionOf(doc);
    MergeFragmentRanges(doc, sel);
    const bool selected = sel.Count() > 0 && !IsCollapsedFragment(&sel);
    TShape* shape = CopiedShape(doc, selected ? sel.GetRange(0) : TDocRange{}, selected);
    if (shape && (!selected || sel.Count() == 1)) {
        AddPictureClip(*shape);
        return;
    }
    TDocFileState& state = DocFileState(&doc);
    const std::string savedPassword = state.Password;
    TClipLibraryOptions* o = ClipOptions();
    std::u16string sub = tables ? std::u16string(u"Tables/")
                                : KeptSubfolder(o ? o->AddTextClipRecentFolder : std::u16string(), u"");
    TSaveDialogRequest r;
    r.Title = "Add To Clip Library";
    r.Format = SelectionSaveFormat();
    const std::u16string name = ClipNameFromSelection(doc);
    r.FileName = name.empty() ? UniqueNumberedName(lib + sub + u"Clip %d" + DocumentExtension(r.Format))
                              : lib + sub + name + DocumentExtension(r.Format);
    TDocRange bounds{};
    if (sel.Count() > 0)
        sel.GetBounds(bounds);
    while (true) {
        if (!DocIOHooks.RunSaveDialog || !DocIOHooks.RunSaveDialog(&doc, r))
            return;
        if (!IsInClipLibraryFolder(r.FileName)) {
            Inform(kOutsideLibrary, lib, mkInformation);
            continue;
        }
        if (DocServices.FindOpenDocument(r.FileName) && LowerForCompare(r.FileName) != LowerForCompare(doc.FileName)) {
            Inform(kOverwriteOpen, NameOf(r.FileName) + ExtensionOf(r.FileName), mkWarning);
            continue;
        }
        if (!doc.ConfirmFormatLoss(sel.Count() > 0 ? &bounds : nullptr, r.Format))
            break;
        // Another format was asked for: the default one, in the chosen folder.
        r.Format = OptionSaveFormat();
        state.AcceptedFormatLoss = false;
        r.FileName = WithExtension(r.FileName, DocumentExtension(r.Format));
    }
    if (r.Format == dfmtCod) {
        std::u16string password;
        if (!DocIOHooks.AskSavePassword || !DocIOHooks.AskSavePassword(&doc, password)) {
            state.Password = savedPassword;
            return;
        }
        SetDocPassword(&doc, password);
    }
    if (SaveSelectionToFile(&doc, r.FileName, r.Format)) {
        PlayEventSound(sndClipAdded);
        ClipAdded(r.FileName, &TClipLibraryOptions::AddTextClipRecentFolder);
    }
    state.Password = savedPassword;
}
