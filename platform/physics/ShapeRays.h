#pragma once
// Rays against boxes, spheres and capsules in closed form, in the shape's local frame (centred on it,
// unrotated, d a unit direction). None hits from inside: a ray starting in the shape misses it.
#include "platform/math/Vector3.h"

namespace jv::physics_detail {

// The local axis of a capsule: 0 x, 1 y, 2 z.
inline Vector3 AxisVector(int axis) { return axis == 0 ? Vector3::right() : (axis == 1 ? Vector3::up() : Vector3::forward()); }

// Each gives the distance t (at most maxT) and the outward normal n where the ray enters the shape.
bool RaySphereLocal(Vector3 o, Vector3 d, float r, float maxT, float& t, Vector3& n);
bool RayBoxLocal(Vector3 o, Vector3 d, Vector3 h, float maxT, float& t, Vector3& n);
// hs: half the distance between the end spheres' centres.
bool RayCapsuleLocal(Vector3 o, Vector3 d, int axis, float hs, float r, float maxT, float& t, Vector3& n);
// The point of the capsule nearest p; p itself when inside.
Vector3 ClosestOnCapsuleLocal(Vector3 p, int axis, float hs, float r);

} // namespace jv::physics_detail
