#pragma once
// The "File Conversion" dialog: the encoding of a plain text file being
// opened, or the encoding and line ends of one being saved, with a preview
// of the text as that encoding reads or keeps it.
#include <string>

#include "dialogs/DlgBase.h"
#include "formats/native/PlainText.h"

class TTextConvForm : public TFormatDlgForm {
public:
    explicit TTextConvForm(const TTextConvParams& params);
    // A choice in the list or the line-end box.
    void ControlChange();
    void UpdatePreview();

    TTextConvParams Params;
    TLabel* MainLbl = nullptr;
    TListBox* LstBx = nullptr;
    TLabel* CRLFLbl = nullptr;
    TComboBox* CRLFCmbBx = nullptr;
    TLabel* PreviewLbl = nullptr;
    TMemo* PreviewMemo = nullptr;
};

// Runs the dialog; on OK the choices are copied back and the answer is true.
bool RunTextConversionDialog(TTextConvParams& params);
