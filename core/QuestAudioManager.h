#pragma once
// The application's two user volumes (music, effects), stored in the preferences, and the short ducking of
// the other sounds while the coach speaks. One per application, on a persistent object made before the
// first scene loads.
//
//   QuestAudioManager::SfxVolume()                       effects volume 0..1 (creates the manager if needed)
//   QuestAudioManager::Instance()->AdjustMusic(+0.1f, true)   menu step by a tenth, with the feedback chime
//   QuestAudioManager::DuckingMultiplier()               1, down to 0.2 while the coach speaks
//   QuestAudioManager::RequestCoachDucking(seconds)
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Event.h"

namespace jv {

class QuestAudioManager final : public Component {
    JV_COMPONENT(QuestAudioManager)
public:
    static constexpr const char* PREF_KEY_MUSIC = "HLM_VOL_MUSIC";
    static constexpr const char* PREF_KEY_SFX = "HLM_VOL_SFX";
    static constexpr const char* PREF_KEY_BALANCED = "HLM_AUDIO_BALANCED_V2";
    static constexpr float DEFAULT_MUSIC_VOL = 0.28f;
    static constexpr float DEFAULT_SFX_VOL = 0.85f;
    static constexpr float kDuckedLevel = 0.2f;
    static constexpr float kDuckRate = 4.0f; // factor change per second of real time

    // Raised with the new volume after clamping.
    static inline Event<float> OnMusicVolumeChanged;
    static inline Event<float> OnSfxVolumeChanged;

    // Start-up hook: makes the persistent manager unless one is published.
    static void Boot();
    // The published manager; else the first one in the scene; else a new one made as Boot does.
    static QuestAudioManager* Instance();

    // The volumes as stored (reading creates the manager); writing stores without the chime.
    static float MusicVolume();
    static void SetMusicVolume(float value);
    static float SfxVolume();
    static void SetSfxVolume(float value);
    // The current coach-ducking factor; 1 without a manager (never creates one).
    static float DuckingMultiplier();
    // Keeps the ducking on for at least `duration` seconds of real time and passes it on to the music player.
    static void RequestCoachDucking(float duration);

    // Clamp to 0..1, store (not flushed), announce; the music volume also goes to the music player.
    void SetMusicVolume(float val, bool playFeedback);
    void SetSfxVolume(float val, bool playFeedback);
    // Volume + delta, rounded to tenths.
    void AdjustMusic(float delta, bool playFeedback);
    void AdjustSfx(float delta, bool playFeedback);
    void ApplyMusicVolume();
    void ApplySfxVolume() {}
    void PlayFeedbackTick();

    // A mono 44,100 Hz sine tone under a half-sine swell, peak 0.35, named "VolChime".
    static AudioClip* CreateChimeClip(float freq, float duration);
    // "[ - ]  [ ■■■□□□□□□□ ]   28%  [ + ]"
    static std::string FormatSlider(float val, int totalBars);

    // The pure rules behind the operations above.
    static float StepToTenth(float current, float delta);
    // One frame of the ducking factor toward target; inside the dead band it stays.
    static float DuckStep(float current, float target, float dt);

    AudioSource* feedbackSource() const { return feedbackSource_.get(); }
    AudioClip* feedbackClip() const { return feedbackClip_.get(); }
    float coachDuckTimer() const { return _coachDuckTimer; }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    static QuestAudioManager* CreatePersistent();

    float _musicVolume = DEFAULT_MUSIC_VOL;
    float _sfxVolume = DEFAULT_SFX_VOL;
    Ref<AudioSource> feedbackSource_;
    Ref<AudioClip> feedbackClip_;
    float _coachDuckTimer = 0.0f;
    float _coachDuckMultiplier = 1.0f;
};

} // namespace jv
