#include "tests/services/app/PrintTestDocument.h"

#include <optional>
#include <string>

#include "document/Doc.h"
#include "document/Numbering.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Line.h"
#include "layout/PaintFont.h"
#include "layout/Paginate.h"
#include "layout/ShapeLayout.h"
#include "layout/ViewState.h"
#include "platform/App.h"
#include "platform/Unicode.h"
#include "tests/support/PaginationScope.h"
#include "tests/support/TestSupport.h"

struct TPrintTestDocument::TServices {
    std::optional<zrv::test::TPaginationServicesScope> Pagination;
    std::string Dir;
};

TPrintTestDocument::TPrintTestDocument(int pages) : FServices(new TServices)
{
    zrv::platform::EnsureApplication();
    InitCharClasses(1033);
    DocumentModuleStart(1033);
    CreateServiceBitmap();
    FServices->Pagination.emplace();
    InstallLayoutServices();
    InstallShapeLayoutServices();
    StartNativeFormats();
    FServices->Dir = zrv::test::ScratchDir();
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\paperw12240\\paperh15840";
    for (int i = 0; i < pages; ++i)
        rtf += std::string(i ? "\\page " : "") + "\\fs40 Page " + std::to_string(i + 1) + "\\par ";
    rtf += "}";
    const std::string path = FServices->Dir + "/doc.rtf";
    zrv::test::WriteBytes(path, rtf);
    Doc = NewDocWithoutForm();
    TDocOpeningOptions options;
    options.FileName = zrv::platform::Utf8ToUtf16(path);
    if (Doc->Open(options)) {
        RenumberLists(*Doc);
        SetZoom(*Doc, 100);
        PaginateAll(*Doc);
    }
}

TPrintTestDocument::~TPrintTestDocument()
{
    if (Doc) {
        Doc->CloseFileHandle();
        delete Doc;
    }
    FreeLinePool();
    FreePaintFontManager();
    FreeServiceBitmap();
    StopNativeFormats();
    FServices->Pagination.reset();
    DocumentModuleEnd();
    DoneCharClasses();
    delete FServices;
}

int TPrintTestDocument::Pages() const { return Doc ? PageCount(*Doc) : 0; }
