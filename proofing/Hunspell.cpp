// The outside engine: the system's libhunspell, bound at run time through
// its C interface. Words go to it in the dictionary's own encoding.
#include <dlfcn.h>
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/Unicode.h"
#include "proofing/Spellcheck.h"
#include "proofing/SpellcheckInternal.h"

namespace {

struct THunspellLib {
    void* Handle = nullptr;
    bool Tried = false;
    std::string Path = "libhunspell-1.7.so.0";
    void* (*Create)(const char* aff, const char* dic) = nullptr;
    void (*Destroy)(void* h) = nullptr;
    int (*Spell)(void* h, const char* word) = nullptr;
    int (*Suggest)(void* h, char*** list, const char* word) = nullptr;
    void (*FreeList)(void* h, char*** list, int n) = nullptr;
    char* (*DicEncoding)(void* h) = nullptr;

    // The library stays loaded to the end of the process: spell checkers
    // freed later in the process's exit still call into their engines.
    bool Load()
    {
        if (Tried)
            return Handle != nullptr;
        Tried = true;
        Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!Handle)
            return false;
        Create = reinterpret_cast<decltype(Create)>(dlsym(Handle, "Hunspell_create"));
        Destroy = reinterpret_cast<decltype(Destroy)>(dlsym(Handle, "Hunspell_destroy"));
        Spell = reinterpret_cast<decltype(Spell)>(dlsym(Handle, "Hunspell_spell"));
        Suggest = reinterpret_cast<decltype(Suggest)>(dlsym(Handle, "Hunspell_suggest"));
        FreeList = reinterpret_cast<decltype(FreeList)>(dlsym(Handle, "Hunspell_free_list"));
        DicEncoding = reinterpret_cast<decltype(DicEncoding)>(dlsym(Handle, "Hunspell_get_dic_encoding"));
        if (!Create || !Destroy || !Spell || !Suggest || !FreeList || !DicEncoding) {
            dlclose(Handle);
            Handle = nullptr;
        }
        return Handle != nullptr;
    }
};

THunspellLib& Lib()
{
    static THunspellLib lib;
    return lib;
}

std::string Convert(iconv_t cd, std::string_view in)
{
    if (cd == iconv_t(-1))
        return std::string(in);
    std::string out(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
            if (errno == E2BIG)
                break;
            // A character the other side lacks: skipped, as no word holds it.
            ++src;
            --srcLeft;
        }
    }
    out.resize(out.size() - dstLeft);
    return out;
}

}

struct TEngine {
    void* Handle = nullptr;
    std::string DicPath;
    int Phrases = -1; // unknown until a phrase is looked up
    bool Utf8 = true;
    iconv_t ToDic = iconv_t(-1);
    iconv_t FromDic = iconv_t(-1);
    ~TEngine()
    {
        if (ToDic != iconv_t(-1))
            iconv_close(ToDic);
        if (FromDic != iconv_t(-1))
            iconv_close(FromDic);
        if (Handle)
            Lib().Destroy(Handle);
    }
};

bool HunspellAvailable()
{
    return Lib().Load();
}

void SetHunspellLibrary(const std::string& path)
{
    THunspellLib& lib = Lib();
    if (lib.Handle)
        dlclose(lib.Handle);
    lib.Handle = nullptr;
    lib.Tried = false;
    lib.Path = path.empty() ? "libhunspell-1.7.so.0" : path;
}

TEngine* CreateEngine(const std::string& affPath, const std::string& dicPath)
{
    if (!Lib().Load())
        return nullptr;
    void* h = Lib().Create(affPath.c_str(), dicPath.c_str());
    if (!h)
        return nullptr;
    auto* e = new TEngine;
    e->Handle = h;
    e->DicPath = dicPath;
    const char* enc = Lib().DicEncoding(h);
    std::string encoding = enc ? enc : "ISO8859-1";
    for (char& c : encoding)
        c = char(std::toupper(uint8_t(c)));
    e->Utf8 = encoding == "UTF-8" || encoding == "UTF8";
    if (!e->Utf8) {
        // glibc names the ISO pages with a hyphen after ISO.
        if (encoding.rfind("ISO8859", 0) == 0)
            encoding = "ISO-8859" + encoding.substr(7);
        e->ToDic = iconv_open(encoding.c_str(), "UTF-8");
        e->FromDic = iconv_open("UTF-8", encoding.c_str());
    }
    return e;
}

void DestroyEngine(TEngine* engine)
{
    delete engine;
}

bool EngineSpellUtf8(TEngine* engine, const std::string& utf8)
{
    if (!engine)
        return false;
    const std::string w = engine->Utf8 ? utf8 : Convert(engine->ToDic, utf8);
    return Lib().Spell(engine->Handle, w.c_str()) != 0;
}

std::vector<std::string> EngineSuggestUtf8(TEngine* engine, const std::string& utf8)
{
    std::vector<std::string> out;
    if (!engine)
        return out;
    const std::string w = engine->Utf8 ? utf8 : Convert(engine->ToDic, utf8);
    char** list = nullptr;
    const int n = Lib().Suggest(engine->Handle, &list, w.c_str());
    for (int i = 0; i < n && list; ++i)
        out.push_back(engine->Utf8 ? std::string(list[i]) : Convert(engine->FromDic, list[i]));
    if (list)
        Lib().FreeList(engine->Handle, &list, n);
    return out;
}

bool EngineHasPhrases(TEngine* engine)
{
    if (!engine)
        return false;
    if (engine->Phrases >= 0)
        return engine->Phrases != 0;
    // An entry's word ends at '/', a tab, or a space before a field ("po:").
    engine->Phrases = 0;
    std::ifstream in(engine->DicPath, std::ios::binary);
    std::string line;
    std::getline(in, line); // the count
    while (std::getline(in, line)) {
        size_t end = line.find_first_of("/\t\r");
        std::string_view w(line.data(), end == std::string::npos ? line.size() : end);
        for (size_t sp = w.find(' '); sp != std::string_view::npos; sp = w.find(' ', sp + 1)) {
            const bool field = sp + 3 < w.size() && std::islower(uint8_t(w[sp + 1])) && std::islower(uint8_t(w[sp + 2])) &&
                               w[sp + 3] == ':';
            if (field) {
                w = w.substr(0, sp);
                break;
            }
        }
        if (w.find(' ') != std::string_view::npos) {
            engine->Phrases = 1;
            break;
        }
    }
    return engine->Phrases != 0;
}
