#pragma once
// "Date & Time": a language's date and time formats shown on the moment the
// dialog opened, the language's default date and time marks, the user's
// own version of a format and Restore, the capitalisation and whether the
// value inserted updates itself. "Edit Date/Time Format" edits one picture
// with a live preview. Also the routines that turn a picture into text or
// into a DATE or TIME field's instruction, which the date commands share.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/DlgBase.h"
#include "foundation/DateTimeFormats.h"

using TDateTime = double;

// The items of the capitalisation lists and the word written after "\*".
constexpr int FieldCaseCount = 5;
extern const char16_t* const FieldCaseNames[FieldCaseCount];
extern const char16_t* const FieldCaseWords[FieldCaseCount]; // [0] none

// Upper case, lower case, first capital (lower, then the first character
// upper) or title case (lower, then the first character of every run of
// letters and digits upper); 0 leaves the text.
std::u16string ApplyFieldCase(std::u16string_view text, int caseIndex);
// The short ("ddddd") and long ("dddddd") date placeholders replaced by the
// session's regional pictures.
std::u16string ExpandDatePlaceholders(std::u16string_view picture);
// A picture applied to a moment with the names of the language's locale.
std::u16string FormatDateTimeForLanguage(std::u16string_view picture, TDateTime moment, int32_t language);
// The instruction of a DATE or TIME field: "\@", the picture (placeholders
// expanded, escaped) in quotes, then "\*" and the case word unless caseIndex is 0.
std::u16string DateFieldInstruction(std::u16string_view picture, int caseIndex);

class TDateTimeForm : public TFormatDlgForm {
public:
    TDateTimeForm(TComponent* AOwner, int32_t language);

    TListBox* FmtLstBx = nullptr;
    TButton* DefDateFmtBtn = nullptr;
    TButton* DefTimeFmtBtn = nullptr;
    TButton* EditBtn = nullptr;
    TButton* RestoreBtn = nullptr;
    TComboBox* LangCmbBx = nullptr;
    TComboBox* CaseLstBx = nullptr;
    TCheckBox* AutoUpdateChkBx = nullptr;

    // The working copy of every language's record, the capitalisation and
    // the automatic update.
    std::vector<TLangDateTimeFormatInfo> Work;
    uint8_t CaseIndex = 0;
    bool AutoUpdate = false;
    // The selected language and its formats as listed (with their numbers).
    int32_t Language() const;
    const std::vector<TDateTimeFormatEntry>& Formats() const { return FFormats; }
    // The record of the selected language in the working copy.
    TLangDateTimeFormatInfo& Info();
    // The format number of the selected item (-1 none) and whether it is a time format.
    int SelectedNumber() const;
    bool IsTimeSelected() const { return FIsTime; }
    // The hint over a point of the list ("" none).
    std::u16string HintAt(int x, int y) const;

    void ControlChange(TObject* sender);
    void Refresh();
    // Refresh, then the language's last-used format selected.
    void RefreshOnLastUsedFormat();
    void ButtonRowClick(TObject* sender) override;
    // After OK: the working copy becomes the program's.
    void Store() const;

private:
    void FmtLstBxDrawItem(int index, HDC dc, const RECT& r, UINT state);
    std::vector<int32_t> FLanguages;
    size_t FHistoryLength = 0;
    std::vector<TDateTimeFormatEntry> FFormats;
    TDateTime FSample = 0;
    int FMarkWidth = 13;
    bool FIsTime = false;
};

// True on OK with the chosen language; the program-wide formats, defaults,
// capitalisation and automatic update are stored.
bool ShowDateTimeDialog(int32_t& language);

class TEditDateFmtForm : public TFormatDlgForm {
public:
    TEditDateFmtForm(TComponent* AOwner, const std::u16string& picture, bool time, int32_t language);

    TEdit* FormatEdt = nullptr;
    TEdit* PreviewEdt = nullptr;
    TMemo* LegendMemo = nullptr;

    void FormatEdtChange();
    void ButtonRowClick(TObject* sender) override;

private:
    int32_t FLanguage;
    TDateTime FMoment;
};

// True on OK with the new picture.
bool ShowEditDateFormatDialog(std::u16string& picture, bool time, int32_t language);
