/*
 * Drives routines, scene loading, transforms and engine systems through the fixture's engine and
 * checks what they leave behind after a known stretch of simulated time. Routines report by
 * appending to g_log or by writing to locals they hold by reference, and a test moves time on with
 * Seconds, Frames or engine->Step before it looks. StartRoutine itself runs a routine up to its
 * first wait, so some effects show before any frame. g_log and g_hooks outlive a single test, so
 * tests clear them before counting entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Engine.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

class Host : public Component {};

std::vector<std::string> g_log;

// The tag is taken by value because a coroutine copies its parameters into its frame: a reference
// would dangle after the first wait, when the caller's temporary string is gone.
Routine Ticker(std::string tag, float seconds, int times) {
    g_log.push_back(tag + ".begin");
    for (int i = 0; i < times; ++i) {
        co_await WaitForSeconds(seconds);
        g_log.push_back(tag + ".tick");
    }
}

// The reference is kept across the wait, so the caller's variable must outlive the routine.
Routine Child(int& stage) {
    stage = 1;
    co_await NextFrame{};
    stage = 2;
}

Routine Parent(int& stage, bool& done) {
    co_await Child(stage);
    done = true;
}

using RoutineTest = test::EngineTest;

TEST_F(RoutineTest, FirstStepRunsAtOnceAndWaitsGameSeconds) {
    auto* h = GameObject::Create("H")->AddComponent<Host>();
    g_log.clear();
    h->StartRoutine(Ticker("t", 0.5f, 2));
    EXPECT_EQ(g_log, (std::vector<std::string>{"t.begin"}));
    // 0.49 s falls just short of the 0.5 s wait; the next 0.02 s brings the total to 0.51 s and
    // gives the first tick. The last full second covers the second wait, after which the loop ends
    // with three entries.
    Seconds(0.49f, 100.0f);
    EXPECT_EQ(g_log.size(), 1u);
    Seconds(0.02f, 100.0f);
    EXPECT_EQ(g_log.size(), 2u);
    Seconds(1.0f, 100.0f);
    EXPECT_EQ(g_log.size(), 3u);
}

TEST_F(RoutineTest, DisabledComponentKeepsRoutinesObjectOffEndsThem) {
    auto* go = GameObject::Create("H");
    auto* h = go->AddComponent<Host>();
    g_log.clear();
    h->StartRoutine(Ticker("t", 0.1f, 100));
    h->SetEnabled(false);
    // 0.35 s lies midway between the third and fourth 0.1 s ticks, so small rounding in the frame
    // times cannot change the count.
    Seconds(0.35f, 100.0f);
    EXPECT_EQ(g_log.size(), 4u); // begin + 3 ticks while disabled
    // No frame runs between off and on, so the routine has to end through the switch itself and
    // not through a check made in the next frame.
    go->SetActive(false);
    go->SetActive(true);
    Seconds(0.5f, 100.0f);
    EXPECT_EQ(g_log.size(), 4u); // ended, and not resumed by switching back on
}

TEST_F(RoutineTest, ParentSwitchedOffEndsChildObjectsRoutines) {
    auto* parent = GameObject::Create("P");
    auto* child = GameObject::Create("C");
    child->transform()->SetParent(parent->transform());
    auto* h = child->AddComponent<Host>();
    g_log.clear();
    h->StartRoutine(Ticker("t", 0.1f, 100));
    // The child's own active flag is never touched; its routine must end because an ancestor went
    // off.
    parent->SetActive(false);
    parent->SetActive(true);
    Seconds(0.5f, 100.0f);
    EXPECT_EQ(g_log.size(), 1u);
}

TEST_F(RoutineTest, RealSecondsIgnoreTimeScaleAndNestedRoutinesChain) {
    auto* h = GameObject::Create("H")->AddComponent<Host>();
    bool real = false;
    bool game = false;
    // The lambda captures nothing and takes its variable as a parameter. The closure is a
    // temporary that dies with this statement, so captures would dangle after the first wait,
    // while parameters live in the coroutine frame.
    h->StartRoutine([](bool& r) -> Routine {
        co_await WaitForSecondsRealtime(0.2f);
        r = true;
    }(real));
    h->StartRoutine([](bool& g) -> Routine {
        co_await WaitForSeconds(0.2f);
        g = true;
    }(game));
    // Set after both routines have begun waiting, so the scale must act on waits already in
    // progress. At scale 0 only the realtime wait gets through its 0.2 s.
    Time::SetTimeScale(0.0f);
    Seconds(0.3f, 100.0f);
    EXPECT_TRUE(real);
    EXPECT_FALSE(game);
    Time::SetTimeScale(1.0f);

    int stage = 0;
    bool done = false;
    h->StartRoutine(Parent(stage, done));
    // Awaiting a child starts it in the same call, so stage is 1 before any frame has run.
    EXPECT_EQ(stage, 1);
    EXPECT_FALSE(done);
    engine->Step(0.01f);
    EXPECT_EQ(stage, 2);
    // The parent goes on in the very step that finishes its child; nesting costs no extra frame.
    EXPECT_TRUE(done);
}

TEST_F(RoutineTest, WaitUntilAndStopRoutine) {
    auto* h = GameObject::Create("H")->AddComponent<Host>();
    bool flag = false;
    bool passed = false;
    h->StartRoutine([](bool& f, bool& p) -> Routine {
        co_await WaitUntil([&f] { return f; });
        p = true;
    }(flag, passed));
    Frames(3);
    EXPECT_FALSE(passed);
    flag = true;
    Frames(1);
    EXPECT_TRUE(passed);

    g_log.clear();
    auto handle = h->StartRoutine(Ticker("s", 0.05f, 100));
    // The first step has already logged its begin, which is the one entry expected; 0.2 s would
    // otherwise leave room for several 0.05 s ticks.
    h->StopRoutine(handle);
    Seconds(0.2f, 100.0f);
    EXPECT_EQ(g_log.size(), 1u);
}

TEST_F(RoutineTest, RoutineDestroyingItsOwnObjectStopsSafely) {
    auto* go = GameObject::Create("H");
    auto* h = go->AddComponent<Host>();
    int steps = 0;
    h->StartRoutine([](GameObject* g, int& s) -> Routine {
        ++s;
        co_await NextFrame{};
        ++s;
        Object::Destroy(g);
        co_await NextFrame{};
        ++s; // never reached
    }(go, steps));
    // The first increment happens at the start and the second in the first frame; the frames left
    // over would expose a third one.
    Frames(4);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(GameObject::Find("H"), nullptr);
}

// ---------------------------------------------------------------- scenes and hooks

std::vector<std::string> g_hooks;
// The hooks are declared in an order different from the one they must run in, so the expected list
// can only come from the phase first and the number second: -5, 5, then the scene's build, then
// the after-load hook.
JV_STARTUP_HOOK(TestHookAfter, StartupPhase::AfterSceneLoad, 0) { g_hooks.push_back("after"); }
JV_STARTUP_HOOK(TestHookBefore, StartupPhase::BeforeSceneLoad, 5) { g_hooks.push_back("before5"); }
JV_STARTUP_HOOK(TestHookBeforeFirst, StartupPhase::BeforeSceneLoad, -5) { g_hooks.push_back("before-5"); }

TEST_F(RoutineTest, ScenesLoadReloadAndKeepSurvivors) {
    SceneManager::Register("TestStreet", [] {
        g_hooks.push_back("build");
        GameObject::Create("Lamp");
    });
    g_hooks.clear();
    std::string loaded;
    auto sub = SceneManager::sceneLoaded().Subscribe([&](const std::string& n) { loaded = n; });
    engine->Start("TestStreet");
    EXPECT_EQ(g_hooks, (std::vector<std::string>{"before-5", "before5", "build", "after"}));
    EXPECT_EQ(loaded, "TestStreet");

    auto* keep = GameObject::Create("Keeper");
    engine->DontDestroyOnLoad(keep);
    // A Ref tests false once its object is destroyed, which a raw pointer could not tell. It
    // separates the old lamp from the one the rebuilt scene creates under the same name.
    Ref<GameObject> lamp(GameObject::Find("Lamp"));
    ASSERT_TRUE(lamp);
    // Loading during a frame happens at its end.
    struct Loader : Component {
        // SetEnabled still uses this component after the reload request, which works only because
        // the load is put off. Switching itself off also prevents a second request.
        void Update() override { SceneManager::ReloadScene(); SetEnabled(false); }
    };
    GameObject::Create("Loader")->AddComponent<Loader>();
    Frames(2);
    EXPECT_FALSE(lamp);
    EXPECT_NE(GameObject::Find("Lamp"), nullptr);
    EXPECT_NE(GameObject::Find("Keeper"), nullptr);
    EXPECT_EQ(GameObject::Find("Loader"), nullptr);
}

// ---------------------------------------------------------------- transforms

TEST_F(RoutineTest, TransformHierarchyConversions) {
    auto* parent = GameObject::Create("P")->transform();
    auto* child = GameObject::Create("C")->transform();
    parent->SetPosition(Vector3(10, 0, 0));
    parent->SetRotation(Quaternion::Euler(0, 90, 0));
    parent->SetLocalScale(Vector3(2, 2, 2));
    // Passing false keeps the local values, so the child's local scale stays 1 under a parent of
    // scale 2.
    child->SetParent(parent, false);
    // Worked through: (0,0,1) scaled by 2 is (0,0,2), turned it is (2,0,0), and adding the
    // parent's (10,0,0) gives (12,0,0). The inverse below takes the same steps backwards.
    child->SetLocalPosition(Vector3(0, 0, 1));
    // Local +z of a parent turned 90 degrees about y points along world +x; scale 2.
    EXPECT_NEAR((child->position() - Vector3(12, 0, 0)).magnitude(), 0.0f, 1e-5f);
    EXPECT_NEAR((child->forward() - Vector3(1, 0, 0)).magnitude(), 0.0f, 1e-5f);
    EXPECT_NEAR((parent->InverseTransformPoint(Vector3(12, 0, 0)) - Vector3(0, 0, 1)).magnitude(), 0.0f, 1e-5f);
    // Only the parent moves next, yet the child's version must rise, since its world pose depends
    // on the parent's.
    uint64_t v = child->worldVersion();
    parent->Translate(Vector3(0, 1, 0), Space::World);
    EXPECT_GT(child->worldVersion(), v);
    // Re-parenting to the root keeps the world pose.
    Vector3 before = child->position();
    child->SetParent(nullptr, true);
    EXPECT_NEAR((child->position() - before).magnitude(), 0.0f, 1e-5f);
    // The child's local scale takes over the factor 2 it used to inherit.
    EXPECT_NEAR(child->localScale().x, 2.0f, 1e-5f);
    // No cycles.
    parent->SetParent(child);
    // The parent already hangs under the child, so this call would close a loop; it must leave
    // both links as they were.
    child->SetParent(parent);
    EXPECT_EQ(parent->parent(), child);
    EXPECT_EQ(child->parent(), nullptr);
}

} // namespace
} // namespace jv

namespace jv {
namespace {

class Starter : public Component {};

TEST_F(RoutineTest, ConditionThatStartsARoutineIsSafe) {
    auto* h = GameObject::Create("H")->AddComponent<Starter>();
    int started = 0;
    bool passed = false;
    // Many waiting routines, so that an append during the walk reallocates the list.
    for (int i = 0; i < 40; ++i) h->StartRoutine([]() -> Routine { co_await WaitForSeconds(100.0f); }());
    h->StartRoutine([](Component* owner, int& n, bool& p) -> Routine {
        // The condition runs while the engine is going through its waiting routines and adds 40
        // more at each call, so that walk must not rely on references into the list. It turns true
        // at its second call, within the three frames below.
        co_await WaitUntil([owner, &n] {
            for (int i = 0; i < 40; ++i)
                owner->StartRoutine([]() -> Routine { co_await WaitForSeconds(100.0f); }());
            return ++n >= 2;
        });
        p = true;
    }(h, started, passed));
    Frames(3);
    EXPECT_TRUE(passed);
}

class CountingSystem : public EngineSystem {
public:
    int inner = 0;
    bool walking = false;
    void BeginFrame() override {
        // Keeps a nested call on the same system from creating another temporary object without
        // end.
        if (walking) return;
        walking = true;
        // A hook that makes the engine walk its systems again (here: destroying an object).
        Object::DestroyImmediate(GameObject::Create("Temp"));
        walking = false;
    }
    void OnObjectDestroyed(GameObject*) override { ++inner; }
};

TEST_F(RoutineTest, SystemHooksMayMakeTheEngineWalkSystemsAgain) {
    CountingSystem a, b;
    engine->AddSystem(&a);
    engine->AddSystem(&b);
    Frames(2);
    EXPECT_EQ(a.inner, 4); // each system's temporary object, seen by both systems, twice
    EXPECT_EQ(b.inner, 4);
    // The engine was handed pointers to stack objects and outlives this test body, so both must be
    // taken out before they go.
    engine->RemoveSystem(&a);
    engine->RemoveSystem(&b);
}

} // namespace
} // namespace jv
