/*
 * Keeps enabled canvases registered in UiSystem, sizes the screen-mode ones to the window, and
 * gathers the graphics beneath a canvas for drawing. Each graphic then produces its quads through
 * CollectQuads, which passes them through the shadow and outline effects on the same object. Group
 * alpha is worked out separately, by walking up the ancestors.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/ui/Graphic.h"
#include "platform/ui/Outline.h"
#include "platform/ui/UiSystem.h"

namespace jv {

JV_REGISTER_COMPONENT(Canvas);
JV_REGISTER_COMPONENT(CanvasGroup);
JV_REGISTER_COMPONENT(Shadow);
JV_REGISTER_COMPONENT(Outline);

Vector2 Canvas::screenSize() { return UiSystem::Get().screenSize; }
void Canvas::SetScreenSize(Vector2 s) {
    UiSystem& ui = UiSystem::Get();
    // The draw code passes the size in on every pass, so an unchanged size must cost nothing.
    if (ui.screenSize == s) return;
    ui.screenSize = s;
    for (Canvas* c : ui.canvases) c->FitScreen();
}

void Canvas::SetRenderMode(RenderMode m) {
    renderMode_ = m;
    // The flag starts false, so a canvas whose mode was never set keeps its own size even though
    // renderMode_ starts as a screen mode.
    fitsScreen_ = m != RenderMode::WorldSpace;
    FitScreen();
}

void Canvas::FitScreen() {
    // Only canvases set to a screen mode follow the screen; panels keep the size their builder gives them.
    if (!fitsScreen_ || renderMode_ == RenderMode::WorldSpace || !gameObject() || transform()->parent()) return;
    rectTransform()->SetSizeDelta(UiSystem::Get().screenSize);
}

bool Canvas::isRootCanvas() const {
    for (Transform* p = transform()->parent(); p; p = p->parent())
        if (p->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() const {
    // Each canvas found further up replaces the last, so the topmost one wins; without any, the
    // canvas is its own root.
    Canvas* root = const_cast<Canvas*>(this);
    for (Transform* p = transform()->parent(); p; p = p->parent())
        if (auto* c = p->gameObject()->GetComponent<Canvas>()) root = c;
    return root;
}

namespace {
void CollectUnder(const GameObject* go, std::vector<Graphic*>& out) {
    // activeSelf is enough here, because CollectGraphics has checked the ancestors and the
    // recursion stops at the first inactive object.
    if (!go->activeSelf()) return;
    for (auto& c : go->components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->alive() && g->enabled()) out.push_back(g);
    for (Transform* child : go->transform()->children()) CollectUnder(child->gameObject(), out);
}
} // namespace

void Canvas::CollectGraphics(std::vector<Graphic*>& out) const {
    out.clear();
    if (gameObject()->activeInHierarchy()) CollectUnder(gameObject(), out);
}

float CanvasGroup::InheritedAlpha(const GameObject* go) {
    // A null object gives 1. Groups of 0.5 on an object and on its parent give 0.25.
    float a = 1.0f;
    for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if (auto* g = dynamic_cast<CanvasGroup*>(c.get()); g && g->alive() && g->enabled()) a *= g->alpha();
    return a;
}

// ---- Graphic ----

Canvas* Graphic::canvas() const { return GetComponentInParent<Canvas>(true); }

float Graphic::inheritedAlpha() const { return CanvasGroup::InheritedAlpha(gameObject()); }

void Graphic::CollectQuads(std::vector<UiQuad>& out) {
    out.clear();
    PopulateQuads(out);
    // Effects run in component order, each on the result of the one before: one quad with two
    // Shadows becomes two, then four.
    for (auto& c : gameObject()->components())
        if (auto* fx = dynamic_cast<Shadow*>(c.get()); fx && fx->alive() && fx->enabled()) fx->ModifyQuads(out);
}

// ---- effects ----

void Shadow::AppendCopy(const std::vector<UiQuad>& quads, size_t count, Vector2 offset, std::vector<UiQuad>& out) const {
    for (size_t i = 0; i < count; ++i) {
        // Taken by value because callers pass the same vector as quads and out, and push_back may
        // move its storage. The fixed count keeps the loop off the copies it adds.
        UiQuad q = quads[i];
        q.min += offset;
        q.max += offset;
        float a = effectColor_.a * (useGraphicAlpha_ ? q.color.a : 1.0f);
        q.color = Color(effectColor_.r, effectColor_.g, effectColor_.b, a);
        out.push_back(q);
    }
}

void Shadow::ModifyQuads(std::vector<UiQuad>& quads) const {
    size_t n = quads.size();
    AppendCopy(quads, n, effectDistance_, quads);
    // The copies go behind the originals.
    std::rotate(quads.begin(), quads.begin() + static_cast<std::ptrdiff_t>(n), quads.end());
}

void Outline::ModifyQuads(std::vector<UiQuad>& quads) const {
    size_t n = quads.size();
    Vector2 d = effectDistance();
    const Vector2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    // The first n quads stay the originals throughout, so no copy is copied again. One quad ends
    // as five, the four offset copies first and the original last.
    for (const Vector2& o : offsets) AppendCopy(quads, n, o, quads);
    std::rotate(quads.begin(), quads.begin() + static_cast<std::ptrdiff_t>(n), quads.end());
}

void Canvas::OnEnable() {
    UiSystem::Get().canvases.push_back(this);
    // SetScreenSize reaches only registered canvases, so one that was disabled during a resize
    // catches up here.
    FitScreen();
}
void Canvas::OnDisable() { std::erase(UiSystem::Get().canvases, this); }

} // namespace jv
