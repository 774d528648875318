/*
 * Drives the shell end to end through its main window, document dispatcher and dialogs: opening
 * and closing documents, timers and idle passes, session end, hot keys, templates and file-type
 * tables. Tests write small RTF files, open them, then read the dispatcher's list and the forms.
 * Answers holds the button results given to coming questions and Asked collects their texts, so a
 * test sets Answers before the action and inspects Asked after it. Options, hooks, program flags
 * and managers are shared by the whole process, so a test that changes one puts it back or
 * recreates it before it ends.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "commands/Command.h"
#include "commands/HotKeys.h"
#include "commands/ToolbarBand.h"
#include "platform/GuiTesting.h"
#include "platform/vcl/Themes.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "platform/Desktop.h"
#include "platform/HotKey.h"
#include "platform/Sizing.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DragControl.h"
#include "platform/vcl/ExtCtrls.h"
#include "foundation/ColorModes.h"
#include "foundation/Folders.h"
#include "foundation/Imaging.h"
#include "foundation/Fonts.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Instance.h"
#include "platform/Launch.h"
#include "platform/Mdi.h"
#include "platform/Timer.h"
#include "foundation/EntryPoints.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "editing/Bookmarks.h"
#include "layout/Caret.h"
#include "layout/ViewState.h"
#include "resources/CommandIds.h"
#include "platform/DC.h"
#include "platform/EscapeWatch.h"
#include "shell/DocForm.h"
#include "services/find_clip/FindReplaceForm.h"
#include "services/find_clip/GoToForm.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocDispTemplates.h"
#include "shell/HighlightLayers.h"
#include "shell/MainMessages.h"
#include "shell/ShellHooks.h"
#include "shell/ShellInstall.h"
#include "shell/StatusBar.h"
#include "services/app/Notif.h"
#include "shell/SideBySide.h"
#include "shell/DocFormMouse.h"
#include "dialogs/ListGallery.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;
using zrv::platform::testing::Pump;

class DocDispTest : public ShellTest {};

// A failing stat of whatever kind counts as absent, so the result means "reachable by this path"
// and not strictly "no such entry". Paths are UTF-16 in the program and are converted to UTF-8 for
// the system call.
bool Exists(const std::u16string& path)
{
    struct stat st;
    return stat(Utf16ToUtf8(path).c_str(), &st) == 0;
}

bool AskedStartsWith(const std::vector<std::string>& asked, const std::string& prefix)
{
    // rfind with a start position of 0 can match at the very beginning alone, which makes it a
    // prefix test. One matching entry is enough, whatever its place in the list, so callers that
    // care about the number of questions check the size separately.
    for (const std::string& a : asked)
        if (a.rfind(prefix, 0) == 0)
            return true;
    return false;
}


// Open returns false when it merely activates a document that is already there, so the return
// value tells "read from disk" from "brought forward". The three stages are an unchanged document,
// a changed one answered No, and a changed one answered Yes.
TEST_F(DocDispTest, OpeningAnOpenDocumentActivatesOrAsksToRevert)
{
    const std::string a = Write("a.rtf", PagesRtf(1, "Alpha"));
    const std::string b = Write("b.rtf", PagesRtf(1, "Beta"));
    ASSERT_TRUE(Open(a));
    ASSERT_TRUE(Open(b));
    TDoc* docA = GetDocDispatcher()->OpenDocs[0];
    EXPECT_EQ(GetActiveDoc(), GetDocDispatcher()->OpenDocs[1]);
    // Unchanged: it only comes to the front.
    EXPECT_FALSE(Open(a));
    EXPECT_EQ(OpenCount(), 2u);
    EXPECT_EQ(GetActiveDoc(), docA);
    EXPECT_TRUE(Asked.empty());
    // Changed: the revert question; No keeps the edits.
    docA->SetModified(true);
    Answers = {mrNo};
    EXPECT_FALSE(Open(a));
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(AskedStartsWith(Asked, "You are trying to open \"" + a + "\". This document is already being edited"));
    EXPECT_NE(Asked[0].find("revert to the version of \"" + a + "\""), std::string::npos);
    EXPECT_EQ(GetDocDispatcher()->OpenDocs[0], docA);
    // Yes reads the file again in a new document.
    Answers = {mrYes};
    // The count stays at 2 because the reread document takes the place of the old one, but at the
    // end of the list. It is fetched from there, since docA named the document that was replaced.
    EXPECT_TRUE(Open(a));
    EXPECT_EQ(OpenCount(), 2u);
    TDoc* reopened = GetDocDispatcher()->OpenDocs.back();
    EXPECT_FALSE(reopened->Modified);
    EXPECT_EQ(GetActiveDoc(), reopened);
}

// Fills the list to the limit with form-less placeholders pushed straight into the dispatcher,
// which avoids opening a hundred real files. The next Open must then fail with one message and
// leave the list at its size.
TEST_F(DocDispTest, TheHundredAndFirstDocumentIsRefused)
{
    auto& docs = GetDocDispatcher()->OpenDocs;
    std::vector<TDoc*> placeholders;
    for (int i = 0; i < MaxOpenDocuments; ++i) {
        placeholders.push_back(NewDocWithoutForm());
        docs.push_back(placeholders.back());
    }
    EXPECT_FALSE(Open(Write("more.rtf", PagesRtf(1))));
    EXPECT_EQ(docs.size(), size_t(MaxOpenDocuments));
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], "No more than 100 documents can be opened at a time.");
    // A document project is not held by the limit.
    Asked.clear();
    // The project file is never written here. The check concerns the limit message alone, which
    // must not appear although the list is still full.
    GetDocDispatcher()->OpenFile(Utf8ToUtf16(Home + "/set.sdpr"));
    EXPECT_TRUE(Asked.empty());
    // Lifted for the wizard's samples.
    ShellStateFlagsToChange() |= ssLimitLifted;
    EXPECT_TRUE(CheckDocumentLimit());
    // The complement is computed as an int, so it is cast back to 16 bits before the and; the
    // other state flags keep their values.
    ShellStateFlagsToChange() &= uint16_t(~ssLimitLifted);
    // The list is emptied before the placeholders are deleted, because deleting a document also
    // takes it out of the dispatcher's list. The separate vector keeps the pointers, so the loop
    // does not walk a container that changes under it.
    docs.clear();
    for (TDoc* d : placeholders)
        delete d;
}

// An untouched new document gives way to the first file opened, so the count goes from 1 to 1 and
// not to 2. The name check proves that the survivor is the file and not the blank.
TEST_F(DocDispTest, AFileOpenedAtStartReplacesTheBlankDocument)
{
    ASSERT_TRUE(GetDocDispatcher()->NewDocument(u"", dfmtRtf, false));
    ASSERT_EQ(OpenCount(), 1u);
    ASSERT_TRUE(Open(Write("c.rtf", PagesRtf(1))));
    ASSERT_EQ(OpenCount(), 1u);
    EXPECT_EQ(Utf16ToUtf8(GetDocDispatcher()->OpenDocs[0]->FileName), Home + "/c.rtf");
}

// A failed open has to undo both halves of a document: its entry in the dispatcher's list and its
// MDI child window. Counting the windows as well catches a form left behind without a list entry.
TEST_F(DocDispTest, UnreadableFilesLeaveTheListAsItWas)
{
    ASSERT_TRUE(Open(Write("good.rtf", PagesRtf(1))));
    Answers = {mrOk};
    EXPECT_FALSE(Open(Home + "/missing.rtf"));
    EXPECT_EQ(OpenCount(), 1u);
    EXPECT_EQ(MdiChildren(Main->ClientHandle()).size(), 1u);
}

// Templates are made by EnsureDefaultTemplates and not by NewDocument. With the file gone, a new
// document is built without asking anything and starts clean: never saved, unmodified, with no
// undo steps. The second EnsureDefaultTemplates call then writes the missing file again.
TEST_F(DocDispTest, ADeletedNormalTemplateIsMadeAgain)
{
    EnsureDefaultTemplates();
    const std::u16string normal = GetTemplatesFolder() + u"Normal.rtf";
    ASSERT_TRUE(Exists(normal));
    EXPECT_TRUE(Exists(GetTemplatesFolder() + u"Plain.rtf"));
    EXPECT_TRUE(Exists(GetTemplatesFolder() + u"Darido Zoda.rtf"));
    ::unlink(Utf16ToUtf8(normal).c_str());
    // A new document still gets the built-in template, without a message.
    ASSERT_TRUE(GetDocDispatcher()->NewDocument(u"", dfmtRtf, false));
    EXPECT_TRUE(Asked.empty());
    TDoc* doc = GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->Flag(dfNewNeverSaved));
    EXPECT_FALSE(doc->Modified);
    EXPECT_EQ(HistoryCount(doc), 0);
    EXPECT_NE(FindOpenDoc(doc->FileName, false), nullptr);
    EnsureDefaultTemplates();
    EXPECT_TRUE(Exists(normal));
    // The resource's font placeholder became Arial.
    const std::string rtf = LoadTemplateResource("NORMAL");
    EXPECT_NE(rtf.find("Arial;"), std::string::npos);
    EXPECT_EQ(rtf.find('%'), std::string::npos);
}

// The message is about the template file, not the document: the new document still gets the DOCX
// save format even though an RTF template stands in for the missing one. Exactly one question
// shows that the fallback itself adds no second message.
TEST_F(DocDispTest, AMissingChosenTemplateIsReportedAndNormalStandsIn)
{
    LiveOptions().Templates->Templates[tplDOCX] = u"Gone.docx";
    Answers = {mrOk};
    ASSERT_TRUE(GetDocDispatcher()->NewDocument(u"", dfmtDocx, false));
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], "Cannot open file \"" + Utf16ToUtf8(GetTemplatesFolder()) + "Gone.docx\".");
    EXPECT_EQ(GetActiveDoc()->SaveFormat, dfmtDocx);
    // Put back before the last two checks, which cover formats whose template was not changed:
    // plain text starts from Plain.rtf and WRI from Normal.rtf.
    LiveOptions().Templates->Templates[tplDOCX] = u"Normal.rtf";
    EXPECT_EQ(GetDefaultTemplateName(dfmtText), u"Plain.rtf");
    EXPECT_EQ(GetDefaultTemplateName(dfmtWri), u"Normal.rtf");
}

// With the start-up flag raised, neither an idle pass nor the layout timer may open queued files
// or add pages. WM_STARTUPDONE lowers the flag, and the next idle pass empties the queue.
TEST_F(DocDispTest, NothingRunsFromTimersOrIdleUntilStartUpEnds)
{
    const std::string path = Write("late.rtf", PagesRtf(30));
    ASSERT_TRUE(Open(Write("first.rtf", PagesRtf(30))));
    TDoc* doc = GetActiveDoc();
    ProgramState().StartupFlag = true;
    HandedOverDocuments().push_back({Utf8ToUtf16(path), icOpen});
    const int32_t pages = PageCount(*doc);
    // Pretends the last user input was ten seconds ago. Without this the work could be held back
    // just because the user seems busy, and the test would pass without the start-up flag having
    // any effect.
    SetUserActivityTick(GetTicks() - 10000);
    bool done = true;
    Main->Idle(done);
    SendMessageW(Main->Handle(), WM_TIMER, tmBackgroundLayout, 0);
    EXPECT_EQ(OpenCount(), 1u);
    EXPECT_EQ(PageCount(*doc), pages);
    // Message 2044 ends start-up; the queue and the clock run.
    SendMessageW(Main->Handle(), WM_STARTUPDONE, 0, 0);
    EXPECT_FALSE(StartupRunning());
    Main->Idle(done);
    EXPECT_EQ(OpenCount(), 2u);
    EXPECT_TRUE(HandedOverDocuments().empty());
    SetUserActivityTick(GetTicks() - 10000);
    SendMessageW(Main->Handle(), WM_TIMER, tmBackgroundLayout, 0);
    EXPECT_TRUE(ViewOf(*GetActiveDoc()).PaginatedToEnd || PageCount(*GetActiveDoc()) > 0);
}

// The settings follow each round of safe copies to disk, so a crash loses
// no more of them than of the documents.
TEST_F(DocDispTest, TheSafetyPassSavesTheSettingsAfterTheSafeCopies)
{
    ASSERT_TRUE(Open(Write("work.rtf", PagesRtf(1))));
    const std::filesystem::path file = Utf16ToUtf8(TOptionsHolder::SettingsFileName());
    const int32_t savedAutoSave = LiveOptions().LoadSave->AutoSave;
    LiveOptions().LoadSave->AutoSave = 1;
    // Each row gives whether a safe copy is due, whether saving is to be skipped, and whether the
    // settings file must appear. A round that is not due writes nothing, and SkipSaveOnExit also
    // stops the write in a round that is due.
    struct {
        bool Due, Skip, Written;
    } cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Due) + std::to_string(c.Skip));
        // The file is removed at the start of each case, so its presence afterwards can come only
        // from this round's timer message and not from an earlier one.
        std::filesystem::remove(file);
        GetOptionsHolder()->SkipSaveOnExit = c.Skip;
        // With AutoSave at 1, a last copy 61000 ms ago is past the interval and one 1000 ms ago is
        // well inside it. The extra second keeps the due case clear of the exact boundary.
        Main->LastSafeCopyTick = GetTicks() - (c.Due ? 61000 : 1000);
        SetUserActivityTick(GetTicks() - 10000);
        SendMessageW(Main->Handle(), WM_TIMER, tmSafety, 0);
        EXPECT_EQ(std::filesystem::exists(file), c.Written);
    }
    GetOptionsHolder()->SkipSaveOnExit = false;
    LiveOptions().LoadSave->AutoSave = savedAutoSave;
}

// Calls the layout step directly and not through the timer, to show the conditions the step checks
// by itself: recent user activity and a selection in progress both leave the page count alone.
// Once neither holds, repeated steps reach all 60 pages.
TEST_F(DocDispTest, BackgroundLayoutPaginatesWhileTheUserIsIdle)
{
    ASSERT_TRUE(Open(Write("long.rtf", PagesRtf(60))));
    TDoc* doc = GetActiveDoc();
    // Brings the layout back to its first pages. It is a lambda because the same reset is also
    // handed to WhileBusy, so that the busy check can start from the short layout and not from
    // pages added earlier.
    auto firstPages = [&] {
        ClearPages(*doc);
        Paginate(*doc, 0, 2);
    };
    firstPages();
    const int32_t before = PageCount(*doc);
    // Guards the test itself: if the first layout already covered the document, the later "no
    // growth" checks would hold for any step at all.
    ASSERT_LT(before, 60);
    ASSERT_TRUE(WhileBusy(300, [&] { BackgroundLayoutStep(*doc); }, firstPages));
    EXPECT_EQ(PageCount(*doc), before);
    SetUserActivityTick(GetTicks() - 1000);
    // Not under a selection the mouse is making.
    FormOf(doc)->MouseFlags |= mfSelecting;
    BackgroundLayoutStep(*doc);
    EXPECT_EQ(PageCount(*doc), before);
    FormOf(doc)->MouseFlags &= ~mfSelecting;
    // The limit of 100 steps turns a layout that never finishes into a failed page count and not
    // an endless loop.
    for (int i = 0; i < 100 && !ViewOf(*doc).PaginatedToEnd; ++i)
        BackgroundLayoutStep(*doc);
    EXPECT_EQ(PageCount(*doc), 60);
}

// One timer serves both documents of a side-by-side pair, not the active one alone. Both are cut
// back to their first pages, then the timer message is repeated until each is laid out to its end.
TEST_F(DocDispTest, BackgroundLayoutGrowsBothDocumentsShownSideBySide)
{
    ASSERT_TRUE(Open(Write("left.rtf", PagesRtf(40))));
    TDoc* left = GetActiveDoc();
    ASSERT_TRUE(Open(Write("right.rtf", PagesRtf(40))));
    TDoc* right = GetActiveDoc();
    ArrangeSideBySide(right, left);
    ASSERT_TRUE(IsSideBySide());
    for (TDoc* d : {left, right}) {
        ClearPages(*d);
        Paginate(*d, 0, 2);
    }
    SetUserActivityTick(GetTicks() - 1000);
    for (int i = 0; i < 100 && !(ViewOf(*left).PaginatedToEnd && ViewOf(*right).PaginatedToEnd); ++i) {
        // Renewed in every round because the simulated idle time is measured against the clock and
        // must hold at each timer message, however long the previous layout step took.
        SetUserActivityTick(GetTicks() - 1000);
        SendMessageW(Main->Handle(), WM_TIMER, tmBackgroundLayout, 0);
    }
    EXPECT_EQ(PageCount(*left), 40);
    EXPECT_EQ(PageCount(*right), 40);
}

// The wait cursor is not taken down by the code that showed it but by an idle pass, and then only
// after a pause in user input. The first pass comes while the user is busy and must leave the
// hourglass; the second sees a second of quiet.
TEST_F(DocDispTest, TheWaitCursorEndsAtTheFirstIdlePassAfterAPause)
{
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1))));
    ShowWaitCursor();
    bool done = true;
    ASSERT_TRUE(WhileBusy(50, [&] { Main->Idle(done); }, [] { ShowWaitCursor(); }));
    EXPECT_EQ(Screen->Cursor(), crHourGlass) << "the user was busy a moment ago";
    SetUserActivityTick(GetTicks() - 1000);
    Main->Idle(done);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(DocDispTest, NewNotificationsBlinkTwiceASecondOnTheSafetyTimer)
{
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1))));
    CreateNotification(nkBackupsOff, "");
    DeliverPendingNotifications();
    const int32_t steps = NotificationBlinkSteps();
    // The test uses up two steps and compares the lit state after the second, so the blink must
    // have more than two to be still running then.
    ASSERT_GT(steps, 2);
    // Ten ticks of 100 ms in quick succession are one step, not ten.
    for (int i = 0; i < 10; ++i)
        SendMessageW(Main->Handle(), WM_TIMER, tmSafety, 0);
    EXPECT_EQ(NotificationBlinkSteps(), steps - 1);
    const bool lit = GetStatusBar()->NotificationLit;
    // Slightly longer than half a second, so the next timer message falls due for a step. The
    // count goes from steps - 1 to steps - 2, and the panel flips from the state noted just
    // before.
    std::this_thread::sleep_for(std::chrono::milliseconds(520));
    SendMessageW(Main->Handle(), WM_TIMER, tmSafety, 0);
    EXPECT_EQ(NotificationBlinkSteps(), steps - 2);
    EXPECT_NE(GetStatusBar()->NotificationLit, lit) << "the panel changes phase";
    StopNotificationBlink();
}

// While the escape watch is on, the layout timer must not touch a document that a long operation
// may be working on. Five messages under idle conditions add no page; after the watch stops, a
// single one does.
TEST_F(DocDispTest, TheTimersWaitWhileACancellableOperationRuns)
{
    ASSERT_TRUE(Open(Write("long.rtf", PagesRtf(30))));
    TDoc* doc = GetActiveDoc();
    ClearPages(*doc);
    Paginate(*doc, 0, 2);
    const int32_t before = PageCount(*doc);
    zrv::platform::StartEscapeWatch();
    for (int i = 0; i < 5; ++i) {
        SetUserActivityTick(GetTicks() - 1000);
        SendMessageW(Main->Handle(), WM_TIMER, tmBackgroundLayout, 0);
    }
    EXPECT_EQ(PageCount(*doc), before);
    zrv::platform::StopEscapeWatch();
    SetUserActivityTick(GetTicks() - 1000);
    SendMessageW(Main->Handle(), WM_TIMER, tmBackgroundLayout, 0);
    EXPECT_GT(PageCount(*doc), before);
}

// An exception raised inside a critical edit is charged to the document being edited. That
// document alone is closed, its safe copy stays on disk for recovery, and the edit depth returns
// to 0 so that later exceptions are no longer blamed on an edit.
TEST_F(DocDispTest, AnExceptionInAnEditClosesOnlyThatDocumentAndKeepsItsSafeCopy)
{
    ASSERT_TRUE(Open(Write("keep.rtf", PagesRtf(1))));
    ASSERT_TRUE(Open(Write("broken.rtf", PagesRtf(1))));
    TDoc* broken = GetActiveDoc();
    // The safe copy is made by hand: a file on disk, its name in the document and the flag that
    // says it exists. All three are needed for the document to look as if an automatic save had
    // run.
    const std::string safe = Write("~Scr1.sad", "{\\rtf1 safe}");
    broken->SafeCopyName = Utf8ToUtf16(safe);
    broken->HasSafeCopy = 1;
    broken->SetModified(true);
    broken->EnterCriticalEdit();
    // Answers are used in the order of the questions: OK for the notice that the document will be
    // closed, then No to the offer that follows about its modified text.
    Answers = {mrOk, mrNo};
    Main->HandleException(std::make_exception_ptr(std::runtime_error("Index out of range")));
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_EQ(Asked[0], "Index out of range. Document \"" + Home + "/broken.rtf\" will be closed.");
    EXPECT_TRUE(AskedStartsWith(Asked, "Document \"" + Home + "/broken.rtf\" was modified. Scrivora could try"));
    ASSERT_EQ(OpenCount(), 1u);
    EXPECT_EQ(Utf16ToUtf8(GetDocDispatcher()->OpenDocs[0]->FileName), Home + "/keep.rtf");
    EXPECT_TRUE(Exists(Utf8ToUtf16(safe)));
    EXPECT_EQ(CriticalEdit.Depth, 0);
    EXPECT_FALSE(EmergencySaveRunning());
    // Outside an edit an exception only shows its message.
    Asked.clear();
    Answers = {mrOk};
    Main->HandleException(std::make_exception_ptr(std::runtime_error("Plain error")));
    EXPECT_EQ(Asked, std::vector<std::string>{"Plain error"});
    EXPECT_EQ(OpenCount(), 1u);
}

// Goes through the three ways a close can end. Cancel and a failed save both leave the document
// open, so unsaved text is not lost when saving goes wrong; No discards the changes and closes it.
TEST_F(DocDispTest, ClosingAModifiedDocumentAsks)
{
    ASSERT_TRUE(Open(Write("edit.rtf", PagesRtf(1))));
    TDoc* doc = GetActiveDoc();
    TDocForm* form = FormOf(doc);
    AddStep(doc, 3);
    doc->SetModified(true);
    const std::string question = "Document \"" + Home + "/edit.rtf\" has been modified. Save changes?";
    // Cancel keeps it open.
    Answers = {mrCancel};
    form->Close();
    Pump();
    EXPECT_EQ(Asked, std::vector<std::string>{question});
    EXPECT_EQ(OpenCount(), 1u);
    // Yes with a save that fails keeps it open too.
    ShellUnitHooks().SaveDocument = [](TDoc*) { return false; };
    Answers = {mrYes};
    form->Close();
    Pump();
    EXPECT_EQ(OpenCount(), 1u);
    ShellUnitHooks().SaveDocument = TShellUnitHooks().SaveDocument;
    // No closes it without saving; the window goes after the message.
    Answers = {mrNo};
    zrv::platform::testing::SendClose(form->Handle());
    Pump();
    EXPECT_EQ(OpenCount(), 0u);
    EXPECT_EQ(GetActiveDoc(), nullptr);
    EXPECT_TRUE(MdiChildren(Main->ClientHandle()).empty());
}

// The modified flag alone does not decide whether to ask; the steps in the undo history do.
// FormCloseQuery is called directly, with can starting as false, so the true result must come from
// the query.
TEST_F(DocDispTest, SomeHistoriesCloseWithoutAsking)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> steps;
        bool saveAfterFirst;
        bool asks;
    };
    // For {3, onFastNavigation} the saved marker is set after the first step, so the navigation
    // step is the only one past it and no question comes. In {50, 3} nothing was saved, and the 3
    // after the header step is enough to ask.
    const Case cases[] = {
        {"header and footer only", {50}, false, false},
        {"header and footer then typing", {50, 3}, false, true},
        {"typing", {3}, false, true},
        {"fast navigation after saving", {3, onFastNavigation}, true, false},
        {"lock after saving", {3, onLockSelection}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(Write("h.rtf", PagesRtf(1))));
        TDoc* doc = GetActiveDoc();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            AddStep(doc, c.steps[i]);
            if (i == 0 && c.saveAfterFirst)
                doc->SavedMarker = doc->HistoryPos;
        }
        doc->SetModified(true);
        Asked.clear();
        Answers = {mrNo};
        bool can = false;
        FormOf(doc)->FormCloseQuery(nullptr, can);
        EXPECT_TRUE(can);
        EXPECT_EQ(!Asked.empty(), c.asks);
        // The query only gives permission here, so the document is closed explicitly. Otherwise
        // the next round would open h.rtf while it is still in the list and would meet the revert
        // question instead.
        GetDocDispatcher()->CloseDocument(doc, true);
    }
}

// Closing the program has two phases: all questions first, then the closing. A No for the first
// document must therefore have no effect until the last question is answered without Cancel.
TEST_F(DocDispTest, TheProgramsCloseQueryAsksEveryDocumentFirst)
{
    ASSERT_TRUE(Open(Write("one.rtf", PagesRtf(1))));
    ASSERT_TRUE(Open(Write("two.rtf", PagesRtf(1))));
    GetDocDispatcher()->OpenDocs[0]->SetModified(true);
    GetDocDispatcher()->OpenDocs[1]->SetModified(true);
    // Cancel on the second question: nothing closes, not even the first.
    Answers = {mrNo, mrCancel};
    bool can = true;
    Main->FormCloseQuery(nullptr, can);
    EXPECT_FALSE(can);
    EXPECT_EQ(OpenCount(), 2u);
    Answers = {mrNo, mrNo};
    Main->FormCloseQuery(nullptr, can);
    EXPECT_TRUE(can);
    EXPECT_EQ(OpenCount(), 0u);
}

TEST_F(DocDispTest, APictureBecomesANeverSavedDocumentNamedAfterIt)
{
    std::u16string inserted;
    // The hook's lambda captures nothing, so it reaches the local string through a static pointer.
    // The hook is put back before the string goes out of scope, which keeps that pointer from
    // being used later.
    static std::u16string* seen;
    seen = &inserted;
    ShellUnitHooks().InsertPictureFile = [](TDoc*, const std::u16string& p) {
        *seen = p;
        return true;
    };
    const std::string pic = Write("photo.png", "not really a picture");
    ASSERT_TRUE(GetDocDispatcher()->OpenFile(Utf8ToUtf16(pic)));
    ShellUnitHooks().InsertPictureFile = TShellUnitHooks().InsertPictureFile;
    TDoc* doc = GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Utf16ToUtf8(inserted), pic);
    // The document takes the picture's folder and base name but the RTF extension, photo.png
    // giving photo.rtf. It counts as never saved, as no such file has been written.
    EXPECT_EQ(Utf16ToUtf8(doc->FileName), Home + "/photo.rtf");
    EXPECT_TRUE(doc->Flag(dfNewNeverSaved));
    EXPECT_FALSE(doc->Modified);
}

TEST(FileTypes, Tables)
{
    struct IndexCase {
        int32_t index, format;
    };
    // Filter positions start at 1 and list only the formats that can be saved. Formats 3 and 5
    // have no position, so index 4 stands for format 4 and index 5 for format 6, and the mapping
    // is not a plain minus one.
    for (const IndexCase& c : {IndexCase{1, 0}, {2, 1}, {3, 2}, {4, 4}, {5, 6}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(SaveFilterIndexToFormat(c.index), c.format);
        EXPECT_EQ(FormatToSaveFilterIndex(c.format), c.index);
    }
    // Format names are matched with exact case, unlike the file extensions below, where a.JPEG and
    // b.Png are recognised.
    EXPECT_EQ(FormatFromName("DOCX"), 2);
    EXPECT_EQ(FormatFromName("docx"), NoFormat);
    EXPECT_EQ(FormatFromName("WRI"), 5);
    struct PicCase {
        const char16_t* name;
        uint8_t type;
    };
    for (const PicCase& c : {PicCase{u"a.JPEG", 3}, {u"a.jpg", 3}, {u"/x/b.Png", 5}, {u"c.svg", 6}, {u"d.bmp", 0},
                             {u"e.wmf", 2}, {u"f.rtf", NoPictureType}, {u"noext", NoPictureType}}) {
        SCOPED_TRACE(Utf16ToUtf8(c.name));
        EXPECT_EQ(PictureTypeOfFileName(c.name), c.type);
    }
    const std::string open = Utf16ToUtf8(BuildOpenFilter());
    // The open filter is checked in parts: its first entries by prefix, the combined entry by
    // search. The two npos checks then make sure of what is absent, a pattern lacking its dot and
    // the template extension.
    EXPECT_EQ(open.rfind("Rich Text Format (*.rtf)|*.rtf|MS Word DOC (*.doc)|*.doc|", 0), 0u);
    EXPECT_NE(open.find("All Document Types|*.rtf;*.doc;*.docx;*.odt;*.cod;*.wri;*.txt|All Files (*.*)|*.*"),
              std::string::npos);
    EXPECT_EQ(open.find("*docx"), std::string::npos);
    EXPECT_EQ(open.find("*.dot"), std::string::npos);
    EXPECT_EQ(Utf16ToUtf8(BuildSaveFilter()),
              "Rich Text Format (*.rtf)|*.rtf|MS Word DOC (*.doc)|*.doc|MS Word DOCX (*.docx)|*.docx|"
              "Encrypted Document (*.cod)|*.cod|Plain Text (*.txt)|*.txt");
    // The two flags add entries at the end of the list. With both false the filter stops after
    // PNG; with both true it goes on with SVG and then the entry for all pictures.
    EXPECT_EQ(Utf16ToUtf8(BuildPictureFilter(false, false)),
              "Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|"
              "JPEG images (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF images (*.gif)|*.gif|PNG images (*.png)|*.png");
    EXPECT_NE(Utf16ToUtf8(BuildPictureFilter(true, true)).find("SVG images (*.svg)|*.svg|All Picture Types|"),
              std::string::npos);
}

// Names are compared without regard to folder or case, because attachments end up side by side.
// The counter goes before the extension and each name keeps its own spelling: the third
// clash-prone file, report.RTF, becomes "report (2).RTF".
TEST(FileTypes, AttachmentNamesOfTheSameNameAreCounted)
{
    const auto names = AttachmentNames({u"/a/Report.rtf", u"/b/Report.rtf", u"/c/report.RTF", u"/d/Other.doc"});
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], u"Report.rtf");
    EXPECT_EQ(names[1], u"Report (1).rtf");
    EXPECT_EQ(names[2], u"report (2).RTF");
    EXPECT_EQ(names[3], u"Other.doc");
}

// Kept at namespace scope because the launch hook is a plain function with no place for state. The
// recorder stores the command line and returns 0 without starting a program.
std::vector<std::vector<std::string>> g_launched;
int RecordLaunch(const std::vector<std::string>& argv)
{
    g_launched.push_back(argv);
    return 0;
}

// Two documents give five arguments: the program, then a flag and a path for each. The attached
// x.rtf lies under the temporary folder and not in the folder it was opened from, so the mail
// client works on a copy.
TEST_F(DocDispTest, MailGoesToTheMailClientFromAPrivateFolder)
{
    ASSERT_TRUE(Open(Write("x.rtf", PagesRtf(1))));
    ASSERT_TRUE(GetDocDispatcher()->NewDocument(u"", dfmtRtf, false));
    g_launched.clear();
    zrv::platform::SetLaunchHook(RecordLaunch);
    const bool ok = SendDocumentsByEmail(GetDocDispatcher()->OpenDocs);
    // Removed before the first assertion, since a failing ASSERT leaves the test at once and would
    // otherwise keep the recorder in place for later launches.
    zrv::platform::SetLaunchHook(nullptr);
    ASSERT_TRUE(ok);
    ASSERT_EQ(g_launched.size(), 1u);
    const auto& argv = g_launched[0];
    ASSERT_EQ(argv.size(), 5u);
    EXPECT_EQ(argv[0], "xdg-email");
    EXPECT_EQ(argv[1], "--attach");
    EXPECT_NE(argv[2].find("/x.rtf"), std::string::npos);
    EXPECT_EQ(argv[2].rfind(Utf16ToUtf8(GetTempFolder()), 0), 0u);
    EXPECT_TRUE(Exists(Utf8ToUtf16(argv[2])));
    EXPECT_TRUE(Exists(Utf8ToUtf16(argv[4])));
    // The temporary copy of the unsaved document is gone; the attachments
    // stay for the mail client until the program ends.
    RemoveMailFolders();
    EXPECT_FALSE(Exists(Utf8ToUtf16(argv[2])));
}

TEST_F(DocDispTest, ZippingANewDocumentUsesACopyUnderItsUntitledName)
{
    ASSERT_TRUE(GetDocDispatcher()->NewDocument(u"", dfmtRtf, false));
    TDoc* doc = GetActiveDoc();
    const std::u16string zip = Utf8ToUtf16(Home + "/docs.zip");
    ASSERT_TRUE(SaveDocumentsAsZip({doc}, zip));
    std::ifstream in(Utf16ToUtf8(zip), std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration. A ZIP file begins with "PK" and stores entry names uncompressed, so the name
    // can be searched for in the raw bytes.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.rfind("PK", 0), 0u);
    EXPECT_NE(bytes.find(Utf16ToUtf8(FileNameOf(doc->FileName))), std::string::npos);
}

}

namespace {

using namespace zrv::test;

class MainFormTest : public ShellTest {};

// Closing a document stores its window state in the options, and the next one opened reads it. The
// state is changed on the form, seen as Maximize turning false, and then found again on a
// different document's form.
TEST_F(MainFormTest, TheLastDocumentsWindowStateIsKeptForTheNext)
{
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1))));
    TDocForm* form = FormOf(GetActiveDoc());
    EXPECT_EQ(form->WindowState(), wsMaximized);
    form->SetWindowState(wsNormal);
    GetDocDispatcher()->CloseDocument(GetActiveDoc(), true);
    EXPECT_FALSE(LiveOptions().NewDoc->Maximize);
    ASSERT_TRUE(Open(Write("b.rtf", PagesRtf(1))));
    EXPECT_EQ(FormOf(GetActiveDoc())->WindowState(), wsNormal);
    LiveOptions().NewDoc->Maximize = true;
}

// The Go To and Find windows belong to no single document: closing one of two leaves them visible,
// and closing the last hides them.
TEST_F(MainFormTest, TheFloatingToolsHideWhenTheLastDocumentCloses)
{
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1))));
    ASSERT_TRUE(Open(Write("b.rtf", PagesRtf(1))));
    GetGoToForm()->Show();
    GetFindReplaceForm()->Show();
    GetDocDispatcher()->CloseDocument(GetActiveDoc(), true);
    EXPECT_TRUE(GetGoToForm()->Visible()) << "a document is still open";
    EXPECT_TRUE(GetFindReplaceForm()->Visible());
    GetDocDispatcher()->CloseDocument(GetActiveDoc(), true);
    EXPECT_FALSE(GetGoToForm()->Visible());
    EXPECT_FALSE(GetFindReplaceForm()->Visible());
}

TEST_F(MainFormTest, TheCaretMarkerWhileAToolWindowIsActivePairsAndSurvivesARepaint)
{
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1))));
    TDocForm* f = FormOf(GetActiveDoc());
    ASSERT_NE(f, nullptr);
    Settle();
    TDocView& v = ViewOf(*f->Doc);
    const TIntPoint o = TextAreaOrigin(*f->Doc);
    // Turns the caret's position in the document into window pixels: the text area's origin plus
    // the caret minus the scroll offset. Two pixels are added downwards so that the sample lies
    // within the marker and not on its top edge.
    const int x = o.X + v.CaretPixel.X - v.ScrollOrigin.X, y = o.Y + v.CaretPixel.Y - v.ScrollOrigin.Y + 2;
    auto pixel = [&] {
        HDC dc = GetDC(f->Handle());
        // Reads back what is really on the window, so the check covers the drawing and not just
        // the flag. The mask keeps the three colour bytes for the comparison.
        const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
        ReleaseDC(f->Handle(), dc);
        return c;
    };
    // Nothing is drawn over a window that has the focus itself.
    SetFocus(f->Handle());
    ShowInactiveCaret();
    EXPECT_FALSE(f->MouseFlags & mfInactiveCaretShown);

    GetGoToForm()->Show();
    SetFocus(GetGoToForm()->Handle());
    const COLORREF plain = pixel();
    ShowInactiveCaret();
    ASSERT_TRUE(f->MouseFlags & mfInactiveCaretShown);
    const COLORREF marked = pixel();
    EXPECT_NE(marked, plain);
    ShowInactiveCaret();
    EXPECT_EQ(pixel(), marked) << "a second call draws nothing more";
    f->RepaintView();
    Settle();
    EXPECT_EQ(pixel(), marked) << "a repaint keeps the marker";

    GetGoToForm()->CloseBtnClick(nullptr);
    EXPECT_FALSE(f->MouseFlags & mfInactiveCaretShown);
    EXPECT_EQ(pixel(), plain);
    HideInactiveCaret();
    EXPECT_EQ(pixel(), plain) << "a second call takes nothing more away";
}

TEST_F(MainFormTest, BackBringsTheFollowedLinkIntoView)
{
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 Go "
                      "{\\field{\\*\\fldinst HYPERLINK \\\\l \"far\"}{\\fldrslt there}}.\\par ";
    // Each round adds a page break, which puts the bookmark several pages after the link. Both
    // cannot be in view together, so going back has to scroll as well as move the caret.
    for (int p = 0; p < 6; ++p)
        rtf += "\\page Filler.\\par ";
    rtf += "{\\*\\bkmkstart far}Far{\\*\\bkmkend far} away.\\par}";
    ASSERT_TRUE(Open(Write("far.rtf", rtf)));
    TDoc& doc = *GetActiveDoc();
    Settle();
    // The index is rebuilt before the lookup by position, which needs it to be current. The
    // position given lies just after the three characters of "Go ", inside the link.
    RebuildFieldIndex(doc);
    TField* link = FindFieldOfTypeAt(doc, TDocPos{0, 4, 0, 0}, ftHyperlink);
    ASSERT_NE(link, nullptr);
    // The link is passed along with the jump so that there is a place to return to; CanGoLinkBack
    // confirms this before the command is run.
    ASSERT_TRUE(GoToBookmark(doc, u"far", false, link));
    Settle();
    ASSERT_GT(doc.Caret.Par, 3);
    ASSERT_TRUE(CanGoLinkBack(doc));
    SetFocus(FormOf(&doc)->Handle());
    ExecuteCommand(cmHyperlinkBack);
    Settle();
    EXPECT_EQ(doc.Caret.Par, 0);
    EXPECT_TRUE(IsCaretVisible(doc)) << "the view follows the caret back to the link";
}

TEST_F(MainFormTest, ADesktopThemeChangeRebuildsTheBarsAtTheNextUpdate)
{
    // As at start-up: the theme services exist before the main window.
    zrv::platform::CreateThemeServices();
    // The global pointer is cleared before the form is deleted, so nothing reaches a destroyed
    // window between the two. The new form is registered before it is shown.
    SetMainForm(nullptr);
    delete Main;
    Main = new TMainForm(nullptr);
    SetMainForm(Main);
    Main->Show();
    LiveOptions().View->Toolbars[0] = 1;
    UpdateMainUINow();
    TCommandBarBand* band = GetCommandBarBand();
    ASSERT_NE(band, nullptr);
    EXPECT_TRUE(band->BarsBuilt);
    EXPECT_FALSE(MainUIUpdatePending());
    zrv::platform::testing::SwitchDesktopPalette(true);
    zrv::platform::testing::Pump(20); // the change is told once its events are delivered
    zrv::platform::testing::RestoreDesktopPalette();
    zrv::platform::testing::Pump(20);
    // The theme change only marks the bars as not built and asks for an update. They are made
    // again by UpdateMainUINow, so several changes in a row cost one rebuild.
    EXPECT_FALSE(band->BarsBuilt);
    EXPECT_TRUE(MainUIUpdatePending());
    UpdateMainUINow();
    EXPECT_TRUE(band->BarsBuilt);
    LiveOptions().View->Toolbars[0] = 0;
    UpdateMainUINow();
    // The window goes before the theme services it was created with. A fresh form without them is
    // then left in Main, the state in which this test found it.
    SetMainForm(nullptr);
    delete Main;
    zrv::platform::FreeThemeServices();
    Main = new TMainForm(nullptr);
    SetMainForm(Main);
}

TEST_F(MainFormTest, ItsPlaceAndStateComeFromAndGoToTheSettings)
{
    TOptionsHolder* o = GetOptionsHolder();
    // The last two numbers of the rectangle are a width and a height, not edges: a stored right of
    // 640 with a left of 40 gives a client width of 640 and not 600. StorePlacement writes them
    // back the same way, 700 by 500.
    o->MainWndRect = TScreenRect{40, 30, 640, 480};
    o->MainWndState = 0;
    Main->ApplyStoredPlacement();
    Pump();
    EXPECT_EQ(Main->ClientWidth(), 640);
    EXPECT_EQ(Main->ClientHeight(), 480);
    Main->SetBounds(Main->Left(), Main->Top(), 700, 500);
    Pump();
    Main->StorePlacement();
    EXPECT_EQ(o->MainWndState, 0);
    EXPECT_EQ(o->MainWndRect.right, 700);
    EXPECT_EQ(o->MainWndRect.bottom, 500);
}

// Each idle pass takes one entry from the queue, so a long list does not block the program. An
// entry to be printed runs two commands after opening; one that is just opened adds none.
TEST_F(MainFormTest, HandedOverFilesOpenOnePerIdlePassAndPrintedOnesClose)
{
    static std::vector<int32_t> commands;
    commands.clear();
    ShellUnitHooks().ExecuteCommand = [](int32_t id) { commands.push_back(id); };
    HandedOverDocuments().push_back({Utf8ToUtf16(Write("p.rtf", PagesRtf(1))), icPrint});
    HandedOverDocuments().push_back({Utf8ToUtf16(Write("q.rtf", PagesRtf(1))), icOpen});
    bool done = true;
    Main->Idle(done);
    EXPECT_EQ(OpenCount(), 1u);
    // The order matters, as the second command must not come before the first has dealt with the
    // document. The hook merely records the ids, so p.rtf stays open and still counts in the total
    // of 2 below.
    EXPECT_EQ(commands, (std::vector<int32_t>{280, 140}));
    Main->Idle(done);
    EXPECT_EQ(OpenCount(), 2u);
    EXPECT_EQ(commands.size(), 2u);
    ShellUnitHooks().ExecuteCommand = TShellUnitHooks().ExecuteCommand;
}

}

namespace {

using namespace zrv::test;

class ForcedCloseTest : public ShellTest {};

// When the drive goes away there is no time for questions: the close query agrees at once despite
// a modified document, and the safe copy must outlive the shutdown. The flag stays raised until
// the managers are freed, so the whole shutdown runs under it.
TEST_F(ForcedCloseTest, AClosingDriveClosesWithoutAskingAndKeepsTheSafeCopies)
{
    ASSERT_TRUE(Open(Write("m.rtf", PagesRtf(1))));
    TDoc* doc = GetActiveDoc();
    doc->SetModified(true);
    const std::string safe = Write("~Scr2.sad", "{\\rtf1 safe}");
    doc->SafeCopyName = Utf8ToUtf16(safe);
    doc->HasSafeCopy = 1;
    ProgramState().DriveRemoval = true;
    bool can = false;
    Main->FormCloseQuery(nullptr, can);
    EXPECT_TRUE(can);
    EXPECT_TRUE(Asked.empty());
    ASSERT_NE(ListGalleryDoc(), nullptr);
    FreeShellManagers(); // as the program block ends
    ProgramState().DriveRemoval = false;
    EXPECT_EQ(GetDocDispatcher(), nullptr);
    EXPECT_FALSE(ListGalleryLoaded()) << "the List Gallery's hidden document goes with the program";
    EXPECT_TRUE(Exists(Utf8ToUtf16(safe)));
    // The dispatcher was freed with the other managers, so a new one is made for what runs after
    // this test.
    CreateDocDispatcher();
}

}

class TemplateChooserTest : public ShellTest {
protected:
    void TearDown() override
    {
        // The runner holds this fixture's address, so it is removed before the fixture goes away.
        zrv::platform::DialogRunners.FileDialog = nullptr;
        ShellTest::TearDown();
    }
    // Each shown dialog records its request and answers the next choice.
    void Choose(std::vector<std::string> choices)
    {
        // The request is stored before the answer is filled in, so Requests shows what the chooser
        // asked for and not what was picked. The request count selects the choice: the first
        // dialog uses choices[0]. An empty choice, or more dialogs than choices, counts as a
        // cancel.
        zrv::platform::DialogRunners.FileDialog = [this, choices](TFileDialogRecord& r) {
            Requests.push_back(r);
            if (Requests.size() > choices.size() || choices[Requests.size() - 1].empty())
                return false;
            r.File = zrv::platform::Utf8ToUtf16(choices[Requests.size() - 1]);
            return true;
        };
    }
    std::vector<TFileDialogRecord> Requests;
};

TEST_F(TemplateChooserTest, AChosenTemplateComesBackRelativeToTheFolder)
{
    EnsureDefaultTemplates();
    const std::string folder = zrv::platform::Utf16ToUtf8(GetTemplatesFolder());
    std::filesystem::create_directories(folder + "Letters");
    std::ofstream(folder + "Letters/Formal.rtf") << PagesRtf(1);
    Choose({folder + "Letters/Formal.rtf"});
    std::u16string name = u"Normal.rtf";
    ASSERT_TRUE(ChooseDocTemplate(name));
    EXPECT_EQ(name, u"Letters/Formal.rtf");
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Title, u"Choose Document Template");
    // An existing template starts as the dialog's file; none starts in the folder.
    EXPECT_EQ(zrv::platform::Utf16ToUtf8(Requests[0].File), folder + "Normal.rtf");
    // The recorded requests also serve as the position in the list of choices, so they are cleared
    // before a new list is set. Otherwise the next dialog would look past the list's start.
    Requests.clear();
    name = u"Gone.rtf";
    Choose({""});
    EXPECT_FALSE(ChooseDocTemplate(name));
    EXPECT_EQ(name, u"Gone.rtf");
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_TRUE(Requests[0].File.empty());
    // The folder's trailing separator is cut off, so the check holds whether or not the dialog's
    // starting directory has one.
    EXPECT_EQ(zrv::platform::Utf16ToUtf8(Requests[0].InitialDir).rfind(folder.substr(0, folder.size() - 1), 0), 0u);
}

// A file outside the template folder brings a message and then the dialog again, not a failure.
// The first run goes outside, message, Plain.rtf, which makes two requests; in the second run an
// empty choice cancels the repeated dialog.
TEST_F(TemplateChooserTest, AFileOutsideTheFolderKeepsTheChooserOpen)
{
    EnsureDefaultTemplates();
    const std::string outside = Write("elsewhere.rtf", PagesRtf(1));
    const std::string folder = zrv::platform::Utf16ToUtf8(GetTemplatesFolder());
    Answers = {mrOk};
    Choose({outside, folder + "Plain.rtf"});
    std::u16string name;
    ASSERT_TRUE(ChooseDocTemplate(name));
    EXPECT_EQ(name, u"Plain.rtf");
    EXPECT_EQ(Requests.size(), 2u);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(AskedStartsWith(Asked, "Document templates should be stored under this folder (or any of its "
                                       "subfolders):\r\r" + folder));
    // Cancelling the second look gives up.
    Requests.clear();
    Answers = {mrOk};
    Choose({outside, ""});
    EXPECT_FALSE(ChooseDocTemplate(name));
    EXPECT_EQ(Requests.size(), 2u);
}

// Covers two kinds of upkeep: the recent list, kept newest first and without duplicates, and the
// dispatcher's pointers, which must vanish when a document is deleted directly.
TEST_F(DocDispTest, OpenedFilesLeadTheRecentListAndFreedDocumentsAreForgotten)
{
    TOptionsHolder* o = GetOptionsHolder();
    o->RecentDocs->Items.clear();
    const std::string a = Write("a.rtf", PagesRtf(1, "Alpha"));
    const std::string b = Write("b.rtf", PagesRtf(1, "Beta"));
    ASSERT_TRUE(Open(a));
    ASSERT_TRUE(Open(b));
    EXPECT_FALSE(Open(a)); // already open: it moves to the top again
    ASSERT_EQ(o->RecentDocs->Items.size(), 2u);
    EXPECT_EQ(zrv::platform::Utf16ToUtf8(o->RecentDocs->Items[0]), a);
    EXPECT_EQ(zrv::platform::Utf16ToUtf8(o->RecentDocs->Items[1]), b);
    // The history length holds, and the menu's list is rebuilt.
    const int32_t saved = LiveOptions().General->Histories;
    LiveOptions().General->Histories = 1;
    // Cleared first, so that finding the bit set afterwards proves that AddRecentDocument raised
    // it. With Histories at 1 the two older entries drop out and the new one alone remains.
    GetCommandManager()->StateFlags &= ~uint32_t(csfRecentChanged);
    AddRecentDocument(u"/nowhere/c.rtf");
    EXPECT_TRUE(GetCommandManager()->StateFlags & csfRecentChanged);
    EXPECT_EQ(o->RecentDocs->Items, std::vector<std::u16string>{u"/nowhere/c.rtf"});
    LiveOptions().General->Histories = saved;

    // A document freed behind the dispatcher's back leaves no pointer behind.
    TDoc* doc = GetDocDispatcher()->OpenDocs.front();
    // Puts the document into the selection and the pending activation as well as the open list, so
    // the delete below has to clean up three places. The other selected document must stay.
    GetDocDispatcher()->SelectedDocs = {doc, GetDocDispatcher()->OpenDocs.back()};
    Main->DocToActivate = doc;
    delete doc;
    EXPECT_EQ(OpenCount(), 1u);
    EXPECT_EQ(GetDocDispatcher()->SelectedDocs.size(), 1u);
    EXPECT_EQ(Main->DocToActivate, nullptr);
    EXPECT_NE(GetActiveDoc(), doc);
}

class DesktopMessagesTest : public ShellTest {};

// Both files go through one drop on the main window and must open in the order they were dropped.
// Settle lets the window deal with the drop before the list is read.
TEST_F(DesktopMessagesTest, DroppedFilesOpenAsDocuments)
{
    const std::string a = Write("a.rtf", PagesRtf(1, "Alpha"));
    const std::string b = Write("b.rtf", PagesRtf(1, "Beta"));
    zrv::platform::testing::DropFiles(Main->Handle(), {Utf8ToUtf16(a), Utf8ToUtf16(b)});
    Settle();
    ASSERT_EQ(OpenCount(), 2u);
    EXPECT_EQ(Utf16ToUtf8(GetDocDispatcher()->OpenDocs[0]->FileName), a);
    EXPECT_EQ(Utf16ToUtf8(GetDocDispatcher()->OpenDocs[1]->FileName), b);
}

// The argument of EndSession says whether the user may be asked, and its result whether the
// program agrees to end. A Cancel refuses and leaves the application running; a forced end agrees
// without questions and terminates.
TEST_F(DesktopMessagesTest, TheSessionEndAsksFirstAndAForcedEndKeepsTheSafeCopy)
{
    ASSERT_TRUE(Open(Write("edit.rtf", PagesRtf(1))));
    TDoc* doc = GetActiveDoc();
    AddStep(doc, 3);
    doc->SetModified(true);
    // The user keeps the document: the session is asked to stay.
    Answers = {mrCancel};
    EXPECT_FALSE(zrv::platform::testing::EndSession(true));
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_EQ(OpenCount(), 1u);
    EXPECT_FALSE(Application->Terminated());

    // Nobody may be asked: the unsaved work goes into a safe copy that stays.
    Asked.clear();
    EXPECT_TRUE(zrv::platform::testing::EndSession(false));
    EXPECT_TRUE(Asked.empty());
    EXPECT_TRUE(Application->Terminated());
    // The name is copied out because the document itself is freed with the managers, while the
    // file is checked after that.
    const std::u16string safe = doc->SafeCopyName;
    ASSERT_FALSE(safe.empty());
    FreeShellManagers(); // as the program block ends
    EXPECT_EQ(GetDocDispatcher(), nullptr);
    EXPECT_TRUE(Exists(safe));
    // The unsaved document is also noted for reloading, so the next start can find the safe copy.
    EXPECT_FALSE(LiveOptions().LoadSave->DocsToReload.empty());
    ::unlink(Utf16ToUtf8(safe).c_str());
    // The terminated state belongs to the whole process and would stop later tests from processing
    // messages, so it is undone before the dispatcher is made again.
    Application->ResumeAfterTerminate();
    CreateDocDispatcher();
}

TEST_F(DesktopMessagesTest, AnAgreedSessionEndClosesTheDocuments)
{
    ASSERT_TRUE(Open(Write("edit.rtf", PagesRtf(1))));
    TDoc* doc = GetActiveDoc();
    AddStep(doc, 3);
    doc->SetModified(true);
    Answers = {mrNo};
    EXPECT_TRUE(zrv::platform::testing::EndSession(true));
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_EQ(OpenCount(), 0u);
}

namespace {

using namespace zrv::test;
using zrv::platform::testing::Pump;

class MainDesktopTest : public ShellTest {};

TEST_F(MainDesktopTest, TheWindowKeepsItsMinimumSizeAndTheSharedBitmapGrowsWithIt)
{
    const int least = MainMinimumSize();
    EXPECT_EQ(least, ScaleByDpi(370));
    Main->SetBounds(20, 20, 100, 80);
    Pump();
    RECT r{};
    GetClientRect(Main->Handle(), &r);
    EXPECT_GE(r.right, least);
    EXPECT_GE(r.bottom, least);
    // Asks for a window larger than the shared bitmap in both directions, which forces it to grow.
    // The bitmap must exceed the window by at least 32 pixels each way: a window 800 wide needs
    // one of 832 or more.
    Main->SetBounds(0, 0, ServiceBitmap->Width + 100, ServiceBitmap->Height + 50);
    Pump();
    EXPECT_GE(ServiceBitmap->Width, Main->Width() + 32);
    EXPECT_GE(ServiceBitmap->Height, Main->Height() + 32);
    // A move alone changes no size.
    WINDOWPOS pos;
    pos.cx = 10;
    pos.cy = 10;
    // A width of 10 is far below the minimum, so it would be raised if the size counted. With
    // SWP_NOSIZE the size fields carry no request and must come back as they were.
    pos.flags = SWP_NOSIZE;
    SendMessageW(Main->Handle(), WM_WINDOWPOSCHANGING, 0, LPARAM(&pos));
    EXPECT_EQ(pos.cx, 10);
}

// The system-wide keys are held while the program is the active one, and a
// deactivation also forgets the fast-navigation Ctrl count and ends a
// temporary show.
TEST_F(MainDesktopTest, ActivationHoldsTheSystemKeysAndDeactivationLetsThemGo)
{
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1, "Alpha beta"))));
    TDoc* doc = GetActiveDoc();
    THotKeyManager* keys = GetHotKeyManager();
    ASSERT_NE(keys, nullptr);
    const std::vector<uint32_t> saved = keys->GetKeysOfCommand(cmShowNextMisspelling);
    keys->SetCommandKeys(cmShowNextMisspelling, {MakeHotKey(hkCtrl | hkShift, VK_F11)});
    const HWND other = FormOf(doc)->Handle();
    SendMessageW(Main->Handle(), WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(keys->RegisteredIds, std::vector<int32_t>{cmShowNextMisspelling});
    // The system gives a key combination to one holder at a time, so a failed registration from
    // another window proves that the main window really has it. After deactivation the same call
    // succeeds.
    EXPECT_FALSE(RegisterHotKey(other, 1, MOD_CONTROL | MOD_SHIFT, VK_F11)) << "the main window holds the key";
    EXPECT_TRUE(MainUIUpdatePending());

    // Non-zero values are planted so that the zeros found after deactivation show a real reset.
    // The five-character range covers "Alpha" and starts the temporary show that the deactivation
    // must end.
    keys->CtrlReleaseTick = 1234;
    keys->CtrlReleaseCount = 2;
    TDocRange range;
    range.End.Offset = 5;
    ShowFragmentTemporarily(*doc, nullptr, range, false);
    ASSERT_TRUE(InTemporaryShow(*doc));
    SendMessageW(Main->Handle(), WM_ACTIVATEAPP, 0, 0);
    EXPECT_TRUE(keys->RegisteredIds.empty());
    EXPECT_EQ(keys->CtrlReleaseTick, 0u);
    EXPECT_EQ(keys->CtrlReleaseCount, 0);
    EXPECT_FALSE(InTemporaryShow(*doc));
    EXPECT_TRUE(RegisterHotKey(other, 1, MOD_CONTROL | MOD_SHIFT, VK_F11)) << "free again";
    // Releases the test's own registration before the saved keys return to the command, so the
    // combination is not left taken.
    UnregisterHotKey(other, 1);
    keys->SetCommandKeys(cmShowNextMisspelling, saved);
}

// A hot key message carries the command's number as its id, so no lookup table lies between key
// and command. Select All is chosen because its effect is easy to see in the document.
TEST_F(MainDesktopTest, AHotKeyRunsTheCommandOfItsId)
{
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1, "Alpha beta"))));
    TDoc* doc = GetActiveDoc();
    ASSERT_FALSE(HasSelection(*doc));
    SendMessageW(Main->Handle(), WM_HOTKEY, cmSelectAll, 0);
    Settle();
    EXPECT_TRUE(HasSelection(*doc));
}

// Esc is held as a hot key while a window has the mouse; pressed then, it
// cancels what that window does with the mouse, or ends a drag of controls
// without a drop.
TEST_F(MainDesktopTest, EscWhileTheMouseIsCapturedCancelsTheCapture)
{
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1, "Alpha beta"))));
    THotKeyManager* keys = GetHotKeyManager();
    ASSERT_TRUE(keys);
    TDocForm* form = GetActiveDocForm();
    ASSERT_TRUE(form);
    EXPECT_FALSE(keys->EscapeRegistered);
    // Imitates a selection drag in its two parts, the form's flag and the mouse capture. Taking
    // the capture is what registers Esc, and cancelling must clear the flag, the capture and the
    // registration together.
    form->MouseFlags |= mfSelecting;
    SetCapture(form->Handle());
    EXPECT_TRUE(keys->EscapeRegistered);
    SendMessageW(Main->Handle(), WM_HOTKEY, EscapeHotKeyId, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(form->MouseFlags & mfSelecting) << "the selection drag was cancelled";
    EXPECT_FALSE(keys->EscapeRegistered);

    struct TDrag : TDragControlObject {
        using TDragControlObject::TDragControlObject;
        THotKeyManager* Keys = nullptr;
        HWND CaptureAtEnd = nullptr;
        bool EscHeldAtEnd = false;
        int Ends = 0;
        // Notes the state at the moment the drag ends, because capture and hot key are already
        // released when RunControlDrag returns. The counter shows that the end is reported once,
        // cancelled or not.
        void EndDrag(IDragTarget*, POINT) override
        {
            ++Ends;
            CaptureAtEnd = GetCapture();
            EscHeldAtEnd = Keys->EscapeRegistered;
        }
    };
    auto* source = new TPanel(Main);
    source->SetParent(Main);
    source->SetBounds(0, 0, 40, 20);
    for (const bool esc : {true, false}) {
        SCOPED_TRACE(esc);
        TDrag drag(source);
        drag.Keys = keys;
        // Posted and not sent, so that the message waits in the queue until the drag's own loop
        // reads it. A sent message would be handled at once, before there is a drag to cancel.
        if (esc)
            PostMessageW(Main->Handle(), WM_HOTKEY, EscapeHotKeyId, 0);
        RunControlDrag(&drag);
        EXPECT_EQ(drag.Ends, 1);
        EXPECT_EQ(drag.Cancelled, esc) << "Esc ends the drag without a drop; a released button drops";
        EXPECT_EQ(drag.CaptureAtEnd, source->Handle()) << "the drag holds the mouse";
        EXPECT_EQ(drag.EscHeldAtEnd, !esc) << "Esc is held while the drag holds the mouse; once heard, it is let go";
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_FALSE(keys->EscapeRegistered);
        EXPECT_EQ(ControlDragCaptureWindow(), nullptr);
    }
    delete source;
}

TEST_F(MainDesktopTest, FontAndColourChangesRefreshWhatDependsOnThem)
{
    // The font manager is created before the generation is read, so that setting it up cannot be
    // mistaken for the single increase expected from the message.
    TFontManager& fonts = EnsureFontManager();
    const uint32_t generation = FontRegistry.Generation;
    SendMessageW(Main->Handle(), WM_FONTCHANGE, 0, 0);
    EXPECT_EQ(FontRegistry.Generation, generation + 1) << "the fonts were read again";
    EXPECT_NE(fonts.FindFont(u"Liberation Serif", DEFAULT_CHARSET), nullptr);
    EXPECT_TRUE(MainUIUpdatePending());

    const TServiceBitmap* before = ServiceBitmap;
    const int width = ServiceBitmap->Width, height = ServiceBitmap->Height;
    SendMessageW(Main->Handle(), WM_SYSCOLORCHANGE, 0, 0);
    // The pointer comparison shows that the bitmap object was replaced and not merely repainted.
    // Its size must carry over, because it has grown with the main window and nothing here asks
    // for that growth again.
    EXPECT_NE(ServiceBitmap, before);
    EXPECT_EQ(ServiceBitmap->Width, width);
    EXPECT_EQ(ServiceBitmap->Height, height);
}

// A colour mode that follows the desktop's appearance follows it after a
// settings change, at the next idle pass; a chosen mode stays.
TEST_F(MainDesktopTest, ASettingsChangeLetsTheFollowingColourModeFollow)
{
    TOptionsHolder* o = GetOptionsHolder();
    const uint8_t saved[2] = {o->ColorMode[0], o->ColorMode[1]};
    const TColorModeHooks savedHooks = ColorModeHooks();
    ColorModeHooks().DesktopPrefersDark = [] { return true; };
    ColorModeHooks().DesktopAppearanceKnown = [] { return true; };
    // ColorMode[0] is the mode in force and ColorMode[1] says whether it follows the desktop,
    // which the hooks report as dark. Only {1, true} turns 0 into 1: without a settings change the
    // idle pass does nothing, and a chosen mode ignores the change.
    struct Case {
        uint8_t follows;
        bool changed; // a settings change came
        uint8_t expected;
    } cases[] = {{1, true, 1}, {1, false, 0}, {0, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.follows) * 10 + int(c.changed));
        o->ColorMode[0] = 0;
        o->ColorMode[1] = c.follows;
        if (c.changed)
            SendMessageW(Main->Handle(), WM_SETTINGCHANGE, 0, 0);
        bool done = true;
        Main->Idle(done);
        EXPECT_EQ(o->ColorMode[0], c.expected);
    }
    ColorModeHooks() = savedHooks;
    o->ColorMode[0] = saved[0];
    o->ColorMode[1] = saved[1];
    // Putting the values back does not redraw anything by itself, so the restored mode is applied
    // explicitly, after the hooks are back in place.
    ApplyColorMode();
}

}
