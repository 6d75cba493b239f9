// The watch screen: its five lines, the banner in the header, the canvas it is built on, the bolt icon,
// and the band model's own texts when the built-in screen is off.
#include <cmath>

#include "platform/render/Texture.h"
#include "platform/text/Culture.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/text/RichText.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "wrist/SmartbandController.h"
#include "wrist_watch/WatchFixture.h"

namespace jv::test {
namespace {

// Drives the watch screen through its refresh call and compares the resulting text, geometry and
// pixels with exact expected values. The fixture fixes the culture before it starts the rig, so
// numbers print the same on any machine. The text tests pass figures straight to the refresh or
// let simulated time reach the periodic one, and read the result through Line. The two binding
// tests use no fixture: they assemble a band object by hand, since they depend on what exists
// before the stats component wakes.
class DisplayTest : public WatchTest {
protected:
    void SetUp() override {
        WatchTest::SetUp();
        Culture::SetCurrent(Culture::Get("en-US"));
        StartRig();
    }
    void TearDown() override {
        // The current culture is shared by the whole process, and one test switches it to German,
        // so it is put back here for the tests that follow.
        Culture::SetCurrent(Culture::Invariant());
        WatchTest::TearDown();
    }
    std::string Line(const Ref<Text>& t) { return t ? t->text() : std::string("<none>"); }
    // The defaults stand for no distance and no gait data, so a test names only the figures its
    // line depends on.
    SmartbandStatsSync::Figures Fig(float speed, float km = 0.0f, bool gait = false, int steps = 0, float spm = 0.0f) {
        SmartbandStatsSync::Figures f;
        f.speedKmh = speed;
        f.distanceKm = km;
        f.hasGait = gait;
        f.steps = steps;
        f.cadenceSpm = spm;
        return f;
    }
};

TEST_F(DisplayTest, LinesReadAsTheRunnerExpects) {
    // Each pair straddles a colour limit, and the limit itself belongs to the faster band. The
    // colour follows the raw speed, not the printed one: 4.49 prints as 4.5 but keeps the slower
    // band's colour.
    struct Row {
        float speed;
        const char* colour;
    } speeds[] = {{0.0f, "#69F0AE"}, {4.49f, "#69F0AE"}, {4.5f, "#00E676"}, {8.49f, "#00E676"},
                  {8.5f, "#FFD740"},  {11.99f, "#FFD740"}, {12.0f, "#FF5252"}, {19.0f, "#FF5252"}};
    for (const Row& r : speeds) {
        stats->RefreshSmartwatchDisplay(Fig(r.speed));
        EXPECT_EQ(Line(stats->txtHydration),
                  std::string("<color=") + r.colour + ">" + Format("{0:F1}", r.speed) + "</color> <size=20>km/h</size>")
            << r.speed;
    }
    stats->RefreshSmartwatchDisplay(Fig(11.44f, 1.955f));
    EXPECT_EQ(StripRichText(Line(stats->txtHydration)), "11.4 km/h");
    EXPECT_EQ(Line(stats->txtEnergy), "1.96 <size=20>km</size>");

    // Seconds are cut, not rounded (3599.9 stays 59:59), and minutes run past 59 without an hours
    // field (6000 s is 100:00). Calories round ties to even: 2.5 gives 2, 3.5 gives 4 and 1234.5
    // gives 1234.
    struct Clock {
        float seconds, kcal;
        const char* text;
    } clocks[] = {{0.0f, 0.0f, "00:00 \xE2\x80\xA2 0 kcal"},        {65.4f, 2.5f, "01:05 \xE2\x80\xA2 2 kcal"},
                  {3599.9f, 3.5f, "59:59 \xE2\x80\xA2 4 kcal"},     {6000.0f, 2.49f, "100:00 \xE2\x80\xA2 2 kcal"},
                  {600.5f, 1234.5f, "10:00 \xE2\x80\xA2 1234 kcal"}};
    for (const Clock& c : clocks) {
        stats->_workoutElapsedSeconds = c.seconds;
        stats->_totalCaloriesKcal = c.kcal;
        stats->RefreshSmartwatchDisplay(Fig(0.0f));
        EXPECT_EQ(StripRichText(Line(stats->timeRemainingText)), c.text) << c.seconds;
    }
    // The loop compares stripped text, so the calorie colour is checked here, on what its last row
    // left on the screen.
    EXPECT_NE(Line(stats->timeRemainingText).find("<color=#FFD740>1234 kcal</color>"), std::string::npos);

    // The cadence is rounded before the choice of suffix: 0.4 and 0.5 both become 0 and show the
    // plain word, while 1.5 becomes 2 and shows the SPM form. Without gait data the count reads 0,
    // even with 99 steps passed in.
    struct Steps {
        bool gait;
        int steps;
        float spm;
        const char* text;
    } steps[] = {{true, 1753, 171.4f, "1753 <size=18>(171 SPM)</size>"},
                 {true, 12, 0.4f, "12 <size=18>passi</size>"},
                 {true, 12, 0.5f, "12 <size=18>passi</size>"}, // ties to even: 0
                 {true, 12, 1.5f, "12 <size=18>(2 SPM)</size>"},
                 {false, 99, 170.0f, "0 <size=18>passi</size>"}};
    for (const Steps& s : steps) {
        stats->RefreshSmartwatchDisplay(Fig(0.0f, 0.0f, s.gait, s.steps, s.spm));
        EXPECT_EQ(Line(stats->stepsText), s.text) << s.spm;
    }
    // The process culture writes the numbers; "passi" stays Italian.
    Culture::SetCurrent(Culture::Get("de-DE"));
    stats->RefreshSmartwatchDisplay(Fig(11.44f, 1.955f, false));
    EXPECT_EQ(StripRichText(Line(stats->txtHydration)), "11,4 km/h");
    EXPECT_EQ(StripRichText(Line(stats->txtEnergy)), "1,96 km");
    EXPECT_EQ(StripRichText(Line(stats->stepsText)), "0 passi");
}

TEST_F(DisplayTest, TheHeaderNamesCoachAndMusicOrShowsTheLatestBanner) {
    // With no coach or player in the scene the header falls back to its default names. The fakes
    // created below are picked up by the next refresh.
    stats->RefreshSmartwatchDisplay();
    EXPECT_EQ(Line(stats->txtLogoHeader), "<color=#00E676>SARA</color> \xE2\x80\xA2 \xE2\x99\xAB EDM");
    auto* coach = GameObject::Create("Coach")->AddComponent<FakeCoach>();
    coach->name = "ADAM";
    GameObject::Create("Radio")->AddComponent<FakePlayer>();
    stats->RefreshSmartwatchDisplay();
    EXPECT_EQ(StripRichText(Line(stats->txtLogoHeader)), "ADAM \xE2\x80\xA2 \xE2\x99\xAB LOFI");

    // The header changes only at the 0.25 s refresh grid: a 0.1 s banner may never show.
    Seconds(0.25f);
    const std::string before = Line(stats->txtLogoHeader);
    stats->ShowWatchBanner("BREVE", 0.1f);
    Seconds(0.2f);
    EXPECT_EQ(Line(stats->txtLogoHeader), before);
    // An empty banner never shows.
    stats->ShowWatchBanner("", 3.0f);
    Seconds(0.3f);
    EXPECT_EQ(Line(stats->txtLogoHeader), before);
    // Two in a row: the later text and duration win, shown from the next refresh until it runs out.
    stats->ShowWatchBanner("PRIMO", 5.0f);
    stats->ShowWatchBanner("SECONDO", 1.0f);
    // 0.3 s is longer than one refresh period, so a refresh must have fallen inside it, and
    // shorter than the banner's 1 s.
    Seconds(0.3f);
    EXPECT_EQ(Line(stats->txtLogoHeader), "<color=#00E676>SECONDO</color>");
    // Now 1.3 s after the call: the banner ended at 1.0 s and a refresh followed by 1.25 s at the
    // latest. Had the first banner's 5 s survived, the header would still be covered.
    Seconds(1.0f);
    EXPECT_EQ(Line(stats->txtLogoHeader), before);
}

TEST_F(DisplayTest, TheScreenSpansTheFaceOnceAfterEveryRebuild) {
    GameObject* root = stats->DisplayRoot();
    ASSERT_NE(root, nullptr);
    Canvas* canvas = root->GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->renderMode(), RenderMode::WorldSpace);
    EXPECT_EQ(canvas->sortingOrder(), 10);
    EXPECT_NEAR(canvas->size().x, 240.0f, 1e-4f);
    // The height keeps the face's proportions: 240 * 34 / 42 = 194.2857 units.
    EXPECT_NEAR(canvas->size().y, 194.2857f, 1e-3f);
    // 240 units span the screen's 42 mm.
    Vector3 corners[4];
    canvas->rectTransform()->GetWorldCorners(corners);
    // Corners run from bottom left through top left and top right, so 1 to 2 is the width and 0 to
    // 1 the height.
    EXPECT_NEAR(Vector3::Distance(corners[1], corners[2]), 0.042f, 1e-5f);
    EXPECT_NEAR(Vector3::Distance(corners[0], corners[1]), 0.034f, 1e-5f);
    EXPECT_EQ(root->transform()->parent()->gameObject()->name(), "Face");

    // Spans are fractions of the canvas, with y counted from the bottom. Widths lose 12 units of
    // margin and heights lose none: the speed line is 0.71 * 240 - 12 = 158.4 wide and 0.21 *
    // 194.2857 = 40.8 high. It starts at 0.24 to leave room for the bolt.
    struct Span {
        const Ref<Text>* field;
        float x0, x1, y0, y1;
        int size;
    } spans[] = {{&stats->txtLogoHeader, 0.0f, 1.0f, 0.80f, 0.98f, 22},
                 {&stats->txtHydration, 0.24f, 0.95f, 0.59f, 0.80f, 34},
                 {&stats->txtEnergy, 0.0f, 1.0f, 0.40f, 0.59f, 28},
                 {&stats->timeRemainingText, 0.0f, 1.0f, 0.21f, 0.40f, 24},
                 {&stats->stepsText, 0.0f, 1.0f, 0.03f, 0.21f, 22}};
    const float h = canvas->size().y;
    for (const Span& s : spans) {
        Text* t = s.field->get();
        ASSERT_NE(t, nullptr);
        const Rect r = t->rectTransform()->rect();
        EXPECT_NEAR(r.width, (s.x1 - s.x0) * 240.0f - 12.0f, 1e-3f) << t->gameObject()->name();
        EXPECT_NEAR(r.height, (s.y1 - s.y0) * h, 1e-3f) << t->gameObject()->name();
        // Best fit starts from the nominal size and may shrink a long text down to 8, never
        // enlarge it.
        EXPECT_EQ(t->resizeTextMaxSize(), s.size);
        EXPECT_EQ(t->resizeTextMinSize(), 8);
        EXPECT_TRUE(t->resizeTextForBestFit());
        EXPECT_EQ(t->fontStyle(), FontStyle::Bold);
        EXPECT_TRUE(t->gameObject()->transform()->IsChildOf(root->transform()));
    }
    // The bolt sits left of the speed figure, between the header and the speed line's top.
    Image* bolt = stats->speedBoltImage();
    ASSERT_NE(bolt, nullptr);
    EXPECT_TRUE(bolt->preserveAspect());
    EXPECT_FALSE(bolt->raycastTarget());
    // The index pins the order of the canvas's children, so a child inserted before the bolt
    // breaks this check.
    EXPECT_EQ(root->transform()->GetChild(2)->gameObject()->name(), "SpeedBoltIcon");

    // Rebuilt on the same face: one display, and the lines follow it.
    Transform* face = root->transform()->parent();
    stats->BuildDisplayOn(face, 0.042f, 0.034f);
    stats->BuildDisplayOn(face, 0.042f, 0.034f);
    // Destroyed objects may linger until the end of the frame, so one frame passes before the
    // children are counted.
    Frames(1);
    int displays = 0;
    for (Transform* c : face->children()) displays += c->gameObject()->name() == "JorvaneDisplay" ? 1 : 0;
    EXPECT_EQ(displays, 1);
    EXPECT_NE(stats->DisplayRoot(), root);
    EXPECT_TRUE(stats->txtLogoHeader->transform()->IsChildOf(stats->DisplayRoot()->transform()));
    Seconds(0.3f);
    EXPECT_FALSE(stats->txtLogoHeader->text().empty());
}

TEST_F(DisplayTest, TheBoltIsDrawnOnceFromOrangeToYellow) {
    Sprite* s = SmartbandStatsSync::GetLightningBoltSprite();
    ASSERT_NE(s, nullptr);
    // The sprite is shared: a second call must return the same object, not draw another.
    EXPECT_EQ(SmartbandStatsSync::GetLightningBoltSprite(), s);
    Texture2D* tex = s->texture();
    ASSERT_EQ(tex->width(), 64);
    EXPECT_EQ(tex->wrapMode(), TextureWrapMode::Clamp);
    EXPECT_EQ(tex->filterMode(), FilterMode::Bilinear);
    EXPECT_EQ(s->pivot(), Vector2(0.5f, 0.5f));
    // Inside the bolt's waist, outside it, and on its edge (a partial cover).
    EXPECT_EQ(tex->GetPixel(30, 32).a, 1.0f);
    EXPECT_EQ(tex->GetPixel(4, 60).a, 0.0f);
    EXPECT_EQ(tex->GetPixel(60, 4).a, 0.0f);
    int partial = 0;
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) {
            const float a = tex->GetPixel(j, i).a;
            partial += (a > 0.0f && a < 1.0f) ? 1 : 0;
            // Quarters of cover, as kept in 8 bits.
            EXPECT_NEAR(a * 4.0f, std::nearbyint(a * 4.0f), 0.01f) << j << ", " << i;
        }
    EXPECT_GT(partial, 20);
    // The gradient runs by row: orange at the bottom, yellow at the top.
    const Color bottom = tex->GetPixel(22, 3), top = tex->GetPixel(38, 60);
    // The gradient is sampled at the pixel's centre, hence the added half: row 3 is at 3.5 / 64 =
    // 0.055, which gives a green of about 0.379.
    EXPECT_NEAR(bottom.g, 0.35f + 0.53f * (3.5f / 64.0f), 1e-2f);
    EXPECT_NEAR(top.g, 0.35f + 0.53f * (60.5f / 64.0f), 1e-2f);
    EXPECT_NEAR(top.b, 0.15f + 0.1f * (60.5f / 64.0f), 1e-2f);
    EXPECT_EQ(bottom.r, 1.0f);
    // The even-odd rule on the bolt's own outline.
    const Vector2 bolt[] = {{0.60f, 0.96f}, {0.20f, 0.46f}, {0.47f, 0.46f}, {0.34f, 0.04f}, {0.78f, 0.56f}, {0.51f, 0.56f}};
    // At height 0.5 the outline is crossed at x = 0.23 and x = 0.73. From 0.45 one crossing lies
    // to the right, so the point is inside; from 0.1 there are two, so it is outside. At height
    // 0.8 the crossings are at 0.47 and 0.56, both left of 0.7.
    EXPECT_TRUE(SmartbandStatsSync::IsPointInPolygon({0.45f, 0.5f}, bolt));
    EXPECT_FALSE(SmartbandStatsSync::IsPointInPolygon({0.1f, 0.5f}, bolt));
    EXPECT_FALSE(SmartbandStatsSync::IsPointInPolygon({0.7f, 0.8f}, bolt));
    // A lost sprite comes back at the next refresh.
    stats->speedBoltImage()->SetSprite(nullptr);
    stats->RefreshSmartwatchDisplay();
    EXPECT_EQ(stats->speedBoltImage()->sprite(), s);
}

// A band model of the scene with its own texts and controller: bound by name when the built-in screen is off.
TEST(DisplayBindTest, TheBandModelsOwnTextsAreBoundByName) {
    TempDir data;
    Engine engine;
    GameObject* band = GameObject::Create("Smartband_Model");
    // Kept inactive while it is put together, so that the component wakes only after its texts
    // exist and useBuiltInDisplay has been cleared.
    band->SetActive(false);
    auto text = [band](const char* name) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(band->transform(), false);
        go->AddComponent<Canvas>();
        return go->AddComponent<Text>();
    };
    // The names vary in case and one carries a suffix, yet they must still match. The second Logo
    // checks that the first one found keeps the binding.
    Text* logo = text("Logo");
    Text* hyd = text("Hydration_Value");
    Text* energy = text("ENERGY");
    Text* logo2 = text("Logo");
    band->AddComponent<smartband_controller>();
    auto* s = band->AddComponent<SmartbandStatsSync>();
    s->useBuiltInDisplay = false;
    // Listening has to begin before activation, since that is when the warning is written.
    LogCapture log;
    band->SetActive(true);
    EXPECT_EQ(s->txtLogoHeader.get(), logo);
    EXPECT_EQ(s->txtHydration.get(), hyd);
    EXPECT_EQ(s->txtEnergy.get(), energy);
    EXPECT_EQ(s->timeRemainingText.get(), nullptr);
    EXPECT_TRUE(logo->supportRichText());
    EXPECT_EQ(logo2->horizontalOverflow(), HorizontalWrapMode::Overflow);
    // The list of found texts includes the duplicate that was not bound, in child order.
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "[Smartband] Testi non collegati: header=True speed=True dist=True tempo=False passi=False. "
                             "Testi trovati: Logo (Text), Hydration_Value (Text), ENERGY (Text), Logo (Text), "));
    // Its own canvases stay on, its controller too, and no screen is built.
    EXPECT_TRUE(logo->GetComponent<Canvas>()->enabled());
    EXPECT_TRUE(band->GetComponent<smartband_controller>()->enabled());
    // The bound lines are written; the missing ones are skipped.
    s->RefreshSmartwatchDisplay();
    // The time and steps lines are null here, so getting this far also shows that the refresh
    // tolerates them.
    EXPECT_NE(hyd->text().find("km/h"), std::string::npos);
}

TEST(DisplayBindTest, TheBuiltInScreenDarkensTheBandModelsOwnAndASecondDisplayStandsDown) {
    TempDir data;
    Engine engine;
    GameObject* band = GameObject::Create("Band");
    GameObject* screen = GameObject::Create("OldScreen");
    screen->transform()->SetParent(band->transform(), false);
    // The old screen is inactive, so its canvas is found only by a search that includes inactive
    // objects.
    screen->SetActive(false);
    auto* oldCanvas = screen->AddComponent<Canvas>();
    auto* controller = band->AddComponent<smartband_controller>();
    // The band is already active, so each component wakes inside AddComponent and the first one
    // added claims the instance.
    auto* first = band->AddComponent<SmartbandStatsSync>();
    auto* second = band->AddComponent<SmartbandStatsSync>();
    EXPECT_FALSE(oldCanvas->enabled());
    EXPECT_FALSE(controller->enabled());
    EXPECT_EQ(SmartbandStatsSync::Instance(), first);
    EXPECT_FALSE(second->enabled());
    std::vector<SmartbandMount*> mounts;
    band->GetComponents(mounts);
    // The display that stood down must not have added a mount of its own.
    EXPECT_EQ(mounts.size(), 1u);
}

} // namespace
} // namespace jv::test
