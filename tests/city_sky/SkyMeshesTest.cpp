/*
 * Checks the procedural meshes of the sky vehicles by their geometry alone: names and counts,
 * which way the triangles face, how the balloon is split and shaped, and where the corners of a
 * flat rod go. Small helpers read triangles back out of a finished mesh, and the tests compare
 * them with figures worked out by formula or by hand. Several checks rest on the order in which
 * vertices and triangles are written, so reordering a generator's output can fail a test even when
 * the shape stays the same.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "city/SkyTrafficDirector.h"
#include "support/EngineFixture.h"

namespace jv::test {
namespace {

using D = sky::SkyTrafficDirector;
using SkyMeshes = EngineTest;

// t is the position of a triangle's first corner in the index list, so callers step it by 3. The
// cross product is left unnormalised: its direction is the front given by the winding, its length
// is twice the area, and a degenerate triangle gives zero.
Vector3 FaceNormal(const Mesh* m, size_t t) {
    const auto& v = m->vertices();
    const auto& tr = m->GetTriangles(0);
    return Vector3::Cross(v[tr[t + 1]] - v[tr[t]], v[tr[t + 2]] - v[tr[t]]);
}
Vector3 Centroid(const Mesh* m, size_t t) {
    const auto& v = m->vertices();
    const auto& tr = m->GetTriangles(0);
    return (v[tr[t]] + v[tr[t + 1]] + v[tr[t + 2]]) / 3.0f;
}

// The counts follow from the construction. A balloon half has 16 rings of 24 vertices plus two
// poles, 386 in all, but draws 12 of the 24 gores at 32 triangles each, 384.
TEST_F(SkyMeshes, EveryGeneratorHasItsNameAndCounts) {
    const struct {
        std::function<Mesh*()> make;
        const char* name;
        int vertices, triangles;
    } cases[] = {
        {[] { return D::GenerateTeardropBalloon(24, 16, true); }, "Proc_BalloonEven", 386, 384},
        {[] { return D::GenerateTeardropBalloon(24, 16, false); }, "Proc_BalloonOdd", 386, 384},
        {D::GenerateBalloonBasketWithCables, "Proc_BalloonBasket", 64, 64},
        {D::GenerateRefinedFuselage, "Proc_AirlinerFuselage", 74, 144},
        {D::GenerateRefinedWingsAndTail, "Proc_WingsAndTail", 28, 28},
        {D::GenerateAirlinerEnginesAndCockpit, "Proc_EnginesAndCockpit", 56, 68},
        {D::GenerateRefinedContrails, "Proc_RefinedContrails", 8, 4},
        {[] { return D::GenerateTaperedSphere(24, 12); }, "Proc_TaperedSphere", 290, 576},
        {D::GenerateRefinedBlimpDetails, "Proc_BlimpDetails", 24, 28},
        {D::GenerateBlimpBillboardPanels, "Proc_BlimpBillboard", 16, 24},
        {D::GenerateRefinedHeliFuselage, "Proc_HeliFuselage", 40, 44},
        {D::GenerateRefinedHeliLivery, "Proc_HeliLivery", 12, 12},
        {D::GenerateRefinedHeliSkidsAndGlass, "Proc_HeliSkidsAndGlass", 64, 92},
        {[] { return D::GenerateRefined4BladeRotor(11.0f); }, "Proc_Refined4BladeRotor", 32, 32},
        {D::GenerateRefinedDroneChassis, "Proc_DroneChassis", 32, 32},
        {D::GenerateRefinedDroneRings, "Proc_DroneRings", 128, 192},
        {D::GenerateDroneVisorMesh, "Proc_DroneVisor", 8, 12},
        {D::GenerateRefinedDroneProps, "Proc_DroneProps", 32, 32},
    };
    int vertices = 0, triangles = 0;
    for (const auto& c : cases) {
        Mesh* m = c.make();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m->name(), c.name);
        EXPECT_EQ(m->subMeshCount(), 1);
        EXPECT_EQ(m->vertexCount(), c.vertices);
        EXPECT_EQ(static_cast<int>(m->GetTriangles(0).size()) / 3, c.triangles);
        EXPECT_EQ(m->normals().size(), m->vertices().size());
        // Finite is all that can be asked of every mesh here: two-sided parts have normals that
        // cancel to zero, so a unit length test would fail on them.
        for (const Vector3& n : m->normals()) EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
        vertices += m->vertexCount();
        triangles += static_cast<int>(m->GetTriangles(0).size()) / 3;
    }
    EXPECT_EQ(vertices, 1680);
    EXPECT_EQ(triangles, 2152);
}

using Tri = std::array<int, 3>;
// Corners keep their stored order, so the same three corners listed from another start, or in
// reverse, count as a different triangle.
std::vector<Tri> Triangles(const Mesh* m) {
    std::vector<Tri> out;
    const auto& t = m->GetTriangles(0);
    for (size_t i = 0; i + 2 < t.size(); i += 3) out.push_back({t[i], t[i + 1], t[i + 2]});
    return out;
}

TEST_F(SkyMeshes, TheTwoBalloonHalvesShareTheVerticesAndSplitTheGores) {
    Mesh* even = D::GenerateTeardropBalloon(24, 16, true);
    Mesh* odd = D::GenerateTeardropBalloon(24, 16, false);
    EXPECT_EQ(even->vertices(), odd->vertices());
    std::set<Tri> a, b;
    for (Tri t : Triangles(even)) a.insert(t);
    for (Tri t : Triangles(odd)) b.insert(t);
    // Index triples can be compared across the two meshes because their vertex arrays are equal,
    // so an index means the same point in both.
    for (const Tri& t : a) EXPECT_FALSE(b.count(t));
    // Which gore a triangle belongs to: the ring vertex of its lowest column index on the seam side.
    auto gore = [](const Tri& t) {
        // The poles, indices 0 and 385, belong to no column and are left out. Ring vertices start
        // at index 1, so index 25 is column 0 of ring 2: (25 - 1) % 24 = 0.
        std::set<int> cols;
        for (int i : t)
            if (i != 0 && i != 16 * 24 + 1) cols.insert((i - 1) % 24);
        // The last gore closes the circle between columns 23 and 0. Taking the lowest column there
        // would count it as gore 0 and break the parity checks below.
        if (cols.count(0) && cols.count(23)) return 23;
        return *cols.begin();
    };
    std::map<int, int> perGore;
    for (const Tri& t : a) {
        EXPECT_EQ(gore(t) % 2, 0);
        ++perGore[gore(t)];
    }
    for (const Tri& t : b) {
        EXPECT_EQ(gore(t) % 2, 1);
        ++perGore[gore(t)];
    }
    // The sets drop repeated triangles, so a gore with one drawn twice in place of another comes
    // out below 32.
    ASSERT_EQ(perGore.size(), 24u);
    for (auto [k, n] : perGore) EXPECT_EQ(n, 32) << k; // top, 15 bands of two, bottom
}

TEST_F(SkyMeshes, TheTeardropNarrowsBelowTheEquator) {
    Mesh* m = D::GenerateTeardropBalloon(24, 16, true);
    const auto& v = m->vertices();
    // Measures a ring at its first vertex. Rings count from 1 because index 0 is the top pole:
    // ring 16 starts at 1 + 15 * 24 = 361.
    auto radius = [&](int ring) {
        const Vector3 p = v[static_cast<size_t>(1 + (ring - 1) * 24)];
        return std::hypot(p.x, p.z);
    };
    // Sixteen rings cut the arc from pole to pole into 17 steps, so ring 16 lies at about 169.4
    // degrees. There y is about -0.491, the plain radius 0.0919 and the taper factor 1 - 0.65 *
    // 0.983 = 0.361, which gives 0.0332.
    const float phi = 180.0f * 16.0f / 17.0f * Mathf::Deg2Rad;
    const float y = 0.5f * std::cos(phi);
    EXPECT_NEAR(radius(16), 0.5f * std::sin(phi) * (1.0f - 0.65f * std::min(-2.0f * y, 1.0f)), 1e-5f);
    EXPECT_NEAR(radius(16), 0.0332f, 2e-4f);
    EXPECT_NEAR(radius(4), 0.5f * std::sin(180.0f * 4.0f / 17.0f * Mathf::Deg2Rad), 1e-5f); // upper half untouched
    // Ring 1 starts on +z and turns toward +x.
    EXPECT_NEAR(v[1].x, 0.0f, 1e-6f);
    EXPECT_GT(v[1].z, 0.0f);
    EXPECT_GT(v[2].x, 0.0f);
}

// Every triangle's front against the solid: -1 inward, +1 outward.
void ExpectFacing(Mesh* m, std::function<Vector3(Vector3)> centreFor, float sign, const char* what) {
    // A dot product of exactly zero counts as wrong, so degenerate and edge-on triangles fail too.
    // Counting first gives one message per solid instead of one per triangle.
    int wrong = 0;
    for (size_t t = 0; t < m->GetTriangles(0).size(); t += 3) {
        const Vector3 c = Centroid(m, t);
        if (Vector3::Dot(FaceNormal(m, t), c - centreFor(c)) * sign <= 0.0f) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << what;
}

TEST_F(SkyMeshes, FrontsFaceAsEachSolidWants) {
    D::Positions v;
    D::Triangles t;
    // Builds a mesh from what the Add calls have gathered in v and t, then empties both, so that
    // the next shape is judged without the triangles of the one before.
    auto mesh = [&](const char* n) {
        Mesh* m = Mesh::Create(n);
        m->SetVertices(v);
        m->SetTriangles(t, 0);
        v.clear();
        t.clear();
        return m;
    };
    D::AddOctagonalCylinder(v, t, {1, 2, 3}, 1.6f, 1.4f, 1.2f);
    // The reference is the axis point at the triangle's own height, so the test is purely radial.
    // A horizontal cap would give a dot of 0 and be counted as wrong.
    ExpectFacing(mesh("can"), [](Vector3 c) { return Vector3(1, c.y, 3); }, -1.0f, "can inward");
    D::AddBox(v, t, {1, 2, 3}, {2, 1, 3});
    ExpectFacing(mesh("box"), [](Vector3) { return Vector3(1, 2, 3); }, 1.0f, "box outward");
    // The ring: outer wall toward the axis, top face down, bottom face up.
    D::AddOctagonalRing(v, t, {0, 0, 0}, 1.25f, 1.0f, 0.45f);
    // The reference is the nearest point on the circle midway through the ring's body, (1.25 +
    // 1.0) / 2 = 1.125. The ring's centre would not do, since it lies outside the solid.
    ExpectFacing(mesh("ring"), [](Vector3 c) { return Vector3(c.x, 0, c.z) * (1.125f / std::hypot(c.x, c.z)); }, -1.0f, "ring into its body");
    // The reference slides along the axis with the triangle but stops at z -9 and 8, so triangles
    // beyond those points, at the nose and tail, are judged against a fixed point inside the hull.
    ExpectFacing(D::GenerateRefinedFuselage(), [](Vector3 c) { return Vector3(0, 0, Mathf::Clamp(c.z, -9.0f, 8.0f)); }, -1.0f, "hull inward");
    ExpectFacing(D::GenerateTaperedSphere(24, 12), [](Vector3) { return Vector3::zero(); }, 1.0f, "sphere outward");
    ExpectFacing(D::GenerateTeardropBalloon(24, 16, true), [](Vector3) { return Vector3::zero(); }, 1.0f, "teardrop outward");
    Mesh* trails = D::GenerateRefinedContrails();
    for (size_t i = 0; i < 12; i += 3) EXPECT_GT(FaceNormal(trails, i).y, 0.0f);
    // Wings and rods: each front triangle has its reverse, and their vertices' normals cancel to zero.
    D::AddFlatWing(v, t, {0, 0.1f, 2.5f}, {14.5f, 1.6f, -3.5f}, {14, 1.6f, -5.2f}, {0, 0.1f, -2.5f});
    D::AddThinRod(v, t, {0, 0, 0}, {2.5f, 0, 2.5f}, 0.18f);
    Mesh* thin = mesh("thin");
    std::vector<Tri> tris = Triangles(thin);
    ASSERT_EQ(tris.size(), 8u);
    // Each shape writes four triangles, two fronts and then their two reverses. Swapping the last
    // two corners of a reverse must restore its front: {0, 2, 1} becomes {0, 1, 2}.
    for (int k = 0; k < 2; ++k) {
        const Tri* q = &tris[static_cast<size_t>(4 * k)];
        EXPECT_EQ((Tri{q[2][0], q[2][2], q[2][1]}), q[0]);
        EXPECT_EQ((Tri{q[3][0], q[3][2], q[3][1]}), q[1]);
    }
    for (Mesh* m : {D::GenerateRefinedWingsAndTail(), D::GenerateRefinedHeliLivery(), D::GenerateRefinedDroneProps()})
        for (const Vector3& n : m->normals()) EXPECT_EQ(n, Vector3::zero()) << m->name();
    Mesh* chassis = D::GenerateRefinedDroneChassis();
    // The body's 16 vertices come first and the arms follow with 4 each, so a part added in
    // between would shift both ranges.
    for (size_t i = 16; i < 32; ++i) EXPECT_EQ(chassis->normals()[i], Vector3::zero()); // the four arms
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(chassis->normals()[i].magnitude(), 1.0f, 1e-4f); // the body
}

TEST_F(SkyMeshes, ARodLiesAcrossItsDirectionUnlessVerticalOrVeryThin) {
    const struct {
        Vector3 a, b;
        float radius;
        Vector3 side;
    } cases[] = {
        {{0, 0, 0}, {0, 3, 0}, 0.18f, {0.18f, 0, 0}},   // vertical
        {{0, 0, 0}, {2, 0, 0}, 0.03f, {0.03f, 0, 0}},   // thinner than about 0.0316
        {{0, 0, 0}, {0, 0, 2}, 0.2f, {-0.2f, 0, 0}},    // along z: d x up is -x
        {{0, 0, 0}, {2, 0, 0}, 0.2f, {0, 0, 0.2f}},     // along x: d x up is +z
    };
    for (const auto& c : cases) {
        D::Positions v;
        D::Triangles t;
        D::AddThinRod(v, t, c.a, c.b, c.radius);
        ASSERT_EQ(v.size(), 4u);
        // Corner 1 less the rod's start is the side vector itself, sign included, so a cross
        // product taken in the other order fails. Corners 0 and 2 then fix the winding: start
        // minus side, start plus side, end plus side.
        EXPECT_NEAR(Vector3::Distance(v[1] - c.a, c.side), 0.0f, 1e-5f);
        EXPECT_NEAR(Vector3::Distance(v[0], c.a - c.side), 0.0f, 1e-5f);
        EXPECT_NEAR(Vector3::Distance(v[2], c.b + c.side), 0.0f, 1e-5f);
    }
    // The balloon's cables (0.04) use d x up: they do not lie along x.
    Mesh* basket = D::GenerateBalloonBasketWithCables();
    // The first cable starts at vertex 32, after the basket's other parts. Its direction goes as
    // (1.2, 2, 1.2), so d x up points along (-1.2, 0, 1.2) and the side is about (-0.028, 0,
    // 0.028). The fixed x side used for very thin rods would have z at 0.
    const Vector3 a{-1.2f, 1.8f, -1.2f}, top{0, 3.8f, 0};
    const Vector3 side = Vector3::Cross((top - a).normalized(), Vector3::up()).normalized() * 0.04f;
    EXPECT_NEAR(Vector3::Distance(basket->vertices()[32], a - side), 0.0f, 1e-5f);
    EXPECT_GT(std::fabs(side.z), 0.01f);
}

} // namespace
} // namespace jv::test
