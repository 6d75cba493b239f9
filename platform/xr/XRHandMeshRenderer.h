#pragma once
// Draws a tracked hand through the skinned mesh renderer on its object and, while the hand makes the system
// gesture, shows the gesture material on every slot in place of the hand's own materials (put back when the
// gesture ends). Its materials are named fields, so code that restyles the hands can reach each one by name.
#include <array>
#include <string_view>
#include <vector>

#include "platform/render/Material.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/xr/Headset.h"

namespace jv {

class XRHandMeshRenderer final : public Component {
    JV_COMPONENT(XRHandMeshRenderer)
public:
    struct MaterialField {
        const char* name;
        Ref<Material> material;
    };
    static constexpr const char* kSystemGestureField = "_systemGestureMaterial";

    XRHandMeshRenderer() = default;
    explicit XRHandMeshRenderer(Handedness side) : handType(side) {}

    Handedness handType = Handedness::Left;

    Material* systemGestureMaterial() const { return fields_[0].material.get(); }
    void SetSystemGestureMaterial(Material* m) { fields_[0].material = Ref<Material>(m); }
    // Every material field, for code that walks them by name.
    const std::array<MaterialField, 1>& materialFields() const { return fields_; }
    // Null when no field has that name.
    Material* GetMaterialField(std::string_view name) const;
    // False (and nothing changes) when no field has that name.
    bool SetMaterialField(std::string_view name, Material* m);

    bool showingSystemGesture() const { return showingGesture_; }

    void Update() override;
    void OnDisable() override;

private:
    void Restore();

    std::array<MaterialField, 1> fields_{{{kSystemGestureField, {}}}};
    bool showingGesture_ = false;
    Ref<Material> shownGesture_;
    std::vector<Ref<Material>> handMaterials_; // the slots as they were before the gesture
};

} // namespace jv
