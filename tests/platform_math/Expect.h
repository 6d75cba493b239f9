#pragma once

#include <gtest/gtest.h>

#include "platform/math/Quaternion.h"

namespace jv {

inline void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Same rotation: q and -q count as equal.
inline void ExpectSameRotation(Quaternion actual, Quaternion expected) {
    EXPECT_NEAR(Mathf::Abs(Quaternion::Dot(actual, expected)), 1.0f, 1e-4f);
}

} // namespace jv
