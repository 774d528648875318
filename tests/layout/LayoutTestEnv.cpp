#include <gtest/gtest.h>

#include "document/Doc.h"
#include "foundation/CharClasses.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/PaintFont.h"

namespace {

// The document module around the whole suite; lines go back to the pool
// between tests and the pool is emptied at the end.
class LayoutModuleEnv : public ::testing::Environment {
public:
    void SetUp() override
    {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
    }
    void TearDown() override
    {
        FreeBoxPools();
        FreeLinePool();
        // Made on first need by whatever measured a caret or painted text.
        FreePaintFontManager();
        DocumentModuleEnd();
        DoneCharClasses();
    }
};

[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new LayoutModuleEnv);

}
