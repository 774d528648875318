#pragma once
// The desktop output over Qt Multimedia (AudioSink.cpp).
#include <memory>

#include "platform/Audio.h"

namespace zrv::platform {
// None when the sink cannot start.
std::unique_ptr<TAudioOutput> OpenSinkOutput();
}

namespace zrv::platform {
// The recording output tests set, or none.
TRecordingAudioOutput* RecordingAudio();
}
