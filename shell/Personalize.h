#pragma once
// "Quick Personalization": nine steps that set up the toolbars, the
// document bar, the side boards, colours, rulers, the default typeface and
// backups. Every choice shows at once in the main window, which the wizard
// keeps behind it and in which it marks the element a step talks about;
// Cancel puts back every option as it was.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "commands/ToolbarSettings.h"
#include "foundation/BaseForms.h"
#include "foundation/ColorModes.h"
#include "foundation/Options.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

class TDoc;
class TBitmap;
class TGUIColorPalComboBox;

constexpr int PersonalizeStepCount = 9;

class TPersonalizeForm : public TFormEx {
public:
    explicit TPersonalizeForm(bool firstRun);
    ~TPersonalizeForm() override;

    bool FirstRun;
    int Step = 0;
    bool Loading = false;
    bool Finished = false;
    std::vector<TDoc*> DemoDocs;
    std::u16string TemplateFace, ChosenFace;
    int32_t TemplateSize = 24, ChosenSize = 24;
    size_t TypingPos = 0;
    uint32_t NextTypeTick = 0, LastToggle = 0;
    // The pauses between the demo's typed characters.
    std::minstd_rand TypingPauses{12345};
    // The clock (tests inject their own).
    std::function<uint32_t()> Clock;

    TPaintBox* PaintBoxL = nullptr;
    TPaintBox* PaintBoxT = nullptr;
    TPanel* Panels[PersonalizeStepCount] = {};
    TButton* InfoBtn = nullptr;
    TButton* BackBtn = nullptr;
    TButton* NextBtn = nullptr;
    TButton* CancelBtn = nullptr;
    // Step 0.
    TRadioButton* BandsBtn = nullptr;
    TRadioButton* ClassicBtn = nullptr;
    // Step 1.
    TRadioButton* SizeBtns[3] = {};
    TRadioButton* CompactBtn = nullptr;
    TRadioButton* UncondensedBtn = nullptr;
    // Step 2.
    TCheckBox* DocBarChk = nullptr;
    TPanel* DocBarPosPanel = nullptr;
    TRadioButton* DocBarPosBtns[5] = {}; // Top, Left, Right, Bottom, Embedded
    TCheckBox* DocBarSingleChk = nullptr;
    // Step 3.
    TCheckBox* AutoHideChk = nullptr;
    // Step 4.
    TCheckBox* BoardChk = nullptr;
    TPanel* BoardPosPanel = nullptr;
    TRadioButton* BoardPosBtns[3] = {};
    // Step 5.
    TComboBox* ColorModeCmbBx = nullptr;
    TCheckBox* AutoModeChk = nullptr;
    TGUIColorPalComboBox* GUIColorCmbBx = nullptr;
    TComboBox* PresetCmbBx = nullptr;
    // Step 6.
    TCheckBox* RulersChk = nullptr;
    // Step 7.
    TComboBox* FaceCmbBx = nullptr;
    TComboBox* SizeCmbBx = nullptr;
    TCheckBox* SoundChk = nullptr;
    TComboBox* VariantCmbBx = nullptr;
    TCheckBox* AnimationChk = nullptr;
    TButton* CursorBtn = nullptr;
    // Step 8.
    TCheckBox* BackupChk = nullptr;
    TButton* BackupCustomizeBtn = nullptr;

    void ShowStep();
    void ControlChange(TObject* sender);
    // One tick of the 50 ms timer: the highlight and the typing demonstration.
    void Tick();
    void ClearHighlights();
    // Asks before cancelling; true when the answer closes the wizard.
    bool ConfirmCancel();
    // The end: restores on Cancel, closes the demo documents, says goodbye
    // at the first run.
    void Finish(bool ok);

private:
    void Build();
    void OpenDemoDocuments(bool forTyping);
    TDoc* DemoTarget();
    void ApplySampleFont();
    void EmptyDemo();
    void PaintLeft();
    void PaintTop();
    uint32_t Now() const;

    // What Cancel restores.
    TGlobalDynamicOptions FSaved;
    TColorMode FModes[ColorModeCount];
    uint8_t FColorMode[2] = {0, 0};
    uint8_t FViewSet[5] = {};
    TToolbarSettings FToolBands, FClassic;
    int32_t FNewDocViewMode = 0;
    int32_t FActiveViewKind = -1;
    TDoc* FActiveAtStart = nullptr;
    std::vector<std::unique_ptr<TColorScheme>> FPresets;
    std::unique_ptr<TBitmap> FPicture;
    TTimer* FTimer = nullptr;
};

// Runs the wizard (command 620, and at the first start when accepted).
void RunQuickPersonalization(bool firstRun);

// Fills the shell's slot and registers command 620.
void InstallPersonalize();
