#pragma once
// The headless runner's way with the guide: once it takes input, aim the right controller (or with --hand
// the right hand's ray) at the green button and click it, leave the guide up, or first tick "skip next
// time" the same way and then close it. Reports what the guide did.
#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "platform/xr/Headset.h"

namespace jv::app {

class GuideScript {
public:
    explicit GuideScript(const Options& o);
    // Call after each frame.
    void Frame();
    // guide: {shown_at_start, showing, page, skip_next_time, closed_at_s}.
    nlohmann::json Json() const;

private:
    enum class Stage { Wait, AimAtSkip, ReleaseSkip, AimAtConfirm, ReleaseClose, Done };
    bool AimAt(float nx, float ny, bool skip);
    // The right trigger, or the right hand's index pinch.
    void Click(bool down);

    Options::Guide mode_;
    bool hand_;
    Stage stage_ = Stage::Wait;
    bool first_ = true;
    bool shownAtStart_ = false;
    int aimFrames_ = 0;
    Pose restPose_;
};

} // namespace jv::app
