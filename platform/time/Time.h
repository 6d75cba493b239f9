#pragma once
// The frame clocks and the Time view of them. The engine's frame loop is the only writer (and Time's two
// setters); everyone else reads.
#include <cstdint>

namespace jv {

class Engine;

class FrameClocks {
public:
    double time() const { return time_; }  // game time
    double unscaledTime() const { return unscaledTime_; }
    double realTime() const { return realTime_; }
    double fixedTime() const { return fixedTime_; }
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    float timeScale() const { return timeScale_; }
    float maximumDeltaTime() const { return maximumDeltaTime_; }
    int64_t frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }

    // The live engine's clocks (the engine must exist).
    static const FrameClocks& Live() { return *live_; }

private:
    friend class Engine;
    friend struct Time;
    static inline FrameClocks* live_ = nullptr;

    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    double realTime_ = 0.0;
    double fixedTime_ = 0.0;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    float fixedDeltaTime_ = 0.02f;
    float timeScale_ = 1.0f;
    float maximumDeltaTime_ = 0.3333333f;
    int64_t frameCount_ = 0;
    bool inFixedStep_ = false;
};

// Game, unscaled and real clocks. Inside FixedUpdate, deltaTime is the fixed step.
struct Time {
    static float time() { return static_cast<float>(timeAsDouble()); }
    static double timeAsDouble() { return C().inFixedStep_ ? C().fixedTime_ : C().time_; }
    static float deltaTime() { return C().inFixedStep_ ? C().fixedDeltaTime_ : C().deltaTime_; }
    static float unscaledTime() { return static_cast<float>(C().unscaledTime_); }
    static double unscaledTimeAsDouble() { return C().unscaledTime_; }
    static float unscaledDeltaTime() { return C().unscaledDeltaTime_; }
    static float realtimeSinceStartup() { return static_cast<float>(C().realTime_); }
    static double realtimeSinceStartupAsDouble() { return C().realTime_; }
    static float fixedDeltaTime() { return C().fixedDeltaTime_; }
    static void SetFixedDeltaTime(float v) { C().fixedDeltaTime_ = v > 0.0001f ? v : 0.0001f; }
    static float fixedTime() { return static_cast<float>(C().fixedTime_); }
    static float timeScale() { return C().timeScale_; }
    static void SetTimeScale(float s) { C().timeScale_ = s < 0.0f ? 0.0f : s; }
    static int64_t frameCount() { return C().frameCount_; }
    // The longest frame step the game clock takes (a longer frame is cut to it).
    static float maximumDeltaTime() { return C().maximumDeltaTime_; }
    static void SetMaximumDeltaTime(float v) { C().maximumDeltaTime_ = v > 0.0001f ? v : 0.0001f; }

private:
    static FrameClocks& C();
};

} // namespace jv
