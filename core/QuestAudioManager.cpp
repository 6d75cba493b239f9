/*
 * Keeps one published manager that holds both volumes in memory, mirrors changes to the
 * preferences and eases a ducking factor each frame. The static calls reach it through the
 * published reference; some create it on demand, while the ducking calls only use one that already
 * exists. Volume steps are rounded first, then pass through the setters, which clamp, store and
 * announce. The music volume and ducking requests also go to the current music player, if there is
 * one.
 */
#include "core/QuestAudioManager.h"

#include <cmath>
#include <limits>
#include <vector>

#include "core/MusicPlayerLink.h"
#include "platform/audio/AudioBackend.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Statics.h"
#include "platform/store/Prefs.h"
#include "platform/text/Format.h"

namespace jv {

JV_REGISTER_COMPONENT(QuestAudioManager);

namespace {

EngineStatic<Ref<QuestAudioManager>> s_instance;

constexpr float kSampleRate = 44100.0f;
constexpr float kFeedbackLevel = 0.45f;

// Ties to even, saturating: a stored volume is read unclamped and may be anything.
int RoundSaturated(float v) {
    const float r = std::nearbyint(v);
    // The negated comparison is also true for NaN, so NaN is caught here and becomes 0 instead of
    // reaching the cast.
    if (!(r > static_cast<float>(std::numeric_limits<int>::min()))) return std::isnan(r) ? 0 : std::numeric_limits<int>::min();
    // The largest int becomes 2147483648 as a float, one more than an int can hold, so equality
    // must saturate too; casting that value would be undefined.
    if (r >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(r);
}

} // namespace

JV_STARTUP_HOOK(BootQuestAudioManager, StartupPhase::BeforeSceneLoad, 0) { QuestAudioManager::Boot(); }

// ---------------------------------------------------------------- instance and properties

QuestAudioManager* QuestAudioManager::CreatePersistent() {
    GameObject* go = GameObject::Create("QuestAudioManager");
    Engine::Current().DontDestroyOnLoad(go);
    auto* m = go->AddComponent<QuestAudioManager>();
    // Publishes the component only if it exists and is alive. The return value is whatever is
    // published, so a caller gets the manager that holds the slot.
    if (m && m->alive()) s_instance = m;
    return s_instance->get();
}

void QuestAudioManager::Boot() {
    if (s_instance->get()) return;
    CreatePersistent();
}

QuestAudioManager* QuestAudioManager::Instance() {
    if (auto* m = s_instance->get()) return m;
    if (auto* found = FindObjectOfType<QuestAudioManager>()) {
        // Publishing the found manager spares later calls the scene search, and its own Awake
        // accepts it because the published instance is itself.
        s_instance = found;
        return found;
    }
    return CreatePersistent();
}

float QuestAudioManager::MusicVolume() { return Instance()->_musicVolume; }
void QuestAudioManager::SetMusicVolume(float value) { Instance()->SetMusicVolume(value, false); }
float QuestAudioManager::SfxVolume() { return Instance()->_sfxVolume; }
void QuestAudioManager::SetSfxVolume(float value) { Instance()->SetSfxVolume(value, false); }

float QuestAudioManager::DuckingMultiplier() {
    const auto* m = s_instance->get();
    return m ? m->_coachDuckMultiplier : 1.0f;
}

void QuestAudioManager::RequestCoachDucking(float duration) {
    // Requests overlap instead of adding up: with 3 seconds left, a request for 1 leaves 3 and a
    // request for 5 gives 5. The player gets the request even when no manager exists.
    if (auto* m = s_instance->get()) m->_coachDuckTimer = std::max(m->_coachDuckTimer, duration);
    if (auto* player = MusicPlayerLink::Current()) player->RequestDucking(duration);
}

// ---------------------------------------------------------------- lifecycle

void QuestAudioManager::Awake() {
    // A later copy removes its whole object and returns before it touches the preferences or adds
    // an audio source.
    if (auto* other = s_instance->get(); other && other != this) {
        Object::Destroy(gameObject());
        return;
    }
    s_instance = this;
    Engine::Current().DontDestroyOnLoad(gameObject());

    // Older builds stored unbalanced levels; everyone starts once from the defaults.
    if (!Prefs::HasKey(PREF_KEY_BALANCED)) {
        Prefs::SetInt(PREF_KEY_BALANCED, 1);
        Prefs::SetFloat(PREF_KEY_MUSIC, DEFAULT_MUSIC_VOL);
        Prefs::SetFloat(PREF_KEY_SFX, DEFAULT_SFX_VOL);
        Prefs::Save();
    }
    _musicVolume = Prefs::GetFloat(PREF_KEY_MUSIC, DEFAULT_MUSIC_VOL);
    _sfxVolume = Prefs::GetFloat(PREF_KEY_SFX, DEFAULT_SFX_VOL);

    AudioSource* src = gameObject()->AddComponent<AudioSource>();
    src->SetPlayOnAwake(false);
    src->SetSpatialBlend(0.0f);
    // The chime answers menu steps, and menus work while the listener is paused.
    src->SetIgnoreListenerPause(true);
    feedbackSource_ = src;
    feedbackClip_ = CreateChimeClip(880.0f, 0.08f);
}

void QuestAudioManager::Start() { ApplyMusicVolume(); }

void QuestAudioManager::Update() {
    const float dt = Time::unscaledDeltaTime();
    float target = 1.0f;
    if (_coachDuckTimer > 0.0f) {
        _coachDuckTimer -= dt;
        target = kDuckedLevel;
    }
    // The factor is eased in both directions. At 4 per second, the way from 1 to 0.2 takes about
    // 0.2 seconds, and so does the way back.
    _coachDuckMultiplier = DuckStep(_coachDuckMultiplier, target, dt);
}

// ---------------------------------------------------------------- volumes

void QuestAudioManager::SetMusicVolume(float val, bool playFeedback) {
    _musicVolume = Mathf::Clamp01(val);
    Prefs::SetFloat(PREF_KEY_MUSIC, _musicVolume);
    ApplyMusicVolume();
    OnMusicVolumeChanged.Invoke(_musicVolume);
    if (playFeedback) PlayFeedbackTick();
}

void QuestAudioManager::SetSfxVolume(float val, bool playFeedback) {
    // The new level is set before the chime plays, so the chime is heard at the volume just
    // chosen. A music step also chimes at the effects volume, since PlayFeedbackTick reads only
    // that.
    _sfxVolume = Mathf::Clamp01(val);
    Prefs::SetFloat(PREF_KEY_SFX, _sfxVolume);
    OnSfxVolumeChanged.Invoke(_sfxVolume);
    if (playFeedback) PlayFeedbackTick();
}

void QuestAudioManager::AdjustMusic(float delta, bool playFeedback) {
    SetMusicVolume(StepToTenth(_musicVolume, delta), playFeedback);
}

void QuestAudioManager::AdjustSfx(float delta, bool playFeedback) {
    SetSfxVolume(StepToTenth(_sfxVolume, delta), playFeedback);
}

void QuestAudioManager::ApplyMusicVolume() {
    if (auto* player = MusicPlayerLink::Current()) player->SetVolume(ClampGain(_musicVolume));
}

void QuestAudioManager::PlayFeedbackTick() {
    AudioSource* src = feedbackSource_.get();
    AudioClip* clip = feedbackClip_.get();
    if (!src || !clip) return;
    src->SetVolume(ClampGain(_sfxVolume * kFeedbackLevel));
    src->PlayOneShot(clip);
}

// ---------------------------------------------------------------- rules

float QuestAudioManager::StepToTenth(float current, float delta) {
    const float sum = current + delta;
    const float tenths = sum * 10.0f;
    // A step lands on the tenths grid even from an uneven start: 0.28 plus 0.1 is 0.38, which
    // rounds to 4 tenths and gives 0.4. The result may leave 0..1, as 1.0 plus 0.1 does; the
    // setters clamp it.
    return static_cast<float>(RoundSaturated(tenths)) / 10.0f;
}

float QuestAudioManager::DuckStep(float current, float target, float dt) {
    // Within 0.005 of the target the factor stays put, so it can rest slightly off the target.
    // Outside that band MoveTowards stops at the target and never overshoots.
    if (std::fabs(current - target) <= 0.005f) return current;
    return Mathf::MoveTowards(current, target, kDuckRate * dt);
}

AudioClip* QuestAudioManager::CreateChimeClip(float freq, float duration) {
    // A zero or negative duration gives no samples, so the division by duration below is never
    // reached. The 0.08 second chime has about 3528 samples.
    const int n = std::max(static_cast<int>(duration * kSampleRate), 0);
    std::vector<float> data(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        // The second sine rises from zero and falls back to about zero at the end. Without it, 880
        // Hz over 0.08 seconds would stop after 70.4 cycles, in the middle of a wave, and click.
        data[static_cast<size_t>(i)] =
            std::sin(2.0f * Mathf::PI * freq * t) * std::sin(Mathf::PI * t / duration) * 0.35f;
    }
    return AudioClip::Create("VolChime", std::move(data), 1, 44100);
}

std::string QuestAudioManager::FormatSlider(float val, int totalBars) {
    const int percent = RoundSaturated(val * 100.0f);
    const int bars = std::max(totalBars, 0);
    // Only the bar count is clamped, not the percentage: 1.2 with 10 bars shows ten filled bars
    // and 120%. At 0.28 the 2.8 bars round to 3.
    const int filled = Mathf::Clamp(RoundSaturated(static_cast<float>(totalBars) * val), 0, bars);
    std::string bar;
    // Each square takes three bytes in UTF-8.
    bar.reserve(static_cast<size_t>(bars) * 3);
    for (int i = 0; i < bars; ++i) bar += i < filled ? "\u25A0" : "\u25A1";
    return Format(Culture::Invariant(), "[ - ]  [ {0} ]  {1,3}%  [ + ]", bar, percent);
}

} // namespace jv
