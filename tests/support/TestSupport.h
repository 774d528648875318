#pragma once
#include <string>

namespace zrv::test {

// Absolute path of a fixture under tests/data.
std::string DataPath(const std::string& name);

// A fresh empty folder for one test; removed again when the process ends.
std::string ScratchDir();

}
