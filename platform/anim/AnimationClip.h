#pragma once
// Humanoid animation clips and the poses they produce. A pose holds, for every humanoid bone, a local
// rotation and a local position offset from the bone's bind pose; identity means "as modelled".
// Clips are made in code from channels: each channel swings one bone's Euler angles (degrees) or position
// (metres) as offset + amplitude x sin(2 pi (cycles x t / length + phase)).
#include <array>
#include <string>
#include <vector>

#include "platform/anim/HumanBodyBones.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Object.h"

namespace jv {

struct HumanPose {
    std::array<Quaternion, kHumanBoneCount> rotation;
    std::array<Vector3, kHumanBoneCount> position;
    HumanPose() { SetIdentity(); }
    void SetIdentity();
};

// Weighted blend of poses. Weights below a total of 1 leave the rest to the bind pose, weights above 1 are
// normalised, so a mixer whose inputs are all at 0 shows the model as built.
class PoseMix {
public:
    void Begin();
    void Add(const HumanPose& pose, float weight);
    void Finish(HumanPose& out) const;

private:
    std::array<std::array<float, 4>, kHumanBoneCount> rot_{};
    std::array<Vector3, kHumanBoneCount> pos_{};
    float total_ = 0.0f;
};

struct ClipChannel {
    HumanBodyBones bone = HumanBodyBones::Hips;
    bool position = false;  // false: Euler angles in degrees (z, then x, then y); true: metres
    Vector3 offset;
    Vector3 amplitude;
    float cycles = 1.0f;    // full swings per clip length (whole numbers keep a looping clip seamless)
    float phase = 0.0f;     // in cycles
};

class AnimationClip final : public Object {
public:
    AnimationClip(std::string name, float length, bool loop);

    // Engine-owned clip (free it with Object::Destroy).
    static AnimationClip* Create(std::string name, float length, bool loop);

    float length() const { return length_; }
    bool isLooping() const { return loop_; }
    float frameRate() const { return 30.0f; }
    bool humanMotion() const { return true; }
    const std::vector<ClipChannel>& channels() const { return channels_; }
    void AddChannel(const ClipChannel& c) { channels_.push_back(c); }

    // The pose at a time in seconds: wrapped into the clip when it loops, held at the ends when it does not.
    void Sample(float time, HumanPose& out) const;

private:
    float length_;
    bool loop_;
    std::vector<ClipChannel> channels_;
};

} // namespace jv
