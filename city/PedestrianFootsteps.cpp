/*
 * Synthesises six short footstep clips in code and hands out the same list on each call. A clip is
 * a decaying sine with falling pitch plus a delayed burst of filtered noise, with its proportions
 * drawn from a generator seeded by the clip's index. The list is rebuilt as a whole if one of the
 * clips is gone.
 */
#include "city/PedestrianFootsteps.h"

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/scene/Random.h"
#include "platform/scene/Statics.h"
#include "platform/text/Format.h"

namespace jv {

namespace {

// The references here notice when a clip dies; g_view holds plain pointers in the same order for
// callers. The two are cleared and filled together.
EngineStatic<std::vector<Ref<AudioClip>>> g_clips;
EngineStatic<std::vector<AudioClip*>> g_view;

AudioClip* MakeStep(int index) {
    constexpr int kRate = 44100;
    // The fixed seed makes each index sound the same on every run. The order of the uniform()
    // calls is part of the result: one more draw in between would change all that follow.
    SeededRandom rng(0x5EED0 + static_cast<uint32_t>(index) * 7919u);
    auto uniform = [&] { return static_cast<float>(rng.NextDouble()); };
    const float seconds = 0.06f + 0.06f * uniform();       // 60-120 ms
    const float thumpHz = 70.0f + 40.0f * uniform();       // heel on stone
    const float scuffCut = 0.25f + 0.2f * uniform();       // one-pole low-pass factor of the grit
    const float scuffDelay = 0.008f + 0.01f * uniform();   // the sole rolls after the heel
    const float gain = 0.55f + 0.2f * uniform();
    const int n = static_cast<int>(seconds * kRate);
    std::vector<float> s(static_cast<size_t>(n));
    float lp = 0.0f, hp = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        // The pitch falls to 40% of its start by the end, since the phase contains t -
        // 0.3t²/seconds: 100 Hz ends at 40 Hz. The last factor ramps up over 1.25 ms so the thump
        // does not begin with a click.
        const float thump = std::sin(2.0f * Mathf::PI * thumpHz * t * (1.0f - 0.3f * t / seconds)) *
                            std::exp(-t * 55.0f) * std::fmin(1.0f, t * 800.0f);
        const float noise = uniform() * 2.0f - 1.0f;
        lp += scuffCut * (noise - lp);
        const float grit = lp - hp; // band-pass: the low-passed noise minus its slower trend
        hp += 0.02f * (lp - hp);
        // Until the delay has passed the scuff is silent; it then rises within 2.5 ms and decays
        // more slowly than the thump.
        const float ts = t - scuffDelay;
        const float scuffEnv = ts > 0.0f ? std::exp(-ts * 40.0f) * std::fmin(1.0f, ts * 400.0f) : 0.0f;
        // A short fade at the very end so the clip stops without a click.
        const float tail = std::fmin(1.0f, static_cast<float>(n - i) / (0.004f * kRate));
        s[static_cast<size_t>(i)] = gain * tail * (0.8f * thump + 0.45f * grit * scuffEnv);
    }
    return AudioClip::Create(Format("PedStep_{0}", index), std::move(s), 1, kRate);
}

} // namespace

// A rebuild replaces the pointers inside the returned vector, so callers should read from it again
// rather than keep single pointers.
const std::vector<AudioClip*>& PedestrianFootstepClips() {
    bool ok = g_clips.get().size() == 6;
    for (const auto& c : g_clips.get()) ok = ok && c;
    if (!ok) {
        g_clips.get().clear();
        g_view.get().clear();
        for (int i = 0; i < 6; ++i) {
            AudioClip* c = MakeStep(i);
            g_clips.get().emplace_back(c);
            g_view.get().push_back(c);
        }
    }
    return g_view.get();
}

} // namespace jv
