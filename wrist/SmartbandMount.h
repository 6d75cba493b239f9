#pragma once
// Where the watch sits: the mount builds the watch in code ("JorvaneWatch": band, housing "Cube", screen
// "Face") and carries it on the left touch controller or, while the hands are tracked, on the left wrist
// bone. Each mount has its own pose; the runner calibrates them (left stick click held 1.5 s, or the right
// middle pinch held at the watch) by grabbing the watch and nudging it with the sticks, and the poses are
// stored as 12 numbers under "HLM_WATCH_OFFSET_V2". Runs its start and late step after the other
// components, and chooses the mount again just before the frame is rendered.
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Event.h"

namespace jv {

class Renderer;
class SmartbandStatsSync;
class XRHand;
class XRHandSkeleton;

class SmartbandMount final : public Component {
    JV_COMPONENT(SmartbandMount)
public:
    // Scene-settable fields, with their defaults.
    Ref<Transform> controllerAnchor;
    Ref<XRHand> hand;
    Ref<XRHandSkeleton> skeleton;
    Vector3 watchPos{-0.01f, -0.0363f, -0.0879f};     // local to the left controller anchor, m
    Vector3 watchEuler{324.27f, 352.87f, 308.38f};    // degrees
    float wristRadius = 0.031f;                       // m
    Vector2 screenSize{0.042f, 0.034f};               // m
    Vector3 handWatchPos{0.025f, 0.004f, 0.003f};     // on the wrist bone, before the bone fix-up, m
    Vector3 handWatchEuler{0.0f, 0.0f, 0.0f};         // degrees, after the wrist's own orientation
    bool hideWhenLost = true;

    static constexpr const char* CalibKey = "HLM_WATCH_OFFSET_V2";
    static constexpr const char* PoseResource = "watch_pose";
    static const Quaternion HandBase;
    static const Quaternion OvrWristFixup;
    static const Quaternion LeftHandMeshFromBlWrist;

    int executionOrder() const override { return 1000; }
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    void BuildWatch();
    void ApplyWatchPose();
    void AttachWatch(Transform* parent, bool onHandMount);
    void Apply();
    void FindWristBone();
    void AutoFind();
    void ToggleCalibration();
    void SaveCalibration();
    std::string PoseString() const;
    // Six numbers from entry `start` of a ";"-separated text: three of position, three of angles.
    static bool Parse(std::string_view v, int start, Vector3& pos, Vector3& eul);
    static bool Parse(std::string_view v, Vector3& pos, Vector3& eul) { return Parse(v, 0, pos, eul); }
    GameObject* WatchObject() const { return watch.get(); }
    bool IsOnHand() const { return onHand; }
    bool IsCalibrating() const { return calibrating; }
    Transform* WristBone() const { return wrist.get(); }

    // Authoring commands for the project's tools; nothing in the running game calls them.
    void ApplyPresetQuest3();
    void ApplyPresetQuest2();
    void ApplyPresetHandsStandard();
    void SaveToProjectFile();
    void LoadFromProjectFile();
    void SetOnHandPreview(bool onHandMount);
    void BuildWatchIfNeeded();
    // After the settings above are edited while the game runs.
    void OnSettingsEdited() { ApplyWatchPose(); }

private:
    void LoadProjectPose();
    void LoadCalibration();
    void LoadPose(std::string_view text);
    void CleanupDuplicateWatches();
    void SetOriginalVisible(bool visible);
    void TakeOriginalRenderers();
    void CalibrationInput(float dt);
    void EndGrab(bool readBack);
    void ReadBackPose();
    void Banner(const std::string& text, float seconds);
    void PlaceHousingAndFace(Transform* housing, Transform* face);
    std::string_view BoneName() const;

    Ref<Transform> wrist;
    std::vector<Ref<Renderer>> origRenderers;
    bool origRenderersTaken_ = false;
    Ref<GameObject> watch;
    bool origVisible = true;
    float findTimer = 0.0f;
    Ref<SmartbandStatsSync> stats;
    bool calibrating = false;
    float l3Hold = 0.0f;
    float pinchHold = 0.0f;
    Ref<Transform> rightCtrl;
    Ref<XRHand> rightHand;
    bool grabbing = false;
    Vector3 grabPos = Vector3::zero();
    Quaternion grabRot = Quaternion::identity();
    Ref<Transform> grabRef;
    bool onHand = false;
    bool previewOnHand = false;
    Subscription beforeRender_;
    std::vector<Transform*> scratchNodes_;
    std::vector<XRHand*> scratchHands_;
};

} // namespace jv
