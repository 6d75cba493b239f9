#pragma once
// The coach's sounds: thirteen referee whistles, a clap series and two chimes synthesised on first use,
// and the recorded voice clips of the current language and gender from the resources folder "CoachVoice".
// Everything plays as one-shots on the caller's source, relative to the effects volume, and whistles and
// voices duck the music and the street while they sound.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"

namespace jv {

class CoachVoiceFx {
public:
    enum class Kind : int { Cheer = 0, Sprint = 1, Encourage = 2, Chime = 3, ChimeDouble = 4 };
    using ClipList = std::vector<Ref<AudioClip>>;

    // Once per application: the synthesised clips, the voice lists, and the volume model.
    static void Init();
    // The clips alone, without touching the volume model: for the scene build, so no frame decodes them.
    static void Preload();
    // Loads the voice lists of the current language when it changed (or while no female clip exists).
    static void EnsureLanguage();
    static void EnsureLanguage(std::string_view code);

    static void Play(AudioSource* src, Kind kind, bool female);
    // A random voice clip of the gender, or null when there is none (or no source).
    static AudioClip* PlayVoice(AudioSource* src, bool female, float vol);
    // The voice clip at index, limited to the list.
    static AudioClip* PlayVoiceAtIndex(AudioSource* src, bool female, int index, float vol);
    // A random clip that is not the one played last from this list.
    static AudioClip* PickWhistle(const ClipList* list, int& lastIdx);

    static AudioClip* SynthWhistle(std::string name, std::span<const float> starts, float blast, float baseFreq,
                                   float freqEnd, float trillRate, float trillDepth, float secondTone,
                                   float secondToneAmp, float noiseAmt, int seed);
    static AudioClip* Claps(std::string name, int count);
    static AudioClip* Chime(std::string name, bool doubleBeep);
    static AudioClip* Make(std::string name, std::vector<float>&& data);
    static void InitSynthesizedWhistles();

    // What is loaded (empty before Init).
    static const ClipList& CheerWhistles();
    static const ClipList& SprintWhistles();
    static AudioClip* ClapClip();
    static AudioClip* ChimeClip();
    static AudioClip* ChimeDoubleClip();
    static const ClipList& FemaleVoices();
    static const ClipList& MaleVoices();
    static const std::string& LoadedLanguage();
};

} // namespace jv
