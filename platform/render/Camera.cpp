/*
 * Converts points between world, viewport and pixel space and builds the matching matrices, from
 * the transform's pose, the vertical field of view and the aspect. Screen conversions pass through
 * viewport space, and rays are built on ViewportToWorldPoint. A camera is in the RenderWorld's
 * list from constructor to destructor; the static lookups walk that list and skip cameras that are
 * dead or not enabled.
 */
#include "platform/render/Camera.h"

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/render/RenderWorld.h"

namespace jv {

JV_REGISTER_COMPONENT(Camera);

Camera::Camera() : world_(&RenderWorld::Get()) { world_->Add(world_->cameraList(), this); }
Camera::~Camera() { world_->Remove(world_->cameraList(), this); }

Camera* Camera::main() {
    Camera* firstEnabled = nullptr;
    // The list's order decides between several candidates. A tagged camera ends the search at
    // once; the result is null when no camera is enabled.
    for (Camera* c : RenderWorld::Get().cameras()) {
        if (!c->alive() || !c->isActiveAndEnabled()) continue;
        if (c->CompareTag("MainCamera")) return c;
        if (!firstEnabled) firstEnabled = c;
    }
    return firstEnabled;
}

int Camera::allCamerasCount() {
    int n = 0;
    for (Camera* c : RenderWorld::Get().cameras())
        if (c->alive() && c->isActiveAndEnabled()) ++n;
    return n;
}

float Camera::aspect() const {
    // Zero or less means no aspect is set: 1280 x 720 then gives 1.78.
    if (aspect_ > 0.0f) return aspect_;
    return pixelHeight_ > 0 ? static_cast<float>(pixelWidth_) / static_cast<float>(pixelHeight_) : 1.0f;
}

void Camera::SetPixelSize(int w, int h) {
    // At least 1, since ScreenToViewportPoint divides by both sizes.
    pixelWidth_ = w > 0 ? w : 1;
    pixelHeight_ = h > 0 ? h : 1;
}

namespace {
// Depths this close to the eye plane would divide by zero; keep their sign so the point stays on its side.
float SafeDepth(float z) {
    constexpr float kMin = 1e-6f;
    if (std::abs(z) >= kMin) return z;
    return z < 0.0f ? -kMin : kMin;
}
} // namespace

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Transform* t = transform();
    Vector3 local = Quaternion::Inverse(t->rotation()) * (world - t->position());
    float tanHalf = std::tan(fieldOfView_ * Mathf::Deg2Rad * 0.5f);
    float z = SafeDepth(local.z);
    float x = local.x / (z * tanHalf * aspect());
    // At 60 degrees tanHalf is 0.577, so a point 10 ahead and 5.77 up gives y = 1, which becomes
    // viewport 1, the top edge.
    float y = local.y / (z * tanHalf);
    // The depth goes out as measured, not as adjusted by SafeDepth.
    return {x * 0.5f + 0.5f, y * 0.5f + 0.5f, local.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    float tanHalf = std::tan(fieldOfView_ * Mathf::Deg2Rad * 0.5f);
    // Undoes WorldToViewportPoint: the offsets grow with v.z, so at depth 0 every point falls on
    // the camera itself.
    Vector3 local{(v.x * 2.0f - 1.0f) * tanHalf * aspect() * v.z, (v.y * 2.0f - 1.0f) * tanHalf * v.z, v.z};
    Transform* t = transform();
    return t->position() + t->rotation() * local;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    return {s.x / static_cast<float>(pixelWidth_), s.y / static_cast<float>(pixelHeight_), s.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    return {v.x * static_cast<float>(pixelWidth_), v.y * static_cast<float>(pixelHeight_), v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 v) const {
    Vector3 onNear = ViewportToWorldPoint({v.x, v.y, near_});
    Vector3 dir = (onNear - transform()->position()).normalized();
    return Ray(onNear, dir);
}

Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

Matrix4x4 Camera::worldToCameraMatrix() const {
    Transform* t = transform();
    return Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one()).inverse();
}

Matrix4x4 Camera::projectionMatrix() const { return Matrix4x4::Perspective(fieldOfView_, aspect(), near_, far_); }

} // namespace jv
