// The engine's everyday work allocates nothing once warm: switching objects with components (and children)
// on and off, and starting and ending routines, however they nest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Engine.h"
#include "support/AllocationCounter.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

class Counting : public Component {
public:
    int enables = 0, disables = 0;
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
};

// Switches a sibling from its own callbacks, so that activation walks nest.
class Chained : public Component {
public:
    GameObject* other = nullptr;
    void OnEnable() override {
        if (other) other->SetActive(true);
    }
    void OnDisable() override {
        if (other) other->SetActive(false);
    }
};

Routine Blink(int& ticks, int frames) {
    for (int i = 0; i < frames; ++i) {
        ++ticks;
        co_await NextFrame{};
    }
}

Routine Nested(int& ticks) {
    co_await Blink(ticks, 2);
    co_await WaitForSeconds(0.01f);
    ++ticks;
}

class Starter : public Component {
public:
    int ticks = 0;
};

using SteadyFrameTest = test::EngineTest;

TEST_F(SteadyFrameTest, SwitchingObjectsAndStartingRoutinesAllocateNothingOnceWarm) {
    // A small tree: a root with two parts, one with a child, and a chained sibling switched with it.
    GameObject* root = GameObject::Create("Car");
    root->AddComponent<Counting>();
    GameObject* sibling = GameObject::Create("Lamp");
    sibling->AddComponent<Counting>();
    root->AddComponent<Chained>()->other = sibling;
    for (const char* name : {"Body", "Wheel"}) {
        GameObject* part = GameObject::Create(name);
        part->transform()->SetParent(root->transform(), false);
        part->AddComponent<Counting>();
        GameObject* bolt = GameObject::Create("Bolt");
        bolt->transform()->SetParent(part->transform(), false);
        bolt->AddComponent<Counting>();
    }
    auto* starter = GameObject::Create("Starter")->AddComponent<Starter>();
    auto round = [&] {
        root->SetActive(false);
        root->SetActive(true);
        starter->StartRoutine(Blink(starter->ticks, 3));
        starter->StartRoutine(Nested(starter->ticks));
        Frames(6);
    };
    for (int i = 0; i < 5; ++i) round();
    EXPECT_TRUE(sibling->activeSelf());
    EXPECT_EQ(root->GetComponent<Counting>()->enables, 6);
    EXPECT_EQ(starter->ticks, 5 * 6);
    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
    const long before = alloc_count::Allocations();
    for (int i = 0; i < 20; ++i) round();
    EXPECT_EQ(alloc_count::Allocations() - before, 0);
    EXPECT_EQ(starter->ticks, 25 * 6);
}

TEST_F(SteadyFrameTest, AWalkThatSwitchesAnotherTreeFinishesBothInOrder) {
    // The chained sibling is switched from the middle of the car's walk; both trees end in their new state.
    std::vector<std::string> order;
    struct Logged : public Component {
        std::vector<std::string>* order = nullptr;
        void OnDisable() override { order->push_back(gameObject()->name()); }
    };
    GameObject* car = GameObject::Create("Car");
    GameObject* lamp = GameObject::Create("Lamp");
    car->AddComponent<Chained>()->other = lamp;
    car->AddComponent<Logged>()->order = &order;
    lamp->AddComponent<Logged>()->order = &order;
    GameObject* wheel = GameObject::Create("Wheel");
    wheel->transform()->SetParent(car->transform(), false);
    wheel->AddComponent<Logged>()->order = &order;
    GameObject* bulb = GameObject::Create("Bulb");
    bulb->transform()->SetParent(lamp->transform(), false);
    bulb->AddComponent<Logged>()->order = &order;
    car->SetActive(false);
    EXPECT_EQ(order, (std::vector<std::string>{"Lamp", "Bulb", "Car", "Wheel"}));
    EXPECT_FALSE(lamp->activeSelf());
    EXPECT_FALSE(wheel->activeInHierarchy());
}

} // namespace
} // namespace jv
