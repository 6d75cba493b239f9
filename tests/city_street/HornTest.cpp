// Car horns: the wait between horns, the rate from the cars in range, which car honks, the horn that follows
// its car and the second tap.
#include <gtest/gtest.h>

#include <cmath>

#include "city/CarHornSystem.h"
#include "core_audio/AudioTestKit.h"
#include "platform/render/Camera.h"
#include "platform/scene/Random.h"
#include "support/EngineFixture.h"

namespace jv::test {
namespace {

class HornTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Random::InitState(77);
        voices = RecordVoices();
        GameObject* head = GameObject::Create("Head");
        head->SetTag("MainCamera");
        head->AddComponent<Camera>();
        listener = head->transform();
        container = GameObject::Create("CarContainer")->transform();
        GameObject* go = GameObject::Create("CarHorns");
        go->SetActive(false);
        horns = go->AddComponent<CarHornSystem>();
        std::vector<float> tone(4410, 0.2f);
        horns->hornClips = {AudioClip::Create("horn_a", tone), AudioClip::Create("horn_b", tone)};
        go->SetActive(true);
    }
    GameObject* Car(Vector3 at, bool active = true) {
        GameObject* c = GameObject::Create("Car");
        c->transform()->SetParent(container, false);
        c->transform()->SetPosition(at);
        c->SetActive(active);
        return c;
    }
    std::unique_ptr<std::vector<StartedVoice>> voices;
    Transform* listener = nullptr;
    Transform* container = nullptr;
    CarHornSystem* horns = nullptr;
};

TEST_F(HornTest, TheWaitIsExponentialCutOffAndFloored) {
    struct Case {
        float rate, u, seconds;
    } cases[] = {
        {1.0f, 0.5f, 20.76f},    // 30 s x ln 2 (nearly)
        {1.0f, 1.0f, 207.23f},   // the cut-off at 6.91 means
        {1.0f, 0.0f, 6.0f},      // never below the floor
        {1.0f, 0.1f, 6.0f},      // 3.2 s drawn, 6 s waited
        {2.0f, 0.5f, 10.38f},    // twelve cars: half the mean
        {0.25f, 0.5f, 83.05f},   // one car
        {0.0f, 0.5f, 415.3f},    // no car: rate 0.05, mean 600 s
    };
    for (const Case& c : cases) {
        horns->rateMult = c.rate;
        EXPECT_NEAR(horns->IntervalFor(c.u), c.seconds, 0.02f) << c.rate << " " << c.u;
    }
    // With no car the drawn waits average about 600 s.
    horns->rateMult = 0.0f;
    double sum = 0.0;
    for (int i = 0; i < 20000; ++i) sum += horns->NextInterval();
    EXPECT_NEAR(sum / 20000.0, 600.0, 20.0);
}

TEST_F(HornTest, TheRateFollowsTheCarsInRange) {
    struct Case {
        int near;
        float rate;
    } cases[] = {{12, 2.0f}, {13, 2.0f}, {6, 1.0f}, {3, 0.5f}, {1, 0.25f}, {0, 0.0f}};
    for (const Case& c : cases) {
        for (Transform* t : std::vector<Transform*>(container->children())) Object::DestroyImmediate(t->gameObject());
        for (int i = 0; i < c.near; ++i) Car({0, 0, 20.0f + static_cast<float>(i)});
        Car({0, 0, 70.5f});            // out of range
        Car({0, 0, 30.0f}, false);     // parked
        horns->densityTimer = 0.0f;
        Frames(1);
        EXPECT_EQ(horns->CountCarsInRange(), c.near);
        EXPECT_FLOAT_EQ(horns->rateMult, c.rate) << c.near;
        EXPECT_NEAR(horns->densityTimer, 2.0f, 1e-4f);
    }
}

TEST_F(HornTest, OnlyACarBetween10And70MetresNotAlreadyHonkingMayHonk) {
    Frames(1);
    Car({0, 0, 9.9f});
    Car({0, 0, 70.1f});
    Car({0, 0, 40.0f}, false);
    // Everyone too near or too far: no horn, and so neither a second tap nor an answer.
    horns->doubleTapChance = 1.0f;
    horns->replyChance = 1.0f;
    horns->timer = 0.0f;
    horns->rateMult = 1.0f;
    horns->densityTimer = 100.0f;
    Frames(1);
    EXPECT_EQ(horns->stats.horns, 0);
    EXPECT_LT(horns->replyAt, 0.0f);
    for (const auto& h : horns->horns) EXPECT_EQ(h.secondTapAt, 0.0f);

    GameObject* a = Car({30, 0, 0});
    // The last count found no car: the timer runs out without a honk, though one has come by since.
    horns->rateMult = 0.0f;
    horns->timer = 0.0f;
    Frames(1);
    EXPECT_EQ(horns->stats.horns, 0);
    EXPECT_GT(horns->timer, 100.0f); // drawn at the rate factor 0.05

    GameObject* b = Car({0, 0, -50});
    ASSERT_TRUE(horns->TryHonk(false));
    ASSERT_TRUE(horns->TryHonk(false));
    EXPECT_TRUE(horns->IsHonking(a));
    EXPECT_TRUE(horns->IsHonking(b));
    EXPECT_NE(horns->horns[0].car.get(), horns->horns[1].car.get());
    // Both eligible cars honk already.
    EXPECT_FALSE(horns->TryHonk(false));
}

TEST_F(HornTest, AHornFollowsItsCarAndTapsTwiceAtNineTenths) {
    Frames(1);
    GameObject* car = Car({20, 0, 20});
    horns->doubleTapChance = 1.0f;
    const float t = Time::time();
    ASSERT_TRUE(horns->TryHonk(true));
    const CarHornSystem::Horn& h = horns->horns[0];
    AudioSource* src = h.src.get();
    EXPECT_EQ(src->gameObject()->name(), "Horn_0");
    EXPECT_EQ(src->transform()->position(), Vector3(20, 0.8f, 20));
    EXPECT_GE(src->volume(), 0.3f * 0.6f);
    EXPECT_LE(src->volume(), 0.3f);
    EXPECT_GE(src->pitch(), 0.94f);
    EXPECT_LE(src->pitch(), 1.06f);
    EXPECT_EQ(src->spatialBlend(), 1.0f);
    EXPECT_EQ(src->rolloffMode(), AudioRolloffMode::Logarithmic);
    EXPECT_EQ(src->minDistance(), 6.0f);
    EXPECT_EQ(src->maxDistance(), 150.0f);
    EXPECT_EQ(src->priority(), 180);
    EXPECT_GE(h.secondTapAt, t + 0.18f);
    EXPECT_LE(h.secondTapAt, t + 0.32f);
    ASSERT_EQ(voices->size(), 1u);

    car->transform()->SetPosition({22, 0, 20});
    Frames(1);
    EXPECT_EQ(src->transform()->position(), Vector3(22, 0.8f, 20));
    car->transform()->SetPosition({20, 0, 20}); // the tap from where the first sounded, for the same distance
    Seconds(0.35f);
    EXPECT_EQ(h.secondTapAt, 0.0f);
    ASSERT_EQ(voices->size(), 2u);
    EXPECT_NEAR((*voices)[1].gain / (*voices)[0].gain, 0.9f, 0.02f);
    // Both sounds over: the horn lets go of the car.
    Seconds(0.5f);
    EXPECT_EQ(h.car.get(), nullptr);
    EXPECT_FALSE(horns->IsHonking(car));
}

TEST_F(HornTest, WithoutClipsTheSystemSwitchesItselfOff) {
    GameObject* go = GameObject::Create("Quiet");
    auto* quiet = go->AddComponent<CarHornSystem>();
    Frames(1);
    EXPECT_FALSE(quiet->enabled());
    EXPECT_EQ(go->transform()->childCount(), 0);
}

TEST_F(HornTest, TheContainerIsLookedForEveryTenSeconds) {
    Object::DestroyImmediate(container->gameObject());
    Frames(1);
    EXPECT_FALSE(horns->EnsureRefs());
    const float next = horns->nextFindTime;
    EXPECT_GT(next, Time::time());
    GameObject* late = GameObject::Create("CarContainer");
    Seconds(2.0f);
    EXPECT_FALSE(horns->EnsureRefs());
    Seconds(next - Time::time() + 0.1f);
    EXPECT_TRUE(horns->EnsureRefs());
    EXPECT_EQ(horns->carContainer.get(), late->transform());
}

} // namespace
} // namespace jv::test
