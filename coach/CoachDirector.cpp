/*
 * Decides what the running coach says, turning live speed, distance, heart rate and stored history
 * into short spoken or written lines. Half-second ticks from Update feed Evaluate, which opens a
 * session when the runner starts moving, accumulates its totals and tests each rule against them.
 * Most lines go through Say into a small ring queue that FlushQueue empties one callout at a time;
 * voice phrases go straight to the avatar. EndRun closes the session, updates the stored progress
 * if the run was long enough, and queues the closing lines. Session baselines must be set before
 * differences are taken, and old progress values read before they are overwritten.
 */
#include "coach/CoachDirector.h"

#include <algorithm>
#include <cmath>

#include "coach/CoachPhrases.h"
#include "coach/CoachVoiceFx.h"
#include "coach/VirtualCoachPacer.h"
#include "core/GaitLocomotion.h"
#include "core/QuestGameManager.h"
#include "core/RunEstimator.h"
#include "core/RunLinks.h"
#include "core/UserProfile.h"
#include "menus/MenuFlags.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Random.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/text/Utf8.h"
#include "platform/time/Clock.h"

namespace jv {

JV_REGISTER_COMPONENT(CoachDirector);

namespace {

constexpr float kEvalStep = 0.5f;
constexpr float kMovingSpeed = 0.8f;   // m/s, locomotion
constexpr float kMovingKmh = 2.5f;     // km/h, display speed
// Seconds without movement before a stop counts as one; shorter halts at a crossing produce
// neither a "stopped" nor a "resumed" line.
constexpr float kStoppedAfter = 8.0f;
constexpr int kEnglish = 1;

int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }

} // namespace

// ------------------------------------------------------------------ lifecycle

void CoachDirector::Awake() {
    Active = true;
    instance_ = Ref<CoachDirector>(this);
    progress_ = LoadProgress();
    culture_ = &CultureFor(Loc::Current());
    voiceTimestamps_.reserve(8);
    lastVariant_.reserve(32);
    shownKeys_.reserve(64);
    (void)CoachPhrases::Bank(); // built here, not in the frame of the first line
}

// Links are resolved here rather than in Awake, and each may stay null. The opening is queued
// after the ghost is found and the progress link refreshed, since it reads both.
void CoachDirector::Start() {
    coach_ = gameObject()->GetComponent<VirtualCoachPacer>();
    if (!coach_) coach_ = VirtualCoachPacer::Instance();
    gait_ = FindObjectOfType<GaitLocomotion>();
    band_ = dynamic_cast<Component*>(FindLink<WatchLink>());
    Component* ghost = gameObject()->GetComponent(progress_types::GhostRunner);
    if (!ghost && ComponentRegistry::Has(progress_types::GhostRunner))
        ghost = gameObject()->AddComponent(progress_types::GhostRunner);
    // Only a component that really implements GhostLink is kept, so Ghost() yields null rather
    // than a wrong type.
    if (dynamic_cast<GhostLink*>(ghost)) ghost_ = ghost;
    if (RunProgressLink* p = RunProgressLink::Current()) p->Refresh(progress_);
    onWin_ = QuestGameManager::OnGameWin.Subscribe([this] { EndRun(); });
    onOver_ = QuestGameManager::OnGameOver.Subscribe([this] { EndRun(); });
    // While the run screens are waiting nothing is queued here; BeginAfterMenu then supplies the
    // opening and the goal.
    if (!RunScreensFlags::Waiting) QueueOpening();
    motivationTimer_ = DrawRange(motivationEvery.first, motivationEvery.second);
    voiceMotivationTimer_ = voiceStartDelay;
    voiceTimestamps_.clear();
}

void CoachDirector::OnDisable() {
    // Enabling the director again does not hook the workout's end again.
    onWin_.Reset();
    onOver_.Reset();
}

void CoachDirector::OnDestroy() {
    Active = false;
    // Cleared only if it still points at this object, so destroying an old director does not drop
    // a newer one's registration.
    if (instance_.get().get() == this) instance_ = Ref<CoachDirector>();
}

void CoachDirector::OnApplicationPause(bool paused) {
    // Pausing closes the session for good. Moving again afterwards opens a new one with its own
    // distance, time and baselines.
    if (paused) EndRun();
}

void CoachDirector::OnApplicationQuit() { EndRun(); }

// ------------------------------------------------------------------ helpers

float CoachDirector::DrawRange(float a, float b) { return rangeDraw ? rangeDraw(a, b) : Random::Range(a, b); }

// Returns 0 for an empty range, so callers must check for an empty list before indexing. An
// injected draw is clamped to the list, because its result is used directly as an index.
int CoachDirector::DrawIndex(int n) {
    if (n <= 0) return 0;
    return indexDraw ? std::clamp(indexDraw(n), 0, n - 1) : Random::Range(0, n);
}

VirtualCoachPacer* CoachDirector::Avatar() const { return coach_.get(); }

// The reference is held as a Component and cast on each use. dynamic_cast of null gives null, so
// callers test just one pointer for both "absent" and "gone".
WatchLink* CoachDirector::Watch() const { return dynamic_cast<WatchLink*>(band_.get()); }

GhostLink* CoachDirector::Ghost() const { return dynamic_cast<GhostLink*>(ghost_.get()); }

float CoachDirector::WatchKcal() const {
    const WatchLink* w = Watch();
    return w ? w->TotalCaloriesKcal() : 0.0f;
}

bool CoachDirector::MenuShown() const { return RunScreensFlags::Visible || OnboardingSafetyScreenFlags::IsShowing; }

const Culture& CoachDirector::CultureFor(Loc::Lang lang) {
    // Indexed by the numeric value of Loc::Lang, so this order must follow the enum. A value
    // outside the six entries falls back to en-US.
    static constexpr const char* kNames[] = {"it-IT", "en-US", "es-ES", "fr-FR", "de-DE", "pt-BR"};
    const int i = static_cast<int>(lang);
    return Culture::Get(i >= 0 && i < 6 ? kNames[i] : "en-US");
}

int CoachDirector::Today() { return Clock::Now().DaysSinceEpoch2000(); }

std::string CoachDirector::Km(float km) const {
    // One decimal below 10 km, none from there on: 3.5 keeps its half kilometre, 12.3 becomes 12.
    return Format(*culture_, km < 10.0f ? "{0:0.0}" : "{0:0}", km);
}

// sessionStartDist_ is in metres while the source is in kilometres, hence the conversion both
// ways. With 2.4 km on the counter and a start of 1900 m the session is 0.5 km long.
float CoachDirector::sessionKm() const {
    const float distanceKm = figures ? figures().distanceKm : RunEstimator::DistanceKm();
    return (distanceKm * 1000.0f - sessionStartDist_) / 1000.0f;
}

// An injected figures source replaces every reading, including the locomotion flag. Without it and
// without a GaitLocomotion the flag is not set here, and both Evaluate and EndRun then do nothing.
CoachDirector::Figures CoachDirector::Read() {
    if (figures) return figures();
    Figures f;
    // Looked up again for as long as it is missing, so locomotion that appears after Start is
    // still picked up.
    if (!gait_) gait_ = FindObjectOfType<GaitLocomotion>();
    if (const GaitLocomotion* g = gait_.get()) {
        f.locomotion = true;
        f.gaitSpeed = g->GetSpeed();
        f.cadence = g->GetCadenceSPM();
        f.totalSteps = g->m_totalSteps;
    }
    f.speedKmh = RunEstimator::SpeedKmh();
    f.distanceKm = RunEstimator::DistanceKm();
    return f;
}

// ------------------------------------------------------------------ lines

std::string_view CoachDirector::Pick(std::string_view key) {
    const CoachPhrases::Entry* entry = CoachPhrases::FindEntry(key);
    if (!entry) return {};
    const std::vector<std::string_view>& list = CoachPhrases::For(key, static_cast<int>(Loc::Current()));
    const int n = static_cast<int>(list.size());
    if (n == 0) return {};
    auto it = std::find_if(lastVariant_.begin(), lastVariant_.end(), [&](const auto& e) { return e.first == key; });
    const int last = it == lastVariant_.end() ? -1 : it->second;
    int i = DrawIndex(n);
    // Avoids saying the same variant twice running by stepping to the next: with 3 variants and 2
    // said last, a draw of 2 becomes 0. A single variant has to repeat.
    if (i == last && n >= 2) i = (last + 1) % n;
    // The stored key is the bank entry's own, not the caller's view, whose text need not outlive
    // this call.
    if (it == lastVariant_.end()) lastVariant_.emplace_back(entry->key, i);
    else it->second = i;
    return list[static_cast<size_t>(i)];
}

// The argument count is passed separately because an empty string can be a real argument and so
// cannot mark a missing one. FindEntry at the end cannot be null: Pick returned text, which it
// does only for a known entry.
void CoachDirector::SayFormatted(std::string_view key, bool important, bool cheer, std::string_view a,
                                 std::string_view b, int args) {
    const std::string_view text = Pick(key);
    if (text.empty() || !Accepts(important)) return; // a line the queue would drop is not formatted
    // Arguments are put in as they stand: a name such as "{0}" stays text, never a format.
    const std::string line = args == 0   ? std::string(text)
                             : args == 1 ? Format(*culture_, text, a)
                                         : Format(*culture_, text, a, b);
    Enqueue(line, important, cheer, CoachPhrases::FindEntry(key)->key);
}

void CoachDirector::Say(std::string_view key, bool important, bool cheer) { SayFormatted(key, important, cheer, {}, {}, 0); }

void CoachDirector::Say(std::string_view key, std::string_view a, bool important, bool cheer) {
    SayFormatted(key, important, cheer, a, {}, 1);
}

void CoachDirector::Say(std::string_view key, std::string_view a, std::string_view b, bool important, bool cheer) {
    SayFormatted(key, important, cheer, a, b, 2);
}

// Important lines need just a free slot. Others need minGap seconds since the last shown line and
// an empty queue, so they are dropped rather than delayed while anything is waiting.
bool CoachDirector::Accepts(bool important) const {
    if (important) return queueCount_ < kMaxQueue;
    return sinceLast_ >= minGap && queueCount_ == 0;
}

void CoachDirector::Enqueue(std::string_view text, bool important, bool cheer, std::string_view key) {
    ++linesOffered_;
    if (text.empty() || !Accepts(important)) return;
    // Ring buffer: the write position is head plus count, wrapped. With 4 slots, head 3 and 2
    // waiting, the new line goes to slot 1. Accepts must have confirmed a free slot, or the oldest
    // waiting line would be overwritten.
    Line& slot = queue_[static_cast<size_t>((queueHead_ + queueCount_) % kMaxQueue)];
    slot.text.assign(text);
    slot.cheer = cheer;
    slot.key = key;
    ++queueCount_;
}

void CoachDirector::ClearQueue() {
    queueHead_ = 0;
    queueCount_ = 0;
}

void CoachDirector::MarkShown(std::string_view key) {
    shownKeys_.push_back(key);
    // Restarts the minGap wait from the moment a line is shown, not from when it was queued.
    sinceLast_ = 0.0f;
}

void CoachDirector::FlushQueue() {
    if (queueCount_ == 0) return;
    VirtualCoachPacer* coach = Avatar();
    // The line stays queued until the avatar exists and its current callout is over, so callouts
    // from the queue do not cut each other off.
    if (!coach || coach->IsShowingCallout()) return;
    Line& line = queue_[static_cast<size_t>(queueHead_)];
    // Advancing the head leaves the slot's contents intact, so the reference above stays usable
    // until something is enqueued again.
    queueHead_ = (queueHead_ + 1) % kMaxQueue;
    --queueCount_;
    // Reading time grows with the text, held between 3.5 and 7 seconds: 40 units give 0.055 * 40 +
    // 2.5 = 4.7 s. A cheer is passed one second less, 3.7 s here.
    const float d = std::clamp(0.055f * static_cast<float>(Utf16Length(line.text)) + 2.5f, 3.5f, 7.0f);
    if (line.cheer) coach->TriggerCheer(line.text, d - 1.0f);
    else coach->ShowCoachCallout(line.text, d);
    MarkShown(line.key);
}

// Bypasses the queue and Accepts, so a voice phrase can replace a callout on screen. MarkShown
// still restarts the gap, which holds back the next unimportant line.
void CoachDirector::PlayMotivationalVoicePhrase() {
    VirtualCoachPacer* coach = Avatar();
    if (!coach) coach = VirtualCoachPacer::Instance();
    if (!coach) return;
    const std::vector<std::string_view>& texts = CoachPhrases::For("motivation", static_cast<int>(Loc::Current()));
    if (texts.empty()) return;
    // The same index selects the clip and the written text, so the draw is limited to the first
    // kVoiceTexts phrases and their order must match the clips.
    const int n = std::min(static_cast<int>(texts.size()), kVoiceTexts);
    int i = DrawIndex(n);
    if (n >= 2 && i == lastVoiceIndex_) i = (i + 1) % n;
    lastVoiceIndex_ = i;
    const float length = coach->PlayMotivationalVoice(i);
    ++voicePlayed_;
    const bool female = coach->activeCoach == VirtualCoachPacer::CoachGender::Female_Sara;
    // Logged once per director: without clips the callout still appears, so the missing sound
    // would otherwise be easy to overlook.
    if (!warnedNoVoice_ && (female ? CoachVoiceFx::FemaleVoices() : CoachVoiceFx::MaleVoices()).empty()) {
        warnedNoVoice_ = true;
        Log::Warning("[CoachDirector] Nessuna clip vocale in CoachVoice/" + std::string(Loc::Code()) +
                     ": le frasi motivazionali restano solo scritte");
    }
    coach->ShowCoachCallout(texts[static_cast<size_t>(i)], length + 1.2f);
    MarkShown("motivation");
}

// ------------------------------------------------------------------ goal and opening

float CoachDirector::ComputeGoal() const {
    // A first run, or a last run under 500 m, gets a fixed goal of 1.5 km because there is no
    // useful distance to scale.
    if (progress_.runs <= 0 || progress_.lastKm < 0.5f) return 1.5f;
    const float f = Today() - progress_.lastDay <= 3 ? 1.1f : 0.9f;
    // Doubling, rounding and halving gives steps of 0.5 km. After 3.2 km, a return within three
    // days gives 7.04, so 7, so 3.5 km; a longer break gives 5.76, so 6, so 3 km. The result is at
    // least 1 km.
    return std::max(1.0f, std::nearbyint(progress_.lastKm * f * 2.0f) * 0.5f);
}

// Every line here is important, so they queue up together without waiting for minGap and are shown
// in this order. Those beyond the queue's capacity are dropped.
void CoachDirector::QueueOpening() {
    const std::string& name = UserProfile::Current().runnerName;
    if (!name.empty() && name != "Runner" && name != "Atleta") Say("greet_name", name, true, false);
    const int hour = Clock::Now().hour;
    Say(hour < 12 ? "greet_morning" : hour < 18 ? "greet_afternoon" : "greet_evening", true, false);
    if (progress_.runs == 0) {
        Say("welcome_first", true, false);
    } else {
        const int days = Today() - progress_.lastDay;
        if (days <= 1 && progress_.streak >= 2) {
            // Counts today's run in advance: a streak of 4 that ended yesterday is announced as 5,
            // but if today already has a run it is still 4.
            Say("welcome_streak", std::to_string(days == 1 ? progress_.streak + 1 : progress_.streak), true, false);
        } else if (days <= 3) {
            if (progress_.lastKm > 0.1f) Say("welcome_last", Km(progress_.lastKm), true, false);
        } else {
            Say("welcome_gap", std::to_string(days), true, false);
        }
    }
    // Fixed for the coming run here; Evaluate's halfway and goal lines compare against this stored
    // value rather than recomputing it.
    goalKm_ = ComputeGoal();
    Say("goal", Km(goalKm_), true, false);
    if (const RunProgressLink* p = RunProgressLink::Current();
        p && p->ChallengeDay() == Today() && !p->ChallengeDone())
        SayText(Format(*culture_, p->Text("msg_challenge_today"), p->ChallengeText(*culture_)), true, false);
    if (const GhostLink* g = Ghost(); g && g->HasGhost() && g->ShowGhost()) {
        if (const RunProgressLink* p = RunProgressLink::Current())
            SayText(Format(*culture_, p->Text(g->FromLastMonth() ? "msg_ghost_last_month" : "msg_ghost_start"),
                           Km(g->SavedTotalKm()), Format(*culture_, "{0:0.0}", g->SavedAvgKmh())),
                    true, false);
    }
}

// ------------------------------------------------------------------ frame step and rules

void CoachDirector::Update() {
    const float dt = Time::deltaTime();
    sinceLast_ += dt;
    // Runs each frame, outside the half-second tick, so the next line appears as soon as the
    // avatar is free.
    FlushQueue();
    tick_ -= dt;
    if (tick_ > 0.0f) return;
    // tick_ is zero or negative here, so the step includes the overshoot: at -0.02 the rules
    // receive 0.52 s and the accumulated times do not drift behind the clock.
    const float step = kEvalStep - tick_;
    tick_ = kEvalStep;
    Evaluate(step);
}

// Standing runners go through the first part only; everything after the second "moving" test is
// frozen while they stand. Most rules set their flag or cooldown even when Say drops the line, so
// a refused line is skipped, not retried on the next tick.
void CoachDirector::Evaluate(float step) {
    const Figures fig = Read();
    if (!fig.locomotion) return;

    const float speed = fig.speedKmh;
    const float distance = fig.distanceKm * 1000.0f;
    // Both sources must agree: gait speed is in m/s and the displayed speed in km/h, so the two
    // limits are not comparable numbers.
    const bool moving = fig.gaitSpeed > kMovingSpeed && speed > kMovingKmh;
    const bool menu = MenuShown();

    // The session gate. The session distance is taken after it, so a session opened now starts at zero.
    if (!sessionActive_) {
        // Behind a menu (the end screen over a run that stopped mid-stride) no session starts.
        if (!moving || menu) return;
        StartSession(distance);
    }
    const float km = (distance - sessionStartDist_) / 1000.0f;
    // Counts stops too, whereas movingTime_ does not; the summary takes its minutes from the first
    // and its average speed from the second.
    sessionTime_ += step;
    if (moving) {
        movingTime_ += step;
        // Speed weighted by time, divided by movingTime_ later: 60 s at 6 km/h and 60 s at 9 km/h
        // give 900 / 120 = 7.5 km/h.
        avgSpeedAccum_ += step * speed;
        // Must come before the two resets below, since it needs the length of the stop that has
        // just ended.
        if (saidStopped_ && stoppedFor_ > kStoppedAfter) Say("resumed", false, false);
        saidStopped_ = false;
        stoppedFor_ = 0.0f;
    } else {
        stoppedFor_ += step;
        if (!saidStopped_ && stoppedFor_ > kStoppedAfter && km > 0.1f) {
            Say("stopped", false, false);
            saidStopped_ = true;
        }
        // A long stop ends the session only if it reached the counting distance. A shorter one
        // stays open and continues when the runner moves again.
        if (stoppedFor_ > stopEndsRunAfter && km * 1000.0f >= minRunMeters) {
            EndRun();
            // The session is closed and the closing lines are queued, so none of the later rules
            // may run on its totals.
            return;
        }
    }

    // Compared in whole tenths, announcing 0.5, 1.0, 1.5 and so on. At most one milestone is
    // passed per tick, so a jump from 0.4 to 1.1 km gives two lines on successive ticks.
    if (static_cast<int>(std::floor(km * 10.0f)) >= nextKmTenths_) {
        Say("milestone_km", Km(static_cast<float>(nextKmTenths_) / 10.0f), true, true);
        nextKmTenths_ += 5;
    }
    if (!halfwaySaid_ && goalKm_ >= 1.0f && km >= goalKm_ * 0.5f) {
        halfwaySaid_ = true;
        Say("halfway", true, true);
    }
    // Before any opening the goal is 0: no goal line for it.
    if (!goalSaid_ && goalKm_ >= 1.0f && km >= goalKm_) {
        goalSaid_ = true;
        Say("goal_reached", Km(goalKm_), true, true);
    }
    // progress_ is not changed until EndRun, so the comparison is with the best of earlier runs.
    // Bests up to 500 m are not worth a record line.
    if (!recordSaid_ && progress_.bestKm > 0.5f && km > progress_.bestKm) {
        recordSaid_ = true;
        Say("record_distance", true, true);
    }
    if (movingTime_ / 60.0f >= static_cast<float>(nextMinutes_)) {
        Say("time_minutes", std::to_string(nextMinutes_), false, false);
        nextMinutes_ += 5;
    }

    if (const WatchLink* watch = Watch()) {
        const float hr = watch->CurrentHeartRate();
        if (moving) {
            // Sums beats weighted by time, and only while moving, so resting pulse does not lower
            // the average in the summary.
            bpmSum_ += step * hr;
            bpmTime_ += step;
            bpmMax_ = std::max(bpmMax_, hr);
        }
        // Both counters measure an unbroken stretch: one reading outside the range sets them back
        // to 0. A pulse of 150 after 40 s at 165 therefore starts the 45 s wait afresh.
        highHrFor_ = hr >= 160.0f ? highHrFor_ + step : 0.0f;
        fatBurnFor_ = hr >= 115.0f && hr < 140.0f ? fatBurnFor_ + step : 0.0f;
        hrCooldown_ -= step;
        fatBurnCooldown_ -= step;
        if (hrCooldown_ <= 0.0f && highHrFor_ > 45.0f) {
            Say("hr_high", false, false);
            hrCooldown_ = 180.0f;
        }
        if (fatBurnFor_ > 120.0f && fatBurnCooldown_ <= 0.0f) {
            Say("hr_fatburn", false, false);
            fatBurnCooldown_ = 600.0f;
        }
        const int kcal = RoundToInt(watch->TotalCaloriesKcal());
        if (kcal >= nextKcal_) {
            Say("calories", std::to_string(nextKcal_), false, false);
            nextKcal_ += 100;
        }
    }

    hydrationCooldown_ -= step;
    if (const QuestGameManager* gm = QuestGameManager::Instance();
        gm && gm->CurrentHydration() < 30.0f && hydrationCooldown_ <= 0.0f) {
        Say("hydration_low", true, false);
        hydrationCooldown_ = 90.0f;
    }

    const VirtualCoachPacer* coach = Avatar();
    const auto mode = coach ? coach->currentWorkoutMode : VirtualCoachPacer::WorkoutMode::FreeRun;
    if (moving) {
        // km/h times seconds over 3600 gives kilometres: 0.5 s at 10.8 km/h adds 0.0015 km.
        if (mode == VirtualCoachPacer::WorkoutMode::Pacer_600) pacerKm_ += step * speed / 3600.0f;
        if (mode == VirtualCoachPacer::WorkoutMode::HIIT_Intervals) hiitSec_ += step;
        if (fig.cadence >= 160.0f) cadenceSec_ += step;
    }

    if (RunProgressLink* p = RunProgressLink::Current(); p && !menu) {
        // Until the run reaches minRunMeters the projections equal the stored values; from then on
        // they show what saving now would give.
        const bool counts = km * 1000.0f >= minRunMeters;
        RunProgressLive live;
        live.km = km;
        live.movingMin = movingTime_ / 60.0f;
        live.avgKmh = movingTime_ > 1.0f ? avgSpeedAccum_ / movingTime_ : 0.0f;
        live.hiitMin = hiitSec_ / 60.0f;
        live.pacerKm = pacerKm_;
        live.cadenceMin = cadenceSec_ / 60.0f;
        live.projRuns = counts ? progress_.runs + 1 : progress_.runs;
        live.projStreak = counts ? ProjectedStreak() : progress_.streak;
        live.projTotalKm = progress_.totalKm + km;
        p->Tick(live, *this, *culture_);
    }

    // Cadence, pace, voice and motivation timers below advance only while the runner moves.
    if (!moving) return;

    cadenceCooldown_ -= step;
    const float cadence = fig.cadence;
    slowCadenceFor_ = cadence > 100.0f && cadence < 145.0f ? slowCadenceFor_ + step : 0.0f;
    if (cadenceCooldown_ <= 0.0f && slowCadenceFor_ > 30.0f) {
        Say("cadence_low", false, false);
        cadenceCooldown_ = 300.0f;
    }

    pacerCooldown_ -= step;
    if (coach && mode == VirtualCoachPacer::WorkoutMode::Pacer_600) {
        if (pacerCooldown_ <= 0.0f) {
            // From 9 to 11.2 km/h inclusive counts as on pace.
            Say(speed < 9.0f ? "pacer_slow" : speed > 11.2f ? "pacer_fast" : "pacer_ok", false, false);
            pacerCooldown_ = 60.0f;
        }
    } else {
        paceCheckTimer_ -= step;
        if (paceCheckTimer_ <= 0.0f) {
            paceCheckTimer_ = DrawRange(80.0f, 130.0f);
            // A stored speed of 0 means there is nothing to compare yet, so the check only records
            // the current one. With 8 km/h stored, more than 8.96 is "up" and less than 6.8 is
            // "down".
            if (lastPaceKmh_ > 0.0f) {
                if (speed > lastPaceKmh_ * 1.12f) Say("pace_up", false, false);
                else if (speed < lastPaceKmh_ * 0.85f) Say("pace_down", false, false);
            }
            lastPaceKmh_ = speed;
        }
    }

    if (sessionActive_) {
        voiceMotivationTimer_ -= step;
        if (voiceMotivationTimer_ <= 0.0f) {
            // The window is measured in moving time, like the timestamps, so standing still does
            // not make room for more phrases.
            const float oldest = movingTime_ - voiceWindowSeconds;
            // Runs backwards because erasing shifts later elements down; going forwards would skip
            // one after each removal.
            for (size_t i = voiceTimestamps_.size(); i-- > 0;)
                if (voiceTimestamps_[i] < oldest) voiceTimestamps_.erase(voiceTimestamps_.begin() + static_cast<long>(i));
            if (static_cast<int>(voiceTimestamps_.size()) < maxVoicePerWindow) {
                PlayMotivationalVoicePhrase();
                voiceTimestamps_.push_back(movingTime_);
                voiceMotivationTimer_ = DrawRange(voiceInterval.first, voiceInterval.second);
            } else {
                // The window is full: look again in 20 s of movement instead of drawing a whole
                // new interval.
                voiceMotivationTimer_ = 20.0f;
            }
        }
    }

    motivationTimer_ -= step;
    if (motivationTimer_ <= 0.0f) {
        // Redrawn before the checks, so a turn blocked by a recent line or a visible callout is
        // skipped until the next interval.
        motivationTimer_ = DrawRange(motivationEvery.first, motivationEvery.second);
        if (sinceLast_ > minGap && !(coach && coach->IsShowingCallout())) {
            const float r = DrawRange(0.0f, 1.0f);
            const std::string& name = UserProfile::Current().runnerName;
            // Failed conditions fall through. With a usable name and over 15 minutes of movement,
            // even draws give 30% name, 5% late, 15% tip and 50% city; without a name the late
            // share grows to 35%. Before 15 minutes the late share goes to tips.
            if (r < 0.3f && !name.empty() && !UserProfile::IsDefaultName(name)) Say("cheer_name", name, false, false);
            else if (r < 0.35f && movingTime_ > 900.0f) Say("late", false, false);
            else if (r < 0.5f) Say("tip", false, false);
            else Say("city", false, false);
        }
    }
}

// ------------------------------------------------------------------ session

void CoachDirector::StartSession(float dist) {
    // Everything measured per session is a difference from a baseline taken here: distance, steps
    // and calories.
    sessionStartDist_ = dist;
    avgSpeedAccum_ = sessionTime_ = movingTime_ = 0.0f;
    recordSaid_ = halfwaySaid_ = goalSaid_ = false;
    sessionActive_ = true;
    sessionSaved_ = false;
    nextKmTenths_ = 5;
    nextMinutes_ = 5;
    const WatchLink* watch = Watch();
    kcalAtStart_ = watch ? watch->TotalCaloriesKcal() : 0.0f;
    // The next multiple of 100 above the watch's running total: 230 gives 300 and exactly 300
    // gives 400, so hundreds passed before the session are not announced.
    nextKcal_ = watch ? static_cast<int>(std::floor(kcalAtStart_ / 100.0f)) * 100 + 100 : 100;
    stoppedFor_ = 0.0f;
    saidStopped_ = false;
    voiceMotivationTimer_ = voiceStartDelay;
    voiceTimestamps_.clear();
    Log::Info(Format("[CoachDirector] Sessione iniziata: prima frase motivazionale tra {0:0}s", voiceStartDelay));
    cadenceSec_ = hiitSec_ = pacerKm_ = 0.0f;
    stepsAtStart_ = Read().totalSteps;
    bpmTime_ = bpmMax_ = bpmSum_ = 0.0f;
    if (RunProgressLink* p = RunProgressLink::Current()) {
        p->Refresh(progress_);
        p->BeginSession();
    }
    if (GhostLink* g = Ghost()) g->Begin(dist / 1000.0f);
    ++sessionsStarted_;
}

void CoachDirector::BeginAfterMenu() {
    LastRun = RunSummary{};
    // Emptied first, or lines left from the last run would be shown before the greeting and take
    // its slots.
    ClearQueue();
    // A large elapsed time, so the minGap wait left from the previous run does not block
    // unimportant lines.
    sinceLast_ = 999.0f;
    QueueOpening();
    motivationTimer_ = DrawRange(motivationEvery.first, motivationEvery.second);
    voiceMotivationTimer_ = voiceStartDelay;
    voiceTimestamps_.clear();
}

// Must follow the same rule as the streak update in EndRun, or the live figure would differ from
// the saved one. With a streak of 4, a last run yesterday gives 5, today 4, any other day 1.
int CoachDirector::ProjectedStreak() const {
    const int today = Today();
    if (progress_.runs <= 0) return 1;
    if (today == progress_.lastDay) return std::max(1, progress_.streak);
    if (today - progress_.lastDay == 1) return progress_.streak + 1;
    return 1;
}

// Reads the session totals and the current progress_, so its result depends on when it is called;
// EndRun calls it again after saving to pick up the new streak, medals and week figures.
void CoachDirector::FillSummary(float km, bool saved, bool record) {
    RunSummary s;
    s.valid = km > 0.01f;
    s.saved = saved;
    s.record = record;
    const RunProgressLink* p = RunProgressLink::Current();
    s.challengeDone = p && p->ChallengeDoneThisRun();
    s.km = km;
    // Under a second or so of movement the quotient would be meaningless, or a division by zero,
    // so the average is 0.
    s.avgKmh = movingTime_ > 1.0f ? avgSpeedAccum_ / movingTime_ : 0.0f;
    s.minutes = sessionTime_ / 60.0f;
    s.kcal = Watch() ? std::max(0, RoundToInt(WatchKcal() - kcalAtStart_)) : 0;
    const Figures fig = Read();
    // Clamped because a step counter that restarted during the session would give a negative
    // difference.
    s.steps = fig.locomotion ? std::max(0, fig.totalSteps - stepsAtStart_) : 0;
    s.avgBpm = bpmTime_ > 1.0f ? RoundToInt(bpmSum_ / bpmTime_) : 0;
    s.maxBpm = RoundToInt(bpmMax_);
    s.streak = saved ? progress_.streak : 0;
    s.medals = p ? p->SessionMedalCount() : 0;
    s.weekKm = p ? p->WeekKm() : 0.0f;
    s.weekGoal = p ? p->WeekGoal() : 0.0f;
    const GhostLink* g = Ghost();
    s.ghost = g && g->HasGhost() ? g->SessionResult() : 0;
    LastRun = s;
}

void CoachDirector::EndRun() {
    // Several events can end the same run, such as a win followed by a pause; the first closes the
    // session and later calls return here, so it is counted once.
    if (!sessionActive_ || sessionSaved_ || !Read().locomotion) return;
    const float km = sessionKm();
    sessionActive_ = false;
    // Written before the length check, so a run too short to be saved still leaves a summary for
    // the end screen.
    FillSummary(km, false, false);
    const bool counted = km * 1000.0f >= minRunMeters;
    if (GhostLink* g = Ghost()) g->End(counted);
    if (!counted) return;

    sessionSaved_ = true;
    RunProgressLink* p = RunProgressLink::Current();
    if (p) p->OnRunEnd(km);
    const int minutes = std::max(1, RoundToInt(sessionTime_ / 60.0f));
    const float avg = movingTime_ > 1.0f ? avgSpeedAccum_ / movingTime_ : 0.0f;
    // This session's calories: the watch counts from its own creation, menu time included.
    const int kcal = Watch() ? std::max(0, RoundToInt(WatchKcal() - kcalAtStart_)) : 0;
    // The old values are copied before the update below, because the record and comparison lines
    // speak about the previous history.
    const int prevRuns = progress_.runs;
    const float prevLastKm = progress_.lastKm;
    // Needs more than 50 m over the old best: after 5.00 km, 5.04 is no record and 5.06 is.
    const bool record = prevRuns > 0 && km > progress_.bestKm + 0.05f;

    const int today = Today();
    if (progress_.runs <= 0) progress_.streak = 1;
    else if (today == progress_.lastDay) progress_.streak = std::max(1, progress_.streak);
    else if (today - progress_.lastDay == 1) progress_.streak += 1;
    else progress_.streak = 1;
    progress_.lastDay = today;
    progress_.runs += 1;
    progress_.totalKm += km;
    progress_.bestKm = std::max(progress_.bestKm, km);
    progress_.bestAvgKmh = std::max(progress_.bestAvgKmh, avg);
    progress_.lastKm = km;
    SaveProgress();

    // Drops lines about the finished run that are still waiting, leaving all slots to the closing
    // lines.
    ClearQueue();
    Say("end_summary", Km(km), std::to_string(minutes), true, false);
    Say("end_avg", Format(*culture_, "{0:0.0}", avg), std::to_string(kcal), true, false);
    if (record) {
        Say("end_record", true, false);
    } else if (prevRuns > 0) {
        // Differences within 100 m get no line: after 3.0 km, 3.4 is praised as 0.4 better and
        // 3.05 passes without comment.
        if (km > prevLastKm + 0.1f) Say("end_better", Km(km - prevLastKm), true, false);
        else if (km < prevLastKm - 0.1f) Say("end_less", true, false);
    }
    FillSummary(km, true, record);
    if (progress_.streak >= 2) Say("end_streak", std::to_string(progress_.streak), true, false);
    if (progress_.runs > 2) Say("end_total", Km(progress_.totalKm), true, false);
    if (p)
        SayText(Format(*culture_, p->Text("msg_week_status"), Km(p->WeekKm()), Format(*culture_, "{0:0}", p->WeekGoal())),
                true, false);
    // Uses the same rounding and 1 km minimum as ComputeGoal with its factor 1.1, so the distance
    // suggested now matches the goal set if the runner returns within three days.
    Say("end_next", Km(std::max(1.0f, std::nearbyint(km * 1.1f * 2.0f) * 0.5f)), true, false);
}

// ------------------------------------------------------------------ stored statistics

CoachDirector::Progress CoachDirector::LoadProgress() {
    Progress p;
    const std::string text = Prefs::GetString(PrefKey);
    if (text.empty()) return p;
    if (!FromJson(text, p)) {
        // Kept aside before anything can overwrite it, so one damaged value never loses the history unseen.
        const auto path = Paths::PersistentDataPath() / kCorruptFile;
        std::string error;
        WriteFileAtomic(path, text, &error);
        Log::Warning("[Coach] Statistiche del coach illeggibili: riparto da zero; copia in " + path.string() +
                     (error.empty() ? std::string() : " (" + error + ")"));
        // A fresh record instead of p, so nothing FromJson may have filled in before failing is
        // kept.
        return Progress{};
    }
    return p;
}

void CoachDirector::SaveProgress() {
    Prefs::SetRecord(PrefKey, progress_);
    Prefs::SaveSoon();
}

void CoachDirector::ResetProgress() {
    Prefs::DeleteKey(PrefKey);
    // A living director holds its own copy; left alone, it would write the old statistics back at
    // the next SaveProgress.
    if (CoachDirector* d = FindObjectOfType<CoachDirector>()) d->progress_ = Progress{};
    // The hook is optional: ghost data is deleted only if some code has registered a function for
    // it.
    if (void (*deleteGhost)() = GhostLink::deleteGhostData.get()) deleteGhost();
    Log::Info("[Coach] Progressi azzerati: la prossima corsa sara' la 'prima corsa insieme'.");
}

} // namespace jv
