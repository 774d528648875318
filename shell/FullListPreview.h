#pragma once
// The full-list preview: a small "Full preview" button that appears over a
// gallery item whose miniature is cut short, and the preview of the item
// at its full size that the button opens. Lists that offer it register as
// preview owners with the main window.
#include <cstdint>
#include <functional>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

// One item of an owner: its index and the screen point the preview stands
// on (its left and top), and what else the owner keeps of it.
struct TPreviewItem {
    int32_t Index = -1;
    int32_t Left = 0, Top = 0;
    int32_t Data[4] = {};
};

struct TPreviewOwner {
    TControl* Control = nullptr;
    // For a point in the control's client area: whether an item with a
    // preview lies there, with the button's screen position, the preview's
    // size and the item.
    std::function<bool(POINT client, POINT& button, SIZE& size, TPreviewItem& item)> Query;
    // Paints the item's preview into the rectangle.
    std::function<void(HDC dc, const RECT& rect, const TPreviewItem& item)> Paint;
};

void RegisterPreviewOwner(const TPreviewOwner& owner);
void UnregisterPreviewOwner(TControl* control);

class TPreviewButton;

class TFullListPreviewButtonForm : public TForm {
public:
    explicit TFullListPreviewButtonForm(TComponent* AOwner);
    ~TFullListPreviewButtonForm() override;
    TPreviewButton* Button = nullptr;
    TPreviewOwner Owner;
    SIZE PreviewSize{};
    TPreviewItem Item;

protected:
    void WndProc(TMessage& m) override;
};

class TFullListPreviewForm : public TForm {
public:
    explicit TFullListPreviewForm(TComponent* AOwner);
    ~TFullListPreviewForm() override;
    TPreviewOwner Owner;
    TPreviewItem Item;

protected:
    void PaintWindow(HDC dc) override;
    void WndProc(TMessage& m) override;
};

// The preview window's bounds for an item and a preview size: above the
// item, moved to the other side of it where the work area ends.
RECT FullPreviewBounds(const TPreviewItem& item, SIZE size, const RECT& workArea);

// Idle step: shows the button over an owner's item under the mouse, or hides it.
void UpdatePreviewButton();
// The button's click: the preview of its item.
void ShowFullListPreview();
void CloseFullListPreview();
// The button form and the preview, or null (tests).
TFullListPreviewButtonForm* PreviewButtonForm();
TFullListPreviewForm* FullListPreviewForm();
