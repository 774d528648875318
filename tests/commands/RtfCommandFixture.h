#pragma once
// Commands run over documents read from RTF: the native formats and the RTF
// font manager start once per suite, and message boxes are recorded and
// answered with the first button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/MsgIntf.h"
#include "platform/App.h"
#include "tests/commands/CommandsTestEnv.h"

namespace zrv::test {

class RtfCommandFixture : public CommandFixture {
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
        Messages().clear();
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Messages().push_back(text);
            return 1;
        };
    }
    void TearDown() override
    {
        MsgHooks() = savedMsg;
        CommandFixture::TearDown();
    }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> m;
        return m;
    }
    // The active document, read from rtf, recording undo.
    TDoc* OpenRtf(const std::string& rtf)
    {
        TDoc* doc = AddDoc();
        TDocOpeningOptions o;
        InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
        EXPECT_TRUE(doc->Open(o));
        doc->RecordsUndo = 1;
        return doc;
    }
    TMsgHooks savedMsg;
};

}
