#pragma once
// Draws the live engine's scene once per frame: the render layer builds the frame's draw list (culled,
// resolved) and the backend draws that list. The GL backend (drivers/gl) needs a current OpenGL 3.3 core
// context; the headless one builds the list and draws nothing, for tests and runs without a window.
#include <cstdint>
#include <vector>

#include "platform/render/DrawList.h"

namespace jv {

class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    // False (with a logged error) when the renderer cannot work; the caller falls back to headless.
    virtual bool Init() = 0;
    // The main camera's view, the canvases and the full-screen passes, into a width x height target.
    void Render(int width, int height) {
        builder_.Build(width, height, list_);
        Draw(list_, width, height);
    }
    // The last rendered image as RGBA bytes, bottom row first. False when there is none.
    virtual bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba) { return false; }

    // The last frame's list and its draw calls.
    const DrawList& lastFrame() const { return list_; }
    int drawCalls() const { return list_.drawCalls(); }
    DrawListBuilder& builder() { return builder_; }

protected:
    virtual void Draw(const DrawList& list, int width, int height) = 0;

private:
    DrawListBuilder builder_;
    DrawList list_;
};

class HeadlessRenderer final : public FrameRenderer {
public:
    bool Init() override { return true; }

protected:
    void Draw(const DrawList&, int, int) override {}
};

} // namespace jv
