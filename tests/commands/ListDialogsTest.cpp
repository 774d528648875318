// The list dialogs as the commands open them: a style's list dialog on the
// style asked for, and the bullet pictures of the clip library's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/ListDialogs.h"
#include "dialogs/ListFormat.h"
#include "dialogs/ListGallery.h"
#include "document/Doc.h"
#include "document/Styles.h"
#include "editing/Format.h"
#include "editing/StylesLists.h"
#include "foundation/Options.h"
#include "platform/Unicode.h"
#include "services/find_clip/ClipLibrary.h"
#include "tests/commands/RtfCommandFixture.h"
#include "tests/foundation/Later.h"
#include "tests/foundation/WhenShown.h"
#include "tests/support/TestSupport.h"

namespace {

class ListDialogsTest : public zrv::test::RtfCommandFixture {
protected:
    void SetUp() override
    {
        RtfCommandFixture::SetUp();
        savedGallery = ListGalleryHooks();
        savedStyleDialog = FormatServices.ShowStyleListDialog;
        savedClips = GetOptionsHolder()->ClipLibraryFolder;
        InstallListDialogs();
    }
    void TearDown() override
    {
        zrv::test::EndWhenShown();
        ListGalleryHooks() = savedGallery;
        FormatServices.ShowStyleListDialog = savedStyleDialog;
        GetOptionsHolder()->ClipLibraryFolder = savedClips;
        FreeClipLibrary();
        RtfCommandFixture::TearDown();
    }
    TListGalleryHooks savedGallery;
    decltype(FormatServices.ShowStyleListDialog) savedStyleDialog = nullptr;
    std::u16string savedClips;
};

// Two styles that show the same name: the dialog is on the one asked for,
// not on the first that the title would name.
TEST_F(ListDialogsTest, AStylesListDialogIsOnTheStyleAskedFor)
{
    TDoc* doc = OpenRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0\\fs24 Normal;}"
                        "{\\s10\\sbasedon0\\snext10\\i Quote;}{\\s11\\sbasedon0\\snext11 Aside;}}"
                        "\\pard\\plain\\s0 Text\\par}");
    TStyleList& styles = *doc->StyleList;
    const int quote = styles.FindStyle(u"Quote"), aside = styles.FindStyle(u"Aside");
    ASSERT_GE(quote, 0);
    ASSERT_GT(aside, quote);
    styles.Style(aside)->DisplayName = u"Quote";
    for (const int asked : {quote, aside}) {
        SCOPED_TRACE(asked);
        int shownOn = -2;
        const TStyle* shownStyle = nullptr;
        zrv::test::WhenShown<TListForm>([&](TListForm* f) {
            shownOn = f->Context.Options.StyleIndex;
            shownStyle = f->Context.Options.Style;
            zrv::test::Later(f, [f] { f->ModalResult = mrCancel; });
        });
        EditStyleListFormat(*doc, asked);
        EXPECT_EQ(shownOn, asked);
        EXPECT_EQ(shownStyle, styles.Style(asked));
    }
}

// The gallery's and the picture chooser's "Bullets" folder is the clip
// library's, found in any case and listed in the library's order.
TEST_F(ListDialogsTest, TheBulletsFolderIsTheClipLibrarysOwn)
{
    const std::string root = zrv::test::ScratchDir() + "/clips";
    const std::string folder = root + "/images/bullets";
    std::filesystem::create_directories(folder);
    for (const char* name : {"b.png", "A.png"})
        zrv::test::WriteBytes(folder + "/" + name, "x");
    GetOptionsHolder()->ClipLibraryFolder = zrv::platform::Utf8ToUtf16(root);
    EXPECT_TRUE(ReadBulletFolder().Path.empty()) << "read as it is, the folder's case must match";
    const TBulletFolder found = ListGalleryHooks().BulletFolder();
    EXPECT_EQ(found.Path, zrv::platform::Utf8ToUtf16(folder + "/"));
    EXPECT_EQ(found.Files, (std::vector<std::u16string>{zrv::platform::Utf8ToUtf16(folder + "/A.png"),
                                                       zrv::platform::Utf8ToUtf16(folder + "/b.png")}));
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(ListGalleryHooks().BulletFolder().Path.empty()) << "the library is scanned again";
}

} // namespace
