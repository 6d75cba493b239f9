#pragma once
#include <string>

#include "app/Options.h"
#include "platform/math/Vector3.h"

namespace jv {
class GameObject;
}

namespace jv::app {

// Seeds the shared random generator and the city from the options; returns the scene to load (the city
// unless --scene names another). Call with the engine live.
std::string PrepareScene(const Options& o);

// Steps the game at a fixed 72 Hz with no window and prints one JSON summary line at the end.
int RunHeadless(const Options& o);
// Opens the window on the game.
int RunDesktop(const Options& o);
// The desktop test scenes' camera at `height` looking +z, and their sun.
jv::GameObject* TestSceneCamera(float height, Vector3 sunEuler);

} // namespace jv::app
