#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context. Its events feed platform/input
// (keyboard, typed text, mouse) and the canvas screen size. No SDL type leaks out of this header.
#include <memory>
#include <string>

namespace jv::drivers {

struct WindowOptions {
    std::string title = "Jorvane";
    int width = 1280;
    int height = 720;
    bool vsync = true;
};

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window and makes its GL context current. False (with a logged error) when either cannot be
    // made; the window is then closed again.
    bool Open(const WindowOptions& o);
    bool isOpen() const;

    // Handles the pending events: input goes to InputFeed, focus to the engine, closing the window sets
    // closeRequested. Call once per frame, before stepping the engine.
    void PumpEvents();
    bool closeRequested() const { return closeRequested_; }

    // Drawable size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    void SwapBuffers();
    std::string glRenderer() const { return glRenderer_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool closeRequested_ = false;
    int width_ = 0, height_ = 0;
    std::string glRenderer_;
};

} // namespace jv::drivers
