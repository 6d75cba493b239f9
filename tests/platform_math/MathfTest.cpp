/*
 * Checks the scalar helpers: rounding, wrapping, interpolation, damping and noise. Pure functions
 * are tested with tables of inputs and expected results. SmoothDamp carries a velocity from call
 * to call, so it is run as a simulation and checked at every step. Noise has no table and is
 * judged by its range and smoothness over a grid.
 */
#include <gtest/gtest.h>

#include "platform/math/Mathf.h"

namespace jv {

TEST(Mathf, RoundingTiesGoToEven) {
    struct Case { float in; int out; };
    for (Case c : {Case{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {-1.5f, -2}, {-2.5f, -2},
                   {2.4f, 2}, {2.6f, 3}, {-2.6f, -3}}) {
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.out) << c.in;
        EXPECT_EQ(Mathf::Round(c.in), static_cast<float>(c.out)) << c.in;
    }
    // Floor and ceiling go by direction on the number line, not towards zero, so -0.5 gives -1 and
    // 0.
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
}

TEST(Mathf, RepeatPingPongDeltaAngleTables) {
    struct Case { float t, length, repeat, pingPong; };
    // Repeat wraps at the length and PingPong turns back there: at t = 3 with length 3 they give 0
    // and 3. For t = 4 the results are 4 - 3 = 1 and 3 - 1 = 2. Negative t still lands in range,
    // as -1 gives 2 and 1.
    for (Case c : {Case{0.0f, 3.0f, 0.0f, 0.0f}, {2.0f, 3.0f, 2.0f, 2.0f}, {3.0f, 3.0f, 0.0f, 3.0f},
                   {4.0f, 3.0f, 1.0f, 2.0f}, {7.0f, 3.0f, 1.0f, 1.0f}, {-1.0f, 3.0f, 2.0f, 1.0f},
                   {-4.0f, 3.0f, 2.0f, 2.0f}, {5.5f, 2.0f, 1.5f, 1.5f}}) {
        EXPECT_FLOAT_EQ(Mathf::Repeat(c.t, c.length), c.repeat) << c.t;
        EXPECT_FLOAT_EQ(Mathf::PingPong(c.t, c.length), c.pingPong) << c.t;
    }
    struct Angle { float current, target, delta; };
    // The result is the short way round: exactly half a turn stays +180, while 181 becomes -179.
    // For 720 to -90 the raw difference of -810 plus two full turns is -90.
    for (Angle c : {Angle{10.0f, 30.0f, 20.0f}, {350.0f, 10.0f, 20.0f}, {10.0f, 350.0f, -20.0f},
                    {0.0f, 180.0f, 180.0f}, {0.0f, 181.0f, -179.0f}, {720.0f, -90.0f, -90.0f}}) {
        EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.delta, 1e-4f) << c.current << " " << c.target;
    }
    // The result isn't wrapped: 350 plus half of the 20 degree gap is 360, not 0.
    EXPECT_NEAR(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f, 1e-4f);
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f, 1e-4f);
    // A step larger than the 20 degree gap returns the target as it was given, 10 and not 370.
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350.0f, 10.0f, 50.0f), 10.0f, 1e-4f);
}

TEST(Mathf, InterpolationClampsWhereItShould) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 4.0f, 1.5f), 4.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2.0f, 4.0f, 1.5f), 5.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 3.0f), 0.5f);
    // An empty range gives 0 instead of a division by zero.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2.0f, 2.0f, 3.0f), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 1.0f, 0.25f), 0.25f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, -1.0f, 3.0f), -1.0f);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.0001f));
}

TEST(Mathf, SmoothDampConvergesWithoutOvershoot) {
    struct Case { float from, to, smoothTime, maxSpeed; };
    // The cases cover rising, falling, a speed cap and a zero smooth time; 600 steps of 1/60 s
    // give each ten seconds to settle.
    for (Case c : {Case{0.0f, 10.0f, 0.3f, Mathf::Infinity}, {10.0f, -5.0f, 1.0f, Mathf::Infinity},
                   {0.0f, 10.0f, 0.5f, 2.0f}, {0.0f, 1.0f, 0.0f, Mathf::Infinity}}) {
        float value = c.from, velocity = 0.0f, previous = c.from;
        float direction = c.to > c.from ? 1.0f : -1.0f;
        for (int i = 0; i < 600; ++i) {
            value = Mathf::SmoothDamp(value, c.to, velocity, c.smoothTime, c.maxSpeed, 1.0f / 60.0f);
            // Multiplying by direction lets one comparison serve rising and falling cases: the
            // signed gap to the target must never turn positive.
            ASSERT_LE((value - c.to) * direction, 0.0f) << "overshoot at step " << i;
            ASSERT_GE((value - previous) * direction, 0.0f) << "went back at step " << i;
            if (c.maxSpeed < Mathf::Infinity) {
                // A cap of 2 units per second allows 2 / 60, about 0.033, in one step, plus a
                // little for rounding.
                ASSERT_LE(Mathf::Abs(value - previous), c.maxSpeed / 60.0f + 1e-4f);
            }
            previous = value;
        }
        EXPECT_NEAR(value, c.to, 1e-3f);
    }
    float velocity = 3.0f;
    // A step of zero time must leave both value and velocity untouched.
    EXPECT_EQ(Mathf::SmoothDamp(1.0f, 5.0f, velocity, 0.3f, Mathf::Infinity, 0.0f), 1.0f);
    EXPECT_EQ(velocity, 3.0f);
    // The angle form goes the short way round.
    float angle = 350.0f;
    velocity = 0.0f;
    angle = Mathf::SmoothDampAngle(angle, 10.0f, velocity, 0.3f, Mathf::Infinity, 0.1f);
    // The short way from 350 to 10 leads up through 360, so the angle must rise first.
    EXPECT_GT(angle, 350.0f);
}

TEST(Mathf, PerlinNoiseIsSmoothAndFillsItsRange) {
    // The extremes start the wrong way round so that samples inside the range pull them to the
    // real minimum and maximum.
    float lo = 1.0f, hi = 0.0f, biggestStep = 0.0f;
    for (int i = 0; i < 200; ++i) {
        for (int j = 0; j < 200; ++j) {
            // The grid covers x from -3 to 6.95 and y from 0.37 to 10.32, so negative coordinates
            // are sampled too.
            float x = i * 0.05f - 3.0f, y = j * 0.05f + 0.37f;
            float n = Mathf::PerlinNoise(x, y);
            lo = Mathf::Min(lo, n);
            hi = Mathf::Max(hi, n);
            biggestStep = Mathf::Max(biggestStep, Mathf::Abs(Mathf::PerlinNoise(x + 0.001f, y) - n));
        }
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, 0.25f);
    EXPECT_GT(hi, 0.75f);
    EXPECT_LT(biggestStep, 0.01f);
    EXPECT_EQ(Mathf::PerlinNoise(1.3f, 2.7f), Mathf::PerlinNoise(1.3f, 2.7f));
    // At whole-number coordinates the noise sits at the middle of its range.
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(3.0f, 4.0f), 0.5f);
    // Along a lattice line the noise still varies.
    float a = Mathf::PerlinNoise(5.0f, 0.3f), b = Mathf::PerlinNoise(5.0f, 1.6f), c = Mathf::PerlinNoise(5.0f, 2.4f);
    EXPECT_FALSE(a == b && b == c);
}

} // namespace jv
