#pragma once
// The run menu component. The flags it publishes are in menus/MenuFlags.h, which the rest of the game
// reads instead of this header.
#include "menus/MenuFlags.h"
#include "platform/scene/Engine.h"

namespace jv {

class RunScreens : public Component, public RunScreensFlags {};

} // namespace jv
