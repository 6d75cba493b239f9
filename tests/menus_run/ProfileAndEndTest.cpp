// The profile editor with its virtual keyboard, the end of a run and the end screen.
#include <cmath>

#include "MenuFixture.h"
#include "coach/VirtualCoachPacer.h"
#include "core/UserProfile.h"
#include "platform/text/Format.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Image.h"

namespace jv::test {
namespace {

class ProfileTest : public MenuTest {
protected:
    void OpenEditor() {
        Make();
        Key1(Key::P);
        ASSERT_EQ(rs->state(), RunScreens::State::Profile);
    }
    void ToRow(int r) {
        while (rs->profileRow() != r) Key1(Key::DownArrow);
    }
    void Type(const std::string& s) {
        InputFeed::Type(s);
        Frames(1);
    }
    UserProfile& P() { return UserProfile::Current(); }
    // A click at the point, the pointer then leaving the panel (the start screen would hover what lies there).
    void ClickAway(float x, float y) {
        Point(x, y);
        InputFeed::PressMouse(MouseButton::Left);
        Frames(1);
        InputFeed::ReleaseMouse(MouseButton::Left);
        InputFeed::MoveMouseTo({-1000.0f, -1000.0f});
        Frames(1);
    }
};

TEST_F(ProfileTest, TypedInputByRow) {
    OpenEditor();
    // P opened the editor: its typed "p" went nowhere.
    EXPECT_EQ(P().runnerName, "Atleta");
    struct Case {
        int row;
        const char* typed;
        const char* name;
        int height;
        float weight;
        int age;
    };
    const Case cases[] = {
        {1, "1", "Atleta", 175, 75.0f, 30},   // one digit is unfinished
        {1, "8", "Atleta", 120, 75.0f, 30},   // 18 is clamped
        {1, "2", "Atleta", 182, 75.0f, 30},
        {1, "9", "Atleta", 182, 75.0f, 30},   // a fourth digit starts a new buffer
        {2, "7", "Atleta", 182, 75.0f, 30},
        {2, "2", "Atleta", 182, 72.0f, 30},
        {2, ",", "Atleta", 182, 72.0f, 30},
        {2, "5", "Atleta", 182, 72.5f, 30},
        {2, "x", "Atleta", 182, 72.5f, 30},   // not a digit
        {3, "5", "Atleta", 182, 72.5f, 12},   // above 4: clamped up to 12
        {0, "a", "A", 182, 72.5f, 12},        // a default name goes first; a capital to begin
        {0, "BC", "Abc", 182, 72.5f, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " on row " + std::to_string(c.row));
        if (rs->profileRow() != c.row) ToRow(c.row);
        Type(c.typed);
        EXPECT_EQ(P().runnerName, c.name);
        EXPECT_EQ(P().heightCm, c.height);
        EXPECT_FLOAT_EQ(P().weightKg, c.weight);
        EXPECT_EQ(P().age, c.age);
    }
    // A space with the keyboard closed is confirm only: on the name row it opens the keyboard, types nothing.
    Key1(Key::Space);
    EXPECT_TRUE(rs->kbOpen());
    EXPECT_EQ(P().runnerName, "Abc");
    // With the keyboard open a space is typed, and the next letter is a capital; the 17th is dropped.
    InputFeed::Tap(Key::Space);
    InputFeed::Type(" d");
    Frames(1);
    EXPECT_EQ(P().runnerName, "Abc D");
    Type("efghijklmnopq");
    EXPECT_EQ(P().runnerName, "Abc Defghijklmno");
    EXPECT_EQ(CodePointCount(P().runnerName), 16u);
}

TEST_F(ProfileTest, FitnessMovesOncePerSpaceAndLettersLeaveTheGameAlone) {
    OpenEditor();
    ToRow(4);
    const int before = static_cast<int>(P().fitness);
    InputFeed::Tap(Key::Space);
    InputFeed::Type(" ");
    Frames(1);
    EXPECT_EQ(static_cast<int>(P().fitness), (before + 1) % 5);

    // Typing a name on a physical keyboard: the workout manager's C, O, R and M do nothing meanwhile.
    VirtualCoachPacer* coach = VirtualCoachPacer::Instance();
    ASSERT_NE(coach, nullptr);
    const auto gender = coach->activeCoach;
    const auto mode = coach->currentWorkoutMode;
    ToRow(0);
    for (Key k : {Key::M, Key::A, Key::R, Key::C, Key::O}) InputFeed::Tap(k);
    Seconds(0.5f);
    EXPECT_EQ(coach->activeCoach, gender);
    EXPECT_EQ(coach->currentWorkoutMode, mode);
    EXPECT_EQ(player->nextStations, 0);
}

TEST_F(ProfileTest, ClicksStepsAndConfirmWraps) {
    OpenEditor();
    // Clicks on the selected height row, by column.
    struct Click {
        float x;
        int height;
    };
    ToRow(1);
    for (Click c : {Click{0.41f, 170}, Click{0.45f, 169}, Click{0.55f, 170}, Click{0.59f, 175}}) {
        Point(c.x, LineY(1));
        MenuTest::Click();
        EXPECT_EQ(P().heightCm, c.height) << c.x;
    }
    // Clamped at the ends; Shift steps by 5 with the arrows.
    P().heightCm = 218;
    Point(0.59f, LineY(1));
    MenuTest::Click();
    EXPECT_EQ(P().heightCm, 220);
    InputFeed::MoveMouseTo({-1000.0f, -1000.0f});
    InputFeed::Press(Key::LeftShift);
    Key1(Key::LeftArrow);
    InputFeed::Release(Key::LeftShift);
    EXPECT_EQ(P().heightCm, 215);
    Key1(Key::LeftArrow);
    EXPECT_EQ(P().heightCm, 214);

    // Confirm wraps each numeric row.
    struct Wrap {
        int row;
        float from, to;
    };
    for (Wrap w : {Wrap{1, 210, 140}, Wrap{1, 205, 210}, Wrap{2, 130, 50}, Wrap{2, 128, 130}, Wrap{3, 75, 20},
                   Wrap{3, 74, 76}}) {
        ToRow(w.row);
        if (w.row == 1) P().heightCm = static_cast<int>(w.from);
        if (w.row == 2) P().weightKg = w.from;
        if (w.row == 3) P().age = static_cast<int>(w.from);
        Headset().SetControllerConnected(Handedness::Right, true);
        Headset().Tap(Handedness::Right, ControllerButton::A);
        Frames(1);
        Headset().SetControllerConnected(Handedness::Right, false);
        const float now = w.row == 1 ? static_cast<float>(P().heightCm) : w.row == 2 ? P().weightKg : static_cast<float>(P().age);
        EXPECT_FLOAT_EQ(now, w.to) << w.row << " from " << w.from;
    }
}

TEST_F(ProfileTest, LeavingKeepsOrRestores) {
    struct Case {
        const char* what;
        int how; // 0 Escape, 1 B, 2 Backspace off the name, 3 the exit button, 4 the save button, 5 cancel
        bool keeps;
    };
    const Case cases[] = {{"Escape", 0, true}, {"B", 1, true},     {"Backspace", 2, true},
                          {"exit", 3, true},   {"save", 4, true},  {"cancel", 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        OpenEditor();
        ToRow(2);
        Key1(Key::RightArrow); // saved at once
        ASSERT_FLOAT_EQ(P().weightKg, 76.0f);
        switch (c.how) {
        case 0: Key1(Key::Escape); break;
        case 1:
            Headset().SetControllerConnected(Handedness::Right, true);
            Headset().Tap(Handedness::Right, ControllerButton::B);
            Frames(1);
            break;
        case 2: Key1(Key::Backspace); break;
        case 3: ClickAway(0.8f, 0.93f); break;
        case 4: ClickAway(0.5f, 0.22f); break;
        case 5: ClickAway(0.5f, 0.13f); break;
        }
        EXPECT_EQ(rs->state(), RunScreens::State::Start);
        EXPECT_EQ(rs->row(), 7);
        EXPECT_FLOAT_EQ(P().weightKg, c.keeps ? 76.0f : 75.0f);
        EXPECT_FLOAT_EQ(UserProfile::Load().weightKg, c.keeps ? 76.0f : 75.0f); // and stored so
    }
}

TEST_F(ProfileTest, VirtualKeyboard) {
    OpenEditor();
    // Opening it empties a default name; the keys are half-open rectangles.
    Key1(Key::Return); // not on the save row: the next row
    EXPECT_EQ(rs->profileRow(), 1);
    Key1(Key::UpArrow);
    Key1(Key::RightArrow);
    ASSERT_TRUE(rs->kbOpen());
    EXPECT_EQ(P().runnerName, "");
    const Rect q = rs->kbKeyNormRect(0);
    EXPECT_FLOAT_EQ(q.x, 0.195f);
    EXPECT_FLOAT_EQ(q.y, 0.355f - 0.074f);
    Point(q.x + 0.001f, q.y + 0.001f);
    EXPECT_EQ(rs->kbHoveredKey(), 0);
    Point(q.x + q.width + 0.0005f, q.y + 0.01f); // the gap before W
    EXPECT_EQ(rs->kbHoveredKey(), -1);
    Point(q.x + 0.02f, q.y + 0.02f);
    MenuTest::Click();
    EXPECT_EQ(P().runnerName, "Q");
    // The bare plate does nothing; a click above it closes, saving "Atleta" for a blank name.
    Point(0.19f, 0.1f);
    MenuTest::Click();
    EXPECT_TRUE(rs->kbOpen());
    const Rect clear = rs->kbKeyNormRect(28);
    Point(clear.x + 0.02f, clear.y + 0.02f);
    MenuTest::Click(); // SVUOTA
    EXPECT_EQ(P().runnerName, "");
    Point(0.5f, 0.6f);
    MenuTest::Click();
    EXPECT_FALSE(rs->kbOpen());
    EXPECT_EQ(P().runnerName, "Atleta");
    EXPECT_EQ(UserProfile::Load().runnerName, "Atleta");
    // Stick down with the keyboard open closes it and selects the height.
    InputFeed::MoveMouseTo({-1000.0f, -1000.0f});
    Key1(Key::RightArrow);
    ASSERT_TRUE(rs->kbOpen());
    Headset().SetControllerConnected(Handedness::Right, true);
    Headset().SetThumbstick(Handedness::Right, {0.0f, -1.0f});
    Frames(1);
    EXPECT_FALSE(rs->kbOpen());
    EXPECT_EQ(rs->profileRow(), 1);
}

TEST_F(ProfileTest, EditorTexts) {
    OpenEditor();
    EXPECT_EQ(rs->ProfileRow(0, "Height", "175 cm", true),
              "<color=#00E676><b>Height:   [ -5 ]  [ - ]  <  175 cm  >  [ + ]  [ +5 ]</b></color>\n");
    EXPECT_EQ(rs->ProfileRow(0, "Level", "Active", false), "<color=#00E676><b>Level:   <   Active   ></b></color>\n");
    EXPECT_EQ(rs->ProfileRow(3, "Height", "175 cm", true),
              "<color=#C8D3E0>Height:   [ -5 ]  [ - ]  175 cm  [ + ]  [ +5 ]</color>\n");
    EXPECT_EQ(rs->ProfileRow(3, "Level", "Active", false), "<color=#C8D3E0>Level:   Active</color>\n");
    EXPECT_EQ(RunScreens::KeyboardLabel(1), "⌨ VR KEYBOARD");
    EXPECT_EQ(RunScreens::KeyboardLabel(0), "⌨ TASTIERA VR");
    const std::string body = Plain(rs->body());
    EXPECT_NE(body.find("[ ⌨ VR KEYBOARD ]"), std::string::npos) << body;
    EXPECT_NE(body.find("1699"), std::string::npos) << body;
    EXPECT_NE(body.find("187"), std::string::npos) << body;
    EXPECT_NE(body.find("66"), std::string::npos) << body;
    EXPECT_EQ(Plain(rs->gearButton()), "[ ✕ ESCI ]");
}

class EndTest : public MenuTest {
protected:
    void Run() {
        Make();
        rs->BeginRun();
        Frames(1);
        Headset().SetControllerConnected(Handedness::Left, true);
        Headset().SetControllerConnected(Handedness::Right, true);
    }
};

TEST_F(EndTest, TheEndGesture) {
    Run();
    Headset().Press(Handedness::Left, ControllerButton::Start);
    Seconds(1.4f);
    Headset().Release(Handedness::Left, ControllerButton::Start);
    Frames(2);
    EXPECT_EQ(rs->state(), RunScreens::State::Running);
    int wins = 0;
    Subscription s = QuestGameManager::OnGameWin.Subscribe([&] { ++wins; });
    Headset().Press(Handedness::Left, ControllerButton::Start);
    Seconds(1.52f);
    EXPECT_EQ(rs->state(), RunScreens::State::End);
    EXPECT_FALSE(gm->IsGameActive());
    Seconds(2.0f);
    EXPECT_EQ(wins, 1);

    // Escape or Backspace end it at once; without a workout the end screen comes directly.
    for (Key k : {Key::Escape, Key::Backspace}) {
        Fresh();
        Run();
        Key1(k);
        EXPECT_EQ(rs->state(), RunScreens::State::End) << static_cast<int>(k);
        EXPECT_FALSE(engine->quitRequested());
    }
    Fresh();
    Make(false);
    rs->BeginRun();
    Frames(1);
    Key1(Key::Escape);
    EXPECT_EQ(rs->state(), RunScreens::State::End);

    // The left hand's pinch only while tracked; the right hand's never.
    struct Case {
        Handedness hand;
        bool tracked, ends;
    };
    for (Case c : {Case{Handedness::Left, true, true}, Case{Handedness::Left, false, false},
                   Case{Handedness::Right, true, false}}) {
        Fresh();
        MakeHands();
        Run();
        Headset().SetHandTracked(c.hand, c.tracked);
        Headset().SetPinch(c.hand, HandFinger::Index, 1.0f, true);
        Seconds(1.6f);
        EXPECT_EQ(rs->state() == RunScreens::State::End, c.ends) << static_cast<int>(c.hand) << c.tracked;
    }
}

TEST_F(EndTest, EndTexts) {
    Run();
    CoachDirector::RunSummary r;
    r.saved = true;
    r.km = 5.128f;
    r.minutes = 75.5f;
    r.avgKmh = 9.94f;
    r.kcal = 412;
    r.steps = 12345;
    r.weekKm = 12.5f;
    r.weekGoal = 20.0f;
    r.streak = 3;
    r.medals = 2;
    r.record = true;
    r.challengeDone = true;
    r.ghost = 1;
    Key1(Key::Escape);
    CoachDirector::LastRun = r;
    rs->Refresh();
    EXPECT_EQ(Plain(rs->title()), "RUN COMPLETE");
    const std::string body = Plain(rs->body());
    EXPECT_NE(body.find("5.13 km"), std::string::npos) << body;
    EXPECT_NE(body.find("75:30"), std::string::npos) << body;
    EXPECT_NE(body.find("9.9 km/h"), std::string::npos) << body;
    EXPECT_NE(body.find("412 kcal"), std::string::npos) << body;
    EXPECT_NE(body.find("12,345"), std::string::npos) << body;
    EXPECT_NE(body.find("62%"), std::string::npos) << body;
    EXPECT_EQ(body.find("300 m"), std::string::npos) << body; // saved: no short-run line
    EXPECT_NE(Plain(rs->sub()).find("RECORD"), std::string::npos) << Plain(rs->sub());
    struct Case {
        float minutes, weekKm, weekGoal;
        int ghost;
        const char* time;
        const char* percent;
    };
    for (Case c : {Case{9.25f, 12.5f, 0.0f, -1, "09:15", "999%"}, Case{0.0f, 0.0f, 10.0f, 0, "00:00", "0%"}}) {
        r.minutes = c.minutes;
        r.weekKm = c.weekKm;
        r.weekGoal = c.weekGoal;
        r.ghost = c.ghost;
        r.saved = false;
        CoachDirector::LastRun = r;
        rs->Refresh();
        const std::string b = Plain(rs->body());
        EXPECT_NE(b.find(c.time), std::string::npos) << b;
        EXPECT_NE(b.find(c.percent), std::string::npos) << b;
    }
    // The name line for a chosen name; Italian digit grouping with a dot.
    UserProfile::Current().runnerName = "Marco";
    rs->Refresh();
    EXPECT_NE(Plain(rs->sub()).find("Marco"), std::string::npos) << Plain(rs->sub());
    EXPECT_EQ(Format(CoachDirector::CultureFor(Loc::Lang::IT), "{0:N0}", 12345), "12.345");
}

// A scene of just a head, so that the end screen's restart has a scene to reload.
void BuildHeadScene() {
    GameObject* head = GameObject::Create("CenterEyeAnchor");
    head->transform()->SetPosition({0.0f, 1.6f, 0.0f});
    head->AddComponent<Camera>();
    GameObject::Create("GameManager")->AddComponent<QuestGameManager>();
}

TEST_F(EndTest, EndScreenInput) {
    SceneManager::Register("MenuHead", BuildHeadScene);
    // A on the quit button quits; elsewhere it restarts; B quits at once.
    struct Case {
        const char* what;
        float x, y;
        ControllerButton button;
        bool quits;
    };
    for (Case c : {Case{"A on quit", 0.5f, 0.12f, ControllerButton::A, true},
                   Case{"A elsewhere", 0.5f, 0.6f, ControllerButton::A, false},
                   Case{"B", 0.5f, 0.6f, ControllerButton::B, true}}) {
        SCOPED_TRACE(c.what);
        Fresh();
        GameObject::Destroy(head);
        RunScreens::AutoBoot = true;
        engine->Start("MenuHead");
        RunScreens::AutoBoot = false;
        rs = RunScreens::Instance();
        gm = QuestGameManager::Instance();
        ASSERT_NE(rs, nullptr);
        Seconds(0.3f);
        rs->BeginRun();
        Frames(1);
        Key1(Key::Escape);
        ASSERT_EQ(rs->state(), RunScreens::State::End);
        Headset().SetControllerConnected(Handedness::Right, true);
        Headset().SetControllerTracked(Handedness::Right, true, true);
        // The right controller points at the place.
        GameObject* anchor = GameObject::Create("RightControllerAnchor");
        Transform* pt = rs->panel().panel()->transform();
        const Vector3 at = pt->TransformPoint({(c.x - 0.5f) * 1920.0f, (c.y - 0.5f) * 1080.0f, 0.0f});
        anchor->transform()->SetPositionAndRotation(at - pt->forward() * 0.5f, pt->rotation());
        Frames(1);
        Headset().Tap(Handedness::Right, c.button);
        Frames(1);
        EXPECT_EQ(engine->quitRequested(), c.quits);
        if (!c.quits) {
            Frames(1);
            EXPECT_EQ(rs->state(), RunScreens::State::Start); // the reload brought the start screen back
            EXPECT_NE(QuestGameManager::Instance(), gm);    // and a new workout manager with the scene
        }
    }
    // Escape on the end screen quits; a pinch held into it does not click.
    Fresh();
    Run();
    Key1(Key::Escape);
    EXPECT_FALSE(engine->quitRequested());
    Key1(Key::Escape);
    EXPECT_TRUE(engine->quitRequested());
}

} // namespace
} // namespace jv::test
