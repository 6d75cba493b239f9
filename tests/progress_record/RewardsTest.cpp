// Rewards, seasons, ghost wins, the medal check's skipping and the side deck's progress page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coach/CoachDirector.h"
#include "platform/store/Prefs.h"
#include "platform/text/Culture.h"
#include "platform/time/Clock.h"
#include "progress/GhostRunner.h"
#include "progress/RunProgress.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

// Drives the static RunProgress record through rewards, seasons, medals and ghost wins, and checks
// the text of the side deck's progress page. The voice and the coach are replaced by recorders, so
// a test calls GiveReward, Tick or CheckMedals and then compares what was said, what was worn, the
// record in D() and the saved text. The record carries over from call to call within a test: each
// reward depends on the rewardsUnlocked count left by the one before, so the order of calls
// matters. The deck tests set record and ghost fields by hand and compare the page that DeckText
// builds from them.
struct Said {
    std::string text;
    bool important, cheer;
};

// Keeps spoken lines in call order. The text is copied into a string because the view it arrives
// in need not outlive the call.
struct FakeDirector : RunProgress::Voice {
    std::vector<Said> lines;
    void SayText(std::string_view text, bool important, bool cheer) override {
        lines.push_back({std::string(text), important, cheer});
    }
};

// Records how the rewards dress the coach.
struct FakeCoach : RunProgress::Coach {
    struct Wear {
        bool outfit;
        int row;
        // Lets the tests compare single entries and whole lists of looks with EXPECT_EQ.
        bool operator==(const Wear&) const = default;
    };
    // One entry for each reward put on, so an unchanged size shows that a call gave no reward.
    std::vector<Wear> worn;
    int newLooks = 0;
    // Holds the doubleBeep argument of each chime, so a list of exactly {true} means one chime,
    // and a double one.
    std::vector<bool> chimes;
    void WearReward(bool outfit, int row) override { worn.push_back({outfit, row}); }
    void SelectNewSceneOutfitsAndShoes() override { ++newLooks; }
    void PlayMilestoneChime(bool doubleBeep) override { chimes.push_back(doubleBeep); }
};

class RewardTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A fixed date keeps everything derived from the day or the week the same whenever the
        // tests run.
        Clock::Set(DateTime{2025, 3, 5, 10, 0, 0, 0});
        RunProgress::coachOverride = &coach;
    }
    static RunProgress::Data& D() { return RunProgress::D(); }
    // Reads the saved text rather than the record in memory, so finding a value here shows that
    // the change was also written to the preferences.
    static std::string Stored() { return Prefs::GetString(RunProgress::PrefKey); }

    // Palettes of o outfit rows and s shoe rows labelled "O0".., "S0"..
    RunProgress::Palettes Short(int o, int s) {
        // Clearing first lets one test ask for several palette sizes in turn. The number in a
        // label is its row, so "O2" is what a reward for outfit row 2 must name.
        outfits.clear();
        shoes.clear();
        for (int i = 0; i < o; ++i) outfits.emplace_back("O" + std::to_string(i), Color{}, Color{}, Color{});
        for (int i = 0; i < s; ++i) shoes.emplace_back("S" + std::to_string(i), Color{});
        return {outfits, shoes};
    }

    FakeDirector say;
    FakeCoach coach;
    std::vector<CoachOutfitStyle> outfits;
    std::vector<CoachShoeStyle> shoes;
    const Culture& en = Culture::Get("en-US");
};

// Two rows of each kind are open from the start, so the rewards open rows 2 to 11 of both, outfit
// before shoes: 10 + 10 = 20 in a season.
TEST_F(RewardTest, OneSeasonOfTheGamePalettesThenANewSeason) {
    struct Step {
        bool outfit;
        int row, outfits, shoes;
    };
    // The counts are those expected after the reward. For row 2 the outfit leaves 3 outfits and 2
    // shoes open, then the shoes make it 3 and 3; the last pair ends at 12 and 12.
    std::vector<Step> steps;
    for (int row = 2; row <= 11; ++row) {
        steps.push_back({true, row, row + 1, row});
        steps.push_back({false, row, row + 1, row + 1});
    }
    ASSERT_EQ(RunProgress::TotalRewards(), 20);
    ASSERT_EQ(RunProgress::OutfitsUnlocked(), 2);
    ASSERT_EQ(RunProgress::ShoesUnlocked(), 2);
    for (size_t n = 0; n < steps.size(); ++n) {
        const Step& s = steps[n];
        say.lines.clear();
        // Stage 0 means the reward does not come from a stage, so its line has no stage header.
        RunProgress::GiveReward(&say, 0);
        ASSERT_EQ(coach.worn.size(), n + 1);
        EXPECT_EQ(coach.worn.back(), (FakeCoach::Wear{s.outfit, s.row})) << "reward " << n + 1;
        EXPECT_EQ(RunProgress::OutfitsUnlocked(), s.outfits) << "reward " << n + 1;
        EXPECT_EQ(RunProgress::ShoesUnlocked(), s.shoes) << "reward " << n + 1;
        EXPECT_EQ(D().rewardsUnlocked, static_cast<int>(n + 1));
        ASSERT_FALSE(say.lines.empty());
        EXPECT_TRUE(say.lines[0].important && say.lines[0].cheer);
        const std::string label = s.outfit ? VirtualCoachPacer::OutfitPalette[static_cast<size_t>(s.row)].label
                                           : VirtualCoachPacer::ShoePalette[static_cast<size_t>(s.row)].label;
        EXPECT_EQ(say.lines[0].text, s.outfit ? "\U0001F381 REWARD UNLOCKED: New " + label + " outfit! Wearing it now for you!"
                                              : "\U0001F45F REWARD UNLOCKED: New " + label + " shoes! Trying them on now for you!");
        // Only the last reward may add a second line, the one that closes the season.
        if (n + 1 < steps.size()) {
            EXPECT_EQ(say.lines.size(), 1u) << "reward " << n + 1;
        }
    }
    // The twentieth completes the season at once.
    ASSERT_EQ(say.lines.size(), 2u);
    EXPECT_EQ(say.lines[1].text, "\U0001F3C6 SEASON 1 COMPLETED! All rewards unlocked!");
    EXPECT_TRUE(say.lines[1].important);
    EXPECT_FALSE(say.lines[1].cheer);
    EXPECT_TRUE(RunProgress::HasMedal("m_season_1"));
    EXPECT_EQ(RunProgress::SessionMedals.get(), (std::vector<std::string>{"m_season_1"}));
    // The medal must be in the saved text already, before any later event has had a chance to save
    // it.
    EXPECT_NE(Stored().find("m_season_1"), std::string::npos) << "the season medal saves";
    EXPECT_EQ(RunProgress::MedalCount(), 1);
    EXPECT_EQ(RunProgress::MedalTotal(), 25);
    EXPECT_TRUE(coach.chimes.empty());

    // The next event, even a stage's, starts season 2 with no reward and no stage header.
    say.lines.clear();
    RunProgress::GiveReward(&say, 7);
    ASSERT_EQ(say.lines.size(), 1u);
    EXPECT_EQ(say.lines[0].text, "Welcome to Season 2! Milestones reset for a new challenge!");
    EXPECT_TRUE(say.lines[0].important && !say.lines[0].cheer);
    // Still the 20 looks of season 1: the call that finds the season full is spent on starting the
    // next one.
    EXPECT_EQ(coach.worn.size(), 20u);
    EXPECT_EQ(coach.newLooks, 1);
    // The chime belongs to the start of a season; none had sounded when the last reward completed
    // season 1.
    EXPECT_EQ(coach.chimes, std::vector<bool>{true});
    EXPECT_EQ(D().rewardsUnlocked, 0);
    EXPECT_EQ(D().season, 2);
    EXPECT_EQ(RunProgress::OutfitsUnlocked(), 2);
    EXPECT_NE(Stored().find(R"("season":2)"), std::string::npos);

    // Season 2 starts over at outfit row 2, and a stage's line carries its header.
    say.lines.clear();
    RunProgress::GiveReward(&say, 7);
    EXPECT_EQ(coach.worn.back(), (FakeCoach::Wear{true, 2}));
    ASSERT_EQ(say.lines.size(), 1u);
    EXPECT_EQ(say.lines[0].text.rfind("\U0001F389 STAGE 7 MILESTONE REACHED!\n\U0001F381 REWARD UNLOCKED: New ", 0), 0u)
        << say.lines[0].text;
}

// A season's total is the number of rows beyond the first two of each kind, with a kind of two
// rows or fewer adding none: 3 and 12 give 1 + 10 = 11, and 6 and 0 give 4 + 0 = 4.
TEST_F(RewardTest, ShortPalettesFallBack) {
    struct Wear {
        bool outfit;
        int row;
    };
    struct Case {
        int o, s;
        int total;
        std::vector<Wear> wears;  // one per reward of the first season
    };
    // A row past the palette falls back to the other kind's newest open row, which may be worn again.
    const Case cases[] = {
        {3, 12, 11, {{true, 2}, {false, 2}, {false, 2}, {false, 3}, {false, 3}, {false, 4}, {false, 4}, {false, 5},
                     {false, 5}, {false, 6}, {false, 6}}},
        {12, 3, 11, {{true, 2}, {false, 2}, {true, 3}, {true, 3}, {true, 4}, {true, 4}, {true, 5}, {true, 5},
                     {true, 6}, {true, 6}, {true, 7}}},
        {1, 5, 3, {{false, 1}, {false, 2}, {false, 2}}},  // outfits too short: shoes only
        {6, 0, 4, {{true, 2}, {true, 2}, {true, 3}, {true, 3}}},
    };
    for (const Case& c : cases) {
        RunProgress::ResetOnlyProgressData();
        // Assigning to the member empties the recorder but keeps its address, which coachOverride
        // still points to. Without this, worn would not count from 0 in each case.
        coach = FakeCoach{};
        const RunProgress::Palettes p = Short(c.o, c.s);
        EXPECT_EQ(RunProgress::Counts(c.o, c.s, 0).total, c.total) << c.o << " + " << c.s;
        for (size_t i = 0; i < c.wears.size(); ++i) {
            say.lines.clear();
            // Turns still alternate when one kind has run out. With 3 outfits and 12 shoes, reward
            // 3 is due outfit row 3, which does not exist, so shoe row 2 is worn again; reward 4
            // then opens shoe row 3.
            RunProgress::GiveReward(&say, 0, p);
            ASSERT_EQ(coach.worn.size(), i + 1) << c.o << " + " << c.s;
            EXPECT_EQ(coach.worn.back().outfit, c.wears[i].outfit) << c.o << " + " << c.s << " reward " << i + 1;
            EXPECT_EQ(coach.worn.back().row, c.wears[i].row) << c.o << " + " << c.s << " reward " << i + 1;
            const std::string label = (c.wears[i].outfit ? "O" : "S") + std::to_string(c.wears[i].row);
            // The space after the label keeps "S1" from matching a line about "S10".
            EXPECT_NE(say.lines[0].text.find("New " + label + " "), std::string::npos) << say.lines[0].text;
        }
        EXPECT_EQ(D().rewardsUnlocked, c.total);
        EXPECT_TRUE(RunProgress::HasMedal("m_season_1")) << c.o << " + " << c.s;
        // One event past the total changes the season and leaves the list of worn looks as it was.
        RunProgress::GiveReward(&say, 0, p);
        EXPECT_EQ(D().season, 2) << c.o << " + " << c.s;
        EXPECT_EQ(coach.worn.size(), c.wears.size());
    }

    // Both shorter than two rows: every event starts a season, with no reward.
    RunProgress::ResetOnlyProgressData();
    coach = FakeCoach{};
    const RunProgress::Palettes none = Short(1, 1);
    EXPECT_EQ(RunProgress::Counts(1, 1, 0).total, 0);
    // With a total of 0 the season is complete before any reward, so each of the three calls earns
    // a season medal and moves on, taking season 1 to 4.
    for (int i = 0; i < 3; ++i) RunProgress::GiveReward(&say, 0, none);
    EXPECT_EQ(D().season, 4);
    EXPECT_TRUE(coach.worn.empty());
    EXPECT_EQ(coach.newLooks, 3);
    EXPECT_EQ(D().medals, (std::vector<std::string>{"m_season_1", "m_season_2", "m_season_3"}));

    // The counts alone, rewards beyond a season's kept within the rows.
    struct Count {
        int o, s, rewards, total, outfits, shoes;
    };
    // Outfits take the odd rewards and shoes the even ones. 19 rewards are 10 outfits and 9 shoes,
    // so 2 + 10 = 12 and 2 + 9 = 11. With 3 outfit rows, 5 rewards would make 2 + 3 = 5 outfits,
    // held to 3, and 2 + 2 = 4 shoes. Empty palettes still report the starting 2 and 2.
    const Count counts[] = {{12, 12, 0, 20, 2, 2},  {12, 12, 1, 20, 3, 2},   {12, 12, 2, 20, 3, 3},
                            {12, 12, 19, 20, 12, 11}, {12, 12, 20, 20, 12, 12}, {12, 12, 30, 20, 12, 12},
                            {3, 12, 5, 11, 3, 4},    {0, 0, 4, 0, 2, 2}};
    for (const Count& c : counts) {
        const RunProgress::RewardCounts r = RunProgress::Counts(c.o, c.s, c.rewards);
        EXPECT_EQ(r.total, c.total) << c.o << "+" << c.s << " after " << c.rewards;
        EXPECT_EQ(r.outfits, c.outfits) << c.o << "+" << c.s << " after " << c.rewards;
        EXPECT_EQ(r.shoes, c.shoes) << c.o << "+" << c.s << " after " << c.rewards;
    }
}

TEST_F(RewardTest, StageAndChallengeInOneTickGiveTwoRewardsAndTheLinkCountsThem) {
    // The refresh comes before the challenge and the goal are set by hand, so that it cannot
    // replace them.
    RunProgress::Refresh(nullptr);
    D().chType = 0;
    D().chA = 1.0f;
    // One kilometre leaves a 50 km week far from done, so the tick reaches stage 1 and the 1 km
    // challenge but not the weekly goal.
    D().weekGoal = 50.0f;
    RunProgress::BeginSession(0);
    RunProgress::Live live;
    live.km = 1.0f;
    RunProgress::Tick(live, &say, en);
    std::vector<std::string> rewards;
    // Reward lines are spoken with cheer, which separates them from whatever else the tick says.
    for (const Said& l : say.lines)
        if (l.cheer) rewards.push_back(l.text);
    ASSERT_EQ(rewards.size(), 2u);
    EXPECT_EQ(rewards[0].rfind("\U0001F389 STAGE 1 MILESTONE REACHED!\n\U0001F381 ", 0), 0u) << rewards[0];
    EXPECT_EQ(rewards[1].rfind("\U0001F45F REWARD UNLOCKED", 0), 0u) << rewards[1];
    EXPECT_EQ(D().rewardsUnlocked, 2);
    EXPECT_NE(Stored().find(R"("rewardsUnlocked":2)"), std::string::npos);
    // The stage is rewarded first and takes the outfit; the challenge follows and takes the shoes
    // of the same row.
    EXPECT_EQ(coach.worn, (std::vector<FakeCoach::Wear>{{true, 2}, {false, 2}}));

    engine->Start("");
    ASSERT_NE(RunProgressLink::Current(), nullptr);
    // The two starting rows plus one reward of each kind.
    EXPECT_EQ(RunProgressLink::OutfitsUnlockedOrStart(), 3);
    EXPECT_EQ(RunProgressLink::ShoesUnlockedOrStart(), 3);
}

TEST_F(RewardTest, WithoutDirectorOrCoachTheRecordStillChanges) {
    RunProgress::coachOverride = nullptr;  // and no coach avatar in the scene
    // One short of the season's 20, so the next reward also completes the season.
    D().rewardsUnlocked = 19;
    RunProgress::GiveReward(nullptr, 3);
    EXPECT_EQ(D().rewardsUnlocked, 20);
    EXPECT_TRUE(RunProgress::HasMedal("m_season_1"));
    EXPECT_NE(Stored().find("m_season_1"), std::string::npos);
    // Removes only the saved text; the record in memory goes on. The season found in the store
    // below must therefore have been written by the next call.
    Prefs::DeleteKey(RunProgress::PrefKey);
    RunProgress::GiveReward(nullptr, 0);  // a new season, nobody to hear it
    EXPECT_EQ(D().season, 2);
    EXPECT_EQ(D().rewardsUnlocked, 0);
    EXPECT_NE(Stored().find(R"("season":2)"), std::string::npos);
    EXPECT_TRUE(coach.worn.empty() && coach.chimes.empty());

    // A new season with no voice given speaks through the scene's director.
    CoachDirector* director = GameObject::Create("Director")->AddComponent<CoachDirector>();
    ASSERT_EQ(CoachDirector::Instance(), director);
    RunProgress::coachOverride = &coach;
    // Called directly, this completes the season whatever the reward count, here 0, and gives both
    // the closing line and the welcome, hence two queued lines.
    RunProgress::CompleteSeasonAndStartNew(nullptr);
    ASSERT_EQ(director->queued(), 2);
    EXPECT_EQ(director->queuedLine(0).text, "\U0001F3C6 SEASON 2 COMPLETED! All rewards unlocked!");
    EXPECT_EQ(director->queuedLine(1).text, "Welcome to Season 3! Milestones reset for a new challenge!");
    EXPECT_EQ(D().season, 3);
    EXPECT_EQ(coach.chimes, std::vector<bool>{true});
}

// A win is counted and saved at once, with or without a voice, but nothing is said and no medal
// given until CheckMedals runs. Two wins are enough for the first ghost medal and not for
// m_ghost_5.
TEST_F(RewardTest, GhostWinsCountAndEarnTheirMedalAtTheNextCheck) {
    RunProgress::OnGhostBeaten(&say);
    RunProgress::OnGhostBeaten(nullptr);
    EXPECT_EQ(D().ghostWins, 2);
    EXPECT_NE(Stored().find(R"("ghostWins":2)"), std::string::npos);
    EXPECT_TRUE(say.lines.empty());
    EXPECT_FALSE(RunProgress::HasMedal("m_ghost_1"));
    RunProgress::CheckMedals(RunProgress::Live{}, &say);
    EXPECT_TRUE(RunProgress::HasMedal("m_ghost_1"));
    EXPECT_FALSE(RunProgress::HasMedal("m_ghost_5"));
    ASSERT_EQ(say.lines.size(), 1u);
    EXPECT_EQ(say.lines[0].text, "MEDAL: Ghost beaten!");
}

// Counts each predicate call of a spied table.
int g_calls[3];
// The index gives each table row its own function and counter, and is also the distance in km from
// which that row's medal is earned.
template <int I>
bool Spy(const RunProgress::Live& live, const RunProgress::Data&) {
    ++g_calls[I];
    return live.km >= static_cast<float>(I);
}

// At 1 km rows 0 and 1 are earned and row 2 is not, so each is called once. The two later checks
// call only row 2, which fails again at 1 km and passes at 2 km, making 3 calls.
TEST_F(RewardTest, OnlyMedalsNotYetEarnedAreEvaluated) {
    const RunProgress::Medal table[] = {{"m_run_3", Spy<0>}, {"m_run_5", Spy<1>}, {"m_run_10", Spy<2>}};
    RunProgress::Live live;
    live.km = 1.0f;
    RunProgress::CheckMedals(live, &say, table);
    EXPECT_EQ(g_calls[0], 1);
    EXPECT_EQ(g_calls[1], 1);
    EXPECT_EQ(g_calls[2], 1);
    EXPECT_EQ(D().medals, (std::vector<std::string>{"m_run_3", "m_run_5"}));
    RunProgress::CheckMedals(live, &say, table);
    live.km = 2.0f;
    RunProgress::CheckMedals(live, &say, table);
    EXPECT_EQ(g_calls[0], 1) << "earned rows are skipped";
    EXPECT_EQ(g_calls[1], 1);
    EXPECT_EQ(g_calls[2], 3);
    EXPECT_EQ(D().medals.back(), "m_run_10");
}

// ------------------------------------------------------------------ the side deck's page

class DeckTest : public RewardTest {
protected:
    void SetUp() override {
        RewardTest::SetUp();
        // These statics outlive a test, so values left by another one could add a ghost line to
        // the page.
        GhostRunner::SavedTotalKm = 0.0f;
        GhostRunner::SavedAvgKmh = 0.0f;
        GhostRunner::FromLastMonth = false;
    }
    // The numbers come in as text, so each test spells out the rounding and the decimal mark it
    // expects.
    static std::string Week(std::string_view km, std::string_view goal, std::string_view pct) {
        return "This week: " + std::string(km) + " / " + std::string(goal) + " km (" + std::string(pct) + "%)\n";
    }
    const std::string spacer = "<size=10> </size>\n";
    const std::string challenge = "<color=#FFD54F><b>Daily challenge</b></color>";
    // The end of the page with no reward yet. Once all 20 are unlocked, the hint after the dash is
    // dropped.
    const std::string rewards0 =
        "<size=16><color=#C8D3E0>Coach looks unlocked: 0 / 20 \u2014 Complete the challenge to unlock a new one"
        "</color></size>";
};

TEST_F(DeckTest, NoRecordInANewWeekBeforeAnyRefresh) {
    // The record holds 8 km from the week before. DeckText must show 0.0 km on its own, as nothing
    // has refreshed the record, and the challenge is a bare heading.
    D().weekId = RunProgress::WeekOf(RunProgress::Today()) - 1;
    D().weekKm = 8.0f;
    EXPECT_EQ(RunProgress::DeckText(nullptr, en),
              "<b>Streak: run today to start one</b>\n" + Week("0.0", "10", "0") + spacer + challenge + "\n" + spacer +
                  "Medals: 0 / 25\n" + rewards0);
}

TEST_F(DeckTest, FullPage) {
    CoachProgress coach;
    coach.runs = 5;
    coach.streak = 4;
    // A last run yesterday keeps the streak alive although there has been none today.
    coach.lastDay = RunProgress::Today() - 1;
    RunProgress::Refresh(&coach);
    D().chType = 0;
    D().chA = 2.0f;
    D().chDone = true;
    // 4.25 lies exactly between two tenths and goes to the even one, 4,2; in the same way 5.25
    // gives 5,2 and 9.75 gives 9,8 below. The percentage is 4.25 / 12 = 35.4, shown as 35.
    D().weekKm = 4.25f;
    D().weekGoal = 12.0f;
    // Medals are listed in the order earned. The page counts all three but names only the last
    // two, newest first.
    D().medals = {"m_first_run", "m_run_3", "m_season_1"};
    D().rewardsUnlocked = 20;
    GhostRunner::SavedTotalKm = 5.25f;
    GhostRunner::SavedAvgKmh = 9.75f;
    GhostRunner::FromLastMonth = true;
    // Italian writes a decimal comma, which shows that the page formats its numbers with the
    // culture it is given.
    const Culture& it = Culture::Get("it-IT");
    EXPECT_EQ(RunProgress::DeckText(&coach, it),
              "<b>Streak: 4 days in a row</b>\n" + Week("4,2", "12", "35") + spacer + challenge +
                  "  <color=#81C784><b>COMPLETED</b></color>\n<size=17>Run 2 km in a single run</size>\n" + spacer +
                  "Medals: 3 / 25\n<size=15><color=#C8D3E0>Season 1 Champion  \u2022  3 km in one run</color></size>\n"
                  "<size=17>Last month's ghost: 5,2 km at 9,8 km/h to beat</size>\n"
                  "<size=16><color=#C8D3E0>Coach looks unlocked: 20 / 20</color></size>");

    // This month's ghost; one run is too few for the ghost line, a gap of two days ends the streak.
    GhostRunner::FromLastMonth = false;
    EXPECT_NE(RunProgress::DeckText(&coach, en).find("This month's ghost: 5.2 km at 9.8 km/h"), std::string::npos);
    coach.runs = 1;
    EXPECT_EQ(RunProgress::DeckText(&coach, en).find("ghost"), std::string::npos);
    coach.lastDay = RunProgress::Today() - 2;
    EXPECT_EQ(RunProgress::DeckText(&coach, en).rfind("<b>Streak: run today", 0), 0u);
    GhostRunner::SavedTotalKm = 0.4f;
    // Enough runs again for the ghost line, so only the short distance can be what hides it.
    coach.runs = 3;
    EXPECT_EQ(RunProgress::DeckText(&coach, en).find("ghost"), std::string::npos) << "0.4 km is too short";
}

TEST_F(DeckTest, WeekPercent) {
    struct Case {
        float km, goal;
        std::string line;
    };
    // The percentage is capped at 999: 5000 km of 10 would be 50000. A goal of 0 counts as 1 in
    // the division but is still printed as 0.
    const Case cases[] = {
        {12.5f, 10.0f, Week("12.5", "10", "125")},
        {5000.0f, 10.0f, Week("5000.0", "10", "999")},
        {0.5f, 0.0f, Week("0.5", "0", "50")},     // a goal of 0 reads as 1
        {0.125f, 20.0f, Week("0.1", "20", "1")},  // 0.625 % rounds to 1
        {0.1f, 20.0f, Week("0.1", "20", "0")},    // 0.5 % ties to even
    };
    // A record of another week is shown as 0.0 km, so it is refreshed before the distances are
    // set.
    RunProgress::Refresh(nullptr);
    for (const Case& c : cases) {
        D().weekKm = c.km;
        D().weekGoal = c.goal;
        const std::string text = RunProgress::DeckText(nullptr, en);
        // The closing tag before the line ties it to its place right after the streak heading.
        EXPECT_NE(text.find("</b>\n" + c.line), std::string::npos) << c.km << " of " << c.goal << ": " << text;
    }
}

} // namespace
} // namespace jv
