#include <gtest/gtest.h>

#include "document/Doc.h"
#include "foundation/CharClasses.h"

namespace {

// The document module's start and end routines around the whole suite.
class DocumentModuleEnv : public ::testing::Environment {
public:
    void SetUp() override
    {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
    }
    void TearDown() override
    {
        DocumentModuleEnd();
        DoneCharClasses();
    }
};

[[maybe_unused]] ::testing::Environment* const Env =
    ::testing::AddGlobalTestEnvironment(new DocumentModuleEnv);

}
