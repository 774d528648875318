/*
 * Checks the address book from its text file to the imports that fill it. The first tests parse,
 * normalise, save and list books, with attention to blank lines, encodings and failed saves. The
 * CSV tests follow the import in order: a text becomes a table, a choice of fields and lines is
 * made from its header or from remembered settings, and the two together give the addresses. The
 * last test reads vCards directly into a list. Files are written below the home folder that the
 * fixture provides.
 */
#include "services/app/AddressBook.h"

#include <sys/stat.h>

#include <fstream>

#include "foundation/Utils.h"
#include "services/app/AddressImport.h"
#include "tests/services/app/OptionsTestEnv.h"

namespace {

using zrv::platform::Utf8ToUtf16;

// Gives an empty string when the file can't be opened, so a lost book fails the comparison in the
// same way as a changed one.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file when the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEnvAddressList Parsed(std::u16string_view text)
{
    TEnvAddressList list;
    ParseAddressBook(text, list);
    return list;
}

class AddressBookTest : public zrv::test::OptionsFixture {};

TEST_F(AddressBookTest, ReadingKeepsOnlyAddressedEntriesWithinTheLimits)
{
    const std::u16string longLine(600, u'x');
    // Blank lines separate the entries, and several in a row count as one gap. "Title only" has no
    // address line and is dropped. The long address and the long title are cut to their limits,
    // and the last entry shows that a bare LF ends a line as well.
    const std::u16string text = u"Ada\r\n12 Analytical Row\r\nLondon\r\n\r\n\r\n\r\nTitle only\r\n\r\n"
                                u"Long\r\n" + longLine + u"\r\n\r\n" + std::u16string(200, u'T') + u"\nshort\n";
    const TEnvAddressList list = Parsed(text);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Name, u"Ada");
    EXPECT_EQ(list[0].Address, u"12 Analytical Row\r\nLondon");
    EXPECT_EQ(list[1].Name, u"Long");
    EXPECT_EQ(list[1].Address, longLine.substr(0, MaxAddressText));
    EXPECT_EQ(list[2].Name.size(), MaxAddressTitle);
    EXPECT_EQ(list[2].Address, u"short");
}

TEST_F(AddressBookTest, RepeatedTitlesAreNumberedAndRepeatsDropped)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::u16string, std::u16string>> in;
        std::vector<std::pair<std::u16string, std::u16string>> out;
    };
    // A repeated title gets the next free number, and a number it already has is replaced: with
    // Home, (2) and (3) in use, another "Home (2)" becomes "Home (4)". Entries equal in title and
    // address, ignoring case, are merged into the first. "(2)" alone has no title before the
    // number, so it is treated as a plain title and becomes "(2) (2)".
    const Case cases[] = {
        {"two homes", {{u"Home", u"a"}, {u"Home", u"b"}}, {{u"Home", u"a"}, {u"Home (2)", u"b"}}},
        {"three homes", {{u"Home", u"a"}, {u"Home", u"b"}, {u"home", u"c"}},
         {{u"Home", u"a"}, {u"Home (2)", u"b"}, {u"home (3)", u"c"}}},
        {"numbered title again",
         {{u"Home", u"a"}, {u"Home", u"b"}, {u"Home", u"c"}, {u"Home (2)", u"d"}},
         {{u"Home", u"a"}, {u"Home (2)", u"b"}, {u"Home (3)", u"c"}, {u"Home (4)", u"d"}}},
        {"numbered title first", {{u"Home (2)", u"a"}, {u"Home", u"b"}, {u"Home", u"c"}},
         {{u"Home", u"b"}, {u"Home (2)", u"a"}, {u"Home (3)", u"c"}}},
        {"same ignoring case", {{u"Home", u"12 Row"}, {u"HOME", u"12 ROW"}}, {{u"Home", u"12 Row"}}},
        {"sorted by title", {{u"zed", u"1"}, {u"Alpha", u"2"}, {u"beta", u"3"}},
         {{u"Alpha", u"2"}, {u"beta", u"3"}, {u"zed", u"1"}}},
        {"short numbered-looking title", {{u"(2)", u"a"}, {u"(2)", u"b"}}, {{u"(2)", u"a"}, {u"(2) (2)", u"b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEnvAddressList list;
        for (const auto& [n, a] : c.in)
            list.push_back({n, a});
        NormalizeAddressList(list);
        ASSERT_EQ(list.size(), c.out.size());
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].Name, c.out[i].first);
            EXPECT_EQ(list[i].Address, c.out[i].second);
        }
    }
}

TEST_F(AddressBookTest, SavedBookReadsBackWithItsEmptyAddressLine)
{
    const std::u16string typed = u"Ada Lovelace\r\n\r\n12 Analytical Row";
    // An empty line would end the entry in the file, so KeepEmptyAddressLines puts a space on it.
    // The line comes back with that space after loading.
    TEnvAddressList list{{u"Ada", KeepEmptyAddressLines(typed)}, {u"Bob", u"1 Road\r\nTown"}};
    EXPECT_EQ(AddressBookBytes(list), "Ada\r\nAda Lovelace\r\n \r\n12 Analytical Row\r\n\r\nBob\r\n1 Road\r\nTown\r\n");
    const std::string path = home + "/book.txt";
    ASSERT_TRUE(SaveAddressBook(Utf8ToUtf16(path), list));
    TEnvAddressList back;
    LoadAddressBook(Utf8ToUtf16(path), back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Address, u"Ada Lovelace\r\n \r\n12 Analytical Row");
    // Non-ASCII text gets the byte-order mark.
    list[1].Address = u"1 Stra\u00dfe";
    EXPECT_EQ(AddressBookBytes(list).substr(0, 3), "\xEF\xBB\xBF");
}

TEST(AddressBookText, EachKindOfLineBreakIsOneBreak)
{
    struct Case {
        std::u16string_view Text, CrLf, Stored;
    };
    // CrLf is the text with each break as CR LF, and Stored has "||" for each break. In "a\r\r\nb"
    // the first CR is one break and the CR LF after it the second, which gives four bars.
    const Case cases[] = {
        {u"a\rb", u"a\r\nb", u"a||b"},
        {u"a\nb", u"a\r\nb", u"a||b"},
        {u"a\r\nb", u"a\r\nb", u"a||b"},
        // LF CR is two breaks, as is a CR LF after a CR.
        {u"a\n\rb", u"a\r\n\r\nb", u"a||||b"},
        {u"a\r\r\nb", u"a\r\n\r\nb", u"a||||b"},
        {u"\r\nend\r", u"\r\nend\r\n", u"||end||"},
        {u"none", u"none", u"none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithCrLf(c.Text), c.CrLf);
        EXPECT_EQ(LinesToStoredText(c.Text), c.Stored);
        // Expanding the stored form gives the CR LF text and not the original, so the kind of line
        // break is lost on the way.
        EXPECT_EQ(ExpandLineBreaksW(c.Stored), c.CrLf);
    }
}

TEST_F(AddressBookTest, BookEncodingFollowsMarkThenUtf8ThenWindows1252)
{
    // The literal is split before the e because a hex escape takes in as many hex digits as
    // follow, and e is one of them.
    EXPECT_EQ(DecodeContactText("\xEF\xBB\xBFStra\xC3\x9F" "e"), u"Stra\u00dfe");
    EXPECT_EQ(DecodeContactText("Stra\xC3\x9F" "e"), u"Stra\u00dfe");
    // DF followed by e is not valid UTF-8, so the whole text is read as Windows-1252, where 80 is
    // the euro sign.
    EXPECT_EQ(DecodeContactText("Stra\xDF" "e \x80"), u"Stra\u00dfe \u20ac");
    EXPECT_EQ(DecodeContactText("\xED\xA0\x80"), u"\u00ed\u00a0\u20ac"); // a surrogate is not UTF-8
}

TEST_F(AddressBookTest, FailedSaveKeepsTheOldBook)
{
    // A folder that cannot exist: a file stands in its place.
    WriteAll(home + "/plain", "x");
    EXPECT_FALSE(SaveAddressBook(Utf8ToUtf16(home + "/plain/book.txt"), {{u"New", u"Other"}}));
    const std::string folder = home + "/ro";
    mkdir(folder.c_str(), 0700);
    WriteAll(folder + "/book.txt", "Old\r\nAddress\r\n");
    // The folder gets read-only while book.txt itself stays writable. The save is still expected
    // to fail, so it has to depend on creating a file in the folder and not on overwriting the
    // book in place.
    chmod(folder.c_str(), 0500);
    const bool saved = SaveAddressBook(Utf8ToUtf16(folder + "/book.txt"), {{u"New", u"Other"}});
    // Write access is given back before the checks and the skip, so that the folder can be removed
    // whichever way the test ends.
    chmod(folder.c_str(), 0700);
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(folder + "/book.txt"), "Old\r\nAddress\r\n");
}

TEST_F(AddressBookTest, BooksAreListedFromTheFolderTree)
{
    EXPECT_TRUE(ListAddressBooks().empty());
    const std::string folder = zrv::platform::Utf16ToUtf8(AddressBookFolder());
    ASSERT_TRUE(ForceFolders(AddressBookFolder() + u"Sub"));
    // The folder's path ends with a separator, so names are added to it directly. The search goes
    // into subfolders and takes only the .txt files, and the display name has neither folder nor
    // extension.
    WriteAll(folder + "Sub/Family.txt", "");
    WriteAll(folder + "Work.txt", "");
    WriteAll(folder + "notes.doc", "");
    const auto books = ListAddressBooks();
    ASSERT_EQ(books.size(), 2u);
    EXPECT_EQ(AddressBookDisplayName(books[0]), u"Family");
    EXPECT_EQ(AddressBookDisplayName(books[1]), u"Work");
}

// ---- CSV ----

TCsvTable Csv(std::u16string_view text)
{
    TCsvTable t;
    // The helper returns a value, which rules out an ASSERT here. After a failure the test goes on
    // with whatever is in the table.
    EXPECT_TRUE(ParseCsvText(text, u',', t));
    return t;
}

TEST_F(AddressBookTest, CsvNeedsARecordAndASeparatedHeader)
{
    TCsvTable t;
    // A header without a record is refused, and so is a header of one column, in which no
    // separator can be found. The semicolon is recognised below although a comma is passed in, and
    // the blank line after that header is skipped.
    EXPECT_FALSE(ParseCsvText(u"Name,Street\r\n", u',', t));
    EXPECT_FALSE(ParseCsvText(u"Name\r\nAda\r\n", u',', t));
    EXPECT_FALSE(ParseCsvText(u"\r\n\r\n", u',', t));
    EXPECT_TRUE(ParseCsvText(u"Name;Street\r\n\r\nAda;Row\r\n", u',', t));
    // The locale's separator counts, unless it is no single byte.
    EXPECT_TRUE(ParseCsvText(u"Name\tStreet\nAda\tRow", u'\t', t));
    EXPECT_FALSE(ParseCsvText(u"Name\u3001Street\nAda\u3001Row", u'\u3001', t));
}

TEST_F(AddressBookTest, CsvQuotesHoldSeparatorsQuotesAndLineBreaks)
{
    // Within quotes a separator or line break is text and two quotes stand for one. A quote in the
    // middle of an unquoted field is kept as it is. The header sets the width, so the fourth field
    // "extra" is dropped and the short record is filled up with empty fields.
    const TCsvTable t = Csv(u"\"Name\",\"Street\",Note\r\n\"Lovelace, Ada\",\"12 \"\"Row\"\"\r\nLondon\",a\"b,extra\r\n"
                            u"Short\r\n");
    ASSERT_EQ(t.Rows.size(), 3u);
    EXPECT_EQ(t.Rows[0], (std::vector<std::u16string>{u"Name", u"Street", u"Note"}));
    EXPECT_EQ(t.Rows[1], (std::vector<std::u16string>{u"Lovelace, Ada", u"12 \"Row\"\r\nLondon", u"a\"b"}));
    EXPECT_EQ(t.Rows[2], (std::vector<std::u16string>{u"Short", u"", u""}));
}

// The e-mail column is not part of the default choice, and the second record has nothing but a
// name. The tests below rely on both.
const char16_t* const kEnglish =
    u"Name,Home Street,Home City,Home Postal Code,Home State,Home Country/Region,E-mail\r\n"
    u"Ada Lovelace,12 Analytical Row,London,W1,Middlesex,UK,ada@example.org\r\n"
    u"Name Only,,,,,,\r\n";

TEST_F(AddressBookTest, CsvDefaultLayoutsArrangeKnownExports)
{
    TCsvTable t = Csv(kEnglish);
    TCsvChoice c = InitialCsvChoice(t.Rows[0], u"", "");
    EXPECT_EQ(c.Fields, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(CsvLayoutString(c), "011223");
    EXPECT_EQ(BuildCsvAddress(t.Rows[1], c), u"Ada Lovelace\r\n12 Analytical Row London\r\nW1 Middlesex\r\nUK");
    // The name-only record is left out with more than three fields.
    const TEnvAddressList list = CsvAddresses(t, c);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Name, u"Ada Lovelace");

    t = Csv(u"Nom,Rue (domicile),Ville (domicile),Code postal (domicile),D\u00e9partement (domicile),"
            u"Pays/r\u00e9gion (domicile)\r\nAda,Rue 1,Paris,75001,IDF,France\r\n");
    c = InitialCsvChoice(t.Rows[0], u"", "");
    // The French layout leaves out the department in column 4 and puts the postal code before the
    // city, so the field order differs from the column order.
    EXPECT_EQ(c.Fields, (std::vector<int>{0, 1, 3, 2, 5}));
    EXPECT_EQ(CsvLayoutString(c), "01223");
    EXPECT_EQ(BuildCsvAddress(t.Rows[1], c), u"Ada\r\nRue 1\r\n75001 Paris\r\nFrance");

    // Remembered names win; a layout that does not fit is replaced.
    t = Csv(kEnglish);
    // Remembered names are matched without regard to case and keep their remembered order, here
    // columns 6, 0 and 2.
    c = InitialCsvChoice(t.Rows[0], u"e-mail||NAME||Home City", "011");
    EXPECT_EQ(c.Fields, (std::vector<int>{6, 0, 2}));
    EXPECT_EQ(CsvLayoutString(c), "011");
    c = InitialCsvChoice(t.Rows[0], u"E-mail||Name||Home City", "016");
    EXPECT_EQ(CsvLayoutString(c), "001");
    // No column is called Fax, so the remembered names and layout are both dropped and the default
    // for this header is used.
    c = InitialCsvChoice(t.Rows[0], u"E-mail||Fax", "01");
    EXPECT_EQ(CsvLayoutString(c), "011223");
}

TEST_F(AddressBookTest, CsvRecordsWithOnlyTheFirstFieldAreImportedWhenNothingElseIs)
{
    const TCsvTable t = Csv(u"A,B,C,D\r\nx,,,\r\ny,,,\r\n");
    // With more than three fields, records filled only in the first are normally left out. Here
    // that would leave nothing, so both are imported. The choice of three fields below does not
    // apply the rule at all.
    TCsvChoice c{{0, 1, 2, 3}, {0, 1, 1, 2}};
    EXPECT_EQ(CsvImportedRecords(t, c), (std::vector<bool>{true, true}));
    c = {{0, 1, 2}, {0, 1, 2}};
    EXPECT_EQ(CsvImportedRecords(t, c), (std::vector<bool>{true, true}));
    // A record with an empty first field counts as usable.
    const TCsvTable u = Csv(u"A,B,C,D\r\nx,,,\r\n,b,,\r\n");
    c = {{0, 1, 2, 3}, {0, 1, 1, 2}};
    EXPECT_EQ(CsvImportedRecords(u, c), (std::vector<bool>{false, true}));
    const TEnvAddressList list = CsvAddresses(u, c);
    ASSERT_EQ(list.size(), 1u);
    // The name of the entry comes from the first text there is, as this record has an empty first
    // field.
    EXPECT_EQ(list[0].Name, u"b");
}

TEST_F(AddressBookTest, CsvAddressKeepsSkippedLinesAndDropsEmptyOnes)
{
    const std::vector<std::u16string> record{u"Ada", u"", u"London", u""};
    struct Case {
        std::vector<int> lines;
        const char16_t* address;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, u"Ada London"},
        {{0, 1, 2, 3}, u"Ada\r\nLondon"},
        {{0, 1, 3, 3}, u"Ada\r\n \r\nLondon"},
        {{1, 1, 2, 2}, u"Ada\r\nLondon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lines));
        EXPECT_EQ(BuildCsvAddress(record, TCsvChoice{{0, 1, 2, 3}, c.lines}), c.address);
    }
}

TEST_F(AddressBookTest, CsvFieldsMoveBetweenLines)
{
    struct Case {
        const char* what;
        std::vector<int> lines;
        size_t from;
        int line, position;
        std::vector<int> fields, after;
    };
    const Case cases[] = {
        {"only line-0 field down", {0, 1, 1, 2, 2, 3}, 0, 2, 1, {1, 2, 3, 0, 4, 5}, {0, 0, 1, 1, 1, 2}},
        {"below the last line", {0, 1, 1}, 1, 5, 0, {0, 2, 1}, {0, 1, 5}},
        {"within a line", {0, 1, 1, 1}, 1, 1, 2, {0, 2, 3, 1}, {0, 1, 1, 1}},
        {"onto an empty line", {0, 2, 2}, 2, 1, 3, {0, 2, 1}, {0, 1, 2}},
        {"to the front", {0, 0, 1}, 2, 0, 0, {2, 0, 1}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCsvChoice choice;
        for (size_t i = 0; i < c.lines.size(); ++i)
            choice.Fields.push_back(int(i));
        choice.Lines = c.lines;
        MoveCsvField(choice, c.from, c.line, c.position);
        EXPECT_EQ(choice.Fields, c.fields);
        EXPECT_EQ(choice.Lines, c.after);
    }
}

TEST_F(AddressBookTest, ElevenTickedFieldsPutTheLastOnLineSixWhichIsNotReused)
{
    EXPECT_EQ(DefaultCsvLines(1), std::vector<int>{0});
    EXPECT_EQ(DefaultCsvLines(2), (std::vector<int>{0, 1}));
    const std::vector<int> lines = DefaultCsvLines(11);
    EXPECT_EQ(lines, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 6}));
    std::vector<std::u16string> header;
    TCsvChoice c;
    for (int i = 0; i < 11; ++i) {
        header.push_back(u"F" + Utf8ToUtf16(std::to_string(i)));
        c.Fields.push_back(i);
    }
    c.Lines = lines;
    const TCsvChoice next = InitialCsvChoice(header, CsvStoredNames(c, header), CsvLayoutString(c));
    EXPECT_EQ(next.Fields, c.Fields);
    EXPECT_EQ(CsvLayoutString(next), "00112233445");
}

// ---- vCard ----

TEST_F(AddressBookTest, VCardsGiveOneEntryPerContactWithAnAddress)
{
    // The first card has two addresses, and the one marked home and preferred wins although the
    // work address comes first. Unfolding removes the line break and one space, so the second
    // space still separates "Analytical" and "Row". The second card has no FN, so its name is
    // built from N with the given name first. Its "=" at a line end joins the lines, while =0D=0A
    // is a real break. The third card has no address and gives no entry, and the last has bare LF
    // line ends.
    const std::string vcf =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lovelace;Ada;;Lady;\r\nFN:Ada Lovelace\r\n"
        "item1.ADR;TYPE=WORK:;;1 Office\\, Suite 2;Cambridge;;CB1;UK\r\n"
        "ADR;TYPE=home,pref:;;12 Analytical\r\n  Row\\nFlat 3;London;Greater London;W1\\;A;United\r\n  Kingdom\r\n"
        "END:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Babbage;Charles\r\n"
        "ADR;HOME;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:;;Stra=DFe 1=0D=0A=\r\nHof;M=FCnchen;;80331;\r\n"
        "END:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:No Address\r\nTEL:123\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\nVERSION:4.0\nFN:Grace Hopper\nADR;TYPE=\"work,voice\":;;;Arlington;VA;;USA\nEND:VCARD\n";
    const TEnvAddressList list = ParseVCards(vcf);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Name, u"Ada Lovelace");
    // The name becomes the first address line, and city, region and postal code share one line in
    // that order. Empty parts leave neither a gap nor a line.
    EXPECT_EQ(list[0].Address,
              u"Ada Lovelace\r\n12 Analytical Row\r\nFlat 3\r\nLondon Greater London W1;A\r\nUnited Kingdom");
    EXPECT_EQ(list[1].Name, u"Charles Babbage");
    EXPECT_EQ(list[1].Address, u"Charles Babbage\r\nStra\u00dfe 1\r\nHof\r\nM\u00fcnchen 80331");
    EXPECT_EQ(list[2].Address, u"Grace Hopper\r\nArlington VA\r\nUSA");
}

} // namespace
