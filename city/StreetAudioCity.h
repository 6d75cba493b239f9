#pragma once
// The street audio in the city scene: the horns ("CarHorns") and the ambience director on "CityAmbience",
// with the synthesised clips; the crowd's babble comes with the crowd manager.
#include <nlohmann/json.hpp>

namespace jv {

// The "street_audio" object of the headless report.
nlohmann::json StreetAudioJson();

} // namespace jv
