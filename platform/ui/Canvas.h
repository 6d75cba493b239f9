#pragma once
// A canvas is the root of a tree of UI elements drawn together. A world-space canvas is a flat panel in the
// scene: its size in canvas units is its RectTransform's sizeDelta and its Transform's scale turns units into
// metres; its front is the side its Transform's forward axis points away from (the viewer looks along +z).
// A screen-space canvas covers the window, one canvas unit per pixel.
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTypes.h"

namespace jv {

class Camera;
class Graphic;

class Canvas final : public Component {
    JV_COMPONENT(Canvas)
public:
    RenderMode renderMode() const { return renderMode_; }
    // A root screen-space canvas covers the whole screen: its rectangle follows the screen size.
    void SetRenderMode(RenderMode m);
    // Higher draws later (on top) among canvases.
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int o) { sortingOrder_ = o; }
    Ref<Camera> worldCamera() const { return worldCamera_; }
    void SetWorldCamera(Ref<Camera> c) { worldCamera_ = std::move(c); }

    RectTransform* rectTransform() const { return RectTransform::Of(gameObject()); }
    // Size in canvas units (the RectTransform's size).
    Vector2 size() const { return rectTransform()->rect().size(); }
    void SetSize(Vector2 s) { rectTransform()->SetSizeDelta(s); }
    // True when no ancestor carries a canvas.
    bool isRootCanvas() const;
    Canvas* rootCanvas() const;

    // Every active and enabled graphic under the canvas, in drawing order (parents before children,
    // siblings in order). The vector is cleared first.
    void CollectGraphics(std::vector<Graphic*>& out) const;

    // The window size that screen-space canvases cover (set by the window driver; 1920 x 1080 until then).
    static Vector2 screenSize();
    static void SetScreenSize(Vector2 s);

    void Awake() override { RectTransform::Of(gameObject()); }
    void OnEnable() override;
    void OnDisable() override;
    bool wantsFrameCalls() const override { return false; }

private:
    void FitScreen();
    bool fitsScreen_ = false;
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    int sortingOrder_ = 0;
    Ref<Camera> worldCamera_;
};

// Fades and switches off input for a whole subtree. Alphas of nested groups multiply.
class CanvasGroup final : public Component {
    JV_COMPONENT(CanvasGroup)
public:
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = Mathf::Clamp01(a); }
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool v) { blocksRaycasts_ = v; }

    // Product of the enabled groups' alphas on the object and all its ancestors.
    static float InheritedAlpha(const GameObject* go);

    bool wantsFrameCalls() const override { return false; }

private:
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
};

} // namespace jv
