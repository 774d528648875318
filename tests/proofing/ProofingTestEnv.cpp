#include <gtest/gtest.h>

#include "document/Doc.h"
#include "foundation/CharClasses.h"
#include "layout/PaintFont.h"
#include "proofing/Spellcheck.h"

namespace {

// The document module's start and end routines around the whole suite.
class ProofingModuleEnv : public ::testing::Environment {
public:
    void SetUp() override
    {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
    }
    void TearDown() override
    {
        FreeSpellcheckObjects();
        // Made on first need by a caret the walk moved.
        FreePaintFontManager();
        DocumentModuleEnd();
        DoneCharClasses();
    }
};

[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new ProofingModuleEnv);

}
