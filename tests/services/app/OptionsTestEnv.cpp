// The font manager the dialog tests make goes when the program ends.
#include <gtest/gtest.h>

#include "foundation/Fonts.h"

namespace {

class OptionsDialogsEnv : public ::testing::Environment {
public:
    void TearDown() override { FreeEnsuredFontManager(); }
};
[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new OptionsDialogsEnv);

}
