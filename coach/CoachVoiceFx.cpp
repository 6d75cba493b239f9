/*
 * Synthesises the whistles, claps and chimes sample by sample, loads the recorded voices from
 * disk, and plays both through the caller's source. The clips and the flags that guard their
 * loading are kept per engine. Each playing call that gets a source first runs Init and
 * EnsureLanguage, so nothing has to be prepared beforehand, though an early Preload moves the cost
 * away from the first sound. Voices are looked up by language and gender, then in fallback
 * folders, and last among all recordings. Random picks choose the clip, and cheers and sprints
 * also remember the last whistle played.
 */
#include "coach/CoachVoiceFx.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/Loc.h"
#include "core/QuestAudioManager.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioLoader.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Random.h"
#include "platform/scene/Statics.h"
#include "platform/store/Paths.h"

namespace jv {
namespace {

constexpr float kRate = 44100.0f;
constexpr float kTwoPi = 2.0f * Mathf::PI;
constexpr float kWhistleLevel = 0.72f;
constexpr float kClapLevel = 0.65f;
constexpr float kWhistleDuck = 1.0f;
// Added to the clip's length, so the ducking outlasts the voice: a 2 s clip asks for 2.6 s.
constexpr float kVoiceDuckTail = 0.6f;

// Clips are engine assets, so the lists go with the engine that made them.
EngineStatic<CoachVoiceFx::ClipList> s_cheerWhistles;
EngineStatic<CoachVoiceFx::ClipList> s_sprintWhistles;
// -1 matches no index, so the first pick is free to be any whistle.
EngineStatic<int> s_lastCheerIdx(-1);
EngineStatic<int> s_lastSprintIdx(-1);
EngineStatic<Ref<AudioClip>> s_clap;
EngineStatic<Ref<AudioClip>> s_chime;
EngineStatic<Ref<AudioClip>> s_chimeDouble;
EngineStatic<CoachVoiceFx::ClipList> s_female;
EngineStatic<CoachVoiceFx::ClipList> s_male;
EngineStatic<CoachVoiceFx::ClipList> s_common;
// Kept apart from the list itself, so a folder that turned out empty is not scanned again on every
// call.
EngineStatic<bool> s_commonLoaded(false);
EngineStatic<bool> s_init(false);
EngineStatic<bool> s_volumeMade(false);
EngineStatic<std::string> s_loadedLang;

float Uniform(SeededRandom& rng) { return rng.NextFloat(); }

// One whistle recipe: times in seconds, frequencies in Hz. Only the first startCount entries of
// starts count; the rest are zero filler. A trillRate of 0 means a steady tone, and a secondTone
// of 0 means no second pitch.
struct WhistleRow {
    const char* name;
    float starts[3];
    int startCount;
    float blast, baseFreq, freqEnd, trillRate, trillDepth, secondTone;
    int seed;
};

constexpr float kSecondToneAmp = 0.4f;
constexpr float kNoiseAmt = 0.05f;

constexpr WhistleRow kCheer[] = {
    {"Cheer_ClassicPea", {0.0f}, 1, 0.32f, 2850, 2850, 32, 90, 0, 101},
    {"Cheer_Fox40DualTone", {0.0f}, 1, 0.30f, 2780, 2780, 0, 0, 3080, 102},
    {"Cheer_StaccatoSharp", {0.0f}, 1, 0.22f, 2980, 2980, 36, 110, 0, 103},
    {"Cheer_DoubleBlast", {0.0f, 0.22f}, 2, 0.16f, 2820, 2820, 30, 85, 0, 104},
    {"Cheer_RisingPower", {0.0f}, 1, 0.38f, 2650, 3100, 33, 95, 0, 105},
    {"Cheer_DeepRoller", {0.0f}, 1, 0.34f, 2520, 2520, 28, 120, 0, 106},
    {"Cheer_TripleBurst", {0.0f, 0.13f, 0.26f}, 3, 0.09f, 2920, 2920, 34, 75, 0, 107},
    {"Cheer_HighPitchStadium", {0.0f}, 1, 0.28f, 3150, 3150, 0, 0, 3480, 108},
};

constexpr WhistleRow kSprint[] = {
    {"Sprint_ClassicDouble", {0.0f, 0.2f}, 2, 0.15f, 2880, 2880, 32, 90, 0, 201},
    {"Sprint_Fox40Double", {0.0f, 0.2f}, 2, 0.16f, 2800, 2800, 0, 0, 3120, 202},
    {"Sprint_TripleSpurt", {0.0f, 0.12f, 0.24f}, 3, 0.08f, 2960, 2960, 36, 80, 0, 203},
    {"Sprint_RisingDouble", {0.0f, 0.18f}, 2, 0.14f, 2700, 3050, 30, 85, 0, 204},
    {"Sprint_SharpStaccato", {0.0f}, 1, 0.20f, 3040, 3040, 38, 100, 0, 205},
};

void BuildList(std::span<const WhistleRow> rows, CoachVoiceFx::ClipList& out) {
    out.clear();
    for (const WhistleRow& w : rows)
        out.push_back(CoachVoiceFx::SynthWhistle(w.name, std::span<const float>(w.starts, w.startCount), w.blast,
                                                 w.baseFreq, w.freqEnd, w.trillRate, w.trillDepth, w.secondTone,
                                                 kSecondToneAmp, kNoiseAmt, w.seed));
}

std::filesystem::path VoiceRoot() { return Paths::ResourcesPath() / "CoachVoice"; }

CoachVoiceFx::ClipList LoadFolder(const std::filesystem::path& folder, bool recursive = false) {
    return AudioClipLoader::LoadAllFromFolder(folder.string(), recursive);
}

// A list can hold null entries, so its size alone does not show that there is something to play.
bool HasClip(const CoachVoiceFx::ClipList& list) {
    return std::any_of(list.begin(), list.end(), [](const Ref<AudioClip>& c) { return c.get() != nullptr; });
}

// Tries the language's own folder, then Italian, English and the folder without a language,
// stopping at the first that yields a clip. If none does, the list is left as the last folder gave
// it.
void LoadGender(CoachVoiceFx::ClipList& list, std::string_view code, const char* gender) {
    const std::filesystem::path root = VoiceRoot();
    list = LoadFolder(root / std::string(code) / gender);
    const std::filesystem::path fallbacks[] = {root / "it" / gender, root / "en" / gender, root / gender};
    for (const auto& folder : fallbacks) {
        if (HasClip(list)) break;
        list = LoadFolder(folder);
    }
}

// Every clip under the voice folder, only loaded when a gender list is empty: decoding all languages'
// recordings up front would hold every one of them in memory for nothing.
const CoachVoiceFx::ClipList& CommonVoices() {
    if (!s_commonLoaded) {
        s_common = LoadFolder(VoiceRoot(), true);
        s_commonLoaded = true;
    }
    return s_common;
}

// The result points into the lists kept here, so it must not be held across a language change,
// which refills them. When not null, it has at least one real clip and is therefore not empty.
const CoachVoiceFx::ClipList* VoiceList(bool female) {
    const CoachVoiceFx::ClipList& own = female ? s_female.get() : s_male.get();
    if (HasClip(own)) return &own;
    const CoachVoiceFx::ClipList& common = CommonVoices();
    return HasClip(common) ? &common : nullptr;
}

AudioClip* PlayVoiceClip(AudioSource* src, AudioClip* clip, float vol) {
    // A list with some real clips may still give a null one at the chosen index; then nothing
    // plays and no ducking is requested.
    if (!clip) return nullptr;
    src->PlayOneShot(clip, ClampGain(QuestAudioManager::SfxVolume()) * vol);
    QuestAudioManager::RequestCoachDucking(clip->length() + kVoiceDuckTail);
    return clip;
}

// Voice calls start the same way: the sounds exist and the language is current.
bool ReadyToPlay(AudioSource* src) {
    if (!src) return false;
    CoachVoiceFx::Init();
    CoachVoiceFx::EnsureLanguage();
    return true;
}

} // namespace

// ---------------------------------------------------------------- set-up

void CoachVoiceFx::Init() {
    Preload();
    // A flag separate from Preload's, so an earlier Preload alone does not make Init skip the
    // volume model.
    if (s_volumeMade) return;
    s_volumeMade = true;
    (void)QuestAudioManager::SfxVolume(); // makes the volume model if nothing has yet
}

void CoachVoiceFx::Preload() {
    if (s_init) return;
    s_init = true;
    InitSynthesizedWhistles();
    s_clap = Claps("CoachClaps", 3);
    s_chime = Chime("CoachChime", false);
    s_chimeDouble = Chime("CoachChimeDouble", true);
    EnsureLanguage();
}

void CoachVoiceFx::InitSynthesizedWhistles() {
    BuildList(kCheer, s_cheerWhistles.get());
    BuildList(kSprint, s_sprintWhistles.get());
}

void CoachVoiceFx::EnsureLanguage() { EnsureLanguage(Loc::Code()); }

void CoachVoiceFx::EnsureLanguage(std::string_view code) {
    if (code == s_loadedLang.get() && HasClip(s_female)) return;
    s_loadedLang = std::string(code);
    LoadGender(s_female.get(), code, "Female");
    LoadGender(s_male.get(), code, "Male");
    // The common list is dropped too, which frees its recordings; it loads again only if a gender
    // list proves empty.
    s_common->clear();
    s_commonLoaded = false;
}

// ---------------------------------------------------------------- playing

void CoachVoiceFx::Play(AudioSource* src, Kind kind, bool female) {
    if (!ReadyToPlay(src)) return;
    // The stored volume is kept as read, which may be anything; it never lifts a sound above its level.
    const float v = ClampGain(QuestAudioManager::SfxVolume());
    switch (kind) {
    case Kind::Cheer:
        if (AudioClip* w = PickWhistle(&s_cheerWhistles.get(), s_lastCheerIdx.get()))
            src->PlayOneShot(w, kWhistleLevel * v);
        if (AudioClip* c = s_clap->get()) src->PlayOneShot(c, kClapLevel * v);
        // Requested even if no whistle or clap was found. The chimes below request no ducking at
        // all.
        QuestAudioManager::RequestCoachDucking(kWhistleDuck);
        break;
    case Kind::Sprint:
        if (AudioClip* w = PickWhistle(&s_sprintWhistles.get(), s_lastSprintIdx.get()))
            src->PlayOneShot(w, kWhistleLevel * v);
        QuestAudioManager::RequestCoachDucking(kWhistleDuck);
        break;
    case Kind::Encourage:
        PlayVoice(src, female, 1.0f);
        break;
    case Kind::Chime:
        if (AudioClip* c = s_chime->get()) src->PlayOneShot(c, v);
        break;
    case Kind::ChimeDouble:
        if (AudioClip* c = s_chimeDouble->get()) src->PlayOneShot(c, v);
        break;
    default:
        break;
    }
}

AudioClip* CoachVoiceFx::PlayVoice(AudioSource* src, bool female, float vol) {
    if (!ReadyToPlay(src)) return nullptr;
    const ClipList* list = VoiceList(female);
    if (!list) return nullptr;
    const int i = Random::Range(0, static_cast<int>(list->size()));
    return PlayVoiceClip(src, (*list)[static_cast<size_t>(i)].get(), vol);
}

AudioClip* CoachVoiceFx::PlayVoiceAtIndex(AudioSource* src, bool female, int index, float vol) {
    if (!ReadyToPlay(src)) return nullptr;
    const ClipList* list = VoiceList(female);
    if (!list) return nullptr;
    // The list is not empty here, so the upper limit is at least 0. With five clips, index 7 plays
    // the last and -1 the first.
    const int i = Mathf::Clamp(index, 0, static_cast<int>(list->size()) - 1);
    return PlayVoiceClip(src, (*list)[static_cast<size_t>(i)].get(), vol);
}

// A draw equal to the last index moves on by one, wrapping at the end: with eight clips, drawing 7
// after 7 gives 0. This avoids redrawing in a loop, at the price of making the next clip twice as
// likely as the others. A single clip has to repeat, and lastIdx is then left alone.
AudioClip* CoachVoiceFx::PickWhistle(const ClipList* list, int& lastIdx) {
    if (!list || list->empty()) return nullptr;
    const int count = static_cast<int>(list->size());
    if (count == 1) return (*list)[0].get();
    int r = Random::Range(0, count);
    if (r == lastIdx) r = (r + 1) % count;
    lastIdx = r;
    return (*list)[static_cast<size_t>(r)].get();
}

// ---------------------------------------------------------------- synthesis

AudioClip* CoachVoiceFx::SynthWhistle(std::string name, std::span<const float> starts, float blast, float baseFreq,
                                      float freqEnd, float trillRate, float trillDepth, float secondTone,
                                      float secondToneAmp, float noiseAmt, int seed) {
    // Starts must be ascending and not negative: the last one sets the clip's length. Starts 0 and
    // 0.22 with a blast of 0.16 give 0.43 s, of which the final 0.05 s is silence.
    const float lastStart = starts.empty() ? 0.0f : starts.back();
    const int n = std::max(static_cast<int>((lastStart + blast + 0.05f) * kRate), 0);
    std::vector<float> data(static_cast<size_t>(n), 0.0f);
    // A fixed seed gives the same noise each time the clip is built.
    SeededRandom rng(static_cast<uint32_t>(seed));
    const int blastSamples = static_cast<int>(blast * kRate);
    if (blastSamples >= 1) {
        for (float s : starts) {
            const int o = static_cast<int>(s * kRate);
            const int end = std::min(blastSamples, n - o);
            float phi = 0.0f;
            float phi2 = 0.0f;
            for (int j = 0; j < end; ++j) {
                const float t = static_cast<float>(j) / kRate;
                const float trill = trillRate > 0.0f ? std::sin(kTwoPi * trillRate * t) : 0.0f;
                const float g = blast > 0.001f ? Mathf::Clamp01(t / blast) : 0.0f;
                // The pitch glides from baseFreq to freqEnd over the blast, with the trill
                // swinging around it. From 2650 to 3100 Hz, halfway is 2875 Hz, give or take a
                // trillDepth of 95.
                const float f = baseFreq + (freqEnd - baseFreq) * g + trillDepth * trill;
                // The phase is summed step by step because the frequency changes with each sample;
                // computing it as frequency times time would bend the pitch wrongly.
                phi += kTwoPi * f / kRate;
                float h;
                if (secondTone > 0.0f) {
                    phi2 += kTwoPi * secondTone / kRate;
                    h = secondToneAmp * std::sin(phi2);
                } else {
                    // Without a second tone, a quiet octave above the main pitch adds colour, and
                    // secondToneAmp is not used.
                    h = 0.15f * std::sin(2.0f * phi);
                }
                // Fades in over 10 ms and out over 35 ms, so the blast neither starts nor stops
                // with a click. At 5 ms the level is one half.
                const float e = std::min(t / 0.01f, 1.0f) * std::min((blast - t) / 0.035f, 1.0f);
                // The loudness follows the trill between 0.5 and 1, rising as the pitch rises.
                const float a = trillRate > 0.0f ? 0.75f + 0.25f * trill : 1.0f;
                const float noise = 2.0f * Uniform(rng) - 1.0f;
                // Added rather than assigned, so overlapping blasts would mix. With a
                // secondToneAmp of 0.4 and noise of 0.05, one blast peaks at no more than 0.5 *
                // 1.45 = 0.725, below full scale.
                data[static_cast<size_t>(o + j)] += 0.5f * a * e * (std::sin(phi) + h + noiseAmt * noise);
            }
        }
    }
    return Make(std::move(name), std::move(data));
}

AudioClip* CoachVoiceFx::Claps(std::string name, int count) {
    const int n = std::max(static_cast<int>((0.24f * static_cast<float>(count) + 0.15f) * kRate), 0);
    std::vector<float> data(static_cast<size_t>(n), 0.0f);
    SeededRandom rng(11);
    constexpr int kClapSamples = 3969; // 90 ms
    for (int i = 0; i < count; ++i) {
        const float late = Uniform(rng);
        // Each clap comes up to 30 ms late, which keeps the series from sounding mechanical. Claps
        // start at least 210 ms apart and last 90 ms, so they do not overlap.
        const int o = static_cast<int>((0.24f * static_cast<float>(i) + 0.03f * late) * kRate);
        const int end = std::min(n - o, kClapSamples);
        float p = 0.0f;
        for (int j = 0; j < end; ++j) {
            const float w = 2.0f * Uniform(rng) - 1.0f;
            // Taking the difference of neighbouring noise samples removes the low end and leaves a
            // crisp snap. The 18 ms decay brings it below 1 % by the 90 ms cut, so the end is not
            // heard as a click.
            data[static_cast<size_t>(o + j)] += 0.45f * std::exp(-(static_cast<float>(j) / kRate) / 0.018f) * (w - p);
            p = w;
        }
    }
    return Make(std::move(name), std::move(data));
}

AudioClip* CoachVoiceFx::Chime(std::string name, bool doubleBeep) {
    const float length = doubleBeep ? 0.28f : 0.16f;
    const int n = static_cast<int>(length * kRate);
    std::vector<float> data(static_cast<size_t>(n));
    const float low = kTwoPi * 660.0f;
    const float high = kTwoPi * 880.0f;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        // The double chime steps from 660 to 880 Hz at its midpoint, 0.14 s; the single one stays
        // at 660 Hz.
        const float omega = doubleBeep && t > 0.14f ? high : low;
        // The half-sine envelope spans the whole clip, starting at zero, peaking at 0.25 in the
        // middle and falling back to about zero.
        data[static_cast<size_t>(i)] = std::sin(Mathf::PI * t / length) * 0.25f * std::sin(omega * t);
    }
    return Make(std::move(name), std::move(data));
}

AudioClip* CoachVoiceFx::Make(std::string name, std::vector<float>&& data) {
    // One channel, and the rate must equal kRate: a different value here would shift the pitch and
    // length of every synthesised clip.
    return AudioClip::Create(std::move(name), std::move(data), 1, 44100);
}

// ---------------------------------------------------------------- state

const CoachVoiceFx::ClipList& CoachVoiceFx::CheerWhistles() { return s_cheerWhistles; }
const CoachVoiceFx::ClipList& CoachVoiceFx::SprintWhistles() { return s_sprintWhistles; }
AudioClip* CoachVoiceFx::ClapClip() { return s_clap->get(); }
AudioClip* CoachVoiceFx::ChimeClip() { return s_chime->get(); }
AudioClip* CoachVoiceFx::ChimeDoubleClip() { return s_chimeDouble->get(); }
const CoachVoiceFx::ClipList& CoachVoiceFx::FemaleVoices() { return s_female; }
const CoachVoiceFx::ClipList& CoachVoiceFx::MaleVoices() { return s_male; }
const std::string& CoachVoiceFx::LoadedLanguage() { return s_loadedLang; }

} // namespace jv
