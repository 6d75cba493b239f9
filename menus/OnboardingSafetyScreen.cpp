#include "menus/OnboardingSafetyScreen.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "core/GaitLocomotion.h"
#include "core/Loc.h"
#include "menus/MenuPanel.h"
#include "menus/RunScreens.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/render/LineRenderer.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Outline.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/xr/XR.h"

namespace jv {
namespace {

// Hit areas, a little larger than the drawn rectangles.
constexpr float kSkipX0 = 0.18f, kSkipX1 = 0.82f, kSkipY0 = 0.045f, kSkipY1 = 0.102f;
constexpr float kConfirmX0 = 0.22f, kConfirmX1 = 0.78f, kConfirmY0 = 0.102f, kConfirmY1 = 0.185f;
constexpr float kArrowY0 = 0.42f, kArrowY1 = 0.6f, kPrevX1 = 0.08f, kNextX0 = 0.92f;
constexpr float kStickFlip = 0.7f;

const Color kConfirmBg{0.06f, 0.26f, 0.17f, 0.98f}, kConfirmOutline{0.0f, 0.95f, 0.5f, 0.9f};
const Color kConfirmBgHover{0.1f, 0.38f, 0.24f, 1.0f}, kConfirmOutlineHover{0.3f, 1.0f, 0.7f, 1.0f};

bool Within(float v, float lo, float hi) { return v >= lo && v <= hi; }

Font* GuideFont() { return Font::Builtin("LegacyRuntime.ttf"); }

void Anchor(GameObject* go, GameObject* parent, float x0, float y0, float x1, float y1) {
    go->transform()->SetParent(parent->transform(), false);
    MenuPanel::Fill(RectTransform::Of(go), x0, y0, x1, y1);
}

// A bar along the top edge of its parent, `height` units high.
void TopBar(const char* name, GameObject* parent, float height, Color col) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    RectTransform::Of(go)->Stretch({0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, -height}, {0.0f, 0.0f});
    Image* img = go->AddComponent<Image>();
    img->SetSprite(MenuPanel::GetSolidSprite());
    img->SetColor(col);
    img->SetRaycastTarget(false);
}

bool IsImageFile(const std::filesystem::path& p) {
    const std::string ext = ToLower(p.extension().string());
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// Before the first scene: from the first frame the start screen and the watch see the guide as up.
JV_STARTUP_HOOK(GuidePreBoot, StartupPhase::BeforeSceneLoad, 50) { OnboardingSafetyScreen::PreBoot(); }
JV_STARTUP_HOOK(GuideBoot, StartupPhase::AfterSceneLoad, 50) { OnboardingSafetyScreen::Boot(); }

} // namespace

JV_REGISTER_COMPONENT(OnboardingSafetyScreen);

OnboardingSafetyScreen::OnboardingSafetyScreen() : menu_(std::make_unique<MenuPanel>(MenuPanelParams{})) {}
OnboardingSafetyScreen::~OnboardingSafetyScreen() = default;

Sprite* OnboardingSafetyScreen::GetSolidSprite() { return MenuPanel::GetSolidSprite(); }

// --- start-up ---

void OnboardingSafetyScreen::PreBoot() {
    if (!RunScreens::AutoBoot) return;
    IsShowing = Prefs::GetInt(PrefSkipKey, 0) != 1;
}

void OnboardingSafetyScreen::Boot() {
    if (!RunScreens::AutoBoot) return;
    if (!Instance.get()) {
        OnboardingSafetyScreen* found = FindObjectOfType<OnboardingSafetyScreen>();
        if (!found) found = GameObject::Create("OnboardingSafetyScreen")->AddComponent<OnboardingSafetyScreen>();
        Instance = found;
    }
    Instance.get()->InitAndShowAtBoot();
}

void OnboardingSafetyScreen::InitAndShowAtBoot() {
    skipOnboardingNextTime_ = Prefs::GetInt(PrefSkipKey, 0) == 1;
    BuildUI();
    if (!skipOnboardingNextTime_) {
        Show();
        return;
    }
    IsShowing = false;
    menu_->SetShown(false);
    menu_->HidePointer();
}

void OnboardingSafetyScreen::Awake() {
    if (OnboardingSafetyScreen* other = Instance.get().get(); other && other != this) {
        Object::Destroy(gameObject());
        return;
    }
    Instance = this;
    Engine::Current().DontDestroyOnLoad(gameObject());
    LoadRunnerSprites();
}

void OnboardingSafetyScreen::Start() {
    if (Instance.get().get() != this) return;
    if (!menu_->panel() && !skipOnboardingNextTime_) InitAndShowAtBoot();
}

void OnboardingSafetyScreen::OnDestroy() {
    menu_->DestroyPanel();
    if (Instance.get().get() == this) Instance = nullptr;
}

void OnboardingSafetyScreen::Show() {
    if (!Instance.get()) {
        GameObject* go = GameObject::Create("OnboardingSafetyScreen");
        OnboardingSafetyScreen* s = go->AddComponent<OnboardingSafetyScreen>();
        Instance = s;
        s->BuildUI();
    }
    Instance.get()->OpenScreen();
}

void OnboardingSafetyScreen::Hide() {
    if (OnboardingSafetyScreen* s = Instance.get().get()) s->StartFadeOut();
}

// --- runner frames ---

int OnboardingSafetyScreen::ExtractFrameIndex(std::string_view name) {
    const size_t us = name.rfind('_');
    if (us == std::string_view::npos) return 0;
    std::string_view tail = name.substr(us + 1);
    while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
    while (!tail.empty() && tail.back() == ' ') tail.remove_suffix(1);
    if (!tail.empty() && tail.front() == '+') tail.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), value);
    return ec == std::errc() && end == tail.data() + tail.size() && !tail.empty() ? value : 0;
}

void OnboardingSafetyScreen::LoadRunnerSprites() {
    const std::filesystem::path folder = Paths::ResourcesPath() / "RunnerAnim";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && IsImageFile(it->path())) files.push_back(it->path());
    std::vector<Ref<Sprite>> loaded;
    for (const std::filesystem::path& f : files)
        if (Sprite* s = Sprite::FromFile(f)) {
            s->SetName(f.stem().string());
            loaded.emplace_back(s);
        }
    if (loaded.empty()) return;
    // By frame number; equal numbers by name, so every start plays the same order.
    std::sort(loaded.begin(), loaded.end(), [](const Ref<Sprite>& a, const Ref<Sprite>& b) {
        const int ia = ExtractFrameIndex(a->name()), ib = ExtractFrameIndex(b->name());
        return ia != ib ? ia < ib : a->name() < b->name();
    });
    runnerSprites_ = std::move(loaded);
}

void OnboardingSafetyScreen::SetRunnerFrame(int i) {
    Image* img = runnerImage_.get();
    if (!img) return;
    Sprite* s = i >= 0 && i < static_cast<int>(runnerSprites_.size()) ? runnerSprites_[static_cast<size_t>(i)].get() : nullptr;
    if (!s) return;
    img->SetSprite(s);
    // An image without a picture would draw a plain plate; it shows only once it has a frame.
    if (!img->enabled()) img->SetEnabled(true);
}

// --- building ---

Text* OnboardingSafetyScreen::MakeGuideText(GameObject* parent, float x0, float y0, float x1, float y1, int size,
                                            bool bold, Color col, int bestFitMin) {
    GameObject* go = GameObject::Create("Text");
    Anchor(go, parent, x0, y0, x1, y1);
    Text* t = go->AddComponent<Text>();
    t->SetFont(GuideFont());
    t->SetFontSize(size);
    t->SetFontStyle(bold ? FontStyle::Bold : FontStyle::Normal);
    t->SetColor(col);
    t->SetAlignment(TextAnchor::MiddleCenter);
    t->SetSupportRichText(true);
    t->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    t->SetVerticalOverflow(VerticalWrapMode::Overflow);
    t->SetLineSpacing(1.12f);
    t->SetRaycastTarget(false);
    if (bestFitMin > 0) {
        t->SetResizeTextForBestFit(true);
        t->SetResizeTextMinSize(bestFitMin);
        t->SetResizeTextMaxSize(size);
    }
    return t;
}

GameObject* OnboardingSafetyScreen::MakeCard(GameObject* page, float x0, float x1, Color bg, Color accent) {
    Image* card = menu_->MakeImage("Card", x0, 0.19f, x1, 0.8f, bg, page);
    MenuPanel::AddOutline(card->gameObject(), Color(accent.r, accent.g, accent.b, 0.65f), {2.0f, 2.0f});
    TopBar("CardTopBar", card->gameObject(), 5.0f, accent);
    return card->gameObject();
}

void OnboardingSafetyScreen::BuildUI() {
    if (menu_->panel()) return;
    GameObject* root = menu_->CreatePanel("OnboardingCanvas", 100, true);
    group_ = root->AddComponent<CanvasGroup>();
    cardTexts_.clear();

    Image* backdrop = menu_->MakeImage("Backdrop", 0.0f, 0.0f, 1.0f, 1.0f, Color(0.02f, 0.05f, 0.11f, 0.96f));
    MenuPanel::AddOutline(backdrop->gameObject(), Color(0.0f, 0.85f, 0.65f, 0.55f), {3.0f, 3.0f});
    TopBar("TopNeonBar", root, 8.0f, Color(0.0f, 0.95f, 0.6f, 1.0f));

    title_ = MakeGuideText(root, 0.04f, 0.91f, 0.96f, 0.98f, 44, true, Color(0.0f, 0.95f, 0.6f, 1.0f));
    subtitle_ = MakeGuideText(root, 0.04f, 0.85f, 0.96f, 0.91f, 23, false, Color(0.2f, 0.85f, 1.0f, 1.0f));
    pageIndicator_ = MakeGuideText(root, 0.25f, 0.805f, 0.75f, 0.85f, 22, true, Color(0.5f, 0.9f, 1.0f, 1.0f));
    const Color arrow(0.3f, 0.85f, 1.0f, 0.95f);
    prevArrow_ = MakeGuideText(root, 0.005f, 0.45f, 0.035f, 0.56f, 38, true, arrow);
    prevArrow_->SetText("<b><</b>");
    nextArrow_ = MakeGuideText(root, 0.965f, 0.45f, 0.995f, 0.56f, 38, true, arrow);
    nextArrow_->SetText("<b>></b>");

    struct CardLook {
        float x0, x1;
        Color bg, accent, titleCol, bodyCol;
    };
    auto body = [&](GameObject* card, Color col) {
        Text* t = MakeGuideText(card, 0.05f, 0.03f, 0.95f, 0.88f, 21, false, col, 15);
        t->SetAlignment(TextAnchor::UpperLeft);
        cardTexts_.emplace_back(t);
    };
    auto cardTitle = [&](GameObject* card, int size, Color col, int bestFitMin = 0) {
        cardTexts_.emplace_back(MakeGuideText(card, 0.03f, 0.9f, 0.97f, 0.98f, size, true, col, bestFitMin));
    };

    page1_ = GameObject::Create("Page1_ControlsAndSafety");
    Anchor(page1_.get(), root, 0.0f, 0.0f, 1.0f, 1.0f);
    {
        // How to run: title, body over the upper part, the runner and its caption below.
        GameObject* card = MakeCard(page1_.get(), 0.035f, 0.335f, Color(0.04f, 0.16f, 0.24f, 0.94f), Color(0.0f, 0.85f, 1.0f, 1.0f));
        cardTitle(card, 28, Color(0.0f, 0.9f, 1.0f, 1.0f));
        Text* runBody = MakeGuideText(card, 0.05f, 0.28f, 0.95f, 0.89f, 20, false, Color(0.95f, 0.98f, 1.0f, 1.0f));
        runBody->SetAlignment(TextAnchor::UpperLeft);
        cardTexts_.emplace_back(runBody);
        GameObject* anim = GameObject::Create("RunnerAnimation");
        Anchor(anim, card, 0.18f, 0.055f, 0.82f, 0.27f);
        Image* img = anim->AddComponent<Image>();
        img->SetPreserveAspect(true);
        img->SetRaycastTarget(false);
        img->SetEnabled(false);
        runnerImage_ = img;
        cardTexts_.emplace_back(MakeGuideText(card, 0.02f, 0.01f, 0.98f, 0.055f, 17, true, Color(0.2f, 0.92f, 1.0f, 1.0f)));
        SetRunnerFrame(0);

        card = MakeCard(page1_.get(), 0.35f, 0.65f, Color(0.18f, 0.15f, 0.05f, 0.94f), Color(1.0f, 0.85f, 0.3f, 1.0f));
        cardTitle(card, 28, Color(1.0f, 0.85f, 0.3f, 1.0f));
        body(card, Color(0.96f, 0.98f, 1.0f, 1.0f));

        card = MakeCard(page1_.get(), 0.665f, 0.965f, Color(0.22f, 0.08f, 0.07f, 0.94f), Color(1.0f, 0.45f, 0.35f, 1.0f));
        cardTitle(card, 26, Color(1.0f, 0.55f, 0.4f, 1.0f), 18);
        body(card, Color(0.96f, 0.98f, 1.0f, 1.0f));
    }

    page2_ = GameObject::Create("Page2_WorkoutModes");
    Anchor(page2_.get(), root, 0.0f, 0.0f, 1.0f, 1.0f);
    {
        const CardLook looks[] = {
            {0.035f, 0.335f, {0.04f, 0.18f, 0.12f, 0.94f}, {0.0f, 0.95f, 0.5f, 1.0f}, {0.0f, 0.95f, 0.5f, 1.0f}, {0.95f, 0.98f, 0.96f, 1.0f}},
            {0.35f, 0.65f, {0.04f, 0.14f, 0.24f, 0.94f}, {0.2f, 0.85f, 1.0f, 1.0f}, {0.2f, 0.85f, 1.0f, 1.0f}, {0.95f, 0.98f, 1.0f, 1.0f}},
            {0.665f, 0.965f, {0.2f, 0.1f, 0.06f, 0.94f}, {1.0f, 0.65f, 0.2f, 1.0f}, {1.0f, 0.65f, 0.2f, 1.0f}, {0.98f, 0.95f, 0.93f, 1.0f}},
        };
        for (const CardLook& l : looks) {
            GameObject* card = MakeCard(page2_.get(), l.x0, l.x1, l.bg, l.accent);
            cardTitle(card, 28, l.titleCol);
            body(card, l.bodyCol);
        }
    }
    page2_->SetActive(false);

    confirmBg_ = menu_->MakeImage("ConfirmBtnBg", 0.24f, 0.105f, 0.76f, 0.178f, kConfirmBg);
    confirmOutline_ = MenuPanel::AddOutline(confirmBg_->gameObject(), kConfirmOutline, {2.5f, 2.5f});
    confirmText_ = MakeGuideText(root, 0.24f, 0.105f, 0.76f, 0.178f, 34, true, Color(0.0f, 1.0f, 0.55f, 1.0f));
    skipText_ = MakeGuideText(root, 0.18f, 0.052f, 0.82f, 0.098f, 22, true, Color(0.85f, 0.92f, 0.98f, 1.0f));
    hintText_ = MakeGuideText(root, 0.04f, 0.012f, 0.96f, 0.048f, 18, false, Color(0.65f, 0.75f, 0.88f, 1.0f));

    menu_->MakeDot("PointerDot");
    menu_->EnsureLaser(gameObject(), "OnboardingLaserRay");

    menu_->UpdateCanvasMode();
    ApplyLocalization(static_cast<int>(Loc::Current()));
    RefreshSkipText();
    RefreshPageIndicator();
}

// --- opening, pages, closing ---

void OnboardingSafetyScreen::OpenScreen() {
    if (runnerSprites_.empty()) LoadRunnerSprites();
    BuildUI();
    if (Image* img = runnerImage_.get(); img && !img->sprite() && !runnerSprites_.empty()) SetRunnerFrame(0);

    skipOnboardingNextTime_ = Prefs::GetInt(PrefSkipKey, 0) == 1;

    menu_->SetShown(true);
    IsShowing = true;
    isFadingOut_ = false;
    isFadingIn_ = true;
    fadeTimer_ = 0.0f;
    inputCooldown_ = InputCooldown;
    runnerAnimTimer_ = 0.0f;
    runnerFrame_ = 0;
    autoScrollTimer_ = 0.0f;
    menu_->pinchWasDown = true; // a pinch held while the guide opens never clicks
    panelPlaced_ = false;

    SetPage(0);
    if (CanvasGroup* g = group_.get()) g->SetAlpha(0.0f);

    menu_->UpdateCanvasMode();
    menu_->Place(true);
    ApplyLocalization(static_cast<int>(Loc::Current()));
    RefreshSkipText();
    RefreshConfirmButton();

    SetLocomotion(false);
}

void OnboardingSafetyScreen::SetPage(int page) {
    currentPage_ = std::clamp(page, 0, 1);
    autoScrollTimer_ = 0.0f;
    if (GameObject* p = page1_.get(); p && p->activeSelf() != (currentPage_ == 0)) p->SetActive(currentPage_ == 0);
    if (GameObject* p = page2_.get(); p && p->activeSelf() != (currentPage_ == 1)) p->SetActive(currentPage_ == 1);
    RefreshPageIndicator();
}

void OnboardingSafetyScreen::ToggleSkip() {
    skipOnboardingNextTime_ = !skipOnboardingNextTime_;
    Prefs::SetInt(PrefSkipKey, skipOnboardingNextTime_ ? 1 : 0);
    Prefs::Save();
    RefreshSkipText();
    TickHaptic();
}

void OnboardingSafetyScreen::StartFadeOut() {
    if (isFadingOut_ || !menu_->shown()) return;
    isFadingOut_ = true;
    isFadingIn_ = false;
    fadeTimer_ = 0.0f;
    menu_->HidePointer();
    TickHaptic();
    if (skipOnboardingNextTime_) {
        Prefs::SetInt(PrefSkipKey, 1);
        Prefs::Save();
    }
}

void OnboardingSafetyScreen::FinishFadeOut() {
    IsShowing = false;
    isFadingOut_ = false;
    menu_->SetShown(false);
    menu_->HidePointer();
    closedAt_ = Time::unscaledTimeAsDouble();
    if (RunScreens::Instance()) RunScreens::OnOnboardingClosed();
    if (!RunScreens::Waiting) SetLocomotion(true);
}

void OnboardingSafetyScreen::SetLocomotion(bool on) {
    if (GaitLocomotion* gait = FindObjectOfType<GaitLocomotion>(); gait && gait->enabled() != on) gait->SetEnabled(on);
}

void OnboardingSafetyScreen::TickHaptic() {
    XRInput::Pulse(HapticFrequency, HapticAmplitude, MenuPanel::kPulseSeconds, Controller::RTouch);
    XRInput::Pulse(HapticFrequency, HapticAmplitude, MenuPanel::kPulseSeconds, Controller::LTouch);
}

// --- texts ---

void OnboardingSafetyScreen::ApplyLocalization(int lang) {
    const LocalizedScreenData d = GetLocalizedData(lang);
    if (Text* t = title_.get()) t->SetText(d.Title);
    if (Text* t = subtitle_.get()) t->SetText(d.Sub);
    const std::string_view cards[] = {d.RunTitle,      d.RunBody,      d.AnimCaption,   d.CtrlTitle,     d.CtrlBody,
                                      d.SafeTitle,     d.SafeBody,     d.ModeProgTitle, d.ModeProgBody,  d.ModeFreeTitle,
                                      d.ModeFreeBody,  d.ModePacerTitle, d.ModePacerBody};
    for (size_t i = 0; i < cardTexts_.size() && i < std::size(cards); ++i)
        if (Text* t = cardTexts_[i].get()) t->SetText(cards[i]);
    if (Text* t = hintText_.get()) t->SetText(d.Hint);
    if (Text* t = confirmText_.get()) t->SetText(GetLocalizedConfirmBtn(lang));
    RefreshSkipText();
    RefreshPageIndicator();
}

void OnboardingSafetyScreen::RefreshSkipText() {
    Text* t = skipText_.get();
    if (!t) return;
    std::string s;
    if (isHoveringSkip_) s += "<size=24><u>";
    s += skipOnboardingNextTime_ ? "<color=#00FF9D>" : "<color=#D0E0FF>";
    s += skipOnboardingNextTime_ ? "[ X ]" : "[   ]";
    s += " ";
    s += GetLocalizedSkipLabel(static_cast<int>(Loc::Current()));
    s += "</color>";
    if (isHoveringSkip_) s += "</u></size>";
    t->SetText(s);
}

void OnboardingSafetyScreen::RefreshConfirmButton() {
    if (Image* bg = confirmBg_.get()) bg->SetColor(isHoveringConfirm_ ? kConfirmBgHover : kConfirmBg);
    if (Outline* o = confirmOutline_.get()) o->SetEffectColor(isHoveringConfirm_ ? kConfirmOutlineHover : kConfirmOutline);
}

void OnboardingSafetyScreen::RefreshPageIndicator() {
    Text* t = pageIndicator_.get();
    if (!t) return;
    std::string s = "<color=#80D8FF><b>";
    s += GetPageLabel(static_cast<int>(Loc::Current()), currentPage_);
    s += "</b></color>";
    t->SetText(s);
}

// --- per frame ---

void OnboardingSafetyScreen::Update() {
    if (!IsShowing || !menu_->shown()) return;
    const float dt = Time::unscaledDeltaTime();
    if (inputCooldown_ > 0.0f) inputCooldown_ -= dt;

    menu_->UpdateCanvasMode();
    if (!panelPlaced_) {
        if (menu_->GetHeadCamera()) {
            menu_->Place(true);
            panelPlaced_ = true;
        }
    } else {
        menu_->KeepInView();
    }

    if (currentPage_ == 0) {
        if (!isFadingOut_) {
            autoScrollTimer_ += dt;
            if (autoScrollTimer_ >= AutoScrollDelay) SetPage(1);
        }
        if (currentPage_ == 0 && !runnerSprites_.empty()) {
            runnerAnimTimer_ += dt;
            if (runnerAnimTimer_ >= AnimFps) {
                runnerAnimTimer_ -= AnimFps;
                runnerFrame_ = (runnerFrame_ + 1) % static_cast<int>(runnerSprites_.size());
                SetRunnerFrame(runnerFrame_);
            }
        }
    }

    if (isFadingIn_) {
        fadeTimer_ += dt;
        const float a = Mathf::Clamp01(fadeTimer_ / FadeDuration);
        if (CanvasGroup* g = group_.get()) g->SetAlpha(a);
        if (a >= 1.0f) isFadingIn_ = false;
    } else if (isFadingOut_) {
        fadeTimer_ += dt;
        const float k = Mathf::Clamp01(fadeTimer_ / FadeDuration);
        if (CanvasGroup* g = group_.get()) g->SetAlpha(1.0f - k);
        if (k >= 1.0f) {
            FinishFadeOut();
            return;
        }
    }

    if (Input::cursorLocked()) Input::SetCursorLocked(false);
    HandleInput();
}

bool OnboardingSafetyScreen::GetPointerOnCanvas(float& normX, float& normY, bool& click, bool& isVrRay) {
    normX = normY = -1.0f;
    click = isVrRay = false;
    GameObject* panel = menu_->panel();
    if (!panel) return false;
    Ray ray;
    Vector3 origin;
    if (!menu_->GetPointerRay(ray, click, isVrRay, origin)) {
        menu_->HidePointer();
        return false;
    }
    const Transform* pt = panel->transform();
    const Vector3 n = (-pt->forward()).normalized();
    const float d = Vector3::Dot(n, ray.direction);
    if (!Mathf::Approximately(d, 0.0f)) {
        const float t = (Vector3::Dot(n, pt->position()) - Vector3::Dot(n, ray.origin)) / d;
        if (t > 0.0f && t < menu_->params().hitMaxDistance) {
            const Vector3 hit = ray.GetPoint(t);
            const Vector3 local = pt->InverseTransformPoint(hit);
            const Vector2 size = menu_->params().canvasSize;
            normX = (local.x + size.x * 0.5f) / size.x;
            normY = (local.y + size.y * 0.5f) / size.y;
            const float lo = -HitMargin, hi = 1.0f + HitMargin;
            if (Within(normX, lo, hi) && Within(normY, lo, hi)) {
                const bool onPlate = Within(normX, 0.0f, 1.0f) && Within(normY, 0.0f, 1.0f);
                menu_->UpdatePointerVisuals(onPlate, normX, normY, isVrRay, origin, hit);
                // In the margin the laser still reaches the hit, but no dot shows.
                if (!onPlate && isVrRay)
                    if (LineRenderer* lr = menu_->laser()) {
                        if (!lr->enabled()) lr->SetEnabled(true);
                        lr->SetPosition(0, origin);
                        lr->SetPosition(1, hit);
                    }
                return true;
            }
        }
    }
    normX = normY = -1.0f;
    menu_->UpdatePointerVisuals(false, -1.0f, -1.0f, false, Vector3::zero(), Vector3::zero());
    if (isVrRay) menu_->ShowFreeLaser(ray);
    return false;
}

void OnboardingSafetyScreen::HandleInput() {
    if (isFadingIn_ || isFadingOut_ || inputCooldown_ > 0.0f) return;
    float nx = -1.0f, ny = -1.0f;
    bool click = false, vr = false;
    const bool hit = GetPointerOnCanvas(nx, ny, click, vr);
    HandleInputAt(hit, nx, ny, click, vr);
}

void OnboardingSafetyScreen::HandleInputAt(bool hit, float nx, float ny, bool click, bool vr) {
    const bool overSkip = hit && Within(nx, kSkipX0, kSkipX1) && Within(ny, kSkipY0, kSkipY1);
    const bool overConfirm = hit && Within(nx, kConfirmX0, kConfirmX1) && Within(ny, kConfirmY0, kConfirmY1);
    if (overSkip != isHoveringSkip_) {
        isHoveringSkip_ = overSkip;
        RefreshSkipText();
    }
    if (overConfirm != isHoveringConfirm_) {
        isHoveringConfirm_ = overConfirm;
        RefreshConfirmButton();
    }

    if (Input::GetKeyDown(Key::S) || (click && overSkip)) {
        ToggleSkip();
        return;
    }

    const float lx = XRInput::Thumbstick(Controller::LTouch).x, rx = XRInput::Thumbstick(Controller::RTouch).x;
    const bool previous = Input::GetKeyDown(Key::LeftArrow) || XRInput::GetDown(ControllerButton::ThumbstickLeft, Controller::Touch) ||
                          lx < -kStickFlip || rx < -kStickFlip;
    const bool next = Input::GetKeyDown(Key::RightArrow) || XRInput::GetDown(ControllerButton::ThumbstickRight, Controller::Touch) ||
                      lx > kStickFlip || rx > kStickFlip;
    if (previous && currentPage_ == 1) {
        SetPage(0);
        TickHaptic();
        return;
    }
    if (next && currentPage_ == 0) {
        SetPage(1);
        TickHaptic();
        return;
    }

    if (click && hit && Within(ny, kArrowY0, kArrowY1)) {
        if (Within(nx, 0.0f, kPrevX1)) {
            SetPage(0);
            TickHaptic();
            return;
        }
        if (Within(nx, kNextX0, 1.0f)) {
            SetPage(1);
            TickHaptic();
            return;
        }
    }

    const bool closeKey = XRInput::GetDown(ControllerButton::A, Controller::RTouch) ||
                          XRInput::GetDown(ControllerButton::X, Controller::LTouch) ||
                          XRInput::GetDown(ControllerButton::IndexTrigger, Controller::Touch) ||
                          Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::Space) || Input::GetKeyDown(Key::KeypadEnter);
    if (closeKey || (click && overConfirm)) {
        StartFadeOut();
        return;
    }
    if (click && vr) {
        StartFadeOut();
        return;
    }
    if (click && hit) {
        SetPage(1 - currentPage_);
        TickHaptic();
    }
}

// --- application events ---

void OnboardingSafetyScreen::OnApplicationFocus(bool focused) {
    if (!focused) return;
    menu_->ForgetPointers();
    if (IsShowing && menu_->panel()) menu_->Place(true);
}

void OnboardingSafetyScreen::OnApplicationPause(bool paused) {
    if (paused) return;
    menu_->ForgetPointers();
    if (IsShowing && menu_->panel()) menu_->Place(true);
}

// --- state ---

float OnboardingSafetyScreen::groupAlpha() const { return group_ ? group_->alpha() : 0.0f; }
bool OnboardingSafetyScreen::panelShown() const { return menu_->shown(); }
GameObject* OnboardingSafetyScreen::panel() const { return menu_->panel(); }
LineRenderer* OnboardingSafetyScreen::laser() const { return menu_->laser(); }
RectTransform* OnboardingSafetyScreen::dot() const { return menu_->dot(); }
bool OnboardingSafetyScreen::pinchWasDown() const { return menu_->pinchWasDown; }

} // namespace jv
