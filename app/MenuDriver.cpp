#include "app/MenuDriver.h"

#include <cmath>

#include "core/UserProfile.h"
#include "menus/RunScreens.h"
#include "platform/input/Input.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"

namespace jv::app {

MenuDriver::MenuDriver(const Options& o, bool keys) : o_(o), keys_(keys) {
    if (!o.minutes) return;
    for (size_t i = 0; i < RunScreens::Durations.size(); ++i)
        if (std::fabs(*o.minutes - static_cast<float>(RunScreens::Durations[i])) < 1e-4f) durIdx_ = static_cast<int>(i);
    if (!o.profile) phase_ = Phase::Choose;
}

bool MenuDriver::Release() {
    if (!pushed_) return false;
    if (keys_) return pushed_ = false, true;
    Headset().SetThumbstick(Handedness::Right, Vector2::zero());
    pushed_ = false;
    return true;
}

void MenuDriver::Push(float x, float y) {
    if (keys_) {
        InputFeed::SetKeyboardPresent(true);
        InputFeed::Tap(x > 0.0f ? Key::RightArrow : x < 0.0f ? Key::LeftArrow : y > 0.0f ? Key::UpArrow : Key::DownArrow);
        return;
    }
    Headset().SetThumbstick(Handedness::Right, {x, y});
    pushed_ = true;
}

void MenuDriver::PressA() {
    if (keys_) InputFeed::Tap(Key::Return);
    else Headset().Tap(Handedness::Right, ControllerButton::A);
}

void MenuDriver::Step(float gameTime, bool runnerUp) {
    RunScreens* rs = RunScreens::Instance();
    if (!rs) return;
    // The end gesture: the menu button held from --end-at until the run has ended.
    if (o_.endAt) {
        // The first run only: a restarted one runs to its end.
        if (rs->state() == RunScreens::State::End) endDone_ = true;
        const bool hold = !endDone_ && rs->state() == RunScreens::State::Running && gameTime >= *o_.endAt;
        if (hold != XRInput::Get(ControllerButton::Start, Controller::LTouch)) {
            if (hold) Headset().Press(Handedness::Left, ControllerButton::Start);
            else Headset().Release(Handedness::Left, ControllerButton::Start);
        }
    }
    if (rs->state() == RunScreens::State::End) {
        if (o_.restart && !restarted_ && rs->appearDelay() <= 0.0f) {
            restarted_ = true;
            PressA();
        }
        return;
    }
    // Nothing reaches the menu while the guide covers it, or in its pause after showing again.
    if (phase_ == Phase::Done || rs->appearDelay() > 0.0f || OnboardingSafetyScreenFlags::IsShowing) return;
    if (Release()) return; // back to the dead zone between steps, as a thumb would
    if (phase_ == Phase::Profile) {
        StepProfile();
        return;
    }
    if (rs->state() != RunScreens::State::Start) return;

    // The first option row whose value differs from the one asked for.
    const int wanted[5] = {durIdx_, o_.coach.value_or(-1), o_.mode.value_or(-1), o_.ghost.value_or(-1),
                           o_.music.value_or(-1)};
    const int have[5] = {rs->durIdx(), rs->coachIdx(), rs->modeIdx(), rs->ghostIdx(), rs->musicSrcIdx()};
    int target = -1;
    for (int r = 0; r < 5; ++r)
        if (wanted[r] >= 0 && wanted[r] != have[r]) {
            target = r;
            break;
        }
    if (target >= 0) {
        if (rs->row() != target) Push(0.0f, rs->row() > target ? 1.0f : -1.0f);
        else Push(1.0f, 0.0f);
        return;
    }
    // No workout: the menu goes at once, as before a runner can move (the locomotion waits for itself).
    if (!o_.minutes) {
        phase_ = Phase::Done;
        if (!o_.stayInMenu && !keys_) rs->LeaveWithoutRun();
        return;
    }
    if (!runnerUp) return;
    if (durIdx_ >= 0) {
        // A on the start row; the run has started once the menu has left the start screen.
        if (rs->row() != 7) Push(0.0f, rs->row() > 7 ? 1.0f : -1.0f);
        else PressA();
    } else {
        phase_ = Phase::Done;
        Log::Info(Format(Culture::Invariant(), "[Host] workout of {0} min started", *o_.minutes));
        rs->BeginRunOf(*o_.minutes);
    }
}

// Opens the editor from its row, types each field on the keyboard row by row and leaves with B.
void MenuDriver::StepProfile() {
    RunScreens* rs = RunScreens::Instance();
    if (!o_.profile || profileStage_ >= 12) {
        phase_ = Phase::Choose;
        return;
    }
    // NAME:HEIGHT:WEIGHT:AGE, checked by the options.
    std::string fields[4];
    int f = 0;
    for (char c : *o_.profile) {
        if (c == ':') ++f;
        else if (f < 4) fields[f] += c;
    }
    InputFeed::SetKeyboardPresent(true);
    switch (profileStage_) {
    case 0: // to the profile row, then A
        if (rs->state() != RunScreens::State::Start) return;
        if (rs->row() != 8) {
            Push(0.0f, rs->row() > 8 ? 1.0f : -1.0f);
            return;
        }
        PressA();
        break;
    case 1: // A on the name row opens the keyboard
        if (rs->state() != RunScreens::State::Profile) return;
        PressA();
        break;
    case 2: // clear a name typed before, then type the new one
        if (!UserProfile::Current().runnerName.empty()) {
            InputFeed::Tap(Key::Backspace);
            return;
        }
        InputFeed::Type(fields[0]);
        break;
    case 3: InputFeed::Tap(Key::Return); break; // closes the keyboard
    case 4: case 6: case 8: Push(0.0f, -1.0f); break; // next row
    case 5: InputFeed::Type(fields[1]); break;
    case 7: InputFeed::Type(fields[2]); break;
    case 9: InputFeed::Type(fields[3]); break;
    case 10: Headset().Tap(Handedness::Right, ControllerButton::B); break; // keeps the changes
    case 11:
        if (rs->state() != RunScreens::State::Start) return;
        InputFeed::SetKeyboardPresent(false);
        break;
    }
    ++profileStage_;
}

} // namespace jv::app
