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

} // namespace
} // namespace jv
