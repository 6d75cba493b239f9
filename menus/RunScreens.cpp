/*
 * Runs the start page, the profile editor and the end page on one floating panel, and decides when
 * the runner may move. OnScene resets everything for each loaded scene, then Update drives one
 * handler per frame according to state_. Handlers change indices or the current UserProfile and
 * call Refresh, which rewrites the texts of the page shown. BeginRunOf hands the choices to the
 * game and hides the panel; OnGameEnded brings it back with the summary, and a restart reloads the
 * scene, which leads to OnScene again. The onboarding guide takes precedence over all of it while
 * it shows.
 */
#include "menus/RunScreens.h"

#include <charconv>
#include <cmath>

#include "coach/CoachDirector.h"
#include "coach/VirtualCoachPacer.h"
#include "core/CitySpawnDirector.h"
#include "core/GaitLocomotion.h"
#include "core/Loc.h"
#include "core/MusicPlayerLink.h"
#include "core/QuestAudioManager.h"
#include "core/QuestGameManager.h"
#include "menus/OnboardingSafetyScreen.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/render/LineRenderer.h"
#include "platform/text/Format.h"
#include "platform/ui/RectTransform.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Outline.h"
#include "platform/ui/Text.h"
#include "platform/xr/XR.h"
#include "progress/GhostRunner.h"
#include "progress/ProgressTexts.h"
#include "progress/RunProgress.h"

namespace jv {

// Three rows of ten, so the key in row r and column c has index r * 10 + c. The labels are also
// the keys' identities: ExecuteVirtualKey, UpdateVirtualKeyboardVisuals and BuildVirtualKeyboard
// compare against the exact strings, so a renamed special key has to be renamed there too.
const std::array<const char*, 30> RunScreens::KbLabels = {
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P",
    "A", "S", "D", "F", "G", "H", "J", "K", "L", "⌫",
    "Z", "X", "C", "V", "B", "N", "M", "SPAZIO", "SVUOTA", "✓ CHIUDI",
};

namespace {

using PT = ProgressTexts;

// Held outside the component because the scene handler must outlast a single call of Boot; it
// captures no pointer and asks Instance() at every load.
EngineStatic<std::shared_ptr<Subscription>> s_onSceneLoaded;

// Both bounds are inclusive, so two rectangles sharing an edge both contain it and the one tested
// first wins.
bool InRect(float x, float y, float x0, float y0, float x1, float y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }

// Accepts null and switches only on a real change, so a periodic refresh does not toggle objects
// that already have the right state.
void SetShown(Text* t, bool on) {
    if (t && t->gameObject()->activeSelf() != on) t->gameObject()->SetActive(on);
}
void SetShown(Image* i, bool on) {
    if (i && i->gameObject()->activeSelf() != on) i->gameObject()->SetActive(on);
}
// Skips an equal string, which spares the text element a new layout when Refresh runs without a
// visible change.
void SetText(Text* t, const std::string& s) {
    if (t && t->text() != s) t->SetText(s);
}
// Wraps v into 0..n-1.
int Cycle(int v, int n) { return ((v % n) + n) % n; }

// The presence check comes first, so on a headset without a keyboard every shortcut simply reads
// as not pressed.
bool KeyDown(Key k) { return Input::keyboardPresent() && Input::GetKeyDown(k); }

// Maps the mode row to the coach's workout: 0 is the programme, whose mode depends on the current
// stage, 2 the pacer, 3 the intervals, and 1 or anything else a free run.
VirtualCoachPacer::WorkoutMode ModeFor(int modeIdx) {
    switch (modeIdx) {
    case 0: return RunProgress::GetCurrentStage(0).mode;
    case 2: return VirtualCoachPacer::WorkoutMode::Pacer_600;
    case 3: return VirtualCoachPacer::WorkoutMode::HIIT_Intervals;
    default: return VirtualCoachPacer::WorkoutMode::FreeRun;
    }
}

} // namespace

// --- start-up and life cycle ---

void RunScreens::PreBoot() {
    // Raised before the first scene exists, so code that reads these flags already finds the menu
    // pending in its first frame.
    Waiting = true;
    Visible = true;
}

void RunScreens::Boot() {
    Waiting = true;
    Visible = true;
    // An existing instance ends the start-up here, before a second object is made or a second
    // scene handler is subscribed.
    if (Instance() || FindObjectOfType<RunScreens>(true)) return;
    GameObject* go = GameObject::Create("RunScreens");
    Engine::Current().DontDestroyOnLoad(go);
    RunScreens* rs = go->AddComponent<RunScreens>();
    // This hook runs after the first scene has loaded, so that scene is set up by a direct call;
    // the subscription below serves the later ones.
    rs->OnScene();
    s_onSceneLoaded = std::make_shared<Subscription>(SceneManager::sceneLoaded().Subscribe([](const std::string&) {
        if (RunScreens* r = Instance()) r->OnScene();
    }));
}

JV_STARTUP_HOOK(RunScreensPreBoot, StartupPhase::BeforeSceneLoad, 0) {
    if (RunScreens::AutoBoot) RunScreens::PreBoot();
}
JV_STARTUP_HOOK(RunScreensBoot, StartupPhase::AfterSceneLoad, 10) {
    if (RunScreens::AutoBoot) RunScreens::Boot();
}

void RunScreens::Awake() {
    // A second instance destroys its own object and returns before it touches the flags or
    // instance_, so the first one stays in charge.
    if (RunScreens* other = Instance(); other && other != this) {
        Object::Destroy(gameObject());
        return;
    }
    instance_ = this;
    Waiting = true;
    Visible = true;
    TakesEscape = true;
    Engine::Current().DontDestroyOnLoad(gameObject());
    // The text builder and the digit buffer are reused by every refresh and edit; clearing them
    // keeps this capacity.
    sb_.reserve(1024);
    numBuffer_.reserve(8);
}

// Both ways a game can end lead to the same OnGameEnded, which ignores the second call if both are
// raised.
void RunScreens::OnEnable() {
    onWin_ = QuestGameManager::OnGameWin.Subscribe([this] { OnGameEnded(); });
    onOver_ = QuestGameManager::OnGameOver.Subscribe([this] { OnGameEnded(); });
    // The old text subscription is dropped before the new one is made, so a typed character is not
    // delivered twice.
    onText_ = Subscription();
    onText_ = Input::textInput().Subscribe([this](char32_t ch) { OnTextInput(ch); });
}

void RunScreens::OnDisable() {
    // Typed characters change the profile in memory without saving it, so an edit cut short by
    // disabling is written here, as it is on pause and on quit.
    SaveProfileIfEditing();
    onWin_ = Subscription();
    onOver_ = Subscription();
    onText_ = Subscription();
}

void RunScreens::OnDestroy() {
    // A duplicate that Awake rejected is not the instance and must not clear the pointer or the
    // escape flag of the one that stays.
    if (Instance() == this) {
        instance_ = nullptr;
        TakesEscape = false;
    }
    onText_ = Subscription();
    ProfileOpen = false;
}

// Resuming takes the same path as regaining focus: pointers are looked up again and the panel is
// put back in front of the head.
void RunScreens::OnApplicationPause(bool paused) {
    if (paused) SaveProfileIfEditing();
    else OnApplicationFocus(true);
}

void RunScreens::OnApplicationFocus(bool focused) {
    if (!focused) return;
    // Hands and controller anchors may have changed while the application was away, so the cached
    // ones are dropped. The snap that follows matters because the wearer may now face elsewhere.
    panel_.ForgetPointers();
    if (Visible && panel_.panel()) panel_.Place(true);
}

void RunScreens::OnApplicationQuit() { SaveProfileIfEditing(); }

void RunScreens::SaveProfileIfEditing() {
    if (state_ == State::Profile) UserProfile::Current().Save();
}

void RunScreens::OnOnboardingClosed() {
    RunScreens* rs = Instance();
    if (!rs) return;
    // The action that closed the guide must not also press something on the start page. The delay
    // holds back the page handlers for 0.35 s, and the forced pinch flag means that a pinch still
    // held has to be released before it counts as a click.
    rs->appearDelay_ = 0.35f;
    rs->panel_.pinchWasDown = true;
    if (rs->state_ != State::Running) {
        if (!rs->panel_.panel()) rs->Build();
        rs->ShowPanel();
    }
}

// Placement snaps instead of gliding, since the panel was hidden and its old position may be
// behind the wearer. Expects a built panel.
void RunScreens::ShowPanel() {
    panel_.SetShown(true);
    panel_.UpdateCanvasMode();
    panel_.Place(true);
    Refresh();
}

// Puts everything back to the start page for a newly loaded scene. The choices come from the
// stored preferences, while the panel is destroyed here and built again by the next Update that
// finds none and is not held up by the guide.
void RunScreens::OnScene() {
    Waiting = true;
    Visible = true;
    kbOpen_ = false;
    ProfileOpen = false;
    // Without the marker the duration, coach and mode keys are overwritten with the defaults once:
    // duration index 1, the coach at index 0 and the programme. The ghost and the music source are
    // not touched.
    if (!Prefs::HasKey(kKeyFirstRunMarker)) {
        Prefs::SetInt(kKeyFirstRunMarker, 1);
        Prefs::SetInt(kKeyDuration, 1);
        Prefs::SetInt(kKeyCoach, 0);
        Prefs::SetInt(kKeyMode, 0);
        Prefs::Save();
    }
    // Stored numbers are forced into range because they are used as indices later without another
    // check; ChosenMinutes reads Durations[durIdx_] directly. A stored duration of 12 becomes 6,
    // and for the two-way choices anything but 1 counts as 0.
    durIdx_ = Mathf::Clamp(Prefs::GetInt(kKeyDuration, 1), 0, 6);
    coachIdx_ = Prefs::GetInt(kKeyCoach, 0) == 1 ? 1 : 0;
    modeIdx_ = Mathf::Clamp(Prefs::GetInt(kKeyMode, 0), 0, 3);
    ghostIdx_ = Prefs::GetInt(kKeyGhost, 0) == 1 ? 1 : 0;
    musicSrcIdx_ = Mathf::Clamp(Prefs::GetInt(kKeyMusicSource, 0), 0, 2);
    // Row 7 is the start button, so a confirm press right after the delay begins a run with the
    // stored choices.
    row_ = 7;
    state_ = State::Start;
    // Has to follow the loading of the indices above, since it passes coachIdx_ and modeIdx_ on to
    // the coach.
    SyncCoachVisual();
    SyncMusicSource(false);
    appearDelay_ = 0.25f;
    panel_.pinchWasDown = true;
    // The keyboard group is a child of the panel and goes with it, so its reference is cleared
    // too. The laser hangs on this object instead and survives, which is why it is switched off
    // separately.
    panel_.DestroyPanel();
    kbContainer_ = nullptr;
    if (LineRenderer* l = panel_.laser()) l->SetEnabled(false);
    // The gait component and the cached head and hands belong to the scene that was left; Update
    // looks them up again.
    gait_ = nullptr;
    panel_.ForgetSceneObjects();
}

// --- the per-frame driver ---

void RunScreens::Update() {
    // Unscaled time keeps the menu's timers running even when the game's time scale is zero.
    const float dt = Time::unscaledDeltaTime();
    panel_.GetHeadCamera();
    if (!gait_) gait_ = FindObjectOfType<GaitLocomotion>();

    // While the guide shows, this frame only keeps the game waiting, the gait off and the panel
    // hidden. Returning here also keeps every shortcut and click of the guide away from the page
    // handlers.
    if (OnboardingSafetyScreen::IsShowing) {
        wasOnboardingShowing_ = true;
        Waiting = true;
        Visible = true;
        if (GaitLocomotion* g = gait_.get(); g && g->enabled()) g->SetEnabled(false);
        panel_.SetShown(false);
        panel_.HidePointer();
        return;
    }
    // The flag remembered from earlier frames turns the guide's end into a single call of
    // OnOnboardingClosed.
    if (wasOnboardingShowing_) {
        wasOnboardingShowing_ = false;
        OnOnboardingClosed();
    }

    // Covers each way the page can be missing: never built, destroyed by OnScene, or hidden while
    // the guide was up. During a run a missing or hidden panel is left alone.
    if (!panel_.panel() && state_ != State::Running) Build();
    else if (panel_.panel() && !panel_.shown() && state_ != State::Running) ShowPanel();

    Visible = state_ != State::Running;
    // The gait must be enabled exactly when the menu is not visible. Comparing enabled() with
    // Visible finds a mismatch: if both are true it is switched off, if both are false it is
    // switched on, otherwise nothing is called.
    if (GaitLocomotion* g = gait_.get(); g && g->enabled() == Visible) g->SetEnabled(!Visible);

    if (Visible) panel_.UpdateCanvasMode();
    else panel_.HidePointer();

    // Until the delay has run out no page handler is called, so input is ignored, but a visible
    // panel still follows the head. OnScene sets 0.25 s and the guide's close 0.35 s.
    if (appearDelay_ > 0.0f) {
        appearDelay_ -= dt;
        if (Visible) panel_.KeepInView();
        return;
    }

    switch (state_) {
    case State::Start: UpdateStart(); break;
    case State::Profile: UpdateProfile(); break;
    case State::Running: UpdateRunning(); break;
    case State::End: UpdateEnd(); break;
    }

    // Visible is read again because the handler above may have begun a run or ended one. Four
    // times a second the page is checked for changes that came from elsewhere, such as the
    // language or the district.
    if (Visible) {
        panel_.KeepInView();
        refreshTimer_ -= dt;
        if (refreshTimer_ <= 0.0f) {
            refreshTimer_ = 0.25f;
            if (ShownChanged()) Refresh();
        }
    }
}

// --- start screen ---

int RunScreens::ChosenMinutes() const { return Durations[static_cast<size_t>(durIdx_)]; }

// Wraps both ways: one step back from index 0 lands on the last duration.
void RunScreens::StepDuration(int h) { durIdx_ = Cycle(durIdx_ + h, static_cast<int>(Durations.size())); }
void RunScreens::StepMode(int h) {
    modeIdx_ = Cycle(modeIdx_ + h, 4);
    SyncCoachVisual();
}
// Unlike duration, coach, mode and ghost, which are stored when a run begins, the music source is
// stored and applied at every step, and playback may start at once so that the choice is heard.
void RunScreens::StepMusicSource(int h) {
    musicSrcIdx_ = Cycle(musicSrcIdx_ + h, 3);
    SyncMusicSource(true);
}

// Works in three stages: shortcuts, then the pointer, then stick, arrow keys and confirm. A click
// that acts returns at once, so Confirm() is not read in the same frame and one press cannot do
// two things.
void RunScreens::UpdateStart() {
    Input::SetCursorLocked(false);
    if (KeyDown(Key::P)) {
        OpenProfileMenu();
        return;
    }
    if (KeyDown(Key::H) || KeyDown(Key::F1)) {
        OnboardingSafetyScreen::Show();
        return;
    }

    float nx = 0.0f, ny = 0.0f;
    bool clicked = false;
    bool guideHover = false, gearHover = false;
    if (panel_.GetNormalizedPointer(nx, ny, clicked)) {
        // The click areas are larger than what is drawn, which makes them easier to hit with a
        // shaking ray. The start button, for example, is drawn from 0.22 to 0.78 across but reacts
        // from 0.18 to 0.82.
        if (InRect(nx, ny, 0.02f, 0.88f, 0.36f, 0.99f)) {
            guideHover = true;
            if (clicked) {
                OnboardingSafetyScreen::Show();
                return;
            }
        } else if (InRect(nx, ny, 0.64f, 0.88f, 0.98f, 0.99f)) {
            gearHover = true;
            if (clicked) {
                OpenProfileMenu();
                return;
            }
        } else if (InRect(nx, ny, 0.18f, 0.175f, 0.82f, 0.285f)) {
            SelectRow(7);
            if (clicked) {
                BeginRun();
                return;
            }
        } else if (InRect(nx, ny, 0.18f, 0.118f, 0.82f, 0.175f)) {
            SelectRow(8);
            if (clicked) {
                OpenProfileMenu();
                return;
            }
        } else if (InRect(nx, ny, 0.14f, 0.38f, 0.86f, 0.69f)) {
            // Rows 0 to 6 are the first seven lines of the body text, so the line under the
            // pointer is directly the row index. Anything that makes a row wrap or adds a line
            // above it shifts this mapping.
            const int line = MenuPanel::GetHoveredBodyLine(body_.get(), ny, 7);
            if (line != -1) SelectRow(line);
            // A click off the lines changes nothing: the row still selected may be one the pointer left.
            if (clicked) {
                if (line == -1) return;
                // The part of the row clicked: left of its middle steps back or lowers.
                const float middle = row_ == 2 ? 0.44f : row_ >= 5 ? 0.5f : 0.46f;
                ChangeValue(nx < middle ? -1 : 1);
                return;
            }
        }
    }
    // The top labels have no row of their own, so their highlight is redrawn only when the hover
    // state flips, not in every frame.
    if (guideHover != hoverTopGuide_ || gearHover != hoverTopGear_) {
        hoverTopGuide_ = guideHover;
        hoverTopGear_ = gearHover;
        Refresh();
    }

    // v moves the selection and h changes the value. Row 8 has no value, so a sideways step opens
    // the profile; on row 7 ChangeValue does nothing.
    int v = 0, h = 0;
    ReadSteps(v, h);
    if (v != 0) {
        row_ = Cycle(row_ + v, Rows);
        Refresh();
        MenuPanel::Tick();
    }
    if (h != 0) {
        if (row_ == 8) {
            OpenProfileMenu();
            return;
        }
        ChangeValue(h);
    }
    // On a value row confirm steps forward by one, which makes every setting reachable with a
    // single button because the choices wrap.
    if (Confirm()) {
        if (row_ == 7) BeginRun();
        else if (row_ == 8) OpenProfileMenu();
        else ChangeValue(1);
    }
}

// The early return matters: a pointer resting on a row calls this in each frame and would
// otherwise tick and redraw constantly.
void RunScreens::SelectRow(int r) {
    if (r == row_) return;
    row_ = r;
    Refresh();
    MenuPanel::Tick();
}

// Acts on the selected row, so a caller using the pointer has to select the row first. The two-way
// rows flip whatever the direction is, and the volume rows move by a tenth per step.
void RunScreens::ChangeValue(int dir) {
    switch (row_) {
    case 0: StepDuration(dir); break;
    case 1: coachIdx_ = 1 - coachIdx_; SyncCoachVisual(); break;
    case 2: StepMode(dir); break;
    case 3: ghostIdx_ = 1 - ghostIdx_; break;
    case 4: StepMusicSource(dir); break;
    case 5: QuestAudioManager::Instance()->AdjustMusic(static_cast<float>(dir) * 0.1f, true); break;
    case 6: QuestAudioManager::Instance()->AdjustSfx(static_cast<float>(dir) * 0.1f, true); break;
    default: return; // the start button and the profile line have no value
    }
    Refresh();
    MenuPanel::Tick();
}

// Positive v means one row down and positive h means to the right. Both sticks are read first and
// an arrow key then overrides them on its axis; when two opposite arrows go down together, right
// and down win.
void RunScreens::ReadSteps(int& v, int& h) {
    v = StickStep(true);
    h = StickStep(false);
    if (!Input::keyboardPresent()) return;
    if (Input::GetKeyDown(Key::RightArrow)) h = 1;
    else if (Input::GetKeyDown(Key::LeftArrow)) h = -1;
    if (Input::GetKeyDown(Key::DownArrow)) v = 1;
    else if (Input::GetKeyDown(Key::UpArrow)) v = -1;
}

// Turns a held stick into single steps, reading whichever stick is pushed further. A step needs at
// least 0.7 on the asked axis, and the other axis must not be larger, so a diagonal push does not
// move both ways.
int RunScreens::StickStep(bool vertical) {
    const Vector2 l = XRInput::Thumbstick(Controller::LTouch), r = XRInput::Thumbstick(Controller::RTouch);
    const Vector2 s = l.sqrMagnitude() > r.sqrMagnitude() ? l : r;
    // ReadSteps calls this twice per frame, once per axis, and the cooldown is shared. Each call
    // therefore takes off half the frame time: at 0.02 s per frame the two calls remove 0.01 s
    // each.
    stickCooldown_ -= 0.5f * Time::unscaledDeltaTime();
    // Letting the stick return near the centre clears the cooldown, so quick flicks each count.
    // Between 0.3 and 0.7 nothing fires and nothing is cleared.
    if (std::fabs(s.x) < 0.3f && std::fabs(s.y) < 0.3f) {
        stickCooldown_ = 0.0f;
        return 0;
    }
    const float axis = vertical ? s.y : s.x, other = vertical ? s.x : s.y;
    if (stickCooldown_ > 0.0f || std::fabs(axis) < 0.7f || std::fabs(other) > std::fabs(axis)) return 0;
    // A stick held over repeats after 0.3 s of counted cooldown. Setting it in the vertical call
    // also blocks the horizontal call of the same frame.
    stickCooldown_ = 0.3f;
    // Stick up is positive y while rows count downwards, hence the sign change: pushing up gives
    // -1, the previous row.
    const float value = vertical ? -s.y : s.x;
    return value > 0.0f ? 1 : -1;
}

// True only in the frame a button or key goes down. Callers have to deal with a pointer click
// first, because a trigger press is accepted here wherever the ray points.
bool RunScreens::Confirm() const {
    if (XRInput::GetDown(ControllerButton::A, Controller::RTouch) || XRInput::GetDown(ControllerButton::X, Controller::LTouch) ||
        XRInput::GetDown(ControllerButton::IndexTrigger, Controller::RTouch) ||
        XRInput::GetDown(ControllerButton::IndexTrigger, Controller::LTouch) ||
        XRInput::GetDown(ControllerButton::IndexTrigger, Controller::Active))
        return true;
    return Input::keyboardPresent() &&
           (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter) || Input::GetKeyDown(Key::Space));
}

void RunScreens::ApplyCoachChoice() {
    VirtualCoachPacer* coach = VirtualCoachPacer::Instance();
    if (!coach) return;
    const auto chosen = coachIdx_ == 1 ? VirtualCoachPacer::CoachGender::Male_Adam : VirtualCoachPacer::CoachGender::Female_Sara;
    // The coach offers only a toggle, so it is called just when the active one differs; calling it
    // regardless would swap to the wrong coach at every sync.
    if (coach->activeCoach != chosen) coach->ToggleCoachGender();
    coach->currentWorkoutMode = ModeFor(modeIdx_);
}

void RunScreens::SyncCoachVisual() { ApplyCoachChoice(); }

void RunScreens::SyncMusicSource(bool playImmediately) {
    Prefs::SetInt(kKeyMusicSource, musicSrcIdx_);
    Prefs::Save();
    if (MusicPlayerLink* m = MusicPlayerLink::Current()) m->SetMusicSourceMode(musicSrcIdx_, playImmediately);
}

void RunScreens::BeginRun() { BeginRunOf(static_cast<float>(ChosenMinutes())); }

// Closes the menu without starting a session: neither the progress nor the game manager is told,
// and Waiting keeps its value. From here UpdateRunning still accepts the end gesture and leads to
// the end page.
void RunScreens::LeaveWithoutRun() {
    GhostRunner::ShowGhost = ghostIdx_ == 0; // the choices hold for the runner's free roam too
    state_ = State::Running;
    Visible = false;
    panel_.SetShown(false);
    panel_.HidePointer();
}

// The order matters: choices are stored first, then the progress session and the coach are
// prepared, then the game starts, and only after that do the flags drop and the coach director
// begin.
void RunScreens::BeginRunOf(float minutes) {
    Log::Info("<color=#00FF9D>[RunScreens] 🏃 INIZIO CORSA avviato con successo!</color>");
    Prefs::SetInt(kKeyDuration, durIdx_);
    Prefs::SetInt(kKeyCoach, coachIdx_);
    Prefs::SetInt(kKeyMode, modeIdx_);
    Prefs::SetInt(kKeyGhost, ghostIdx_);
    Prefs::SetInt(kKeyMusicSource, musicSrcIdx_);
    Prefs::Save();
    if (MusicPlayerLink* m = MusicPlayerLink::Current()) m->SetMusicSourceMode(musicSrcIdx_, false);
    // Rounds to the nearest whole minute; with the default rounding mode a half goes to the even
    // neighbour, so 12.5 gives 12.
    RunProgress::BeginSession(static_cast<int>(std::lrintf(minutes)));
    // Set after BeginSession and before Save, so that the stored session carries the mode chosen
    // on this page.
    RunProgress::D().isProgramMode = modeIdx_ == 0;
    RunProgress::Save();
    ApplyCoachChoice();
    GhostRunner::ShowGhost = ghostIdx_ == 0;
    if (QuestGameManager* gm = QuestGameManager::Instance()) {
        // Zero minutes or less stands for a run without a time limit, which the game manager
        // starts through a separate call.
        if (minutes <= 0.0f) gm->StartFreeRun();
        else gm->StartGame(minutes);
    }
    Waiting = false;
    Visible = false;
    state_ = State::Running;
    // Clears what is left of an earlier end gesture, so the new run starts counting the hold from
    // zero.
    endHold_ = 0.0f;
    panel_.SetShown(false);
    panel_.HidePointer();
    if (CoachDirector* d = CoachDirector::Instance()) d->BeginAfterMenu();
    MenuPanel::Haptic();
}

// --- run ending and the end screen ---

void RunScreens::UpdateRunning() {
    // Hands can appear in the middle of a run, and with the menu hidden no pointer query looks for
    // them; the end gesture needs the left one.
    panel_.EnsurePointers();
    bool held = XRInput::Get(ControllerButton::Start, Controller::Active);
    if (XRHand* left = panel_.leftHand(); left && left->isTracked() && left->GetFingerIsPinching(HandFinger::Index))
        held = true;
    if (held) {
        // Counts unscaled seconds while the button or the pinch is held and returns to zero on
        // release. The value is negative after the gesture has fired, which stops the count until
        // it is let go.
        if (endHold_ >= 0.0f) endHold_ += Time::unscaledDeltaTime();
    } else {
        endHold_ = 0.0f;
    }
    const bool fire = KeyDown(Key::Backspace) || KeyDown(Key::Escape) || endHold_ >= 1.5f;
    if (!fire) return;
    // Locks the gesture: a hold that goes on cannot reach 1.5 s again, and only a release sets the
    // counter back to 0.
    endHold_ = -999.0f;
    MenuPanel::Tick();
    QuestGameManager* gm = QuestGameManager::Instance();
    // Ending the workout may raise the win or over event inside this call, in which case
    // OnGameEnded has already run when the state is checked on the next line.
    if (gm && gm->IsGameActive()) gm->EndWorkoutNow();
    if (state_ != State::End) OnGameEnded(); // no workout, or one that raised no end
}

void RunScreens::OnGameEnded() {
    // The game's events and the end gesture can both arrive for the same run; only the first
    // finishes it and builds the summary page.
    if (state_ == State::End) return;
    // Runs before Refresh below, because the end page is written from CoachDirector::LastRun.
    if (CoachDirector* d = CoachDirector::Instance()) d->FinishRun();
    state_ = State::End;
    Visible = true;
    kbOpen_ = false;
    ProfileOpen = false;
    // A pinch still held from the end gesture must be released before it can click.
    panel_.pinchWasDown = true;
    if (!panel_.panel()) Build();
    panel_.SetShown(true);
    panel_.UpdateCanvasMode();
    panel_.Place(true);
    Refresh();
    MenuPanel::Haptic();
}

// The button colours are set in every frame straight from the hover result, so this page needs no
// hover fields and no refresh for its highlight.
void RunScreens::UpdateEnd() {
    Input::SetCursorLocked(false);
    const bool quitKey = XRInput::GetDown(ControllerButton::B, Controller::RTouch) || KeyDown(Key::Backspace) ||
                         KeyDown(Key::Escape);
    float nx = 0.0f, ny = 0.0f;
    bool clicked = false;
    bool restartHover = false, quitHover = false;
    if (panel_.GetNormalizedPointer(nx, ny, clicked)) {
        if (InRect(nx, ny, 0.18f, 0.175f, 0.82f, 0.285f)) restartHover = true;
        else if (InRect(nx, ny, 0.25f, 0.08f, 0.75f, 0.17f)) quitHover = true;
    }
    if (Image* bg = startBtnBg_.get())
        bg->SetColor(restartHover ? Color(0.08f, 0.38f, 0.24f, 1.0f) : Color(0.06f, 0.26f, 0.17f, 0.98f));
    if (Outline* o = startBtnOutline_.get())
        o->SetEffectColor(restartHover ? Color(0.3f, 1.0f, 0.7f, 1.0f) : Color(0.0f, 0.95f, 0.5f, 0.7f));
    if (Image* bg = endExitBtnBg_.get())
        bg->SetColor(quitHover ? Color(0.42f, 0.08f, 0.08f, 1.0f) : Color(0.25f, 0.06f, 0.06f, 0.95f));
    if (Outline* o = endExitBtnOutline_.get())
        o->SetEffectColor(quitHover ? Color(1.0f, 0.5f, 0.5f, 1.0f) : Color(0.95f, 0.25f, 0.25f, 0.7f));

    if (quitKey || (clicked && quitHover)) {
        MenuPanel::Tick();
        Log::Info("[RunScreens] uscita dal gioco");
        Engine::Current().RequestQuit();
        return;
    }
    // Confirm restarts wherever the pointer is, except over the quit button, where a trigger press
    // must not be taken for a restart. Quitting has been handled above, so it wins when both are
    // asked for.
    if ((clicked && restartHover) || (Confirm() && !quitHover)) {
        MenuPanel::Tick();
        // Reloading the active scene raises the scene event, and OnScene then brings back the
        // start page with the stored choices.
        SceneManager::LoadScene(SceneManager::ActiveSceneBuildIndex());
    }
}

// --- texts ---

const Culture& RunScreens::Cul() {
    if (CoachDirector* d = CoachDirector::Instance()) return d->Culture();
    return CoachDirector::CultureFor(Loc::Current());
}

std::string RunScreens::GuideLabel(int lang) {
    switch (lang) {
    case 0: return "GUIDA & SICUREZZA";
    case 2: return "GUÍA Y SEGURIDAD";
    case 3: return "GUIDE & SÉCURITÉ";
    case 4: return "ANLEITUNG & SICHERHEIT";
    case 5: return "GUIA E SEGURANÇA";
    default: return "GUIDE & SAFETY";
    }
}

std::string RunScreens::KeyboardLabel(int lang) {
    switch (lang) {
    case 0: return "⌨ TASTIERA VR";
    case 2: return "⌨ TECLADO VR";
    case 3: return "⌨ CLAVIER VR";
    case 4: return "⌨ VR-TASTATUR";
    case 5: return "⌨ TECLADO VR";
    default: return "⌨ VR KEYBOARD";
    }
}

// Each row must stay a single line ending in one newline, since the pointer finds rows by counting
// lines. The value may carry its own colour tags, which nest inside the row's colour.
std::string RunScreens::Row(int i, const std::string& label, const std::string& value) const {
    if (i == row_) return "<color=#00E676><b>" + label + ":   <   " + value + "   ></b></color>\n";
    return "<color=#C8D3E0>" + label + ":   " + value + "</color>\n";
}

// The bar has ten steps, which matches the tenth by which ChangeValue moves a volume: each press
// shifts it by one mark.
std::string RunScreens::SliderRow(int i, const std::string& label, float val) const {
    const std::string bar = QuestAudioManager::FormatSlider(val, 10);
    if (i == row_) return "<color=#00E676><b>" + label + ":   " + bar + "</b></color>\n";
    return "<color=#C8D3E0>" + label + ":   " + bar + "</color>\n";
}

// The bracketed steps are plain text, not buttons. UpdateProfile decides by the horizontal
// position of the click which one was meant, so a change in their order or width calls for new
// limits there.
std::string RunScreens::ProfileRow(int i, const std::string& label, const std::string& value, bool stepBtns) const {
    if (i == profileRow_) {
        if (stepBtns) return "<color=#00E676><b>" + label + ":   [ -5 ]  [ - ]  <  " + value + "  >  [ + ]  [ +5 ]</b></color>\n";
        return "<color=#00E676><b>" + label + ":   <   " + value + "   ></b></color>\n";
    }
    if (stepBtns) return "<color=#C8D3E0>" + label + ":   [ -5 ]  [ - ]  " + value + "  [ + ]  [ +5 ]</color>\n";
    return "<color=#C8D3E0>" + label + ":   " + value + "</color>\n";
}

std::string RunScreens::Stat(const std::string& label, const std::string& value) {
    return "<color=#C8D3E0>" + label + ":</color>  <b>" + value + "</b>\n";
}

std::string RunScreens::StartLabel(int stage) const {
    if (modeIdx_ == 0) return PT::F("st_start_stage", stage);
    if (modeIdx_ == 1) return PT::T("st_start_free");
    return PT::T("st_start");
}

// Collects what the page depends on and compares it with what was last written. When something
// differs the new values are remembered and true is returned, so a second call straight after
// reports no change on the start and end pages.
bool RunScreens::ShownChanged() {
    // The editor is always rewritten because its cursor blinks with time. These states leave the
    // remembered values untouched, and closing the editor calls Refresh itself.
    if (state_ == State::Profile || state_ == State::Running) return true;
    Shown now;
    now.state = state_;
    now.row = row_;
    now.durIdx = durIdx_;
    now.coachIdx = coachIdx_;
    now.modeIdx = modeIdx_;
    now.ghostIdx = ghostIdx_;
    now.musicSrcIdx = musicSrcIdx_;
    now.hoverGear = hoverTopGear_;
    now.hoverGuide = hoverTopGuide_;
    now.lang = static_cast<int>(Loc::Current());
    now.culture = &Cul();
    now.current = &Culture::Current();
    const UserProfile& p = UserProfile::Current();
    now.weightKg = p.weightKg;
    now.heightCm = p.heightCm;
    now.nameKey = Prefs::HasKey(UserProfile::kKeyName);
    // Only the values used by the page shown are filled in; the rest keep their defaults and so
    // cannot cause a rewrite.
    if (state_ == State::End) {
        now.run = CoachDirector::LastRun;
    } else {
        // The day is included because the streak text depends on how long ago the last run was, so
        // it can change at midnight without any input.
        now.today = RunProgress::Today();
        if (const CoachDirector* d = CoachDirector::Instance()) {
            const CoachProgress& pr = d->Stats();
            now.runs = pr.runs;
            now.streak = pr.streak;
            now.lastDay = pr.lastDay;
        }
        const RunProgress::Data& data = RunProgress::D();
        now.stage = data.coachStage;
        now.monthKm = data.monthKm;
        now.monthGoal = data.monthGoal;
        MusicPlayerLink* m = MusicPlayerLink::Current();
        now.music = m;
        now.tracks = m ? m->ExternalTracksCount() : 0;
        now.musicVolume = QuestAudioManager::MusicVolume();
        now.sfxVolume = QuestAudioManager::SfxVolume();
    }
    // The two strings are compared beside the struct and copied only when something has changed,
    // so an idle check copies neither.
    const std::string& district = CitySpawnDirector::CurrentDistrictName();
    if (shownValid_ && now == shown_ && shownName_ == p.runnerName && shownDistrict_ == district) return false;
    shown_ = now;
    shownName_ = p.runnerName;
    shownDistrict_ = district;
    shownValid_ = true;
    return true;
}

// Does nothing without a panel, which lets state changes call it freely before Build; Build ends
// with a refresh of its own.
void RunScreens::Refresh() {
    if (!panel_.panel()) return;
    ShownChanged();  // remembers what this rewrite shows
    RefreshTopBar();
    switch (state_) {
    case State::Start: RefreshStart(); break;
    case State::Profile: RefreshProfile(); break;
    case State::End: RefreshEnd(); break;
    case State::Running: break;
    }
}

// The right-hand label has two roles: on the start page it shows the profile and opens the editor,
// in the editor it is the exit. Both handlers use the same rectangle and the same hover flag for
// it.
void RunScreens::RefreshTopBar() {
    Text* gear = gearBtn_.get();
    Text* guide = guideBtn_.get();
    if (state_ == State::Start) {
        const UserProfile& p = UserProfile::Current();
        const char* colour = hoverTopGear_ ? "#00FF88" : "#00E5FF";
        const char* u1 = hoverTopGear_ ? "<u>" : "";
        const char* u2 = hoverTopGear_ ? "</u>" : "";
        SetShown(gear, true);
        if (UserProfile::HasCustomProfile())
            SetText(gear, Format("<color={0}><b>{1}⚙ {2} • {3:0}kg • {4}cm{5}</b></color>", colour, u1, p.runnerName,
                                 p.weightKg, p.heightCm, u2));
        else
            SetText(gear, Format("<color={0}><b>{1}⚙ {2:0}kg • {3}cm{4}</b></color>", colour, u1, p.weightKg, p.heightCm, u2));
        SetShown(guide, true);
        SetText(guide, std::string("<color=") + (hoverTopGuide_ ? "#00FF88" : "#80DEEA") + "><b>" +
                           (hoverTopGuide_ ? "<u>" : "") + "[ ℹ " + GuideLabel(static_cast<int>(Loc::Current())) + " ]" +
                           (hoverTopGuide_ ? "</u>" : "") + "</b></color>");
    } else if (state_ == State::Profile) {
        SetShown(gear, true);
        SetText(gear, std::string("<color=") + (hoverTopGear_ ? "#FFCC80" : "#FF8A65") + "><b>[ ✕ ESCI ]</b></color>");
        SetShown(guide, false);
    } else {
        SetShown(gear, false);
        SetShown(guide, false);
    }
}

// Rewrites every element of the start page, including hiding those that belong only to the end
// page, because the same panel may have shown another page before.
void RunScreens::RefreshStart() {
    if (GameObject* kb = kbContainer_.get(); kb && kb->activeSelf()) kb->SetActive(false);
    SetText(title_.get(), "JORVANE");
    const Culture& cul = Cul();
    const int minutes = ChosenMinutes();
    const RunProgress::StageInfo stage = RunProgress::GetCurrentStage(minutes, &cul);

    sb_.clear();
    if (CoachDirector* d = CoachDirector::Instance()) {
        const CoachProgress& pr = d->Stats();
        // A streak is shown only while it is alive: last run today or yesterday. With the last run
        // on day 100 it still appears on day 101 and is gone on day 102.
        if (pr.runs >= 1 && pr.streak >= 1 && RunProgress::Today() - pr.lastDay <= 1)
            sb_ += PT::F("deck_streak", pr.streak) + "   •   ";
    }
    sb_ += "<color=#FFD54F>" + PT::T("st_month_label") + ": </color>" + RunProgress::GetMonthProgressBarText(cul);
    if (const std::string& district = CitySpawnDirector::CurrentDistrictName(); !district.empty())
        sb_ += "   •   <color=#80D8FF>Zona: " + district + "</color>";
    sb_ += "\n";
    // Each case leaves one colour tag open, and the line after the switch closes it for all of
    // them.
    switch (modeIdx_) {
    case 0:
        sb_ += "<color=#00E676><b>" + PT::F("st_stage_label", stage.stage) + ": " + stage.title + "</b> — " + stage.description;
        break;
    case 1: sb_ += "<color=#80D8FF>" + PT::T("st_stage_free_desc"); break;
    case 2: sb_ += "<color=#FFD54F>" + PT::T("st_stage_pacer_desc"); break;
    default: sb_ += "<color=#FF7043>" + PT::T("st_stage_hiit_desc"); break;
    }
    sb_ += "</color>";
    SetText(sub_.get(), sb_);

    // The order of these seven rows is fixed by ChangeValue and the pointer's line lookup: 0
    // duration, 1 coach, 2 mode, 3 ghost, 4 music source, 5 music, 6 effects.
    sb_.clear();
    sb_ += Row(0, PT::T("st_duration"), minutes < 1 ? PT::T("st_free") : PT::F("st_min", minutes));
    sb_ += Row(1, PT::T("st_coach"), coachIdx_ == 1 ? "ADAM" : "SARA");
    std::string mode;
    switch (modeIdx_) {
    case 0: mode = "<color=#00E676><b>" + PT::T("st_program_coach") + " (" + PT::F("st_stage_label", stage.stage) + ")</b></color>"; break;
    case 1: mode = "<color=#80D8FF><b>" + PT::T("st_free_run") + "</b></color>"; break;
    case 2: mode = "⚡ " + PT::T("st_mode_pacer"); break;
    default: mode = "🔥 " + PT::T("st_mode_hiit"); break;
    }
    sb_ += Row(2, PT::T("st_mode"), mode);
    // For the ghost 0 means on and 1 off, the same sense in which ShowGhost is derived from
    // ghostIdx_ == 0.
    sb_ += Row(3, PT::T("st_ghost"), ghostIdx_ == 1 ? PT::T("st_off") : PT::T("st_on"));
    // The track count is shown only when there are external tracks, and only for the two sources
    // that append it.
    std::string count;
    if (MusicPlayerLink* m = MusicPlayerLink::Current(); m && m->ExternalTracksCount() > 0)
        count = Format(" ({0} MP3)", m->ExternalTracksCount());
    std::string source;
    switch (musicSrcIdx_) {
    case 1: source = "<color=#FFD54F><b>" + PT::T("st_src_quest") + count + "</b></color>"; break;
    case 2: source = "<color=#80D8FF><b>" + PT::T("st_src_mix") + count + "</b></color>"; break;
    default: source = PT::T("st_src_game"); break;
    }
    sb_ += Row(4, PT::T("st_music_src"), source);
    sb_ += SliderRow(5, "♫ " + PT::T("st_music"), QuestAudioManager::MusicVolume());
    sb_ += SliderRow(6, "🔊 " + PT::T("st_sfx"), QuestAudioManager::SfxVolume());
    SetText(body_.get(), sb_);

    const std::string label = StartLabel(stage.stage);
    SetShown(startBtn_.get(), true);
    SetShown(startBtnBg_.get(), true);
    if (row_ == 7) {
        SetText(startBtn_.get(), "<color=#00FF88><b>>  " + label + "  <</b></color>");
        if (Image* bg = startBtnBg_.get()) bg->SetColor(Color(0.08f, 0.34f, 0.22f, 1.0f));
        if (Outline* o = startBtnOutline_.get()) o->SetEffectColor(Color(0.2f, 1.0f, 0.65f, 1.0f));
    } else {
        SetText(startBtn_.get(), "<color=#FFFFFF><b>" + label + "</b></color>");
        if (Image* bg = startBtnBg_.get()) bg->SetColor(Color(0.05f, 0.22f, 0.14f, 0.96f));
        if (Outline* o = startBtnOutline_.get()) o->SetEffectColor(Color(0.0f, 0.95f, 0.5f, 0.6f));
    }

    SetShown(profileBtn_.get(), true);
    const UserProfile& p = UserProfile::Current();
    if (UserProfile::HasCustomProfile()) {
        const std::string what = row_ == 8 ? PT::T("prof_btn_edit") : PT::T("prof_btn");
        SetText(profileBtn_.get(),
                Format(row_ == 8 ? "<color=#00E5FF><b>[ ⚙ {0} • {1} ({2:0}kg • {3}cm) ]</b></color>"
                                 : "<color=#80DEEA>[ ⚙ {0} • {1} ({2:0}kg • {3}cm) ]</color>",
                       what, p.runnerName, p.weightKg, p.heightCm));
    } else {
        SetText(profileBtn_.get(), row_ == 8 ? "<color=#00E5FF><b>[ ⚙ " + PT::T("prof_btn_new") + " ]</b></color>"
                                             : "<color=#80DEEA>[ ⚙ " + PT::T("prof_btn_new_sub") + " ]</color>");
    }
    SetShown(endExitBtn_.get(), false);
    SetShown(endExitBtnBg_.get(), false);
    SetText(help_.get(), PT::T("st_help") + "\n" + PT::T("st_end_hint"));
}

// Writes the editor straight from the current profile, which the edits change in place, so there
// is no separate draft to keep in step.
void RunScreens::RefreshProfile() {
    SetShown(endExitBtn_.get(), false);
    SetShown(endExitBtnBg_.get(), false);
    SetText(title_.get(), PT::T("prof_title"));
    SetText(sub_.get(), UserProfile::HasCustomProfile() ? PT::T("prof_sub")
                                                        : "<color=#FFD54F><b>" + PT::T("prof_sub_new") + "</b></color>");
    const UserProfile& p = UserProfile::Current();
    const std::string kb = KeyboardLabel(static_cast<int>(Loc::Current()));
    // A default name is replaced on screen by an invitation to type one; the stored name is not
    // changed here.
    const std::string shown = UserProfile::IsDefaultName(p.runnerName) ? PT::T("prof_enter_name") : p.runnerName;
    const float t = Time::unscaledTime();
    // On for the first half of each second and off for the second half: at 12.3 s the underscore
    // shows, at 12.7 s it does not. The refresh every 0.25 s is frequent enough for this.
    const char* cursor = profileRow_ == 0 && t - std::floor(t) < 0.5f ? "_" : "";
    sb_.clear();
    if (profileRow_ == 0)
        sb_ += "<color=#00E676><b>" + PT::T("prof_name") + ":   [  " + shown + cursor + "  ]   <color=#80D8FF>[ " + kb +
               " ]</color></b></color>\n";
    else
        sb_ += "<color=#C8D3E0>" + PT::T("prof_name") + ":   [  " + shown + "  ]   <size=20><color=#80DEEA>[ " + kb +
               " ]</color></size></color>\n";
    sb_ += ProfileRow(1, PT::T("prof_height"), Format("{0} cm", p.heightCm), true);
    sb_ += ProfileRow(2, PT::T("prof_weight"), Format("{0:0.0} kg", p.weightKg), true);
    sb_ += ProfileRow(3, PT::T("prof_age"), Format("{0} {1}", p.age, ToLower(PT::T("prof_age"))), true);
    sb_ += ProfileRow(4, PT::T("prof_fitness"), p.GetFitnessLabel(), false);
    // This line follows the five value rows and is no row itself; the pointer lookup is limited to
    // five lines so that it cannot be selected.
    sb_ += "<size=24><color=#FFD54F>" +
           PT::F("prof_bmr", static_cast<int>(std::nearbyint(p.BasalMetabolicRate())),
                 static_cast<int>(std::nearbyint(p.MaxHeartRate())), static_cast<int>(std::nearbyint(p.RestingHeartRate()))) +
           "</color></size>";
    SetText(body_.get(), sb_);

    if (GameObject* kbGo = kbContainer_.get(); kbGo && kbGo->activeSelf() != kbOpen_) kbGo->SetActive(kbOpen_);
    if (kbOpen_)
        SetText(kbPreviewText_.get(), "<color=#80D8FF>" + PT::T("prof_name") + ":</color>  <color=#00FF88><b>" +
                                          p.runnerName + "_</b></color>");
    // The keyboard plate covers the area of the save button and the cancel line, so both are
    // hidden while it is open.
    SetShown(startBtn_.get(), !kbOpen_);
    SetShown(startBtnBg_.get(), !kbOpen_);
    SetText(startBtn_.get(), profileRow_ == 5 ? "<size=42><color=#00E676><b>> " + PT::T("prof_save") + " <</b></color></size>"
                                              : "<size=38><color=#FFFFFF><b>" + PT::T("prof_save") + "</b></color></size>");
    SetShown(profileBtn_.get(), !kbOpen_);
    SetText(profileBtn_.get(), "<size=24><color=#90A4AE>[ Esc / ✕ Annulla modifiche ]</color></size>");
    SetText(help_.get(), PT::T("prof_help"));
}

// Works on a copy of the last run's summary; a refresh on this page changes no progress.
void RunScreens::RefreshEnd() {
    if (GameObject* kb = kbContainer_.get(); kb && kb->activeSelf()) kb->SetActive(false);
    const CoachDirector::RunSummary r = CoachDirector::LastRun;
    const Culture& cul = Cul();
    SetText(title_.get(), PT::T("end_title"));
    sb_.clear();
    const UserProfile& p = UserProfile::Current();
    if (!UserProfile::IsDefaultName(p.runnerName))
        sb_ += "<size=32><color=#00E5FF><b>" + PT::F("end_congrats_name", p.runnerName) + "</b></color></size>\n";
    if (r.record) sb_ += "<color=#FFD54F><b>" + PT::T("end_record") + "</b></color>   ";
    if (r.ghost == -1) sb_ += "<color=#59D9FF>" + PT::T("end_ghost_lost") + "</color>";
    else if (r.ghost == 1) sb_ += "<color=#59D9FF>" + PT::T("end_ghost_win") + "</color>";
    SetText(sub_.get(), sb_);

    // Splits decimal minutes for the clock: 12.75 gives 12 whole minutes and 0.75 * 60 = 45
    // seconds, shown as 12:45. Seconds are cut off, not rounded, so they cannot read 60.
    const float whole = std::floor(r.minutes);
    sb_.clear();
    sb_ += Stat(PT::T("end_dist"), Format(cul, "{0:0.00}", r.km) + " km");
    sb_ += Stat(PT::T("end_time"), Format(cul, "{0:00}:{1:00}", static_cast<int>(whole),
                                          static_cast<int>(std::floor((r.minutes - whole) * 60.0f))));
    sb_ += Stat(PT::T("end_avg"), Format(cul, "{0:0.0}", r.avgKmh) + " km/h");
    sb_ += Stat(PT::T("end_kcal"), Format(cul, "{0}", r.kcal) + " kcal");
    sb_ += Stat(PT::T("end_steps"), Format(cul, "{0:N0}", r.steps));
    sb_ += "\n";
    if (!r.saved) sb_ += "<size=28><color=#FF8A65>" + PT::T("end_short") + "</color></size>\n";
    if (r.challengeDone) sb_ += "<color=#81C784>" + PT::T("end_challenge") + "</color>\n";
    if (r.medals > 0) sb_ += "<color=#FFD54F>" + PT::F("end_medals", r.medals) + "</color>\n";
    if (r.streak > 0) sb_ += PT::F("deck_streak", r.streak) + "\n";
    // The goal counts as at least 1 km, which avoids a division by zero when none is set. 7.5 km
    // of a 10 km goal gives 75, and the result is held to 0..999.
    const int percent = Mathf::Clamp(static_cast<int>(std::nearbyint(r.weekKm / std::max(r.weekGoal, 1.0f) * 100.0f)), 0, 999);
    sb_ += PT::F("deck_week", Format(cul, "{0:0.0}", r.weekKm), Format(cul, "{0:0}", r.weekGoal), percent);
    SetText(body_.get(), sb_);

    SetShown(startBtn_.get(), true);
    SetShown(startBtnBg_.get(), true);
    SetText(startBtn_.get(), "<size=34><color=#00E676><b>" + PT::T("end_btn_restart") + "</b></color></size>");
    SetShown(endExitBtn_.get(), true);
    SetShown(endExitBtnBg_.get(), true);
    SetText(endExitBtn_.get(), "<size=24><color=#FF6B6B><b>" + PT::T("end_btn_quit") + "</b></color></size>");
    SetShown(profileBtn_.get(), false);
    SetText(help_.get(), PT::T("end_help"));
}

// --- the panel ---

void RunScreens::Build() {
    // Elements made later draw over earlier ones, so the plates come first, then the texts, the
    // keyboard, and the dot at the end. The panel survives scene loads and is removed by OnScene
    // instead.
    panel_.CreatePanel("RunScreenPanel", 50, true);
    // The hands and controllers are searched for with the panel, not in the first frame it takes a pointer.
    panel_.EnsurePointers();
    Font* f = Font::Builtin("LegacyRuntime.ttf");
    Image* bg = panel_.MakeImage("Bg", 0.0f, 0.0f, 1.0f, 1.0f, Color(0.02f, 0.05f, 0.11f, 0.96f));
    MenuPanel::AddOutline(bg->gameObject(), Color(0.0f, 0.85f, 0.65f, 0.55f), {3.0f, 3.0f});
    Image* bar = panel_.MakeImage("TopNeonBar", 0.0f, 1.0f, 1.0f, 1.0f, Color(0.0f, 0.95f, 0.6f, 1.0f));
    // The bar's anchors both lie on the top edge and give it no height; moving the lower offset
    // down makes it 8 canvas units thick.
    bar->rectTransform()->SetOffsetMin({0.0f, -8.0f});
    Image* card = panel_.MakeImage("OptionsCard", 0.14f, 0.295f, 0.86f, 0.755f, Color(0.04f, 0.11f, 0.18f, 0.9f));
    MenuPanel::AddOutline(card->gameObject(), Color(0.0f, 0.75f, 0.95f, 0.35f), {1.5f, 1.5f});

    title_ = panel_.MakeText(f, 0.91f, 0.98f, 44, FontStyle::Bold, Color(0.0f, 0.95f, 0.6f, 1.0f));
    Text* gear = panel_.MakeText(f, 0.91f, 0.97f, 22, FontStyle::Bold, Color(0.0f, 0.9f, 1.0f, 1.0f));
    // MakeText spans nearly the whole width, so the narrower texts are anchored again with Fill
    // right after they are made.
    MenuPanel::Fill(gear->rectTransform(), 0.65f, 0.91f, 0.96f, 0.97f);
    gear->SetAlignment(TextAnchor::MiddleRight);
    gearBtn_ = gear;
    Text* guide = panel_.MakeText(f, 0.91f, 0.97f, 22, FontStyle::Bold, Color(0.0f, 0.85f, 1.0f, 1.0f));
    MenuPanel::Fill(guide->rectTransform(), 0.04f, 0.91f, 0.35f, 0.97f);
    guide->SetAlignment(TextAnchor::MiddleLeft);
    guideBtn_ = guide;
    Text* sub = panel_.MakeText(f, 0.76f, 0.89f, 22, FontStyle::Normal, Color::white());
    sub->SetLineSpacing(1.2f);
    sub_ = sub;
    Text* body = panel_.MakeText(f, 0.30f, 0.75f, 24, FontStyle::Normal, Color::white());
    body->SetLineSpacing(1.3f);
    body_ = body;

    Image* startBg = panel_.MakeImage("StartBtnBg", 0.22f, 0.18f, 0.78f, 0.27f, Color(0.06f, 0.26f, 0.17f, 0.98f));
    startBtnBg_ = startBg;
    startBtnOutline_ = MenuPanel::AddOutline(startBg->gameObject(), Color(0.0f, 0.95f, 0.5f, 0.9f), {2.5f, 2.5f});
    Text* start = panel_.MakeText(f, 0.18f, 0.27f, 34, FontStyle::Bold, Color(0.0f, 0.95f, 0.5f, 1.0f));
    MenuPanel::Fill(start->rectTransform(), 0.22f, 0.18f, 0.78f, 0.27f);
    startBtn_ = start;
    Text* profile = panel_.MakeText(f, 0.12f, 0.175f, 21, FontStyle::Bold, Color(0.5f, 0.9f, 1.0f, 1.0f));
    MenuPanel::Fill(profile->rectTransform(), 0.18f, 0.12f, 0.82f, 0.175f);
    profileBtn_ = profile;

    Image* exitBg = panel_.MakeImage("EndExitBtnBg", 0.28f, 0.088f, 0.72f, 0.165f, Color(0.25f, 0.06f, 0.06f, 0.95f));
    endExitBtnBg_ = exitBg;
    endExitBtnOutline_ = MenuPanel::AddOutline(exitBg->gameObject(), Color(0.95f, 0.25f, 0.25f, 0.7f), {2.0f, 2.0f});
    Text* exit = panel_.MakeText(f, 0.088f, 0.165f, 24, FontStyle::Bold, Color(1.0f, 0.42f, 0.42f, 1.0f));
    MenuPanel::Fill(exit->rectTransform(), 0.28f, 0.088f, 0.72f, 0.165f);
    endExitBtn_ = exit;
    // The quit button belongs to the end page alone and stays hidden until RefreshEnd shows it.
    exitBg->gameObject()->SetActive(false);
    exit->gameObject()->SetActive(false);

    help_ = panel_.MakeText(f, 0.01f, 0.062f, 17, FontStyle::Normal, Color(0.65f, 0.75f, 0.88f, 1.0f));

    BuildVirtualKeyboard(f);
    panel_.MakeDot();
    // The laser hangs on this object and not on the panel, so later rebuilds find it already made.
    panel_.EnsureLaser(gameObject(), "RunScreensLaserRay");
    panel_.UpdateCanvasMode();
    panel_.Place(true);
    // Comes last because it writes into the elements created above and sets which of them the
    // current page shows.
    Refresh();
}

// Builds the plate, the preview line and thirty keys in a group that fills the panel. Because of
// that, the keys' anchors are also panel coordinates, and the same numbers serve for drawing and
// for the pointer test.
void RunScreens::BuildVirtualKeyboard(Font* f) {
    GameObject* group = GameObject::Create("VirtualKeyboardVR");
    group->transform()->SetParent(panel_.panel()->transform(), false);
    MenuPanel::Fill(RectTransform::Of(group), 0.0f, 0.0f, 1.0f, 1.0f);
    kbContainer_ = group;
    Image* bg = panel_.MakeImage("KbBg", 0.18f, 0.09f, 0.82f, 0.43f, Color(0.02f, 0.07f, 0.13f, 0.98f), group);
    MenuPanel::AddOutline(bg->gameObject(), Color(0.0f, 0.95f, 0.65f, 0.85f), {2.0f, 2.0f});

    auto makeLabel = [&](GameObject* parent, const char* name, int size, Color col) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        Text* t = go->AddComponent<Text>();
        if (f) t->SetFont(f);
        t->SetFontSize(size);
        t->SetFontStyle(FontStyle::Bold);
        t->SetColor(col);
        t->SetAlignment(TextAnchor::MiddleCenter);
        t->SetSupportRichText(true);
        t->SetRaycastTarget(false);
        return t;
    };
    Text* preview = makeLabel(group, "KbPreview", 24, Color::white());
    MenuPanel::Fill(preview->rectTransform(), 0.2f, 0.365f, 0.8f, 0.422f);
    kbPreviewText_ = preview;

    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 10; ++c) {
            // Key 13 is row 1, column 3: x = 0.195 + 3 * 0.061 = 0.378, top = 0.355 - 0.085 = 0.27
            // and bottom = 0.196. The pitch is larger than the key, which leaves a gap of 0.005
            // across and 0.011 down.
            const int i = r * 10 + c;
            const float x = 0.195f + 0.061f * static_cast<float>(c);
            const float top = 0.355f - 0.085f * static_cast<float>(r), bottom = top - 0.074f;
            kbKeyNormRects_[static_cast<size_t>(i)] = Rect(x, bottom, 0.056f, 0.074f);
            const std::string label = KbLabels[static_cast<size_t>(i)];
            Image* key = panel_.MakeImage("Key_" + label, x, bottom, x + 0.056f, top, Color(0.07f, 0.18f, 0.28f, 0.98f), group);
            MenuPanel::AddOutline(key->gameObject(), Color(0.0f, 0.85f, 1.0f, 0.45f), {1.0f, 1.0f});
            kbKeyBgs_[static_cast<size_t>(i)] = key;
            const bool close = label == "✓ CHIUDI";
            // Counts code points and not bytes, because the erase symbol is one character stored
            // in several bytes and should still get the large size.
            Text* t = makeLabel(key->gameObject(), "Label", CodePointCount(label) < 3 ? 22 : 15,
                                close ? Color(0.4f, 1.0f, 0.7f, 1.0f) : Color::white());
            MenuPanel::Fill(t->rectTransform(), 0.0f, 0.0f, 1.0f, 1.0f);
            t->SetText(label);
        }
    UpdateVirtualKeyboardVisuals();
    // Hidden only after all keys exist and have their resting colours; OpenVirtualKeyboard
    // switches the whole group on.
    group->SetActive(false);
}

// Recolours all thirty keys from kbHoveredKey_, with red tones for the two erasing keys and green
// for close. Callers use it when the hover changes, not in every frame; keys that are gone are
// skipped.
void RunScreens::UpdateVirtualKeyboardVisuals() {
    for (int i = 0; i < 30; ++i) {
        Image* key = kbKeyBgs_[static_cast<size_t>(i)].get();
        if (!key) continue;
        const std::string_view label = KbLabels[static_cast<size_t>(i)];
        const bool hovered = i == kbHoveredKey_;
        Color c = hovered ? Color(0.12f, 0.45f, 0.62f, 1.0f) : Color(0.07f, 0.18f, 0.28f, 0.98f);
        if (label == "⌫" || label == "SVUOTA")
            c = hovered ? Color(0.55f, 0.22f, 0.18f, 1.0f) : Color(0.32f, 0.12f, 0.10f, 0.98f);
        else if (label == "✓ CHIUDI")
            c = hovered ? Color(0.10f, 0.55f, 0.32f, 1.0f) : Color(0.06f, 0.35f, 0.20f, 0.98f);
        key->SetColor(c);
    }
}

// --- profile editor ---

void RunScreens::OpenProfileMenu() {
    state_ = State::Profile;
    ProfileOpen = true;
    profileRow_ = 0;
    numBuffer_.clear();
    kbOpen_ = false;
    // Edits go straight into the current profile and many are saved at once, so this copy is the
    // only way back when the user cancels.
    const UserProfile& p = UserProfile::Current();
    snapshotName_ = p.runnerName;
    snapshotHeight_ = p.heightCm;
    snapshotWeight_ = p.weightKg;
    snapshotAge_ = p.age;
    snapshotFitness_ = p.fitness;
    if (GameObject* kb = kbContainer_.get()) kb->SetActive(false);
    Refresh();
    MenuPanel::Tick();
}

// Saves in both cases. A cancel has to save as well, because earlier steps may already have stored
// the edited values and the restored ones must replace them.
void RunScreens::CloseProfileMenu(bool save) {
    kbOpen_ = false;
    if (GameObject* kb = kbContainer_.get()) kb->SetActive(false);
    UserProfile& p = UserProfile::Current();
    if (!save) {
        p.runnerName = snapshotName_;
        p.heightCm = snapshotHeight_;
        p.weightKg = snapshotWeight_;
        p.age = snapshotAge_;
        p.fitness = snapshotFitness_;
    }
    p.Save();
    state_ = State::Start;
    ProfileOpen = false;
    // The rest of the start page is taken up again: the coach gets the current choice and the
    // start button is selected.
    SyncCoachVisual();
    row_ = 7;
    Refresh();
    MenuPanel::Tick();
}

void RunScreens::OpenVirtualKeyboard() {
    kbOpen_ = true;
    kbHoveredKey_ = -1;
    UserProfile& p = UserProfile::Current();
    // The default name is emptied so that typing starts fresh; closing the keyboard puts it back
    // if nothing was entered.
    if (UserProfile::IsDefaultName(p.runnerName)) p.runnerName.clear();
    if (GameObject* kb = kbContainer_.get()) kb->SetActive(true);
    UpdateVirtualKeyboardVisuals();
    Refresh();
    MenuPanel::Tick();
}

void RunScreens::CloseVirtualKeyboard() {
    kbOpen_ = false;
    kbHoveredKey_ = -1;
    if (GameObject* kb = kbContainer_.get()) kb->SetActive(false);
    UserProfile& p = UserProfile::Current();
    // A name that is empty or holds only spaces and tabs becomes the default name before the save.
    // An empty string leaves the loop with blank still true.
    bool blank = true;
    for (char c : p.runnerName) blank = blank && (c == ' ' || c == '\t');
    if (blank) p.runnerName = UserProfile::kDefaultName;
    p.Save();
    Refresh();
    MenuPanel::Tick();
}

// The limits of the editor: height 120 to 220 cm, weight 35 to 160 kg, age 12 to 90. A height of
// 122 lowered by 5 gives 117 and is brought back to 120.
void RunScreens::ClampProfile() {
    UserProfile& p = UserProfile::Current();
    p.heightCm = Mathf::Clamp(p.heightCm, 120, 220);
    p.weightKg = Mathf::Clamp(p.weightKg, 35.0f, 160.0f);
    p.age = Mathf::Clamp(p.age, 12, 90);
}

// Returns false for the name and save rows, which have no number. Fitness uses only the sign of
// the step and wraps through its five levels, while the other values stop at their limits. Saving
// is left to the caller.
bool RunScreens::StepProfileValue(int step, bool cyclicByHalf) {
    UserProfile& p = UserProfile::Current();
    switch (profileRow_) {
    case 1: p.heightCm += step; break;
    case 2: p.weightKg += static_cast<float>(step); break;
    case 3: p.age += step; break;
    case 4: p.fitness = static_cast<FitnessLevel>(Cycle(static_cast<int>(p.fitness) + (step < 0 ? -1 : 1), 5)); break;
    default: return false;
    }
    ClampProfile();
    return true;
}

// Goes through back, erase and Enter first, then the pointer, then sticks, arrows and confirm.
// With the keyboard open the function ends before the row handling, so the rows underneath do not
// react.
void RunScreens::UpdateProfile() {
    Input::SetCursorLocked(false);
    // Backspace erases while the name row is selected and goes back on every other row. The first
    // back closes an open keyboard, the next one leaves the editor and keeps the changes.
    const bool back = KeyDown(Key::Escape) || (profileRow_ != 0 && KeyDown(Key::Backspace)) ||
                      XRInput::GetDown(ControllerButton::B, Controller::RTouch);
    if (back) {
        if (kbOpen_) CloseVirtualKeyboard();
        else CloseProfileMenu(true);
        return;
    }
    if (KeyDown(Key::Backspace)) HandleBackspace();
    // Enter is also one of Confirm()'s keys; returning here keeps one press from both moving to
    // the next row and changing its value.
    if (KeyDown(Key::Return) || KeyDown(Key::KeypadEnter)) {
        HandleEnter();
        return;
    }

    float nx = 0.0f, ny = 0.0f;
    bool clicked = false;
    const bool hit = panel_.GetNormalizedPointer(nx, ny, clicked);

    if (kbOpen_) {
        int hovered = -1;
        if (hit)
            for (int i = 0; i < 30; ++i) {
                const Rect& r = kbKeyNormRects_[static_cast<size_t>(i)];
                // The right and top edges are excluded here, unlike in InRect, and at most one key
                // is taken as hovered.
                if (nx >= r.x && nx < r.x + r.width && ny >= r.y && ny < r.y + r.height) {
                    hovered = i;
                    break;
                }
            }
        if (hovered != kbHoveredKey_) {
            kbHoveredKey_ = hovered;
            UpdateVirtualKeyboardVisuals();
            if (hovered != -1) MenuPanel::Tick();
        }
        // A click on a key types it. A click in the gaps or the margin of the plate is ignored, so
        // a near miss does not close the keyboard, while one outside the plate or off the panel
        // does.
        if (clicked) {
            if (kbHoveredKey_ != -1) ExecuteVirtualKey(kbHoveredKey_);
            else if (!(hit && InRect(nx, ny, 0.17f, 0.08f, 0.83f, 0.44f))) CloseVirtualKeyboard();
            return;
        }
        // Moving the stick up or down leaves the name: the keyboard closes, which saves, and the
        // neighbouring row is selected.
        const int v = StickStep(true);
        if (v != 0) {
            CloseVirtualKeyboard();
            profileRow_ = Cycle(profileRow_ + v, ProfileRows);
            Refresh();
        }
        return;
    }

    bool exitHover = false;
    if (hit) {
        if (InRect(nx, ny, 0.64f, 0.88f, 0.98f, 0.99f)) {
            exitHover = true;
            if (clicked) {
                CloseProfileMenu(true);
                return;
            }
        } else if (InRect(nx, ny, 0.18f, 0.17f, 0.82f, 0.285f)) {
            if (profileRow_ != 5) {
                profileRow_ = 5;
                Refresh();
                MenuPanel::Tick();
            }
            if (clicked) {
                CloseProfileMenu(true);
                return;
            }
        } else if (InRect(nx, ny, 0.18f, 0.09f, 0.82f, 0.17f)) {
            if (clicked) {
                CloseProfileMenu(false);
                return;
            }
        } else if (InRect(nx, ny, 0.14f, 0.44f, 0.86f, 0.65f)) {
            const int line = MenuPanel::GetHoveredBodyLine(body_.get(), ny, 5);
            if (line != -1 && line != profileRow_) {
                profileRow_ = line;
                // Digits typed so far belong to the row being left and must not continue a number
                // in the next one.
                numBuffer_.clear();
                Refresh();
                MenuPanel::Tick();
            }
            if (clicked && line != -1) {
                if (profileRow_ == 0) {
                    OpenVirtualKeyboard();
                    return;
                }
                // The limits follow the bracketed steps of ProfileRow: a click at 0.40 gives -5,
                // at 0.45 -1, at 0.55 +1 and at 0.60 +5. Fitness has no large steps, so only the
                // left and right halves count.
                const int step = profileRow_ == 4 ? (nx < 0.5f ? -1 : 1)
                                 : nx < 0.42f    ? -5
                                 : nx < 0.5f     ? -1
                                 : nx <= 0.58f   ? 1
                                                 : 5;
                StepProfileValue(step, false);
                UserProfile::Current().Save();
                Refresh();
                MenuPanel::Tick();
                return;
            }
        }
    }
    if (exitHover != hoverTopGear_) {
        hoverTopGear_ = exitHover;
        Refresh();
    }

    int v = 0, h = 0;
    ReadSteps(v, h);
    if (v != 0) {
        profileRow_ = Cycle(profileRow_ + v, ProfileRows);
        numBuffer_.clear();
        MenuPanel::Tick();
        Refresh();
    }
    if (h != 0) {
        // Shift turns an arrow or stick step into five, except for fitness, where only the
        // direction counts.
        const bool shift = Input::keyboardPresent() && (Input::GetKey(Key::LeftShift) || Input::GetKey(Key::RightShift));
        if (profileRow_ == 0) {
            OpenVirtualKeyboard();
            return;
        }
        StepProfileValue(shift && profileRow_ != 4 ? h * 5 : h, false);
        UserProfile::Current().Save();
        Refresh();
        MenuPanel::Tick();
    }
    // With one button alone, confirm runs through a value and starts again near its low end.
    // Height goes from 205 to 210 and then to 140; these cycles stay inside the limits of
    // ClampProfile, so no clamping follows.
    if (Confirm()) {
        UserProfile& p = UserProfile::Current();
        switch (profileRow_) {
        case 0: OpenVirtualKeyboard(); return;
        case 1: p.heightCm = p.heightCm >= 210 ? 140 : p.heightCm + 5; break;
        case 2: p.weightKg = p.weightKg >= 130.0f ? 50.0f : p.weightKg + 2.0f; break;
        case 3: p.age = p.age >= 75 ? 20 : p.age + 2; break;
        case 4: p.fitness = static_cast<FitnessLevel>(Cycle(static_cast<int>(p.fitness) + 1, 5)); break;
        default: CloseProfileMenu(true); return;
        }
        p.Save();
        numBuffer_.clear();
        Refresh();
        MenuPanel::Tick();
    }
}

void RunScreens::OnTextInput(char32_t ch) {
    // Only printable ASCII in the editor is taken. Control characters such as Backspace and Enter
    // are dropped because UpdateProfile handles those keys itself.
    if (state_ != State::Profile || ch < 32 || ch > 126) return;
    // One Space press acts once: with the keyboard closed it is the confirm key, and its typed space goes.
    if (ch == U' ' && !kbOpen_) return;
    HandleCharInput(ch);
}

// Meaning depends on the selected row: letters for the name, digits for the numbers, a space for
// fitness. Changes stay in memory until the keyboard or the editor closes or the application is
// interrupted.
void RunScreens::HandleCharInput(char32_t ch) {
    UserProfile& p = UserProfile::Current();
    const bool digit = ch >= U'0' && ch <= U'9';
    switch (profileRow_) {
    case 0: {
        if (p.runnerName == "Runner" || p.runnerName == "Atleta") p.runnerName.clear();
        if (CodePointCount(p.runnerName) >= kMaxNameLength) return;
        // The first letter and each one after a space are capitals, all others small. The virtual
        // keys send capitals only, so typing ANNA B gives "Anna B".
        const bool capital = p.runnerName.empty() || p.runnerName.back() == ' ';
        AppendUtf8(p.runnerName, capital ? ToUpper(ch) : ToLower(ch));
        break;
    }
    case 1: {
        if (!digit) return;
        // A fourth digit starts a new number. Typing 1, 7, 5 first leaves the height alone, then
        // 17 is raised to 120, and 175 is taken as it stands; single digits are ignored so that
        // the value does not jump at the first key.
        if (numBuffer_.size() >= 3) numBuffer_.clear();
        numBuffer_.push_back(static_cast<char>(ch));
        int v = 0;
        std::from_chars(numBuffer_.data(), numBuffer_.data() + numBuffer_.size(), v);
        if (v > 9) p.heightCm = Mathf::Clamp(v, 120, 220);
        break;
    }
    case 2: {
        // Comma and point both serve as the decimal sign and are stored as a point, the only one
        // from_chars reads. For 72.5 the 7 is ignored, 72 and "72." give 72, and the last digit
        // gives 72.5.
        if (!digit && ch != U',' && ch != U'.') return;
        if (numBuffer_.size() >= 4) numBuffer_.clear();
        numBuffer_.push_back(ch == U',' ? '.' : static_cast<char>(ch));
        float v = 0.0f;
        const auto r = std::from_chars(numBuffer_.data(), numBuffer_.data() + numBuffer_.size(), v);
        // A buffer that is no number, such as a lone point, reports an error and leaves the weight
        // unchanged.
        if (r.ec == std::errc() && v >= 10.0f) p.weightKg = Mathf::Clamp(v, 35.0f, 160.0f);
        break;
    }
    case 3: {
        if (!digit) return;
        // Two digits fill the buffer. A first digit up to 4 waits for the second, while 5 to 9 are
        // taken at once and raised to 12: 5 and then 8 show 12 and then 58.
        if (numBuffer_.size() >= 2) numBuffer_.clear();
        numBuffer_.push_back(static_cast<char>(ch));
        int v = 0;
        std::from_chars(numBuffer_.data(), numBuffer_.data() + numBuffer_.size(), v);
        if (v > 4) p.age = Mathf::Clamp(v, 12, 90);
        break;
    }
    case 4:
        if (ch != U' ') return;
        p.fitness = static_cast<FitnessLevel>(Cycle(static_cast<int>(p.fitness) + 1, 5));
        break;
    default: return;
    }
    Refresh();
}

void RunScreens::HandleBackspace() {
    if (profileRow_ != 0) return;
    std::string& name = UserProfile::Current().runnerName;
    if (!name.empty()) {
        // Removes a whole character and not just a byte: bytes of the form 10xxxxxx continue a
        // UTF-8 sequence, so the cut moves back to the leading byte. For a two-byte "é" both bytes
        // go.
        size_t cut = name.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.erase(cut);
    }
    Refresh();
}

// Walks through the form: it closes an open keyboard, saves and leaves on row 5, and otherwise
// moves one row down, stopping at the last one instead of wrapping.
void RunScreens::HandleEnter() {
    if (kbOpen_) {
        CloseVirtualKeyboard();
    } else if (profileRow_ == 5) {
        CloseProfileMenu(true);
    } else {
        profileRow_ = Mathf::Min(profileRow_ + 1, ProfileRows - 1);
        numBuffer_.clear();
        Refresh();
        MenuPanel::Tick();
    }
}

// Relies on the name row being selected, which holds because the keyboard is opened only from
// there; HandleCharInput and HandleBackspace act on the selected row.
void RunScreens::ExecuteVirtualKey(int keyIdx) {
    if (keyIdx < 0 || keyIdx >= 30) return;
    const std::string_view label = KbLabels[static_cast<size_t>(keyIdx)];
    if (label == "⌫") {
        HandleBackspace();
    } else if (label == "SPAZIO") {
        HandleCharInput(U' ');
    } else if (label == "SVUOTA") {
        UserProfile::Current().runnerName.clear();
        Refresh();
    } else if (label == "✓ CHIUDI") {
        CloseVirtualKeyboard();
        // CloseVirtualKeyboard gives its own tick, so returning here avoids a second one for the
        // same press.
        return;
    } else if (label.size() == 1) {
        HandleCharInput(static_cast<char32_t>(label[0]));
    }
    MenuPanel::Tick();
}

} // namespace jv
