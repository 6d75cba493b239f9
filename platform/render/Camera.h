#pragma once
// A perspective view from the object's pose, looking along its +z. Viewport coordinates run 0..1 across
// the view (x right, y up) with z the depth in front of the camera (negative behind it); screen coordinates
// are pixels of the view, set by the host.
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Ray.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Engine.h"

namespace jv {

class RenderWorld;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera final : public Component {
    JV_COMPONENT(Camera)
public:
    Camera();
    ~Camera() override;

    // The first enabled camera on an active object tagged "MainCamera", else the first enabled camera.
    static Camera* main();
    static int allCamerasCount();

    float fieldOfView() const { return fieldOfView_; }  // vertical, degrees
    void SetFieldOfView(float deg) { fieldOfView_ = deg; }
    float nearClipPlane() const { return near_; }
    void SetNearClipPlane(float d) { near_ = d; }
    float farClipPlane() const { return far_; }
    void SetFarClipPlane(float d) { far_ = d; }
    // Width over height: the pixel size's unless set; ResetAspect goes back to that.
    float aspect() const;
    void SetAspect(float a) { aspect_ = a; }
    void ResetAspect() { aspect_ = 0.0f; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    void SetPixelSize(int w, int h);

    CameraClearFlags clearFlags() const { return clearFlags_; }
    void SetClearFlags(CameraClearFlags f) { clearFlags_ = f; }
    Color backgroundColor() const { return background_; }
    void SetBackgroundColor(Color c) { background_ = c; }
    int cullingMask() const { return cullingMask_; }
    void SetCullingMask(int m) { cullingMask_ = m; }
    // Cameras draw in ascending depth.
    float depth() const { return depth_; }
    void SetDepth(float d) { depth_ = d; }

    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // From the near plane through the point, direction normalised.
    Ray ViewportPointToRay(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;

    // World to camera space (camera at the origin looking along +z, scale ignored) and the clip matrix
    // (GL-style clip volume) that goes with it.
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;

    bool wantsFrameCalls() const override { return false; }

private:
    float fieldOfView_ = 60.0f;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    float aspect_ = 0.0f;
    int pixelWidth_ = 1280;
    int pixelHeight_ = 720;
    CameraClearFlags clearFlags_ = CameraClearFlags::Skybox;
    Color background_{0.19f, 0.3f, 0.47f, 0.0f};
    int cullingMask_ = -1;
    float depth_ = 0.0f;
    RenderWorld* world_ = nullptr;
};

} // namespace jv
