#pragma once
#include <string>
#include <vector>

namespace zrv::test {

// Absolute path of a fixture under tests/data.
std::string DataPath(const std::string& name);

// A fresh empty folder for one test; removed again when the process ends.
std::string ScratchDir();

// A file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::string& path);
// Writes the bytes as the whole file, making its folder when missing.
void WriteBytes(const std::string& path, const std::string& bytes);

// Whether an executable of that name is on the PATH.
bool HaveProgram(const std::string& name);

// Runs a program with an argument list (never through a shell); its standard
// output goes to outFile when given, else nowhere, and its errors nowhere. It
// runs in workDir when given. The exit status, or -1 when it did not exit.
int RunProgram(const std::vector<std::string>& args, const std::string& outFile = {}, const std::string& workDir = {});

}
