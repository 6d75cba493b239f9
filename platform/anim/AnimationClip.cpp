/*
 * Computes humanoid poses from sine channels and blends several poses into one. Sampling starts
 * from the identity pose and adds each channel in turn, so a bone without a channel stays at its
 * bind pose. Blending runs as Begin, one Add per input, then Finish. The running sums stay in the
 * mix between those calls, so a reused mix needs a new Begin.
 */
#include "platform/anim/AnimationClip.h"

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/scene/Engine.h"

namespace jv {

void HumanPose::SetIdentity() {
    rotation.fill(Quaternion::identity());
    position.fill(Vector3::zero());
}

void PoseMix::Begin() {
    // Zero, not identity, because these slots are sums; Finish adds whatever share of the identity
    // is missing.
    for (auto& r : rot_) r = {0.0f, 0.0f, 0.0f, 0.0f};
    pos_.fill(Vector3::zero());
    total_ = 0.0f;
}

void PoseMix::Add(const HumanPose& pose, float weight) {
    // Written as a negated test so that a NaN weight is dropped too instead of spoiling the sums.
    if (!(weight > 0.0f)) return;
    total_ += weight;
    for (int b = 0; b < kHumanBoneCount; ++b) {
        const Quaternion& q = pose.rotation[static_cast<size_t>(b)];
        // Keep every rotation on the hemisphere of the identity so opposite signs do not cancel.
        const float s = q.w < 0.0f ? -weight : weight;
        auto& r = rot_[static_cast<size_t>(b)];
        r[0] += s * q.x;
        r[1] += s * q.y;
        r[2] += s * q.z;
        r[3] += s * q.w;
        pos_[static_cast<size_t>(b)] += pose.position[static_cast<size_t>(b)] * weight;
    }
}

void PoseMix::Finish(HumanPose& out) const {
    // One pose at weight 0.25 leaves 0.75 for the identity, which has only a w part. Positions
    // need no such term, since their rest value is zero.
    const float rest = total_ < 1.0f ? 1.0f - total_ : 0.0f;
    const float posScale = total_ > 1.0f ? 1.0f / total_ : 1.0f;
    for (int b = 0; b < kHumanBoneCount; ++b) {
        const auto& r = rot_[static_cast<size_t>(b)];
        out.rotation[static_cast<size_t>(b)] = Quaternion::Normalize({r[0], r[1], r[2], r[3] + rest});
        out.position[static_cast<size_t>(b)] = pos_[static_cast<size_t>(b)] * posScale;
    }
}

AnimationClip::AnimationClip(std::string name, float length, bool loop)
    : length_(length > 0.0f ? length : 0.0f), loop_(loop) {
    SetName(std::move(name));
}

AnimationClip* AnimationClip::Create(std::string name, float length, bool loop) {
    return Engine::Current().CreateAsset<AnimationClip>(std::move(name), length, loop);
}

void AnimationClip::Sample(float time, HumanPose& out) const {
    out.SetIdentity();
    float t = std::isfinite(time) ? time : 0.0f;
    if (length_ <= 0.0f) t = 0.0f;
    else if (loop_) t = Mathf::Repeat(t, length_);
    else t = Mathf::Clamp(t, 0.0f, length_);
    const float u = length_ > 0.0f ? t / length_ : 0.0f;
    for (const ClipChannel& c : channels_) {
        const size_t b = static_cast<size_t>(c.bone);
        if (b >= static_cast<size_t>(kHumanBoneCount)) continue;
        const float s = std::sin(2.0f * Mathf::PI * (c.cycles * u + c.phase));
        const Vector3 v = c.offset + c.amplitude * s;
        // Channels on one bone stack: positions add up, while rotations multiply in channel order,
        // so that order matters.
        if (c.position) out.position[b] += v;
        else out.rotation[b] = out.rotation[b] * Quaternion::Euler(v);
    }
}

} // namespace jv
