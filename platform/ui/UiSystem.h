#pragma once
// Per-engine UI state: the glyph atlas the renderer uploads, the built-in font assets and the window size
// that screen-space canvases cover. Dies with the engine.
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/ui/Font.h"

namespace jv {

class Canvas;

class UiSystem final : public EngineSystem {
public:
    static UiSystem& Get() { return Engine::Current().Service<UiSystem>(); }

    GlyphAtlas atlas;
    std::vector<Ref<Font>> builtinFonts;
    Vector2 screenSize{1920.0f, 1080.0f};
    // Enabled canvases in the order they were enabled, kept by the canvases themselves so that drawing
    // needs no scene search.
    std::vector<Canvas*> canvases;
};

} // namespace jv
