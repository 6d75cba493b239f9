#pragma once
// The run menu: screens, panel, run start and end. Its published flags are in menus/MenuFlags.h.
#include "menus/MenuFlags.h"
#include "platform/scene/Engine.h"

namespace jv {

class RunScreens : public Component, public RunScreensFlags {};

} // namespace jv
