// RTF written by the office suite and by pandoc opens with the paragraph
// texts that the office suite's own text export gives for the same file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "document/Fields.h"
#include "formats/native/PostLoad.h"
#include "platform/Unicode.h"
#include "tests/formats/native/RtfWriteTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using zrv::test::ReadBytes;
using zrv::test::WriteBytes;
using zrv::test::HaveProgram;
using zrv::test::RunProgram;

// Brings a line into the form in which both sides are compared: no byte order mark, plain blanks
// for no-break spaces, tabs and carriage returns, and no blanks at either end. Runs of blanks
// inside stay as they are, so a caller that needs them collapsed must do it itself.
std::string Trim(std::string s)
{
    if (s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
    // No-break spaces and tabs compare as blanks.
    for (size_t at; (at = s.find("\xC2\xA0")) != std::string::npos;) s.replace(at, 2, " ");
    // getline splits at the line feed only, so the carriage return of a CRLF line end is still
    // here. As a blank it goes with the trailing ones.
    for (char& c : s)
        if (c == '\t' || c == '\r') c = ' ';
    size_t a = s.find_first_not_of(' ');
    // A line of nothing but blanks gives an empty string; without this return the substr below
    // would start at npos and throw.
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Lines that are empty after Trim are dropped, so empty paragraphs and spacing lines do not count
// and the rest can be paired by index.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (std::string t = Trim(line); !t.empty()) out.push_back(t);
    return out;
}

// The text export writes list labels before the text; the document keeps them apart.
bool SameParagraph(const std::string& exported, const std::string& read)
{
    if (exported == read) return true;
    // The read text must be the tail of the exported one: "1. Apple" against "Apple" leaves "1. "
    // as the label. The size test has to come first, as it keeps the subtraction from wrapping.
    if (exported.size() <= read.size() || exported.compare(exported.size() - read.size(), read.size(), read) != 0)
        return false;
    std::string label = Trim(exported.substr(0, exported.size() - read.size()));
    // The limit counts UTF-8 bytes, not characters. A longer rest, or one with a blank inside, is
    // taken for paragraph text that was lost in reading.
    return !label.empty() && label.size() <= 8 && label.find(' ') == std::string::npos;
}

// LibreOffice's and pandoc's RTF of two HTML pages, and LibreOffice's text of
// each (made by the script beside them), so no office suite starts here.
TEST(RtfInterchange, OfficeSuiteAndPandocRtfReadAsTheSuiteExportsIt)
{
    const std::string dir = zrv::test::ScratchDir();
    for (const std::string stem : {"rich", "scripts", "rich-pandoc", "scripts-pandoc"}) {
        SCOPED_TRACE(stem);
        const std::string rtf = zrv::test::DataPath("native/interchange/" + stem + ".rtf");
        const std::string txt = zrv::test::DataPath("native/interchange/" + stem + ".lo.txt");
        const std::string dump = dir + "/" + stem + ".dump";
        ASSERT_EQ(RunProgram({ZRV_DOCDUMP, rtf}, dump), 0);
        std::vector<std::string> read = Lines(ReadBytes(dump));
        ASSERT_FALSE(read.empty());
        // The dump ends with a line of counts. It comes off before the comparison, or the dump
        // would be one line longer than the export.
        const std::string summary = read.back();
        read.pop_back();
        EXPECT_EQ(summary.compare(0, 11, "paragraphs="), 0) << summary;
        std::vector<std::string> exported = Lines(ReadBytes(txt));
        // The loop below indexes both vectors with one counter, so different counts must end the
        // test here.
        ASSERT_EQ(read.size(), exported.size()) << ReadBytes(dump) << "---\n" << ReadBytes(txt);
        for (size_t i = 0; i < read.size(); ++i) EXPECT_TRUE(SameParagraph(exported[i], read[i])) << exported[i] << " | " << read[i];
    }
}

TEST(RtfInterchange, DocdumpReportsWhatCannotBeOpened)
{
    const std::string dir = zrv::test::ScratchDir();
    const std::string out = dir + "/out.txt";
    EXPECT_NE(RunProgram({ZRV_DOCDUMP, dir + "/missing.rtf"}, out), 0);
    EXPECT_EQ(ReadBytes(out), "");
    // The note stands inside the second paragraph, but its text comes after the main text in the
    // dump: One, Two, Note, hence three paragraphs. The last \par adds no empty fourth one.
    WriteBytes(dir + "/small.rtf", "{\\rtf1 One\\par Two{\\footnote \\pard Note}\\par}");
    ASSERT_EQ(RunProgram({ZRV_DOCDUMP, dir + "/small.rtf"}, out), 0);
    EXPECT_EQ(ReadBytes(out), "One\nTwo\nNote\n"
                              "paragraphs=3 sections=1 tables=0 fields=0 bookmarks=0 notes=1 pictures=0\n");
}

// ---- what we write, read by the office suite ----

using namespace zrv::test;

// A line of ours: its texts, with up to 40 characters of the office suite's own between them.
using TLinePattern = std::vector<std::string>;

// Piece k must stand at the start of line; then gaps of 0 to 40 bytes are tried until the
// remaining pieces fit. For {"See ", " below"} and "See 12 below", a skip of 2 leaves " below",
// which matches and uses up the line.
bool MatchFrom(std::string_view line, const TLinePattern& pieces, size_t k)
{
    if (line.compare(0, pieces[k].size(), pieces[k]) != 0) return false;
    line.remove_prefix(pieces[k].size());
    if (k + 1 == pieces.size()) return line.empty();
    // A skip of the whole rest is allowed too, so that an empty last piece matches when a note
    // mark or field result ends the line.
    for (size_t skip = 0; skip <= 40 && skip <= line.size(); ++skip)
        if (MatchFrom(line.substr(skip), pieces, k + 1)) return true;
    return false;
}

// The export may put a list label before the text.
bool MatchesLine(const std::string& line, const TLinePattern& pieces)
{
    if (MatchFrom(line, pieces, 0)) return true;
    // This runs after the plain match failed, so a line that begins with a short word of its own
    // is not cut by mistake. Lines come trimmed from Lines, so text always follows the blank.
    const size_t space = line.find(' ');
    return space != std::string::npos && space >= 1 && space <= 8 &&
           MatchFrom(std::string_view(line).substr(line.find_first_not_of(' ', space)), pieces, 0);
}

// The main text's lines as patterns: note marks and field results are the office suite's own
// (it numbers notes and computes fields anew) and drop caps stand in frames it does not export.
std::vector<TLinePattern> MainTextPatterns(TDoc* doc)
{
    std::vector<TLinePattern> out;
    std::string line;
    // Depth of open field, note reference and drop cap markers. Text is copied at depth zero only,
    // and the count runs on across paragraph ends because a marker pair may span them.
    int loose = 0;
    // Ends the current line and splits it at the \x01 marks: "a\x01b" becomes {"a", "b"}. A lone
    // mark becomes two empty pieces, which match any line of up to 40 bytes.
    auto flush = [&] {
        std::string t = Trim(line);
        for (size_t at; (at = t.find("  ")) != std::string::npos;) t.erase(at, 1);
        if (!t.empty()) {
            TLinePattern pieces(1);
            for (char c : t) {
                if (c == '\x01') pieces.emplace_back();
                else pieces.back().push_back(c);
            }
            out.push_back(pieces);
        }
        line.clear();
    };
    const int32_t last = doc->StoryLastParagraph(stMain);
    for (int32_t p = 0; p <= last; ++p) {
        const TPar* par = doc->Par(p);
        const uint8_t* d = par->Content.Data();
        for (int32_t i = 0; i + 1 < par->Content.Length();) {
            if (TPar::IsCodeAt(d + i)) {
                const uint8_t code = TPar::CodeOf(d + i);
                const int32_t arg = TPar::ArgOf(d + i);
                // The index moves on before the branches, so codes that none of them handles, such
                // as formatting, are stepped over and add nothing.
                i += InlineCodeSize;
                if (code == icMarkStart || code == icMarkEnd) {
                    const TField* f = FieldOfHandle(arg);
                    if (f && (f->Kind == mkField || f->Kind == mkNoteRef || f->Kind == mkDropCap)) {
                        // Nested markers leave one mark for the outermost start, since the office
                        // suite's text for the whole nest is one gap.
                        if (code == icMarkStart && loose++ == 0) line += "\x01";
                        if (code == icMarkEnd) --loose;
                    }
                } else if (code == icSpecial && (arg == scLineBreak || arg == scColumnBreak) && !loose) {
                    // The export starts a new line at these breaks, so the pattern has to end here
                    // as well.
                    flush();
                } else if (code == icSpecial && arg == scNoBreakHyphen && !loose) {
                    line += '-';
                } else if (code == icSpecial && (arg == scTab || arg == scNoBreakSpace) && !loose) {
                    line += ' ';
                }
                continue;
            }
            const char16_t c = char16_t(d[i] | d[i + 1] << 8);
            i += 2;
            if (!loose) line += zrv::platform::Utf16ToUtf8(std::u16string(1, c));
        }
        flush();
    }
    return out;
}

TEST(RtfInterchange, OfficeSuiteReadsTheParagraphsWeWrite)
{
    if (!HaveProgram("soffice")) GTEST_SKIP() << "soffice not installed: our RTF is not checked against it";
    DocumentUnits units;
    InstallPostLoadFixUps();
    MessageScript script;
    const std::string dir = ScratchDir();
    std::vector<std::string> names = {"formatting", "sections", "tables", "lists", "fields-notes", "pictures-shapes"};
    // A profile inside the scratch directory keeps the run apart from the user's own settings. The
    // paths are appended below, so one start of the program converts all the files.
    std::vector<std::string> toText = {"soffice", "--headless", "-env:UserInstallation=file://" + dir + "/profile",
                                       "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir + "/txt"};
    std::vector<std::vector<TLinePattern>> expected;
    for (const std::string& name : names) {
        ScopedDoc source;
        ASSERT_TRUE(OpenRtfText(source.Doc, ReadBytes(DataPath("native/roundtrip/" + name + ".rtf")))) << name;
        const std::string path = dir + "/" + name + ".rtf";
        ASSERT_TRUE(SaveToFile(source.Doc, path)) << name;
        source.Doc->CloseFileHandle();
        ScopedDoc written;
        ASSERT_TRUE(OpenRtfText(written.Doc, ReadBytes(path))) << name;
        // The patterns come from the written file read back, so both readers are compared on the
        // same bytes.
        expected.push_back(MainTextPatterns(written.Doc));
        toText.push_back(path);
    }
    ASSERT_EQ(RunProgram(toText), 0);
    for (size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        std::vector<std::string> exported = Lines(ReadBytes(dir + "/txt/" + names[k] + ".txt"));
        for (std::string& line : exported) {
            // Optional hyphens go, non-breaking ones are plain hyphens.
            for (size_t at; (at = line.find("\xC2\xAD")) != std::string::npos;) line.erase(at, 2);
            for (size_t at; (at = line.find("\xE2\x80\x91")) != std::string::npos;) line.replace(at, 3, "-");
            for (size_t at; (at = line.find("  ")) != std::string::npos;) line.erase(at, 1);
        }
        // A pattern list of another length would make the index loop below run past its end.
        ASSERT_EQ(exported.size(), expected[k].size()) << ReadBytes(dir + "/txt/" + names[k] + ".txt");
        for (size_t i = 0; i < exported.size(); ++i)
            EXPECT_TRUE(MatchesLine(exported[i], expected[k][i])) << exported[i] << " | " << expected[k][i].front();
        // The other readers take the same files without an error.
        const std::string path = dir + "/" + names[k] + ".rtf";
        // unrtf and pandoc are optional: a missing one is passed over without skipping the test.
        // The timeout stops a reader that hangs.
        if (HaveProgram("unrtf")) {
            EXPECT_EQ(RunProgram({"timeout", "120", "unrtf", "--text", path}, {}, dir), 0);
        }
        if (HaveProgram("pandoc")) {
            EXPECT_EQ(RunProgram({"timeout", "120", "pandoc", "-f", "rtf", "-t", "plain", "-o", path + ".txt", path}), 0);
        }
    }
}

}
