#pragma once
// A tracked hand drawn as a simple skinned hand: a palm on the wrist bone and a rounded box on every finger
// joint, skinned to the hand skeleton's bones. The skeleton makes its bones the first frame the hand's data is
// valid, so the mesh is built then, from the bones' own lengths; the hand shows only while it is tracked.
// Material slot 0 dresses the palm, slot 1 the fingers.
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/Engine.h"

namespace jv {

class XRHand;
class XRHandSkeleton;

class TrackedHandMesh final : public Component {
    JV_COMPONENT(TrackedHandMesh)
public:
    static constexpr int kPalmSlot = 0;
    static constexpr int kFingerSlot = 1;

    bool built() const { return built_; }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Build(XRHandSkeleton& skeleton, SkinnedMeshRenderer& skin);

    Ref<XRHand> hand_;
    Ref<XRHandSkeleton> skeleton_;
    Ref<SkinnedMeshRenderer> skin_;
    Ref<Mesh> mesh_; // built here, freed with the component
    bool built_ = false;
};

} // namespace jv
