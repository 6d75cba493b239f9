/*
 * One xorshift generator produces 32-bit words, and the other draws are cut from those words by
 * remainder, shift or mask. The static Random functions share a single generator that returns to
 * its default seed at each engine start, so a seed set through InitState lasts until then.
 */
#include "platform/scene/Random.h"

#include <cmath>

#include "platform/scene/Statics.h"

namespace jv {

namespace {
constexpr uint32_t kDefaultSeed = 0x4A6F7276u;
EngineStatic<SeededRandom> g_shared{SeededRandom(kDefaultSeed)};
} // namespace

void SeededRandom::Seed(uint32_t seed) {
    // Expand the seed with splitmix so that nearby seeds give unrelated streams.
    uint64_t z = seed;
    for (auto& w : s_) {
        z += 0x9E3779B97F4A7C15ull;
        uint64_t x = z;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        w = static_cast<uint32_t>(x ^ (x >> 31));
    }
    // An all-zero state would make xorshift return zero forever, so one bit is forced on.
    if (!(s_[0] | s_[1] | s_[2] | s_[3])) s_[0] = 1;
}

uint32_t SeededRandom::NextUInt() {
    // xorshift128
    uint32_t t = s_[3];
    uint32_t s = s_[0];
    s_[3] = s_[2];
    s_[2] = s_[1];
    s_[1] = s;
    t ^= t << 11;
    t ^= t >> 8;
    s_[0] = t ^ s ^ (s >> 19);
    return s_[0];
}

int SeededRandom::Next() { return static_cast<int>(NextUInt() % 0x7FFFFFFFu); }
int SeededRandom::Next(int max) { return max > 0 ? static_cast<int>(NextUInt() % static_cast<uint32_t>(max)) : 0; }
int SeededRandom::Next(int min, int max) {
    // Returns before drawing, so an empty range leaves the sequence where it was.
    if (max <= min) return min;
    // With min -3 and max 4 the span is 7, the remainder is 0 to 6 and the result is -3 to 3.
    return min + static_cast<int>(NextUInt() % static_cast<uint32_t>(static_cast<int64_t>(max) - min));
}
// The shift keeps 27 bits and the factor is 1/2^27, so the largest result stays just below 1.
double SeededRandom::NextDouble() { return (NextUInt() >> 5) * (1.0 / 134217728.0); }
float SeededRandom::NextFloat() { return static_cast<float>(NextUInt() >> 8) * (1.0f / 16777216.0f); }
float SeededRandom::Value() { return static_cast<float>(NextUInt() & 0x7FFFFFu) / 8388607.0f; }

void Random::InitState(uint32_t seed) { g_shared->Seed(seed); }
SeededRandom& Random::generator() { return g_shared.get(); }
float Random::value() { return g_shared->Value(); }
float Random::Range(float a, float b) { return a + (b - a) * value(); }
int Random::Range(int a, int b) { return g_shared->Next(a, b); }

Vector3 Random::insideUnitSphere() {
    // Draws points in the enclosing cube until one falls inside the sphere, which keeps the
    // density even; the number of values consumed therefore varies per call.
    for (;;) {
        Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 Random::onUnitSphere() {
    for (;;) {
        Vector3 p = insideUnitSphere();
        float m = p.magnitude();
        // Points too close to the centre are redrawn, as dividing by a tiny length would give an
        // unreliable direction.
        if (m > 1e-4f) return p / m;
    }
}

Vector2 Random::insideUnitCircle() {
    for (;;) {
        Vector2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

} // namespace jv
