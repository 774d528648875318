#pragma once
// The "Print" dialog, the per-printer two-sided settings wizard and the
// prompts between the passes of manual two-sided printing.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/BaseForms.h"
#include "services/app/PrintLayout.h"

class TButton;
class TCheckBox;
class TComboBox;
class TDoc;
class TEdit;
class TGroupBox;
class TLabel;
class TRadioButton;
struct TPrintRequest;

class TPrintForm : public TStdDlgForm {
public:
    TPrintForm(TComponent* AOwner, TDoc& doc);
    TDoc& Doc;
    int32_t PageCount = 0, EnvelopePageCount = 0, CurrentPage = 0;
    bool HasPrinters = false;

    TGroupBox* PrinterGrp = nullptr;
    TComboBox* PrinterCmbBx = nullptr;
    TButton* PropertiesBtn = nullptr;
    TLabel* StatusLbl = nullptr;
    TLabel* TypeLbl = nullptr;
    TLabel* WhereLbl = nullptr;
    TLabel* CommentLbl = nullptr;
    TCheckBox* PrintToFileChkBx = nullptr;
    TGroupBox* RangeGrp = nullptr;
    TRadioButton* AllPagesRb = nullptr;
    TRadioButton* CurrentPageRb = nullptr;
    TRadioButton* SelectionRb = nullptr;
    TRadioButton* PagesRb = nullptr;
    TEdit* PagesEdt = nullptr;
    TLabel* PagesHintLbl = nullptr;
    TCheckBox* ReverseChkBx = nullptr;
    TComboBox* SubsetCmbBx = nullptr;
    TCheckBox* TwoSidedChkBx = nullptr;
    TButton* OptionsBtn = nullptr;
    TCheckBox* BookletsChkBx = nullptr;
    TComboBox* BookletSizeCmbBx = nullptr;
    TCheckBox* CutLinesChkBx = nullptr;
    TEdit* CopiesEdt = nullptr;
    TCheckBox* CollateChkBx = nullptr;
    TLabel* PagesPerSheetLbl = nullptr;
    TComboBox* PagesPerSheetCmbBx = nullptr;
    TComboBox* PaperCmbBx = nullptr;

    // What OK stored; valid after OK.
    std::vector<int32_t> Pairs;
    TDuplexCode Code;
    std::vector<std::string> DuplexInfoList;

    void ButtonRowClick(TObject* sender) override;
    std::u16string PrinterName() const;
    // Whether more than one page would print (the collate rule).
    bool SeveralPagesWouldPrint() const;
    void UpdateCollate();
    void BookletsClick();
    void UpdatePagesPerSheetLabel();
    void FillPagesPerSheet(bool booklets);
    void PrinterChanged();
    // The per-sheet item data of the pages-per-sheet list.
    int PagesPerSheetIndex() const;
    bool FetchPrinterDuplexCode();
    bool EditPrinterDuplexCode();

private:
    std::vector<int> FPagesPerSheetData;
    int FSavedPerSheetIndex = 0;
    bool FSavedTwoSided = false;
    bool FCollateSaved = true;
    bool FCollateForced = false;
};

namespace zrv::platform { struct TPrinterInfo; }
// The queue a print dialog opens with: the one last accepted while it is
// still listed, else the default (the list's first).
int PrinterToSelect(const std::vector<zrv::platform::TPrinterInfo>& printers, const std::u16string& last);

// Runs the dialog; true on OK with the request (the file name still
// unasked when "Print to file" is ticked).
bool RunPrintDialog(TDoc& doc, TPrintRequest& request);
// Asked for a PDF file name ("Print to File"); false when cancelled.
bool AskPrintFileName(std::u16string& path);

// The pictures of the wizard and the prompts: a printer with the sheets
// the bits show (1 printed on the front, 2 on the reverse, 4 the printed
// stack back in the tray blank side up, 8 blank side down, 16 blank sheets
// in the tray, 64 a sheet in the output tray, face up with 32), and the
// two bindings (book, tablet).
class TControlCanvas;
void DrawDuplexPicture(TControlCanvas& c, const RECT& r, int bits);
void DrawBindingPicture(TControlCanvas& c, const RECT& r, bool tablet);

// The two-sided wizard on a copy of the code; true and the code on OK.
bool ShowTwoSidePrnOptions(TDuplexCode& code, const std::u16string& printerName);
// Step 0 asks for blank sheets, step 1 for the printed stack; true on OK.
bool ShowTwoSidePrintPrompt(const std::u16string& printerName, int32_t count, int step, const TDuplexCode& code);

