/*
 * Half-line whose constructor normalises the direction, so GetPoint takes a true distance, such as
 * the one Plane::Raycast reports.
 */
#pragma once

#include "platform/math/Vector3.h"

namespace jv {

struct Ray {
    Vector3 origin;
    Vector3 direction = Vector3::forward();  // always unit length

    constexpr Ray() = default;
    Ray(Vector3 origin_, Vector3 direction_) : origin(origin_), direction(direction_.normalized()) {}

    constexpr Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

} // namespace jv
