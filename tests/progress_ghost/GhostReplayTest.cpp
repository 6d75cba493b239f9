// The ghost replay beside the runner, in open ground: placement, gap and pass lines, outcomes, the clip
// speed, the panel and the figure.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coach/CoachDirector.h"
#include "coach/VirtualCoachPacer.h"
#include "core/GaitLocomotion.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/Json.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"
#include "platform/time/Clock.h"
#include "progress/GhostRunner.h"
#include "progress/RunProgress.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

using Samples = std::vector<float>;

struct FakeDirector : RunProgress::Voice {
    struct Said {
        std::string text;
        bool important;
        float at;
    };
    std::vector<Said> lines;
    const GhostRunner* g = nullptr;
    void SayText(std::string_view text, bool important, bool) override {
        lines.push_back({std::string(text), important, g ? g->t() : 0.0f});
    }
};

// A marker component standing for the coach model's own behaviour.
class ModelScript final : public Component {
    JV_COMPONENT(ModelScript)
};

class ReplayTest : public test::EngineTest {
protected:
    static constexpr float kDt = 0.25f;

    void SetUp() override {
        EngineTest::SetUp();
        Clock::Set(DateTime{2025, 3, 5, 10, 0, 0, 0});
        Prefs::SetInt(GhostRunner::kEpochKey, 2);
        CoachProgress p;
        p.runs = 3;
        Prefs::SetString(CoachDirector::PrefKey, ToJson(p));
        GameObject* rig = GameObject::Create("Player");
        rig->AddComponent<GaitLocomotion>()->SetEnabled(false);
        player = rig->transform();
    }

    void Restart() {
        say.lines.clear();
        TearDown();
        SetUp();
    }

    // The coach avatar with a simple model of its own for each coach; "Eyewear" and a script on Adam's.
    void MakeCoach() {
        GameObject* go = GameObject::Create("Coach");
        coach = go->AddComponent<VirtualCoachPacer>();
        coach->SetEnabled(false);
        coach->femaleCoachPrefab = [] { return Model("Sara"); };
        coach->maleCoachPrefab = [] { return Model("Adam"); };
    }
    static GameObject* Model(const char* who) {
        GameObject* root = GameObject::Create(who);
        GameObject* body = GameObject::Create("Body");
        body->transform()->SetParent(root->transform(), false);
        MeshRenderer* r = body->AddComponent<MeshRenderer>();
        r->SetSharedMaterials({Ref<Material>(), Ref<Material>(), Ref<Material>()});
        GameObject* glasses = GameObject::Create("Sport_EYEWEAR_1");
        glasses->transform()->SetParent(body->transform(), false);
        glasses->AddComponent<MeshRenderer>();
        body->AddComponent<BoxCollider>();
        body->AddComponent<Rigidbody>();
        root->AddComponent<ModelScript>();
        return root;
    }

    // The director and its ghost: a ghost standing at 0 km for an hour and then `total` km away, so the
    // gap is the runner's own distance.
    GhostRunner* MakeGhost(float total = 0.1f, int seconds = 3600) {
        GameObject* go = GameObject::Create("Director");
        director = go->AddComponent<CoachDirector>();
        director->SetEnabled(false);
        ghost = go->AddComponent<GhostRunner>();
        ghost->distance = [this] { return km; };
        ghost->speedKmh = [this] { return kmh; };
        ghost->voice = &say;
        say.g = ghost;
        Samples s(static_cast<size_t>(seconds), 0.0f);
        s.push_back(total);
        ghost->SaveMonthBest(s);
        return ghost;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Step(kDt);
    }
    // Runs until t with the gap (metres the ghost leads) given by f(t).
    // The first frame after the intro fixes the runner's start at 0 km.
    template <class F>
    void RunGap(float until, F f) {
        km = 0.0f;
        if (ghost->t() < ghost->introSeconds + kDt) {
            while (ghost->t() < ghost->introSeconds) engine->Step(kDt);
            engine->Step(kDt);
        }
        while (ghost->t() + kDt <= until + 1e-4f) {
            km = -f(ghost->t() + kDt) / 1000.0f;
            engine->Step(kDt);
        }
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& l : say.lines) t.push_back(l.text);
        return t;
    }

    Transform* player = nullptr;
    VirtualCoachPacer* coach = nullptr;
    CoachDirector* director = nullptr;
    GhostRunner* ghost = nullptr;
    FakeDirector say;
    float km = 0.0f, kmh = 0.0f;
};

TEST_F(ReplayTest, PlacementBesideTheRunner) {
    MakeCoach();
    MakeGhost();
    ghost->Begin(0.0f);
    Frames(12);  // 3 s of the intro, standing
    GameObject* m = ghost->model();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->activeSelf());
    const Vector3 p = m->transform()->position();
    EXPECT_NEAR(p.z, 2.8f, 0.01f);
    EXPECT_NEAR(p.x, -0.72f, 0.01f) << "on the runner's left";
    const Vector3 f = m->transform()->forward();
    EXPECT_LT(f.z, -0.9f) << "turned toward the runner";

    // Ahead and behind, clamped to 30 m and 12 m.
    struct Case {
        float gapM, drawnZ;
    };
    float until = ghost->t();
    for (const Case& c : {Case{40.0f, 30.0f}, Case{-20.0f, -12.0f}, Case{5.0f, 7.8f}}) {
        until += 10.0f;
        RunGap(until, [&](float) { return c.gapM; });
        EXPECT_NEAR(m->transform()->position().z, c.drawnZ, 0.02f) << c.gapM;
        EXPECT_NEAR(m->transform()->position().x, -0.72f, 0.02f) << c.gapM;
    }

    // Without the coach avatar: 1.1 m to the left.
    Object::Destroy(coach->gameObject());
    RunGap(until + 10.0f, [](float) { return 0.0f; });
    EXPECT_NEAR(m->transform()->position().x, -1.1f, 0.01f);
}

TEST_F(ReplayTest, TheFigureIsTheOtherCoachWithNothingOfItsOwn) {
    MakeCoach();
    MakeGhost();
    engine->Step(kDt);  // the first frame builds it
    GameObject* m = ghost->model();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name(), "GhostRunner");
    EXPECT_EQ(m->transform()->parent(), ghost->transform());
    EXPECT_FALSE(m->activeSelf()) << "hidden until a run places it";
    EXPECT_EQ(GameObject::Find("GhostHolder"), nullptr);
    std::vector<ModelScript*> scripts;
    m->transform()->GetComponentsInChildren(scripts, true);
    EXPECT_TRUE(scripts.empty());
    std::vector<Collider*> colliders;
    m->transform()->GetComponentsInChildren(colliders, true);
    EXPECT_TRUE(colliders.empty());
    std::vector<Rigidbody*> bodies;
    m->transform()->GetComponentsInChildren(bodies, true);
    EXPECT_TRUE(bodies.empty());
    std::vector<MeshRenderer*> renderers;
    m->transform()->GetComponentsInChildren(renderers, true);
    ASSERT_EQ(renderers.size(), 2u);
    ASSERT_EQ(renderers[0]->materialCount(), 3) << "the slot count stays";
    for (const auto& slot : renderers[0]->sharedMaterials()) EXPECT_EQ(slot.get(), ghost->material());
    EXPECT_EQ(renderers[0]->shadowCastingMode(), ShadowCastingMode::Off);
    EXPECT_EQ(ghost->material()->renderQueue(), 3000);
    EXPECT_EQ(ghost->material()->color(), ghost->ghostColor);
    bool eyewearOff = false;
    for (MeshRenderer* r : renderers)
        if (r->gameObject()->name() == "Sport_EYEWEAR_1") eyewearOff = !r->gameObject()->activeSelf();
    EXPECT_TRUE(eyewearOff);
    // Sara runs, so the ghost is Adam: his model is the one with his name gone, so tell by the builder.
    EXPECT_EQ(GameObject::Find("Adam"), nullptr);
    ASSERT_NE(ghost->hud(), nullptr);
    EXPECT_EQ(ghost->hud()->name(), "GhostHUD");
    EXPECT_FALSE(ghost->hud()->activeSelf());
}

TEST_F(ReplayTest, TheIntroPanelShowsOnceForNineSeconds) {
    MakeCoach();
    MakeGhost();
    GhostRunner::FromLastMonth = true;
    ghost->Begin(0.0f);
    Frames(1);
    ASSERT_TRUE(ghost->hud()->activeSelf());
    EXPECT_EQ(ghost->hudTitle()->text(), "LAST MONTH'S GHOST");
    EXPECT_EQ(ghost->hudMsg()->text().rfind("I'm your fastest run from last month: 0.1 km at 0.1 km/h. Beat me!", 0), 0u)
        << ghost->hudMsg()->text();
    Frames(35);  // 9 s in all
    EXPECT_FALSE(ghost->hud()->activeSelf());
    Frames(40);
    EXPECT_FALSE(ghost->hud()->activeSelf()) << "once per run";
}

TEST_F(ReplayTest, GapLines) {
    MakeGhost();  // no coach avatar: no figure, but the lines still come
    LogCapture log;
    ghost->introSeconds = 0.0f;
    ghost->Begin(0.0f);
    say.lines.clear();
    // 20 m behind from the start: the first line at 60 s, the next 90 s later.
    RunGap(200.0f, [](float) { return 20.0f; });
    ASSERT_EQ(say.lines.size(), 2u);
    EXPECT_EQ(say.lines[0].text, "Your ghost is 20 m ahead: speed up to catch it!");
    EXPECT_FALSE(say.lines[0].important);
    EXPECT_NEAR(say.lines[0].at, 60.0f, 0.3f);
    EXPECT_NEAR(say.lines[1].at, 150.0f, 0.3f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << "the missing coach is said once a run";

    struct Case {
        float gapM;
        const char* line;  // nullptr: none
    };
    const Case cases[] = {
        {15.0f, nullptr},
        {15.5f, "Your ghost is 16 m ahead: speed up to catch it!"},
        {16.5f, "Your ghost is 16 m ahead: speed up to catch it!"},
        {-16.5f, "You're 16 m ahead of your ghost: you're beating your best!"},
        {-15.0f, nullptr},
    };
    for (const Case& c : cases) {
        ghost->Begin(0.0f);
        say.lines.clear();
        RunGap(61.0f, [&](float) { return c.gapM; });
        if (!c.line) {
            EXPECT_TRUE(say.lines.empty()) << c.gapM;
        } else {
            ASSERT_EQ(say.lines.size(), 1u) << c.gapM;
            EXPECT_EQ(say.lines[0].text, c.line);
        }
    }
    // Due at 10 m: spoken as soon as the gap passes 15 m.
    ghost->Begin(0.0f);
    say.lines.clear();
    RunGap(100.0f, [](float t) { return t < 80.0f ? 10.0f : 18.0f; });
    ASSERT_EQ(say.lines.size(), 1u);
    EXPECT_NEAR(say.lines[0].at, 80.0f, 0.3f);
}

TEST_F(ReplayTest, SidesAndPasses) {
    struct Step {
        float from, gapM;
    };
    struct Case {
        std::vector<Step> series;
        bool coach;
        std::vector<std::string> said;  // spoken lines, in order
        std::vector<std::string> panel; // panel texts, in order
    };
    const Case cases[] = {
        // +3 to -3 inside the band: no side change, nothing said.
        {{{0, 5}, {30, 3}, {40, -3}}, false, {}, {}},
        // The first decision is silent; +5 to -5 changes side: spoken without a figure.
        {{{0, 5}, {30, -5}}, false, {"You passed your ghost!"}, {}},
        // Silent even when it comes late, and it starts no cooldown.
        {{{0, 0}, {20, 5}, {40, -5}}, false, {"You passed your ghost!"}, {}},
        // Before 15 s a pass is not announced (10 s), and after one (20 s) the next waits 60 s: 50 s is
        // silent, 85 s is said.
        {{{0, 5}, {10, -5}, {20, 5}, {50, -5}, {85, 5}},
         false,
         {"Your ghost passed you: catch it!", "Your ghost passed you: catch it!"},
         {}},
        // With the figure shown, the ghost's panel says it.
        {{{0, 5}, {30, -5}, {100, 5}}, true, {}, {"You passed me! Don't let up now!", "Caught you! Come on, pass me!"}},
    };
    for (const Case& c : cases) {
        Restart();
        if (c.coach) MakeCoach();
        MakeGhost();
        ghost->introSeconds = 0.0f;
        ghost->Begin(0.0f);
        say.lines.clear();
        std::vector<std::string> panel;
        std::string last;
        auto gapAt = [&](float t) {
            float g = 0;
            for (const Step& s : c.series)
                if (t >= s.from) g = s.gapM;
            return g;
        };
        km = 0.0f;
        engine->Step(kDt);  // the runner's start
        while (ghost->t() < 130.0f) {
            km = -gapAt(ghost->t() + kDt) / 1000.0f;
            engine->Step(kDt);
            if (ghost->hud() && ghost->hud()->activeSelf() && ghost->hudMsg()->text() != last) {
                last = ghost->hudMsg()->text();
                if (last.rfind("I'm your", 0) != 0) {
                    panel.push_back(last);
                    EXPECT_NEAR(ghost->hudTimer(), 4.5f - kDt, 1e-4f);
                }
            }
        }
        std::vector<std::string> said;
        for (const auto& l : say.lines)
            if (l.text.find(" m ahead") == std::string::npos) said.push_back(l.text);
        EXPECT_EQ(said, c.said) << c.series.size() << " steps";
        EXPECT_EQ(panel, c.panel) << c.series.size() << " steps";
    }
}

TEST_F(ReplayTest, Outcomes) {
    // Beaten: the runner covers the ghost's 1 km first.
    MakeCoach();
    MakeGhost(1.0f, 600);
    ghost->Begin(0.0f);
    Frames(30);
    km = 1.0f;
    Frames(8);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Ghost beaten: new monthly speed record!"});
    EXPECT_TRUE(say.lines[0].important);
    EXPECT_EQ(RunProgress::D().ghostWins, 1);
    EXPECT_EQ(ghost->SessionResult(), 1);
    EXPECT_FALSE(ghost->figureShown());
    EXPECT_GT(ghost->outcomeAt(), 0.0f);

    // Won: the ghost's clock ends first; covering the total afterwards says nothing more.
    ghost->Begin(0.0f);
    say.lines.clear();
    km = 0.0f;
    while (ghost->t() < 5.0f + 600.0f) engine->Step(kDt);
    ASSERT_FALSE(say.lines.empty());
    EXPECT_EQ(say.lines.back().text, "Your ghost finished its 1.0 km first: next time it's yours!");
    EXPECT_TRUE(say.lines.back().important);
    EXPECT_EQ(ghost->SessionResult(), -1);
    EXPECT_NEAR(ghost->outcomeAt(), 605.0f, 0.3f);
    const size_t said = say.lines.size();
    km = 1.5f;  // past the ghost's end point by 500 m
    Frames(400);
    EXPECT_EQ(say.lines.size(), said) << say.lines.back().text;
    EXPECT_EQ(RunProgress::D().ghostWins, 1);
    EXPECT_FALSE(ghost->figureShown());

    // Not shown: nothing at all, but the run is recorded and saved.
    GhostRunner::ShowGhost = false;
    ghost->Begin(0.0f);
    say.lines.clear();
    for (int i = 1; i <= 4 * 700; ++i) {
        km = 0.002f * static_cast<float>(i) / 4.0f;
        engine->Step(kDt);
    }
    EXPECT_TRUE(say.lines.empty());
    EXPECT_FALSE(ghost->figureShown());
    EXPECT_FALSE(ghost->hud()->activeSelf());
    EXPECT_EQ(ghost->SessionResult(), 2);
    ghost->End(true);
    EXPECT_TRUE(ghost->savedThisRun());
    GhostRunner::ShowGhost = true;
}

TEST_F(ReplayTest, SampleAndClipSpeed) {
    MakeGhost();
    ghost->SaveMonthBest(Samples{0.0f, 0.003f, 0.004f});
    struct Case {
        float time, km;
    };
    for (const Case& c : {Case{0, 0}, Case{0.5f, 0.0015f}, Case{1.25f, 0.00325f}, Case{2, 0.004f}, Case{9, 0.004f}})
        EXPECT_NEAR(ghost->Sample(c.time), c.km, 1e-7f) << c.time;
    struct Speed {
        float kmh, speed;
    };
    for (const Speed& s : {Speed{10.8f, 1.0f}, Speed{1.4f, 0.0f}, Speed{1.5f, 0.6f}, Speed{25.0f, 1.6f}, Speed{9.0f, 0.8333333f}})
        EXPECT_NEAR(GhostRunner::ClipSpeed(s.kmh), s.speed, 1e-5f) << s.kmh;

    // In a run: the runner's own speed during the intro, then the ghost's, 0 once it has ended.
    Restart();
    MakeCoach();
    MakeGhost();
    ghost->SaveMonthBest(Samples{0.0f, 0.003f, 0.006f, 0.009f});  // 10.8 km/h
    ghost->Begin(0.0f);
    kmh = 25.0f;
    Frames(4);
    EXPECT_NEAR(ghost->clipSpeed(), 1.6f, 1e-5f);
    Frames(20);  // 6 s: past the intro
    EXPECT_NEAR(ghost->clipSpeed(), 1.0f, 1e-5f);
}

} // namespace
} // namespace jv
