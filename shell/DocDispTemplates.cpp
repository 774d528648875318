/*
 * Keeps the templates folder stocked, loads templates as documents and makes new documents from
 * them. A template is looked for among the open documents, then on disk, and last in the program's
 * resources. NewDocument passes the template's content to the new document as RTF in memory, so
 * the template itself stays unchanged. A template document may belong to the dispatcher's open
 * list, so whoever gets one from OpenTemplateDoc must release it through FreeDocUnlessOpen.
 */
#include "shell/DocDispTemplates.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "document/Doc.h"
#include "document/Undo.h"
#include "formats/native/DocIO.h"
#include "foundation/CommandLine.h"
#include "foundation/CommonDialogs.h"
#include "foundation/Folders.h"
#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "layout/ViewState.h"
#include "platform/Resources.h"
#include "platform/Unicode.h"
#include "shell/DocDisp.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocForm.h"
#include "shell/Main.h"
#include "shell/ShellHooks.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// The length test comes first, so a path shorter than the prefix fails without being cut. Both
// sides are folded, so letter case does not matter.
bool StartsWithNoCase(const std::u16string& s, const std::u16string& prefix)
{
    return s.size() >= prefix.size() && LowerForCompare(s.substr(0, prefix.size())) == LowerForCompare(prefix);
}

// Written beside and renamed over, so a failed write leaves nothing half made.
bool WriteNewFile(const std::u16string& path, const std::string& bytes)
{
    const std::string target = Utf16ToUtf8(path);
    const std::string temp = target + ".part";
    {
        // The block closes the stream before the rename, so the file is complete when it appears
        // under its final name.
        std::ofstream o(temp, std::ios::binary | std::ios::trunc);
        o << bytes;
        if (!o)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec)
        std::filesystem::remove(temp, ec);
    return !ec;
}

bool ReadRtfInto(TDoc* doc, const std::string& rtf)
{
    TDocOpeningOptions options;
    // The options are given a pointer to the text, which must stay alive until Open has returned.
    InitOpeningOptions(options, rtf.data(), int32_t(rtf.size()));
    return doc->Open(options);
}

}

std::u16string GetTemplatesFolder() { return GetProgramFolder(pfUserFolder) + u"Templates/"; }

bool EnsureTemplatesFolder()
{
    const std::u16string f = GetTemplatesFolder();
    return FolderExists(f) || ForceFolders(f);
}

bool IsInTemplatesFolder(const std::u16string& path) { return StartsWithNoCase(path, GetTemplatesFolder()); }

std::u16string TemplateRelativePath(const std::u16string& path)
{
    // The prefix is cut off by length, so the rest keeps its letter case: "Letters/A.rtf" below
    // the folder comes back as "Letters/A.rtf". A path outside the folder is returned whole.
    return IsInTemplatesFolder(path) ? path.substr(GetTemplatesFolder().size()) : path;
}

std::string LoadTemplateResource(const std::string& name)
{
    const auto data = zrv::platform::FindResourceData("DOCTEMPLATE", name);
    std::string rtf(reinterpret_cast<const char*>(data.data()), data.size());
    // Only the first percent sign is the font placeholder; later ones stay in the text.
    const size_t pct = rtf.find('%');
    if (pct != std::string::npos)
        rtf.replace(pct, 1, "Arial");
    return rtf;
}

void EnsureDefaultTemplates()
{
    // The switch is tested first, so with it not even the folder is made.
    if (HasSwitch(swDSS) || !EnsureTemplatesFolder())
        return;
    const std::u16string folder = GetTemplatesFolder();
    const std::pair<const char16_t*, const char*> files[] = {
        {u"Normal.rtf", "NORMAL"}, {u"Plain.rtf", "PLAIN"}, {u"Darido Zoda.rtf", "NORMAL"}};
    for (const auto& [file, resource] : files)
        if (!FileExists(folder + file))
            WriteNewFile(folder + file, LoadTemplateResource(resource));
}

bool IsDefaultTemplatePath(const std::u16string& path)
{
    const std::u16string l = LowerForCompare(path), folder = LowerForCompare(GetTemplatesFolder());
    // The whole path is compared, so a "Normal.rtf" in a subfolder is an ordinary template.
    return l == folder + u"normal.rtf" || l == folder + u"plain.rtf";
}

bool LoadDefaultTemplateResource(const std::u16string& path, TDoc* doc)
{
    // Only the file name decides here, not the folder.
    const std::u16string name = LowerForCompare(FileNameOf(path));
    const char* resource = name == u"normal.rtf" ? "NORMAL" : name == u"plain.rtf" ? "PLAIN" : nullptr;
    if (!resource || !ReadRtfInto(doc, LoadTemplateResource(resource)))
        return false;
    // The document gets the path it would have had if read from disk, so it can be saved as that
    // template later.
    doc->FileName = path;
    return true;
}

std::u16string GetDefaultTemplateName(int32_t format)
{
    const TDefDocTemplates& t = *LiveOptions().Templates;
    switch (format) {
    case dfmtDoc: return t.Templates[tplDOC];
    case dfmtDocx: return t.Templates[tplDOCX];
    case dfmtCod: return t.Templates[tplCOD];
    case dfmtText: return t.Templates[tplTXT];
    // Formats without a case of their own, NoFormat among them, share the RTF template. The name
    // may be empty; OpenTemplateDoc then takes "Normal.rtf".
    default: return t.Templates[tplRTF];
    }
}

TDoc* OpenTemplateDoc(const std::u16string& pathIn, bool* replaced)
{
    // The flags are kept whole and put back on both ways out, so ssLoadingTemplate is set only
    // while this function runs. A new return in between must restore them too.
    const uint16_t saved = ShellStateFlags();
    ShellStateFlagsToChange() |= ssLoadingTemplate;
    std::u16string path = pathIn.empty() ? std::u16string(u"Normal.rtf") : pathIn;
    // A bare file name is looked for in the templates folder; a name with a slash is used as
    // given.
    if (path.find(u'/') == std::u16string::npos)
        path = GetTemplatesFolder() + path;
    if (replaced)
        *replaced = false;
    // An open document is used as it stands, with its unsaved changes, and remains the
    // dispatcher's. This is why callers must not simply delete the result.
    TDoc* doc = FindOpenDoc(path, false);
    if (doc) {
        ShellStateFlagsToChange() = saved;
        return doc;
    }
    if (FileExists(path)) {
        doc = NewDocWithoutForm();
        doc->Template = 1;
        TDocOpeningOptions options;
        options.FileName = path;
        options.Format = dfmtDetect;
        if (!doc->Open(options)) {
            doc->CloseFileHandle();
            delete doc;
            doc = nullptr;
        }
    } else if (!IsDefaultTemplatePath(path)) {
        ShowErrorBoxFmtW("Cannot open file \"%s\".", path);
    }
    // Reached when the file is missing or could not be read. A built-in path keeps its name and
    // loads its own resource with replaced left false; another path turns into "Normal.rtf" and
    // sets replaced.
    if (!doc) {
        doc = NewDocWithoutForm();
        if (!IsDefaultTemplatePath(path)) {
            path = GetTemplatesFolder() + u"Normal.rtf";
            if (replaced)
                *replaced = true;
        }
        LoadDefaultTemplateResource(path, doc);
    }
    ShellStateFlagsToChange() = saved;
    return doc;
}

void FreeDocUnlessOpen(TDoc* doc)
{
    if (!doc)
        return;
    TDocDispatcher* d = GetDocDispatcher();
    // A document in the open list is still owned by the dispatcher and must survive. Null is
    // accepted, so failure paths can call this without a test.
    if (d && std::find(d->OpenDocs.begin(), d->OpenDocs.end(), doc) != d->OpenDocs.end())
        return;
    doc->CloseFileHandle();
    delete doc;
}

bool ChangeDefaultTemplate(const std::u16string& question, void (*change)(const void* arg, TDoc& doc),
                           const void* arg)
{
    const std::u16string name = GetDefaultTemplateName(FormatFromName(LiveOptions().Templates->DefDocFmt));
    // Mirrors the fallback in OpenTemplateDoc, so the question names the template that an empty
    // setting leads to.
    const std::u16string shown = name.empty() ? std::u16string(u"Normal.rtf") : name;
    const std::string text = zrv::platform::Utf16ToUtf8(question) +
                             "\r\rThis change will affect all new documents created from the \"" +
                             zrv::platform::Utf16ToUtf8(shown.substr(shown.find_last_of(u'/') + 1)) +
                             "\" template.";
    if (AskMessageBox(text, mkConfirmation, mbYes | mbNo) != mrYes)
        return false;
    TDoc* tmpl = OpenTemplateDoc(name);
    if (!tmpl)
        return false;
    change(arg, *tmpl);
    TDocDispatcher* d = GetDocDispatcher();
    // Found out before saving: an open template is left for the user to save, while one loaded
    // just for this change has to be written and freed here.
    const bool open = d && std::find(d->OpenDocs.begin(), d->OpenDocs.end(), tmpl) != d->OpenDocs.end();
    if (!open) {
        tmpl->Save();
        FreeDocUnlessOpen(tmpl);
    }
    return true;
}

std::vector<std::u16string> ListTemplates()
{
    std::vector<std::u16string> out;
    const std::u16string folder = GetTemplatesFolder();
    std::error_code ec;
    // If the folder cannot be read, ec is set and the loop does not run, which leaves just the two
    // built-in names. Subfolders are not searched.
    for (const auto& e : std::filesystem::directory_iterator(Utf16ToUtf8(folder), ec)) {
        if (!e.is_regular_file(ec))
            continue;
        const std::u16string name = Utf8ToUtf16(e.path().filename().string());
        const std::u16string ext = LowerForCompare(ExtensionOf(name));
        if (ext == u".rtf" || ext == u".doc" || ext == u".docx" || ext == u".cod" || ext == u".wri" || ext == u".txt")
            out.push_back(folder + name);
    }
    // The built-in templates are listed even when their files are missing, since OpenTemplateDoc
    // can load them anyway. Ignoring case keeps a file called "normal.rtf" from appearing twice.
    for (const char16_t* builtIn : {u"Normal.rtf", u"Plain.rtf"})
        if (std::none_of(out.begin(), out.end(),
                         [&](const std::u16string& p) { return LowerForCompare(p) == LowerForCompare(folder + builtIn); }))
            out.push_back(folder + builtIn);
    std::sort(out.begin(), out.end(),
              [](const std::u16string& a, const std::u16string& b) { return LowerForCompare(a) < LowerForCompare(b); });
    return out;
}

std::vector<std::u16string> ListTemplatesAndOpenDocs()
{
    std::vector<std::u16string> out = ListTemplates();
    // Open documents follow the sorted templates in open order and are not sorted in. The test
    // runs against the growing list, so two with the same path appear once.
    if (TDocDispatcher* d = GetDocDispatcher())
        for (TDoc* doc : d->OpenDocs)
            if (std::none_of(out.begin(), out.end(), [&](const std::u16string& p) {
                    return LowerForCompare(p) == LowerForCompare(doc->FileName);
                }))
                out.push_back(doc->FileName);
    return out;
}

bool TDocDispatcher::NewDocument(const std::u16string& templateName, int32_t format, bool fromTemplate)
{
    // Checked before anything is made, so a refusal leaves nothing to free.
    if (!CheckDocumentLimit())
        return false;
    TDoc* doc = NewDocWithForm();
    doc->ViewKind = format == dfmtText ? LiveOptions().NewDoc->ViewModeTXT : LiveOptions().NewDoc->ViewMode;
    const std::u16string name = fromTemplate ? templateName : GetDefaultTemplateName(format);
    bool replaced = false;
    TDoc* tmpl = OpenTemplateDoc(name, &replaced);
    bool ok = tmpl != nullptr;
    if (ok) {
        TDocSavingOptions save;
        save.Destination = 1;
        save.Format = dfmtRtf;
        GetMainTextRange(tmpl, save.Range);
        // The main text goes through memory as RTF whatever the template's own format. The buffer
        // must outlive doc->Open, which reads from it, and is deleted on success and failure
        // alike.
        TMemory* mem = NewMemory();
        save.Memory = mem;
        ok = tmpl->SaveToFile(save) == 0;
        if (ok) {
            TDocOpeningOptions open;
            InitOpeningOptions(open, mem->Data(), int32_t(mem->Length()));
            ok = doc->Open(open);
        }
        delete mem;
    }
    // Neither document has been handed over yet, so both are released here; the template survives
    // if it is an open document.
    if (!ok) {
        FreeDocUnlessOpen(tmpl);
        FreeUnopenedDoc(doc);
        return false;
    }
    int32_t newFormat = format;
    // From a chosen template the new document takes that file's format if it can be written, else
    // the default format of the settings. An unknown default name gives NoFormat, which the next
    // test turns into RTF.
    if (fromTemplate)
        newFormat = IsWritableFormat(tmpl->FileFormat) ? tmpl->FileFormat
                                                        : FormatFromName(LiveOptions().Templates->DefDocFmt);
    if (!IsWritableFormat(newFormat))
        newFormat = dfmtRtf;
    doc->SaveFormat = newFormat;
    doc->FileFormat = newFormat;
    doc->FileName = doc->MakeUntitledName();
    // Swaps the untitled name's extension for the template's: "Doc1.rtf" made from "Letter.docx"
    // keeps its first 8 - 4 = 4 characters and becomes "Doc1.docx". When "Normal.rtf" stood in for
    // a missing template, the name is left as made.
    if (fromTemplate && !replaced && !tmpl->FileName.empty()) {
        const std::u16string ext = ExtensionOf(tmpl->FileName);
        doc->FileName = doc->FileName.substr(0, doc->FileName.size() - ExtensionOf(doc->FileName).size()) + ext;
    }
    // The template's format and path are read above, so it must not be freed earlier.
    FreeDocUnlessOpen(tmpl);
    doc->InitNewDocument();
    doc->SetFlag(dfNewNeverSaved, true);
    AddAndShow(doc);
    // Cleared after the document is shown, so that filling it from the template cannot be undone
    // and it starts unmodified.
    ClearUndoPart(doc);
    ClearRedoPart(doc);
    doc->SetModified(false);
    ++CreationCounter;
    return true;
}

bool ChooseDocTemplate(std::u16string& name)
{
    const std::u16string folder = GetTemplatesFolder();
    if (!EnsureTemplatesFolder()) {
        ShowErrorBoxFmtW("Error writing file \"%s\".", folder);
        return false;
    }
    // A remembered template that no longer exists is not preselected; the dialog then starts in
    // the templates folder.
    const std::u16string initial = !name.empty() && FileExists(folder + name) ? folder + name : std::u16string();
    for (;;) {
        // Each round makes a fresh dialog with the same starting point. The loop ends only with a
        // file inside the folder or a cancel, and a cancel leaves name as it was.
        TOpenDialog dialog(nullptr);
        dialog.Title = "Choose Document Template";
        dialog.Filter = Utf16ToUtf8(BuildOpenFilter());
        dialog.DialogKind = dkDocuments;
        dialog.Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist;
        if (initial.empty())
            dialog.InitialDir = folder;
        else
            dialog.FileName = initial;
        if (!dialog.Execute())
            return false;
        const std::u16string chosen = dialog.Files.empty() ? dialog.FileName : dialog.Files.front();
        if (IsInTemplatesFolder(chosen)) {
            name = TemplateRelativePath(chosen);
            return true;
        }
        ShowInfoBoxFmtW("Document templates should be stored under this folder (or any of its subfolders):\r\r%s",
                        folder);
    }
}

bool AlwaysShowTemplates()
{
    const TGeneralOptions* g = LiveOptions().General;
    // Without general options the answer is false.
    return g && (g->Flags & (1u << 25));
}
