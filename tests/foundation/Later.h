#pragma once
// Runs an action from the message loop shortly after (while a modal form
// runs, for example); the timer belongs to owner.
#include <functional>

#include "platform/vcl/ExtCtrls.h"

namespace zrv::test {

inline void Later(TComponent* owner, std::function<void()> action)
{
    auto* t = new TTimer(owner);
    t->SetInterval(1);
    t->SetOnTimer([t, action](TObject*) {
        t->SetEnabled(false);
        action();
    });
}

}
