#pragma once
// The guide and safety screen: two pages shown at start (unless the runner chose to skip it) and whenever
// the start screen asks for it. Page 1 explains running in place with an animated runner, the controls and
// the safety notes; page 2 the workout modes. While it shows the rest of the game holds still; when it has
// faded out it hands back to the start screen. The flag it publishes is in menus/MenuFlags.h, which the
// rest of the game reads instead of this header.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "menus/MenuFlags.h"
#include "platform/math/Color.h"
#include "platform/math/Ray.h"
#include "platform/scene/Engine.h"

namespace jv {

class CanvasGroup;
class Canvas;
class GameObject;
class Image;
class LineRenderer;
class MenuPanel;
class Outline;
class RectTransform;
class Sprite;
class Text;

class OnboardingSafetyScreen final : public Component, public OnboardingSafetyScreenFlags {
    JV_COMPONENT(OnboardingSafetyScreen)
public:
    // The guide's fixed texts of one language.
    struct LocalizedScreenData {
        std::string_view Title, Sub;
        std::string_view RunTitle, RunBody, AnimCaption;
        std::string_view CtrlTitle, CtrlBody;
        std::string_view SafeTitle, SafeBody;
        std::string_view ModeProgTitle, ModeProgBody;
        std::string_view ModeFreeTitle, ModeFreeBody;
        std::string_view ModePacerTitle, ModePacerBody;
        std::string_view Hint;
    };

    static inline EngineStatic<Ref<OnboardingSafetyScreen>> Instance;
    // 1 skips the guide at start; anything else (or nothing stored) shows it.
    static constexpr const char* PrefSkipKey = "HLM_SKIP_ONBOARDING";
    static constexpr float PanelDistance = 1.45f;
    static constexpr float PanelScale = 0.00088f;
    static constexpr float AutoScrollDelay = 10.0f;
    // Seconds per runner frame.
    static constexpr float AnimFps = 0.045f;
    static constexpr float FadeDuration = 0.25f;
    static constexpr float InputCooldown = 0.45f;
    static constexpr float HitMargin = 0.05f;
    static constexpr float HapticFrequency = 0.18f;
    static constexpr float HapticAmplitude = 0.22f;

    OnboardingSafetyScreen();
    ~OnboardingSafetyScreen() override;

    // Opens the guide on page 1 with a fresh fade-in, creating it first when there is none.
    static void Show();
    // Starts the close of the guide there is.
    static void Hide();
    // The shared plain white sprite every panel built in code tints.
    static Sprite* GetSolidSprite();

    // Start-up: before the first scene the flag follows the stored choice; after it the guide is made.
    static void PreBoot();
    static void Boot();
    void InitAndShowAtBoot();

    // Texts by language index (Loc::Current): records and buttons fall back to Italian, the page
    // indicator to English.
    static LocalizedScreenData GetLocalizedData(int lang);
    static std::string_view GetLocalizedConfirmBtn(int lang);
    static std::string_view GetLocalizedSkipLabel(int lang);
    static std::string_view GetPageLabel(int lang, int page);
    // The number after the last "_" of a frame's name; 0 without one or when it is not a number.
    static int ExtractFrameIndex(std::string_view name);

    void LoadRunnerSprites();
    void BuildUI();
    void OpenScreen();
    void SetPage(int page);
    void ToggleSkip();
    void StartFadeOut();
    void FinishFadeOut();
    void ApplyLocalization(int lang);
    // The pointer of this frame against the panel, with the guide's margin; updates the dot and the laser.
    bool GetPointerOnCanvas(float& normX, float& normY, bool& click, bool& isVrRay);
    void HandleInput();
    static void TickHaptic();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;

    // State, readable by tests and the hosts.
    int currentPage() const { return currentPage_; }
    float autoScrollTimer() const { return autoScrollTimer_; }
    int runnerFrame() const { return runnerFrame_; }
    size_t runnerFrameCount() const { return runnerSprites_.size(); }
    const std::vector<Ref<Sprite>>& runnerSprites() const { return runnerSprites_; }
    bool isFadingIn() const { return isFadingIn_; }
    bool isFadingOut() const { return isFadingOut_; }
    float fadeTimer() const { return fadeTimer_; }
    float inputCooldown() const { return inputCooldown_; }
    bool skipOnboardingNextTime() const { return skipOnboardingNextTime_; }
    bool isHoveringSkip() const { return isHoveringSkip_; }
    bool isHoveringConfirm() const { return isHoveringConfirm_; }
    bool pinchWasDown() const { return pinchWasDown_; }
    float groupAlpha() const;
    bool panelShown() const;
    // Seconds of unscaled time at the end of the last close, -1 before one.
    double closedAt() const { return closedAt_; }

    GameObject* panel() const;
    Text* title() const { return title_.get(); }
    Text* pageIndicator() const { return pageIndicator_.get(); }
    Text* skipText() const { return skipText_.get(); }
    Text* hintText() const { return hintText_.get(); }
    Text* confirmText() const { return confirmText_.get(); }
    Image* confirmBg() const { return confirmBg_.get(); }
    Image* runnerImage() const { return runnerImage_.get(); }
    GameObject* page1() const { return page1_.get(); }
    GameObject* page2() const { return page2_.get(); }
    LineRenderer* laser() const;
    RectTransform* dot() const;
    // The card texts in the record's order (run, controls, safety, then page 2).
    const std::vector<Ref<Text>>& cardTexts() const { return cardTexts_; }

private:
    void RefreshSkipText();
    void RefreshConfirmButton();
    void RefreshPageIndicator();
    void SetRunnerFrame(int i);
    void SetLocomotion(bool on);
    Text* MakeGuideText(GameObject* parent, float x0, float y0, float x1, float y1, int size, bool bold, Color col,
                        int bestFitMin = 0);
    GameObject* MakeCard(GameObject* page, float x0, float x1, Color bg, Color accent);

    int currentPage_ = 0;
    float autoScrollTimer_ = 0.0f;
    std::vector<Ref<Sprite>> runnerSprites_;
    float runnerAnimTimer_ = 0.0f;
    int runnerFrame_ = 0;
    bool isFadingOut_ = false;
    bool isFadingIn_ = false;
    float fadeTimer_ = 0.0f;
    bool pinchWasDown_ = false;
    bool isHoveringSkip_ = false;
    bool isHoveringConfirm_ = false;
    bool skipOnboardingNextTime_ = false;
    float inputCooldown_ = 0.0f;
    bool panelPlaced_ = false;
    double closedAt_ = -1.0;

    // The panel, its pointer, dot and laser, placement and upkeep are the menus' shared panel code.
    std::unique_ptr<MenuPanel> menu_;
    Ref<CanvasGroup> group_;
    Ref<Text> title_, subtitle_, pageIndicator_, prevArrow_, nextArrow_;
    Ref<GameObject> page1_, page2_;
    std::vector<Ref<Text>> cardTexts_;
    Ref<Image> runnerImage_;
    Ref<Image> confirmBg_;
    Ref<Outline> confirmOutline_;
    Ref<Text> confirmText_, hintText_, skipText_;
};

} // namespace jv
