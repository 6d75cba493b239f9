#pragma once
// What the headless host reports of the watch.
#include <nlohmann/json_fwd.hpp>

namespace jv::watch {

// watch_present, watch_mount ("controller", "hand", "none"), watch_parent, watch_shown, watch_hr (bpm),
// watch_kcal, watch_lines (the five lines, tags stripped), watch_band_visible, watch_pose
void ReportWatch(nlohmann::json& out);

} // namespace jv::watch
