// Stops what the OpenDocument tests started, so that leak checks stay quiet.
#include <gtest/gtest.h>

#include "tests/formats/markup/OdtTestUtil.h"

namespace {

class OdtReadingEnv : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!zrv::test::OdtReadingStarted) return;
        StopNativeFormats();
        DocumentModuleEnd();
        DoneCharClasses();
        zrv::test::OdtReadingStarted = false;
    }
};

[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new OdtReadingEnv);

}
