#pragma once
#include <optional>
#include <string>

#include "app/Options.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Event.h"

namespace jv {
class GaitLocomotion;
class GameObject;
}

namespace jv::app {

// Before the engine: the data folder from the options, claimed for this run (one warning when it
// cannot be saved in).
void UseDataFolder(const Options& o);

// Seeds the shared random generator and the city from the options, sets the process culture from the
// system's locale, and returns the scene to load (the city unless --scene names another). An unknown
// scene is reported on standard error with the registered ones, and gives nullopt: the host exits 2.
// Call with the engine live.
std::optional<std::string> PrepareScene(const Options& o);

// Starts the workout --minutes asks for once the runner is up, as the start screen would. Call after
// each frame; `started` remembers that it has been done.
void StartWorkoutWhenReady(const Options& o, const GaitLocomotion* gait, bool& started);

// Stands in for the run menu until it exists: it starts the workout as StartWorkoutWhenReady does, then
// hands the run to the coach; at the workout's end it closes the coach's session and shows the end
// screen. Call after each frame; true once the run has started.
class RunMenuStandIn {
public:
    bool Step(const Options& o, const GaitLocomotion* gait);

private:
    bool started_ = false;
    bool released_ = false;
    Subscription onEnd_, onOver_;
};

// Steps the game at a fixed 72 Hz with no window and prints one JSON summary line at the end.
int RunHeadless(const Options& o);
// Opens the window on the game.
int RunDesktop(const Options& o);
// The desktop test scenes' camera at `height` looking +z, and their sun.
jv::GameObject* TestSceneCamera(float height, Vector3 sunEuler);

} // namespace jv::app
