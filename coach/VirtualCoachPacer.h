#pragma once
// The coach avatar: finds the runner, spawns Sara's or Adam's model a few metres ahead and to the right,
// keeps it there clear of walls and cars, runs the three workout modes (free run, pacer at 6:00 per km,
// HIIT of 45 s sprint and 45 s recovery) and shows the coach's speech bubble above its head.
//
//   VirtualCoachPacer::Instance()->ShowCoachCallout("...", 3.0f);
//   coach->currentWorkoutMode = VirtualCoachPacer::WorkoutMode::Pacer_600;   // as the start screen does
//
// The model is a child of the component's own object: colliders under that object belong to the coach.
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "coach/CoachFitnessAccessories.h"
#include "coach/CoachStyles.h"
#include "coach/CoachVoiceFx.h"
#include "core/RunLinks.h"
#include "platform/anim/PlayableGraph.h"
#include "platform/audio/AudioSource.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Text.h"

namespace jv {

class Animator;
class GaitLocomotion;
class Material;
class Shader;
class TrafficCar;

class VirtualCoachPacer final : public Component, public CoachAvatarLink {
    JV_COMPONENT(VirtualCoachPacer)
public:
    enum class CoachGender : int { Female_Sara = 0, Male_Alex = 1, Male_Adam = 1 };
    enum class WorkoutMode : int { FreeRun = 0, Pacer_600 = 1, HIIT_Intervals = 2 };
    // A model template builds a new model root at the origin.
    using ModelTemplate = std::function<GameObject*()>;
    using CoachOutfitStyle = jv::CoachOutfitStyle;
    using CoachShoeStyle = jv::CoachShoeStyle;

    static constexpr float WalkClipSpeed = 1.4f;
    static constexpr float RunClipSpeed = 3.2f;
    static constexpr const char* kOutfitShaderName = "Helmora/CoachOutfitStandard";
    // The twelve rows of each palette, in reward order.
    static const std::array<CoachOutfitStyle, 12> OutfitPalette;
    static const std::array<CoachShoeStyle, 12> ShoePalette;

    static constexpr float CoachRadius = 0.3f;
    static constexpr float kHiitPhaseSeconds = 45.0f;
    static constexpr float kHudWidth = 580.0f;
    static constexpr float kHudHeight = 140.0f;

    CoachGender activeCoach = CoachGender::Female_Sara;
    WorkoutMode currentWorkoutMode = WorkoutMode::FreeRun;
    ModelTemplate femaleCoachPrefab;
    ModelTemplate maleCoachPrefab;
    float forwardLeadDistance = 2.8f;
    float lateralOffsetRight = 0.72f;
    float positionSmoothTime = 0.22f;
    float rotationSmoothSpeed = 9.0f;
    Ref<AnimationClip> femaleIdleClip, femaleWalkClip, femaleRunClip, femaleCheerClip;
    Ref<AnimationClip> maleIdleClip, maleWalkClip, maleRunClip, maleCheerClip;
    bool adamUsesSaraAnimations = true;
    float accessoryChancePerScene = 0.3f;

    // The registered coach; else the first active one of the scene (then registered).
    static VirtualCoachPacer* Instance();

    // ---- lifecycle, modes and bubble
    void ToggleCoachGender() override;
    void CycleWorkoutMode() override;
    void CycleRandomOutfitAndShoes() override;
    std::string ActiveCoachName() const override;
    std::string CurrentModeLabel() const override;
    void ShowCoachCallout(std::string_view message, float seconds);
    void TriggerCheer(std::string_view message, float seconds);
    void PlayMilestoneChime(bool doubleBeep);
    void PlayCoachFx(CoachVoiceFx::Kind kind);
    float PlayMotivationalVoice(int index);
    bool IsCoachActive() const;
    bool IsShowingCallout() const { return _calloutTimer > 0.0f; }
    // The cadence as the pace text shows it: nearest whole step, ties to even.
    static int CadenceShown(float spm) { return static_cast<int>(std::nearbyint(spm)); }
    void SpawnActiveCoachModel();
    void SetupCoachAudio();
    void FindPlayerReferences();
    void UpdateWorkoutLogic(float dt);

    // ---- animation and head glance
    void BuildPlayableGraph();
    void DestroyPlayableGraph();
    void UpdateCoachAnimations(float playerSpeedMs);
    void UpdateHeadGlance();
    // Turns a bone by yaw about world up and pitch about `right`, on top of its current world rotation.
    static void ApplyGlance(Transform* bone, float yaw, float pitch, Vector3 right);
    void LookAtPlayerBriefly(float seconds) { _glanceTimer = Mathf::Max(_glanceTimer, seconds); }

    // ---- look
    void SelectNewSceneOutfitsAndShoes();
    void ApplyOutfitAndShoesToCoach(GameObject* root, bool isFemale);
    static int PickDifferentRandomIndex(int count, int previousIndex, int avoidSecondIndex);
    void WearReward(bool outfit, int index);
    void ClearRuntimeOutfitMaterials();
    static int GetOutfitPartMode(std::string_view rendererName, bool isFemale);
    std::string CurrentOutfitSummary() const;
    // One renderer's copy of its material in the look's colours: with the outfit shader when given, else the
    // main colour of the part. Null for mode 0 or a renderer without a material.
    static Material* MakeLookMaterial(const Material* shared, int mode, const CoachOutfitStyle& outfit,
                                      const CoachShoeStyle& shoe, const Shader* outfitShader);

    // ---- placement
    Vector3 GetDesiredCoachWorldPosition(Quaternion& rotation);
    void UpdateCoachTransform();
    void SnapToPlayer() override;
    Transform* CoachNode() const override { return transform(); }
    Vector3 KeepOutOfWalls(Vector3 player, Vector3 ideal, Vector3 mirrored) {
        return KeepCoachOutOfWalls(player, ideal, mirrored);
    }
    Vector3 KeepCoachOutOfWalls(Vector3 player, Vector3 ideal, Vector3 mirrored);
    float FreeDistance(Vector3 from, Vector3 to);
    float GetGroundHeight(Vector3 worldPos, float fallbackY) { return SampleGroundHeight(worldPos, fallbackY); }
    float SampleGroundHeight(Vector3 worldPos, float fallbackY);
    void AvoidAndStopNearbyVehicles(Vector3& targetPos);
    float ResolvePreferredSideSign(const Transform* car, float currentLocalX) const;
    void PushCoachOutOfWalls();
    void IgnoreCollisionWithPlayer(Collider* coachCol);
    Vector3 CoachPosition() const;
    Vector3 CoachVelocity() const { return _currentVelocity; }
    Transform* CoachTransform() const;
    Vector3 SmoothedForward() const { return _smoothedForward; }

    // ---- read-only state, for the host and tests
    GameObject* spawnedCoach() const { return _spawnedCoachObj.get(); }
    CapsuleCollider* trafficCollider() const { return _coachTrafficCollider.get(); }
    AudioSource* coachAudio() const { return _coachAudio.get(); }
    GameObject* hudRoot() const { return _hudRoot.get(); }
    Text* hudTitle() const { return _hudTitleText.get(); }
    Text* hudMessage() const { return _hudMessageText.get(); }
    Transform* playerTransform() const { return _playerTransform.get(); }
    Transform* headTransform() const { return _headTransform.get(); }
    float cheerTimer() const { return _cheerTimer; }
    float calloutTimer() const { return _calloutTimer; }
    float glanceTimer() const { return _glanceTimer; }
    float glanceWeight() const { return _glanceWeight; }
    float glanceNext() const { return _glanceNext; }
    int glancesStarted() const { return glancesStarted_; }
    bool graphValid() const { return _graphValid; }
    const PlayableGraph& playableGraph() const { return _playableGraph; }
    const AnimationMixerPlayable& mixer() const { return _mixer; }
    // The mixer's four weights (idle, walk, run, cheer); zeros without a graph.
    std::array<float, 4> MixerWeights() const;
    // The clips of the mixer's inputs (idle, walk, run, cheer) as the last graph was built.
    std::array<AnimationClip*, 4> GraphClips() const {
        return {graphClips_[0].get(), graphClips_[1].get(), graphClips_[2].get(), graphClips_[3].get()};
    }
    float currentAnimSpeed() const { return _currentAnimSpeed; }
    float gaitPhase() const { return _gaitPhase; }
    float walkLen() const { return _walkLen; }
    float runLen() const { return _runLen; }
    void SetCheerTimer(float s) { _cheerTimer = s; }
    int outfitIndex(bool female) const { return female ? _saraOutfitIndex : _adamOutfitIndex; }
    int shoeIndex(bool female) const { return female ? _saraShoeIndex : _adamShoeIndex; }
    const CoachFitnessAccessories::AccessoryLoadout& accessories(bool female) const {
        return female ? _saraAccessories : _adamAccessories;
    }
    const std::vector<Ref<Material>>& runtimeOutfitMaterials() const { return _runtimeOutfitMaterials; }
    float hiitPhaseTimer() const { return _hiitPhaseTimer; }
    bool hiitIsSprint() const { return _hiitIsSprint; }
    // Traffic cars this coach has told to wait (each time one was not waiting already).
    int carsStopped() const { return carsStopped_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OnSceneLoaded(const std::string& scene);
    bool Excluded(const Collider* c) const;
    bool UnderModel(const Transform* t) const;
    void BuildCoachFloatingHud(GameObject* modelRoot);
    void UpdateFloatingHudBillboard();
    void StopCar(TrafficCar& car, Vector3 c, Vector3 g, bool inC, bool inG);
    const std::string& TitleText();
    const std::string& PaceText();
    void PrepareTexts();
    void ApplyMessageStyle(Text& message) const;

    Ref<Transform> _playerTransform;
    Ref<Transform> _headTransform;
    Ref<GaitLocomotion> _gait;
    Ref<GameObject> _spawnedCoachObj;
    Ref<CapsuleCollider> _coachTrafficCollider;
    std::array<Collider*, 32> _vehicleOverlapBuffer{};
    Vector3 _currentVelocity;
    Vector3 _smoothedForward = Vector3::forward();
    float _cheerTimer = 0.0f;
    float _hiitPhaseTimer = 0.0f;
    bool _hiitIsSprint = true;
    int _lastMilestoneMeters = 0;
    float _calloutTimer = 0.0f;
    Ref<GameObject> _hudRoot;
    Ref<Text> _hudTitleText;
    Ref<Text> _hudMessageText;
    Ref<AudioSource> _coachAudio;
    float _glanceTimer = 0.0f;
    float _glanceNext = 8.0f;
    float _glanceWeight = 0.0f;
    Ref<Transform> _glanceSpine, _glanceNeck, _glanceHead;
    Ref<Animator> _glanceAnimator;
    int glancesStarted_ = 0;
    bool glanceOn_ = false;
    Ref<Animator> _coachAnimator;
    PlayableGraph _playableGraph;
    AnimationMixerPlayable _mixer;
    AnimationClipPlayable _walkPlayable, _runPlayable;
    bool _graphValid = false;
    std::array<Ref<AnimationClip>, 4> graphClips_;
    float _walkLen = 1.0f;
    float _runLen = 0.7f;
    float _gaitPhase = 0.0f;
    float _currentAnimSpeed = 0.0f;
    int _saraOutfitIndex = 0, _saraShoeIndex = 0, _adamOutfitIndex = 1, _adamShoeIndex = 1;
    CoachFitnessAccessories::AccessoryLoadout _saraAccessories, _adamAccessories;
    std::vector<Ref<Material>> _runtimeOutfitMaterials;
    Subscription sceneLoadedSub_;
    Vector3 _hudAnchorSmoothed;
    Vector3 _headSmoothed;
    bool _hudStabInit = false;
    Ref<Transform> _hudCoachRoot;
    int carsStopped_ = 0;
    // The bubble's texts, kept so the 20th-frame rewrite formats into them without allocating.
    std::string titleText_;
    int titleKey_ = -1;
    std::string paceText_, paceBefore_, paceBetween_, paceAfter_;
    bool paceSplit_ = false;
    std::string restWaiting_, restRunHint_;

    static std::array<RaycastHit, 12> s_wallHits;
    static std::array<Collider*, 16> s_coachOverlaps;
    static std::array<RaycastHit, 16> s_groundHits;
};

} // namespace jv
