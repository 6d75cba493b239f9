#include "app/GuideScript.h"

#include "menus/OnboardingSafetyScreen.h"
#include "platform/math/Quaternion.h"
#include "platform/scene/Engine.h"
#include "platform/ui/RectTransform.h"
#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"

namespace jv::app {
namespace {

constexpr Handedness R = Handedness::Right;
// Where the runner aims: the middle of the skip option and of the confirm button.
constexpr float kSkipX = 0.5f, kSkipY = 0.075f, kConfirmY = 0.14f;
// Frames the hand may take to settle on the option before the script gives up and just closes.
constexpr int kMaxAimFrames = 216;

void Pinch(float strength, bool on) { Headset().SetPinch(R, HandFinger::Index, strength, on); }

} // namespace

GuideScript::GuideScript(const Options& o) : mode_(o.guide), hand_(o.hand) {
    if (hand_) {
        // A bare right hand in front of the chest, the controllers put away.
        Headset().SetControllerConnected(Handedness::Left, false);
        Headset().SetControllerConnected(R, false);
        Headset().SetControllerTracked(Handedness::Left, false, false);
        Headset().SetControllerTracked(R, false, false);
        Headset().SetHandTracked(R, true);
        Headset().SetHandRootPose(R, {0.15f, 1.25f, 0.3f}, Quaternion::identity());
    }
}

// Turns the right controller or hand towards a point of the panel; true once the guide shows it hovered.
bool GuideScript::AimAt(float nx, float ny, bool skip) {
    OnboardingSafetyScreen* g = OnboardingSafetyScreen::Instance.get().get();
    GameObject* panel = g ? g->panel() : nullptr;
    if (!panel) return false;
    const Vector3 target = panel->transform()->TransformPoint({(nx - 0.5f) * 1920.0f, (ny - 0.5f) * 1080.0f, 0.0f});
    const bool hovered = skip ? g->isHoveringSkip() : g->isHoveringConfirm();
    if (!hand_) {
        GameObject* anchor = GameObject::Find("RightControllerAnchor");
        Transform* space = anchor ? anchor->transform()->parent() : nullptr;
        if (!space) return false;
        const Vector3 from = anchor->transform()->position();
        const Quaternion world = Quaternion::LookRotation(target - from);
        Headset().SetControllerPose(R, space->InverseTransformPoint(from), Quaternion::Inverse(space->rotation()) * world);
        return hovered;
    }
    // The hand: turn its root so that the index finger points at the point; the ray's smoothing follows.
    XRHandSkeleton* skeleton = nullptr;
    std::vector<XRHandSkeleton*> all;
    FindObjectsOfType<XRHandSkeleton>(all);
    for (XRHandSkeleton* s : all)
        if (s->handType == R) skeleton = s;
    Transform* tip = skeleton ? skeleton->FindBone(HandBone::IndexTip) : nullptr;
    Transform* index1 = skeleton ? skeleton->FindBone(HandBone::Index1) : nullptr;
    GameObject* anchor = GameObject::Find("RightHandAnchor");
    Transform* space = anchor ? anchor->transform()->parent() : nullptr;
    if (!tip || !index1 || !space) return false;
    const Vector3 now = (tip->position() - index1->position()).normalized();
    const Vector3 want = (target - tip->position()).normalized();
    const Quaternion turn = Quaternion::FromToRotation(now, want);
    const HandState& state = Headset().state().hands[static_cast<int>(R)];
    const Quaternion worldRoot = space->rotation() * state.root.rotation;
    Headset().SetHandRootPose(R, state.root.position, Quaternion::Inverse(space->rotation()) * (turn * worldRoot));
    return hovered;
}

void GuideScript::Click(bool down) {
    if (hand_) Pinch(down ? 1.0f : 0.0f, down);
    else Headset().SetIndexTrigger(R, down ? 1.0f : 0.0f);
}

void GuideScript::Frame() {
    if (first_) {
        first_ = false;
        shownAtStart_ = OnboardingSafetyScreen::IsShowing;
    }
    OnboardingSafetyScreen* g = OnboardingSafetyScreen::Instance.get().get();
    if (stage_ == Stage::Done || mode_ == Options::Guide::Stay || !g) return;
    const bool takesInput = OnboardingSafetyScreen::IsShowing && !g->isFadingIn() && !g->isFadingOut() && g->inputCooldown() <= 0.0f;
    switch (stage_) {
    case Stage::Wait:
        if (!takesInput) return;
        stage_ = mode_ == Options::Guide::Skip ? Stage::AimAtSkip : Stage::AimAtConfirm;
        aimFrames_ = 0;
        restPose_ = Headset().state().controllers[static_cast<int>(R)].pose;
        Frame();
        return;
    case Stage::AimAtSkip:
    case Stage::AimAtConfirm: {
        // Aimed in one frame, clicked in a later one once the guide shows the target hovered; a target
        // that never lights up is clicked anyway after a while.
        const bool skip = stage_ == Stage::AimAtSkip;
        if (AimAt(kSkipX, skip ? kSkipY : kConfirmY, skip) || ++aimFrames_ > kMaxAimFrames) {
            // The controller closes with A, as a runner reading the hint would.
            if (!skip && !hand_) Headset().Tap(R, ControllerButton::A);
            else Click(true);
            stage_ = skip ? Stage::ReleaseSkip : Stage::ReleaseClose;
        }
        return;
    }
    case Stage::ReleaseSkip:
        Click(false);
        stage_ = Stage::AimAtConfirm;
        aimFrames_ = 0;
        return;
    case Stage::ReleaseClose:
        if (hand_) Click(false);
        // The controller drops back to where it was, so its ray does not hover the start screen's rows.
        else Headset().SetControllerPose(R, restPose_.position, restPose_.rotation);
        stage_ = Stage::Done;
        return;
    case Stage::Done:
        return;
    }
}

nlohmann::json GuideScript::Json() const {
    const OnboardingSafetyScreen* g = OnboardingSafetyScreen::Instance.get().get();
    nlohmann::json j;
    j["shown_at_start"] = shownAtStart_;
    j["showing"] = static_cast<bool>(OnboardingSafetyScreen::IsShowing);
    j["page"] = g ? g->currentPage() + 1 : 0;
    j["skip_next_time"] = g ? g->skipOnboardingNextTime() : false;
    j["closed_at_s"] = g && g->closedAt() >= 0.0 ? nlohmann::json(g->closedAt()) : nlohmann::json(nullptr);
    return j;
}

} // namespace jv::app
