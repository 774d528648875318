#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/CommandLine.h"
#include "foundation/Options.h"
#include "platform/Unicode.h"
#include "tests/support/TestSupport.h"

namespace {

std::u16string U(const std::string& s) { return zrv::platform::Utf8ToUtf16(s); }

std::u16string Full(const std::string& name)
{
    return U((std::filesystem::current_path() / name).lexically_normal().string());
}

void Use(std::vector<std::string> args)
{
    std::vector<std::u16string> w;
    for (const auto& a : args)
        w.push_back(U(a));
    SetCommandLineArgs(w);
    ParseCommandLine();
}

TEST(CommandLine, SwitchIndexByNameEitherPrefixAnyCase)
{
    struct Case {
        const char* arg;
        uint8_t index;
    };
    const Case cases[] = {{"-p", swP},       {"/P", swP},     {"-PT", swPT},   {"/npd", swNPD}, {"n", swN},
                          {"-R", swR},       {"/m", swM},     {"-DLS", swDLS}, {"/dSs", swDSS}, {"-fs", swFS},
                          {"/SFN", swSFN},   {"-ui", swUI},   {"-x", NoSwitch}, {"--p", NoSwitch},
                          {"-pp", NoSwitch}, {"", NoSwitch}, {"-\xC5\xBF" "fn", NoSwitch}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(SwitchIndexOf(U(c.arg)), c.index);
    }
}

TEST(CommandLine, HasSwitchNeedsAPrefixAndTheWholeName)
{
    Use({"zrv", "P", "-n", "/Fs", "-dl"});
    EXPECT_FALSE(HasSwitch(swP)); // no prefix: a document
    EXPECT_TRUE(HasSwitch(swN));
    EXPECT_TRUE(HasSwitch(swFS));
    EXPECT_FALSE(HasSwitch(swDLS));
    EXPECT_FALSE(HasSwitch(-1));
    EXPECT_FALSE(HasSwitch(SwitchCount));
}

TEST(CommandLine, ParseTable)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> files;
        int printMode;
        bool printTo;
        std::string collected;
    };
    const Case cases[] = {
        {"nothing", {"zrv"}, {}, 0, false, ""},
        {"documents open", {"zrv", "a.rtf", "b.doc"}, {"a.rtf", "b.doc"}, 1, false, ""},
        {"upper-case slash P prints", {"zrv", "/P", "a.rtf"}, {"a.rtf"}, 2, false, " /P"},
        {"lower-case dash p prints", {"zrv", "a.rtf", "-p"}, {"a.rtf"}, 2, false, " -p"},
        {"print without documents", {"zrv", "-p"}, {}, 0, false, " -p"},
        {"sfn value is not a document",
         {"zrv", "-sfn", "my.ini", "doc.rtf"},
         {"doc.rtf"},
         1,
         false,
         " -sfn \"my.ini\""},
        {"sfn last has no value", {"zrv", "doc.rtf", "-sfn"}, {"doc.rtf"}, 1, false, " -sfn"},
        {"empty sfn value skipped", {"zrv", "-sfn", "", "doc.rtf"}, {"doc.rtf"}, 1, false, " -sfn"},
        {"unknown switch kept", {"zrv", "a.rtf", "-zz", "b.rtf"}, {"a.rtf", "b.rtf"}, 1, false, " -zz"},
        {"absolute paths are documents", {"zrv", "/home/u/a.rtf", "/P", "/x"}, {"/home/u/a.rtf", "/x"}, 2, false,
         " /P"},
        {"ui takes a value", {"zrv", "/UI", "x", "-n"}, {}, 0, false, " /UI \"x\" -n"},
        {"quote in value escaped", {"zrv", "-ui", "a\"b"}, {}, 0, false, " -ui \"a\\\"b\""},
        {"print to", {"zrv", "/pt", "a.rtf", "Printer", "drv", "port"}, {"a.rtf"}, 2, true, ""},
        {"print to without document", {"zrv", "/pt", "", "Printer"}, {}, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.args);
        const TCommandLineParse& p = CommandLineParse();
        std::vector<std::u16string> files;
        for (const auto& f : c.files)
            files.push_back(Full(f));
        EXPECT_EQ(p.FileList, files);
        EXPECT_EQ(p.PrintMode, c.printMode);
        EXPECT_EQ(p.PrintTo, c.printTo);
        EXPECT_EQ(p.CollectedSwitches, U(c.collected));
    }
}

TEST(CommandLine, SwitchValueIsAFullPathOrTheDefault)
{
    Use({"zrv", "-sfn", "set.ini"});
    EXPECT_EQ(SwitchValue(swSFN, "def"), Full("set.ini"));
    EXPECT_EQ(SwitchValue(swUI, "def"), u"def");
    Use({"zrv", "doc.rtf", "-SFN"});
    EXPECT_EQ(SwitchValue(swSFN, "Scrivora.ini"), u"Scrivora.ini");
    // The options read the same switches.
    Use({"zrv", "-dls", "-sfn", "/tmp/x.ini"});
    ASSERT_TRUE(OptionsHooks().HasSwitch);
    EXPECT_TRUE(OptionsHooks().HasSwitch(swDLS));
    EXPECT_FALSE(OptionsHooks().HasSwitch(swDSS));
    EXPECT_EQ(OptionsHooks().SwitchValue(swSFN), u"/tmp/x.ini");
}

}
