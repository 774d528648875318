/*
 * Exercises the start-up routine and the small helpers around it: interface zoom, text comparison,
 * packed values, file handles, frame drawing and system fonts. The zoom, system values, program
 * location and working folder are shared by the whole process, so tests that change them put them
 * back. The start-up test goes the full way, from a zoom saved to disk through raw metrics to the
 * scaled values the program reads.
 */
#include "foundation/EntryPoints.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/Folders.h"
#include "foundation/Shell.h"
#include "foundation/SysData.h"
#include "platform/Registry.h"
#include "platform/Unicode.h"
#include "platform/SysMetrics.h"
#include "platform/WinGdi.h"
#include "platform/WinTypes.h"
#include "tests/foundation/UserHome.h"
#include "tests/support/TestSupport.h"

using zrv::platform::Utf8ToUtf16;

namespace {

// The zoom outlives a test, so it goes back to 100 even when a check fails.
class GuiZoomTest : public ::testing::Test {
protected:
    void TearDown() override { SetGuiZoom(100); }
};

TEST_F(GuiZoomTest, ScalingWithAndWithoutCaps)
{
    // The value is scaled by the smaller of zoom and cap, and a cap of 0 means no limit. At zoom
    // 150 with cap 120, -12 becomes -14.4 and rounds to -14; with no cap, 3 becomes 4.5 and rounds
    // to 5, so halves go away from zero.
    struct Case {
        int zoom, value, cap, want;
    } cases[] = {
        {100, -12, 0, -12}, {150, -12, 0, -18}, {150, -12, 120, -14}, {110, -12, 120, -13},
        {125, 19, 125, 24}, {150, 19, 125, 24}, {150, 3, 0, 5},       {130, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SetGuiZoom(c.zoom);
        int32_t v = c.value;
        ScaleByGuiZoom(v, c.cap);
        EXPECT_EQ(v, c.want) << c.zoom << " " << c.value << " cap " << c.cap;
    }
    // The last row left the zoom at 130, so getting 100 shows that a refused value falls back to
    // 100 and does not keep the old one.
    SetGuiZoom(160);
    EXPECT_EQ(GuiZoom(), 100);
}

TEST_F(GuiZoomTest, MetricsFollowTheZoomOfTheSystemDataFile)
{
    std::string home = zrv::test::FreshUserHome();
    GetSysData()->Write(sdGuiZoom, "150");
    ASSERT_TRUE(GetSysData()->Save());
    // Dropping the loaded data and the remembered folders makes the start-up routine read the zoom
    // back from the saved file.
    FreeSysData();
    ResetProgramFolders();

    std::string program = home + "/bin/zrv";
    std::string cmd = "mkdir -p '" + home + "/bin'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::ofstream(program) << "";
    TRawSystemMetrics raw;
    raw.CaptionFontHeight = -12;
    raw.MenuFontHeight = -12;
    raw.MenuHeight = 20;
    raw.MessageFontHeight = -12;
    raw.CaretWidth = 0;
    RunStartupRoutine0(3, Utf8ToUtf16(program), raw);
    const auto& v = SystemValues();
    EXPECT_EQ(GuiZoom(), 150);
    EXPECT_EQ(v.ParamCount, 3);
    // At zoom 150 the caption and message fonts grow in full, -12 to -18. The menu font stops at
    // 120 percent, giving -14, and the menu height at 125 percent, 20 to 25.
    EXPECT_EQ(v.CaptionFontHeight, -18);
    EXPECT_EQ(v.MenuFontHeight, -14);
    EXPECT_EQ(v.MenuHeight, 25);
    EXPECT_EQ(v.MessageFontHeight, -18);
    EXPECT_EQ(v.MessageFontHeightUnscaled, -12);
    EXPECT_EQ(v.CaretWidth, 3); // 2 when the query fails, then scaled
    EXPECT_EQ(v.SymbolFontName, u"Symbol");
    EXPECT_EQ(v.DefaultFontName, u"Arial");
    EXPECT_EQ(ProgramLocation().ProgramFolder, Utf8ToUtf16(home + "/bin/"));
    FreeSysData();
    ResetProgramFolders();
    SetProgramLocation({});
}

TEST(EntryPointsTest, OrdinalComparison)
{
    // Results are exactly -1, 0 or 1, and a null text equals an empty one. "Z" against "a" tells
    // the modes apart: by code Z comes first, but with case ignored it comes after.
    struct Case {
        const char16_t *a, *b;
        bool ignoreCase;
        int want;
    } cases[] = {
        {u"abc", u"abc", false, 0},  {u"abc", u"ABC", false, 1}, {u"abc", u"ABC", true, 0},
        {u"ab", u"abc", false, -1},  {u"\u00E9", u"\u00C9", true, 0}, {u"b", u"a", false, 1},
        {nullptr, u"", false, 0},    {u"Z", u"a", true, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareTextOrdinal(c.a, -1, c.b, -1, c.ignoreCase), c.want);
    // With a length given, only that many characters count; -1 above means up to the terminating
    // null.
    EXPECT_EQ(CompareTextOrdinal(u"abcX", 3, u"abcY", 3, false), 0);
}

TEST(EntryPointsTest, PackedValuesAndSmallHelpers)
{
    // Each value is cut to its low 16 bits and the first goes on top: 0x2345 and 0xBCDE.
    EXPECT_EQ(PackWords(0x12345, 0xABCDE), 0x2345BCDEu);
    int32_t x = 0, y = 0;
    UnpackPoint(PackPoint(-5, 300), x, y);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 300);
    EXPECT_EQ(MakeRGB(1, 2, 3), 0x030201u);
    // Channels are divided by 255, so 51 gives 0.2, and alpha is 1 when left out.
    TD2DColor c = D2DColor(255, 0, 51);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.b, 0.2f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    uint8_t buf[4] = {1, 2, 3, 4};
    ZeroFill(buf, 3);
    EXPECT_EQ(buf[2], 0);
    EXPECT_EQ(buf[3], 4);
    RECT r{10, 10, 20, 20};
    InflateRectBy(r, 2);
    EXPECT_EQ(r.left, 8);
    EXPECT_EQ(r.bottom, 22);
    // The top bit stays clear, so a tick count never turns negative when held in a signed 32-bit
    // integer.
    EXPECT_EQ(GetTicks() & 0x80000000u, 0u);
    EXPECT_TRUE(Direct2DAvailable());
    SetWindowAnimation(true);
    SuspendWindowAnimation();
    EXPECT_FALSE(WindowAnimation());
    RestoreWindowAnimation();
    EXPECT_TRUE(WindowAnimation());
}

TEST(EntryPointsTest, FilesAndFolders)
{
    std::string dir = zrv::test::ScratchDir();
    std::ofstream(dir + "/f.txt") << "data";
    int fd = OpenFileSequential(Utf8ToUtf16(dir + "/f.txt"));
    ASSERT_GE(fd, 0);
    char b[4];
    EXPECT_EQ(read(fd, b, 4), 4);
    EXPECT_TRUE(RewindFile(fd));
    EXPECT_EQ(FileSizeTextOfHandle(fd), u"4 bytes");
    close(fd);
    EXPECT_LT(OpenFileSequential(Utf8ToUtf16(dir + "/none")), 0);
    // The working folder belongs to the whole process, so it is noted here and restored by the
    // last check.
    std::u16string start = CurrentFolder();
    EXPECT_TRUE(ChangeCurrentFolder(Utf8ToUtf16(dir)));
    EXPECT_FALSE(ChangeCurrentFolder(u""));
    EXPECT_TRUE(ChangeCurrentFolder(start));
}


TEST(EntryPointsTest, FrameIsAsThickAsTheScaledBorder)
{
    for (int dpi : {96, 192}) {
        zrv::platform::SetDpiOverride(dpi);
        HDC dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biWidth = 10;
        // A negative height makes row 0 the top row of the bitmap.
        bi.bmiHeader.biHeight = -10;
        bi.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        ASSERT_NE(bmp, nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        RECT all{0, 0, 10, 10};
        FillRect(dc, &all, white);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        DrawFrame(dc, all, red);
        // At least one pixel is drawn: a border of 1 gives 1 pixel at 96 dpi and 2 at 192. Row 5
        // is halfway down, so only the left edge of the frame crosses it in the pixels read.
        int width = std::max(1, MulDiv(GetSystemMetrics(SM_CXBORDER), dpi, 96));
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(GetPixel(dc, x, 5), x < width ? RGB(255, 0, 0) : RGB(255, 255, 255)) << dpi << " " << x;
        // The bitmap must be out of the device context before it is deleted, as GDI does not
        // delete a selected bitmap.
        SelectObject(dc, old);
        DeleteObject(red);
        DeleteObject(white);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    zrv::platform::SetDpiOverride(0);
}

}

TEST(EntryPointsTest, NonClientFontsAreTheDesktopsAndReachTheRawMetrics)
{
    NONCLIENTMETRICSW ncm;
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS - 1, 0, &ncm, 0));
    // A size that does not fit the structure is refused; the fresh value below brings its own size
    // in cbSize.
    ncm.cbSize = 100;
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 100, &ncm, 0));
    ncm = NONCLIENTMETRICSW();
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, ncm.cbSize, &ncm, 0));
    for (const LOGFONTW* f : {&ncm.lfCaptionFont, &ncm.lfMenuFont, &ncm.lfStatusFont, &ncm.lfMessageFont}) {
        // In a LOGFONT a negative height means character height, without the internal leading.
        EXPECT_LT(f->lfHeight, 0);
        EXPECT_NE(f->lfFaceName[0], u'\0');
    }
    // SM_CYMENU also counts the line under the menu bar, hence one less.
    EXPECT_EQ(ncm.iMenuHeight, GetSystemMetrics(SM_CYMENU) - 1);
    TRawSystemMetrics raw = RawSystemMetricsFromPlatform();
    EXPECT_EQ(raw.CaptionFontHeight, ncm.lfCaptionFont.lfHeight);
    EXPECT_EQ(raw.MenuFontHeight, ncm.lfMenuFont.lfHeight);
    EXPECT_EQ(raw.StatusFontHeight, ncm.lfStatusFont.lfHeight);
    EXPECT_EQ(raw.MessageFontHeight, ncm.lfMessageFont.lfHeight);
    EXPECT_EQ(raw.MenuHeight, ncm.iMenuHeight);
}
