#pragma once
// The run menu: the one component that decides when a run starts and ends. It owns the floating menu panel
// with the start screen and its run options, the runner's profile editor and the end-of-run summary; during
// a run the panel is hidden and the component only watches for the end gesture. The flags it publishes are
// in menus/MenuFlags.h, which the rest of the game reads instead of this header.
#include <array>
#include <string>

#include "coach/CoachDirector.h"
#include "core/UserProfile.h"
#include "menus/MenuFlags.h"
#include "menus/MenuPanel.h"
#include "platform/math/Rect.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Event.h"
#include "platform/text/Culture.h"

namespace jv {

class GaitLocomotion;
class Image;
class Outline;
class Text;

class RunScreens final : public Component, public RunScreensFlags {
    JV_COMPONENT(RunScreens)
public:
    enum class State : int { Start = 0, Profile = 1, Running = 2, End = 3 };

    static constexpr int Rows = 9;
    static constexpr int ProfileRows = 6;
    static constexpr float PanelDistance = 1.45f;
    static constexpr float PanelScale = 0.00088f;
    static constexpr int kMaxNameLength = 16;
    static const std::array<const char*, 30> KbLabels;

    static constexpr const char* kKeyDuration = "HLM_START_DUR";
    static constexpr const char* kKeyCoach = "HLM_START_COACH";
    static constexpr const char* kKeyMode = "HLM_START_MODE";
    static constexpr const char* kKeyGhost = "HLM_START_GHOST";
    static constexpr const char* kKeyMusicSource = "HLM_START_MUSIC_SRC";
    static constexpr const char* kKeyFirstRunMarker = "HLM_INIT_DEFAULT_15MIN_V1";

    // The live run menu, or null.
    static RunScreens* Instance() { return instance_.get().get(); }
    // Process-wide: whether the start-up hook creates the menu. Hosts leave it on; test programs whose
    // scenes must run without a menu switch it off.
    static inline bool AutoBoot = true;
    // The start-up hooks.
    static void PreBoot();
    static void Boot();
    // Called by the guide when it has finished closing: the panel comes back.
    static void OnOnboardingClosed();

    // Resets the menus for a freshly loaded scene.
    void OnScene();
    // Builds the panel and rewrites its texts for the current screen.
    void Build();
    void Refresh();
    // Start-screen input, once per frame.
    void UpdateStart();
    // A discrete thumbstick step (-1, 0, +1), vertical or horizontal, and this frame's confirm press.
    int StickStep(bool vertical);
    bool Confirm() const;
    // Hand the coach, mode and music choices on at once.
    void SyncCoachVisual();
    void SyncMusicSource(bool playImmediately);
    // Starts a run with the chosen options.
    void BeginRun();
    // The same with a length of the hosts' choosing (their short test runs); 0 is the free run.
    void BeginRunOf(float minutes);
    // Closes the menu with no workout: the runner may run about the city (the hosts without a workout).
    void LeaveWithoutRun();
    // The workout ended (won, lost or ended by the gesture): the end screen.
    void OnGameEnded();
    void UpdateRunning();
    void UpdateEnd();

    // Profile editor.
    void OpenProfileMenu();
    void CloseProfileMenu(bool save);
    void OpenVirtualKeyboard();
    void CloseVirtualKeyboard();
    void UpdateProfile();
    void OnTextInput(char32_t ch);
    void HandleCharInput(char32_t ch);
    void HandleBackspace();
    void HandleEnter();
    void ExecuteVirtualKey(int keyIdx);
    void UpdateVirtualKeyboardVisuals();

    // Lines of the texts.
    std::string Row(int i, const std::string& label, const std::string& value) const;
    std::string SliderRow(int i, const std::string& label, float val) const;
    std::string ProfileRow(int i, const std::string& label, const std::string& value, bool stepBtns) const;
    static std::string Stat(const std::string& label, const std::string& value);
    // The number culture of the menus: the coach director's, else the language's.
    static const Culture& Cul();
    // The guide button's label in a language.
    static std::string GuideLabel(int lang);
    static std::string KeyboardLabel(int lang);

    // State, for the hosts and tests.
    State state() const { return state_; }
    int row() const { return row_; }
    int durIdx() const { return durIdx_; }
    int coachIdx() const { return coachIdx_; }
    int modeIdx() const { return modeIdx_; }
    int ghostIdx() const { return ghostIdx_; }
    int musicSrcIdx() const { return musicSrcIdx_; }
    int profileRow() const { return profileRow_; }
    bool kbOpen() const { return kbOpen_; }
    int kbHoveredKey() const { return kbHoveredKey_; }
    const Rect& kbKeyNormRect(int i) const { return kbKeyNormRects_[static_cast<size_t>(i)]; }
    float appearDelay() const { return appearDelay_; }
    float endHold() const { return endHold_; }
    float refreshTimer() const { return refreshTimer_; }
    // The minutes of the chosen duration (0: free run).
    int ChosenMinutes() const;
    MenuPanel& panel() { return panel_; }
    Text* title() const { return title_.get(); }
    Text* sub() const { return sub_.get(); }
    Text* body() const { return body_.get(); }
    Text* help() const { return help_.get(); }
    Text* startButton() const { return startBtn_.get(); }
    Text* profileButton() const { return profileBtn_.get(); }
    Text* gearButton() const { return gearBtn_.get(); }
    Text* guideButton() const { return guideBtn_.get(); }
    Text* endExitButton() const { return endExitBtn_.get(); }
    Text* keyboardPreview() const { return kbPreviewText_.get(); }
    GameObject* keyboard() const { return kbContainer_.get(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

private:
    static inline EngineStatic<Ref<RunScreens>> instance_;
    void ShowPanel();
    // The stick's steps, overridden by the arrow keys pressed this frame.
    void ReadSteps(int& v, int& h);
    void SelectRow(int r);
    // One step of the selected row's value (+1 on, -1 back), then the texts and a tick.
    void ChangeValue(int dir);
    void StepDuration(int h);
    void StepMode(int h);
    void StepMusicSource(int h);
    void ApplyCoachChoice();
    std::string StartLabel(int stage) const;
    void RefreshTopBar();
    void RefreshStart();
    void RefreshProfile();
    void RefreshEnd();
    void BuildVirtualKeyboard(Font* f);
    bool StepProfileValue(int step, bool shift);
    void ClampProfile();
    void SaveProfileIfEditing();

    MenuPanel panel_{MenuPanelParams{}};
    State state_ = State::Start;
    int durIdx_ = 1, coachIdx_ = 0, modeIdx_ = 0, ghostIdx_ = 0, musicSrcIdx_ = 0;
    int row_ = 7;
    float stickCooldown_ = 0.0f;
    float refreshTimer_ = 0.0f;
    float appearDelay_ = 0.0f;
    bool wasOnboardingShowing_ = false;
    bool hoverTopGuide_ = false, hoverTopGear_ = false;
    Ref<GaitLocomotion> gait_;
    float endHold_ = 0.0f;

    // Profile editor.
    int profileRow_ = 0;
    std::string numBuffer_;
    bool kbOpen_ = false;
    int kbHoveredKey_ = -1;
    Ref<GameObject> kbContainer_;
    Ref<Text> kbPreviewText_;
    std::array<Ref<Image>, 32> kbKeyBgs_{};
    std::array<Rect, 32> kbKeyNormRects_{};
    std::string snapshotName_;
    int snapshotHeight_ = 175;
    float snapshotWeight_ = 75.0f;
    int snapshotAge_ = 30;
    FitnessLevel snapshotFitness_ = FitnessLevel::AttivitaFrequente;
    bool typedThisFrame_ = false;

    // Panel elements.
    Ref<Text> title_, sub_, body_, help_, gearBtn_, guideBtn_, startBtn_, profileBtn_, endExitBtn_;
    Ref<Image> startBtnBg_, endExitBtnBg_;
    Ref<Outline> startBtnOutline_, endExitBtnOutline_;
    std::string sb_;
    // What the start and end screens show, read without making text: the timed refresh rewrites them
    // only when it changed (a rewrite formats and allocates). The profile editor, with its blinking
    // cursor, always rewrites.
    struct Shown {
        State state = State::Running;
        int row = 0, durIdx = 0, coachIdx = 0, modeIdx = 0, ghostIdx = 0, musicSrcIdx = 0;
        bool hoverGear = false, hoverGuide = false, nameKey = false;
        int lang = 0, today = 0, runs = 0, streak = 0, lastDay = 0, stage = 0, heightCm = 0, tracks = 0;
        const void* culture = nullptr;
        const void* current = nullptr;
        const void* music = nullptr;
        float weightKg = 0.0f, monthKm = 0.0f, monthGoal = 0.0f, musicVolume = 0.0f, sfxVolume = 0.0f;
        CoachDirector::RunSummary run;
        bool operator==(const Shown&) const = default;
    };
    // True when what the screens show changed since the last rewrite; remembers it.
    bool ShownChanged();
    Shown shown_;
    std::string shownName_, shownDistrict_;
    bool shownValid_ = false;

    Subscription onWin_, onOver_, onText_;
};

} // namespace jv
