#pragma once
// Keyboard and mouse as the game reads them. A driver (the SDL window) or a test feeds raw events through
// InputFeed at any time; once per frame, before Update, the input system takes them over, so that "pressed
// this frame" and "released this frame" hold for exactly one frame and the typed text of the frame is fixed.
// All state belongs to the live engine and is gone with it.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/math/Vector2.h"
#include "platform/scene/Event.h"

namespace jv {

enum class Key : uint16_t {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadEnter, KeypadPeriod, KeypadPlus, KeypadMinus, KeypadMultiply, KeypadDivide,
    Return, Escape, Backspace, Tab, Space, Delete, Insert, Home, End, PageUp, PageDown,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Minus, Equals, Comma, Period, Slash, Semicolon, Quote, LeftBracket, RightBracket, Backslash, BackQuote,
    Count
};

enum class MouseButton : uint8_t { Left = 0, Right = 1, Middle = 2, Count = 3 };

class Input {
public:
    // Held now; went down this frame; came up this frame. A key pressed and released between two frames
    // reads as down and up in the next frame (and not held).
    static bool GetKey(Key k);
    static bool GetKeyDown(Key k);
    static bool GetKeyUp(Key k);
    // The axes "Horizontal" (A/D and the left/right arrows) and "Vertical" (S/W and the down/up arrows),
    // -1..1 while held; 0 for any other name.
    static float GetAxis(std::string_view name);
    static bool anyKey();
    static bool anyKeyDown();
    // Characters typed during the last frame, UTF-8, in typing order.
    static const std::string& inputString();
    // Raised once per typed character (a Unicode code point) as the frame's input is taken over.
    static Event<char32_t>& textInput();

    // Pointer in window pixels, origin at the bottom-left corner, y up.
    static Vector2 mousePosition();
    // Movement and wheel of the last frame.
    static Vector2 mouseDelta();
    static Vector2 mouseScrollDelta();
    static bool GetMouseButton(MouseButton b);
    static bool GetMouseButtonDown(MouseButton b);
    static bool GetMouseButtonUp(MouseButton b);
    static bool GetMouseButton(int b) { return b >= 0 && b < 3 && GetMouseButton(static_cast<MouseButton>(b)); }
    static bool GetMouseButtonDown(int b) {
        return b >= 0 && b < 3 && GetMouseButtonDown(static_cast<MouseButton>(b));
    }
    static bool GetMouseButtonUp(int b) { return b >= 0 && b < 3 && GetMouseButtonUp(static_cast<MouseButton>(b)); }

    // A headset has neither; the desktop and tests say so through the feed.
    static bool keyboardPresent();
    static bool mousePresent();

    // Asked by the game; the driver hides and captures the pointer while it is set.
    static bool cursorLocked();
    static void SetCursorLocked(bool locked);
};

// Raw events from a driver or a test. Nothing here is seen by Input before the next frame starts.
class InputFeed {
public:
    static void Press(Key k);
    static void Release(Key k);
    static void Tap(Key k) { Press(k); Release(k); }
    // UTF-8 text; invalid bytes are dropped.
    static void Type(std::string_view utf8);
    static void Type(char32_t codePoint);
    static void MoveMouseTo(Vector2 position);
    static void MoveMouseBy(Vector2 delta); // relative motion (a locked cursor does not move)
    static void Scroll(Vector2 delta);
    static void PressMouse(MouseButton b);
    static void ReleaseMouse(MouseButton b);
    static void SetKeyboardPresent(bool present);
    static void SetMousePresent(bool present);
    // Focus lost: everything held comes up in the next frame.
    static void ReleaseAll();
};

} // namespace jv
