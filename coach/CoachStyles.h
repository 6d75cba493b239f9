#pragma once
// A row of the coach's outfit palette and of its shoe palette (the coach component names them as its own
// types; the accessories read them for their colours).
#include <string>

#include "platform/math/Color.h"

namespace jv {

struct CoachOutfitStyle {
    std::string label;
    Color topColor;
    Color bottomColor;
    Color sockOrStripeColor;
    CoachOutfitStyle(std::string l, Color top, Color bottom, Color accent)
        : label(std::move(l)), topColor(top), bottomColor(bottom), sockOrStripeColor(accent) {}
};

struct CoachShoeStyle {
    std::string label;
    Color shoeColor;
    CoachShoeStyle(std::string l, Color c) : label(std::move(l)), shoeColor(c) {}
};

} // namespace jv
