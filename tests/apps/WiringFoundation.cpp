// The foundation library's hook slots, as its Hooks.h lists them.
#include "tests/apps/WiringList.h"

#include "foundation/BaseForms.h"
#include "foundation/ColorModes.h"
#include "foundation/Colors.h"
#include "foundation/Folders.h"
#include "foundation/FontHooks.h"
#include "foundation/Fonts.h"
#include "foundation/HyperBox.h"
#include "foundation/Imaging.h"
#include "foundation/MenuRes.h"
#include "foundation/Instance.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Shell.h"
#include "foundation/Sounds.h"

#include "foundation/Hooks.h"

std::vector<TListed> ListedFoundation()
{
    std::vector<TListed> out;
    ZRV_FOUNDATION_HOOKS(ZRV_SLOT, ZRV_ALONE, ZRV_SETTING, ZRV_SEAM)
    return out;
}
