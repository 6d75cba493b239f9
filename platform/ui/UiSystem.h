#pragma once
// Per-engine UI state: the glyph atlas the renderer uploads, the built-in font assets and the window size
// that screen-space canvases cover. Dies with the engine.
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/ui/Font.h"

namespace jv {

class UiSystem final : public EngineSystem {
public:
    static UiSystem& Get() { return Engine::Current().Service<UiSystem>(); }

    GlyphAtlas atlas;
    std::vector<Ref<Font>> builtinFonts;
    Vector2 screenSize{1920.0f, 1080.0f};
};

} // namespace jv
