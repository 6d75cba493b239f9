// The synthesised street clips: names, lengths, loops that join without a seam, the same samples every time,
// and chatter that swells and falls at a syllable rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "city/PedestrianBabble.h"
#include "city/StreetAudioClips.h"
#include "support/EngineFixture.h"

namespace jv::test {
namespace {

class StreetClipsTest : public EngineTest {};

std::vector<AudioClip*> Loops() {
    std::vector<AudioClip*> all(BabbleClips().begin(), BabbleClips().end());
    all.push_back(TrafficBedClip());
    all.push_back(BirdsBedClip());
    return all;
}

// The largest step between neighbouring samples inside the clip.
float LargestStep(std::span<const float> s) {
    float m = 0.0f;
    for (size_t i = 1; i < s.size(); ++i) m = std::max(m, std::fabs(s[i] - s[i - 1]));
    return m;
}

TEST_F(StreetClipsTest, NamesLengthsAndFormat) {
    struct Case {
        const char* name;
        float seconds;
    } cases[] = {{"babble_small_1", 8}, {"babble_small_2", 8}, {"babble_moderate_1", 8}, {"babble_strong_1", 8},
                 {"traffic_bed", 24},   {"birds_bed", 16},     {"horn_tap_1", 0.22f},   {"horn_tap_2", 0.3f},
                 {"horn_long_1", 1.1f}};
    std::vector<AudioClip*> all = Loops();
    all.insert(all.end(), HornClips().begin(), HornClips().end());
    ASSERT_EQ(all.size(), std::size(cases));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(all[i]->name(), cases[i].name);
        EXPECT_EQ(all[i]->frequency(), 44100);
        EXPECT_EQ(all[i]->channels(), 1);
        EXPECT_NEAR(all[i]->length(), cases[i].seconds, 0.01f);
        float peak = 0.0f;
        for (float x : all[i]->data()) peak = std::max(peak, std::fabs(x));
        EXPECT_GT(peak, 0.3f);
        EXPECT_LE(peak, 1.0f);
    }
    // The chatter's names give the crowd's weights: small talk six times as often as the strong one.
    std::vector<float> w;
    for (AudioClip* c : BabbleClips()) w.push_back(PedestrianBabble::ClipWeight(c));
    EXPECT_EQ(w, (std::vector<float>{6, 6, 3, 1}));
    // Made once per engine.
    EXPECT_EQ(BabbleClips()[0], Loops()[0]);
    EXPECT_EQ(TrafficBedClip(), TrafficBedClip());
}

TEST_F(StreetClipsTest, LoopsJoinWithoutASeamAndHornsEndInSilence) {
    for (AudioClip* c : Loops()) {
        SCOPED_TRACE(c->name());
        std::span<const float> s = c->data();
        const float seam = std::fabs(s.front() - s.back());
        EXPECT_LE(seam, LargestStep(s) * 0.5f + 1e-6f);
    }
    for (AudioClip* c : HornClips()) {
        std::span<const float> s = c->data();
        EXPECT_LT(std::fabs(s.front()), 0.01f) << c->name();
        EXPECT_LT(std::fabs(s.back()), 0.01f) << c->name();
    }
}

TEST_F(StreetClipsTest, TheSameSamplesInEveryEngine) {
    std::vector<std::vector<float>> first;
    for (AudioClip* c : Loops()) first.emplace_back(c->data().begin(), c->data().end());
    engine.reset();
    engine = std::make_unique<Engine>();
    std::vector<AudioClip*> again = Loops();
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_TRUE(std::equal(first[i].begin(), first[i].end(), again[i]->data().begin(), again[i]->data().end()))
            << again[i]->name();
}

// Loudness in 50 ms windows: speech rises and falls several times a second, a crowd of four less deeply
// than a pair.
TEST_F(StreetClipsTest, ChatterSwellsAtSyllableRate) {
    auto envelope = [](const AudioClip* c) {
        std::vector<float> e;
        std::span<const float> s = c->data();
        const size_t w = 2205;
        for (size_t i = 0; i + w <= s.size(); i += w) {
            double sum = 0.0;
            for (size_t k = 0; k < w; ++k) sum += s[i + k] * s[i + k];
            e.push_back(static_cast<float>(std::sqrt(sum / w)));
        }
        return e;
    };
    auto depth = [](const std::vector<float>& e) {
        std::vector<float> sorted = e;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 10] / std::max(sorted[sorted.size() * 9 / 10], 1e-6f);
    };
    auto swells = [](const std::vector<float>& e) {
        float mean = 0.0f;
        for (float x : e) mean += x;
        mean /= static_cast<float>(e.size());
        int crossings = 0;
        for (size_t i = 1; i < e.size(); ++i) crossings += (e[i - 1] < mean) != (e[i] < mean) ? 1 : 0;
        return crossings / 2;
    };
    const auto pair = envelope(BabbleClips()[0]);
    const auto crowd = envelope(BabbleClips()[3]);
    EXPECT_GE(swells(pair), 8 * 2);  // at least two a second over 8 s
    EXPECT_LT(depth(pair), 0.35f);   // quiet gaps between the syllables
    EXPECT_GT(depth(crowd), depth(pair));
}

} // namespace
} // namespace jv::test
