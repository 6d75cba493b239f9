#pragma once
// Works the run menu for the hosts as a runner would: the thumbstick steps to each row and value the
// options ask for, A starts the run; the profile editor is opened from its row and typed into; at the end
// screen A restarts when asked. One call per frame, after the frame.
#include <optional>
#include <string>

#include "app/Options.h"

namespace jv::app {

class MenuDriver {
public:
    // keys: work it with the arrow keys and Enter (the desktop, whose controllers are away) instead.
    MenuDriver(const Options& o, bool keys);
    // runnerUp: the runner's locomotion is ready; the run starts no earlier.
    void Step(float gameTime, bool runnerUp);
    // The scene was loaded again: the start screen is driven afresh.
    void SceneReloaded() {
        phase_ = Phase::Choose;
    }
    // The --minutes length is one the start screen offers.
    bool throughMenu() const { return durIdx_ >= 0; }

private:
    enum class Phase { Profile, Choose, Done };
    bool Release();
    void Push(float x, float y);
    void PressA();
    void StepProfile();
    const Options& o_;
    int durIdx_ = -1;
    Phase phase_ = Phase::Profile;
    bool pushed_ = false;
    int profileStage_ = 0;
    bool restarted_ = false; // --restart restarts once
    bool keys_ = false;
    bool endDone_ = false;
};

} // namespace jv::app
