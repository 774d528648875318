#include <gtest/gtest.h>

#include <string>

#include "commands/Command.h"
#include "commands/CommandAvail.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "platform/Unicode.h"
#include "tests/commands/CommandsTestEnv.h"

namespace {

using zrv::test::CommandFixture;

class AvailabilityTest : public CommandFixture {};

TEST_F(AvailabilityTest, RefusalsRecordTheirReasons)
{
    struct TCase {
        const char* name;
        int docs;
        void (*prepare)(TDoc&);
        int32_t id;
        const char* reason; // nullptr: available
    } cases[] = {
        {"no document", 0, nullptr, 12120, "there is no active document"},
        {"bold", 1, nullptr, 12120, nullptr},
        {"brush on", 1, [](TDoc&) { MouseToolMode = mtFormatBrush; }, 12020, "the Format Brush mode is on"},
        {"undo, empty history", 1, nullptr, 3840, "there is no operation to undo"},
        {"redo at the newest step", 1, nullptr, 3860, "there is no operation to redo"},
        {"paste paragraph format", 1, nullptr, 9040, "no paragraph format was previously copied"},
        {"mixed styles", 1, [](TDoc& d) { SetParAttrUndefined(d.CurParFormat, ppStyle); }, 9310,
         "paragraphs of different styles selected"},
        {"no list", 1, nullptr, 9350, "no automatic list selected"},
        {"spotlight off", 1, nullptr, 8122, "the Spotlight mode is off"},
        {"split off", 1, nullptr, 8128, "the Split view is off"},
        {"draft wrapped", 1, [](TDoc& d) { d.ViewKind = 2; }, 6065,
         "the Draft (wrap to window) view is on"},
        {"draft", 1, [](TDoc& d) { d.ViewKind = 1; }, 6020, "the current view mode is not \"Print Layout\""},
        {"no picture", 1, nullptr, 15000, "no picture selected"},
        {"document number 5 of 4", 4, nullptr, 90109, "there is no open document associated with this number"},
        {"document number 4 of 4", 4, nullptr, 90108, nullptr},
        {"side by side with one", 1, nullptr, 90400, "you do not have at least two open documents"},
        {"header/footer commands", 1, nullptr, 7400, "no header/footer selected"},
        {"Darido Zoda read-only", 1, [](TDoc& d) { d.IsDaridoZoda = true; }, 121, "the active document is Darido Zoda"},
        {"separator", 1, nullptr, 150100, ""},
        {"help", 0, nullptr, 100000, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.docs; ++i)
            AddDoc();
        if (c.prepare)
            c.prepare(*Active());
        const bool enabled = IsCommandEnabled(c.id);
        EXPECT_EQ(enabled, c.reason == nullptr);
        if (c.reason && *c.reason) {
            EXPECT_EQ(zrv::platform::Utf16ToUtf8(GetUnavailableReasonText()), c.reason);
        }
        TearDown();
        SetUp();
    }
}

} // namespace
