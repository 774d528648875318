#include "tests/services/find_clip/PreviewTestEnv.h"

#include <memory>

#include "document/Doc.h"
#include "formats/Hooks.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Line.h"
#include "layout/PaintFont.h"
#include "layout/ShapeLayout.h"
#include "platform/App.h"
#include "tests/support/DocFixture.h"
#include "tests/support/PaginationScope.h"

namespace zrv::test {

namespace {
std::unique_ptr<TPaginationServicesScope> g_pagination;
}

void StartPreviewEnvironment()
{
    zrv::platform::EnsureApplication();
    InitCharClasses(1033);
    DocumentModuleStart(1033);
    CreateServiceBitmap();
    GrowServiceBitmap(1920, 1200);
    g_pagination = std::make_unique<TPaginationServicesScope>();
    InstallLayoutServices();
    InstallShapeLayoutServices();
    StartNativeFormats();
    InstallFormats();
}

void StopPreviewEnvironment()
{
    FreeLinePool();
    FreePaintFontManager();
    FreeServiceBitmap();
    StopNativeFormats();
    g_pagination.reset();
    DocumentModuleEnd();
    DoneCharClasses();
}

std::u16string DocumentText(TDoc& doc)
{
    std::u16string s;
    for (const std::u16string& p : ParTexts(doc))
        s += p + u'\n';
    return s;
}

}
