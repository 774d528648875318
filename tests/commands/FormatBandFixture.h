#pragma once
// The font and paragraph bands over documents read from RTF: message boxes
// are recorded and answered, and the dialog slots and the Format Brush are
// put back after each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/Command.h"
#include "commands/FormatBandHooks.h"
#include "document/Doc.h"
#include "document/Selection.h"
#include "editing/Format.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/MsgIntf.h"
#include "platform/App.h"
#include "tests/commands/CommandsTestEnv.h"

namespace zrv::test {

class FormatBandFixture : public CommandFixture {
protected:
    static void SetUpTestSuite()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        zrv::platform::EnsureApplication();
        UseRtfFontManager();
        StartNativeFormats();
    }
    static void TearDownTestSuite()
    {
        StopNativeFormats();
        FreeRtfFontManager();
    }
    void SetUp() override
    {
        CommandFixture::SetUp();
        savedMsg = MsgHooks();
        savedFormatHooks = FormatBandHooks();
        savedBrush = FormatBrush();
        Messages().clear();
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Messages().push_back(text);
            return 1;
        };
    }
    void TearDown() override
    {
        MsgHooks() = savedMsg;
        FormatBandHooks() = savedFormatHooks;
        FormatBrush().CharFormat = savedBrush.CharFormat;
        FormatBrush().ParFormat = savedBrush.ParFormat;
        CommandFixture::TearDown();
    }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> m;
        return m;
    }
    // A document of one paragraph per RTF body.
    TDoc* Rtf(const std::vector<std::string>& pars)
    {
        TDoc* doc = AddDoc();
        std::string rtf = "{\\rtf1\\ansi ";
        for (const std::string& p : pars)
            rtf += "\\pard " + p + "\\par ";
        rtf += "}";
        TDocOpeningOptions o;
        InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
        EXPECT_TRUE(doc->Open(o));
        doc->RecordsUndo = 1;
        return doc;
    }
    // Runs a command and refreshes the selection's formats, as the
    // post-action pass of a window does.
    static void Run(int32_t id)
    {
        ExecuteCommand(id);
        if (TDoc* doc = GetCommandTargetDoc())
            SelectionChanged(*doc);
    }
    // Every message box so far said the command is not available.
    static void ExpectNotAvailable(size_t count)
    {
        ASSERT_EQ(Messages().size(), count);
        for (const std::string& m : Messages())
            EXPECT_NE(m.find("is not available in this version"), std::string::npos) << m;
    }
    TMsgHooks savedMsg;
    TFormatBandHooks savedFormatHooks;
    TFormatBrush savedBrush;
};

}
