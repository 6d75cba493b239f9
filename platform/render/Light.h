/*
 * Keeps the settings of a scene light as plain values. Setters store what they are given without
 * clamping or notifying anything, so code that draws must read the getters again to see a change.
 * Construction and destruction tie the object to RenderWorld's light list, which
 * FirstDirectional() searches.
 */
#pragma once
// Scene lights. A directional light shines along its object's +z.
#include "platform/math/Color.h"
#include "platform/scene/Engine.h"

namespace jv {

class RenderWorld;

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

class Light final : public Component {
    JV_COMPONENT(Light)
public:
    Light();
    ~Light() override;

    LightType type() const { return type_; }
    void SetType(LightType t) { type_ = t; }
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    float intensity() const { return intensity_; }
    void SetIntensity(float i) { intensity_ = i; }
    float range() const { return range_; }
    void SetRange(float r) { range_ = r; }
    float spotAngle() const { return spotAngle_; }
    void SetSpotAngle(float a) { spotAngle_ = a; }
    LightShadows shadows() const { return shadows_; }
    void SetShadows(LightShadows s) { shadows_ = s; }
    float shadowStrength() const { return shadowStrength_; }
    void SetShadowStrength(float s) { shadowStrength_ = s; }
    int cullingMask() const { return cullingMask_; }
    void SetCullingMask(int m) { cullingMask_ = m; }

    // The first enabled directional light, or null.
    static Light* FirstDirectional();

    bool wantsFrameCalls() const override { return false; }

private:
    LightType type_ = LightType::Directional;
    Color color_ = Color::white();
    float intensity_ = 1.0f;
    float range_ = 10.0f;
    float spotAngle_ = 30.0f;
    LightShadows shadows_ = LightShadows::None;
    float shadowStrength_ = 1.0f;
    // -1 has all bits set, so a new light's mask leaves nothing out.
    int cullingMask_ = -1;
    // Kept from construction so that the destructor unregisters from the same world the light was
    // added to.
    RenderWorld* world_ = nullptr;
};

} // namespace jv
