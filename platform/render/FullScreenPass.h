#pragma once
// An image laid over a camera's whole view after the scene is drawn: a colour with alpha (a fade), an
// optional texture, or the rendered image drawn again through a material. Passes draw in ascending order.
#include "platform/math/Color.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"
#include "platform/scene/Engine.h"

namespace jv {

class Camera;
class RenderWorld;

class FullScreenPass final : public Component {
    JV_COMPONENT(FullScreenPass)
public:
    FullScreenPass();
    ~FullScreenPass() override;

    // Alpha-blended over the view (with the texture's colours when one is set). Alpha 0 draws nothing.
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    Texture* texture() const { return texture_.get(); }
    void SetTexture(Texture* t) { texture_ = Ref<Texture>(t); }
    // When set, the camera's image is drawn again through this material (its "_MainTex" is the image).
    Material* material() const { return material_.get(); }
    void SetMaterial(Material* m) { material_ = Ref<Material>(m); }
    int order() const { return order_; }
    void SetOrder(int o) { order_ = o; }
    // Only this camera's view; none = every camera.
    Camera* camera() const { return camera_.get(); }
    void SetCamera(Camera* c) { camera_ = Ref<Camera>(c); }

    // Something to draw: enabled and either a material or a visible colour.
    bool ShouldDraw() const;

    bool wantsFrameCalls() const override { return false; }

private:
    Color color_ = Color::clear();
    Ref<Texture> texture_;
    Ref<Material> material_;
    Ref<Camera> camera_;
    int order_ = 0;
    RenderWorld* world_ = nullptr;
};

} // namespace jv
