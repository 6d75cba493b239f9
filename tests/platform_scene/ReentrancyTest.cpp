// Callbacks that change the scene while the engine is in the middle of walking it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Engine.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

// A component whose callbacks run whatever the test hands it, and which counts its enables.
class Hooked : public Component {
public:
    std::function<void(Hooked*)> onEnable, onDisable, onDestroy, onParentChanged;
    int enables = 0;
    int disables = 0;
    void OnEnable() override {
        ++enables;
        if (onEnable) onEnable(this);
    }
    void OnDisable() override {
        ++disables;
        if (onDisable) onDisable(this);
    }
    void OnDestroy() override {
        if (onDestroy) onDestroy(this);
    }
    void OnTransformParentChanged() override {
        if (onParentChanged) onParentChanged(this);
    }
    // Enabled calls delivered and not yet taken back.
    bool enabledNow() const { return enables - disables == 1; }
};

class Plain : public Component {};

Routine CountFrames(int& n) {
    for (;;) {
        co_await NextFrame{};
        ++n;
    }
}

class ReentrancyTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine->SetFixedStepsEnabledForTests(false);
    }
};

TEST_F(ReentrancyTest, ImmediateDestroyOfAnOwnerAfterAQueuedDestroyOfItsPart) {
    // The queued entries of the part must not outlive the part.
    auto* a = GameObject::Create("A");
    Object::Destroy(a->AddComponent<Plain>());
    Object::DestroyImmediate(a);
    auto* parent = GameObject::Create("P");
    auto* child = GameObject::Create("C");
    child->transform()->SetParent(parent->transform());
    Object::Destroy(child);
    Object::DestroyImmediate(parent);
    // Freed before its first Start comes.
    Object::DestroyImmediate(GameObject::Create("B")->AddComponent<Plain>()->gameObject());
    Frames(2);
    EXPECT_TRUE(engine->rootObjects().empty());
}

TEST_F(ReentrancyTest, SwitchingOffInsideOnEnableStopsTheActivation) {
    auto* go = GameObject::Create("A");
    auto* kid = GameObject::Create("Kid");
    kid->transform()->SetParent(go->transform());
    auto* first = go->AddComponent<Hooked>();
    auto* second = go->AddComponent<Hooked>();
    auto* kidHook = kid->AddComponent<Hooked>();
    go->SetActive(false);
    first->onEnable = [](Hooked* h) { h->gameObject()->SetActive(false); };
    go->SetActive(true);
    EXPECT_FALSE(go->activeInHierarchy());
    // Nothing on the switched-off object may be left enabled.
    EXPECT_FALSE(first->enabledNow());
    EXPECT_FALSE(second->enabledNow());
    EXPECT_FALSE(kidHook->enabledNow());
    // And switching back on delivers the enables it owes.
    first->onEnable = nullptr;
    go->SetActive(true);
    EXPECT_TRUE(first->enabledNow());
    EXPECT_TRUE(second->enabledNow());
    EXPECT_TRUE(kidHook->enabledNow());
}

TEST_F(ReentrancyTest, ReparentingOutOfADyingTreeLeavesNoDanglingChild) {
    auto* keep = GameObject::Create("Keep");
    auto* dying = GameObject::Create("Dying");
    auto* kid = GameObject::Create("Kid");
    kid->transform()->SetParent(dying->transform());
    // A pooled item returning itself to its pool when switched off.
    kid->AddComponent<Hooked>()->onDisable = [keep](Hooked* h) { h->transform()->SetParent(keep->transform()); };
    Object::Destroy(dying);
    Frames(1);
    EXPECT_EQ(keep->transform()->childCount(), 0);
    Frames(1);
}

TEST_F(ReentrancyTest, ReparentingALiveObjectIntoADyingTreeKeepsItValid) {
    auto* live = GameObject::Create("Live");
    auto* dying = GameObject::Create("Dying");
    dying->AddComponent<Hooked>()->onDestroy = [live](Hooked* h) { live->transform()->SetParent(h->transform()); };
    Ref<GameObject> ref(live);
    Object::Destroy(dying);
    Frames(1);
    ASSERT_TRUE(ref);
    EXPECT_EQ(live->transform()->parent(), nullptr);
    EXPECT_EQ(engine->rootObjects().size(), 1u);
    live->transform()->SetPosition({1, 2, 3});
    EXPECT_EQ(live->transform()->position(), Vector3(1, 2, 3));
}

TEST_F(ReentrancyTest, ObjectParentedUnderADestroyedParentDiesWithItAndItsRoutinesEnd) {
    auto* parent = GameObject::Create("P");
    auto* late = GameObject::Create("Late");
    int ticks = 0;
    auto* host = late->AddComponent<Plain>();
    host->StartRoutine(CountFrames(ticks));
    Frames(1);
    ASSERT_EQ(ticks, 1);
    Object::Destroy(parent);
    late->transform()->SetParent(parent->transform());
    Ref<Plain> ref(host);
    Frames(1);
    EXPECT_FALSE(ref);
    const int atDeath = ticks;
    Frames(3);
    EXPECT_EQ(ticks, atDeath);
}

TEST_F(ReentrancyTest, CallbacksMayAddComponentsWhileTheEngineWalksTheList) {
    auto* parent = GameObject::Create("P");
    auto* go = GameObject::Create("A");
    auto* h = go->AddComponent<Hooked>();
    go->AddComponent<Hooked>();
    // Enough additions to move the component list in memory.
    auto addMany = [](Hooked* self) {
        for (int i = 0; i < 16; ++i) self->gameObject()->AddComponent<Plain>();
    };
    h->onParentChanged = addMany;
    go->transform()->SetParent(parent->transform());
    h->onParentChanged = nullptr;
    h->onDestroy = addMany;
    h->onDisable = addMany;
    Object::Destroy(parent);
    Frames(1);
    EXPECT_TRUE(engine->rootObjects().empty());
}

} // namespace
} // namespace jv
