/*
 * Turns the live scene into a flat DrawList. Build takes the view from the main camera and the
 * light from the first directional light, drops renderers outside the frustum, widens lines into
 * quads, resolves each remaining sub-mesh's material into a DrawSurface, lets the canvas hook add
 * its draws and ends with the full-screen passes. Lines and passes share one vertex array, and
 * their draws refer to it by first and count. Posed copies of skinned meshes live in the builder
 * between frames, and the list points at them, so the builder must outlive any use of its list.
 */
#include "platform/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/render/Camera.h"
#include "platform/render/FullScreenPass.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/Texture.h"
#include "platform/text/Log.h"

namespace jv {

DrawVertex MakeDrawVertex(Vector3 p, Vector2 uv, Color c, Vector3 n) {
    return DrawVertex{p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
}

// ---------------------------------------------------------------- list

int DrawList::drawCalls() const {
    auto geometry = [](const std::vector<GeometryDraw>& v) {
        return static_cast<int>(std::count_if(v.begin(), v.end(), [](const GeometryDraw& g) { return g.count > 0; }));
    };
    int n = static_cast<int>(opaque.size());
    // A line strip is counted through its entry in blended; adding the size of lines as well would
    // count it twice.
    for (const MeshDraw& d : blended)
        if (d.mesh || (d.line >= 0 && lines[static_cast<size_t>(d.line)].count > 0)) ++n;
    return n + geometry(worldUi) + geometry(screenUi) + geometry(passes);
}

// The vectors keep their capacity. The view matrix, camera position and light keep their old
// values, so viewProj means something only while hasCamera is true.
void DrawList::Clear() {
    hasCamera = false;
    clearColor = Color::black();
    opaque.clear();
    blended.clear();
    vertices.clear();
    lines.clear();
    worldUi.clear();
    screenUi.clear();
    passes.clear();
    atlas = nullptr;
    renderersSeen = renderersCulled = 0;
}

GeometryDraw& DrawList::AddGeometry(std::vector<GeometryDraw>& into, const Matrix4x4& toClip, const DrawVertex* v,
                                    size_t n) {
    GeometryDraw& g = into.emplace_back();
    g.toClip = toClip;
    // Taken before the append: with 12 vertices present and n = 6, the draw covers 12 to 17. v
    // must not point into vertices, which may reallocate here, and the returned reference holds
    // only until the next draw is added to the same list.
    g.first = static_cast<uint32_t>(vertices.size());
    g.count = static_cast<uint32_t>(n);
    vertices.insert(vertices.end(), v, v + n);
    return g;
}

// ---------------------------------------------------------------- frustum

Frustum::Frustum(const Matrix4x4& m) {
    // A clip-space point is inside when -w <= x <= w, and likewise for y and z. The left test, w +
    // x >= 0, is row 3 plus row 0 applied to the world point, so the sum of the rows is the plane
    // itself; the others follow the same way. The planes are not normalised, so their values serve
    // for sign tests, not as distances.
    const Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    auto add = [](Vector4 a, Vector4 b, float s) { return Vector4(a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w); };
    planes_[0] = add(r3, r0, 1.0f);  // left
    planes_[1] = add(r3, r0, -1.0f); // right
    planes_[2] = add(r3, r1, 1.0f);  // bottom
    planes_[3] = add(r3, r1, -1.0f); // top
    planes_[4] = add(r3, r2, 1.0f);  // near
    planes_[5] = add(r3, r2, -1.0f); // far
}

bool Frustum::Intersects(const Bounds& b) const {
    for (const Vector4& p : planes_) {
        const float centre = p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w;
        // The most that a corner can add to the centre's value. For the plane (1, 0, 0, 5), a box
        // at x = -7 with extent 1 gives -2 + 1 = -1 and is out; with extent 3 it gives 1 and
        // stays. A box past a corner of the frustum can pass all six tests, which costs a draw but
        // loses nothing visible.
        const float reach = std::fabs(p.x) * b.extents.x + std::fabs(p.y) * b.extents.y + std::fabs(p.z) * b.extents.z;
        if (centre + reach < 0.0f) return false;
    }
    return true;
}

// ---------------------------------------------------------------- builder

namespace {

DrawListBuilder::CanvasHook g_canvasHook = nullptr;
constexpr Color kSky{0.47f, 0.64f, 0.86f, 1.0f};

// Null for no texture, for one that is not a Texture2D and for one without a size; the surface is
// then drawn in plain colour.
Texture2D* Drawable(Texture* t) {
    auto* t2 = dynamic_cast<Texture2D*>(t);
    return t2 && t2->width() > 0 && t2->height() > 0 ? t2 : nullptr;
}

// The coach's outfit shader ("_OutfitPartMode" and five colours): each part in its colour of the look, the
// one-piece (mode 1) in three.
void OutfitSurface(const Material& m, DrawSurface& s) {
    static const int mode = Shader::PropertyToID("_OutfitPartMode");
    if (!m.HasProperty(mode)) return;
    static const int top = Shader::PropertyToID("_TopColor"), bottom = Shader::PropertyToID("_BottomColor"),
                     shoe = Shader::PropertyToID("_ShoeColor"), sock = Shader::PropertyToID("_SockColor"),
                     stripe = Shader::PropertyToID("_StripeColor");
    // The mode and colours are read from the material alone, not from the property block. A mode
    // outside 1 to 6 leaves the surface as it was.
    switch (static_cast<int>(m.GetFloat(mode))) {
    case 1:
        s.outfit = 1;
        s.outfitTop = m.GetColor(top);
        s.outfitBottom = m.GetColor(bottom);
        s.outfitStripe = m.GetColor(stripe);
        break;
    case 2:
    case 6: s.color = m.GetColor(shoe); break;
    case 3: s.color = m.GetColor(sock); break;
    case 4: s.color = m.GetColor(top); break;
    case 5: s.color = m.GetColor(bottom); break;
    default: break;
    }
}

// A slot's material with the renderer's property block over it; `blend` says which pass draws it.
DrawSurface SurfaceOf(const Renderer& r, int slot, bool& blend) {
    DrawSurface s;
    const auto& mats = r.sharedMaterials();
    // Slots past the end share the last material: with two materials, slot 3 takes material 1. An
    // empty list or a null entry falls back to the default material.
    const Material* m = mats.empty() ? nullptr : mats[std::min<size_t>(static_cast<size_t>(slot), mats.size() - 1)].get();
    if (!m) m = Material::defaultMaterial();
    const int tint = m->shader()->tintId(); // "_Color" unless the shader names another tint
    s.color = m->GetColor(tint);
    Texture* tex = m->mainTexture();
    const Vector2 sc = m->mainTextureScale(), off = m->mainTextureOffset();
    s.uvST = Vector4(sc.x, sc.y, off.x, off.y);
    s.lit = m->shader()->lighting() == ShaderLighting::Lit;
    blend = m->shader()->blend() == ShaderBlend::Alpha || m->renderQueue() >= RenderQueue::Transparent;
    // Must run before the block is applied, so that a block's tint still wins over the part's
    // colour.
    OutfitSurface(*m, s);
    if (const MaterialPropertyBlock* b = r.propertyBlockFor(slot)) {
        if (auto* v = b->properties().Find(tint, ShaderPropertyType::Color))
            s.color = Color(v->value.x, v->value.y, v->value.z, v->value.w);
        // An entry holding a null texture also replaces the material's, which leaves the surface
        // untextured.
        if (auto* v = b->properties().Find(Material::MainTexId(), ShaderPropertyType::Texture)) tex = v->texture.get();
    }
    s.texture = Drawable(tex);
    // Tested after the block: a block that fades an opaque material to alpha 0.5 has to move the
    // draw to the blended pass.
    blend = blend || s.color.a < 1.0f;
    // The citizens' cloth tint: the block's values over the material's, over the shader's defaults.
    static const Shader* clothTint = nullptr;
    // Looked up again at each call until the shader is found, then kept.
    if (!clothTint) clothTint = Shader::Find("Jorvane/PedestrianClothTint");
    if (clothTint && m->shader() == clothTint) {
        const MaterialPropertyBlock* b = r.propertyBlockFor(slot);
        auto value = [&](int id, ShaderPropertyType type) -> Vector4 {
            if (b)
                if (auto* v = b->properties().Find(id, type)) return v->value;
            if (auto* v = m->properties().Find(id, type)) return v->value;
            if (auto* v = m->shader()->defaults().Find(id, type)) return v->value;
            return {};
        };
        static const int hue = Shader::PropertyToID("_HueShift"), sat = Shader::PropertyToID("_SatMul"),
                         val = Shader::PropertyToID("_ValMul"), grey = Shader::PropertyToID("_GreyTint");
        s.clothTint = true;
        s.hsvTint = Vector4(value(hue, ShaderPropertyType::Float).x, value(sat, ShaderPropertyType::Float).x,
                            value(val, ShaderPropertyType::Float).x, 0.0f);
        const Vector4 g = value(grey, ShaderPropertyType::Color);
        s.greyTint = Color(g.x, g.y, g.z, g.w);
    }
    return s;
}

} // namespace

// A skinned renderer's posed copy, baked once a frame and only when a bone or the renderer moved.
struct DrawListBuilder::Impl {
    struct Posed {
        // Tells whether the renderer at the map's key is still the one that was baked; the address
        // alone cannot, since it may be reused.
        Ref<SkinnedMeshRenderer> ref;
        Mesh mesh;
        Ref<Mesh> source;
        uint64_t sourceVersion = 0;
        uint64_t poseKey = 0;
    };
    // Draws hold the address of Posed::mesh. An unordered_map does not move its elements when it
    // grows, so a renderer added later in the same Build leaves earlier draws valid; a vector
    // would not.
    std::unordered_map<const SkinnedMeshRenderer*, Posed> posed;
    std::vector<Renderer*> drawable;
    std::vector<FullScreenPass*> passes;
    uint64_t frame = 0;
    bool warnedPassMaterial = false;

    Mesh* PosedMesh(SkinnedMeshRenderer& r) {
        Mesh* src = r.sharedMesh();
        if (!src) return nullptr;
        Posed& p = posed[&r];
        if (p.ref.get() != &r) { // a new renderer where a dead one was
            p.ref = Ref<SkinnedMeshRenderer>(&r);
            // Without a source the test below sees a new one and bakes, even if the new renderer's
            // key happens to equal the old one's.
            p.source.Reset();
        }
        // The key is the sum of the world versions of the renderer and its bones, null bones
        // skipped. Versions 5, 3 and 4 give 12; if one bone moves on to 5 the sum is 13 and the
        // mesh is baked again. This relies on versions going up with each move.
        uint64_t key = r.transform()->worldVersion();
        for (const Ref<Transform>& b : r.bones())
            if (Transform* t = b.get()) key += t->worldVersion();
        // The version catches a mesh edited in place, where the pointer stays the same.
        const bool newSource = p.source.get() != src || p.sourceVersion != src->version();
        if (newSource || key != p.poseKey) {
            p.poseKey = key;
            p.source = Ref<Mesh>(src);
            p.sourceVersion = src->version();
            r.BakeMesh(p.mesh);
        }
        return &p.mesh;
    }

    void Sweep() {
        // Walks the cache on every 120th call only; until then an entry whose renderer has died
        // just takes up memory.
        if (++frame % 120 != 0) return;
        std::erase_if(posed, [](const auto& kv) { return !kv.second.ref; });
    }
};

// One hook serves all builders; null turns canvases off.
void DrawListBuilder::SetCanvasHook(CanvasHook hook) { g_canvasHook = hook; }

DrawListBuilder::DrawListBuilder() : impl_(new Impl) {}
DrawListBuilder::~DrawListBuilder() { delete impl_; }

void DrawListBuilder::Build(int width, int height, DrawList& out) {
    // Cleared before the size test, so that a target without area yields an empty list and not the
    // last frame's.
    out.Clear();
    if (width <= 0 || height <= 0) return;
    Impl& w = *impl_;

    Camera* cam = Camera::main();
    if (cam) {
        // Has to come before projectionMatrix, whose aspect is derived from the pixel size unless
        // one was set.
        cam->SetPixelSize(width, height);
        out.hasCamera = true;
        // Only Skybox gets the fixed sky colour; Depth and Nothing fall to the background colour
        // as SolidColor does.
        out.clearColor = cam->clearFlags() == CameraClearFlags::Skybox ? kSky : cam->backgroundColor();
        out.viewProj = cam->projectionMatrix() * cam->worldToCameraMatrix();
        out.cameraPos = cam->transform()->position();
    }
    const Light* sun = Light::FirstDirectional();
    // The light shines along its forward, so the way towards it is the negative. Without a sun the
    // direction is a fixed one and the light black, which leaves the ambient term.
    out.toLight = sun ? -sun->transform()->forward() : Vector3(0.3f, 0.8f, -0.5f).normalized();
    out.lightColor = sun ? sun->color() * sun->intensity() : Color(0.0f, 0.0f, 0.0f, 1.0f);
    const auto& rs = RenderSettings::Get();
    out.ambient = rs.ambientLight * rs.ambientIntensity;

    if (cam) {
        const Frustum frustum(out.viewProj);
        RenderWorld::Get().CollectDrawable(w.drawable);
        // Room for every renderer, so that turning towards a busier view does not grow the lists.
        out.opaque.reserve(w.drawable.size());
        out.blended.reserve(w.drawable.size());
        for (Renderer* r : w.drawable) {
            ++out.renderersSeen;
            if (culling_ && !frustum.Intersects(r->bounds())) {
                ++out.renderersCulled;
                continue;
            }
            if (r->kind() == RendererKind::Line) {
                auto& line = *static_cast<LineRenderer*>(r);
                const int n = line.positionCount();
                // The strip's range runs from here to the end of the array when count is taken, so
                // nothing else may append vertices in between.
                const size_t first = out.vertices.size();
                // Four points make 3 segments, or 4 in a loop, the last going from point 3 back to
                // 0. An open line with fewer than two points makes none and its draw keeps count
                // 0.
                const int segments = line.loop() ? n : n - 1;
                for (int i = 0; i < segments; ++i) {
                    // A strip of quads facing the camera through the line's points.
                    const int j = (i + 1) % n;
                    // Position along the line by point index, not by length: with four points,
                    // segment 1 runs from 0.33 to 0.67. A loop's closing segment has 1 at both
                    // ends, so it keeps the width and colour of the line's end.
                    const float t0 = n > 1 ? static_cast<float>(i) / (n - 1) : 0.0f;
                    const float t1 = n > 1 ? static_cast<float>(std::min(i + 1, n - 1)) / (n - 1) : 0.0f;
                    const Vector3 a = line.WorldPosition(i), b = line.WorldPosition(j);
                    const Vector3 dir = b - a;
                    const Vector3 mid = (a + b) * 0.5f;
                    Vector3 side = Vector3::Cross(dir, out.cameraPos - mid).normalized();
                    // A unit vector has squared length 1, so less than half means the cross
                    // product had no usable length, as when the segment points straight at the
                    // camera; world up then replaces the view direction.
                    if (side.sqrMagnitude() < 0.5f) side = Vector3::Cross(dir, Vector3::up()).normalized();
                    const Vector3 sa = side * (line.WidthAt(t0) * 0.5f), sb = side * (line.WidthAt(t1) * 0.5f);
                    const Color ca = line.ColorAt(t0), cb = line.ColorAt(t1);
                    const DrawVertex q[6] = {MakeDrawVertex(a - sa, {0, 0}, ca), MakeDrawVertex(b - sb, {1, 0}, cb),
                                             MakeDrawVertex(b + sb, {1, 1}, cb), MakeDrawVertex(a - sa, {0, 0}, ca),
                                             MakeDrawVertex(b + sb, {1, 1}, cb), MakeDrawVertex(a + sa, {0, 1}, ca)};
                    out.vertices.insert(out.vertices.end(), q, q + 6);
                }
                bool blend = false;
                DrawSurface s = SurfaceOf(line, 0, blend);
                GeometryDraw& g = out.lines.emplace_back();
                g.toClip = out.viewProj;
                g.first = static_cast<uint32_t>(first);
                g.count = static_cast<uint32_t>(out.vertices.size() - first);
                g.textureMode = s.texture ? GeometryTexture::Texture : GeometryTexture::None;
                g.texture = s.texture;
                g.color = s.color;
                g.uvST = s.uvST;
                // This entry only gives the strip its place among the blended draws: mesh stays
                // null and line holds the index. Lines go here whatever SurfaceOf says about
                // blending.
                MeshDraw& d = out.blended.emplace_back();
                d.line = static_cast<int>(out.lines.size() - 1);
                continue;
            }
            Mesh* mesh = r->kind() == RendererKind::Mesh ? static_cast<MeshRenderer*>(r)->mesh()
                                                         : w.PosedMesh(*static_cast<SkinnedMeshRenderer*>(r));
            if (!mesh) continue;
            // A posed copy is in its renderer's space too.
            const Matrix4x4& model = r->transform()->localToWorldMatrix();
            for (int i = 0; i < mesh->subMeshCount(); ++i) {
                // Skipped without renumbering, so later sub-meshes keep their own material slot.
                if (mesh->GetTriangles(i).empty()) continue;
                bool blend = false;
                DrawSurface s = SurfaceOf(*r, i, blend);
                MeshDraw& d = (blend ? out.blended : out.opaque).emplace_back();
                d.model = model;
                d.mesh = mesh;
                d.subMesh = i;
                d.surface = s;
            }
        }
        if (g_canvasHook) g_canvasHook(cam, true, width, height, out);
    }
    // Outside the camera test, unlike the world-space call: screen canvases are added without a
    // camera too, and the hook then gets null.
    if (g_canvasHook) g_canvasHook(cam, false, width, height, out);

    if (cam) {
        RenderWorld::Get().CollectPasses(w.passes);
        for (FullScreenPass* p : w.passes) {
            if (p->camera() && p->camera() != cam) continue;
            if (p->material()) {
                // Re-drawing the image through a custom material needs an offscreen target; the colour still applies.
                if (!w.warnedPassMaterial) Log::Warning("[GL] full-screen materials are drawn as their colour only");
                w.warnedPassMaterial = true;
            }
            const Color c = p->color();
            // ShouldDraw lets a pass with a material through even at alpha 0; as only the colour
            // is drawn here, such a pass adds nothing.
            if (c.a <= 0.0f) continue;
            // Two triangles spanning -1 to 1, already in clip space, hence the identity matrix.
            const DrawVertex v[6] = {MakeDrawVertex({-1, -1, 0}, {0, 0}, c), MakeDrawVertex({1, -1, 0}, {1, 0}, c),
                                     MakeDrawVertex({1, 1, 0}, {1, 1}, c),   MakeDrawVertex({-1, -1, 0}, {0, 0}, c),
                                     MakeDrawVertex({1, 1, 0}, {1, 1}, c),   MakeDrawVertex({-1, 1, 0}, {0, 1}, c)};
            GeometryDraw& g = out.AddGeometry(out.passes, Matrix4x4::identity(), v, 6);
            g.texture = Drawable(p->texture());
            g.textureMode = g.texture ? GeometryTexture::Texture : GeometryTexture::None;
        }
    }
    w.Sweep();
}

} // namespace jv
