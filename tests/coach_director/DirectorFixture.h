#pragma once
// A coach director on the coach's object, with scripted figures (locomotion speed, display speed,
// distance, cadence), scripted random draws, a fixed clock, the language chosen per test, no menu shown,
// and optionally a watch, a progress record and a ghost. Frames of exactly 1/8 s, so a rule evaluation
// falls on every fourth frame.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "coach/CoachDirector.h"
#include "coach/ProgressLinks.h"
#include "coach/VirtualCoachPacer.h"
#include "core/Loc.h"
#include "core/RunLinks.h"
#include "core/UserProfile.h"
#include "menus/RunScreens.h"
#include "platform/store/Prefs.h"
#include "platform/time/Clock.h"
#include "support/EngineFixture.h"

namespace jv::test {

class FakeWatch final : public Component, public WatchLink {
public:
    void ShowWatchBanner(const std::string&, float) override {}
    float CurrentHeartRate() const override { return hr; }
    float TotalCaloriesKcal() const override { return kcal; }
    bool wantsFrameCalls() const override { return false; }
    float hr = 0.0f, kcal = 0.0f;
};

class FakeProgress final : public RunProgressLink {
public:
    void Refresh(const CoachProgress& s) override { ++refreshes, refreshedRuns = s.runs; }
    void BeginSession() override { ++begins; }
    void Tick(const RunProgressLive& live, CoachDirector&, const Culture&) override { ticks.push_back(live); }
    void OnRunEnd(float km) override { ends.push_back(km); weekKm += km; }
    int ChallengeDay() const override { return chDay; }
    bool ChallengeDone() const override { return chDone; }
    bool ChallengeDoneThisRun() const override { return false; }
    std::string ChallengeText(const Culture&) const override { return "Run 2 km"; }
    int SessionMedalCount() const override { return 0; }
    float WeekKm() const override { return weekKm; }
    float WeekGoal() const override { return weekGoal; }
    std::string Text(std::string_view id) const override {
        if (id == "msg_week_status") return "Week: {0} / {1} km";
        if (id == "msg_challenge_today") return "CHALLENGE: {0}";
        return std::string(id);
    }
    int refreshes = 0, refreshedRuns = -1, begins = 0, chDay = -1;
    bool chDone = false;
    float weekKm = 0.0f, weekGoal = 10.0f;
    std::vector<RunProgressLive> ticks;
    std::vector<float> ends;
};

class DirectorTest : public EngineTest {
protected:
    static constexpr float kDt = 0.125f;
    // 2026-12-27, a Sunday; day number 9857.
    static constexpr DateTime kNow{2026, 12, 27, 10, 0, 0, 0};

    void SetUp() override {
        EngineTest::SetUp();
        Clock::Set(kNow);
        // A device past its one-time full reset, which the ghost runner would run at the director's start.
        Prefs::SetInt("HLM_BUILD_RESET_EPOCH", 2);
        RunScreens::Visible = false;
        RunScreens::Waiting = true;
        fig = {};
        rs.clear();
        indices.clear();
    }
    void TearDown() override {
        RunProgressLink::Publish(nullptr);
        EngineTest::TearDown();
    }

    // A fresh engine, for tables whose cases each need their own scene.
    void Restart() {
        TearDown();
        SetUp();
    }

    // Creates the coach and its director in the language (0 Italian .. 5 Portuguese).
    void Make(int lang = 1, bool avatar = true) {
        Prefs::SetInt(Loc::kOverrideKey, lang);
        GameObject* go = GameObject::Create("Coach");
        if (avatar) {
            coach = go->AddComponent<VirtualCoachPacer>();
            coach->femaleCoachPrefab = [] {
                GameObject* root = GameObject::Create("Model");
                GameObject::Create("Head")->transform()->SetParent(root->transform(), false);
                return root;
            };
            coach->maleCoachPrefab = coach->femaleCoachPrefab;
        }
        director = go->AddComponent<CoachDirector>();
        director->figures = [this] { return fig; };
        // Draws in [0, 1] come from `rs` (0.9 when it is empty); every other range gives its low end.
        director->rangeDraw = [this](float a, float b) {
            if (a != 0.0f || b != 1.0f) return a;
            if (rs.empty()) return 0.9f;
            const float v = rs.front();
            rs.pop_front();
            return v;
        };
        director->indexDraw = [this](int) {
            if (indices.empty()) return 0;
            const int v = indices.front();
            indices.pop_front();
            return v;
        };
        // Quiet unless a test wants them: no motivation lines, no voice phrases.
        director->motivationEvery = {1e5f, 1e5f};
        director->voiceStartDelay = 1e5f;
        fig.locomotion = true;
    }
    FakeWatch* AddWatch() { return GameObject::Create("Band")->AddComponent<FakeWatch>(); }
    void StoreProgress(const CoachProgress& p) { Prefs::SetString(CoachDirector::PrefKey, ToJson(p)); }

    // The runner at a steady speed: locomotion 3 m/s, the display at kmh, distance growing with it.
    void Run(float seconds, float kmh = 10.0f) {
        fig.gaitSpeed = 3.0f;
        fig.speedKmh = kmh;
        Advance(seconds, kmh);
    }
    void Stand(float seconds) {
        fig.gaitSpeed = 0.0f;
        fig.speedKmh = 0.0f;
        Advance(seconds, 0.0f);
    }
    void Advance(float seconds, float kmh) {
        const int n = static_cast<int>(seconds / kDt + 0.5f);
        for (int i = 0; i < n; ++i) {
            fig.distanceKm += kmh * kDt / 3600.0f;
            engine->Step(kDt);
        }
    }
    // Keys of the lines shown and waiting, in order.
    std::vector<std::string> Keys() const {
        std::vector<std::string> out;
        for (std::string_view k : director->shownKeys()) out.emplace_back(k);
        for (int i = 0; i < director->queued(); ++i) out.emplace_back(director->queuedLine(i).key);
        return out;
    }
    int Count(std::string_view key) const {
        int n = 0;
        for (const std::string& k : Keys()) n += k == key;
        return n;
    }
    // Lets every waiting line through at once: the bubble is free again.
    void DrainBubble() {
        for (int i = 0; i < 8 && director->queued() > 0; ++i) {
            coach->ShowCoachCallout("", 0.0f);
            director->FlushQueue();
        }
    }

    VirtualCoachPacer* coach = nullptr;
    CoachDirector* director = nullptr;
    CoachDirector::Figures fig;
    std::deque<float> rs;
    std::deque<int> indices;
};

} // namespace jv::test
