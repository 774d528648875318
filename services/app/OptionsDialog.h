#pragma once
// "Options": the program's settings in eight categories, edited on a working
// copy of the option records. OK copies them back and applies them; Cancel
// undoes what took effect at once (colours, text rendering). A new user
// folder or interface size takes effect after a restart the dialog offers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/DlgBase.h"
#include "foundation/ColorModes.h"
#include "foundation/Options.h"

class TColorPalComboBox;
class TDoc;
class TPanel;

// Categories, in the list's order.
enum : int {
    ocGeneral = 0, ocView, ocEdit, ocLoadSave, ocColors, ocSpellcheck, ocTextLayout, ocAccessibility, ocCount
};

// The option words whose bits the check boxes edit.
enum TOptionWord : uint8_t { owGeneral, owDOn, owDOff, owView, owEdit, owLoadSave, owSpell, owFullScreen, owClipFmts };

// One check box of the tables: its category, word, bit and whether the box
// shows the bit inverted.
struct TOptionFlag {
    uint8_t Page;
    TOptionWord Word;
    uint8_t Bit;
    bool Inverted;
    const char16_t* Caption;
};
const std::vector<TOptionFlag>& OptionFlagTable();

// Reads and writes a word of an option set.
uint32_t GetOptionWord(const TGlobalDynamicOptions& set, TOptionWord word);
void SetOptionWord(TGlobalDynamicOptions& set, TOptionWord word, uint32_t value);

class TOptionsEditorForm : public TFormatDlgForm {
public:
    TOptionsEditorForm(TComponent* AOwner, int category);
    ~TOptionsEditorForm() override;

    TGlobalDynamicOptions Work;
    int Category = 0;
    // What the dialog started with, for the restart question.
    std::u16string UserFolderAtOpen, PendingUserFolder;
    int GuiZoomAtOpen = 100, GuiZoom = 100;
    int32_t RenderAtOpen = 0;
    std::string FavFonts;
    bool FavFontsChanged = false, ColorsChanged = false, RestartRequested = false;

    TListBox* CatLstBx = nullptr;
    TPanel* Pages[ocCount] = {};
    std::vector<std::pair<const TOptionFlag*, TCheckBox*>> FlagBoxes;
    TValEdit* HistEdt = nullptr;
    TEdit* UserNameEdt = nullptr;
    TComboBox* MeasureCmbBx = nullptr;
    TEdit* UserFolderEdt = nullptr;
    TButton* BrowseBtn = nullptr;
    TButton* LoadBtn = nullptr;
    TComboBox* FldShadingCmbBx = nullptr;
    TComboBox* ViewKindCmbBx = nullptr;
    TComboBox* ViewModeCmbBx = nullptr;
    TComboBox* ColHCmbBx = nullptr;
    TValEdit* BellEdt = nullptr;
    TColorPalComboBox* HLinkColCmbBx = nullptr;
    TCheckBox* SafeguardChkBx = nullptr;
    TValEdit* SafeguardEdt = nullptr;
    TComboBox* DefaultsForCmbBx = nullptr;
    TComboBox* ModeCmbBx = nullptr;
    TCheckBox* AutoModeChkBx = nullptr;
    TComboBox* PresetCmbBx = nullptr;
    TListBox* ColItemLstBx = nullptr;
    TColorPalComboBox* DocColCmbBx = nullptr;
    TColorPalComboBox* GuiColCmbBx = nullptr;
    TButton* RestoreColBtn = nullptr;
    TComboBox* RenderCmbBx = nullptr;
    TComboBox* AccelCmbBx = nullptr;
    TComboBox* GuiSizeCmbBx = nullptr;

    TCheckBox* FlagBox(TOptionWord word, uint8_t bit) const;
    void SelectCategory(int category);
    void RefreshControls();
    void ControlChange(TObject* sender);
    void ButtonRowClick(TObject* sender) override;
    // OK: the working set goes live and is applied.
    void ApplyOk();
    // Cancel: what took effect at once is put back.
    void RestoreOnCancel();
    // The user-files folder picker's choice (tests call it directly).
    void ChooseUserFolder(const std::u16string& folder);
    // Preset index (0..16), a document colour, the GUI colour, restore.
    void ApplyPreset(int index);
    // The default templates changed through "Defaults for": saved on OK,
    // undone on Cancel; those the dialog opened are freed.
    void FinishTemplates(bool ok);

private:
    void Build();
    void BuildPages();
    void ColItemLstBxDrawItem(int index, HDC dc, const RECT& rect, UINT state);
    void ButtonClick(TObject* sender);
    void DefaultsForClick(int32_t command);
    void SaveToFile();
    void LoadFromFile();
    std::vector<std::u16string> FPresetNames;
    std::vector<std::unique_ptr<TColorScheme>> FPresets;
    std::vector<TButton*> FButtonsOfRow;
    struct TTemplateSlot {
        TDoc* Doc;
        bool OpenedHere;
    };
    std::vector<TTemplateSlot> FTemplates;
    uint8_t FColorModeAtOpen[2] = {0, 0};
};

// Opens "Options" on a category (0..7); true on OK.
bool ShowOptionsDialog(int category);
// After the dialog: asks for the restart a new user folder or interface size
// needs, stores them (records 7 and 8) and restarts; false when declined.
bool ConfirmOptionsRestart(const std::u16string& userFolder, int guiZoom, bool loadedSettings);
// A folder that may hold the user's files or the backups: not a file-system
// root, and neither inside the old folder nor holding it.
bool CheckNewFolderLocation(const std::u16string& oldFolder, const std::u16string& newFolder);
// Copies a settings file over the program's (a new file renamed into
// place); the same file is left alone. False after a reported failure.
bool LoadSettingsFile(const std::u16string& path);
// The program's own arguments for a restart (keeps -sfn).
std::vector<std::u16string> RestartArguments();
