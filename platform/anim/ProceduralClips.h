#pragma once
// Humanoid motions made in code: sine swings of the limbs, so models built in code move visibly. Made once
// per engine and shared by every model. Bind-pose convention: every bone's frame is aligned with the model
// (x right, y up, z forward), arms hanging at the sides, legs straight.
//
//   motion  length  loops  cycle
//   Idle    3.0 s   yes    breathing, small sway
//   Idle2   4.0 s   yes    weight shift, looking about
//   Walk    1.0 s   yes    two steps (authored for 1.4 m/s)
//   Run     0.7 s   yes    two strides (authored for 3.2 m/s)
//   Cheer   1.2 s   yes    arms up, bouncing
//   Talk    2.5 s   yes    right-hand gestures, nods
//   Talk2   2.0 s   yes    both-hand gestures
//   Listen  3.0 s   yes    head tilted, slow nods
//   Wave    2.0 s   no     right hand waving (a reaction)
//   Stroll  1.375 s yes    two shorter, calmer steps (authored for 0.8 m/s, the citizens' pace)
#include <string_view>

#include "platform/anim/AnimationClip.h"

namespace jv {

enum class ProceduralMotion { Idle, Idle2, Walk, Run, Cheer, Talk, Talk2, Listen, Wave, Stroll, Count };

// The shared clip of a motion, named "Proc_" + the motion's name ("Proc_Walk").
AnimationClip* ProceduralClip(ProceduralMotion motion);
std::string_view ProceduralMotionName(ProceduralMotion motion);

} // namespace jv
