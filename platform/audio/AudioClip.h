#pragma once
// Sound clips: made from float PCM in code, decoded from MP3, OGG or WAV files, or streamed from them.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/scene/Object.h"

namespace jv {

class PcmStream;

class AudioClip final : public Object {
public:
    // Use Create / the loaders; public for the engine's asset factory.
    AudioClip(std::string name, std::vector<float> interleaved, int channels, int frequency);
    AudioClip(std::string name, std::string streamPath, int64_t frames, int channels, int frequency);
    ~AudioClip() override;

    // A clip of interleaved float samples (frames x channels), held in memory.
    static AudioClip* Create(std::string name, std::span<const float> samples, int channels = 1,
                             int frequency = 44100);
    static AudioClip* Create(std::string name, std::vector<float>&& samples, int channels = 1,
                             int frequency = 44100);

    // Length in seconds.
    float length() const { return frequency_ > 0 ? static_cast<float>(frames_) / static_cast<float>(frequency_) : 0.0f; }
    // Sample frames per channel.
    int samples() const { return static_cast<int>(frames_); }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Played from its file rather than from memory.
    bool streamed() const { return !streamPath_.empty(); }
    const std::string& streamPath() const { return streamPath_; }
    // The samples of an in-memory clip (empty for a streamed one).
    std::span<const float> data() const { return pcm_; }
    // Copies samples starting at frame offsetSamples into out; false for streamed clips or a bad offset.
    bool GetData(std::span<float> out, int offsetSamples) const;

    // A fresh reader for a streamed clip (null when the file cannot be opened any more).
    std::unique_ptr<PcmStream> OpenStream() const;

    // The device buffer of an in-memory clip, uploaded on first play by the audio system.
    uint32_t deviceBuffer = 0;
    uint64_t deviceBufferOwner = 0;

protected:
    void OnMarkedDestroyed() override;

private:
    std::vector<float> pcm_;
    std::string streamPath_;
    int64_t frames_ = 0;
    int channels_ = 1;
    int frequency_ = 44100;
};

} // namespace jv
