#include "foundation/Options.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

#include "foundation/Colors.h"
#include "foundation/Folders.h"
#include "foundation/Fonts.h"
#include "foundation/Units.h"
#include "foundation/MsgIntf.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "foundation/SysData.h"
#include "platform/App.h"
#include "platform/Registry.h"
#include "platform/Unicode.h"
#include "tests/foundation/UserHome.h"
#include "tests/support/TestSupport.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

using zrv::test::ReadBytes;
using zrv::test::WriteBytes;

namespace {

bool g_dls = false;
std::u16string g_sfn;
TScreenInfo g_screen;
std::vector<std::string> g_messages;

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = zrv::test::FreshUserHome();
        FreeOptionsHolder();
        SetSettingsVersion(CurrentSettingsVersion);
        auto& live = LiveOptions();
        *live.General = TGeneralOptions();
        *live.Templates = TDefDocTemplates();
        *live.NewDoc = TNewDocOptions();
        *live.View = TViewOptions();
        *live.Edit = TEditOptions();
        *live.LoadSave = TLoadSaveOptions();
        g_dls = false;
        g_sfn.clear();
        g_screen = TScreenInfo();
        g_screen.Width = 1920;
        g_screen.Height = 1080;
        g_messages.clear();
        auto& h = OptionsHooks();
        h = TOptionsHooks();
        h.Screen = [] { return g_screen; };
        h.UserName = [] { return std::u16string(u"Test User"); };
        h.UserLocaleMetric = [] { return true; };
        h.HasSwitch = [](int i) { return (i == swDLS && g_dls) || (i == swSFN && !g_sfn.empty()); };
        h.SwitchValue = [](int i) { return i == swSFN ? g_sfn : std::u16string(); };
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            g_messages.push_back(text);
            return mrOk;
        };
        user = Utf16ToUtf8(GetProgramFolder(pfUserFolder));
    }
    void TearDown() override
    {
        OptionsHooks() = TOptionsHooks();
        MsgHooks() = TMsgHooks();
        FreeOptionsHolder();
        SetSettingsVersion(CurrentSettingsVersion);
    }
    // A fresh holder (a new start of the program) that loads the settings.
    TOptionsHolder* Restart()
    {
        FreeOptionsHolder();
        auto& live = LiveOptions();
        *live.General = TGeneralOptions();
        *live.View = TViewOptions();
        *live.LoadSave = TLoadSaveOptions();
        TOptionsHolder* h = GetOptionsHolder();
        h->LoadAll();
        return h;
    }
    std::string SettingsFile() { return user + "Scrivora.ini"; }
    std::string home, user;
};

TEST_F(OptionsTest, FirstRunWritesTheDefaultsFile)
{
    TOptionsHolder* h = GetOptionsHolder();
    TSettingsStorage* s = h->GetStorage();
    EXPECT_EQ(typeid(*s), typeid(TSettingsStorage)); // nothing to read yet
    h->LoadAll();
    EXPECT_EQ(LiveOptions().General->Measurements, 0); // metric locale
    EXPECT_EQ(LiveOptions().General->UsrName, u"Test User");
    h->SaveOnExit();
    std::string golden = ReadBytes(zrv::test::DataPath("settings/defaults.ini"));
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ReadBytes(SettingsFile()), golden);

    // The next start reads the run count and counts on.
    TOptionsHolder* again = Restart();
    EXPECT_EQ(typeid(*again->GetStorage()), typeid(TIniFile));
    EXPECT_EQ(LiveOptions().General->RunCount, 1);
    // The wide-screen view bit was set on the first run and is now stored.
    EXPECT_TRUE(LiveOptions().View->Flags & 0x1000);
}

TEST_F(OptionsTest, SavingTwiceGivesIdenticalFiles)
{
    TOptionsHolder* h = GetOptionsHolder();
    h->LoadAll();
    ASSERT_TRUE(h->SaveTo(LiveOptions(), Utf8ToUtf16(home + "/a.ini")));
    ASSERT_TRUE(h->SaveTo(LiveOptions(), Utf8ToUtf16(home + "/b.ini")));
    EXPECT_EQ(ReadBytes(home + "/a.ini"), ReadBytes(home + "/b.ini"));
}

TEST_F(OptionsTest, NonDefaultGoldenFileRoundTripsEveryKey)
{
    std::string golden = ReadBytes(zrv::test::DataPath("settings/nondefault.ini"));
    ASSERT_FALSE(golden.empty());
    std::string cmd = "mkdir -p '" + user + "Docs' '" + user + "Pics'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    WriteBytes(user + "a.rtf", "x");
    WriteBytes(user + "ab.rtf", "x");
    WriteBytes(SettingsFile(), golden);

    TOptionsHolder* h = Restart();
    const auto& g = *LiveOptions().General;
    EXPECT_EQ(g.RunCount, 4);
    EXPECT_EQ(g.FavSubfolder, u"Fav\u00E9");
    EXPECT_EQ(g.SaveSelAsFmt, "DOCX");
    EXPECT_EQ(g.ImportStylesFile, Utf8ToUtf16(user + "Styles.rtf"));
    EXPECT_EQ(g.NoteKind, 2);
    EXPECT_EQ(g.FontSizes, (std::vector<int32_t>{20, 24, 28}));
    EXPECT_EQ(g.OptMsg[11], 0x81);
    EXPECT_EQ(g.OptMsg[47], 0x80);
    EXPECT_EQ(g.DropCapProps[2], 5);
    EXPECT_EQ(h->HotKeyOverridesEx, std::string("\x01\x02", 2));
    ASSERT_EQ(h->EbookMeta.size(), 2u);
    EXPECT_EQ(h->EbookMeta[1].Path, Utf8ToUtf16(user + "ab.rtf"));
    EXPECT_EQ(h->EbookMeta[1].Data, std::string("\0\1", 2));
    ASSERT_EQ(h->WritingData.size(), 1u);
    EXPECT_EQ(h->WritingData[0].Data[0], 7);
    EXPECT_EQ(LiveOptions().Templates->DefDocFmt, "DOCX");
    EXPECT_EQ(h->Envelopes.DATop, 4500);
    EXPECT_EQ(h->MainWndState, 0);
    EXPECT_EQ(h->MainWndRect.right, 800);
    EXPECT_FALSE(LiveOptions().NewDoc->Maximize);
    EXPECT_EQ(h->PreviewViewSet[4], 5);
    EXPECT_EQ(h->FindHistory, (std::vector<std::u16string>{u"one", u"tw\u00F6"}));
    EXPECT_EQ(LiveOptions().View->CBTab, 2u | (4u << 16));
    EXPECT_EQ(LiveOptions().View->DisCBTabs, 1u << 3);
    EXPECT_EQ(LiveOptions().LoadSave->Paths[1], Utf8ToUtf16(user + "Docs/"));
    EXPECT_EQ(LiveOptions().LoadSave->BackupFolder, Utf8ToUtf16(user + "MyBackup"));
    EXPECT_TRUE(FolderExists(Utf8ToUtf16(user + "MyBackup")));
    EXPECT_EQ(LiveOptions().LoadSave->KindleGenCmdLine, "-c2 \"%1\"");
    EXPECT_EQ(LiveOptions().LoadSave->EncHashKey[0], 0x00);
    EXPECT_EQ(LiveOptions().LoadSave->EncHashKey[15], 0xFF);
    EXPECT_TRUE(h->DocPaths->Locked);
    EXPECT_EQ(h->RecentDocs->Count(), 2);
    EXPECT_EQ(h->Print.BookletSize, 16);
    EXPECT_EQ(h->ColPal, (std::vector<uint32_t>{0xFF000000, 0x0000FF, 0x00FF00}));
    EXPECT_EQ(uint8_t(h->CustColors[1]), 0x11);
    EXPECT_EQ(uint8_t(h->CustColors[2]), 0xFF);
    EXPECT_FALSE(h->SaveAsWeb.SepFldr);
    EXPECT_EQ(h->Overused.CustomData.size(), 8u);

    h->SaveOnExit();
    std::string expected = golden;
    size_t p = expected.find("RunCount=4");
    ASSERT_NE(p, std::string::npos);
    expected.replace(p, 10, "RunCount=5");
    EXPECT_EQ(ReadBytes(SettingsFile()), expected);
}

struct ClampCase {
    const char *section, *key, *stored;
    int32_t want;
};

TEST_F(OptionsTest, ReadValuesAreClampedToTheirBounds)
{
    const ClampCase cases[] = {
        {"Envelopes", "Width", "99999", 31680},  {"Envelopes", "DA_Top", "0", 4000},
        {"Preview", "Zoom", "5", 10},            {"General", "Histories", "31", 30},
        {"General", "FntScale", "0", 1},         {"Edit", "MargBellArea", "-5", 0},
        {"View", "DefZoom", "5", 0},             {"View", "SpotlightH", "10", 0},
        {"View", "DocBarWidth", "5000", 640},    {"Print", "BookletSize", "18", 16},
        {"Print", "BookletSize", "1000", 64},    {"LoadSave", "TxtEncoding", "99", 11},
        {"Edit", "ClipFmts", "15", 0},           {"General", "SaveSelAsFmt", "ODT", 0},
    };
    for (const auto& c : cases) {
        WriteBytes(SettingsFile(), std::string("[General]\r\nLastRunVer=40401002\r\n[") + c.section + "]\r\n" + c.key +
                                     "=" + c.stored);
        TOptionsHolder* h = Restart();
        int32_t got = 0;
        std::string k = c.key;
        if (k == "Width")
            got = h->Envelopes.Width;
        else if (k == "DA_Top")
            got = h->Envelopes.DATop;
        else if (k == "Zoom")
            got = h->PreviewZoom;
        else if (k == "Histories")
            got = LiveOptions().General->Histories;
        else if (k == "FntScale")
            got = LiveOptions().General->FntScale;
        else if (k == "MargBellArea")
            got = LiveOptions().Edit->MargBellArea;
        else if (k == "DefZoom")
            got = LiveOptions().View->DefZoom;
        else if (k == "SpotlightH")
            got = LiveOptions().View->SpotlightH;
        else if (k == "DocBarWidth")
            got = LiveOptions().View->DocBarWidth;
        else if (k == "BookletSize")
            got = h->Print.BookletSize;
        else if (k == "TxtEncoding")
            got = LiveOptions().LoadSave->TxtEncoding;
        else if (k == "ClipFmts")
            got = LiveOptions().Edit->ClipFmts;
        else if (k == "SaveSelAsFmt")
            got = LiveOptions().General->SaveSelAsFmt == "RTF" ? 0 : 1;
        EXPECT_EQ(got, c.want) << c.section << "/" << c.key << "=" << c.stored;
    }
}

TEST_F(OptionsTest, MeasurementUnitAndFontOptionsReachTheirUnits)
{
    MeasurementUnit = muMillimeters;
    Restart(); // no settings, metric locale
    EXPECT_EQ(MeasurementUnit, muCentimeters);
    WriteBytes(SettingsFile(), "[General]\r\nLastRunVer=40401002\r\nMeasurements=3\r\nTxtRender=1\r\n"
                             "FavFonts=Verdana||Arial");
    zrv::platform::EnsureApplication();
    TFontManager fonts;
    FontManager = &fonts;
    Restart();
    EXPECT_EQ(MeasurementUnit, muPicas);
    EXPECT_EQ(fonts.TextRendering, 1);
    EXPECT_EQ(fonts.FavoritesText(), "Verdana||Arial");
    // Favourites changed through the font manager are what is saved.
    fonts.SetFavoritesText("Arial");
    GetOptionsHolder()->SaveOnExit();
    FontManager = nullptr;
    EXPECT_NE(ReadBytes(SettingsFile()).find("FavFonts=Arial\r\n"), std::string::npos);
    LiveOptions().General->Measurements = muInches;
    GetOptionsHolder()->ApplyAll();
    EXPECT_EQ(MeasurementUnit, muInches);
    MeasurementUnit = muCentimeters;
}

TEST_F(OptionsTest, StorageChoice)
{
    // dls: nothing is read even when a file exists.
    WriteBytes(SettingsFile(), "[General]\r\nRunCount=5");
    g_dls = true;
    EXPECT_EQ(typeid(*GetOptionsHolder()->GetStorage()), typeid(TSettingsStorage));
    g_dls = false;

    // sfn naming a missing file: reported, then as without a file.
    FreeOptionsHolder();
    g_sfn = u"missing.ini";
    TSettingsStorage* s = GetOptionsHolder()->GetStorage();
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "Cannot open file \"" + user + "missing.ini\".");
    EXPECT_EQ(typeid(*s), typeid(TSettingsStorage));

    // sfn naming a file relative to the user folder.
    WriteBytes(user + "other.ini", "[General]\r\nRunCount=8");
    g_sfn = u"other.ini";
    TOptionsHolder* h = Restart();
    EXPECT_EQ(LiveOptions().General->RunCount, 8);
    EXPECT_EQ(h->SettingsFileName(), Utf8ToUtf16(user + "other.ini"));
    g_sfn.clear();

    // Old settings in the registry are imported.
    std::remove(SettingsFile().c_str());
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Scrivora Word Processor\\Edit", true));
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey("\\Software\\Scrivora Word Processor\\General", true));
    reg.WriteInteger("RunCount", 12);
    reg.CloseKey();
    h = Restart();
    EXPECT_EQ(typeid(*h->GetStorage()), typeid(TRegistryEx));
    EXPECT_EQ(LiveOptions().General->RunCount, 12);

    // A portable copy without a file reads nothing, not even the registry.
    TProgramLocation loc;
    loc.Portable = true;
    loc.ProgramFolder = Utf8ToUtf16(home + "/stick/");
    SetProgramLocation(loc);
    ResetProgramFolders();
    h = Restart();
    EXPECT_EQ(typeid(*h->GetStorage()), typeid(TSettingsStorage));
    SetProgramLocation({});
    ResetProgramFolders();
}

TEST_F(OptionsTest, RegistryEraFileIsReadThroughThePrefixAndRewrittenShort)
{
    WriteBytes(SettingsFile(), ReadBytes(zrv::test::DataPath("settings/registry_era.ini")));
    TOptionsHolder* h = Restart();
    EXPECT_EQ(h->GetStorage()->KeyPrefix, "\\Software\\Scrivora Word Processor\\");
    EXPECT_EQ(GetSettingsVersion(), 40200003);
    const auto& g = *LiveOptions().General;
    EXPECT_EQ(g.RunCount, 9);
    EXPECT_EQ(g.FntScale, 1000);
    EXPECT_EQ(g.Measurements, 1);
    EXPECT_EQ(g.UsrName, u"Old User");
    EXPECT_EQ(h->Envelopes.Width, 12000);
    EXPECT_EQ(h->FavFonts, "Arial||Tahoma");
    ASSERT_EQ(h->RecentDocs->Count(), 2);
    EXPECT_EQ((*h->RecentDocs)[0], Utf8ToUtf16(user + "old.rtf"));
    EXPECT_EQ(LiveOptions().View->ControlBoard[0], 0);
    EXPECT_EQ(LiveOptions().View->ControlBoard[1], 1);
    EXPECT_TRUE(LiveOptions().View->SBarPanels3 & 0x80000);

    h->SaveOnExit();
    std::string out = ReadBytes(SettingsFile());
    EXPECT_EQ(out.find("\\Software"), std::string::npos);
    EXPECT_NE(out.find("[General]\r\nLastRunVer=40401002\r\nRunCount=10\r\n"), std::string::npos);
    EXPECT_NE(out.find("[Envelopes]\r\nWidth=12000"), std::string::npos);
    EXPECT_NE(out.find("[RecentDocs]\r\n1=%old.rtf\r\n2=/srv/b.rtf"), std::string::npos);
    EXPECT_NE(out.find("FavFonts=Arial||Tahoma"), std::string::npos);
    EXPECT_NE(out.find("ControlBoard=256"), std::string::npos);
}

TEST_F(OptionsTest, ColourPaletteTexts)
{
    const std::pair<const char*, size_t> cases[] = {{"?", 1}, {"", 73}, {"abc", 73}, {"ff000000", 2}};
    for (const auto& [text, count] : cases) {
        WriteBytes(SettingsFile(), std::string("[ColorScheme]\r\nColPal=") + text);
        TOptionsHolder* h = Restart();
        ASSERT_EQ(h->ColPal.size(), count) << text;
        EXPECT_EQ(h->ColPal[0], 0xFF000000u);
        ASSERT_TRUE(h->SaveTo(LiveOptions(), Utf8ToUtf16(home + "/p.ini")));
        std::string out = ReadBytes(home + "/p.ini");
        if (count == 73) {
            EXPECT_EQ(out.find("ColPal="), std::string::npos);
        } else if (count == 1) {
            EXPECT_NE(out.find("ColPal=?"), std::string::npos);
        } else {
            EXPECT_NE(out.find("ColPal=ff000000"), std::string::npos);
        }
    }
}

TEST_F(OptionsTest, WritingDataKeepsEntriesOfTheLast180Days)
{
    WriteBytes(user + "a.rtf", "x");
    WriteBytes(user + "b.rtf", "x");
    time_t t = time(nullptr);
    struct tm lt;
    localtime_r(&t, &lt);
    int32_t today = WritingDayNumber(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
    auto entry = [](const std::string& path, int32_t day) {
        TWritingDataEntry e;
        e.Path = Utf8ToUtf16(path);
        for (int i = 0; i < 4; ++i)
            e.Data[size_t(8 + i)] = uint8_t(uint32_t(day) >> (8 * i));
        return e;
    };
    TOptionsHolder* h = GetOptionsHolder();
    h->LoadAll();
    h->WritingData = {entry(user + "a.rtf", today - 180), entry(user + "b.rtf", today - 181),
                      entry(user + "gone.rtf", today)};
    h->SaveOnExit();
    h = Restart();
    ASSERT_EQ(h->WritingData.size(), 1u);
    EXPECT_EQ(h->WritingData[0].Path, Utf8ToUtf16(user + "a.rtf"));
}

TEST_F(OptionsTest, BlobsThatDoNotUnpackGiveEmptyLists)
{
    const char* blobs[] = {"zz", "789c", "0011223344", "78da63606060000000040001"};
    for (const char* b : blobs) {
        WriteBytes(SettingsFile(), std::string("[General]\r\nEbookMeta=") + b + "\r\nWritingData=" + b);
        TOptionsHolder* h = Restart();
        EXPECT_TRUE(h->EbookMeta.empty()) << b;
        EXPECT_TRUE(h->WritingData.empty()) << b;
    }
}

TEST_F(OptionsTest, BlobPathsAreFrontCodedAndUnsafePathsSkipped)
{
    std::vector<TEbookMetaEntry> list = {{u"/srv/books/alpha.rtf", "1"},
                                         {u"/srv/books/beta.rtf", "22"},
                                         {u"/srv/bad\x01name.rtf", "3"},
                                         {u"/srv/books/beta.rtf.bak", ""}};
    std::string blob = PackEbookMeta(list);
    ASSERT_FALSE(blob.empty());
    std::vector<TEbookMetaEntry> back;
    ASSERT_TRUE(UnpackEbookMeta(blob, back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].Path, u"/srv/books/alpha.rtf");
    EXPECT_EQ(back[1].Path, u"/srv/books/beta.rtf");
    EXPECT_EQ(back[1].Data, "22");
    EXPECT_EQ(back[2].Path, u"/srv/books/beta.rtf.bak");
    // A path too long for its length byte is left out.
    std::vector<TEbookMetaEntry> longOne = {{u"/" + std::u16string(300, u'x'), "d"}};
    EXPECT_TRUE(PackEbookMeta(longOne).empty());
}

TEST_F(OptionsTest, MainWindowPlacementPerResolutionAndMonitor)
{
    WriteBytes(SettingsFile(), "[MainWnd]\r\nState=1\r\nx_1920x1080=5000\r\ny_1920x1080=10\r\n"
                             "cx_1920x1080=800\r\ncy_1920x1080=600\r\nx_1280x1024=40\r\ny_1280x1024=30\r\n"
                             "cx_1280x1024=700\r\ncy_1280x1024=500");
    TOptionsHolder* h = Restart();
    // Off every monitor: the default placement.
    EXPECT_EQ(h->MainWndRect.left, 320);
    EXPECT_EQ(h->MainWndRect.right, 1280);
    EXPECT_EQ(h->MainWndState, 0); // stored minimised reads as normal
    g_screen.Width = 1280;
    g_screen.Height = 1024;
    h = Restart();
    EXPECT_EQ(h->MainWndRect.left, 40);
    EXPECT_EQ(h->MainWndRect.bottom, 500);
    EXPECT_EQ(h->ScreenSizeSuffix(), u"_1280x1024");
}

TEST_F(OptionsTest, HelpersOfTheHolder)
{
    const std::pair<const char*, int32_t> versions[] = {
        {"4.4.1.2", 40401002}, {"4.2.0.3", 40200003}, {"4", 40000000}, {"4.x.1", 40001000}, {"", 0},
        {"1.2.3.4.5", 10203009}};
    for (const auto& [text, want] : versions)
        EXPECT_EQ(TOptionsHolder::VersionNumber(text), want) << text;
    EXPECT_EQ(TOptionsHolder::DefaultTocInstruction(), u"TOC \\h \\o \"1-3\" \\u \\r2 \\e \"Table Of Contents\"");
    EXPECT_EQ(TOptionsHolder::DefaultTableFileName(), Utf8ToUtf16(user + "Default Table.rtf"));
    EXPECT_EQ(TOptionsHolder::DefaultFolderOfKind(0), Utf8ToUtf16(user));
    EXPECT_EQ(TOptionsHolder::DefaultFolderOfKind(2), Utf8ToUtf16(user + "Documents/"));
    EXPECT_EQ(TOptionsHolder::DefaultFolderOfKind(5), Utf8ToUtf16(home + "/Pictures/"));
    EXPECT_TRUE(TOptionsHolder::CheckFileLocation(u"Scrivora.ini"));
    EXPECT_TRUE(TOptionsHolder::CheckFileLocation(u"/home/u/x.ini"));
    EXPECT_FALSE(TOptionsHolder::CheckFileLocation(u"\\x.ini"));
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "This file location is not allowed.");
}

TEST_F(OptionsTest, KindleGenCommandLineBecomesAnArgumentList)
{
    TOptionsHolder* h = GetOptionsHolder();
    LiveOptions().LoadSave->KindleGenCmdLine = "-c2 \"%1\" -o x.mobi";
    std::u16string book = u"/srv/my book; rm -rf ~.epub";
    EXPECT_EQ(h->KindleGenArguments(book),
              (std::vector<std::string>{"-c2", "/srv/my book; rm -rf ~.epub", "-o", "x.mobi"}));
    LiveOptions().LoadSave->KindleGenCmdLine = "";
    EXPECT_EQ(h->KindleGenArguments(u"/a%1b.epub"), (std::vector<std::string>{"/a%1b.epub"}));
}

TEST_F(OptionsTest, DocumentsToReload)
{
    WriteBytes(user + "a.rtf", "x");
    WriteBytes(user + "semi;colon.rtf", "x");
    std::vector<TReloadEntry> docs = {{Utf8ToUtf16(user + "a.rtf"), true},
                                      {Utf8ToUtf16(user + "semi;colon.rtf"), false},
                                      {Utf8ToUtf16(user + "gone.rtf"), false}};
    std::u16string text = BuildDocsToReload(docs);
    EXPECT_EQ(text, u";%a.rtf!r");
    auto back = ParseDocsToReload(text);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Path, Utf8ToUtf16(user + "a.rtf"));
    EXPECT_TRUE(back[0].ReadOnly);
}

TEST_F(OptionsTest, ControlBoardTabsAreNormalised)
{
    auto& v = *LiveOptions().View;
    TOptionsHolder* h = GetOptionsHolder();
    v.DisCBTabs = (1u << 11) - 1; // all disabled: panel 0 comes back
    v.CBTab = 3;
    v.ControlBoard[1] = 0;
    v.CBTabs2 = 0x30;
    h->NormaliseControlBoardTabs();
    EXPECT_EQ(v.DisCBTabs, ((1u << 11) - 1) & ~1u);
    EXPECT_EQ(v.CBTab & 0xFFFF, 0u);
    EXPECT_EQ(v.CBTabs2, 0u); // not split

    v.DisCBTabs = 1u << 10;
    v.CBTab = 10 | (9u << 16);
    v.ControlBoard[1] = 2;
    v.CBTabs2 = (1u << 9) | (1u << 10) | (1u << 2);
    h->NormaliseControlBoardTabs();
    EXPECT_EQ(v.CBTab & 0xFFFF, 9u);       // highest enabled panel
    EXPECT_EQ(v.CBTabs2, 1u << 2);         // neither disabled nor the first side's panel
    EXPECT_EQ(v.CBTab >> 16, 2u);          // its highest panel becomes active
    EXPECT_EQ(StoredPanelNumber(2), 7);
    EXPECT_EQ(PanelFromStored(7), 2);
    EXPECT_EQ(PanelFromStored(11), 0);
}

TEST_F(OptionsTest, ListsAreLeftOutWhenTheOptionsSaySo)
{
    TOptionsHolder* h = GetOptionsHolder();
    h->LoadAll();
    h->RecentDocs->Items = {u"/srv/a.rtf"};
    h->DocPaths->Items = {u"/srv"};
    h->FindHistory = {u"x"};
    LiveOptions().General->FlagsDOff = 0x200 | 0x400 | 0x800;
    ASSERT_TRUE(h->SaveTo(LiveOptions(), Utf8ToUtf16(home + "/l.ini")));
    std::string out = ReadBytes(home + "/l.ini");
    EXPECT_EQ(out.find("[RecentDocs]"), std::string::npos);
    EXPECT_EQ(out.find("[DocPaths]"), std::string::npos);
    EXPECT_EQ(out.find("F0="), std::string::npos);
    LiveOptions().General->FlagsDOff = 0;
    ASSERT_TRUE(h->SaveTo(LiveOptions(), Utf8ToUtf16(home + "/l.ini")));
    out = ReadBytes(home + "/l.ini");
    EXPECT_NE(out.find("[RecentDocs]\r\n1=/srv/a.rtf"), std::string::npos);
    EXPECT_NE(out.find("FindCount=1\r\nF0=x"), std::string::npos);
}

TEST_F(OptionsTest, FailedSaveIsReportedAndKeepsTheOldFile)
{
    static int reported = 0;
    reported = 0;
    MsgHooks().FileAccessError = [](const std::u16string&, int kind) {
        EXPECT_EQ(kind, 1);
        ++reported;
        return mrCancel;
    };
    g_sfn = Utf8ToUtf16(home + "/no/such/folder/s.ini");
    TOptionsHolder* h = GetOptionsHolder();
    h->LoadAll();
    h->SaveOnExit();
    EXPECT_EQ(reported, 1);
    struct stat st;
    EXPECT_NE(stat((home + "/no/such/folder/s.ini").c_str(), &st), 0);
}


std::vector<int> g_commands;
int g_clipLimit = 99, g_invalidated = 0;

TEST_F(OptionsTest, ViewSetsAndPanelsReachTheirServices)
{
    static uint8_t shown[4];
    auto& hooks = OptionsHooks();
    hooks.ApplyDisplayBytes = [](const uint8_t b[4]) { std::copy(b, b + 4, shown); };
    hooks.CurrentMouseMode = [] { return 0; };
    hooks.ExecuteCommand = [](int id) { g_commands.push_back(id); };
    g_commands.clear();
    TOptionsHolder* h = GetOptionsHolder();
    h->ApplyViewSet(h->ViewSetFor(true));
    EXPECT_EQ(shown[2], 2);
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0], 703); // the preview's magnifying glass
    h->ApplyViewSet(h->ViewSetFor(false));
    EXPECT_EQ(shown[2], 3);
    EXPECT_EQ(g_commands.size(), 1u); // the mouse mode did not change

    auto& v = *LiveOptions().View;
    v.CBTab = 4 | (6u << 16);
    v.ControlBoard[1] = 1;
    v.CBTabs2 = 1u << 6;
    EXPECT_TRUE(h->IsControlBoardPanelActive(4));
    EXPECT_FALSE(h->IsControlBoardPanelActive(6));
    v.ControlBoard[1] = 2;
    EXPECT_TRUE(h->IsControlBoardPanelActive(6));
    EXPECT_EQ(h->GetToolBandLayout(), 0);
}

TEST_F(OptionsTest, TrimmingListsAlsoTrimsTheClipboardHistory)
{
    auto& hooks = OptionsHooks();
    hooks.TrimClipboardHistory = [](int limit) { g_clipLimit = limit; };
    hooks.InvalidateMainUI = [] { ++g_invalidated; };
    g_invalidated = 0;
    TOptionsHolder* h = GetOptionsHolder();
    LiveOptions().General->Histories = 2;
    h->RecentDocs->Items = {u"/a", u"/b", u"/c"};
    h->ApplyAll();
    EXPECT_EQ(h->RecentDocs->Count(), 2);
    EXPECT_EQ(g_invalidated, 1);
    EXPECT_EQ(g_clipLimit, -1); // emptied while the edit option is off
    LiveOptions().Edit->Flags |= 0x800;
    EXPECT_FALSE(h->TrimRecentLists());
    EXPECT_EQ(g_clipLimit, 2);
    EXPECT_EQ(g_invalidated, 1);
}

TEST_F(OptionsTest, SpellingDataSavesTheSettingsFirst)
{
    static int saved = 0;
    saved = 0;
    auto& hooks = OptionsHooks();
    hooks.SpellingDataChanged = [] { return false; };
    hooks.SaveSpellingData = [] { ++saved; };
    TOptionsHolder* h = GetOptionsHolder();
    h->LoadAll();
    h->SaveSpellcheckData();
    EXPECT_EQ(saved, 0);
    struct stat st;
    EXPECT_NE(stat(SettingsFile().c_str(), &st), 0);
    hooks.SpellingDataChanged = [] { return true; };
    h->SaveSpellcheckData();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(stat(SettingsFile().c_str(), &st), 0);
}


TEST_F(OptionsTest, OldLongTextsLiveInTheirOwnKeys)
{
    WriteBytes(SettingsFile(), "[Internal]\r\nLastRunVer=40200001\r\nRunCount=2\r\n"
                             "[General]\r\nMeasurements=3\r\nNotif1=after\r\n"
                             "[OptMsg]\r\nCount=2\r\n0=0b\r\n1=81\r\n"
                             "[SavedSearches]\r\nCount=1\r\n0=old search\r\n"
                             "[OverusedWords]\r\nFlags=1\r\n"
                             "[OverusedWords\\LangCustomData]\r\nCount=1\r\n0=00ff\r\n"
                             "[InsertDoc_Files]\r\nCount=1\r\nA=/srv/i.rtf");
    TOptionsHolder* h = Restart();
    const auto& g = *LiveOptions().General;
    EXPECT_EQ(g.RunCount, 2);
    EXPECT_EQ(g.Measurements, 3);
    EXPECT_EQ(g.OptMsg[11], 0x81);
    EXPECT_EQ(g.Notif1, "after");
    EXPECT_EQ(g.SavedSearches, "old search");
    EXPECT_EQ(h->Overused.Flags, 1);
    EXPECT_EQ(h->Overused.CustomData, std::string("\x00\xFF", 2));
    ASSERT_EQ(h->InsertDocs->Count(), 1);
    EXPECT_EQ((*h->InsertDocs)[0], u"/srv/i.rtf");
}

TEST_F(OptionsTest, MeasurementsFollowTheLocaleOnlyWhenUnset)
{
    OptionsHooks().UserLocaleMetric = [] { return false; };
    Restart();
    EXPECT_EQ(LiveOptions().General->Measurements, 1);
    WriteBytes(SettingsFile(), "[General]\r\nMeasurements=4");
    Restart();
    EXPECT_EQ(LiveOptions().General->Measurements, 4);
}


// Symbol keys, favourite symbols and parameter keys are lists of lines; they
// come back from the settings file as they were kept.
TEST_F(OptionsTest, HotKeyListsComeBackLineByLine)
{
    TOptionsHolder* h = GetOptionsHolder();
    h->LoadAll();
    h->SymbolHotKeys = "Arial\t169\t1234\r\nBack\\slash\t65\t77\r\n";
    h->FavSymbols = "Arial\t174\r\nSymbol\t65\r\n";
    h->ComplexCmdHotKeys[1] = "28\t99\r\n";
    ASSERT_TRUE(h->SaveTo(LiveOptions(), Utf8ToUtf16(SettingsFile())));
    h = Restart();
    EXPECT_EQ(h->SymbolHotKeys, "Arial\t169\t1234\r\nBack\\slash\t65\t77\r\n");
    EXPECT_EQ(h->FavSymbols, "Arial\t174\r\nSymbol\t65\r\n");
    EXPECT_EQ(h->ComplexCmdHotKeys[1], "28\t99\r\n");
}

TEST_F(OptionsTest, ListGalleryIsWrittenOnOneLine)
{
    OptionsHooks().ListGalleryRtf = [](std::string& rtf) {
        rtf = "{\\rtf1 a\\\r\nb\r\nc\\\nd}";
        return true;
    };
    TOptionsHolder* h = GetOptionsHolder();
    h->LoadAll();
    ASSERT_TRUE(h->SaveTo(LiveOptions(), Utf8ToUtf16(home + "/g.ini")));
    EXPECT_EQ(ReadBytes(home + "/g.ini").find("ListGallery"), std::string::npos); // bit 9 clear
    LiveOptions().General->Flags |= 0x200;
    ASSERT_TRUE(h->SaveTo(LiveOptions(), Utf8ToUtf16(home + "/g.ini")));
    EXPECT_NE(ReadBytes(home + "/g.ini").find("ListGallery={\\rtf1 a\\par bc\\par d}"), std::string::npos);
}


TEST_F(OptionsTest, TheDialogWorksOnACopyOfTheRecords)
{
    TGlobalDynamicOptions copy;
    LiveOptions().General->FontSizes = {20, 22};
    LiveOptions().View->DefZoom = 150;
    TOptionsHolder::CopyOptionRecords(LiveOptions(), copy);
    ASSERT_NE(copy.General, nullptr);
    EXPECT_NE(copy.General, LiveOptions().General);
    EXPECT_EQ(copy.General->FontSizes, (std::vector<int32_t>{20, 22}));
    EXPECT_EQ(copy.View->DefZoom, 150);
    copy.Edit->ColH = 2;
    EXPECT_EQ(LiveOptions().Edit->ColH, 0);
    TOptionsHolder::CopyOptionRecords(copy, LiveOptions());
    EXPECT_EQ(LiveOptions().Edit->ColH, 2);
    TOptionsHolder::FreeOptionRecords(copy);
    EXPECT_EQ(copy.General, nullptr);
    TGlobalDynamicOptions live = LiveOptions();
    TOptionsHolder::FreeOptionRecords(live); // the live set is never freed
    EXPECT_NE(LiveOptions().General, nullptr);
}

}

TEST(OptionsEncHashKey, DefaultIsTheProgramsOwnKeyAndOnlyWholeHexTextsReplaceIt)
{
    const std::string ascii = "zrv-cod-hashkey1";
    EXPECT_TRUE(std::equal(ascii.begin(), ascii.end(), DefaultEncHashKey.begin()));
    struct Case {
        const char* text;
        bool taken;
    };
    const Case cases[] = {
        {"00112233445566778899aabbccddeeff", true}, {"00112233445566778899AABBCCDDEEFF", true},
        {"00112233445566778899aabbccddeef", false}, {"00112233445566778899aabbccddeeff0", false},
        {"00112233445566778899aabbccddeefg", false}, {"", false},
    };
    for (const auto& c : cases) {
        std::array<uint8_t, 16> key = DefaultEncHashKey;
        EXPECT_EQ(ParseEncHashKey(c.text, key), c.taken) << c.text;
        EXPECT_EQ(key == DefaultEncHashKey, !c.taken) << c.text;
        if (c.taken) {
            EXPECT_EQ(key[10], 0xAA);
        }
    }
}

TEST_F(OptionsTest, EncHashKeyThatIsNoKeyReadsAsTheDefaultAndIsNotWritten)
{
    WriteBytes(SettingsFile(), "[General]\r\nLastRunVer=40401002\r\n[LoadSave]\r\nEncHashKey=0011zz");
    TOptionsHolder* h = Restart();
    EXPECT_EQ(LiveOptions().LoadSave->EncHashKey, DefaultEncHashKey);
    h->SaveOnExit();
    EXPECT_EQ(ReadBytes(SettingsFile()).find("EncHashKey"), std::string::npos);
}

namespace {
// Stand-ins for documents: the holder only hands them to its hooks.
int g_docA, g_docB, g_docBuiltIn;
TDoc* DocA() { return reinterpret_cast<TDoc*>(&g_docA); }
TDoc* DocB() { return reinterpret_cast<TDoc*>(&g_docB); }
TDoc* DocBuiltIn() { return reinterpret_cast<TDoc*>(&g_docBuiltIn); }
std::vector<std::string> g_calls;
}

TEST_F(OptionsTest, DocumentViewSetsAndPalettesFollowPrintPreview)
{
    static uint8_t shown[4];
    auto& hooks = OptionsHooks();
    hooks.DocInPrintPreview = [](TDoc* d) { return d == DocB(); };
    hooks.PushCommandTargetDoc = [](TDoc* d) { g_calls.push_back(d == DocB() ? "push B" : "push A"); };
    hooks.PopCommandTargetDoc = [] { g_calls.push_back("pop"); };
    hooks.ApplyDisplayBytes = [](const uint8_t b[4]) {
        std::copy(b, b + 4, shown);
        g_calls.push_back("bytes");
    };
    hooks.CurrentMouseMode = [] { return 3; };
    hooks.ExecuteCommand = [](int id) { g_calls.push_back(std::to_string(id)); };
    g_calls.clear();
    TOptionsHolder* h = GetOptionsHolder();
    h->ApplyDocViewSet(DocB());
    EXPECT_EQ(shown[2], 2); // the preview's display bytes
    h->ApplyDocViewSet(DocA());
    EXPECT_EQ(shown[2], 3);
    // The target is the document while the set applies; mouse mode 0 runs command 700.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"push B", "bytes", "pop", "push A", "bytes", "700", "pop"}));

    ColorManager = new TColorManager;
    TColorPalette* screen = ColorManager->ScreenPalette();
    h->SelectDocPalette(DocB());
    EXPECT_EQ(ColorManager->CurrentPalette(), ColorManager->GetPrintPalette());
    h->SelectDocPalette(nullptr); // no document: unchanged
    EXPECT_EQ(ColorManager->CurrentPalette(), ColorManager->GetPrintPalette());
    h->SelectDocPalette(DocA());
    EXPECT_EQ(ColorManager->CurrentPalette(), screen);
    delete ColorManager;
    ColorManager = nullptr;
}

TEST_F(OptionsTest, EnvelopeAddressDocumentNeedsBothAddressStyles)
{
    auto& hooks = OptionsHooks();
    hooks.OpenRtfTextAsDocument = [](const std::string& rtf) -> TDoc* {
        g_calls.push_back("open " + rtf);
        if (rtf == "bad")
            return nullptr;
        return rtf == "{builtin}" ? DocBuiltIn() : rtf == "{both}" ? DocA() : DocB();
    };
    hooks.DocHasStyle = [](TDoc* d, int style) { return d != DocB() || style == 36; };
    hooks.FreeDocument = [](TDoc* d) { g_calls.push_back(d == DocB() ? "free B" : "free ?"); };
    hooks.LoadDocumentResource = [](const std::string& name) {
        return name == "ENVADDRFNT" ? std::string("{builtin}") : std::string();
    };
    TOptionsHolder* h = GetOptionsHolder();
    struct Case {
        std::string stored;
        TDoc* want;
        std::string keptText;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"{both}", DocA(), "{both}", {"open {both}"}},
        {"{only36}", DocBuiltIn(), "", {"open {only36}", "free B", "open {builtin}"}},
        {"bad", DocBuiltIn(), "", {"open bad", "open {builtin}"}},
        {"", DocBuiltIn(), "", {"open {builtin}"}},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        std::string text = c.stored;
        EXPECT_EQ(h->OpenEnvelopeAddressDocument(text), c.want) << c.stored;
        EXPECT_EQ(text, c.keptText);
        EXPECT_EQ(g_calls, c.calls) << c.stored;
    }
    hooks.LoadDocumentResource = TOptionsHooks().LoadDocumentResource;
    std::string text;
    EXPECT_EQ(h->OpenEnvelopeAddressDocument(text), nullptr);
}

TEST_F(OptionsTest, SidePanelSettingsOfOldVersionsAreReadAndWrittenInTheNewKeys)
{
    // Before 40200004 a boolean and "CBAlign"; tools are kept by their stored codes.
    WriteBytes(SettingsFile(), "[Internal]\r\nLastRunVer=40200003\r\n\r\n[View]\r\nControlBoard=0\r\nCBAlign=2\r\n"
                               "CBTab=655367\r\nDisCBTabs=8\r\nCBTabs2=1056\r\nCB_cx=1310730\r\n");
    Restart();
    const auto& v = *LiveOptions().View;
    EXPECT_EQ(v.ControlBoard[0], 0);
    EXPECT_EQ(v.ControlBoard[1], 2);
    EXPECT_EQ(v.CBTab, 2u | 8u << 16);      // stored 7 and 10
    EXPECT_EQ(v.DisCBTabs, 1u << 4);         // stored 3
    EXPECT_EQ(v.CBTabs2, 1u << 8 | 1u << 9); // stored 10 and 5
    EXPECT_EQ(v.CBcx, 10 | 20 << 16);
    GetOptionsHolder()->SaveOnExit();
    const std::string out = ReadBytes(SettingsFile());
    for (const char* line : {"ControlBoard=512\r\n", "CB_cx=1310730\r\n", "CBTab=655367\r\n", "DisCBTabs=8\r\n",
                             "CBTabs2=1056\r\n"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(out.find(line), std::string::npos);
    }
    EXPECT_EQ(out.find("CBAlign"), std::string::npos);

    // Read back in the new form, the same state.
    Restart();
    EXPECT_EQ(LiveOptions().View->ControlBoard[1], 2);
    EXPECT_EQ(LiveOptions().View->CBTab, 2u | 8u << 16);
    EXPECT_EQ(LiveOptions().View->CBTabs2, 1u << 8 | 1u << 9);
}
