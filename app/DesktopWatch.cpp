#include "app/DesktopWatch.h"

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "wrist/SmartbandMount.h"
#include "wrist/SmartbandStatsSync.h"

namespace jv::app {

namespace {
constexpr float kViewShare = 0.2f;           // the screen's height against the view's
constexpr float kFaceOut = 0.0042f + 0.031f; // the face's distance from the watch's centre, m
} // namespace

void DesktopWatchHolder::LateUpdate() {
    SmartbandStatsSync* stats = SmartbandStatsSync::Instance();
    SmartbandMount* mount = stats ? stats->GetComponent<SmartbandMount>() : nullptr;
    Camera* cam = Camera::main();
    if (!mount || !cam) return;
    mount->hideWhenLost = false;
    if (!anchor_)
        if (GameObject* go = GameObject::Find("LeftControllerAnchor")) anchor_ = Ref<Transform>(go->transform());
    Transform* anchor = anchor_.get();
    if (!anchor) return;
    // The controller itself would stand in the middle of the view: only the watch is held up.
    if (Transform* model = anchor->Find("[BuildingBlock] Controller Tracking Left"))
        if (auto* r = model->gameObject()->GetComponent<Renderer>(); r && r->enabled()) r->SetEnabled(false);
    const Transform* eye = cam->transform();
    const float halfH = std::tan(cam->fieldOfView() * 0.5f * Mathf::Deg2Rad);
    const float d = mount->screenSize.y / (kViewShare * 2.0f * halfH);
    const float halfW = halfH * cam->aspect();
    // The screen's centre at the lower left, its front to the camera and upright with it.
    const Vector3 face = eye->position() + eye->forward() * d + eye->right() * (-0.68f * halfW * d) +
                         eye->up() * (-0.62f * halfH * d);
    const Vector3 fwd = Vector3::Cross(eye->forward(), -eye->up());
    const Quaternion watchRot = Quaternion::LookRotation(fwd, -eye->up());
    const Vector3 watchPos = face + eye->forward() * kFaceOut;
    // The anchor goes where it puts the watch there, through the watch's controller pose.
    const Quaternion local = Quaternion::Euler(mount->watchEuler);
    const Quaternion anchorRot = watchRot * Quaternion::Inverse(local);
    anchor->SetPositionAndRotation(watchPos - anchorRot * mount->watchPos, anchorRot);
}

} // namespace jv::app
