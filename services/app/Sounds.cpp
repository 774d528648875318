/*
 * Chooses the wave for an event and plays it, keeping the settings, the manager, the mute count
 * and the device switch in one set of globals. PlaySoundEvent marks events that must not overlap
 * and calls PlayEvent, which loads the scheme on first need, picks a source and hands it to Play.
 * Play starts a voice of its own for each sound, or passes to PlaySystem when the device is gone
 * or the caller must wait. Scheme samples are played from the scheme's own memory, so their voices
 * have to end before the scheme is released.
 */
#include "services/app/Sounds.h"

#include <algorithm>

#include "foundation/Folders.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Settings.h"
#include "foundation/Sounds.h"
#include "platform/Audio.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/SoundEvents.h"

using zrv::platform::TAudioOutput;

namespace {

// The manager is declared last so that it goes first: it still reads the settings.
struct TSoundGlobals {
    std::unique_ptr<TSoundSettings> Settings;
    std::unique_ptr<TSoundManager> Manager;
    // A count, not a flag: each SuspendSounds needs its own ResumeSounds, and PlayEvent stays
    // silent while it is above zero.
    int Mute = 0;
    bool DeviceAvailable = true;
};

TSoundGlobals& G()
{
    static TSoundGlobals g;
    return g;
}

// Ordinary sounds playing at once at most.
constexpr int MaxOrdinarySounds = 6;
// The longest wait for a sound that must end before the program does.
constexpr int64_t MaxSyncMs = 15000;

} // namespace

TSoundSettings& SoundSettings()
{
    // Made on demand, so callers get valid settings with or without a manager.
    if (!G().Settings)
        G().Settings = std::make_unique<TSoundSettings>();
    return *G().Settings;
}

TSoundManager* GetSoundManager()
{
    return G().Manager.get();
}

void SuspendSounds()
{
    ++G().Mute;
}

void ResumeSounds()
{
    --G().Mute;
}

int SoundMuteCount()
{
    return G().Mute;
}

bool SoundDeviceAvailable()
{
    return G().DeviceAvailable;
}

void ResetSoundState()
{
    G().Mute = 0;
    G().DeviceAvailable = true;
}

TSoundManager::TSoundManager(TSettingsStorage* storage)
{
    G().Settings = std::make_unique<TSoundSettings>();
    if (storage) {
        G().Settings->Load(storage);
        storage->SelectKey("Internet");
        SetDownloadServerSetting(storage->ReadWideOrEmpty("DownloadServer"));
    }
}

TSoundManager::~TSoundManager()
{
    // The voices go before the scheme whose samples they may be reading, and the settings go last.
    SystemSound.reset();
    Streams.clear();
    UnloadScheme();
    G().Settings.reset();
}

void TSoundManager::LoadScheme()
{
    UnloadScheme();
    // A failed load can show a message, and its sound would come back to PlayEvent while Loaded is
    // still false. The mute makes PlayEvent return before it starts a second load.
    SuspendSounds();
    TSoundSettings& settings = SoundSettings();
    Scheme = std::make_unique<TSoundScheme>(settings.SchemeFile);
    if (!Scheme->Loaded) {
        // The container showed why; the scheme is dropped from the settings.
        settings.SchemeFile.clear();
        // Scheme is never null once Loaded is set, and the code that looks up samples relies on
        // that.
        Scheme = std::make_unique<TSoundScheme>();
    }
    ResumeSounds();
    Loaded = true;
}

void TSoundManager::UnloadScheme()
{
    if (!Loaded)
        return;
    // Voices reading the scheme's samples stop before the samples go.
    SystemSound.reset();
    // Voices that play a file have no SampleMemory and go on sounding.
    std::erase_if(Streams, [](const std::unique_ptr<TAudioStream>& s) { return s->SampleMemory != nullptr; });
    Scheme.reset();
    Loaded = false;
}

bool TSoundManager::TypingSoundsEnabled() const
{
    return !SoundSettings().IsDisabled(seKeystroke);
}

bool TSoundManager::HasSoundForEvent(int32_t id, bool anySound)
{
    if (!Loaded)
        LoadScheme();
    if (!Loaded)
        return false;
    if (anySound)
        return true;
    const TSoundSettings& settings = SoundSettings();
    if (settings.IsDisabled(id))
        return false;
    if (!settings.GetOverride(id).empty())
        return true;
    return Scheme->HasEvent(id);
}

bool TSoundManager::PlayEvent(int32_t id)
{
    const TSoundSettings& settings = SoundSettings();
    if (G().Mute > 0 || settings.IsDisabled(id))
        return false;
    if (!Loaded)
        LoadScheme();
    if (!Loaded)
        return false;
    const std::u16string own = settings.GetOverride(id);
    // An own file ends the search, even when it turns out that it cannot be played.
    if (!own.empty()) {
        Play(own, nullptr, id, 0);
        return false;
    }
    const std::vector<uint8_t>* wave = nullptr;
    // A TW of 0 counts as 1 and one beyond the last set comes down to it: 5 with three sets gives
    // 3. Without any set the result is 0 and the typewriter is skipped.
    const int set = std::min(std::max(settings.TW, 1), Scheme->SetCount);
    if (set > 0) {
        TSoundSample* sample = nullptr;
        if (id == seKeystroke) {
            if (TypedChar == 32)
                sample = Scheme->FindSample(TypewriterSampleName(set, "SPACE"));
            // Also reached for a space when the set has no sample for it, which then sounds like
            // an ordinary key.
            if (!sample) {
                const int keys = Scheme->KeyCount[set];
                // Spreads the characters over the samples 1 to keys. With 4 keys, 97 leaves 1 and
                // takes sample 2; the second remainder keeps a negative TypedChar in range, so -3
                // also takes sample 2.
                sample = Scheme->FindSample(TypewriterKeyName(set, (TypedChar % keys + keys) % keys + 1));
            }
        } else if (id == seCarriageReturn)
            sample = Scheme->FindSample(TypewriterSampleName(set, "RET"));
        else if (id == seMarginBell)
            sample = Scheme->FindSample(TypewriterSampleName(set, "BELL"));
        if (sample)
            wave = sample->GetData();
    }
    if (!wave)
        wave = Scheme->GetEventWave(id);
    if (wave)
        return Play(u"", wave->data(), id, int64_t(wave->size()));
    // Only message events fall back on the desktop's sound; any other event without a wave stays
    // silent.
    switch (id) {
    case seNotification:
    case seInformationMsg: PlaySystemSoundForBox(64); break;
    case seWarningMsg: PlaySystemSoundForBox(48); break;
    case seErrorMsg: PlaySystemSoundForBox(16); break;
    case seConfirmationMsg: PlaySystemSoundForBox(32); break;
    }
    return false;
}

bool TSoundManager::PlaySystem(const std::u16string& fileName, const uint8_t* data, int64_t size)
{
    TAudioOutput* out = nullptr;
    if (G().DeviceAvailable) {
        if (!FDevice)
            FDevice = zrv::platform::DesktopAudio();
        if (FDevice && !FDevice->Failed())
            out = FDevice;
    }
    // The silent output stands in for a missing or failed device, so the rest of the method needs
    // no case of its own.
    if (!out)
        out = zrv::platform::SilentAudio();
    if (KeepPlaying && SystemSound && SystemSound->IsPlaying())
        return false;
    // Replacing the old stream destroys it, and its destructor stops it: a new system sound cuts
    // off the one before.
    SystemSound = std::make_unique<TAudioStream>(out);
    if (fileName.empty()) {
        SystemSound->LoadImage(data, size);
        SystemSound->SampleMemory = data;
    } else
        SystemSound->LoadFile(fileName);
    if (!SystemSound->Start())
        return false;
    // Used up only by a sound that did start; a refused or failed one leaves it set.
    KeepPlaying = false;
    if (!Async) {
        const uint32_t rate = std::max<uint32_t>(SystemSound->Wave->Format.AvgBytesPerSec, 1);
        // The length in milliseconds plus 300 to spare: 88200 bytes at 176400 per second give 500
        // + 300 = 800.
        out->Drain(int(std::min<int64_t>(SystemSound->DataSize() * 1000 / rate + 300, MaxSyncMs)));
    }
    return true;
}

bool TSoundManager::Play(const std::u16string& fileName, const uint8_t* data, int32_t id, int64_t size)
{
    if (!fileName.empty() && !FileExists(fileName))
        return false;
    TSoundGlobals& g = G();
    // The switch is cleared before PlaySystem runs, so that it takes the silent output at once,
    // and later sounds skip the device too.
    auto fallBack = [&] {
        g.DeviceAvailable = false;
        NonRepeatEvent = 0;
        return PlaySystem(fileName, data, size);
    };
    if (!g.DeviceAvailable || !Async)
        return PlaySystem(fileName, data, size);
    if (!FDevice)
        FDevice = zrv::platform::DesktopAudio();
    if (!FDevice || FDevice->Failed())
        return fallBack();
    // Finished voices are swept out only here, before the count, so the limit concerns sounds that
    // are still heard.
    std::erase_if(Streams, [](const std::unique_ptr<TAudioStream>& s) { return !s->IsPlaying(); });
    int ordinary = 0;
    for (auto it = Streams.rbegin(); it != Streams.rend(); ++it) {
        // The event is already sounding, so this counts as played and no second voice starts.
        if (NonRepeatEvent != 0 && (*it)->EventId == NonRepeatEvent && id == NonRepeatEvent)
            return true;
        if (!IsPriorityEvent((*it)->EventId))
            ++ordinary;
    }
    if (ordinary >= MaxOrdinarySounds && !IsPriorityEvent(id))
        return false;
    auto stream = std::make_unique<TAudioStream>(FDevice);
    if (fileName.empty()) {
        stream->LoadImage(data, size);
        stream->SampleMemory = data;
    } else
        stream->LoadFile(fileName);
    bool playing = false;
    if (stream->DataSize() > 0) {
        stream->EventId = id;
        playing = stream->Start();
        // A device that failed leads to the system path; a mere refusal only makes the result
        // false.
        if (!playing && FDevice->Failed())
            return fallBack();
    }
    // A stream that did not start is kept as well, and the next sweep removes it.
    Streams.push_back(std::move(stream));
    NonRepeatEvent = 0;
    return playing;
}

void CreateSoundManager(TSettingsStorage* storage)
{
    if (!storage)
        if (TOptionsHolder* h = GetOptionsHolder())
            storage = h->GetStorage();
    G().Manager = std::make_unique<TSoundManager>(storage);
}

void FreeSoundManager()
{
    // The manager's voices take themselves off the output when they are destroyed, so it must go
    // before the audio is closed.
    G().Manager.reset();
    zrv::platform::CloseAudio();
}

void PlaySoundEvent(int32_t id)
{
    TSoundManager* m = GetSoundManager();
    if (!m)
        return;
    // Autosave never overlaps itself, while the editing events are held back only when a held key
    // repeats them.
    if (id == seAutosave)
        m->NonRepeatEvent = id;
    else if ((id == seDelete || id == seCopy || id == sePaste || id == seCarriageReturn) &&
             AppDialogHooks().ActiveKeyRepeatCount() > 1)
        m->NonRepeatEvent = id;
    m->PlayEvent(id);
}

void SaveSoundSettings(TIniFile* ini)
{
    SoundSettings().Save(ini);
    const std::u16string server = DownloadServerSetting();
    if (!server.empty()) {
        ini->SelectKey("Internet");
        ini->WriteWide("DownloadServer", server);
    }
}

void InstallSounds()
{
    SoundHooks.Play = PlaySoundEvent;
    // The exit sound ends before the process does; the manager goes with it.
    SoundHooks.PlayLast = [](int32_t id) {
        if (TSoundManager* m = GetSoundManager()) {
            // With Async off, Play takes the system path, which waits for the sound; otherwise
            // freeing the manager below would cut it off.
            m->Async = false;
            PlaySoundEvent(id);
            m->Async = true;
        }
        FreeSoundManager();
    };
    MsgBoxHooks().Beep = [](int type) { zrv::platform::PlayDesktopSound(type); };
    MsgBoxHooks().SchemeHasSound = [](int type) { return zrv::platform::DesktopHasSound(type); };
    // A start that ends early (handed over to the running copy) frees it here.
    RegisterDoneRoutine(9, "sounds", FreeSoundManager);
}
