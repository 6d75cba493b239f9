/*
 * Folds a per-frame reading of the player's duck multiplier into a running minimum, then writes
 * that minimum beside the player's state at the moment of the report. Both halves do nothing while
 * no player instance exists.
 */
#include "app/MusicReport.h"

#include "wrist/QuestWebRadioPlayer.h"

namespace jv::app {

void MusicReport::Frame() {
    if (const QuestWebRadioPlayer* p = QuestWebRadioPlayer::Instance())
        if (p->currentDuckMultiplier < lowestDuck_) lowestDuck_ = p->currentDuckMultiplier;
}

void MusicReport::Report(nlohmann::json& out) const {
    const QuestWebRadioPlayer* p = QuestWebRadioPlayer::Instance();
    if (!p) return;
    static const char* const kModes[] = {"game", "folder", "mix"};
    out["music_track"] = p->CurrentStationName();
    out["music_label"] = p->CurrentStationShortLabel();
    // The enum's value is the index here, so the names must follow its order.
    out["music_mode"] = kModes[static_cast<int>(p->sourceMode)];
    out["music_tracks"] = {{"in_game", p->InGameTrackCount()},
                           {"folder", p->ExternalTracksCount()},
                           {"active", p->activePlaylist.size()}};
    out["music_playing"] = p->audioSource && p->audioSource->isPlaying();
    out["music_started"] = p->tracksStarted();
    out["music_duck"] = lowestDuck_;
}

} // namespace jv::app
