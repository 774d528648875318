#include <gtest/gtest.h>

#include <string>

#include "DocBuilder.h"
#include "document/ParParts.h"

namespace {

class ParPartsTest : public ::testing::Test, public TDocBuilder {};

std::string Walk(const TDoc& doc, int32_t sp, int32_t so, int32_t ep, int32_t eo)
{
    TDocRange r{};
    SetDocRange(sp, so, ep, eo, r);
    std::string out;
    for (const auto [par, from, to] : ParPartsOf(doc, r))
        out += std::to_string(par) + ":" + std::to_string(from) + "-" + std::to_string(to) + " ";
    return out;
}

TEST_F(ParPartsTest, EachParagraphGivesThePartTheRangeCovers)
{
    Text(u"abc");    // length 4 with its mark
    Text(u"defgh");  // 6
    Text(u"ij");     // 3
    struct Case { int32_t sp, so, ep, eo; const char* want; };
    const Case cases[] = {
        {0, 1, 0, 3, "0:1-3 "},
        {0, 2, 2, 1, "0:2-4 1:0-6 2:0-1 "},
        {1, 6, 2, 0, "1:6-6 2:0-0 "},
        {0, 0, 0, 0, "0:0-0 "},
        // An end offset beyond the paragraph stops at its length.
        {2, 1, 2, 99, "2:1-3 "},
        // A range reaching past the document ends with its last paragraph;
        // one before its start begins with the first.
        {1, 2, 7, 5, "1:2-6 2:0-3 "},
        {-3, 0, 0, 2, "0:0-2 "},
        // A reversed range covers nothing.
        {2, 0, 1, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Walk(doc, c.sp, c.so, c.ep, c.eo), c.want) << c.sp << "," << c.so << " " << c.ep << "," << c.eo;
}

TEST_F(ParPartsTest, TheEndIsReadAgainAfterEveryStep)
{
    Text(u"a");
    Text(u"b");
    Text(u"c");
    TDocRange r{};
    SetDocRange(0, 0, 2, 1, r);
    std::string seen;
    for (const auto [par, from, to] : ParPartsOf(doc, r)) {
        seen += std::to_string(par);
        if (par == 0) {
            delete doc.Paragraphs.At(2);
            doc.Paragraphs->Delete(2);
            --doc.StorySize[stMain];
        }
    }
    EXPECT_EQ(seen, "01");
}

} // namespace
