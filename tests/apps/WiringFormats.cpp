// The formats library's hook slots, as its Hooks.h lists them.
#include "tests/apps/WiringList.h"

#include "formats/markup/Ebook.h"
#include "formats/markup/HTML.h"
#include "formats/markup/Zip.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocSave.h"
#include "formats/native/Encrypt.h"
#include "formats/native/PlainText.h"
#include "formats/native/RTFWriter.h"

#include "formats/Hooks.h"

std::vector<TListed> ListedFormats()
{
    std::vector<TListed> out;
    ZRV_FORMATS_HOOKS(ZRV_SLOT, ZRV_ALONE, ZRV_SETTING)
    return out;
}
