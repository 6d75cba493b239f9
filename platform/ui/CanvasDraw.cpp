// Puts the root canvases into the frame's draw list: each graphic's quads as ready vertices, text over the
// glyph atlas, images over their sprite's texture.
#include <algorithm>

#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace jv {
namespace {

// Reused from frame to frame.
struct Scratch {
    std::vector<Canvas*> canvases;
    std::vector<Graphic*> graphics;
    std::vector<UiQuad> quads;
    std::vector<DrawVertex> vertices;
};

Scratch& TheScratch() {
    static Scratch s;
    return s;
}

// Turns one graphic into one geometry draw: quads in the graphic's local space are moved to the
// space toClip expects, faded by the group alpha and split into triangles. The scratch vectors are
// overwritten for each graphic.
void AddGraphic(Graphic& g, const Matrix4x4& toClip, const Matrix4x4& canvasInverse, std::vector<GeometryDraw>& into,
                DrawList& out, Scratch& s) {
    g.CollectQuads(s.quads);
    if (s.quads.empty()) return;
    // For world canvases canvasInverse is the identity, so vertices end up in world space; for
    // screen canvases they end up in the canvas's own units.
    const Matrix4x4 toSpace = canvasInverse * g.transform()->localToWorldMatrix();
    const float alpha = g.inheritedAlpha();
    s.vertices.clear();
    for (const UiQuad& q : s.quads) {
        Color c = q.color;
        c.a *= alpha;
        const Vector3 p00 = toSpace.MultiplyPoint3x4(Vector3(q.min.x, q.min.y, 0));
        const Vector3 p10 = toSpace.MultiplyPoint3x4(Vector3(q.max.x, q.min.y, 0));
        const Vector3 p11 = toSpace.MultiplyPoint3x4(Vector3(q.max.x, q.max.y, 0));
        const Vector3 p01 = toSpace.MultiplyPoint3x4(Vector3(q.min.x, q.max.y, 0));
        // Two triangles without an index buffer, p00 p10 p11 and p00 p11 p01, which share the
        // diagonal from p00 to p11.
        const DrawVertex v[6] = {MakeDrawVertex(p00, q.uvMin, c), MakeDrawVertex(p10, {q.uvMax.x, q.uvMin.y}, c),
                                 MakeDrawVertex(p11, q.uvMax, c), MakeDrawVertex(p00, q.uvMin, c),
                                 MakeDrawVertex(p11, q.uvMax, c), MakeDrawVertex(p01, {q.uvMin.x, q.uvMax.y}, c)};
        s.vertices.insert(s.vertices.end(), v, v + 6);
    }
    GeometryDraw& d = out.AddGeometry(into, toClip, s.vertices.data(), s.vertices.size());
    if (dynamic_cast<Text*>(&g)) {
        d.textureMode = GeometryTexture::GlyphAtlas;
        out.atlas = &UiSystem::Get().atlas;
    } else if (auto* img = dynamic_cast<Image*>(&g); img && img->sprite() && img->sprite()->texture()) {
        auto* t2 = dynamic_cast<Texture2D*>(img->sprite()->texture());
        // An image with no sprite, no texture or an empty texture keeps the texture mode
        // AddGeometry gave the draw.
        if (t2 && t2->width() > 0 && t2->height() > 0) {
            d.textureMode = GeometryTexture::Texture;
            d.texture = t2;
        }
    }
}

void AddCanvases(Camera* camera, bool worldSpace, int width, int height, DrawList& out) {
    // Comes before the camera test, so that screen canvases are resized even when the world pass
    // has nothing to draw with.
    Canvas::SetScreenSize(Vector2(static_cast<float>(width), static_cast<float>(height)));
    if (worldSpace && !camera) return;
    Scratch& s = TheScratch();
    const auto& all = UiSystem::Get().canvases;
    // Works on a copy, since filtering and sorting must not disturb the registration order that
    // settles ties.
    s.canvases.assign(all.begin(), all.end());
    // Nested canvases are left out because CollectGraphics on the root already descends into them;
    // keeping them would draw their graphics twice.
    std::erase_if(s.canvases, [&](Canvas* c) {
        return !c->isActiveAndEnabled() || !c->isRootCanvas() || (c->renderMode() == RenderMode::WorldSpace) != worldSpace;
    });
    // In order, equal orders as they came: an insertion sort, since std::stable_sort takes a buffer from the
    // heap every frame and there are only a few canvases.
    const auto before = [](const Canvas* a, const Canvas* b) { return a->sortingOrder() < b->sortingOrder(); };
    // upper_bound finds the first canvas of a higher order, and the rotation moves the current one
    // in front of it. Orders 0, 2, 1 become 0, 1, 2, and equal orders never pass each other.
    for (auto it = s.canvases.begin(); it != s.canvases.end(); ++it)
        std::rotate(std::upper_bound(s.canvases.begin(), it, *it, before), it, it + 1);
    auto& into = worldSpace ? out.worldUi : out.screenUi;
    for (Canvas* canvas : s.canvases) {
        // Screen space: canvas units to clip space across the canvas rectangle.
        Matrix4x4 toClip = out.viewProj;
        Matrix4x4 canvasInverse = Matrix4x4::identity();
        if (!worldSpace) {
            const Rect r = canvas->rectTransform()->rect();
            // Maps the rectangle to -1..1 on both axes wherever its pivot lies. With x = -960 and
            // width 1920 the shift is 0 and the scale 2/1920, so -960 goes to -1 and 960 to 1.
            toClip = Matrix4x4::Translate(Vector3(-1.0f - 2.0f * r.x / r.width, -1.0f - 2.0f * r.y / r.height, 0.0f)) *
                     Matrix4x4::Scale(Vector3(2.0f / r.width, 2.0f / r.height, 1.0f));
            // Cancels the canvas's own position, rotation and scale, so that only the placement of
            // the graphics within it counts on screen.
            canvasInverse = canvas->transform()->worldToLocalMatrix();
        }
        canvas->CollectGraphics(s.graphics);
        for (Graphic* g : s.graphics) AddGraphic(*g, toClip, canvasInverse, into, out, s);
    }
}

// Initialising this constant installs the hook during static initialisation; the comma expression
// only supplies a value to store.
const bool g_installed = (DrawListBuilder::SetCanvasHook(&AddCanvases), true);

} // namespace
} // namespace jv
