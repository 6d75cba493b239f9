/*
 * Holds colours in two forms, floats for arithmetic and bytes for compact values, and converts
 * between them. Bytes turn into floats implicitly, while the lossy way back has to be written out.
 * The operators work on all four components, alpha included, and do not clamp. Values are limited
 * only on the way to bytes, and Lerp limits its t.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/math/Vector4.h"

namespace jv {

// Color can name this type in a constructor before it is complete; the constructor's body has to
// wait until Color32 is defined.
struct Color32;

// Linear RGBA, components nominally 0..1 (not clamped: HDR values pass through).
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    // Opaque by default, so a default Color equals black(), not clear().
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color(Color32 c);  // defined below

    static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color yellow() { return {1.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
    static constexpr Color grey() { return gray(); }

    // An index other than 0, 1 or 2 gives alpha, so no index reaches outside the struct.
    constexpr float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    constexpr float operator[](int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }

    // Perceived brightness.
    constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    // Alpha is left out. A result above 1 means the colour has an HDR component.
    constexpr float maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }
    constexpr Vector4 ToVector4() const { return {r, g, b, a}; }

    // A t outside 0..1 carries on past the ends: from 0.2 to 0.6 with t = 1.5 gives 0.8.
    static constexpr Color LerpUnclamped(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // Clamping t keeps the result between x and y, so t = 1.5 gives y.
    static constexpr Color Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }

    // "RRGGBB" or "RRGGBBAA", with or without a leading '#', either case. Nothing on anything else.
    static std::optional<Color> FromHex(std::string_view text);
    // Upper case, no '#': "RRGGBB" or "RRGGBBAA".
    std::string ToHex(bool withAlpha = false) const;
};

// 8-bit RGBA.
struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    // Opaque by default, matching Color.
    std::uint8_t a = 255;

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_ = 255)
        : r(r_), g(g_), b(b_), a(a_) {}
    // Clamped to 0..1 and rounded to nearest, ties to even.
    explicit Color32(Color c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

    static std::uint8_t ToByte(float v) {
        // Clamping first keeps the cast in range, so an HDR value of 1.7 gives 255. nearbyint
        // follows the current rounding mode, by default ties to even: 0.5 becomes 127.5 and then
        // 128.
        return static_cast<std::uint8_t>(std::nearbyint(Mathf::Clamp01(v) * 255.0f));
    }
};

// Exact, unlike the comparison of Color, since bytes carry no rounding noise.
constexpr bool operator==(Color32 x, Color32 y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
constexpr bool operator!=(Color32 x, Color32 y) { return !(x == y); }

// Dividing by 255 rather than 256 makes a full byte exactly 1.0; 51 gives about 0.2. ToByte turns
// each result back into the byte it came from.
constexpr Color::Color(Color32 c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

constexpr Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
constexpr Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
// Multiplies component by component, as for a tint: white leaves the other colour unchanged, and
// clear() also takes its alpha to 0.
constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
// Alpha is scaled too: white times 0.5 is half transparent as well as grey. To dim a colour only,
// put its alpha back afterwards.
constexpr Color operator*(Color x, float d) { return {x.r * d, x.g * d, x.b * d, x.a * d}; }
constexpr Color operator*(float d, Color x) { return x * d; }
constexpr Color operator/(Color x, float d) { return {x.r / d, x.g / d, x.b / d, x.a / d}; }
// Approximate, like the vectors.
constexpr bool operator==(Color x, Color y) { return x.ToVector4() == y.ToVector4(); }
// Built on the approximate ==, so colours that differ by less than its tolerance do not count as
// different.
constexpr bool operator!=(Color x, Color y) { return !(x == y); }

} // namespace jv
