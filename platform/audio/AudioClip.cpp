/*
 * Holds a sound either as interleaved floats in memory or as a path to stream from, and a
 * non-empty path is what marks the second kind. Both Create overloads make in-memory clips, which
 * GetData reads; OpenStream serves only streamed ones. Destruction tells the audio system, if
 * there is one, to release the clip.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>

#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioSystem.h"

namespace jv {

AudioClip::AudioClip(std::string name, std::vector<float> interleaved, int channels, int frequency)
    : pcm_(std::move(interleaved)), channels_(std::max(channels, 1)), frequency_(std::max(frequency, 1)) {
    SetName(std::move(name));
    // Uses the clamped channel count, so it cannot divide by zero: 7 stereo floats give 3 frames
    // and 6 kept samples.
    frames_ = static_cast<int64_t>(pcm_.size()) / channels_;
    pcm_.resize(static_cast<size_t>(frames_ * channels_)); // drop a trailing partial frame
}

AudioClip::AudioClip(std::string name, std::string streamPath, int64_t frames, int channels, int frequency)
    : streamPath_(std::move(streamPath)), frames_(frames), channels_(std::max(channels, 1)),
      frequency_(std::max(frequency, 1)) {
    SetName(std::move(name));
}

AudioClip::~AudioClip() = default;

AudioClip* AudioClip::Create(std::string name, std::span<const float> samples, int channels, int frequency) {
    return Create(std::move(name), std::vector<float>(samples.begin(), samples.end()), channels, frequency);
}

AudioClip* AudioClip::Create(std::string name, std::vector<float>&& samples, int channels, int frequency) {
    return Engine::Current().CreateAsset<AudioClip>(std::move(name), std::move(samples), channels, frequency);
}

bool AudioClip::GetData(std::span<float> out, int offsetSamples) const {
    if (streamed() || offsetSamples < 0 || offsetSamples > frames_) return false;
    size_t from = static_cast<size_t>(offsetSamples) * static_cast<size_t>(channels_);
    // An offset equal to the length is valid and gives only silence. With 100 stereo frames,
    // offset 90 and room for 50 floats, 20 are copied and 30 zeroed.
    size_t n = std::min(out.size(), pcm_.size() - from);
    std::copy_n(pcm_.begin() + static_cast<std::ptrdiff_t>(from), n, out.begin());
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), 0.0f);
    return true;
}

std::unique_ptr<PcmStream> AudioClip::OpenStream() const {
    if (!streamed()) return nullptr;
    return audiofile::OpenStream(streamPath_);
}

void AudioClip::OnMarkedDestroyed() {
    if (auto* sys = AudioSystem::Find()) sys->ReleaseClip(*this);
}

} // namespace jv
