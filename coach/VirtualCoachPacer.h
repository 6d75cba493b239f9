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

#include "coach/CoachVoiceFx.h"
#include "core/RunLinks.h"
#include "platform/audio/AudioSource.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Text.h"

namespace jv {

class GaitLocomotion;
class TrafficCar;

class VirtualCoachPacer final : public Component, public CoachAvatarLink {
    JV_COMPONENT(VirtualCoachPacer)
public:
    enum class CoachGender : int { Female_Sara = 0, Male_Alex = 1, Male_Adam = 1 };
    enum class WorkoutMode : int { FreeRun = 0, Pacer_600 = 1, HIIT_Intervals = 2 };
    // A model template builds a new model root at the origin.
    using ModelTemplate = std::function<GameObject*()>;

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

    // The registered coach; else the first active one of the scene (then registered).
    static VirtualCoachPacer* Instance();

    // ---- lifecycle, modes and bubble
    void ToggleCoachGender() override;
    void CycleWorkoutMode() override;
    void CycleRandomOutfitAndShoes() override {} // the look comes with the coach's outfits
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
    float hiitPhaseTimer() const { return _hiitPhaseTimer; }
    bool hiitIsSprint() const { return _hiitIsSprint; }
    // Traffic cars this coach has told to wait (each time one was not waiting already).
    int carsStopped() const { return carsStopped_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

private:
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
