// Floating pictures placed against a character and a line, or aligned to
// the bottom of their paragraph, keep those references through our DOCX and
// RTF writing, and the office suite reads them back from our DOCX.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "document/Shapes.h"
#include "formats/native/DocIO.h"
#include "tests/formats/markup/DocxTestUtil.h"
#include "tests/formats/markup/MarkupTestUtil.h"

using namespace zrv::test;

namespace {

// A 4 x 2 red PNG.
const char* const PngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAIAAADwyuo0AAAAEElEQVR4nGP4z8AARwzIHABvqgf5gNwAKAAAAABJRU5ErkJggg==";

// The picture travels inside the markup as base64, so the flat document needs no second file.
// `place` is pasted in as raw attributes; an empty one leaves the position wholly to the graphic
// style.
std::string Frame(const std::string& style, const std::string& anchor, const std::string& place)
{
    return "<draw:frame draw:style-name=\"" + style + "\" text:anchor-type=\"" + anchor + "\" " + place +
           " svg:width=\"2cm\" svg:height=\"1cm\"><draw:image><office:binary-data>" + PngBase64 +
           "</office:binary-data></draw:image></draw:frame>";
}

// The office suite's own document: picture A 1 cm right of its character
// and 0.5 cm below its line, picture B centred in the column and at the
// bottom of its paragraph.
std::string SourceDocument()
{
    // The first literal is wrapped in a string so that `+` can join the frames to it. Picture A
    // stands between two runs of text because its position counts from the character at that
    // point. Picture B gets no svg:x or svg:y, as its style aligns it instead of offsetting it.
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
               "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
               "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
               "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\" "
               "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:automatic-styles>"
               "<style:style style:name=\"fr1\" style:family=\"graphic\"><style:graphic-properties "
               "style:wrap=\"parallel\" style:horizontal-pos=\"from-left\" style:horizontal-rel=\"char\" "
               "style:vertical-pos=\"from-top\" style:vertical-rel=\"line\"/></style:style>"
               "<style:style style:name=\"fr2\" style:family=\"graphic\"><style:graphic-properties "
               "style:wrap=\"parallel\" style:horizontal-pos=\"center\" style:horizontal-rel=\"paragraph\" "
               "style:vertical-pos=\"bottom\" style:vertical-rel=\"paragraph\"/></style:style>"
               "</office:automatic-styles><office:body><office:text><text:p>First paragraph.</text:p>"
               "<text:p>Some words before ") +
           Frame("fr1", "char", "svg:x=\"1cm\" svg:y=\"0.5cm\"") + "and after.</text:p><text:p>" +
           Frame("fr2", "paragraph", "") + "Third paragraph.</text:p></office:text></office:body></office:document>";
}

// Left and Top are in twips, and the other four are the shape's raw property values. Places fills
// the members by position, so their order here must match the order there.
struct TPlace {
    int32_t PosH, RelH, PosV, RelV, Left, Top;
    // The vector comparisons in the test need this.
    bool operator==(const TPlace& o) const
    {
        return PosH == o.PosH && RelH == o.RelH && PosV == o.PosV && RelV == o.RelV && Left == o.Left && Top == o.Top;
    }
};

// Lets a failed comparison print readable numbers. It has to stay in the namespace of TPlace,
// where gtest finds it by argument lookup.
std::ostream& operator<<(std::ostream& os, const TPlace& p)
{
    return os << "posh " << p.PosH << " posrelh " << p.RelH << " posv " << p.PosV << " posrelv " << p.RelV << " at "
              << p.Left << "," << p.Top;
}

// Keeps the order of the document's shape list, so a comparison also fails when the two pictures
// change places.
std::vector<TPlace> Places(TDoc* doc)
{
    std::vector<TPlace> out;
    for (int i = 0; i < doc->Shapes->Count(); ++i) {
        const TShapeProps& p = *doc->Shapes.At(i)->Props;
        out.push_back({p.GetValue(spPosH), p.GetValue(spPosRelH), p.GetValue(spPosV), p.GetValue(spPosRelV),
                       int32_t(p.Stored.left), int32_t(p.Stored.top)});
    }
    return out;
}

// Per frame of an office suite's flat document, in order: its position
// attributes and those of its graphic style.
std::vector<std::map<std::string, std::string>> SuiteFrames(const std::string& fodt)
{
    std::map<std::string, std::string> styles;
    // `[\s\S]` is used since a dot would stop at a line break, and the lazy `*?` ends the body at
    // the first closing tag. A style is found only if its family directly follows its name.
    const std::regex style("<style:style style:name=\"([^\"]+)\" style:family=\"graphic\"[^>]*>([\\s\\S]*?)</style:style>");
    for (auto m = std::sregex_iterator(fodt.begin(), fodt.end(), style); m != std::sregex_iterator(); ++m)
        styles[(*m)[1]] = (*m)[2];
    const std::regex attr("(style:(?:horizontal|vertical)-(?:pos|rel)|svg:x|svg:y)=\"([^\"]*)\"");
    std::vector<std::map<std::string, std::string>> frames;
    const std::regex frame("<draw:frame ([^>]*)>");
    for (auto m = std::sregex_iterator(fodt.begin(), fodt.end(), frame); m != std::sregex_iterator(); ++m) {
        // A named string, because the match in `name` points into it; the text that grows below is
        // a separate copy.
        const std::string own = (*m)[1];
        std::smatch name;
        std::string text = own;
        // The style's body goes after the frame's own attributes, so where both give the same
        // attribute, the later loop keeps the style's value. An unknown style name adds an empty
        // string.
        if (std::regex_search(own, name, std::regex("draw:style-name=\"([^\"]+)\"")))
            text += styles[name[1]];
        std::map<std::string, std::string> values;
        for (auto a = std::sregex_iterator(text.begin(), text.end(), attr); a != std::sregex_iterator(); ++a)
            values[(*a)[1]] = (*a)[2];
        frames.push_back(values);
    }
    return frames;
}

TEST(PictureReferencesInterop, CharacterLineAndParagraphAlignmentSurviveSaving)
{
    if (!HaveProgram("soffice")) GTEST_SKIP() << "soffice not installed";
    const std::string dir = DocxWorkFolder() + "/picture-references";
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the suite reads it.
    std::ofstream(dir + "/suite.fodt") << SourceDocument();
    // Changing into the folder makes the relative names below, and the converted files, land
    // there. The separate profile keeps the run apart from the user's own suite settings.
    const std::string suite = "cd '" + dir + "' && soffice -env:UserInstallation=file://" + dir + "/profile --headless ";
    ASSERT_EQ(RunQuiet(suite + "--convert-to docx suite.fodt"), 0);

    TDoc* doc = OpenDocxFile(dir + "/suite.docx");
    ASSERT_NE(doc, nullptr);
    // 1 cm and 0.5 cm are 360045 and 179705 EMU.
    const std::vector<TPlace> expected{{0, 3, 0, 3, 567, 283}, {2, 2, 3, 2, 0, 0}};
    // At 635 EMU to the twip, 360045 and 179705 give 567 and 283. Picture B is aligned both ways,
    // so its offsets are 0. A wrong start ends the test here, as the later comparisons rest on
    // these values.
    ASSERT_EQ(Places(doc), expected);

    // Our RTF keeps them for our reader.
    doc->FileName = zrv::platform::Utf8ToUtf16(dir + "/ours.rtf");
    TDocSavingOptions rtf;
    rtf.Format = dfmtRtf;
    GetMainTextRange(doc, rtf.Range);
    ASSERT_EQ(doc->SaveToFile(rtf), 0);
    // Lets go of the file before a second document opens it; `doc` itself stays in use for the
    // DOCX save below.
    doc->CloseFileHandle();
    TDoc* again = OpenDocxFile(dir + "/ours.rtf");
    ASSERT_NE(again, nullptr);
    // Only an expectation, so the DOCX half still runs if RTF loses a reference.
    EXPECT_EQ(Places(again), expected);
    FreeDocxDoc(again);

    // Our DOCX keeps them for the office suite.
    ASSERT_TRUE(SaveDocxFile(doc, dir + "/ours.docx"));
    FreeDocxDoc(doc);
    ASSERT_EQ(RunQuiet(suite + "--convert-to fodt --outdir back ours.docx"), 0);
    const auto frames = SuiteFrames(ReadBytes(dir + "/back/ours.fodt"));
    // Must hold before frames[0] and frames[1] are read. They follow the order in the file,
    // picture A first.
    ASSERT_EQ(frames.size(), 2u);
    const std::map<std::string, std::string> a{{"style:horizontal-pos", "from-left"},
                                               {"style:horizontal-rel", "char"},
                                               {"style:vertical-pos", "from-top"},
                                               {"style:vertical-rel", "line"}};
    // A missing attribute compares as an empty string, so it fails under its own name instead of
    // throwing from at().
    for (const auto& [key, value] : a)
        EXPECT_EQ(frames[0].count(key) ? frames[0].at(key) : "", value) << key;
    // 567 twips / 1440 is 0.39375 in, and rfind at position 0 tests only the prefix, which leaves
    // room for rounding in the later digits.
    EXPECT_TRUE(frames[0].count("svg:x") && frames[0].at("svg:x").rfind("0.393", 0) == 0) << "1 cm in inches";
    const std::map<std::string, std::string> b{{"style:horizontal-pos", "center"},
                                               {"style:vertical-pos", "bottom"},
                                               {"style:vertical-rel", "paragraph"}};
    for (const auto& [key, value] : b)
        EXPECT_EQ(frames[1].count(key) ? frames[1].at(key) : "", value) << key;
}

} // namespace
