#pragma once
// The look of one pooled citizen without a material per citizen: cloth materials are swapped once for shared
// copies on the cloth tint shader, and each activation draws a colouring (hue shift, saturation and value
// factors, a grey tint from a palette, a hair tone) that travels in per-slot property blocks, plus a body
// build with its scale. It also switches the renderers and their shadows for pooling and distance. A plain
// object owned by its QuestPedestrian.
#include <array>
#include <vector>

#include "platform/math/Color.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"

namespace jv {

class PedestrianManager;

enum class BodyType { Thin = 0, Normal = 1, Heavy = 2 };

class PedestrianAppearance {
public:
    struct Slot {
        Ref<Renderer> renderer;
        int index = 0;
        Color baseColor = Color::white();
    };

    static const std::array<Color, 12> s_clothPalette;
    static const std::array<Color, 8> s_hairTones;

    PedestrianAppearance(GameObject* root, const Shader* tintShader);

    // A new colouring and build; returns the scale factors (x, z the build, y the height).
    Vector3 Randomize(const PedestrianManager& cfg, bool isChild, BodyType& body);
    // Switches every renderer; nothing is touched when the state is unchanged.
    void SetRenderersEnabled(bool on);
    void SetShadows(bool on);

    // The cloth tint shader "Jorvane/PedestrianClothTint", registered on first use: the texture and colour
    // turned in hue (_HueShift), scaled in saturation and value (_SatMul, _ValMul), then blended toward
    // _GreyTint by its alpha; drivers/gl applies it.
    static const Shader* TintShader();
    // Frees every converted cloth material (the crowd's manager calls it when it goes).
    static void ClearMaterialCache();
    static bool IsHair(const Material* m);
    static Material* GetConverted(Material* src, const Shader* tintShader);
    static size_t ConvertedCount();

    const std::vector<Ref<Renderer>>& renderers() const { return renderers_; }
    const std::vector<Slot>& clothSlots() const { return clothSlots_; }
    const std::vector<Slot>& hairSlots() const { return hairSlots_; }
    bool renderersEnabled() const { return renderersEnabled_; }
    bool shadowsEnabled() const { return shadowsEnabled_; }

private:
    std::vector<Ref<Renderer>> renderers_;
    std::vector<Slot> clothSlots_;
    std::vector<Slot> hairSlots_;
    bool renderersEnabled_ = true;
    bool shadowsEnabled_ = true;
};

} // namespace jv
