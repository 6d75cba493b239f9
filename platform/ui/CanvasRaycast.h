#pragma once
// Where a world ray meets a flat world-space panel, in the panel's normalised coordinates: x from 0 at the
// left edge to 1 at the right, y from 0 at the bottom to 1 at the top. The pointer code of the menus
// compares these with its hit rectangles.
#include "platform/math/Ray.h"
#include "platform/ui/RectTransform.h"

namespace jv {

struct CanvasHit {
    float distance = 0.0f;   // along the ray
    Vector3 world;           // the point on the panel's plane
    Vector2 local;           // in the panel's canvas units, relative to its pivot
    Vector2 normalized{-1.0f, -1.0f};
    bool inside = false;     // normalised x and y both within 0..1, edges included
};

// True when the ray meets the panel's plane more than 0 and less than maxDistance ahead. The panel's
// plane passes through its position with its normal along minus its forward axis; a ray parallel to it
// misses. On a hit outside the rectangle `normalized` lies outside 0..1.
bool RaycastCanvas(const RectTransform* panel, const Ray& ray, float maxDistance, CanvasHit& hit);

} // namespace jv
