// The readers' tests start the document module and the native formats when
// they first need them; this ends what they started once every test has run,
// so that leak checks see a clean exit.
#include <gtest/gtest.h>

#include "document/Doc.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"

namespace {

class MarkupModuleEnv : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!FileReadBuffer) return;
        StopNativeFormats();
        DocumentModuleEnd();
        DoneCharClasses();
    }
};

[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new MarkupModuleEnv);

}
