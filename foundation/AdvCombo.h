#pragma once
// A combo box that drops its list on the arrow keys and keeps quiet while
// the list is open: selection changes are passed on only once it closes,
// and a cancelled choice is never passed on.
#include "platform/vcl/StdCtrls.h"

class TAdvComboBox : public TComboBox {
public:
    explicit TAdvComboBox(TComponent* AOwner);
    ~TAdvComboBox() override;

    // Raised for a selection or edit that the box passes on.
    TNotifyEvent OnChangeEx;
    // Raised when the list closes, before the change it brings.
    TNotifyEvent OnCloseUpEx;
    TNotifyEvent OnDropDownEx;
    bool DroppedDown() const { return FDropped; }
    bool Cancelled() const { return FCancelled; }
    // The list closed without a choice (Esc): the next change is swallowed.
    void CancelSelection();

protected:
    bool DoKeyDown(WORD& key, TShiftState shift) override;

private:
    bool FDropped = false;
    bool FCancelled = false;
};
