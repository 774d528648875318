#include "dialogs/BulletChoosers.h"

#include <algorithm>
#include <memory>

#include "dialogs/ListGallery.h"
#include "dialogs/ListPreview.h"
#include "dialogs/Symbols.h"
#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "editing/Paste.h"
#include "foundation/DialogWatch.h"
#include "foundation/Folders.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Unicode.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/VclGraphics.h"


namespace {

std::u16string InterfaceFace()
{
    return FontRegistry.InterfaceFace.empty() ? std::u16string(u"DejaVu Sans") : FontRegistry.InterfaceFace;
}

} // namespace

void BulletSymbolStart(const TListLevel& level, std::u16string& font, int32_t& code)
{
    font = InterfaceFace();
    if (level.NumberFormat[cpFont] != PropUndefined)
        if (TRegFont* r = RegFontOfHandle(level.NumberFormat[cpFont]))
            font = r->Name;
    code = level.LevelText.empty() ? u' ' : level.LevelText[0];
}

void SetBulletSymbol(TListLevel& level, const std::u16string& font, char16_t code)
{
    level.LevelText = std::u16string(1, code);
    if (TRegFont* r = EnsureFontManager().FindFont(font, DEFAULT_CHARSET))
        level.NumberFormat[cpFont] = r->Handle;
    level.PictureBullet = 0;
}

bool ChooseBulletSymbol(TListLevel& level)
{
    std::u16string font;
    int32_t code = 0;
    BulletSymbolStart(level, font, code);
    code = ShowSymbolPicker(font, code, nullptr, 1);
    if (code <= 0 || code > 0xFFFF)
        return false;
    SetBulletSymbol(level, font, char16_t(code));
    return true;
}

void BulletPictureStart(std::u16string& file, std::u16string& folder)
{
    folder.clear();
    const TGeneralOptions* g = LiveOptions().General;
    file = g ? g->LastBulPic : std::u16string();
    if (!file.empty() && !FileExists(file))
        file.clear();
    if (file.empty())
        if (const TBulletFolder bullets = ListGalleryHooks().BulletFolder(); !bullets.Files.empty())
            folder = bullets.Path;
}

bool SetBulletPictureFile(TListLevel& level, TDoc& doc, const std::u16string& file, uint8_t kind)
{
    if (TGeneralOptions* g = LiveOptions().General)
        g->LastBulPic = file;
    TShape* shape = LoadPictureShape(doc, file, kind, 0);
    if (!shape)
        return false;
    shape->Flags |= shPictureBullet;
    level.PictureBullet = shape->Handle;
    return true;
}

bool ChooseBulletPicture(TListLevel& level, TDoc& doc)
{
    std::u16string file, folder;
    BulletPictureStart(file, folder);
    int filter = BulletPictureFilter;
    if (!ListGalleryHooks().BulletPictureDialog(file, folder, filter) || file.empty())
        return false;
    return SetBulletPictureFile(level, doc, file, uint8_t(std::max(filter - 1, 0)));
}

// ---- Bullet Picture Size ------------------------------------------------------------

TBulPicSizeForm::TBulPicSizeForm(TComponent* AOwner, TAutoList& list, int level, TDoc* doc,
                                 const TGenerateListPreviewOptions* options, uint32_t mode)
    : TFormatDlgForm(AOwner, u"Bullet Picture Size", 15011), FList(list), FLevel(level), FDoc(doc),
      FOptions(options), FMode(mode)
{
    // The text's CR breaks the line; the control breaks at LF.
    VariableRadio = NewRadio(this, u"&Variable size (relative to font size of\ncorresponding paragraph end mark)");
    FixedRadio = NewRadio(this, u"&Fixed size:");
    SizeEdt = NewNumber(this, 0, 2, 2000, 0, u" pt", 1);
    PreviewBox = new TPaintBox(this);
    PreviewBox->SetParent(this);
    PreviewBox->OnPaint = [this](TObject*) { PaintPreview(); };

    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(VariableRadio, 0, 0, 1, 2);
    grid.Add(FixedRadio, 1, 0);
    grid.Add(SizeEdt, 1, 1, 1, 1, ScaleByUIFont(70));
    grid.Add(NewLabel(this, u"Preview:"), 2, 0, 1, 2);
    grid.Add(PreviewBox, 3, 0, 1, 2, ScaleByUIFont(195), ScaleByUIFont(105), false);
    PlaceContent(grid);

    const int32_t size = FList.Levels[FLevel].NumberFormat[cpSize];
    Refreshing = true;
    if (size != PropUndefined) {
        FixedRadio->SetChecked(true);
        SizeEdt->SetValue(std::clamp(size / 2, 2, 2000));
    } else {
        VariableRadio->SetChecked(true);
        int32_t height = 0;
        if (TShape* s = ShapeOfHandle(FList.Levels[FLevel].PictureBullet); s && s->Props)
            height = s->Props->NaturalHeight;
        SizeEdt->SetValue(ProposedSize(height));
    }
    Refreshing = false;
    VariableRadio->OnClick = [this](TObject*) { ControlChange(); };
    FixedRadio->OnClick = [this](TObject*) { ControlChange(); };
    SizeEdt->OnValChange = [this](TObject*) { ControlChange(); };
    ControlChange();
}

int32_t TBulPicSizeForm::ProposedSize(int32_t pictureHeightTwips)
{
    const int32_t pixels = TwipsToPixels(pictureHeightTwips);
    for (int32_t s = 2; s <= 2000; ++s)
        if (std::abs(HalfPointsToFontHeight(PercentOf(2 * s, 85))) >= pixels)
            return s;
    return std::clamp(pictureHeightTwips / 20, 2, 2000);
}

int32_t TBulPicSizeForm::ChosenSize() const
{
    if (!FixedRadio->Checked())
        return PropUndefined;
    return 2 * std::clamp(SizeEdt->ParseText(SizeEdt->Text()), 2, 2000);
}

void TBulPicSizeForm::ControlChange()
{
    if (Refreshing)
        return;
    SizeEdt->SetEnabled(FixedRadio->Checked());
    PreviewBox->Invalidate();
}

void TBulPicSizeForm::PaintPreview()
{
    HDC dc = PreviewBox->Canvas()->Handle();
    const RECT r{0, 0, PreviewBox->Width(), PreviewBox->Height()};
    TListLevel& l = FList.Levels[FLevel];
    const int32_t saved = l.NumberFormat[cpSize];
    l.NumberFormat[cpSize] = FixedRadio->Checked() && SizeEdt->IsValid() ? ChosenSize() : PropUndefined;
    DrawListPreview(&FList, FLevel, FDoc, ColorToRGB(clWindow), nullptr, FOptions, FMode | lpmLabelOnly, 1, r, dc);
    l.NumberFormat[cpSize] = saved;
    HBRUSH frame = CreateSolidBrush(ColorToRGB(clBtnShadow));
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
}

void TBulPicSizeForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk || !FixedRadio->Checked())
        return;
    if (!SizeEdt->Validate())
        ModalResult = mrNone;
}

bool ShowBulletPictureSizeDialog(TAutoList& list, int level, TDoc* doc, const TGenerateListPreviewOptions* options,
                                 uint32_t mode)
{
    std::unique_ptr<TBulPicSizeForm> f(new TBulPicSizeForm(nullptr, list, level, doc, options, mode));
    if (ShowDialog(*f) != mrOk)
        return false;
    list.Levels[level].NumberFormat[cpSize] = f->ChosenSize();
    return true;
}
