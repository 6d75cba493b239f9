#pragma once
// One frame as a driver draws it: the main camera's view, the sun, and every draw already resolved (meshes
// with their materials and property blocks, posed copies of skinned meshes, line strips, canvases and
// full-screen passes as ready vertices). Renderers outside the camera's frustum are left out. A driver reads
// this list only; it never walks components. Every list is reused from frame to frame.
#include <cstdint>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector4.h"

namespace jv {

class Camera;
class Mesh;
class Texture2D;
class GlyphAtlas;

// Position, normal, uv and colour: twelve floats, the layout drivers upload as they stand.
struct DrawVertex {
    float px, py, pz, nx, ny, nz, u, v, r, g, b, a;
};
DrawVertex MakeDrawVertex(Vector3 p, Vector2 uv, Color c, Vector3 n = Vector3::up());

struct DrawSurface {
    Color color = Color::white();
    Texture2D* texture = nullptr; // null: plain colour
    Vector4 uvST{1, 1, 0, 0};
    bool lit = true;
    // 1: a coach's one-piece of the outfit shader: the top colour above the waist (uv y > 0), the bottom
    // colour below, a stripe at the waist; `color` is not used then.
    int outfit = 0;
    Color outfitTop, outfitBottom, outfitStripe;
    // Surfaces of the shader "Jorvane/PedestrianClothTint": hue shift (turns), saturation and value factors,
    // and the grey tint whose alpha is its strength.
    bool clothTint = false;
    Vector4 hsvTint{0, 1, 1, 0};
    Color greyTint{0, 0, 0, 0};
};

// One sub-mesh of a mesh at a pose, or (mesh null) a line strip: DrawList::lines[line].
struct MeshDraw {
    Matrix4x4 model;
    Mesh* mesh = nullptr;
    int subMesh = 0;
    int line = -1;
    DrawSurface surface;
};

enum class GeometryTexture { None, Texture, GlyphAtlas };

// Ready vertices (a range of DrawList::vertices), drawn as triangles through `toClip`.
struct GeometryDraw {
    Matrix4x4 toClip;
    uint32_t first = 0;
    uint32_t count = 0;
    GeometryTexture textureMode = GeometryTexture::None;
    Texture2D* texture = nullptr;
    Color color = Color::white(); // times the vertex colours
    Vector4 uvST{1, 1, 0, 0};
};

struct DrawList {
    bool hasCamera = false;
    Color clearColor = Color::black();
    Matrix4x4 viewProj = Matrix4x4::identity();
    Vector3 cameraPos;
    // The sun (towards it) and the ambient light, for lit surfaces.
    Vector3 toLight;
    Color lightColor = Color::black();
    Color ambient = Color::black();

    std::vector<MeshDraw> opaque;  // drawn first, with depth writes
    std::vector<MeshDraw> blended; // then alpha-blended without depth writes, line strips among them
    std::vector<DrawVertex> vertices;
    std::vector<GeometryDraw> lines;
    std::vector<GeometryDraw> worldUi;  // world-space canvases, blended, depth-tested
    std::vector<GeometryDraw> screenUi; // screen-space canvases, on top
    std::vector<GeometryDraw> passes;   // full-screen images, last
    const GlyphAtlas* atlas = nullptr;

    int renderersSeen = 0; // drawable renderers this frame
    int renderersCulled = 0;

    int drawCalls() const;
    void Clear();
    // Appends a range of vertices and returns the draw that covers it.
    GeometryDraw& AddGeometry(std::vector<GeometryDraw>& into, const Matrix4x4& toClip, const DrawVertex* v, size_t n);
};

// The frustum of a view-projection matrix (clip space -w..w on every axis).
class Frustum {
public:
    explicit Frustum(const Matrix4x4& viewProj);
    // False only when the box lies wholly outside one of the six planes.
    bool Intersects(const Bounds& b) const;

private:
    Vector4 planes_[6];
};

// Builds the frame's list from the live engine. Canvases are added by the UI layer through the hook below,
// so that the render layer does not depend on it.
class DrawListBuilder {
public:
    // Adds the root canvases of one kind (world-space ones seen by `camera`, or the screen-space ones over
    // a width x height window).
    using CanvasHook = void (*)(Camera* camera, bool worldSpace, int width, int height, DrawList& out);
    static void SetCanvasHook(CanvasHook hook);

    DrawListBuilder();
    ~DrawListBuilder();
    DrawListBuilder(const DrawListBuilder&) = delete;
    DrawListBuilder& operator=(const DrawListBuilder&) = delete;

    // For a width x height target; culling can be switched off to compare with drawing everything.
    void Build(int width, int height, DrawList& out);
    void SetCulling(bool on) { culling_ = on; }

private:
    struct Impl;
    Impl* impl_;
    bool culling_ = true;
};

} // namespace jv
