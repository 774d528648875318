#pragma once
// One offscreen application per test program, made before the first test
// that needs windows, fonts or painting, and freed at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/App.h"

namespace zrv::test {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { zrv::platform::EnsureApplication(); }
};

inline ::testing::Environment* const guiEnvironment = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return ::testing::AddGlobalTestEnvironment(new GuiEnvironment);
}();

// Where tests write pictures for people to look at: grabs/ under the folder
// the tests run in (the build folder under CTest).
inline std::string GrabPath(const std::string& name)
{
    std::filesystem::path dir = std::filesystem::current_path() / "grabs";
    std::filesystem::create_directories(dir);
    return (dir / (name + ".png")).string();
}

}
