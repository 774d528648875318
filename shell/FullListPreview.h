#pragma once
// The full-list preview: a small "Full preview" button that appears over a
// gallery item whose miniature is cut short, and the preview of the item
// at its full size that the button opens. Lists that offer it register as
// preview owners with the main window.
#include <cstdint>
#include <functional>

#include "dialogs/ListPreview.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

void RegisterPreviewOwner(const TPreviewOwner& owner);
void UnregisterPreviewOwner(TControl* control);
// Hands the service to the dialogs that draw previews.
void InstallFullListPreview();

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
