/*
 * Checks how 4x4 matrices are built, applied and inverted. A TRS matrix is compared with the same
 * transform done by quaternion and vector arithmetic, then with the product of its three parts.
 * The projection test works on view-space points and looks at clip coordinates before and after
 * the divide by w.
 */
#include <gtest/gtest.h>

#include "Expect.h"
#include "platform/math/Matrix4x4.h"

namespace jv {

TEST(Matrix4x4, TrsMatchesScaleRotateTranslateAndInverts) {
    Vector3 position{1, -2, 3};
    Quaternion rotation = Quaternion::Euler(20, 30, 40);
    Vector3 scale{2, 0.5f, 3};
    Matrix4x4 m = Matrix4x4::TRS(position, rotation, scale);
    Vector3 p{0.3f, 4, -1};
    // Scale applies first, then rotation, then translation; swapping the first two would shear the
    // result, as the scale is uneven.
    ExpectNear(m.MultiplyPoint3x4(p), position + rotation * Vector3::Scale(scale, p));
    ExpectNear(m.MultiplyPoint(p), m.MultiplyPoint3x4(p));
    // A direction takes scale and rotation but no translation.
    ExpectNear(m.MultiplyVector(p), rotation * Vector3::Scale(scale, p));
    ExpectNear(m.GetPosition(), position);
    // Column 2 is where the z axis lands, so its length is the z scale of 3.
    ExpectNear(m.GetColumn(2).xyz(), rotation * Vector3::forward() * 3.0f);

    Matrix4x4 composed = Matrix4x4::Translate(position) * Matrix4x4::Rotate(rotation) * Matrix4x4::Scale(scale);
    Matrix4x4 roundTrip = m.inverse() * m;
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(composed.m[i], m.m[i], 1e-5f) << i;
        EXPECT_NEAR(roundTrip.m[i], Matrix4x4::identity().m[i], 1e-5f) << i;
    }
    ExpectNear(m.inverse().MultiplyPoint(m.MultiplyPoint(p)), p);
    // Rotation doesn't change volume, so the determinant is the product of the scales, 2 * 0.5 *
    // 3.
    EXPECT_NEAR(m.determinant(), 3.0f, 1e-4f);
    // A matrix that flattens an axis has no inverse, and the result is the zero matrix.
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).inverse(), Matrix4x4::zero());
    EXPECT_EQ(m.transpose().transpose(), m);
    EXPECT_EQ(m.transpose()(0, 3), m(3, 0));
    // Column-major storage: translation sits in the last four floats.
    EXPECT_EQ(m.m[12], 1.0f);
}

TEST(Matrix4x4, PerspectiveKeepsPointsAheadAndFlagsPointsBehind) {
    Matrix4x4 p = Matrix4x4::Perspective(90.0f, 2.0f, 0.1f, 100.0f);
    struct Case { Vector3 view, ndc; };
    // With 90 degrees and aspect 2 the view at depth z reaches z up and 2z sideways, so (2, 1, 1)
    // lands on the corner (1, 1). Near and far map to -1 and 1. An expected z of 0 stands for any
    // depth strictly between them.
    for (Case c : {Case{{0, 0, 0.1f}, {0, 0, -1}}, {{0, 0, 100}, {0, 0, 1}}, {{2, 1, 1}, {1, 1, 0.f}}, {{-4, -2, 2}, {-1, -1, 0.f}}}) {
        Vector4 clip = p * Vector4(c.view, 1.0f);
        EXPECT_NEAR(clip.w, c.view.z, 1e-5f);
        Vector3 ndc = p.MultiplyPoint(c.view);
        EXPECT_NEAR(ndc.x, c.ndc.x, 1e-4f);
        EXPECT_NEAR(ndc.y, c.ndc.y, 1e-4f);
        if (c.ndc.z != 0.0f) EXPECT_NEAR(ndc.z, c.ndc.z, 1e-4f);
        else EXPECT_TRUE(ndc.z > -1.0f && ndc.z < 1.0f);
    }
    Vector4 behind = p * Vector4(Vector3{0.5f, 0.5f, -3}, 1.0f);
    // Here w is -3. After the divide x and y would still fall inside the view, so the sign of w is
    // what tells the point is behind.
    EXPECT_LT(behind.w, 0.0f);
    // Depth grows with distance.
    EXPECT_LT(p.MultiplyPoint({0, 0, 5}).z, p.MultiplyPoint({0, 0, 6}).z);
}

} // namespace jv
