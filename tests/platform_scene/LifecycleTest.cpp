/*
 * Drives the engine frame by frame and checks which component callbacks it makes, in what order,
 * and when destroyed objects disappear. Most scene tests add a logging component, call Step, and
 * compare the whole shared call log with an expected list, so a missing, extra or misplaced call
 * fails. The log is cleared between phases to leave set-up calls out of the comparison. Other
 * tests cover lookups, creation by type name, seeded random numbers and application events. The
 * EngineStatics tests build their own engines, because they check what survives when one engine
 * replaces another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/scene/Random.h"
#include "platform/text/Log.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

// Shared by every Probe in the process, so entries from several objects fall into one sequence.
// The fixture's SetUp empties it before each of its tests.
std::vector<std::string> g_calls;

class Probe : public Component {
public:
    explicit Probe(std::string i = "p") : id(std::move(i)) {}
    std::string id;
    void Awake() override { g_calls.push_back(id + ".Awake"); }
    void OnEnable() override { g_calls.push_back(id + ".OnEnable"); }
    void Start() override { g_calls.push_back(id + ".Start"); }
    void FixedUpdate() override { g_calls.push_back(id + ".Fixed"); }
    // The hook runs after the entry is logged, so whatever it causes appears behind this
    // component's own ".Update".
    void Update() override {
        g_calls.push_back(id + ".Update");
        if (onUpdate) onUpdate(this);
    }
    void LateUpdate() override { g_calls.push_back(id + ".Late"); }
    void OnDisable() override { g_calls.push_back(id + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(id + ".OnDestroy"); }
    std::function<void(Probe*)> onUpdate;
};

// The first instance to wake claims Instance; a later one destroys its own GameObject and leaves
// the claim alone. A Ref reads null once its target is destroyed, so a new instance can take the
// place of a dead one.
class Singleton : public Component {
public:
    static inline EngineStatic<Ref<Singleton>> Instance;
    void Awake() override {
        if (Instance.get() && Instance.get().get() != this) {
            Object::Destroy(gameObject());
            return;
        }
        Instance = Ref<Singleton>(this);
    }
};

class LifecycleTest : public test::EngineTest {
protected:
    // The base set-up goes first because the last line uses the engine. Fixed steps are off so
    // that the expected lists hold no ".Fixed" entries, whose number depends on frame length; a
    // test that wants them switches them back on.
    void SetUp() override {
        EngineTest::SetUp();
        g_calls.clear();
        engine->SetFixedStepsEnabledForTests(false);
    }
};

TEST_F(LifecycleTest, CreationStartAndFirstFrameOrder) {
    auto* a = GameObject::Create("A")->AddComponent<Probe>("a");
    // Awake and OnEnable run inside AddComponent, before any frame. Start waits for the next Step.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    // b is created during a's Update: it starts before this frame's LateUpdate, updates from the next frame.
    a->onUpdate = [](Probe* self) {
        GameObject::Create("B")->AddComponent<Probe>("b");
        // Cleared so that the second Step doesn't create another b.
        self->onUpdate = nullptr;
    };
    g_calls.clear();
    engine->Step(0.01f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Start", "a.Update", "b.Awake", "b.OnEnable", "b.Start",
                                                 "a.Late", "b.Late"}));
    g_calls.clear();
    engine->Step(0.01f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Update", "b.Update", "a.Late", "b.Late"}));
}

// A component added to an inactive object gets no calls at all, not even Awake, and a frame
// passing meanwhile changes nothing. After activation it goes through the full sequence from Awake
// on.
TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilActivated) {
    auto* go = GameObject::Create("A");
    go->SetActive(false);
    go->AddComponent<Probe>("a");
    engine->Step(0.01f);
    EXPECT_TRUE(g_calls.empty());
    go->SetActive(true);
    engine->Step(0.01f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.Late"}));
}

TEST_F(LifecycleTest, DestroyedObjectReadsNullAtOnceAndIsFreedAtEndOfFrame) {
    auto* go = GameObject::Create("A");
    auto* p = go->AddComponent<Probe>();
    Ref<GameObject> ref(go);
    Ref<Probe> pref(p);
    auto* child = GameObject::Create("Child");
    child->transform()->SetParent(go->transform());
    Ref<GameObject> childRef(child);
    engine->Step(0.01f);
    g_calls.clear();
    Object::Destroy(go);
    // Destroying the object also turns references to its component and its child null at once,
    // although their memory is still held until the frame ends.
    EXPECT_FALSE(ref);
    EXPECT_FALSE(pref);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(GameObject::Find("A"), nullptr);
    EXPECT_TRUE(g_calls.empty()); // callbacks come at the end of the frame
    engine->Step(0.01f);
    // No ".Update" or ".Late" appears: a component waiting to be destroyed is skipped by the
    // frame, then disabled before its OnDestroy.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnDisable", "p.OnDestroy"}));
    EXPECT_TRUE(engine->rootObjects().empty());
}

// Tells when it is freed, so a test sees the engine let go of its object.
class FreedFlag : public Component {
public:
    // Stays null until a test sets it. The destructor writes through it, so the bool must outlive
    // the component.
    bool* freed = nullptr;
    ~FreedFlag() override {
        if (freed) *freed = true;
    }
};

TEST_F(LifecycleTest, DestroysAfterTheListsCloseUpStillFreeTheRightObjects) {
    // Each destroy closes a gap in the engine's lists and moves the objects behind it; the next destroy
    // must still find and free its own object, and the others keep their calls.
    std::vector<GameObject*> objects;
    // Outlives the test body: the fixture frees the survivors after it.
    static bool freed[5];
    // A static keeps its values if the test is repeated in one process, so the flags are cleared
    // by hand.
    std::fill(std::begin(freed), std::end(freed), false);
    for (int i = 0; i < 5; ++i) {
        objects.push_back(GameObject::Create("O" + std::to_string(i)));
        objects.back()->AddComponent<Probe>(std::to_string(i));
        objects.back()->AddComponent<FreedFlag>()->freed = &freed[i];
    }
    engine->Step(0.01f);
    // The order takes a victim from the middle, then one that has already moved, then the front.
    // Once 1 is gone, 3 sits at place 2; once 3 is gone, 0 leads the list 0, 2, 4, and removing it
    // moves both survivors.
    for (int victim : {1, 3, 0}) {
        Object::Destroy(objects[victim]);
        engine->Step(0.01f);
        EXPECT_TRUE(freed[victim]) << victim;
    }
    g_calls.clear();
    engine->Step(0.01f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"2.Update", "4.Update", "2.Late", "4.Late"}));
    EXPECT_FALSE(freed[2] || freed[4]);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsGameTime) {
    Ref<GameObject> ref(GameObject::Create("A"));
    Object::Destroy(ref.get(), 0.5f);
    // The object must be alive 0.45 s in and gone at 0.55 s. The 0.05 s margin on either side
    // keeps frame rounding from deciding the result.
    Seconds(0.45f, 100.0f);
    EXPECT_TRUE(ref);
    Seconds(0.1f, 100.0f);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DisabledComponentGetsNoCallsButKeepsState) {
    auto* p = GameObject::Create("A")->AddComponent<Probe>();
    engine->Step(0.01f);
    p->SetEnabled(false);
    g_calls.clear();
    engine->Step(0.01f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{}));
    p->SetEnabled(true);
    // OnEnable comes inside SetEnabled, without waiting for a frame, and Awake isn't repeated.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnEnable"}));
}

TEST_F(LifecycleTest, DuplicateSingletonDestroysItsOwnObject) {
    auto* first = GameObject::Create("First")->AddComponent<Singleton>();
    auto* secondGo = GameObject::Create("Second");
    Ref<GameObject> second(secondGo);
    secondGo->AddComponent<Singleton>();
    EXPECT_EQ(Singleton::Instance.get().get(), first);
    // The duplicate's Awake ran inside AddComponent and destroyed its object there, so the
    // reference is null before any Step.
    EXPECT_FALSE(second);
    engine->Step(0.01f);
    EXPECT_EQ(GameObject::Find("Second"), nullptr);
    EXPECT_NE(GameObject::Find("First"), nullptr);
}

TEST(EngineStatics, ResetWithEveryEngine) {
    static EngineStatic<int> counter{7};
    static Event<int> changed;
    int seen = 0;
    Subscription keep;
    {
        Engine e;
        counter = 42;
        // The subscription is still held when the second engine starts, so the handler is lost
        // through the change of engine, not because its subscription ended. That is why seen stays
        // at 3 after 5 is raised.
        keep = changed.Subscribe([&](int v) { seen = v; });
        changed.Invoke(3);
        EXPECT_EQ(seen, 3);
    }
    Engine e2;
    EXPECT_EQ(counter.get(), 7);
    changed.Invoke(5);
    EXPECT_EQ(seen, 3);
}

TEST(EngineStatics, ReleasedSubscriptionIsNeverCalled) {
    Engine e;
    Event<> ev;
    int calls = 0;
    {
        // The handler lives as long as this Subscription. Leaving the block ends it, so the next
        // Invoke leaves calls at 1.
        Subscription s = ev.Subscribe([&] { ++calls; });
        ev.Invoke();
    }
    ev.Invoke();
    EXPECT_EQ(calls, 1);
    // A handler that unsubscribes itself during the raise.
    Subscription self;
    // Captured by reference because self receives its subscription only after Subscribe returns.
    // The first raise takes calls from 1 to 2 and removes the handler; the second finds nothing to
    // call.
    self = ev.Subscribe([&] {
        ++calls;
        self.Reset();
    });
    ev.Invoke();
    ev.Invoke();
    EXPECT_EQ(calls, 2);
}

// The plain lookups skip an inactive object, while the IncludingInactive form and the true
// argument reach it. Activating it makes the tag lookup work again.
TEST_F(LifecycleTest, FindsByNameTagAndType) {
    auto* root = GameObject::Create("Root");
    auto* hidden = GameObject::Create("Hidden");
    hidden->transform()->SetParent(root->transform());
    hidden->SetTag("Player");
    hidden->AddComponent<Probe>();
    hidden->SetActive(false);
    EXPECT_EQ(GameObject::Find("Hidden"), nullptr);
    EXPECT_EQ(GameObject::FindWithTag("Player"), nullptr);
    EXPECT_EQ(GameObject::FindIncludingInactive("Hidden"), hidden);
    EXPECT_EQ(FindObjectOfType<Probe>(), nullptr);
    EXPECT_NE(FindObjectOfType<Probe>(true), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), nullptr);
    EXPECT_NE(root->GetComponentInChildren<Probe>(true), nullptr);
    hidden->SetActive(true);
    EXPECT_EQ(GameObject::FindWithTag("Player"), hidden);
    EXPECT_EQ(root->transform()->Find("Hidden"), hidden->transform());
}

class Registered : public Component {
    JV_COMPONENT(Registered)
};
// Makes the type available under its name, which the string forms of AddComponent and GetComponent
// look up. An unknown name gives null and a warning that contains the name.
JV_REGISTER_COMPONENT(Registered);

TEST_F(LifecycleTest, RegistryCreatesByTypeName) {
    auto* go = GameObject::Create("A");
    LogCapture log;
    EXPECT_NE(dynamic_cast<Registered*>(go->AddComponent("Registered")), nullptr);
    EXPECT_EQ(go->AddComponent("NoSuchThing"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "NoSuchThing"));
    EXPECT_NE(go->GetComponent("Registered"), nullptr);
}

TEST_F(LifecycleTest, FrameOrderAndFixedSteps) {
    engine->SetFixedStepsEnabledForTests(true);
    auto* p = GameObject::Create("A")->AddComponent<Probe>();
    (void)p;
    engine->Step(0.05f); // 2 fixed steps of 0.02 fit, 0.01 carries over
    // The log wasn't cleared after creation, so it opens with Awake and OnEnable. Start comes
    // ahead of the first fixed step, and the fixed steps come ahead of Update.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.Start", "p.Fixed", "p.Fixed",
                                                 "p.Update", "p.Late"}));
    g_calls.clear();
    engine->Step(0.01f); // 0.02 accumulated
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.Fixed", "p.Update", "p.Late"}));
    // 72 frames per second for one second: 50 fixed steps.
    int fixed = 0;
    // The step before used up the accumulated time, so this second starts with nothing carried
    // over and 1 s / 0.02 s gives 50.
    g_calls.clear();
    Seconds(1.0f);
    for (auto& c : g_calls) fixed += c == "p.Fixed";
    EXPECT_EQ(fixed, 50);
}

TEST_F(LifecycleTest, SharedRandomIsSeededAndInRange) {
    Random::InitState(9);
    float a = Random::Range(2.0f, 3.0f);
    int i = Random::Range(0, 3);
    // The same seed must replay the same values, provided the draws come in the same order: the
    // float first, then the int.
    Random::InitState(9);
    EXPECT_EQ(Random::Range(2.0f, 3.0f), a);
    EXPECT_EQ(Random::Range(0, 3), i);
    for (int k = 0; k < 2000; ++k) {
        int v = Random::Range(0, 3);
        // The integer range leaves out its upper bound, while value() may return 1 itself.
        EXPECT_TRUE(v >= 0 && v < 3);
        float f = Random::value();
        EXPECT_TRUE(f >= 0.0f && f <= 1.0f);
        EXPECT_NEAR(Random::onUnitSphere().magnitude(), 1.0f, 1e-4f);
        EXPECT_LE(Random::insideUnitSphere().sqrMagnitude(), 1.0f);
    }
    // An empty range returns its bound.
    EXPECT_EQ(Random::Range(5, 5), 5);
}

} // namespace
} // namespace jv

namespace jv {
namespace {

// Keeps its own list instead of using the shared log, so a test can tell which of two components
// was told.
class AppEvents : public Component {
public:
    std::vector<std::string> seen;
    void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
    void OnApplicationFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
    void OnApplicationQuit() override { seen.push_back("quit"); }
};

TEST_F(LifecycleTest, ApplicationPauseFocusAndQuitReachActiveComponents) {
    auto* a = GameObject::Create("A")->AddComponent<AppEvents>();
    auto* off = GameObject::Create("Off");
    auto* b = off->AddComponent<AppEvents>();
    // Switched off before the first event, so this component must hear none of them, quit
    // included.
    off->SetActive(false);
    engine->SetPaused(true);
    engine->SetPaused(false);
    engine->SetFocus(false);
    engine->Quit();
    engine->Quit(); // once only
    EXPECT_EQ(a->seen, (std::vector<std::string>{"pause", "resume", "blur", "quit"}));
    EXPECT_TRUE(b->seen.empty());
}

} // namespace
} // namespace jv

namespace jv {
namespace {

TEST(EngineStatics, MemberEventsAndStaticsDieSafely) {
    auto engine = std::make_unique<Engine>();
    {
        // Here the event and the static are members of a heap object, so they die while the engine
        // they were used with is still running.
        struct Holder {
            Event<int> changed;
            EngineStatic<int> value{1};
        };
        auto h = std::make_unique<Holder>();
        Subscription s = h->changed.Subscribe([](int) {});
        // Moves the value away from its initial 1, so a reset would have something to write back.
        h->value = 5;
        s.Reset();
    }
    // The next engine's resets must not touch the freed holder (the sanitizer build catches it).
    engine.reset();
    engine = std::make_unique<Engine>();
    // There is no value to compare; the test passes by getting here without a memory error.
    SUCCEED();
}

} // namespace
} // namespace jv
