#pragma once
// The street's sounds, synthesised at first use from fixed seeds (44,100 Hz mono) and kept for the engine's
// life: four chatter loops for the crowd babble, three car horns and the two ambience beds. The loops join
// seamlessly: each is made a little longer than its length and its tail is cross-faded over its head.
#include <span>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace jv {

// "babble_small_1", "babble_small_2" (two voices), "babble_moderate_1" (three), "babble_strong_1" (four):
// speech-shaped murmur without words, 8 s loops.
const std::vector<AudioClip*>& BabbleClips();
// "horn_tap_1", "horn_tap_2" (short two-tone taps) and "horn_long_1" (a long press).
const std::vector<AudioClip*>& HornClips();
// "traffic_bed": a low rumble with passing swells, a 24 s loop.
AudioClip* TrafficBedClip();
// "birds_bed": sparse chirps over silence, a 16 s loop.
AudioClip* BirdsBedClip();

namespace street_audio {
// Cross-fades the last `fade` samples of `s` over its first ones and drops them: the result loops without a
// seam. `s` must hold more than 2 x fade samples.
void FoldLoop(std::vector<float>& s, int fade);
// Scales the samples so that the largest magnitude is `peak` (silence stays silent).
void Normalise(std::span<float> s, float peak);
} // namespace street_audio

} // namespace jv
