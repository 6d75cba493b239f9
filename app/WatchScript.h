#pragma once
// The headless runner's hands on the watch: controllers put down with the hands tracked, and a
// calibration done with the controllers, scripted on the simulated headset before the first frame.
#include "app/Options.h"

namespace jv::app {

void ScriptWatchInputs(const Options& o, float fps);

} // namespace jv::app
