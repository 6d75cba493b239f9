// The guide screen: start-up and the stored skip choice, input gating, the input table, the timers and
// fades, the runner frames and the close with its hand-over to the start screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "menus_guide/GuideFixture.h"
#include "platform/render/Texture.h"
#include "support/AllocationCounter.h"
#include "platform/store/AtomicFile.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace jv::test {
namespace {

// A null text counts as not containing the part, so a text that was never made fails the
// expectation instead of crashing the test.
bool Has(const Text* t, const std::string& part) { return t && t->text().find(part) != std::string::npos; }

// BuildRoom copies IsShowing into sceneSawShowing while the scene is being built, which is how a
// value from before the first scene can still be checked afterwards. The test steps no frame of
// its own after the start, so everything below has to hold as soon as the start returns.
TEST_F(GuideTest, FreshStoreShowsTheGuideFromBeforeTheFirstScene) {
    StartRoom();
    EXPECT_TRUE(sceneSawShowing) << "up before the first scene has loaded";
    ASSERT_TRUE(Guide());
    EXPECT_TRUE(OnboardingSafetyScreen::IsShowing);
    EXPECT_EQ(Guide()->currentPage(), 0);
    EXPECT_TRUE(Guide()->panelShown());
    EXPECT_TRUE(Guide()->page1()->activeSelf());
    EXPECT_FALSE(Guide()->page2()->activeSelf());
    EXPECT_EQ(Guide()->panel()->name(), "OnboardingCanvas");
    EXPECT_EQ(Guide()->panel()->GetComponent<Canvas>()->sortingOrder(), 100);
    EXPECT_EQ(Guide()->laser()->gameObject()->name(), "OnboardingLaserRay");
    EXPECT_EQ(Guide()->laser()->gameObject()->transform()->parent(), Guide()->transform());
    EXPECT_FALSE(Gait()->enabled()) << "the runner holds still while reading";
    // Placed 1.45 m ahead of the eye at its height, facing it.
    const Vector3 p = Guide()->panel()->transform()->position();
    // The eye stands at (0, 1.6, 0) and looks along +z, so the distance can be read straight from
    // z and the height straight from y.
    EXPECT_NEAR(p.z, 1.45f, 1e-3f);
    EXPECT_NEAR(p.y, 1.6f, 1e-3f);
    EXPECT_EQ(Guide()->title()->text(), "JORVANE");
    EXPECT_TRUE(Has(Guide()->skipText(), "[   ]"));
}

TEST_F(GuideTest, StoredSkipNeverShowsButShowOpensItTicked) {
    StartRoom(1);
    EXPECT_FALSE(sceneSawShowing);
    Seconds(1.0f, kFps);
    ASSERT_TRUE(Guide());
    EXPECT_FALSE(OnboardingSafetyScreen::IsShowing);
    EXPECT_FALSE(Guide()->panelShown());
    EXPECT_FALSE(Gait()->enabled()) << "the start screen holds the runner until a run starts";

    // An explicit Show opens the guide whatever the stored choice is. The store decides only how
    // the box is drawn: the stored 1 makes it come up ticked.
    OnboardingSafetyScreen::Show();
    EXPECT_TRUE(OnboardingSafetyScreen::IsShowing);
    EXPECT_TRUE(Guide()->skipOnboardingNextTime());
    EXPECT_TRUE(Has(Guide()->skipText(), "<color=#00FF9D>[ X ]"));
    // Untick with S and close with A: 0 is stored, so the next start shows the guide.
    Seconds(0.5f, kFps);
    // The half second before this tap outlasts both the fade-in and the input pause. A tap made
    // earlier would be dropped and the choice would stay ticked.
    InputFeed::Tap(Key::S);
    Frame();
    EXPECT_FALSE(Guide()->skipOnboardingNextTime());
    EXPECT_EQ(StoredSkip(), 0);
    EXPECT_TRUE(Has(Guide()->skipText(), "<color=#D0E0FF>[   ]"));
    Headset().Tap(kR, ControllerButton::A);
    Seconds(0.5f, kFps);
    EXPECT_FALSE(OnboardingSafetyScreen::IsShowing);
    EXPECT_EQ(StoredSkip(), 0);

    // The new engine runs on the same store, so only the stored 0 carries over. BuildRoom writes
    // sceneSawShowing again during this start, replacing the false left by the first one.
    Restart();
    engine->Start("GuideRoom");
    EXPECT_TRUE(sceneSawShowing);
}

TEST_F(GuideTest, TickedSkipIsStoredAtTheClose) {
    StartTakingInput();
    InputFeed::Tap(Key::S);
    Frame();
    EXPECT_EQ(StoredSkip(), 1) << "stored at once";
    // Removing the key separates the two writes. StoredSkip gives -1 for a missing key, so a 1
    // read after the close can only have been written by the close and not left over from the
    // toggle.
    Prefs::DeleteKey(OnboardingSafetyScreen::PrefSkipKey); // lost meanwhile
    InputFeed::Tap(Key::Return);
    Frame();
    EXPECT_TRUE(Guide()->isFadingOut());
    EXPECT_EQ(StoredSkip(), 1) << "the close stores a ticked choice again";
    Prefs::DeleteKey(OnboardingSafetyScreen::PrefSkipKey);
    OnboardingSafetyScreen::Hide(); // already closing: nothing more
    Seconds(0.5f, kFps);
    EXPECT_EQ(StoredSkip(), -1) << "the close stores only when it starts";
    // The choice was still ticked in memory when the guide closed, but the key is gone. Show
    // therefore has to read the store afresh, or the box would come up ticked.
    OnboardingSafetyScreen::Show();
    Seconds(0.5f, kFps);
    EXPECT_FALSE(Guide()->skipOnboardingNextTime()) << "nothing stored reads as show";
    OnboardingSafetyScreen::Hide();
    EXPECT_TRUE(Guide()->isFadingOut());
    EXPECT_EQ(StoredSkip(), -1) << "a choice that is off is stored only by its toggle";
}

// Nothing acts in the fade-in, in the 0.45 s pause or in the fade-out.
TEST_F(GuideTest, InputWaitsForTheFadeAndThePause) {
    StartRoom();
    Frame();
    // These taps fall in the second frame, well inside the fade-in. They are dropped and not
    // queued: the skip choice is still off at the end of the test, long after input has opened.
    InputFeed::Tap(Key::S);
    Headset().Tap(kR, ControllerButton::A);
    Frame();
    EXPECT_TRUE(Guide()->isFadingIn());
    EXPECT_FALSE(Guide()->skipOnboardingNextTime());
    // Two frames at 72 a second and 0.3 s make about 0.33 s. That is past the 0.25 s fade but
    // short of 0.45 s, so the pause must run alongside the fade and not start after it.
    Seconds(0.3f, kFps); // faded in, still in the pause
    ASSERT_FALSE(Guide()->isFadingIn());
    ASSERT_GT(Guide()->inputCooldown(), 0.0f);
    Headset().Tap(kR, ControllerButton::A);
    InputFeed::Tap(Key::RightArrow);
    Frame();
    EXPECT_FALSE(Guide()->isFadingOut());
    EXPECT_EQ(Guide()->currentPage(), 0);
    EXPECT_EQ(Pulses(), 0);
    // With the frame just stepped this brings the total to about 0.54 s, beyond the pause, so the
    // same button that was ignored above now closes the guide.
    Seconds(0.2f, kFps);
    Headset().Tap(kR, ControllerButton::A);
    Frame();
    ASSERT_TRUE(Guide()->isFadingOut());
    // Counted after the closing press has given its own pulse, so the comparison at the end sees
    // only what the taps during the fade-out add.
    const int pulses = Pulses();
    InputFeed::Tap(Key::S);
    InputFeed::Tap(Key::RightArrow);
    Frame();
    EXPECT_FALSE(Guide()->skipOnboardingNextTime());
    EXPECT_EQ(Guide()->currentPage(), 0);
    EXPECT_EQ(Pulses(), pulses);
}

TEST_F(GuideTest, PinchHeldThroughTheOpeningNeedsARelease) {
    StartRoom();
    PutControllersAway();
    Headset().SetHandTracked(kR, true);
    Headset().SetPinch(kR, HandFinger::Index, 1.0f, true);
    AimHand(0.5f, 0.5f);
    Seconds(1.0f, kFps);
    EXPECT_FALSE(Guide()->isFadingOut()) << "a pinch held while the guide opened";
    Headset().SetPinch(kR, HandFinger::Index, 0.0f, false);
    // The release needs a frame of its own. Without one the guide would see a single unbroken
    // hold, and the second pinch would not be a new one.
    Frame();
    Headset().SetPinch(kR, HandFinger::Index, 1.0f, true);
    Frame();
    EXPECT_TRUE(Guide()->isFadingOut()) << "a new pinch anywhere closes";
}

// Direct: the pointer's reading handed straight to the input steps, for the exact edges of the areas.
enum class Pointer { None, Controller, Mouse, Hand, Direct };
// Click is carried out with whatever device the case points with: the right trigger, the left
// mouse button or an index pinch. VrClick, VrMiss and Miss touch no device and have a meaning only
// with Pointer::Direct, where they choose the flags passed to HandleInputAt.
enum class Act { Nothing, VrClick, VrMiss, Miss, KeyS, KeyLeft, KeyRight, KeysBoth, Click, ButtonA, ButtonX, Trigger, Enter, Space, KeypadEnter, StickLeft, StickRight };

// One row of the table: the state before, one action and the state expected after it. Points are
// normalised panel coordinates, so 0 to 1 lies on the panel and values outside it are in the
// margin or miss. With Pointer::None the point is not used. Pulses counts only those added by the
// action.
struct InputCase {
    const char* what;
    int page;          // the page before
    Pointer pointer;
    float nx, ny;
    Act act;
    bool toggles;      // the skip choice
    int pageAfter;
    bool closes;
    int pulses;
};

// Runs every row in a new engine with an empty store, so no row depends on the one before it.
// Where areas overlap the order matters: (0.22, 0.102) lies in both the skip and the confirm area
// and skip wins, while (0.5, 0.1021) is just above skip and confirms. Off the controls the device
// decides: at (0.5, 0.5) a pinch closes the guide but a mouse click turns the page.
TEST_F(GuideTest, InputTable) {
    // Pages are counted from 0 here, so a row named for page 1 starts with 0. An arrow hit by a
    // pointer pulses even when there is no page to turn to, whereas a key with no page to turn to
    // does nothing and gives no pulse.
    const InputCase cases[] = {
        {"S toggles", 0, Pointer::None, 0, 0, Act::KeyS, true, 0, false, 1},
        {"controller trigger on skip", 0, Pointer::Controller, 0.5f, 0.07f, Act::Click, true, 0, false, 1},
        {"skip and confirm both at y 0.102", 0, Pointer::Direct, 0.22f, 0.102f, Act::Click, true, 0, false, 1},
        {"skip area corner", 0, Pointer::Direct, 0.82f, 0.045f, Act::Click, true, 0, false, 1},
        {"just above the skip area confirms", 0, Pointer::Direct, 0.5f, 0.1021f, Act::Click, false, 0, true, 1},
        {"beside the skip area flips", 0, Pointer::Direct, 0.821f, 0.07f, Act::Click, false, 1, false, 1},
        {"confirm area corner", 0, Pointer::Direct, 0.78f, 0.185f, Act::Click, false, 0, true, 1},
        {"previous arrow corner", 1, Pointer::Direct, 0.08f, 0.6f, Act::Click, false, 0, false, 1},
        {"next arrow corner", 0, Pointer::Direct, 0.92f, 0.42f, Act::Click, false, 1, false, 1},
        {"a VR click in the margin closes", 0, Pointer::Direct, 1.03f, 0.5f, Act::VrClick, false, 0, true, 1},
        {"a VR click that misses closes", 0, Pointer::Direct, -1.0f, -1.0f, Act::VrMiss, false, 0, true, 1},
        {"a mouse click that misses does nothing", 0, Pointer::Direct, -1.0f, -1.0f, Act::Miss, false, 0, false, 0},
        {"mouse on skip", 0, Pointer::Mouse, 0.2f, 0.05f, Act::Click, true, 0, false, 1},
        {"pinch on skip", 0, Pointer::Hand, 0.8f, 0.09f, Act::Click, true, 0, false, 1},
        {"right key on page 1", 0, Pointer::None, 0, 0, Act::KeyRight, false, 1, false, 1},
        {"left key on page 1 does nothing", 0, Pointer::None, 0, 0, Act::KeyLeft, false, 0, false, 0},
        {"left key on page 2", 1, Pointer::None, 0, 0, Act::KeyLeft, false, 0, false, 1},
        {"right key on page 2 does nothing", 1, Pointer::None, 0, 0, Act::KeyRight, false, 1, false, 0},
        {"previous wins on page 2", 1, Pointer::None, 0, 0, Act::KeysBoth, false, 0, false, 1},
        {"next on page 1 with both", 0, Pointer::None, 0, 0, Act::KeysBoth, false, 1, false, 1},
        {"stick right", 0, Pointer::None, 0, 0, Act::StickRight, false, 1, false, 1},
        {"stick left on page 2", 1, Pointer::None, 0, 0, Act::StickLeft, false, 0, false, 1},
        {"previous arrow pulses without a change", 0, Pointer::Controller, 0.04f, 0.5f, Act::Click, false, 0, false, 1},
        {"previous arrow", 1, Pointer::Mouse, 0.005f, 0.43f, Act::Click, false, 0, false, 1},
        {"next arrow", 0, Pointer::Controller, 0.96f, 0.59f, Act::Click, false, 1, false, 1},
        {"next arrow pulses without a change", 1, Pointer::Mouse, 0.995f, 0.5f, Act::Click, false, 1, false, 1},
        {"A closes", 0, Pointer::None, 0, 0, Act::ButtonA, false, 0, true, 1},
        {"X closes", 1, Pointer::None, 0, 0, Act::ButtonX, false, 1, true, 1},
        {"a trigger pointing nowhere closes", 0, Pointer::Controller, 3.0f, 3.0f, Act::Trigger, false, 0, true, 1},
        {"Enter closes", 0, Pointer::None, 0, 0, Act::Enter, false, 0, true, 1},
        {"Space closes", 0, Pointer::None, 0, 0, Act::Space, false, 0, true, 1},
        {"keypad Enter closes", 0, Pointer::None, 0, 0, Act::KeypadEnter, false, 0, true, 1},
        {"mouse on confirm closes", 0, Pointer::Mouse, 0.5f, 0.14f, Act::Click, false, 0, true, 1},
        {"pinch on the panel closes", 0, Pointer::Hand, 0.5f, 0.5f, Act::Click, false, 0, true, 1},
        {"pinch beside the panel closes", 0, Pointer::Hand, 1.5f, 0.5f, Act::Click, false, 0, true, 1},
        {"mouse off the controls flips", 0, Pointer::Mouse, 0.5f, 0.5f, Act::Click, false, 1, false, 1},
        {"mouse flips back", 1, Pointer::Mouse, 0.3f, 0.7f, Act::Click, false, 0, false, 1},
        {"mouse in the margin flips", 0, Pointer::Mouse, 1.03f, 0.5f, Act::Click, false, 1, false, 1},
        {"mouse past the margin does nothing", 0, Pointer::Mouse, 1.06f, 0.5f, Act::Click, false, 0, false, 0},
        {"mouse below the skip area flips", 0, Pointer::Mouse, 0.5f, 0.03f, Act::Click, false, 1, false, 1},
        {"no input", 0, Pointer::Controller, 0.5f, 0.07f, Act::Nothing, false, 0, false, 0},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        // A row that toggles leaves 1 in the store, which Restart keeps. If it stayed, the guide
        // would not open in the next row, so the store must be emptied before the start.
        Prefs::DeleteAll();
        // A fatal assertion inside a helper returns only from that helper. The wrapper ends the
        // test as well, so the lines below never use a guide that failed to open.
        ASSERT_NO_FATAL_FAILURE(StartTakingInput());
        // The page is set directly and not by a key, so no input is left held. A pulse from it
        // could not matter either, as the count is taken further down.
        if (c.page == 1) Guide()->SetPage(1);
        switch (c.pointer) {
        case Pointer::None: break;
        // No controller is left to point at the panel, so the only reading that can act is the one
        // handed in after the frame.
        case Pointer::Direct: PutControllersAway(); break;
        case Pointer::Controller: AimController(c.nx, c.ny); break;
        case Pointer::Mouse: AimMouse(c.nx, c.ny); break;
        case Pointer::Hand:
            PutControllersAway();
            Headset().SetHandTracked(kR, true);
            AimHand(c.nx, c.ny);
            break;
        }
        // The pointer rests in place for two frames with no action. Aiming alone must change
        // nothing, or the expectations at the end of the row would fail.
        Frames(2);
        const int pulses = Pulses();
        switch (c.act) {
        case Act::Nothing: break;
        case Act::VrClick: case Act::VrMiss: case Act::Miss: break;
        case Act::KeyS: InputFeed::Tap(Key::S); break;
        case Act::KeyLeft: InputFeed::Tap(Key::LeftArrow); break;
        case Act::KeyRight: InputFeed::Tap(Key::RightArrow); break;
        case Act::KeysBoth: InputFeed::Tap(Key::LeftArrow); InputFeed::Tap(Key::RightArrow); break;
        case Act::ButtonA: Headset().Tap(kR, ControllerButton::A); break;
        case Act::ButtonX: Headset().Tap(kL, ControllerButton::X); break;
        case Act::Trigger: Headset().SetIndexTrigger(kR, 1.0f); break;
        case Act::Enter: InputFeed::Tap(Key::Return); break;
        case Act::Space: InputFeed::Tap(Key::Space); break;
        case Act::KeypadEnter: InputFeed::Tap(Key::KeypadEnter); break;
        case Act::StickLeft: Headset().SetThumbstick(kL, {-0.8f, 0.0f}); break;
        case Act::StickRight: Headset().SetThumbstick(kR, {0.8f, 0.0f}); break;
        // The mouse is pressed and released before the frame runs, so a click shorter than one
        // frame has to count. The pinch is given as a strength of 0.9 with its last argument
        // false, so the strength alone must be enough to act.
        case Act::Click:
            if (c.pointer == Pointer::Controller) Headset().SetIndexTrigger(kR, 1.0f);
            else if (c.pointer == Pointer::Mouse) { InputFeed::PressMouse(MouseButton::Left); InputFeed::ReleaseMouse(MouseButton::Left); }
            else if (c.pointer == Pointer::Hand) Headset().SetPinch(kR, HandFinger::Index, 0.9f, false);
            break;
        }
        Frame();
        // The frame before this has no input to act on. The reading is then passed in once and no
        // further frame follows, so the checks see just the effect of this call. A miss passes hit
        // as false, and the last argument separates a VR click from a mouse click.
        if (c.pointer == Pointer::Direct) {
            const bool hit = c.act != Act::VrMiss && c.act != Act::Miss;
            Guide()->HandleInputAt(hit, c.nx, c.ny, true, c.act == Act::VrClick || c.act == Act::VrMiss);
        }
        EXPECT_EQ(Guide()->skipOnboardingNextTime(), c.toggles);
        // An untouched choice must leave the key missing, read as -1. A stored 0 would mean that
        // something wrote the choice without a toggle.
        EXPECT_EQ(StoredSkip(), c.toggles ? 1 : -1);
        EXPECT_EQ(Guide()->currentPage(), c.pageAfter);
        EXPECT_EQ(Guide()->isFadingOut(), c.closes);
        EXPECT_EQ(Pulses() - pulses, c.pulses);
    }
}

// A held stick or key turns the page once per hold: its next frames find the page already turned.
TEST_F(GuideTest, HeldStickFlipsOnce) {
    StartTakingInput();
    Headset().SetThumbstick(kR, {0.9f, 0.0f});
    Seconds(1.0f, kFps);
    EXPECT_EQ(Guide()->currentPage(), 1);
    EXPECT_EQ(Pulses(), 1);
    // The stick swings straight across with no centred frame between. The page still turns back,
    // so a return to the centre is not needed before the other direction counts.
    Headset().SetThumbstick(kR, {-0.9f, 0.0f});
    Seconds(1.0f, kFps);
    EXPECT_EQ(Guide()->currentPage(), 0);
    EXPECT_EQ(Pulses(), 2);
    EXPECT_FALSE(Guide()->isFadingOut());
}

TEST_F(GuideTest, MarginHitsWithTheLaserButNoDot) {
    StartTakingInput();
    AimController(0.5f, 0.5f);
    Frame();
    EXPECT_TRUE(Guide()->dot()->gameObject()->activeSelf());
    // The point 0.5 is the middle of the panel and the dot's position there is 0, so its x is
    // measured from the centre and not from an edge.
    EXPECT_NEAR(Guide()->dot()->anchoredPosition().x, 0.0f, 1.0f);
    ASSERT_TRUE(Guide()->laser()->enabled());

    // The panel is 1920 units wide, so 1.03 lies 57.6 units past its right edge and 1.06 lies
    // 115.2 units past it. The outer limit of the margin falls somewhere between the two.
    AimController(1.03f, 0.5f);
    Frame();
    EXPECT_FALSE(Guide()->dot()->gameObject()->activeSelf()) << "no dot in the margin";
    ASSERT_TRUE(Guide()->laser()->enabled());
    const Vector3 hit = PanelPoint(1.03f, 0.5f);
    EXPECT_NEAR((Guide()->laser()->GetPosition(1) - hit).magnitude(), 0.0f, 1e-3f) << "the laser reaches the hit";

    AimController(1.06f, 0.5f);
    Frame();
    EXPECT_FALSE(Guide()->dot()->gameObject()->activeSelf());
    ASSERT_TRUE(Guide()->laser()->enabled());
    const Vector3 from = GameObject::Find("RightControllerAnchor")->transform()->position();
    // With nothing hit, the end of the line lies a fixed 1.5 from the controller, however far away
    // the panel is.
    EXPECT_NEAR((Guide()->laser()->GetPosition(1) - from).magnitude(), 1.5f, 1e-3f) << "the free laser";

    AimMouse(0.5f, 0.5f);
    Frame();
    EXPECT_TRUE(Guide()->dot()->gameObject()->activeSelf());
    EXPECT_FALSE(Guide()->laser()->enabled()) << "the mouse never shows a laser";
}

TEST_F(GuideTest, HoverLightsTheButtonAndUnderlinesTheSkipOption) {
    StartTakingInput();
    AimController(0.5f, 0.14f);
    Frame();
    EXPECT_TRUE(Guide()->isHoveringConfirm());
    EXPECT_FLOAT_EQ(Guide()->confirmBg()->color().g, 0.38f);
    AimController(0.5f, 0.07f);
    Frame();
    EXPECT_FALSE(Guide()->isHoveringConfirm());
    EXPECT_FLOAT_EQ(Guide()->confirmBg()->color().g, 0.26f);
    EXPECT_TRUE(Guide()->isHoveringSkip());
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix. The underline has to wrap the colour tag, and the closing tags are checked in the
    // matching order below.
    EXPECT_EQ(Guide()->skipText()->text().rfind("<size=24><u><color=#D0E0FF>[   ] ", 0), 0u) << Guide()->skipText()->text();
    EXPECT_TRUE(Has(Guide()->skipText(), "</color></u></size>"));
}

TEST_F(GuideTest, PageTurnsAfterTenSecondsOnPageOneOnly) {
    StartRoom();
    PutControllersAway();
    // The two waits bracket the limit: no turn by 9.9 s, a turn by 10.1 s. The time is counted
    // from the opening, with the fade-in included.
    Seconds(9.9f, kFps);
    EXPECT_EQ(Guide()->currentPage(), 0);
    Seconds(0.2f, kFps);
    EXPECT_EQ(Guide()->currentPage(), 1);
    EXPECT_EQ(Pulses(), 0) << "the automatic turn gives no pulse";
    EXPECT_TRUE(Has(Guide()->pageIndicator(), "(2/2)"));
    InputFeed::Tap(Key::LeftArrow);
    Frame();
    ASSERT_EQ(Guide()->currentPage(), 0);
    Seconds(9.9f, kFps);
    EXPECT_EQ(Guide()->currentPage(), 0) << "the return restarted the ten seconds";
    Seconds(0.2f, kFps);
    EXPECT_EQ(Guide()->currentPage(), 1);
    // Three times the length of the page-one timer, so a timer still running on page 2 would have
    // turned the page or closed the guide by now.
    Seconds(30.0f, kFps);
    EXPECT_EQ(Guide()->currentPage(), 1);
    EXPECT_TRUE(OnboardingSafetyScreen::IsShowing) << "page 2 never closes by itself";
}

TEST_F(GuideTest, FadesInAndOut) {
    StartRoom();
    EXPECT_FLOAT_EQ(Guide()->groupAlpha(), 0.0f);
    // Nine of the eighteen frames in the 0.25 s fade, so the alpha stands at one half.
    Frames(9, kFps); // 0.125 s
    EXPECT_NEAR(Guide()->groupAlpha(), 0.5f, 1e-3f);
    Frames(9, kFps);
    EXPECT_FLOAT_EQ(Guide()->groupAlpha(), 1.0f);
    EXPECT_FALSE(Guide()->isFadingIn());
    Seconds(0.5f, kFps);
    Headset().Tap(kR, ControllerButton::A);
    Frame();
    ASSERT_TRUE(Guide()->isFadingOut());
    Frames(9, kFps);
    // One frame at 72 a second is worth about 0.056 of alpha over a 0.25 s fade. The tolerance of
    // 0.03 is smaller, so a fade running one frame early or late still fails.
    EXPECT_NEAR(Guide()->groupAlpha(), 0.5f, 0.03f);
    EXPECT_TRUE(OnboardingSafetyScreen::IsShowing) << "still up while fading out";
    // Nineteen frames in all since the close began, about 0.264 s, one more than the fade needs.
    Frames(10, kFps);
    EXPECT_FALSE(OnboardingSafetyScreen::IsShowing);
    EXPECT_FALSE(Guide()->panelShown());
    EXPECT_FALSE(Guide()->laser()->enabled());
    EXPECT_GE(Guide()->closedAt(), 0.0);
}

TEST_F(GuideTest, ShowDuringTheFadeOutReopensOnPageOne) {
    StartTakingInput();
    Guide()->SetPage(1);
    Guide()->StartFadeOut();
    // About 0.07 s into the fade-out, so the panel is still partly visible. Show has to begin
    // again from alpha 0 and not carry on from the value it finds.
    Frames(5, kFps);
    OnboardingSafetyScreen::Show();
    EXPECT_FALSE(Guide()->isFadingOut());
    EXPECT_TRUE(Guide()->isFadingIn());
    EXPECT_EQ(Guide()->currentPage(), 0);
    EXPECT_FLOAT_EQ(Guide()->groupAlpha(), 0.0f);
    // Long enough for the interrupted fade-out to have ended, had any of it been left running
    // behind the new opening.
    Seconds(1.0f, kFps);
    EXPECT_TRUE(OnboardingSafetyScreen::IsShowing);
    EXPECT_TRUE(Guide()->panelShown());
}

// Closing the guide does not by itself start the runner. While RunScreens::Waiting holds it stays
// disabled, and only after BeginRun does a close enable it again.
TEST_F(GuideTest, CloseHandsOverAndLeavesTheRunnerStillWhileTheMenuWaits) {
    StartTakingInput();
    ASSERT_TRUE(RunScreens::Waiting);
    Guide()->StartFadeOut();
    Seconds(0.5f, kFps);
    EXPECT_FALSE(OnboardingSafetyScreen::IsShowing);
    EXPECT_FALSE(Gait()->enabled()) << "the start screen still waits for a run";

    // Opened again from a run in progress: the runner moves again after the close.
    ASSERT_TRUE(RunScreens::Instance());
    RunScreens::Instance()->BeginRun();
    Seconds(0.2f, kFps);
    EXPECT_TRUE(Gait()->enabled());
    OnboardingSafetyScreen::Show();
    // Checked with no frame in between: Show itself stops the runner, so it cannot take another
    // step under the opened guide.
    EXPECT_FALSE(Gait()->enabled());
    Seconds(0.5f, kFps);
    Guide()->StartFadeOut();
    Seconds(0.5f, kFps);
    EXPECT_TRUE(Gait()->enabled());
}

// From the start screen, H and F1 open the guide again; its close brings the start screen back.
TEST_F(GuideTest, TheStartScreensKeysOpenTheGuide) {
    for (Key key : {Key::H, Key::F1}) {
        SCOPED_TRACE(static_cast<int>(key));
        // With the skip choice stored as 1 the guide stays closed at the start, which leaves the
        // start screen in view to receive the key.
        StartRoom(1);
        Seconds(1.0f, kFps);
        ASSERT_TRUE(RunScreens::Instance());
        ASSERT_FALSE(OnboardingSafetyScreen::IsShowing);
        EXPECT_TRUE(RunScreens::Visible);
        InputFeed::SetKeyboardPresent(true);
        InputFeed::Tap(key);
        Frame();
        EXPECT_TRUE(OnboardingSafetyScreen::IsShowing);
        Seconds(0.5f, kFps);
        Guide()->StartFadeOut();
        Seconds(1.0f, kFps);
        EXPECT_FALSE(OnboardingSafetyScreen::IsShowing);
        EXPECT_TRUE(RunScreens::Visible) << "the start screen is back";
    }
}

// Steady frames of the shown guide allocate nothing: pointer, dot, laser, placement and the runner.
TEST_F(GuideTest, SteadyFramesAllocateNothing) {
    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "allocations are not counted under the sanitizer";
    StartTakingInput();
    AimController(0.4f, 0.5f);
    // Lets one-time work, such as buffers growing to their size, happen before the count is taken.
    Frames(3);
    const long before = alloc_count::Allocations();
    for (int i = 0; i < 60; ++i) {
        // The aim sweeps from 0.3 to 0.595 across the panel, so the dot and the laser really move
        // each frame. The call stands inside the counted stretch, so anything it allocated itself
        // would fail the test too.
        AimController(0.3f + 0.005f * static_cast<float>(i), 0.5f);
        Frame();
    }
    EXPECT_EQ(alloc_count::Allocations() - before, 0);
    EXPECT_NE(Guide()->runnerFrame(), 0) << "the runner played meanwhile";
}

// --- runner frames ---

TEST(GuideFrames, FrameNumberFromTheName) {
    // The number is what follows the last underscore, and all of it must be a number: a_b_3 gives
    // 3, but runner_3a gives 0. A name without a number, or with one too large for an int such as
    // 99999999999, also gives 0 and does not throw.
    const struct {
        const char* name;
        int index;
    } cases[] = {{"runner_10", 10}, {"runner_2", 2}, {"a_b_3", 3}, {"runner", 0}, {"runner_x", 0}, {"runner_", 0},
                 {"runner_-2", -2}, {"runner_3a", 0}, {"_7", 7}, {"runner_99999999999", 0}};
    for (const auto& c : cases) EXPECT_EQ(OnboardingSafetyScreen::ExtractFrameIndex(c.name), c.index) << c.name;
}

// Adds runner pictures of the test's own choosing. Resources has to be called before StartRoom, as
// the checks read the frames straight after the start; the base TearDown removes the path override
// again.
class GuideFramesTest : public GuideTest {
protected:
    // A resources folder whose RunnerAnim holds one small picture per name.
    void Resources(const std::vector<std::string>& names) {
        const std::filesystem::path res = dataDir.path() / "res";
        std::filesystem::create_directories(res / "RunnerAnim");
        Paths::SetResourcesPath(res);
        for (size_t i = 0; i < names.size(); ++i) {
            Texture2D tex(2, 2, TextureFormat::RGBA32, false);
            tex.Fill(Color(static_cast<float>(i) / 8.0f, 0.5f, 0.5f, 1.0f));
            const std::vector<uint8_t> png = tex.EncodeToPNG();
            // The length is passed explicitly because PNG data contains zero bytes, at which a
            // plain C string would end.
            ASSERT_TRUE(WriteFileAtomic(res / "RunnerAnim" / (names[i] + ".png"),
                                        std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
        }
    }
    std::vector<std::string> Order() const {
        std::vector<std::string> out;
        // A missing sprite becomes a question mark, so it shows up as a wrong name in the
        // comparison and is not dereferenced.
        for (const Ref<Sprite>& s : Guide()->runnerSprites()) out.push_back(s ? s->name() : "?");
        return out;
    }
};

TEST_F(GuideFramesTest, FramesPlayInNumberOrder) {
    Resources({"run_10", "run_2", "run_1", "still"});
    StartRoom();
    // Sorting by text would put run_10 before run_2. The name still has no number, counts as 0 and
    // so comes first.
    EXPECT_EQ(Order(), (std::vector<std::string>{"still", "run_1", "run_2", "run_10"}));
    EXPECT_EQ(Guide()->runnerImage()->sprite(), Guide()->runnerSprites()[0].get());
    EXPECT_TRUE(Guide()->runnerImage()->enabled());
}

TEST_F(GuideFramesTest, EmptyFolderLeavesNoPicture) {
    // The folder is still created and the path still set, so this is the case of a folder with
    // nothing in it and not of a missing folder.
    Resources({});
    StartRoom();
    Seconds(1.0f, kFps);
    EXPECT_EQ(Guide()->runnerFrameCount(), 0u);
    EXPECT_EQ(Guide()->runnerImage()->sprite(), nullptr);
    EXPECT_FALSE(Guide()->runnerImage()->enabled()) << "an image without a picture would draw a plain plate";
    Headset().Tap(kR, ControllerButton::A);
    Seconds(0.5f, kFps);
    EXPECT_FALSE(OnboardingSafetyScreen::IsShowing) << "the guide works without frames";
}

// One frame step per 0.045 s at the most, on page 1 only, also while fading.
TEST_F(GuideFramesTest, RunnerStepsAtItsPace) {
    Resources({"f_1", "f_2", "f_3", "f_4", "f_5"});
    StartRoom();
    PutControllersAway();
    Frames(1, 10.0f); // 0.1 s a frame: still one step each
    EXPECT_EQ(Guide()->runnerFrame(), 1);
    EXPECT_TRUE(Guide()->isFadingIn());
    // Five steps from frame 0 go through 1, 2, 3 and 4 and wrap round to 0. Of the 0.5 s that have
    // passed they use only 0.225 s.
    Frames(4, 10.0f);
    EXPECT_EQ(Guide()->runnerFrame(), 0) << "five steps through five frames";
    // 0.275 s carried over: at 100 frames a second it drains one step a frame, never two in one.
    Frames(4, 100.0f);
    EXPECT_EQ(Guide()->runnerFrame(), 4);
    EXPECT_EQ(Guide()->runnerImage()->sprite(), Guide()->runnerSprites()[4].get());
    Guide()->SetPage(1);
    // These 0.2 s would be enough for four steps, so a runner that kept playing on page 2 could
    // not still stand on frame 4.
    Frames(20, 100.0f);
    EXPECT_EQ(Guide()->runnerFrame(), 4) << "still on page 2";
    Guide()->SetPage(0);
    Guide()->StartFadeOut();
    // Five steps would be a full lap and end on frame 4 again. The earlier frames left 0.135 s
    // over, and if page 2 adds nothing these add 0.05 s: 0.185 s in all, enough for only four
    // steps of 0.045 s.
    Frames(5, 100.0f);
    EXPECT_NE(Guide()->runnerFrame(), 4) << "moves during the fade-out";
}

// The frames the build draws: a dozen, named for their order, and the figure moves between them.
TEST(GuideFramesBuilt, BuildDrawsADozenMovingFrames) {
    const std::filesystem::path dir = std::filesystem::path(JV_BINARY_DIR) / "resources" / "RunnerAnim";
    std::vector<std::vector<uint8_t>> files;
    for (int i = 1; i <= 12; ++i) {
        std::ifstream f(dir / ("runner_" + std::to_string(i) + ".png"), std::ios::binary);
        ASSERT_TRUE(f) << i;
        files.emplace_back((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    // This test has no fixture, so it makes its own engine. It is declared before the textures so
    // that they are destroyed first.
    Engine engine;
    Texture2D a(1, 1), b(1, 1);
    ASSERT_TRUE(a.LoadImage(files[0]));
    // Index 3 is the file runner_4, three steps after the first picture, which gives the figure
    // time to change its pose clearly.
    ASSERT_TRUE(b.LoadImage(files[3]));
    ASSERT_EQ(a.width(), b.width());
    int figure = 0, moved = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const Color32 p = a.GetPixel32(x, y), q = b.GetPixel32(x, y);
            // A pixel with alpha above 200 counts as part of the figure. The first sum is the
            // figure's size in the first picture; the second counts pixels that belong to it in
            // just one of the two, so a change of colour alone does not count as movement.
            figure += p.a > 200;
            moved += (p.a > 200) != (q.a > 200);
        }
    // In a picture of 100 by 100 the figure would need more than 500 such pixels. A figure of 600
    // would then need more than 60 of them to change between the two pictures.
    EXPECT_GT(figure, a.width() * a.height() / 20) << "a figure is drawn";
    EXPECT_GT(moved, figure / 10) << "the figure moves between frames";
}

} // namespace
} // namespace jv::test
