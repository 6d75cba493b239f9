#include "tests/platform_audio/AudioTestSupport.h"

namespace jv::test {
namespace {

// The same clock behaviour with the null backend (no device) and the loopback device.
class SourceState : public AudioTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        if (!GetParam()) AudioSystem::Get().SetBackend(nullptr);
    }
    void Run(float seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds * 50.0f)); i < n; ++i) engine->Step(0.02f);
    }
};

TEST_P(SourceState, PlaybackClockPauseStopAndStartPosition) {
    AudioSource* s = MakeSource(Tone(440.0f, 0.5f));
    s->SetLoop(false);
    s->SetTime(0.1f);
    EXPECT_EQ(s->timeSamples(), 4410);
    s->Play();
    Run(0.2f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.3f, 0.01f);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    Run(0.3f);
    s->UnPause();
    EXPECT_NEAR(s->time(), 0.3f, 0.01f);
    Run(0.1f);
    EXPECT_NEAR(s->time(), 0.4f, 0.01f);
    Run(0.12f);
    EXPECT_FALSE(s->isPlaying()); // the clip ended
    EXPECT_EQ(s->timeSamples(), 0);

    s->SetLoop(true);
    s->SetPitch(2.0f);
    s->Play();
    Run(0.4f); // 0.8 s of clip at double speed: wrapped once
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.3f, 0.01f);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
}

TEST_P(SourceState, ObjectLifecycleStartsAndStopsSound) {
    GameObject* go = GameObject::Create("Horn");
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    AudioClip* clip = Tone(440.0f, 2.0f);
    s->SetClip(clip);
    EXPECT_FALSE(s->isPlaying());
    go->SetActive(true); // play on awake
    EXPECT_TRUE(s->isPlaying());
    go->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    s->Play(); // an inactive source does not play
    EXPECT_FALSE(s->isPlaying());
    go->SetActive(true);
    s->PlayOneShot(clip);
    Object::Destroy(clip); // a destroyed clip stops wherever it plays
    EXPECT_FALSE(s->isPlaying());
    Run(0.1f);
    Object::Destroy(go);
    Run(0.1f);
    std::vector<AudioSource*> all;
    FindObjectsOfType(all);
    EXPECT_TRUE(all.empty());
}

TEST_P(SourceState, BusyVoicesGiveWayToMoreImportantSounds) {
    AudioClip* clip = Tone(440.0f, 5.0f);
    int limit = AudioSystem::Get().backend().maxVoices();
    std::vector<AudioSource*> crowd;
    for (int i = 0; i < limit; ++i) {
        crowd.push_back(MakeSource(clip));
        crowd.back()->SetPriority(200);
        crowd.back()->Play();
    }
    AudioSource* minor = MakeSource(clip);
    minor->SetPriority(250);
    minor->Play();
    EXPECT_FALSE(minor->isPlaying());
    AudioSource* coach = MakeSource(clip);
    coach->SetPriority(10);
    coach->Play();
    EXPECT_TRUE(coach->isPlaying());
    int still = 0;
    for (auto* s : crowd) still += s->isPlaying() ? 1 : 0;
    EXPECT_EQ(still, limit - 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, SourceState, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Loopback" : "Null"; });

TEST(AudioBackendDefault, IsSilentNullWithoutAHostChoice) {
    Engine engine;
    EXPECT_STREQ(AudioSystem::Get().backend().name(), "null");
}

} // namespace
} // namespace jv::test
