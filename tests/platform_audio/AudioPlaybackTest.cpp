/*
 * Plays generated sine tones through real audio sources and checks the samples that come out of
 * the loopback device. A tone becomes an AudioClip, an AudioSource plays it through its mixer
 * groups and the listener, and Listen() steps the engine and hands back one rendered channel. The
 * tests then read that channel as a level, a frequency or the strength of one tone. Changes to
 * volume, position or pause take a moment to reach full effect, so the tests render a short
 * stretch and throw it away before they measure.
 */
#include <limits>

#include "platform/audio/AudioMixerGroup.h"
#include "platform/audio/AudioSystem.h"
#include "tests/platform_audio/AudioTestSupport.h"

namespace jv::test {
namespace {

using Playback = AudioTest;

// Three independent readings of one signal: RMS for the level, zero crossings for the pitch, and
// the Goertzel filter for how much of the level sits at 440 Hz. Noise or a wrong sample rate would
// upset at least one of them.
TEST_F(Playback, ToneFromPcmComesOutAtItsLevelAndFrequency) {
    AudioClip* clip = Tone(440.0f);
    EXPECT_EQ(clip->samples(), 44100);
    EXPECT_FLOAT_EQ(clip->length(), 1.0f);
    AudioSource* s = MakeSource(clip);
    s->Play();
    auto out = Listen(0.5f);
    EXPECT_NEAR(SineLevel(out), 0.5f, 0.01f);
    EXPECT_NEAR(ZeroCrossingHz(out, 44100), 440.0f, 1.0f);
    EXPECT_NEAR(ToneLevel(out, 440.0f, 44100), 0.5f, 0.02f);
}

// Every factor on the way to the device multiplies the level.
// A clip uploaded ahead of its first play sounds as one uploaded by the play, and on a device made after it
// the clip is uploaded again rather than played from the old device's buffer.
TEST_F(Playback, APreparedClipPlaysAndIsPreparedAgainForANewDevice) {
    AudioClip* clip = Tone(440.0f);
    ASSERT_TRUE(AudioSystem::Get().PrepareClip(*clip));
    const uint32_t first = clip->deviceBuffer;
    EXPECT_NE(first, 0u);
    ASSERT_TRUE(AudioSystem::Get().PrepareClip(*clip));
    EXPECT_EQ(clip->deviceBuffer, first); // once per device
    AudioSource* s = MakeSource(clip);
    s->Play();
    EXPECT_NEAR(SineLevel(Listen(0.3f)), 0.5f, 0.01f);

    // The source is stopped before its backend is replaced, so the second Play() starts a new
    // voice on the new device. The level and pitch measured there show that the clip's samples
    // really arrived again.
    s->Stop();
    UseLoopback(1);
    ASSERT_TRUE(AudioSystem::Get().PrepareClip(*clip));
    s->Play();
    auto out = Listen(0.3f);
    EXPECT_NEAR(SineLevel(out), 0.5f, 0.01f);
    EXPECT_NEAR(ZeroCrossingHz(out, 44100), 440.0f, 1.0f);
}

TEST_F(Playback, VolumeGroupsAndListenerVolumeScaleTheLevel) {
    // `level` is the clip's amplitude of 0.5 times all four factors, for example 0.8 * 0.5 * 0.5 *
    // 1.0 * 0.5 = 0.1. The fourth row halves both group and parent, giving 0.125, which shows that
    // a child group passes through its parent.
    struct Case {
        float volume, listener, group, parent;
        bool mute;
        float level;
    } cases[] = {
        {1.0f, 1.0f, 1.0f, 1.0f, false, 0.5f},   {0.5f, 1.0f, 1.0f, 1.0f, false, 0.25f},
        {1.0f, 0.5f, 1.0f, 1.0f, false, 0.25f},  {1.0f, 1.0f, 0.5f, 0.5f, false, 0.125f},
        {0.8f, 0.5f, 0.5f, 1.0f, false, 0.1f},   {1.0f, 1.0f, 1.0f, 1.0f, true, 0.0f},
    };
    AudioMixerGroup* parent = AudioMixerGroup::Create("Master");
    AudioMixerGroup* group = AudioMixerGroup::Create("Sfx", parent);
    EXPECT_EQ(AudioMixerGroup::Find("Sfx"), group);
    AudioSource* s = MakeSource(Tone(440.0f));
    s->SetOutputAudioMixerGroup(group);
    s->Play();
    for (const Case& c : cases) {
        s->SetVolume(c.volume);
        AudioListener::SetVolume(c.listener);
        group->SetVolume(c.group);
        parent->SetVolume(c.parent);
        s->SetMute(c.mute);
        Listen(0.04f); // let the device's gain ramp settle
        // The settle time is 0 here because the discarded 0.04 s above has already covered the
        // ramp.
        EXPECT_NEAR(SineLevel(Listen(0.3f, 0, 0.0f)), c.level, 0.006f)
            << c.volume << " " << c.listener << " " << c.group << " " << c.parent << " " << c.mute;
    }
    EXPECT_TRUE(s->isPlaying()); // muted sources keep running
}

// A stored volume is kept as read and may be anything; the levels reaching the device never rise
// above full volume, whether the excess comes through a source or straight to the backend.
TEST_F(Playback, NoLevelRisesAboveFullVolume) {
    AudioClip* clip = Tone(440.0f);
    AudioSource* s = MakeSource(clip);
    // With a volume scale of 50 the tone still measures 0.5, its own amplitude, so the gain was
    // held at 1. This one-shot also uploads the clip, which is what gives `deviceBuffer` its value
    // for the direct backend call below.
    s->PlayOneShot(clip, 50.0f);
    EXPECT_NEAR(SineLevel(Listen(0.3f)), 0.5f, 0.01f);
    s->Stop();
    Listen(0.05f);

    // The voice is started on the backend itself, bypassing AudioSource, so a limit applied only
    // in the source would not be enough to pass.
    AudioVoiceStart start;
    start.buffer = clip->deviceBuffer;
    start.frames = clip->samples();
    start.loop = true;
    AudioVoiceMix mix;
    mix.gain = 16.0f;
    const AudioVoiceId id = loopback->StartVoice(std::move(start), mix);
    ASSERT_NE(id, 0u);
    EXPECT_NEAR(SineLevel(Listen(0.3f)), 0.5f, 0.01f);
    // A NaN fails every ordered comparison and can slip through a simple clamp. The backend is
    // expected to turn it into silence, not full volume.
    mix.gain = std::numeric_limits<float>::quiet_NaN();
    loopback->SetVoiceMix(id, mix);
    Listen(0.04f);
    EXPECT_NEAR(SineLevel(Listen(0.3f, 0, 0.0f)), 0.0f, 0.01f);
    loopback->StopVoice(id);
}

TEST_F(Playback, DistanceRollOffFollowsTheCurve) {
    // `ratio` is the far level over the near level, so the clip's amplitude cancels out.
    // Logarithmic gain is minD / distance: 1/2 at 2 and 1/4 at 4 give 0.5. Linear gain falls from
    // 1 at minD to 0 at maxD: at 6 it is (11 - 6) / (11 - 1) = 0.5, and at 12 it is 0.
    struct Case {
        AudioRolloffMode mode;
        float minD, maxD, near, far, ratio;
    } cases[] = {
        {AudioRolloffMode::Logarithmic, 1.0f, 100.0f, 2.0f, 4.0f, 0.5f},
        {AudioRolloffMode::Logarithmic, 1.0f, 100.0f, 0.5f, 1.0f, 1.0f},  // inside minDistance: full
        {AudioRolloffMode::Logarithmic, 1.0f, 10.0f, 10.0f, 40.0f, 1.0f}, // held beyond maxDistance
        {AudioRolloffMode::Linear, 1.0f, 11.0f, 1.0f, 6.0f, 0.5f},
        {AudioRolloffMode::Linear, 1.0f, 11.0f, 1.0f, 12.0f, 0.0f},
    };
    // The listener stands away from the origin, turned, so both its position and its rotation count.
    GameObject* head = GameObject::Create("Head");
    head->transform()->SetPosition({5.0f, 1.0f, 5.0f});
    head->transform()->SetEulerAngles({0.0f, 90.0f, 0.0f});
    head->AddComponent<AudioListener>();
    for (const Case& c : cases) {
        AudioSource* s = MakeSource(Tone(440.0f), {5.0f, 1.0f, 5.0f + c.near}, 1.0f);
        s->SetRolloffMode(c.mode);
        s->SetMinDistance(c.minD);
        s->SetMaxDistance(c.maxD);
        // The source jumps from near to far in a single step, and Doppler must not turn that jump
        // into a pitch change during the measurement.
        s->SetDopplerLevel(0.0f);
        s->Play();
        float nearLevel = SineLevel(Listen(0.3f));
        s->transform()->SetPosition({5.0f, 1.0f, 5.0f + c.far});
        Listen(0.04f);
        float farLevel = SineLevel(Listen(0.3f, 0, 0.0f));
        EXPECT_NEAR(farLevel / nearLevel, c.ratio, 0.02f) << c.near << " -> " << c.far;
        // Sources from MakeSource() loop, so one left alive would go on sounding under the next
        // case.
        Object::Destroy(s->gameObject());
    }
}

TEST_F(Playback, DirectionAndPanReachTheRightChannel) {
    UseLoopback(2);
    struct Case {
        float listenerYaw;
        Vector3 source;
        float blend, pan;
        bool rightLouder;
    } cases[] = {
        {0.0f, {3.0f, 0.0f, 0.0f}, 1.0f, 0.0f, true},
        {0.0f, {-3.0f, 0.0f, 0.0f}, 1.0f, 0.0f, false},
        {90.0f, {0.0f, 0.0f, 3.0f}, 1.0f, 0.0f, false}, // facing +x, the +z side is on the left
        {0.0f, {-3.0f, 0.0f, 0.0f}, 0.0f, 0.8f, true},  // 2D: position ignored, pan decides
        {0.0f, {3.0f, 0.0f, 0.0f}, 0.0f, -0.8f, false},
    };
    GameObject* head = GameObject::Create("Head");
    head->AddComponent<AudioListener>();
    for (const Case& c : cases) {
        head->transform()->SetEulerAngles({0.0f, c.listenerYaw, 0.0f});
        AudioSource* s = MakeSource(Tone(440.0f), c.source, c.blend);
        s->SetPanStereo(c.pan);
        s->Play();
        // The two channels are read from two successive stretches of sound, not the same one. That
        // works because the tone is steady and nothing moves in between.
        float left = SineLevel(Listen(0.2f, 0)), right = SineLevel(Listen(0.2f, 1));
        // Together the two checks demand a clear winner: the louder side must exceed the other by
        // half. Levels of 0.30 and 0.25 would fail, since 0.30 is not above 0.375.
        EXPECT_EQ(right > left * 1.5f, c.rightLouder) << left << " " << right;
        EXPECT_EQ(left > right * 1.5f, !c.rightLouder) << left << " " << right;
        Object::Destroy(s->gameObject());
    }
}

TEST_F(Playback, OverlappingOneShotsBothSound) {
    AudioSource* s = MakeSource(nullptr);
    AudioClip* low = Tone(440.0f, 0.5f);
    AudioClip* high = Tone(660.0f, 0.5f);
    s->SetVolume(0.8f);
    s->PlayOneShot(low, 1.0f);
    s->PlayOneShot(high, 0.5f);
    s->PlayOneShot(nullptr); // ignored
    EXPECT_TRUE(s->isPlaying());
    auto out = Listen(0.3f);
    // Each one-shot has its own scale on top of the source volume: 0.8 * 1.0 * 0.5 = 0.4 and 0.8 *
    // 0.5 * 0.5 = 0.2. The 0.25 s measured holds 110 and 165 whole cycles, so neither tone leaks
    // into the other's reading.
    EXPECT_NEAR(ToneLevel(out, 440.0f, 44100), 0.4f, 0.02f);
    EXPECT_NEAR(ToneLevel(out, 660.0f, 44100), 0.2f, 0.02f);
    // Now 0.6 s have been rendered, more than the 0.5 s clips last, and the source no longer
    // counts as playing.
    Listen(0.3f);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(Playback, ListenerPauseSilencesAllButSourcesThatIgnoreIt) {
    AudioSource* music = MakeSource(Tone(440.0f));
    music->SetIgnoreListenerPause(true);
    AudioSource* street = MakeSource(Tone(660.0f));
    music->Play();
    // The one-shot starts before Play(), so hearing 880 Hz after the resume also shows that
    // starting the source's own clip does not cut it off. Its two seconds outlast all the
    // listening below.
    street->PlayOneShot(Tone(880.0f, 2.0f));
    street->Play();
    AudioListener::SetPause(true);
    Listen(0.04f);
    auto paused = Listen(0.3f, 0, 0.0f);
    EXPECT_NEAR(ToneLevel(paused, 440.0f, 44100), 0.5f, 0.02f);
    EXPECT_LT(ToneLevel(paused, 660.0f, 44100), 0.01f);
    EXPECT_LT(ToneLevel(paused, 880.0f, 44100), 0.01f);
    EXPECT_TRUE(street->isPlaying());
    AudioListener::SetPause(false);
    Listen(0.04f);
    auto resumed = Listen(0.3f, 0, 0.0f);
    EXPECT_NEAR(ToneLevel(resumed, 660.0f, 44100), 0.5f, 0.02f);
    EXPECT_NEAR(ToneLevel(resumed, 880.0f, 44100), 0.5f, 0.02f);
}

} // namespace
} // namespace jv::test
