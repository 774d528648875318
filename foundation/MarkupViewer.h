#pragma once
// A read-only control that shows text with a small inline markup: "^b",
// "^i", "^u" toggle bold, italic and underline, "^A" ... "^D" choose a
// colour, "^d" resets and "^p" ends the paragraph. Lines wrap at the width.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

struct TRichFormatState {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    uint8_t Color = 4; // 4 the viewer's text colour, 5..9 fixed colours
    bool operator==(const TRichFormatState&) const = default;
};

class TRichViewer;

class TMessageLine : public TObject {
public:
    TRichViewer* Viewer = nullptr;
    TRichFormatState State;
    int Start = 0; // offset of the first character in the text
    int Count = 0; // characters, codes included
};

class TRichViewer : public TCustomControl {
public:
    explicit TRichViewer(TComponent* AOwner);
    ~TRichViewer() override;

    void SetText(const std::u16string& text);
    std::u16string Text() const { return FRichText; }
    int Margin = 0;
    TColor TextColor = clInfoText;
    TColor BackgroundColor = clInfoBk;
    int LineHeight() const { return FLineHeight; }
    int LineCount() const { return int(FLines.size()); }
    const TMessageLine& Lines(int i) const { return *FLines[size_t(i)]; }
    // The visible characters of a line (codes removed).
    std::u16string LineText(int i) const;

protected:
    void Paint() override;
    void WndProc(TMessage& m) override;
    void BoundsChanged() override;

private:
    void Wrap();
    void ApplyCode(char16_t code, TRichFormatState& s) const;
    HFONT FontFor(const TRichFormatState& s);
    int Width(HDC dc, const std::u16string& s, const TRichFormatState& st);
    COLORREF ColorOf(uint8_t index) const;

    TRichFormatState FDefault;
    std::u16string FRichText;
    int FLineHeight = 0;
    std::vector<std::unique_ptr<TMessageLine>> FLines;
    HFONT FFontHandle = nullptr;
    TRichFormatState FFontState;
    bool FFontChanged = true;
    int FWrappedWidth = -1;
};
