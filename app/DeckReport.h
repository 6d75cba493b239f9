#pragma once
// The side deck in the hosts: key and button presses scheduled from the command line (--press, --deck-open)
// and the headless report of what the deck showed.
#include <nlohmann/json.hpp>

#include "app/Options.h"

namespace jv::app {

class ScheduledPresses {
public:
    explicit ScheduledPresses(const Options& o);
    // Before each frame, with the game time the frame starts at: feeds every press and release that has come due.
    void Frame(float gameSeconds);

private:
    std::vector<Options::Press> keys_;
    std::vector<Options::Press> held_; // pressed, waiting for their end
    std::optional<float> deckOpen_;
};

void ReportDeck(nlohmann::json& out);

} // namespace jv::app
