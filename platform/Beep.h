#pragma once
// The desktop's default warning sound.

namespace zrv::platform {
void DefaultBeep();
}
