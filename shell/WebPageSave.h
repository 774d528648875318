#pragma once
// "Save as Web Page" (command 230): the web-page save dialog, the "Save As
// Web Page" dialog with the page's title, keywords, author, pictures folder
// and background, and the preview in the browser, around SaveWebPage
// (formats/markup/SaveAsWeb.h). While the page is written the notes are
// numbered continuously and collapsed headings are open; the document ends
// as it was, neither changed nor marked modified.
#include <cstdint>
#include <functional>
#include <string>

#include "dialogs/DlgBase.h"

class TColorPalComboBox;
class TDoc;

class TSaveAsWebForm : public TFormatDlgForm {
public:
    // pagePath: the file chosen in the save dialog; the preview takes its name.
    TSaveAsWebForm(TComponent* AOwner, TDoc& doc, const std::u16string& pagePath);
    ~TSaveAsWebForm() override;

    TEdit* TitleEdt = nullptr;
    TEdit* KeywordsEdt = nullptr;
    TEdit* AuthorEdt = nullptr;
    TCheckBox* SepFldrChkBx = nullptr;
    TGroupBox* BkGrndGrpBx = nullptr;
    TPaintBox* BkPreviewImage = nullptr;
    TColorPalComboBox* BkColorCmbBx = nullptr;
    TEdit* PictEdit = nullptr;
    TButton* BrowseBtn = nullptr;
    TButton* ClearPictBtn = nullptr;
    TButton* PagePreviewBtn = nullptr;

    void SepFldrChkBxClick();
    void BkColorCmbBxChange();
    void BrowseBtnClick();
    void ClearPictBtnClick();
    void PagePreviewBtnClick();
    // A background picture that is set but missing: the message, the focus
    // in the picture edit and false. Otherwise the edits' texts become the
    // document's web information.
    bool ValidateForm();
    // The picture edit, the Clear button and the background preview.
    void RefreshControls();
    // The preview's colour at a point (0x00BBGGRR), for tests.
    uint32_t PreviewPixel(int x, int y) const;
    void ButtonRowClick(TObject* sender) override;

private:
    void DrawPreview();
    TDoc& FDoc;
    std::u16string FPagePath;
    HBITMAP FPreview = nullptr;
};

// The save dialog of the Save Special commands: the document's name with
// the extension offered, which a name typed without one gets too; false on Cancel.
bool AskSpecialSavePath(TDoc& doc, const std::string& title, const std::string& filter, const std::u16string& extension,
                        int8_t kind, std::u16string& path);
// The whole flow for a document; true when a page was written.
bool SaveDocumentAsWeb(TDoc& doc);
// The page without dialogs, prepared as the flow prepares it (notes numbered
// continuously, collapsed headings open, the whole document laid out): the
// result of SaveWebPage.
uint8_t WriteDocumentAsWebPage(TDoc& doc, const std::u16string& path);
// The folder of the last browser preview; empty before the first.
std::u16string WebPreviewFolder();

// Registers the command's routine.
void InstallWebPageSave();
