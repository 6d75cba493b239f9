/*
 * Keeps the runner's saved progress: month and week goals, the daily challenge, programme stages,
 * rewards with seasons, and medals. All of it sits in one record that D() loads on first use and
 * Save() writes back. Refresh rolls the week and the challenge over, BeginSession clears the
 * once-per-run flags, Tick checks the live figures and grants what was reached, and OnRunEnd adds
 * the distance to the totals. The coach reaches these calls through a link published at startup.
 * Medal lookups use a set built from the record's list, so the two must change together.
 */
#include "progress/RunProgress.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/math/Mathf.h"
#include "platform/scene/Engine.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/time/Clock.h"
#include "progress/GhostRunner.h"
#include "progress/ProgressTexts.h"

namespace jv {
namespace {

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
float R(float v) { return std::nearbyint(v); }

// "0" for a whole number, else "0.0".
std::string Num(float v, const Culture& c) { return ToString(v, v == std::trunc(v) ? "0" : "0.0", c); }

// A text of the current language with numbers already formatted in the caller's culture.
template <class... A>
std::string LocalText(std::string_view key, const Culture& c, const A&... args) {
    return Format(c, ProgressTexts::T(key), args...);
}

// A non-finite total would stay in the sums after every later addition, so the whole record is
// refused.
bool AllFinite(const RunProgress::Data& d) {
    for (float v : {d.monthKm, d.monthGoal, d.weekKm, d.weekGoal, d.chA, d.chB})
        if (!std::isfinite(v)) return false;
    return true;
}

// Keeps an unreadable stored value aside before the next save overwrites it.
void KeepCorrupt(std::string_view text, std::string_view why) {
    // There is one such file, so a later unreadable value replaces an earlier copy. A failed write
    // is reported in the warning and does not stop the load.
    const std::filesystem::path path = Paths::PersistentDataPath() / RunProgress::kCorruptFile;
    std::string error;
    WriteFileAtomic(path, text, &error);
    Log::Warning("[RunProgress] Progressi salvati illeggibili (" + std::string(why) + "): riparto da zero; copia in " +
                 path.string() + (error.empty() ? std::string() : " (" + error + ")"));
}

class DirectorVoice final : public RunProgress::Voice {
public:
    explicit DirectorVoice(CoachDirector& d) : d_(d) {}
    void SayText(std::string_view text, bool important, bool cheer) override { d_.SayText(text, important, cheer); }

private:
    CoachDirector& d_;
};

// The coach director's view of the service.
class ProgressLink final : public RunProgressLink {
public:
    void Refresh(const CoachProgress& stats) override { RunProgress::Refresh(&stats); }
    void BeginSession() override { RunProgress::BeginSession(RunProgress::ActiveSessionDurationMinutes()); }
    void Tick(const RunProgressLive& live, CoachDirector& director, const Culture& culture) override {
        RunProgress::Tick(live, director, culture);
    }
    void OnRunEnd(float km) override { RunProgress::OnRunEnd(km); }
    int ChallengeDay() const override { return RunProgress::D().chDay; }
    bool ChallengeDone() const override { return RunProgress::D().chDone; }
    bool ChallengeDoneThisRun() const override { return RunProgress::ChallengeDoneThisRun(); }
    std::string ChallengeText(const Culture& culture) const override { return RunProgress::ChallengeText(culture); }
    int OutfitsUnlocked() const override { return RunProgress::OutfitsUnlocked(); }
    int ShoesUnlocked() const override { return RunProgress::ShoesUnlocked(); }
    int SessionMedalCount() const override { return static_cast<int>(RunProgress::SessionMedals->size()); }
    float WeekKm() const override { return RunProgress::D().weekKm; }
    float WeekGoal() const override { return RunProgress::D().weekGoal; }
    std::string Text(std::string_view id) const override { return ProgressTexts::T(id); }
};

ProgressLink g_link;

JV_STARTUP_HOOK(PublishRunProgress, StartupPhase::BeforeSceneLoad, -100) { RunProgressLink::Publish(&g_link); }

struct StageKind {
    const char* title;
    VirtualCoachPacer::WorkoutMode mode;
    float untimedBase;  // km or minutes at tier 0
    float untimedStep;  // per tier
    float speed;        // free run: km/h at tier 0; HIIT: share of the run's minutes; pacer: unused
    float minimum;      // timed floor (km or minutes)
    float maximum;      // timed HIIT ceiling
};

using WM = VirtualCoachPacer::WorkoutMode;
// Ten stages that repeat in this order; the position in the table is the stage number minus one,
// modulo ten.
constexpr StageKind kKinds[10] = {
    {"Avvio & Fondo", WM::FreeRun, 1.0f, 0.5f, 8.0f, 0.8f, 0.0f},
    {"Intervalli HIIT", WM::HIIT_Intervals, 8.0f, 2.0f, 0.65f, 4.0f, 40.0f},
    {"Ritmo Pacer", WM::Pacer_600, 1.5f, 0.5f, 0.0f, 1.0f, 0.0f},
    {"Resistenza Urbana", WM::FreeRun, 2.0f, 0.5f, 8.5f, 1.2f, 0.0f},
    {"Super HIIT Brucia-Grassi", WM::HIIT_Intervals, 10.0f, 2.0f, 0.7f, 5.0f, 42.0f},
    {"Sfida Pacer", WM::Pacer_600, 2.0f, 0.5f, 0.0f, 1.5f, 0.0f},
    {"Fondo Medio", WM::FreeRun, 2.5f, 0.5f, 9.0f, 1.8f, 0.0f},
    {"HIIT Sprint Max", WM::HIIT_Intervals, 12.0f, 2.0f, 0.75f, 6.0f, 45.0f},
    {"Pacer Endurance", WM::Pacer_600, 2.5f, 0.5f, 0.0f, 2.0f, 0.0f},
    {"Traguardo Campione", WM::FreeRun, 3.0f, 0.5f, 9.5f, 2.2f, 0.0f},
};

// Stages 1 and 11 both give row 0, stage 10 gives row 9, and zero or below counts as stage 1.
const StageKind& KindOf(int stage) { return kKinds[(std::max(stage, 1) - 1) % 10]; }

// The stage's target in km, or in minutes for the intervals, for a run of durationMinutes (0: untimed).
float StageTarget(int stage, int durationMinutes) {
    const int s = std::max(stage, 1);
    const StageKind& kind = KindOf(s);
    const float t = static_cast<float>((s - 1) / 10);
    const float m = static_cast<float>(durationMinutes);
    const float h = m / 60.0f;
    // Stage 14 is row 3 in tier 1, so 2.0 + 0.5 gives 2.5 km.
    if (durationMinutes < 1) return kind.untimedBase + kind.untimedStep * t;
    // A 20 minute run at stage 2 asks 13 minutes; 90 minutes would ask more than the ceiling and
    // gets 40.
    if (kind.mode == WM::HIIT_Intervals) return Mathf::Clamp(R(m * kind.speed), kind.minimum, kind.maximum);
    // The tier has no part here: 85% of the distance at 10 km/h, to a tenth, so 60 minutes ask 8.5
    // km.
    if (kind.mode == WM::Pacer_600) return std::max(kind.minimum, R(h * 10.0f * 0.85f * 10.0f) / 10.0f);
    // Each tier adds 0.4 km/h. Stage 11 over 60 minutes gives 8.4 x 0.85 = 7.14, rounded to 7.1
    // km.
    const float speed = kind.speed + 0.4f * t;
    return std::max(kind.minimum, R(h * speed * 0.85f * 10.0f) / 10.0f);
}

} // namespace

// ------------------------------------------------------------------ record

RunProgress::Data& RunProgress::D() {
    // Loads on first use and again after a reset, so callers need no set-up call.
    if (!s_->loaded) Load();
    return s_->data;
}

void RunProgress::Load() {
    Data d;
    if (Prefs::HasKey(PrefKey)) {
        // A value of another type reads as the default; the marker tells it from a stored text.
        static constexpr std::string_view kNotText = "\x01";
        const std::string text = Prefs::GetString(PrefKey, kNotText);
        if (text == kNotText) {
            KeepCorrupt(ToString(Prefs::GetFloat(PrefKey), {}, Culture::Invariant()), "non è un testo");
        } else if (!text.empty()) {
            if (!FromJson(text, d)) {
                KeepCorrupt(text, "JSON non valido");
                d = Data{};
            } else if (!AllFinite(d)) {
                KeepCorrupt(text, "numero non finito");
                d = Data{};
            }
        }
    }
    Repair(d);
    // The record must be in place before the set is built, since BuildMedalSet reads it directly
    // and not through D().
    s_->data = std::move(d);
    s_->loaded = true;
    BuildMedalSet();
}

// Stages and seasons count from 1; a zero stored season would otherwise show up in a medal id such
// as m_season_0.
void RunProgress::Repair(Data& d) {
    if (d.coachStage <= 0) d.coachStage = 1;
    if (d.season <= 0) d.season = 1;
}

void RunProgress::BuildMedalSet() {
    // The list keeps the order of earning, which DeckText needs; the set answers lookups. Code
    // that adds to one has to add to the other.
    s_->medalSet.clear();
    s_->medalSet.insert(s_->data.medals.begin(), s_->data.medals.end());
}

void RunProgress::Save() {
    // Going through D() means a save before the first load reads the stored record first and does
    // not overwrite it with defaults.
    Prefs::SetRecord(PrefKey, D());
    Prefs::SaveSoon();
}

int RunProgress::Today() { return Clock::Now().DaysSinceEpoch2000(); }

void RunProgress::CheckMonthRollover() {
    Data& d = D();
    const int m = MonthIdOf(Clock::Now());
    if (d.monthId == m) return;
    float g = 20.0f;
    // After a month with more than 3 km the goal is that distance plus 10%, held to 15 to 60: 30
    // km gives 33, 10 km gives 15. A skipped or nearly idle month starts again at 20.
    if (d.monthId == m - 1 && d.monthKm > 3.0f) g = Mathf::Clamp(R(d.monthKm * 1.1f), 15.0f, 60.0f);
    d.monthGoal = g;
    d.monthId = m;
    d.monthKm = 0.0f;
    d.monthGoalDone = false;
    Save();
}

void RunProgress::Refresh(const CoachProgress* coach) {
    CheckMonthRollover();
    Data& d = D();
    const int day = Today();
    const int w = WeekOf(day);
    if (d.weekId != w) {
        // Three cases: last week's distance plus 10% when it was above 1 km (10 km gives 11), 10
        // km when no week was stored yet, otherwise four fifths of the old goal but at least 5 (10
        // becomes 8).
        float g;
        if (d.weekId == w - 1 && d.weekKm > 1.0f) g = Mathf::Clamp(R(d.weekKm * 1.1f), 5.0f, 60.0f);
        else if (d.weekId < 0) g = 10.0f;
        else g = std::max(d.weekGoal * 0.8f, 5.0f);
        d.weekGoal = R(g);
        d.weekId = w;
        d.weekKm = 0.0f;
        d.weekGoalDone = false;
    }
    if (d.chDay != day) NewChallenge(day, coach);
    Save();
}

void RunProgress::OnRunEnd(float km) {
    CheckMonthRollover();
    Data& d = D();
    // Not finite counts as nothing too: it would stay in the sums for good.
    const float k = std::isfinite(km) && km > 0.0f ? km : 0.0f;
    d.weekKm += k;
    d.monthKm += k;
    // The flag makes a month count once, however many runs follow. The weekly goal is not credited
    // here but in Tick.
    if (d.monthKm >= d.monthGoal && !d.monthGoalDone) {
        d.monthGoalDone = true;
        d.monthsGoalReached += 1;
    }
    Save();
}

std::string RunProgress::GetMonthProgressBarText(const Culture& c) {
    CheckMonthRollover();
    const Data& d = D();
    const float goal = std::max(d.monthGoal, 1.0f);
    // Capped at 1 for the bar and percentage, while the km are shown in full. 15 of 40 km is 37.5,
    // shown as 38%, with 3 of 8 cells filled.
    const float f = Mathf::Clamp01(d.monthKm / goal);
    const int percent = static_cast<int>(std::nearbyint(static_cast<double>(f * 100.0f)));
    const int cells = Mathf::Clamp(static_cast<int>(std::nearbyint(static_cast<double>(f * 8.0f))), 0, 8);
    std::string bar;
    for (int i = 0; i < 8; ++i) bar += i < cells ? "\u2588" : "\u2591";
    return Format(c, "[{0}] {1}% ({2} / {3} km)", bar, percent, ToString(d.monthKm, "0.0", c),
                  ToString(goal, "0", c));
}

void RunProgress::ResetOnlyProgressData() {
    Prefs::DeleteKey(PrefKey);
    // The next D() finds no stored key and starts from defaults.
    s_->loaded = false;
    s_->data = Data{};
    s_->medalSet.clear();
}

// ------------------------------------------------------------------ stages

RunProgress::StageInfo RunProgress::GetStageInfo(int stage, int durationMinutes, const Culture* culture) {
    const Culture& c = culture ? *culture : Culture::Current();
    const int s = std::max(stage, 1);
    const StageKind& kind = KindOf(s);
    const bool timed = durationMinutes >= 1;
    const float target = StageTarget(s, durationMinutes);

    StageInfo info;
    info.stage = s;
    info.title = kind.title;
    info.mode = kind.mode;
    if (kind.mode == WM::HIIT_Intervals) {
        info.targetDistanceKm = 0.0f;
        info.targetMinutes = target;
        info.isDistanceTarget = false;
        info.description = LocalText("st_stage_desc_hiit", c, ToString(target, "0", c));
    } else {
        info.targetDistanceKm = target;
        info.targetMinutes = 0.0f;
        info.isDistanceTarget = true;
        const std::string km = ToString(target, "0.0", c);
        if (kind.mode == WM::Pacer_600) info.description = LocalText("st_stage_desc_pacer", c, km);
        else if (timed) info.description = LocalText("st_stage_desc_dist", c, km, ToString(durationMinutes, "0", c));
        else info.description = LocalText("st_stage_desc_dist_free", c, km);
    }
    return info;
}

RunProgress::StageInfo RunProgress::GetCurrentStage(int durationMinutes, const Culture* c) {
    return GetStageInfo(D().coachStage, durationMinutes, c);
}

void RunProgress::BeginSession(int durationMinutes) {
    // Tick derives the stage target from this, so it has to be set before the first check of a
    // run.
    activeSessionDurationMinutes_ = durationMinutes;
    s_halfSaid = false;
    s_stageHalfSaid = false;
    SessionMedals->clear();
    challengeDoneThisRun_ = false;
    stageDoneThisRun_ = false;
    CheckMonthRollover();
}

// ------------------------------------------------------------------ daily challenge

void RunProgress::NewChallenge(int today, const CoachProgress* coach) {
    Data& d = D();
    const float a = coach ? Mathf::Clamp(coach->bestKm, 1.0f, 12.0f) : 1.0f;
    // Doubled so that rounding and halving it later gives steps of half a km/h: a best average of
    // 10 gives 19, then 9.5. The fallback 15.2 ends as 7.5.
    const float b = coach && coach->bestAvgKmh > 4.0f ? coach->bestAvgKmh * 0.95f * 2.0f : 15.2f;

    // The starting type depends on the day alone. Unsigned arithmetic lets the product wrap in a
    // defined way and keeps the remainder between 0 and 5.
    int type = static_cast<int>((static_cast<uint32_t>(today) * 2654435761u) % 6u);
    // Avoids the same type twice in a row, with 5 wrapping to 0. With a negative chDay there is no
    // earlier challenge to differ from.
    if (type == d.chType && d.chDay >= 0) type = (d.chType + 1) % 6;

    float chA = 0.0f, chB = 0.0f;
    switch (type) {
    // In half kilometres: a best of 5 km gives R(8) x 0.5 = 4 km.
    case 0: chA = std::max(1.0f, R(a * 0.8f * 2.0f) * 0.5f); break;
    case 1:
        chA = std::max(1.0f, R(a * 0.5f));
        chB = Mathf::Clamp(R(b) * 0.5f, 6.0f, 13.0f);
        break;
    // Six minutes for each km of the best, in steps of five: 5 km gives 30 minutes.
    case 2: chA = Mathf::Clamp(R(a * 6.0f / 5.0f) * 5.0f, 10.0f, 45.0f); break;
    case 3: chA = a < 3.0f ? 6.0f : a < 6.0f ? 10.0f : 15.0f; break;
    case 4: chA = std::max(1.0f, R(a * 0.5f)); break;
    default: chA = a < 3.0f ? 4.0f : a < 6.0f ? 8.0f : 12.0f; break;
    }
    d.chDay = today;
    d.chType = type;
    d.chA = chA;
    d.chB = chB;
    d.chDone = false;
}

int RunProgress::ChallengeType() {
    const int t = D().chType;
    // Folds an out-of-range stored type into 5, which the switches handle as their default case,
    // and keeps the key index inside its table.
    return t >= 0 && t <= 4 ? t : 5;
}

std::string RunProgress::ChallengeText(const Culture& c) {
    static constexpr const char* kKeys[6] = {"ch_distance", "ch_speed", "ch_minutes", "ch_hiit", "ch_pacer",
                                             "ch_cadence"};
    const Data& d = D();
    const int type = ChallengeType();
    if (type == 1) return LocalText(kKeys[1], c, Num(d.chA, c), Num(d.chB, c));
    return LocalText(kKeys[type], c, Num(d.chA, c));
}

float RunProgress::ChallengeFraction(const Live& live) {
    const Data& d = D();
    const float div = std::max(d.chA, 0.01f);
    switch (ChallengeType()) {
    case 0: return live.km / div;
    case 1: {
        const float f = live.km / div;
        // The distance alone must not finish a speed challenge: 3.2 of 3 km at 9.0 when 9.5 is
        // asked gives 0.99. It completes as soon as the average is high enough.
        return live.avgKmh < d.chB ? std::min(f, 0.99f) : f;
    }
    case 2: return live.movingMin / div;
    case 3: return live.hiitMin / div;
    case 4: return live.pacerKm / div;
    default: return live.cadenceMin / div;
    }
}

// ------------------------------------------------------------------ live checks

void RunProgress::Tick(const Live& live, CoachDirector& say, const Culture& c) {
    DirectorVoice voice(say);
    Tick(live, &voice, c);
}

// Called repeatedly during a run, so a stage, challenge or week goal sets its done flag when
// granted and is not granted again. Medals come last because the counters raised before them
// decide some of them. Without a voice the grants still happen.
void RunProgress::Tick(const Live& live, Voice* say, const Culture& c) {
    Data& d = D();
    auto speak = [say](const std::string& text, bool important) {
        if (say) say->SayText(text, important, false);
    };

    if (d.isProgramMode && !stageDoneThisRun_) {
        // Only the numbers: the stage's texts are made when shown, not on every check.
        const int stage = std::max(d.coachStage, 1);
        const float target = StageTarget(stage, activeSessionDurationMinutes_);
        const bool minutes = KindOf(stage).mode == WM::HIIT_Intervals;
        const float value = minutes ? live.hiitMin : live.km;
        if (!s_stageHalfSaid && value >= target * 0.5f && value < target) {
            s_stageHalfSaid = true;
            speak(LocalText("msg_stage_half", c, stage), false);
        }
        if (value >= target) {
            // The next stage must wait for another run, since this run's distance would already
            // count toward it. The local stage keeps the finished number for the reward text after
            // coachStage moves on.
            stageDoneThisRun_ = true;
            d.coachStage += 1;
            d.challengesDone += 1;
            GiveReward(say, stage);
            Save();
        }
    }

    // A challenge from the day before cannot be finished after midnight; Refresh has to make a new
    // one.
    if (!d.chDone && d.chDay == Today()) {
        const float f = ChallengeFraction(live);
        if (f >= 0.5f && f < 1.0f && !s_halfSaid) {
            s_halfSaid = true;
            speak(ProgressTexts::T("msg_challenge_half"), false);
        }
        if (f >= 1.0f) {
            d.chDone = true;
            d.challengesDone += 1;
            challengeDoneThisRun_ = true;
            speak(ProgressTexts::T("msg_challenge_done"), true);
            GiveReward(say, 0);
            Save();
        }
    }

    // weekKm lacks the current run until OnRunEnd adds it, so the live distance is added here: 8
    // stored and 2 live reach a goal of 10.
    if (!d.weekGoalDone && d.weekGoal <= d.weekKm + live.km) {
        d.weekGoalDone = true;
        d.weeksGoalReached += 1;
        speak(LocalText("msg_week_done", c, ToString(d.weekGoal, "0", c)), true);
        Save();
    }

    CheckMedals(live, say);
}

// ------------------------------------------------------------------ rewards and medals

RunProgress::Palettes RunProgress::GamePalettes() {
    return {VirtualCoachPacer::OutfitPalette, VirtualCoachPacer::ShoePalette};
}

RunProgress::RewardCounts RunProgress::Counts(int o, int s, int rewards) {
    // The first two rows of a palette are free and not rewards. Outfits come first in the
    // alternation, hence n + 1: with 8 outfits, 6 pairs of shoes and 5 rewards, the total is 10,
    // and 5 outfits and 4 pairs of shoes are open.
    const int outfitRows = std::max(o - 2, 0);
    const int shoeRows = std::max(s - 2, 0);
    const int n = std::max(rewards, 0);
    return {outfitRows + shoeRows, 2 + std::min((n + 1) / 2, outfitRows), 2 + std::min(n / 2, shoeRows)};
}

RunProgress::RewardCounts RunProgress::GameCounts() {
    const Palettes p = GamePalettes();
    return Counts(static_cast<int>(p.outfits.size()), static_cast<int>(p.shoes.size()), D().rewardsUnlocked);
}

namespace {

// The scene's coach avatar as the rewards see it.
class AvatarCoach final : public RunProgress::Coach {
public:
    // TheCoach fills this before handing the object out and returns null without an avatar, so the
    // calls below do not test it.
    VirtualCoachPacer* avatar = nullptr;
    void WearReward(bool outfit, int row) override { avatar->WearReward(outfit, row); }
    void SelectNewSceneOutfitsAndShoes() override { avatar->SelectNewSceneOutfitsAndShoes(); }
    void PlayMilestoneChime(bool doubleBeep) override { avatar->PlayMilestoneChime(doubleBeep); }
};

AvatarCoach g_avatarCoach;

} // namespace

RunProgress::Coach* RunProgress::TheCoach() {
    if (Coach* c = coachOverride.get()) return c;
    g_avatarCoach.avatar = VirtualCoachPacer::Instance();
    return g_avatarCoach.avatar ? &g_avatarCoach : nullptr;
}

void RunProgress::GiveReward(Voice* say, int finishedStage, const Palettes& palettes) {
    Data& d = D();
    const int o = static_cast<int>(palettes.outfits.size());
    const int s = static_cast<int>(palettes.shoes.size());
    if (d.rewardsUnlocked >= Counts(o, s, d.rewardsUnlocked).total) {
        CompleteSeasonAndStartNew(say);
        return;
    }
    const int n = d.rewardsUnlocked;
    d.rewardsUnlocked = n + 1;
    const RewardCounts now = Counts(o, s, d.rewardsUnlocked);
    // Even counts give outfits and odd ones shoes, starting at row 2: 0 gives outfit 2, 1 gives
    // shoes 2, 2 gives outfit 3.
    int row = n / 2 + 2;
    bool outfit = n % 2 == 0;
    if (outfit && row >= o) {
        outfit = false;
        row = now.shoes - 1;
        if (row >= s) {
            outfit = true;
            row = now.outfits - 1;
        }
    } else if (!outfit && row >= s) {
        outfit = true;
        row = now.outfits - 1;
    }

    if (say) {
        std::string text;
        if (finishedStage > 0) text = ProgressTexts::F("msg_stage_done_header", finishedStage) + "\n";
        const size_t r = static_cast<size_t>(std::max(row, 0));
        std::string_view label;
        if (outfit && r < palettes.outfits.size()) label = palettes.outfits[r].label;
        if (!outfit && r < palettes.shoes.size()) label = palettes.shoes[r].label;
        text += ProgressTexts::F(outfit ? "msg_unlock_outfit" : "msg_unlock_shoes", label);
        say->SayText(text, true, true);
    }
    if (Coach* coach = TheCoach()) coach->WearReward(outfit, row);
    // The last item earns the medal at once; the new season waits for the reward after it.
    if (d.rewardsUnlocked >= now.total) AwardSeasonMedal(say);
}

void RunProgress::AwardSeasonMedal(Voice* say) {
    Data& d = D();
    const std::string id = Format(Culture::Invariant(), "m_season_{0}", d.season);
    // Reached both on the last item and at the season change; the second call stops here.
    if (s_->medalSet.find(std::string_view(id)) != s_->medalSet.end()) return;
    s_->medalSet.insert(id);
    d.medals.push_back(id);
    SessionMedals->push_back(id);
    if (say) say->SayText(ProgressTexts::F("msg_season_complete", d.season), true, false);
    Save();
}

void RunProgress::CompleteSeasonAndStartNew(Voice* say) {
    // Holds the substitute voice until the function returns, because say points into it.
    std::optional<DirectorVoice> director;
    if (!say) {
        if (CoachDirector* instance = CoachDirector::Instance()) say = &director.emplace(*instance);
    }
    // Must run before season is raised, or the medal would carry the next season's number.
    AwardSeasonMedal(say);
    Data& d = D();
    d.rewardsUnlocked = 0;
    d.season += 1;
    Save();
    if (say) say->SayText(ProgressTexts::F("msg_season_new", d.season), true, false);
    if (Coach* coach = TheCoach()) {
        coach->SelectNewSceneOutfitsAndShoes();
        coach->PlayMilestoneChime(true);
    }
}

void RunProgress::OnGhostBeaten(Voice*) {
    D().ghostWins += 1;
    Save();
}

const std::string& RunProgress::DeckText(const CoachProgress* coach, const Culture& c) {
    // The buffer is reused: the returned reference shows new text after the next call.
    std::string& sb = s_deck.get();
    sb.clear();
    sb.reserve(512);
    const Data& d = D();
    const int today = Today();

    // A streak still stands if the last run was today or yesterday; after a longer gap 0 is shown
    // without touching the stored value.
    const int streak = coach && coach->runs > 0 && today - coach->lastDay <= 1 ? coach->streak : 0;
    sb += "<b>";
    sb += streak > 0 ? LocalText("deck_streak", c, streak) : ProgressTexts::T("deck_streak0");
    sb += "</b>\n";

    // Last week's distance must not show as this week's when Refresh has not run yet.
    const float wk = d.weekId == WeekOf(today) ? d.weekKm : 0.0f;
    const float pct = wk / std::max(d.weekGoal, 1.0f) * 100.0f;
    // Clamped before the cast because a double beyond the int range cannot be converted. Above the
    // goal it goes on, so 12 of 10 km shows 120%.
    const int percent = static_cast<int>(std::clamp(std::nearbyint(static_cast<double>(pct)), 0.0, 999.0));
    sb += LocalText("deck_week", c, ToString(wk, "0.0", c), ToString(d.weekGoal, "0", c), percent);
    sb += "\n<size=10> </size>\n";

    sb += "<color=#FFD54F><b>";
    sb += ProgressTexts::T("deck_challenge");
    sb += "</b></color>";
    if (d.chDone && d.chDay == today) {
        sb += "  <color=#81C784><b>";
        sb += ProgressTexts::T("deck_done");
        sb += "</b></color>";
    }
    sb += "\n";
    if (d.chDay == today) {
        sb += "<size=17>";
        sb += ChallengeText(c);
        sb += "</size>\n";
    }
    sb += "<size=10> </size>\n";

    sb += LocalText("deck_medals", c, MedalCount(), MedalTotal());
    const size_t n = d.medals.size();
    // Shows the two newest, read from the list's end. The first opens the tags that are closed
    // below when there is at least one medal.
    for (size_t i = 0; i < std::min<size_t>(n, 2); ++i) {
        sb += i == 0 ? "\n<size=15><color=#C8D3E0>" : "  \u2022  ";
        sb += ProgressTexts::T(d.medals[n - 1 - i]);
    }
    if (n > 0) sb += "</color></size>";
    sb += "\n";

    if (coach && coach->runs >= 2 && GhostRunner::SavedTotalKm > 0.4f) {
        sb += "<size=17>";
        sb += LocalText(GhostRunner::FromLastMonth ? "deck_record_last" : "deck_record", c,
                        ToString(GhostRunner::SavedTotalKm.get(), "0.0", c),
                        ToString(GhostRunner::SavedAvgKmh.get(), "0.0", c));
        sb += "</size>\n";
    }

    const int total = TotalRewards();
    sb += "<size=16><color=#C8D3E0>";
    sb += LocalText("deck_rewards", c, d.rewardsUnlocked, total);
    if (d.rewardsUnlocked < total) {
        sb += " \u2014 ";
        sb += ProgressTexts::T("deck_next_reward");
    }
    sb += "</color></size>";
    return sb;
}

const std::array<RunProgress::Medal, 25>& RunProgress::Medals() {
    using L = const Live&;
    using R = const Data&;
    // Tested in this order by CheckMedals. The ids are written into the save, so renaming one
    // would let it be granted again and leave the old id in the list. In this function R is the
    // record type and hides the rounding helper.
    static const std::array<Medal, 25> medals = {{
        {"m_first_run", [](L l, R) { return l.projRuns >= 1; }},
        {"m_run_3", [](L l, R) { return l.km >= 3.0f; }},
        {"m_run_5", [](L l, R) { return l.km >= 5.0f; }},
        {"m_run_10", [](L l, R) { return l.km >= 10.0f; }},
        {"m_run_21", [](L l, R) { return l.km >= 21.1f; }},
        {"m_time_30", [](L l, R) { return l.movingMin >= 30.0f; }},
        {"m_time_60", [](L l, R) { return l.movingMin >= 60.0f; }},
        {"m_speed_10", [](L l, R) { return l.km >= 2.0f && l.avgKmh >= 10.0f; }},
        {"m_total_10", [](L l, R) { return l.projTotalKm >= 10.0f; }},
        {"m_total_42", [](L l, R) { return l.projTotalKm >= 42.2f; }},
        {"m_total_100", [](L l, R) { return l.projTotalKm >= 100.0f; }},
        {"m_total_250", [](L l, R) { return l.projTotalKm >= 250.0f; }},
        {"m_total_500", [](L l, R) { return l.projTotalKm >= 500.0f; }},
        {"m_streak_3", [](L l, R) { return l.projStreak >= 3; }},
        {"m_streak_7", [](L l, R) { return l.projStreak >= 7; }},
        {"m_streak_14", [](L l, R) { return l.projStreak >= 14; }},
        {"m_streak_30", [](L l, R) { return l.projStreak >= 30; }},
        {"m_week_1", [](L, R d) { return d.weeksGoalReached >= 1; }},
        {"m_week_4", [](L, R d) { return d.weeksGoalReached >= 4; }},
        {"m_week_12", [](L, R d) { return d.weeksGoalReached >= 12; }},
        {"m_ch_1", [](L, R d) { return d.challengesDone >= 1; }},
        {"m_ch_7", [](L, R d) { return d.challengesDone >= 7; }},
        {"m_ch_30", [](L, R d) { return d.challengesDone >= 30; }},
        {"m_ghost_1", [](L, R d) { return d.ghostWins >= 1; }},
        {"m_ghost_5", [](L, R d) { return d.ghostWins >= 5; }},
    }};
    return medals;
}

bool RunProgress::HasMedal(std::string_view id) {
    // Called for its side effect: the set is empty until the record is loaded.
    D();
    return s_->medalSet.find(id) != s_->medalSet.end();
}

void RunProgress::CheckMedals(const Live& live, Voice* say, std::span<const Medal> table) {
    Data& d = D();
    bool earned = false;
    for (const Medal& m : table) {
        // Conditions such as total distance stay true once met, so without this a medal would be
        // given on every check.
        if (s_->medalSet.find(std::string_view(m.id)) != s_->medalSet.end()) continue;
        const Live copy = live;
        if (!m.ok(copy, d)) continue;
        s_->medalSet.insert(m.id);
        d.medals.emplace_back(m.id);
        SessionMedals->emplace_back(m.id);
        if (say) say->SayText(ProgressTexts::F("msg_medal", ProgressTexts::T(m.id)), true, false);
        earned = true;
    }
    if (earned) Save();
}

} // namespace jv
