#pragma once
// Which object of a model plays which humanoid bone. An avatar maps bones to object names; an animator
// finds those objects among its own descendants.
#include <array>
#include <string>
#include <string_view>

#include "platform/anim/HumanBodyBones.h"
#include "platform/scene/Object.h"

namespace jv {

class Avatar final : public Object {
public:
    Avatar(std::string name, bool human) : human_(human) { SetName(std::move(name)); }
    // Engine-owned avatar (free it with Object::Destroy).
    static Avatar* Create(std::string name, bool human);

    bool isHuman() const { return human_; }
    bool isValid() const { return true; }

    void SetBoneName(HumanBodyBones bone, std::string objectName);
    // "" when the bone is not mapped.
    const std::string& boneName(HumanBodyBones bone) const;
    // The humanoid bone mapped to an object name, or LastBone.
    HumanBodyBones BoneOfObject(std::string_view objectName) const;

private:
    bool human_;
    std::array<std::string, kHumanBoneCount> names_;
};

} // namespace jv
