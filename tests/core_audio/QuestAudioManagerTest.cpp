/*
 * Checks the volume settings, ducking, feedback chime and lifetime of the audio manager. The
 * fixture starts an engine and swaps in the recording backend, so tests can read both the stored
 * preferences and the voices that were started. Volume reads and writes go through static calls
 * backed by preferences, whereas steps, chimes and the duck timer belong to the single manager
 * instance. Restart rebuilds the engine over the same data folder to show what was really saved.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/MusicPlayerLink.h"
#include "core/QuestAudioManager.h"
#include "core_audio/AudioTestKit.h"
#include "platform/store/Prefs.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

using Mgr = QuestAudioManager;

class AudioManagerTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        voices = test::RecordVoices();
    }
    // A later start of the app over the same data folder (unsaved preferences are lost, as on a crash).
    void Restart() {
        // The old engine is destroyed before the new one is built, so two never exist together.
        // The new engine then needs its own recorder.
        engine.reset();
        engine = std::make_unique<Engine>();
        voices = test::RecordVoices();
    }
    static void StoreVolumes(float music, float sfx, bool balanced) {
        Prefs::SetFloat(Mgr::PREF_KEY_MUSIC, music);
        Prefs::SetFloat(Mgr::PREF_KEY_SFX, sfx);
        // Without this mark the next volume read replaces both stored values with the defaults, so
        // tests that need their own values must pass true.
        if (balanced) Prefs::SetInt(Mgr::PREF_KEY_BALANCED, 1);
        Prefs::Save();
    }
    std::unique_ptr<std::vector<test::StartedVoice>> voices;
};

TEST_F(AudioManagerTest, StepsRoundToTenthsAndClampAtTheEnds) {
    struct Case {
        float from, delta, to;
    };
    // A step adds the delta, rounds to a tenth and clamps to 0..1: 0.28 + 0.1 = 0.38 gives 0.4,
    // and 0.95 + 0.1 = 1.05 gives 1.0. Halves land on the even tenth, so 0.75 gives 0.8 but 0.25
    // gives 0.2.
    const Case cases[] = {
        {0.28f, 0.1f, 0.4f}, {0.28f, -0.1f, 0.2f}, {0.85f, 0.1f, 1.0f}, {0.85f, -0.1f, 0.8f},
        {0.15f, 0.1f, 0.2f}, {0.95f, 0.1f, 1.0f},  {1.0f, 0.1f, 1.0f},  {0.0f, -0.1f, 0.0f},
        {0.05f, -0.1f, 0.0f}, {0.5f, 0.1f, 0.6f},
    };
    Mgr* m = Mgr::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " + " << c.delta);
        m->SetMusicVolume(c.from, false);
        m->AdjustMusic(c.delta, false);
        EXPECT_EQ(Mgr::MusicVolume(), c.to);
        EXPECT_EQ(Prefs::GetFloat(Mgr::PREF_KEY_MUSIC, -1.0f), c.to);
        m->SetSfxVolume(c.from, false);
        m->AdjustSfx(c.delta, false);
        EXPECT_EQ(Mgr::SfxVolume(), c.to);
        EXPECT_EQ(Prefs::GetFloat(Mgr::PREF_KEY_SFX, -1.0f), c.to);
    }
}

TEST_F(AudioManagerTest, StepAtTheLimitStillStoresAnnouncesAndChimes) {
    Mgr* m = Mgr::Instance();
    m->SetMusicVolume(1.0f, false);
    m->SetSfxVolume(0.6f, false);
    std::vector<float> music, sfx;
    Subscription a = Mgr::OnMusicVolumeChanged.Subscribe([&](float v) { music.push_back(v); });
    Subscription b = Mgr::OnSfxVolumeChanged.Subscribe([&](float v) { sfx.push_back(v); });
    // With the key gone, the value read back below can only have been written by the step itself,
    // even though the volume does not move from 1.0.
    Prefs::DeleteKey(Mgr::PREF_KEY_MUSIC);

    voices->clear();
    m->AdjustMusic(0.1f, true);
    EXPECT_EQ(music, std::vector<float>{1.0f});
    EXPECT_EQ(Prefs::GetFloat(Mgr::PREF_KEY_MUSIC, -1.0f), 1.0f);
    ASSERT_EQ(voices->size(), 1u);
    EXPECT_TRUE((*voices)[0].Plays(m->feedbackClip()));
    // The chime follows the effects volume, not the music volume being changed: 0.6 * 0.45 = 0.27.
    EXPECT_FLOAT_EQ((*voices)[0].gain, 0.6f * 0.45f);

    // Ticks overlap rather than cut each other off; without feedback nothing plays.
    m->AdjustSfx(-0.1f, true);
    m->AdjustSfx(-0.1f, false);
    EXPECT_EQ(sfx, (std::vector<float>{0.5f, 0.4f}));
    ASSERT_EQ(voices->size(), 2u);
    // The new volume is in force before the chime sounds: the step from 0.6 to 0.5 plays at 0.5 *
    // 0.45 = 0.225.
    EXPECT_FLOAT_EQ((*voices)[1].gain, 0.5f * 0.45f);
    EXPECT_TRUE(m->feedbackSource()->isPlaying());
}

TEST_F(AudioManagerTest, VolumesClampOnWriteAndNotOnRead) {
    // Marked as balanced, so the out-of-range values survive and reach the reads unchanged.
    StoreVolumes(1.7f, -0.3f, true);
    EXPECT_EQ(Mgr::MusicVolume(), 1.7f);
    EXPECT_EQ(Mgr::SfxVolume(), -0.3f);
    Mgr::SetMusicVolume(2.5f);
    Mgr::SetSfxVolume(-1.0f);
    EXPECT_EQ(Mgr::MusicVolume(), 1.0f);
    EXPECT_EQ(Mgr::SfxVolume(), 0.0f);
    EXPECT_EQ(Prefs::GetFloat(Mgr::PREF_KEY_MUSIC), 1.0f);
    EXPECT_EQ(Prefs::GetFloat(Mgr::PREF_KEY_SFX), 0.0f);
    EXPECT_TRUE(voices->empty()); // the properties never chime
}

TEST_F(AudioManagerTest, FirstStartResetsToBalancedDefaultsOnceAndFlushes) {
    StoreVolumes(0.9f, 0.1f, false);
    // Reading a volume is enough to trigger the reset; no manager has been asked for here.
    EXPECT_EQ(Mgr::MusicVolume(), 0.28f);
    EXPECT_EQ(Mgr::SfxVolume(), 0.85f);
    EXPECT_EQ(Prefs::GetInt(Mgr::PREF_KEY_BALANCED), 1);

    Restart(); // nothing saved since: the migration must have flushed by itself
    EXPECT_EQ(Prefs::GetInt(Mgr::PREF_KEY_BALANCED), 1);
    EXPECT_EQ(Prefs::GetFloat(Mgr::PREF_KEY_MUSIC), 0.28f);
    Mgr::SetMusicVolume(0.5f);
    Prefs::Save();

    // The mark is now on disk, so this start keeps the chosen 0.5 instead of resetting it again.
    Restart();
    EXPECT_EQ(Mgr::MusicVolume(), 0.5f);
    EXPECT_EQ(Mgr::SfxVolume(), 0.85f);
}

TEST_F(AudioManagerTest, SliderText) {
    struct Case {
        float val;
        int bars;
        int filled;
        const char* percent;
    };
    // Filled bars are the value times the bar count, with halves going to the even number: 8.5
    // gives 8 and 1.5 gives 2. The bar stops at full for 1.7 while the percentage still reads 170,
    // padded to three characters.
    const Case cases[] = {
        {0.28f, 10, 3, " 28"}, {0.85f, 10, 8, " 85"}, {0.0f, 10, 0, "  0"}, {1.0f, 10, 10, "100"},
        {0.05f, 10, 0, "  5"}, {0.15f, 10, 2, " 15"}, {1.7f, 10, 10, "170"}, {0.5f, 4, 2, " 50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.val);
        std::string bar;
        for (int i = 0; i < c.bars; ++i) bar += i < c.filled ? "\u25A0" : "\u25A1";
        EXPECT_EQ(Mgr::FormatSlider(c.val, c.bars), "[ - ]  [ " + bar + " ]  " + c.percent + "%  [ + ]");
    }
}

TEST_F(AudioManagerTest, DucksTowardPointTwoAndBackInRealTime) {
    EXPECT_EQ(Mgr::DuckingMultiplier(), 1.0f);
    Mgr::RequestCoachDucking(3.0f);
    // Looked up with a plain search, because Instance() would itself create the manager.
    EXPECT_EQ(FindObjectOfType<Mgr>(), nullptr) << "ducking must not create the manager";
    EXPECT_EQ(Mgr::DuckingMultiplier(), 1.0f);

    Mgr::Instance();
    Time::SetTimeScale(0.0f); // a paused game still ducks: the timer runs on real time
    Mgr::RequestCoachDucking(3.0f);
    Mgr::RequestCoachDucking(1.0f); // shorter: keeps the 3 s
    EXPECT_EQ(Mgr::Instance()->coachDuckTimer(), 3.0f);

    const float dt = 0.02f;
    std::vector<float> factor; // after each frame
    // 170 frames of 0.02 s cover 3.4 s: the way down, the 3 s hold and the way back up.
    for (int i = 0; i < 170; ++i) {
        engine->Step(dt);
        factor.push_back(Mgr::DuckingMultiplier());
    }
    // The factor moves 4 per second, so 0.08 per frame: 0.92 after one frame, 0.6 after five and
    // 0.2 after ten.
    EXPECT_NEAR(factor[0], 0.92f, 1e-5f);
    EXPECT_NEAR(factor[4], 0.6f, 1e-4f);
    EXPECT_NEAR(factor[9], 0.2f, 0.005f); // 0.2 s down
    EXPECT_NEAR(factor[148], 0.2f, 0.005f); // still down just before 3 s
    EXPECT_GT(factor[155], 0.3f);
    EXPECT_LT(factor[155], 0.9f);
    EXPECT_NEAR(factor[162], 1.0f, 0.005f); // 0.2 s up after the timer ran out
    EXPECT_EQ(factor[169], factor[162]);      // and rests inside the dead band

    // A value this close to its target is left alone; otherwise the step stops at the target, so
    // 0.97 + 0.08 gives 1.0 and not 1.05.
    EXPECT_EQ(Mgr::DuckStep(0.996f, 1.0f, 0.02f), 0.996f);
    EXPECT_FLOAT_EQ(Mgr::DuckStep(0.9f, 1.0f, 0.02f), 0.98f);
    EXPECT_EQ(Mgr::DuckStep(0.97f, 1.0f, 0.02f), 1.0f);
}

TEST_F(AudioManagerTest, MusicPlayerGetsTheVolumeAndTheDucking) {
    auto* player = GameObject::Create("Music")->AddComponent<test::FakeMusicPlayer>();
    Mgr::RequestCoachDucking(2.0f); // no manager yet: only forwarded
    EXPECT_EQ(player->ducks, std::vector<float>{2.0f});

    Mgr* m = Mgr::Instance();
    engine->Step(0.02f); // the manager's start applies the music volume
    EXPECT_EQ(player->volumes, std::vector<float>{0.28f});
    m->AdjustMusic(0.1f, true);
    m->AdjustSfx(0.1f, true);
    // Only the music step reaches the player; the effects step adds no entry.
    EXPECT_EQ(player->volumes, (std::vector<float>{0.28f, 0.4f}));
    Mgr::RequestCoachDucking(1.5f);
    EXPECT_EQ(player->ducks, (std::vector<float>{2.0f, 1.5f}));

    Object::Destroy(player->gameObject());
    EXPECT_EQ(MusicPlayerLink::Current(), nullptr);
    // With no player linked, steps and duck requests must still work, and the volume goes from 0.4
    // to 0.5.
    m->AdjustMusic(0.1f, false);
    Mgr::RequestCoachDucking(1.0f);
    EXPECT_EQ(Mgr::MusicVolume(), 0.5f);
}

TEST_F(AudioManagerTest, BootMakesOnePersistentManagerBeforeTheFirstScene) {
    bool seenInScene = false;
    // The scene builder itself looks for the manager, which proves that it exists before any scene
    // content is made.
    SceneManager::Register("AudioStreet", [&] {
        seenInScene = GameObject::Find("QuestAudioManager") != nullptr;
        GameObject::Create("Lamp");
    });
    engine->Start("AudioStreet");
    EXPECT_TRUE(seenInScene);
    Mgr* m = Mgr::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->gameObject()->name(), "QuestAudioManager");
    EXPECT_TRUE(m->gameObject()->dontDestroyOnLoad());

    GameObject* dup = GameObject::Create("Second");
    dup->AddComponent<Mgr>();
    // A second manager takes its whole object down at once, without waiting for a frame, and the
    // first stays the instance.
    EXPECT_FALSE(dup->alive());
    EXPECT_EQ(Mgr::Instance(), m);

    // Loading the scene again would remove ordinary objects; the manager must survive and must not
    // be made twice.
    SceneManager::LoadScene("AudioStreet");
    engine->Step(0.02f);
    EXPECT_EQ(Mgr::Instance(), m);
    std::vector<Mgr*> all;
    FindObjectsOfType(all);
    EXPECT_EQ(all.size(), 1u);

    AudioSource* src = m->feedbackSource();
    ASSERT_NE(src, nullptr);
    // Zero blend makes the chime independent of the listener's position, and ignoring the listener
    // pause keeps it audible while other sound is paused.
    EXPECT_EQ(src->spatialBlend(), 0.0f);
    EXPECT_TRUE(src->ignoreListenerPause());
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioManagerTest, FeedbackChimeIsAShortSwelledTone) {
    AudioClip* chime = Mgr::Instance()->feedbackClip();
    ASSERT_NE(chime, nullptr);
    EXPECT_EQ(chime->name(), "VolChime");
    // 0.08 s at 44100 samples per second is 3528 samples.
    EXPECT_EQ(chime->samples(), 3528);
    EXPECT_EQ(chime->channels(), 1);
    EXPECT_EQ(chime->frequency(), 44100);
    EXPECT_FALSE(chime->streamed());
    std::span<const float> x = chime->data();
    float peak = 0.0f;
    for (float s : x) peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 0.35f, 0.002f);
    // Starting at zero and ending near it keeps the chime free of clicks at its edges.
    EXPECT_EQ(x[0], 0.0f);
    EXPECT_LT(std::fabs(x.back()), 0.001f);
    // The tone sits at 880 Hz; 1300 Hz serves as a pitch that should be almost absent.
    EXPECT_GT(test::TonePower(x, 880.0f), 50.0f * test::TonePower(x, 1300.0f));
    EXPECT_EQ(Mgr::CreateChimeClip(440.0f, 0.5f)->samples(), 22050);
}

} // namespace
} // namespace jv
