#pragma once
// The main window until the application shell replaces it: an empty
// window with the program's title that ends the program when closed.
#include "platform/vcl/Forms.h"

class TStandInMainForm : public TForm {
public:
    explicit TStandInMainForm(TComponent* AOwner);

protected:
    void WndProc(TMessage& m) override;
};
