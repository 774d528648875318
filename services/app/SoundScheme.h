#pragma once
// Sound schemes and the user's sound settings. A scheme is a data plug-in
// (signature 0xAFE54C04) whose top-level "SOUND" elements each hold an
// "EVENT" name and a "WAVE" zlib stream of a whole RIFF/WAVE file; samples
// are inflated on first use, at most 64 MiB each, and a sample whose wave
// does not parse is dropped. Typewriter sets are the samples named
// "TW_<set>_KEY_<nn>", "TW_<set>_SPACE", "TW_<set>_RET" and "TW_<set>_BELL".
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/app/DataPlugin.h"

class TSettingsStorage;
class TComboBox;

constexpr uint32_t SoundSchemeSignature = 0xAFE54C04;
constexpr int MaxTypewriterSets = 9;
constexpr size_t MaxSampleBytes = size_t(64) << 20;

class TSoundSettings {
public:
    std::u16string SchemeFile;
    int32_t TW = 0; // typewriter set, 1-based; 0 and 1 both the first
    std::vector<int32_t> DisabledEvents;
    // (wave file, event id) of the user's own sounds.
    std::vector<std::pair<std::u16string, int32_t>> Overrides;

    // Under "Sounds\" of the storage.
    void Load(TSettingsStorage* storage);
    void Save(TSettingsStorage* ini) const;
    // Everything but TW.
    void Assign(const TSoundSettings& other);
    // The own wave file of an event: 13100 takes 13000's, 12000 to 12450 take 12000's.
    std::u16string GetOverride(int32_t id) const;
    void SetOverride(int32_t id, const std::u16string& file);
    void RemoveOverride(int32_t id);
    bool IsDisabled(int32_t id) const;
};

class TSoundScheme;

class TSoundSample {
public:
    std::unique_ptr<TDPElementList> Children;
    std::string Name;
    int32_t EventId = -1;
    TDPElement* WaveElement = nullptr;
    TSoundScheme* Scheme = nullptr;

    // False when the element's payload is no element list.
    bool Load(TDataPlugin* plugin, TDPElement* element);
    // The inflated wave; null when there is none or it is unusable.
    const std::vector<uint8_t>* GetData();

private:
    std::vector<uint8_t> FData;
    bool FTried = false;
    bool FUsable = false;
};

class TSoundScheme {
public:
    // Without a file name: an empty scheme, which counts as loaded.
    explicit TSoundScheme(const std::u16string& fileName = u"");
    ~TSoundScheme();
    TSoundScheme(const TSoundScheme&) = delete;
    TSoundScheme& operator=(const TSoundScheme&) = delete;

    std::unique_ptr<TDataPlugin> Plugin;
    std::vector<std::unique_ptr<TSoundSample>> Samples;
    // Sample names, sorted (stable: of equal names the later sample last).
    std::vector<std::pair<std::string, TSoundSample*>> Names;
    int SetCount = 0;
    int KeyCount[MaxTypewriterSets + 1] = {};
    bool Loaded = false;

    // The last sample of the event, or -1.
    int IndexOfEvent(int32_t id) const;
    bool HasEvent(int32_t id) const;
    // The event's inflated wave, or null.
    const std::vector<uint8_t>* GetEventWave(int32_t id) const;
    TSoundSample* FindSample(const std::string& name) const;
};

// Inflates a sample's zlib stream into out; false (out empty) when it is
// damaged, inflates to more than limit bytes or is no usable wave.
bool InflateSampleWave(const uint8_t* packed, size_t size, size_t limit, std::vector<uint8_t>& out);

// "TW_%d_KEY_%.2d" and its kin.
std::string TypewriterKeyName(int set, int key);
std::string TypewriterSampleName(int set, const char* what);

// The maker's download server (setting Internet/DownloadServer, a URL); empty: none.
std::u16string DownloadServerSetting();
void SetDownloadServerSetting(const std::u16string& url);
// Downloads "Standard.ssn" into the user folder and makes it the scheme;
// unless withoutQuestion, only when it is not there yet and the user agrees.
bool DownloadStandardScheme(bool withoutQuestion);
// Items "Typewriter %d" for the loaded scheme's sets, the chosen one selected.
void FillTypewriterBox(TComboBox* box);
