#pragma once
// "Sounds": the sound scheme, the typewriter, the enabled events and the
// user's own wave files. Changes act on the global settings at once, so the
// user hears them; Cancel puts back the scheme, the disabled events and the
// own files (the typewriter stays as chosen).
#include <cstdint>
#include <functional>
#include <vector>

#include "dialogs/DlgBase.h"
#include "services/app/SoundScheme.h"

class TSoundSettingsForm : public TFormatDlgForm {
public:
    explicit TSoundSettingsForm(TComponent* AOwner);
    ~TSoundSettingsForm() override;

    TEdit* SchemeEdt = nullptr;
    TButton* BrowseBtn = nullptr;
    TButton* RmvBtn = nullptr;
    TGroupBox* EventsGrp = nullptr;
    TListBox* EventLstBx = nullptr;
    TComboBox* TWBox = nullptr;
    TEdit* CustSndEdt = nullptr;
    TButton* CustSndBrowseBtn = nullptr;
    TButton* CustSndClearBtn = nullptr;
    TButton* PlayBtn = nullptr;
    TCheckBox* EnableChkBx = nullptr;
    TButton* EnableAllBtn = nullptr;
    TButton* DisableAllBtn = nullptr;

    // The event of each list row.
    std::vector<int32_t> EventIds;
    // The settings as they were when the dialog opened.
    TSoundSettings Saved;

    int32_t SelectedEvent() const;
    void Refresh();
    void BrowseBtnClick();
    void RmvBtnClick();
    void TWBoxClick();
    void CustSndBrowseBtnClick();
    void CustSndClearBtnClick();
    void PlayBtnClick();
    void EnableControlClick(TObject* sender);
    // The glyph of a row: 5 + s of the shared strip, or -1 for none.
    int RowGlyph(int row) const;
    // Places the typewriter box in the first row while that row shows.
    void PlaceTWBox();
    // Cancel: the settings of the opening come back.
    void Restore();

private:
    void DrawRow(int index, HDC dc, const RECT& r, UINT state);
    // The scheme has a sample for the event (the typewriter for Keystroke).
    bool SchemeHasSample(int32_t id) const;
};

void ShowSoundSettingsDialog();
