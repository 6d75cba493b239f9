// The band model's stock scripts: the face controller's texts, clock and counters, the step counter driven
// by movement, the pulse zone, the test mover, and the older steps text updater.
#include <gtest/gtest.h>

#include "core/GaitLocomotion.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/text/Log.h"
#include "platform/time/Clock.h"
#include "support/EngineFixture.h"
#include "wrist/SmartbandController.h"

namespace jv::test {
namespace {

using TT = smartband_controller::TIME_TYPE;

// MakeBand puts the newest band in `band` and returns its controller, so a test that makes several
// in a loop has to destroy one before it makes the next. Time passes only through Run, which means
// a check placed straight after SetEnabled(true) sees what enabling alone has done.
class BandModelTest : public EngineTest {
protected:
    // A band model with its five face texts; the controller starts switched off so a test can set it up.
    smartband_controller* MakeBand(bool withTexts = true) {
        band = GameObject::Create("BandModel");
        auto* c = band->AddComponent<smartband_controller>();
        // Switched off before anything is assigned, because enabling is what runs the controller's
        // start. A test can then set the time type, the multiplier or the pulse fall first, and
        // the start sees those values.
        c->SetEnabled(false);
        if (withTexts) {
            auto text = [&](const char* name) {
                GameObject* go = GameObject::Create(name);
                go->transform()->SetParent(band->transform(), false);
                return Ref<Text>(go->AddComponent<Text>());
            };
            c->minute_text = text("Minute");
            c->hour_text = text("Hour");
            c->date_text = text("Date");
            c->steps_text = text("Steps");
            c->pulse_text = text("Pulse");
        }
        return c;
    }
    // Frames of 0.05 s of game and real time.
    void Run(float seconds) {
        // Adding 0.5 rounds to the nearest whole frame, so a product that lands just under a whole
        // number doesn't lose a frame to the cast. Run(0.25f) gives 5 frames, Run(0.05f) gives 1.
        for (int i = 0; i < static_cast<int>(seconds * 20.0f + 0.5f); ++i) engine->Step(0.05f, 0.05f);
    }
    static std::string T(const Ref<Text>& t) { return t ? t->text() : std::string("<none>"); }
    GameObject* band = nullptr;
};

TEST_F(BandModelTest, FaceStartsAtItsDefaultsAndShowsTheClock) {
    // The clock is fixed so the expected texts can be literals: 7 March 2026 at 09:05 is shown as
    // "09", "05" and "07.03.26", each part padded to two digits and the year cut to its last two.
    Clock::Set(DateTime{2026, 3, 7, 9, 5, 0, 0});
    const struct {
        TT type;
        const char* minute;
        const char* hour;
        const char* date;
    } cases[] = {{TT::CURRENT, "05", "09", "07.03.26"}, {TT::UTC, "05", "09", "07.03.26"},
                 // The simulated clock steps a minute at once from its default 00:00, with day and month 1.
                 {TT::CUSTOM, "01", "00", "01.01.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        smartband_controller* sb = MakeBand();
        sb->time_type = c.type;
        // Enabling fills the face at once; no frame runs before the checks.
        sb->SetEnabled(true);
        EXPECT_EQ(T(sb->steps_text), "00000");
        EXPECT_EQ(T(sb->pulse_text), "050");
        EXPECT_EQ(sb->pulse_counter, 50);
        EXPECT_EQ(T(sb->minute_text), c.minute);
        EXPECT_EQ(T(sb->hour_text), c.hour);
        EXPECT_EQ(T(sb->date_text), c.date);
        Object::Destroy(band);
    }
}

TEST_F(BandModelTest, MissingTextLogsAndDoesNothing) {
    LogCapture log;
    smartband_controller* sb = MakeBand(false);
    sb->minute_text = {};
    sb->SetEnabled(true);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "ERROR_1: Some field/s are not assigned"));
    // A start with all its texts sets the pulse to 50, so 0 shows that the start gave up before it
    // set any defaults.
    EXPECT_EQ(sb->pulse_counter, 0);
}

TEST_F(BandModelTest, CustomCalendarSteps) {
    // The custom calendar gives March and December alike 30 days: 23:59 on 30.3 goes to 00:00 on
    // 1.4, and 23:59 on 30.12.99 rolls the year over to 0. A day or month of zero comes out as 1.
    const struct {
        std::array<int, 5> from; // hours, minutes, day, month, year
        std::array<int, 5> to;
    } cases[] = {
        {{0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}},      {{10, 59, 5, 6, 20}, {11, 0, 5, 6, 20}},
        {{23, 59, 12, 3, 20}, {0, 0, 13, 3, 20}}, {{23, 59, 30, 3, 20}, {0, 0, 1, 4, 20}},
        {{23, 59, 30, 12, 99}, {0, 0, 1, 1, 0}},  {{23, 59, 30, 12, 41}, {0, 0, 1, 1, 42}},
    };
    smartband_controller* sb = MakeBand();
    for (const auto& c : cases) {
        sb->Set_Custom_Time(c.from[0], c.from[1], c.from[2], c.from[3], c.from[4]);
        // Stepped by hand on a controller that is still switched off, so no running clock adds a
        // minute of its own. Set_Custom_Time rewrites all five values, which lets one band serve
        // every case.
        sb->AdvanceCustomClock();
        // custom_time holds minutes first and hours second, the reverse of Set_Custom_Time's
        // arguments, so the two are swapped here to match the table.
        const std::array<int, 5> got{sb->custom_time[1], sb->custom_time[0], sb->custom_date[0], sb->custom_date[1],
                                     sb->custom_date[2]};
        EXPECT_EQ(got, c.to);
    }
}

TEST_F(BandModelTest, CustomClockRunsFasterWithItsMultiplier) {
    smartband_controller* sb = MakeBand();
    sb->time_type = TT::CUSTOM;
    sb->custom_time_multiplier = 4;
    // Two minutes before the year ends: enabling takes the first step, to 23:59, and the next step
    // has to carry through hour, day, month and year together.
    sb->Set_Custom_Time(23, 58, 30, 12, 99);
    sb->SetEnabled(true);
    EXPECT_EQ(T(sb->hour_text) + ":" + T(sb->minute_text), "23:59");
    Run(0.25f); // one more minute after 1 / 4 s of game time
    EXPECT_EQ(T(sb->hour_text) + ":" + T(sb->minute_text), "00:00");
    EXPECT_EQ(T(sb->date_text), "01.01.00");
    // Switched off, the clock stops.
    sb->SetEnabled(false);
    // At four minutes a second, a clock still running would show "04" after this.
    Run(1.0f);
    EXPECT_EQ(T(sb->minute_text), "00");
}

TEST_F(BandModelTest, PulseAndStepsStayInRange) {
    smartband_controller* sb = MakeBand();
    sb->pulse_deg_amnt = 3;
    sb->SetEnabled(true);
    // 50 + 90 = 140. The next call would make 151 and is refused whole, not cut down to 150, while
    // adding 10 lands exactly on 150 and is accepted.
    sb->Add_Pulse(90);
    EXPECT_EQ(T(sb->pulse_text), "140");
    sb->Add_Pulse(11); // would pass 150
    EXPECT_EQ(sb->pulse_counter, 140);
    sb->Add_Pulse(10);
    EXPECT_EQ(T(sb->pulse_text), "150");
    // The fall: 3 a second, never below the default.
    Run(1.0f);
    EXPECT_EQ(sb->pulse_counter, 147);
    // Forty seconds at 3 a second would take 147 down to 27, so the fall has to stop at 50.
    Run(40.0f);
    EXPECT_EQ(sb->pulse_counter, 50);
    EXPECT_EQ(T(sb->pulse_text), "050");
    // One below the top: the first step reaches 65535 and the second leaves it there instead of
    // wrapping to zero.
    sb->steps_counter = 65534;
    sb->Add_Step();
    sb->Add_Step();
    EXPECT_EQ(T(sb->steps_text), "65535");
    sb->Reset_Steps();
    EXPECT_EQ(T(sb->steps_text), "00000");
    sb->Add_Pulse(20);
    sb->Reset_Pulse();
    EXPECT_EQ(T(sb->pulse_text), "050");
    // Without the fall (from the next enable) the pulse stays up.
    sb->Set_Pulse_Degrad_Status(false);
    sb->SetEnabled(false);
    sb->SetEnabled(true);
    sb->Add_Pulse(30);
    // With the fall still on, three seconds at 3 a second would bring 80 down to 71.
    Run(3.0f);
    EXPECT_EQ(sb->pulse_counter, 80);
}

TEST_F(BandModelTest, StepsFromMovement) {
    // The same 0.9 m gives three steps when walked in pieces and one when jumped, since a check
    // adds at most one step however far the band has moved.
    const struct {
        const char* what;
        int moves;
        float each;
        int steps;
    } cases[] = {{"0.9 m in 0.1 m steps, one each check", 9, 0.1f, 3}, {"one 0.9 m jump", 1, 0.9f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        smartband_controller* sb = MakeBand();
        sb->SetEnabled(true);
        auto* calc = band->AddComponent<steps_calculator>();
        calc->sb_controller = Ref<smartband_controller>(sb);
        // The calculator's reference is set after AddComponent, so its start has to wait for this
        // first frame, which also makes the marker.
        Run(0.05f);
        ASSERT_NE(calc->marker(), nullptr);
        EXPECT_EQ(calc->marker()->gameObject()->name(), "old_step");
        for (int i = 0; i < c.moves; ++i) {
            band->transform()->Translate(Vector3(c.each, 0.0f, 0.0f));
            Run(0.1f);
        }
        // Time for later checks: they pick up the last move, and they must not add more steps for
        // the rest of a jump already counted.
        Run(0.5f);
        EXPECT_EQ(sb->steps_counter, c.steps);
        Object::Destroy(band);
    }
    LogCapture log;
    GameObject::Create("Lone")->AddComponent<steps_calculator>();
    Run(0.1f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "ERROR_1: Some field/s are not assigned"));
}

TEST_F(BandModelTest, PulseZoneRaisesThePlayersPulseWhileInside) {
    smartband_controller* sb = MakeBand();
    // With the fall off, the zone is the one thing that changes the pulse, and the sums below stay
    // exact.
    sb->pulse_degrading = false;
    sb->SetEnabled(true);
    GameObject* player = GameObject::Create("Player");
    player->SetTag("Player");
    // The collider is on the player and the controller on its child, so the zone has to search
    // below the object that entered.
    band->transform()->SetParent(player->transform(), false);
    auto* body = player->AddComponent<BoxCollider>();
    GameObject* other = GameObject::Create("Other");
    auto* stranger = other->AddComponent<BoxCollider>();
    auto* zone = GameObject::Create("Zone")->AddComponent<test_pulse_zone>();
    // The trigger methods are called directly, so no physics overlap is needed. This object has no
    // player tag, and the pulse stays at 50.
    zone->OnTriggerEnter(stranger);
    Run(1.0f);
    EXPECT_EQ(sb->pulse_counter, 50);
    zone->OnTriggerEnter(body);
    EXPECT_EQ(zone->controller(), sb);
    // Ten fixed steps at one beat each take 50 to 60. The three seconds after that would add 150
    // more, but the pulse stops at 150.
    Run(0.2f); // fixed steps of 0.02 s
    EXPECT_EQ(sb->pulse_counter, 60);
    Run(3.0f);
    EXPECT_EQ(T(sb->pulse_text), "150");
    zone->OnTriggerExit(body);
    EXPECT_EQ(zone->controller(), nullptr);
    sb->Reset_Pulse();
    Run(0.5f);
    EXPECT_EQ(sb->pulse_counter, 50);
}

TEST_F(BandModelTest, MoverFollowsTheAxesOnItsOwnAxes) {
    GameObject* go = GameObject::Create("Mover");
    // Turned by 90 degrees so that moving along the world's z instead of its own would fail both
    // position checks. The 0.06 tolerance on x leaves room for one 0.05 s frame.
    go->transform()->SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    go->AddComponent<test_player_moove>();
    InputFeed::Press(Key::UpArrow);
    Run(1.0f);
    InputFeed::Release(Key::UpArrow);
    Run(0.05f);
    // Forward on its own z, which faces world +x.
    EXPECT_NEAR(go->transform()->position().x, 1.0f, 0.06f);
    EXPECT_NEAR(go->transform()->position().z, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.0f);
    InputFeed::Press(Key::A);
    Run(0.05f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -1.0f);
    // A is still held, so the two opposite keys cancel out to zero.
    InputFeed::Press(Key::D);
    Run(0.05f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
}

TEST_F(BandModelTest, StepsSyncWritesAtOnceThenOnChange) {
    LogCapture log;
    GameObject* rig = GameObject::Create("Rig");
    auto* gait = rig->AddComponent<GaitLocomotion>();
    gait->m_totalSteps = 12;
    GameObject* textGo = GameObject::Create("StepsText");
    Text* text = textGo->AddComponent<Text>();
    auto* sync = textGo->AddComponent<SmartbandStepsSync_Optimized>();
    sync->gaitLocomotion = Ref<GaitLocomotion>(gait);
    sync->stepCounterText = Ref<Text>(text);
    Run(0.05f);
    EXPECT_EQ(text->text(), "12");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[SMARTBAND OPT] Steps sync ottimizzato attivato - Update ogni 0.5s"));
    gait->m_totalSteps = 13;
    // A marker text: any write by the sync would replace it, so the checks tell "not written"
    // apart from "written with the same count".
    text->SetText("x");
    Run(0.2f);
    EXPECT_EQ(text->text(), "x"); // not before the interval
    Run(0.5f);
    EXPECT_EQ(text->text(), "13");
    text->SetText("y");
    Run(1.0f);
    EXPECT_EQ(text->text(), "y"); // unchanged count: not written again
    // The count is still the 13 last written, so a forced update has to skip the comparison with
    // the previous count.
    sync->ForceUpdate();
    EXPECT_EQ(text->text(), "13");

    // With both references missing it logs the error and switches itself off.
    auto* lone = GameObject::Create("Lone")->AddComponent<SmartbandStepsSync_Optimized>();
    Run(0.05f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "[SMARTBAND OPT] GaitLocomotion o Text mancanti!"));
    EXPECT_FALSE(lone->enabled());
}

} // namespace
} // namespace jv::test
