/*
 * Drives the side deck through headset input, keys and direct calls, and checks its page, timer,
 * texts, volumes and place in the world. The pages form one row: 0 is progress, 1 is audio, then
 * come the news at three items a page, then tips pages made as they are reached. The fixture
 * starts a small scene, takes the deck from SideDeck::Instance and feeds it news by refilling the
 * item list and firing its Updated event. Stick, button and key presses share a 0.35 s guard, so
 * tests let time pass between them, while ChangePage and ClickAt are called back to back.
 */
#include <gtest/gtest.h>

#include "menus/MenuFlags.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/QuestAudioManager.h"
#include "core/RunLinks.h"
#include "core/SideDeckFlags.h"
#include "core/UserProfile.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/store/Paths.h"
#include "platform/text/RichText.h"
#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"
#include "support/AllocationCounter.h"
#include "support/EngineFixture.h"
#include "wrist/SideDeck.h"

namespace jv {
namespace {

// Keeps the banners it receives, so a test can count them and read the last one. The test never
// hands it to the deck, which has to find it in the scene through the WatchLink interface.
class FakeWatch final : public Component, public WatchLink {
public:
    void ShowWatchBanner(const std::string& banner, float) override { banners.push_back(banner); }
    float CurrentHeartRate() const override { return 0.0f; }
    float TotalCaloriesKcal() const override { return 0.0f; }
    std::vector<std::string> banners;
};

// Toggles the deck from its Update as the watch does with the same Y press.
class FakeWatchToggle final : public Component {
public:
    // Runs in the same frame in which the deck reads the same Y press, so one press asks for two
    // toggles. The deck must let just one through, whichever of the two updates comes first.
    void Update() override {
        if (XRInput::GetDown(ControllerButton::Y, Controller::LTouch))
            if (SideDeck* d = SideDeck::Instance()) d->ToggleOpen();
    }
};

// The deck the start-up hook makes, in a street with the eyes at 1.6 m looking along +z.
class SideDeckTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Set before the scene starts, because the expected headers and the tips come in the
        // device's language.
        Device::SetSystemLanguageForTests("English");
        SceneManager::Register("DeckStreet", [] {
            // The deck takes the gaze from the first anchor and the pointing ray from the second,
            // and it looks them up by these names.
            GameObject* eye = GameObject::Create("CenterEyeAnchor");
            eye->transform()->SetPosition(Vector3(0.0f, 1.6f, 0.0f));
            GameObject::Create("RightControllerAnchor")->transform()->SetPosition(Vector3(0.2f, 1.2f, 0.0f));
        });
        engine->Start("DeckStreet");
        Frames(1);
        deck = SideDeck::Instance();
        ASSERT_NE(deck, nullptr);
        ASSERT_TRUE(deck->news);
    }
    // Replaces the list and then fires Updated, which is how the deck learns of it; changing Items
    // alone would not tell it. The numbers added to the title keep the headlines apart.
    void News(int n, const std::string& title = "Headline") {
        deck->news->Items.clear();
        for (int i = 0; i < n; ++i) deck->news->Items.push_back({title + " " + std::to_string(i), "Summary", "Source"});
        deck->news->Updated.Invoke();
    }
    void Open() {
        if (!deck->IsOpen()) deck->SetOpen(true);
        // One frame, so that the panel has been placed and its texts filled before a test reads
        // them.
        Frames(1);
    }
    // Steps until the deck's own 0.35 s guards have passed.
    void Settle() { Seconds(0.4f); }
    std::string Body() const { return deck->body->text(); }
    static int Count(const std::string& s, const std::string& part) {
        int n = 0;
        // The search goes on one character after each hit, so overlapping matches would be counted
        // too.
        for (size_t p = s.find(part); p != std::string::npos; p = s.find(part, p + 1)) ++n;
        return n;
    }
    SideDeck* deck = nullptr;
};

TEST_F(SideDeckTest, NewsPagesAndWhatEachHolds) {
    struct Case {
        int items, pages;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {16, 6}};
    // Pages are the items divided by three and rounded up: 4 items need 2 pages, 16 need 6, and no
    // items need none.
    for (const Case& c : cases) {
        News(c.items);
        EXPECT_EQ(deck->NewsPages(), c.pages) << c.items;
    }
    Open();
    // News begins at page 2, so page 7 is the sixth news page. The first five took 15 of the 16
    // items, which leaves one headline here.
    deck->page = 7; // the sixth news page
    deck->Refresh();
    EXPECT_EQ(deck->Kind(), SideDeck::PageKind::News);
    EXPECT_EQ(Count(Body(), "<b>Headline"), 1);
    deck->page = 2;
    deck->Refresh();
    EXPECT_EQ(Count(Body(), "<b>Headline"), 3);
    // Three items but two spacers: they stand between the items, with none after the last.
    EXPECT_EQ(Count(Body(), "<size=10> </size>\n"), 2);
    EXPECT_EQ(deck->GetPageDuration(0), 10.0f);
    EXPECT_EQ(deck->GetPageDuration(1), 5.0f);
    // Every page after the first two lasts 12 s.
    EXPECT_EQ(deck->GetPageDuration(9), 12.0f);
}

TEST_F(SideDeckTest, OpenedItPagesByItselfAndStartsOverOnOpening) {
    News(4);
    Open();
    EXPECT_EQ(deck->page, 0);
    EXPECT_TRUE(SideDeckFlags::Open);
    // The waits add up to 9.9, 10.1, 15.1, 27.1 and 39.1 s, against page changes due at 10, 15, 27
    // and 39 s. Staying 0.1 s past each change keeps rounding in the frame times from mattering.
    // Four items fill pages 2 and 3, so the last change reaches the tips.
    Seconds(9.9f);
    EXPECT_EQ(deck->page, 0);
    Seconds(0.2f);
    EXPECT_EQ(deck->page, 1);
    Seconds(5.0f);
    EXPECT_EQ(deck->page, 2);
    Seconds(12.0f);
    EXPECT_EQ(deck->page, 3);
    Seconds(12.0f);
    EXPECT_EQ(deck->Kind(), SideDeck::PageKind::Tips);
    deck->SetOpen(false);
    EXPECT_FALSE(SideDeckFlags::Open);
    EXPECT_FALSE(deck->root->activeSelf());
    // Opening again starts over at page 0 with its full 10 s, whatever page was showing when the
    // deck closed.
    deck->SetOpen(true);
    EXPECT_EQ(deck->page, 0);
    EXPECT_FLOAT_EQ(deck->pageTimer, 10.0f);
    const std::vector<SideDeck::PageKind> seen = deck->pagesSeen();
    EXPECT_EQ(seen.front(), SideDeck::PageKind::Progress);
    EXPECT_EQ(seen[1], SideDeck::PageKind::Audio);
}

TEST_F(SideDeckTest, BackFromTheFirstPage) {
    News(16);
    Open();
    // Tips pages are added as the reader moves on, so there is no last page to wrap back to.
    deck->ChangePage(-1); // with tips: stays
    EXPECT_EQ(deck->page, 0);
    EXPECT_FLOAT_EQ(deck->pageTimer, 10.0f);

    // Without tips the pages wrap: to the last news page, or to the audio page without news.
    test::TempDir res;
    std::filesystem::create_directories(res.path() / "Tips");
    // A tips file that holds just a comment line, so the library loads and counts zero tips.
    std::ofstream(res.path() / "Tips" / "tips_en.txt") << "# none\n";
    std::ofstream(res.path() / ".jorvane-resources") << "x\n";
    // The engine is taken down before the resources path changes, and the new one starts with the
    // new path already in place. The old deck goes with it, so `deck` has to be fetched again.
    engine.reset();
    Paths::SetResourcesPath(res.path());
    engine = std::make_unique<Engine>();
    Device::SetSystemLanguageForTests("English");
    engine->Start("DeckStreet");
    Frames(1);
    deck = SideDeck::Instance();
    ASSERT_EQ(TipsLibrary::Count(), 0);
    News(16);
    Open();
    deck->ChangePage(-1);
    // Two fixed pages and six news pages make eight, so the last is page 7; one step forward from
    // there returns to 0.
    EXPECT_EQ(deck->page, 7);
    deck->ChangePage(1);
    EXPECT_EQ(deck->page, 0);
    News(0);
    deck->ChangePage(-1);
    // With neither tips nor news just pages 0 and 1 are left, and going back from 0 lands on
    // audio.
    EXPECT_EQ(deck->page, 1);
    Paths::ResetOverrides();
    // The reset clears the data path as well, so the fixture's own directory is set once more for
    // the rest of the test.
    Paths::SetPersistentDataPath(dataDir.path());
}

TEST_F(SideDeckTest, TheStickStepsOncePerGuardWithOnePulse) {
    News(4);
    Open();
    deck->ChangePage(1);
    deck->ChangePage(1); // a news page
    Settle();
    const int start = deck->page;
    // Paging and setup may already have logged pulses, so only the entries after this count are
    // looked at.
    const size_t pulses = XRInput::vibrationLog().size();
    Headset().SetThumbstick(Handedness::Left, Vector2(0.5f, 0.0f));
    Frames(1);
    EXPECT_EQ(deck->page, start + 1);
    EXPECT_FLOAT_EQ(deck->pageTimer, 12.0f); // no timer in the step's frame
    // The stick stays held: about 0.3 s after the first step the 0.35 s guard still blocks, and
    // another 0.1 s lets the second step through.
    Seconds(0.3f);
    EXPECT_EQ(deck->page, start + 1);
    Seconds(0.1f);
    EXPECT_EQ(deck->page, start + 2);
    Headset().SetThumbstick(Handedness::Left, Vector2(0.0f, 0.44f)); // inside the dead zone
    Seconds(1.0f);
    EXPECT_EQ(deck->page, start + 2);
    // Pushing up goes back a page, pushing right goes forward. 0.44 was still inside the dead
    // zone, 0.5 is outside it.
    Headset().SetThumbstick(Handedness::Left, Vector2(0.0f, 0.5f));
    Frames(1);
    EXPECT_EQ(deck->page, start + 1);
    Headset().SetThumbstick(Handedness::Left, Vector2::zero());
    // A pulse of 0.1 s on the left controller, one per step.
    std::vector<HapticPulse> log(XRInput::vibrationLog().begin() + static_cast<long>(pulses), XRInput::vibrationLog().end());
    // Entries with zero amplitude end a pulse and are skipped. Two steps forward and one back make
    // three.
    int on = 0;
    for (const HapticPulse& p : log)
        if (p.amplitude > 0.0f) {
            ++on;
            EXPECT_EQ(p.side, Handedness::Left);
            EXPECT_FLOAT_EQ(p.amplitude, 0.08f);
        }
    EXPECT_EQ(on, 3);
    Seconds(0.2f);
    EXPECT_EQ(XRInput::vibration(Handedness::Left).amplitude, 0.0f);
    // Keys: forward and back.
    Settle();
    const int here = deck->page;
    // Return pages forward and PageUp back. Both obey the same guard as the stick, hence the wait
    // between them.
    InputFeed::Tap(Key::Return);
    Frames(1);
    EXPECT_EQ(deck->page, here + 1);
    Settle();
    InputFeed::Tap(Key::PageUp);
    Frames(1);
    EXPECT_EQ(deck->page, here);
}

TEST_F(SideDeckTest, OnTheAudioPageTheStickAdjusts) {
    Open();
    deck->ChangePage(1);
    Settle();
    // On this page left and right change the chosen row's volume, and up and down choose the row;
    // neither turns the page.
    const float music = QuestAudioManager::MusicVolume();
    Headset().SetThumbstick(Handedness::Left, Vector2(0.6f, 0.0f));
    Frames(1);
    // Let go after one frame, or the held stick would change the volume again once the guard has
    // passed.
    Headset().SetThumbstick(Handedness::Left, Vector2::zero());
    EXPECT_EQ(deck->page, 1);
    // The new volume is rounded to a whole tenth, so a start at 0.6 gives 0.7 and small float
    // errors don't pile up.
    EXPECT_NEAR(QuestAudioManager::MusicVolume(), std::nearbyint((music + 0.1f) * 10.0f) / 10.0f, 1e-5f);
    // Adjusting gives the page its full 5 s again, so it doesn't turn away while the player is
    // still using it.
    EXPECT_FLOAT_EQ(deck->pageTimer, 5.0f);
    Settle();
    Headset().SetThumbstick(Handedness::Left, Vector2(0.0f, -0.6f)); // down: the effects row
    Frames(1);
    Headset().SetThumbstick(Handedness::Left, Vector2::zero());
    EXPECT_EQ(deck->deckAudioRow, 1);
    EXPECT_EQ(deck->page, 1);
    Settle();
    const float sfx = QuestAudioManager::SfxVolume();
    Headset().SetThumbstick(Handedness::Left, Vector2(-0.6f, 0.0f));
    Frames(1);
    Headset().SetThumbstick(Handedness::Left, Vector2::zero());
    EXPECT_NEAR(QuestAudioManager::SfxVolume(), std::nearbyint((sfx - 0.1f) * 10.0f) / 10.0f, 1e-5f);
    // The chosen row is drawn in bold green. This looks for the effects slider in that style,
    // which shows that the highlight moved along with the row.
    EXPECT_NE(Body().find("<size=22><color=#00E676><b>" + QuestAudioManager::FormatSlider(QuestAudioManager::SfxVolume(), 10)),
              std::string::npos);
    // Keys still page.
    Settle();
    // Keys keep paging on the audio page; the stick alone takes on another meaning there.
    InputFeed::Tap(Key::Tab);
    Frames(1);
    EXPECT_EQ(deck->page, 2);
    EXPECT_EQ(deck->Kind(), SideDeck::PageKind::Tips); // no news: the tips follow the audio page
}

TEST_F(SideDeckTest, ClicksByWhereTheyLand) {
    // Points are in the panel's own units with the origin at its centre. On the audio page y = 15
    // still belongs to the music row and y = 14 to the effects row, and the sign of x decides
    // between quieter and louder. The back corner at the bottom left includes x = -100 but no
    // longer x = -79.
    struct Case {
        float x, y;
        int startPage;
        int page;          // the page after the click
        float musicDelta, sfxDelta;
    } cases[] = {
        {330.0f, 0.0f, 1, 2, 0.0f, 0.0f},      // outside the panel and its margin: next
        {0.0f, 270.0f, 1, 2, 0.0f, 0.0f},
        {-100.0f, 60.0f, 1, 1, -0.1f, 0.0f},   // music row, left half
        {100.0f, 15.0f, 1, 1, 0.1f, 0.0f},     // music row, right half, its lower edge
        {100.0f, 14.0f, 1, 1, 0.0f, 0.1f},     // effects row
        {-5.0f, -75.0f, 1, 1, 0.0f, -0.1f},
        {250.0f, 60.0f, 1, 2, 0.0f, 0.0f},     // beside the rows: next
        {-200.0f, -200.0f, 2, 1, 0.0f, 0.0f},  // bottom left: back
        {-79.0f, -200.0f, 2, 3, 0.0f, 0.0f},
        {-330.0f, -200.0f, 2, 3, 0.0f, 0.0f},  // beyond the margin the corner is outside: next
        {-100.0f, -265.0f, 2, 3, 0.0f, 0.0f},
        {-100.0f, 60.0f, 0, 1, 0.0f, 0.0f},    // the rows only on the audio page
    };
    News(4);
    Open();
    for (const Case& c : cases) {
        deck->page = c.startPage;
        // The page was set directly, so the refresh is needed for the deck's contents to match it
        // before the click.
        deck->Refresh();
        const float music = QuestAudioManager::MusicVolume(), sfx = QuestAudioManager::SfxVolume();
        deck->ClickAt(Vector2(c.x, c.y));
        EXPECT_EQ(deck->page, c.page) << c.x << "," << c.y;
        // Volumes snap to whole tenths, so a start between two tenths can move up to 0.05 more or
        // less than 0.1; the tolerance covers that.
        EXPECT_NEAR(QuestAudioManager::MusicVolume() - music, c.musicDelta, 0.051f) << c.x << "," << c.y;
        EXPECT_NEAR(QuestAudioManager::SfxVolume() - sfx, c.sfxDelta, 0.051f) << c.x << "," << c.y;
    }
}

TEST_F(SideDeckTest, RaysMeetThePanelPlane) {
    Open();
    Transform* panel = deck->root->transform();
    // Turns a known panel point into a world position and aims at it from the eyes, so PanelPoint
    // has to return the same two coordinates.
    const Vector3 target = panel->TransformPoint(Vector3(100.0f, 60.0f, 0.0f));
    const Vector3 from(0.0f, 1.6f, 0.0f);
    Vector2 p = deck->PanelPoint(Ray(from, (target - from).normalized()));
    EXPECT_NEAR(p.x, 100.0f, 0.5f);
    EXPECT_NEAR(p.y, 60.0f, 0.5f);
    // Parallel to the plane, and pointing away: the point 0.9 m along the ray.
    const Vector3 along = panel->right();
    // Neither ray can hit: the first runs along the plane, and the second would meet it at a
    // negative distance. Both must still give a usable point.
    for (const Ray& r : {Ray(from, along), Ray(from, -(target - from).normalized())}) {
        const Vector3 expected = panel->InverseTransformPoint(r.origin + r.direction * 0.9f);
        p = deck->PanelPoint(r);
        EXPECT_NEAR(p.x, expected.x, 0.5f);
        EXPECT_NEAR(p.y, expected.y, 0.5f);
    }
}

TEST_F(SideDeckTest, TheRightTriggerOnTheMusicRowRaisesTheMusic) {
    Open();
    deck->ChangePage(1);
    Frames(1);
    Settle();
    // The ray leaves the controller along the anchor's forward axis, so turning the anchor is how
    // the test aims. The point at (120, 60) is on the right half of the music row, which means
    // louder.
    Transform* anchor = GameObject::Find("RightControllerAnchor")->transform();
    const Vector3 target = deck->root->transform()->TransformPoint(Vector3(120.0f, 60.0f, 0.0f));
    anchor->SetRotation(Quaternion::LookRotation(target - anchor->position()));
    const float music = QuestAudioManager::MusicVolume();
    Headset().SetIndexTrigger(Handedness::Right, 1.0f);
    Frames(1);
    Headset().SetIndexTrigger(Handedness::Right, 0.0f);
    EXPECT_EQ(deck->page, 1);
    EXPECT_NEAR(QuestAudioManager::MusicVolume(), std::nearbyint((music + 0.1f) * 10.0f) / 10.0f, 1e-5f);
    EXPECT_NEAR(deck->pageTimer, 5.0f, 0.02f); // set to 5 s, then this frame's time runs off it
    // Outside the panel the same press moves one page on (and is not a second forward press).
    Settle();
    anchor->SetRotation(Quaternion::LookRotation(Vector3::back()));
    Headset().SetIndexTrigger(Handedness::Right, 1.0f);
    Frames(1);
    // Released after the frame, so that one pull of the trigger counts as one press.
    Headset().SetIndexTrigger(Handedness::Right, 0.0f);
    EXPECT_EQ(deck->page, 2);
}

TEST_F(SideDeckTest, YTogglesOnceAndTheWatchNamesTheState) {
    auto* watch = GameObject::Create("Band")->AddComponent<FakeWatch>();
    GameObject::Create("WatchToggle")->AddComponent<FakeWatchToggle>();
    Headset().Tap(Handedness::Left, ControllerButton::Y);
    // Both the deck and the toggle component see this press. An open deck and a single banner show
    // that the guard swallowed the second toggle; without it the deck would be closed again.
    Frames(1);
    EXPECT_TRUE(deck->IsOpen());
    ASSERT_EQ(watch->banners.size(), 1u);
    EXPECT_EQ(watch->banners[0], "SIDEDECK APERTO");
    Frames(2);
    Headset().Tap(Handedness::Left, ControllerButton::Y); // within 0.35 s: ignored, the banner says open
    Frames(1);
    EXPECT_TRUE(deck->IsOpen());
    Settle();
    // Typed into the profile editor, N is a letter, not the deck's key.
    RunScreensFlags::ProfileOpen = true;
    // While the profile editor is open the key must not reach the deck. The flag is global, so it
    // is put back below before the next press and before other tests run.
    InputFeed::Tap(Key::N);
    Frames(1);
    EXPECT_TRUE(deck->IsOpen());
    RunScreensFlags::ProfileOpen = false;
    Settle();
    InputFeed::Tap(Key::N);
    Frames(1);
    EXPECT_FALSE(deck->IsOpen());
    EXPECT_EQ(watch->banners.back(), "SIDEDECK CHIUSO");
}

TEST_F(SideDeckTest, NewsUpdatedOnATipsPageGoesBackToProgress) {
    News(3);
    Open();
    // Three items fill page 2 alone, so page 3 is the first tips page.
    deck->page = 3;
    deck->Refresh();
    ASSERT_EQ(deck->Kind(), SideDeck::PageKind::Tips);
    const int cursor = TipsLibrary::Cursor();
    // A value that no page starts with, so the check below can tell a timer left alone from one
    // set back to 10.
    deck->pageTimer = 7.0f;
    News(3);
    EXPECT_EQ(deck->page, 0);
    // The stored tips pages are dropped, because their place in the row depends on how many news
    // pages come before them.
    EXPECT_TRUE(deck->tipPages.empty());
    EXPECT_FLOAT_EQ(deck->pageTimer, 7.0f);
    deck->page = 3;
    deck->Refresh();
    // A tips page takes three tips from the library, and the cursor wraps at its end. The rebuilt
    // page continues from where the dropped one stopped.
    EXPECT_EQ(TipsLibrary::Cursor(), (cursor + 3) % TipsLibrary::Count()); // new tips, not the same ones
}

TEST_F(SideDeckTest, TheTipsCacheDropsItsOldestPages) {
    News(3); // one news page: tips from page 3
    Open();
    for (int i = 0; i < 120; ++i) deck->ChangePage(1);
    // Tips pages 3 to 120 have been made by now, which is 118 of them.
    ASSERT_EQ(deck->page, 120);
    ASSERT_EQ(deck->tipPages.size(), 118u);
    deck->ChangePage(1);
    deck->ChangePage(1);
    EXPECT_EQ(deck->tipPages.size(), 120u); // 120 are kept
    deck->ChangePage(1);
    // The 121st page is over the limit of 120, so the oldest 60 are dropped and 61 stay. The
    // current page number moves down with them, from 123 to 63, so the reader keeps seeing the
    // same tips.
    EXPECT_EQ(deck->tipPages.size(), 121u - 60u);
    EXPECT_EQ(deck->page, 63);
    EXPECT_EQ(deck->Kind(), SideDeck::PageKind::Tips);
    // The 61 pages left are numbers 3 to 63. Sixty steps back reach the oldest one kept, and one
    // more step reaches the news page in front of it.
    for (int i = 0; i < 60; ++i) deck->ChangePage(-1);
    EXPECT_EQ(deck->Kind(), SideDeck::PageKind::Tips);
    deck->ChangePage(-1);
    EXPECT_EQ(deck->page, 2);
    EXPECT_EQ(deck->Kind(), SideDeck::PageKind::News);
}

TEST_F(SideDeckTest, ThePanelEasesAfterTheGazeTheShortWayRound) {
    Transform* eye = GameObject::Find("CenterEyeAnchor")->transform();
    eye->SetRotation(Quaternion::Euler(0.0f, 170.0f, 0.0f));
    Open();
    // Opening takes the eyes' yaw straight away, with no easing from an older value.
    EXPECT_NEAR(deck->smoothedYaw, 170.0f, 1e-3f);
    auto yawOfPanel = [&] {
        const Vector3 d = deck->root->transform()->position() - eye->position();
        // Yaw is measured from +z towards +x, so atan2 takes x first and z second.
        return std::atan2(d.x, d.z) * Mathf::Rad2Deg;
    };
    // The panel sits 24 degrees to the left of the gaze: 170 - 24 = 146. DeltaAngle makes the
    // comparison hold even if the two angles differ by a full turn.
    EXPECT_NEAR(Mathf::DeltaAngle(yawOfPanel(), 170.0f - 24.0f), 0.0f, 1e-2f);
    // Runs from the eyes to the panel: 0.9 m measured flat and 0.12 m down. The facing check uses
    // the full vector, so the panel has to tilt as well; one turned by yaw alone would give 0.9 /
    // 0.908, about 0.991, and fail the 0.999 limit.
    const Vector3 d = deck->root->transform()->position() - eye->position();
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 0.9f, 1e-3f);
    EXPECT_NEAR(d.y, -0.12f, 1e-4f);
    // Facing the eyes.
    EXPECT_GT(Vector3::Dot(deck->root->transform()->forward(), d.normalized()), 0.999f);
    eye->SetRotation(Quaternion::Euler(0.0f, -170.0f, 0.0f)); // 20 degrees further, across 180
    const float dt = 1.0f / 72.0f;
    engine->Step(dt);
    // With a time constant of 0.6 s, one frame of 1/72 s covers about 2.3% of the way: 0.46 of the
    // 20 degrees. Easing on the raw numbers would go from 170 to -170 the long way, through 340
    // degrees.
    EXPECT_NEAR(Mathf::DeltaAngle(170.0f, deck->smoothedYaw), 20.0f * (1.0f - std::exp(-dt / 0.6f)), 1e-3f);
    // Opening again seeds the yaw at once.
    deck->SetOpen(false);
    deck->SetOpen(true);
    engine->Step(dt);
    EXPECT_NEAR(Mathf::DeltaAngle(deck->smoothedYaw, -170.0f), 0.0f, 1e-3f);
}

TEST_F(SideDeckTest, PageTexts) {
    Open();
    EXPECT_EQ(deck->header->text(), "<b>YOUR PROGRESS</b>");
    EXPECT_EQ(deck->footer->text(), "Invio / Click: avanti   •   Y: chiudi");
    UserProfile::Current().runnerName = "Ana";
    // The name is read when the page is built, so a changed profile shows after a refresh, in
    // capitals.
    deck->Refresh();
    EXPECT_EQ(deck->header->text(), "<b>YOUR PROGRESS, ANA!</b>");
    EXPECT_FALSE(Body().empty());

    deck->ChangePage(1);
    EXPECT_EQ(deck->header->text(), "<b>AUDIO SETTINGS</b>");
    // rfind with position 0 can match at the very start alone, so this and the similar checks
    // below mean "the text begins with".
    EXPECT_EQ(Body().rfind("<size=20><color=#00E5FF><b>♫ ", 0), 0u);
    EXPECT_NE(Body().find("<size=22><color=#00E676><b>" + QuestAudioManager::FormatSlider(QuestAudioManager::MusicVolume(), 10) +
                          "</b></color></size>\n\n"),
              std::string::npos);
    EXPECT_NE(Body().find("<size=22><color=#FFFFFF>" + QuestAudioManager::FormatSlider(QuestAudioManager::SfxVolume(), 10) +
                          "</color></size>\n\n"),
              std::string::npos);
    EXPECT_EQ(deck->footer->text(), "Invio / Click: avanti   •   Levetta: regola   •   Y: chiudi");

    News(16);
    deck->news->Country = "IT";
    // The news footer shows this time as it is, while the tips footer shows it 20 minutes later as
    // the next update: 14:05 becomes 14:25.
    deck->news->LastUpdate = DateTime{2026, 5, 4, 14, 5, 0, 0};
    // Item 3 is the first one on page 3, the second of six news pages. Its text holds tags of its
    // own, and the deck puts a word joiner (U+2060) after each "<" so that they are shown as text
    // and can't change the page's formatting.
    deck->news->Items[3] = {"<size=300>X", "Summary <b>", "Outlet"};
    deck->page = 3;
    deck->Refresh();
    EXPECT_EQ(deck->header->text(), "<b>TODAY'S NEWS</b>  <size=18><color=#7FD8FF>IT</color></size>");
    EXPECT_EQ(deck->footer->text(), "2/6   •   Invio / Click: avanti   •   Y: chiudi   •   14:05");
    EXPECT_EQ(Body().rfind("<b><\u2060size=300>X</b>\n<size=16><color=#7FD8FF>Outlet</color></size>"
                           "<size=16><color=#C8D3E0>  Summary <\u2060b></color></size>\n<size=10> </size>\n",
                           0),
              0u);
    // The feed's tag stays visible text: only the page's own tags are taken.
    EXPECT_NE(StripRichText(Body()).find("<\u2060size=300>X"), std::string::npos);

    // Two fixed pages plus six news pages put the first tips page at number 8.
    deck->page = 8; // the first tips page
    deck->Refresh();
    EXPECT_EQ(deck->header->text(), "<b>TIPS & TRIVIA</b>");
    EXPECT_EQ(deck->footer->text(), "Invio / Click: avanti   •   Y: chiudi   •   News at 14:25");
    std::string colour;
    // Returns the label and writes the category's colour into the second argument, so this must
    // run before `colour` is used.
    const std::string label = TipsLibrary::CategoryLabel(deck->tipPages[0][0].category, colour);
    EXPECT_EQ(Body().rfind("<size=15><b><color=" + colour + ">" + label + "</color></b></size>\n" +
                               deck->tipPages[0][0].text + "\n<size=10> </size>\n",
                           0),
              0u);
    // One tips page has been shown so far, with three tips on it.
    EXPECT_EQ(deck->tipsShown(), 3);
}

TEST_F(SideDeckTest, AnOpenDecksFrameAllocatesNothing) {
    News(16);
    Open();
    // Lets the first frames do their one-time work, such as building the texts, before the
    // counting begins.
    Seconds(1.0f);
    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
    // Off centre but inside the dead zone, so the stick is read in each update without turning a
    // page, which would build new text.
    Headset().SetThumbstick(Handedness::Left, Vector2(0.2f, 0.1f));
    const long before = alloc_count::Allocations();
    // The deck's methods are called directly rather than through engine steps, so allocations made
    // by the rest of the engine don't enter the count.
    for (int i = 0; i < 100; ++i) {
        deck->Update();
        deck->LateUpdate();
    }
    EXPECT_EQ(alloc_count::Allocations() - before, 0);
}

} // namespace
} // namespace jv
