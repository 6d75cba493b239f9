// Synthesises the game's workout tracks (drums, bass, a pad and an arpeggio, each track from its own fixed
// seed) and writes them as Ogg Vorbis files into the folder given on the command line.
//   workout_tracks <folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/AudioFile.h"
#include "platform/scene/Random.h"
#include "wrist/WorkoutTrackSet.h"

namespace {

using jv::SeededRandom;
using jv::WorkoutTrackSet;

constexpr float kRate = static_cast<float>(WorkoutTrackSet::kFrequency);
constexpr float kTwoPi = 6.28318530718f;

// Equal temperament around note 69 at 440 Hz: 12 semitones double the pitch, so 81 gives 880 Hz
// and 57 gives 220 Hz. Fractions of a semitone work too.
float NoteHz(float midi) { return 440.0f * std::exp2((midi - 69.0f) / 12.0f); }

struct Mix {
    std::vector<float> left, right;
    explicit Mix(size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}
    // Frames past the end are dropped, so a voice started near the end may ring out without its
    // caller checking. One test covers both channels because the constructor gives them the same
    // length.
    void Add(size_t i, float l, float r) {
        if (i < left.size()) {
            left[i] += l;
            right[i] += r;
        }
    }
};

// The pitch falls from 140 Hz towards 45 Hz within a few hundredths of a second. Phase is summed
// sample by sample because the frequency changes: sin(2*pi*hz*t) with a moving hz would bend the
// pitch wrongly.
void Kick(Mix& m, size_t at, float gain) {
    float phase = 0.0f;
    const int n = static_cast<int>(0.32f * kRate);
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float hz = 45.0f + 95.0f * std::exp(-t / 0.035f);
        phase += kTwoPi * hz / kRate;
        const float v = std::sin(phase) * std::exp(-t / 0.11f) * gain;
        m.Add(at + static_cast<size_t>(i), v, v);
    }
}

// Noise with half of its low-passed part taken away, over a short 185 Hz tone that dies sooner
// than the noise. It draws one random value a sample from the caller's generator, so a change of
// length also alters the noise of every later hit.
void Snare(Mix& m, size_t at, float gain, SeededRandom& rng) {
    const int n = static_cast<int>(0.22f * kRate);
    float lp = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float noise = rng.Value() * 2.0f - 1.0f;
        lp += 0.45f * (noise - lp);
        const float body = std::sin(kTwoPi * 185.0f * t) * std::exp(-t / 0.04f);
        const float v = (0.7f * (noise - 0.5f * lp) * std::exp(-t / 0.07f) + 0.5f * body) * gain;
        m.Add(at + static_cast<size_t>(i), v, v);
    }
}

// Runs for six decay times, where the envelope is down to about 0.25%, so the cut is not heard. A
// pan of 0.3 scales left by 0.7 and right by 1.3; negative values lean left.
void Hat(Mix& m, size_t at, float gain, float decay, float pan, SeededRandom& rng) {
    const int n = static_cast<int>(decay * 6.0f * kRate);
    float prev = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float noise = rng.Value() * 2.0f - 1.0f;
        const float high = noise - prev; // a first difference keeps the hiss
        prev = noise;
        const float v = high * std::exp(-t / decay) * gain;
        m.Add(at + static_cast<size_t>(i), v * (1.0f - pan), v * (1.0f + pan));
    }
}

// A plucked, filtered saw.
void Bass(Mix& m, size_t at, float seconds, float hz, float gain) {
    const int n = static_cast<int>(seconds * kRate);
    float phase = 0.0f, lp = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        phase += hz / kRate;
        // Phase counts cycles, not radians; wrapping it to 0..1 is what makes the saw and keeps
        // float precision over long notes.
        phase -= std::floor(phase);
        const float saw = 2.0f * phase - 1.0f;
        // The filter coefficient falls from 0.20 to 0.02, so the note opens bright and darkens
        // quickly: this is the pluck.
        const float cutoff = 0.02f + 0.18f * std::exp(-t / 0.06f);
        lp += cutoff * (saw - lp);
        const float env = std::min(1.0f, t / 0.004f) * std::exp(-t / (seconds * 0.8f));
        const float v = lp * env * gain;
        m.Add(at + static_cast<size_t>(i), v, v);
    }
}

void Pluck(Mix& m, size_t at, float hz, float gain, float pan) {
    const int n = static_cast<int>(0.35f * kRate);
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        // asin(sin(x)) is a triangle between -pi/2 and pi/2, and the factor 2/pi brings it to
        // -1..1. The pitch is constant here, so phase can come straight from t.
        const float tri = 2.0f / 3.14159265f * std::asin(std::sin(kTwoPi * hz * t));
        const float v = tri * std::exp(-t / 0.09f) * std::min(1.0f, t / 0.002f) * gain;
        m.Add(at + static_cast<size_t>(i), v * (1.0f - pan), v * (1.0f + pan));
    }
}

// A soft chord of detuned saws, spread across the stereo field, faded in and out.
void Pad(Mix& m, size_t at, float seconds, const std::vector<float>& notes, float gain) {
    const int n = static_cast<int>(seconds * kRate);
    // Two phases a note: the even one feeds the left channel slightly sharp, the odd one the right
    // slightly flat. They must outlive the sample loop, or the waves would restart at each frame.
    std::vector<float> phases(notes.size() * 2, 0.0f);
    float lpL = 0.0f, lpR = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        float l = 0.0f, r = 0.0f;
        for (size_t k = 0; k < notes.size(); ++k) {
            const float hz = NoteHz(notes[k]);
            float& a = phases[2 * k];
            float& b = phases[2 * k + 1];
            a += hz * 1.003f / kRate;
            b += hz * 0.997f / kRate;
            a -= std::floor(a);
            b -= std::floor(b);
            l += 2.0f * a - 1.0f;
            r += 2.0f * b - 1.0f;
        }
        lpL += 0.03f * (l - lpL);
        lpR += 0.03f * (r - lpR);
        const float env = std::min(1.0f, t / 0.6f) * std::min(1.0f, (seconds - t) / 0.4f);
        m.Add(at + static_cast<size_t>(i), lpL * env * gain, lpR * env * gain);
    }
}

// Lays out one track on a grid of sixteenths, then levels and fades it. All random choices come
// from one generator in a fixed order, so adding, removing or moving a draw changes how the
// existing seeds sound.
std::vector<float> Render(const WorkoutTrackSet::Track& track) {
    SeededRandom rng(track.seed);
    const size_t frames = static_cast<size_t>(WorkoutTrackSet::kSeconds * kRate);
    Mix mix(frames);
    const float step = 60.0f / track.bpm / 4.0f; // a sixteenth
    const int steps = static_cast<int>(WorkoutTrackSet::kSeconds / step);

    static const int kProgressions[3][4] = {{0, 8, 3, 10}, {0, 5, 8, 7}, {0, 10, 8, 7}};
    const int* prog = kProgressions[rng.Next(3)];
    uint32_t bassMask = 0, arpMask = 0;
    for (int i = 0; i < 16; ++i) {
        // The four beats always carry bass and take no draw, since the test short-circuits; the
        // other steps are set with a chance of 45%.
        if (i % 4 == 0 || rng.Value() < 0.45f) bassMask |= 1u << i;
        if (rng.Value() < 0.55f) arpMask |= 1u << i;
    }
    const int arpShape[4] = {0, 3 + rng.Next(2), 7, 12};
    const float root = static_cast<float>(track.rootNote);

    const int barSteps = 16, chordSteps = 2 * barSteps;
    for (int s = 0; s < steps; ++s) {
        // Computed from the step number instead of summed, so rounding to whole frames does not
        // build up. At 120 bpm a step is 0.125 s, and step 8 starts at one second.
        const size_t at = static_cast<size_t>(static_cast<float>(s) * step * kRate);
        const int bar = s / barSteps;
        const int inBar = s % barSteps;
        // A chord lasts 32 steps, or two bars, and the four repeat every eight bars. Step 40 is in
        // bar 2 at position 8, on the second chord.
        const float chordRoot = root + static_cast<float>(prog[(s / chordSteps) % 4]);
        const bool intro = bar < 4;
        const bool breakdown = bar >= 20 && bar < 22;
        const bool outro = static_cast<float>(s) * step > WorkoutTrackSet::kSeconds - 4.0f;

        if (s % chordSteps == 0) {
            // The chord on the root gets a minor third, the others a major one.
            const float third = prog[(s / chordSteps) % 4] == 0 ? 3.0f : 4.0f;
            // The extra 0.3 s lets the old chord fade out while the next fades in, so the harmony
            // has no gap.
            Pad(mix, at, static_cast<float>(chordSteps) * step + 0.3f,
                {chordRoot + 12.0f, chordRoot + 12.0f + third, chordRoot + 19.0f, chordRoot + 22.0f}, 0.05f);
        }
        // Drums and bass rest in the first four bars, in bars 20 and 21 and in the last four
        // seconds; the hats stop just for the last of these.
        if (!intro && !breakdown && !outro) {
            if (inBar % 4 == 0) Kick(mix, at, 0.9f);
            if (inBar == 4 || inBar == 12) Snare(mix, at, 0.45f, rng);
            if (bassMask & (1u << inBar))
                Bass(mix, at, step * 1.8f, NoteHz(chordRoot - 12.0f + (inBar == 14 ? 12.0f : 0.0f)), 0.32f);
        }
        if (!outro && inBar % 2 == 0)
            Hat(mix, at, inBar % 4 == 2 ? 0.16f : 0.09f, inBar % 8 == 6 ? 0.05f : 0.018f, 0.3f, rng);
        if (bar >= 8 && !outro && (arpMask & (1u << inBar)))
            Pluck(mix, at, NoteHz(chordRoot + 24.0f + static_cast<float>(arpShape[inBar % 4])), 0.07f,
                  (inBar % 2 ? 0.4f : -0.4f));
    }

    float peak = 0.0f;
    for (size_t i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(mix.left[i]), std::fabs(mix.right[i])});
    // Both channels share one gain, which keeps the stereo balance: a peak of 2 gives 0.445. A
    // silent mix keeps a gain of 1 instead of dividing by zero.
    const float norm = peak > 0.0f ? 0.89f / peak : 1.0f;
    std::vector<float> out(frames * 2);
    const float fade = 1.5f * kRate;
    for (size_t i = 0; i < frames; ++i) {
        const float fi = static_cast<float>(i);
        // The smallest factor wins: a 50 ms fade in, full level, then a 1.5 s fade out. None
        // exceeds 1, so the peak stays within 0.89.
        const float g = norm * std::min({1.0f, fi / (0.05f * kRate), (static_cast<float>(frames) - fi) / fade});
        out[2 * i] = mix.left[i] * g;
        out[2 * i + 1] = mix.right[i] * g;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: workout_tracks <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "workout_tracks: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    for (const WorkoutTrackSet::Track& t : WorkoutTrackSet::Tracks) {
        std::string error;
        if (!jv::audiofile::WriteOggVorbis((folder / t.file).string(), Render(t), 2, WorkoutTrackSet::kFrequency,
                                          0.4, error)) {
            std::fprintf(stderr, "workout_tracks: %s: %s\n", std::string(t.file).c_str(), error.c_str());
            // The first failure ends the run; tracks written before it stay in the folder.
            return 1;
        }
    }
    return 0;
}
