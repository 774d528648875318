/*
 * Checks how the rich text viewer turns text with ^ codes into lines and how it wraps them. Each
 * test gets a new form with a viewer 400 wide, sets a text and reads the lines back through
 * LineText, which leaves the codes out. Changing the width wraps the text again without setting it
 * anew.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/MarkupViewer.h"
#include "platform/App.h"
#include "platform/vcl/Forms.h"

namespace {

std::vector<std::u16string> Lines(const TRichViewer& v)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < v.LineCount(); ++i)
        out.push_back(v.LineText(i));
    return out;
}

class MarkupViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before the first form is created.
        zrv::platform::EnsureApplication();
        form = new TForm(nullptr);
        viewer = new TRichViewer(form);
        viewer->SetParent(form);
        viewer->SetBounds(0, 0, 400, 200);
    }
    // The form owns the viewer, so deleting the form frees both.
    void TearDown() override { delete form; }
    TForm* form = nullptr;
    TRichViewer* viewer = nullptr;
};

TEST_F(MarkupViewerTest, CodesSetTheStateOfLines)
{
    viewer->SetText(u"^bBold^d rest^p^p^Rred ^xafter");
    std::vector<std::u16string> lines = Lines(*viewer);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], u"Bold rest");
    EXPECT_EQ(lines[1], u""); // two ^p leave an empty line
    EXPECT_EQ(lines[2], u"red after"); // ^x shows nothing
    EXPECT_FALSE(viewer->Lines(0).State.Bold);
    EXPECT_EQ(viewer->Lines(2).State.Color, 4);
    EXPECT_GT(viewer->LineHeight(), 0);
}

TEST_F(MarkupViewerTest, WrapsAtTheWidthAndIdenticallyOnReWrap)
{
    std::u16string text;
    for (int i = 0; i < 40; ++i)
        text += u"word" + std::u16string(1, char16_t(u'a' + i % 26)) + u" ";
    text += u"^bbold^d end";
    viewer->SetText(text);
    std::vector<std::u16string> first = Lines(*viewer);
    EXPECT_GT(first.size(), 2u);
    // Every character lands on exactly one line.
    std::u16string joined;
    for (const auto& l : first)
        joined += l;
    // Takes the two codes out of the source text. After ^b is gone, ^d has moved from 6 to 4
    // characters behind the place where ^b stood, hence the + 4.
    EXPECT_EQ(joined, std::u16string(text).replace(text.find(u"^b"), 2, u"").replace(text.find(u"^b") + 4, 2, u""));
    viewer->SetText(text);
    EXPECT_EQ(Lines(*viewer), first);
    viewer->SetWidth(200);
    std::vector<std::u16string> narrow = Lines(*viewer);
    EXPECT_GT(narrow.size(), first.size());
    viewer->SetWidth(400);
    // Back at the old width the lines must be the same, so wrapping may not depend on the previous
    // layout.
    EXPECT_EQ(Lines(*viewer), first);
}

TEST_F(MarkupViewerTest, LongWordStaysWhole)
{
    viewer->SetWidth(60);
    viewer->SetText(u"a Supercalifragilisticexpialidocious b");
    std::vector<std::u16string> lines = Lines(*viewer);
    bool whole = false;
    // A word split over two lines would be found on neither.
    for (const auto& l : lines)
        whole |= l.find(u"Supercalifragilisticexpialidocious") != std::u16string::npos;
    EXPECT_TRUE(whole);
}

}
