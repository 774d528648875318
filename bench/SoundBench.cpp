#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/Settings.h"
#include "platform/Audio.h"
#include "services/app/SoundEvents.h"
#include "services/app/SoundStream.h"
#include "services/app/Sounds.h"
#include "tests/services/app/SoundFixtures.h"

namespace {

// A quarter second of 44.1 kHz 16-bit stereo.
std::string KeyWave()
{
    return zrv::test::Wave(2, 44100, 16, 44100 / 4, 3000);
}

// PlayEvent for a typed letter, the typewriter sample already inflated, on
// the recording output (the voice is dropped again outside the timing).
void Sound_KeystrokeEvent(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zrv-bench-sound";
    std::filesystem::create_directories(dir);
    std::vector<std::pair<std::string, std::string>> samples;
    for (int k = 1; k <= 30; ++k)
        samples.emplace_back(TypewriterKeyName(1, k), KeyWave());
    const std::string path = (dir / "bench.ssn").string();
    std::ofstream(path, std::ios::binary) << zrv::test::Scheme(samples);
    zrv::platform::TRecordingAudioOutput out;
    zrv::platform::UseRecordingAudio(&out);
    ResetSoundState();
    TSettingsStorage none;
    CreateSoundManager(&none);
    TSoundManager* m = GetSoundManager();
    SoundSettings().SchemeFile = std::u16string(path.begin(), path.end());
    m->LoadScheme();
    for (auto& [name, sample] : m->Scheme->Names)
        sample->GetData();
    int key = 'a';
    for (auto _ : state) {
        m->TypedChar = key;
        benchmark::DoNotOptimize(m->PlayEvent(seKeystroke));
        state.PauseTiming();
        m->Streams.clear();
        key = key == 'z' ? 'a' : key + 1;
        state.ResumeTiming();
    }
    FreeSoundManager();
    zrv::platform::UseRecordingAudio(nullptr);
    std::filesystem::remove_all(dir);
}
BENCHMARK(Sound_KeystrokeEvent)->Name("Sound/KeystrokeEvent")->Unit(benchmark::kMicrosecond);

// 50 ms of six voices (three at 44.1 kHz stereo, three resampled from
// 22.05 kHz mono and 48 kHz 8-bit) mixed to 44.1 kHz stereo.
void Sound_MixSixVoices50ms(benchmark::State& state)
{
    const std::string waves[3] = {KeyWave(), zrv::test::Wave(1, 22050, 16, 22050, 2000),
                                  zrv::test::Wave(2, 48000, 8, 48000, 140)};
    zrv::platform::TAudioMixer mixer;
    std::vector<std::unique_ptr<TAudioStream>> voices;
    auto restart = [&] {
        for (auto& v : voices)
            mixer.Remove(v.get());
        voices.clear();
        for (int i = 0; i < 6; ++i) {
            const std::string& w = waves[i % 3];
            auto s = std::make_unique<TAudioStream>(nullptr);
            s->LoadImage(reinterpret_cast<const uint8_t*>(w.data()), int64_t(w.size()));
            mixer.Add(s.get());
            voices.push_back(std::move(s));
        }
    };
    restart();
    std::vector<int16_t> out(2 * 44100 / 20);
    int blocks = 0;
    for (auto _ : state) {
        mixer.Mix(out.data(), 44100 / 20);
        benchmark::DoNotOptimize(out.data());
        if (++blocks == 4) {
            state.PauseTiming();
            restart();
            blocks = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(Sound_MixSixVoices50ms)->Name("Sound/MixSixVoices50ms")->Unit(benchmark::kMicrosecond);

}
