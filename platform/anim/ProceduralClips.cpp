/*
 * Builds humanoid motions from sine channels and keeps one clip per motion in a cache.
 * ProceduralClip checks the enum value, has Make fill that motion's slot on the first request, and
 * returns the stored clip afterwards. Make names the clip through ProceduralMotionName and adds
 * its channels with Rot and Pos, and the walking motions share Gait. The enum value indexes both
 * the cache and the name table, so Count must stay last.
 */
#include "platform/anim/ProceduralClips.h"

#include <array>
#include <string>

#include "platform/scene/Statics.h"

namespace jv {

namespace {
using B = HumanBodyBones;
constexpr int kCount = static_cast<int>(ProceduralMotion::Count);

EngineStatic<std::array<Ref<AnimationClip>, kCount>> g_clips;

// Rotation channel: Euler degrees offset + amplitude x sin.
ClipChannel Rot(B bone, Vector3 offset, Vector3 amplitude, float cycles = 1.0f, float phase = 0.0f) {
    // Phase is a fraction of a cycle, and cycles counts sine periods per clip length. The motions
    // below use whole counts, so a looping clip ends in the pose it began with.
    return {bone, false, offset, amplitude, cycles, phase};
}
// Position channel, metres.
ClipChannel Pos(B bone, Vector3 offset, Vector3 amplitude, float cycles = 1.0f, float phase = 0.0f) {
    return {bone, true, offset, amplitude, cycles, phase};
}

// Left and right limbs swing half a cycle apart. Signs: +x turns a hanging limb backward, +z turns the
// right arm out to the side (and the left arm in), so the left arm uses -z.
void Gait(AnimationClip& c, float leg, float knee, float arm, float elbow, float bob, float lean) {
    // A quarter cycle into Walk the left thigh is at -24 degrees (forward) and the left arm at +18
    // (back), so each arm swings against the leg on its side.
    c.AddChannel(Rot(B::LeftUpperLeg, {}, {-leg, 0, 0}));
    c.AddChannel(Rot(B::RightUpperLeg, {}, {-leg, 0, 0}, 1.0f, 0.5f));
    // The knee bends most while its leg swings forward under the body.
    c.AddChannel(Rot(B::LeftLowerLeg, {knee, 0, 0}, {knee, 0, 0}, 1.0f, 0.25f));
    // Offset equal to amplitude keeps the bend between 0 and twice knee (0 to 36 degrees for
    // Walk), so the shin never folds forward.
    c.AddChannel(Rot(B::RightLowerLeg, {knee, 0, 0}, {knee, 0, 0}, 1.0f, 0.75f));
    c.AddChannel(Rot(B::LeftFoot, {}, {leg * 0.3f, 0, 0}, 1.0f, 0.1f));
    c.AddChannel(Rot(B::RightFoot, {}, {leg * 0.3f, 0, 0}, 1.0f, 0.6f));
    c.AddChannel(Rot(B::LeftUpperArm, {0, 0, -6}, {arm, 0, 0}));
    c.AddChannel(Rot(B::RightUpperArm, {0, 0, 6}, {arm, 0, 0}, 1.0f, 0.5f));
    // The elbow stays bent between 0.75 and 1.25 of its angle: -60 to -100 degrees for Run.
    c.AddChannel(Rot(B::LeftLowerArm, {-elbow, 0, 0}, {-elbow * 0.25f, 0, 0}));
    c.AddChannel(Rot(B::RightLowerArm, {-elbow, 0, 0}, {-elbow * 0.25f, 0, 0}, 1.0f, 0.5f));
    // Two bobs per cycle (one per step), lowest as the feet pass.
    c.AddChannel(Pos(B::Hips, {0, -bob, 0}, {0, bob, 0}, 2.0f, 0.25f));
    c.AddChannel(Rot(B::Hips, {}, {0, 6, 0}));
    // The spine turns 5 degrees against the hips' 6, so the chest keeps facing nearly straight
    // ahead.
    c.AddChannel(Rot(B::Spine, {lean, 0, 0}, {0, -5, 0}));
    // The head takes back 0.6 of the lean: for Run, 6 of 10 degrees.
    c.AddChannel(Rot(B::Head, {-lean * 0.6f, 0, 0}, {0, 1.5f, 0}, 2.0f));
}

AnimationClip* Make(ProceduralMotion m) {
    const std::string name = "Proc_" + std::string(ProceduralMotionName(m));
    AnimationClip* c = nullptr;
    switch (m) {
    case ProceduralMotion::Idle:
        c = AnimationClip::Create(name, 3.0f, true);
        c->AddChannel(Rot(B::Chest, {}, {1.5f, 0, 0}));
        c->AddChannel(Rot(B::Head, {}, {1.0f, 4.0f, 0}, 1.0f, 0.3f));
        c->AddChannel(Rot(B::LeftUpperArm, {0, 0, -4}, {0, 0, -1.5f}));
        c->AddChannel(Rot(B::RightUpperArm, {0, 0, 4}, {0, 0, 1.5f}));
        // An empty amplitude holds the bone still at its offset.
        c->AddChannel(Rot(B::LeftLowerArm, {-8, 0, 0}, {}));
        c->AddChannel(Rot(B::RightLowerArm, {-8, 0, 0}, {}));
        c->AddChannel(Pos(B::Hips, {}, {0.01f, 0, 0}));
        break;
    case ProceduralMotion::Idle2:
        c = AnimationClip::Create(name, 4.0f, true);
        c->AddChannel(Pos(B::Hips, {}, {0.03f, 0, 0}));
        c->AddChannel(Rot(B::Hips, {}, {0, 0, 3}));
        c->AddChannel(Rot(B::Spine, {}, {0, 0, -4}));
        c->AddChannel(Rot(B::Head, {}, {0, 25, 0}, 1.0f, 0.25f));
        // The thighs undo the 3-degree roll of the hips in step with it, so the legs stay upright
        // while the pelvis tilts.
        c->AddChannel(Rot(B::LeftUpperLeg, {}, {0, 0, -3}));
        c->AddChannel(Rot(B::RightUpperLeg, {}, {0, 0, -3}));
        c->AddChannel(Rot(B::LeftLowerArm, {-20, 0, 0}, {}));
        c->AddChannel(Rot(B::RightLowerArm, {-20, 0, 0}, {}));
        break;
    case ProceduralMotion::Walk:
        c = AnimationClip::Create(name, 1.0f, true);
        Gait(*c, 24.0f, 18.0f, 18.0f, 16.0f, 0.02f, 3.0f);
        break;
    case ProceduralMotion::Run:
        c = AnimationClip::Create(name, 0.7f, true);
        Gait(*c, 42.0f, 38.0f, 34.0f, 80.0f, 0.045f, 10.0f);
        break;
    case ProceduralMotion::Cheer:
        c = AnimationClip::Create(name, 1.2f, true);
        c->AddChannel(Rot(B::LeftUpperArm, {0, 0, -150}, {0, 0, -15}, 2.0f));
        c->AddChannel(Rot(B::RightUpperArm, {0, 0, 150}, {0, 0, 15}, 2.0f));
        c->AddChannel(Rot(B::LeftLowerArm, {0, 0, -15}, {0, 0, -10}, 2.0f));
        c->AddChannel(Rot(B::RightLowerArm, {0, 0, 15}, {0, 0, 10}, 2.0f));
        // Hips move between 0 and 6 cm above the bind height, never below it.
        c->AddChannel(Pos(B::Hips, {0, 0.03f, 0}, {0, 0.03f, 0}, 2.0f));
        c->AddChannel(Rot(B::Head, {-10, 0, 0}, {0, 0, 6}));
        c->AddChannel(Rot(B::LeftLowerLeg, {8, 0, 0}, {8, 0, 0}, 2.0f, 0.5f));
        c->AddChannel(Rot(B::RightLowerLeg, {8, 0, 0}, {8, 0, 0}, 2.0f, 0.5f));
        break;
    case ProceduralMotion::Talk:
        c = AnimationClip::Create(name, 2.5f, true);
        c->AddChannel(Rot(B::RightUpperArm, {-25, 0, 8}, {-12, 0, 4}, 2.0f));
        // Three forearm cycles against two of the upper arm: the pair lines up again only after
        // the full 2.5 s, which hides the repetition.
        c->AddChannel(Rot(B::RightLowerArm, {-55, 0, 0}, {-20, 8, 0}, 3.0f));
        c->AddChannel(Rot(B::LeftLowerArm, {-15, 0, 0}, {}));
        c->AddChannel(Rot(B::Head, {}, {5, 6, 0}, 3.0f));
        c->AddChannel(Rot(B::Spine, {}, {0, 4, 0}));
        break;
    case ProceduralMotion::Talk2:
        c = AnimationClip::Create(name, 2.0f, true);
        c->AddChannel(Rot(B::LeftUpperArm, {-20, 0, -8}, {-10, 0, -5}, 2.0f));
        c->AddChannel(Rot(B::RightUpperArm, {-20, 0, 8}, {-10, 0, 5}, 2.0f, 0.5f));
        c->AddChannel(Rot(B::LeftLowerArm, {-50, 0, 0}, {-18, 0, 0}, 2.0f));
        c->AddChannel(Rot(B::RightLowerArm, {-50, 0, 0}, {-18, 0, 0}, 2.0f, 0.5f));
        c->AddChannel(Rot(B::Head, {}, {4, -8, 0}, 2.0f));
        break;
    case ProceduralMotion::Listen:
        c = AnimationClip::Create(name, 3.0f, true);
        c->AddChannel(Rot(B::Head, {0, 0, 8}, {4, 0, 0}, 2.0f));
        c->AddChannel(Rot(B::LeftUpperArm, {-15, 0, -10}, {}));
        c->AddChannel(Rot(B::RightUpperArm, {-15, 0, 10}, {}));
        // A mirrored pose keeps x and negates y and z.
        c->AddChannel(Rot(B::LeftLowerArm, {-70, 20, 0}, {}));
        c->AddChannel(Rot(B::RightLowerArm, {-70, -20, 0}, {}));
        c->AddChannel(Pos(B::Hips, {}, {0.015f, 0, 0}));
        break;
    case ProceduralMotion::Wave:
        c = AnimationClip::Create(name, 2.0f, false);
        // The arm is up from the first frame; the clip itself holds no raising or lowering.
        c->AddChannel(Rot(B::RightUpperArm, {0, 0, 140}, {}));
        c->AddChannel(Rot(B::RightLowerArm, {0, 0, 10}, {0, 0, 25}, 4.0f));
        c->AddChannel(Rot(B::Head, {0, 10, 0}, {}));
        break;
    case ProceduralMotion::Stroll:
        c = AnimationClip::Create(name, 1.375f, true);
        // Length and leg swing must suit the ground speed or the feet slide: 0.8 m/s x 1.375 s is
        // 1.1 m per cycle against Walk's 1.4 m, hence 17 degrees instead of 24.
        Gait(*c, 17.0f, 14.0f, 11.0f, 12.0f, 0.012f, 1.5f);
        break;
    case ProceduralMotion::Count:
        break;
    }
    return c;
}
} // namespace

std::string_view ProceduralMotionName(ProceduralMotion motion) {
    // In enum order. A name left out at the end would be an empty view, and its clip would be
    // called just "Proc_".
    static constexpr std::array<std::string_view, kCount> kNames = {"Idle", "Idle2", "Walk", "Run", "Cheer",
                                                                    "Talk", "Talk2", "Listen", "Wave", "Stroll"};
    const int i = static_cast<int>(motion);
    return i >= 0 && i < kCount ? kNames[static_cast<size_t>(i)] : std::string_view{};
}

AnimationClip* ProceduralClip(ProceduralMotion motion) {
    const int i = static_cast<int>(motion);
    if (i < 0 || i >= kCount) return nullptr;
    Ref<AnimationClip>& slot = g_clips.get()[static_cast<size_t>(i)];
    if (!slot) slot = Ref<AnimationClip>(Make(motion));
    return slot.get();
}

} // namespace jv
