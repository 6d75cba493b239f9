#pragma once
// Draws the live engine's scene once per frame. The GL renderer needs a current OpenGL 3.3 core context
// (the desktop window's); the headless one draws nothing and is what tests and the headless run use.
#include <cstdint>
#include <memory>
#include <vector>

namespace jv::drivers {

class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    // False (with a logged error) when the renderer cannot work; the caller falls back to headless.
    virtual bool Init() = 0;
    // The main camera's view, the canvases and the full-screen passes, into a width x height target.
    virtual void Render(int width, int height) = 0;
    // The last rendered image as RGBA bytes, bottom row first. False when there is none.
    virtual bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba) { return false; }
};

class HeadlessRenderer final : public FrameRenderer {
public:
    bool Init() override { return true; }
    void Render(int, int) override {}
};

// OpenGL 3.3 core through libepoxy.
std::unique_ptr<FrameRenderer> MakeGLRenderer();

} // namespace jv::drivers
