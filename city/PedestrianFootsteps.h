#pragma once
// The citizens' footsteps: six short steps on paving (a soft heel thump under a filtered scuff, 60-120 ms),
// synthesised at first use from fixed seeds and kept for the engine's life.
#include <vector>

#include "platform/audio/AudioClip.h"

namespace jv {

// "PedStep_0".."PedStep_5", 44,100 Hz mono.
const std::vector<AudioClip*>& PedestrianFootstepClips();

} // namespace jv
