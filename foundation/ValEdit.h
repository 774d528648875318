#pragma once
// Numeric edits: a fixed-point value shown with decimals and a unit suffix,
// or as a list number (Roman, letters, note symbols); the stepping edit.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/BaseForms.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

constexpr int32_t NoNumber = INT32_MIN;

// Number styles.
enum : uint8_t {
    vsDecimal = 0, vsUpperRoman = 1, vsLowerRoman = 2, vsUpperLetter = 3, vsLowerLetter = 4, vsNoteSymbols = 9,
    vsTwoDigits = 22
};

class TValEdit : public TEdit, public INumberEdit {
public:
    explicit TValEdit(TComponent* AOwner);

    int32_t Max = 100;
    int32_t Min = 0;
    bool RangeCheck = true;
    uint8_t NumberStyle = vsDecimal;
    // Recognises texts of its own (the word "Auto"): true with value set.
    std::function<bool(const std::u16string& text, int32_t& value)> ParseHook;
    TNotifyEvent OnValChange;

    int32_t Value() const { return FValue; }
    void SetValue(int32_t v);
    bool Undefined() const { return FUndefined; }
    void SetUndefined(bool flag);
    int SepDigits() const { return FSepDigits; }
    void SetSepDigits(int n);
    std::u16string TailString() const { return FTailString; }
    void SetTailString(const std::u16string& s);
    void UseUnitTail();
    int32_t GetTwips() const;
    void SetTwips(int32_t twips);

    // The number a text reads as, or NoNumber.
    int32_t ParseText(const std::u16string& text) const;
    std::u16string FormatValue(int32_t v) const;

    bool IsValid() const;
    bool Validate();
    bool ValidateOrEmpty();
    bool ValidateValue() override { return Validate(); }
    void GetValidValue(int32_t& v) const;
    void RefreshText();
    void ReadValue();
    // After the form is built from its description. Virtual: dialogs keep
    // their number edits as TValEdit and call it after placing them.
    virtual void Loaded();
    static bool IsAutoText(const std::u16string& text);

protected:
    void Changed() override;
    void ShowValidationError();
    void SetTextQuietly(const std::u16string& s);

    int32_t FValue = 0;
    bool FUndefined = false;
    bool FNotify = true;
    int FSepDigits = 2;
    std::u16string FTailString, FTrimmedTail;
};

class TUpDownEdit : public TValEdit {
public:
    explicit TUpDownEdit(TComponent* AOwner);
    int32_t Increment = 10;
    TNotifyEvent OnStep;
    // Made with the edit's owner (the edit's own when it has none).
    TUpDown* UpDown() const { return FUpDown; }
    void Step(int32_t d);
    // Also puts the arrows beside the edit and links their clicks.
    void Loaded() override;

protected:
    bool DoKeyDown(WORD& key, TShiftState shift) override;
    void EnabledChanged() override;
    void VisibleChanged() override;
    TUpDown* FUpDown = nullptr;
};

// The one-line text input dialog.
class TStrEditForm : public TStdDlgForm {
public:
    explicit TStrEditForm(TComponent* AOwner);
    TEdit* Edt = nullptr;
    bool Wide = true;
    // Text in, true when acceptable; the dialog stays open otherwise.
    std::function<bool(const std::u16string& text)> Validate;
    void ButtonRowClick(TObject* sender) override;
};

// True when the user pressed OK (and the hook accepted); text is then the
// edited text. The 8-bit form keeps its text as UTF-8. maxLength is the
// longest text the box takes (0: no limit).
bool EditStringDialog(std::u16string& text, const std::u16string& caption,
                      const std::function<bool(const std::u16string&)>& validate = nullptr, int maxLength = 0);
bool EditStringDialog(std::string& text, const std::u16string& caption,
                      const std::function<bool(const std::u16string&)>& validate = nullptr, int maxLength = 0);

// A list box whose items carry check boxes (clear, checked, mixed), some
// of which the user cannot change, with an optional "select all" box.
class TCheckListBox : public TListBox {
public:
    explicit TCheckListBox(TComponent* AOwner);
    int CheckWidth = 13, CheckHeight = 13;
    TNotifyEvent OnClickCheck;
    int GetChecked(int index) const;
    void SetChecked(int index, int state);
    void Toggle(int index);
    bool ItemDisabled(int index) const;
    void SetItemDisabled(int index, bool disabled);
    void AddSelectAllBox();
    TCheckBox* SelectAllBox() const { return FSelectAll; }
    void UpdateSelectAll();
    void SelectAll() override;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    bool DoKeyPress(char16_t& key) override;
    std::vector<int32_t> FStates;
    TCheckBox* FSelectAll = nullptr;
    bool FSelectAllLive = false;
    std::vector<int> FDisabled;
};

// A scroll bar that keeps 32-bit positions; its page is 18 until set.
class TScrollBar95 : public TScrollBar {
public:
    explicit TScrollBar95(TComponent* AOwner);
};
