// The editing library's hook slots, as its Hooks.h lists them.
#include "tests/apps/WiringList.h"

#include "editing/Bookmarks.h"
#include "editing/EditHistory.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "editing/Format.h"
#include "editing/HeaderFooter.h"
#include "editing/Hyphenate.h"
#include "editing/KeyboardLayouts.h"
#include "editing/Paragraphs.h"
#include "editing/Paste.h"
#include "editing/StylesLists.h"

#include "editing/Hooks.h"

std::vector<TListed> ListedEditing()
{
    std::vector<TListed> out;
    ZRV_EDITING_HOOKS(ZRV_SLOT, ZRV_ALONE, ZRV_SETTING, ZRV_SEAM)
    return out;
}
