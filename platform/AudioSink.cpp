// The desktop output: one QAudioSink on a thread of its own, pulling the
// program's mixer; and the desktop theme's message sounds through
// libcanberra.
#include <canberra.h>

#include <QApplication>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/AudioInternal.h"

namespace zrv::platform {

namespace {

// Two channels of two bytes each, so 4.
constexpr int BytesPerFrame = TAudioMixer::OutChannels * 2;

// What the sink reads: the mix, endlessly.
class TMixDevice : public QIODevice {
public:
    // The sink can read only from an open device, so it is opened here.
    explicit TMixDevice(TAudioMixer& mixer) : FMixer(mixer) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // A fixed large amount, so the sink does not take a moment without voices for the end of the
    // stream; Mix delivers silence then.
    qint64 bytesAvailable() const override { return qint64(1) << 30; }

protected:
    qint64 readData(char* data, qint64 maxlen) override
    {
        // Rounds down to whole frames: a request of 1023 bytes gets 255 frames, 1020 bytes. The
        // cap keeps the count well within an int.
        const int frames = int(std::min<qint64>(maxlen / BytesPerFrame, 1 << 20));
        FMixer.Mix(reinterpret_cast<int16_t*>(data), frames);
        return qint64(frames) * BytesPerFrame;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    TAudioMixer& FMixer;
};

// Runs the sink, its device and the idle timer on one thread with its own event loop. Other
// threads reach them only by calls queued to FContext, so FQuietTicks and FSuspended need no lock.
class TSinkOutput : public TAudioOutput {
public:
    ~TSinkOutput() override
    {
        // Null when Start found no device; then there is nothing to take down.
        if (FThread) {
            QMetaObject::invokeMethod(FContext, [this] {
                // Set before stop(), so that the state change it causes is not counted as a
                // failure.
                FStopping = true;
                delete FIdleTimer;
                if (FSink)
                    FSink->stop();
                // The sink goes before the device it reads from. The call blocks until this is
                // done, so the mixer in the base class outlives its last reader.
                delete FSink;
                delete FDevice;
            }, Qt::BlockingQueuedConnection);
            // FContext is deleted only after its thread has ended, when no queued call can still
            // be running on it.
            FThread->quit();
            FThread->wait();
            delete FContext;
            delete FThread;
        }
    }

    // On false the object may be half built; the destructor copes with that, so the caller just
    // drops it.
    bool Start()
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        FThread = new QThread;
        FThread->setObjectName("audio");
        FContext = new QObject;
        FContext->moveToThread(FThread);
        FThread->start();
        bool ok = false;
        // Blocks until the lambda has run, which is what makes it sound to hand it a reference to
        // the local ok.
        QMetaObject::invokeMethod(FContext, [this, device, &ok] {
            QAudioFormat format;
            format.setSampleRate(TAudioMixer::OutRate);
            format.setChannelCount(TAudioMixer::OutChannels);
            format.setSampleFormat(QAudioFormat::Int16);
            FDevice = new TMixDevice(FMixer);
            FSink = new QAudioSink(device, format);
            // About 100 ms ahead: short enough for key sounds to follow the keys.
            FSink->setBufferSize(TAudioMixer::OutRate / 10 * BytesPerFrame);
            // Catches a stream that breaks later on. It runs on the audio thread, and Failed and
            // Drain read the flag from other threads, hence the atomic.
            QObject::connect(FSink, &QAudioSink::stateChanged, FContext, [this](QAudio::State state) {
                if (state == QAudio::StoppedState && FSink->error() != QAudio::NoError && !FStopping)
                    FFailed = true;
            });
            FSink->start(FDevice);
            ok = FSink->error() == QAudio::NoError && FSink->state() != QAudio::StoppedState;
            // The stream rests after a few quiet seconds and wakes for the next voice.
            FIdleTimer = new QTimer;
            FIdleTimer->setInterval(1000);
            QObject::connect(FIdleTimer, &QTimer::timeout, FContext, [this] {
                // A playing voice restarts the count; five quiet ticks in a row, about five
                // seconds, suspend the sink.
                if (FMixer.VoiceCount() > 0 || FSuspended) {
                    FQuietTicks = 0;
                    return;
                }
                if (++FQuietTicks >= 5) {
                    FSink->suspend();
                    FSuspended = true;
                }
            });
            FIdleTimer->start();
        }, Qt::BlockingQueuedConnection);
        return ok;
    }

    bool Add(TAudioVoice* voice) override
    {
        if (!TAudioOutput::Add(voice))
            return false;
        // The voice is in the mixer before this wake-up is queued. If the timer saw no voices just
        // before and suspends the sink, the wake-up runs after it and resumes the stream.
        QMetaObject::invokeMethod(FContext, [this] {
            FQuietTicks = 0;
            if (FSuspended) {
                FSuspended = false;
                FSink->resume();
            }
        }, Qt::QueuedConnection);
        return true;
    }

    void Drain(int ms) override
    {
        using namespace std::chrono;
        const auto end = steady_clock::now() + milliseconds(ms);
        // Polls, as the mixer sends no signal when a voice ends. A failed sink pulls nothing more,
        // so waiting on would only use up the time.
        while (FMixer.VoiceCount() > 0 && steady_clock::now() < end && !FFailed)
            std::this_thread::sleep_for(milliseconds(5));
        // What the sink holds is still to be heard.
        if (!FFailed)
            std::this_thread::sleep_until(std::min(end, steady_clock::now() + milliseconds(150)));
    }

    bool Failed() const override { return FFailed; }

private:
    QThread* FThread = nullptr;
    QObject* FContext = nullptr;
    TMixDevice* FDevice = nullptr;
    QAudioSink* FSink = nullptr;
    QTimer* FIdleTimer = nullptr;
    int FQuietTicks = 0;
    bool FSuspended = false;
    bool FStopping = false;
    std::atomic<bool> FFailed{false};
};

// Null for a type without a theme sound; PlayDesktopSound then falls back to the beep.
const char* ThemeSoundName(int type)
{
    switch (type) {
    case 16: return "dialog-error";
    case 32: return "dialog-question";
    case 48: return "dialog-warning";
    case 64: return "dialog-information";
    }
    return nullptr;
}

// Made on first use and kept; a failed creation is remembered as null too and not tried again.
ca_context* Canberra()
{
    static ca_context* context = [] {
        ca_context* c = nullptr;
        if (ca_context_create(&c) != CA_SUCCESS)
            return static_cast<ca_context*>(nullptr);
        ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "Scrivora", CA_PROP_APPLICATION_ID, "zrv", nullptr);
        return c;
    }();
    return context;
}

} // namespace

std::unique_ptr<TAudioOutput> OpenSinkOutput()
{
    auto out = std::make_unique<TSinkOutput>();
    if (!out->Start())
        return nullptr;
    return out;
}

void PlayDesktopSound(int type)
{
    // With a recording output set, the request is only noted and nothing sounds.
    if (TRecordingAudioOutput* r = RecordingAudio()) {
        r->Beeps.push_back(type);
        return;
    }
    const char* name = ThemeSoundName(type);
    if (name && SoundServerAnswers())
        if (ca_context* c = Canberra())
            if (ca_context_play(c, 0, CA_PROP_EVENT_ID, name, CA_PROP_EVENT_DESCRIPTION, "Message", nullptr) ==
                CA_SUCCESS)
                return;
    // Reached when the type has no name, no server answers, or libcanberra refuses the sound.
    // Without an application object there is no beep either.
    if (qApp)
        QApplication::beep();
}

bool DesktopHasSound(int type)
{
    // Answers from the names alone, so the result does not depend on which sound files are
    // installed.
    if (RecordingAudio())
        return ThemeSoundName(type) != nullptr;
    const char* name = ThemeSoundName(type);
    if (!name)
        return false;
    // The freedesktop theme, where the desktop's own theme falls back to.
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        for (const char* ext : {".oga", ".ogg", ".wav"})
            if (QFile::exists(dir + "/sounds/freedesktop/stereo/" + name + ext))
                return true;
    return false;
}

} // namespace zrv::platform
