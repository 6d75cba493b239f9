#pragma once
// The first-start guide and safety screen. The flag it publishes is in menus/MenuFlags.h, which the rest of
// the game reads instead of this header.
#include "menus/MenuFlags.h"

namespace jv {

class Sprite;

class OnboardingSafetyScreen : public OnboardingSafetyScreenFlags {
public:
    // The one plain white sprite every panel built in code tints.
    static Sprite* GetSolidSprite();
    // Opens the guide on its first page. The guide's pages come later: until then nothing opens.
    static void Show();
};

} // namespace jv
