// Import Styles, the Style name chooser of the find window, and the
// candidates both the import and the template dialogs offer.
#include <algorithm>
#include <map>
#include <memory>

#include "commands/CommandHooks.h"
#include "commands/FormatBandHooks.h"
#include "commands/StyleDialogs.h"
#include "dialogs/DialogHooks.h"
#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Styles.h"
#include "document/UndoStyleRecords.h"
#include "formats/native/DocIO.h"
#include "commands/HotKeys.h"
#include "foundation/DialogWatch.h"
#include "foundation/Folders.h"
#include "foundation/ListRows.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/Unicode.h"
#include "services/find_clip/Clipboard.h"
#include "services/find_clip/ClippyBank.h"
#include "services/find_clip/FindMatch.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;


namespace {

constexpr char16_t kBankName[] = u"Darido Zoda";

std::u16string ShownName(const TStyle& s) { return s.DisplayName.empty() ? s.Name : s.DisplayName; }

std::u16string FileNameOf(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string StemOf(const std::u16string& path)
{
    const std::u16string name = FileNameOf(path);
    const size_t dot = name.find_last_of(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}


void Inform(const std::u16string& text) { AskMessageBox(Utf16ToUtf8(text), mkInformation, mbOK); }

TDoc* BankDocument()
{
    TClipboardManager* m = GetClipboardManager();
    TClippyBank* bank = m ? m->GetClippyBank() : nullptr;
    return bank ? bank->Doc() : nullptr;
}

} // namespace

// ---- candidates ------------------------------------------------------------------------------------

std::vector<std::u16string> TemplateCandidates(const TDoc* exclude)
{
    std::vector<std::u16string> out = DialogHooks().ListTemplates();
    for (TDoc* doc : CommandHooks().OpenDocuments())
        if (doc && !doc->FileName.empty() &&
            std::none_of(out.begin(), out.end(), [&](const std::u16string& p) { return SamePath(p, doc->FileName); }))
            out.push_back(doc->FileName);
    if (exclude && !exclude->FileName.empty())
        std::erase_if(out, [&](const std::u16string& p) { return SamePath(p, exclude->FileName); });
    return out;
}

std::u16string TemplateCandidateCaption(const std::u16string& path)
{
    const std::u16string folder = DialogHooks().TemplatesFolder();
    if (!folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0)
        return Format(u"Template \"%s\"", {path.substr(folder.size())});
    return FileNameOf(path);
}

TDoc* LoadTemplateCandidate(const std::u16string& path)
{
    if (SameStyleName(StemOf(path), kBankName))
        if (TDoc* bank = BankDocument())
            return bank;
    TDoc* doc = DocIOHooks.OpenTemplate(path);
    // A file that could not be read comes back as an empty stand-in
    // document under another name: its styles are not the file's.
    if (doc && !SamePath(doc->FileName, path)) {
        FreeTemplateCandidate(doc);
        doc = nullptr;
    }
    if (!doc && FileExists(path))
        Inform(Format(u"Cannot open file \"%s\".", {path}));
    return doc;
}

void FreeTemplateCandidate(TDoc* doc)
{
    if (doc && doc != BankDocument())
        DocIOHooks.FreeDocUnlessOpen(doc);
}

// ---- Import Styles ---------------------------------------------------------------------------------

TImportStylesForm::TImportStylesForm(TComponent* AOwner, TDoc* dest, TImportStylesInfo& info)
    : TFormatDlgForm(AOwner, u"Import Styles", 12000), Dest(dest), Info(info)
{
    DocLstBx = new TListBox(this);
    DocLstBx->SetParent(this);
    DocLstBx->OnChange = [this](TObject*) { DocLstBxClick(); };
    StyleLstBx = new TCheckListBox(this);
    StyleLstBx->SetParent(this);
    StyleLstBx->AddSelectAllBox();
    FButtons->CreateButtons();

    TLayoutGrid grid(ScaleByUIFont(8));
    AddLabelledAbove(grid, u"&Documents:", DocLstBx, 0, 0, 1, 1, ScaleByUIFont(210), ScaleByUIFont(200));
    AddLabelledAbove(grid, u"&Styles:", StyleLstBx, 0, 1, 1, 1, ScaleByUIFont(210), ScaleByUIFont(180));
    if (StyleLstBx->SelectAllBox())
        grid.Add(StyleLstBx->SelectAllBox(), 2, 1);
    PlaceContent(grid);

    Paths = TemplateCandidates(dest);
    std::vector<std::u16string> captions;
    for (const std::u16string& p : Paths)
        captions.push_back(TemplateCandidateCaption(p));
    DocLstBx->SetItems(captions);
    int chosen = Paths.empty() ? -1 : 0;
    if (const TGeneralOptions* g = LiveOptions().General)
        for (size_t i = 0; i < Paths.size(); ++i)
            if (SamePath(Paths[i], g->ImportStylesFile))
                chosen = int(i);
    DocLstBx->SetItemIndex(chosen);
    DocLstBxClick();
    SetActiveControl(DocLstBx);
}

TImportStylesForm::~TImportStylesForm()
{
    if (!KeepSource)
        FreeTemplateCandidate(Source);
}

void TImportStylesForm::DocLstBxClick()
{
    const int i = DocLstBx->ItemIndex();
    const std::u16string path = i >= 0 && i < int(Paths.size()) ? Paths[size_t(i)] : std::u16string();
    if (Source && path == SourcePath)
        return;
    FreeTemplateCandidate(Source);
    Source = nullptr;
    SourcePath = path;
    std::vector<std::u16string> names;
    if (!path.empty())
        Source = LoadTemplateCandidate(path);
    if (Source && Source->StyleList)
        for (int k = 0; k < Source->StyleList->Count(); ++k)
            names.push_back(ShownName(*Source->StyleList->Style(k)));
    StyleLstBx->SetItems(names);
    for (int k = 0; k < int(names.size()); ++k)
        StyleLstBx->SetChecked(k, 0);
    StyleLstBx->UpdateSelectAll();
}

void TImportStylesForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    Info.ToImport.Clear();
    for (int k = 0; k < StyleLstBx->Count(); ++k)
        if (StyleLstBx->GetChecked(k) == 1)
            Info.ToImport.Add(k);
    if (!Source || !Source->StyleList || Info.ToImport.Count() == 0) {
        Inform(u"Please select the styles to be imported.");
        ModalResult = mrNone;
        return;
    }
    Info.Source = Source->StyleList;
    if (TGeneralOptions* g = LiveOptions().General)
        g->ImportStylesFile = SourcePath;
}

TDoc* ShowImportStylesDialog(TDoc* dest, TImportStylesInfo& info)
{
    std::unique_ptr<TImportStylesForm> f(new TImportStylesForm(nullptr, dest, info));
    if (ShowDialog(*f) != mrOk)
        return nullptr;
    f->KeepSource = true;
    return f->Source;
}

void CopyForeignStyleLists(TFormatStyleListInfo& listInfo)
{
    TStyleList& list = *listInfo.Styles;
    TDoc* doc = list.Doc;
    // Styles that shared one list share one copy.
    std::map<int32_t, TAutoList*> copies;
    for (int i = 0; doc && doc->Lists && i < list.Count(); ++i) {
        TStyle& s = *list.Style(i);
        const int32_t handle = IsParAttrUndefined(s.ParFormat, ppList) ? 0 : GetParAttr(s.ParFormat, ppList);
        TAutoList* own = handle ? ListOfHandle(handle) : nullptr;
        if (!own || doc->Lists->IndexOf(own) >= 0)
            continue;
        TAutoList*& copy = copies[handle];
        if (!copy) {
            copy = NewAutoList();
            copy->AssignToDoc(*own, *doc);
            doc->Lists->Add(copy);
        }
        SetParAttr(s.ParFormat, ppList, copy->Handle);
    }
}

void DropListsAfter(TDoc* doc, int count)
{
    while (doc && doc->Lists && doc->Lists->Count() > count) {
        TAutoList* added = doc->Lists.At(doc->Lists->Count() - 1);
        doc->Lists->Remove(added);
        delete added;
    }
}

bool ImportStylesIntoList(TFormatStyleListInfo& listInfo, int32_t& selected)
{
    TStyleList& list = *listInfo.Styles;
    TDoc* doc = list.Doc;
    TImportStylesInfo info;
    info.Options = isReplaceSameNamed;
    TDoc* source = ShowImportStylesDialog(doc, info);
    if (!source)
        return false;
    const bool imported = list.ImportStyles(info, &listInfo, true);
    if (imported) {
        selected = info.Imported.Count() > 0 ? int32_t(info.Imported.Int(0)) : selected;
        CopyForeignStyleLists(listInfo);
    }
    FreeTemplateCandidate(source);
    return imported;
}

// ---- Style name ------------------------------------------------------------------------------------

TStyleNameForm::TStyleNameForm(TComponent* AOwner, TDoc* doc, const std::u16string& name)
    : TFormatDlgForm(AOwner, u"Style", 0), Doc(doc)
{
    NameEdt = new TEdit(this);
    NameEdt->SetParent(this);
    NameEdt->OnChange = [this](TObject*) { NameEdtChange(); };
    NameEdt->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { NameEdtKeyDown(key, shift); };
    StyleLstBx = new TListBox(this);
    StyleLstBx->SetParent(this);
    StyleLstBx->OnChange = [this](TObject*) {
        const int i = StyleLstBx->ItemIndex();
        if (i >= 0 && i < StyleLstBx->Count())
            NameEdt->SetText(StyleLstBx->Items()[size_t(i)]);
    };
    StyleLstBx->OnDblClick = [this](TObject*) {
        ModalResult = mrOk;
        ButtonRowClick(FButtons->OkButton);
    };
    DescriptionMemo = new TMemo(this);
    DescriptionMemo->SetParent(this);
    DescriptionMemo->SetReadOnly(true);
    DescriptionMemo->SetColor(clBtnFace);
    FButtons->CreateButtons();

    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelledAbove(grid, u"&Style:", NameEdt, 0, 0, 1, 1, ScaleByUIFont(240));
    grid.Add(StyleLstBx, 2, 0, 1, 1, ScaleByUIFont(240), ScaleByUIFont(140));
    AddLabelledAbove(grid, u"&Description:", DescriptionMemo, 3, 0, 1, 1, ScaleByUIFont(240), ScaleByUIFont(60));
    PlaceContent(grid);

    std::vector<std::u16string> names;
    for (int i = 0; doc && doc->StyleList && i < doc->StyleList->Count(); ++i)
        names.push_back(ShownName(*doc->StyleList->Style(i)));
    std::sort(names.begin(), names.end(),
              [](const std::u16string& a, const std::u16string& b) { return Utf16ToUtf8(a) < Utf16ToUtf8(b); });
    StyleLstBx->SetItems(names);
    NameEdt->SetText(name);
    NameEdtChange();
    SetActiveControl(NameEdt);
}

void TStyleNameForm::NameEdtChange()
{
    const std::u16string name = NameEdt->Text();
    const std::vector<std::u16string>& items = StyleLstBx->Items();
    const auto it = std::find(items.begin(), items.end(), name);
    StyleLstBx->SetItemIndex(it == items.end() ? -1 : int(it - items.begin()));
    const int index = Doc && Doc->StyleList && !name.empty() ? Doc->StyleList->FindByDisplayName(name) : -1;
    if (index < 0) {
        DescriptionMemo->SetText(u"");
        return;
    }
    const TStyle& s = *Doc->StyleList->Style(index);
    DescriptionMemo->SetText(DescribeStyle(s, true));
}

void TStyleNameForm::NameEdtKeyDown(WORD& key, TShiftState shift)
{
    const int n = StyleLstBx->Count();
    if (n == 0)
        return;
    const int page = std::max(1, StyleLstBx->ClientHeight() / std::max(1, StyleLstBx->RowHeight()) - 1);
    int i = StyleLstBx->ItemIndex();
    if (key == VK_HOME || key == VK_END) {
        if (!(shift & ssCtrl))
            return;
        i = key == VK_HOME ? 0 : n - 1;
    } else if (!ListRowAfterKey(key, i, n, page, i)) {
        return;
    }
    StyleLstBx->SetItemIndex(i);
    NameEdt->SetText(StyleLstBx->Items()[size_t(i)]);
    NameEdt->SelectAll();
    key = 0;
}

void TStyleNameForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    const std::u16string name = NameEdt->Text();
    const std::vector<std::u16string>& items = StyleLstBx->Items();
    if (name.empty() || std::find(items.begin(), items.end(), name) != items.end())
        return;
    Inform(Format(u"The \"%s\" style is not present in the active document.\r\rPlease choose a style from the list, or "
                  u"clear the \"Style\" box.",
                  {name}));
    ModalResult = mrNone;
    if (NameEdt->CanFocus())
        NameEdt->SetFocus();
}

bool ShowStyleNameDialog(TDoc* doc, std::u16string& name)
{
    std::unique_ptr<TStyleNameForm> f(new TStyleNameForm(nullptr, doc, name));
    if (ShowDialog(*f) != mrOk)
        return false;
    name = f->NameEdt->Text();
    return true;
}

void InstallStyleImport()
{
    FormatBandHooks().ChooseFindStyle = [](bool replacement) {
        TFindFormat& format = SearchOptions.Format(replacement);
        TDoc* doc = CommandHooks().ActiveDoc();
        std::u16string name = format.Style;
        if (!ShowStyleNameDialog(doc, name))
            return false;
        format.Style = name;
        return true;
    };
}
