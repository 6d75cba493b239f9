#pragma once
// The OpenGL 3.3 core backend of the frame renderer, through libepoxy.
#include <memory>

#include "platform/render/FrameRenderer.h"

namespace jv::drivers {

std::unique_ptr<FrameRenderer> MakeGLRenderer();

} // namespace jv::drivers
