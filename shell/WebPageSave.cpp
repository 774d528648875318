#include "shell/PictureDialogs.h"
#include "foundation/DialogWatch.h"
#include "shell/WebPageSave.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "commands/Command.h"
#include "commands/FileBandHooks.h"
#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "formats/markup/SaveAsWeb.h"
#include "foundation/ColorPal.h"
#include "foundation/Colors.h"
#include "foundation/CommonDialogs.h"
#include "foundation/Folders.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Shell.h"
#include "foundation/Units.h"
#include "layout/Paginate.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/DrawBitmap.h"
#include "platform/Font.h"
#include "platform/SysMetrics.h"
#include "platform/Unicode.h"
#include "platform/vcl/Forms.h"
#include "resources/CommandIds.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocForm.h"
#include "shell/Main.h"

namespace fs = std::filesystem;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;


namespace {

constexpr int kSaveAsWebHelpTopic = 3100;
// The width of a page of 8.5 inches, twips: the preview shows the background at that scale.
constexpr int kPreviewPageTwips = 12240;


TSaveAsWebOptions& Options() { return GetOptionsHolder()->SaveAsWeb; }

bool FileExistsU(const std::u16string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(fs::path(Utf16ToUtf8(path)), ec);
}

bool HasAnchoredShapes(TDoc& doc)
{
    for (int i = 0; doc.Markers && i < doc.Markers->Count(); ++i)
        if (TField* m = doc.Markers.At(i); m && m->Kind == mkShapeAnchor)
            return true;
    return false;
}

// For the page: notes numbered continuously and collapsed headings open,
// the whole document laid out; all put back when the scope ends.
class TWebPageLayoutScope {
public:
    explicit TWebPageLayoutScope(TDoc& doc) : Doc(doc)
    {
        if (doc.StorySize[stFootnotes] > 0 || doc.StorySize[stEndnotes] > 0)
            for (int i = 0; doc.Sections && i < doc.Sections->Count(); ++i) {
                TSection* s = doc.Sections.At(i);
                Restarts.push_back({s->Footnotes.Restart, s->Endnotes.Restart});
                s->Footnotes.Restart = 0;
                s->Endnotes.Restart = 0;
            }
        const int32_t last = doc.StoryLastParagraph(stMain);
        for (int32_t p = doc.StoryFirstParagraph(stMain); p <= last; ++p) {
            TParFormat& f = doc.Par(p)->Format;
            if (!IsParAttrUndefined(f, ppCollapsed) && GetParAttr(f, ppCollapsed) > 0) {
                Collapsed.push_back(p);
                SetParAttr(f, ppCollapsed, 0);
            }
        }
        Changed = !Restarts.empty() || !Collapsed.empty();
        if (!Collapsed.empty())
            doc.SetFlag(dfOutlineChanged, true);
        if (Changed)
            Paginate(doc, 0, 0x7FFFFFFF);
        PaginateAll(doc);
        if (HasAnchoredShapes(doc))
            Paginate(doc, 0, 0x7FFFFFFF);
    }
    ~TWebPageLayoutScope()
    {
        if (!Changed)
            return;
        for (size_t i = 0; i < Restarts.size() && Doc.Sections && int(i) < Doc.Sections->Count(); ++i) {
            TSection* s = Doc.Sections.At(int(i));
            s->Footnotes.Restart = Restarts[i].first;
            s->Endnotes.Restart = Restarts[i].second;
        }
        for (int32_t p : Collapsed)
            if (p < Doc.ParCount())
                SetParAttr(Doc.Par(p)->Format, ppCollapsed, 1);
        if (!Collapsed.empty())
            Doc.SetFlag(dfOutlineChanged, true);
        Paginate(Doc, 0, 0x7FFFFFFF);
        if (TDocForm* f = FormOf(&Doc))
            f->RepaintView();
    }
    TWebPageLayoutScope(const TWebPageLayoutScope&) = delete;
    TWebPageLayoutScope& operator=(const TWebPageLayoutScope&) = delete;

private:
    TDoc& Doc;
    std::vector<std::pair<uint8_t, uint8_t>> Restarts;
    std::vector<int32_t> Collapsed;
    bool Changed = false;
};

} // namespace

bool AskSpecialSavePath(TDoc& doc, const std::string& title, const std::string& filter, const std::u16string& extension,
                        int8_t kind, std::u16string& path)
{
    std::u16string name = FileNameOf(doc.FileName.empty() ? doc.GetDisplayFileName() : doc.FileName);
    if (const size_t dot = name.find_last_of(u'.'); dot != std::u16string::npos && dot > 0)
        name.resize(dot);
    TSaveDialog dialog(GetMainForm());
    dialog.Title = title;
    dialog.Filter = filter;
    dialog.FileName = name + extension;
    dialog.DialogKind = kind;
    dialog.Options = ofHideReadOnly | ofOverwritePrompt | ofPathMustExist;
    if (!dialog.Execute())
        return false;
    path = dialog.FileName;
    if (FileNameOf(path).find(u'.') == std::u16string::npos)
        path += extension;
    return true;
}

// ---- the dialog -------------------------------------------------------------------

TSaveAsWebForm::TSaveAsWebForm(TComponent* AOwner, TDoc& doc, const std::u16string& pagePath)
    : TFormatDlgForm(AOwner, u"Save As Web Page", kSaveAsWebHelpTopic), FDoc(doc), FPagePath(pagePath)
{
    // A document without web information offers its properties, and a title
    // from its first sentence.
    TWebPageInfo info = doc.WebInfo;
    if (info.Title.empty()) {
        const TDocProps& props = DocPropsOf(doc);
        info.Title = props.Title;
        info.Keywords = props.Keywords;
        info.Author = doc.Author.empty() ? props.Author : doc.Author;
        if (info.Title.empty())
            info.Title = doc.ProposeFileName(std::u16string(), true);
    }
    auto edit = [this](const std::u16string& text) {
        auto* e = new TEdit(this);
        e->SetParent(this);
        e->SetText(text);
        return e;
    };
    TitleEdt = edit(info.Title);
    KeywordsEdt = edit(info.Keywords);
    AuthorEdt = edit(info.Author);
    SepFldrChkBx = NewCheck(this, u"Store pictures in a &separate folder", 0, false);
    SepFldrChkBx->SetChecked(Options().SepFldr);
    SepFldrChkBx->OnClick = [this](TObject*) { SepFldrChkBxClick(); };

    BkGrndGrpBx = NewGroup(this, u"Background");
    BkPreviewImage = new TPaintBox(this);
    BkPreviewImage->SetParent(BkGrndGrpBx);
    BkPreviewImage->OnPaint = [this](TObject*) {
        if (!FPreview)
            return;
        zrv::platform::DrawBitmap(BkPreviewImage->Canvas()->Handle(), 0, 0, BkPreviewImage->Width(),
                                  BkPreviewImage->Height(), FPreview);
    };
    BkColorCmbBx = new TColorPalComboBox(this);
    BkColorCmbBx->SetParent(BkGrndGrpBx);
    BkColorCmbBx->SetSpecial(0, ColorAutomatic, u"(None)", clWindow);
    BkColorCmbBx->SetColor32(int32_t(Options().BkClr) == ColorNone ? ColorAutomatic : int32_t(Options().BkClr));
    BkColorCmbBx->OnChange = [this](TObject*) { BkColorCmbBxChange(); };
    PictEdit = edit(std::u16string());
    PictEdit->SetParent(BkGrndGrpBx);
    PictEdit->SetReadOnly(true);
    BrowseBtn = NewButton(BkGrndGrpBx, u"&Browse...");
    BrowseBtn->OnClick = [this](TObject*) { BrowseBtnClick(); };
    ClearPictBtn = NewButton(BkGrndGrpBx, u"Cl&ear");
    ClearPictBtn->OnClick = [this](TObject*) { ClearPictBtnClick(); };
    PagePreviewBtn = NewButton(this, u"Preview in Bro&wser...");
    PagePreviewBtn->SetWidth(ScaleByUIFont(130));
    PagePreviewBtn->OnClick = [this](TObject*) { PagePreviewBtnClick(); };

    // The background group: preview at the left, colour and picture beside it.
    const int previewSide = ScaleByUIFont(110);
    TLayoutGrid inner(ScaleByUIFont(6), ScaleByUIFont(8));
    inner.Add(NewLabel(BkGrndGrpBx, u"Preview:"), 0, 0);
    inner.Add(BkPreviewImage, 1, 0, 4, 1, previewSide, previewSide, false);
    inner.Add(NewLabel(BkGrndGrpBx, u"&Color:", BkColorCmbBx), 0, 1, 1, 2);
    inner.Add(BkColorCmbBx, 1, 1, 1, 2, ScaleByUIFont(150));
    inner.Add(NewLabel(BkGrndGrpBx, u"&Picture:", PictEdit), 2, 1, 1, 2);
    inner.Add(PictEdit, 3, 1, 1, 2, ScaleByUIFont(200));
    inner.Add(BrowseBtn, 4, 1, 1, 1, 0, 0, false);
    inner.Add(ClearPictBtn, 4, 2, 1, 1, 0, 0, false);
    const SIZE s = inner.SizeHint();
    const int top = ScaleByUIFont(10);
    BkGrndGrpBx->SetBounds(0, 0, s.cx, s.cy + top);
    inner.Apply(RECT{0, top, s.cx, s.cy + top});

    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(NewLabel(this, u"&Title:", TitleEdt), 0, 0);
    grid.Add(TitleEdt, 0, 1, 1, 1, ScaleByUIFont(300));
    grid.Add(NewLabel(this, u"&Keywords:", KeywordsEdt), 1, 0);
    grid.Add(KeywordsEdt, 1, 1);
    grid.Add(NewLabel(this, u"&Author:", AuthorEdt), 2, 0);
    grid.Add(AuthorEdt, 2, 1);
    grid.Add(SepFldrChkBx, 3, 0, 1, 2);
    grid.Add(BkGrndGrpBx, 4, 0, 1, 2, BkGrndGrpBx->Width(), BkGrndGrpBx->Height());
    PlaceContent(grid, {PagePreviewBtn});
    Buttons()->OkButton->SetCaption(u"Save");
    RefreshControls();
    SetActiveControl(TitleEdt);
}

TSaveAsWebForm::~TSaveAsWebForm()
{
    if (FPreview)
        DeleteObject(FPreview);
}

void TSaveAsWebForm::SepFldrChkBxClick() { Options().SepFldr = SepFldrChkBx->Checked(); }

void TSaveAsWebForm::BkColorCmbBxChange()
{
    const int32_t c = BkColorCmbBx->Color32();
    Options().BkClr = COLORREF(c == ColorAutomatic || c == ColorNone ? ColorNone : c);
    RefreshControls();
}

void TSaveAsWebForm::BrowseBtnClick()
{
    std::u16string file = Options().BkImg;
    if (!ChoosePictureFile(file, std::u16string()))
        return;
    Options().BkImg = file;
    RefreshControls();
}

void TSaveAsWebForm::ClearPictBtnClick()
{
    Options().BkImg.clear();
    RefreshControls();
}

bool TSaveAsWebForm::ValidateForm()
{
    const std::u16string& picture = Options().BkImg;
    if (!picture.empty() && !FileExistsU(picture)) {
        ShowErrorBoxFmtW("Cannot open file \"%s\".", picture);
        if (PictEdit->CanFocus())
            PictEdit->SetFocus();
        SetActiveControl(PictEdit);
        return false;
    }
    FDoc.WebInfo = {TitleEdt->Text(), KeywordsEdt->Text(), AuthorEdt->Text()};
    return true;
}

void TSaveAsWebForm::PagePreviewBtnClick()
{
    if (!ValidateForm())
        return;
    // The main window keeps the folder of the last preview, which the next one removes.
    TMainForm* main = GetMainForm2();
    if (main && !main->LastWebPreviewFolder.empty()) {
        std::error_code ec;
        fs::remove_all(fs::path(Utf16ToUtf8(main->LastWebPreviewFolder)), ec);
        main->LastWebPreviewFolder.clear();
    }
    const std::u16string folder = CreateTempSubfolder();
    if (folder.empty())
        return;
    if (main)
        main->LastWebPreviewFolder = folder;
    const std::u16string page = folder + FileNameOf(FPagePath);
    if (SaveWebPage(FDoc, page) != 0)
        return;
    if (ShellOpen(page) <= 32)
        ShowErrorBoxFmtW("Unable to open \"%s\".", page);
}

void TSaveAsWebForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult == mrOk && !ValidateForm())
        ModalResult = mrNone;
}

void TSaveAsWebForm::RefreshControls()
{
    const std::u16string& picture = Options().BkImg;
    PictEdit->SetText(picture.empty() ? u"(None)" : picture);
    ClearPictBtn->SetEnabled(!picture.empty());
    DrawPreview();
    BkPreviewImage->Invalidate();
}

void TSaveAsWebForm::DrawPreview()
{
    const int w = std::max(1, BkPreviewImage->Width()), h = std::max(1, BkPreviewImage->Height());
    HDC dc = CreateCompatibleDC(nullptr);
    if (!FPreview)
        FPreview = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldBitmap = SelectObject(dc, FPreview);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF background = int32_t(Options().BkClr) == ColorNone ? window : (Options().BkClr & 0xFFFFFF);
    RECT all{0, 0, w, h};
    FillRectColor(dc, all, background);

    // The picture tiled at the scale of a page the preview's width.
    bool picture = false;
    if (FileExistsU(Options().BkImg)) {
        const std::string bytes = [&] {
            std::ifstream in(fs::path(Utf16ToUtf8(Options().BkImg)), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        if (HBITMAP tile = bytes.empty() ? nullptr : zrv::platform::LoadBitmapFromImageData(bytes.data(), bytes.size())) {
            BITMAP bm{};
            GetObjectW(tile, sizeof bm, &bm);
            const double pagePixels = double(kPreviewPageTwips) * zrv::platform::ScreenDpi() / 1440.0;
            const double scale = w / pagePixels;
            const int tw = std::max(2, int(bm.bmWidth * scale)), th = std::max(2, int(bm.bmHeight * scale));
            HDC src = CreateCompatibleDC(nullptr);
            HGDIOBJ oldTile = SelectObject(src, tile);
            SetStretchBltMode(dc, HALFTONE);
            for (int y = 0; y < h; y += th)
                for (int x = 0; x < w; x += tw)
                    StretchBlt(dc, x, y, tw, th, src, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
            SelectObject(src, oldTile);
            DeleteDC(src);
            DeleteObject(tile);
            picture = true;
        }
    }

    const COLORREF text = picture ? GetSysColor(COLOR_WINDOWTEXT)
                                  : EnsureContrastingColor(GetSysColor(COLOR_WINDOWTEXT), background);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
    const std::u16string word = u"Preview";
    SIZE extent{};
    GetTextExtentPoint32W(dc, word.c_str(), int(word.size()), &extent);
    for (int line = 0; line < 6; ++line) {
        const int x = (w - extent.cx) / 2 + (line % 2 ? 5 : 0);
        TextOutW(dc, x, 5 + line * extent.cy, word.c_str(), int(word.size()));
    }
    SelectObject(dc, oldFont);
    HBRUSH frame = CreateSolidBrush(text);
    FrameRect(dc, &all, frame);
    DeleteObject(frame);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
}

uint32_t TSaveAsWebForm::PreviewPixel(int x, int y) const
{
    if (!FPreview)
        return 0;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FPreview);
    const COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

// ---- the flow ----------------------------------------------------------------------

bool SaveDocumentAsWeb(TDoc& doc)
{
    TWebPageLayoutScope layout(doc);
    std::u16string path;
    if (!AskSpecialSavePath(doc, "Save Document As Web Page...", "Web Page (*.htm; *.html)|*.htm;*.html", u".htm",
                            dkWebPages, path))
        return false;
    const TSaveAsWebOptions savedOptions = Options();
    const TWebPageInfo savedInfo = doc.WebInfo;
    int result = mrCancel;
    {
        std::unique_ptr<TSaveAsWebForm> form(new TSaveAsWebForm(GetMainForm(), doc, path));
        result = ShowDialog(*form);
    }
    if (result != mrOk) {
        Options() = savedOptions;
        doc.WebInfo = savedInfo;
        return false;
    }
    return SaveWebPage(doc, path) == 0;
}

uint8_t WriteDocumentAsWebPage(TDoc& doc, const std::u16string& path)
{
    TWebPageLayoutScope layout(doc);
    return SaveWebPage(doc, path);
}

std::u16string WebPreviewFolder()
{
    const TMainForm* main = GetMainForm2();
    return main ? main->LastWebPreviewFolder : std::u16string();
}

void InstallWebPageSave()
{
    RegisterCommandRoutine(cmSaveAsWebPage, [](int32_t) {
        if (TDoc* doc = GetCommandTargetDoc())
            SaveDocumentAsWeb(*doc);
    });
}
