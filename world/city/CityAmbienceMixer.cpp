/*
 * Registers the ambience mixer as a component type with the scene engine.
 */
#include "world/city/CityAmbienceMixer.h"

namespace jv {
JV_REGISTER_COMPONENT(CityAmbienceMixer);
} // namespace jv
