/*
 * Finds switches and documents in the argument list held by the program state. ParseCommandLine
 * makes one pass, stores the result beside the arguments and installs the query functions for the
 * options. HasSwitch and SwitchValue search the live list on each call, so they follow a later
 * SetCommandLineArgs, while CommandLineParse keeps the result of the last parse. The arguments
 * must therefore be set before parsing.
 */
#include "foundation/CommandLine.h"

#include <filesystem>

#include "foundation/Folders.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "platform/Unicode.h"

using zrv::platform::Utf8ToUtf16;

const char* const SwitchNames[SwitchCount] = {"p", "pt", "npd", "n", "r", "m", "dls", "dss", "fs", "sfn", "ui"};

namespace {

// '-' starts a switch; '/' only where a switch name follows, since every
// absolute path on this system begins with it.
bool IsSwitchArgument(const std::u16string& a)
{
    return !a.empty() && (a[0] == u'-' || (a[0] == u'/' && SwitchIndexOf(a) != NoSwitch));
}

// Ordinal comparison with ASCII case folding only: no locale rules.
bool SameName(std::u16string_view a, const char* name)
{
    // Folds only the argument, so the entries of SwitchNames must be lower case.
    size_t n = 0;
    for (; name[n]; ++n) {
        if (n >= a.size())
            return false;
        char16_t c = a[n];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (c != char16_t(name[n]))
            return false;
    }
    return n == a.size();
}

int FindSwitch(int index)
{
    if (index < 0 || index >= SwitchCount)
        return -1;
    const std::vector<std::u16string>& args = ProgramState().CommandLine.Args;
    // Starts at 1 to pass over the program's own name; the first match wins.
    for (size_t k = 1; k < args.size(); ++k)
        if (IsSwitchArgument(args[k]) && SameName(std::u16string_view(args[k]).substr(1), SwitchNames[index]))
            return int(k);
    return -1;
}

// A name that does not exist yet still becomes a full path, so that the
// document code reports it by its whole name.
std::u16string FullPath(const std::u16string& arg)
{
    if (arg.empty())
        return arg;
    std::u16string p = LongPath(arg);
    if (!p.empty() && p[0] == u'/')
        return p;
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(zrv::platform::Utf16ToUtf8(arg), ec);
    if (ec)
        return arg;
    // Normalising drops "." and ".." parts without touching the disk: "../b.txt" in /home/a
    // becomes "/home/b.txt".
    return Utf8ToUtf16(abs.lexically_normal().string());
}

// Quotes inside a value would split it into more arguments on a restart.
std::u16string Quoted(const std::u16string& v)
{
    std::u16string out = u" \"";
    for (char16_t c : v) {
        if (c == u'"')
            out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

// A default argument is not part of a function's type, so the one-parameter hook needs this
// wrapper.
std::u16string SwitchValueHook(int index) { return SwitchValue(index); }

}

void SetCommandLineArgs(std::vector<std::u16string> args) { ProgramState().CommandLine.Args = std::move(args); }
const std::vector<std::u16string>& CommandLineArgs() { return ProgramState().CommandLine.Args; }

bool HasSwitch(int index) { return FindSwitch(index) >= 0; }

std::u16string SwitchValue(int index, const std::string& def)
{
    const std::vector<std::u16string>& args = ProgramState().CommandLine.Args;
    int k = FindSwitch(index);
    if (k < 0 || size_t(k) + 1 >= args.size())
        return Utf8ToUtf16(def);
    return FullPath(args[size_t(k) + 1]);
}

// The prefix is optional: "/PT", "-pt" and "pt" all give 1.
uint8_t SwitchIndexOf(const std::u16string& argument)
{
    std::u16string_view a(argument);
    if (!a.empty() && (a[0] == u'-' || a[0] == u'/'))
        a.remove_prefix(1);
    for (int i = 0; i < SwitchCount; ++i)
        if (SameName(a, SwitchNames[i]))
            return uint8_t(i);
    return NoSwitch;
}

void ParseCommandLine()
{
    const std::vector<std::u16string>& args = ProgramState().CommandLine.Args;
    TCommandLineParse& parse = ProgramState().CommandLine.Parse;
    // Starts from an empty result, so a second parse does not add to the first.
    parse = TCommandLineParse();
    if (HasSwitch(swPT)) {
        parse.PrintTo = true;
        // Takes the document from the fixed position 2, right after a switch that comes first; the
        // other arguments are not collected in this branch.
        if (args.size() > 2 && !args[2].empty())
            parse.FileList.push_back(FullPath(args[2]));
    } else {
        for (size_t k = 1; k < args.size(); ++k) {
            const std::u16string& a = args[k];
            if (IsSwitchArgument(a)) {
                parse.CollectedSwitches += u' ';
                parse.CollectedSwitches += a;
                uint8_t i = SwitchIndexOf(a);
                // sfn and ui, the names after fs in index order, take the next argument as their
                // value. Skipping it keeps it out of FileList: "-n -sfn a x.txt" collects " -n
                // -sfn \"a\"" and leaves x.txt as the one document.
                if (i != NoSwitch && i > swFS) {
                    if (k + 1 < args.size() && !args[k + 1].empty())
                        parse.CollectedSwitches += Quoted(args[k + 1]);
                    ++k;
                }
            } else if (!a.empty())
                parse.FileList.push_back(FullPath(a));
        }
    }
    // Without a document PrintMode stays 0, even when a print switch is given.
    if (!parse.FileList.empty())
        parse.PrintMode = (HasSwitch(swP) || HasSwitch(swPT)) ? 2 : 1;
    OptionsHooks().HasSwitch = &HasSwitch;
    OptionsHooks().SwitchValue = &SwitchValueHook;
    OptionsHooks().PrintMode = [] { return int(ProgramState().CommandLine.Parse.PrintMode); };
}

const TCommandLineParse& CommandLineParse() { return ProgramState().CommandLine.Parse; }
