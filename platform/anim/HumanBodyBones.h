#pragma once
// The standard bones of a humanoid skeleton, and their standard names ("Hips", "LeftLowerArm", ...).
#include <optional>
#include <string_view>

namespace jv {

enum class HumanBodyBones : int {
    Hips,
    Spine,
    Chest,
    UpperChest,
    Neck,
    Head,
    LeftShoulder,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightShoulder,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    LeftToes,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    RightToes,
    LeftEye,
    RightEye,
    Jaw,
    LastBone
};

constexpr int kHumanBoneCount = static_cast<int>(HumanBodyBones::LastBone);

// "" for LastBone or an out-of-range value.
std::string_view HumanBoneName(HumanBodyBones bone);
// Exact, case-sensitive match of a standard name.
std::optional<HumanBodyBones> HumanBoneFromName(std::string_view name);

} // namespace jv
