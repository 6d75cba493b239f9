/*
 * Checks which trigger and contact callbacks reach components, and when. A listener turns its
 * callbacks into strings in a shared list, and the tests move a character or a rigidbody, step the
 * engine and compare the list. The list outlives a single test, so a test clears it before it
 * acts.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "StreetFixture.h"

namespace jv::test {
namespace {

std::vector<std::string> g_events;

class Listener : public Component {
public:
    void OnTriggerEnter(Collider* other) override { Log("enter", other->gameObject()->name()); }
    void OnTriggerExit(Collider* other) override { Log("exit", other->gameObject()->name()); }
    void OnCollisionEnter(const Collision& c) override { Log("hit", c.gameObject->name()); }
    void OnCollisionExit(const Collision& c) override { Log("leave", c.gameObject->name()); }

private:
    // An entry reads receiver, verb, other, as in "Ball hit Bldg_A", so one list shows which side
    // was told and in what order.
    void Log(const char* what, const std::string& other) {
        g_events.push_back(gameObject()->name() + " " + what + " " + other);
    }
};

using EventsTest = StreetTest;

TEST_F(EventsTest, ATriggerReportsEnterAndExitOnceToBothSidesTheFrameAfter) {
    g_events.clear();
    pickup->gameObject()->AddComponent<Listener>();
    CharacterController* cc = Runner({0, 0, 2.5f});
    cc->gameObject()->AddComponent<Listener>();
    engine->Step(1.0f / 72.0f);
    cc->Move({0, 0, 2.5f}); // into the pickup standing at z = 4.5..5.5
    // The move alone delivers nothing; the callbacks come with the frames stepped after it.
    EXPECT_TRUE(g_events.empty());
    Frames(10);
    // Comparing the whole list after ten frames also proves that a lasting overlap does not repeat
    // the enter.
    EXPECT_EQ(g_events, (std::vector<std::string>{"Pickup enter Player", "Player enter Pickup"}));
    cc->Move({0, 0, 3}); // through and out
    Frames(10);
    EXPECT_EQ(g_events, (std::vector<std::string>{"Pickup enter Player", "Player enter Pickup", "Pickup exit Player",
                                                  "Player exit Pickup"}));
}

TEST_F(EventsTest, MovingBodiesReportContactsAndIgnoredPairsStayQuiet) {
    g_events.clear();
    auto* ball = GameObject::Create("Ball")->AddComponent<SphereCollider>();
    ball->transform()->SetPosition({0, 1, -3});
    ball->gameObject()->AddComponent<Listener>();
    auto* body = ball->gameObject()->AddComponent<Rigidbody>();
    body->SetVelocity({2, 0, 0}); // reaches building A's face at x = 1 after 0.25 s
    // The post is out of the ball's reach, so its listener must add no entry.
    post->gameObject()->AddComponent<Listener>();
    Seconds(0.5f);
    EXPECT_EQ(g_events, (std::vector<std::string>{"Ball hit Bldg_A"}));
    // Half a second at 2 m/s takes the ball 1 m back, clear of the wall.
    body->SetVelocity({-2, 0, 0});
    Seconds(0.5f);
    EXPECT_EQ(g_events.back(), "Ball leave Bldg_A");

    g_events.clear();
    body->SetVelocity(Vector3::zero());
    ball->transform()->SetPosition({0, 1, 5}); // inside the pickup, but told to ignore it
    Physics::IgnoreCollision(ball, pickup);
    Seconds(0.2f);
    EXPECT_TRUE(g_events.empty());
    // Lifting the ignore reports the overlap although the ball has not moved.
    Physics::IgnoreCollision(ball, pickup, false);
    Seconds(0.2f);
    EXPECT_EQ(g_events, (std::vector<std::string>{"Ball enter Pickup"}));
}

} // namespace
} // namespace jv::test
