#pragma once
// The sky traffic in the city scene, and what the headless host reports of it.
#include <nlohmann/json_fwd.hpp>

namespace jv::sky {

// "sky": {meshes, vertices, triangles, spawns, withdrawn_unseen, despawned_seen, flying, kind, visible_frames}
void ReportSky(nlohmann::json& out);

} // namespace jv::sky
