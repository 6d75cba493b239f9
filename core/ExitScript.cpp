/*
 * Requests quit when Escape is released, unless RunScreensFlags::TakesEscape says the key is
 * already claimed.
 */
#include "core/ExitScript.h"

#include "menus/MenuFlags.h"
#include "platform/input/Input.h"

namespace jv {

JV_REGISTER_COMPONENT(ExitScript);

void ExitScript::Update() {
    if (Input::GetKeyUp(Key::Escape) && !RunScreensFlags::TakesEscape) Engine::Current().RequestQuit();
}

} // namespace jv
