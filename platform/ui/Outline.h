#pragma once
// Effects that add copies of a graphic's quads behind it: a shadow offset by effectDistance, an outline
// offset to the four diagonal corners.
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/ui/UiTypes.h"

namespace jv {

class Shadow : public Component {
    JV_COMPONENT(Shadow)
public:
    Color effectColor() const { return effectColor_; }
    void SetEffectColor(Color c) { effectColor_ = c; }
    Vector2 effectDistance() const { return effectDistance_; }
    void SetEffectDistance(Vector2 d) { effectDistance_ = d; }
    // When on, the copies' alpha is also multiplied by each quad's own alpha.
    bool useGraphicAlpha() const { return useGraphicAlpha_; }
    void SetUseGraphicAlpha(bool v) { useGraphicAlpha_ = v; }

    // Inserts the copies before the quads already in `quads`.
    virtual void ModifyQuads(std::vector<UiQuad>& quads) const;
    bool wantsFrameCalls() const override { return false; }

protected:
    // Appends to `out` a copy of quads[0..count) moved by `offset`, in the effect colour.
    void AppendCopy(const std::vector<UiQuad>& quads, size_t count, Vector2 offset, std::vector<UiQuad>& out) const;

private:
    Color effectColor_{0.0f, 0.0f, 0.0f, 0.5f};
    Vector2 effectDistance_{1.0f, -1.0f};
    bool useGraphicAlpha_ = true;
};

class Outline final : public Shadow {
    JV_COMPONENT(Outline)
public:
    void ModifyQuads(std::vector<UiQuad>& quads) const override;
};

} // namespace jv
