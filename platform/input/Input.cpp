/*
 * Gathers raw key, mouse and text events between frames and shows the game one fixed picture per
 * frame. InputFeed writes events to the raw and pending members; BeginFrame moves them to the
 * members Input reads and clears what counts for one frame only. Both sides reach this state
 * through S(), so it belongs to the current engine. The presence flags and the cursor lock skip
 * the hand-over and apply at once.
 */
#include "platform/input/Input.h"

#include <bitset>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/text/Utf8.h"

namespace jv {
namespace {

constexpr size_t kKeys = static_cast<size_t>(Key::Count);
constexpr size_t kButtons = static_cast<size_t>(MouseButton::Count);

// A bitset's operator[] does not check its index, so a value past the end is mapped to slot 0.
size_t Index(Key k) { return static_cast<size_t>(k) < kKeys ? static_cast<size_t>(k) : 0; }
size_t Index(MouseButton b) { return static_cast<size_t>(b) < kButtons ? static_cast<size_t>(b) : 0; }

// Held state plus the edges seen since the frame's input was last taken over.
template <size_t N>
struct Switches {
    std::bitset<N> raw, pressed, released; // fed
    std::bitset<N> held, down, up;          // as this frame sees them

    void Press(size_t i) {
        if (raw[i]) return; // auto-repeat of a held key is not a new press
        raw[i] = true;
        pressed[i] = true;
    }
    void Release(size_t i) {
        // A release with no press before it, such as one that follows ReleaseAll, leaves no edge.
        if (!raw[i]) return;
        raw[i] = false;
        released[i] = true;
    }
    void ReleaseAll() {
        // Must run before raw is cleared. The |= keeps the releases already seen since the last
        // Latch.
        released |= raw;
        raw.reset();
    }
    void Latch() {
        held = raw;
        down = pressed;
        up = released;
        // Only the edges are cleared, so they last one frame; raw stays, because a key still down
        // must read as held next frame too.
        pressed.reset();
        released.reset();
    }
};

} // namespace

// Per-engine input state; taken over once per frame before Update.
class InputSystem final : public EngineSystem {
public:
    InputSystem() {
        // Room for ordinary typing, so that a frame's text seldom allocates.
        typedPending.reserve(64);
        typed.reserve(64);
        frameText.reserve(64);
    }

    void BeginFrame() override {
        keys.Latch();
        mouse.Latch();
        mousePosition = pendingMousePosition;
        mouseDelta = pendingMouseDelta;
        scroll = pendingScroll;
        // Movement and scroll are sums over one frame and start again from zero; the pointer
        // position carries on.
        pendingMouseDelta = Vector2::zero();
        pendingScroll = Vector2::zero();
        // Swapping hands the old buffer back for reuse. Text fed by a handler below lands in
        // typedPending and waits for the next frame, so typed does not change while it is being
        // walked.
        typed.swap(typedPending);
        typedPending.clear();
        frameText.clear();
        for (char32_t c : typed) AppendUtf8(frameText, c);
        // Comes last, in a loop of its own, so a handler already sees this frame's keys, mouse and
        // complete inputString.
        for (char32_t c : typed) Input::textInput().Invoke(c);
    }

    Switches<kKeys> keys;
    Switches<kButtons> mouse;
    Vector2 pendingMousePosition, pendingMouseDelta, pendingScroll;
    Vector2 mousePosition, mouseDelta, scroll;
    std::vector<char32_t> typedPending, typed;
    std::string frameText;
    bool keyboardPresent = false;
    bool mousePresent = false;
    bool cursorLocked = false;
};

namespace {
InputSystem& S() { return Engine::Current().Service<InputSystem>(); }
} // namespace

bool Input::GetKey(Key k) { return S().keys.held[Index(k)]; }
bool Input::GetKeyDown(Key k) { return S().keys.down[Index(k)]; }
bool Input::GetKeyUp(Key k) { return S().keys.up[Index(k)]; }
float Input::GetAxis(std::string_view name) {
    auto pair = [](Key minus1, Key minus2, Key plus1, Key plus2) {
        const float plus = GetKey(plus1) || GetKey(plus2) ? 1.0f : 0.0f;
        const float minus = GetKey(minus1) || GetKey(minus2) ? 1.0f : 0.0f;
        // Two keys for one side count once: A with LeftArrow is still -1, and A with D gives 0.
        return plus - minus;
    };
    if (name == "Horizontal") return pair(Key::A, Key::LeftArrow, Key::D, Key::RightArrow);
    if (name == "Vertical") return pair(Key::S, Key::DownArrow, Key::W, Key::UpArrow);
    return 0.0f;
}
bool Input::anyKey() { return S().keys.held.any() || S().mouse.held.any(); }
bool Input::anyKeyDown() { return S().keys.down.any() || S().mouse.down.any(); }
const std::string& Input::inputString() { return S().frameText; }
Event<char32_t>& Input::textInput() {
    static Event<char32_t> e;
    return e;
}
Vector2 Input::mousePosition() { return S().mousePosition; }
Vector2 Input::mouseDelta() { return S().mouseDelta; }
Vector2 Input::mouseScrollDelta() { return S().scroll; }
bool Input::GetMouseButton(MouseButton b) { return S().mouse.held[Index(b)]; }
bool Input::GetMouseButtonDown(MouseButton b) { return S().mouse.down[Index(b)]; }
bool Input::GetMouseButtonUp(MouseButton b) { return S().mouse.up[Index(b)]; }
bool Input::keyboardPresent() { return S().keyboardPresent; }
bool Input::mousePresent() { return S().mousePresent; }
bool Input::cursorLocked() { return S().cursorLocked; }
void Input::SetCursorLocked(bool locked) { S().cursorLocked = locked; }

void InputFeed::Press(Key k) {
    // None is no key; letting it through would make anyKey true.
    if (k != Key::None) S().keys.Press(Index(k));
}
void InputFeed::Release(Key k) {
    if (k != Key::None) S().keys.Release(Index(k));
}
void InputFeed::Type(std::string_view utf8) {
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t c = DecodeUtf8(utf8, pos);
        // A genuine U+FFFD in the text is dropped as well, since it looks the same as a decoding
        // error.
        if (c != kReplacementChar) Type(c);
    }
}
void InputFeed::Type(char32_t c) {
    auto& s = S();
    // A stuck driver must not grow the buffer without bound between two frames.
    if (s.typedPending.size() < 256) s.typedPending.push_back(c);
}
void InputFeed::MoveMouseTo(Vector2 p) {
    auto& s = S();
    // Uses the old pending position, so it must come before the next line. Moves add up: x going
    // from 10 to 15 to 12 gives +2 for the frame.
    s.pendingMouseDelta = s.pendingMouseDelta + (p - s.pendingMousePosition);
    s.pendingMousePosition = p;
}
// Adds movement only; the reported pointer position stays where it was.
void InputFeed::MoveMouseBy(Vector2 d) { S().pendingMouseDelta = S().pendingMouseDelta + d; }
void InputFeed::Scroll(Vector2 d) { S().pendingScroll = S().pendingScroll + d; }
void InputFeed::PressMouse(MouseButton b) { S().mouse.Press(Index(b)); }
void InputFeed::ReleaseMouse(MouseButton b) { S().mouse.Release(Index(b)); }
void InputFeed::SetKeyboardPresent(bool p) { S().keyboardPresent = p; }
void InputFeed::SetMousePresent(bool p) { S().mousePresent = p; }
void InputFeed::ReleaseAll() {
    // Text, movement and scroll already pending are left alone and still reach the next frame.
    S().keys.ReleaseAll();
    S().mouse.ReleaseAll();
}

} // namespace jv
