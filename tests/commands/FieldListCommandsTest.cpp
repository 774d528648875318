// The hyperlink, bookmark and index commands that select, copy, open or
// delete the fields of the selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/EditBand.h"
#include "commands/ReferenceCommands.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "editing/Index.h"
#include "foundation/Lists.h"
#include "foundation/ValEdit.h"
#include "platform/Unicode.h"
#include "platform/vcl/ModalResult.h"
#include "resources/CommandIds.h"
#include "services/find_clip/Clipboard.h"
#include "tests/commands/FormatBandFixture.h"
#include "tests/foundation/Later.h"
#include "tests/foundation/WhenShown.h"
#include "tests/support/DocFixture.h"

namespace {

using namespace zrv::test;

// A web link, a link to the bookmark "top", and the bookmark.
const std::string LinksRtf =
    "{\\rtf1\\ansi \\pard See {\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt web}} and "
    "{\\field{\\*\\fldinst HYPERLINK \\\\l \"top\"}{\\fldrslt here}} end\\par"
    "\\pard {\\*\\bkmkstart top}Top{\\*\\bkmkend top} line\\par}";

class FieldListCommandsTest : public FormatBandFixture {
protected:
    static void SetUpTestSuite()
    {
        FormatBandFixture::SetUpTestSuite();
        RegisterEditingOperations();
        RegisterBookmarkOperations();
        RegisterIndexOperations();
    }
    void SetUp() override
    {
        FormatBandFixture::SetUp();
        InstallEditBand();
        savedOpener = EditingServices.OpenLinkTarget;
        Opened().clear();
        EditingServices.OpenLinkTarget = [](std::u16string_view target) { Opened().emplace_back(target); };
    }
    void TearDown() override
    {
        EditingServices.OpenLinkTarget = savedOpener;
        zrv::test::EndWhenShown();
        FormatBandFixture::TearDown();
    }
    static std::vector<std::u16string>& Opened()
    {
        static std::vector<std::u16string> o;
        return o;
    }
    static std::u16string Text(TDoc& doc, int32_t par) { return ParText(*doc.Par(par)); }
    static std::vector<TField*> Fields(TDoc& doc, int kind, int type = 255)
    {
        std::vector<TField*> out;
        for (int i = 0; doc.Markers && i < doc.Markers->Count(); ++i)
            if (TField* f = doc.Markers.At(i); f->Kind == kind && (type == 255 || f->FieldType == type))
                out.push_back(f);
        return out;
    }
    static void Place(TDoc& doc, int32_t par, int32_t from, int32_t to)
    {
        SetDocPos(par, to, doc.Caret);
        SetDocPos(par, from, doc.SelAnchor);
        SelectionOf(doc).SetSingleRange(par, from, par, to);
        SelectionChanged(doc);
    }
    void (*savedOpener)(std::u16string_view) = nullptr;
};

TEST_F(FieldListCommandsTest, SelectThenDeleteAHyperlinkAsOneStep)
{
    TDoc* doc = OpenRtf(LinksRtf);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Fields(*doc, mkField, ftHyperlink).size(), 2u);
    const std::u16string before = Text(*doc, 0);
    Place(*doc, 0, 14, 14); // inside "here"
    ExecuteCommand(cmSelectHyperlink);
    ASSERT_EQ(SelectionOf(*doc).Count(), 1);
    const TDocRange sel = SelectionOf(*doc).GetRange(0);
    EXPECT_EQ(Text(*doc, 0).substr(size_t(sel.Start.Offset), size_t(sel.End.Offset - sel.Start.Offset)), u"here");

    ASSERT_FALSE(IsCommandEnabled(cmUndo));
    ExecuteCommand(cmDeleteHyperlink);
    EXPECT_EQ(Text(*doc, 0), u"See web and  end");
    EXPECT_EQ(Fields(*doc, mkField, ftHyperlink).size(), 1u);
    UndoStep(doc, true);
    EXPECT_FALSE(IsCommandEnabled(cmUndo)) << "one step, undone at once";
    EXPECT_EQ(Text(*doc, 0), before);
    EXPECT_EQ(Fields(*doc, mkField, ftHyperlink).size(), 2u);
}

TEST_F(FieldListCommandsTest, OpeningSeveralLinksAsksFirstAndOpensEach)
{
    struct Case {
        const char* what;
        int32_t from, to;
        int answer; // to the optional message; -1: not asked
        std::vector<std::u16string> opened;
        int32_t caretPar;
    } cases[] = {
        {"one link, not asked", 5, 5, -1, {u"http://a.example/"}, 0},
        {"two links, declined", 0, 20, mrNo, {}, 0},
        {"two links, accepted", 0, 20, mrYes, {u"http://a.example/"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDoc* doc = OpenRtf(LinksRtf);
        ASSERT_NE(doc, nullptr);
        Place(*doc, 0, c.from, c.to);
        static int asked, answer;
        asked = 0;
        answer = c.answer;
        MsgHooks().OptionalMessage = [](const std::string& text, int, int number) {
            ++asked;
            EXPECT_EQ(number, 42);
            EXPECT_NE(text.find("Opening multiple hyperlinks"), std::string::npos);
            return answer;
        };
        Opened().clear();
        ExecuteCommand(cmOpenHyperlink);
        EXPECT_EQ(asked, c.answer < 0 ? 0 : 1);
        EXPECT_EQ(Opened(), c.opened);
        EXPECT_EQ(doc->Caret.Par, c.caretPar) << "the bookmark link goes to its bookmark";
        TearDown();
        SetUp();
    }
}

TEST_F(FieldListCommandsTest, CopyingALinkTellsTheClipboardAndKeepsTheSelection)
{
    TDoc* doc = OpenRtf(LinksRtf);
    ASSERT_NE(doc, nullptr);
    const bool made = GetClipboardManager() == nullptr;
    if (made)
        CreateClipboardManager();
    static TDocRange copied;
    static int links;
    copied = {};
    links = -1;
    const TBandExecutor edit = GetBandExecutor(TCommandBand::Edit);
    RegisterBandExecutor(TCommandBand::Edit, [](int32_t id) {
        ASSERT_EQ(id, 3340);
        TDoc* target = GetCommandTargetDoc();
        copied = SelectionOf(*target).GetRange(0);
        const TList* l = GetClipboardManager()->Hyperlinks;
        links = l ? l->Count() : 0;
    });
    Place(*doc, 0, 5, 5); // inside "web"
    ExecuteReferenceCommand(*doc, 4555);
    RegisterBandExecutor(TCommandBand::Edit, edit);
    EXPECT_EQ(links, 1);
    EXPECT_EQ(copied.Start.Offset, 4);
    EXPECT_EQ(copied.End.Offset, 7);
    EXPECT_EQ(GetClipboardManager()->Hyperlinks, nullptr) << "only while copying";
    EXPECT_TRUE(IsCollapsedFragment(&SelectionOf(*doc))) << "the selection as it was";
    EXPECT_EQ(doc->Caret.Offset, 5);
    if (made)
        FreeClipboardManager();
}

TEST_F(FieldListCommandsTest, BookmarksAndTheLinkHistory)
{
    TDoc* doc = OpenRtf(LinksRtf);
    ASSERT_NE(doc, nullptr);
    // Next bookmark from the start, then a new one over the selection, named in the dialog.
    Place(*doc, 0, 0, 0);
    ExecuteCommand(cmNextBookmark);
    EXPECT_EQ(doc->Caret.Par, 1);
    Place(*doc, 0, 0, 3);
    zrv::test::WhenShown<TStrEditForm>([](TStrEditForm* f) {
        EXPECT_EQ(f->Caption(), u"New bookmark");
        EXPECT_EQ(f->Edt->Text(), u"See");
        Later(f, [f] {
            f->Edt->SetText(u"1st"); // refused: a name starts with a letter
            f->Buttons()->OkButton->Click();
            Later(f, [f] {
                f->Edt->SetText(u"Intro");
                f->Buttons()->OkButton->Click();
            });
        });
    });
    ExecuteCommand(cmNewBookmark);
    const std::vector<TField*> marks = Fields(*doc, mkBookmark);
    ASSERT_EQ(marks.size(), 2u);
    bool found = false;
    for (TField* b : marks)
        found = found || b->Text == u"Intro";
    EXPECT_TRUE(found);

    TField* link = Fields(*doc, mkField, ftHyperlink)[1];
    RecordLinkVisit(*doc, link);
    ASSERT_TRUE(CanGoLinkBack(*doc));
    ExecuteCommand(cmCloseHyperlinkHistory);
    EXPECT_FALSE(CanGoLinkBack(*doc));
    EXPECT_FALSE(CanGoLinkForward(*doc));
}

TEST_F(FieldListCommandsTest, ShowBookmarksListsTheNamesCentredAndAChoiceGoesThere)
{
    TDoc* doc = OpenRtf("{\\rtf1\\ansi \\pard {\\*\\bkmkstart zeta}Zeta{\\*\\bkmkend zeta}\\par"
                        "\\pard Middle\\par \\pard {\\*\\bkmkstart alpha}Alpha{\\*\\bkmkend alpha}\\par}");
    ASSERT_NE(doc, nullptr);
    struct TShown {
        std::vector<std::u16string> Strings;
        int32_t X = 0;
        void (*Chosen)(void*, int) = nullptr;
        void* Data = nullptr;
    };
    static TShown shown;
    shown = {};
    const TCommandHooks saved = CommandHooks();
    CommandHooks().ShowBrowseList = [](const std::vector<std::u16string>& strings, int32_t x, int32_t,
                                       void (*chosen)(void*, int), void* data) {
        shown = {strings, x, chosen, data};
    };
    Place(*doc, 1, 2, 2);
    ASSERT_TRUE(IsCommandEnabled(cmShowBookmarks));
    ExecuteCommand(cmShowBookmarks);
    std::vector<std::u16string> names;
    for (const TBookmarkName& b : GetBookmarkNames(*doc))
        names.push_back(b.Name);
    EXPECT_EQ(shown.Strings, names);
    ASSERT_EQ(shown.Strings.size(), 2u);
    EXPECT_EQ(shown.X, BrowseListCentred);
    ASSERT_NE(shown.Chosen, nullptr);
    const int alpha = shown.Strings[0] == u"alpha" ? 0 : 1;
    shown.Chosen(shown.Data, alpha);
    EXPECT_EQ(doc->Caret.Par, 2);
    shown.Chosen(shown.Data, 1 - alpha);
    EXPECT_EQ(doc->Caret.Par, 0);
    shown.Chosen(shown.Data, 7); // no such row
    EXPECT_EQ(doc->Caret.Par, 0);

    // A choice that arrives after its document closed goes nowhere.
    Place(*doc, 1, 2, 2);
    Docs().clear();
    shown.Chosen(shown.Data, alpha);
    EXPECT_EQ(doc->Caret.Par, 1);
    Docs().push_back(doc);
    CommandHooks() = saved;
}

TEST_F(FieldListCommandsTest, DeletingAnIndexTakesItsTextAsOneStep)
{
    TDoc* doc = OpenRtf("{\\rtf1\\ansi \\pard Before\\par \\pard {\\field{\\*\\fldinst INDEX}{\\fldrslt Apple 1}}\\par"
                        "\\pard After\\par}");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Fields(*doc, mkField, ftIndex).size(), 1u);
    Place(*doc, 1, 2, 2);
    ExecuteCommand(cmSelectIndex);
    const TDocRange sel = SelectionOf(*doc).GetRange(0);
    EXPECT_EQ(sel.Start.Par, 1);
    EXPECT_EQ(sel.End.Offset - sel.Start.Offset, 7);
    ExecuteCommand(cmDeleteIndex);
    EXPECT_TRUE(Fields(*doc, mkField, ftIndex).empty());
    EXPECT_EQ(Text(*doc, 1), u"");
    UndoStep(doc, true);
    EXPECT_EQ(Fields(*doc, mkField, ftIndex).size(), 1u);
    EXPECT_EQ(Text(*doc, 1), u"Apple 1");
}

TEST_F(FieldListCommandsTest, LockSelectionTogglesAndIncludeAddsARange)
{
    TDoc* doc = OpenRtf("{\\rtf1\\ansi \\pard Alpha beta gamma\\par \\pard Delta\\par}");
    ASSERT_NE(doc, nullptr);
    auto lockedCount = [doc] { return int(Fields(*doc, mkLocked).size()); };
    auto reason = [] { return zrv::platform::Utf16ToUtf8(GetUnavailableReasonText()); };
    Place(*doc, 0, 0, 5);
    EXPECT_FALSE(IsCommandEnabled(cmIncludeInLockedSelection));
    EXPECT_EQ(reason(), "no selection locked");
    EXPECT_EQ(GetCommandState(cmLockSelection), csUnchecked);
    ExecuteCommand(cmLockSelection);
    EXPECT_EQ(lockedCount(), 1);
    EXPECT_EQ(GetCommandState(cmLockSelection), csChecked) << "the document has a locked fragment";

    Place(*doc, 0, 0, 5);
    EXPECT_FALSE(IsCommandEnabled(cmIncludeInLockedSelection));
    EXPECT_EQ(reason(), "the current selection in the active document is already locked");
    Place(*doc, 1, 0, 5);
    ASSERT_TRUE(IsCommandEnabled(cmIncludeInLockedSelection));
    ExecuteCommand(cmIncludeInLockedSelection);
    EXPECT_EQ(lockedCount(), 2);

    // With fragments locked, Lock selection unlocks them all, selection or not.
    Place(*doc, 0, 6, 6);
    ASSERT_TRUE(IsCommandEnabled(cmLockSelection));
    ExecuteCommand(cmLockSelection);
    EXPECT_EQ(lockedCount(), 0);
    EXPECT_EQ(GetCommandState(cmLockSelection), csUnchecked);
    EXPECT_EQ(Text(*doc, 0), u"Alpha beta gamma") << "the text stays";
}

} // namespace
