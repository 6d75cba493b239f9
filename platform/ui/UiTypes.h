#pragma once
// Small value types shared by the UI components and the driver that draws them.
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"

namespace jv {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// One textured, coloured rectangle in the local space of the element that made it (canvas units, y up).
// Texture coordinates are normalised, v up from the bottom of the image.
struct UiQuad {
    Vector2 min;
    Vector2 max;
    Vector2 uvMin;
    Vector2 uvMax;
    Color color = Color::white();
};

} // namespace jv
