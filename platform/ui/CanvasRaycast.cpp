/*
 * Intersects a ray with a panel's plane, then converts the point to the panel's local and
 * normalised coordinates.
 */
#include "platform/ui/CanvasRaycast.h"

namespace jv {

bool RaycastCanvas(const RectTransform* panel, const Ray& ray, float maxDistance, CanvasHit& hit) {
    // Reset first, so a miss never leaves values from an earlier call.
    hit = CanvasHit{};
    if (!panel || !panel->alive()) return false;
    const Transform* t = panel->transform();
    const Vector3 n = (-t->forward()).normalized();
    const float d = Vector3::Dot(n, ray.direction);
    if (Mathf::Approximately(d, 0.0f)) return false;
    const float dist = (Vector3::Dot(n, t->position()) - Vector3::Dot(n, ray.origin)) / d;
    // Written as a negated range so that a NaN distance counts as a miss.
    if (!(dist > 0.0f && dist < maxDistance)) return false;
    hit.distance = dist;
    hit.world = ray.origin + ray.direction * dist;
    const Vector3 lp = t->InverseTransformPoint(hit.world);
    hit.local = {lp.x, lp.y};
    const Rect r = panel->rect();
    // A panel without area still reports the plane hit, but normalized stays at -1 and inside
    // stays false.
    if (r.width > 0.0f && r.height > 0.0f) {
        hit.normalized = {(lp.x - r.x) / r.width, (lp.y - r.y) / r.height};
        hit.inside = hit.normalized.x >= 0.0f && hit.normalized.x <= 1.0f && hit.normalized.y >= 0.0f &&
                     hit.normalized.y <= 1.0f;
    }
    return true;
}

} // namespace jv
