#include "tests/platform_audio/AudioTestSupport.h"
#include "support/AllocationCounter.h"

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

TEST_P(SourceState, VoicesAreUsedAgainWithoutAllocatingAndOldIdsFindNothing) {
    AudioClip* step = Tone(880.0f, 0.05f);
    AudioClip* loop = Tone(220.0f, 0.5f);
    AudioSource* s = MakeSource(loop);
    s->SetLoop(true);
    AudioSource* other = MakeSource(step);
    auto round = [&] {
        s->Play(); // restarts: the old voice ends, a new one starts
        for (int k = 0; k < 6; ++k) s->PlayOneShot(step, 0.5f);
        other->Play();
        Run(0.1f); // the one-shots end, their voices come free
    };
    for (int i = 0; i < 5; ++i) round();
    EXPECT_TRUE(s->isPlaying());
    // A stopped voice's id never reaches the voice that took its place.
    AudioBackend& backend = AudioSystem::Get().backend();
    const std::vector<float> pcm = Sine(440.0f, 1.0f, 0.5f);
    const uint32_t buffer = backend.CreateBuffer(pcm.data(), static_cast<int64_t>(pcm.size()), 1, 44100);
    AudioVoiceStart start;
    start.frames = static_cast<int64_t>(pcm.size());
    start.buffer = buffer;
    AudioVoiceId first = backend.StartVoice(std::move(start), AudioVoiceMix{});
    if (first) {
        backend.StopVoice(first);
        AudioVoiceStart again;
        again.frames = static_cast<int64_t>(pcm.size());
        again.buffer = buffer;
        AudioVoiceId second = backend.StartVoice(std::move(again), AudioVoiceMix{});
        EXPECT_NE(second, first);
        EXPECT_FALSE(backend.VoiceActive(first));
        backend.StopVoice(first); // must leave the new voice alone
        EXPECT_TRUE(backend.VoiceActive(second));
        backend.StopVoice(second);
    }
    backend.DestroyBuffer(buffer);
    // A voice started held (the listener paused) in a slot that played before is still a voice.
    AudioListener::SetPause(true);
    other->Play();
    Run(0.1f);
    EXPECT_TRUE(other->isPlaying());
    AudioListener::SetPause(false);
    Run(0.02f);
    EXPECT_TRUE(other->isPlaying());
    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
    if (GetParam()) loopback->SetCapture(false); // the test's own record of the output grows
    const long before = alloc_count::Allocations();
    for (int i = 0; i < 20; ++i) round();
    EXPECT_EQ(alloc_count::Allocations() - before, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, SourceState, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Loopback" : "Null"; });

TEST(AudioBackendDefault, IsSilentNullWithoutAHostChoice) {
    Engine engine;
    EXPECT_STREQ(AudioSystem::Get().backend().name(), "null");
}

} // namespace
} // namespace jv::test
