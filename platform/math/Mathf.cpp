#include "platform/math/Mathf.h"

#include <array>
#include <cstdint>

namespace jv {

namespace {

// A fixed shuffle of 0..255, repeated once so lookups of i + 1 need no wrap.
constexpr std::array<std::uint8_t, 512> MakePermutation() {
    std::array<std::uint8_t, 512> p{};
    for (int i = 0; i < 256; ++i) p[i] = static_cast<std::uint8_t>(i);
    std::uint32_t state = 0x9E3779B9u;
    for (int i = 255; i > 0; --i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        int j = static_cast<int>(state % static_cast<std::uint32_t>(i + 1));
        std::uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
    for (int i = 0; i < 256; ++i) p[256 + i] = p[i];
    return p;
}

constexpr std::array<std::uint8_t, 512> kPermutation = MakePermutation();

// Eight unit gradients, 45 degrees apart.
constexpr float kDiagonal = 0.70710678f;
constexpr float kGradX[8] = {1.0f, kDiagonal, 0.0f, -kDiagonal, -1.0f, -kDiagonal, 0.0f, kDiagonal};
constexpr float kGradY[8] = {0.0f, kDiagonal, 1.0f, kDiagonal, 0.0f, -kDiagonal, -1.0f, -kDiagonal};

float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float Corner(int hash, float dx, float dy) {
    int g = hash & 7;
    return kGradX[g] * dx + kGradY[g] * dy;
}

} // namespace

float Mathf::PerlinNoise(float x, float y) {
    float fx = std::floor(x);
    float fy = std::floor(y);
    // Wrap the cell index into the table; negative cells wrap the same way.
    int xi = static_cast<int>(static_cast<long long>(fx) & 255);
    int yi = static_cast<int>(static_cast<long long>(fy) & 255);
    float dx = x - fx;
    float dy = y - fy;
    const auto& p = kPermutation;
    int aa = p[p[xi] + yi], ab = p[p[xi] + yi + 1];
    int ba = p[p[xi + 1] + yi], bb = p[p[xi + 1] + yi + 1];
    float u = Fade(dx);
    float v = Fade(dy);
    float bottom = LerpUnclamped(Corner(aa, dx, dy), Corner(ba, dx - 1.0f, dy), u);
    float top = LerpUnclamped(Corner(ab, dx, dy - 1.0f), Corner(bb, dx - 1.0f, dy - 1.0f), u);
    // Unit gradients keep the raw value within about +-0.71; stretch it to fill 0..1.
    float n = LerpUnclamped(bottom, top, v) / kDiagonal;
    return Clamp01(0.5f + 0.5f * n);
}

} // namespace jv
