#include "city/StreetAudioClips.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/scene/Random.h"
#include "platform/scene/Statics.h"

namespace jv {

namespace {

constexpr int kRate = 44100;
constexpr float kTwoPi = 2.0f * Mathf::PI;

EngineStatic<std::vector<Ref<AudioClip>>> g_babble, g_horns, g_beds;
EngineStatic<std::vector<AudioClip*>> g_babbleView, g_hornView;

// A two-pole resonant band-pass (state-variable form): the formant a vowel puts on the voice.
struct BandPass {
    float low = 0.0f, band = 0.0f;
    float Step(float x, float hz, float q) {
        const float f = 2.0f * std::sin(Mathf::PI * std::min(hz, 8000.0f) / static_cast<float>(kRate));
        const float high = x - low - band / q;
        band += f * high;
        low += f * band;
        return band;
    }
};

// Adds `len` samples of `fn(k)` at `start`, wrapping round the loop, so that an event across the end goes on
// at the start and the loop has no seam.
template <class F> void AddWrapped(std::vector<float>& out, long start, int len, F&& fn) {
    const long n = static_cast<long>(out.size());
    for (int k = 0; k < len; ++k) out[static_cast<size_t>(((start + k) % n + n) % n)] += fn(k);
}

// One talker: syllables of 0.09-0.28 s in phrases of 3-9, with pauses between phrases. Each syllable is a
// buzz at the talker's pitch plus breath, shaped by two formants that glide between vowel positions, under a
// raised-cosine swell: it sounds like speech at a distance without any word in it.
void AddTalker(std::vector<float>& out, SeededRandom& rng, float pitchHz, float gain) {
    static const float kVowels[][2] = {{730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {440, 1020}, {660, 1700}};
    const long n = static_cast<long>(out.size());
    long at = static_cast<long>(rng.Value() * static_cast<float>(n));
    long covered = 0;
    while (covered < n) {
        const int syllables = 3 + rng.Next(7);
        for (int s = 0; s < syllables && covered < n; ++s) {
            const int len = static_cast<int>(kRate * (0.09f + 0.19f * rng.Value()));
            const float* v0 = kVowels[rng.Next(6)];
            const float* v1 = kVowels[rng.Next(6)];
            const float f0 = pitchHz * (0.9f + 0.2f * rng.Value());
            const float loud = gain * (0.55f + 0.45f * rng.Value());
            const float breath = 0.25f + 0.25f * rng.Value();
            BandPass a, b;
            float phase = rng.Value();
            AddWrapped(out, at, len, [&](int k) {
                const float u = static_cast<float>(k) / static_cast<float>(len);
                const float env = 0.5f - 0.5f * std::cos(kTwoPi * u);
                phase += f0 * (1.0f + 0.06f * (0.5f - u)) / static_cast<float>(kRate);
                phase -= std::floor(phase);
                const float buzz = 2.0f * phase - 1.0f; // sawtooth: the voice's harmonics
                const float noise = rng.Value() * 2.0f - 1.0f;
                const float src = buzz * (1.0f - breath) + noise * breath;
                const float fa = v0[0] + (v1[0] - v0[0]) * u;
                const float fb = v0[1] + (v1[1] - v0[1]) * u;
                return loud * env * (a.Step(src, fa, 4.0f) + 0.5f * b.Step(src, fb, 5.0f));
            });
            const int gap = static_cast<int>(kRate * (0.02f + 0.06f * rng.Value()));
            at += len + gap;
            covered += len + gap;
        }
        const int pause = static_cast<int>(kRate * (0.25f + 0.7f * rng.Value()));
        at += pause;
        covered += pause;
    }
}

AudioClip* MakeBabble(const char* name, uint32_t seed, int talkers) {
    std::vector<float> s(static_cast<size_t>(kRate * 8), 0.0f);
    SeededRandom rng(seed);
    static const float kPitch[] = {118.0f, 205.0f, 142.0f, 228.0f};
    for (int t = 0; t < talkers; ++t) AddTalker(s, rng, kPitch[t % 4] * (0.94f + 0.12f * rng.Value()), 1.0f);
    // A gentle low-pass over the sum (wrapped: the filter runs the loop twice and keeps the second lap).
    float lp = 0.0f;
    for (int lap = 0; lap < 2; ++lap)
        for (float& x : s) {
            lp += 0.45f * (x - lp);
            if (lap == 1) x = lp;
        }
    street_audio::Normalise(s, 0.45f + 0.05f * static_cast<float>(talkers));
    return AudioClip::Create(name, std::move(s), 1, kRate);
}

// A car horn: two detuned square-ish tones (the two horns of a car), a fast attack and a short release.
AudioClip* MakeHorn(const char* name, uint32_t seed, float lowHz, float highHz, float seconds) {
    const int len = static_cast<int>(seconds * kRate);
    std::vector<float> s(static_cast<size_t>(len));
    SeededRandom rng(seed);
    float pa = 0.0f, pb = 0.0f, lp = 0.0f;
    const float wobble = 2.0f + 3.0f * rng.Value();
    for (int i = 0; i < len; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kRate);
        const float attack = std::min(1.0f, t / 0.012f);
        const float release = std::min(1.0f, (seconds - t) / 0.04f);
        const float drift = 1.0f + 0.004f * std::sin(kTwoPi * wobble * t);
        pa += lowHz * drift / static_cast<float>(kRate);
        pb += highHz * drift / static_cast<float>(kRate);
        pa -= std::floor(pa);
        pb -= std::floor(pb);
        const float a = std::tanh(3.0f * std::sin(kTwoPi * pa));
        const float b = std::tanh(3.0f * std::sin(kTwoPi * pb));
        lp += 0.3f * ((a + b) * 0.5f - lp); // the horn's throat takes the edge off
        s[static_cast<size_t>(i)] = lp * attack * release;
    }
    street_audio::Normalise(s, 0.8f);
    return AudioClip::Create(name, std::move(s), 1, kRate);
}

// Distant traffic: brown-ish noise low-passed to a rumble, with cars passing now and then (a swell of
// brighter noise that rises and falls over 3-7 s).
AudioClip* MakeTraffic() {
    constexpr int kLen = kRate * 24;
    constexpr int kFade = kRate;
    std::vector<float> s(static_cast<size_t>(kLen + kFade), 0.0f);
    SeededRandom rng(0x7AFF1Cu);
    float brown = 0.0f, lp = 0.0f, lp2 = 0.0f;
    for (float& x : s) {
        brown = 0.985f * brown + 0.05f * (rng.Value() * 2.0f - 1.0f);
        lp += 0.02f * (brown - lp);
        lp2 += 0.02f * (lp - lp2);
        x = 2.2f * lp2;
    }
    street_audio::FoldLoop(s, kFade);
    for (int car = 0; car < 7; ++car) {
        const long start = static_cast<long>(rng.Value() * kLen);
        const int len = static_cast<int>(kRate * (3.0f + 4.0f * rng.Value()));
        const float gain = 0.35f + 0.35f * rng.Value();
        const float bright = 0.05f + 0.06f * rng.Value();
        float a = 0.0f, b = 0.0f;
        AddWrapped(s, start, len, [&](int k) {
            const float u = static_cast<float>(k) / static_cast<float>(len);
            const float env = std::pow(std::sin(Mathf::PI * u), 3.0f);
            a += bright * (rng.Value() * 2.0f - 1.0f - a);
            b += bright * (a - b);
            return gain * env * (a - 0.6f * b) * 3.0f;
        });
    }
    street_audio::Normalise(s, 0.7f);
    return AudioClip::Create("traffic_bed", std::move(s), 1, kRate);
}

// Sparrows at a distance: short clusters of quick falling and rising whistles, with long quiet between.
AudioClip* MakeBirds() {
    std::vector<float> s(static_cast<size_t>(kRate * 16), 0.0f);
    SeededRandom rng(0xB1D5u);
    for (int cluster = 0; cluster < 9; ++cluster) {
        long at = static_cast<long>(rng.Value() * static_cast<float>(s.size()));
        const int chirps = 2 + rng.Next(5);
        const float base = 2600.0f + 2200.0f * rng.Value();
        const float gain = 0.3f + 0.5f * rng.Value();
        for (int c = 0; c < chirps; ++c) {
            const int len = static_cast<int>(kRate * (0.04f + 0.07f * rng.Value()));
            const float sweep = (rng.Value() < 0.5f ? -1.0f : 1.0f) * (0.2f + 0.3f * rng.Value());
            float phase = 0.0f;
            AddWrapped(s, at, len, [&](int k) {
                const float u = static_cast<float>(k) / static_cast<float>(len);
                phase += base * (1.0f + sweep * u) / static_cast<float>(kRate);
                phase -= std::floor(phase);
                return gain * std::sin(Mathf::PI * u) * std::sin(kTwoPi * phase);
            });
            at += len + static_cast<long>(kRate * (0.03f + 0.09f * rng.Value()));
        }
    }
    street_audio::Normalise(s, 0.6f);
    return AudioClip::Create("birds_bed", std::move(s), 1, kRate);
}

template <class Make>
const std::vector<AudioClip*>& Cached(EngineStatic<std::vector<Ref<AudioClip>>>& store,
                                      EngineStatic<std::vector<AudioClip*>>& view, size_t count, Make&& make) {
    bool ok = store.get().size() == count;
    for (const auto& c : store.get()) ok = ok && c;
    if (!ok) {
        store.get().clear();
        view.get().clear();
        make(store.get());
        for (const auto& c : store.get()) view.get().push_back(c.get());
    }
    return view.get();
}

} // namespace

namespace street_audio {

void FoldLoop(std::vector<float>& s, int fade) {
    const int len = static_cast<int>(s.size()) - fade;
    if (fade <= 0 || len < fade) return;
    for (int i = 0; i < fade; ++i) {
        // Equal power: the two halves are unrelated noise.
        const float u = (static_cast<float>(i) + 0.5f) / static_cast<float>(fade);
        const float in = std::sin(0.5f * Mathf::PI * u), out = std::cos(0.5f * Mathf::PI * u);
        s[static_cast<size_t>(i)] = s[static_cast<size_t>(i)] * in + s[static_cast<size_t>(len + i)] * out;
    }
    s.resize(static_cast<size_t>(len));
}

void Normalise(std::span<float> s, float peak) {
    float top = 0.0f;
    for (float x : s) top = std::max(top, std::fabs(x));
    if (top <= 1e-9f) return;
    const float k = peak / top;
    for (float& x : s) x *= k;
}

} // namespace street_audio

const std::vector<AudioClip*>& BabbleClips() {
    return Cached(g_babble, g_babbleView, 4, [](std::vector<Ref<AudioClip>>& out) {
        out.emplace_back(MakeBabble("babble_small_1", 0xBAB1u, 2));
        out.emplace_back(MakeBabble("babble_small_2", 0xBAB2u, 2));
        out.emplace_back(MakeBabble("babble_moderate_1", 0xBAB3u, 3));
        out.emplace_back(MakeBabble("babble_strong_1", 0xBAB4u, 4));
    });
}

const std::vector<AudioClip*>& HornClips() {
    return Cached(g_horns, g_hornView, 3, [](std::vector<Ref<AudioClip>>& out) {
        out.emplace_back(MakeHorn("horn_tap_1", 0x40A1u, 392.0f, 494.0f, 0.22f));
        out.emplace_back(MakeHorn("horn_tap_2", 0x40A2u, 349.0f, 440.0f, 0.3f));
        out.emplace_back(MakeHorn("horn_long_1", 0x40A3u, 370.0f, 466.0f, 1.1f));
    });
}

namespace {
AudioClip* Bed(size_t index) {
    std::vector<Ref<AudioClip>>& beds = g_beds.get();
    if (beds.size() != 2 || !beds[0] || !beds[1]) {
        beds.clear();
        beds.emplace_back(MakeTraffic());
        beds.emplace_back(MakeBirds());
    }
    return beds[index].get();
}
} // namespace

AudioClip* TrafficBedClip() { return Bed(0); }
AudioClip* BirdsBedClip() { return Bed(1); }

} // namespace jv
