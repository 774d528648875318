#pragma once
// The list dialog's editor of a level text: literal characters and the
// level-number placeholders (codes 0-8), each placeholder shown as the
// number it stands for on the colour of its level. A surrogate pair is one
// token of two code units, so no edit splits it; the text holds at most
// 255 code units.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

constexpr size_t LevelTextLimit = 255;

// The colours of the levels' placeholders (0x00BBGGRR), levels 1-9.
COLORREF LevelPlaceholderColor(int level);

class TLevelTextEdit : public TCustomControl {
public:
    explicit TLevelTextEdit(TComponent* AOwner);

    struct TToken {
        std::u16string Text;  // one code unit, or a surrogate pair
        int Width = 0;        // pixels, measured when drawn
    };
    std::vector<TToken> Tokens;
    int CaretIndex = 0;
    int FirstVisible = 0;

    // The text a placeholder shows (the level's number in the preview).
    std::function<std::u16string(int level)> PlaceholderText;
    // Called after every change of the text.
    std::function<void()> OnTextChange;
    // A refused key; the system beep unless replaced.
    std::function<void()> OnBeep;

    void SetLevelText(const std::u16string& text);
    std::u16string LevelText() const;
    size_t UnitCount() const;
    // Inserts at the caret; false (nothing inserted) beyond the limit.
    bool InsertToken(const std::u16string& token);
    // Inserts characters one by one up to the first control character or
    // the limit (placeholders are never pasted).
    void InsertText(const std::u16string& text);
    bool DeleteBefore();
    bool DeleteAt();
    // The token index whose placeholder is level k, -1 when absent.
    int FindPlaceholder(int level) const;
    void RemoveToken(int index);
    // Puts the caret before the token whose middle lies right of x.
    void ClickAt(int x);
    void Relayout();

protected:
    void Paint() override;
    bool DoKeyDown(WORD& key, TShiftState shift) override;
    bool DoKeyPress(char16_t& key) override;

private:
    void Changed();
    std::u16string DisplayText(const TToken& t) const;
    char16_t FPendingHigh = 0;
};
