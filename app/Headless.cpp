/*
 * Runs the game at a fixed step without a window and gathers the outcome into one JSON object.
 * RunHeadless sets up data folder, clock and scene, then loops: it feeds scripted input, steps the
 * engine once, and lets the guide, menu and meters act on the finished frame. A scene reload
 * destroys the rig and coach, so the loop finds them again before the meters use them. After the
 * loop the engine is quit, preferences are saved, and small report functions, together with the
 * meters, fill the object. The report functions read shared game state, so they belong after the
 * last frame.
 */
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app/CrowdReport.h"
#include "app/DeckReport.h"
#include "city/StreetAudioCity.h"
#include "app/FrameStats.h"
#include "app/GuideScript.h"
#include "app/Hosts.h"
#include "app/MenuDriver.h"
#include "app/MusicReport.h"
#include "app/RunMeter.h"
#include "app/WatchScript.h"
#include "city/BillboardCity.h"
#include "city/BirdCity.h"
#include "city/SkyCity.h"
#include "coach/CoachDirector.h"
#include "coach/CoachVoiceFx.h"
#include "coach/VirtualCoachPacer.h"
#include "core/CitySpawnDirector.h"
#include "core/GaitLocomotion.h"
#include "core/GaitSyncedFootsteps.h"
#include "core/HeadInWallFade.h"
#include "core/PerfMonitor.h"
#include "core/QuestPickupPool.h"
#include "core/QuestGameManager.h"
#include "core/RunEstimator.h"
#include "core/ScriptedRunner.h"
#include "core/UserProfile.h"
#include "menus/RunScreens.h"
#include "drivers/audio/OpenALAudio.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/Engine.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Format.h"
#include "platform/text/RichText.h"
#include "platform/ui/Text.h"
#include "platform/time/Clock.h"
#include "progress/GhostRunner.h"
#include "progress/RunProgress.h"
#include "wrist/HandsReport.h"
#include "wrist/NewsFeed.h"
#include "wrist/TipsLibrary.h"
#include "wrist/WatchReport.h"

namespace jv::app {
namespace {

// SIGINT or SIGTERM: the run stops after the frame in progress, reports, saves and exits 128 + signal.
volatile std::sig_atomic_t g_stopSignal = 0;
// Only stores the number, since little else is allowed inside a signal handler. The frame loop
// polls the variable between frames, and the exit code is made from it.
extern "C" void OnStopSignal(int sig) { g_stopSignal = sig; }

} // namespace

namespace {

// Draws up to n tips in the order Next hands them out. An empty library or an n of 0 gives an
// empty array, not null, and the caller relies on that to see that the drawing has been done.
nlohmann::json DrawTips(int n) {
    nlohmann::json drawn = nlohmann::json::array();
    for (int i = 0; i < n && TipsLibrary::Count() > 0; ++i) {
        TipsLibrary::Tip t = TipsLibrary::Next();
        std::string colour;
        // Called before the entry is built because it takes colour as its second argument, and
        // both go into the same entry.
        std::string label = TipsLibrary::CategoryLabel(t.category, colour);
        drawn.push_back({{"category", t.category}, {"label", label}, {"colour", colour}, {"text", t.text}});
    }
    return drawn;
}

} // namespace

namespace {

// The coach's place in the runner's heading frame (ahead, to the right), averaged over the last second.
struct CoachOffsetMeter {
    // A ring with one place per frame, so 72 places hold one second at 72 Hz. In each sample x is
    // metres ahead and y metres to the right; z stays 0.
    std::array<Vector3, 72> samples{};
    int count = 0, next = 0;
    // Projects the vector from rig to coach onto the heading and its right-hand side. With the rig
    // at the origin, heading (0, 0, 1) and the coach at (1, 0, 2), right is (1, 0, 0) and the
    // stored sample is (2, 1, 0).
    void Sample(const VirtualCoachPacer& coach, const GameObject& rig, const GaitLocomotion* gait) {
        Vector3 fwd = gait ? gait->runHeading() : Vector3::zero();
        // A unit heading has a squared length of 1 and a missing one 0, so 0.5 tells them apart.
        // Without a heading the direction of the coach's head transform is used, or the rig's if
        // there is none.
        if (fwd.sqrMagnitude() < 0.5f) {
            const Transform* head = coach.headTransform() ? coach.headTransform() : rig.transform();
            fwd = FlatDirection(head->forward());
        }
        // With no usable direction the frame is skipped, so no false zero offset enters the mean.
        if (fwd.sqrMagnitude() < 0.5f) return;
        const Vector3 right = Vector3::Cross(Vector3::up(), fwd);
        const Vector3 d = coach.CoachPosition() - rig.transform()->position();
        samples[static_cast<size_t>(next)] = {Vector3::Dot(d, fwd), Vector3::Dot(d, right), 0.0f};
        // Wraps from 71 to 0, so a full ring overwrites its oldest sample while count stays at 72.
        next = (next + 1) % static_cast<int>(samples.size());
        if (count < static_cast<int>(samples.size())) ++count;
    }
    // Until the ring is full, places 0 to count - 1 are the filled ones; afterwards all are. The
    // order does not matter for a mean, so next is not needed here. No samples give zero instead
    // of a division by zero.
    Vector3 Mean() const {
        Vector3 sum;
        for (int i = 0; i < count; ++i) sum += samples[static_cast<size_t>(i)];
        return count ? sum / static_cast<float>(count) : Vector3::zero();
    }
};

} // namespace

namespace {

// Names for the report only. A mode without a case of its own reads as FreeRun, so a new mode
// needs its own case to be told apart.
const char* ModeName(VirtualCoachPacer::WorkoutMode m) {
    switch (m) {
    case VirtualCoachPacer::WorkoutMode::Pacer_600: return "Pacer_600";
    case VirtualCoachPacer::WorkoutMode::HIIT_Intervals: return "HIIT_Intervals";
    default: return "FreeRun";
    }
}

// The progress record after the run, with the stage and challenge of the next run.
nlohmann::json ProgressReport() {
    const RunProgress::Data& d = RunProgress::D();
    // A fixed culture keeps the texts in the report the same whatever the system's locale is.
    const Culture& en = Culture::Get("en-US");
    const RunProgress::StageInfo st = RunProgress::GetCurrentStage(RunProgress::ActiveSessionDurationMinutes(), &en);
    nlohmann::json p;
    p["today"] = RunProgress::Today();
    p["week"] = {{"id", d.weekId}, {"km", d.weekKm}, {"goal", d.weekGoal}, {"done", d.weekGoalDone}};
    p["month"] = {{"id", d.monthId}, {"km", d.monthKm}, {"goal", d.monthGoal}, {"done", d.monthGoalDone},
                  {"bar", RunProgress::GetMonthProgressBarText(en)}};
    // The unit of target depends on the stage: kilometres for a distance stage, minutes otherwise.
    // The flag that decides is not reported, so a reader has to know it from the stage.
    p["stage"] = {{"number", st.stage}, {"title", st.title}, {"mode", ModeName(st.mode)},
                  {"target", st.isDistanceTarget ? st.targetDistanceKm : st.targetMinutes},
                  {"done_this_run", RunProgress::StageDoneThisRun()}};
    p["program_mode"] = d.isProgramMode;
    p["session_minutes"] = RunProgress::ActiveSessionDurationMinutes();
    p["challenge"] = {{"day", d.chDay}, {"type", RunProgress::ChallengeType()}, {"a", d.chA}, {"b", d.chB},
                      {"done", d.chDone}, {"text", RunProgress::ChallengeText(en)},
                      {"done_this_run", RunProgress::ChallengeDoneThisRun()}};
    return p;
}

// The medals: all earned, this run's in order, the two newest first.
nlohmann::json MedalReport() {
    const std::vector<std::string>& all = RunProgress::D().medals;
    nlohmann::json newest = nlohmann::json::array();
    // Walks back from the end of the list. The test compares i before lowering it, so the unsigned
    // index never reads past the front: three medals a, b, c give c, b, and an empty list gives an
    // empty array.
    for (size_t i = all.size(); i-- > 0 && newest.size() < 2;) newest.push_back(all[i]);
    return {{"count", RunProgress::MedalCount()}, {"total", RunProgress::MedalTotal()},
            {"session", RunProgress::SessionMedals.get()}, {"newest", newest}};
}

const char* StateName(RunScreens::State s) {
    switch (s) {
    case RunScreens::State::Profile: return "Profile";
    case RunScreens::State::Running: return "Running";
    case RunScreens::State::End: return "End";
    default: return "Start";
    }
}

// A missing or hidden text reads as an empty string, so the report holds only what is on display,
// without its markup.
std::string Plain(const Text* t) { return t && t->gameObject()->activeInHierarchy() ? StripRichText(t->text()) : std::string(); }

// The run menu, the runner profile and the end screen as they stand at the end.
void MenuReport(nlohmann::json& out, const GaitLocomotion* gait) {
    out["locomotion_enabled"] = gait && gait->enabled();
    if (RunScreens* rs = RunScreens::Instance()) {
        // Both tables are indexed directly by the menu's own numbers, without a range check. A
        // mode or music source added to the menu needs its entry here, at the same position.
        static constexpr const char* kModes[] = {"programme", "free", "pacer", "hiit"};
        static constexpr const char* kMusic[] = {"game", "folder", "mix"};
        out["menu"] = {{"state", StateName(rs->state())},
                       {"visible", RunScreens::Visible.get()},
                       {"waiting", RunScreens::Waiting.get()},
                       {"row", rs->row()},
                       {"choices",
                        {{"minutes", rs->ChosenMinutes()},
                         {"coach", rs->coachIdx() == 1 ? "adam" : "sara"},
                         {"mode", kModes[rs->modeIdx()]},
                         {"ghost", rs->ghostIdx() == 1 ? "off" : "on"},
                         {"music", kMusic[rs->musicSrcIdx()]}}},
                       {"title", Plain(rs->title())},
                       {"sub", Plain(rs->sub())},
                       {"body", Plain(rs->body())},
                       {"start_button", Plain(rs->startButton())}};
        // The end screen reuses the title, sub, body and start button of the other states, so the
        // same objects are reported again under names that fit this state.
        if (rs->state() == RunScreens::State::End)
            out["end_screen"] = {{"title", Plain(rs->title())},       {"sub", Plain(rs->sub())},
                                 {"body", Plain(rs->body())},         {"restart", Plain(rs->startButton())},
                                 {"quit", Plain(rs->endExitButton())}};
    }
    const UserProfile& p = UserProfile::Current();
    out["profile"] = {{"name", p.runnerName},
                      {"height_cm", p.heightCm},
                      {"weight_kg", p.weightKg},
                      {"age", p.age},
                      {"fitness", static_cast<int>(p.fitness)},
                      {"bmr", p.BasalMetabolicRate()},
                      {"max_hr", p.MaxHeartRate()},
                      {"rest_hr", p.RestingHeartRate()}};
}

// The season's rewards and the side deck's progress page as plain text.
void RewardReport(nlohmann::json& out) {
    const RunProgress::Data& d = RunProgress::D();
    out["rewards"] = {{"season", d.season}, {"unlocked", d.rewardsUnlocked}, {"total", RunProgress::TotalRewards()},
                      {"outfits_unlocked", RunProgress::OutfitsUnlocked()},
                      {"shoes_unlocked", RunProgress::ShoesUnlocked()}};
    // The director may be absent; the deck text is then built from a null stats pointer, which
    // DeckText has to accept.
    const CoachDirector* director = CoachDirector::Instance();
    out["deck_text"] =
        StripRichText(RunProgress::DeckText(director ? &director->Stats() : nullptr, Culture::Get("en-US")));
}

// The monthly ghost after the run, and the reset generation of the data folder.
void GhostReport(nlohmann::json& out) {
    const GhostRunner* g = FindObjectOfType<GhostRunner>(true);
    // The month comes from the game's clock, so a date given in the options also chooses which
    // ghost file is looked for.
    const std::filesystem::path file = GhostRunner::MonthPath(GhostRunner::MonthId(Clock::Now()));
    std::error_code ec;
    // Without a ghost runner the object still has all its keys, filled with neutral values; result
    // is then 2. The existence test takes an error code, so a path that cannot be examined counts
    // as missing instead of throwing. An outcome time below 0 is written as null.
    out["ghost"] = {{"has_ghost", g && g->HasGhost()},
                    {"show", GhostRunner::ShowGhost.get()},
                    {"from_last_month", GhostRunner::FromLastMonth.get()},
                    {"saved_total_km", GhostRunner::SavedTotalKm.get()},
                    {"saved_avg_kmh", GhostRunner::SavedAvgKmh.get()},
                    {"month_best_kmh", g ? g->monthBestKmh() : 0.0f},
                    {"recorded_samples", g ? g->rec().size() : 0},
                    {"saved_this_run", g && g->savedThisRun()},
                    {"file", std::filesystem::exists(file, ec) ? file.filename().string() : std::string()},
                    {"gap_m", g ? g->gapM() : 0.0f},
                    {"side", g ? g->side() : 0},
                    {"result", g ? g->SessionResult() : 2},
                    {"outcome_at_s", g && g->outcomeAt() >= 0.0f ? nlohmann::json(g->outcomeAt()) : nlohmann::json()},
                    {"figure_shown", g && g->figureShown()}};
    out["reset_epoch"] = Prefs::GetInt(GhostRunner::kEpochKey, 0);
}

} // namespace

int RunHeadless(const Options& o) {
    // The flag is global, so a signal left from an earlier call would end this run before its
    // first frame. A signal that arrives during the setup below makes the loop run no frames, but
    // the report is still printed.
    g_stopSignal = 0;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    UseDataFolder(o);
    // Sound is mixed as in the game, into memory that nobody listens to.
    AudioSystem::SetDefaultBackendFactory([]() -> std::unique_ptr<AudioBackend> {
        LoopbackAudioOptions opts;
        opts.capture = false;
        return CreateOpenALLoopbackBackend(opts);
    });
    // Declared before the handles, meters and subscriptions, so it is destroyed after them. It
    // also stays in existence after Quit, while the report is being read.
    Engine engine;
    // The clock is set before the scene is prepared and started, so whatever looks at the date
    // while loading sees the chosen one.
    if (o.date) Clock::Set(*o.date);
    const std::optional<std::string> scene = PrepareScene(o);
    // Leaves before any frame, so no JSON line is printed with exit code 2.
    if (!scene) return 2;
    engine.Start(*scene);

    // The simulated runner: the head bobs at the chosen cadence (still at 0).
    // Checked handles: a scene change during the run destroys the rig, and the report must then skip it.
    Ref<GameObject> rig = GameObject::FindWithTag("Player");
    Ref<GaitLocomotion> gait = rig ? rig->GetComponent<GaitLocomotion>() : nullptr;
    // It looks along a route through the city whose turns the seed chooses.
    Ref<ScriptedRunner> runner = rig ? rig->AddComponent<ScriptedRunner>() : nullptr;
    if (runner) {
        runner->cadence = o.cadence;
        // Without a seed the route uses 1, so unseeded runs take the same route seed. The reload
        // branch in the loop has to repeat these settings, because the component is new there.
        runner->routeSeed = o.seed.value_or(1u);
    }
    RunMeter meter;
    // The rate must match fps below, and so must the size of the coach offset ring; all three are
    // written separately.
    ScriptWatchInputs(o, 72.0f);

    Ref<VirtualCoachPacer> coach = VirtualCoachPacer::Instance();
    CoachOffsetMeter coachOffset;

    Ref<PerfMonitor> perf;
    if (o.perf) {
        GameObject* go = GameObject::Create("PerfMonitor");
        // A restart reloads the scene. Keeping this object across loads lets one monitor measure
        // the whole run and still be there for the report.
        Engine::Current().DontDestroyOnLoad(go);
        perf = go->AddComponent<PerfMonitor>();
    }

    bool won = false;
    // The callback holds won by reference, so won is declared first and outlives the subscription.
    Subscription onWin = QuestGameManager::OnGameWin.Subscribe([&] { won = true; });
    // The start screen is worked as a runner would; a restart reloads the scene and it is worked again.
    MenuDriver menu(o, false);
    int sceneLoads = 0;
    bool reloaded = false;
    // Only takes note of the load; the loop looks up the new objects once the engine step has
    // returned. Subscribed after Start, so a load completed there is not counted.
    Subscription onLoad = SceneManager::sceneLoaded().Subscribe([&](const std::string&) {
        ++sceneLoads;
        reloaded = true;
    });
    // With the hand option its constructor puts the controllers away and sets up the tracked hand,
    // so it has to exist before the first frame.
    GuideScript guide(o);
    float fadePeak = 0.0f;
    nlohmann::json tipsDrawn; // drawn after the first frame, as a tips page would

    CrowdReport crowd;
    MusicReport music;
    ScheduledPresses presses(o);
    const float fps = 72.0f;
    const float dt = 1.0f / fps;
    // The options bound the seconds, so the count fits.
    const long frames = std::lrint(static_cast<double>(o.seconds) * fps);
    FrameStats stats(frames, static_cast<long>(fps));
    Ref<NewsFeed> feed;
    // Both stop requests are checked only between frames, so a frame that has begun is completed
    // with its meters.
    for (long i = 0; i < frames && !engine.quitRequested() && !g_stopSignal; ++i) {
        // The network answers in wall-clock time while frames here take none: let it catch up. The feed is
        // looked for only while none is at hand (a search of every component each frame cost more than the game).
        if (!feed || !feed->gameObject()->activeInHierarchy()) feed = FindObjectOfType<NewsFeed>();
        while (feed && feed->WorkPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Comes before the step, so a press due now is seen by this frame. The guide and the menu
        // act after the step, and their input is seen by the next one.
        presses.Frame(static_cast<float>(engine.clocks().time()));
        stats.Step(engine, i, dt);
        if (reloaded) {
            // The new scene's rig and coach, with the simulated runner on the rig again.
            reloaded = false;
            // The old handles went with the old scene. They are replaced before the meters below
            // run, so this frame is already measured on the new rig.
            rig = GameObject::FindWithTag("Player");
            gait = rig ? rig->GetComponent<GaitLocomotion>() : nullptr;
            runner = rig ? rig->AddComponent<ScriptedRunner>() : nullptr;
            if (runner) {
                runner->cadence = o.cadence;
                runner->routeSeed = o.seed.value_or(1u);
            }
            coach = VirtualCoachPacer::Instance();
            menu.SceneReloaded();
        }
        guide.Frame();
        crowd.Frame();
        music.Frame();
        // Runs with a null rig as well, so it has to accept one.
        meter.Frame(rig ? rig->transform() : nullptr, gait.get(), dt);
        if (coach && coach->spawnedCoach() && rig) coachOffset.Sample(*coach, *rig, gait.get());
        // Keeps the highest value because the fade may have cleared again by the end of the run.
        if (HeadInWallFade* fade = HeadInWallFade::Current(); fade && fade->alpha > fadePeak) fadePeak = fade->alpha;
        if (o.tips && tipsDrawn.is_null()) tipsDrawn = DrawTips(*o.tips);
        // Without a locomotion component the menu is told that the runner can move, so it does not
        // wait for something that will never come.
        menu.Step(static_cast<float>(engine.clocks().time()), !gait || gait->canMoveYet());
    }
    // Covers a run that ended before completing a frame, so that tips asked for are still drawn.
    if (o.tips && tipsDrawn.is_null()) tipsDrawn = DrawTips(*o.tips);
    // Quit comes before Save, so preferences changed while quitting reach the disk too, and before
    // the report, which then shows the final state.
    engine.Quit();
    Prefs::Save();

    nlohmann::json out;
    out["frames"] = engine.clocks().frameCount();
    out["game_seconds"] = engine.clocks().time();
    out["scene"] = SceneManager::ActiveSceneName();
    if (rig) {
        Vector3 p = rig->transform()->position();
        out["rig_position"] = {{"x", p.x}, {"y", p.y}, {"z", p.z}};
    }
    // These keys are left out when the rig is gone, so a reader must allow for their absence.
    // After a restart they describe the last scene's component, whereas the meter below is one
    // object for the whole run.
    if (gait) {
        out["steps"] = gait->GetTotalSteps();
        out["cadence_spm"] = gait->GetCadenceSPM();
        out["world_distance_m"] = gait->GetDistance();
        out["moving"] = gait->IsMoving();
    }
    out["moved_m"] = meter.movedMeters();
    out["stuck_s"] = meter.stuckSeconds();
    out["crossings"] = meter.crossings();
    if (runner) out["corners"] = runner->route().corners();
    out["speed_kmh"] = RunEstimator::SpeedKmh();
    out["distance_km"] = RunEstimator::DistanceKm();
    QuestGameManager* gm = QuestGameManager::Instance();
    out["active"] = gm && gm->IsGameActive();
    out["seconds_left"] = gm ? gm->CurrentTimeRemaining() : 0.0f;
    out["won"] = won;
    stats.Report(out);
    out["crowd"] = crowd.Json();
    out["voices"] = crowd.VoicesJson();
    out["street_audio"] = StreetAudioJson();
    out["start_district"] = CitySpawnDirector::CurrentDistrictName();
    // Gives -1 when no spot has been stored.
    out["start_spot"] = Prefs::GetInt(CitySpawnDirector::PrefsLastIndexKey, -1);
    GaitSyncedFootsteps* steps = rig ? rig->GetComponent<GaitSyncedFootsteps>() : nullptr;
    out["footsteps"] = steps ? steps->soundsPlayed() : 0;
    out["fade"] = HeadInWallFade::Current() != nullptr;
    out["fade_alpha_peak"] = fadePeak;
    if (coach) {
        out["coach_name"] = coach->ActiveCoachName();
        out["coach_mode"] = coach->CurrentModeLabel();
        out["coach_model"] = coach->spawnedCoach() ? coach->spawnedCoach()->name() : std::string();
        const Vector3 offset = coachOffset.Mean();
        // Positive values mean ahead and to the right, negative ones behind and to the left. Both
        // are 0 if no sample was taken.
        out["coach_ahead_m"] = offset.x;
        out["coach_side_m"] = offset.y;
        out["coach_bubble"] = coach->hudMessage() ? coach->hudMessage()->text() : std::string();
        out["coach_cars_stopped"] = coach->carsStopped();
        const std::array<float, 4> w = coach->MixerWeights();
        out["coach_anim"] = {w[0], w[1], w[2], w[3]};
        out["coach_glances"] = coach->glancesStarted();
        out["coach_look"] = coach->CurrentOutfitSummary();
        const bool sara = coach->activeCoach == VirtualCoachPacer::CoachGender::Female_Sara;
        out["coach_accessories"] = coach->accessories(sara).GetSummaryLabel(sara);
        out["coach_accessory_parts"] = CoachFitnessAccessories::CountAccessoryParts(coach->spawnedCoach());
    }
    // A fresh search whose name hides the loop's handle, which may be empty if the run had no
    // frames.
    if (NewsFeed* feed = FindObjectOfType<NewsFeed>(true)) {
        out["news_country"] = feed->Country;
        out["news_items"] = feed->Items.size();
        out["news_failed"] = feed->Failed;
        // An update time whose year is not above 1 is reported as null instead of a clock time.
        out["news_last_update"] = feed->LastUpdate.year > 1 ? nlohmann::json(Format("{0:HH:mm}", feed->LastUpdate))
                                                            : nlohmann::json(nullptr);
        nlohmann::json sources = nlohmann::json::array();
        for (const NewsFeed::Item& item : feed->Items) sources.push_back(item.source);
        out["news_sources"] = sources;
    }
    if (o.tips) {
        out["tips_drawn"] = tipsDrawn;
        out["tips_count"] = TipsLibrary::Count();
        out["tips_language"] = TipsLibrary::LoadedCode();
        out["tips_cursor"] = TipsLibrary::Cursor();
    }
    if (PerfMonitor* m = perf.get()) {
        m->SetEnabled(false); // writes the summary beside the CSV
        // Read after the monitor is switched off. Only the file name is reported, not its folder:
        // a base of out/run1 gives run1.csv.
        out["perf_report"] = m->reportBase.empty() ? std::string()
                                                   : std::filesystem::path(m->reportBase + ".csv").filename().string();
        out["perf_fps"] = m->lastFps;
        out["perf_frames"] = m->totalFrames;
        out["perf_slow_frames"] = m->slowFrames;
    }
    if (const CoachDirector* d = CoachDirector::Instance()) {
        out["coach_lines"] = d->linesShown();
        nlohmann::json keys = nlohmann::json::array();
        for (std::string_view k : d->shownKeys()) keys.push_back(std::string(k));
        out["coach_keys"] = keys;
        out["coach_voice"] = d->voicePlayed();
        out["coach_goal_km"] = d->goalKm();
        // Belongs to the class and not to the director object, so it does not depend on which
        // scene's director is current. The valid field tells whether the numbers mean anything.
        const CoachDirector::RunSummary& r = CoachDirector::LastRun;
        out["coach_session"] = {{"valid", r.valid},   {"saved", r.saved},     {"record", r.record},
                                {"km", r.km},         {"avg_kmh", r.avgKmh},  {"minutes", r.minutes},
                                {"kcal", r.kcal},     {"steps", r.steps},     {"avg_bpm", r.avgBpm},
                                {"max_bpm", r.maxBpm}, {"streak", r.streak},  {"ghost", r.ghost}};
        out["coach_runs"] = d->Stats().runs;
        out["coach_streak"] = d->Stats().streak;
        out["coach_best_km"] = d->Stats().bestKm;
        out["coach_sessions"] = d->sessionsStarted();
    }
    if (coach) {
        const bool female = coach->activeCoach == VirtualCoachPacer::CoachGender::Female_Sara;
        out["coach_voice_clips"] = (female ? CoachVoiceFx::FemaleVoices() : CoachVoiceFx::MaleVoices()).size();
    }
    if (o.pickups) {
        // The pool may be missing although pickups were asked for; the counts are then 0, so the
        // keys are present whenever the option is.
        const QuestPickupPool* pool = FindObjectOfType<QuestPickupPool>();
        out["pickups_shown"] = pool ? pool->shownTotal : 0;
        out["pickups_collected"] = pool ? pool->collectedTotal : 0;
        out["score"] = gm ? gm->score() : 0;
        out["hydration"] = gm ? gm->CurrentHydration() : 0.0f;
        out["energy"] = gm ? gm->CurrentEnergy() : 0.0f;
        out["lives"] = gm ? gm->lives() : 0;
    }
    music.Report(out);
    ReportDeck(out);
    billboard::ReportBillboards(out);
    sky::ReportSky(out);
    birds::ReportBirdsAndClouds(out);
    watch::ReportWatch(out);
    hands::ReportHands(out);
    out["progress"] = ProgressReport();
    out["medals"] = MedalReport();
    out["ghost_wins"] = RunProgress::D().ghostWins;
    RewardReport(out);
    GhostReport(out);
    MenuReport(out, gait.get());
    out["scene_loads"] = sceneLoads;
    out["guide"] = guide.Json();
    // Dumped without indentation, so the whole report is a single line that a calling program can
    // read at once.
    std::printf("%s\n", out.dump().c_str());
    std::fflush(stdout);
    // Follows the shell convention: SIGINT (2) gives 130 and SIGTERM (15) gives 143. Running out
    // of frames or a quit requested by the game gives 0.
    return g_stopSignal ? 128 + g_stopSignal : 0;
}

} // namespace jv::app
