/*
 * An enabled skeleton is listed in shared state, and Apply turns the hand state it is given into
 * bone transforms. The bones are built once and kept through disabling, so enabling again reuses
 * them.
 */
#include "platform/xr/XRHandSkeleton.h"

#include "platform/xr/XRInternal.h"

namespace jv {

using namespace xr_detail;

void XRHandSkeleton::OnEnable() { S().skeletons.push_back(this); }
void XRHandSkeleton::OnDisable() { Unlist(S().skeletons, this); }

Transform* XRHandSkeleton::FindBone(HandBone id) const {
    for (auto& b : bones_)
        if (b.id == id) return b.transform.get();
    return nullptr;
}

void XRHandSkeleton::Apply(const HandState& s) {
    if (!s.dataValid) return;
    if (bones_.empty()) {
        // Bones are listed by id, each parented to its parent bone, which always has a smaller id.
        bones_.reserve(kHandBoneCount);
        for (int i = 0; i < kHandBoneCount; ++i) {
            const auto id = static_cast<HandBone>(i);
            GameObject* go = GameObject::Create(HandBoneName(id));
            // The parent's id doubles as its index in bones_, so bones must be appended in id
            // order. The root hangs from the skeleton's own transform.
            Transform* parent = i == 0 ? transform() : bones_[static_cast<int>(HandBoneParent(id))].transform.get();
            go->transform()->SetParent(parent ? parent : transform(), false);
            bones_.push_back(Bone{id, go->transform()});
        }
    }
    // Valid but untracked data still builds the bones, yet leaves them in their last pose.
    if (!s.tracked) return;
    for (auto& b : bones_)
        if (auto* t = b.transform.get()) {
            const Pose& p = s.bones[static_cast<int>(b.id)];
            t->SetLocalPositionAndRotation(p.position, p.rotation);
        }
}

JV_REGISTER_COMPONENT(XRHandSkeleton);

} // namespace jv
