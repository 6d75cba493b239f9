#pragma once
// The engine's shared random generator (seedable, reset with every engine instance) and a deterministic
// generator for fixed-seed uses (synthesised sounds, tips order).
#include <cstdint>

#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace jv {

class SeededRandom {
public:
    explicit SeededRandom(uint32_t seed = 1) { Seed(seed); }
    void Seed(uint32_t seed);
    uint32_t NextUInt();
    // [0, 2^31 - 1)
    int Next();
    // [0, max) for max > 0, else 0
    int Next(int max);
    // [min, max) for max > min, else min
    int Next(int min, int max);
    // [0, 1)
    double NextDouble();
    // [0, 1) in single precision (from the top 24 bits, so it never rounds up to 1)
    float NextFloat();
    // [0, 1] with both ends included
    float Value();

private:
    uint32_t s_[4];
};

class Random {
public:
    static void InitState(uint32_t seed);
    // [0, 1], both ends included.
    static float value();
    // Uniform in [a, b] with both ends included.
    static float Range(float a, float b);
    // From a to b - 1 (a when b <= a).
    static int Range(int a, int b);
    static Vector3 onUnitSphere();
    static Vector3 insideUnitSphere();
    static Vector2 insideUnitCircle();
    static SeededRandom& generator();
};

} // namespace jv
