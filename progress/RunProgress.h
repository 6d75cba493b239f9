#pragma once
// The runner's long-term progress: one stored record (programme stage, reward season, week and month
// kilometres against their goals, the daily challenge, medal counters and medals), the calendar it counts
// in, and the live checks of a run (stage target, daily challenge, week goal) that make the coach speak.
// A static service: it loads itself on first use and saves after every change. Main thread only.
//
// The coach director reaches it through coach/ProgressLinks.h; the service publishes itself at start-up.
#include <array>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "coach/CoachDirector.h"
#include "coach/ProgressLinks.h"
#include "coach/VirtualCoachPacer.h"
#include "platform/scene/Statics.h"
#include "platform/store/Json.h"
#include "platform/text/Culture.h"
#include "platform/time/DateTime.h"

namespace jv {

class RunProgress {
public:
    // The stored record; the field order is the order of the stored JSON's keys.
    struct Data {
        int coachStage = 1;
        int season = 1;
        bool isProgramMode = true;
        int monthId = -1;
        float monthKm = 0.0f;
        float monthGoal = 20.0f;
        bool monthGoalDone = false;
        int monthsGoalReached = 0;
        int weekId = -1;
        float weekKm = 0.0f;
        float weekGoal = 10.0f;
        bool weekGoalDone = false;
        int weeksGoalReached = 0;
        int chDay = -1;
        int chType = 0;
        float chA = 0.0f;
        float chB = 0.0f;
        bool chDone = false;
        int challengesDone = 0;
        int rewardsUnlocked = 0;
        int ghostWins = 0;
        std::vector<std::string> medals;
    };

    struct StageInfo {
        int stage = 1;
        std::string title;
        std::string description;
        VirtualCoachPacer::WorkoutMode mode = VirtualCoachPacer::WorkoutMode::FreeRun;
        float targetDistanceKm = 0.0f;
        float targetMinutes = 0.0f;
        bool isDistanceTarget = true;
    };

    using Live = RunProgressLive;

    // Whoever speaks the service's lines: the coach director in the game, a recorder in tests.
    class Voice {
    public:
        virtual ~Voice() = default;
        virtual void SayText(std::string_view text, bool important, bool cheer) = 0;
    };

    static constexpr const char* PrefKey = "HLM_RUN_PROGRESS";
    static constexpr const char* kCorruptFile = "run_progress.corrupt.json";

    // ---- record and calendar
    // The record, loaded on first read.
    static Data& D();
    static void Load();
    static void Save();
    // Day number of today's local date (2000-01-01 is day 0).
    static int Today();
    // Week number of a day number; weeks start on Monday.
    static int WeekOf(int day) { return (day + 5) / 7; }
    // Progress month id of a date: year * 12 + month.
    static int MonthIdOf(const DateTime& date) { return date.year * 12 + date.month; }
    static void CheckMonthRollover();
    // Month and week roll-over and today's challenge; coach may be null.
    static void Refresh(const CoachProgress* coach);
    static void OnRunEnd(float km);
    static std::string GetMonthProgressBarText(const Culture& c);
    static void ResetOnlyProgressData();

    // ---- stages and daily challenge (a null culture is the process culture)
    static StageInfo GetStageInfo(int stage, int durationMinutes, const Culture* c = nullptr);
    static StageInfo GetCurrentStage(int durationMinutes, const Culture* c = nullptr);
    static void BeginSession(int durationMinutes);
    // Makes the challenge of day today, sized from coach (may be null); the caller saves.
    static void NewChallenge(int today, const CoachProgress* coach);
    // The stored type, a type outside 0..4 read as 5.
    static int ChallengeType();
    static std::string ChallengeText(const Culture& c);
    static float ChallengeFraction(const Live& live);
    static void Tick(const Live& live, CoachDirector& say, const Culture& c);
    static void Tick(const Live& live, Voice* say, const Culture& c);

    // ---- medals
    struct Medal {
        const char* id;  // also the text key of its name
        bool (*ok)(const Live& live, const Data& data);
    };
    // The fixed medals, in the order they are checked and announced.
    static const std::array<Medal, 25>& Medals();
    // Earns and announces the medals not yet earned that now hold; one save for all of them.
    static void CheckMedals(const Live& live, Voice* say) { CheckMedals(live, say, Medals()); }
    static void CheckMedals(const Live& live, Voice* say, std::span<const Medal> table);
    // Ids earned, season medals included.
    static int MedalCount() { return static_cast<int>(D().medals.size()); }
    static int MedalTotal() { return static_cast<int>(Medals().size()); }
    static bool HasMedal(std::string_view id);

    // ---- rewards and seasons
    // The palettes the rewards open, row by row; the game's are the coach look's 12 + 12.
    struct Palettes {
        std::span<const CoachOutfitStyle> outfits;
        std::span<const CoachShoeStyle> shoes;
    };
    static Palettes GamePalettes();
    // What a season hands out with palettes of o and s rows, after rewards of it.
    struct RewardCounts {
        int total = 0;    // rewards per season
        int outfits = 2;  // outfit rows available, counted from row 0
        int shoes = 2;    // shoe rows available
    };
    static RewardCounts Counts(int o, int s, int rewards);
    static int TotalRewards() { return GameCounts().total; }
    static int OutfitsUnlocked() { return GameCounts().outfits; }
    static int ShoesUnlocked() { return GameCounts().shoes; }

    // The coach the rewards dress: the scene's coach avatar unless tests set one.
    class Coach {
    public:
        virtual ~Coach() = default;
        virtual void WearReward(bool outfit, int row) = 0;
        virtual void SelectNewSceneOutfitsAndShoes() = 0;
        virtual void PlayMilestoneChime(bool doubleBeep) = 0;
    };
    static inline EngineStatic<Coach*> coachOverride{nullptr};
    // The coach to dress, null without a coach avatar.
    static Coach* TheCoach();

    // The next outfit or shoes of the season, or the new season once all are out. The caller saves.
    static void GiveReward(Voice* say, int finishedStage) { GiveReward(say, finishedStage, GamePalettes()); }
    static void GiveReward(Voice* say, int finishedStage, const Palettes& palettes);
    static void AwardSeasonMedal(Voice* say);
    // Null say speaks through the scene's coach director, if any.
    static void CompleteSeasonAndStartNew(Voice* say);
    static void OnGhostBeaten(Voice* say);

    // The side deck's progress page, rich text, numbers in c; coach may be null. The text lives in one
    // reused builder until the next call.
    static const std::string& DeckText(const CoachProgress* coach, const Culture& c);

    // ---- per-run state; only the service sets it
    static bool ChallengeDoneThisRun() { return challengeDoneThisRun_; }
    static bool StageDoneThisRun() { return stageDoneThisRun_; }
    static int ActiveSessionDurationMinutes() { return activeSessionDurationMinutes_; }
    // Medals earned since the last BeginSession.
    static inline EngineStatic<std::vector<std::string>> SessionMedals{};

private:
    struct Store {
        bool loaded = false;
        Data data;
        std::set<std::string, std::less<>> medalSet;
    };
    static void Repair(Data& d);
    static RewardCounts GameCounts();
    static void BuildMedalSet();

    static inline EngineStatic<Store> s_{};
    static inline EngineStatic<bool> s_halfSaid{false};
    static inline EngineStatic<bool> s_stageHalfSaid{false};
    static inline EngineStatic<bool> challengeDoneThisRun_{false};
    static inline EngineStatic<bool> stageDoneThisRun_{false};
    static inline EngineStatic<int> activeSessionDurationMinutes_{0};
    static inline EngineStatic<std::string> s_deck{};
};

JV_JSON_RECORD(RunProgress::Data, coachStage, season, isProgramMode, monthId, monthKm, monthGoal, monthGoalDone,
               monthsGoalReached, weekId, weekKm, weekGoal, weekGoalDone, weeksGoalReached, chDay, chType, chA, chB,
               chDone, challengesDone, rewardsUnlocked, ghostWins, medals)

} // namespace jv
