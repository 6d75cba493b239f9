// The watch as a remote: buttons, pinches and the wrist tap run the three actions and the side deck, each with
// its debounce, vibration and banner, and nothing acts while a menu or the guide is up.
#include "menus/MenuFlags.h"
#include "wrist/SideDeck.h"
#include "wrist_watch/WatchFixture.h"

namespace jv::test {
namespace {

constexpr Handedness L = Handedness::Left, R = Handedness::Right;

class InputsTest : public WatchTest {
protected:
    virtual void BeforeStart() {}
    void SetUp() override {
        WatchTest::SetUp();
        BeforeStart();
        StartRig();
        coach = GameObject::Create("Coach")->AddComponent<FakeCoach>();
        player = GameObject::Create("Radio")->AddComponent<FakePlayer>();
        RunScreensFlags::Visible = false; // a run is under way
        Seconds(0.5f);
    }
    void Tap(Handedness side, ControllerButton b) {
        H().Press(side, b);
        Frames(1);
        H().Release(side, b);
        Frames(1);
    }
    void NoDeck() {
        if (SideDeck* d = SideDeck::Instance()) Object::Destroy(d->gameObject());
        Frames(1);
    }
    std::vector<int> Actions() const { return stats->actionLog(); }
    FakeCoach* coach = nullptr;
    FakePlayer* player = nullptr;
};

TEST_F(InputsTest, DetectPinchStartsFirmlyAndEndsSoftly) {
    H().SetHandTracked(R, true);
    XRHand* hand = GameObject::Find("[BuildingBlock] Hand Tracking right")->GetComponent<XRHand>();
    struct Row {
        const char* what;
        bool indexDown, middleDown; // before
        float si, sm;
        bool fi, fm;
        bool indexAfter, middleAfter, indexTrigger, middleTrigger;
    } rows[] = {
        {"both flags, 0.9 and 0.6", false, false, 0.9f, 0.6f, true, true, true, false, true, false},
        {"index flag only, a tie", false, false, 0.7f, 0.7f, true, false, false, true, false, true},
        {"strong index, no flags", false, false, 0.8f, 0.2f, false, false, true, false, true, false},
        {"index just under the start", false, false, 0.54f, 0.0f, false, false, false, false, false, false},
        {"index without its margin", false, false, 0.6f, 0.55f, false, false, false, true, false, true},
        {"middle held at 0.36", false, true, 0.0f, 0.36f, false, false, false, true, false, false},
        {"middle let go at 0.34", false, true, 0.0f, 0.34f, false, false, false, false, false, false},
        {"both strong: one starts", false, false, 0.9f, 0.9f, false, false, false, true, false, true},
        // Held by its flag, the index does not stop the middle from starting later on its own strength.
        {"index held by its flag", true, false, 0.1f, 0.9f, true, false, true, true, false, true},
    };
    for (const Row& r : rows) {
        H().SetPinch(R, HandFinger::Index, r.si, r.fi);
        H().SetPinch(R, HandFinger::Middle, r.sm, r.fm);
        Frames(1);
        bool i = r.indexDown, m = r.middleDown, ti = true, tm = true;
        SmartbandStatsSync::DetectPinch(hand, i, m, ti, tm);
        EXPECT_EQ(i, r.indexAfter) << r.what;
        EXPECT_EQ(m, r.middleAfter) << r.what;
        EXPECT_EQ(ti, r.indexTrigger) << r.what;
        EXPECT_EQ(tm, r.middleTrigger) << r.what;
    }
    H().SetHandTracked(R, false);
    Frames(1);
    bool i = true, m = true, ti = true, tm = true;
    SmartbandStatsSync::DetectPinch(hand, i, m, ti, tm);
    EXPECT_FALSE(i || m || ti || tm);
    SmartbandStatsSync::DetectPinch(nullptr, i, m, ti, tm);
    EXPECT_FALSE(i || m || ti || tm);
}

TEST_F(InputsTest, ButtonsRunTheirActionOnceEachWithItsVibration) {
    Tap(R, ControllerButton::A);
    Frames(10);
    Tap(R, ControllerButton::A); // 0.17 s later: debounced
    EXPECT_EQ(player->next, 1);
    EXPECT_EQ(stats->_statusBannerText, "\xE2\x99\xAB TRACK 1");
    Seconds(0.4f);
    const int vib = stats->vibrationsStarted();
    Tap(R, ControllerButton::A);
    Frames(4);
    Tap(R, ControllerButton::B); // within 0.1 s: another action, not debounced by the first
    EXPECT_EQ(player->next, 2);
    EXPECT_EQ(coach->toggles, 1);
    EXPECT_EQ(stats->vibrationsStarted(), vib + 2);
    EXPECT_EQ(stats->_statusBannerText, "COACH: ADAM");
    EXPECT_EQ(stats->txtLogoHeader->text(), "<color=#00E676>COACH: ADAM</color>"); // shown at once
    // A and X in one frame: the first rule only.
    Seconds(0.5f);
    H().Press(R, ControllerButton::A);
    H().Press(L, ControllerButton::X);
    Frames(1);
    H().Release(R, ControllerButton::A);
    H().Release(L, ControllerButton::X);
    Frames(1);
    EXPECT_EQ(player->next, 3);
    EXPECT_EQ(coach->modes, 0);
    // The left index trigger and grip also change the mode.
    H().SetIndexTrigger(L, 1.0f);
    Frames(1);
    H().SetIndexTrigger(L, 0.0f);
    Seconds(0.4f);
    H().SetHandTrigger(L, 1.0f);
    Frames(1);
    H().SetHandTrigger(L, 0.0f);
    Frames(1);
    EXPECT_EQ(coach->modes, 2);
    EXPECT_EQ(Actions(), (std::vector<int>{0, 0, 1, 0, 2, 2}));
}

TEST_F(InputsTest, YTogglesTheDeckOnceAndWithoutADeckDoesNothing) {
    ASSERT_NE(SideDeck::Instance(), nullptr);
    const int vib = stats->vibrationsStarted();
    Tap(L, ControllerButton::Y); // the deck hears the same press itself
    EXPECT_TRUE(SideDeck::Instance()->IsOpen());
    EXPECT_EQ(stats->_statusBannerText, "SIDEDECK APERTO");
    EXPECT_EQ(stats->vibrationsStarted(), vib); // no vibration for the deck
    Seconds(0.5f);
    Tap(L, ControllerButton::Y);
    EXPECT_FALSE(SideDeck::Instance()->IsOpen());
    EXPECT_EQ(stats->_statusBannerText, "SIDEDECK CHIUSO");
    NoDeck();
    stats->_statusBannerText.clear();
    Seconds(0.5f);
    Tap(L, ControllerButton::Y);
    EXPECT_EQ(stats->_statusBannerText, "");
    EXPECT_EQ(stats->vibrationsStarted(), vib);
    EXPECT_EQ(Actions(), (std::vector<int>{3, 3}));
}

TEST_F(InputsTest, VibrationBothSidesStopsAfterAnEightiethOfASecondAndNeedsNoTargets) {
    Object::Destroy(coach->gameObject());
    Object::Destroy(player->gameObject());
    Frames(1);
    stats->_statusBannerText.clear();
    Tap(R, ControllerButton::B);
    EXPECT_EQ(XRInput::vibration(R).frequency, 0.3f);
    EXPECT_EQ(XRInput::vibration(R).amplitude, 0.35f);
    EXPECT_EQ(XRInput::vibration(L).frequency, 0.2f);
    EXPECT_EQ(XRInput::vibration(L).amplitude, 0.25f);
    EXPECT_EQ(stats->_statusBannerText, ""); // no coach: the vibration only
    Seconds(0.1f);
    EXPECT_EQ(XRInput::vibration(R).amplitude, 0.0f);
    EXPECT_EQ(XRInput::vibration(L).frequency, 0.0f);
    // A second action 0.05 s after a first one vibrates its own 0.08 s: the first one's stop does not cut it.
    Seconds(0.5f);
    H().Press(R, ControllerButton::A);
    Frames(1);
    H().Release(R, ControllerButton::A);
    Frames(3);
    H().Press(R, ControllerButton::B);
    Frames(1);
    H().Release(R, ControllerButton::B);
    Frames(3); // 0.1 s after the first
    EXPECT_EQ(XRInput::vibration(R).amplitude, 0.35f);
    Seconds(0.1f);
    EXPECT_EQ(XRInput::vibration(R).amplitude, 0.0f);
}

// The press that starts a run from the menu (the menu's step first, or the watch's) is the menu's.
TEST_F(InputsTest, ThePressThatClosesTheMenuIsTheMenus) {
    for (auto [side, button] : {std::pair{R, ControllerButton::A}, std::pair{L, ControllerButton::X},
                                std::pair{L, ControllerButton::IndexTrigger}}) {
        RunScreensFlags::Visible = true;
        Frames(2);
        const int next = player->next, modes = coach->modes;
        // The menu closes in the frame of the press, before the watch's step.
        H().Press(side, button);
        if (button == ControllerButton::IndexTrigger) H().SetIndexTrigger(L, 1.0f);
        RunScreensFlags::Visible = false;
        Frames(1);
        H().Release(side, button);
        H().SetIndexTrigger(L, 0.0f);
        Frames(1);
        EXPECT_EQ(player->next, next);
        EXPECT_EQ(coach->modes, modes);
        // The next press acts.
        Seconds(0.4f);
        H().Press(side, button);
        if (button == ControllerButton::IndexTrigger) H().SetIndexTrigger(L, 1.0f);
        Frames(1);
        H().Release(side, button);
        H().SetIndexTrigger(L, 0.0f);
        Frames(1);
        EXPECT_EQ(player->next + coach->modes, next + modes + 1);
        Seconds(0.4f);
    }
    // While the guide shows, nothing acts either.
    OnboardingSafetyScreenFlags::IsShowing = true;
    const int next = player->next;
    Tap(R, ControllerButton::A);
    EXPECT_EQ(player->next, next);
    OnboardingSafetyScreenFlags::IsShowing = false;
}

class GestureTest : public InputsTest {
protected:
    void SetUp() override {
        InputsTest::SetUp();
        for (Handedness s : {L, R}) H().SetHandTracked(s, true);
        Frames(2);
    }
    void Pinch(Handedness side, HandFinger f, float strength) { H().SetPinch(side, f, strength); }
    void Release() {
        for (Handedness s : {L, R})
            for (HandFinger f : {HandFinger::Index, HandFinger::Middle}) H().SetPinch(s, f, 0.0f);
        Frames(1);
    }
};

TEST_F(GestureTest, OneGestureAFrameInTheirOrderAndAHeldPinchWaitsForItsRelease) {
    // Left and right index in one frame: only the left acts; the right one is used up while held.
    Pinch(L, HandFinger::Index, 0.9f);
    Pinch(R, HandFinger::Index, 0.9f);
    Frames(1);
    EXPECT_EQ(Actions(), (std::vector<int>{2}));
    Seconds(0.5f);
    EXPECT_EQ(Actions(), (std::vector<int>{2}));
    Release();
    Seconds(0.4f);
    // Right index, then right middle after 0.35 s: next track, then the other coach.
    Pinch(R, HandFinger::Index, 0.9f);
    Frames(2);
    Release();
    Frames(10); // 0.15 s: not ready
    Pinch(R, HandFinger::Middle, 0.9f);
    Frames(2);
    EXPECT_EQ(coach->toggles, 0);
    Release();
    Seconds(0.4f);
    Pinch(R, HandFinger::Middle, 0.9f);
    Frames(2);
    EXPECT_EQ(coach->toggles, 1);
    Release();
    Seconds(0.4f);
    // Left middle: the side deck.
    Pinch(L, HandFinger::Middle, 0.9f);
    Frames(2);
    EXPECT_TRUE(SideDeck::Instance()->IsOpen());
    Release();
    EXPECT_EQ(Actions(), (std::vector<int>{2, 0, 1, 3}));
    Seconds(0.4f);
    SideDeck::Instance()->ToggleOpen(); // closed again: the right index is the watch's

    // A pinch held while a menu closes acts only once let go and made again 0.35 s after the close.
    Seconds(0.5f);
    RunScreensFlags::Visible = true;
    Pinch(R, HandFinger::Index, 0.9f);
    Frames(5);
    RunScreensFlags::Visible = false;
    Seconds(1.0f);
    EXPECT_EQ(player->next, 1);
    Release();
    Pinch(R, HandFinger::Index, 0.9f);
    Frames(2);
    EXPECT_EQ(player->next, 2);
}

TEST_F(GestureTest, NoGestureInTheFirstMomentsOfTheApp) {
    // A fresh engine: the first 0.35 s of game time take no gesture.
    engine.reset();
    engine = std::make_unique<Engine>();
    StartRig();
    RunScreensFlags::Visible = false;
    for (Handedness s : {L, R}) H().SetHandTracked(s, true);
    Pinch(R, HandFinger::Index, 0.9f);
    Seconds(0.3f);
    EXPECT_TRUE(stats->actionLog().empty());
    Release();
    Seconds(0.1f);
    Pinch(R, HandFinger::Index, 0.9f);
    Frames(2);
    EXPECT_EQ(stats->actionLog(), (std::vector<int>{0}));
}

// With the deck open, the index pinch of the pointing hand (the right one when tracked) is the deck's click.
TEST_F(GestureTest, AClickOnTheOpenDeckByPinchKeepsTrackAndMode) {
    SideDeck::Instance()->ToggleOpen();
    Seconds(0.4f);
    ASSERT_TRUE(SideDeck::Instance()->IsOpen());
    Pinch(R, HandFinger::Index, 0.9f);
    Frames(2);
    Release();
    EXPECT_EQ(player->next, 0);
    Seconds(0.4f);
    // The other hand's index and the middle pinches act as usual.
    Pinch(L, HandFinger::Index, 0.9f);
    Frames(2);
    Release();
    EXPECT_EQ(coach->modes, 1);
    Seconds(0.4f);
    Pinch(R, HandFinger::Middle, 0.9f);
    Frames(2);
    Release();
    EXPECT_EQ(coach->toggles, 1);
    // Closed: the right index pinch is the watch's again.
    SideDeck::Instance()->ToggleOpen();
    Seconds(0.4f);
    Pinch(R, HandFinger::Index, 0.9f);
    Frames(2);
    EXPECT_EQ(player->next, 1);
}

class WristTapTest : public InputsTest {
protected:
    // The right controller starts 5 cm from where the watch will be (the left anchor's pose and the watch's).
    void BeforeStart() override {
        const Vector3 left = H().state().controllers[0].pose.position;
        H().SetControllerPose(R, left + Quaternion::identity() * Vector3(-0.01f + 0.05f, -0.0363f, -0.0879f),
                              Quaternion::identity());
    }
    // The right controller (and so the right hand's anchor) at `d` metres from the watch, in tracking space.
    void HandAt(float d) {
        const Vector3 w = GameObject::Find("TrackingSpace")->transform()->InverseTransformPoint(Watch()->transform()->position());
        H().SetControllerPose(R, w + Vector3(d, 0.0f, 0.0f), Quaternion::identity());
        Frames(1);
    }
};

TEST_F(WristTapTest, EachTapNeedsTheHandToLeaveAndComeBack) {
    HandAt(0.05f);
    Seconds(3.0f);
    EXPECT_TRUE(Actions().empty()); // never armed
    for (int i = 0; i < 3; ++i) {
        HandAt(0.3f);
        HandAt(0.05f);
        Seconds(1.6f);
    }
    EXPECT_EQ(Actions(), (std::vector<int>{0, 1, 2}));
    HandAt(0.3f);
    HandAt(0.05f);
    EXPECT_EQ(Actions().size(), 4u);
    EXPECT_EQ(Actions().back(), 0);
    // Back within 1.5 s: it fires once they have passed, still near.
    Seconds(0.2f);
    HandAt(0.3f);
    HandAt(0.05f);
    Seconds(0.5f);
    EXPECT_EQ(Actions().size(), 4u);
    Seconds(1.0f);
    EXPECT_EQ(Actions().size(), 5u);
    // An untracked controller disarms: the way out while it was lost does not count.
    HandAt(0.3f);
    H().SetControllerTracked(L, false, false);
    Frames(2);
    H().SetControllerTracked(L, true, true);
    HandAt(0.05f);
    Seconds(2.0f);
    EXPECT_EQ(Actions().size(), 5u);
}

} // namespace
} // namespace jv::test
