/*
 * Drives the sky traffic director frame by frame and checks its pool of five vehicles, its spawn
 * timer, the routes it draws and how a flight ends. A spawn picks a pooled vehicle, gives it a
 * livery and a route across the camera's view, and each step then moves it on and shows or hides
 * it by whether the camera sees it. Random choices are tested by seeding the generator, repeating
 * the draws in the same order and seeding it again before the director draws. The flight tests
 * overwrite the spawned route instead, so that what the camera sees is known.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "city/SkyTrafficDirector.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/Random.h"
#include "support/EngineFixture.h"

namespace jv::test {
namespace {

using sky::SkyTrafficDirector;
using VT = SkyTrafficDirector::VehicleType;

class SkyTraffic : public EngineTest {
protected:
    GameObject* MakeCamera(Vector3 at = Vector3::zero(), Quaternion rot = Quaternion::identity()) {
        GameObject* go = GameObject::Create("CenterEyeAnchor");
        go->SetTag("MainCamera");
        go->transform()->SetPositionAndRotation(at, rot);
        go->AddComponent<Camera>();
        return go;
    }
    SkyTrafficDirector* MakeDirector() {
        director = GameObject::Create("SkyTraffic")->AddComponent<SkyTrafficDirector>();
        return director;
    }
    // Uses the kind's enum value as the index, which holds while the pool is in enum order; the
    // pool test checks that the type stored at each index matches.
    const SkyTrafficDirector::PooledVehicle& Vehicle(VT t) const { return director->vehiclePool()[static_cast<size_t>(t)]; }
    // The livery colour sits in the renderer's property block, not in its material, so reading the
    // material's colour would not show which livery was applied.
    static Color BlockColor(Renderer* r) {
        MaterialPropertyBlock b;
        r->GetPropertyBlock(b);
        return b.GetColor("_Color");
    }
    SkyTrafficDirector* director = nullptr;
};

TEST_F(SkyTraffic, ThePoolIsBuiltHiddenWithTheKindsParts) {
    GameObject* director = GameObject::Create("SkyTraffic");
    // The object is switched off while it is put together, so the component wakes at
    // SetActive(true) with the stray child already in place. Added to an active object, it would
    // wake inside AddComponent.
    director->SetActive(false);
    Ref<GameObject> stray = GameObject::Create("PlacedInTheScene");
    stray->transform()->SetParent(director->transform(), false);
    auto* d = director->AddComponent<SkyTrafficDirector>();
    director->SetActive(true);
    this->director = d;
    // A Ref tests false once its object is destroyed, so this shows that building the pool cleared
    // out the child that was there before. The child count of 5 below confirms it.
    EXPECT_FALSE(stray);
    const struct {
        VT type;
        const char* root;
        float scale, altitude, speed;
        size_t liveries;
        std::vector<const char*> parts;
        const char* rotor;
        const char* contrail;
    } kinds[] = {
        {VT::HotAirBalloon, "Sky_HotAirBalloon", 1.1f, 125, 10, 6, {"Envelope_Primary", "Envelope_Secondary", "WickerBasketAndCables"}, nullptr, nullptr},
        {VT::CommercialAirliner, "Sky_CommercialAirliner", 1.8f, 165, 38, 6, {"Fuselage", "Wings_Livery", "EnginesAndCockpit", "Contrails"}, nullptr, "Contrails"},
        {VT::AdvertisingBlimp, "Sky_AdvertisingBlimp", 1.35f, 115, 14, 5, {"Envelope", "GondolaAndFins", "BillboardPanels"}, nullptr, nullptr},
        {VT::CityHelicopter, "Sky_CityHelicopter", 1.5f, 100, 22, 5, {"Fuselage", "Livery", "SkidsAndGlass", "RotorHub"}, "RotorHub", nullptr},
        {VT::PatrolDrone, "Sky_PatrolDrone", 1.55f, 88, 28, 5, {"Chassis", "DuctedRings", "VisorAndOptics", "DroneProps"}, "DroneProps", nullptr},
    };
    ASSERT_EQ(d->vehiclePool().size(), 5u);
    ASSERT_EQ(director->transform()->childCount(), 5);
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.root);
        const auto& v = Vehicle(k.type);
        EXPECT_EQ(v.type, k.type);
        EXPECT_EQ(v.root->name(), k.root);
        EXPECT_EQ(v.root->transform()->parent(), director->transform());
        EXPECT_EQ(v.root->transform()->localScale(), Vector3(k.scale, k.scale, k.scale));
        EXPECT_FALSE(v.root->activeSelf());
        EXPECT_FALSE(v.isRenderersVisible);
        EXPECT_EQ(v.baseAltitude, k.altitude);
        EXPECT_EQ(v.speed, k.speed);
        EXPECT_EQ(v.palettes.size(), k.liveries);
        ASSERT_EQ(v.root->transform()->childCount(), static_cast<int>(k.parts.size()));
        for (size_t i = 0; i < k.parts.size(); ++i) EXPECT_EQ(v.root->transform()->GetChild(static_cast<int>(i))->gameObject()->name(), k.parts[i]);
        EXPECT_EQ(v.primaryRenderer->gameObject(), v.root->transform()->GetChild(0)->gameObject());
        EXPECT_EQ(v.secondaryRenderer->gameObject(), v.root->transform()->GetChild(1)->gameObject());
        EXPECT_EQ(v.allRenderers.size(), k.parts.size());
        for (const auto& r : v.allRenderers) EXPECT_FALSE(r->enabled());
        // A missing rotor becomes an empty string on both sides, so a kind without one passes, and
        // a rotor that should not be there fails with its name in the message.
        EXPECT_EQ(v.spinningRotor ? v.spinningRotor->gameObject()->name() : std::string(), k.rotor ? std::string(k.rotor) : std::string());
        EXPECT_EQ(static_cast<bool>(v.contrail), k.contrail != nullptr);
    }
    EXPECT_EQ(Vehicle(VT::HotAirBalloon).root->transform()->Find("Envelope_Secondary")->localScale(), Vector3(12.02f, 15.02f, 12.02f));
    EXPECT_EQ(Vehicle(VT::CityHelicopter).spinningRotor->localPosition(), Vector3(0, 2.3f, 0.6f));
    EXPECT_EQ(Vehicle(VT::CommercialAirliner).contrail->localPosition(), Vector3(0, -0.6f, -12));
    EXPECT_EQ(d->sharedMaterial(0)->name(), "Sky_SharedPrimary");
    EXPECT_EQ(d->sharedMaterial(4)->shader()->name(), "Unlit/Color");
    EXPECT_EQ(d->sharedMaterial(4)->color(), Color(1, 1, 1, 0.75f));
    EXPECT_EQ(d->sharedMaterial(2)->shader()->name(), "Standard");
}

TEST_F(SkyTraffic, ASecondDirectorRemovesItsOwnObject) {
    MakeDirector();
    GameObject* second = GameObject::Create("Second");
    second->AddComponent<SkyTrafficDirector>();
    // The newcomer gives way and its whole GameObject goes, not just the component, while
    // Instance() stays with the first director.
    EXPECT_FALSE(second->alive());
    EXPECT_EQ(SkyTrafficDirector::Instance(), director);
}

TEST_F(SkyTraffic, TheFirstVehicleComesAtTwelveSecondsAndTheNextAfterItsWait) {
    MakeCamera();
    MakeDirector();
    const float dt = 0.05f;
    int frame = 0;
    // At 0.05 s a frame, 12 s is 240 frames. The limit of 1000 frames ends the loop with a failed
    // check, not a hang, if no spawn comes.
    while (!director->activeVehicle() && frame < 1000) {
        engine->Step(dt);
        ++frame;
    }
    // Start runs in the first frame, and each frame (that one included) takes 0.05 s off the timer: the
    // spawn comes on the first frame at or after 12 s.
    EXPECT_GE(Time::time(), 12.0f - 1e-4f);
    EXPECT_LT(Time::time(), 12.0f + dt - 1e-4f);
    EXPECT_EQ(director->stats.spawns, 1);
    // A vehicle never seen: withdrawn after 4.5 s; the wait U(40, 80) then counts down.
    while (director->activeVehicle()) engine->Step(dt);
    // Read straight after the withdrawal, before another frame takes time off it. The limit of
    // 2000 frames below is 100 s, beyond the longest wait of 80 s.
    const float wait = director->cooldownTimer();
    EXPECT_GE(wait, 40.0f);
    EXPECT_LE(wait, 80.0f);
    int frames = 0;
    while (!director->activeVehicle() && frames < 2000) {
        engine->Step(dt);
        ++frames;
    }
    // The spawn falls on a whole frame, so the counted time can differ from the wait by up to one
    // step; the extra 0.001 covers float rounding.
    EXPECT_NEAR(frames * dt, wait, dt + 1e-3f);
}

TEST_F(SkyTraffic, TriggerSpawnNowReplacesTheFlightInTheSameFrame) {
    MakeCamera();
    MakeDirector();
    Frames(1);
    director->SpawnVehicleType(VT::AdvertisingBlimp);
    auto* first = director->activeVehicle();
    director->triggerSpawnNow = true;
    Random::InitState(3); // the kind drawn: Range(0, 5)
    const int kind = Random::Range(0, 5);
    // Seeding again puts the generator back where the sample draw found it. The prediction holds
    // while the kind is the first thing drawn in the frame.
    Random::InitState(3);
    Frames(1);
    EXPECT_FALSE(director->triggerSpawnNow);
    ASSERT_TRUE(director->activeVehicle());
    EXPECT_EQ(static_cast<int>(director->activeVehicle()->type), kind);
    // The pool has one vehicle per kind, so drawing the blimp again reuses the same object. It is
    // then active as the new flight and must not be expected hidden.
    if (director->activeVehicle() != first) {
        EXPECT_FALSE(first->root->activeSelf());
    }
    EXPECT_TRUE(director->activeVehicle()->root->activeSelf());
    EXPECT_EQ(director->stats.spawns, 2);
    // The replaced blimp ends up in one counter or the other, depending on whether the camera saw
    // it. The sum is what must be 1.
    EXPECT_EQ(director->stats.withdrawnUnseen + director->stats.despawnedSeen, 1);
}

struct RouteCase {
    const char* what;
    Vector3 camera;
    Quaternion rotation;
    VT kind;
};

TEST_F(SkyTraffic, RoutesCrossAheadAtTheKindsHeight) {
    const RouteCase cases[] = {
        {"looking ahead", {0, 0, 0}, Quaternion::identity(), VT::CityHelicopter},
        {"looking ahead from a roof", {10, 50, -20}, Quaternion::identity(), VT::HotAirBalloon},
        {"turned east", {0, 0, 0}, Quaternion::Euler(0, 90, 0), VT::PatrolDrone},
        {"looking straight up", {5, 1.7f, 5}, Quaternion::Euler(-90, 0, 0), VT::CommercialAirliner},
    };
    for (const RouteCase& c : cases) {
        for (uint32_t seed : {1u, 2u, 5u, 8u}) {
            SCOPED_TRACE(std::string(c.what) + " seed " + std::to_string(seed));
            // The old engine is destroyed first. Assigning alone would construct the new one while
            // the old still lived.
            engine.reset();
            engine = std::make_unique<Engine>();
            GameObject* cam = MakeCamera(c.camera, c.rotation);
            MakeDirector();
            // Runs the director's first frame, and with it Start, before the generator is seeded,
            // so nothing drawn there can shift the sequence checked below.
            Frames(1);
            const auto& v = Vehicle(c.kind);
            // The draws, replayed in their order: livery, side, D, L, h.
            Random::InitState(seed);
            // Every draw moves the generator on, so this order is part of the contract: swapping
            // two draws in the director changes each later value. The ranges give D from 160 to
            // 210, L from 315 to 355, and a height from 4 below to 8 above the kind's altitude.
            const int livery = Random::Range(0, static_cast<int>(v.palettes.size()));
            const float side = Random::value();
            const float D = 180.0f + Random::Range(-20.0f, 30.0f);
            float L = 330.0f + Random::Range(-15.0f, 25.0f);
            const float h = v.baseAltitude + Random::Range(-4.0f, 8.0f);
            if (side > 0.5f) L = -L;
            Random::InitState(seed);
            director->SpawnVehicleType(c.kind);
            Vector3 f = cam->transform()->forward();
            f.y = 0;
            // Looking straight up leaves almost nothing of the forward vector once y is removed,
            // and normalising that would give a useless direction, so world forward stands in.
            f = f.magnitude() > 0.001f ? f.normalized() : Vector3::forward();
            const Vector3 r = Vector3::Cross(Vector3::up(), f).normalized();
            const Vector3 P = c.camera;
            // The route starts 25 m nearer than D on one side and ends 25 m farther on the other,
            // so it crosses the line of sight at D, slightly aslant. A negative L swaps the sides.
            const Vector3 start{P.x + f.x * (D - 25) + r.x * L, h, P.z + f.z * (D - 25) + r.z * L};
            const Vector3 end{P.x + f.x * (D + 25) - r.x * L, h, P.z + f.z * (D + 25) - r.z * L};
            EXPECT_NEAR(Vector3::Distance(v.startPos, start), 0.0f, 1e-3f);
            EXPECT_NEAR(Vector3::Distance(v.endPos, end), 0.0f, 1e-3f);
            // The route runs 2L across and 50 m in depth. With L = 315 that is sqrt(630^2 + 50^2),
            // about 632, and with L = 355 about 712.
            EXPECT_GE(v.totalDistance, 632.0f - 0.5f);
            EXPECT_LE(v.totalDistance, 712.0f + 0.5f);
            EXPECT_EQ(v.startPos.y, h); // a world height, whatever the camera's
            EXPECT_NEAR(Vector3::Distance(v.transform->position(), v.startPos), 0.0f, 1e-3f);
            EXPECT_GT(Vector3::Dot(v.transform->forward(), (v.endPos - v.startPos).normalized()), 0.9999f);
            // The livery: both colours of the drawn row, each on its own renderer.
            EXPECT_EQ(BlockColor(v.primaryRenderer.get()), v.palettes[static_cast<size_t>(livery)].primary);
            EXPECT_EQ(BlockColor(v.secondaryRenderer.get()), v.palettes[static_cast<size_t>(livery)].secondary);
            // Rules out a row whose two colours are equal, with which the checks above could not
            // tell the renderers apart.
            EXPECT_NE(BlockColor(v.primaryRenderer.get()), BlockColor(v.secondaryRenderer.get()));
            // With world forward standing in for the view, depth is measured along z, so the ends
            // differ there by exactly the 50 m between D - 25 and D + 25.
            if (c.rotation == Quaternion::Euler(-90, 0, 0)) {
                EXPECT_NEAR(std::fabs(v.endPos.z - v.startPos.z), 50.0f, 1e-3f);
            }
        }
    }
}

// A helicopter flying straight across the view: from x -400 to +400 at z 200 (no spawn draw involved).
struct Flight : SkyTraffic {
    // Spawns normally and then replaces the drawn route. The delay is set before the first frame
    // so that no timed spawn can interfere. The length has to be recomputed with the end points,
    // because progress is distance travelled over total distance, and the transform is moved by
    // hand because the vehicle still stands at the drawn start.
    void Fly(VT kind, Vector3 start, Vector3 end) {
        MakeCamera();
        MakeDirector();
        director->firstSpawnDelay = 1e9f;
        Frames(1);
        director->SpawnVehicleType(kind);
        auto* v = director->activeVehicle();
        v->startPos = start;
        v->endPos = end;
        v->totalDistance = Vector3::Distance(start, end);
        v->traveledDistance = 0.0f;
        v->transform->SetPosition(start);
        vehicle = v;
    }
    float Progress() const { return vehicle->traveledDistance / vehicle->totalDistance; }
    SkyTrafficDirector::PooledVehicle* vehicle = nullptr;
};

TEST_F(Flight, NeverSeenIsWithdrawnAfterFourAndAHalfSeconds) {
    // At 10 m/s the balloon covers about 45 m before the limit, reaching z 145 or so. It is then
    // still some 70 degrees off the view axis, so it cannot come into view first.
    Fly(VT::HotAirBalloon, {-400, 20, 100}, {-400, 20, 700}); // far out on the left all the way
    float t = 0;
    while (director->activeVehicle() && t < 10) {
        engine->Step(0.02f);
        t += 0.02f;
    }
    EXPECT_NEAR(t, 4.52f, 0.03f);
    EXPECT_EQ(director->stats.withdrawnUnseen, 1);
    EXPECT_FALSE(vehicle->root->activeSelf());
    EXPECT_FALSE(vehicle->allRenderers[0]->enabled());
}

TEST_F(Flight, SeenThenOutBeforeHalfWayFliesOnHiddenAndShowsAgain) {
    // In view at the start, out behind the right edge for a while, back in view later.
    Fly(VT::PatrolDrone, {0, 10, 100}, {0, 10, 100});
    auto* v = vehicle;
    // Both end points are the same, so Fly computed a length of 0. A length has to be set before
    // the first step or progress would divide by zero; 1000 also makes progress easy to read.
    v->totalDistance = 1000.0f;
    engine->Step(0.02f);
    EXPECT_TRUE(v->hasEnteredCameraView);
    EXPECT_TRUE(v->isRenderersVisible);
    // Out of view (to the side) at progress 0.5: kept, hidden.
    v->speed = 0.0f;
    v->traveledDistance = 500.0f;
    v->startPos = v->endPos = {400, 10, 100};
    // Eight seconds is well past the 4.5 s limit, which shows that the limit does not apply to a
    // vehicle that has been seen once.
    for (int i = 0; i < 400; ++i) engine->Step(0.02f); // 8 s
    ASSERT_EQ(director->activeVehicle(), v);
    EXPECT_EQ(Progress(), 0.5f);
    EXPECT_FALSE(v->isRenderersVisible);
    for (const auto& r : v->allRenderers) EXPECT_FALSE(r->enabled());
    const Quaternion rotorBefore = v->spinningRotor->localRotation();
    engine->Step(0.02f);
    EXPECT_EQ(v->spinningRotor->localRotation(), rotorBefore); // frozen while hidden
    // Back in view: shown again, the propellers turning 1500 degrees a second about their own y.
    v->startPos = v->endPos = {0, 10, 100};
    engine->Step(0.02f);
    EXPECT_TRUE(v->isRenderersVisible);
    // Measured from the frame after it reappears, so exactly one shown step is counted: 1500 *
    // 0.02 = 30 degrees.
    const float before = v->spinningRotor->localEulerAngles().y;
    engine->Step(0.02f);
    float turned = v->spinningRotor->localEulerAngles().y - before;
    // The angle wraps at 360: going from 350 to 20 reads as -330, and adding 360 gives the true
    // 30.
    if (turned < 0) turned += 360.0f;
    EXPECT_NEAR(turned, 30.0f, 0.01f);
    // Past 0.55 and out of view: ended.
    v->traveledDistance = 560.0f;
    v->startPos = v->endPos = {400, 10, 100};
    engine->Step(0.02f);
    EXPECT_EQ(director->activeVehicle(), nullptr);
    EXPECT_EQ(director->stats.despawnedSeen, 1);
}

TEST_F(Flight, AtTheEndOfItsRouteTheVehicleGoesWhereItIs) {
    Fly(VT::CommercialAirliner, {-100, 30, 200}, {100, 30, 200});
    engine->Step(0.02f); // seen
    const Vector3 before = vehicle->transform->position();
    vehicle->traveledDistance = 199.9f;
    // One step adds 0.76 m, so 199.9 becomes 200.66 on a 200 m route. The flight ends before the
    // new position is applied, which is why the transform still holds the previous frame's place.
    engine->Step(0.02f); // 38 m/s x 0.02 s takes it past 200 m
    EXPECT_EQ(director->activeVehicle(), nullptr);
    EXPECT_EQ(vehicle->transform->position(), before); // not moved to the end point
    EXPECT_EQ(director->stats.despawnedSeen, 1);
}

TEST_F(Flight, TheContrailsPulseOnlyWhileShown) {
    Fly(VT::CommercialAirliner, {0, 30, 200}, {0, 30, 900});
    engine->Step(0.02f);
    // Time::time() still holds the time of the step just taken, the same value the pulse used.
    // Width and height swing between 0.94 and 1.06, while the length along z stays at 1.
    const float s = 1.0f + 0.06f * std::sin(4.0f * Time::time());
    EXPECT_NEAR(vehicle->contrail->localScale().x, s, 1e-5f);
    EXPECT_NEAR(vehicle->contrail->localScale().y, s, 1e-5f);
    EXPECT_EQ(vehicle->contrail->localScale().z, 1.0f);
    vehicle->startPos = vehicle->endPos = {0, 30, -200}; // behind the camera
    engine->Step(0.02f);
    // The first step behind the camera hides the vehicle, so the scale is read after it. The
    // flight goes on, being far short of 0.55, and the next 0.1 s would move the pulse by 0.4
    // radians if it still ran.
    const Vector3 hidden = vehicle->contrail->localScale();
    engine->Step(0.1f);
    EXPECT_EQ(vehicle->contrail->localScale(), hidden);
}

// With no camera there is no view to be outside of: the vehicle counts as shown throughout, and
// neither the 4.5 s limit nor the 0.55 rule cuts the flight short.
TEST_F(SkyTraffic, WithoutACameraTheVehicleFliesItsWholeRouteShown) {
    MakeDirector();
    Frames(1);
    director->SpawnVehicleType(VT::CommercialAirliner);
    auto* v = director->activeVehicle();
    EXPECT_NEAR(Vector3::Distance(Vector3(v->startPos.x, 0, v->startPos.z), Vector3::zero()), std::hypot(v->startPos.x, v->startPos.z), 1e-3f);
    int frames = 0;
    while (director->activeVehicle() && frames < 5000) {
        engine->Step(0.05f);
        ++frames;
        // The step may have just ended the flight, so the pointer is fetched again before it is
        // used.
        if (director->activeVehicle()) {
            EXPECT_TRUE(director->activeVehicle()->isRenderersVisible);
        }
    }
    // Each frame covers 0.05 * 38 = 1.9 m and the last one overshoots the end by less than that,
    // so 2 m of tolerance is enough.
    EXPECT_NEAR(frames * 0.05f * 38.0f, v->totalDistance, 2.0f);
}

} // namespace
} // namespace jv::test
