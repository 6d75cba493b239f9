/*
 * Checks the coach's sounds at both ends: the samples of the synthesised whistles, claps and
 * chimes, and the voices that a play call starts on an audio source. The fixture points the
 * resources at a temporary folder and records each started voice, which the tests match to a clip
 * and compare by gain. Music ducking is followed through a fake player and the audio manager's
 * timer. Voice files must be written before the call that loads their language, and a new engine
 * needs a new recorder and source.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "coach/CoachVoiceFx.h"
#include "core/Loc.h"
#include "core/QuestAudioManager.h"
#include "core_audio/AudioTestKit.h"
#include "platform/scene/Random.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "support/EngineFixture.h"
#include "support/WavFile.h"

namespace jv {
namespace {

namespace fs = std::filesystem;
using Fx = CoachVoiceFx;

using test::WriteWav;

class CoachFxTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The override makes the voice lists come from the temporary folder alone, so a test
        // without AddVoices has no recordings at all.
        Paths::SetResourcesPath(resources.path());
        voices = test::RecordVoices();
        source = GameObject::Create("Coach")->AddComponent<AudioSource>();
        source->SetPlayOnAwake(false);
    }
    void TearDown() override {
        EngineTest::TearDown();
        // The path override is global and would outlast this fixture, leaving later tests with a
        // folder that is gone.
        Paths::ResetOverrides();
    }
    // Voice files under resources/CoachVoice, each `frames` long.
    void AddVoices(std::initializer_list<const char*> files, int frames = 4410) {
        // The default of 4410 frames lasts 0.1 s at 44100 Hz, a length that the ducking times
        // build on.
        for (const char* f : files) WriteWav(resources.path() / "CoachVoice" / f, frames);
    }
    static std::vector<std::string> Names(const Fx::ClipList& list) {
        std::vector<std::string> out;
        for (const auto& c : list) out.push_back(c ? c->name() : "<none>");
        return out;
    }
    // Index of the clip a voice played within a list, -1 when none.
    static int IndexIn(const Fx::ClipList& list, const test::StartedVoice& v) {
        for (size_t i = 0; i < list.size(); ++i)
            if (v.Plays(list[i].get())) return static_cast<int>(i);
        return -1;
    }

    test::TempDir resources;
    std::unique_ptr<std::vector<test::StartedVoice>> voices;
    AudioSource* source = nullptr;
};

TEST_F(CoachFxTest, SynthesisedClipsHaveTheirNamesAndLengths) {
    Fx::Init();
    struct Row {
        AudioClip* clip;
        const char* name;
        int samples;
    };
    const auto& c = Fx::CheerWhistles();
    const auto& s = Fx::SprintWhistles();
    ASSERT_EQ(c.size(), 8u);
    ASSERT_EQ(s.size(), 5u);
    // The lengths are whole samples at 44100 Hz, trailing silence included. The triple burst, for
    // example, starts its last 0.09 s blast at 0.26 s and adds 0.05 s of silence: 0.40 s, or 17640
    // samples.
    const Row rows[] = {
        {c[0], "Cheer_ClassicPea", 16317},     {c[1], "Cheer_Fox40DualTone", 15435},
        {c[2], "Cheer_StaccatoSharp", 11907},  {c[3], "Cheer_DoubleBlast", 18963},
        {c[4], "Cheer_RisingPower", 18963},    {c[5], "Cheer_DeepRoller", 17199},
        {c[6], "Cheer_TripleBurst", 17640},    {c[7], "Cheer_HighPitchStadium", 14553},
        {s[0], "Sprint_ClassicDouble", 17640}, {s[1], "Sprint_Fox40Double", 18081},
        {s[2], "Sprint_TripleSpurt", 16317},   {s[3], "Sprint_RisingDouble", 16317},
        {s[4], "Sprint_SharpStaccato", 11025}, {Fx::ClapClip(), "CoachClaps", 38367},
        {Fx::ChimeClip(), "CoachChime", 7056}, {Fx::ChimeDoubleClip(), "CoachChimeDouble", 12348},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(r.clip, nullptr);
        EXPECT_EQ(r.clip->name(), r.name);
        EXPECT_EQ(r.clip->samples(), r.samples);
        EXPECT_EQ(r.clip->channels(), 1);
        EXPECT_EQ(r.clip->frequency(), 44100);
        EXPECT_FALSE(r.clip->streamed());
        EXPECT_FLOAT_EQ(r.clip->length(), r.samples / 44100.0f);
    }
    // Built once: a second Init keeps the same clips.
    AudioClip* first = c[0];
    Fx::Init();
    EXPECT_EQ(Fx::CheerWhistles()[0].get(), first);
    EXPECT_NE(FindObjectOfType<QuestAudioManager>(), nullptr) << "Init makes the volume model";
}

TEST_F(CoachFxTest, EachWhistleSoundsAtItsPitch) {
    Fx::Init();
    // blast is the length of the first blast in seconds, and second is the frequency of an added
    // tone, with 0 for a whistle that has none.
    struct Tone {
        AudioClip* clip;
        float blast;
        float from, to; // glide of the main tone over the blast
        float second;
    };
    const auto& c = Fx::CheerWhistles();
    const auto& s = Fx::SprintWhistles();
    const Tone tones[] = {
        {c[0], 0.32f, 2850, 2850, 0}, {c[1], 0.30f, 2780, 2780, 3080}, {c[2], 0.22f, 2980, 2980, 0},
        {c[3], 0.16f, 2820, 2820, 0}, {c[4], 0.38f, 2650, 3100, 0},    {c[5], 0.34f, 2520, 2520, 0},
        {c[6], 0.09f, 2920, 2920, 0}, {c[7], 0.28f, 3150, 3150, 3480}, {s[0], 0.15f, 2880, 2880, 0},
        {s[1], 0.16f, 2800, 2800, 3120}, {s[2], 0.08f, 2960, 2960, 0}, {s[3], 0.14f, 2700, 3050, 0},
        {s[4], 0.20f, 3040, 3040, 0},
    };
    constexpr size_t kWindow = 1024;
    for (const Tone& t : tones) {
        SCOPED_TRACE(t.clip->name());
        std::span<const float> x = t.clip->data();
        // Windows at a fifth and four fifths of the first blast follow the glide.
        for (float g : {0.2f, 0.8f}) {
            // The centre of the window, as a sample index. The window has to stay inside the
            // blast: for the shortest, 0.08 s or 3528 samples, the centres 705 and 2822 give
            // windows from 193 to 1217 and from 2310 to 3334.
            const size_t mid = static_cast<size_t>(g * t.blast * 44100.0f);
            std::span<const float> w = x.subspan(mid - kWindow / 2, kWindow);
            // The glide is linear in time: from 2650 to 3100 Hz it stands at 2740 after a fifth
            // and at 3010 after four fifths.
            const float f = t.from + (t.to - t.from) * g;
            const float on = test::TonePower(w, f);
            // The two probes lie clear of the second tone, which sits 300 to 330 Hz above the main
            // one, so it cannot spoil the comparison.
            for (float off : {f - 450.0f, f + 600.0f}) EXPECT_GT(on, 20.0f * test::TonePower(w, off)) << g;
            if (t.second > 0.0f) {
                const float p2 = test::TonePower(w, t.second);
                EXPECT_GT(p2, 0.05f * on);
                EXPECT_LT(p2, 0.5f * on);
            } else {
                EXPECT_GT(test::TonePower(w, 2.0f * f), 0.005f * on); // the weak octave
            }
        }
    }
    // A glide really moves: the early tone is not where the late one is.
    std::span<const float> rise = c[4]->data();
    // The rising blast has 16758 samples, and these windows are centred at about 9 and 87 per cent
    // of it. The glide is then near 2690 and 3040 Hz, close to the probes at 2680 and 3070.
    std::span<const float> early = rise.subspan(1000, kWindow), late = rise.subspan(14000, kWindow);
    EXPECT_GT(test::TonePower(early, 2680.0f), 20.0f * test::TonePower(early, 3070.0f));
    EXPECT_GT(test::TonePower(late, 3070.0f), 20.0f * test::TonePower(late, 2680.0f));
}

TEST_F(CoachFxTest, BlastsClapsAndChimesSitWhereTheyShould) {
    Fx::Init();
    auto silent = [](std::span<const float> x, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (x[i] != 0.0f) return false;
        return true;
    };
    // 200 samples are about 4.5 ms, many periods of a whistle tone, so a zero crossing at the
    // start cannot hide the peak. The caller must leave 200 samples after the given index.
    auto loud = [](std::span<const float> x, size_t at) {
        float peak = 0.0f;
        for (size_t i = at; i < at + 200; ++i) peak = std::max(peak, std::fabs(x[i]));
        return peak > 0.2f;
    };
    // Triple burst: 0.09 s blasts at 0, 0.13 and 0.26 s, then 0.05 s of silence.
    std::span<const float> tb = Fx::CheerWhistles()[6]->data();
    // The blasts start at samples 0, 5733 and 11466, and each probe lies about 2000 samples in,
    // near the middle of 3969.
    EXPECT_TRUE(loud(tb, 2000) && loud(tb, 7700) && loud(tb, 13400));
    EXPECT_TRUE(silent(tb, 3969, 5733));
    EXPECT_TRUE(silent(tb, 5733 + 3969, 11466));
    EXPECT_TRUE(silent(tb, 11466 + 3969, tb.size()));
    // The last sample of the blast still sounds, so the silence begins exactly at its end and not
    // earlier.
    EXPECT_FALSE(silent(tb, 11466 + 3968, 11466 + 3969));

    // Claps: three cracks 0.24 s apart, each at most 30 ms late and 90 ms long.
    std::span<const float> claps = Fx::ClapClip()->data();
    for (size_t k = 0; k < 3; ++k) {
        const size_t at = k * 10584;
        // Delay and length add up to 1323 + 3969 = 5292 samples at most, so the rest of each
        // 10584-sample slot must be silent. The next line allows 20 samples beyond the longest
        // delay for the crack to be heard.
        EXPECT_TRUE(silent(claps, at + 1323 + 3969, at + 10584)) << k;
        EXPECT_FALSE(silent(claps, at, at + 1323 + 20)) << k;
    }
    EXPECT_TRUE(silent(claps, 3 * 10584, claps.size()));

    // Chimes: a 660 Hz swell; the double one steps to 880 Hz at 0.14 s under one swell peaking there.
    std::span<const float> one = Fx::ChimeClip()->data();
    EXPECT_EQ(one[0], 0.0f);
    EXPECT_LT(std::fabs(one.back()), 1e-3f);
    EXPECT_GT(test::TonePower(one, 660.0f), 50.0f * test::TonePower(one, 880.0f));
    std::span<const float> two = Fx::ChimeDoubleClip()->data();
    const size_t step = 6174; // 0.14 s
    // The sample at the step itself is left out of both halves, so rounding at the change of pitch
    // cannot matter.
    std::span<const float> before = two.subspan(0, step), after = two.subspan(step + 1);
    EXPECT_GT(test::TonePower(before, 660.0f), 20.0f * test::TonePower(before, 880.0f));
    EXPECT_GT(test::TonePower(after, 880.0f), 20.0f * test::TonePower(after, 660.0f));
    float peak = 0.0f;
    for (float v : two) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.25f, 0.002f);
    EXPECT_EQ(two[0], 0.0f);
}

TEST_F(CoachFxTest, TheSameWhistleNeverPlaysTwiceInARow) {
    QuestAudioManager::SetSfxVolume(1.0f);
    for (int i = 0; i < 200; ++i) Fx::Play(source, Fx::Kind::Cheer, true);
    std::vector<int> played;
    // A cheer also starts the claps. IndexIn gives -1 for them, which leaves one whistle for each
    // of the 200 calls.
    for (const auto& v : *voices)
        if (int i = IndexIn(Fx::CheerWhistles(), v); i >= 0) played.push_back(i);
    ASSERT_EQ(played.size(), 200u);
    for (size_t i = 1; i < played.size(); ++i) ASSERT_NE(played[i], played[i - 1]) << i;
    EXPECT_EQ(std::set<int>(played.begin(), played.end()).size(), 8u);

    // A draw of the last index moves on to the next one: after 7, index 0 comes twice as often.
    std::map<int, int> count;
    for (int i = 0; i < 8000; ++i) {
        int last = 7;
        // PickWhistle writes the chosen index back into last, so last is set to 7 again before
        // each draw. Of 8000 even draws each index gets about 1000, and index 0 also takes the
        // 1000 that fell on 7. The tolerances are about five standard deviations.
        AudioClip* w = Fx::PickWhistle(&Fx::CheerWhistles(), last);
        ++count[last];
        EXPECT_EQ(w, Fx::CheerWhistles()[static_cast<size_t>(last)].get());
    }
    EXPECT_EQ(count[7], 0);
    EXPECT_NEAR(count[0], 2000, 200);
    for (int k = 1; k < 7; ++k) EXPECT_NEAR(count[k], 1000, 150) << k;

    Fx::ClipList single{Fx::ChimeClip()};
    int last = 5;
    // With a single clip a repeat cannot be avoided, so it is returned and last stays as it was,
    // even though 5 is no index of this list.
    EXPECT_EQ(Fx::PickWhistle(&single, last), Fx::ChimeClip());
    EXPECT_EQ(last, 5);
    Fx::ClipList none;
    EXPECT_EQ(Fx::PickWhistle(&none, last), nullptr);
    EXPECT_EQ(Fx::PickWhistle(nullptr, last), nullptr);
}

TEST_F(CoachFxTest, AStoredVolumeAboveFullPlaysNoLouderThanFull) {
    Prefs::SetInt(QuestAudioManager::PREF_KEY_BALANCED, 1);
    Prefs::SetFloat(QuestAudioManager::PREF_KEY_SFX, 50.0f);
    EXPECT_EQ(QuestAudioManager::SfxVolume(), 50.0f); // kept as read
    Fx::Init();
    voices->clear();
    Fx::Play(source, Fx::Kind::Sprint, true);
    ASSERT_EQ(voices->size(), 1u);
    EXPECT_FLOAT_EQ((*voices)[0].gain, 0.72f); // the whistle's own level at full volume
    // Whatever a caller multiplies in, the level handed to the device stops at full volume.
    voices->clear();
    source->PlayOneShot(Fx::ChimeClip(), 50.0f);
    ASSERT_EQ(voices->size(), 1u);
    EXPECT_FLOAT_EQ((*voices)[0].gain, 1.0f);
}

TEST_F(CoachFxTest, EachKindPlaysAtItsLevelAndDucksWhenItShould) {
    AddVoices({"it/Female/a.wav"}, 8820); // 0.2 s
    Prefs::SetInt(Loc::kOverrideKey, 0);
    auto* music = GameObject::Create("Music")->AddComponent<test::FakeMusicPlayer>();
    // Half volume shows each sound's own level in the gains: the chimes and the voice at 1.0 give
    // 0.5, the whistles at 0.72 give 0.36, and the claps at 0.65 give 0.325.
    QuestAudioManager::SetSfxVolume(0.5f);
    Fx::Init();

    // from, clips and gains run in parallel, one entry for each voice started. Where a list is
    // given any of its clips will do, since the choice is random.
    struct Case {
        Fx::Kind kind;
        std::vector<const Fx::ClipList*> from; // null: one of the single clips below
        std::vector<AudioClip*> clips;
        std::vector<float> gains;
        float duck; // 0: none
    };
    // Encourage ducks for the 0.2 s of its recording plus 0.6 s. The value 9 names no kind and
    // must start nothing.
    const Case cases[] = {
        {Fx::Kind::Chime, {nullptr}, {Fx::ChimeClip()}, {0.5f}, 0.0f},
        {Fx::Kind::ChimeDouble, {nullptr}, {Fx::ChimeDoubleClip()}, {0.5f}, 0.0f},
        {Fx::Kind::Cheer, {&Fx::CheerWhistles(), nullptr}, {nullptr, Fx::ClapClip()}, {0.36f, 0.325f}, 1.0f},
        {Fx::Kind::Sprint, {&Fx::SprintWhistles()}, {nullptr}, {0.36f}, 1.0f},
        {Fx::Kind::Encourage, {&Fx::FemaleVoices()}, {nullptr}, {0.5f}, 0.8f},
        {static_cast<Fx::Kind>(9), {}, {}, {}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        voices->clear();
        music->ducks.clear();
        Fx::Play(source, c.kind, true);
        ASSERT_EQ(voices->size(), c.gains.size());
        for (size_t i = 0; i < c.gains.size(); ++i) {
            const auto& v = (*voices)[i];
            EXPECT_FLOAT_EQ(v.gain, c.gains[i]);
            if (c.from[i]) EXPECT_GE(IndexIn(*c.from[i], v), 0);
            else EXPECT_TRUE(v.Plays(c.clips[i]));
        }
        if (c.duck > 0.0f) {
            ASSERT_EQ(music->ducks.size(), 1u);
            EXPECT_FLOAT_EQ(music->ducks[0], c.duck);
        } else {
            EXPECT_TRUE(music->ducks.empty());
        }
    }
    // The last call asked for 0.8 s, yet the timer still holds the 1.0 s of the whistles: a
    // shorter duck does not cut a longer one.
    EXPECT_FLOAT_EQ(QuestAudioManager::Instance()->coachDuckTimer(), 1.0f);

    // A voice asked for directly takes the caller's level on top of the effects volume.
    voices->clear();
    EXPECT_EQ(Fx::PlayVoice(source, true, 0.5f), Fx::FemaleVoices()[0].get());
    EXPECT_FLOAT_EQ((*voices)[0].gain, 0.25f);

    // Without a source nothing plays.
    voices->clear();
    Fx::Play(nullptr, Fx::Kind::Cheer, true);
    EXPECT_EQ(Fx::PlayVoice(nullptr, true, 1.0f), nullptr);
    EXPECT_EQ(Fx::PlayVoiceAtIndex(nullptr, true, 0, 1.0f), nullptr);
    EXPECT_TRUE(voices->empty());
}

TEST_F(CoachFxTest, VoiceListsFollowTheLanguageWithFallbacks) {
    AddVoices({"it/Female/a.wav", "it/Female/b.wav", "it/Female/c.wav", "it/Male/m0.wav", "it/Male/m1.wav",
               "en/Female/e0.wav", "en/Female/e1.wav", "de/Male/d0.wav"});
    Prefs::SetInt(Loc::kOverrideKey, 0);
    using V = std::vector<std::string>;
    Fx::EnsureLanguage("it");
    EXPECT_EQ(Names(Fx::FemaleVoices()), (V{"a", "b", "c"}));
    EXPECT_EQ(Names(Fx::MaleVoices()), (V{"m0", "m1"}));
    Fx::EnsureLanguage("en"); // no English male voice: the Italian one comes first
    EXPECT_EQ(Names(Fx::FemaleVoices()), (V{"e0", "e1"}));
    EXPECT_EQ(Names(Fx::MaleVoices()), (V{"m0", "m1"}));
    // English female voices exist as well, but the Italian ones are taken first.
    Fx::EnsureLanguage("de"); // no German female voice
    EXPECT_EQ(Names(Fx::FemaleVoices()), (V{"a", "b", "c"}));
    EXPECT_EQ(Names(Fx::MaleVoices()), (V{"d0"}));
    EXPECT_EQ(Fx::LoadedLanguage(), "de");

    // A play call goes back to the language of the game.
    EXPECT_EQ(Fx::PlayVoiceAtIndex(source, true, 40, 1.0f)->name(), "c");
    EXPECT_EQ(Fx::LoadedLanguage(), "it");
}

TEST_F(CoachFxTest, PlayingUsesTheCurrentLanguage) {
    AddVoices({"it/Female/a.wav", "it/Female/b.wav", "it/Female/c.wav", "en/Female/e0.wav"});
    Prefs::SetInt(Loc::kOverrideKey, 0);
    EXPECT_EQ(Fx::PlayVoiceAtIndex(source, true, 40, 1.0f)->name(), "c");
    EXPECT_EQ(Fx::PlayVoiceAtIndex(source, true, -3, 1.0f)->name(), "a");
    EXPECT_EQ(Fx::PlayVoiceAtIndex(source, true, 1, 1.0f)->name(), "b");
    EXPECT_EQ(Fx::LoadedLanguage(), "it");

    // Another start in French, with only English recordings: Sara speaks English.
    fs::remove_all(resources.path() / "CoachVoice" / "it");
    // The old engine goes before the new one is made. The recorder and the source belonged to it,
    // so both are set up again.
    engine.reset();
    engine = std::make_unique<Engine>();
    voices = test::RecordVoices();
    source = GameObject::Create("Coach")->AddComponent<AudioSource>();
    Prefs::SetInt(Loc::kOverrideKey, 3);
    EXPECT_EQ(Fx::PlayVoice(source, true, 1.0f)->name(), "e0");
    // The loaded language is the one asked for, not the one whose recordings were found.
    EXPECT_EQ(Fx::LoadedLanguage(), "fr");
    // The voice ducks for its length plus 0.6 s.
    EXPECT_FLOAT_EQ(QuestAudioManager::Instance()->coachDuckTimer(), 0.1f + 0.6f);
}

TEST_F(CoachFxTest, WithoutGenderFoldersAnyVoiceIsUsedAndWithoutVoicesNothing) {
    Fx::EnsureLanguage("fr");
    EXPECT_EQ(Fx::PlayVoice(source, false, 1.0f), nullptr);
    Fx::Play(source, Fx::Kind::Encourage, false);
    EXPECT_TRUE(voices->empty());
    // With no voice to play, the music must not be lowered either.
    EXPECT_FLOAT_EQ(QuestAudioManager::Instance()->coachDuckTimer(), 0.0f);

    // Recordings that appear later are found: with no female clip the folders are scanned again.
    AddVoices({"fr/intro/x.wav", "misc.wav"});
    Fx::EnsureLanguage("fr");
    // x.wav lies in a folder that names no gender and misc.wav above the language folders, yet
    // both serve either voice. Index 5 is again held at the last clip.
    EXPECT_EQ(Fx::PlayVoiceAtIndex(source, false, 0, 1.0f)->name(), "x");
    EXPECT_EQ(Fx::PlayVoiceAtIndex(source, true, 5, 1.0f)->name(), "misc");
}

} // namespace
} // namespace jv
