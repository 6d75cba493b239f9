/*
 * Fades a black quad in front of the eyes according to two probes made each LateUpdate: a small
 * sphere at the head, and a line from the last clear head position to the present one. Both pass
 * their hits through IsWall, which sorts out what may not cause a fade. The clear position is
 * stored only when both probes find nothing. Start finds the head and builds the quad and its
 * material, whose alpha LateUpdate then drives.
 */
#include "core/HeadInWallFade.h"

#include <memory>
#include <string_view>

#include "core/GaitLocomotion.h"
#include "core/RunLinks.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Shader.h"
#include "platform/scene/Statics.h"

namespace jv {

JV_REGISTER_COMPONENT(HeadInWallFade);

// Shared result buffer, overwritten by each sphere query; overlaps beyond eight are not looked at.
std::array<Collider*, 8> HeadInWallFade::s_hits{};

namespace {

constexpr float kProbeRadius = 0.1f;
constexpr float kMinMoveSqr = 0.0025f; // 5 cm
constexpr float kTopTolerance = 0.05f;
// Matched as case-sensitive parts of the object's name: "Road_01" is exempt, "road_01" is not.
constexpr std::string_view kGroundWords[] = {"Road", "Collider", "Border", "Ground", "Floor", "Terrain"};

// Rebuilt scenes get their fade back: the hook runs once per start, the reload handler after each load.
EngineStatic<std::shared_ptr<Subscription>> s_onSceneLoaded;
EngineStatic<Ref<HeadInWallFade>> s_current;

} // namespace

JV_STARTUP_HOOK(BootHeadInWallFade, StartupPhase::AfterSceneLoad, 0) {
    HeadInWallFade::Boot();
    // Held in a static so that the subscription outlives this hook.
    s_onSceneLoaded = std::make_shared<Subscription>(
        SceneManager::sceneLoaded().Subscribe([](const std::string&) { HeadInWallFade::Boot(); }));
}

void HeadInWallFade::Boot() {
    if (Current()) return;
    GameObject::Create("HeadInWallFade")->AddComponent<HeadInWallFade>();
}

HeadInWallFade* HeadInWallFade::Current() {
    if (auto* f = s_current->get()) return f;
    // Covers a fade that exists but has not registered itself in Awake yet.
    return FindObjectOfType<HeadInWallFade>(true);
}

void HeadInWallFade::Awake() {
    // The first one to wake keeps the slot; a later one does not replace it.
    if (!s_current->get()) s_current = Ref<HeadInWallFade>(this);
}

void HeadInWallFade::Start() {
    GaitLocomotion* gait = FindObjectOfType<GaitLocomotion>();
    body = gait ? gait->transform() : nullptr;
    if (gait && gait->m_camera) cam = gait->m_camera;
    else if (Camera* main = Camera::main()) cam = main->transform();
    if (!cam) {
        // With no head to follow there is no material either, and LateUpdate has nothing to do.
        SetEnabled(false);
        return;
    }
    Material* m = Material::Create(Shader::FindOrDefault("Sprites/Default"), "WallFadeMaterial");
    m->SetColor({0.0f, 0.0f, 0.0f, 0.0f});
    // A late queue draws the quad over the rest of the scene.
    m->SetRenderQueue(5000);
    mat = m;

    GameObject* quad = GameObject::Create(kQuadName);
    quad->transform()->SetParent(cam.get(), false);
    // 8 cm ahead lies beyond the 5 cm near plane that GaitLocomotion sets as a maximum on its
    // camera; a quad nearer than the near plane would be clipped. At this distance 0.6 by 0.4
    // reaches about 75 degrees to each side and 68 up and down.
    quad->transform()->SetLocalPositionAndRotation({0.0f, 0.0f, 0.08f}, Quaternion::identity());
    quad->transform()->SetLocalScale({0.6f, 0.4f, 1.0f});
    quad->SetLayer(cam->gameObject()->layer());
    quad->AddComponent<MeshFilter>()->SetSharedMesh(Primitives::SharedMesh(PrimitiveType::Quad));
    auto* r = quad->AddComponent<MeshRenderer>();
    // Must be this same material, since LateUpdate changes its colour through mat.
    r->SetSharedMaterial(m);
    r->SetShadowCastingMode(ShadowCastingMode::Off);
    r->SetReceiveShadows(false);
}

void HeadInWallFade::LateUpdate() {
    Transform* head = cam.get();
    Material* m = mat.get();
    if (!head || !m) return;
    float target = 0.0f;
    if (HeadTouchesObstacle() || HeadBehindWall()) {
        target = 1.0f;
    } else {
        // Stored only while clear. If it were updated behind a wall, the next line would start on
        // the far side and the fade would lift there.
        lastSafeHead = head->position();
        hasSafe = true;
    }
    // At a speed of 6 the full change takes about 0.17 s.
    alpha = Mathf::MoveTowards(alpha, target, fadeSpeed * Time::deltaTime());
    Color c = m->color();
    c.a = alpha;
    m->SetColor(c);
}

void HeadInWallFade::OnDestroy() {
    // Only the registered fade empties the slot, so destroying a spare one leaves the current one
    // in place.
    if (s_current->get() == this) s_current = Ref<HeadInWallFade>();
    if (Material* m = mat.get()) Object::Destroy(m);
}

bool HeadInWallFade::HeadTouchesObstacle() const {
    const Transform* head = cam.get();
    if (!head) return false;
    const int n = Physics::OverlapSphereNonAlloc(head->position(), kProbeRadius, s_hits, Physics::AllLayers,
                                                 QueryTriggerInteraction::Ignore);
    for (int i = 0; i < n; ++i)
        if (IsWall(s_hits[static_cast<size_t>(i)])) return true;
    return false;
}

bool HeadInWallFade::HeadBehindWall() const {
    const Transform* head = cam.get();
    // Until the head has been clear once there is no point to draw the line from.
    if (!hasSafe || !head) return false;
    const Vector3 now = head->position();
    // Movements under 5 cm skip the line test; the sphere still covers the spot itself.
    if ((now - lastSafeHead).sqrMagnitude() < kMinMoveSqr) return false;
    RaycastHit hit;
    if (!Physics::Linecast(lastSafeHead, now, hit, Physics::AllLayers, QueryTriggerInteraction::Ignore)) return false;
    return IsWall(hit.collider);
}

// Each test rules out one kind of collider, and whatever passes them all is a wall if it is tall
// enough.
bool HeadInWallFade::IsWall(const Collider* c) const {
    if (!c) return false;
    const Transform* t = c->transform();
    if (const Transform* rig = body.get(); rig && t->IsChildOf(rig)) return false;
    // Kinematic bodies go on to the remaining tests; those moved by physics are exempt.
    if (const Rigidbody* rb = c->attachedRigidbody(); rb && !rb->isKinematic()) return false;
    if (BelongsToPedestrian(t)) return false;
    if (const CoachAvatarLink* coach = CoachAvatarLink::Current())
        if (const Transform* node = coach->CoachNode(); node && t->IsChildOf(node)) return false;
    const std::string& name = c->gameObject()->name();
    for (std::string_view word : kGroundWords)
        if (name.find(word) != std::string::npos) return false;
    const Transform* head = cam.get();
    if (!head) return true;
    // With the eyes at 1.6 m, a top at 1.55 m or higher counts, while a 1 m bench does not.
    return c->bounds().max().y >= head->position().y - kTopTolerance;
}

} // namespace jv
