#pragma once
// The first-start safety screen. The flag it publishes is in menus/MenuFlags.h, which the rest of the game
// reads instead of this header.
#include "menus/MenuFlags.h"

namespace jv {

class OnboardingSafetyScreen : public OnboardingSafetyScreenFlags {};

} // namespace jv
