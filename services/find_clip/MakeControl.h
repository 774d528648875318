#pragma once
// A control made on a parent, with its caption when one is given.
#include <string>

#include "platform/vcl/Controls.h"

template <class T>
T* MakeControl(TWinControl* parent, const std::u16string& caption)
{
    auto* c = new T(parent);
    c->SetParent(parent);
    if (!caption.empty())
        c->SetCaption(caption);
    return c;
}
