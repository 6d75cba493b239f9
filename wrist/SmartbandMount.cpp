/*
 * Hangs a watch on the left controller or the tracked hand, builds its parts, and lets the wearer
 * move it and save where it sits. Start loads the stored poses, finds the anchors and builds;
 * LateUpdate handles calibration and retries what is missing, and Apply then picks mount and
 * visibility, once more just before rendering. The controller pose and the hand pose are kept
 * apart, both local to the parent, and onHand tells which is in force. ApplyWatchPose turns the
 * stored pose into a local transform and ReadBackPose undoes exactly that, so the two must change
 * together.
 */
#include "wrist/SmartbandMount.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/Loc.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/text/Utf8.h"
#include "platform/xr/XR.h"
#include "platform/xr/XRHandMeshRenderer.h"
#include "wrist/SmartbandStatsSync.h"

namespace jv {

JV_REGISTER_COMPONENT(SmartbandMount);

const Quaternion SmartbandMount::HandBase = Quaternion::Euler(0.0f, 270.0f, 303.53f);
const Quaternion SmartbandMount::OvrWristFixup = Quaternion::Euler(0.0f, 180.0f, 0.0f);
const Quaternion SmartbandMount::LeftHandMeshFromBlWrist = Quaternion::Euler(0.0f, 270.0f, 180.0f);

namespace {

constexpr float kHoldToToggle = 1.5f;
constexpr float kPinchToggleReach = 0.2f;
constexpr float kFindInterval = 0.25f;
constexpr float kNudgeSpeed = 0.04f; // m/s at full deflection
constexpr float kTurnSpeed = 40.0f;  // degrees/s at full deflection

// A decimal number as the invariant culture writes it: blanks around it, a sign, a point and an exponent
// allowed. Hex, infinities and NaN are refused: a pose must be a place.
bool ParseNumber(std::string_view s, float& out) {
    s = Trim(s);
    // std::from_chars does not take a leading plus, so it is removed here: "+1.5" reads as 1.5. A
    // second sign after it is refused, or "+-1" would pass as -1.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) return false;
    }
    if (s.empty()) return false;
    // std::from_chars would accept words such as "inf" and "nan"; this check on the characters
    // keeps them out.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+')) return false;
    float v = 0.0f;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The whole text must be used up: "1.5.2" stops after 1.5 and is refused. The output is
    // written only on success.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    out = v;
    return true;
}

bool IsWristRootName(std::string_view n) { return n == "Hand_WristRoot" || n == "b_l_wrist"; }
bool IsMeshWristName(std::string_view n) { return n == "L_Wrist" || n == "XRHand_Wrist"; }

// The turn between the named bone's convention and the watch's, for the bones without HandBase alone.
Quaternion BoneFixup(std::string_view bone) {
    return IsMeshWristName(bone) ? SmartbandMount::LeftHandMeshFromBlWrist : SmartbandMount::OvrWristFixup;
}

std::string Vec(const Vector3& v, const char* pattern) {
    const std::string item = std::string("{0:") + pattern + "}, {1:" + pattern + "}, {2:" + pattern + "}";
    return "(" + Format(Culture::Invariant(), item, v.x, v.y, v.z) + ")";
}

void SwitchHandRenderingOn(GameObject* go) {
    if (auto* s = go->GetComponent<XRHandSkeleton>(); s && !s->enabled()) s->SetEnabled(true);
    if (auto* m = go->GetComponent<XRHandMeshRenderer>(); m && !m->enabled()) m->SetEnabled(true);
    if (auto* r = go->GetComponent<SkinnedMeshRenderer>(); r && !r->enabled()) r->SetEnabled(true);
}

bool LeftName(const std::string& lower) {
    return lower.find("left") != std::string::npos || lower.find("_l") != std::string::npos;
}
bool RightName(const std::string& lower) {
    return lower.find("right") != std::string::npos || lower.find("_r") != std::string::npos;
}

} // namespace

void SmartbandMount::Start() {
    stats = Ref<SmartbandStatsSync>(GetComponent<SmartbandStatsSync>());
    // The order sets the priority: the saved calibration is laid over the project's pose, and
    // whatever it lacks stays as the project file left it.
    LoadProjectPose();
    LoadCalibration();
    AutoFind();
    CleanupDuplicateWatches();
    if (Transform* anchor = controllerAnchor.get()) {
        // The band follows the rig, no longer a hand.
        Transform* space = anchor;
        while (space && space->gameObject()->name() != "TrackingSpace") space = space->parent();
        // With no TrackingSpace above the anchor, the anchor's own parent is taken, so the band
        // still moves with the rig.
        if (!space) space = anchor->parent();
        if (space) transform()->SetParent(space, true);
    }
    // The list is filled only once, and here before the watch is built, so it holds the band
    // model's renderers and not the watch's.
    TakeOriginalRenderers();
    BuildWatch();
    // A second Apply after LateUpdate lets a late change of tracking move or hide the watch in the
    // same frame. The callback holds a bare pointer to this object, which is why OnDestroy must
    // drop the subscription.
    beforeRender_ = Engine::beforeRender().Subscribe([this] {
        if (alive()) Apply();
    });
}

void SmartbandMount::OnDestroy() { beforeRender_.Reset(); }

// The two poses are read independently: a text of six numbers sets the controller pose and leaves
// the hand pose alone. Parse clears its outputs even when it fails, so it writes to locals and not
// to the live pose.
void SmartbandMount::LoadPose(std::string_view text) {
    Vector3 p, e;
    if (Parse(text, 0, p, e)) watchPos = p, watchEuler = e;
    if (Parse(text, 6, p, e)) handWatchPos = p, handWatchEuler = e;
}

void SmartbandMount::LoadProjectPose() {
    const std::filesystem::path path = Paths::ResourcesPath() / (std::string(PoseResource) + ".txt");
    if (std::optional<std::string> text = ReadFileBytes(path, 64 * 1024)) LoadPose(*text);
}

void SmartbandMount::LoadCalibration() { LoadPose(Prefs::GetString(CalibKey, "")); }

// Only empty references are filled, so this can be called again and again until all are found. A
// hand with "buildingblock" in its name ends the search; without one, the last match stays.
void SmartbandMount::AutoFind() {
    if (!controllerAnchor)
        if (GameObject* go = GameObject::Find("LeftControllerAnchor")) controllerAnchor = Ref<Transform>(go->transform());
    std::vector<XRHand*>& hands = scratchHands_;
    hands.clear();
    if (!hand || !rightHand) FindObjectsOfType(hands, true);
    if (!hand) {
        for (XRHand* h : hands) {
            const std::string n = ToLower(h->gameObject()->name());
            // The left hand must already be active and enabled to be chosen, unlike the right one
            // below, which is switched on when its name matches.
            if (!LeftName(n) || !h->isActiveAndEnabled()) continue;
            hand = Ref<XRHand>(h);
            if (n.find("buildingblock") != std::string::npos) break;
        }
    }
    if (!skeleton && hand) skeleton = Ref<XRHandSkeleton>(hand->GetComponent<XRHandSkeleton>());
    if (!rightCtrl)
        if (GameObject* go = GameObject::Find("RightControllerAnchor")) rightCtrl = Ref<Transform>(go->transform());
    auto showModel = [](Transform* anchor, const char* name) {
        if (!anchor) return;
        if (Transform* m = anchor->Find(name); m && !m->gameObject()->activeSelf()) m->gameObject()->SetActive(true);
    };
    showModel(rightCtrl.get(), "[BuildingBlock] Controller Tracking Right");
    showModel(controllerAnchor.get(), "[BuildingBlock] Controller Tracking Left");
    if (!rightHand) {
        for (XRHand* h : hands) {
            const std::string n = ToLower(h->gameObject()->name());
            if (!RightName(n)) continue;
            if (!h->gameObject()->activeSelf()) h->gameObject()->SetActive(true);
            if (!h->enabled()) h->SetEnabled(true);
            SwitchHandRenderingOn(h->gameObject());
            rightHand = Ref<XRHand>(h);
            if (n.find("buildingblock") != std::string::npos) break;
        }
    }
    if (XRHand* h = hand.get()) {
        if (!h->gameObject()->activeSelf()) h->gameObject()->SetActive(true);
        if (!h->enabled()) h->SetEnabled(true);
        SwitchHandRenderingOn(h->gameObject());
    }
}

void SmartbandMount::FindWristBone() {
    // Bones of a running skeleton come first and may replace a wrist found earlier; the search
    // through the hand's children below only fills an empty one. The bone's name matters later,
    // because it selects the correction in ApplyWatchPose.
    if (XRHandSkeleton* s = skeleton.get(); s && s->isActiveAndEnabled() && s->isInitialized()) {
        for (const XRHandSkeleton::Bone& b : s->bones()) {
            Transform* t = b.transform.get();
            if (!t) continue;
            const std::string& n = t->gameObject()->name();
            if (n == "Hand_WristRoot" || n == "XRHand_Wrist" || n == "b_l_wrist" ||
                ToLower(n).find("wrist") != std::string::npos) {
                wrist = Ref<Transform>(t);
                return;
            }
        }
    }
    if (!wrist && hand) {
        // Searched every 0.25 s while the hand has no bones yet: into a kept list.
        std::vector<Transform*>& all = scratchNodes_;
        all.clear();
        hand->GetComponentsInChildren(all, true);
        for (Transform* t : all) {
            const std::string& n = t->gameObject()->name();
            if (n == "L_Wrist" || n == "b_l_wrist" || n == "XRHand_Wrist") {
                wrist = Ref<Transform>(t);
                return;
            }
        }
    }
}

void SmartbandMount::CleanupDuplicateWatches() {
    Transform* anchor = controllerAnchor.get();
    if (!anchor) return;
    // Counted downwards because detaching a child shortens the list. Only the controller anchor is
    // searched, so a watch now on the hand is not touched.
    for (int i = anchor->childCount() - 1; i >= 0; --i) {
        GameObject* child = anchor->GetChild(i)->gameObject();
        if (child->name().find("JorvaneWatch") == std::string::npos || child == watch.get()) continue;
        // Detached first, so the anchor is rid of the child at once, whenever the destruction
        // itself takes effect.
        child->transform()->SetParent(nullptr, false);
        Object::Destroy(child);
    }
}

void SmartbandMount::TakeOriginalRenderers() {
    if (origRenderersTaken_) return;
    origRenderersTaken_ = true;
    std::vector<Renderer*> all;
    GetComponentsInChildren(all, true);
    origRenderers.clear();
    // Line renderers are left out, so hiding the band model does not switch them off.
    for (Renderer* r : all)
        if (r->kind() != RendererKind::Line) origRenderers.emplace_back(r);
}

void SmartbandMount::SetOriginalVisible(bool visible) {
    // Before the renderers are taken nothing is recorded either, so the same request still works
    // later. An unchanged state returns at once, which matters because Apply asks every frame.
    if (!origRenderersTaken_ || visible == origVisible) return;
    origVisible = visible;
    for (const Ref<Renderer>& r : origRenderers)
        if (Renderer* x = r.get()) x->SetEnabled(visible);
}

void SmartbandMount::PlaceHousingAndFace(Transform* housing, Transform* face) {
    if (housing) {
        housing->SetLocalPosition({-wristRadius, 0.0f, 0.0f});
        // The thin side lies along x, the screen's height along y and its width along z, each 4 mm
        // larger than the screen, which leaves a rim of 2 mm all round.
        housing->SetLocalScale({0.008f, screenSize.y + 0.004f, screenSize.x + 0.004f});
    }
    if (face) {
        // The housing is 8 mm thick, so its outer side is 4 mm from its centre; at 4.2 mm the face
        // floats 0.2 mm above it and does not flicker against the surface.
        face->SetLocalPosition({-0.0042f - wristRadius, 0.0f, 0.0f});
        // The screen looks out of the band's -x side, upright along the watch's -y.
        face->SetLocalRotation(Quaternion::LookRotation(Vector3::right(), Vector3::down()));
    }
}

// Can be called again: an existing watch gets its pose, housing and display refreshed, and only
// without one are new parts made. With no controller anchor it returns before the band model is
// hidden, so something stays visible.
void SmartbandMount::BuildWatch() {
    if (!controllerAnchor) AutoFind();
    CleanupDuplicateWatches();
    Transform* anchor = controllerAnchor.get();
    if (!anchor) return;
    if (GameObject* w = watch.get()) {
        ApplyWatchPose();
        PlaceHousingAndFace(w->transform()->Find("Cube"), nullptr);
        Transform* face = w->transform()->Find("Face");
        if (!face) {
            TakeOriginalRenderers();
            SetOriginalVisible(false);
            return;
        }
        PlaceHousingAndFace(nullptr, face);
        if (stats) stats->BuildDisplayOn(face, screenSize.x, screenSize.y);
        TakeOriginalRenderers();
        SetOriginalVisible(false);
        return;
    }
    if (!stats) stats = Ref<SmartbandStatsSync>(GetComponent<SmartbandStatsSync>());
    GameObject* w = GameObject::Create("JorvaneWatch");
    w->SetLayer(anchor->gameObject()->layer());
    w->transform()->SetParent(anchor, false);
    watch = Ref<GameObject>(w);
    // A new watch begins on the controller anchor, so the controller pose has to be the one in
    // force; Apply moves it to the hand when that is tracked.
    onHand = false;
    ApplyWatchPose();

    Material* mat = Material::Create(Shader::FindOrDefault("Standard"), "JorvaneWatch");
    mat->SetColor({0.06f, 0.06f, 0.07f, 1.0f});
    mat->SetFloat("_Glossiness", 0.35f);
    auto part = [&](PrimitiveType type) {
        GameObject* go = CreatePrimitive(type, false);
        go->SetLayer(w->layer());
        go->transform()->SetParent(w->transform(), false);
        if (auto* r = go->GetComponent<MeshRenderer>()) {
            r->SetShadowCastingMode(ShadowCastingMode::Off);
            r->SetReceiveShadows(false);
            r->SetSharedMaterial(mat);
        }
        return go->transform();
    };
    Transform* band = part(PrimitiveType::Cylinder);
    // The quarter turn lays the cylinder's axis along the watch's z. Its own z then runs along the
    // watch's y, so the factor 0.85 makes the band an oval that is flatter in y than in x.
    band->SetLocalRotation(Quaternion::Euler(90.0f, 0.0f, 0.0f));
    band->SetLocalScale({2.0f * wristRadius, 0.011f, 2.0f * wristRadius * 0.85f});
    Transform* housing = part(PrimitiveType::Cube);
    GameObject* face = GameObject::Create("Face");
    face->SetLayer(w->layer());
    face->transform()->SetParent(w->transform(), false);
    PlaceHousingAndFace(housing, face->transform());
    if (stats) stats->BuildDisplayOn(face->transform(), screenSize.x, screenSize.y);
    TakeOriginalRenderers();
    SetOriginalVisible(false);
}

// The watch's present parent comes first, because the local pose is relative to that and not to
// the wrist found last. The view points into the object's name, so use it at once.
std::string_view SmartbandMount::BoneName() const {
    if (GameObject* w = watch.get(); w && w->transform()->parent()) return w->transform()->parent()->gameObject()->name();
    if (Transform* t = wrist.get()) return t->gameObject()->name();
    return {};
}

void SmartbandMount::ApplyWatchPose() {
    GameObject* w = watch.get();
    if (!w) return;
    Transform* t = w->transform();
    if (!onHand) {
        t->SetLocalPositionAndRotation(watchPos, Quaternion::Euler(watchEuler));
        return;
    }
    const std::string_view bone = BoneName();
    if (IsWristRootName(bone)) {
        t->SetLocalPositionAndRotation(handWatchPos, HandBase * Quaternion::Euler(handWatchEuler));
        return;
    }
    // The correction turns both the offset and the rotation. For a bone in neither name list it is
    // a half turn about y, so an offset of (0.025, 0.004, 0.003) is applied as (-0.025, 0.004,
    // -0.003). The bare hand transform, used while no wrist is known, takes this path too.
    const Quaternion f = BoneFixup(bone);
    t->SetLocalPositionAndRotation(f * handWatchPos, f * HandBase * Quaternion::Euler(handWatchEuler));
}

void SmartbandMount::AttachWatch(Transform* parent, bool onHandMount) {
    GameObject* w = watch.get();
    if (!w || !parent) return;
    // Apply calls this every frame; without this return the stored pose would be put back each
    // time and a grab in progress could not move the watch.
    if (w->transform()->parent() == parent && onHand == onHandMount) return;
    EndGrab(false); // a move between mounts drops a grab unsaved
    // Set before ApplyWatchPose, which chooses between the two poses by it.
    onHand = onHandMount;
    w->transform()->SetParent(parent, false);
    ApplyWatchPose();
}

void SmartbandMount::Apply() {
    bool chosen = false;
    XRHand* h = hand.get();
    if (h && h->isTracked()) {
        const Controller active = XRInput::ActiveController();
        // A tracked hand takes the watch as soon as one sign speaks for it: hands are the active
        // input, its data is valid, or the left controller is not held or not tracked. Otherwise
        // the controller below gets its turn.
        const bool handMode = Includes(active, Controller::LHand) || h->isDataValid() ||
                              !XRInput::IsInHand(Controller::LTouch) || Includes(active, Controller::Hands) ||
                              !XRInput::IsPositionTracked(Controller::LTouch);
        if (handMode) {
            if (!wrist) FindWristBone();
            // Until the wrist bone is found the hand's own transform serves. When the bone turns
            // up the parent differs, so the watch moves over by itself.
            AttachWatch(wrist ? wrist.get() : h->transform(), true);
            chosen = true;
        }
    }
    if (!chosen && controllerAnchor && XRInput::IsPositionTracked(Controller::LTouch)) {
        AttachWatch(controllerAnchor.get(), false);
        chosen = true;
    }
    // With neither mount tracked the watch keeps its last parent, and hideWhenLost decides whether
    // it is still shown there.
    const bool show = chosen || !hideWhenLost;
    if (GameObject* w = watch.get(); w && w->activeSelf() != show) w->SetActive(show);
    // Until a watch exists the band model stands in for it wherever a mount is tracked, even one whose
    // anchor is not found yet.
    const bool tracked = XRInput::IsPositionTracked(Controller::LTouch) || (h && h->isTracked());
    SetOriginalVisible(!watch && (show || tracked));
}

void SmartbandMount::LateUpdate() {
    const float dt = Time::deltaTime();
    // Calibration goes first, so Apply sees its result and can still drop a grab if the mount
    // changes in this frame.
    CalibrationInput(dt);
    findTimer -= dt;
    // A known hand without its wrist bone counts as missing, but no hand at all does not: with the
    // controller anchor found, the search then rests.
    const bool missing = !controllerAnchor || (hand && !wrist);
    if (missing && findTimer <= 0.0f) {
        findTimer = kFindInterval;
        AutoFind();
        FindWristBone();
        if (!watch) BuildWatch();
    }
    Apply();
}

void SmartbandMount::Banner(const std::string& text, float seconds) {
    if (SmartbandStatsSync* s = stats.get()) {
        s->_statusBannerText = text;
        s->_statusBannerTimer = seconds;
    }
}

void SmartbandMount::CalibrationInput(float dt) {
    if (XRInput::Get(ControllerButton::ThumbstickClick, Controller::LTouch)) {
        l3Hold += dt;
        if (l3Hold >= kHoldToToggle) {
            l3Hold = -999.0f; // no repeat until the stick is let go
            ToggleCalibration();
        }
    } else {
        l3Hold = 0.0f;
    }

    GameObject* w = watch.get();
    XRHand* rh = rightHand.get();
    if (onHand && rh && rh->isTracked()) {
        const Vector3 at = w ? w->transform()->position() : transform()->position();
        // The toggle uses the middle finger and the grab below the index finger, so holding one is
        // not taken for the other. Moving more than 0.2 m away starts the 1.5 s again.
        if (rh->GetFingerIsPinching(HandFinger::Middle) &&
            Vector3::Distance(rh->transform()->position(), at) < kPinchToggleReach) {
            pinchHold += dt;
            if (pinchHold >= kHoldToToggle) {
                pinchHold = -999.0f;
                ToggleCalibration();
            }
        } else {
            pinchHold = 0.0f;
        }
    } else {
        pinchHold = 0.0f;
    }

    w = watch.get();
    if (!calibrating || !w) return;
    Transform* grabber = nullptr;
    // The grab follows the mount: an index pinch of the right hand when the watch is on the hand,
    // the right grip when it is on the controller.
    if (onHand) {
        if (rh && rh->isTracked() && rh->GetFingerIsPinching(HandFinger::Index)) grabber = rh->transform();
    } else if (XRInput::Get(ControllerButton::HandTrigger, Controller::RTouch)) {
        grabber = rightCtrl.get();
    }
    Transform* wt = w->transform();
    if (grabber) {
        // At the start of a grab, or when the grabber changes, the watch's pose is stored relative
        // to the grabber. Applying that offset every frame makes the watch follow without jumping
        // to the grabber's centre.
        if (!grabbing || grabRef.get() != grabber) {
            grabRef = Ref<Transform>(grabber);
            grabbing = true;
            const Quaternion inv = Quaternion::Inverse(grabber->rotation());
            grabRot = inv * wt->rotation();
            grabPos = inv * (wt->position() - grabber->position());
        }
        wt->SetPositionAndRotation(grabber->position() + grabber->rotation() * grabPos, grabber->rotation() * grabRot);
    } else if (grabbing) {
        EndGrab(true);
    }

    if (!onHand && !grabbing) {
        const Vector2 r = XRInput::Thumbstick(Controller::RTouch);
        const Vector2 l = XRInput::Thumbstick(Controller::LTouch);
        // The right trigger gives the right stick a second meaning: height and roll in place of
        // sideways and forward. At full deflection for half a second the watch moves 2 cm or turns
        // 20 degrees.
        if (XRInput::Get(ControllerButton::IndexTrigger, Controller::RTouch)) {
            watchPos.y += r.y * kNudgeSpeed * dt;
            watchEuler.z += r.x * kTurnSpeed * dt;
        } else {
            watchPos.x += r.x * kNudgeSpeed * dt;
            watchPos.z += r.y * kNudgeSpeed * dt;
        }
        watchEuler.x += l.y * kTurnSpeed * dt;
        watchEuler.y += l.x * kTurnSpeed * dt;
        if (r.sqrMagnitude() > 0.01f || l.sqrMagnitude() > 0.01f) ApplyWatchPose();
    }
    // Renewed every 15 frames for one second, so at usual frame rates the banner stays up
    // throughout and fades soon after calibration ends.
    if (Time::frameCount() % 15 == 0) Banner(Loc::T("CALIBRAZIONE"), 1.0f);
}

// Without reading back, the stored pose is unchanged, and the next ApplyWatchPose puts the watch
// where it was before the grab.
void SmartbandMount::EndGrab(bool readBack) {
    if (!grabbing) return;
    grabbing = false;
    if (!readBack) return;
    ReadBackPose();
    SaveCalibration();
}

void SmartbandMount::ReadBackPose() {
    GameObject* w = watch.get();
    if (!w) return;
    const Vector3 lp = w->transform()->localPosition();
    const Quaternion lr = w->transform()->localRotation();
    if (!onHand) {
        watchPos = lp;
        watchEuler = lr.eulerAngles();
        return;
    }
    const std::string_view bone = BoneName();
    Quaternion base = HandBase;
    if (IsWristRootName(bone)) {
        handWatchPos = lp;
    } else {
        const Quaternion f = BoneFixup(bone);
        handWatchPos = Quaternion::Inverse(f) * lp;
        base = f * HandBase;
    }
    // ApplyWatchPose sets the rotation to base times the stored angles, so multiplying by the
    // inverse of base from the left gives the angles back. Base must be built here just as it is
    // there.
    handWatchEuler = (Quaternion::Inverse(base) * lr).eulerAngles();
}

void SmartbandMount::ToggleCalibration() {
    // A grab the toggle ends counts as its release: the pose it reached is what gets saved.
    if (grabbing) {
        grabbing = false;
        ReadBackPose();
    }
    const bool wasOn = calibrating;
    calibrating = !calibrating;
    // Grabs released during calibration were saved by EndGrab, but changes made with the sticks
    // live only in the fields until this save.
    if (wasOn) SaveCalibration();
    if (calibrating) Banner(Loc::T("CALIBRAZIONE"), 4.0f);
    else Banner(Loc::T("SALVATA"), 2.5f);
}

std::string SmartbandMount::PoseString() const {
    const Culture& inv = Culture::Invariant();
    std::string s;
    // This order is the stored format: LoadPose reads the controller pose from entry 0 and the
    // hand pose from entry 6.
    const Vector3 parts[4] = {watchPos, watchEuler, handWatchPos, handWatchEuler};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (!s.empty()) s += ';';
            // Four decimals keep positions to a tenth of a millimetre. The invariant culture
            // writes a point whatever the device's language, as ParseNumber requires.
            AppendFormatted(s, parts[i][k], "0.####", inv);
        }
    }
    return s;
}

void SmartbandMount::SaveCalibration() {
    Prefs::SetString(CalibKey, PoseString());
    Prefs::Save();
    Log::Info("[Smartband] Calibrazione salvata: watchPos " + Vec(watchPos, "F3") + " watchEuler " +
              Vec(watchEuler, "F1"));
}

// Reads six numbers beginning at entry start. On failure both outputs are zero, not their former
// values, so a caller must test the result before using them.
bool SmartbandMount::Parse(std::string_view v, int start, Vector3& pos, Vector3& eul) {
    pos = Vector3::zero();
    eul = Vector3::zero();
    v = Trim(v);
    if (start < 0) return false;
    std::string_view entries[12];
    size_t count = 0;
    const size_t want = static_cast<size_t>(start) + 6;
    // Only the entries up to the last one read are kept; the count goes on past them.
    size_t total = 0;
    for (size_t from = 0;;) {
        const size_t cut = v.find(';', from);
        const std::string_view e = v.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from);
        // For a start of 6, entries 6 to 11 are kept. An empty entry counts too: "1;;2" has three,
        // and the empty one is refused when it is read as a number.
        if (total >= static_cast<size_t>(start) && total < want && count < 12) entries[count++] = e;
        ++total;
        if (cut == std::string_view::npos) break;
        from = cut + 1;
    }
    // Too few entries refuse the pose, while extra ones at the end do no harm.
    if (total < want || count < 6) return false;
    float n[6];
    for (int i = 0; i < 6; ++i)
        if (!ParseNumber(entries[i], n[i])) return false;
    pos = {n[0], n[1], n[2]};
    eul = {n[3], n[4], n[5]};
    return true;
}

// Presets change the pose in memory and on the watch only; they last beyond this session once
// SaveCalibration or SaveToProjectFile has run.
void SmartbandMount::ApplyPresetQuest3() {
    watchPos = {-0.01f, -0.0363f, -0.0879f};
    watchEuler = {324.27f, 352.87f, 308.38f};
    ApplyWatchPose();
}

void SmartbandMount::ApplyPresetQuest2() {
    watchPos = {-0.016f, -0.0493f, -0.1409f};
    watchEuler = {324.27f, 352.87f, 308.38f};
    ApplyWatchPose();
}

void SmartbandMount::ApplyPresetHandsStandard() {
    handWatchPos = {0.025f, 0.004f, 0.003f};
    // Zero angles leave HandBase, with the bone's correction if there is one, as the whole
    // rotation.
    handWatchEuler = {0.0f, 0.0f, 0.0f};
    ApplyWatchPose();
}

void SmartbandMount::SaveToProjectFile() {
    const std::string pose = PoseString();
    const std::filesystem::path path = Paths::ResourcesPath() / (std::string(PoseResource) + ".txt");
    if (!WriteFileAtomic(path, pose)) return;
    // The saved calibration would otherwise be laid over the new file at the next start. It is
    // deleted only after the file is written, so a failed write loses nothing.
    Prefs::DeleteKey(CalibKey);
    Log::Info("[Smartband] " + pose);
}

void SmartbandMount::LoadFromProjectFile() {
    LoadProjectPose();
    ApplyWatchPose();
}

void SmartbandMount::SetOnHandPreview(bool onHandMount) {
    previewOnHand = onHandMount;
    onHand = onHandMount;
    if (!watch) BuildWatch();
    GameObject* w = watch.get();
    if (!w) return;
    Transform* parent = nullptr;
    if (onHandMount) {
        if (!wrist) FindWristBone();
        parent = wrist ? wrist.get() : hand ? hand->transform() : transform();
    } else {
        if (!controllerAnchor) AutoFind();
        parent = controllerAnchor ? controllerAnchor.get() : transform();
    }
    w->transform()->SetParent(parent, false);
    ApplyWatchPose();
}

void SmartbandMount::BuildWatchIfNeeded() {
    stats = Ref<SmartbandStatsSync>(GetComponent<SmartbandStatsSync>());
    if (!controllerAnchor) AutoFind();
    if (!wrist) FindWristBone();
    CleanupDuplicateWatches();
    if (!watch) BuildWatch();
    // SetOriginalVisible does nothing until the renderers have been taken, so this must come
    // before it.
    TakeOriginalRenderers();
    SetOriginalVisible(false);
}

} // namespace jv
