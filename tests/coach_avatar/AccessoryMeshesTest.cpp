// The accessories' meshes: sizes and index orders, closed and open shells, the default outlines with
// nothing measured, and how measured body and hair points shape the contour, the crown and the arch.
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include "coach_avatar/AccessoryFixture.h"

namespace jv::test {
namespace {

using CFA = CoachFitnessAccessories;

// Undirected edges of the non-degenerate triangles, corners welded by position, with how many triangles
// share each.
std::map<std::pair<int, int>, int> WeldedEdges(const Mesh& m) {
    std::map<std::tuple<long, long, long>, int> ids;
    std::vector<int> weld(m.vertices().size());
    for (size_t i = 0; i < weld.size(); ++i) {
        const Vector3& v = m.vertices()[i];
        const auto key = std::make_tuple(std::lround(v.x * 1e6f), std::lround(v.y * 1e6f), std::lround(v.z * 1e6f));
        weld[i] = ids.emplace(key, static_cast<int>(ids.size())).first->second;
    }
    std::map<std::pair<int, int>, int> edges;
    const std::vector<int> t = m.triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const int c[3] = {weld[static_cast<size_t>(t[i])], weld[static_cast<size_t>(t[i + 1])],
                          weld[static_cast<size_t>(t[i + 2])]};
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
        for (int k = 0; k < 3; ++k) ++edges[std::minmax(c[k], c[(k + 1) % 3])];
    }
    return edges;
}

// The positions of the edges only one triangle has.
std::vector<std::pair<Vector3, Vector3>> OpenEdges(const Mesh& m) {
    std::map<std::tuple<long, long, long>, Vector3> at;
    std::map<std::tuple<long, long, long>, int> ids;
    std::vector<Vector3> byId;
    for (const Vector3& v : m.vertices()) {
        const auto key = std::make_tuple(std::lround(v.x * 1e6f), std::lround(v.y * 1e6f), std::lround(v.z * 1e6f));
        if (ids.emplace(key, static_cast<int>(byId.size())).second) byId.push_back(v);
    }
    std::vector<std::pair<Vector3, Vector3>> open;
    for (const auto& [e, n] : WeldedEdges(m))
        if (n == 1) open.emplace_back(byId[static_cast<size_t>(e.first)], byId[static_cast<size_t>(e.second)]);
    return open;
}

std::vector<int> Head(const std::vector<int>& t, size_t n) { return {t.begin(), t.begin() + static_cast<long>(n)}; }
std::vector<int> Tail(const std::vector<int>& t, size_t n) { return {t.end() - static_cast<long>(n), t.end()}; }

float Radius(const Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// A point in the plane's frame at angle `deg` (from +z toward +x), radius r and height y.
Vector3 AtAngle(float deg, float r, float y) {
    const float a = deg * std::numbers::pi_v<float> / 180.0f;
    return {std::sin(a) * r, y, std::cos(a) * r};
}

class AccessoryMeshesTest : public AccessoryTest {};

TEST_F(AccessoryMeshesTest, EveryMeshHasItsSizeIndexOrderAndShell) {
    MakeModel();
    const std::vector<float> contour = CFA::MeasurePlaneRadialContour(root, head, CFA::SaraCapCenter, CFA::SaraCapRot,
                                                                      0.012f, true);
    Mesh *frame = nullptr, *lenses = nullptr, *shield = nullptr, *brow = nullptr;
    CFA::BuildCurvedSunglassesMeshes(frame, lenses);
    CFA::BuildCurvedSportShieldMeshes(shield, brow);
    enum Shell { Closed, Open };
    struct Case {
        const char* name;
        Mesh* mesh;
        int vertices, triangles;
        std::vector<int> first, last;
        Shell shell;
    };
    const Case cases[] = {
        {"Proc_ContouredBand", CFA::BuildContouredBandMesh(contour, 0.0012f, 0.004f), 196, 384,
         {0, 1, 50, 0, 50, 49}, {194, 195, 48, 194, 48, 47}, Closed},
        {"Proc_FittedCapDome", CFA::BuildFittedCapDomeMesh(root, head, CFA::SaraCapCenter, CFA::SaraCapRot, contour, 0.003f),
         637, 1152, {0, 1, 50, 0, 50, 49}, {586, 587, 636, 586, 636, 635}, Open},
        {"Proc_OverHeadPhoneArc", CFA::BuildContouredOverHeadArcMesh(root, head, CFA::SaraEarCenter, 0.081f), 132, 256,
         {0, 1, 34, 0, 34, 33}, {130, 131, 32, 130, 32, 31}, Open},
        {"Proc_CurvedBrim", CFA::BuildCurvedVisorBrimMesh(24), 300, 528, {0, 1, 26, 0, 26, 25, 150, 175, 176, 150, 176, 151},
         {148, 298, 299, 148, 299, 149}, Open},
        {"Proc_SunglassesFrame", frame, 248, 464, {0, 1, 5, 0, 5, 4}, {244, 245, 246, 244, 246, 247}, Closed},
        {"Proc_SunglassesLenses", lenses, 104, 200, {0, 1, 5, 0, 5, 4}, {100, 101, 102, 100, 102, 103}, Closed},
        {"Proc_SportShieldLens", shield, 116, 228, {0, 29, 30, 0, 30, 1}, {28, 57, 86, 28, 86, 115}, Closed},
        {"Proc_SportShieldBrow", brow, 128, 248, {0, 1, 5, 0, 5, 4}, {124, 125, 126, 124, 126, 127}, Closed},
        {"Proc_TempleArmR", CFA::BuildSculptedTempleArmMesh(1.0f), 52, 100, {0, 1, 5, 0, 5, 4},
         {48, 49, 50, 48, 50, 51}, Closed},
        {"Proc_RoundedDisc", CFA::BuildRoundedDiscMesh(20), 44, 80, {42, 1, 0, 43, 21, 22, 0, 21, 22, 0, 22, 1},
         {19, 40, 41, 19, 41, 20}, Closed},
        {"Proc_UniformRing", CFA::BuildUniformRingMesh(24, 0.9f, 1.0f), 100, 192, {0, 1, 26, 0, 26, 25},
         {98, 99, 24, 98, 24, 23}, Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.mesh, nullptr);
        EXPECT_EQ(c.mesh->name(), c.name);
        EXPECT_EQ(c.mesh->vertexCount(), c.vertices);
        const std::vector<int> t = c.mesh->triangles();
        EXPECT_EQ(static_cast<int>(t.size()) / 3, c.triangles);
        EXPECT_EQ(Head(t, c.first.size()), c.first);
        EXPECT_EQ(Tail(t, c.last.size()), c.last);
        EXPECT_EQ(c.mesh->normals().size(), c.mesh->vertices().size());
        int shared = 0, single = 0, more = 0;
        for (const auto& [e, n] : WeldedEdges(*c.mesh)) (n == 2 ? shared : n == 1 ? single : more)++;
        EXPECT_EQ(more, 0);
        if (c.shell == Closed) EXPECT_EQ(single, 0) << "a closed shell has every edge twice";
        else EXPECT_GT(single, 0);
    }
}

TEST_F(AccessoryMeshesTest, OpenShellsAreOpenOnlyWhereTheyShouldBe) {
    MakeModel();
    const std::vector<float> contour(48, 0.09f);
    // The crown's rim lies in the plane.
    for (const auto& [a, b] : OpenEdges(*CFA::BuildFittedCapDomeMesh(root, head, Vector3::zero(), Quaternion::identity(),
                                                                      contour, 0.003f))) {
        EXPECT_FLOAT_EQ(a.y, 0.0f);
        EXPECT_FLOAT_EQ(b.y, 0.0f);
    }
    // The arch is open at its two ends, on the ear cups (x beyond the ears' 0.081).
    for (const auto& [a, b] : OpenEdges(*CFA::BuildContouredOverHeadArcMesh(root, head, CFA::SaraEarCenter, 0.081f))) {
        for (const Vector3& v : {a, b})
            EXPECT_NEAR(std::fabs(std::atan2(v.x, v.y)) * 180.0f / std::numbers::pi_v<float>, 74.7f, 1e-3f);
    }
    // The brim: the back row (z = -0.42 x^2) and the two side columns (|x| = 1 - 0.28 a^2, with a from z);
    // the front edge is closed but for its two end posts.
    auto onBack = [](const Vector3& v) { return std::fabs(v.z + 0.42f * v.x * v.x) < 1e-5f; };
    auto onSide = [](const Vector3& v) {
        const float a = (v.z + 0.42f) / (1.0f + 0.42f * 0.35f);
        return std::fabs(std::fabs(v.x) - (1.0f - 0.28f * std::min(a * a, 1.0f))) < 1e-5f;
    };
    int back = 0, sides = 0;
    for (const auto& [a, b] : OpenEdges(*CFA::BuildCurvedVisorBrimMesh(24))) {
        const bool atBack = onBack(a) && onBack(b), atSide = onSide(a) && onSide(b);
        EXPECT_TRUE(atBack || atSide) << a.x << " " << a.y << " " << a.z << " - " << b.x << " " << b.y << " " << b.z;
        back += atBack;
        sides += atSide && !atBack;
    }
    EXPECT_EQ(back, 2 * 24);
    EXPECT_EQ(sides, 2 * 2 * 5 + 2);
}

TEST_F(AccessoryMeshesTest, FixedShapesHaveTheirMeasures) {
    Mesh *frame = nullptr, *lenses = nullptr, *shield = nullptr, *brow = nullptr;
    CFA::BuildCurvedSunglassesMeshes(frame, lenses);
    CFA::BuildCurvedSportShieldMeshes(shield, brow);
    Mesh* brim = CFA::BuildCurvedVisorBrimMesh(24);
    Mesh* disc = CFA::BuildRoundedDiscMesh(20);
    Mesh* ring = CFA::BuildUniformRingMesh(24, 0.9f, 1.0f);
    Mesh* right = CFA::BuildSculptedTempleArmMesh(1.0f);
    const struct {
        const char* what;
        Vector3 got, want;
    } cases[] = {
        {"brim, top front middle", brim->vertices()[5 * 25 + 12], {0.0f, 0.79f, 1.0f}},
        {"brim, bottom back left corner", brim->vertices()[6 * 25], {-1.0f, -0.14f, -0.42f}},
        {"brim, top front right corner", brim->vertices()[5 * 25 + 24], {0.72f, 0.14f, 1.0f - 0.42f * 0.65f}},
        {"disc rim", disc->vertices()[5], {0.0f, 1.0f, 0.5f}},
        {"disc back centre", disc->vertices()[43], {0.0f, 0.0f, -0.5f}},
        {"ring inner top", ring->vertices()[2 * 25 + 6], {0.9f, 0.5f, 0.0f}},
        {"ring outer bottom", ring->vertices()[0], {0.0f, -0.5f, 1.0f}},
        // The brow bar is bent back by the wrap depth at the reference half width.
        {"sunglasses brow bar, left end front bottom", frame->vertices()[0], {-0.062f, 0.012f, -0.028f + 0.0015f}},
        {"sunglasses brow bar, middle back top", frame->vertices()[4 * 10 + 2], {0.0f, 0.0165f, -0.0045f}},
        {"left lens, inner end", lenses->vertices()[4 * 12], {-0.0105f, -0.0125f, -0.028f * (0.0105f / 0.062f) * (0.0105f / 0.062f) + 0.0005f}},
        {"shield nose notch", shield->vertices()[14], {0.0f, -0.003f, 0.001f}},
        {"shield top back end", shield->vertices()[58 + 28], {0.063f, 0.0146f, -0.033f}},
        {"shield brow, right end back", brow->vertices()[4 * 24 + 3], {0.064f, 0.0135f, -0.03f * (0.064f / 0.063f) * (0.064f / 0.063f) - 0.0045f}},
        {"temple arm, front outer bottom", right->vertices()[0], {0.063f, 0.001f, -0.027f}},
        {"temple arm, tail inner top", right->vertices()[50], {0.087f, 0.005f - 0.03f * 0.28f + 0.0025f, -0.145f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.got.x, c.want.x, 1e-5f);
        EXPECT_NEAR(c.got.y, c.want.y, 1e-5f);
        EXPECT_NEAR(c.got.z, c.want.z, 1e-5f);
    }
    // The shield's lower edge falls to about -0.012 at both ends.
    EXPECT_NEAR(shield->vertices()[0].y, -0.012f, 1e-5f);
    EXPECT_NEAR(shield->vertices()[28].y, -0.012f, 1e-5f);
}

TEST_F(AccessoryMeshesTest, TempleArmsMirrorEachOther) {
    Mesh* left = CFA::BuildSculptedTempleArmMesh(-1.0f);
    Mesh* right = CFA::BuildSculptedTempleArmMesh(1.0f);
    EXPECT_EQ(left->name(), "Proc_TempleArmL");
    EXPECT_EQ(left->triangles(), right->triangles());
    ASSERT_EQ(left->vertexCount(), right->vertexCount());
    for (int s = 0; s < 13; ++s)
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << "section " << s << " corner " << k);
            const Vector3 l = left->vertices()[static_cast<size_t>(4 * s + k)];
            const Vector3 r = right->vertices()[static_cast<size_t>(4 * s + 3 - k)];
            EXPECT_FLOAT_EQ(l.x, -r.x);
            EXPECT_FLOAT_EQ(l.y, r.y);
            EXPECT_FLOAT_EQ(l.z, r.z);
            // The larger x comes first in each section on both sides.
            EXPECT_GT(left->vertices()[static_cast<size_t>(4 * s)].x, left->vertices()[static_cast<size_t>(4 * s + 3)].x);
        }
}

TEST_F(AccessoryMeshesTest, WithNothingMeasuredTheDefaultOutlinesStand) {
    MakeModel();
    const std::vector<float> c = CFA::MeasurePlaneRadialContour(root, head, CFA::SaraCapCenter, CFA::SaraCapRot, 0.012f, true);
    ASSERT_EQ(c.size(), 48u);
    EXPECT_NEAR(c[0], 0.104f, 1e-6f);
    EXPECT_NEAR(c[24], 0.104f, 1e-6f);
    EXPECT_NEAR(c[12], 0.0843f, 5e-5f);
    EXPECT_GT(c[12], 0.084f); // the sides are eased outward by the smoothing
    EXPECT_NEAR(c[36], c[12], 1e-6f);

    // The crown: 0.088 + 0.008 high, the apex ring one point, every ring the base outline tapered.
    Mesh* crown = CFA::BuildFittedCapDomeMesh(root, head, CFA::SaraCapCenter, CFA::SaraCapRot, c, 0.003f);
    for (int j = 0; j <= 48; ++j) {
        const Vector3 apex = crown->vertices()[static_cast<size_t>(12 * 49 + j)];
        EXPECT_FLOAT_EQ(apex.x, 0.0f);
        EXPECT_NEAR(apex.y, 0.096f, 1e-6f);
        EXPECT_FLOAT_EQ(apex.z, 0.0f);
    }
    EXPECT_NEAR(Radius(crown->vertices()[0]), c[0] + 0.003f, 1e-6f);
    EXPECT_NEAR(Radius(crown->vertices()[4 * 49 + 12]),
                (c[12] + 0.003f) * std::pow(std::cos(30.0f * std::numbers::pi_v<float> / 180.0f), 0.65f), 1e-6f);

    // The arch: 0.142 straight up, both ends on sqrt((0.081 + 0.003)^2 + 0.023^2), 4.5 mm inside the band.
    Mesh* arch = CFA::BuildContouredOverHeadArcMesh(root, head, CFA::SaraEarCenter, 0.081f);
    auto r2 = [&](int i) {
        const Vector3 v = arch->vertices()[static_cast<size_t>(i)];
        return std::sqrt(v.x * v.x + v.y * v.y);
    };
    EXPECT_NEAR(r2(16) - 0.0045f, 0.142f, 1e-5f);
    EXPECT_NEAR(r2(0) - 0.0045f, 0.0871f, 1e-4f);
    EXPECT_NEAR(r2(32) - 0.0045f, std::sqrt(0.084f * 0.084f + 0.023f * 0.023f), 1e-6f);
    EXPECT_NEAR(r2(33 + 16) - r2(16), 0.0055f, 1e-6f);
    EXPECT_FLOAT_EQ(arch->vertices()[66].z, -0.0085f);
}

TEST_F(AccessoryMeshesTest, ContourBinsTakeTheWidestPointOfTheSlice) {
    MakeModel(true, false);
    const Vector3 centre{0.0f, 0.5f, 0.0f};
    struct Case {
        const char* what;
        Vector3 point;
        bool female;
        int bin;
        float radius; // < 0: the bin keeps its default
    };
    const Case cases[] = {
        {"exactly at the half slice", {0.0f, 0.75f, 0.25f}, true, 0, 0.25f},
        {"just above it", {0.0f, 0.7500001f, 0.25f}, true, 0, -1.0f},
        {"just below the lower half", {0.0f, 0.2499999f, 0.25f}, true, 0, -1.0f},
        {"an angle of 360 degrees goes to the last bin", {-1e-9f, 0.5f, 0.2f}, true, 47, 0.2f},
        {"the wearer's right", {0.2f, 0.5f, 0.0f}, true, 12, 0.2f},
        {"Sara's hair behind the cut is skipped", {0.0f, 0.5f, -0.12f}, true, 24, -1.0f},
        {"Adam's is not", {0.0f, 0.5f, -0.12f}, false, 24, 0.12f},
    };
    const std::vector<float> plain = CFA::MeasurePlaneRadialContour(root, head, centre, Quaternion::identity(), 0.25f, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeModel(true, false);
        AddPart("Synth_Body", {c.point});
        const std::vector<float> got = CFA::MeasurePlaneRadialContour(root, head, centre, Quaternion::identity(), 0.25f, c.female);
        if (c.radius < 0.0f) {
            EXPECT_EQ(got, plain);
        } else {
            EXPECT_NEAR(got[static_cast<size_t>(c.bin)], c.radius, 1e-6f);
            // Neighbours are only eased toward it, the bin beyond the seam is not the one hit.
            EXPECT_LT(got[static_cast<size_t>((c.bin + 1) % 48)], c.radius);
        }
    }
}

TEST_F(AccessoryMeshesTest, ContourOfATurnedPlaneOnATurnedHeadUsesBodyAndHairOnly) {
    MakeModel();
    // The plane is tilted 30 degrees forward; its slice at the back sits higher in the head's frame.
    const Quaternion tilt = Quaternion::Euler(-30.0f, 0.0f, 0.0f);
    const Vector3 centre = CFA::SaraHairbandCenter;
    const Vector3 back = centre + tilt * AtAngle(183.75f, 0.11f, 0.0f);
    const Vector3 side = centre + tilt * AtAngle(93.75f, 0.13f, 0.01f);
    // Further out the same way, the point is behind the head frame's back cut (z < -0.098): skipped.
    const Vector3 ponytail = centre + tilt * AtAngle(183.75f, 0.125f, 0.0f);
    ASSERT_LT(ponytail.z, -0.098f);
    ASSERT_GT(back.z, -0.098f);
    AddPart("Sara_Hair", {back, ponytail});
    AddPart("Sara_BODY", {side});
    AddPart("Sara_Cloth", {centre + tilt * AtAngle(0.0f, 0.3f, 0.0f)}); // not the head
    const std::vector<float> c = CFA::MeasurePlaneRadialContour(root, head, centre, tilt, 0.013f, true);
    EXPECT_NEAR(c[24], 0.11f, 1e-4f);
    EXPECT_NEAR(c[12], 0.13f, 1e-4f);
    EXPECT_NEAR(c[0], 0.104f, 1e-4f);
}

TEST_F(AccessoryMeshesTest, SmoothingFillsDentsAndEasesTheRest) {
    const Vector3 centre{0.0f, 0.5f, 0.0f};
    // Bins 4 and 6 at 0.15, bin 5 just within 0.008 below their mean, or just beyond.
    const struct {
        const char* what;
        float middle, want;
    } cases[] = {
        {"0.007 below: weighted mean, twice", 0.143f, 0.06f + 0.6f * (0.06f + 0.6f * 0.143f)},
        {"0.009 below: filled to mean - 0.002, then weighted", 0.141f, 0.06f + 0.6f * 0.148f},
        {"above the neighbours: kept", 0.16f, 0.16f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeModel(true, false);
        AddPart("Body", {centre + AtAngle(33.75f, 0.15f, 0.0f), centre + AtAngle(41.25f, c.middle, 0.0f),
                         centre + AtAngle(48.75f, 0.15f, 0.0f)});
        const std::vector<float> got = CFA::MeasurePlaneRadialContour(root, head, centre, Quaternion::identity(), 0.01f, false);
        EXPECT_NEAR(got[5], c.want, 2e-6f);
        EXPECT_NEAR(got[4], c.middle > 0.15f ? std::max(0.15f, 0.2f * got[3] + 0.09f + 0.2f * 0.16f) : 0.15f, 2e-6f);
    }
}

TEST_F(AccessoryMeshesTest, CrownRingsClearThePointsAtAndBelowThem) {
    MakeModel();
    const std::vector<float> base(48, 0.05f);
    // top = 0.088 + 0.008; a point at half that height lies on ring 4 (asin 0.5 = 30 degrees), column 0.
    AddPart("Coach_Hair", {AtAngle(3.0f, 0.2f, 0.048f), AtAngle(180.0f, 0.09f, 0.02f),
                           AtAngle(90.0f, 0.25f, -0.006f), Vector3(0.0f, 0.09f, -0.099f)});
    Mesh* crown = CFA::BuildFittedCapDomeMesh(root, head, Vector3::zero(), Quaternion::identity(), base, 0.003f);
    auto r = [&](int ring, int col) { return Radius(crown->vertices()[static_cast<size_t>(ring * 49 + col)]); };
    auto tapered = [&](int ring) {
        return 0.053f * std::pow(std::cos(static_cast<float>(ring) * 7.5f * std::numbers::pi_v<float> / 180.0f), 0.65f);
    };
    // The point behind the cut does not raise the top.
    EXPECT_NEAR(crown->vertices()[12 * 49].y, 0.096f, 1e-6f);
    const struct {
        int ring, col;
        float want;
    } cases[] = {
        {3, 0, tapered(3)},   {4, 0, 0.203f},       {5, 0, 0.203f},      {6, 0, tapered(6)},
        {4, 48, 0.203f},      {4, 1, tapered(4)},   // the seam repeats column 0
        {12, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ring " << c.ring << " column " << c.col);
        EXPECT_NEAR(r(c.ring, c.col), c.want, 2e-6f);
    }
    // The back point at 0.02 high: ring round(asin(0.2083) / 90 * 12) = 2, so rings 2 and 3 of column 24.
    EXPECT_NEAR(r(2, 24), 0.093f, 2e-6f);
    EXPECT_NEAR(r(3, 24), 0.093f, 2e-6f);
    EXPECT_NEAR(r(1, 24), tapered(1), 2e-6f);
    // A point below -0.005 is not the head's (ring 0 of the side keeps the outline).
    EXPECT_NEAR(r(0, 12), 0.053f, 2e-6f);
}

TEST_F(AccessoryMeshesTest, ArchClearsHairBetweenTheEars) {
    MakeModel();
    const Vector3 ear = CFA::AdamEarCenter;
    // Straight up at 0.16: the profile's middle takes it; a point too far forward or too low is ignored.
    AddPart("Adam_Hair", {ear + Vector3(0.0f, 0.16f, 0.0f), ear + Vector3(0.05f, 0.2f, 0.02f),
                          ear + Vector3(0.07f, 0.015f, 0.0f)});
    Mesh* arch = CFA::BuildContouredOverHeadArcMesh(root, head, ear, 0.084f);
    const Vector3 top = arch->vertices()[16];
    EXPECT_NEAR(std::sqrt(top.x * top.x + top.y * top.y), 0.16f + 0.0045f, 1e-5f);
    // Both ends stay pinned on the ear cups.
    const Vector3 end = arch->vertices()[0];
    EXPECT_NEAR(std::sqrt(end.x * end.x + end.y * end.y), std::sqrt(0.087f * 0.087f + 0.023f * 0.023f) + 0.0045f, 1e-5f);
    // Next to the bump, the profile only grows.
    const Mesh* plain = [&] {
        MakeModel();
        return CFA::BuildContouredOverHeadArcMesh(root, head, ear, 0.084f);
    }();
    for (int k = 4; k <= 28; ++k) {
        const Vector3 a = arch->vertices()[static_cast<size_t>(k)], b = plain->vertices()[static_cast<size_t>(k)];
        EXPECT_GE(std::sqrt(a.x * a.x + a.y * a.y), std::sqrt(b.x * b.x + b.y * b.y) - 1e-6f) << k;
    }
}

} // namespace
} // namespace jv::test
