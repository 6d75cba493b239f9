/*
 * Builds the billboard geometry and assembles it into game objects. Quads are gathered in vertex,
 * UV and index lists, which become meshes: boxes for frames and brackets, three-sided prisms for
 * the turning slats. Pooled copies all refer to one shared set of meshes and materials, while a
 * stand-alone board makes its own prism and frame meshes and borrows only the materials. The face
 * order of a prism and the names of the parts are relied on by the code that turns and switches
 * them.
 */
#include "city/BillboardModel.h"

#include <cmath>
#include <cstdio>

#include "city/PrismBillboard.h"
#include "platform/math/Mathf.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/scene/Statics.h"
#include "platform/text/Format.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace jv::billboard {

namespace {

// Vertices and UVs run in parallel. The index list t serves meshes with one sub-mesh; a prism
// keeps three index lists of its own over the same vertices.
struct Lists {
    std::vector<Vector3> v;
    std::vector<Vector2> uv;
    std::vector<int> t;
};

// A quad whose front faces `outward`, corners bottom-left, bottom-right, top-right, top-left as seen
// from the front.
void FrontQuad(Lists& l, std::vector<int>& tris, Vector3 bl, Vector3 br, Vector3 tr, Vector3 tl, Vector3 outward,
               float u0, float u1) {
    const int s = static_cast<int>(l.v.size());
    l.v.insert(l.v.end(), {bl, br, tr, tl});
    l.uv.insert(l.uv.end(), {{u0, 0.0f}, {u1, 0.0f}, {u1, 1.0f}, {u0, 1.0f}});
    int a = s, b = s + 1, c = s + 2, d = s + 3;
    // The winding is corrected here, so callers need not care about handedness. Corners (0,0,0),
    // (1,0,0), (1,1,0) have a cross product along +z; if outward is -z, the swap turns the indices
    // 0,1,2,0,2,3 into 0,3,2,0,2,1. Positions and UVs stay as they are.
    if (Vector3::Dot(Vector3::Cross(br - bl, tr - bl), outward) < 0.0f) std::swap(b, d);
    tris.insert(tris.end(), {a, b, c, a, c, d});
}

// Six outward faces of a box (its own corners per face, for flat shading).
void SolidBox(Lists& l, Vector3 c, Vector3 size) {
    const Vector3 h = size * 0.5f;
    const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 3; ++k)
        for (float sgn : {-1.0f, 1.0f}) {
            Vector3 n = axes[k] * sgn;
            // The other two axes span the face. For the +x face of a box of size 2 x 4 x 6, the
            // centre moves 1 along x, du is 2 along y and dw is 3 along z. Both signs use the same
            // du and dw, so one of the two faces needs FrontQuad's swap.
            Vector3 u = axes[(k + 1) % 3], w = axes[(k + 2) % 3];
            Vector3 fc = c + Vector3::Scale(n, h);
            Vector3 du = Vector3::Scale(u, h), dw = Vector3::Scale(w, h);
            FrontQuad(l, l.t, fc - du - dw, fc + du - dw, fc + du + dw, fc - du + dw, n, 0.0f, 1.0f);
        }
}

// Moves the lists out, so the caller's Lists is spent afterwards. Normals come last because they
// are computed from the vertices and triangles.
Mesh* Finish(Lists& l, const char* name) {
    Mesh* m = Mesh::Create(name);
    m->SetVertices(std::move(l.v));
    m->SetUVs(std::move(l.uv));
    m->SetTriangles(std::move(l.t), 0);
    m->RecalculateNormals();
    return m;
}

Material* Paint(const char* name, const Shader* shader, Color c) {
    Material* m = Material::Create(shader, name);
    m->SetColor(c);
    return m;
}

GameObject* Part(const char* name, Transform* parent, Mesh* mesh, std::vector<Ref<Material>> mats) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    go->AddComponent<MeshRenderer>()->SetSharedMaterials(std::move(mats));
    return go;
}

// A picture frame of four bars around a board of w x h centred at (0, cy, cz), depth d.
Mesh* FrameMesh(const char* name, float w, float h, float cy, float cz, float bar, float d) {
    Lists l;
    // The horizontal bars are longer by two bar widths and so fill the corners; the side bars are
    // only as tall as the board. For the pooled board, with bar 0.15, they are 6.75 long and sit
    // 1.985 above and below the centre.
    SolidBox(l, {0.0f, cy + (h + bar) * 0.5f, cz}, {w + 2.0f * bar, bar, d});
    SolidBox(l, {0.0f, cy - (h + bar) * 0.5f, cz}, {w + 2.0f * bar, bar, d});
    SolidBox(l, {-(w + bar) * 0.5f, cy, cz}, {bar, h, d});
    SolidBox(l, {(w + bar) * 0.5f, cy, cz}, {bar, h, d});
    return Finish(l, name);
}

EngineStatic<PooledBillboardParts> g_parts;

// Calling PosterShader during static initialisation registers the shader before a board first
// needs it.
const bool g_shader = (PosterShader(), true);

} // namespace

const Shader* PosterShader() {
    // A function-local static registers the shader once, on the first call, wherever that comes
    // from.
    static const Shader* s = Shader::Register(ShaderDesc{
        "Jorvane/Poster", ShaderLighting::Unlit, ShaderBlend::Opaque, RenderQueue::Geometry,
        {{"_Color", ShaderPropertyType::Color, Color::white().ToVector4()}, {"_MainTex", ShaderPropertyType::Texture, {}}},
        {}});
    return s;
}

// The triangle is centred on the y axis, so a slat turns in place. A face 0.9 wide gives a corner
// radius of about 0.52 and puts each face about 0.26 from the axis.
Mesh* BuildPrismSlatMesh(float faceWidth, float height, float centreY, float u0, float u1) {
    // Corners at headings 60, -60 and 180 degrees on the circumscribed circle.
    const float r = faceWidth / std::sqrt(3.0f);
    auto corner = [&](float deg) {
        const float a = deg * Mathf::Deg2Rad;
        return Vector3(r * std::sin(a), 0.0f, r * std::cos(a));
    };
    const Vector3 A = corner(60.0f), B = corner(-60.0f), C = corner(180.0f);
    const Vector3 y0{0.0f, centreY - height * 0.5f, 0.0f}, y1{0.0f, centreY + height * 0.5f, 0.0f};
    Lists l;
    std::vector<int> faces[3];
    // Each face, seen from the front once turned there: its left edge is on the +x side (the viewer
    // looks along -z), so the left corner takes u0.
    auto face = [&](int f, Vector3 left, Vector3 right) {
        Vector3 outward = (left + right) * 0.5f;
        FrontQuad(l, faces[f], left + y0, right + y0, right + y1, left + y1, outward, u0, u1);
    };
    // The middles of faces 1, 0 and 2 lie at headings 0, 240 and 120 degrees, so angles 0, 120 and
    // 240 show them in that order. Changing this order would put the wrong image in front after a
    // turn.
    face(1, A, B);
    face(0, B, C);
    face(2, C, A);
    Mesh* m = Mesh::Create("Proc_PrismSlat");
    m->SetVertices(std::move(l.v));
    m->SetUVs(std::move(l.uv));
    m->SetSubMeshCount(3);
    for (int f = 0; f < 3; ++f) m->SetTriangles(std::move(faces[f]), f);
    m->RecalculateNormals();
    return m;
}

const PooledBillboardParts& SharedPooledParts() {
    PooledBillboardParts& p = g_parts.get();
    // The frame mesh stands for the whole set: while it is alive the set is returned as it is,
    // otherwise everything is cleared and built anew.
    if (p.frameMesh && p.frameMesh->alive()) return p;
    p = PooledBillboardParts{};
    // Three materials, one per face, let each sub-mesh carry its own image; white leaves the
    // picture untinted.
    for (int f = 0; f < 3; ++f) p.faces[static_cast<size_t>(f)] = Paint(Format("M_AdFace{0}", f).c_str(), PosterShader(), Color::white());
    p.frame = Paint("M_BillboardFrame", Shader::Standard(), {0.16f, 0.17f, 0.19f, 1.0f});
    p.backing = Paint("M_BillboardBacking", Shader::Standard(), {0.08f, 0.08f, 0.09f, 1.0f});
    const float w = kBoardWidth / static_cast<float>(kPooledSlats);
    for (int i = 0; i < kPooledSlats; ++i) {
        // Slat 0 sits at -x, which is the viewer's right: it shows the right end of the picture.
        const float u1 = 1.0f - static_cast<float>(i) / kPooledSlats, u0 = 1.0f - static_cast<float>(i + 1) / kPooledSlats;
        // Each slat has its own mesh because its UV strip differs: slat 0 takes 0.917 to 1, slat
        // 11 takes 0 to 0.083.
        p.slats[static_cast<size_t>(i)] = BuildPrismSlatMesh(w, kBoardHeight, kBoardCentreY, u0, u1);
    }
    p.frameMesh = FrameMesh("Proc_BillboardFrame", kBoardWidth, kBoardHeight, kBoardCentreY, 0.0f, 0.15f, 0.62f);
    Lists l;
    // Two arms from the wall to the frame's bottom bar, and a beam under it.
    const float bottom = kBoardCentreY - kBoardHeight * 0.5f - 0.15f;
    // The bar's lower edge is at 4.01 - 1.91 - 0.15 = 1.95, and the arms, 0.4 tall and centred 0.2
    // lower, end exactly there.
    SolidBox(l, {-2.2f, bottom - 0.2f, -0.15f}, {0.14f, 0.4f, 0.3f});
    SolidBox(l, {2.2f, bottom - 0.2f, -0.15f}, {0.14f, 0.4f, 0.3f});
    SolidBox(l, {0.0f, bottom - 0.08f, -0.05f}, {kBoardWidth, 0.12f, 0.2f});
    p.bracketMesh = Finish(l, "Proc_BillboardBracket");
    return p;
}

// The names given here are a contract with the pool, which finds slats by the prefix
// "AdvertisementPart" and switches "Box", "Pole" and "Billboard_Pooled_VR" by name.
GameObject* BuildPooledBillboard() {
    const PooledBillboardParts& p = SharedPooledParts();
    GameObject* root = GameObject::Create("Billboard_Pooled");
    Transform* rt = root->transform();
    GameObject* back = Part("Billboard_Pooled_VR", rt, Primitives::SharedMesh(PrimitiveType::Cube), {Ref<Material>(p.backing)});
    // The panel spans z -0.30 to -0.27. The slats' corners sweep a radius of about 0.31 around z
    // 0.05, back to about -0.26, so they just clear it.
    back->transform()->SetLocalPosition({0.0f, kBoardCentreY, -0.285f});
    back->transform()->SetLocalScale({kBoardWidth + 0.3f, kBoardHeight + 0.3f, 0.03f});
    Part("Box", rt, p.frameMesh, {Ref<Material>(p.frame)});
    Part("Pole", rt, p.bracketMesh, {Ref<Material>(p.frame)});
    const float w = kBoardWidth / static_cast<float>(kPooledSlats);
    char name[32];
    for (int i = 0; i < kPooledSlats; ++i) {
        std::snprintf(name, sizeof name, "AdvertisementPart_%02d", i);
        // Material order follows the sub-mesh order, so material index f is also face f when a
        // texture is set per slot.
        GameObject* s = Part(name, rt, p.slats[static_cast<size_t>(i)],
                             {Ref<Material>(p.faces[0]), Ref<Material>(p.faces[1]), Ref<Material>(p.faces[2])});
        // Slats are 0.5375 wide, with centres running from x = -2.956 to +2.956.
        s->transform()->SetLocalPosition({-kBoardWidth * 0.5f + w * (static_cast<float>(i) + 0.5f), 0.0f, 0.05f});
    }
    return root;
}

void BuildPrismBoard(GameObject* place, Texture* ad1, Texture* ad2, Texture* ad3) {
    constexpr int kParts = 7;
    constexpr float kFace = 0.9f, kHeight = 2.4f;
    const float width = kFace * kParts;
    Transform* pt = place->transform();
    auto* board = place->GetComponent<RotatingBillboardScript>();
    // A component already on the place is kept, along with the settings it carries.
    if (!board) board = place->AddComponent<RotatingBillboardScript>();
    const PooledBillboardParts& shared = SharedPooledParts();
    for (int i = 0; i < kParts; ++i) {
        // Part 0 is the leftmost as seen from the street (+x side), so "left to right" reads as it says.
        const float u0 = static_cast<float>(i) / kParts, u1 = static_cast<float>(i + 1) / kParts;
        // The strips run opposite to the pooled board's: part 0 sits at x = +2.7 and shows u 0 to
        // 1/7, part 6 sits at -2.7 and shows the last seventh.
        Mesh* mesh = BuildPrismSlatMesh(kFace, kHeight, 0.0f, u0, u1);
        GameObject* part = Part(Format("Prism_{0}", i).c_str(), pt, mesh,
                                {Ref<Material>(shared.faces[0]), Ref<Material>(shared.faces[1]), Ref<Material>(shared.faces[2])});
        part->transform()->SetLocalPosition({width * 0.5f - kFace * (static_cast<float>(i) + 0.5f), 0.0f, 0.3f});
        // Parts are appended, so a second call for the same place would add a second set of
        // prisms.
        board->AdvertisementParts.emplace_back(part);
    }
    Part("Frame", pt, FrameMesh("Proc_PrismFrame", width, kHeight, 0.0f, 0.3f, 0.12f, 1.0f), {Ref<Material>(shared.frame)});
    board->Advertisement1 = ad1;
    board->Advertisement2 = ad2;
    board->Advertisement3 = ad3;

    // The label under the board, facing the street with it.
    GameObject* panel = GameObject::Create("ModeLabel");
    panel->transform()->SetParent(pt, false);
    Canvas* canvas = panel->AddComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::WorldSpace);
    canvas->SetSize({600.0f, 80.0f});
    panel->transform()->SetLocalPositionAndRotation({0.0f, -kHeight * 0.5f - 0.35f, 0.55f}, Quaternion::Euler(0.0f, 180.0f, 0.0f));
    // The scale turns canvas units into scene units: 600 x 80 becomes 2.4 x 0.32, narrower than
    // the 6.3 wide board.
    panel->transform()->SetLocalScale({0.004f, 0.004f, 0.004f});
    GameObject* label = GameObject::Create("Label");
    RectTransform* lr = RectTransform::Of(label);
    label->transform()->SetParent(panel->transform(), false);
    // Anchors at opposite corners with a zero size delta stretch the label over the whole canvas.
    lr->SetAnchorMin({0.0f, 0.0f});
    lr->SetAnchorMax({1.0f, 1.0f});
    lr->SetSizeDelta({0.0f, 0.0f});
    lr->SetAnchoredPosition({0.0f, 0.0f});
    Text* text = label->AddComponent<Text>();
    text->SetFontSize(56);
    text->SetAlignment(TextAnchor::MiddleCenter);
    text->SetColor(Color::white());
    auto* cycler = place->AddComponent<AnimationCycler>();
    cycler->OperationDirectionLabel = text;
}

} // namespace jv::billboard
