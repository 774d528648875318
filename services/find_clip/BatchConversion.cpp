#include "services/find_clip/BatchConversion.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Numbering.h"
#include "formats/markup/Ebook.h"
#include "formats/native/DocIO.h"
#include "formats/native/OpenCatching.h"
#include "formats/native/DocSave.h"
#include "formats/native/Encrypt.h"
#include "foundation/DialogWatch.h"
#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Shell.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "layout/Paginate.h"
#include "platform/Format.h"
#include "platform/Unicode.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "services/find_clip/PasswordDialogs.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

const TBatchSourceType BatchSourceTypes[BatchTypeCount] = {
    {u"RTF", 1, u"*.rtf"}, {u"DOC", 2, u"*.doc"}, {u"DOCX", 3, u"*.docx"},
    {u"ODT", 4, u"*.odt"}, {u"COD", 5, u"*.cod"}, {u"TXT", 6, u"*.txt"},
};
const char16_t* const BatchTargetNames[BatchTargetCount] = {u"RTF", u"DOC", u"DOCX", u"COD", u"TXT", u"EPUB"};


namespace {

constexpr int kEpubTarget = 5;
constexpr int32_t kTargetFormats[BatchTargetCount] = {dfmtRtf, dfmtDoc, dfmtDocx, dfmtCod, dfmtText, -1};

TBatConvForm* g_form = nullptr;

std::u16string Lower(std::u16string s)
{
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return s;
}

std::u16string WithSlash(const std::u16string& folder)
{
    return folder.empty() || folder.back() == u'/' ? folder : folder + u'/';
}

// The name's extension equals the mask's, whatever the case.
bool MatchesMask(const std::u16string& name, const std::u16string& mask)
{
    const std::u16string ext = mask.substr(1); // "*.rtf" -> ".rtf"
    return name.size() > ext.size() && Lower(name.substr(name.size() - ext.size())) == ext;
}

void Scan(const std::u16string& folder, const std::u16string& mask, bool subfolders, std::vector<std::u16string>& out)
{
    DIR* d = opendir(Utf16ToUtf8(folder).c_str());
    if (!d)
        return;
    std::vector<std::u16string> dirs, files;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::u16string path = folder + Utf8ToUtf16(name);
        struct stat st{};
        if (lstat(Utf16ToUtf8(path).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // Hidden folders are skipped; Linux has no system folders.
            if (name[0] != '.')
                dirs.push_back(path + u'/');
        } else if (S_ISREG(st.st_mode) && MatchesMask(Utf8ToUtf16(name), mask)) {
            files.push_back(path);
        }
    }
    closedir(d);
    if (subfolders) {
        std::sort(dirs.begin(), dirs.end());
        for (const std::u16string& sub : dirs)
            Scan(sub, mask, true, out);
    }
    out.insert(out.end(), files.begin(), files.end());
}

std::u16string FileNameOf(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

void FreeDoc(TDoc* doc)
{
    doc->CloseFileHandle();
    delete doc;
}

// The e-book of a document, with the metadata its properties give.
bool WriteEbook(TDoc& doc, const std::u16string& target)
{
    const TEbookMetadata meta = DefaultEbookMetadata(doc, target);
    PaginateAll(doc);
    if (!ExportEbook(doc, target, meta).Ok)
        return false;
    // The MOBI copy comes from KindleGen when the user has it.
    if (!FindKindleGen().empty())
        CreateMobiWithKindleGen(target);
    return true;
}

std::u16string Counted(int i, int n, const std::u16string& file)
{
    return u"Converting document " + Utf8ToUtf16(std::to_string(i)) + u" of " + Utf8ToUtf16(std::to_string(n)) +
           u" (" + file + u") ...";
}

} // namespace

int32_t BatchTargetFormat(int target) { return target >= 0 && target < BatchTargetCount ? kTargetFormats[target] : -1; }

std::vector<std::u16string> CollectBatchFiles(const std::u16string& folder, const bool ticked[BatchTypeCount],
                                              bool subfolders)
{
    std::vector<std::u16string> out;
    for (int t = 0; t < BatchTypeCount; ++t)
        if (ticked[t])
            Scan(WithSlash(folder), BatchSourceTypes[t].Mask, subfolders, out);
    std::sort(out.begin(), out.end());
    return out;
}

std::u16string BatchTargetPath(const std::u16string& file, const std::u16string& sourceFolder,
                               const std::u16string& targetFolder, int target)
{
    const std::u16string source = WithSlash(sourceFolder);
    std::u16string relative = file.compare(0, source.size(), source) == 0 ? file.substr(source.size()) : FileNameOf(file);
    const size_t slash = relative.find_last_of(u'/');
    const size_t dot = relative.find_last_of(u'.');
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash + 1))
        relative.resize(dot);
    return WithSlash(targetFolder) + relative + u"." + Lower(BatchTargetNames[std::clamp(target, 0, 5)]);
}

bool ConvertBatch(const TBatchRun& run, TBatchStop& stop)
{
    stop = TBatchStop{};
    auto status = [&](const std::u16string& text) {
        if (run.Status)
            run.Status(text);
    };
    const int32_t format = BatchTargetFormat(run.Target);
    std::u16string password;
    bool asked = false;
    const bool wasRunning = ProgramState().BatchConversionRunning;
    ProgramState().BatchConversionRunning = true;
    bool ok = true;
    const int n = int(run.Files.size());
    for (int i = 0; i < n && ok; ++i) {
        const std::u16string& file = run.Files[size_t(i)];
        if (!FileExists(file))
            continue;
        status(Counted(i + 1, n, file));
        TDoc* doc = NewDocWithForm();
        TDocOpeningOptions options;
        options.FileName = file;
        const bool opened = OpenDocCatching(*doc, options);
        if (!opened) {
            FreeDoc(doc);
            stop = {file, "The document could not be opened."};
            ok = false;
            break;
        }
        doc->CloseFileHandle();
        RenumberLists(*doc);
        const std::u16string target = BatchTargetPath(file, run.SourceFolder, run.TargetFolder, run.Target);
        const size_t slash = target.find_last_of(u'/');
        if (slash != std::u16string::npos && !ForceFolders(target.substr(0, slash + 1))) {
            FreeDoc(doc);
            stop = {file, "The folder \"" + Utf16ToUtf8(target.substr(0, slash + 1)) + "\" could not be created."};
            ok = false;
            break;
        }
        bool saved = false;
        try {
            if (run.Target == kEpubTarget) {
                saved = WriteEbook(*doc, target);
            } else {
                if (format == dfmtCod) {
                    // One password for the whole run, asked before the first encrypted file.
                    if (!asked) {
                        asked = true;
                        if (!AskEncryptionPasswordForSaving(password)) {
                            FreeDoc(doc);
                            stop.Cancelled = true;
                            ok = false;
                            break;
                        }
                    }
                    SetDocPassword(doc, password);
                }
                doc->FileFormat = format;
                saved = doc->SaveAs(target, false) == srSaved;
            }
        } catch (...) {
            saved = false;
        }
        FreeDoc(doc);
        if (!saved) {
            stop = {file, "The converted document could not be written to \"" + Utf16ToUtf8(target) + "\"."};
            ok = false;
        }
    }
    std::fill(password.begin(), password.end(), u'\0');
    ProgramState().BatchConversionRunning = wasRunning;
    status(std::u16string());
    DocIOHooks.InvalidateMainUI();
    return ok;
}

// ---------------------------------------------------------------------------
// The dialog.

TBatConvForm::TBatConvForm(TComponent* AOwner) : TStdDlgForm(AOwner)
{
    Position = poMainFormCenter;
    SetCaption(u"Batch Conversion");
    SetHelpTopic(37620);
    SetClientSize(ScaleByUIFont(420), ScaleByUIFont(226));
    const int gap = ScaleByUIFont(8), row = ScaleByUIFont(23), line = ScaleByUIFont(16);
    auto label = [this](const std::u16string& text, int x, int y) {
        auto* l = new TLabel(this);
        l->SetParent(this);
        l->SetCaption(text);
        l->SetBounds(x, y, l->Width(), l->Height());
        l->AdjustBounds();
        return l;
    };
    auto check = [this](const std::u16string& text, int x, int y, int w) {
        auto* c = new TCheckBox(this);
        c->SetParent(this);
        c->SetCaption(text);
        c->SetBounds(x, y, w, ScaleByUIFont(19));
        c->TabStop = true;
        return c;
    };
    auto edit = [this](int x, int y, int w) {
        auto* e = new TEdit(this);
        e->SetParent(this);
        e->SetBounds(x, y, w, ScaleByUIFont(21));
        e->TabStop = true;
        return e;
    };
    auto button = [this](const std::u16string& text, int x, int y, int w, int h) {
        auto* b = new TButton(this);
        b->SetParent(this);
        b->SetCaption(text);
        b->SetBounds(x, y, w, h);
        b->TabStop = true;
        return b;
    };
    int y = gap;
    TypesLbl = label(u"Convert all documents of the following types:", gap, y);
    y += line + ScaleByUIFont(2);
    const int typeW = ScaleByUIFont(62);
    for (int t = 0; t < BatchTypeCount; ++t)
        TypeChkBx[t] = check(BatchSourceTypes[t].Name, gap + t * typeW, y, typeW);
    y += row + ScaleByUIFont(4);
    FromLbl = label(u"from folder:", gap, y + ScaleByUIFont(3));
    const int browseW = ScaleByUIFont(75), editLeft = gap + ScaleByUIFont(64);
    const int editW = ClientWidth() - editLeft - browseW - 2 * gap;
    SourceEdt = edit(editLeft, y, editW);
    SourceBrowseBtn = button(u"Browse...", ClientWidth() - gap - browseW, y - 1, browseW, row);
    y += row + ScaleByUIFont(4);
    SubfoldersChkBx = check(u"include subfolders", editLeft, y, ScaleByUIFont(200));
    y += row + ScaleByUIFont(4);
    ToTheLbl = label(u"to the", gap, y + ScaleByUIFont(3));
    TargetCmbBx = new TComboBox(this);
    TargetCmbBx->Style = csDropDownList;
    TargetCmbBx->SetParent(this);
    TargetCmbBx->SetBounds(editLeft, y, ScaleByUIFont(80), row);
    TargetCmbBx->TabStop = true;
    std::vector<std::u16string> targets(std::begin(BatchTargetNames), std::end(BatchTargetNames));
    TargetCmbBx->SetItems(targets);
    TargetCmbBx->SetItemIndex(0);
    FormatLbl = label(u"format, and put converted files", editLeft + ScaleByUIFont(88), y + ScaleByUIFont(3));
    y += row + ScaleByUIFont(4);
    ToFolderLbl = label(u"to folder:", gap, y + ScaleByUIFont(3));
    TargetEdt = edit(editLeft, y, editW);
    TargetBrowseBtn = button(u"Browse...", ClientWidth() - gap - browseW, y - 1, browseW, row);
    SourceBrowseBtn->OnClick = [this](TObject*) {
        std::u16string folder = SourceEdt->Text();
        if (zrv::platform::SelectDirectory(u"Choose a folder with documents to convert:", folder))
            SourceEdt->SetText(folder);
    };
    TargetBrowseBtn->OnClick = [this](TObject*) {
        std::u16string folder = TargetEdt->Text();
        if (zrv::platform::SelectDirectory(u"Choose a folder to save converted documents to:", folder))
            TargetEdt->SetText(folder);
    };
    FButtons->CreateButtons();
    // The six types, the source folder and its button, the subfolder box,
    // the target list, the target folder and its button, then OK and Cancel.
    int order = 0;
    for (TCheckBox* c : TypeChkBx)
        c->TabOrder = order++;
    for (TWinControl* c : std::initializer_list<TWinControl*>{SourceEdt, SourceBrowseBtn, SubfoldersChkBx, TargetCmbBx,
                                                              TargetEdt, TargetBrowseBtn})
        c->TabOrder = order++;
    if (FButtons->OkButton)
        FButtons->OkButton->TabOrder = order++;
    if (FButtons->CancelButton)
        FButtons->CancelButton->TabOrder = order++;
}

void TBatConvForm::Prepare()
{
    for (TCheckBox* c : TypeChkBx)
        c->SetChecked(false);
    // A folder that is gone gives way to the documents folder.
    const std::u16string fallback = TOptionsHolder::DefaultFolderOfKind(2);
    if (SourceEdt->Text().empty() || !FolderExists(SourceEdt->Text()))
        SourceEdt->SetText(fallback);
    if (TargetEdt->Text().empty() || !FolderExists(TargetEdt->Text()))
        TargetEdt->SetText(fallback);
    const TGeneralOptions* g = LiveOptions().General;
    SubfoldersChkBx->SetChecked(g && (g->FlagsDOff & dofBatchSubfolders));
    const TLoadSaveOptions* l = LiveOptions().LoadSave;
    int target = 0;
    for (int i = 0; l && i < BatchTargetCount; ++i)
        if (Utf8ToUtf16(l->BatConvDestFmt) == BatchTargetNames[i])
            target = i;
    TargetCmbBx->SetItemIndex(target);
    SetActiveControl(TypeChkBx[0]);
}

bool TBatConvForm::CheckAndCollect()
{
    bool ticked[BatchTypeCount];
    bool any = false;
    for (int t = 0; t < BatchTypeCount; ++t)
        any |= ticked[t] = TypeChkBx[t]->Checked();
    if (!any) {
        AskMessageBox("Please choose at least one document type to convert.", mkInformation, mbOK);
        return false;
    }
    Files = CollectBatchFiles(SourceEdt->Text(), ticked, SubfoldersChkBx->Checked());
    if (Files.empty()) {
        AskMessageBox("The specified source folder doesn't contain document files of the requested type.",
                      mkInformation, mbOK);
        return false;
    }
    // A file that would be written over itself would be lost to a failed
    // conversion: such a run is refused before anything is written.
    const int target = std::max(0, TargetCmbBx->ItemIndex());
    for (const std::u16string& f : Files)
        if (SamePath(BatchTargetPath(f, SourceEdt->Text(), TargetEdt->Text(), target), f)) {
            AskMessageBox("\"" + Utf16ToUtf8(f) +
                              "\" would be converted onto itself. Please choose another target folder or format.",
                          mkWarning, mbOK);
            TargetEdt->SetFocus();
            return false;
        }
    return true;
}

void TBatConvForm::ButtonRowClick(TObject* sender)
{
    TStdDlgForm::ButtonRowClick(sender);
    if (ModalResult == mrOk && !CheckAndCollect())
        ModalResult = mrNone;
}

void FreeBatConvForm()
{
    delete g_form;
    g_form = nullptr;
}

void RunBatchConversion(const std::function<void(const std::u16string&)>& status)
{
    if (!g_form)
        g_form = new TBatConvForm(nullptr);
    TBatConvForm& form = *g_form;
    form.Prepare();
    if (ShowDialog(form) != mrOk)
        return;
    if (TGeneralOptions* g = LiveOptions().General)
        g->FlagsDOff = form.SubfoldersChkBx->Checked() ? (g->FlagsDOff | dofBatchSubfolders)
                                                       : (g->FlagsDOff & ~dofBatchSubfolders);
    const int target = std::max(0, form.TargetCmbBx->ItemIndex());
    if (TLoadSaveOptions* l = LiveOptions().LoadSave)
        l->BatConvDestFmt = Utf16ToUtf8(BatchTargetNames[target]);
    TBatchRun run;
    run.Files = form.Files;
    run.SourceFolder = form.SourceEdt->Text();
    run.TargetFolder = form.TargetEdt->Text();
    run.Target = target;
    run.Status = status;
    TBatchStop stop;
    if (!ConvertBatch(run, stop) && !stop.File.empty())
        AskMessageBox("Batch conversion stopped at \"" + Utf16ToUtf8(stop.File) + "\": " + stop.Reason +
                          " The documents converted before it are kept.",
                      mkError, mbOK);
}
