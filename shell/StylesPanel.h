#pragma once
// The Styles tool of the side panel: the active document's styles as a
// tree by based-on relation or as a column of formatted samples. The panel
// is where styles are made, changed, deleted, applied and chosen for the
// panel's commands (9600-9625). Samples are drawn once per style and kept
// until the style's look, name or the item width changes.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/Formats.h"
#include "platform/vcl/Controls.h"
#include "shell/PanelListBox.h"

class TCheckBox;
class TDoc;
class TLabel;
class TRadioButton;
class TStyle;
class TStylePanel;
class TTreeViewEx;

class TStylePanelListBox : public TPanelListBox {
public:
    explicit TStylePanelListBox(TStylePanel* owner);
    TStylePanel* Panel;
    int ItemCount() const override;
    int SelectedItem() const override;
    void ChooseItem(int index) override;
    void DrawItem(int index, HDC dc, const RECT& rect) override;
};

class TStylePanel : public TCustomControl {
public:
    explicit TStylePanel(TComponent* owner);
    ~TStylePanel() override;

    TLabel* Title = nullptr;
    TRadioButton* TreeRadBtn = nullptr;
    TRadioButton* ListRadBtn = nullptr;
    TStylePanelListBox* ListBox = nullptr;
    TTreeViewEx* Tree = nullptr;
    TCheckBox* PopupChk = nullptr;
    TDoc* Doc = nullptr;
    // Style indexes in the order shown (sorted by display name).
    std::vector<int32_t> Styles;
    // The highlighted row of Styles, -1 when none.
    int Selected = -1;

    bool ListView() const;
    void LayoutControls();
    void ApplyColors();
    // Fills the panel from the document: the styles, the highlighted one
    // (the style chosen in the panel, else the caret paragraph's).
    void Fill(TDoc* doc);
    // The highlighted style's index, -1 when none.
    int32_t HighlightedStyle() const;
    // Highlights a style as the user's choice (row -1: none).
    void ChooseRow(int row);
    void ChooseStyle(int32_t style);
    void DrawItem(int row, HDC dc, const RECT& rect);
    // The hint over a row: the style's description while "Popup
    // descriptions" is on, else empty.
    std::u16string HintOf(int row) const;
    // Drops the kept samples (the styles or the width changed).
    void ForgetSamples();

protected:
    void Resize() override;

private:
    struct TSample {
        std::u16string Text;
        TCharFormat Chars{};
        TParFormat Pars{};
        int Width = 0;
        int Height = 0;
        HBITMAP Bitmap = nullptr;
    };
    std::unordered_map<int32_t, TSample> FSamples;
    void RebuildTree();
};

// What a sample shows of a style: its display name, followed by " (%s)"
// with its hot key when it has one.
std::u16string StyleSampleText(const TStyle& style);
// Where the sample's line is drawn relative to the item's left edge: 10
// pixels in, moved left so that text starting beyond 80 % of the width
// stays in view.
int StyleSampleOffset(int textStart, int itemWidth);
// The pixel where the sample's text starts (after a list label).
int StyleSampleTextStart(const TParFormat& pars);
// The sample of a style drawn into a width x height bitmap on back.
HBITMAP RenderStyleSample(TDoc& doc, const TStyle& style, int width, int height, COLORREF back);
// One line of text in the formats drawn into a width x height bitmap on
// back, starting x pixels in, its ink centred vertically; a list of the
// paragraph format is taken from doc.
HBITMAP RenderFormatSample(TDoc* doc, const std::u16string& text, const TCharFormat& chars, TParFormat pars, int x,
                           int width, int height, COLORREF back);
// What such a sample needs across: its first line from the first to the
// last character, and 10 pixels.
int FormatSampleWidth(const std::u16string& text, const TCharFormat& chars, const TParFormat& pars);

// Command 9620 on the panel's style: its paragraphs become the selection.
void SelectParagraphsOfStyle(TDoc& doc, int32_t style);

// The panel's slots and the board's tool class.
void InstallStylesPanel();
