// The watch's input half: buttons, wrist tap and pinches as a remote for music, coach, mode and side deck.
#include <string>
#include <vector>

#include "menus/HandRayUtil.h"
#include "menus/MenuFlags.h"
#include "platform/scene/Routine.h"
#include "platform/text/Utf8.h"
#include "platform/xr/XR.h"
#include "wrist/SideDeck.h"
#include "wrist/SmartbandMount.h"
#include "wrist/SmartbandStatsSync.h"

namespace jv {

namespace {

constexpr float kActionDebounce = 0.35f;  // s between two runs of one action
constexpr float kBannerSeconds = 3.0f;
constexpr float kHapticSeconds = 0.08f;
constexpr float kTapArmDistance = 0.22f;  // m: the hand must have been this far since the last tap
constexpr float kStartStrength = 0.55f;   // a pinch starts firmly
constexpr float kHoldStrength = 0.35f;    // and ends softly

bool Down(ControllerButton b, Controller c) { return XRInput::GetDown(b, c); }

// The button rules, first match only: A, B, X (or the left index trigger or grip), Y; -1 for none.
int PressedCommand() {
    if (Down(ControllerButton::A, Controller::RTouch) || Down(ControllerButton::A, Controller::Active)) return 0;
    if (Down(ControllerButton::B, Controller::RTouch) || Down(ControllerButton::B, Controller::Active)) return 1;
    if (Down(ControllerButton::X, Controller::LTouch) || Down(ControllerButton::X, Controller::Active) ||
        Down(ControllerButton::IndexTrigger, Controller::LTouch) || Down(ControllerButton::HandTrigger, Controller::LTouch))
        return 2;
    if (Down(ControllerButton::Y, Controller::LTouch) || Down(ControllerButton::Y, Controller::Active)) return 3;
    return -1;
}

} // namespace

void SmartbandStatsSync::HandleInputsAndWristTouch() {
    // A menu or the guide up, now or at the previous step: the frame a menu closes (whichever step ran
    // first) is still the menu's, so the click that started a run does not also skip a track.
    const bool guard = RunScreensFlags::Visible.get() || OnboardingSafetyScreenFlags::IsShowing.get();
    const bool blocked = guard || guardWasUp_;
    // Stored before the early return: the first step after a menu closes still sees true and is
    // blocked, and the one after it is free.
    guardWasUp_ = guard;
    if (blocked) {
        if (enableHandGestures) {
            // A pinch still held when the panel closes must be let go before it acts.
            _lIndexPinchWasDown = _lMiddlePinchWasDown = _rIndexPinchWasDown = _rMiddlePinchWasDown = true;
            // This restarts the gesture debounce as well, so even a fresh pinch has to wait until
            // GestureDebounceTime has passed since the last blocked step.
            _lastGestureTime = Time::time();
        }
        return;
    }

    // One command is taken per step; when A and B go down together, A runs and B is dropped.
    const int command = PressedCommand();
    if (command >= 0 && command <= 2) TriggerWatchAction(command);
    else if (command == 3) ToggleDeck();

    // The pinches come before the wrist tap because the tap code below returns early in several
    // cases, which must not cost a pinch.
    HandleHandGestures();

    if (!enableWristTapGesture) return;
    if (!XRInput::IsPositionTracked(Controller::LTouch) || !XRInput::IsPositionTracked(Controller::RTouch)) {
        // Lost tracking disarms the tap, so a hand that reappears on the watch cannot fire it; it
        // must first be seen more than 0.22 m away.
        _handArmedAfterLeavingZone = false;
        return;
    }
    if (!_rightHandTransform) {
        // The anchor is searched for by name, so a missing one is looked for only on every 60th
        // frame.
        if (Time::frameCount() % 60 == 0) FindRightHandTransform();
        if (!_rightHandTransform) return;
    }
    const float d = Vector3::Distance(WatchPosition(), _rightHandTransform->position());
    // Leaving arms the tap and coming within wristTapRadius fires it once. A hand that rests on
    // the watch, or hovers between the two distances, triggers nothing more.
    if (d > kTapArmDistance) {
        _handArmedAfterLeavingZone = true;
    } else if (_handArmedAfterLeavingZone && d <= wristTapRadius &&
               Time::time() - _lastWristTapTime >= wristTapCooldown) {
        _handArmedAfterLeavingZone = false;
        _lastWristTapTime = Time::time();
        TriggerWatchAction(_wristTapActionIndex);
        // Successive taps walk through actions 0, 1, 2 and back to 0.
        _wristTapActionIndex = (_wristTapActionIndex + 1) % 3;
    }
}

// The mount hangs the watch on a controller or wrist, not on this object, so its own position is
// used when it exists.
Vector3 SmartbandStatsSync::WatchPosition() const {
    if (const SmartbandMount* m = GetComponent<SmartbandMount>())
        if (const GameObject* w = m->WatchObject()) return w->transform()->position();
    return transform()->position();
}

void SmartbandStatsSync::FindRightHandTransform() {
    GameObject* go = GameObject::Find("RightHandAnchor");
    if (!go) go = GameObject::Find("RightControllerAnchor");
    // With neither anchor found the reference is cleared, and the caller tries again later.
    _rightHandTransform = go ? Ref<Transform>(go->transform()) : Ref<Transform>();
}

// Buttons, taps and pinches all end here. The debounce is kept per action, so action 1 may follow
// action 0 at once, while a second action 0 within 0.35 s is dropped without vibration or banner.
void SmartbandStatsSync::TriggerWatchAction(int actionType) {
    const float now = Time::time();
    float* last = actionType == 0 ? &_lastAction0Time
                  : actionType == 1 ? &_lastAction1Time
                  : actionType == 2 ? &_lastAction2Time
                                    : nullptr;
    if (last) {
        if (now - *last < kActionDebounce) return;
        *last = now;
    }
    XRInput::SetVibration(0.3f, 0.35f, Controller::RTouch);
    XRInput::SetVibration(0.2f, 0.25f, Controller::LTouch);
    ++vibrations_;
    // Each vibration gets its own 0.08 s: a newer one is not cut short by the older one's stop.
    if (hapticStop_) StopRoutine(hapticStop_);
    // The object is passed as a parameter, not captured: a coroutine keeps its parameters in its
    // own frame, while captures live in the lambda, a temporary gone before the wait ends.
    hapticStop_ = StartRoutine([](SmartbandStatsSync* self) -> Routine {
        co_await WaitForSeconds(kHapticSeconds);
        self->StopHaptics();
    }(this));

    if (actionType == 0) {
        if (MusicPlayerLink* player = MusicPlayerLink::Current()) {
            player->NextStation();
            musicLabel_ = player->CurrentStationShortLabel();
            ShowWatchBanner("\xE2\x99\xAB " + musicLabel_, kBannerSeconds);
        }
    } else if (actionType == 1) {
        if (CoachAvatarLink* coach = CoachAvatarLink::Current()) {
            coach->ToggleCoachGender();
            ShowWatchBanner("COACH: " + coach->ActiveCoachName(), kBannerSeconds);
        }
    } else if (actionType == 2) {
        if (CoachAvatarLink* coach = CoachAvatarLink::Current()) {
            coach->CycleWorkoutMode();
            ShowWatchBanner(coach->CurrentModeLabel(), kBannerSeconds);
        }
    }
    // Logged even when no player or coach was there to act, since the vibration has run by then.
    if (actionType >= 0 && actionType <= 2) actionLog_.push_back(actionType);
    RefreshSmartwatchDisplay();
}

void SmartbandStatsSync::ToggleDeck() {
    SideDeck* deck = SideDeck::Instance();
    if (!deck) return;
    deck->ToggleOpen();
    // The state is read after the toggle, so the banner tells what the deck is now.
    ShowWatchBanner(deck->IsOpen() ? "SIDEDECK APERTO" : "SIDEDECK CHIUSO", kBannerSeconds);
    actionLog_.push_back(3);
}

void SmartbandStatsSync::StopHaptics() {
    XRInput::SetVibration(0.0f, 0.0f, Controller::RTouch);
    XRInput::SetVibration(0.0f, 0.0f, Controller::LTouch);
}

void SmartbandStatsSync::EnsureHandReferences() {
    std::vector<XRHand*>& hands = handScratch_;
    hands.clear();
    FindObjectsOfType(hands, true);
    for (XRHand* h : hands) {
        std::string& n = nameScratch_;
        ToLowerInto(n, h->gameObject()->name());
        // The first match for a side is kept unless a later one has "buildingblock" in its name,
        // which replaces it whatever the order of the list.
        const bool preferred = n.find("buildingblock") != std::string::npos;
        if (n.find("left") != std::string::npos || n.find("_l") != std::string::npos)
            if (!_leftHand || preferred) _leftHand = Ref<XRHand>(h);
        if (n.find("right") != std::string::npos || n.find("_r") != std::string::npos)
            if (!_rightHand || preferred) _rightHand = Ref<XRHand>(h);
    }
}

// The two down flags carry the state from call to call, so each hand needs its own pair. The
// triggers are true only in the call in which a pinch starts.
void SmartbandStatsSync::DetectPinch(const XRHand* h, bool& indexDown, bool& middleDown, bool& indexTrigger,
                                     bool& middleTrigger) {
    indexTrigger = middleTrigger = false;
    if (!h || !h->isTracked()) {
        // A lost hand counts as released, so a pinch that is still closed when tracking returns
        // starts anew.
        indexDown = middleDown = false;
        return;
    }
    const float si = h->GetFingerPinchStrength(HandFinger::Index);
    const float sm = h->GetFingerPinchStrength(HandFinger::Middle);
    const bool fi = h->GetFingerIsPinching(HandFinger::Index);
    const bool fm = h->GetFingerIsPinching(HandFinger::Middle);
    // A lone reported pinch is enough; otherwise strength decides, with a margin that favours the
    // middle finger. At index 0.70 and middle 0.58 both qualify (0.70 > 0.68 and 0.58 >= 0.55),
    // and the tie-break below leaves the index.
    bool indexCandidate = (fi && !fm) || (si >= kStartStrength && si > sm + 0.1f);
    bool middleCandidate = (fm && !fi) || (sm >= kStartStrength && sm >= si - 0.15f);
    if (indexCandidate && middleCandidate) {
        // Only the stronger starts; a tie goes to the middle finger.
        if (sm >= si) indexCandidate = false;
        else middleCandidate = false;
    }
    // Once down, a finger holds until it falls below 0.35: a pinch begun at 0.6 survives a dip to
    // 0.4, though 0.4 could not begin one. This keeps a wavering pinch from firing repeatedly.
    const bool indexNow = indexDown ? (fi || si >= kHoldStrength) : indexCandidate;
    const bool middleNow = middleDown ? (fm || sm >= kHoldStrength) : middleCandidate;
    indexTrigger = indexNow && !indexDown;
    middleTrigger = middleNow && !middleDown;
    indexDown = indexNow;
    middleDown = middleNow;
}

void SmartbandStatsSync::HandleHandGestures() {
    if (!enableHandGestures) return;
    if (!_leftHand || !_rightHand) EnsureHandReferences();
    const float now = Time::time();
    // Both hands share one debounce, and the left goes first, so it wins when both start in one
    // step. Detection runs even when not ready; a start that comes too early is used up and does
    // not fire later.
    bool ready = now - _lastGestureTime >= GestureDebounceTime;
    // While the side deck is open, the index pinch of the hand that points at it is the deck's click.
    const SideDeck* deck = SideDeck::Instance();
    const XRHand* deckHand = deck && deck->IsOpen() ? HandRayUtil::PickHand(_rightHand.get(), _leftHand.get()) : nullptr;

    bool indexStart = false, middleStart = false;
    XRHand* left = _leftHand.get();
    if (left && left->isTracked()) {
        DetectPinch(left, _lIndexPinchWasDown, _lMiddlePinchWasDown, indexStart, middleStart);
        if (indexStart && ready && left != deckHand) {
            _lastGestureTime = now;
            TriggerWatchAction(2);
            ready = false;
        }
        // The deck's hand is not excluded here, so a left middle pinch can close the deck it
        // points at.
        if (middleStart && ready) {
            _lastGestureTime = now;
            ToggleDeck();
            ready = false;
        }
    } else {
        _lIndexPinchWasDown = _lMiddlePinchWasDown = false;
    }
    XRHand* right = _rightHand.get();
    if (right && right->isTracked()) {
        DetectPinch(right, _rIndexPinchWasDown, _rMiddlePinchWasDown, indexStart, middleStart);
        if (indexStart && ready && right != deckHand) {
            _lastGestureTime = now;
            TriggerWatchAction(0);
            ready = false;
        }
        if (middleStart && ready) {
            _lastGestureTime = now;
            TriggerWatchAction(1);
        }
    } else {
        _rIndexPinchWasDown = _rMiddlePinchWasDown = false;
    }
}

} // namespace jv
