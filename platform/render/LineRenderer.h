#pragma once
// A strip of camera-facing quads through a list of points, with widths and colours blended from start to
// end. Points are in world space, or in the object's space with useWorldSpace off.
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/render/Renderer.h"

namespace jv {

class LineRenderer final : public Renderer {
    JV_COMPONENT(LineRenderer)
public:
    // Starts with the engine's default material, so a line shows before the game gives it one.
    LineRenderer() { SetSharedMaterial(Material::defaultMaterial()); }

    int positionCount() const { return static_cast<int>(positions_.size()); }
    void SetPositionCount(int n) { positions_.resize(static_cast<size_t>(n < 0 ? 0 : n), Vector3::zero()); }
    const std::vector<Vector3>& positions() const { return positions_; }
    void SetPositions(std::vector<Vector3> p) { positions_ = std::move(p); }
    // Out-of-range indices are ignored (read as zero).
    void SetPosition(int i, Vector3 p);
    Vector3 GetPosition(int i) const;

    float startWidth() const { return startWidth_; }
    void SetStartWidth(float w) { startWidth_ = w; }
    float endWidth() const { return endWidth_; }
    void SetEndWidth(float w) { endWidth_ = w; }
    void SetWidth(float w) { startWidth_ = endWidth_ = w; }
    float widthMultiplier() const { return widthMultiplier_; }
    void SetWidthMultiplier(float m) { widthMultiplier_ = m; }
    // Width at a fraction 0..1 along the line.
    float WidthAt(float t) const;

    Color startColor() const { return startColor_; }
    void SetStartColor(Color c) { startColor_ = c; }
    Color endColor() const { return endColor_; }
    void SetEndColor(Color c) { endColor_ = c; }
    void SetColor(Color c) { startColor_ = endColor_ = c; }
    Color ColorAt(float t) const { return Color::Lerp(startColor_, endColor_, t); }

    bool loop() const { return loop_; }
    void SetLoop(bool on) { loop_ = on; }
    bool useWorldSpace() const { return useWorldSpace_; }
    void SetUseWorldSpace(bool on) { useWorldSpace_ = on; }
    // Point i in world space.
    Vector3 WorldPosition(int i) const;

    RendererKind kind() const override { return RendererKind::Line; }
    Bounds bounds() const override;
    bool ShouldDraw() const override { return Renderer::ShouldDraw() && positions_.size() >= 2; }

private:
    std::vector<Vector3> positions_;
    float startWidth_ = 1.0f;
    float endWidth_ = 1.0f;
    float widthMultiplier_ = 1.0f;
    Color startColor_ = Color::white();
    Color endColor_ = Color::white();
    bool loop_ = false;
    bool useWorldSpace_ = true;
};

} // namespace jv
