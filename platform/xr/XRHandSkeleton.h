#pragma once
// The tracked hand's bones as scene objects.
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/xr/Headset.h"

namespace jv {

// The hand's bones as scene objects named "Hand_WristRoot", "Hand_Index1", ..., built under the skeleton's
// object the first frame the hand's data is valid and posed from the headset every frame after.
class XRHandSkeleton final : public Component {
    JV_COMPONENT(XRHandSkeleton)
public:
    XRHandSkeleton() = default;
    explicit XRHandSkeleton(Handedness side) : handType(side) {}

    struct Bone {
        HandBone id;
        Ref<Transform> transform;
    };
    Handedness handType = Handedness::Left;
    bool isInitialized() const { return !bones_.empty(); }
    const std::vector<Bone>& bones() const { return bones_; }
    Transform* FindBone(HandBone id) const;

    void Apply(const HandState& s); // called by the headset each frame
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<Bone> bones_;
};

} // namespace jv
