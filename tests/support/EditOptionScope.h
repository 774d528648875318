#pragma once
// Sets or clears one bit of the live edit options for a scope and puts the
// bit back as it was at the end.
#include <cstdint>

#include "foundation/Options.h"

namespace zrv::test {

class TEditOptionScope {
public:
    TEditOptionScope(uint32_t bit, bool on) : FBit(bit), FWas(LiveOptions().Edit->Flags & bit) { Set(on); }
    ~TEditOptionScope() { Set(FWas); }
    TEditOptionScope(const TEditOptionScope&) = delete;
    TEditOptionScope& operator=(const TEditOptionScope&) = delete;
    void Set(bool on)
    {
        uint32_t& flags = LiveOptions().Edit->Flags;
        flags = on ? flags | FBit : flags & ~FBit;
    }

private:
    uint32_t FBit;
    bool FWas;
};

}
