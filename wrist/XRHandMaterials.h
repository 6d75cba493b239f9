#pragma once
// The game's materials on the tracked hands: the manager puts a left and a right material on the two hand
// meshes a moment after the scene starts (the gesture material too) and gives each hand an override that
// applies its material again when it starts; the debugger logs what the hand meshes carry.
#include <string>
#include <vector>

#include "platform/render/Material.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/xr/XRHandMeshRenderer.h"

namespace jv {

class XRHandsPersistentManager : public Component {
    JV_COMPONENT(XRHandsPersistentManager)
public:
    static constexpr const char* kLeftHandName = "[BuildingBlock] Hand Tracking left";
    static constexpr const char* kRightHandName = "[BuildingBlock] Hand Tracking right";

    Ref<Material> leftHandMaterial, rightHandMaterial;
    bool autoSetupOnPlay = true;
    float setupDelay = 1.0f;
    bool replaceAllMaterialSlots = true;
    bool fixOVRGestureMaterials = true;

    void Start() override;
    // "Setup Hands Now"
    void SetupHandsNow();
    void ApplyMaterialToHand(GameObject* hand, Material* material, const std::string& side);
    bool wantsFrameCalls() const override { return false; }

private:
    Routine Setup();
};

class XRHandMaterialOverride : public Component {
    JV_COMPONENT(XRHandMaterialOverride)
public:
    Ref<Material> handMaterial;
    bool overrideOnStart = true;
    bool overrideEveryFrame = false; // "Solo per debug - disabilita in produzione"
    float checkInterval = 2.0f;      // "Controlla solo ogni N secondi"
    bool replaceAllSlots = true;     // "Sostituisce TUTTI i materiali (incluse gesture)"
    bool fixOVRGestures = true;      // fix for the vendor's gesture materials
    Ref<SkinnedMeshRenderer> skinnedMeshRenderer;
    Ref<XRHandMeshRenderer> ovrMeshRenderer;
    std::vector<Ref<Material>> lastAppliedMaterials;
    float nextCheckTime = 0.0f;

    void Start() override;
    void Update() override;
    void OverrideMaterial();
    // The design-time fill-in of the two renderer references from the own object.
    void OnValidate();

private:
    bool SlotsDiffer() const;
};

class XRHandsTextureDebugger : public Component {
    JV_COMPONENT(XRHandsTextureDebugger)
public:
    Ref<Material> leftHandMaterial, rightHandMaterial;
    bool debugInPlayMode = true;
    bool autoFixMaterials = true;
    std::vector<Ref<SkinnedMeshRenderer>> handRenderers;

    void Start() override;
    // "Force Diagnose"
    void ForceDiagnose();
    bool wantsFrameCalls() const override { return false; }

private:
    Routine Diagnose();
};

} // namespace jv
