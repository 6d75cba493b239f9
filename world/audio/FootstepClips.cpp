/*
 * Synthesises two footstep sounds on first use and hands out the same pair afterwards. Both come
 * from Thump with fixed seeds, so a rebuild repeats the same samples.
 */
#include "world/audio/FootstepClips.h"

#include <cmath>

#include "platform/scene/Random.h"
#include "platform/scene/Statics.h"

namespace jv {
namespace {

constexpr float kRate = 44100.0f;
constexpr float kTwoPi = 6.2831853f;

EngineStatic<std::vector<Ref<AudioClip>>> s_clips;

// A heel strike: a falling low sine under a fast decay, plus low-passed noise for the sole on paving.
AudioClip* Thump(const char* name, uint32_t seed, float freq, float length, float grit) {
    const int n = static_cast<int>(length * kRate);
    std::vector<float> data(static_cast<size_t>(n));
    SeededRandom rng(seed);
    float lowpass = 0.0f;
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        // A 4 ms ramp from zero keeps the clip from starting with a click.
        const float attack = t < 0.004f ? t / 0.004f : 1.0f;
        const float body = std::exp(-t * 38.0f);
        // Starts at 1.8 times freq and settles on it: for 82 Hz, from about 148 Hz down.
        const float f = freq * (1.0f + 0.8f * std::exp(-t * 60.0f));
        phase += kTwoPi * f / kRate;
        const float noise = rng.Value() * 2.0f - 1.0f;
        lowpass += 0.35f * (noise - lowpass);
        const float scuff = lowpass * std::exp(-t * 55.0f) * grit;
        data[static_cast<size_t>(i)] = 0.7f * attack * (std::sin(phase) * body * 0.8f + scuff);
    }
    return AudioClip::Create(name, std::move(data));
}

} // namespace

// The reference is to the shared list itself, so a later rebuild changes what an earlier caller
// holds.
const std::vector<Ref<AudioClip>>& FootstepClips() {
    std::vector<Ref<AudioClip>>& clips = s_clips.get();
    bool live = clips.size() == 2;
    for (const Ref<AudioClip>& c : clips) live = live && c;
    // One missing clip rebuilds both, which keeps their order and the count of two.
    if (!live) {
        clips.clear();
        clips.emplace_back(Thump("Footstep_A", 7101u, 82.0f, 0.14f, 0.9f));
        clips.emplace_back(Thump("Footstep_B", 7213u, 74.0f, 0.16f, 1.1f));
    }
    return clips;
}

} // namespace jv
