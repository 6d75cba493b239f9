// The accessories' meshes. The fitted ones read the coach's posed body and hair in the head bone's frame;
// the others are fixed shapes, unit sized for the caller to scale, the glasses in metres. Index orders are
// kept as the accessories were designed; the renderer lights both sides of a triangle.
#include <algorithm>
#include <cmath>

#include "coach/CoachFitnessAccessories.h"
#include "platform/math/Mathf.h"
#include "platform/math/Matrix4x4.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/text/Utf8.h"

namespace jv {
namespace {

// One entry each 7.5 degrees: 0 lies toward +z, 12 toward +x, 24 toward -z. The band and the dome
// take their column count from the contour's size.
constexpr int kContourBins = 48;
constexpr float kBinDeg = 360.0f / kContourBins;
constexpr float kBackCut = -0.098f; // points behind this (a ponytail, long hair) are not the head's outline
// Rings 7.5 degrees of latitude apart, from 0 at the rim to 90 at the crown. The 12.0f, 11, 10 and
// 7.5f in BuildFittedCapDomeMesh follow from this 13 and must change with it.
constexpr int kCapRings = 13;
// Gives 33 columns along the arch. The offsets 33, 66 and 99 in its index code and the range 4 to
// 28 in its smoothing are tied to this value.
constexpr int kArchSteps = 32;
constexpr float kArchHalfDeg = 74.7f;

float SinDeg(float d) { return std::sin(d * Mathf::Deg2Rad); }
float CosDeg(float d) { return std::cos(d * Mathf::Deg2Rad); }

// Angle about the plane's y axis from +z toward +x, in [0, 360].
float PlaneAngleDeg(const Vector3& q) {
    float a = std::atan2(q.x, q.z) * Mathf::Rad2Deg;
    if (a < 0.0f) a += 360.0f;
    return a;
}

// 100 degrees in 48 bins is 13.33, so bin 13. PlaneAngleDeg can return exactly 360, which would
// give 48, one past the end, and is held at 47.
int AngleBin(float angleDeg, int bins) {
    return std::clamp(static_cast<int>(std::floor(angleDeg / 360.0f * static_cast<float>(bins))), 0, bins - 1);
}

// Calls f(point) for every vertex of the model's skinned body and hair parts, posed, in the head's frame.
// Each part is baked into one scratch mesh in turn.
template <class F>
void ForEachPosedHeadPoint(GameObject* coachRoot, Transform* headBone, F&& f) {
    // Without a model or a head bone f is never called: the contour is then made from its default
    // ellipse alone, and the dome from its minimum height and the base contour.
    if (!coachRoot || !headBone) return;
    std::vector<SkinnedMeshRenderer*> parts;
    coachRoot->GetComponentsInChildren<SkinnedMeshRenderer>(parts, true);
    const Matrix4x4 toHead = headBone->worldToLocalMatrix();
    for (SkinnedMeshRenderer* r : parts) {
        if (!r->sharedMesh()) continue;
        const std::string name = ToLower(r->gameObject()->name());
        // Parts are chosen by name alone: a renderer whose object name holds neither word adds
        // nothing to the fit, so renaming a part changes the measured shape.
        if (name.find("body") == std::string::npos && name.find("hair") == std::string::npos) continue;
        Mesh baked;
        r->BakeMesh(baked);
        const Matrix4x4 m = toHead * r->transform()->localToWorldMatrix();
        for (const Vector3& v : baked.vertices()) f(m.MultiplyPoint3x4(v));
    }
}

Mesh* Finish(const char* name, std::vector<Vector3> verts, std::vector<int> tris) {
    Mesh* mesh = Mesh::Create(name);
    mesh->SetVertices(std::move(verts));
    mesh->SetTriangles(std::move(tris), 0, false);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

// A closed ring of four rows of n+1 columns (the last repeating the first): the band's and the strap's quads.
void RingQuads(std::vector<int>& tris, int n) {
    // The rows start at 0, n + 1, 2n + 2 and 3n + 3; for 48 columns that is 0, 49, 98 and 147, and
    // the first quad is 0, 1, 50, 49. The repeated last column lets i + 1 reach n without a wrap.
    for (int i = 0; i < n; ++i) {
        CoachFitnessAccessories::AddQuad(tris, i, i + 1, n + 2 + i, n + 1 + i);
        CoachFitnessAccessories::AddQuad(tris, n + 1 + i, n + 2 + i, 2 * n + 3 + i, 2 * n + 2 + i);
        CoachFitnessAccessories::AddQuad(tris, 2 * n + 2 + i, 2 * n + 3 + i, 3 * n + 4 + i, 3 * n + 3 + i);
        CoachFitnessAccessories::AddQuad(tris, 3 * n + 3 + i, 3 * n + 4 + i, i + 1, i);
    }
}

// Four quads a section along a run of box sections of four corners, from `base`.
void SectionQuads(std::vector<int>& tris, int base, int segments) {
    // Each pass joins corner set i to set i + 1, so the vertex list must hold 4 * (segments + 1)
    // corners from base. The two ends stay open; the callers cap them.
    for (int i = 0; i < segments; ++i) {
        const int b = base + 4 * i;
        CoachFitnessAccessories::AddQuad(tris, b, b + 1, b + 5, b + 4);
        CoachFitnessAccessories::AddQuad(tris, b + 1, b + 2, b + 6, b + 5);
        CoachFitnessAccessories::AddQuad(tris, b + 2, b + 3, b + 7, b + 6);
        CoachFitnessAccessories::AddQuad(tris, b + 3, b, b + 4, b + 7);
    }
}

} // namespace

// Splits the quad along a-c, so the corners must be given in order round its edge: 0, 1, 50, 49
// becomes the triangles 0, 1, 50 and 0, 50, 49.
void CoachFitnessAccessories::AddQuad(std::vector<int>& tris, int a, int b, int c, int d) {
    tris.insert(tris.end(), {a, b, c, a, c, d});
}

// Starts from a plain ellipse, widens each bin to its furthest body or hair point within the
// slice, then smooths. No step lowers a radius, so a bin that no point reaches still has a usable
// value.
std::vector<float> CoachFitnessAccessories::MeasurePlaneRadialContour(GameObject* coachRoot, Transform* headBone,
                                                                      Vector3 planeCenterInHead,
                                                                      Quaternion planeRotInHead, float halfSliceHeight,
                                                                      bool isFemale) {
    std::vector<float> radii(kContourBins);
    for (int k = 0; k < kContourBins; ++k) {
        const float th = static_cast<float>(k) * kBinDeg;
        // Half-axes of 0.084 to the sides and 0.104 to front and back: 0.104 at 0 degrees, about
        // 0.0945 at 45 and 0.084 at 90.
        const float sx = 0.084f * SinDeg(th), cz = 0.104f * CosDeg(th);
        radii[static_cast<size_t>(k)] = std::sqrt(sx * sx + cz * cz);
    }
    const Quaternion inv = Quaternion::Inverse(planeRotInHead);
    ForEachPosedHeadPoint(coachRoot, headBone, [&](const Vector3& p) {
        // Tested in the head's frame, before the point is turned into the plane's, so a tilted
        // plane does not move the cut.
        if (isFemale && p.z < kBackCut) return;
        const Vector3 q = inv * (p - planeCenterInHead);
        if (std::fabs(q.y) > halfSliceHeight) return;
        float& bin = radii[static_cast<size_t>(AngleBin(PlaneAngleDeg(q), kContourBins))];
        bin = std::max(bin, std::sqrt(q.x * q.x + q.z * q.z));
    });
    // Two passes: a dent well below both neighbours is filled, everything else only eased outward.
    std::vector<float> prev(kContourBins);
    for (int pass = 0; pass < 2; ++pass) {
        prev = radii;
        for (int j = 0; j < kContourBins; ++j) {
            const float a = prev[static_cast<size_t>((j + kContourBins - 1) % kContourBins)];
            const float b = prev[static_cast<size_t>((j + 1) % kContourBins)];
            const float v = prev[static_cast<size_t>(j)];
            const float mean = (a + b) * 0.5f;
            // With both neighbours at 0.100, a bin at 0.085 is more than 0.008 short and becomes
            // 0.098; one at 0.095 is eased to 0.097; one at 0.105 would average 0.103 and keeps
            // 0.105.
            radii[static_cast<size_t>(j)] =
                v < mean - 0.008f ? mean - 0.002f : std::max(v, 0.2f * a + 0.6f * v + 0.2f * b);
        }
    }
    return radii;
}

// Height runs from -0.5 to 0.5 for the caller to scale, while the radii stay at measured size.
// contourRadii must not be empty, as its size is a divisor, and innerClearance has to be below
// outerClearance to leave a wall between them.
Mesh* CoachFitnessAccessories::BuildContouredBandMesh(const std::vector<float>& contourRadii, float innerClearance,
                                                      float outerClearance) {
    const int n = static_cast<int>(contourRadii.size());
    std::vector<Vector3> v(static_cast<size_t>(4 * (n + 1)));
    for (int i = 0; i <= n; ++i) {
        const float th = static_cast<float>(i) / static_cast<float>(n) * 360.0f;
        const float s = SinDeg(th), c = CosDeg(th);
        const float r = contourRadii[static_cast<size_t>(i % n)];
        const float ro = r + outerClearance, ri = r + innerClearance;
        v[static_cast<size_t>(i)] = {s * ro, -0.5f, c * ro};
        v[static_cast<size_t>(n + 1 + i)] = {s * ro, 0.5f, c * ro};
        v[static_cast<size_t>(2 * (n + 1) + i)] = {s * ri, 0.5f, c * ri};
        v[static_cast<size_t>(3 * (n + 1) + i)] = {s * ri, -0.5f, c * ri};
    }
    std::vector<int> t;
    t.reserve(static_cast<size_t>(24 * n));
    RingQuads(t, n);
    return Finish("Proc_ContouredBand", std::move(v), std::move(t));
}

// Goes over the posed points twice: the first sweep finds the dome's height, the second needs that
// height to sort the points into rings. The columns match baseContour, so the rim lies at least
// clearance outside the measured outline.
Mesh* CoachFitnessAccessories::BuildFittedCapDomeMesh(GameObject* coachRoot, Transform* headBone,
                                                      Vector3 planeCenterInHead, Quaternion planeRotInHead,
                                                      const std::vector<float>& baseContour, float clearance) {
    const int n = static_cast<int>(baseContour.size());
    const Quaternion inv = Quaternion::Inverse(planeRotInHead);
    float top = 0.088f;
    ForEachPosedHeadPoint(coachRoot, headBone, [&](const Vector3& p) {
        // Here the cut holds for both models, so a ponytail cannot raise the crown.
        if (p.z < kBackCut) return;
        top = std::max(top, (inv * (p - planeCenterInHead)).y);
    });
    top += 0.008f;
    // Each ring takes the widest point at its own height and the one below, so the crown clears both.
    std::vector<float> grid(static_cast<size_t>(kCapRings * n), 0.0f);
    auto cell = [&](int ring, int col) -> float& { return grid[static_cast<size_t>(ring * n + col)]; };
    ForEachPosedHeadPoint(coachRoot, headBone, [&](const Vector3& p) {
        if (p.z < kBackCut) return;
        const Vector3 q = inv * (p - planeCenterInHead);
        if (q.y < -0.005f || q.y > top) return;
        // Ring i lies at top * sin(7.5 i), so the arcsine finds a point's ring: with top at 0.12,
        // a point 0.06 up is at 30 degrees, which is ring 4. Points just below the plane clamp to
        // ring 0.
        const float lat = std::asin(std::clamp(q.y / top, 0.0f, 1.0f)) * Mathf::Rad2Deg;
        const int t = static_cast<int>(std::nearbyint(lat / 90.0f * 12.0f));
        const int c = AngleBin(PlaneAngleDeg(q), n);
        const float r = std::sqrt(q.x * q.x + q.z * q.z);
        // Ring 12 is the crown, where the radius is 0, so points nearest to it count for ring 11
        // and nothing is passed further up from there.
        const int m = std::min(t, 11);
        cell(m, c) = std::max(cell(m, c), r);
        if (m <= 10) cell(m + 1, c) = std::max(cell(m + 1, c), r);
    });
    std::vector<Vector3> v(static_cast<size_t>(kCapRings * (n + 1)));
    for (int i = 0; i < kCapRings; ++i) {
        const float phi = static_cast<float>(i) * 7.5f;
        const float y = top * SinDeg(phi);
        const float taper = std::pow(CosDeg(phi), 0.65f);
        for (int j = 0; j <= n; ++j) {
            const float th = static_cast<float>(j) / static_cast<float>(n) * 360.0f;
            // The crown's radius is set to 0 outright, so its whole row meets in one point. It
            // must not use taper: in floats the cosine of 90 degrees can fall just below zero, and
            // pow of that is not a number.
            const float r = i < kCapRings - 1
                                ? std::max((baseContour[static_cast<size_t>(j % n)] + clearance) * taper,
                                           cell(i, j % n) + clearance)
                                : 0.0f;
            v[static_cast<size_t>(i * (n + 1) + j)] = {SinDeg(th) * r, y, CosDeg(th) * r};
        }
    }
    std::vector<int> t;
    t.reserve(static_cast<size_t>(6 * (kCapRings - 1) * n));
    for (int i = 0; i < kCapRings - 1; ++i)
        for (int j = 0; j < n; ++j)
            AddQuad(t, i * (n + 1) + j, i * (n + 1) + j + 1, (i + 1) * (n + 1) + j + 1, (i + 1) * (n + 1) + j);
    return Finish("Proc_FittedCapDome", std::move(v), std::move(t));
}

// Works with one radius per arch step, measured from the ear centre: angle 0 is straight up and
// positive angles lean toward +x. The mesh is relative to earCenterInHead in height and depth
// only; x is read straight from the head's frame.
Mesh* CoachFitnessAccessories::BuildContouredOverHeadArcMesh(GameObject* coachRoot, Transform* headBone,
                                                             Vector3 earCenterInHead, float earX) {
    constexpr int K = kArchSteps + 1;
    const float e = earX + 0.003f;
    auto psiOf = [](int k) { return -kArchHalfDeg + static_cast<float>(k) * (2.0f * kArchHalfDeg) / kArchSteps; };
    std::array<float, K> p{};
    for (int k = 0; k < K; ++k) {
        const float a = e * SinDeg(psiOf(k)), b = 0.142f * CosDeg(psiOf(k));
        p[static_cast<size_t>(k)] = std::sqrt(a * a + b * b);
    }
    ForEachPosedHeadPoint(coachRoot, headBone, [&](const Vector3& q) {
        // Only a thin slice over the ears counts, 0.018 to front and back. The lower limit also
        // keeps h above zero, so the angle below stays within 90 degrees of upright.
        if (q.y < earCenterInHead.y + 0.022f || std::fabs(q.z - earCenterInHead.z) > 0.018f) return;
        const float h = q.y - earCenterInHead.y;
        const float psi = std::atan2(q.x, h) * Mathf::Rad2Deg;
        if (psi < -kArchHalfDeg || psi > kArchHalfDeg) return;
        const float f = std::clamp((psi + kArchHalfDeg) / (2.0f * kArchHalfDeg), 0.0f, 1.0f);
        const int k = std::clamp(static_cast<int>(std::nearbyint(f * kArchSteps)), 0, kArchSteps);
        p[static_cast<size_t>(k)] = std::max(p[static_cast<size_t>(k)], std::sqrt(q.x * q.x + h * h));
    });
    // The ends rest on the ear cups; the middle only grows, the stretch near the ends follows the smoothing.
    const float end = std::sqrt(e * e + 0.023f * 0.023f);
    p[0] = p[kArchSteps] = end;
    for (int pass = 0; pass < 6; ++pass) {
        const std::array<float, K> prev = p;
        for (int k = 1; k < kArchSteps; ++k) {
            const size_t u = static_cast<size_t>(k);
            const float s = 0.25f * prev[u - 1] + 0.5f * prev[u] + 0.25f * prev[u + 1];
            p[u] = k >= 4 && k <= 28 ? std::max(prev[u], s) : s;
        }
    }
    std::vector<Vector3> v(static_cast<size_t>(4 * K));
    for (int k = 0; k < K; ++k) {
        const float s = SinDeg(psiOf(k)), c = CosDeg(psiOf(k));
        const float rin = p[static_cast<size_t>(k)] + 0.0045f, rout = rin + 0.0055f;
        v[static_cast<size_t>(k)] = {s * rin, c * rin, 0.0085f};
        v[static_cast<size_t>(K + k)] = {s * rout, c * rout, 0.0085f};
        v[static_cast<size_t>(2 * K + k)] = {s * rout, c * rout, -0.0085f};
        v[static_cast<size_t>(3 * K + k)] = {s * rin, c * rin, -0.0085f};
    }
    std::vector<int> t;
    t.reserve(static_cast<size_t>(24 * kArchSteps));
    for (int k = 0; k < kArchSteps; ++k) {
        // 33 is K, the length of a row; the rows run inner front, outer front, outer back, inner
        // back. The two ends are left uncapped.
        AddQuad(t, k, k + 1, 34 + k, 33 + k);
        AddQuad(t, 33 + k, 34 + k, 67 + k, 66 + k);
        AddQuad(t, 66 + k, 67 + k, 100 + k, 99 + k);
        AddQuad(t, 99 + k, 100 + k, k + 1, k);
    }
    return Finish("Proc_OverHeadPhoneArc", std::move(v), std::move(t));
}

// Two sheets of six rows, the upper one first, with segments + 1 columns; segments must be at
// least 1. Before scaling, the half-width is 1 at the rear edge and 0.72 at the front.
Mesh* CoachFitnessAccessories::BuildCurvedVisorBrimMesh(int segments) {
    const int s = segments, cols = s + 1;
    std::vector<Vector3> v(static_cast<size_t>(12 * cols));
    for (int j = 0; j <= 5; ++j) {
        const float a = static_cast<float>(j) / 5.0f;
        for (int k = 0; k <= s; ++k) {
            const float u = 2.0f * static_cast<float>(k) / static_cast<float>(s) - 1.0f;
            const float x = (1.0f - 0.28f * std::min(a * a, 1.0f)) * u;
            const float ymid = 0.65f * (1.0f - u * u);
            // Sweeps the sides back: on the front edge z is 1 in the middle and 0.727 at the
            // corners, on the rear edge 0 and -0.42.
            const float z = a - 0.42f * u * u * (1.0f - 0.35f * a);
            v[static_cast<size_t>(j * cols + k)] = {x, ymid + 0.14f, z};
            v[static_cast<size_t>(6 * cols + j * cols + k)] = {x, ymid - 0.14f, z};
        }
    }
    auto T = [&](int j, int k) { return j * cols + k; };
    auto B = [&](int j, int k) { return 6 * cols + j * cols + k; };
    std::vector<int> t;
    t.reserve(static_cast<size_t>(66 * s));
    for (int j = 0; j < 5; ++j)
        for (int k = 0; k < s; ++k) {
            AddQuad(t, T(j, k), T(j, k + 1), T(j + 1, k + 1), T(j + 1, k));
            AddQuad(t, B(j, k), B(j + 1, k), B(j + 1, k + 1), B(j, k + 1));
        }
    // Closes the front edge only; the sides and the rear edge stay open.
    for (int k = 0; k < s; ++k) AddQuad(t, T(5, k), B(5, k), B(5, k + 1), T(5, k + 1));
    return Finish("Proc_CurvedBrim", std::move(v), std::move(t));
}

// Adds one bent, capped box to lists that may already hold others, so several bars can share a
// mesh. The bend depends on x and not on the position within the bar, so bars given the same
// refHalfWidth and refWrapDepth lie on one curve.
void CoachFitnessAccessories::AppendCurvedBar(std::vector<Vector3>& verts, std::vector<int>& tris, float xStart,
                                              float xEnd, float yBot, float yTop, float zFrontOffset,
                                              float zBackOffset, int segments, float refHalfWidth,
                                              float refWrapDepth) {
    const int base = static_cast<int>(verts.size());
    for (int i = 0; i <= segments; ++i) {
        const float u = std::clamp(static_cast<float>(i) / static_cast<float>(segments), 0.0f, 1.0f);
        const float x = xStart + (xEnd - xStart) * u;
        const float rel = x / refHalfWidth;
        // With a half-width of 0.062 and a depth of 0.028, x = 0.031 gives -0.007 and x = 0.062
        // the full -0.028.
        const float w = -(rel * rel) * refWrapDepth; // bent back toward the ears
        verts.insert(verts.end(), {Vector3(x, yBot, w + zFrontOffset), Vector3(x, yTop, w + zFrontOffset),
                                   Vector3(x, yTop, w + zBackOffset), Vector3(x, yBot, w + zBackOffset)});
    }
    SectionQuads(tris, base, segments);
    const int e = base + 4 * segments;
    AddQuad(tris, base, base + 3, base + 2, base + 1);
    AddQuad(tris, e, e + 1, e + 2, e + 3);
}

void CoachFitnessAccessories::BuildCurvedSunglassesMeshes(Mesh*& frameMesh, Mesh*& lensesMesh) {
    constexpr float kHalf = 0.062f, kWrap = 0.028f;
    std::vector<Vector3> fv, lv;
    std::vector<int> ft, lt;
    AppendCurvedBar(fv, ft, -0.062f, 0.062f, 0.012f, 0.0165f, 0.0015f, -0.0045f, 20, kHalf, kWrap);
    AppendCurvedBar(fv, ft, -0.01f, 0.01f, 0.004f, 0.013f, 0.001f, -0.0045f, 6, kHalf, kWrap);
    for (int side = -1; side <= 1; side += 2) {
        const float a = 0.009f * static_cast<float>(side), b = 0.06f * static_cast<float>(side);
        // Sorted so that the bars run from low to high x on both sides; for side -1, lo is -0.06
        // and hi -0.009. The inset of the lens below needs this order.
        const float lo = std::min(a, b), hi = std::max(a, b);
        AppendCurvedBar(fv, ft, lo, hi, -0.0155f, -0.0115f, 0.001f, -0.004f, 10, kHalf, kWrap);
        AppendCurvedBar(fv, ft, a - 0.002f, a + 0.002f, -0.014f, 0.014f, 0.001f, -0.004f, 2, kHalf, kWrap);
        AppendCurvedBar(fv, ft, b - 0.003f, b + 0.003f, -0.014f, 0.015f, 0.001f, -0.0045f, 2, kHalf, kWrap);
        AppendCurvedBar(lv, lt, lo + 0.0015f, hi - 0.0015f, -0.0125f, 0.013f, 0.0005f, -0.0035f, 12, kHalf, kWrap);
    }
    frameMesh = Finish("Proc_SunglassesFrame", std::move(fv), std::move(ft));
    lensesMesh = Finish("Proc_SunglassesLenses", std::move(lv), std::move(lt));
}

// Builds the one-piece lens as 29 columns by four rows and, as a separate mesh, a brow bar with a
// short piece below it. Both bars use 0.063 and 0.03, the lens's own half-width and bend, so they
// follow its curve.
void CoachFitnessAccessories::BuildCurvedSportShieldMeshes(Mesh*& shieldLensMesh, Mesh*& browFrameMesh) {
    constexpr int kCols = 29;
    std::vector<Vector3> v(4 * kCols);
    for (int i = 0; i < kCols; ++i) {
        const float u = 2.0f * static_cast<float>(i) / 28.0f - 1.0f, u2 = u * u;
        const float x = 0.063f * u;
        // The lower edge rises in the middle for the nose.
        const float ylow = -0.016f + 0.004f * u2 + 0.013f * std::exp(-30.0f * u2);
        // The lens is 0.019 high in the middle, from -0.003 to 0.016, and about 0.027 at the ends,
        // from -0.012 to 0.0146.
        const float yhigh = 0.016f - 0.0014f * u2;
        const float zfront = 0.001f - 0.03f * u2, zback = -0.003f - 0.03f * u2;
        v[static_cast<size_t>(i)] = {x, ylow, zfront};
        v[static_cast<size_t>(kCols + i)] = {x, yhigh, zfront};
        v[static_cast<size_t>(2 * kCols + i)] = {x, yhigh, zback};
        v[static_cast<size_t>(3 * kCols + i)] = {x, ylow, zback};
    }
    std::vector<int> t;
    t.reserve(6 * (4 * 28 + 2));
    for (int i = 0; i < kCols - 1; ++i) {
        AddQuad(t, i, 29 + i, 30 + i, i + 1);
        AddQuad(t, 29 + i, 58 + i, 59 + i, 30 + i);
        AddQuad(t, 58 + i, 87 + i, 88 + i, 59 + i);
        AddQuad(t, 87 + i, i, i + 1, 88 + i);
    }
    AddQuad(t, 0, 87, 58, 29);
    AddQuad(t, 28, 57, 86, 115);
    shieldLensMesh = Finish("Proc_SportShieldLens", std::move(v), std::move(t));

    std::vector<Vector3> bv;
    std::vector<int> bt;
    AppendCurvedBar(bv, bt, -0.064f, 0.064f, 0.0135f, 0.0185f, 0.0018f, -0.0045f, 24, 0.063f, 0.03f);
    AppendCurvedBar(bv, bt, -0.008f, 0.008f, -0.005f, 0.004f, 0.0f, -0.005f, 6, 0.063f, 0.03f);
    browFrameMesh = Finish("Proc_SportShieldBrow", std::move(bv), std::move(bt));
}

// sideSign is -1 for the left arm and 1 for the right; it mirrors x. The arm starts at x 0.061 and
// z -0.027, close to where the curved frame ends, and runs 0.118 back.
Mesh* CoachFitnessAccessories::BuildSculptedTempleArmMesh(float sideSign) {
    constexpr int kSegments = 12;
    std::vector<Vector3> v;
    v.reserve(4 * (kSegments + 1));
    for (int i = 0; i <= kSegments; ++i) {
        const float a = static_cast<float>(i) / static_cast<float>(kSegments);
        const float z = -0.027f - 0.118f * a;
        // The tail bends down behind the ear; the arm flares outward on its way back.
        const float ymid = a > 0.72f ? 0.005f - 0.03f * (a - 0.72f) : 0.005f;
        const float h = 0.004f - 0.0015f * a;
        const float xmid = sideSign * (0.061f + 0.028f * SinDeg(a * 90.0f));
        // Gives xhi the larger x for either sign, so the corners keep one order in both arms.
        const float xhi = std::max(xmid + 0.002f, xmid - 0.002f), xlo = std::min(xmid + 0.002f, xmid - 0.002f);
        v.insert(v.end(), {Vector3(xhi, ymid - h, z), Vector3(xhi, ymid + h, z), Vector3(xlo, ymid + h, z),
                           Vector3(xlo, ymid - h, z)});
    }
    std::vector<int> t;
    t.reserve(6 * (4 * kSegments + 2));
    SectionQuads(t, 0, kSegments);
    AddQuad(t, 0, 3, 2, 1);
    AddQuad(t, 48, 49, 50, 51);
    return Finish(sideSign < 0.0f ? "Proc_TempleArmL" : "Proc_TempleArmR", std::move(v), std::move(t));
}

// Radius 1 and thickness 1 along z, for the caller to scale. Each face is a fan round its own
// centre vertex, the last two in the list, and the wall joins the two rims.
Mesh* CoachFitnessAccessories::BuildRoundedDiscMesh(int segments) {
    const int s = segments;
    std::vector<Vector3> v(static_cast<size_t>(2 * s + 4));
    for (int i = 0; i <= s; ++i) {
        const float th = static_cast<float>(i) / static_cast<float>(s) * 360.0f;
        const float c = CosDeg(th), sn = SinDeg(th);
        v[static_cast<size_t>(i)] = {c, sn, 0.5f};
        v[static_cast<size_t>(s + 1 + i)] = {c, sn, -0.5f};
    }
    v[static_cast<size_t>(2 * s + 2)] = {0.0f, 0.0f, 0.5f};
    v[static_cast<size_t>(2 * s + 3)] = {0.0f, 0.0f, -0.5f};
    std::vector<int> t;
    t.reserve(static_cast<size_t>(12 * s));
    for (int i = 0; i < s; ++i) {
        t.insert(t.end(), {2 * s + 2, i + 1, i, 2 * s + 3, s + 1 + i, s + 2 + i});
        AddQuad(t, i, s + 1 + i, s + 2 + i, i + 1);
    }
    return Finish("Proc_RoundedDisc", std::move(v), std::move(t));
}

// Outer radius 1 and inner radius innerRatio, while height is used as given. The rows are laid out
// as in the contoured band, which is what RingQuads expects.
Mesh* CoachFitnessAccessories::BuildUniformRingMesh(int segments, float innerRatio, float height) {
    const int s = segments;
    const float half = height * 0.5f, q = innerRatio;
    std::vector<Vector3> v(static_cast<size_t>(4 * (s + 1)));
    for (int i = 0; i <= s; ++i) {
        const float th = static_cast<float>(i) / static_cast<float>(s) * 360.0f;
        const float sn = SinDeg(th), c = CosDeg(th);
        v[static_cast<size_t>(i)] = {sn, -half, c};
        v[static_cast<size_t>(s + 1 + i)] = {sn, half, c};
        v[static_cast<size_t>(2 * (s + 1) + i)] = {q * sn, half, q * c};
        v[static_cast<size_t>(3 * (s + 1) + i)] = {q * sn, -half, q * c};
    }
    std::vector<int> t;
    t.reserve(static_cast<size_t>(24 * s));
    RingQuads(t, s);
    return Finish("Proc_UniformRing", std::move(v), std::move(t));
}

} // namespace jv
