#pragma once
// Birds and clouds in the city scene, and what the headless host reports of them.
#include <nlohmann/json_fwd.hpp>

namespace jv::birds {

// "birds": {pool, appearances, flights, returned: {seen_left, behind, far, unseen, timer}, max_bird_step_m,
// avoid_frames}; "clouds": {layer, speed, density, density_min, density_max, height, follow_error_m}
void ReportBirdsAndClouds(nlohmann::json& out);

} // namespace jv::birds
