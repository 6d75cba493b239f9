/*
 * Drives the pooled traffic cars and decides which of them are active around the runner.
 * TrafficManager::Pass deactivates far, unseen cars and places free ones on nearby lanes out of
 * sight; an inactive game object is what marks a car as free. Once active, a car's FixedUpdate
 * lowers a target speed for holds, obstacles, signals and the car ahead, then steps its rigidbody
 * velocity towards it. Both sides measure metres along a lane from its entry end and take the plan
 * from CityMap::Current(), without which they do nothing.
 */
#include "world/city/TrafficCar.h"

#include <array>
#include <cmath>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "world/city/CityScene.h"

namespace jv {

JV_REGISTER_COMPONENT(CarWheel);
JV_REGISTER_COMPONENT(TrafficCar);
JV_REGISTER_COMPONENT(TrafficManager);

namespace {

using city::Axis;
using city::CarSignal;
using city::Lane;

// The car's origin is the centre of its collider, so it stands half this height above the road
// top: at 0.8 m with the default 0.10 m.
constexpr float kBodyHeight = 1.4f;

float LaneLength(const Lane& l) { return std::fabs(l.end - l.start); }

// Along-lane coordinate of a point.
float AlongAxis(const Lane& l, Vector3 p) { return l.axis == Axis::NorthSouth ? p.z : p.x; }

GameObject* BoxPart(const char* name, Transform* parent, Vector3 localPos, Vector3 size, Material* m) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    go->transform()->SetLocalPosition(localPos);
    go->transform()->SetLocalScale(size);
    go->AddComponent<MeshFilter>()->SetSharedMesh(Primitives::SharedMesh(PrimitiveType::Cube));
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(m);
    return go;
}

} // namespace

// ---- TrafficCar ----

bool TrafficCar::held() const {
    // Either the status or brake torque on any wheel holds the car, so Release has to clear both.
    if (status == TrafficCarStatus::WaitingForVehicle) return true;
    for (const auto& w : wheels)
        if (w && w->brakeTorque > 0.0f) return true;
    return false;
}

float TrafficCar::speed() const {
    const Rigidbody* rb = GetComponent<Rigidbody>();
    return rb ? Mathf::Max(0.0f, Vector3::Dot(rb->velocity(), transform()->forward())) : 0.0f;
}

float TrafficCar::LaneDistance() const {
    CityMap* map = CityMap::Current();
    if (!map || lane_ < 0) return 0.0f;
    const Lane& l = map->layout->lanes[static_cast<size_t>(lane_)];
    // Multiplying by dir makes the distance grow in the travel direction on both kinds of lane:
    // with start 300, dir -1 and the car at 250, (250 - 300) * -1 = 50 m.
    return (AlongAxis(l, transform()->position()) - l.start) * l.dir;
}

void TrafficCar::PlaceOnLane(int lane, float s, bool moving) {
    CityMap* map = CityMap::Current();
    if (!map) return;
    const Lane& l = map->layout->lanes[static_cast<size_t>(lane)];
    lane_ = lane;
    clearFor_ = 0.0f;
    status = TrafficCarStatus::Driving;
    for (auto& w : wheels)
        if (w) w->motorTorque = w->brakeTorque = 0.0f;
    if (brakeLight) brakeLight->SetActive(false);
    float y = map->layout->params.roadTop + kBodyHeight * 0.5f;
    transform()->SetPositionAndRotation(l.PointAt(s, y), Quaternion::Euler(0.0f, l.yaw(), 0.0f));
    if (Rigidbody* rb = GetComponent<Rigidbody>()) rb->SetVelocity(transform()->forward() * (moving ? cruiseSpeed : 0.0f));
}

void TrafficCar::Release() {
    status = TrafficCarStatus::Driving;
    for (auto& w : wheels)
        if (w) w->brakeTorque = 0.0f;
    clearFor_ = 0.0f;
}

bool TrafficCar::BoxAheadOccupied() const {
    // The lane in front of the bumper, above the kerbs: people, the runner, a coach. Ground, buildings,
    // triggers and other cars (they have their own rules) do not count.
    static std::array<Collider*, 16> hits;
    const Transform* t = transform();
    // The box starts at the front bumper and reaches 5.6 m ahead, 3 m wide. With the car's centre
    // at 0.8 m and a half height of 0.6 m, its underside is at 0.2 m, just over the default 0.15 m
    // sidewalk top.
    Vector3 centre = t->TransformPoint({0.0f, 0.0f, kLength * 0.5f + 2.8f});
    int mask = ~(1 << city_layers::Buildings);
    int n = Physics::OverlapBoxNonAlloc(centre, {1.5f, 0.6f, 2.8f}, hits, t->rotation(), mask,
                                        QueryTriggerInteraction::Ignore);
    const Rigidbody* own = GetComponent<Rigidbody>();
    for (int k = 0; k < n; ++k) {
        Collider* c = hits[static_cast<size_t>(k)];
        if (!c) continue;
        Rigidbody* rb = c->attachedRigidbody();
        if (rb == own || (rb && rb->GetComponent<TrafficCar>())) continue;
        const std::string& name = c->gameObject()->name();
        // The ground shares the Default layer with possible obstacles, so it is told apart by
        // object name; an obstacle must not have either word in its name.
        if (name.find("Road") != std::string::npos || name.find("Sidewalk") != std::string::npos) continue;
        return true;
    }
    return false;
}

void TrafficCar::FixedUpdate() {
    CityMap* map = CityMap::Current();
    Rigidbody* rb = GetComponent<Rigidbody>();
    if (!map || !rb || lane_ < 0) return;
    const city::CityLayout& city = *map->layout;
    const Lane& l = city.lanes[static_cast<size_t>(lane_)];
    const float dt = Time::deltaTime();
    const Vector3 fwd = transform()->forward();
    // The body's velocity is the car's state: whatever others wrote into it counts.
    const float v = Mathf::Max(0.0f, Vector3::Dot(rb->velocity(), fwd));
    const float s = LaneDistance();
    if (s > LaneLength(l) - 3.0f) { // the city's edge: back to the pool
        rb->SetVelocity(Vector3::zero());
        gameObject()->SetActive(false);
        return;
    }

    float target = cruiseSpeed;
    bool hold = held();
    bool blocked = BoxAheadOccupied();
    if (hold) {
        target = 0.0f;
        // Counted from standstill, so a car told to stop stands for a moment even with nothing ahead.
        clearFor_ = (blocked || v > 0.05f) ? 0.0f : clearFor_ + dt;
        // hold was read before this, so the car still stands for this step and can pull away in
        // the next one.
        if (clearFor_ >= releaseDelay) Release();
    } else if (blocked) {
        target = 0.0f;
    }

    // The next signal ahead: stop before its line unless already over it (or too close on amber).
    const float front = AlongAxis(l, transform()->position()) + l.dir * kLength * 0.5f;
    const float pitch = city.params.pitch();
    const float origin = l.axis == Axis::NorthSouth ? city.params.originZ : city.params.originX;
    const int lines = l.axis == Axis::NorthSouth ? city.params.blocksZ : city.params.blocksX;
    const float stop = city.params.stopLineDistance;
    float k = (front - origin + l.dir * (stop - 1.0f)) / pitch;
    int next = l.dir > 0.0f ? static_cast<int>(std::ceil(k)) : static_cast<int>(std::floor(k));
    bool atLight = false;
    if (next >= 0 && next <= lines) {
        float centre = origin + pitch * static_cast<float>(next);
        float toLine = l.dir * (centre - front) - stop;
        int ii = l.axis == Axis::NorthSouth ? city.IntersectionIndex(l.road, next) : city.IntersectionIndex(next, l.road);
        // Each lane's signal is the one for its own direction of travel.
        CarSignal sig = city.CarSignalAt(ii, l.axis, Time::timeAsDouble());
        // On amber the car stops only if it can: braking distance is v * v / (2 * brakeDecel), so
        // at 8 m/s with a deceleration of 4 it needs 8 m and drives on when the line is less than
        // 7.5 m away.
        bool mustStop = sig == CarSignal::Red || (sig == CarSignal::Amber && v * v / (2.0f * brakeDecel) <= toLine + 0.5f);
        if (mustStop && toLine > -1.0f) {
            // The highest speed from which brakeDecel can still stop the car 0.3 m before the
            // line. Recomputed as the distance shrinks, it falls to 0 and gives a smooth stop.
            float limit = std::sqrt(2.0f * brakeDecel * Mathf::Max(0.0f, toLine - 0.3f));
            if (limit < target) target = limit, atLight = true;
        }
    }
    if (TrafficManager* m = manager_) {
        float gap = 0.0f;
        // Same braking curve, aimed at stopping 2.5 m behind the leader; a smaller or negative gap
        // gives 0.
        if (m->Leader(*this, gap)) target = Mathf::Min(target, std::sqrt(2.0f * brakeDecel * Mathf::Max(0.0f, gap - 2.5f)));
    }

    float nv = target < v ? Mathf::Max(target, v - hardDecel * dt) : Mathf::Min(target, v + acceleration * dt);
    // Snaps to exact zero, which the status and brake light tests below compare against.
    if (nv < 0.05f && target < 0.05f) nv = 0.0f;
    rb->SetVelocity(fwd * nv);
    // While held the status is left alone, because it may itself be the hold and writing Driving
    // here would end it early.
    if (!hold) {
        status = (atLight && nv == 0.0f) ? TrafficCarStatus::WaitingAtLight : TrafficCarStatus::Driving;
        for (auto& w : wheels)
            if (w) w->motorTorque = nv > v ? 350.0f : 0.0f;
    }
    if (brakeLight) {
        bool on = hold || nv < v - 1e-4f || nv == 0.0f;
        if (brakeLight->activeSelf() != on) brakeLight->SetActive(on);
    }
}

// ---- TrafficManager ----

TrafficCar* TrafficManager::Leader(const TrafficCar& car, float& gap) const {
    TrafficCar* best = nullptr;
    float s = car.LaneDistance();
    for (const auto& r : cars_) {
        TrafficCar* o = r.get();
        if (!o || o == &car || o->lane_ != car.lane_ || !o->gameObject()->activeSelf()) continue;
        // Centre distance less one car length is the gap between bumpers. Accepting negative
        // values down to half a length keeps an overlapping car in front as the leader instead of
        // losing it.
        float d = o->LaneDistance() - s - TrafficCar::kLength;
        if (d > -TrafficCar::kLength * 0.5f && (!best || d < gap)) best = o, gap = d;
    }
    return best;
}

void TrafficManager::BuildPool(uint32_t seed) {
    // The generator feeds the pool and later the spawn draws in Pass, so adding or reordering
    // draws changes the traffic a seed gives.
    rng_.Seed(seed);
    static const Color kPaint[] = {{0.75f, 0.1f, 0.1f}, {0.1f, 0.2f, 0.6f}, {0.85f, 0.85f, 0.85f},
                                   {0.1f, 0.1f, 0.1f},  {0.9f, 0.75f, 0.1f}, {0.3f, 0.5f, 0.3f}};
    std::vector<Material*> paints;
    for (size_t k = 0; k < std::size(kPaint); ++k) {
        Material* m = Material::Create(Shader::Standard(), "M_CarPaint_" + std::to_string(k));
        m->SetColor(kPaint[k]);
        paints.push_back(m);
    }
    Material* dark = Material::Create(Shader::Standard(), "M_CarTyre");
    dark->SetColor({0.05f, 0.05f, 0.05f});
    Material* red = Material::Create(Shader::Standard(), "M_BrakeLight");
    red->SetColor({1.0f, 0.05f, 0.05f});
    char name[32];
    for (int i = 0; i < poolSize; ++i) {
        std::snprintf(name, sizeof name, "TrafficCar_%02d", i);
        GameObject* go = GameObject::Create(name);
        go->SetActive(false);
        go->transform()->SetParent(transform(), false);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetIsKinematic(false);
        rb->SetUseGravity(false);
        go->AddComponent<BoxCollider>()->SetSize({1.8f, kBodyHeight, TrafficCar::kLength});
        auto* car = go->AddComponent<TrafficCar>();
        car->manager_ = this;
        car->cruiseSpeed = 8.5f + 3.0f * rng_.Value();
        Material* paint = paints[static_cast<size_t>(rng_.Next(static_cast<int>(paints.size())))];
        BoxPart("Body", go->transform(), {0.0f, -0.15f, 0.0f}, {1.8f, 0.8f, 4.4f}, paint);
        BoxPart("Cabin", go->transform(), {0.0f, 0.45f, -0.3f}, {1.6f, 0.5f, 2.2f}, paint);
        static const char* kWheels[] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
        for (int w = 0; w < 4; ++w) {
            Vector3 at{w % 2 == 0 ? -0.85f : 0.85f, -0.4f, w < 2 ? 1.4f : -1.4f};
            GameObject* wheel = BoxPart(kWheels[w], go->transform(), at, {0.25f, 0.6f, 0.6f}, dark);
            car->wheels.push_back(wheel->AddComponent<CarWheel>());
        }
        GameObject* light = BoxPart("BrakeLight", go->transform(), {0.0f, 0.05f, -2.21f}, {1.4f, 0.12f, 0.02f}, red);
        light->SetActive(false);
        car->brakeLight = light;
        cars_.push_back(car);
    }
}

bool TrafficManager::FindRunner(Vector3& pos, Vector3& fwd) const {
    Transform* t = nullptr;
    // The main camera comes first as the viewpoint, since cars are added and removed out of its
    // sight; the tagged player is the fallback.
    if (Camera* c = Camera::main()) t = c->transform();
    else if (GameObject* p = GameObject::FindWithTag("Player")) t = p->transform();
    if (!t) return false;
    pos = t->position();
    fwd = t->forward();
    fwd.y = 0.0f;
    fwd = fwd.sqrMagnitude() > 1e-6f ? fwd.normalized() : Vector3::forward();
    return true;
}

void TrafficManager::Start() {
    if (cars_.empty()) {
        std::vector<TrafficCar*> found;
        for (Transform* c : transform()->children())
            if (auto* car = c->gameObject()->GetComponent<TrafficCar>()) car->manager_ = this, cars_.push_back(car);
    }
    Pass();
}

void TrafficManager::Update() {
    timer_ -= Time::deltaTime();
    if (timer_ > 0.0f) return;
    timer_ = passInterval;
    Pass();
}

bool TrafficManager::VisibleFrom(Vector3 eye, Vector3 fwd, Vector3 p) const {
    Vector3 d = p - eye;
    d.y = 0.0f;
    const float len = d.magnitude();
    if (len < 1e-3f) return true;
    // Compares without dividing: at a half angle of 60 degrees, a point 100 m off must lie over 50
    // m along fwd. fwd must be flat and of unit length.
    if (Vector3::Dot(d, fwd) <= len * std::cos(viewConeHalfAngle * Mathf::Deg2Rad)) return false;
    const int buildings = 1 << city_layers::Buildings;
    // One unblocked line, to the point or 0.7 m above it, makes it visible; only the Buildings
    // layer blocks.
    for (float h : {0.0f, kBodyHeight * 0.5f}) {
        const Vector3 target = p + Vector3(0.0f, h, 0.0f);
        if (!Physics::Linecast(eye, target, buildings, QueryTriggerInteraction::Ignore)) return true;
    }
    return false;
}

void TrafficManager::Pass() {
    CityMap* map = CityMap::Current();
    Vector3 pos, fwd;
    if (!map || !FindRunner(pos, fwd)) return;
    const city::CityLayout& city = *map->layout;
    int active = 0;
    for (auto& r : cars_) {
        TrafficCar* c = r.get();
        if (!c || !c->gameObject()->activeSelf()) continue;
        Vector3 d = c->transform()->position() - pos;
        d.y = 0.0f;
        // Both conditions are needed: a distant car still in view would be seen vanishing.
        if (d.magnitude() > despawnDistance && !VisibleFrom(pos, fwd, c->transform()->position())) {
            c->gameObject()->SetActive(false);
            continue;
        }
        ++active;
    }
    if (active >= activeTarget) return;

    // Spots are drawn on the lanes that come near, along the stretch of each that lies inside the ring.
    if (nearLanes_.capacity() < city.lanes.size()) nearLanes_.reserve(city.lanes.size());
    nearLanes_.clear();
    for (size_t k = 0; k < city.lanes.size(); ++k) {
        const Lane& l = city.lanes[k];
        const float off = l.axis == Axis::NorthSouth ? pos.x - l.fixed : pos.z - l.fixed;
        if (std::fabs(off) < spawnMax) nearLanes_.push_back(static_cast<int>(k));
    }
    if (nearLanes_.empty()) return;
    const float pitch = city.params.pitch();
    const float clearOfJunction = city.params.stopLineDistance + 5.0f;
    // A rejected draw uses up a try, so one pass does bounded work and may end short of
    // activeTarget; the next pass carries on.
    for (int tries = 0; active < activeTarget && tries < 24; ++tries) {
        TrafficCar* free = nullptr;
        for (auto& r : cars_)
            if (r && !r->gameObject()->activeSelf()) { free = r.get(); break; }
        if (!free) break;
        const int lane = nearLanes_[static_cast<size_t>(rng_.Next(static_cast<int>(nearLanes_.size())))];
        const Lane& l = city.lanes[static_cast<size_t>(lane)];
        const float off = l.axis == Axis::NorthSouth ? pos.x - l.fixed : pos.z - l.fixed;
        // Half the chord that the spawnMax circle cuts from the lane: with spawnMax 100 and off 60
        // it is 80.
        const float half = std::sqrt(std::max(spawnMax * spawnMax - off * off, 0.0f));
        const float along = (l.axis == Axis::NorthSouth ? pos.z : pos.x) + (rng_.Value() * 2.0f - 1.0f) * half;
        const float s = (along - l.start) * l.dir;
        if (s < 0.0f || s > LaneLength(l) - 10.0f) continue;
        Vector3 p = l.PointAt(s, pos.y);
        Vector3 flat = p - pos;
        flat.y = 0.0f;
        const float dist = flat.magnitude();
        if (dist < spawnMin || dist > spawnMax) continue;
        // Mid-block only, never inside a junction or on its crosswalks.
        float origin = l.axis == Axis::NorthSouth ? city.params.originZ : city.params.originX;
        // fmod keeps the sign of its dividend, hence the correction below: 10 m before the origin
        // gives -10, then 62 with a 72 m pitch. The default margin is 16 m, so 16 to 56 passes and
        // 62 is rejected.
        float offBlock = std::fmod(AlongAxis(l, p) - origin, pitch);
        if (offBlock < 0.0f) offBlock += pitch;
        if (offBlock < clearOfJunction || offBlock > pitch - clearOfJunction) continue;
        bool crowded = false;
        for (auto& r : cars_)
            if (r && r->gameObject()->activeSelf() && r->lane_ == lane && std::fabs(r->LaneDistance() - s) < 25.0f) crowded = true;
        if (crowded) continue;
        const Vector3 at = l.PointAt(s, city.params.roadTop + kBodyHeight * 0.5f);
        if (VisibleFrom(pos, fwd, at)) continue;
        // Placed before activation, so the car's first step finds a valid lane, pose and speed.
        free->PlaceOnLane(lane, s, true);
        free->gameObject()->SetActive(true);
        ++active;
    }
}

} // namespace jv
