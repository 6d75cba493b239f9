#pragma once
// What the headless host reports of the tracked hands' materials and the band model's own face.
#include <nlohmann/json_fwd.hpp>

namespace jv::hands {

// hand_materials {left, right: {material (slot 0's name, "" for none), slots (slots wearing it)}, overrides
// (material overrides on the two hands)}; band_controller_enabled (the band model's face controller runs)
void ReportHands(nlohmann::json& out);

} // namespace jv::hands
