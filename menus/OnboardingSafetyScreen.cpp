/*
 * Hands out the menus' one shared white sprite through MenuPanel's getter.
 */
#include "menus/OnboardingSafetyScreen.h"

#include "menus/MenuPanel.h"

namespace jv {

Sprite* OnboardingSafetyScreen::GetSolidSprite() { return MenuPanel::GetSolidSprite(); }

void OnboardingSafetyScreen::Show() {}

} // namespace jv
