#include "dialogs/RecordDlgForm.h"

void TRecordDlgForm::CopyClick()
{
    if (!ValidateRecord())
        return;
    CopyRecord();
    RefreshControls();
}

void TRecordDlgForm::PasteClick()
{
    if (PasteRecord())
        RefreshControls();
}

void TRecordDlgForm::DefaultClick()
{
    if (ValidateRecord())
        MakeDefault();
}

void TRecordDlgForm::NewDefaultButton()
{
    DefBtn = NewButton(this, u"&Default...");
    DefBtn->OnClick = [this](TObject*) { DefaultClick(); };
}

void TRecordDlgForm::NewCopyPasteButtons()
{
    CopyBtn = NewButton(this, u"Copy");
    CopyBtn->OnClick = [this](TObject*) { CopyClick(); };
    PasteBtn = NewButton(this, u"Paste");
    PasteBtn->OnClick = [this](TObject*) { PasteClick(); };
}

void TRecordDlgForm::NewPreview()
{
    PreviewPanel = NewGroup(this, u"Preview");
    PreviewImg = new TPaintBox(this);
    PreviewImg->SetParent(PreviewPanel);
    PreviewImg->OnPaint = [this](TObject*) { PaintPreview(); };
}
