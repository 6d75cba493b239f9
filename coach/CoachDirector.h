#pragma once
// The coach's brain, one per scene: every frame it hands the oldest waiting line to the coach's speech
// bubble; every 0.5 s it runs an ordered list of rules over the run (distance, moving time, heart rate,
// calories, hydration, cadence, pace, workout mode) and queues lines from the phrase bank, plays the
// coach's recorded motivation phrases, and keeps the run session: it starts at the first real movement,
// ends with the workout, a long stop, pause or quit, and a session of 300 m or more counts as a run in
// the coach's own statistics. Other parts make the coach speak through SayText.
//
//   if (CoachDirector* d = CoachDirector::Instance()) d->SayText(text, /*important*/ true, /*cheer*/ false);
//
// Added by type name "CoachDirector" (by the workout manager or the coach avatar).
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "coach/ProgressLinks.h"
#include "core/Loc.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Event.h"
#include "platform/scene/Statics.h"
#include "platform/store/Json.h"
#include "platform/text/Culture.h"

namespace jv {

class GaitLocomotion;
class VirtualCoachPacer;
class WatchLink;

// The coach's statistics record; its fields, in this order, are its stored form.
struct CoachProgress {
    int runs = 0;            // counted runs
    float totalKm = 0.0f;    // sum of the counted runs
    float bestKm = 0.0f;     // longest counted run
    float bestAvgKmh = 0.0f; // best average speed of a counted run
    float lastKm = 0.0f;     // last counted run
    int lastDay = 0;         // day number of the last counted run (days since 2000-01-01, local date)
    int streak = 0;          // consecutive days with a counted run, as of lastDay
};
JV_JSON_RECORD(CoachProgress, runs, totalKm, bestKm, bestAvgKmh, lastKm, lastDay, streak)

class CoachDirector final : public Component {
    JV_COMPONENT(CoachDirector)
public:
    using Progress = CoachProgress;

    // The summary of the last ended session, for the end screen.
    struct RunSummary {
        bool valid = false;         // more than 0.01 km
        bool saved = false;         // counted as a run
        bool record = false;        // a new distance record
        bool challengeDone = false; // the daily challenge was done in this run
        float km = 0.0f;
        float avgKmh = 0.0f;        // mean display speed over the moving time
        float minutes = 0.0f;       // session time, standing included, not rounded
        int kcal = 0;               // the watch's calories of this session
        int steps = 0;
        int avgBpm = 0;
        int maxBpm = 0;
        int streak = 0;             // the record's streak after a counted run, else 0
        int medals = 0;             // medals won during the run
        float weekKm = 0.0f;
        float weekGoal = 0.0f;
        int ghost = 0;              // 1 ghost beaten, -1 ghost won, 2 neither, 0 no ghost
        bool operator==(const RunSummary&) const = default;
    };

    struct Line {
        std::string text;         // formatted
        bool cheer = false;       // shown as a cheer
        std::string_view key;     // the phrase key it came from ("" for a ready-made text)
    };

    static constexpr const char* PrefKey = "HLM_COACH_PROGRESS";
    static constexpr const char* kCorruptFile = "coach_progress.corrupt.json";
    static constexpr int kMaxQueue = 6;
    static constexpr int kVoiceTexts = 28;

    // True from the creation of a director until its destruction.
    static inline EngineStatic<bool> Active{false};
    // The most recently created director (null once it is destroyed).
    static CoachDirector* Instance() { return instance_.get().get(); }
    static inline EngineStatic<RunSummary> LastRun{};

    // ---- settings
    float minGap = 22.0f;
    std::pair<float, float> motivationEvery{90.0f, 150.0f};
    float voiceStartDelay = 60.0f;
    std::pair<float, float> voiceInterval{100.0f, 140.0f};
    float voiceWindowSeconds = 270.0f;
    int maxVoicePerWindow = 3;
    float stopEndsRunAfter = 60.0f;
    float minRunMeters = 300.0f;

    // What the rules read of the run: the locomotion (its speed, smoothed cadence and steps) and the display
    // figures. Null reads the scene's locomotion and the running figures; tests script them.
    struct Figures {
        bool locomotion = false;   // the scene has a locomotion component
        float gaitSpeed = 0.0f;    // m/s
        float cadence = 0.0f;      // smoothed, steps per minute
        int totalSteps = 0;
        float speedKmh = 0.0f;     // display speed
        float distanceKm = 0.0f;   // since the app started
    };
    std::function<Figures()> figures;

    // Random draws: a float in [a, b] and an integer in [0, n). Null uses the engine's shared generator;
    // tests script them.
    std::function<float(float, float)> rangeDraw;
    std::function<int(int)> indexDraw;

    // ---- lines
    void SayText(std::string_view text, bool important, bool cheer) { Enqueue(text, important, cheer); }
    void Say(std::string_view key, bool important, bool cheer);
    void Say(std::string_view key, std::string_view a, bool important, bool cheer);
    void Say(std::string_view key, std::string_view a, std::string_view b, bool important, bool cheer);
    // One variant of the key in the current language (English when it has none); empty for an unknown key.
    std::string_view Pick(std::string_view key);
    void Enqueue(std::string_view text, bool important, bool cheer) { Enqueue(text, important, cheer, {}); }
    void FlushQueue();
    std::string Km(float km) const;
    static const jv::Culture& CultureFor(Loc::Lang lang);
    const jv::Culture& Culture() const { return *culture_; }
    static int Today();
    float ComputeGoal() const;
    void QueueOpening();
    void PlayMotivationalVoicePhrase();

    // ---- session
    void StartSession(float dist);
    void EndRun();
    void FinishRun() { EndRun(); }
    void BeginAfterMenu();
    void FillSummary(float km, bool saved, bool record);
    int ProjectedStreak() const;
    static Progress LoadProgress();
    void SaveProgress();
    static void ResetProgress();
    const Progress& Stats() const { return progress_; }

    // ---- read-only state, for the hosts and tests
    int queued() const { return queueCount_; }
    const Line& queuedLine(int i) const { return queue_[static_cast<size_t>((queueHead_ + i) % kMaxQueue)]; }
    float goalKm() const { return goalKm_; }
    float sinceLast() const { return sinceLast_; }
    bool sessionActive() const { return sessionActive_; }
    float sessionKm() const;
    float movingTime() const { return movingTime_; }
    // Lines put into the bubble, their keys in order, voice phrases played, sessions started.
    int linesShown() const { return static_cast<int>(shownKeys_.size()); }
    const std::vector<std::string_view>& shownKeys() const { return shownKeys_; }
    int voicePlayed() const { return voicePlayed_; }
    int sessionsStarted() const { return sessionsStarted_; }
    // Lines handed to the coach, those it turned away (queue full, too soon) included.
    int linesOffered() const { return linesOffered_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    void Enqueue(std::string_view text, bool important, bool cheer, std::string_view key);
    void SayFormatted(std::string_view key, bool important, bool cheer, std::string_view a, std::string_view b,
                      int args);
    void Evaluate(float step);
    float DrawRange(float a, float b);
    int DrawIndex(int n);
    void ClearQueue();
    // The queue rule: whether a line would be queued now.
    bool Accepts(bool important) const;
    void MarkShown(std::string_view key);
    VirtualCoachPacer* Avatar() const;
    WatchLink* Watch() const;
    GhostLink* Ghost() const;
    float WatchKcal() const;
    Figures Read();
    bool MenuShown() const;

    static inline EngineStatic<Ref<CoachDirector>> instance_;

    Progress progress_;
    Ref<VirtualCoachPacer> coach_;
    Ref<GaitLocomotion> gait_;
    Ref<Component> band_;
    Ref<Component> ghost_;
    const jv::Culture* culture_ = nullptr;

    bool sessionActive_ = false, sessionSaved_ = false;
    float sessionStartDist_ = 0.0f, sessionTime_ = 0.0f, movingTime_ = 0.0f;
    float goalKm_ = 0.0f;
    int nextKmTenths_ = 5;
    bool halfwaySaid_ = false, goalSaid_ = false, recordSaid_ = false;
    int nextMinutes_ = 5, nextKcal_ = 100;
    float tick_ = 0.0f;
    float sinceLast_ = 999.0f;
    float motivationTimer_ = 0.0f, voiceMotivationTimer_ = 75.0f;
    std::vector<float> voiceTimestamps_;
    int lastVoiceIndex_ = -1;
    float stoppedFor_ = 0.0f, highHrFor_ = 0.0f, fatBurnFor_ = 0.0f, slowCadenceFor_ = 0.0f;
    bool saidStopped_ = false;
    float paceCheckTimer_ = 90.0f, lastPaceKmh_ = 0.0f;
    float hydrationCooldown_ = 0.0f, hrCooldown_ = 0.0f, fatBurnCooldown_ = 0.0f, cadenceCooldown_ = 0.0f,
          pacerCooldown_ = 0.0f;
    float avgSpeedAccum_ = 0.0f, hiitSec_ = 0.0f, pacerKm_ = 0.0f, cadenceSec_ = 0.0f;
    std::array<Line, kMaxQueue> queue_;
    int queueHead_ = 0, queueCount_ = 0;
    std::vector<std::pair<std::string_view, int>> lastVariant_;
    int stepsAtStart_ = 0;
    float bpmSum_ = 0.0f, bpmTime_ = 0.0f, bpmMax_ = 0.0f;
    float kcalAtStart_ = 0.0f;

    Subscription onWin_, onOver_;
    std::vector<std::string_view> shownKeys_;
    int voicePlayed_ = 0;
    int sessionsStarted_ = 0;
    int linesOffered_ = 0;
    bool warnedNoVoice_ = false;
};

} // namespace jv
