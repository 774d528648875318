// Stops what the OpenDocument tests started, so that leak checks stay quiet.
#include <gtest/gtest.h>

#include "tests/formats/markup/OdtTestUtil.h"

namespace {

class OdtReadingEnv : public ::testing::Environment {
public:
    void TearDown() override
    {
        // A module another suite started is that suite's to end.
        if (!zrv::test::OdtReadingStarted || !zrv::test::OdtStartedModule) return;
        StopNativeFormats();
        DocumentModuleEnd();
        DoneCharClasses();
        zrv::test::OdtReadingStarted = false;
        zrv::test::OdtStartedModule = false;
    }
};

[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new OdtReadingEnv);

}
