// Components with an execution order start and step after (or before) the default ones, in order, whatever
// order they were created in; and the before-render callbacks run once a frame after the late step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Engine.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

std::vector<std::string> g_log;

class Ordered : public Component {
public:
    Ordered(std::string id, int order) : id_(std::move(id)), order_(order) {}
    int executionOrder() const override { return order_; }
    void Start() override { g_log.push_back(id_ + ".Start"); }
    void Update() override { g_log.push_back(id_ + ".Update"); }
    void LateUpdate() override { g_log.push_back(id_ + ".Late"); }

private:
    std::string id_;
    int order_;
};

class ExecutionOrderTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        g_log.clear();
        engine->SetFixedStepsEnabledForTests(false);
    }
};

TEST_F(ExecutionOrderTest, OrderedComponentsRunAroundTheDefaultOnes) {
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Ordered>("late", 1000);
    go->AddComponent<Ordered>("plain1", 0);
    go->AddComponent<Ordered>("early", -5);
    go->AddComponent<Ordered>("mid", 10);
    go->AddComponent<Ordered>("plain2", 0);
    go->AddComponent<Ordered>("late2", 1000);
    engine->Step(0.02f);
    const std::vector<std::string> want = {
        "early.Start", "plain1.Start", "plain2.Start", "mid.Start", "late.Start", "late2.Start",
        "early.Update", "plain1.Update", "plain2.Update", "mid.Update", "late.Update", "late2.Update",
        "early.Late", "plain1.Late", "plain2.Late", "mid.Late", "late.Late", "late2.Late"};
    EXPECT_EQ(g_log, want);
    // One added during a frame joins its place from the next walk, and a destroyed one drops out.
    g_log.clear();
    go->AddComponent<Ordered>("mid2", 10);
    Object::Destroy(go->GetComponent<Ordered>()); // "late", the first Ordered on the object
    engine->Step(0.02f);
    const std::vector<std::string> next = {"mid2.Start", "early.Update", "plain1.Update", "plain2.Update",
                                           "mid.Update", "mid2.Update", "late2.Update", "early.Late",
                                           "plain1.Late", "plain2.Late", "mid.Late", "mid2.Late", "late2.Late"};
    EXPECT_EQ(g_log, next);
}

TEST_F(ExecutionOrderTest, BeforeRenderRunsOnceAFrameAfterTheLateStep) {
    GameObject::Create("A")->AddComponent<Ordered>("late", 1000);
    Subscription sub = Engine::beforeRender().Subscribe([] { g_log.push_back("render"); });
    engine->Step(0.02f);
    engine->Step(0.02f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"late.Start", "late.Update", "late.Late", "render", "late.Update",
                                               "late.Late", "render"}));
    sub.Reset();
    g_log.clear();
    engine->Step(0.02f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"late.Update", "late.Late"}));
}

} // namespace
} // namespace jv
