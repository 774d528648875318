// zrv_rescomp --out <path without extension> [--function <name>] [--ids <header>]
//             [--binary <TYPE> <NAME> <file>]... [<id-table source>...]
// Writes <path>.cpp and <path>.h; each is rewritten only when it changes, so
// an unchanged result does not rebuild what includes it. --ids also writes the
// constants of the named id tables to <header>.
#include "tools/rescomp/Compiler.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return !f.bad();
}

// Written to a new file and renamed over the old one only when complete.
bool WriteIfChanged(const std::string& path, const std::string& text)
{
    std::string old;
    if (ReadFile(path, old) && old == text)
        return true;
    std::string tmp = path + ".new";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << text;
        f.flush();
        if (!f)
            return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

int Usage()
{
    std::cerr << "usage: zrv_rescomp --out <path> [--function <name>] [--ids <header>] [--binary <TYPE> <NAME> <file>]... "
                 "[<source.txt>...]\n";
    return 2;
}

}

int main(int argc, char** argv)
{
    using namespace zrv::rescomp;
    std::string out;
    std::string function = "zrv_register_builtin_resources";
    std::string ids;
    std::vector<Resource> resources;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            if (a == "--out" && i + 1 < argc) {
                out = argv[++i];
            } else if (a == "--ids" && i + 1 < argc) {
                ids = argv[++i];
            } else if (a == "--function" && i + 1 < argc) {
                function = argv[++i];
            } else if (a == "--binary" && i + 3 < argc) {
                Resource r;
                r.type = argv[i + 1];
                r.name = argv[i + 2];
                if (r.type.empty() || r.name.empty())
                    throw CompileError(std::string(argv[i + 3]) + ": empty resource type or name");
                std::string data;
                if (!ReadFile(argv[i + 3], data))
                    throw CompileError(std::string(argv[i + 3]) + ": cannot read");
                r.data.assign(data.begin(), data.end());
                resources.push_back(std::move(r));
                i += 3;
            } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
                return Usage();
            } else {
                std::string text;
                if (!ReadFile(a, text))
                    throw CompileError(a + ": cannot read");
                resources.push_back(CompileTextSource(text, a));
            }
        }
        if (out.empty())
            return Usage();
        CheckUnique(resources);
        // The source sits beside its header, so it includes it by its bare name.
        std::string header = out + ".h";
        std::string headerName = header.substr(header.find_last_of('/') + 1);
        if (!WriteIfChanged(header, GenerateHeader(function)) ||
            !WriteIfChanged(out + ".cpp", GenerateSource(resources, function, headerName))) {
            std::cerr << "zrv_rescomp: cannot write " << out << ".*\n";
            return 1;
        }
        if (!ids.empty() && !WriteIfChanged(ids, GenerateNamesHeader(resources))) {
            std::cerr << "zrv_rescomp: cannot write " << ids << "\n";
            return 1;
        }
    } catch (const CompileError& e) {
        std::cerr << "zrv_rescomp: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
