/*
 * Describes a 2D area by one corner and a size, and derives the far edges and the center from them
 * on demand. Since only the corner and size are stored, moving an edge means adjusting the size as
 * well. Nothing reorders the edges, so a negative width or height is kept as given.
 */
#pragma once

#include "platform/math/Vector2.h"

namespace jv {

// Axis-aligned 2D rectangle from its corner (x, y) with width and height.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    constexpr Rect(Vector2 position, Vector2 size) : x(position.x), y(position.y), width(size.x), height(size.y) {}

    static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    // Derived from the size, so SetPosition moves this edge too.
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 min() const { return {xMin(), yMin()}; }
    constexpr Vector2 max() const { return {xMax(), yMax()}; }
    constexpr Vector2 position() const { return {x, y}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }

    constexpr void SetPosition(Vector2 p) { x = p.x; y = p.y; }
    constexpr void SetSize(Vector2 s) { width = s.x; height = s.y; }
    // Uses the current size, so set the size before the center when changing both.
    constexpr void SetCenter(Vector2 c) { x = c.x - width * 0.5f; y = c.y - height * 0.5f; }
    // Moves one edge, keeping the opposite edge in place.
    constexpr void SetXMin(float v) { width += x - v; x = v; }
    // The height must change before y, since it needs the old y. With y = 2 and height = 5,
    // SetYMin(3) gives height 4 and yMax stays 7.
    constexpr void SetYMin(float v) { height += y - v; y = v; }
    // A value left of x gives a negative width, and Contains then rejects every point.
    constexpr void SetXMax(float v) { width = v - x; }
    constexpr void SetYMax(float v) { height = v - y; }

    // Min edges inclusive, max edges exclusive.
    constexpr bool Contains(Vector2 p) const { return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax(); }
    // Strict overlap: rectangles that only touch do not overlap.
    constexpr bool Overlaps(const Rect& o) const {
        return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
    }
};

constexpr bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
constexpr bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }

} // namespace jv
