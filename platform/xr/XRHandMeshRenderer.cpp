/*
 * Each Update compares the hand's current state with what is shown and switches the skinned
 * renderer between its own materials and the gesture material. Entering the gesture saves the
 * slots. Leaving it goes through Restore, which also runs when the component is disabled, so the
 * gesture material does not linger on the renderer.
 */
#include "platform/xr/XRHandMeshRenderer.h"

#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/xr/XRInput.h"

namespace jv {

Material* XRHandMeshRenderer::GetMaterialField(std::string_view name) const {
    for (const auto& f : fields_)
        if (name == f.name) return f.material.get();
    return nullptr;
}

bool XRHandMeshRenderer::SetMaterialField(std::string_view name, Material* m) {
    for (auto& f : fields_)
        if (name == f.name) {
            f.material = Ref<Material>(m);
            return true;
        }
    return false;
}

void XRHandMeshRenderer::Update() {
    const HandState& hand = XRInput::frame().hands[static_cast<int>(handType)];
    auto* skin = gameObject()->GetComponent<SkinnedMeshRenderer>();
    Material* gesture = systemGestureMaterial();
    const bool want = hand.tracked && hand.systemGesture && gesture && skin;
    if (!want) {
        if (showingGesture_) Restore();
        return;
    }
    // Frames with nothing to change stop here. A gesture material replaced mid-gesture fails this
    // comparison and is applied below.
    if (showingGesture_ && shownGesture_.get() == gesture) return;
    // Remember the hand's own slots only when the gesture begins, not when its material is swapped mid-way.
    if (!showingGesture_) handMaterials_ = skin->sharedMaterials();
    // Three saved slots become three references to the gesture material; a renderer without slots
    // still gets one.
    std::vector<Ref<Material>> slots(handMaterials_.empty() ? 1 : handMaterials_.size(), Ref<Material>(gesture));
    skin->SetSharedMaterials(std::move(slots));
    shownGesture_ = Ref<Material>(gesture);
    showingGesture_ = true;
}

void XRHandMeshRenderer::OnDisable() {
    if (showingGesture_) Restore();
}

void XRHandMeshRenderer::Restore() {
    // Slots someone else set during the gesture are theirs to keep; only our own swap is undone.
    auto* skin = gameObject()->GetComponent<SkinnedMeshRenderer>();
    bool ours = skin != nullptr;
    if (skin)
        for (const auto& m : skin->sharedMaterials()) ours = ours && m.get() == shownGesture_.get();
    if (ours) skin->SetSharedMaterials(handMaterials_);
    // The state is cleared even if the slots were left alone, so the next gesture saves them
    // afresh.
    showingGesture_ = false;
    shownGesture_ = {};
    handMaterials_.clear();
}

JV_REGISTER_COMPONENT(XRHandMeshRenderer);

} // namespace jv
