#pragma once
// The look of one pooled citizen: its renderers, switched off while it is parked and their shadows off
// beyond the crowd's shadow distance. A plain object owned by its QuestPedestrian.
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"

namespace jv {

enum class BodyType { Thin = 0, Normal = 1, Heavy = 2 };

class PedestrianAppearance {
public:
    PedestrianAppearance(GameObject* root, const Shader* tintShader);

    // Switches every renderer; nothing is touched when the state is unchanged.
    void SetRenderersEnabled(bool on);
    void SetShadows(bool on);

    const std::vector<Ref<Renderer>>& renderers() const { return renderers_; }
    bool renderersEnabled() const { return renderersEnabled_; }
    bool shadowsEnabled() const { return shadowsEnabled_; }

private:
    std::vector<Ref<Renderer>> renderers_;
    bool renderersEnabled_ = true;
    bool shadowsEnabled_ = true;
};

} // namespace jv
