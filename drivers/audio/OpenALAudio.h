#pragma once
// Sound through OpenAL Soft: the system's output device for the desktop game, and a loopback device that
// renders into memory, in step with the engine clock, for tests and the headless host (no sound card needed).
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace jv {

// Plays to the named output device, or the system's default one; null when no device opens.
std::unique_ptr<AudioBackend> CreateOpenALDeviceBackend(const std::string& deviceName = "");

struct LoopbackAudioOptions {
    int frequency = 44100;
    int channels = 2; // 1 (every voice at its plain gain) or 2 (panned)
    bool capture = true; // keep the rendered samples for reading back
};

class LoopbackAudioBackend : public AudioBackend {
public:
    // Interleaved float samples rendered since the last ClearRendered (while capture is on).
    virtual const std::vector<float>& rendered() const = 0;
    virtual void ClearRendered() = 0;
    virtual void SetCapture(bool on) = 0;
    virtual int channels() const = 0;
    virtual int frequency() const = 0;
    // Renders `frames` frames at once, outside the engine's frame (samples count as rendered).
    virtual void Render(int64_t frames) = 0;
};

// Null when OpenAL offers no loopback device.
std::unique_ptr<LoopbackAudioBackend> CreateOpenALLoopbackBackend(const LoopbackAudioOptions& options = {});

} // namespace jv
