#pragma once
// The font and paragraph bands over documents read from RTF: the dialog
// slots and the Format Brush are put back after each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/Command.h"
#include "commands/FormatBandHooks.h"
#include "document/Doc.h"
#include "document/Selection.h"
#include "editing/Format.h"
#include "tests/commands/RtfCommandFixture.h"

namespace zrv::test {

class FormatBandFixture : public RtfCommandFixture {
protected:
    void SetUp() override
    {
        RtfCommandFixture::SetUp();
        savedFormatHooks = FormatBandHooks();
        savedBrush = FormatBrush();
    }
    void TearDown() override
    {
        FormatBandHooks() = savedFormatHooks;
        FormatBrush().CharFormat = savedBrush.CharFormat;
        FormatBrush().ParFormat = savedBrush.ParFormat;
        FormatBrush().CharFormatCopied = savedBrush.CharFormatCopied;
        RtfCommandFixture::TearDown();
    }
    // A document of one paragraph per RTF body.
    TDoc* Rtf(const std::vector<std::string>& pars)
    {
        std::string rtf = "{\\rtf1\\ansi ";
        for (const std::string& p : pars)
            rtf += "\\pard " + p + "\\par ";
        rtf += "}";
        return OpenRtf(rtf);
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
    TFormatBandHooks savedFormatHooks;
    TFormatBrush savedBrush;
};

}
