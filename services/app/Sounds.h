#pragma once
// The sound manager: decides whether and what an event plays (the user's
// own wave file, a typewriter sample, the scheme's sample, or for message
// events the desktop's sound) and plays it as a voice of the sound server's
// output, at most six ordinary sounds at once. Where no server answers, or
// a sound must end before the program does, the one-sound system path
// plays it instead (silently, keeping time, without a server).
#include <cstdint>
#include <memory>
#include <string>

class TIniFile;
#include <vector>

#include "services/app/SoundScheme.h"
#include "services/app/SoundStream.h"

class TSettingsStorage;

class TSoundManager {
public:
    // Loads the global sound settings from the storage.
    explicit TSoundManager(TSettingsStorage* storage);
    ~TSoundManager();
    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    bool Loaded = false;
    // Off: the next sound plays to its end before Play returns.
    bool Async = true;
    // One-shot: the system path does not cut off the sound playing now.
    bool KeepPlaying = false;
    // The character of the key just typed.
    int32_t TypedChar = 0;
    // An event that must not start again while a sound of it plays; 0 none.
    int32_t NonRepeatEvent = 0;
    // The key of the last key sound (the typing code's repeat test).
    int32_t LastKey = 0;
    std::unique_ptr<TSoundScheme> Scheme;
    std::vector<std::unique_ptr<TAudioStream>> Streams;
    // The one sound of the system path.
    std::unique_ptr<TAudioStream> SystemSound;

    bool PlayEvent(int32_t id);
    // A wave file, or a wave image in memory (data, size).
    bool Play(const std::u16string& fileName, const uint8_t* data, int32_t id, int64_t size);
    // anySound: a scheme is (or can be) loaded; else the event is enabled
    // and has an own file or a scheme sample.
    bool HasSoundForEvent(int32_t id, bool anySound);
    bool TypingSoundsEnabled() const;
    void LoadScheme();
    void UnloadScheme();

private:
    bool PlaySystem(const std::u16string& fileName, const uint8_t* data, int64_t size);
    zrv::platform::TAudioOutput* FDevice = nullptr;
};

TSoundManager* GetSoundManager();
// Made after the settings storage is chosen; freed after the exit sound.
void CreateSoundManager(TSettingsStorage* storage = nullptr);
void FreeSoundManager();
// The global settings (live while the manager lives; tests may use it alone).
TSoundSettings& SoundSettings();

// The entry every unit plays through (foundation's SoundHooks.Play).
void PlaySoundEvent(int32_t id);
void SuspendSounds();
void ResumeSounds();
int SoundMuteCount();
// Sounds go to the sound server's output; cleared for the rest of the run
// once the output fails or no server answers.
bool SoundDeviceAvailable();
// Tests: a fresh run's state (the device switch on, nothing muted).
void ResetSoundState();

// Fills the sound slots of the layers below and the program's start and end.
void InstallSounds();
// The sound settings and the download server, into the settings file
// written afresh at exit.
void SaveSoundSettings(TIniFile* ini);
