// The fixed-step accumulator at the frame rates a headset runs at, through hitches and pauses.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene/Engine.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

class StepCounter : public Component {
public:
    int fixed = 0;
    double maxLead = 0.0; // how far fixed time ran ahead of frame time
    void FixedUpdate() override {
        ++fixed;
        maxLead = std::max(maxLead, Time::timeAsDouble() - Engine::Current().clocks().time());
    }
};

using FixedStepTest = test::EngineTest;

TEST_F(FixedStepTest, FixedStepsMatchGameTimeAtEveryRefreshRate) {
    for (float fps : {60.0f, 72.0f, 90.0f, 120.0f, 144.0f}) {
        SCOPED_TRACE(fps);
        engine.reset();
        engine = std::make_unique<Engine>();
        auto* c = GameObject::Create("C")->AddComponent<StepCounter>();
        const int frames = static_cast<int>(std::lrint(fps * 60.0f));
        for (int i = 0; i < frames; ++i) engine->Step(1.0f / fps);
        // A minute at 0.02 s steps, give or take the step the last frame's rounding decides.
        EXPECT_NEAR(c->fixed, 3000, 1);
        EXPECT_LE(c->maxLead, 1e-6);
        EXPECT_NEAR(engine->clocks().fixedTime(), engine->clocks().time(), 0.02 + 1e-6);
    }
}

TEST_F(FixedStepTest, HitchIsCappedAndZeroTimeScaleRunsNoSteps) {
    auto* c = GameObject::Create("C")->AddComponent<StepCounter>();
    engine->Step(0.5f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), engine->clocks().maximumDeltaTime());
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.5f);
    EXPECT_EQ(c->fixed, 16); // 0.333 s of game time
    Time::SetTimeScale(0.0f);
    const double before = engine->clocks().time();
    Frames(30);
    EXPECT_EQ(c->fixed, 16);
    EXPECT_EQ(engine->clocks().time(), before);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    Time::SetTimeScale(1.0f);
    Frames(72);
    EXPECT_NEAR(c->fixed, 16 + 50, 1);
}

} // namespace
} // namespace jv
