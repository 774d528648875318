/*
 * Starts the character classes and the document module once before the tests run, then stops them
 * in reverse order afterwards, with the native formats stopped first.
 */
#include <gtest/gtest.h>

#include "document/Doc.h"
#include "formats/native/NativeFormats.h"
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
        StopNativeFormats();
        DocumentModuleEnd();
        DoneCharClasses();
    }
};

[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new NativeModuleEnv);

}
