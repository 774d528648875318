#pragma once
// The "Drop Cap" dialog: where the first letter goes (none, dropped, in
// the margin), how many lines it spans, its distance from the text and its
// font.
#include <cstdint>
#include <functional>
#include <string>

#include "dialogs/DlgBase.h"

class TDropCapSettings;
class TDropCapPositionBox;

class TDropCapForm : public TFormatDlgForm {
public:
    // sample: the letters the font box's previews show.
    TDropCapForm(TComponent* AOwner, const TDropCapSettings& record, const std::u16string& font,
                 const std::u16string& sample = u"");

    // The values edited: 0x80 and 0x8000 stand for differing values.
    uint8_t Position = 0;
    uint8_t Lines = 0;
    int16_t Distance = 0;
    TDropCapPositionBox* Boxes[3] = {};
    TLabel* BoxLabels[3] = {};
    TValEdit* LineEdt = nullptr;
    TValEdit* DistEdt = nullptr;
    TComboBox* FntBx = nullptr;

    void SelectPosition(uint8_t position);
    void ControlChange(TObject* sender);
    void RefreshControls(TObject* except = nullptr);
    // The font chosen: empty for "(current font)".
    std::u16string FontName() const;
    void ButtonRowClick(TObject* sender) override;

private:
    bool FLinesOpenedEmpty = false;
    bool FDistanceOpenedEmpty = false;
};

// True after OK with the record's position, lines and distance and the font
// (empty for the paragraph's current font); the font previews show sample.
bool ShowDropCapDialog(TDropCapSettings& record, std::u16string& font, const std::u16string& sample);
