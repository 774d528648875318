#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace zrv::test {

std::string DataPath(const std::string& name)
{
    const char* env = std::getenv("ZRV_TEST_DATA");
    std::string base = env && *env ? env : ZRV_TEST_DATA_DIR;
    return base + "/" + name;
}

namespace {
struct ScratchRoot {
    std::string path;
    ~ScratchRoot()
    {
        if (!path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    }
};
ScratchRoot root;
int counter = 0;
}

std::string ScratchDir()
{
    if (root.path.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zrv-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("cannot create scratch folder");
        root.path = tmpl;
    }
    std::string dir = root.path + "/" + std::to_string(++counter);
    std::filesystem::create_directories(dir);
    return dir;
}

}

namespace {
// Tests never need a display; a test program run by hand behaves as under CTest.
struct OffscreenDefault {
    OffscreenDefault() { setenv("QT_QPA_PLATFORM", "offscreen", 0); }
} offscreenDefault;
}
