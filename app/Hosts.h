#pragma once
#include "app/Options.h"

namespace jv::app {

// Steps the game at a fixed 72 Hz with no window and prints one JSON summary line at the end.
int RunHeadless(const Options& o);
// Opens the window on the game.
int RunDesktop(const Options& o);

} // namespace jv::app
