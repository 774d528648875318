#include <gtest/gtest.h>

#include "document/Doc.h"
#include "foundation/CharClasses.h"

namespace {

class NativeModuleEnv : public ::testing::Environment {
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

[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new NativeModuleEnv);

}
