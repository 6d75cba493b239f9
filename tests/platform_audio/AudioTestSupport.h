/*
 * Gives audio tests an engine that renders into memory, and the tools to make and measure sound.
 * Sine() produces samples, Tone() wraps them in a clip, MakeSource() puts the clip on a looping
 * source, and Listen() steps the engine and collects the output for the level and frequency
 * functions. The fixture's `loopback` pointer ties these together and must name the backend that
 * is currently installed.
 */
#pragma once
// A fresh engine whose audio renders through the loopback device, and the measurements the tests read.
#include <cmath>
#include <span>
#include <vector>

#include "drivers/audio/OpenALAudio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "support/EngineFixture.h"

namespace jv::test {

// The wave starts at phase zero, so a length that holds whole cycles loops without a jump: 440 Hz
// for one second ends exactly after cycle 440.
inline std::vector<float> Sine(float freq, float seconds, float amplitude, int rate = 44100) {
    std::vector<float> s(static_cast<size_t>(seconds * static_cast<float>(rate)));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * std::sin(2.0f * 3.14159265f * freq * static_cast<float>(i) / static_cast<float>(rate));
    return s;
}

// Peak amplitude of a steady sine, from its RMS.
inline float SineLevel(std::span<const float> s) {
    // A sine of peak A has a mean square of A * A / 2. Amplitude 0.5 gives 0.125, and sqrt(2 *
    // 0.125) is 0.5 again. Anything else in the signal adds to the result.
    double sum = 0.0;
    for (float v : s) sum += double(v) * v;
    return s.empty() ? 0.0f : static_cast<float>(std::sqrt(2.0 * sum / double(s.size())));
}

// Frequency from the rising zero crossings.
inline float ZeroCrossingHz(std::span<const float> s, int rate) {
    int first = -1, last = -1, count = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
            ++count;
        }
    // N crossings enclose N - 1 periods. Crossings at samples 100, 200 and 300 give 2 * 44100 /
    // 200 = 441 Hz; with fewer than two there is no period to measure and the result is 0.
    return count > 1 ? static_cast<float>(count - 1) * static_cast<float>(rate) / static_cast<float>(last - first) : 0.0f;
}

// Amplitude of one frequency in the signal (Goertzel filter).
inline float ToneLevel(std::span<const float> s, float freq, int rate) {
    double w = 2.0 * 3.141592653589793 * freq / rate, c = 2.0 * std::cos(w), p1 = 0.0, p2 = 0.0;
    for (float v : s) {
        double p0 = v + c * p1 - p2;
        p2 = p1;
        p1 = p0;
    }
    // For a tone of amplitude A over N samples the root of this power is about A * N / 2, hence
    // the factor 2 / N below. Rounding can push a power near zero slightly negative, which the
    // max() keeps out of the square root.
    double power = p1 * p1 + p2 * p2 - c * p1 * p2;
    return s.empty() ? 0.0f : static_cast<float>(2.0 * std::sqrt(std::max(power, 0.0)) / double(s.size()));
}

class AudioTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        UseLoopback(1);
        engine->SetFixedStepsEnabledForTests(false);
    }
    void UseLoopback(int channels) {
        auto b = CreateOpenALLoopbackBackend({44100, channels, true});
        ASSERT_NE(b, nullptr);
        // The raw pointer is taken before the move, as AudioSystem owns the backend afterwards.
        // Installing another backend makes the old pointer stale.
        loopback = b.get();
        AudioSystem::Get().SetBackend(std::move(b));
    }
    // Steps the engine by `seconds` in 50 Hz frames (882 samples each) and returns what was rendered,
    // one channel, skipping the first `settle` seconds.
    std::vector<float> Listen(float seconds, int channel = 0, float settle = 0.05f) {
        loopback->ClearRendered();
        int frames = static_cast<int>(std::lround(seconds * 50.0f));
        for (int i = 0; i < frames; ++i) engine->Step(0.02f);
        const auto& all = loopback->rendered();
        int ch = loopback->channels();
        std::vector<float> out;
        // Samples are interleaved, so the start is a frame index times the channel count plus the
        // channel: 2205 * 2 + 1 = 4411 for the right channel of stereo. A settle time longer than
        // the stretch rendered yields an empty vector.
        for (size_t i = static_cast<size_t>(settle * 44100.0f) * ch + channel; i < all.size(); i += ch)
            out.push_back(all[i]);
        return out;
    }
    AudioSource* MakeSource(AudioClip* clip, Vector3 pos = Vector3::zero(), float blend = 0.0f) {
        GameObject* go = GameObject::Create("Source");
        go->transform()->SetPosition(pos);
        auto* s = go->AddComponent<AudioSource>();
        s->SetClip(clip);
        s->SetLoop(true);
        s->SetSpatialBlend(blend);
        return s;
    }
    AudioClip* Tone(float freq, float seconds = 1.0f, float amplitude = 0.5f) {
        return AudioClip::Create("Tone", Sine(freq, seconds, amplitude));
    }

    LoopbackAudioBackend* loopback = nullptr;
};

} // namespace jv::test
