// The shared panel mechanics: the hit test against the panel's plane, the pointer's priority, keeping the
// panel in view, the hovered line of a multi-line text and the haptic ticks.
#include <gtest/gtest.h>

#include <cmath>

#include "menus/MenuPanel.h"
#include "platform/input/Input.h"
#include "platform/math/Quaternion.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/Text.h"
#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"
#include "support/EngineFixture.h"

namespace jv::test {
namespace {

// Puts a MenuPanel in front of a scripted head and checks the pointer, placement, text rows and
// vibration it works out. SetUp makes the headset, head, camera and controller anchors before the
// panel, then places the panel and runs one frame so that the first query has sampled input. Tests
// move the anchors or feed mouse and buttons, run a frame where that input must be sampled, and
// read the result. Pointer positions are fractions of a canvas of 1920 by 1080 units, with (0.5,
// 0.5) at its centre.
class MenuPanelTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Headset(); // the headset is sampled from the first frame on
        head = GameObject::Create("CenterEyeAnchor");
        head->transform()->SetPosition({0.0f, 1.6f, 0.0f});
        head->AddComponent<Camera>();
        // The anchors are never handed to the panel, which has to find them in the scene itself,
        // so their object names matter.
        right = GameObject::Create("RightControllerAnchor");
        left = GameObject::Create("LeftControllerAnchor");
        owner = GameObject::Create("Owner");
        panel.CreatePanel("Panel", 50, false);
        panel.MakeDot();
        panel.EnsureLaser(owner, "Laser");
        // Placement is worked out from the head, so the head must already stand at eye height
        // here.
        panel.Place(true);
        Frames(1);
    }
    // Points the right controller straight ahead (+z) from `at`.
    void AimRight(Vector3 at, Vector3 dir = Vector3::forward()) {
        right->transform()->SetPositionAndRotation(at, Quaternion::LookRotation(dir));
    }
    MenuPanel panel;
    GameObject* head = nullptr;
    GameObject* right = nullptr;
    GameObject* left = nullptr;
    GameObject* owner = nullptr;
};

TEST_F(MenuPanelTest, HitTestAgainstThePanelPlane) {
    // The panel is 1.6896 m wide and 0.9504 m high, 1.45 m ahead at eye height.
    Transform* pt = panel.panel()->transform();
    EXPECT_NEAR(pt->position().z, 1.45f, 1e-5f);
    struct Case {
        const char* what;
        Vector3 from, dir;
        bool hit;
        float normX, normY;
    };
    const Vector3 edge = pt->TransformPoint({960.0f, 0.0f, 0.0f});
    // One ten-thousandth of the width is 0.192 units, about 0.17 mm in the world: enough to give
    // 1.0001, which the tolerance of 2e-5 below still tells apart from 1.
    const Vector3 beyond = pt->TransformPoint({960.0f + 0.0001f * 1920.0f, 0.0f, 0.0f});
    // Two kinds of miss differ in what they report. A ray that crosses the plane outside the
    // border still gives the crossing point, while one that is parallel, points away or starts 10
    // m off gives -1 for both coordinates.
    const Case cases[] = {
        {"centre", {0.0f, 1.6f, 0.5f}, Vector3::forward(), true, 0.5f, 0.5f},
        {"right border", edge - Vector3::forward(), Vector3::forward(), true, 1.0f, 0.5f},
        {"just outside", beyond - Vector3::forward(), Vector3::forward(), false, 1.0001f, 0.5f},
        {"parallel", {0.0f, 1.6f, 0.5f}, Vector3::right(), false, -1.0f, -1.0f},
        {"behind", {0.0f, 1.6f, 2.0f}, Vector3::forward(), false, -1.0f, -1.0f},
        {"10 m away", {0.0f, 1.6f, 1.45f - 10.0f}, Vector3::forward(), false, -1.0f, -1.0f},
        {"9.9 m away", {0.0f, 1.6f, 1.45f - 9.9f}, Vector3::forward(), true, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AimRight(c.from, c.dir);
        float x = 0, y = 0;
        // Starts as true so that the check below proves the call writes the flag, even on a miss.
        bool clicked = true;
        EXPECT_EQ(panel.GetNormalizedPointer(x, y, clicked), c.hit);
        EXPECT_FALSE(clicked);
        EXPECT_NEAR(x, c.normX, 2e-5f);
        EXPECT_NEAR(y, c.normY, 2e-5f);
        // The dot shows exactly on a hit; a controller's miss shows the 1.5 m free laser.
        EXPECT_EQ(panel.dot()->gameObject()->activeSelf(), c.hit);
        EXPECT_TRUE(panel.laser()->enabled());
        if (!c.hit) EXPECT_NEAR(Vector3::Distance(panel.laser()->GetPosition(0), panel.laser()->GetPosition(1)), 1.5f, 1e-4f);
    }
}

TEST_F(MenuPanelTest, PointerPriorityControllerThenMouse) {
    AimRight({0.0f, 1.6f, 0.5f});
    left->transform()->SetPositionAndRotation({0.5f, 1.6f, 0.5f}, Quaternion::identity());
    Ray ray;
    bool click = false, vr = false;
    Vector3 origin;
    ASSERT_TRUE(panel.GetPointerRay(ray, click, vr, origin));
    EXPECT_TRUE(vr);
    EXPECT_FLOAT_EQ(origin.x, 0.0f); // the right controller while nothing asks for the left

    // X or the left trigger this frame makes the left controller the pointer, with a click.
    for (int which = 0; which < 2; ++which) {
        if (which == 0) Headset().Tap(Handedness::Left, ControllerButton::X);
        else Headset().SetIndexTrigger(Handedness::Left, 1.0f);
        Frames(1);
        ASSERT_TRUE(panel.GetPointerRay(ray, click, vr, origin));
        EXPECT_FLOAT_EQ(origin.x, 0.5f) << which;
        EXPECT_TRUE(click) << which;
        // The trigger goes back to zero and a frame passes, so that no press is left over for the
        // next round or for the mouse part.
        Headset().SetIndexTrigger(Handedness::Left, 0.0f);
        Frames(1);
    }

    // Without usable controllers the mouse points, without a laser; with no mouse there is no pointer.
    for (Handedness h : {Handedness::Left, Handedness::Right}) {
        // Both connection and tracking are taken away on both sides, since a controller that still
        // counted as usable would come before the mouse.
        Headset().SetControllerConnected(h, false);
        Headset().SetControllerTracked(h, false, false);
    }
    InputFeed::SetMousePresent(true);
    // The camera looks straight at the panel's centre, so the middle of the view must map to 0.5;
    // the tolerance is wider than for the controller.
    InputFeed::MoveMouseTo({Camera::main()->pixelWidth() * 0.5f, Camera::main()->pixelHeight() * 0.5f});
    Frames(1);
    float x = 0, y = 0;
    ASSERT_TRUE(panel.GetNormalizedPointer(x, y, click));
    EXPECT_NEAR(x, 0.5f, 1e-3f);
    EXPECT_FALSE(panel.laser()->enabled());
    InputFeed::SetMousePresent(false);
    Frames(1);
    EXPECT_FALSE(panel.GetPointerRay(ray, click, vr, origin));
}

TEST_F(MenuPanelTest, KeepInViewFollowsOnlyLargeTurnsAndSnapsOnHeight) {
    // moves says whether one call shifts the panel at all, and snaps whether that single call
    // already brings it to its final height.
    struct Case {
        const char* what;
        float yaw, rise;
        bool moves, snaps;
    };
    const Case cases[] = {
        {"50 degrees stays", 50.0f, 0.0f, false, false},
        {"60 degrees glides", 60.0f, 0.0f, true, false},
        {"40 cm up snaps", 0.0f, 0.4f, true, true},
        {"30 cm up stays", 0.0f, 0.3f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        head->transform()->SetPositionAndRotation({0.0f, 1.6f, 0.0f}, Quaternion::identity());
        // Each row starts from a freshly placed panel, as the row before may have left it part of
        // the way through a glide.
        panel.Place(true);
        const Vector3 before = panel.panel()->transform()->position();
        head->transform()->SetPositionAndRotation({0.0f, 1.6f + c.rise, 0.0f}, Quaternion::Euler(0.0f, c.yaw, 0.0f));
        Frames(1);
        panel.KeepInView();
        const Vector3 after = panel.panel()->transform()->position();
        EXPECT_EQ(Vector3::Distance(before, after) > 1e-4f, c.moves);
        if (c.snaps) EXPECT_NEAR(after.y, 1.6f + c.rise, 1e-5f);
        // With a turn of 60 degrees the target is about (1.256, 1.6, 0.725). It lies 1.45 m from
        // the start at (0, 1.6, 1.45), so one frame moves the panel by about 0.12 m along the
        // straight line between them.
        if (c.moves && !c.snaps) {
            // One frame of the glide at 6 per second covers 6/72 of the way.
            const Vector3 target = Vector3(std::sin(60.0f * Mathf::Deg2Rad), 0.0f, std::cos(60.0f * Mathf::Deg2Rad)) * 1.45f +
                                   Vector3(0.0f, 1.6f, 0.0f);
            EXPECT_NEAR(Vector3::Distance(after, Vector3::Lerp(before, target, 6.0f / 72.0f)), 0.0f, 1e-3f);
        }
    }
}

TEST_F(MenuPanelTest, HoveredBodyLine) {
    Text* body = panel.MakeText(nullptr, 0.30f, 0.75f, 24, FontStyle::Normal, Color::white());
    // Before a layout with enough lines: the fixed grid from the top of the rows.
    body->SetText("one line");
    // For seven rows the grid begins at 0.658 and counts downwards, so 0.66 lies above it and
    // gives -1. For six rows it begins at 0.642: 0.19 lower is still the last row, index 5, and
    // 0.21 lower is past the end.
    EXPECT_EQ(MenuPanel::GetHoveredBodyLine(body, 0.658f - 0.001f, 7), 0);
    EXPECT_EQ(MenuPanel::GetHoveredBodyLine(body, 0.658f - 0.034f, 7), 1);
    EXPECT_EQ(MenuPanel::GetHoveredBodyLine(body, 0.66f, 7), -1);
    EXPECT_EQ(MenuPanel::GetHoveredBodyLine(body, 0.642f - 0.19f, 6), 5);
    EXPECT_EQ(MenuPanel::GetHoveredBodyLine(body, 0.642f - 0.21f, 6), -1);

    // Laid out: the nearest line centre within 26 units.
    body->SetLineSpacing(1.3f);
    body->SetText("a\nb\nc\nd\ne\nf\ng\n");
    const auto& lines = body->cachedTextGenerator().lines();
    // Stops the test here if the layout has too few lines, because the loop below indexes seven of
    // them.
    ASSERT_GE(lines.size(), 7u);
    // The text spans 0.30 to 0.75 of the panel height, so its middle is at 0.525, which is 567 of
    // 1080 units; adding that turns a height inside the text into one on the panel.
    auto normYOf = [&](float bodyY) { return (bodyY + 567.0f) / 1080.0f; };
    for (int i = 0; i < 7; ++i) {
        const float centre = lines[static_cast<size_t>(i)].topY - lines[static_cast<size_t>(i)].height * 0.5f;
        EXPECT_EQ(MenuPanel::GetHoveredBodyLine(body, normYOf(centre), 7), i);
    }
    const float firstCentre = lines[0].topY - lines[0].height * 0.5f;
    // The offsets go up from the first line, where no other line is near, so only the 26-unit
    // limit decides: 25 is still inside and 30 is not.
    EXPECT_EQ(MenuPanel::GetHoveredBodyLine(body, normYOf(firstCentre + 25.0f), 7), 0);
    EXPECT_EQ(MenuPanel::GetHoveredBodyLine(body, normYOf(firstCentre + 30.0f), 7), -1);
}

TEST_F(MenuPanelTest, TickIsOneShortPulseOnEachController) {
    // The log may already hold earlier pulses, so the new entries are counted and indexed from its
    // present length.
    const size_t before = XRInput::vibrationLog().size();
    MenuPanel::Tick();
    const auto& log = XRInput::vibrationLog();
    ASSERT_EQ(log.size(), before + 2);
    EXPECT_EQ(log[before].side, Handedness::Right);
    EXPECT_EQ(log[before + 1].side, Handedness::Left);
    EXPECT_FLOAT_EQ(log[before].frequency, 0.2f);
    EXPECT_FLOAT_EQ(log[before].amplitude, 0.15f);
    // The pulse is still running after 0.09 s and over after 0.12 s in all, which brackets its
    // length without fixing an exact frame.
    Seconds(0.09f);
    EXPECT_FLOAT_EQ(XRInput::vibration(Handedness::Right).amplitude, 0.15f);
    Seconds(0.03f);
    EXPECT_FLOAT_EQ(XRInput::vibration(Handedness::Right).amplitude, 0.0f);
    EXPECT_FLOAT_EQ(XRInput::vibration(Handedness::Left).amplitude, 0.0f);
    // The other pulse is stronger, 0.4 against 0.15, and is read back at once with no frame in
    // between.
    MenuPanel::Haptic();
    EXPECT_FLOAT_EQ(XRInput::vibration(Handedness::Left).amplitude, 0.4f);
}

} // namespace
} // namespace jv::test
