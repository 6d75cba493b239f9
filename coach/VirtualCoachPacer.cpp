/*
 * Keeps a running coach model beside and ahead of the runner, with a speech bubble, sounds and a
 * workout mode. Start finds the runner and head, then spawns the model. After that, each Update
 * advances the workout timers first and moves the model second, and LateUpdate turns the head and
 * places the bubble. Placement picks a spot from the smoothed view direction, pulls it clear of
 * walls and cars and drops it to the ground, and a damped spring then carries the model there. A
 * change of coach rebuilds the model, its collider, bubble and audio source together, so pointers
 * to them must be read again afterwards.
 */
#include "coach/VirtualCoachPacer.h"

#include <cmath>
#include <vector>

#include "coach/CoachDirector.h"
#include "core/GaitLocomotion.h"
#include "core/Loc.h"
#include "core/RunEstimator.h"
#include "platform/anim/Animator.h"
#include "platform/math/Mathf.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Statics.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "world/city/TrafficCar.h"

namespace jv {

JV_REGISTER_COMPONENT(VirtualCoachPacer);

// Scratch arrays shared by the physics queries and overwritten by each one. A query returns no
// more hits than its array holds, so the size limits how many colliders are considered.
std::array<RaycastHit, 12> VirtualCoachPacer::s_wallHits{};
std::array<Collider*, 16> VirtualCoachPacer::s_coachOverlaps{};
std::array<RaycastHit, 16> VirtualCoachPacer::s_groundHits{};

namespace {

using QTI = QueryTriggerInteraction;

EngineStatic<Ref<VirtualCoachPacer>> s_instance;

// Used both as the bubble's local height when it is built and as the height of the anchor that the
// billboard follows each frame.
constexpr float kHudHeightAboveFeet = 1.98f;
// Half the width, in the car's local x, of the strip in which a coach position counts as in the
// way. A target in the strip is moved to kTargetSide, which is larger, so the same test does not
// catch it again.
constexpr float kLaneHalfWidth = 1.95f;
constexpr float kTargetSide = 2.1f;
constexpr float kBrakeTorque = 25000.0f;

// Horizontal unit vector, zero when too short to have a direction.
Vector3 Flat(Vector3 v) {
    v.y = 0.0f;
    return v.magnitude() > 0.00001f ? v.normalized() : Vector3::zero();
}

float HorizontalDistance(Vector3 a, Vector3 b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

// A view direction with the vertical dropped; straight up or down counts as world forward.
Vector3 Heading(const Transform* t) {
    // The limit is on the squared length, so a horizontal part shorter than about 0.03 counts as
    // looking straight up or down.
    Vector3 h = t->forward();
    h.y = 0.0f;
    if (h.x * h.x + h.z * h.z < 0.001f) h = Vector3::forward();
    return Flat(h);
}

// Anchors are fractions of the parent's rectangle and offsets are distances from those anchors,
// which is why the anchors are set first.
GameObject* UiChild(const char* name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 offsetMin,
                    Vector2 offsetMax) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    go->SetLayer(parent->gameObject()->layer());
    RectTransform* rt = RectTransform::Of(go);
    rt->SetAnchorMin(anchorMin);
    rt->SetAnchorMax(anchorMax);
    rt->SetOffsetMin(offsetMin);
    rt->SetOffsetMax(offsetMax);
    return go;
}

} // namespace

// ================================================================ instance and lifecycle

VirtualCoachPacer* VirtualCoachPacer::Instance() {
    // The cached reference is tried first. When it is empty or its object has gone, the scene is
    // searched and the find is cached, so the result is null only when no pacer can be found.
    if (auto* c = s_instance->get()) return c;
    if (auto* found = FindObjectOfType<VirtualCoachPacer>()) s_instance = Ref<VirtualCoachPacer>(found);
    return s_instance->get();
}

void VirtualCoachPacer::Awake() {
    // A second pacer removes its own object and returns before publishing, so the avatar link
    // stays with the first one.
    if (VirtualCoachPacer* other = Instance(); other && other != this) {
        Object::Destroy(gameObject());
        return;
    }
    s_instance = Ref<VirtualCoachPacer>(this);
    CoachAvatarLink::Publish(this);
}

void VirtualCoachPacer::Start() {
    // A duplicate destroyed in Awake must not go on to spawn a second coach.
    if (!alive()) return;
    PrepareTexts();
    // Must come before the spawn, which needs the runner to place the model and to switch off
    // collisions between the two.
    FindPlayerReferences();
    // No model exists yet, so the source goes on the pacer's own object. The spawn moves it to the
    // model, and if the spawn fails this one remains in use.
    SetupCoachAudio();
    // Synthesise the whistles and decode this language's voices now, not in the frame of the first line.
    CoachVoiceFx::Preload();
    SelectNewSceneOutfitsAndShoes();
    SpawnActiveCoachModel();
    // One director per scene: the workout manager may have added one to its own object already.
    if (ComponentRegistry::Has(run_types::CoachDirector) && !FindComponentByTypeName(run_types::CoachDirector))
        gameObject()->AddComponent(run_types::CoachDirector);
    // The pacer greets only when no director is active. The same test in UpdateWorkoutLogic leaves
    // the distance milestones to the director as well.
    if (!CoachDirector::Active.get()) {
        const char* greeting = activeCoach == CoachGender::Female_Sara
                                   ? "Ciao! Sono {0}, la tua Coach VR. Iniziamo a correre!"
                                   : "Ciao! Sono {0}, il tuo Coach VR. Iniziamo a correre!";
        ShowCoachCallout(Loc::F(greeting, ActiveCoachName()), 6.0f);
    }
}

void VirtualCoachPacer::OnEnable() {
    // The handler captures this, so the subscription is kept in a member and dropped in OnDisable.
    sceneLoadedSub_ = SceneManager::sceneLoaded().Subscribe([this](const std::string& scene) { OnSceneLoaded(scene); });
}

void VirtualCoachPacer::OnDisable() { sceneLoadedSub_.Reset(); }

void VirtualCoachPacer::OnDestroy() {
    DestroyPlayableGraph();
    ClearRuntimeOutfitMaterials();
}

void VirtualCoachPacer::OnSceneLoaded(const std::string&) {
    GameObject* model = _spawnedCoachObj.get();
    // In the opening frames Start makes its own selection and the spawn applies it, so only later
    // scene loads change the look here. Without a model there is nothing to dress.
    if (Time::frameCount() <= 2 || !model) return;
    SelectNewSceneOutfitsAndShoes();
    ApplyOutfitAndShoesToCoach(model, activeCoach == CoachGender::Female_Sara);
}

void VirtualCoachPacer::FindPlayerReferences() {
    // The gait component gives both speed and position. If only the tagged player object is found,
    // _gait stays null and the other methods treat the speed as zero.
    _gait = FindObjectOfType<GaitLocomotion>();
    if (GaitLocomotion* g = _gait.get()) _playerTransform = g->transform();
    else if (GameObject* p = GameObject::FindWithTag("Player")) _playerTransform = p->transform();
    // The headset eye is preferred, then the main camera, then the runner's own transform, so a
    // view direction exists whenever a runner does.
    if (GameObject* eye = GameObject::Find("CenterEyeAnchor")) _headTransform = eye->transform();
    else if (Camera* main = Camera::main()) _headTransform = main->transform();
    else _headTransform = _playerTransform;
}

// Reuses a source already on the host, so repeated calls do not stack components. PlayCoachFx and
// PlayMotivationalVoice call it again when the source is gone or its object is inactive.
void VirtualCoachPacer::SetupCoachAudio() {
    GameObject* host = _spawnedCoachObj ? _spawnedCoachObj.get() : gameObject();
    AudioSource* src = host->GetComponent<AudioSource>();
    if (!src) src = host->AddComponent<AudioSource>();
    src->SetSpatialBlend(0.35f);
    src->SetVolume(1.0f);
    src->SetMinDistance(6.0f);
    src->SetMaxDistance(50.0f);
    src->SetRolloffMode(AudioRolloffMode::Linear);
    src->SetPriority(0);
    src->SetPlayOnAwake(false);
    src->SetDopplerLevel(0.0f);
    _coachAudio = src;
}

void VirtualCoachPacer::SpawnActiveCoachModel() {
    // Everything tied to the old model is released or cleared before the first early return. If
    // the new model cannot be built, the pointers read as null and Update only counts the callout
    // down.
    DestroyPlayableGraph();
    _coachAnimator = nullptr;
    if (GameObject* old = _spawnedCoachObj.get()) Object::Destroy(old); // reads as gone at once
    _spawnedCoachObj = nullptr;
    _coachTrafficCollider = nullptr;
    _hudRoot = nullptr;
    _hudTitleText = nullptr;
    _hudMessageText = nullptr;

    const bool adam = activeCoach != CoachGender::Female_Sara;
    const ModelTemplate& own = adam ? maleCoachPrefab : femaleCoachPrefab;
    const ModelTemplate& other = adam ? femaleCoachPrefab : maleCoachPrefab;
    // With one template missing the other is shown, while the name, voice and outfit choice still
    // follow activeCoach.
    const ModelTemplate& chosen = own ? own : other;
    if (!chosen) {
        Log::Warning("[VirtualCoachPacer] Nessun modello del coach assegnato (femaleCoachPrefab / maleCoachPrefab).");
        return;
    }
    Quaternion rot;
    // Computed while _spawnedCoachObj is null, so the car check works from the target position
    // alone and the new model appears directly at its place.
    const Vector3 pos = GetDesiredCoachWorldPosition(rot);
    GameObject* model = chosen();
    if (!model) {
        Log::Warning("[VirtualCoachPacer] Il modello del coach non è stato costruito.");
        return;
    }
    model->transform()->SetParent(transform(), false);
    model->transform()->SetPositionAndRotation(pos, rot);
    model->SetName("VirtualCoach_" + ActiveCoachName());
    // Set before the remaining steps because SetupCoachAudio picks its host from this reference.
    _spawnedCoachObj = model;

    // The model's own glasses stay off; accessories bring their own.
    std::vector<Transform*> nodes;
    model->GetComponentsInChildren<Transform>(nodes, true);
    for (Transform* t : nodes)
        if (ContainsIgnoreCase(t->gameObject()->name(), "eyewear")) t->gameObject()->SetActive(false);

    // Colliders and bodies that came with the model would collide at its limbs or let physics move
    // it. The single capsule below replaces them and the transform is driven by code.
    std::vector<Collider*> colliders;
    model->GetComponentsInChildren<Collider>(colliders, true);
    for (Collider* c : colliders) c->SetEnabled(false);
    std::vector<Rigidbody*> bodies;
    model->GetComponentsInChildren<Rigidbody>(bodies, true);
    for (Rigidbody* b : bodies) Object::Destroy(b);

    // The capsule may be one that the loop above has just disabled, so it is enabled again below.
    // Centre 0.95 and height 1.9 make it reach from the feet at 0 to 1.9.
    CapsuleCollider* capsule = model->GetComponent<CapsuleCollider>();
    if (!capsule) capsule = model->AddComponent<CapsuleCollider>();
    capsule->SetCenter({0.0f, 0.95f, 0.0f});
    capsule->SetRadius(0.48f);
    capsule->SetHeight(1.9f);
    capsule->SetIsTrigger(false);
    capsule->SetEnabled(true);
    _coachTrafficCollider = capsule;
    IgnoreCollisionWithPlayer(capsule);

    // The coach's own graph drives the model; without one it keeps its built pose.
    if (Animator* animator = model->GetComponentInChildren<Animator>(true)) {
        _coachAnimator = animator;
        animator->SetController(nullptr);
        animator->SetApplyRootMotion(false);
        animator->SetCullingMode(AnimatorCullingMode::AlwaysAnimate);
        BuildPlayableGraph();
    }
    ApplyOutfitAndShoesToCoach(model, activeCoach == CoachGender::Female_Sara);

    BuildCoachFloatingHud(model);
    SetupCoachAudio();
}

void VirtualCoachPacer::Update() {
    const float dt = Time::deltaTime();
    // Retried on every frame until a runner appears, which also covers a runner object that was
    // destroyed and replaced.
    if (!_playerTransform) FindPlayerReferences();
    if (!_playerTransform || !_spawnedCoachObj) {
        // The callout still ends without a runner or a model, so whoever waits for the bubble is never stuck.
        if (_calloutTimer > 0.0f) _calloutTimer -= dt;
        return;
    }
    const GaitLocomotion* g = _gait.get();
    const float speed = g ? g->GetSpeed() : 0.0f;
    // Runs before the placement because a switch between sprint and recovery changes the lead
    // distance used in the same frame.
    UpdateWorkoutLogic(dt);
    UpdateCoachTransform();
    UpdateCoachAnimations(speed);
}

// The bubble reads the model's position, so it is placed after Update has moved the model.
void VirtualCoachPacer::LateUpdate() {
    UpdateHeadGlance();
    UpdateFloatingHudBillboard();
}

// ================================================================ modes, callouts, sounds

std::string VirtualCoachPacer::ActiveCoachName() const {
    return activeCoach == CoachGender::Female_Sara ? "SARA" : "ADAM";
}

std::string VirtualCoachPacer::CurrentModeLabel() const {
    switch (currentWorkoutMode) {
    case WorkoutMode::Pacer_600: return "PACER 6:00/km";
    case WorkoutMode::HIIT_Intervals: return _hiitIsSprint ? "HIIT SPRINT!" : Loc::T("HIIT RECUPERO");
    default: return Loc::T("CORSA LIBERA");
    }
}

const std::string& VirtualCoachPacer::TitleText() {
    // The mode is 0 to 2, so mode and sprint flag together give 0 to 5 and cannot spill into the
    // coach's tens. Coach 1 in mode 2 while sprinting gives 10 + 4 + 1 = 15. The text is joined
    // again only when this key changes.
    const int key = static_cast<int>(activeCoach) * 10 + static_cast<int>(currentWorkoutMode) * 2 + (_hiitIsSprint ? 1 : 0);
    if (key != titleKey_) {
        titleKey_ = key;
        titleText_ = "COACH " + ActiveCoachName() + "  \u2022  " + CurrentModeLabel();
    }
    return titleText_;
}

void VirtualCoachPacer::PrepareTexts() {
    restWaiting_ = Loc::T("In attesa \u2022 Muovi le braccia per partire");
    restRunHint_ = Loc::T("Corri sul posto per muoverti con me!");
    // The pace line is rewritten every 20th frame: its translation is split once around its two numbers.
    const std::string pace = Loc::T("Passo: {0:F1} km/h  |  Cadenza: {1} SPM");
    // In the untranslated line the first placeholder starts at 7 and is 6 characters long, and the
    // second starts at 32. The pieces become "Passo: ", the 19 characters between them, and "
    // SPM".
    const size_t a = pace.find("{0:F1}");
    const size_t b = a == std::string::npos ? a : pace.find("{1}", a + 6);
    // The split is used only when the speed comes before the cadence and no brace stands before
    // the first or after the second. Any other translation goes through Loc::F in PaceText.
    paceSplit_ = b != std::string::npos && pace.find('{', b + 3) == std::string::npos &&
                 pace.substr(0, a).find('{') == std::string::npos;
    if (paceSplit_) {
        paceBefore_ = pace.substr(0, a);
        paceBetween_ = pace.substr(a + 6, b - a - 6);
        paceAfter_ = pace.substr(b + 3);
    }
    // Room for the numbers is set aside once, so the regular rewrites can reuse the same storage.
    paceText_.reserve(pace.size() + 32);
}

// Returns a reference to a member that the next call overwrites, so copy the text if it must last
// longer. Without a gait component the cadence shows as 0.
const std::string& VirtualCoachPacer::PaceText() {
    const GaitLocomotion* g = _gait.get();
    const int cadence = g ? CadenceShown(g->GetCadenceSPM()) : 0;
    const float kmh = RunEstimator::SpeedKmh();
    if (!paceSplit_) {
        paceText_ = Loc::F("Passo: {0:F1} km/h  |  Cadenza: {1} SPM", kmh, cadence);
        return paceText_;
    }
    paceText_.clear();
    paceText_ += paceBefore_;
    AppendFormatted(paceText_, kmh, "F1", Culture::Current());
    paceText_ += paceBetween_;
    AppendFormatted(paceText_, cadence, "", Culture::Current());
    paceText_ += paceAfter_;
    return paceText_;
}

// Handles distance cheers, the sprint and recovery cycle and the bubble's text, in that order. A
// callout started by the first two therefore already loses this frame's dt below.
void VirtualCoachPacer::UpdateWorkoutLogic(float dt) {
    if (const GaitLocomotion* g = _gait.get(); g && !CoachDirector::Active.get()) {
        // Rounds down to a multiple of 250, so 612 m gives 500. A jump from 240 to 760 m announces
        // only 750, because the passed marks are not made up for.
        const int m = static_cast<int>(std::floor(g->GetDistance() / 250.0f)) * 250;
        if (m >= 250 && m > _lastMilestoneMeters) {
            _lastMilestoneMeters = m;
            _cheerTimer = 4.5f;
            ShowCoachCallout(Loc::F("Ottimo lavoro! Hai superato {0} metri!", m), 5.5f);
            PlayCoachFx(CoachVoiceFx::Kind::Cheer);
        }
    }
    if (currentWorkoutMode == WorkoutMode::HIIT_Intervals) {
        // Time counts in this mode whether or not the runner moves. At the limit the timer
        // restarts from zero, so the few milliseconds beyond it are dropped.
        _hiitPhaseTimer += dt;
        if (_hiitPhaseTimer >= kHiitPhaseSeconds) {
            _hiitPhaseTimer = 0.0f;
            _hiitIsSprint = !_hiitIsSprint;
            if (!_hiitIsSprint) {
                ShowCoachCallout(Loc::T("HIIT RECUPERO: Rallenta e respira per 45 secondi."), 4.5f);
            } else {
                PlayCoachFx(CoachVoiceFx::Kind::Sprint);
                _cheerTimer = 4.5f;
                ShowCoachCallout(Loc::T("HIIT SPRINT! Spingi al massimo per 45 secondi!"), 5.5f);
            }
        }
    }
    Text* message = _hudMessageText.get();
    // While a callout runs, its text is left alone. On the frame it ends, the pace or the running
    // hint replaces it at once instead of waiting for the 20-frame refresh.
    if (_calloutTimer > 0.0f) {
        _calloutTimer -= dt;
        if (_calloutTimer <= 0.0f && message)
            message->SetText(RunEstimator::SpeedKmh() > 0.5f ? PaceText() : restRunHint_);
    } else if (message && Time::frameCount() % 20 == 0) {
        if (Text* title = _hudTitleText.get()) title->SetText(TitleText());
        message->SetText(RunEstimator::SpeedKmh() > 0.5f ? PaceText() : restWaiting_);
    }
}

void VirtualCoachPacer::ToggleCoachGender() {
    activeCoach = activeCoach == CoachGender::Female_Sara ? CoachGender::Male_Adam : CoachGender::Female_Sara;
    // The spawn comes first because it creates the bubble and audio source that the chime and the
    // callout use.
    SpawnActiveCoachModel();
    PlayMilestoneChime(true);
    ShowCoachCallout(Loc::F("Coach {0} in pista! Teniamo alto il ritmo!", ActiveCoachName()), 4.5f);
}

void VirtualCoachPacer::CycleWorkoutMode() {
    // Together with the zeroed phase timer this makes HIIT start with a full sprint phase. The
    // flag stays true in the other modes, where the label and the lead distance check the mode
    // first.
    _hiitIsSprint = true;
    // The remainder wraps the three modes round, so 0, 1, 2 is followed by 0 again.
    currentWorkoutMode = static_cast<WorkoutMode>((static_cast<int>(currentWorkoutMode) + 1) % 3);
    _cheerTimer = 2.0f;
    _hiitPhaseTimer = 0.0f;
    PlayMilestoneChime(false);
    const char* text = "Modalità CORSA LIBERA: seguo il tuo passo!";
    if (currentWorkoutMode == WorkoutMode::Pacer_600) text = "Modalità PACER 6:00/km: stammi dietro a 10 km/h!";
    else if (currentWorkoutMode == WorkoutMode::HIIT_Intervals) text = "Modalità HIIT: 45s SPRINT + 45s RECUPERO! Vai!";
    ShowCoachCallout(Loc::T(text), 4.5f);
}

void VirtualCoachPacer::ApplyMessageStyle(Text& message) const {
    message.SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    message.SetVerticalOverflow(VerticalWrapMode::Overflow);
    message.SetResizeTextForBestFit(true);
    message.SetResizeTextMinSize(14);
    message.SetResizeTextMaxSize(21);
    message.SetLineSpacing(1.12f);
}

// A new callout replaces the running one, including its remaining time. The timer is set even when
// no bubble exists, so code that waits for the callout to end still works.
void VirtualCoachPacer::ShowCoachCallout(std::string_view message, float seconds) {
    _calloutTimer = seconds;
    // The glance lasts at most 2.2 seconds and a shorter callout does not cut one already running:
    // with 1.5 left, a 1-second callout keeps 1.5.
    _glanceTimer = Mathf::Max(_glanceTimer, Mathf::Min(seconds, 2.2f));
    if (Text* title = _hudTitleText.get()) title->SetText(TitleText());
    if (Text* msg = _hudMessageText.get()) {
        ApplyMessageStyle(*msg);
        msg->SetText(message);
    }
    if (GameObject* root = _hudRoot.get()) {
        // A canvas made narrower elsewhere is widened to the standard size so the message fits;
        // one that is already wide enough keeps its size.
        if (Canvas* canvas = root->GetComponent<Canvas>(); canvas && canvas->size().x < kHudWidth)
            canvas->SetSize({kHudWidth, kHudHeight});
        root->SetActive(true);
    }
}

void VirtualCoachPacer::TriggerCheer(std::string_view message, float seconds) {
    _cheerTimer = seconds;
    // The bubble stays one second longer than the cheer, so the text can still be read when the
    // gesture ends.
    ShowCoachCallout(message, seconds + 1.0f);
    PlayCoachFx(CoachVoiceFx::Kind::Cheer);
}

void VirtualCoachPacer::PlayMilestoneChime(bool doubleBeep) {
    CoachVoiceFx::Play(_coachAudio.get(), doubleBeep ? CoachVoiceFx::Kind::ChimeDouble : CoachVoiceFx::Kind::Chime,
                       activeCoach == CoachGender::Female_Sara);
}

void VirtualCoachPacer::PlayCoachFx(CoachVoiceFx::Kind kind) {
    if (!_coachAudio || !_coachAudio->gameObject()->activeInHierarchy()) SetupCoachAudio();
    CoachVoiceFx::Play(_coachAudio.get(), kind, activeCoach == CoachGender::Female_Sara);
}

// A negative index leaves the choice of line to PlayVoice. The result is the clip's length in
// seconds, or 2.5 when no clip was played, so a caller always has a duration to wait for.
float VirtualCoachPacer::PlayMotivationalVoice(int index) {
    if (!_coachAudio || !_coachAudio->gameObject()->activeInHierarchy()) SetupCoachAudio();
    const bool female = activeCoach == CoachGender::Female_Sara;
    const AudioClip* clip = index < 0 ? CoachVoiceFx::PlayVoice(_coachAudio.get(), female, 1.0f)
                                      : CoachVoiceFx::PlayVoiceAtIndex(_coachAudio.get(), female, index, 1.0f);
    return clip ? clip->length() : 2.5f;
}

bool VirtualCoachPacer::IsCoachActive() const {
    const GameObject* m = _spawnedCoachObj.get();
    return m && m->activeInHierarchy();
}

// ================================================================ the speech bubble

void VirtualCoachPacer::BuildCoachFloatingHud(GameObject* modelRoot) {
    // The bubble is a child of the model and is destroyed with it, which is why the spawn clears
    // the three bubble pointers.
    GameObject* root = GameObject::Create("CoachFloatingHUD");
    root->transform()->SetParent(modelRoot->transform(), false);
    root->transform()->SetLocalPosition({0.0f, kHudHeightAboveFeet, 0.0f});
    // One canvas unit becomes 0.0022 world units before the model's own scale, so 500 units would
    // span 1.1.
    root->transform()->SetLocalScale(Vector3(0.0022f, 0.0022f, 0.0022f));
    root->SetLayer(modelRoot->layer());
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::WorldSpace);
    canvas->SetSize({kHudWidth, kHudHeight});
    _hudRoot = root;
    Transform* rt = root->transform();

    UiChild("Background", rt, {0, 0}, {1, 1}, {0, 0}, {0, 0})
        ->AddComponent<Image>()
        ->SetColor({0.05f, 0.09f, 0.16f, 0.9f});
    // Both anchors lie on the top edge and so does the pivot, so the bar spans the full width and
    // hangs 6 units down from the top.
    GameObject* accent = UiChild("AccentBar", rt, {0, 1}, {1, 1}, {0, 0}, {0, 0});
    RectTransform* accentRect = RectTransform::Of(accent);
    accentRect->SetPivot({0.5f, 1.0f});
    accentRect->SetSizeDelta({0.0f, 6.0f});
    accentRect->SetAnchoredPosition({0.0f, 0.0f});
    accent->AddComponent<Image>()->SetColor({0.0f, 0.9f, 0.55f, 1.0f});

    Font* font = Font::Builtin("LegacyRuntime.ttf");
    if (!font) font = Font::Builtin("Arial.ttf");

    Text* title = UiChild("Title", rt, {0, 0.72f}, {1, 0.96f}, {12, 0}, {-12, 0})->AddComponent<Text>();
    if (font) title->SetFont(font);
    title->SetSupportRichText(false); // names of runners and tracks show as typed
    title->SetFontSize(20);
    title->SetFontStyle(FontStyle::Bold);
    title->SetAlignment(TextAnchor::MiddleCenter);
    title->SetColor({0.2f, 0.95f, 0.65f, 1.0f});
    title->SetText(TitleText());
    _hudTitleText = title;

    Text* message = UiChild("Message", rt, {0, 0.05f}, {1, 0.72f}, {14, 2}, {-14, -2})->AddComponent<Text>();
    if (font) message->SetFont(font);
    message->SetSupportRichText(false);
    message->SetFontSize(21);
    message->SetAlignment(TextAnchor::MiddleCenter);
    message->SetColor(Color::white());
    ApplyMessageStyle(*message);
    message->SetText(Loc::T("Pronti a correre!"));
    _hudMessageText = message;
}

void VirtualCoachPacer::UpdateFloatingHudBillboard() {
    GameObject* hud = _hudRoot.get();
    const Transform* head = _headTransform.get();
    if (!hud || !head) return;
    Transform* parent = hud->transform()->parent();
    if (!parent) return;
    // A new parent means a new coach model. The smoothing restarts there, otherwise the bubble
    // would glide over from the old coach's position.
    if (_hudCoachRoot.get() != parent) {
        _hudCoachRoot = parent;
        _hudStabInit = false;
    }
    const Vector3 anchor = parent->position() + Vector3(0.0f, kHudHeightAboveFeet, 0.0f);
    const Vector3 eye = head->position();
    if (!_hudStabInit) {
        _hudStabInit = true;
        _hudAnchorSmoothed = anchor;
        _headSmoothed = eye;
    }
    const float dt = Time::deltaTime();
    // The exponential form gives the same follow speed at any frame rate. At 0.02 seconds the
    // bubble covers about 7.7 percent of the gap (1 - e^-0.08).
    _hudAnchorSmoothed += (anchor - _hudAnchorSmoothed) * Mathf::Clamp01(1.0f - std::exp(-4.0f * dt));
    // The slower head average has a time constant of 0.35 seconds, so it follows walking and
    // turning but filters out the bobbing of each step.
    _headSmoothed += (eye - _headSmoothed) * Mathf::Clamp01(1.0f - std::exp(-dt / 0.35f));
    // Adds the head's quick movement, the part the average has not caught up with, to the bubble.
    // Eye and bubble then bob together and the text holds still in the runner's view.
    const Vector3 position = _hudAnchorSmoothed + (eye - _headSmoothed);
    // Measured from the averaged head so that bobbing does not twist the bubble, and flattened so
    // that it stays upright. When the head is almost directly above or below, the previous
    // rotation is kept.
    Vector3 d = position - _headSmoothed;
    d.y = 0.0f;
    Quaternion rot = hud->transform()->rotation();
    if (d.sqrMagnitude() > 0.001f) rot = Quaternion::LookRotation(d, Vector3::up());
    hud->transform()->SetPositionAndRotation(position, rot);
}

// ================================================================ placement

bool VirtualCoachPacer::UnderModel(const Transform* t) const {
    const GameObject* m = _spawnedCoachObj.get();
    return m && t && t->IsChildOf(m->transform());
}

// True for colliders that must not act as walls: the coach, the runner, bodies moved by physics,
// and pedestrians. Kinematic bodies still count as walls unless another test excludes them.
bool VirtualCoachPacer::Excluded(const Collider* c) const {
    const Transform* t = c->transform();
    if (UnderModel(t)) return true;
    if (const Transform* rig = _playerTransform.get(); rig && t->IsChildOf(rig)) return true;
    if (const Rigidbody* rb = c->attachedRigidbody(); rb && !rb->isKinematic()) return true;
    return BelongsToPedestrian(t);
}

// More than a query: each call advances _smoothedForward, may stop cars and may shift the existing
// model sideways. Call it once per placement, and read the model's position only afterwards.
Vector3 VirtualCoachPacer::GetDesiredCoachWorldPosition(Quaternion& rotation) {
    const Transform* rig = _playerTransform.get();
    if (!rig) {
        rotation = Quaternion::identity();
        return transform()->position();
    }
    const Transform* src = _headTransform ? _headTransform.get() : rig;
    const Vector3 h = Heading(src);
    // The turn is eased by 4.5 times dt, so 9 percent per frame at 0.02 seconds. The cap at 1
    // keeps a long frame from turning past the view direction.
    Vector3 f = Vector3::Slerp(_smoothedForward, h, Mathf::Min(4.5f * Time::deltaTime(), 1.0f));
    // A blend too short to have a direction falls back to the current view direction.
    if (f.sqrMagnitude() < 0.001f) f = h;
    _smoothedForward = f.magnitude() > 0.00001f ? f.normalized() : Vector3::zero();
    const Vector3 right = Vector3::Cross(Vector3::up(), _smoothedForward).normalized();

    float lead = forwardLeadDistance;
    if (currentWorkoutMode == WorkoutMode::Pacer_600) lead += 0.6f;
    else if (currentWorkoutMode == WorkoutMode::HIIT_Intervals && _hiitIsSprint) lead += 0.9f;

    const Vector3 p = rig->position();
    const Vector3 ideal = p + _smoothedForward * lead + right * lateralOffsetRight;
    // The same lead on the runner's other side, offered as a way round when the usual side is
    // blocked.
    const Vector3 mirrored = p + _smoothedForward * lead - right * lateralOffsetRight;
    // Walls come first, then cars may move the spot sideways, and the ground height is sampled
    // last because it depends on the final x and z.
    Vector3 t = KeepCoachOutOfWalls(p, ideal, mirrored);
    AvoidAndStopNearbyVehicles(t);
    t.y = SampleGroundHeight(t, p.y);

    Vector3 face = _smoothedForward;
    const GaitLocomotion* g = _gait.get();
    const float dx = p.x - t.x, dz = p.z - t.z;
    // A standing runner is faced, a moving one is led with the back turned. Within 0.1 of the
    // runner the direction would be unreliable, so the forward direction is kept.
    if ((!g || g->GetSpeed() < 0.25f) && dx * dx + dz * dz > 0.01f) face = Vector3(dx, 0.0f, dz).normalized();
    rotation = face.sqrMagnitude() > 0.0f ? Quaternion::LookRotation(face, Vector3::up()) : Quaternion::identity();
    return t;
}

// Takes the ideal spot if the way is clear, else the freer side, else a point short of the
// obstacle. With both spots 3 away and 1.2 free, a mirrored side with 2.0 free is chosen and the
// coach stands at 1.9. With only 1.4 free there, the ideal side stays and the coach stands at 1.1.
Vector3 VirtualCoachPacer::KeepCoachOutOfWalls(Vector3 player, Vector3 ideal, Vector3 mirrored) {
    const float di = HorizontalDistance(player, ideal);
    const float fi = FreeDistance(player, ideal);
    if (fi >= di - 0.01f) return ideal;
    const float fm = FreeDistance(player, mirrored);
    Vector3 cand = ideal;
    float free = fi, dist = di;
    // The mirrored side must be better by more than 0.3, so small differences do not make the
    // coach hop from side to side.
    if (fm > fi + 0.3f) {
        cand = mirrored;
        free = fm;
        dist = HorizontalDistance(player, mirrored);
    }
    if (free >= dist - 0.01f) return cand;
    const Vector3 dir = Flat(cand - player);
    // Keeps 0.1 from the obstacle but at least 0.6 from the runner. The minimum wins when they
    // conflict: 0.4 free still gives 0.6.
    const float r = Mathf::Max(free - 0.1f, 0.6f);
    return {player.x + r * dir.x, cand.y, player.z + r * dir.z};
}

// Sweeps an upright capsule along the horizontal line and returns how far it gets, or the full
// distance when nothing blocks it. Points closer than 0.01 give 0, which KeepCoachOutOfWalls still
// accepts as clear.
float VirtualCoachPacer::FreeDistance(Vector3 from, Vector3 to) {
    const Vector3 d(to.x - from.x, 0.0f, to.z - from.z);
    const float a = d.magnitude();
    if (a < 0.01f) return 0.0f;
    const int n = Physics::CapsuleCastNonAlloc(from + Vector3(0.0f, 0.5f, 0.0f), from + Vector3(0.0f, 1.6f, 0.0f),
                                               CoachRadius, d / a, s_wallHits, a, Physics::AllLayers, QTI::Ignore);
    float result = a;
    for (int i = 0; i < n; ++i) {
        const RaycastHit& h = s_wallHits[static_cast<size_t>(i)];
        // Hits at distance zero are overlaps at the start and give no usable distance. A normal
        // with y above 0.6 belongs to ground or a slope of less than about 53 degrees, which is
        // not a wall.
        if (!h.collider || h.distance <= 0.0f || h.normal.y > 0.6f || Excluded(h.collider)) continue;
        result = Mathf::Min(result, h.distance);
    }
    return result;
}

// Casts from 3 above the runner's height to 7 below it and takes the surface closest to that
// height, not the first one hit. With the runner at 0 and hits at 2.0 and 0.1, the result is 0.1,
// so a roof or bridge overhead does not lift the coach.
float VirtualCoachPacer::SampleGroundHeight(Vector3 worldPos, float fallbackY) {
    const int n = Physics::RaycastNonAlloc({worldPos.x, fallbackY + 3.0f, worldPos.z}, Vector3::down(), s_groundHits,
                                           10.0f, Physics::AllLayers, QTI::Ignore);
    const Transform* rig = _playerTransform.get();
    float best = fallbackY;
    // Surfaces 2.5 or more from the runner's height are ignored, and if none is closer the coach
    // stays level with the runner.
    float bestDiff = 2.5f;
    for (int i = 0; i < n; ++i) {
        const RaycastHit& h = s_groundHits[static_cast<size_t>(i)];
        const Collider* c = h.collider;
        if (!c || c->isTrigger() || h.normal.y < 0.65f) continue;
        if (UnderModel(c->transform()) || (rig && c->transform()->IsChildOf(rig))) continue;
        if (dynamic_cast<const CharacterController*>(c)) continue;
        const float diff = std::fabs(h.point.y - fallbackY);
        if (diff < bestDiff) {
            bestDiff = diff;
            best = h.point.y;
        }
    }
    return best;
}

// Prefers the side of the car the runner is on, so the car does not end up between them. A runner
// within 0.25 of the car's centre line gives no clear side, so the coach's own side decides, and
// the last resort is positive x.
float VirtualCoachPacer::ResolvePreferredSideSign(const Transform* car, float currentLocalX) const {
    if (const Transform* rig = _playerTransform.get()) {
        const float x = car->InverseTransformPoint(rig->position()).x;
        if (std::fabs(x) > 0.25f) return x >= 0.0f ? 1.0f : -1.0f;
    }
    if (std::fabs(currentLocalX) > 0.01f) return currentLocalX >= 0.0f ? 1.0f : -1.0f;
    return 1.0f;
}

void VirtualCoachPacer::StopCar(TrafficCar& car, Vector3 c, Vector3 g, bool inC, bool inG) {
    // Only the change into the waiting state is counted, so a car held for many frames adds one.
    if (car.status != TrafficCarStatus::WaitingForVehicle) ++carsStopped_;
    car.status = TrafficCarStatus::WaitingForVehicle;
    if (GameObject* light = car.brakeLight.get()) light->SetActive(true);
    for (const Ref<CarWheel>& w : car.wheels) {
        if (CarWheel* wheel = w.get()) {
            wheel->motorTorque = 0.0f;
            wheel->brakeTorque = kBrakeTorque;
        }
    }
    // The 99 stands for a position that is not in the way. The caller guarantees that at least one
    // of them is, so the result is below 7.5.
    const float nearest = Mathf::Min(inC ? c.z : 99.0f, inG ? g.z : 99.0f);
    Rigidbody* rb = car.GetComponent<Rigidbody>();
    if (nearest < 4.6f && rb && !rb->isKinematic()) {
        const Vector3 fwd = car.transform()->forward();
        const float s = Vector3::Dot(rb->velocity(), fwd);
        if (s > 0.0f) {
            // Close to the coach the brakes would act too late, so the forward part of the
            // velocity is removed at once. Sideways and vertical motion stay, and a reversing car
            // is left alone because its s is not positive.
            rb->SetVelocity(rb->velocity() - fwd * s);
            rb->SetAngularVelocity(Vector3::zero());
        }
    }
}

void VirtualCoachPacer::AvoidAndStopNearbyVehicles(Vector3& target) {
    GameObject* model = _spawnedCoachObj.get();
    // Centred between the model and its target, so that cars near either of them are found while
    // the coach is still catching up.
    const Vector3 probe =
        (model ? (model->transform()->position() + target) * 0.5f : target) + Vector3(0.0f, 0.8f, 0.0f);
    const int n = Physics::OverlapSphereNonAlloc(probe, 8.5f, _vehicleOverlapBuffer, Physics::AllLayers, QTI::Ignore);
    // A car with several colliders can come up more than once. The target is read afresh on each
    // pass, so it already includes shifts made for earlier hits.
    for (int i = 0; i < n; ++i) {
        Collider* col = _vehicleOverlapBuffer[static_cast<size_t>(i)];
        if (!col || UnderModel(col->transform())) continue;
        Rigidbody* rb = col->attachedRigidbody();
        if (!rb) continue;
        TrafficCar* car = rb->gameObject()->GetComponent<TrafficCar>();
        if (!car) continue;
        const Transform* carT = car->transform();
        const Vector3 c = carT->InverseTransformPoint(model ? model->transform()->position() : target);
        const Vector3 g = carT->InverseTransformPoint(target);
        // The danger zone reaches 7.5 ahead of the car's origin and only 0.5 behind it, so a car
        // that has passed is not stopped.
        const bool inC = std::fabs(c.x) < kLaneHalfWidth && c.z > -0.5f && c.z < 7.5f;
        const bool inG = std::fabs(g.x) < kLaneHalfWidth && g.z > -0.5f && g.z < 7.5f;
        if (inC || inG) StopCar(*car, c, g, inC, inG);
        // This box covers the car's body rather than its path. The target slides sideways to 2.1
        // and keeps its place along the car; its height is left to the ground sampling in the
        // caller.
        if (g.z > -3.4f && g.z < 4.6f && std::fabs(g.x) < kLaneHalfWidth) {
            const Vector3 w = carT->TransformPoint({ResolvePreferredSideSign(carT, g.x) * kTargetSide, g.y, g.z});
            target.x = w.x;
            target.z = w.z;
        }
        // A model already inside the car's outline is moved at once, without the spring. It lands
        // at 1.95, outside the 1.8 tested here, so it is not moved again on the next frame.
        if (model && std::fabs(c.x) < 1.8f && c.z > -3.4f && c.z < 3.6f) {
            const Vector3 w = carT->TransformPoint({ResolvePreferredSideSign(carT, c.x) * kLaneHalfWidth, c.y, c.z});
            Vector3 p = model->transform()->position();
            p.x = w.x;
            p.z = w.z;
            model->transform()->SetPosition(p);
        }
    }
}

void VirtualCoachPacer::UpdateCoachTransform() {
    GameObject* model = _spawnedCoachObj.get();
    if (!model) return;
    Quaternion q;
    const Vector3 t = GetDesiredCoachWorldPosition(q);
    const float dt = Time::deltaTime();
    Transform* mt = model->transform();

    // A critically damped spring, with the cubic in k approximating an exponential decay. For a
    // smooth time of 0.25 and dt of 0.02, omega is 8, x is 0.16 and k about 0.852. From rest the
    // first frame closes only about 1 percent of the gap, which gives a soft start.
    const float smooth = Mathf::Max(0.0001f, positionSmoothTime);
    const float omega = 2.0f / smooth;
    const float x = omega * dt;
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    // Read after GetDesiredCoachWorldPosition, which may have moved the model out of a car. An
    // older value would pull it back in.
    const Vector3 old = mt->position();
    const Vector3 change = old - t;
    const Vector3 temp = (_currentVelocity + change * omega) * dt;
    _currentVelocity = (_currentVelocity - temp * omega) * k;
    Vector3 next = t + (change + temp) * k;
    // True when the step went past the target. The coach then stops exactly on it, which prevents
    // swinging back and forth.
    if (Vector3::Dot(t - old, next - t) > 0.0f) {
        next = t;
        _currentVelocity = Vector3::zero();
    }
    mt->SetPositionAndRotation(next, Quaternion::Slerp(mt->rotation(), q, Mathf::Min(dt * rotationSmoothSpeed, 1.0f)));
    PushCoachOutOfWalls();
}

// The spring takes a straight line and may cut a corner, so overlaps left after the move are
// pushed out here, horizontally only.
void VirtualCoachPacer::PushCoachOutOfWalls() {
    CapsuleCollider* cap = _coachTrafficCollider.get();
    GameObject* model = _spawnedCoachObj.get();
    if (!cap || !model || !cap->enabled()) return;
    Transform* mt = model->transform();
    const Vector3 pos = mt->position();
    const Quaternion rot = mt->rotation();
    const float r = Mathf::Max(cap->radius(), 0.25f);
    // The tested capsule starts 0.2 above the feet, so the floor and low kerbs do not push the
    // coach.
    const int n = Physics::OverlapCapsuleNonAlloc(pos + Vector3(0.0f, r + 0.2f, 0.0f), pos + Vector3(0.0f, 1.6f, 0.0f),
                                                  r, s_coachOverlaps, Physics::AllLayers, QTI::Ignore);
    Vector3 push;
    for (int i = 0; i < n; ++i) {
        const Collider* other = s_coachOverlaps[static_cast<size_t>(i)];
        if (!other || other == cap || Excluded(other)) continue;
        Vector3 dir;
        float depth = 0.0f;
        const Transform* ot = other->transform();
        if (!Physics::ComputePenetration(cap, pos, rot, other, ot->position(), ot->rotation(), dir, depth)) continue;
        const Vector3 flat(dir.x, 0.0f, dir.z);
        // An almost vertical way out, with a horizontal part under 0.1, is ignored because height
        // comes from the ground sampling. Otherwise the whole depth is applied sideways, and the
        // pushes of two walls in a corner add up.
        if (flat.x * flat.x + flat.z * flat.z >= 0.01f) push += flat.normalized() * depth;
    }
    if (push.sqrMagnitude() > 0.000001f) {
        mt->SetPosition(pos + push);
        // Removes the velocity along the push so the spring does not drive the coach straight back
        // into the wall. The part along the wall remains and lets the coach slide.
        _currentVelocity = Vector3::ProjectOnPlane(_currentVelocity, push.normalized());
    }
}

void VirtualCoachPacer::SnapToPlayer() {
    FindPlayerReferences();
    const Transform* rig = _playerTransform.get();
    if (!rig) return;
    // Setting the smoothed direction to the current view first makes the placement below use it in
    // full, with no slow turn from the old heading.
    _smoothedForward = Heading(_headTransform ? _headTransform.get() : rig);
    if (GameObject* model = _spawnedCoachObj.get()) {
        Quaternion q;
        const Vector3 p = GetDesiredCoachWorldPosition(q);
        model->transform()->SetPositionAndRotation(p, q);
        // Speed left from before the jump would carry the coach away from the new spot.
        _currentVelocity = Vector3::zero();
    }
}

// Covers each collider under the runner's topmost object, inactive ones included. The exemption is
// made per pair of colliders, so it is set again for the new capsule at each spawn.
void VirtualCoachPacer::IgnoreCollisionWithPlayer(Collider* coachCol) {
    const Transform* rig = _playerTransform.get();
    if (!coachCol || !rig) return;
    std::vector<Collider*> all;
    rig->root()->gameObject()->GetComponentsInChildren<Collider>(all, true);
    for (Collider* c : all)
        if (c != coachCol) Physics::IgnoreCollision(coachCol, c, true);
}

Vector3 VirtualCoachPacer::CoachPosition() const { return CoachTransform()->position(); }

// Falls back to the pacer's own transform while no model exists, so callers, CoachPosition among
// them, need no null check.
Transform* VirtualCoachPacer::CoachTransform() const {
    if (const GameObject* m = _spawnedCoachObj.get()) return m->transform();
    return transform();
}

} // namespace jv
