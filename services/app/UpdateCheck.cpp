#include "services/app/UpdateCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "formats/native/DocIO.h"
#include "foundation/Folders.h"
#include "foundation/HyperBox.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "platform/App.h"
#include "platform/Format.h"
#include "platform/TempFolder.h"
#include "platform/Unicode.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/HttpDownload.h"
#include "services/app/Notif.h"
#include "services/app/SoundScheme.h"
#include "services/app/Sounds.h"
#include "services/app/UpdateForms.h"
#include "services/app/UpdateLog.h"
#include "services/app/UpdateVerify.h"

using namespace zrv::platform;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

const char* const CurrentVersionText = "4.4.1.2";

namespace {

const char* const InfoFileName = "update_scrivora_en.txt";
const char* const SetupProgramName = "scrivora4en";
const char* const ConnectMessage =
    "Cannot connect to the remote host %s.\rPlease make sure that your computer is online, and your security "
    "software (antivirus, firewall, etc) does not prevent Scrivora from accessing the internet.";

struct TUpdateState {
    TNewsData News;
    uint8_t AutoState = asNotStarted;
    std::u16string Server, WebSite;
    // The running news download: the thread is joined, never left to free itself.
    std::thread NewsThread;
    std::atomic<bool> NewsEnded{true};
    std::atomic<bool> NewsOk{false};
};

TUpdateState& U()
{
    static TUpdateState s;
    return s;
}

// Server text reaches link markup and messages: no control codes but CR.
std::string Clean(std::string s)
{
    s.erase(std::remove_if(s.begin(), s.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 32 && c != '\r'; }),
            s.end());
    return s;
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::u16string SetupPath()
{
    return Utf8ToUtf16(zrv::platform::PrivateTempFolder()) + Utf8ToUtf16(SetupProgramName);
}

void DeleteSetupFiles()
{
    ::unlink(Utf16ToUtf8(SetupPath()).c_str());
    ::unlink(Utf16ToUtf8(SetupPath() + u".sig").c_str());
}

} // namespace

int32_t ParseVersionNumber(const std::string& text) { return TOptionsHolder::VersionNumber(text); }

TNewsData& NewsData() { return U().News; }
uint8_t& UpdateAutoState() { return U().AutoState; }

std::u16string UpdateServerSetting() { return U().Server; }
void SetUpdateServerSetting(const std::u16string& url) { U().Server = url; }
std::u16string WebSiteSetting() { return U().WebSite; }
void SetWebSiteSetting(const std::u16string& url) { U().WebSite = url; }

std::string UpdateHostName()
{
    TServerAddress a;
    if (!SplitServerAddress(U().Server, a))
        return Utf16ToUtf8(U().Server);
    const size_t colon = a.Host.rfind(u':');
    return Utf16ToUtf8(colon == std::u16string::npos || a.Host[0] == u'[' ? a.Host : a.Host.substr(0, colon));
}

void ReadNewsFile(const std::u16string& path, int64_t today)
{
    TNewsData& d = NewsData();
    d.State = nsRead;
    TIniFile ini(path, true, false);
    ini.SelectKey("General");
    const int32_t count = ini.ReadInt("Update_Count", 0, 0, 1000);
    d.UpdateURL = Clean(ini.ReadString("Update_URL", ""));
    d.Details.clear();
    d.BetaVersion = Clean(ini.ReadString("Beta_Version", ""));
    d.BetaURL = Clean(ini.ReadString("Beta_URL", ""));
    d.NewerFound = false;
    d.LatestVersion.clear();
    d.News.clear();
    d.SoundSchemeSize = ini.ReadInt("Snd_Size", 0, 0, 0x7FFFFFFF);
    TGeneralOptions& g = *LiveOptions().General;
    for (int32_t i = 1; i <= count; ++i) {
        ini.SelectKey("Update_" + std::to_string(i));
        const std::string version = Clean(ini.ReadString("Version", ""));
        const int32_t date = ini.ReadInt("Release_Date", 0, 0, 99991231);
        const std::string details = Clean(ini.ReadString("Details", ""));
        const std::string id = Clean(ini.ReadString("ID", ""));
        const std::string url = Clean(ini.ReadString("URL", ""));
        TDateTime released = 0;
        const bool dated = TryEncodeDate(date / 10000, date / 100 % 100, date % 100, released);
        const int32_t v = ParseVersionNumber(version);
        if (v != 0) {
            if (v > CurrentVersionNumber)
                d.NewerFound = true;
            if (!d.NewerFound)
                continue;
            const std::string when = dated ? FormatDateTime("ddddd", released) : std::string();
            d.Details = Format("Version %s (released on %s)", {version, when}) + "\r\n-------\r\n" + ReplaceAll(details, "||", "\r\n") + "\r\n\r\n" + d.Details;
            d.LatestVersion = version;
        } else if (!id.empty() && !url.empty()) {
            if (dated && today - int64_t(std::floor(released)) > 30) {
                IdListRemove(g.Notif1, id);
                IdListRemove(g.Notif2, id);
                continue;
            }
            if (!IdListContains(g.Notif2, id))
                d.News += (d.News.empty() ? "" : "\r") + details + "\r" + id + "\r" + url;
        }
    }
}

bool NewsDownloadEnded() { return U().NewsEnded; }

void StartNewsDownload()
{
    TUpdateState& u = U();
    if (u.News.State == nsDownloading)
        return;
    if (u.NewsThread.joinable())
        u.NewsThread.join();
    u.News.State = nsDownloading;
    u.News.TempFile = MakeTempFileName(u".tmp");
    DownloadThreadStatus().State = dsRunning;
    u.NewsEnded = false;
    u.NewsOk = false;
    TServerAddress a;
    if (!SplitServerAddress(u.Server, a)) {
        u.NewsEnded = true;
        return;
    }
    const std::u16string target = u.News.TempFile;
    u.NewsThread = std::thread([a, target] {
        zrv::platform::THttpLimits limits;
        limits.ConnectSeconds = 15;
        limits.TotalSeconds = 60;
        limits.MaxBytes = 1 << 20;
        U().NewsOk = HttpDownloadFile(a.Scheme, a.Host, a.Folder + Utf8ToUtf16(InfoFileName), dlQuiet, nullptr,
                                      target, limits);
        U().NewsEnded = true;
    });
}

void ProcessNewsData()
{
    TUpdateState& u = U();
    if (u.News.State != nsDownloading)
        return;
    if (u.NewsThread.joinable())
        u.NewsThread.join();
    const bool ok = u.NewsOk;
    DownloadThreadStatus().State = dsIdle;
    if (!ok) {
        u.News.State = nsFailed;
        ::unlink(Utf16ToUtf8(u.News.TempFile).c_str());
        return;
    }
    ReadNewsFile(u.News.TempFile, int64_t(std::floor(Now())));
    ::unlink(Utf16ToUtf8(u.News.TempFile).c_str());
}

void CheckForUpdatesCommand()
{
    TUpdateState& u = U();
    u.AutoState = asHandled;
    {
        TContactingForm contacting(UpdateHostName());
        StartNewsDownload();
        // The window paints while the download runs.
        while (!u.NewsEnded) {
            if (Application)
                Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ProcessNewsData();
    }
    RemoveNotifications(nkNewVersion);
    RemoveNotifications(nkCheckFailed);
    const TNewsData& d = u.News;
    if (d.State != nsRead) {
        AskMessageBox(Format(ConnectMessage, {UpdateHostName()}), mkError, mbOK);
        return;
    }
    if (d.NewerFound) {
        ShowCheckUpdateDialog();
    } else if (ParseVersionNumber(d.BetaVersion) < CurrentVersionNumber + 1) {
        AskMessageBox("You are using the latest version of Scrivora.\r\rPlease try checking at a later date.", mkInformation, mbOK);
    } else if (AskMessageBox(Format("You are using the latest public version of Scrivora.\r\rBut a new beta version "
                                      "of Scrivora - %s - is available for download.\r\rWould you like to visit the "
                                      "Betatesting page of the Scrivora site for information on this new beta "
                                      "version?",
                                     {d.BetaVersion}),
                              mkConfirmation, mbYes | mbNo) == mrYes) {
        const std::u16string url = Utf8ToUtf16(d.BetaURL);
        if (url.rfind(u"https://", 0) == 0 || url.rfind(u"http://", 0) == 0)
            OpenLinkTarget(url);
    }
}

void UpdateCheckIdleStep()
{
    TUpdateState& u = U();
    if (u.AutoState == asNotStarted) {
        if (!(LiveOptions().General->Flags & goCheckForUpdates) || u.Server.empty()) {
            u.AutoState = asHandled;
        } else {
            StartNewsDownload();
            u.AutoState = asRunning;
        }
    } else if (u.AutoState == asRunning && u.NewsEnded) {
        ProcessNewsData();
        u.AutoState = asHandled;
        const TNewsData& d = u.News;
        if (d.State != nsRead) {
            if (CanShowKind(nkCheckFailed, 0))
                CreateNotification(nkCheckFailed, std::string());
        } else {
            const TSoundSettings& sounds = SoundSettings();
            if (sounds.SchemeFile == u"Standard.ssn" && d.SoundSchemeSize != 0 && CanShowKind(nkSchemeUpdate, 47)) {
                struct stat st{};
                const std::string file = Utf16ToUtf8(GetProgramFolder(pfUserFolder) + u"Standard.ssn");
                if (::stat(file.c_str(), &st) == 0 && st.st_size != d.SoundSchemeSize)
                    CreateNotification(nkSchemeUpdate, std::string());
            }
            // Details CR ID CR URL for each item.
            std::vector<std::string> parts;
            size_t pos = 0;
            while (!d.News.empty() && pos <= d.News.size()) {
                const size_t cr = d.News.find('\r', pos);
                parts.push_back(d.News.substr(pos, cr == std::string::npos ? std::string::npos : cr - pos));
                if (cr == std::string::npos)
                    break;
                pos = cr + 1;
            }
            for (size_t i = 0; i + 2 < parts.size(); i += 3) {
                auto n = std::make_unique<TNotification>();
                n->Kind = nkNews;
                n->ID = parts[i + 1];
                n->URL = parts[i + 2];
                n->Seen = IdListContains(LiveOptions().General->Notif1, n->ID);
                TNotification* added = AddNotification(std::move(n));
                added->Text = ReplaceAll(parts[i], "||", "\r") + "\r\r" +
                              Utf16ToUtf8(FormatHyperLink2(nlNewsDetails, int32_t(added->Serial),
                                                           u"Click here for details."));
            }
            if (d.NewerFound)
                CreateNotification(nkNewVersion, std::string());
        }
    }
    UpdateNotificationKind(nkBackupsOff, 8, LiveOptions().LoadSave->Flags & lsBackupsOn);
    UpdateNotificationKind(nkSoundScheme, 46, SoundSettings().SchemeFile == u"Standard.ssn");
    UpdateProofingModuleNotifications();
}

bool DownloadSetupFiles(TDownloadProgress* progress)
{
    DeleteSetupFiles();
    TServerAddress a;
    std::u16string path = Utf8ToUtf16(NewsData().UpdateURL);
    if (!SplitServerAddress(U().Server, a) || path.empty() || path.find(u"..") != std::u16string::npos)
        return false;
    if (path[0] == u'/')
        path.erase(0, 1);
    zrv::platform::THttpLimits limits;
    limits.MaxBytes = int64_t(1) << 30;
    if (!HttpDownloadFile(a.Scheme, a.Host, a.Folder + path, dlProgressBar, progress, SetupPath(), limits))
        return false;
    // A missing signature is reported by the check, after the download.
    zrv::platform::THttpLimits sigLimits;
    sigLimits.MaxBytes = 4096;
    HttpDownloadFile(a.Scheme, a.Host, a.Folder + path + u".sig", dlQuiet, nullptr, SetupPath() + u".sig",
                     sigLimits);
    return true;
}

std::u16string VerifyDownloadedSetup()
{
    const std::u16string setup = SetupPath();
    const TProgramCheck check = VerifyDownloadedProgram(setup, setup + u".sig", SetupProgramName, CurrentVersionNumber);
    const char* why = nullptr;
    switch (check) {
    case TProgramCheck::Verified:
        ::unlink(Utf16ToUtf8(setup + u".sig").c_str());
        ::chmod(Utf16ToUtf8(setup).c_str(), 0700);
        return setup;
    case TProgramCheck::NotNewer: why = "it is not newer than the version you are using"; break;
    case TProgramCheck::NoSignature: why = "it comes without a signature"; break;
    case TProgramCheck::NoKey: why = "no release key is set to check its signature"; break;
    default: why = "its signature is not the maker's"; break;
    }
    DeleteSetupFiles();
    AskMessageBox(Format("The downloaded setup program of Scrivora has been deleted and will not be run: %s.", {why}),
                   mkError, mbOK);
    return std::u16string();
}

std::u16string DownloadAndVerifySetup(TDownloadProgress* progress)
{
    if (!DownloadSetupFiles(progress)) {
        DeleteSetupFiles();
        return std::u16string();
    }
    return VerifyDownloadedSetup();
}

void SetSetupToRunAtExit(const std::u16string& setupPath)
{
    TProgramState& state = ProgramState();
    state.PendingExitProgram = setupPath;
    std::u16string folder = ProgramLocation().ProgramFolder;
    if (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    state.PendingExitArguments = {u"-d", folder};
    state.PendingExitParameters.clear();
}

void DoneUpdateCheck()
{
    TUpdateState& u = U();
    if (u.NewsThread.joinable())
        u.NewsThread.join();
    u.News = TNewsData();
    u.AutoState = asNotStarted;
    u.NewsEnded = true;
}

void LoadInternetSettings()
{
    if (TOptionsHolder* holder = GetOptionsHolder())
        if (TSettingsStorage* storage = holder->GetStorage()) {
            storage->SelectKey("Internet");
            SetUpdateServerSetting(storage->ReadWideOrEmpty("UpdateServer"));
            SetWebSiteSetting(storage->ReadWideOrEmpty("WebSite"));
            SetReleaseKeySetting(Utf16ToUtf8(storage->ReadWideOrEmpty("ReleaseKey")));
        }
}

void SaveInternetSettings(TIniFile* ini)
{
    ini->SelectKey("Internet");
    ini->WriteWideIfNotEmpty("UpdateServer", UpdateServerSetting());
    ini->WriteWideIfNotEmpty("WebSite", WebSiteSetting());
    ini->WriteWideIfNotEmpty("ReleaseKey", Utf8ToUtf16(ReleaseKeySetting()));
}

void InstallUpdateCheck()
{
    DocIOHooks.IsRemovableDrive = IsRemovableDrive;
    InitNotifications();
    TProgramHooks& h = ProgramHooks();
    h.PostInstallRefresh = [] { ApplyUpdateLog(); };
    RegisterDoneRoutine(9, "update check", [] {
        DoneNotifications();
        DoneUpdateCheck();
    });
}
