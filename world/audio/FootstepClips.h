#pragma once
// Two short footstep sounds made in code: a soft low thump of the heel with a brush of grit on top, each
// from its own fixed noise seed, so the run is heard without recorded assets. Made once per engine.
#include <vector>

#include "platform/audio/AudioClip.h"

namespace jv {

// "Footstep_A" and "Footstep_B", mono 44,100 Hz.
const std::vector<Ref<AudioClip>>& FootstepClips();

} // namespace jv
