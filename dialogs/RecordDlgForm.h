#pragma once
// The base of the format dialogs over one working record (font, paragraph,
// page): "&Default..." makes the record the default template's, "Copy" and
// "Paste" go through the record's own clipboard, and some show a "Preview".
#include "dialogs/DlgBase.h"

class TRecordDlgForm : public TFormatDlgForm {
public:
    using TFormatDlgForm::TFormatDlgForm;

    TGroupBox* PreviewPanel = nullptr;
    TPaintBox* PreviewImg = nullptr;
    TButton* DefBtn = nullptr;
    TButton* CopyBtn = nullptr;
    TButton* PasteBtn = nullptr;

    // Shows the record in every control but the one given.
    virtual void RefreshControls(TObject* except = nullptr) = 0;
    // Copy and Default check the record first; an invalid one stays as it is.
    void CopyClick();
    void PasteClick();
    void DefaultClick();

protected:
    // Made apart, so that a form can put buttons of its own between them.
    void NewDefaultButton();
    void NewCopyPasteButtons();
    // The "Preview" group and its picture, painted by PaintPreview.
    void NewPreview();
    virtual void PaintPreview() {}
    virtual bool ValidateRecord() = 0;
    virtual void CopyRecord() = 0;
    // False when the clipboard holds no record.
    virtual bool PasteRecord() = 0;
    // Asks, and makes the valid record the default template's.
    virtual void MakeDefault() = 0;
};
