#include <gtest/gtest.h>

#include <cmath>

#include "world/rig/HeadBob.h"

namespace jv {
namespace {

// A run-in-place detector as the locomotion runs it: every 0.02 s fixed step it compares the head height
// with the last sample; a rise above 5 mm counts a step unless one is pending, a fall below -3 mm confirms
// the pending step, and a pending step lapses 0.2 s after it was counted.
struct Detector {
    float last = 0.0f;
    float cooldown = 0.0f;
    bool pending = false;
    int steps = 0, confirmed = 0;
    void Sample(float h, float dt) {
        if (cooldown > 0.0f && (cooldown -= dt) <= 0.0f) pending = false;
        float change = h - last;
        last = h;
        if (change > 0.005f && !pending) {
            pending = true;
            cooldown = 0.2f;
            ++steps;
        } else if (change < -0.003f && pending) {
            pending = false;
            ++confirmed;
        }
    }
};

TEST(HeadBob, EveryPeriodCountsOnceAndIsConfirmedAcrossCadences) {
    for (float cadence = 60.0f; cadence <= 220.0f; cadence += 5.0f) {
        HeadBob bob;
        bob.cadence = cadence;
        Detector d;
        d.last = bob.eyeHeight;
        // The head is moved once per 72 Hz frame; the detector samples what the last frame left.
        const double frame = 1.0 / 72.0, fixed = 0.02, seconds = 12.0;
        double nextFixed = fixed;
        float head = bob.HeightAt(0.0);
        for (double t = frame; t <= seconds; t += frame) {
            while (nextFixed <= t) {
                d.Sample(head, 0.02f);
                nextFixed += fixed;
            }
            head = bob.HeightAt(t);
        }
        int periods = static_cast<int>(std::floor(seconds * cadence / 60.0));
        EXPECT_NEAR(d.steps, periods, 1) << cadence;
        EXPECT_NEAR(d.confirmed, d.steps, 1) << cadence;
    }
}

TEST(HeadBob, StandsStillAtLowCadence) {
    HeadBob bob;
    bob.cadence = 30.0f;
    for (double t = 0.0; t < 3.0; t += 0.01) EXPECT_EQ(bob.HeightAt(t), bob.eyeHeight);
}

} // namespace
} // namespace jv
