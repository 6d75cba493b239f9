/*
 * Gives each music test a running engine with an otherwise plain street and a music folder of its
 * own. A test puts files and preferences in place first, then calls AddPlayer, because the player
 * takes up its tracks and stored choices as it wakes. FinishScan then drives frames and pending
 * loads until the folder tracks are in, and ActiveNames reads back the playlist that came out. The
 * fakes keep what the player announces so a test can check it.
 */
#pragma once
// A street with the music player: tracks made in memory or written as files into folders the test owns,
// stand-ins for the watch and the coach, and the music folder pointed at a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/RunLinks.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioLoader.h"
#include "platform/scene/Engine.h"
#include "support/EngineFixture.h"
#include "wrist/QuestWebRadioPlayer.h"

namespace jv::test {

class FakeWatch final : public Component, public WatchLink {
public:
    void ShowWatchBanner(const std::string& banner, float seconds) override {
        banners.push_back(banner);
        bannerSeconds = seconds;
    }
    float CurrentHeartRate() const override { return 0.0f; }
    float TotalCaloriesKcal() const override { return 0.0f; }
    std::vector<std::string> banners;
    float bannerSeconds = 0.0f;
};

class FakeCoach final : public Component, public CoachAvatarLink {
public:
    // The coach is reached through the link, so it must publish itself on waking, before the
    // player announces a track.
    void Awake() override { CoachAvatarLink::Publish(this); }
    void ShowCoachCallout(std::string_view message, float seconds) override {
        callouts.emplace_back(message);
        // Holds the last call's duration only, while the texts pile up.
        calloutSeconds = seconds;
    }
    void ToggleCoachGender() override {}
    void CycleWorkoutMode() override {}
    void CycleRandomOutfitAndShoes() override {}
    std::string ActiveCoachName() const override { return "SARA"; }
    std::string CurrentModeLabel() const override { return ""; }
    void SnapToPlayer() override {}
    Transform* CoachNode() const override { return nullptr; }
    std::vector<std::string> callouts;
    float calloutSeconds = 0.0f;
};

// A silent clip in memory.
inline Ref<AudioClip> Track(const std::string& name, float seconds = 30.0f) {
    // One sample per 1/44100 s: the default 30 seconds makes 1,323,000 zeros.
    return Ref<AudioClip>(AudioClip::Create(name, std::vector<float>(static_cast<size_t>(seconds * 44100.0f), 0.0f)));
}

// A short quiet tone written as a file (".ogg" or ".wav" by the name's extension).
inline void WriteTrackFile(const std::filesystem::path& path, float seconds = 0.5f) {
    std::filesystem::create_directories(path.parent_path());
    const size_t frames = static_cast<size_t>(seconds * 44100.0f);
    std::vector<float> s(frames * 2);
    // Both channels get the same square wave, 50 frames at 0 and 50 at 0.1, so a period of 100
    // frames or 441 Hz.
    for (size_t i = 0; i < frames; ++i) s[2 * i] = s[2 * i + 1] = 0.1f * static_cast<float>((i / 50) % 2);
    if (path.extension() == ".ogg") {
        std::string error;
        // ASSERT needs a void function and leaves only this helper; the calling test runs on after
        // a failure.
        ASSERT_TRUE(audiofile::WriteOggVorbis(path.string(), s, 2, 44100, 0.3, error)) << error;
        return;
    }
    // A 16-bit PCM WAV.
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    // Two channels of two bytes make 4 bytes a frame: 0.5 s is 22050 frames and 88200 bytes, and
    // the RIFF size adds the 36 header bytes that follow it.
    const uint32_t bytes = static_cast<uint32_t>(frames * 4);
    f.write("RIFF", 4); u32(36 + bytes); f.write("WAVEfmt ", 8); u32(16); u16(1); u16(2); u32(44100);
    u32(44100 * 4); u16(4); u16(16); f.write("data", 4); u32(bytes);
    for (float v : s) u16(static_cast<uint16_t>(static_cast<int16_t>(v * 32767.0f)));
}

class MusicTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The old value is copied into a string because setenv may invalidate the pointer getenv
        // returned.
        const char* old = std::getenv("XDG_MUSIC_DIR");
        oldMusicDir_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_MUSIC_DIR", musicDir.path().c_str(), 1);
        SceneManager::Register("MusicStreet", [] { GameObject::Create("Street"); });
        engine->Start("MusicStreet");
    }
    void TearDown() override {
        // The engine goes down first, while the variable still names the test's folder; a variable
        // that was unset before is unset again, not left empty.
        EngineTest::TearDown();
        if (oldMusicDir_) setenv("XDG_MUSIC_DIR", oldMusicDir_->c_str(), 1);
        else unsetenv("XDG_MUSIC_DIR");
    }

    // The player with these in-game tracks, set before it wakes.
    QuestWebRadioPlayer* AddPlayer(std::vector<Ref<AudioClip>> tracks, bool playOnStart = true) {
        GameObject* go = GameObject::Create("GameManager");
        // A component wakes as soon as it is added to an active object, so the object stays off
        // until the tracks and playOnStart are set.
        go->SetActive(false);
        auto* p = go->AddComponent<QuestWebRadioPlayer>();
        p->workoutTracks = std::move(tracks);
        p->playOnStart = playOnStart;
        go->SetActive(true);
        return p;
    }
    // Frames until the folder scan is over (it waits for each load).
    void FinishScan(QuestWebRadioPlayer* p) {
        // The limit of 2000 frames, about 28 seconds of engine time, turns a scan that never ends
        // into a failure instead of a hang.
        for (int i = 0; i < 2000 && !p->scanDone(); ++i) {
            AudioClipLoader::FinishPendingLoads();
            engine->Step(1.0f / 72.0f);
        }
        ASSERT_TRUE(p->scanDone());
    }
    std::vector<std::string> ActiveNames(const QuestWebRadioPlayer* p) const {
        std::vector<std::string> names;
        // An empty slot becomes "", which keeps the positions in line with the playlist.
        for (const Ref<AudioClip>& c : p->activePlaylist) names.push_back(c ? c->name() : "");
        return names;
    }

    TempDir musicDir;

private:
    std::optional<std::string> oldMusicDir_;
};

} // namespace jv::test
