/*
 * Checks the resource compiler from source text to generated C++. A source goes through
 * CompileTextSource, which gives a type, a name and binary data. Id tables are read back with the
 * program's own reader or compared byte by byte, and menus are compared with records built by Item
 * and Join. Bad sources must throw a CompileError, in the table tests with the right file name and
 * line. The last tests look for the expected lines in the generated source and header.
 */
#include "tools/rescomp/Compiler.h"

#include "foundation/IdTables.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace zrv::rescomp;

namespace {

// Reads in binary mode so that line ends reach the compiler unchanged. A file that can't be opened
// gives an empty string.
std::string ReadFixture(const std::string& name)
{
    std::ifstream f(zrv::test::DataPath(name), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(Rescomp, IdTableSourceReadsBackThroughTheReader)
{
    Resource r = CompileTextSource(ReadFixture("idtables/fixture.txt"), "fixture.txt");
    EXPECT_EQ(r.type, "FIXTURE");
    EXPECT_EQ(r.name, "Sample");
    TIdTable t(r.data);
    EXPECT_EQ(IdTableCount(t), 8);
    EXPECT_EQ(LookupIdText(t, 300), u"Third");
    EXPECT_EQ(LookupIdText(t, -5), u"Negative id");
    EXPECT_EQ(LookupIdText(t, 100), u"First line\nSecond line\r\n\tTabbed \\ backslash");
    EXPECT_EQ(LookupIdText(t, INT32_MAX), u"Largest id");
    EXPECT_EQ(LookupIdText(t, INT32_MIN), u"Smallest id");
    EXPECT_EQ(LookupIdText(t, 200), u"Unicode: \u00e9\u20ac\U0001F600");
    EXPECT_EQ(LookupIdText(t, 250), u"");
    // This is the longest text an entry can hold, as the length has ten bits.
    EXPECT_EQ(LookupIdTextUtf8(t, 400).size(), 1023u);
    // An id that is not in the table reads as empty text, so a lookup alone can't tell it from an
    // entry whose text is empty.
    EXPECT_EQ(LookupIdText(t, 101), u"");
}

TEST(Rescomp, LayoutIsCountIdsWordsThenTexts)
{
    auto d = BuildIdTable({{20, "bb"}, {10, "a"}});
    // Each text word holds the length in its low 10 bits and the offset from the start of the data
    // above them. The texts start at 4 + 2 * 4 + 2 * 4 = 20, so the first word is 20 * 1024 + 1,
    // stored low byte first as 1, 80, 0, 0. The entries are given as 20, 10 and come out in
    // ascending order, which the texts follow.
    const std::vector<uint8_t> want = {
        2, 0, 0, 0,                                  // count
        10, 0, 0, 0, 20, 0, 0, 0,                    // ids, ascending
        1, 20 << 2, 0, 0,                            // offset 20, length 1
        2, 21 << 2, 0, 0,                            // offset 21, length 2
        'a', 'b', 'b',
    };
    EXPECT_EQ(d, want);
    EXPECT_EQ(BuildIdTable({}), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(Rescomp, EmptySourceGivesATableWithNoEntries)
{
    Resource r = CompileTextSource(ReadFixture("idtables/empty.txt"), "empty.txt");
    EXPECT_EQ(r.name, "Empty");
    EXPECT_EQ(IdTableCount(r.data), 0);
    EXPECT_EQ(LookupIdText(r.data, 0), u"");
}

TEST(Rescomp, WindowsLineEndsAndByteOrderMarkAreAccepted)
{
    // A CR left at the end of a line would show up as part of the text, which the exact comparison
    // below would catch.
    Resource r = CompileTextSource("\xEF\xBB\xBF#resource idtable T N\r\n1\tone\r\n2\ttwo\r\n", "crlf.txt");
    EXPECT_EQ(LookupIdText(r.data, 1), u"one");
    EXPECT_EQ(LookupIdText(r.data, 2), u"two");
}

TEST(Rescomp, BadSourcesAreRejectedWithTheirLine)
{
    struct Case { const char* source; const char* message; };
    const Case cases[] = {
        {"1\tno header\n", "bad.txt:1: entry before the #resource line"},
        {"# only a comment\n", "bad.txt:2: no #resource line"},
        {"#resource dialog T N\n", "bad.txt:1: expected"},
        {"#resource idtable T\n", "bad.txt:1: expected"},
        {"#resource idtable T N\n#resource idtable T M\n", "bad.txt:2: second #resource line"},
        {"#resource idtable T N/x\n", "bad.txt:1: resource type and name"},
        {"#resource idtable T N\n1 one\n", "bad.txt:2: expected <id><TAB><text>"},
        {"#resource idtable T N\nabc\tx\n", "bad.txt:2: bad id"},
        {"#resource idtable T N\n12x\tx\n", "bad.txt:2: bad id"},
        {"#resource idtable T N\n\tx\n", "bad.txt:2: bad id"},
        {"#resource idtable T N\n2147483648\tx\n", "bad.txt:2: id out of 32-bit range"},
        {"#resource idtable T N\n5\ta\n5\tb\n", "bad.txt:3: duplicate id 5"},
        {"#resource idtable T N\n5\ta\\qb\n", "bad.txt:2: unknown escape \\q"},
        {"#resource idtable T N\n5\tab\\\n", "bad.txt:2: backslash at the end"},
        {"#resource idtable T N\n5\t\xC3\n", "bad.txt:2: text is not valid UTF-8"},
        {"#resource idtable T N\n5\t\xED\xA0\x80\n", "bad.txt:2: text is not valid UTF-8"},
        {"#resource idtable T N other\n", "bad.txt:1: expected"},
        {"#resource idtable T N named\n5\n", "bad.txt:2: expected <id><TAB><name>"},
        {"#resource idtable T N named\n5\t9lives\tx\n", "bad.txt:2: bad name \"9lives\""},
        {"#resource idtable T N named\n5\tcm-x\tx\n", "bad.txt:2: bad name"},
        {"#resource idtable T N named\n5\t\tx\n", "bad.txt:2: bad name \"\""},
        {"#resource idtable T N named\n5\tcmA\tx\n6\tcmA\ty\n", "bad.txt:3: duplicate name cmA"},
    };
    for (const auto& c : cases) {
        // The exception is caught by hand because its message matters too. rfind with position 0
        // matches only at the start, so a case may give just the beginning of the message.
        try {
            CompileTextSource(c.source, "bad.txt");
            ADD_FAILURE() << "accepted: " << c.source;
        } catch (const CompileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    std::string tooLong = "#resource idtable T N\n5\t" + std::string(1024, 'z') + "\n";
    EXPECT_THROW(CompileTextSource(tooLong, "long.txt"), CompileError);
    // BuildIdTable makes these checks itself, so entries that don't come from a source text are
    // held to the same limits.
    EXPECT_THROW(BuildIdTable({{1, std::string(1024, 'z')}}), CompileError);
    EXPECT_THROW(BuildIdTable({{1, "a"}, {1, "b"}}), CompileError);
}

TEST(Rescomp, TablesBeyondTheOffsetBitsAreRejected)
{
    std::vector<IdTableEntry> entries;
    // An offset has 22 bits and reaches 4194303. With 4200 entries the texts start at 33604 and
    // the last one at 33604 + 4199 * 1000 = 4232604, which no longer fits, although each text on
    // its own is short enough.
    for (int32_t i = 0; i < 4200; ++i)
        entries.push_back({i, std::string(1000, 'x')}); // about 4.2 MB of text
    EXPECT_THROW(BuildIdTable(entries), CompileError);
}

// Builds the expected record of one menu item: a length byte, the caption and the id in four
// bytes, lowest first. The cast to unsigned lets negative ids be shifted as plain bits, so -7
// becomes F9 FF FF FF.
std::vector<uint8_t> Item(const std::string& caption, int32_t id)
{
    std::vector<uint8_t> v = {uint8_t(caption.size())};
    v.insert(v.end(), caption.begin(), caption.end());
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(uint32_t(id) >> (8 * i)));
    return v;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> v;
    for (const auto& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

TEST(Rescomp, MenuSourceBecomesItemRecordsWithSubmenuMarks)
{
    struct Case { const char* source; std::vector<uint8_t> want; };
    // The marks stand where the length byte of an item would be, so a caption may have at most 253
    // bytes. They open and close a submenu.
    const std::vector<uint8_t> open = {254}, close = {255};
    const Case cases[] = {
        // An item with a child, then an item after the submenu.
        {"Abc\t10\n\tX\t11\nY\t12\n", Join({Item("Abc", 10), open, Item("X", 11), close, Item("Y", 12)})},
        // Leaving two levels at once closes both.
        {"A\t1\n\tB\t2\n\t\tC\t3\nD\t4\n",
         Join({Item("A", 1), open, Item("B", 2), open, Item("C", 3), close, close, Item("D", 4)})},
        // The end of the source closes what is still open.
        {"A\t1\n\tB\t2\n", Join({Item("A", 1), open, Item("B", 2), close})},
        // Separators need no id; placeholders and negative ids keep theirs.
        {"&File\t100\n-\n?\t-7\nPa&ste Options\t3370\n",
         Join({Item("&File", 100), Item("-", 0), Item("?", -7), Item("Pa&ste Options", 3370)})},
        {"# only comments and blank lines\n\n", {}},
    };
    for (const auto& c : cases) {
        Resource r = CompileTextSource(std::string("#resource menu _MENU TEST\n") + c.source, "menu.txt");
        EXPECT_EQ(r.type, "_MENU");
        EXPECT_EQ(r.name, "TEST");
        EXPECT_EQ(r.data, c.want) << c.source;
    }
    // 253 is the greatest length that can't be mistaken for a mark.
    std::string longest(253, 'c');
    Resource r = CompileTextSource("#resource menu _MENU L\n" + longest + "\t1\n", "menu.txt");
    EXPECT_EQ(r.data, Item(longest, 1));
}

TEST(Rescomp, BadMenuSourcesAreRejected)
{
    // The number of leading tabs is the depth. The first item has to be at depth 0, and an item
    // may be only one level deeper than the one before it. An item other than a separator needs an
    // id.
    const char* bad[] = {
        "\tIndented first\t1\n",
        "A\t1\n\t\tTwo levels down\t2\n",
        "\t\n",
        "No id\n",
        "A\tbad\n",
        "A\t\n",
    };
    for (const char* b : bad)
        EXPECT_THROW(CompileTextSource(std::string("#resource menu _MENU T\n") + b, "menu.txt"), CompileError) << b;
    // A length of 254 would read as the mark that opens a submenu.
    EXPECT_THROW(CompileTextSource("#resource menu _MENU T\n" + std::string(254, 'c') + "\t1\n", "menu.txt"),
                 CompileError);
}

TEST(Rescomp, OneTypeAndNameMayBeGivenOnlyOnce)
{
    // The type and name count together, so Cat may occur once under PNG and once under SVG.
    std::vector<Resource> rs = {{"PNG", "Cat", {1}, {}}, {"PNG", "Dog", {2}, {}}, {"SVG", "Cat", {3}, {}}};
    EXPECT_NO_THROW(CheckUnique(rs));
    rs.push_back({"png", "CAT", {4}, {}}); // the store would not tell these apart
    EXPECT_THROW(CheckUnique(rs), CompileError);
}

TEST(Rescomp, GeneratedSourceHoldsEveryByteAndRegistersItself)
{
    // The bytes cover the awkward cases in a string literal: a zero, a quote, a backslash followed
    // by a digit, and a byte above 127.
    std::vector<Resource> rs = {{"BIN", "Blob", {0, '"', '\\', '7', 0xFF, 'a'}, {}}};
    std::string src = GenerateSource(rs, "test_register", "Gen.h");
    EXPECT_NE(src.find("#include \"Gen.h\""), std::string::npos);
    // Escapes are three octal digits, so the '7' after the quote's escape stays a character.
    EXPECT_NE(src.find("\"\\000\\042\\1347\\377a\""), std::string::npos) << src;
    // The data is written as a string literal, so 1 is taken off its size for the closing zero.
    EXPECT_NE(src.find("{\"BIN\", \"Blob\", kData0, sizeof kData0 - 1}"), std::string::npos);
    EXPECT_NE(src.find("extern \"C\" void test_register()"), std::string::npos);
    EXPECT_NE(GenerateHeader("test_register").find("extern \"C\" void test_register();"), std::string::npos);
}

TEST(Rescomp, NamedIdTableGivesConstantsAndKeepsNameOnlyIdsOutOfTheTable)
{
    // The ids are out of order here, and 15 has a name but no text. It gets a constant in the
    // header but no entry in the table, which leaves a count of 2.
    Resource r = CompileTextSource("#resource idtable T N named\n20\tcmSecond\tTwo\n10\tcmFirst\tOne\n"
                                   "15\tcmQuiet\n",
                                   "named.txt");
    TIdTable t(r.data);
    EXPECT_EQ(IdTableCount(t), 2);
    EXPECT_EQ(LookupIdText(t, 10), u"One");
    EXPECT_EQ(LookupIdText(t, 15), u"");
    std::string h = GenerateNamesHeader({r});
    const size_t first = h.find("inline constexpr int32_t cmFirst = 10;\n");
    const size_t quiet = h.find("inline constexpr int32_t cmQuiet = 15;\n");
    const size_t second = h.find("inline constexpr int32_t cmSecond = 20;\n");
    ASSERT_NE(first, std::string::npos) << h;
    ASSERT_NE(quiet, std::string::npos) << h;
    ASSERT_NE(second, std::string::npos) << h;
    // The constants are written in ascending id order and not in the order of the source.
    EXPECT_LT(first, quiet);
    EXPECT_LT(quiet, second);
    // Each source compiles on its own. The clash only shows when both go into one header, where
    // the two constants would have the same name.
    Resource a = CompileTextSource("#resource idtable T A named\n1\tcmSame\tx\n", "a.txt");
    Resource b = CompileTextSource("#resource idtable T B named\n2\tcmSame\ty\n", "b.txt");
    EXPECT_THROW(GenerateNamesHeader({a, b}), CompileError);
}

}
