/*
 * Starts the small city in a real engine and checks the built scene against the plan it came from.
 * CitySceneTest loads the scene and keeps its CityMap; the tests then look at rig objects, walk
 * graph, stop boxes and running loop through names, physics rays and stepped frames. TrafficTest
 * builds on that fixture and quiets the car pool, so a test can drive one car by itself or call
 * the manager's Pass by hand. Simulated time moves just when a test steps frames, so counts of
 * frames stand for seconds (72 to a second by default).
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/audio/AudioListener.h"
#include "platform/math/Mathf.h"
#include "platform/path/SplinePath.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"
#include "support/EngineFixture.h"
#include "world/city/CityScene.h"
#include "world/city/PedestrianNode.h"
#include "world/city/TrafficCar.h"
#include "world/city/TrafficLight.h"

namespace jv {
namespace {

class CitySceneTest : public test::EngineTest {
protected:
    // The order matters: the base class makes the engine, the parameters must be set before the
    // scene starts, and one frame runs before the map is fetched.
    void SetUp() override {
        EngineTest::SetUp();
        CityScene::SetParams(city::CityParams::Small(3));
        engine->Start("City");
        Frames(1);
        map = CityMap::Current();
        ASSERT_NE(map, nullptr);
    }
    // The scene's own layout, not a copy; it needs the map that SetUp found.
    const city::CityLayout& plan() const { return *map->layout; }
    CityMap* map = nullptr;
};

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Objects are looked up by name, tag and layer here, so renaming one in the scene breaks this test
// even if nothing else about the object changes.
TEST_F(CitySceneTest, RigObjectsAreFoundByTheNamesTheGameUses) {
    GameObject* rig = GameObject::FindWithTag("Player");
    ASSERT_NE(rig, nullptr);
    EXPECT_NE(rig->name().find("Player"), std::string::npos);
    ASSERT_NE(rig->GetComponent<CharacterController>(), nullptr);
    EXPECT_EQ(rig->layer(), LayerMask::NameToLayer("Player"));
    for (const char* l : {"Default", "Buildings", "People", "Player"}) EXPECT_GE(LayerMask::NameToLayer(l), 0) << l;
    EXPECT_NE(LayerMask::NameToLayer("Player"), LayerMask::NameToLayer("Default"));
    // Cars (on "Default") must not shove citizens about.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(LayerMask::NameToLayer("Default"), LayerMask::NameToLayer("People")));

    for (const char* n : {"TrackingSpace", "CenterEyeAnchor", "LeftControllerAnchor", "RightControllerAnchor",
                          "RightHandAnchor", "PedestrianNodes", "CarContainer"})
        EXPECT_NE(GameObject::Find(n), nullptr) << n;
    GameObject* eye = GameObject::Find("CenterEyeAnchor");
    EXPECT_EQ(eye->transform()->parent()->gameObject()->name(), "TrackingSpace");
    ASSERT_NE(Camera::main(), nullptr);
    EXPECT_EQ(Camera::main()->gameObject(), eye);
    EXPECT_TRUE(eye->CompareTag("MainCamera"));
    EXPECT_NE(eye->GetComponent<AudioListener>(), nullptr);
    // No head pose has been set yet, so this is the eye height at rest: 1.65 m above the rig.
    EXPECT_NEAR(eye->transform()->position().y - rig->transform()->position().y, 1.65f, 0.01f);
    EXPECT_NE(GameObject::Find("LeftControllerAnchor")->transform()->Find("[BuildingBlock] Controller Tracking Left"), nullptr);
    EXPECT_NE(GameObject::Find("RightControllerAnchor")->transform()->Find("[BuildingBlock] Controller Tracking Right"), nullptr);

    // Tracked hands by the lower-case names of their objects; building-block hands preferred.
    std::vector<XRHand*> hands;
    FindObjectsOfType(hands, true);
    int left = 0, right = 0;
    for (XRHand* h : hands) {
        std::string n = Lower(h->gameObject()->name());
        EXPECT_NE(n.find("buildingblock"), std::string::npos);
        if (n.find("left") != std::string::npos) {
            ++left;
            EXPECT_EQ(h->handType, Handedness::Left);
        }
        if (n.find("right") != std::string::npos) {
            ++right;
            EXPECT_EQ(h->handType, Handedness::Right);
        }
    }
    // Exactly one hand a side. A second left hand would make a search by name ambiguous, and a
    // hand with neither word in its name would be missed by both counts.
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 1);
    // The hand-material set-up finds the two hands by their exact names.
    for (auto [n, side] : {std::pair{"[BuildingBlock] Hand Tracking left", Handedness::Left},
                           std::pair{"[BuildingBlock] Hand Tracking right", Handedness::Right}}) {
        GameObject* h = GameObject::Find(n);
        ASSERT_NE(h, nullptr) << n;
        ASSERT_NE(h->GetComponent<XRHand>(), nullptr) << n;
        EXPECT_EQ(h->GetComponent<XRHand>()->handType, side) << n;
    }
    // The band object: a name containing "smartband" once lower-cased and rid of "_". Built on the left
    // wrist; the watch's mount moves it under the tracking space when it starts.
    Transform* band = GameObject::Find("TrackingSpace")->transform()->FindDeep("Smartband");
    ASSERT_NE(band, nullptr);
    EXPECT_TRUE(band->IsChildOf(GameObject::Find("TrackingSpace")->transform()));

    // The headset drives head and controllers.
    Headset().SetHeadPose({0.1f, 1.7f, 0.05f}, Quaternion::Euler(0, 30, 0));
    Headset().SetControllerPose(Handedness::Left, {-0.3f, 1.1f, 0.3f}, Quaternion::identity());
    // The new poses reach the anchors when a frame is stepped. They are checked as local values,
    // in the tracking space, so it makes no difference where the rig stands in the city.
    Frames(1);
    EXPECT_NEAR(eye->transform()->localPosition().y, 1.7f, 1e-4f);
    EXPECT_NEAR(eye->transform()->localEulerAngles().y, 30.0f, 0.01f);
    EXPECT_NEAR(GameObject::Find("LeftControllerAnchor")->transform()->localPosition().x, -0.3f, 1e-4f);
}

// The crowd's own tests with real physics: ground under every node, links free of walls.
TEST_F(CitySceneTest, WalkGraphStandsOnGroundAndLinksAreFreeOfWalls) {
    std::vector<PedestrianNode*> nodes;
    FindObjectsOfType(nodes);
    ASSERT_EQ(nodes.size(), plan().nodes.size());
    EXPECT_EQ(GameObject::Find("PedestrianNodes")->transform()->position(), Vector3::zero());
    // Every layer but "Buildings": the ground ray must find the pavement, not a wall or ledge
    // beside it.
    const int notBuildings = ~(1 << LayerMask::NameToLayer("Buildings"));
    const int walls = LayerMask::GetMask("Buildings", "Default");
    // Casts two level rays from a towards b, at 0.85 m and 0.32 m, and 0.4 m past b so that a wall
    // just behind the target counts. The height difference is dropped from the direction. The two
    // points must differ in plan, or the division by len would have no meaning.
    auto blocked = [&](Vector3 a, Vector3 b) {
        Vector3 d = b - a;
        d.y = 0.0f;
        float len = d.magnitude();
        for (float h : {0.85f, 0.32f}) {
            RaycastHit hit;
            if (!Physics::Raycast(a + Vector3{0, h, 0}, d / len, hit, len + 0.4f, walls, QueryTriggerInteraction::Ignore)) continue;
            const std::string& n = hit.collider->gameObject()->name();
            // Ground pieces, the runner and the band are no walls. Of the other hits just the
            // steep ones block: a normal with y below 0.75 means a slope of more than about 41
            // degrees, while a gentler one can be walked up.
            bool skip = n.find("Road") != std::string::npos || n.find("Sidewalk") != std::string::npos ||
                        n.find("Player") != std::string::npos || n.find("Smartband") != std::string::npos;
            if (!skip && hit.normal.y < 0.75f) return true;
        }
        return false;
    };
    for (PedestrianNode* n : nodes) {
        Vector3 p = n->Position();
        RaycastHit hit;
        // The ray starts 0.8 m above the node and is 3.5 m long, so it looks down to 2.7 m below
        // it. An ASSERT, because the checks after it read the hit.
        ASSERT_TRUE(Physics::Raycast(p + Vector3{0, 0.8f, 0}, Vector3::down(), hit, 3.5f, notBuildings,
                                     QueryTriggerInteraction::Ignore)) << n->gameObject()->name();
        EXPECT_NEAR(hit.point.y, p.y, 0.05f);
        EXPECT_NE(hit.collider->gameObject()->name().find("Sidewalk"), std::string::npos);
        // With two links a walker can go on without turning back the way it came.
        EXPECT_GE(n->connectedNodes.size(), 2u);
        for (auto& l : n->connectedNodes) EXPECT_FALSE(blocked(p, l->Position())) << n->gameObject()->name();
        for (auto& l : n->crossingNodes) EXPECT_FALSE(blocked(p, l->Position())) << n->gameObject()->name();
    }
}

// The stop box is on while people must wait and off while they may walk, so its state is the
// reverse of WalkAt. This test follows one light in coarse steps; the next one follows them all,
// frame by frame.
TEST_F(CitySceneTest, StopBoxesFollowTheScramblePhase) {
    std::vector<TrafficLight*> lights;
    FindObjectsOfType(lights, true);
    ASSERT_EQ(lights.size(), plan().lights.size());
    TrafficLight* l = lights.front();
    ASSERT_TRUE(l->pedestrianStopObject);
    Collider* box = l->pedestrianStopObject->GetComponent<Collider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger());
    EXPECT_EQ(l->pedestrianStopObject->name(), "P-Collider");
    int walks = 0;
    for (int k = 0; k < 240; ++k) {
        // 240 frames at 2 a second make 120 seconds.
        Frames(1, 2.0f); // half-second frames over two minutes: every phase comes by
        bool walk = plan().WalkAt(l->intersection, Time::timeAsDouble());
        walks += walk;
        EXPECT_EQ(l->pedestrianStopObject->activeSelf(), !walk) << Time::time();
    }
    // Without a single walk phase the loop would have compared nothing but closed boxes and proved
    // little.
    EXPECT_GT(walks, 0);
}

TEST_F(CitySceneTest, EveryStopBoxSwitchesOnTheFrameItsPhaseChanges) {
    // At the headset's 72 Hz over a whole cycle and a bit: each box matches the plan on every frame, and
    // switches exactly as often as its phase changes (four times a cycle).
    std::vector<TrafficLight*> lights;
    FindObjectsOfType(lights, true);
    ASSERT_FALSE(lights.empty());
    // Holds each box's state on the frame before. It is filled before the first step, so a switch
    // on the very first frame is counted too.
    std::vector<char> was;
    std::vector<int> switches(lights.size(), 0);
    for (TrafficLight* l : lights) was.push_back(l->pedestrianStopObject->activeSelf());
    // The five seconds on top of the cycle let a phase that was under way at the start run out.
    const int frames = static_cast<int>((plan().CycleSeconds() + 5.0f) * 72.0f);
    int mismatches = 0;
    for (int k = 0; k < frames; ++k) {
        Frames(1);
        const double t = Time::timeAsDouble();
        for (size_t i = 0; i < lights.size(); ++i) {
            const bool on = lights[i]->pedestrianStopObject->activeSelf();
            if (on != !plan().WalkAt(lights[i]->intersection, t)) ++mismatches;
            if (on != static_cast<bool>(was[i])) ++switches[i];
            was[i] = on;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Two walk phases a cycle, each with one opening and one closing, make four switches. The
    // extra seconds can add another, hence "at least".
    for (size_t i = 0; i < lights.size(); ++i) EXPECT_GE(switches[i], 4) << i;
}

TEST_F(CitySceneTest, RunLoopIsClosedAndOnTheSidewalks) {
    GameObject* go = GameObject::Find("RunPath");
    ASSERT_NE(go, nullptr);
    SplinePath* path = go->GetComponent<SplinePath>();
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->closed());
    EXPECT_GT(path->length(), 500.0f);
    // Tests a point every 2 m along the path. Roads are allowed as well as sidewalks, because the
    // loop has to cross streets.
    for (float s = 0.0f; s < path->length(); s += 2.0f) {
        Vector3 p = path->EvaluatePosition(s);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(p + Vector3{0, 0.8f, 0}, Vector3::down(), hit, 3.5f)) << s;
        const std::string& n = hit.collider->gameObject()->name();
        EXPECT_TRUE(n.find("Sidewalk") != std::string::npos || n.find("Road") != std::string::npos) << n << " at " << s;
    }
}

// The city with its traffic silenced: no car is on the road until a test calls Drive or sets a
// target for the pool. The pool's first car serves as the test car.
class TrafficTest : public CitySceneTest {
protected:
    void SetUp() override {
        CitySceneTest::SetUp();
        manager = GameObject::Find("CarContainer")->GetComponent<TrafficManager>();
        // The target goes to zero and the manager is disabled, so it neither adds cars nor runs
        // its passes by itself. The cars already out are then switched off, which leaves empty
        // lanes.
        manager->activeTarget = 0;
        manager->SetEnabled(false); // a test's own car is not taken back when it drives far off
        for (auto& c : manager->cars()) c->gameObject()->SetActive(false);
        car = manager->cars().front().get();
    }
    // Puts the car on a lane, moving, and lets it go.
    void Drive(int lane, float s) {
        // Placed first and switched on after, so the car does not show up for a moment at its old
        // spot.
        car->PlaceOnLane(lane, s, true);
        car->gameObject()->SetActive(true);
    }
    TrafficManager* manager = nullptr;
    TrafficCar* car = nullptr;
};

TEST_F(TrafficTest, CarsArePooledChildrenWithDynamicBodies) {
    Transform* container = GameObject::Find("CarContainer")->transform();
    EXPECT_EQ(container->position(), Vector3::zero());
    EXPECT_EQ(container->childCount(), manager->poolSize);
    for (Transform* t : container->children()) {
        GameObject* go = t->gameObject();
        ASSERT_NE(go->GetComponent<TrafficCar>(), nullptr);
        Rigidbody* rb = go->GetComponent<Rigidbody>();
        ASSERT_NE(rb, nullptr);
        EXPECT_FALSE(rb->isKinematic());
        Collider* c = go->GetComponent<Collider>();
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->isTrigger());
        EXPECT_EQ(go->layer(), LayerMask::NameToLayer("Default"));
        EXPECT_EQ(go->GetComponent<TrafficCar>()->wheels.size(), 4u);
    }
    // The body's velocity is the real motion.
    Drive(0, 20.0f);
    // Ten frames let the body take up its motion before it is measured.
    Frames(10);
    Vector3 before = car->transform()->position();
    Vector3 v = car->GetComponent<Rigidbody>()->velocity();
    EXPECT_GT(v.sqrMagnitude(), 0.5f);
    Frames(36);
    Vector3 moved = car->transform()->position() - before;
    // 36 frames are half a second, so the distance along the velocity should be half the speed: at
    // 8 m/s, 4 m. The 0.6 m of slack covers a car that is still gaining speed.
    EXPECT_NEAR(Vector3::Dot(moved, v.normalized()), v.magnitude() * 0.5f, 0.6f);
}

// The junction is picked by asking the plan about the future, so the car is sure to arrive at red.
// The test then has two halves: twelve seconds in which it must stop short of the line, and the
// drive through once green comes.
TEST_F(TrafficTest, CarStopsBeforeTheLineAtRedThenGoesOnGreen) {
    const city::CityLayout& c = plan();
    const city::CityParams& p = c.params;
    // A lane and a junction on it that stays red long enough for the approach.
    int lane = -1, junction = -1;
    float lineAt = 0.0f;
    for (size_t li = 0; li < c.lanes.size() && lane < 0; ++li) {
        const city::Lane& l = c.lanes[li];
        int lines = l.axis == city::Axis::NorthSouth ? p.blocksZ : p.blocksX;
        for (int k = 1; k < lines && lane < 0; ++k) {
            // The centre of cross street k: the city's origin plus k times the pitch, on the axis
            // that the lane runs along.
            float centre = (l.axis == city::Axis::NorthSouth ? p.originZ : p.originX) + p.pitch() * static_cast<float>(k);
            // The index takes the x line first and the z line second, so the lane's own road and k
            // change places with the axis.
            int ii = l.axis == city::Axis::NorthSouth ? c.IntersectionIndex(l.road, k) : c.IntersectionIndex(k, l.road);
            bool red = true;
            for (double t = 0.0; t < 25.0; t += 0.5)
                red = red && c.CarSignalAt(ii, l.axis, Time::timeAsDouble() + t) == city::CarSignal::Red;
            // Turns a world coordinate into a distance along the lane. For a lane that starts at
            // 200 and runs backwards (dir -1), a street centre at 80 gives (80 - 200) * -1 = 120,
            // and the stop line lies the stop distance before that.
            float sLine = (centre - l.start) * l.dir - p.stopLineDistance;
            // More than 50 m are needed because the car starts 45 m before the line and must still
            // be on the lane, clear of its beginning.
            if (red && sLine > 50.0f) lane = static_cast<int>(li), junction = ii, lineAt = sLine;
        }
    }
    ASSERT_GE(lane, 0);
    Drive(lane, lineAt - 45.0f);
    // Twelve seconds, well inside the 25 seconds of red that the search made sure of.
    Frames(72 * 12);
    // The lane distance is taken at the car's middle, so half its length is added to get the
    // bumper.
    float front = car->LaneDistance() + TrafficCar::kLength * 0.5f;
    EXPECT_LT(car->speed(), 0.01f);
    EXPECT_LE(front, lineAt + 0.01f);
    // Within 2 m of the line: a car that stops far too early fails as well.
    EXPECT_GT(front, lineAt - 2.0f);
    EXPECT_GE(p.stopLineDistance - p.roadWidth * 0.5f, 4.5f); // the line is 4.5 m or more before the junction
    EXPECT_TRUE(car->brakeLight->activeSelf());
    // Green comes: the car drives through.
    for (int k = 0; k < 72 * 130 && c.CarSignalAt(junction, c.lanes[static_cast<size_t>(lane)].axis, Time::timeAsDouble()) !=
                                        city::CarSignal::Green; ++k)
        Frames(1);
    // The wait above ends at green or after 130 seconds. If green never came, the car is still
    // behind the line and the last check fails.
    Frames(72 * 4);
    EXPECT_GT(car->LaneDistance(), lineAt + 10.0f);
}

// The car can be told to stand in two ways, by braking a wheel or by setting its status. Either
// way it must stay while a citizen is in front and let itself go afterwards, without the test
// taking the hold back.
TEST_F(TrafficTest, CarStandsWhileToldToAndDrivesOnOnceTheWayIsClear) {
    struct Case {
        const char* what;
        void (*hold)(TrafficCar&);
    } cases[] = {
        {"brake torque", [](TrafficCar& c) { c.wheels[0]->brakeTorque = 25000.0f; }},
        {"waiting for a vehicle", [](TrafficCar& c) { c.status = TrafficCarStatus::WaitingForVehicle; }},
    };
    const city::CityLayout& c = plan();
    for (auto& k : cases) {
        // Mid-block on a lane where the next light is far: only the hold can stop the car.
        Drive(0, 20.0f);
        // A quarter of a second. The car was placed already moving, so it should be well above 5
        // m/s; otherwise the stop below would prove nothing.
        Frames(18);
        ASSERT_GT(car->speed(), 5.0f) << k.what;
        k.hold(*car);
        // Something stands in the lane ahead: the car keeps waiting.
        GameObject* person = GameObject::Create("Citizen");
        person->SetLayer(LayerMask::NameToLayer("People"));
        auto* cap = person->AddComponent<CapsuleCollider>();
        cap->SetCenter({0, 0.9f, 0});
        cap->SetHeight(1.8f);
        cap->SetRadius(0.35f);
        // A second and a half, in which the citizen is not yet in front of the car: the hold alone
        // has to bring it to rest.
        Frames(72 * 3 / 2);
        EXPECT_LT(car->speed(), 0.01f) << k.what;
        // The point is in the car's own space, 4.5 m ahead of its middle and 0.7 m down, so the
        // citizen lands in the lane whichever way the street runs.
        person->transform()->SetPosition(car->transform()->TransformPoint({0, -0.7f, 4.5f}));
        Frames(72 * 3);
        EXPECT_LT(car->speed(), 0.01f) << k.what;
        EXPECT_TRUE(car->held()) << k.what;
        // It walks away: the car lets itself go.
        person->transform()->SetPosition(car->transform()->TransformPoint({8, 0, -10}));
        Frames(72 * 3);
        EXPECT_FALSE(car->held()) << k.what;
        EXPECT_GT(car->speed(), 1.0f) << k.what;
        // Clears the citizen and the car away, so the next case starts from an empty lane; Drive
        // then sets the same car down afresh.
        Object::Destroy(person);
        car->gameObject()->SetActive(false);
        (void)c;
    }
}

// Seen from the eye: inside the 80 degree cone and at least one sight line (body, roof) clear of buildings.
bool Seen(Vector3 eye, Vector3 fwd, Vector3 car) {
    Vector3 d = car - eye;
    // Heights are dropped for the angle alone; the sight lines below use the full positions.
    d.y = 0;
    fwd.y = 0;
    // A larger angle has a smaller cosine, so anything at or below cos 80 (about 0.17) is outside
    // the cone.
    if (Vector3::Dot(d.normalized(), fwd.normalized()) <= std::cos(80.0f * Mathf::Deg2Rad)) return false;
    const int buildings = 1 << LayerMask::NameToLayer("Buildings");
    // Linecast is true when a building is in the way, so the car is seen as soon as one of the two
    // lines hits nothing. There is no limit on distance: a car far down an open street still
    // counts as seen.
    return !Physics::Linecast(eye, car, buildings) || !Physics::Linecast(eye, car + Vector3(0, 0.7f, 0), buildings);
}

TEST_F(TrafficTest, PoolKeepsCarsAroundTheRunnerOutOfView) {
    manager->activeTarget = 8;
    // The manager is disabled in this fixture, so its pass is run by hand; no frame follows, and
    // the cars are checked just where they were put.
    manager->Pass();
    GameObject* eye = GameObject::Find("CenterEyeAnchor");
    Vector3 pos = eye->transform()->position(), fwd = eye->transform()->forward();
    int active = 0;
    for (auto& car : manager->cars()) {
        if (!car->gameObject()->activeSelf()) continue;
        ++active;
        Vector3 d = car->transform()->position() - pos;
        d.y = 0;
        EXPECT_GE(d.magnitude(), manager->spawnMin - 0.01f);
        EXPECT_LE(d.magnitude(), manager->spawnMax + 0.01f);
        EXPECT_FALSE(Seen(pos, fwd, car->transform()->position()));
    }
    // Rules out an empty road, on which the checks in the loop would all be skipped.
    EXPECT_GT(active, 0);
    EXPECT_LE(active, 8);
}

// A car beyond the take-back distance stays while the runner can see it down the street, and goes once
// it is out of sight.
TEST_F(TrafficTest, AFarCarInSightIsKeptUntilItIsOutOfSight) {
    Transform* eye = GameObject::Find("CenterEyeAnchor")->transform();
    const Vector3 pos = eye->position(), fwd = eye->forward();
    int lane = -1;
    float at = 0.0f;
    // Searches all lanes in steps of 2 m, up to 10 m before each end, for the first spot that is
    // beyond the take-back distance by at least 5 m and in view.
    for (size_t li = 0; li < plan().lanes.size() && lane < 0; ++li) {
        const city::Lane& l = plan().lanes[li];
        for (float s = 0.0f; s < std::fabs(l.end - l.start) - 10.0f && lane < 0; s += 2.0f) {
            Vector3 p = l.PointAt(s, pos.y);
            Vector3 d = p - pos;
            d.y = 0;
            // The distance is measured at eye level, while sight is tested at 0.8 m, about the
            // height of a car's body.
            if (d.magnitude() > manager->despawnDistance + 5.0f && Seen(pos, fwd, l.PointAt(s, 0.8f)))
                lane = static_cast<int>(li), at = s;
        }
    }
    ASSERT_GE(lane, 0) << "no far spot in sight";
    Drive(lane, at);
    manager->Pass();
    // Too far away, but in view, so this pass has to leave it alone.
    EXPECT_TRUE(car->gameObject()->activeSelf());
    // After a half turn a spot within 80 degrees of straight ahead is at least 100 degrees off,
    // outside the cone without any building in between.
    GameObject::FindWithTag("Player")->transform()->Rotate(Vector3(0, 180.0f, 0), Space::World);
    Frames(1);
    manager->Pass();
    EXPECT_FALSE(car->gameObject()->activeSelf());
}

// The runner turns round every few seconds for a minute: cars keep coming near, and none is ever put on
// the road or taken off it where the runner could see it.
TEST_F(TrafficTest, NoCarAppearsOrVanishesInView) {
    manager->activeTarget = 18;
    // Unlike in the other tests the manager runs by itself here, so its passes come as part of the
    // frames.
    manager->SetEnabled(true);
    GameObject* rig = GameObject::FindWithTag("Player");
    Transform* eye = GameObject::Find("CenterEyeAnchor")->transform();
    // All zero, which matches the fixture: every car was switched off in SetUp.
    std::vector<char> was(manager->cars().size(), 0);
    int appeared = 0, seenAppearing = 0, hiddenAhead = 0, taken = 0, seenTaken = 0;
    long nearSum = 0, samples = 0;
    for (int frame = 0; frame < 72 * 60; ++frame) {
        // A turn of 100 degrees every four seconds, the first on frame 0, makes fifteen turns in
        // the minute. Each brings streets into view that were out of it a moment before.
        if (frame % (72 * 4) == 0) rig->transform()->Rotate(Vector3(0, 100.0f, 0), Space::World);
        Frames(1);
        const Vector3 pos = eye->position(), fwd = eye->forward();
        for (size_t k = 0; k < manager->cars().size(); ++k) {
            TrafficCar* c = manager->cars()[k].get();
            const bool on = c->gameObject()->activeSelf();
            const Vector3 at = c->transform()->position();
            Vector3 d = at - pos;
            d.y = 0;
            // Cars that leave at the city's edge go by themselves; the pool's own take-backs are far off.
            if (on && !was[k]) {
                appeared++;
                seenAppearing += Seen(pos, fwd, at) ? 1 : 0;
                Vector3 f = fwd;
                f.y = 0;
                // Tests the cone without the buildings. As none of the new cars may be seen, those
                // counted here stood ahead of the runner with a building between.
                hiddenAhead += Vector3::Dot(d.normalized(), f.normalized()) > std::cos(80.0f * Mathf::Deg2Rad) ? 1 : 0;
            }
            // A car that was switched off keeps its last position, so distance and sight can still
            // be worked out for it. Those nearer than the take-back distance are not counted as
            // the pool's doing.
            if (!on && was[k] && d.magnitude() > manager->despawnDistance) taken++, seenTaken += Seen(pos, fwd, at) ? 1 : 0;
            // Adds up the cars within 70 m over all frames; divided by the frames it gives the
            // average number near the runner.
            if (on && d.magnitude() < 70.0f) ++nearSum;
            was[k] = on ? 1 : 0;
        }
        ++samples;
    }
    // The zero checks below mean something just because cars did appear, and more than ten of
    // them.
    EXPECT_GT(appeared, 10);
    EXPECT_EQ(seenAppearing, 0);
    EXPECT_GT(hiddenAhead, 0); // ahead of the runner, behind a building
    EXPECT_EQ(seenTaken, 0);
    (void)taken;
    // Four near cars on average: over 4320 frames the sum must reach 17280. A pool that hid its
    // cars by keeping them all far away would fail here.
    EXPECT_GE(static_cast<double>(nearSum) / static_cast<double>(samples), 4.0);
}

} // namespace
} // namespace jv
