#pragma once
#include <string>

#include "app/Options.h"
#include "platform/scene/Event.h"

namespace jv::app {

// Seeds the shared random generator and the city from the options; returns the scene to load (the city
// unless --scene names another). Call with the engine live.
std::string PrepareScene(const Options& o);

// Stands in for the run menu until it exists: with --minutes it starts the workout once the runner is
// up and hands the run to the coach, and at the workout's end it closes the coach's session and shows
// the end screen. Call after each frame; true once the run has started.
class RunMenuStandIn {
public:
    bool Step(const Options& o);

private:
    bool started_ = false;
    Subscription onEnd_, onOver_;
};

// Steps the game at a fixed 72 Hz with no window and prints one JSON summary line at the end.
int RunHeadless(const Options& o);
// Opens the window on the game.
int RunDesktop(const Options& o);

} // namespace jv::app
