// The aircraft meshes of the sky traffic, built from seven primitives. Thin parts are written with a
// triangle and its reverse sharing vertices, so they show from both sides (their normals cancel to zero).
#include <cmath>

#include "city/SkyTrafficDirector.h"
#include "platform/math/Mathf.h"

namespace jv::sky {

using D = SkyTrafficDirector;

namespace {

float Cos(float deg) { return std::cos(deg * Mathf::Deg2Rad); }
float Sin(float deg) { return std::sin(deg * Mathf::Deg2Rad); }

void Tri(D::Triangles& t, int a, int b, int c) { t.insert(t.end(), {a, b, c}); }

// Takes over the caller's arrays by move. Normals come last, since they are computed from the
// vertices and triangles.
Mesh* Finish(const char* name, D::Positions&& v, D::Triangles&& t) {
    Mesh* m = Mesh::Create(name);
    m->SetVertices(std::move(v));
    m->SetTriangles(std::move(t), 0);
    m->RecalculateNormals();
    return m;
}

// The latitude-longitude sphere of radius 0.5, poles on y; `taper` narrows the lower half into a teardrop.
void SphereVertices(D::Positions& v, int segs, int rings, bool taper) {
    // Index 0 is the top pole, the rings follow, and the bottom pole lands at rings * segs + 1.
    // The triangle helpers below rely on this order. 24 segments and 16 rings give 1 + 384 + 1 =
    // 386 vertices.
    v.push_back({0.0f, 0.5f, 0.0f});
    for (int r = 1; r <= rings; ++r) {
        const float phi = 180.0f * static_cast<float>(r) / static_cast<float>(rings + 1);
        const float y = 0.5f * Cos(phi);
        float rho = 0.5f * Sin(phi);
        // The factor falls from 1 at the equator towards 0.35 at the bottom; at y = -0.25 it is 1
        // - 0.65 * 0.5 = 0.675.
        if (taper && y < 0.0f) rho *= 1.0f - 0.65f * std::min(-2.0f * y, 1.0f);
        for (int j = 0; j < segs; ++j) {
            const float theta = 360.0f * static_cast<float>(j) / static_cast<float>(segs);
            v.push_back({rho * Sin(theta), y, rho * Cos(theta)});
        }
    }
    v.push_back({0.0f, -0.5f, 0.0f});
}

// r counts from 1, j from 0. With 24 segments, ring 2 and j = 3 give 1 + 24 + 3 = 28.
int RingVertex(int segs, int r, int j) { return 1 + (r - 1) * segs + j; }

void TopTriangle(D::Triangles& t, int segs, int k) { Tri(t, 0, RingVertex(segs, 1, k), RingVertex(segs, 1, (k + 1) % segs)); }
// Splits the quad between ring r and the ring below it into two triangles, so r must stay under
// the ring count. The modulo closes the last segment onto the first, as no seam vertex is stored.
void BandTriangles(D::Triangles& t, int segs, int r, int k) {
    const int n = (k + 1) % segs;
    Tri(t, RingVertex(segs, r, k), RingVertex(segs, r + 1, k), RingVertex(segs, r, n));
    Tri(t, RingVertex(segs, r, n), RingVertex(segs, r + 1, k), RingVertex(segs, r + 1, n));
}
// Takes k + 1 before k, the reverse of the top cap, so that it faces down instead of up.
void BottomTriangle(D::Triangles& t, int segs, int rings, int k) {
    Tri(t, rings * segs + 1, RingVertex(segs, rings, (k + 1) % segs), RingVertex(segs, rings, k));
}

// The arms, rings and propellers of the drone all read these centres, so moving one here moves the
// three together.
const Vector3 kArms[4] = {{-2.5f, 0.0f, 2.5f}, {2.5f, 0.0f, 2.5f}, {-2.5f, 0.0f, -2.5f}, {2.5f, 0.0f, -2.5f}};

} // namespace

// ---- primitives ----

void D::AddOctagonalCylinder(Positions& v, Triangles& t, Vector3 c, float rx, float rz, float height) {
    // Indices are relative to what the mesh already holds, so several primitives can share one
    // vertex list.
    const int s = static_cast<int>(v.size());
    for (int i = 0; i < 8; ++i) {
        const float th = 45.0f * static_cast<float>(i);
        const float x = c.x + Cos(th) * rx, z = c.z + Sin(th) * rz;
        // Top corners get even offsets and bottom corners odd ones. Only the sides are built,
        // without caps: 16 vertices and 16 triangles.
        v.push_back({x, c.y + height / 2.0f, z});
        v.push_back({x, c.y - height / 2.0f, z});
    }
    for (int i = 0; i < 8; ++i) {
        const int n = (i + 1) % 8;
        Tri(t, s + 2 * i, s + 2 * i + 1, s + 2 * n);
        Tri(t, s + 2 * n, s + 2 * i + 1, s + 2 * n + 1);
    }
}

// Each corner adds four vertices: outer top, outer bottom, inner top, inner bottom. The triangles
// cover the outer wall, the top and the underside; the inner wall gets none. That makes 32
// vertices and 48 triangles.
void D::AddOctagonalRing(Positions& v, Triangles& t, Vector3 c, float outerRadius, float innerRadius, float height) {
    const int s = static_cast<int>(v.size());
    for (int i = 0; i < 8; ++i) {
        const float th = 45.0f * static_cast<float>(i);
        const float ox = c.x + Cos(th) * outerRadius, oz = c.z + Sin(th) * outerRadius;
        const float ix = c.x + Cos(th) * innerRadius, iz = c.z + Sin(th) * innerRadius;
        v.push_back({ox, c.y + height / 2.0f, oz});
        v.push_back({ox, c.y - height / 2.0f, oz});
        v.push_back({ix, c.y + height / 2.0f, iz});
        v.push_back({ix, c.y - height / 2.0f, iz});
    }
    for (int i = 0; i < 8; ++i) {
        const int n = (i + 1) % 8;
        const int oT = s + 4 * i, oB = oT + 1, iT = oT + 2, iB = oT + 3;
        const int noT = s + 4 * n, noB = noT + 1, niT = noT + 2, niB = noT + 3;
        Tri(t, oT, oB, noT);
        Tri(t, noT, oB, noB);
        Tri(t, oT, noT, iT);
        Tri(t, iT, noT, niT);
        Tri(t, oB, iB, noB);
        Tri(t, noB, iB, niB);
    }
}

// The rod is a flat strip, 2 * radius wide, drawn from both sides. Its width runs level, at right
// angles to the line from a to b.
void D::AddThinRod(Positions& v, Triangles& t, Vector3 a, Vector3 b, float radius) {
    const int s = static_cast<int>(v.size());
    const Vector3 d = (b - a).magnitude() <= 0.00001f ? Vector3::zero() : (b - a).normalized();
    Vector3 side = Vector3::Cross(d, Vector3::up());
    side = side.magnitude() <= 0.00001f ? Vector3::zero() : side.normalized();
    side = side * radius;
    // A vertical or zero-length rod gives no cross product with up, so its width goes along x. The
    // test sees the radius squared: 0.04 gives 0.0016 and passes, while a radius under about 0.031
    // would take the x axis for any direction.
    if (side.sqrMagnitude() < 0.001f) side = {radius, 0.0f, 0.0f};
    v.insert(v.end(), {a - side, a + side, b + side, b - side});
    Tri(t, s, s + 1, s + 2);
    Tri(t, s, s + 2, s + 3);
    Tri(t, s, s + 2, s + 1);
    Tri(t, s, s + 3, s + 2);
}

void D::AddRing(Positions& v, int segs, float rx, float ry, float z) {
    for (int i = 0; i < segs; ++i) {
        const float th = 360.0f * static_cast<float>(i) / static_cast<float>(segs);
        v.push_back({Cos(th) * rx, Sin(th) * ry, z});
    }
}

// rA and rB are the indices of each ring's first vertex. Both rings must have segs vertices in the
// same angular order, or the skin twists.
void D::BridgeRings(Triangles& t, int rA, int rB, int segs) {
    for (int i = 0; i < segs; ++i) {
        const int n = (i + 1) % segs;
        Tri(t, rA + i, rA + n, rB + i);
        Tri(t, rA + n, rB + n, rB + i);
    }
}

// The corners must go round the outline, since both triangles share the diagonal from p0 to p2;
// out of order, the quad would fold over itself.
void D::AddFlatWing(Positions& v, Triangles& t, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3) {
    const int s = static_cast<int>(v.size());
    v.insert(v.end(), {p0, p1, p2, p3});
    Tri(t, s, s + 1, s + 2);
    Tri(t, s, s + 2, s + 3);
    Tri(t, s, s + 2, s + 1);
    Tri(t, s, s + 3, s + 2);
}

void D::AddBox(Positions& v, Triangles& t, Vector3 c, Vector3 size) {
    const int s = static_cast<int>(v.size());
    const float hx = size.x / 2.0f, hy = size.y / 2.0f, hz = size.z / 2.0f;
    const float sg[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    for (const auto& g : sg) v.push_back({c.x + g[0] * hx, c.y + g[1] * hy, c.z + g[2] * hz});
    // Two triangles per side, as indices into the sign table above. Each corner is shared by three
    // sides, so the computed normals blend across the edges.
    static const int kFaces[36] = {0, 2, 1, 0, 3, 2, 5, 6, 4, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                   3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    for (int i : kFaces) t.push_back(s + i);
}

// ---- generators ----

Mesh* D::GenerateTeardropBalloon(int segs, int rings, bool isEvenGore) {
    Positions v;
    Triangles t;
    SphereVertices(v, segs, rings, true);
    for (int k = 0; k < segs; ++k) {
        // Keeps every second vertical strip, so the even and the odd mesh fill each other's gaps
        // and can be coloured separately. Both still hold the full vertex list. An odd segment
        // count would put two even strips side by side at the wrap.
        if ((k % 2 == 0) != isEvenGore) continue;
        TopTriangle(t, segs, k);
        for (int r = 1; r < rings; ++r) BandTriangles(t, segs, r, k);
        BottomTriangle(t, segs, rings, k);
    }
    return Finish(isEvenGore ? "Proc_BalloonEven" : "Proc_BalloonOdd", std::move(v), std::move(t));
}

// Same layout as the balloon but without the taper; the blimp stretches it into its hull by scale.
// 24 segments and 12 rings give 290 vertices and 576 triangles.
Mesh* D::GenerateTaperedSphere(int segments, int rings) {
    Positions v;
    Triangles t;
    SphereVertices(v, segments, rings, false);
    for (int k = 0; k < segments; ++k) TopTriangle(t, segments, k);
    for (int r = 1; r < rings; ++r)
        for (int k = 0; k < segments; ++k) BandTriangles(t, segments, r, k);
    for (int k = 0; k < segments; ++k) BottomTriangle(t, segments, rings, k);
    return Finish("Proc_TaperedSphere", std::move(v), std::move(t));
}

Mesh* D::GenerateBalloonBasketWithCables() {
    Positions v;
    Triangles t;
    AddOctagonalCylinder(v, t, {0, 1.2f, 0}, 1.6f, 1.4f, 1.2f);
    AddOctagonalCylinder(v, t, {0, 1.8f, 0}, 1.75f, 1.75f, 0.25f);
    for (Vector3 a : {Vector3{-1.2f, 1.8f, -1.2f}, Vector3{1.2f, 1.8f, -1.2f}, Vector3{1.2f, 1.8f, 1.2f}, Vector3{-1.2f, 1.8f, 1.2f}})
        AddThinRod(v, t, a, {0, 3.8f, 0}, 0.04f);
    AddOctagonalCylinder(v, t, {0, 3.8f, 0}, 0.8f, 0.8f, 0.35f);
    return Finish("Proc_BalloonBasket", std::move(v), std::move(t));
}

// The index numbers below follow from the order of adding: nose 0, six rings of 12 starting at 1,
// 13, 25, 37, 49 and 61, tail 73. Adding a ring or changing the 12 means changing them as well.
Mesh* D::GenerateRefinedFuselage() {
    Positions v;
    Triangles t;
    v.push_back({0.0f, 0.1f, 11.0f});
    const float rings[6][3] = {{0.8f, 0.8f, 9.5f}, {1.45f, 1.55f, 7.5f}, {1.6f, 1.7f, 3.0f},
                               {1.6f, 1.7f, -3.0f}, {1.45f, 1.6f, -7.0f}, {0.8f, 1.0f, -10.5f}};
    for (const auto& r : rings) AddRing(v, 12, r[0], r[1], r[2]);
    v.push_back({0.0f, 0.5f, -12.5f});
    for (int i = 2; i <= 13; ++i) Tri(t, 0, i == 13 ? 1 : i, i - 1);
    for (int r = 0; r < 5; ++r) BridgeRings(t, 1 + 12 * r, 13 + 12 * r, 12);
    for (int i = 61; i <= 72; ++i) Tri(t, 73, i, i == 72 ? 61 : i + 1);
    return Finish("Proc_AirlinerFuselage", std::move(v), std::move(t));
}

Mesh* D::GenerateRefinedWingsAndTail() {
    Positions v;
    Triangles t;
    AddFlatWing(v, t, {0, 0.1f, 2.5f}, {14.5f, 1.6f, -3.5f}, {14, 1.6f, -5.2f}, {0, 0.1f, -2.5f});
    // The winglet repeats the wing's two tip corners exactly, so no gap opens between them.
    AddFlatWing(v, t, {14.5f, 1.6f, -3.5f}, {14.8f, 3.2f, -4.2f}, {14.3f, 3, -5.5f}, {14, 1.6f, -5.2f});
    AddFlatWing(v, t, {0, 0.1f, 2.5f}, {0, 0.1f, -2.5f}, {-14, 1.6f, -5.2f}, {-14.5f, 1.6f, -3.5f});
    AddFlatWing(v, t, {-14.5f, 1.6f, -3.5f}, {-14, 1.6f, -5.2f}, {-14.3f, 3, -5.5f}, {-14.8f, 3.2f, -4.2f});
    AddFlatWing(v, t, {0, 0.9f, -8}, {0, 4.8f, -11.5f}, {0, 4.6f, -12.5f}, {0, 0.7f, -11.5f});
    AddFlatWing(v, t, {0, 0.7f, -10}, {5.2f, 1, -12.2f}, {4.8f, 1, -13}, {0, 0.7f, -12});
    AddFlatWing(v, t, {0, 0.7f, -10}, {0, 0.7f, -12}, {-4.8f, 1, -13}, {-5.2f, 1, -12.2f});
    return Finish("Proc_WingsAndTail", std::move(v), std::move(t));
}

Mesh* D::GenerateAirlinerEnginesAndCockpit() {
    Positions v;
    Triangles t;
    // The contrails repeat these x positions, so that each trail lines up with an engine.
    for (float x : {-5.0f, 5.0f}) {
        AddOctagonalCylinder(v, t, {x, -0.6f, -0.5f}, 0.85f, 0.85f, 3.5f);
        AddBox(v, t, {x, 0.1f, -0.5f}, {0.2f, 0.8f, 1.8f});
    }
    AddBox(v, t, {0, 1.15f, 8.2f}, {1.3f, 0.5f, 1.2f});
    return Finish("Proc_EnginesAndCockpit", std::move(v), std::move(t));
}

Mesh* D::GenerateRefinedContrails() {
    Positions v;
    Triangles t;
    for (float x : {-5.0f, 5.0f}) {
        const int s = static_cast<int>(v.size());
        v.insert(v.end(), {{x - 0.4f, 0, 0}, {x + 0.4f, 0, 0}, {x + 1.8f, 0, -50}, {x - 1.8f, 0, -50}});
        Tri(t, s, s + 1, s + 2);
        Tri(t, s, s + 2, s + 3);
    }
    return Finish("Proc_RefinedContrails", std::move(v), std::move(t));
}

Mesh* D::GenerateRefinedBlimpDetails() {
    Positions v;
    Triangles t;
    AddBox(v, t, {0, -4.8f, 2}, {2.4f, 1.8f, 7.5f});
    // The fins start below the hull's surface: at z = -7.5 the hull radius is about 3.5 and the
    // fin root lies at 2.5, so no gap shows.
    AddFlatWing(v, t, {0, 2.5f, -7.5f}, {0, 6.2f, -11.5f}, {0, 5.8f, -13}, {0, 1.5f, -12});
    AddFlatWing(v, t, {0, -2.5f, -7.5f}, {0, -1.5f, -12}, {0, -5.8f, -13}, {0, -6.2f, -11.5f});
    AddFlatWing(v, t, {2.5f, 0, -7.5f}, {6.2f, 0, -11.5f}, {5.8f, 0, -13}, {1.5f, 0, -12});
    AddFlatWing(v, t, {-2.5f, 0, -7.5f}, {-1.5f, 0, -12}, {-5.8f, 0, -13}, {-6.2f, 0, -11.5f});
    return Finish("Proc_BlimpDetails", std::move(v), std::move(t));
}

Mesh* D::GenerateBlimpBillboardPanels() {
    Positions v;
    Triangles t;
    // The inner face lies at 4.2, just within the hull's 4.25 radius, so the panel meets the hull
    // near its middle.
    AddBox(v, t, {4.3f, 0, 1}, {0.2f, 3.2f, 14});
    AddBox(v, t, {-4.3f, 0, 1}, {0.2f, 3.2f, 14});
    return Finish("Proc_BlimpBillboard", std::move(v), std::move(t));
}

Mesh* D::GenerateRefinedHeliFuselage() {
    Positions v;
    Triangles t;
    AddOctagonalCylinder(v, t, {0, 0.8f, 1}, 2.2f, 2, 4.8f);
    AddOctagonalCylinder(v, t, {0, 1.1f, -4.2f}, 0.7f, 0.5f, 6.2f);
    AddBox(v, t, {0, 1.9f, 0.4f}, {1.4f, 0.8f, 3});
    return Finish("Proc_HeliFuselage", std::move(v), std::move(t));
}

Mesh* D::GenerateRefinedHeliLivery() {
    Positions v;
    Triangles t;
    AddFlatWing(v, t, {0, 0.9f, -6.8f}, {0, 3.2f, -7.8f}, {0, 3, -8.6f}, {0, 0.8f, -8});
    AddFlatWing(v, t, {-1.4f, 1.2f, -7}, {1.4f, 1.2f, -7}, {1.2f, 1.2f, -7.8f}, {-1.2f, 1.2f, -7.8f});
    AddFlatWing(v, t, {0.2f, 2, -8.2f}, {0.2f, 3.2f, -8.2f}, {0.2f, 3.2f, -8}, {0.2f, 2, -8});
    return Finish("Proc_HeliLivery", std::move(v), std::move(t));
}

Mesh* D::GenerateRefinedHeliSkidsAndGlass() {
    Positions v;
    Triangles t;
    AddBox(v, t, {0, 1, 2.8f}, {1.8f, 1.4f, 1.4f});
    for (float x : {-1.4f, 1.4f}) {
        AddBox(v, t, {x, -0.6f, 0.6f}, {0.18f, 0.18f, 5.2f});
        AddFlatWing(v, t, {x - 0.09f, -0.6f, 3.2f}, {x + 0.09f, -0.6f, 3.2f}, {x + 0.09f, -0.1f, 3.8f}, {x - 0.09f, -0.1f, 3.8f});
        AddBox(v, t, {0.85f * x, 0.05f, 1.8f}, {0.12f, 1.1f, 0.12f});
        AddBox(v, t, {0.85f * x, 0.05f, -0.6f}, {0.12f, 1.1f, 0.12f});
    }
    return Finish("Proc_HeliSkidsAndGlass", std::move(v), std::move(t));
}

Mesh* D::GenerateRefined4BladeRotor(float diameter) {
    Positions v;
    Triangles t;
    // Blades run from 0.5, inside the 0.7 hub, out to R and rise by 0.05 at the tip; a diameter of
    // 11 gives R = 5.5. They are centred on the origin so that the part can spin about its own y
    // axis.
    const float R = diameter / 2.0f;
    AddFlatWing(v, t, {-0.3f, 0, 0.5f}, {0.3f, 0, 0.5f}, {0.25f, 0.05f, R}, {-0.25f, 0.05f, R});
    AddFlatWing(v, t, {-0.3f, 0, -0.5f}, {0.3f, 0, -0.5f}, {0.25f, 0.05f, -R}, {-0.25f, 0.05f, -R});
    AddFlatWing(v, t, {0.5f, 0, -0.3f}, {0.5f, 0, 0.3f}, {R, 0.05f, 0.25f}, {R, 0.05f, -0.25f});
    AddFlatWing(v, t, {-0.5f, 0, -0.3f}, {-0.5f, 0, 0.3f}, {-R, 0.05f, 0.25f}, {-R, 0.05f, -0.25f});
    AddOctagonalCylinder(v, t, {0, 0, 0}, 0.7f, 0.7f, 0.35f);
    return Finish("Proc_Refined4BladeRotor", std::move(v), std::move(t));
}

Mesh* D::GenerateRefinedDroneChassis() {
    Positions v;
    Triangles t;
    AddOctagonalCylinder(v, t, {0, 0, 0}, 1.6f, 1.4f, 0.7f);
    for (const Vector3& a : kArms) AddThinRod(v, t, Vector3::zero(), a, 0.18f);
    return Finish("Proc_DroneChassis", std::move(v), std::move(t));
}

Mesh* D::GenerateRefinedDroneRings() {
    Positions v;
    Triangles t;
    for (const Vector3& a : kArms) AddOctagonalRing(v, t, a, 1.25f, 1.0f, 0.45f);
    return Finish("Proc_DroneRings", std::move(v), std::move(t));
}

Mesh* D::GenerateDroneVisorMesh() {
    Positions v;
    Triangles t;
    AddBox(v, t, {0, -0.15f, 1.25f}, {1.2f, 0.35f, 0.5f});
    return Finish("Proc_DroneVisor", std::move(v), std::move(t));
}

Mesh* D::GenerateRefinedDroneProps() {
    Positions v;
    Triangles t;
    for (const Vector3& a : kArms) {
        const float x = a.x, z = a.z;
        // Two crossed blades per arm; the half length of 0.8 fits within the ring's inner radius
        // of 1.0.
        AddFlatWing(v, t, {x - 0.8f, 0.05f, z - 0.1f}, {x + 0.8f, 0.05f, z - 0.1f}, {x + 0.8f, 0.05f, z + 0.1f}, {x - 0.8f, 0.05f, z + 0.1f});
        AddFlatWing(v, t, {x - 0.1f, 0.05f, z - 0.8f}, {x + 0.1f, 0.05f, z - 0.8f}, {x + 0.1f, 0.05f, z + 0.8f}, {x - 0.1f, 0.05f, z + 0.8f});
    }
    return Finish("Proc_DroneProps", std::move(v), std::move(t));
}

} // namespace jv::sky
