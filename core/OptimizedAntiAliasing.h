#pragma once
// A camera image pass on the eye camera. It sets up its material as the headset build does, and hands each
// image on unchanged: the pass filters nothing of its own.
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"
#include "platform/scene/Engine.h"

namespace jv {

class OptimizedAntiAliasing final : public Component {
    JV_COMPONENT(OptimizedAntiAliasing)
public:
    Ref<Camera> targetCamera;
    const Shader* antiAliasingShader = nullptr;
    Ref<Material> antiAliasingMaterial; // owned
    bool isInitialized = false;

    // One rendered image of the camera into the output, which takes the input's size.
    void OnRenderImage(const Texture2D& source, Texture2D& destination);

    void Start() override;
    void OnDestroy() override;
    bool wantsFrameCalls() const override { return false; }
};

} // namespace jv
