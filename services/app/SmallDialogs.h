#pragma once
// The small settings dialogs: document properties, proportional font
// scaling, the default formats and templates, the default language, the
// status bar's panels, the factory settings and the writing target.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/DlgBase.h"
#include "foundation/Options.h"

#include "services/app/DocPropsDialog.h"

class TDoc;

class TAboutForm : public TFormatDlgForm {
public:
    explicit TAboutForm(TComponent* AOwner);
    TLabel* InfoLbl = nullptr;
    // The label's text: the program's name and version, the maker, the
    // credits and, in a portable copy, "Portable copy".
    static std::u16string InfoText();
};
void ShowAboutDialog();

class TDocPropertiesForm : public TFormatDlgForm {
public:
    TDocPropertiesForm(TComponent* AOwner, const TDocPropTexts& props);
    // Title, subject, author, manager, company, category, keywords; comments.
    TEdit* Edits[7] = {};
    TMemo* CommentsMemo = nullptr;
    void Store(TDocPropTexts& props) const;
};

class TScaleFontForm : public TFormatDlgForm {
public:
    TScaleFontForm(TComponent* AOwner, int32_t percent);
    TValEdit* ScaleEdt = nullptr;
    int32_t Percent;
    void ButtonRowClick(TObject* sender) override;
};
// True only on OK with a value other than 100; the value is remembered.
bool ShowFontScalingDialog(int32_t& percent);

// The writable formats: their names, codes and template slots.
struct TWritableFormat {
    int32_t Code;
    const char* Setting; // the DefDocFmt text
};
extern const TWritableFormat WritableFormats[5];
std::u16string WritableFormatName(const TWritableFormat& format);

class TDocFmtAssocForm : public TFormatDlgForm {
public:
    TDocFmtAssocForm(TComponent* AOwner, const TDefDocTemplates& templates);
    TDefDocTemplates Templates;
    TListBox* FmtLstBx = nullptr;
    TEdit* TemplateEdt = nullptr;
    TButton* ChangeBtn = nullptr;
    TComboBox* DefaultCmbBx = nullptr;
    void FormatClick();
    void ChangeTemplate();
    void DefaultChange();
};
bool ShowFormatsAndTemplatesDialog(TDefDocTemplates& templates);

class TDefLangForm : public TFormatDlgForm {
public:
    TDefLangForm(TComponent* AOwner, TDoc* doc);
    TDoc* Doc;
    TCheckBox* OnChkBx = nullptr;
    TComboBox* LangCmbBx = nullptr;
    std::vector<int32_t> Ids;
    size_t HistoryLength = 0;
    // The chosen language, 0 when unchecked.
    int32_t Chosen() const;
    void ControlChange();
    void DefaultClick();
    void ButtonRowClick(TObject* sender) override;
};
// Command 12445 on the command-target document.
void ShowDefaultLanguageDialog();

class TCustomizeStatusBarForm : public TFormatDlgForm {
public:
    TCustomizeStatusBarForm(TComponent* AOwner);
    uint32_t PanelsAtOpen = 0;
    TCheckListBox* ChkLstBx = nullptr;
    void ChkLstBxClickCheck();
};
bool ShowStatusBarDialog();

class TFactSettingsForm : public TFormatDlgForm {
public:
    TFactSettingsForm(TComponent* AOwner);
    TButton* LaunchBtn = nullptr;
    TButton* SwitchBtn = nullptr;
    void LaunchClick();
    void SwitchClick();
};
// The dialog's modal result: mrYes switches to factory settings.
int RunFactorySettingsDialog();
// The test copy's argument list.
std::vector<std::u16string> FactoryTestCopyArguments();

class TTargetForm : public TFormatDlgForm {
public:
    TTargetForm(TComponent* AOwner, TDoc* doc);
    TDoc* Doc;
    TCheckBox* OnChkBx = nullptr;
    TValEdit* AmountEdt = nullptr;
    TComboBox* KindCmbBx = nullptr;
    void ControlChange();
    void ButtonRowClick(TObject* sender) override;
};
// The document's current count of a target kind (0 characters without
// spaces, 1 with spaces, 2 words).
int32_t WritingTargetCount(TDoc& doc, int32_t kind);
void ShowWritingTargetDialog();

