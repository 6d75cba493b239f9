/*
 * Flies one aircraft at a time across the sky ahead of the player's camera, from a pool of five
 * that is reused. Awake makes the shared materials and the pool, Start sets the first delay, and
 * Update either moves the current flight or counts down to the next. activeVehicle_ points into
 * the pool and is null between flights. A flight ends when its path is done, when the visibility
 * test gives it up, or when a new spawn replaces it; the first two also draw the next waiting
 * time.
 */
#include "city/SkyTrafficDirector.h"

#include <cmath>
#include <memory>

#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Random.h"

namespace jv::sky {

JV_REGISTER_COMPONENT(SkyTrafficDirector);

namespace {

// One block for every livery assignment: renderers keep their own copy of what they are given.
EngineStatic<std::shared_ptr<MaterialPropertyBlock>> s_Mpb;

int PropColor() {
    static const int id = Shader::PropertyToID("_Color");
    return id;
}

// Takes the first of these names that is found, so the order is the order of preference;
// Shader::Standard() is the last resort.
const Shader* LitShader() {
    for (const char* n : {"Legacy Shaders/Diffuse", "Standard", "Diffuse"})
        if (const Shader* s = Shader::Find(n)) return s;
    return Shader::Standard();
}

Color Rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }

// The order is the index into sharedMaterial, so the two must change together.
enum class Mat { Primary, Secondary, Dark, Glass, Contrail };
// A role tells Build which handle of the vehicle receives the part; None leaves it reachable only
// through allRenderers.
enum class Role { None, Primary, Secondary, Rotor, Contrail };

} // namespace

struct SkyTrafficDirector::PartSpec {
    const char* name;
    Vector3 position;
    Vector3 scale;
    Mesh* mesh;
    Mat material;
    Role role;
};

const char* VehicleTypeName(SkyTrafficDirector::VehicleType t) {
    switch (t) {
    case SkyTrafficDirector::VehicleType::HotAirBalloon: return "HotAirBalloon";
    case SkyTrafficDirector::VehicleType::CommercialAirliner: return "CommercialAirliner";
    case SkyTrafficDirector::VehicleType::AdvertisingBlimp: return "AdvertisingBlimp";
    case SkyTrafficDirector::VehicleType::CityHelicopter: return "CityHelicopter";
    case SkyTrafficDirector::VehicleType::PatrolDrone: return "PatrolDrone";
    }
    return "none";
}

void SkyTrafficDirector::Awake() {
    if (SkyTrafficDirector* other = instance_.get().get(); other && other != this) {
        // The flag makes Start and Update do nothing on this copy, should they still run before
        // the destroy takes effect.
        duplicate_ = true;
        Object::Destroy(gameObject());
        return;
    }
    instance_ = Ref<SkyTrafficDirector>(this);
    if (!s_Mpb.get()) s_Mpb = std::make_shared<MaterialPropertyBlock>();
    CreateSharedMaterials();
    BuildVehiclePool();
}

void SkyTrafficDirector::CreateSharedMaterials() {
    const Shader* lit = LitShader();
    const Shader* unlit = Shader::Find("Unlit/Color");
    if (!unlit) unlit = lit;
    auto make = [](const Shader* s, const char* name, Color c) {
        Material* m = Material::Create(s, name);
        m->SetColor(c);
        return Ref<Material>(m);
    };
    sharedPrimaryMat = make(lit, "Sky_SharedPrimary", {0.98f, 0.45f, 0.1f, 1.0f});
    sharedSecondaryMat = make(lit, "Sky_SharedSecondary", {0.1f, 0.6f, 0.95f, 1.0f});
    sharedDarkMat = make(lit, "Sky_SharedDark", {0.12f, 0.15f, 0.18f, 1.0f});
    sharedGlassMat = make(lit, "Sky_SharedGlass", {0.08f, 0.22f, 0.35f, 1.0f});
    sharedContrailMat = make(unlit, "Sky_SharedContrail", {1.0f, 1.0f, 1.0f, 0.75f});
}

Material* SkyTrafficDirector::sharedMaterial(int i) const {
    // Listed in the order of Mat: Primary is 0, Contrail 4. Other indices give null.
    const Ref<Material>* all[] = {&sharedPrimaryMat, &sharedSecondaryMat, &sharedDarkMat, &sharedGlassMat, &sharedContrailMat};
    return i >= 0 && i < 5 ? all[i]->get() : nullptr;
}

void SkyTrafficDirector::BuildVehiclePool() {
    std::vector<Transform*> children = transform()->children();
    // Works on a copy of the child list, since destroying a child changes the original. The
    // immediate form is used so that no old vehicle is left beside the new ones.
    for (Transform* c : children) Object::DestroyImmediate(c->gameObject());
    activeVehicle_ = nullptr;
    vehiclePool_.clear();
    vehiclePool_.reserve(5); // the flying vehicle is held by address
    vehiclePool_.push_back(CreateHotAirBalloon());
    vehiclePool_.push_back(CreateCommercialAirliner());
    vehiclePool_.push_back(CreateAdvertisingBlimp());
    vehiclePool_.push_back(CreateCityHelicopter());
    vehiclePool_.push_back(CreatePatrolDrone());
    for (PooledVehicle& v : vehiclePool_) {
        v.allRenderers.clear();
        std::vector<Renderer*> rs;
        v.root->GetComponentsInChildren(rs, true);
        for (Renderer* r : rs) v.allRenderers.emplace_back(r);
        // The tinted parts hold their block from the start, so that a flight's colours reuse its storage.
        if (!v.palettes.empty()) {
            // Both parts get the primary colour here; it only fills the block, as each spawn
            // writes the real pair before the vehicle shows.
            MaterialPropertyBlock& block = *s_Mpb.get();
            block.Clear();
            block.SetColor(PropColor(), v.palettes.front().primary);
            if (Renderer* r = v.primaryRenderer.get()) r->SetPropertyBlock(block);
            if (Renderer* r = v.secondaryRenderer.get()) r->SetPropertyBlock(block);
        }
        SetVehicleRenderersVisible(v, false);
        v.root->SetActive(false);
    }
}

// Makes a root under this object and one child per part, and files the parts that later need
// colouring or moving by role. If two parts had the same role, the later one would win; an unused
// role leaves its handle empty.
SkyTrafficDirector::PooledVehicle SkyTrafficDirector::Build(VehicleType type, const char* rootName, float scale, float altitude,
                                                            float speed, const std::vector<PartSpec>& parts,
                                                            std::vector<ColorPalette> palettes) {
    PooledVehicle v;
    GameObject* root = GameObject::Create(rootName);
    root->transform()->SetParent(transform(), false);
    for (const PartSpec& p : parts) {
        GameObject* go = GameObject::Create(p.name);
        go->transform()->SetParent(root->transform(), false);
        go->transform()->SetLocalPosition(p.position);
        go->transform()->SetLocalScale(p.scale);
        go->AddComponent<MeshFilter>()->SetSharedMesh(p.mesh);
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(sharedMaterial(static_cast<int>(p.material)));
        switch (p.role) {
        case Role::Primary: v.primaryRenderer = r; break;
        case Role::Secondary: v.secondaryRenderer = r; break;
        case Role::Rotor: v.spinningRotor = go->transform(); break;
        case Role::Contrail: v.contrail = go->transform(); break;
        case Role::None: break;
        }
    }
    // The scale multiplies the part sizes and offsets: at 1.8 the airliner's 29.6 wingspan becomes
    // about 53.
    root->transform()->SetLocalScale({scale, scale, scale});
    v.type = type;
    v.root = root;
    v.transform = root->transform();
    v.baseAltitude = altitude;
    v.speed = speed;
    v.palettes = std::move(palettes);
    return v;
}

SkyTrafficDirector::PooledVehicle SkyTrafficDirector::CreateHotAirBalloon() {
    // The two envelopes are alternate strips of one shape, so that each takes its own palette
    // colour; the second is 0.02 larger across. The numbers before the parts are scale, altitude
    // and speed.
    return Build(VehicleType::HotAirBalloon, "Sky_HotAirBalloon", 1.1f, 125.0f, 10.0f,
                 {{"Envelope_Primary", {0, 11, 0}, {12, 15, 12}, GenerateTeardropBalloon(24, 16, true), Mat::Primary, Role::Primary},
                  {"Envelope_Secondary", {0, 11, 0}, {12.02f, 15.02f, 12.02f}, GenerateTeardropBalloon(24, 16, false), Mat::Secondary, Role::Secondary},
                  {"WickerBasketAndCables", {}, Vector3::one(), GenerateBalloonBasketWithCables(), Mat::Dark, Role::None}},
                 {{"Tramonto Caldo", Rgb(0.98f, 0.4f, 0.1f), Rgb(1, 0.85f, 0.15f)},
                  {"Oceano & Bianco", Rgb(0.05f, 0.55f, 0.95f), Rgb(0.96f, 0.98f, 1)},
                  {"Foresta & Oro", Rgb(0.12f, 0.75f, 0.4f), Rgb(1, 0.85f, 0.2f)},
                  {"Reale Viola", Rgb(0.65f, 0.15f, 0.85f), Rgb(1, 0.8f, 0.1f)},
                  {"Festival Rosso", Rgb(0.95f, 0.12f, 0.2f), Rgb(1, 0.95f, 0.95f)},
                  {"Artico Ghiaccio", Rgb(0.85f, 0.95f, 1), Rgb(0.15f, 0.45f, 0.85f)}});
}

SkyTrafficDirector::PooledVehicle SkyTrafficDirector::CreateCommercialAirliner() {
    return Build(VehicleType::CommercialAirliner, "Sky_CommercialAirliner", 1.8f, 165.0f, 38.0f,
                 {{"Fuselage", {}, Vector3::one(), GenerateRefinedFuselage(), Mat::Primary, Role::Primary},
                  {"Wings_Livery", {}, Vector3::one(), GenerateRefinedWingsAndTail(), Mat::Secondary, Role::Secondary},
                  {"EnginesAndCockpit", {}, Vector3::one(), GenerateAirlinerEnginesAndCockpit(), Mat::Dark, Role::None},
                  {"Contrails", {0, -0.6f, -12}, Vector3::one(), GenerateRefinedContrails(), Mat::Contrail, Role::Contrail}},
                 {{"Classic Blue", Rgb(0.96f, 0.96f, 0.98f), Rgb(0.08f, 0.28f, 0.7f)},
                  {"Red Tail", Rgb(0.96f, 0.96f, 0.98f), Rgb(0.88f, 0.12f, 0.18f)},
                  {"Bianco e Oro", Rgb(0.96f, 0.96f, 0.98f), Rgb(0.88f, 0.72f, 0.2f)},
                  {"Bianco e Ciano", Rgb(0.96f, 0.96f, 0.98f), Rgb(0, 0.68f, 0.92f)},
                  {"Executive Grey", Rgb(0.85f, 0.88f, 0.9f), Rgb(0.15f, 0.18f, 0.22f)},
                  {"Eco Green", Rgb(0.96f, 0.96f, 0.98f), Rgb(0.12f, 0.7f, 0.35f)}});
}

SkyTrafficDirector::PooledVehicle SkyTrafficDirector::CreateAdvertisingBlimp() {
    // A sphere of diameter 1 scaled by 8.5, 8.5 and 26 makes the hull, 26 long on the z axis, the
    // direction of flight.
    return Build(VehicleType::AdvertisingBlimp, "Sky_AdvertisingBlimp", 1.35f, 115.0f, 14.0f,
                 {{"Envelope", {}, {8.5f, 8.5f, 26}, GenerateTaperedSphere(24, 12), Mat::Primary, Role::Primary},
                  {"GondolaAndFins", {}, Vector3::one(), GenerateRefinedBlimpDetails(), Mat::Secondary, Role::Secondary},
                  {"BillboardPanels", {}, Vector3::one(), GenerateBlimpBillboardPanels(), Mat::Glass, Role::None}},
                 {{"Notte e Giallo", Rgb(0.1f, 0.22f, 0.52f), Rgb(0.98f, 0.82f, 0.1f)},
                  {"Retro Silver", Rgb(0.86f, 0.88f, 0.92f), Rgb(0.88f, 0.15f, 0.2f)},
                  {"Cyber Tech", Rgb(0.12f, 0.14f, 0.18f), Rgb(0, 0.92f, 0.98f)},
                  {"Classic White", Rgb(0.96f, 0.96f, 0.96f), Rgb(0.15f, 0.45f, 0.85f)},
                  {"Sunset Orange", Rgb(0.96f, 0.45f, 0.12f), Rgb(0.15f, 0.18f, 0.25f)}});
}

SkyTrafficDirector::PooledVehicle SkyTrafficDirector::CreateCityHelicopter() {
    // The rotor's offset is on the part, not in its mesh, so turning it keeps the hub in place;
    // 2.3 is the top of the roof box, 1.9 + 0.4.
    return Build(VehicleType::CityHelicopter, "Sky_CityHelicopter", 1.5f, 100.0f, 22.0f,
                 {{"Fuselage", {}, Vector3::one(), GenerateRefinedHeliFuselage(), Mat::Primary, Role::Primary},
                  {"Livery", {}, Vector3::one(), GenerateRefinedHeliLivery(), Mat::Secondary, Role::Secondary},
                  {"SkidsAndGlass", {}, Vector3::one(), GenerateRefinedHeliSkidsAndGlass(), Mat::Dark, Role::None},
                  {"RotorHub", {0, 2.3f, 0.6f}, Vector3::one(), GenerateRefined4BladeRotor(11.0f), Mat::Dark, Role::Rotor}},
                 {{"Elisoccorso", Rgb(0.92f, 0.15f, 0.18f), Rgb(0.98f, 0.88f, 0.1f)},
                  {"Polizia Notte", Rgb(0.1f, 0.15f, 0.28f), Rgb(0.95f, 0.95f, 0.98f)},
                  {"VIP Stealth", Rgb(0.12f, 0.14f, 0.16f), Rgb(0.85f, 0.7f, 0.25f)},
                  {"Soccorso Alpino", Rgb(0.98f, 0.45f, 0.1f), Rgb(0.95f, 0.95f, 0.95f)},
                  {"News Chopper", Rgb(0.95f, 0.82f, 0.12f), Rgb(0.15f, 0.2f, 0.3f)}});
}

SkyTrafficDirector::PooledVehicle SkyTrafficDirector::CreatePatrolDrone() {
    return Build(VehicleType::PatrolDrone, "Sky_PatrolDrone", 1.55f, 88.0f, 28.0f,
                 {{"Chassis", {}, Vector3::one(), GenerateRefinedDroneChassis(), Mat::Primary, Role::Primary},
                  {"DuctedRings", {}, Vector3::one(), GenerateRefinedDroneRings(), Mat::Secondary, Role::Secondary},
                  {"VisorAndOptics", {}, Vector3::one(), GenerateDroneVisorMesh(), Mat::Glass, Role::None},
                  {"DroneProps", {}, Vector3::one(), GenerateRefinedDroneProps(), Mat::Dark, Role::Rotor}},
                 {{"Cyberpunk Cyan", Rgb(0.1f, 0.12f, 0.16f), Rgb(0, 0.95f, 1)},
                  {"Safety Orange", Rgb(0.92f, 0.92f, 0.95f), Rgb(1, 0.45f, 0.05f)},
                  {"Stealth Matrix", Rgb(0.15f, 0.18f, 0.18f), Rgb(0.2f, 0.95f, 0.4f)},
                  {"Titanium Red", Rgb(0.75f, 0.78f, 0.82f), Rgb(0.95f, 0.15f, 0.25f)},
                  {"Neon Gold", Rgb(0.1f, 0.12f, 0.16f), Rgb(1, 0.82f, 0.15f)}});
}

void SkyTrafficDirector::Start() {
    if (duplicate_) return;
    UpdateCameraReference();
    cooldownTimer_ = firstSpawnDelay;
}

// An assigned playerCamera is kept, and the main camera only fills in for an empty one. If the
// chosen object has no Camera of its own, visibility is tested with the main camera; without that,
// cachedCam_ stays null.
void SkyTrafficDirector::UpdateCameraReference() {
    Camera* main = Camera::main();
    if (!playerCamera && main) playerCamera = main->transform();
    if (playerCamera) cachedCam_ = playerCamera->gameObject()->GetComponent<Camera>();
    if (!cachedCam_) cachedCam_ = main;
}

void SkyTrafficDirector::Update() {
    if (duplicate_) return;
    // A manual trigger works even during a flight, which SpawnVehicle then replaces. The new
    // vehicle starts moving on the next frame.
    if (triggerSpawnNow) {
        triggerSpawnNow = false;
        SpawnRandomVehicle();
        return;
    }
    const float dt = Time::deltaTime();
    if (PooledVehicle* v = activeVehicle_) {
        v->traveledDistance += v->speed * dt;
        const float progress = v->traveledDistance / std::max(v->totalDistance, 1.0f);
        if (progress >= 1.0f) {
            DespawnActiveVehicle();
            return;
        }
        if (v->transform) v->transform->SetPosition(v->startPos + (v->endPos - v->startPos) * Mathf::Clamp01(progress));
        // This call can end the flight and clear activeVehicle_, so the pointer is read again
        // afterwards instead of using v.
        UpdateFrustumVisibilityAndDespawn(progress);
        if (activeVehicle_ && activeVehicle_->isRenderersVisible) {
            ++stats.visibleFrames;
            if (Transform* rotor = activeVehicle_->spinningRotor.get()) rotor->Rotate(Vector3{0.0f, 1500.0f * dt, 0.0f}, Space::Self);
            if (Transform* trail = activeVehicle_->contrail.get()) {
                // Swings the width between 0.94 and 1.06 about every 1.6 s; z stays 1 so the
                // length holds.
                const float s = 1.0f + 0.06f * std::sin(4.0f * Time::time());
                trail->SetLocalScale({s, s, 1.0f});
            }
        }
        return;
    }
    // Runs only between flights, so the interval counts from the end of one to the start of the
    // next.
    cooldownTimer_ -= dt;
    if (cooldownTimer_ <= 0.0f) SpawnRandomVehicle();
}

void SkyTrafficDirector::SpawnRandomVehicle() {
    if (vehiclePool_.empty()) return;
    SpawnVehicle(vehiclePool_[static_cast<size_t>(Random::Range(0, static_cast<int>(vehiclePool_.size())))]);
}

void SkyTrafficDirector::SpawnVehicleType(VehicleType type) {
    for (PooledVehicle& v : vehiclePool_)
        if (v.type == type) {
            SpawnVehicle(v);
            return;
        }
}

// Only counts the outcome; it must run while activeVehicle_ and its seen flag still describe the
// old flight.
void SkyTrafficDirector::EndFlight() {
    if (!activeVehicle_) return;
    if (activeVehicle_->hasEnteredCameraView) ++stats.despawnedSeen;
    else ++stats.withdrawnUnseen;
}

void SkyTrafficDirector::SpawnVehicle(PooledVehicle& v) {
    // Replaces a running flight. Its renderers can stay enabled, since the inactive root hides
    // them. v may be the same vehicle, as its root is switched on again at the end.
    if (activeVehicle_) {
        EndFlight();
        if (activeVehicle_->root) activeVehicle_->root->SetActive(false);
    }
    activeVehicle_ = &v;
    v.hasEnteredCameraView = false;
    v.timeOutOfCameraView = 0.0f;
    ++stats.spawns;
    stats.lastKind = static_cast<int>(v.type);

    if (!v.palettes.empty()) {
        const ColorPalette& p = v.palettes[static_cast<size_t>(Random::Range(0, static_cast<int>(v.palettes.size())))];
        MaterialPropertyBlock& block = *s_Mpb.get();
        if (Renderer* r = v.primaryRenderer.get()) {
            block.Clear();
            block.SetColor(PropColor(), p.primary);
            r->SetPropertyBlock(block);
        }
        if (Renderer* r = v.secondaryRenderer.get()) {
            block.Clear();
            block.SetColor(PropColor(), p.secondary);
            r->SetPropertyBlock(block);
        }
    }
    UpdateCameraReference();

    Transform* ref = playerCamera.get();
    // Without a player camera the path is laid out from the main camera, and failing that from
    // this object.
    if (!ref)
        if (Camera* main = Camera::main()) ref = main->transform();
    if (!ref) ref = transform();
    const Vector3 P = ref->position();
    const Vector3 F = ref->forward();
    // Takes the vertical part out of the view direction so that the distances ahead are measured
    // level. Looking straight up or down leaves nothing, and world forward steps in; the 0.05
    // limit only has to tell length 1 from 0.
    Vector3 f = F - Vector3::up() * Vector3::Dot(F, Vector3::up());
    f = f.magnitude() > 0.00001f ? f.normalized() : Vector3::zero();
    if (f.sqrMagnitude() < 0.05f) f = Vector3::forward();
    Vector3 r = Vector3::Cross(Vector3::up(), f);
    r = r.magnitude() > 0.00001f ? r.normalized() : Vector3::zero();

    const float side = Random::value();
    const float D = forwardDistance + Random::Range(-20.0f, 30.0f);
    float L = lateralSpan + Random::Range(-15.0f, 25.0f);
    // Height is absolute, not added to the camera's own.
    const float h = v.baseAltitude + Random::Range(-4.0f, 8.0f);
    if (side > 0.5f) L = -L;
    // With the camera at the origin looking along z, D = 150 and L = 100, the path goes from (100,
    // h, 125) to (-100, h, 175), about 206 long, so the balloon at speed 10 needs some 21 seconds.
    // The 50 gained in depth also keeps the path from having zero length.
    v.startPos = {P.x + f.x * (D - 25.0f) + r.x * L, h, P.z + f.z * (D - 25.0f) + r.z * L};
    v.endPos = {P.x + f.x * (D + 25.0f) - r.x * L, h, P.z + f.z * (D + 25.0f) - r.z * L};
    v.totalDistance = Vector3::Distance(v.startPos, v.endPos);
    v.traveledDistance = 0.0f;
    if (v.transform) {
        v.transform->SetPosition(v.startPos);
        const Vector3 dir = (v.endPos - v.startPos).normalized();
        if (dir.sqrMagnitude() > 0.001f) v.transform->SetRotation(Quaternion::LookRotation(dir, Vector3::up()));
    }
    if (v.root) v.root->SetActive(true);
    SetVehicleRenderersVisible(v, true);
}

void SkyTrafficDirector::DespawnActiveVehicle() {
    PooledVehicle* v = activeVehicle_;
    if (!v) return;
    EndFlight();
    SetVehicleRenderersVisible(*v, false);
    if (v->root) v->root->SetActive(false);
    activeVehicle_ = nullptr;
    cooldownTimer_ = Random::Range(minInterval, maxInterval);
}

void SkyTrafficDirector::UpdateFrustumVisibilityAndDespawn(float progress) {
    PooledVehicle* v = activeVehicle_;
    if (!v) return;
    if (!cachedCam_) UpdateCameraReference();
    Camera* cam = cachedCam_.get();
    // With no camera nothing is decided: the vehicle keeps its current visibility and flies on to
    // the end of its path.
    if (!cam || !v->transform) return;
    const Vector3 vp = cam->WorldToViewportPoint(v->transform->position());
    // Viewport coordinates run from 0 to 1 across the screen, and z is positive in front of the
    // camera. Only the vehicle's origin is tested, so the 0.08 margin lets it show a little before
    // that point enters.
    const bool inView = vp.z > 0.0f && vp.x >= -0.08f && vp.x <= 1.08f && vp.y >= -0.08f && vp.y <= 1.08f;
    if (inView != v->isRenderersVisible) SetVehicleRenderersVisible(*v, inView);
    if (inView) {
        v->hasEnteredCameraView = true;
        v->timeOutOfCameraView = 0.0f;
        return;
    }
    v->timeOutOfCameraView += Time::deltaTime();
    // A vehicle already seen leaves as soon as it is out of view past 55% of its path; before that
    // it flies on hidden, as it may come back into view. One never seen is withdrawn after more
    // than 4.5 s.
    if ((progress > 0.55f && v->hasEnteredCameraView) || (!v->hasEnteredCameraView && v->timeOutOfCameraView > 4.5f))
        DespawnActiveVehicle();
}

// Switches the renderers and leaves the root active, so that a hidden vehicle keeps flying. The
// flag must match them, as the visibility test compares against it to avoid switching them every
// frame.
void SkyTrafficDirector::SetVehicleRenderersVisible(PooledVehicle& v, bool visible) {
    v.isRenderersVisible = visible;
    for (const Ref<Renderer>& r : v.allRenderers)
        if (r) r->SetEnabled(visible);
}

} // namespace jv::sky
