/*
 * Stands in for a runner by turning input into head movement. Update reads keys and mouse, eases
 * cadence_ towards a target, turns the whole rig for yaw and tilts only the head for pitch.
 * FixedUpdate then feeds cadence_ to the bob and writes the head's height, so these two calls
 * share the cadence and the head. Start must find the head and set active_ before either of them
 * does anything. The overlay shows the resulting figures from RunEstimator, and LookAheadReport is
 * a separate probe along the line of sight.
 */
#include "core/PlayerRunSimulator.h"

#include <algorithm>
#include <vector>

#include "core/GaitLocomotion.h"
#include "core/SideDeckFlags.h"
#include "core/RunEstimator.h"
#include "menus/MenuFlags.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/math/Ray.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Outline.h"
#include "platform/ui/Text.h"
#include "platform/xr/XR.h"

namespace jv {

JV_REGISTER_COMPONENT(PlayerRunSimulator);

namespace {

std::string HierarchyPath(const Transform* t) {
    std::string path = t->gameObject()->name();
    // Each parent's name is put in front, giving a path from the root such as "Street/Car/Wheel",
    // which tells apart objects with equal names.
    for (const Transform* p = t->parent(); p; p = p->parent()) path = p->gameObject()->name() + "/" + path;
    return path;
}

const Culture& Inv() { return Culture::Invariant(); }

} // namespace

void PlayerRunSimulator::Start() {
    if (!DevelopmentBuild) {
        // active_ is still false here, so an Update or FixedUpdate that arrives after this does
        // nothing.
        Object::Destroy(this);
        return;
    }
    active_ = true;
    gait_ = GetComponent<GaitLocomotion>();
    // The locomotion's own camera comes first, so that the bob moves the same transform the
    // locomotion refers to; the main camera serves only without one.
    if (gait_ && gait_->m_camera) head_ = gait_->m_camera;
    else if (Camera* main = Camera::main()) head_ = main->transform();
    // The simulator moves the head itself; tracking would put it back every frame.
    if (auto* xr = GetComponent<XRRig>()) xr->trackHead = false;
    Log::Info("[Simulatore] Attivo: tasto SINISTRO del mouse (o W) corri e muovi il mouse per girare, Shift "
              "sprint, S cammina, Spazio corsa automatica, A/D gira, tasto destro guarda.");
    BuildOverlay();
}

void PlayerRunSimulator::OnDestroy() {
    // The overlay is a root object, not a child of this one, so it has to be destroyed separately.
    if (overlay_) Object::Destroy(overlay_.get());
}

void PlayerRunSimulator::BuildOverlay() {
    GameObject* go = GameObject::Create("SimulatorOverlay");
    go->AddComponent<Canvas>()->SetRenderMode(RenderMode::ScreenSpaceOverlay);
    RectTransform::Of(go)->SetPivot({0.0f, 0.0f}); // canvas units are screen pixels from the bottom-left
    overlay_ = go;
    // Two labels 900 x 22 px at x 10, with their tops 46 and 24 px above the bottom edge.
    auto label = [go](const char* name, float top) {
        GameObject* l = GameObject::Create(name);
        RectTransform* rt = RectTransform::Of(l);
        rt->SetAnchorMin({0.0f, 0.0f});
        rt->SetAnchorMax({0.0f, 0.0f});
        rt->SetPivot({0.0f, 1.0f});
        rt->SetSizeDelta({900.0f, 22.0f});
        l->transform()->SetParent(go->transform(), false);
        // The pivot is the label's top-left corner and the anchor is the canvas corner, so this
        // position is the top edge: at 46 the label spans 24 to 46, just above the one that spans
        // 2 to 24.
        rt->SetAnchoredPosition({10.0f, top});
        Text* t = l->AddComponent<Text>();
        t->SetColor(Color::white()); // screen labels are drawn white, as debug overlays usually are
        t->SetFontSize(14);
        // White alone reads poorly over the pale sidewalk: a dark outline keeps it legible anywhere.
        Outline* edge = l->AddComponent<Outline>();
        edge->SetEffectColor(Color(0.0f, 0.0f, 0.0f, 0.85f));
        edge->SetEffectDistance({1.0f, -1.0f});
        return t;
    };
    controlsText_ = label("Controls", 46.0f);
    figuresText_ = label("Figures", 24.0f);
    RefreshOverlay();
}

void PlayerRunSimulator::RefreshOverlay() {
    controlsLine_ = std::string("SIMULATORE  sinistro/W corri + mouse gira | Shift sprint | S cammina | Spazio auto (") +
                    (autoRun_ ? "ON" : "off") + ") | A/D gira | destro guarda | G cosa ho davanti";
    figuresLine_ = Format(Inv(), "cadenza {0:0} spm   velocita' reale {1:0.0} km/h   distanza {2:0.00} km", cadence_,
                          RunEstimator::SpeedKmh(), RunEstimator::DistanceKm());
    if (controlsText_) controlsText_->SetText(controlsLine_);
    if (figuresText_) figuresText_->SetText(figuresLine_);
}

void PlayerRunSimulator::Update() {
    if (!active_) return;
    // While a menu is up the keys and the mouse work the menu, not the rig.
    if (Input::keyboardPresent() && head_ && !RunScreensFlags::Visible) {
        const float dt = Time::deltaTime();
        // An open side deck takes Space, the arrows and the mouse; W, S, Shift, A and D still run and turn.
        const bool deck = SideDeckFlags::Open;
        // Only the key is blocked by an open deck; an automatic run already switched on goes on.
        if (!deck && Input::GetKeyDown(Key::Space)) autoRun_ = !autoRun_;
        if (Input::GetKeyDown(Key::G)) Log::Info(LookAheadReport());

        // Running wins over walking below, so holding S does not slow an automatic run.
        const bool run = (!deck && (Input::GetMouseButton(MouseButton::Left) || Input::GetKey(Key::UpArrow))) ||
                         autoRun_ || Input::GetKey(Key::W);
        const bool walk = Input::GetKey(Key::S) || (!deck && Input::GetKey(Key::DownArrow));
        const bool sprint = Input::GetKey(Key::LeftShift) || Input::GetKey(Key::RightShift);
        // The cadence given to SetAutoRun counts only while the automatic run is on and only if it
        // is above 0. Shift still selects the sprint cadence instead.
        const float jog = autoRun_ && autoCadence_ > 0.0f ? autoCadence_ : jogCadence;
        const float target = run ? (sprint ? sprintCadence : jog) : (walk ? walkCadence : 0.0f);
        // The cadence changes by at most 120 steps per minute each second, so starting a jog at
        // 160 takes about 1.3 s, and stopping takes as long.
        cadence_ = Mathf::MoveTowards(cadence_, target, 120.0f * dt);

        float yaw = 0.0f;
        if (Input::GetKey(Key::A) || (!deck && Input::GetKey(Key::LeftArrow))) yaw -= turnSpeed * dt;
        if (Input::GetKey(Key::D) || (!deck && Input::GetKey(Key::RightArrow))) yaw += turnSpeed * dt;
        if (!deck && Input::mousePresent() &&
            (Input::GetMouseButton(MouseButton::Left) || Input::GetMouseButton(MouseButton::Right))) {
            const Vector2 m = Input::mouseDelta();
            // The mouse delta is already the movement of this frame, so it is not multiplied by dt
            // as the key turn is. Ten units turn the rig by 1.5 degrees at the default
            // sensitivity.
            yaw += m.x * mouseSensitivity;
            // The limit stops the view short of straight up or down, where it would tip over.
            pitch_ = Mathf::Clamp(pitch_ - m.y * mouseSensitivity, -60.0f, 60.0f);
        }
        if (yaw != 0.0f) {
            // The turn is about the world's vertical axis and goes to the rig, not the head, so
            // what hangs on the rig turns along.
            transform()->Rotate(Vector3::up(), yaw, Space::World);
            if (gait_) gait_->SnapHeadingToView();
        }
        // The head's rotation is set anew from pitch_ each time, which leaves it no yaw or roll of
        // its own.
        head_->SetLocalRotation(Quaternion::Euler(pitch_, 0.0f, 0.0f));
    }
    RefreshOverlay();
}

void PlayerRunSimulator::FixedUpdate() {
    if (!active_ || !head_) return;
    // The bob is given the threshold from the locomotion's own settings, so a change there reaches
    // the simulated steps too. The constant is used only without a locomotion component.
    const float threshold = gait_ ? gait_->m_gaitControls.m_upThreshold : 0.005f;
    Vector3 p = head_->localPosition();
    // Only the height is replaced; the head keeps its sideways and forward offset in the rig.
    p.y = bob_.Advance(eyeHeight, cadence_, Time::deltaTime(), threshold);
    head_->SetLocalPosition(p);
}

std::string PlayerRunSimulator::LookAheadReport() const {
    std::string out = "[Simulatore] DAVANTI A TE (entro 4 m):\n";
    if (!head_) return out;
    constexpr float kReach = 4.0f;
    const Ray ray(head_->position(), head_->forward().normalized());
    const int ownLayer = gameObject()->layer();

    RaycastHit hit;
    // Triggers and all layers are included on purpose, so the ray also reports things the player
    // would pass through; the lines below mark those cases.
    if (Physics::Raycast(ray, hit, kReach, Physics::AllLayers, QueryTriggerInteraction::Collide)) {
        const Collider* c = hit.collider;
        const int layer = c->gameObject()->layer();
        out += Format(Inv(), "  COLLIDER colpito a {0:0.00} m: {1}\n", hit.distance, HierarchyPath(c->transform()));
        out += Format(Inv(), "    tipo {0}, trigger={1}, layer '{2}'", c->typeName(), c->isTrigger(),
                      LayerMask::LayerToName(layer));
        if (Physics::GetIgnoreLayerCollision(ownLayer, layer))
            out += "  <-- IL PLAYER IGNORA QUESTO LAYER (Physics > Layer Collision Matrix)";
        if (c->isTrigger()) out += "  <-- E' UN TRIGGER: si attraversa";
        out += "\n";
    } else {
        out += "  Nessun collider colpito dal raggio dello sguardo.\n";
    }

    struct Seen {
        float distance;
        const MeshRenderer* renderer;
    };
    std::vector<MeshRenderer*> renderers;
    // The ray above sees only colliders. Testing renderer bounds as well brings up visible objects
    // that have none.
    FindObjectsOfType<MeshRenderer>(renderers);
    std::vector<Seen> seen;
    for (const MeshRenderer* r : renderers) {
        float d = 0.0f;
        // The test is against the bounding box, so an object can be listed although the ray passes
        // beside its actual mesh.
        if (!r->enabled() || !r->bounds().IntersectRay(ray, d) || d >= kReach) continue;
        seen.push_back({d, r});
    }
    std::stable_sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.distance < b.distance; });
    // Cutting after the sort keeps the six nearest; cutting before it would keep an arbitrary six.
    if (seen.size() > 6) seen.resize(6);
    for (const Seen& s : seen) {
        const GameObject* go = s.renderer->gameObject();
        // Only a collider on the same object is found; one on a parent or child is reported as
        // none.
        const Collider* c = go->GetComponent<Collider>();
        std::string ctext = "NESSUN COLLIDER";
        if (c) {
            ctext = c->typeName();
            if (c->isTrigger()) ctext += " (trigger)";
            if (!c->enabled()) ctext += " (disattivato)";
        }
        out += "  oggetto " + HierarchyPath(go->transform()) + "  | " + ctext + " | layer '" +
               LayerMask::LayerToName(go->layer()) + "'";
        if (Physics::GetIgnoreLayerCollision(ownLayer, go->layer())) out += " (ignorato dal player!)";
        out += "\n";
    }
    out += "  Player: layer '" + LayerMask::LayerToName(ownLayer) + "'\n";
    if (const auto* cc = GetComponent<CharacterController>()) {
        // The capsule's centre is stored in local space and must be brought into world space
        // before it is compared with the head.
        Vector3 centre = transform()->TransformPoint(cc->center());
        Vector3 headPos = head_->position();
        // Height is left out, so this is the horizontal drift of the head from the capsule:
        // offsets of 0.3 and 0.4 give 0.50 m.
        const float flat = Vector2(headPos.x - centre.x, headPos.z - centre.z).magnitude();
        out += Format(Inv(), "  Capsula player: raggio {0:0.00} m, skin {1:0.000}, step {2:0.00} | camera a {3:0.00} m "
                             "dal centro capsula\n",
                      cc->radius(), cc->skinWidth(), cc->stepOffset(), flat);
    }
    if (const auto* cam = head_->gameObject()->GetComponent<Camera>())
        out += Format(Inv(), "  Camera: near clip {0:0.000} m", cam->nearClipPlane());
    return out;
}

} // namespace jv
