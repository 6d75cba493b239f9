#pragma once
// The headless report of the music: what plays at the end, how many tracks each list holds, and how far the
// coach's voice ducked the music during the run.
#include <nlohmann/json.hpp>

namespace jv::app {

class MusicReport {
public:
    // Once a frame: keeps the lowest duck factor seen.
    void Frame();
    void Report(nlohmann::json& out) const;

private:
    float lowestDuck_ = 1.0f;
};

} // namespace jv::app
