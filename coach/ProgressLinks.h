#pragma once
// What the coach director needs of the runner's progress record and of the monthly ghost runner, which
// belong to the progress part of the game. coach/ never includes them: the progress record publishes
// itself as the scene's RunProgressLink, and the ghost runner component (added by type name) derives from
// GhostLink. Without either, each call finds none and the director skips its line or step.
#include <string>
#include <string_view>

#include "platform/scene/GameObject.h"
#include "platform/scene/Statics.h"
#include "platform/text/Culture.h"

namespace jv {

class CoachDirector;
struct CoachProgress;

namespace progress_types {
inline constexpr const char* GhostRunner = "GhostRunner";
} // namespace progress_types

// The live figures of the session, handed to the progress evaluation twice a second.
struct RunProgressLive {
    float km = 0.0f;           // session distance
    float movingMin = 0.0f;    // moving time, minutes
    float avgKmh = 0.0f;       // mean display speed over the moving time
    float hiitMin = 0.0f;      // moving minutes in the HIIT mode
    float pacerKm = 0.0f;      // km in the pacer mode
    float cadenceMin = 0.0f;   // moving minutes at 160 steps per minute or more
    int projRuns = 0;          // counted runs if the session ended now
    int projStreak = 0;        // streak if the session ended now
    float projTotalKm = 0.0f;  // total km if the session ended now
};

class RunProgressLink {
public:
    virtual ~RunProgressLink() = default;
    // Brings the record up to date with the coach's statistics (week and day roll-over).
    virtual void Refresh(const CoachProgress& stats) = 0;
    // Opens the progress session again, keeping the run length the start screen chose.
    virtual void BeginSession() = 0;
    // The live snapshot; answers through director.SayText.
    virtual void Tick(const RunProgressLive& live, CoachDirector& director, const Culture& culture) = 0;
    // A counted run of km ended.
    virtual void OnRunEnd(float km) = 0;

    virtual int ChallengeDay() const = 0;
    virtual bool ChallengeDone() const = 0;
    virtual bool ChallengeDoneThisRun() const = 0;
    virtual std::string ChallengeText(const Culture& culture) const = 0;
    virtual int SessionMedalCount() const = 0;
    virtual float WeekKm() const = 0;
    virtual float WeekGoal() const = 0;
    // A progress text of the current language, unformatted ("msg_week_status", ...); the key itself when unknown.
    virtual std::string Text(std::string_view id) const = 0;
    // Rows of the coach's outfit and shoe palettes the season's rewards have opened (2 at a season's start).
    virtual int OutfitsUnlocked() const { return 2; }
    virtual int ShoesUnlocked() const { return 2; }

    // The progress record publishes itself (null clears it); absent until then.
    static void Publish(RunProgressLink* link) { current_ = link; }
    static RunProgressLink* Current() { return current_; }
    // Without a progress record the coach's look keeps to the two starting rows of each palette.
    static int OutfitsUnlockedOrStart() { return Current() ? Current()->OutfitsUnlocked() : 2; }
    static int ShoesUnlockedOrStart() { return Current() ? Current()->ShoesUnlocked() : 2; }

private:
    static inline EngineStatic<RunProgressLink*> current_{nullptr};
};

class GhostLink {
public:
    virtual ~GhostLink() = default;
    // A saved ghost exists to race.
    virtual bool HasGhost() const = 0;
    // The runner chose to see the ghost.
    virtual bool ShowGhost() const = 0;
    virtual bool FromLastMonth() const = 0;
    virtual float SavedTotalKm() const = 0;
    virtual float SavedAvgKmh() const = 0;
    // Recording of a session that starts at km of the run's distance.
    virtual void Begin(float km) = 0;
    virtual void End(bool counted) = 0;
    // 1 ghost beaten, -1 ghost won, 2 neither.
    virtual int SessionResult() const = 0;

    // Deletes every stored ghost; set by the ghost runner's code, null while it is not built in.
    static inline EngineStatic<void (*)()> deleteGhostData{nullptr};
};

} // namespace jv
