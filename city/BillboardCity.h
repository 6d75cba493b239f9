#pragma once
// The billboards in the city scene: the ad store with the game's posters, the pool with its model, and the
// stand-alone prism boards at their places; and what the headless host reports of them.
#include <nlohmann/json_fwd.hpp>

namespace jv::billboard {

// "billboards": {anchors, pool, active, active_max, turns, images, frames_off_in_view, prism_turns, prism_mode}
void ReportBillboards(nlohmann::json& out);

} // namespace jv::billboard
