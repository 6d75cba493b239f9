#pragma once
// The watch's display and body model, on the band object beside its mount. It builds the watch screen on
// the face the mount gives it, rewrites its five lines four times a second, shows short banners in the
// header, and every frame runs a simulated heart rate and counts the calories burnt (the coach director
// reads both). Its clock, heart rate and calories start with the component and are never reset.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "core/RunLinks.h"
#include "platform/math/Vector2.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Event.h"

namespace jv {

class GaitLocomotion;
class Image;
class Sprite;
class Text;
class XRHand;

class SmartbandStatsSync final : public Component, public WatchLink {
    JV_COMPONENT(SmartbandStatsSync)
public:
    // Scene-settable fields, with their defaults.
    Ref<Text> txtLogoHeader;     // header: banner, or coach and music
    Ref<Text> txtHydration;      // speed line
    Ref<Text> txtEnergy;         // distance line
    Ref<Text> timeRemainingText; // time and calories line
    Ref<Text> stepsText;         // steps and cadence line
    bool useBuiltInDisplay = true;
    float displayLift = 0.012f; // m
    int displayFace = 0;
    float restingHeartRate = 72.0f; // bpm; the profile's value from the second frame
    float maxHeartRate = 178.0f;    // bpm

    // Inputs: wrist tap and pinches.
    bool enableWristTapGesture = true;
    float wristTapRadius = 0.09f;  // m
    float wristTapCooldown = 1.5f; // s
    bool enableHandGestures = true;
    static constexpr float GestureDebounceTime = 0.35f;

    // The watch's own clock and body model; they start with the component and are never reset.
    float _workoutElapsedSeconds = 0.0f; // s
    float _currentHeartRate = 74.0f;     // bpm; resting at start
    float _totalCaloriesKcal = 0.0f;

    // Banner state; the mount's calibration and the watch's own actions write it directly.
    float _statusBannerTimer = 0.0f;
    std::string _statusBannerText;

    static constexpr const char* FaceKey = "HLM_BAND_FACE";
    static const std::array<Vector3, 6> Faces;

    // The live watch display, or null.
    static SmartbandStatsSync* Instance();

    void ShowWatchBanner(const std::string& banner, float duration) override;
    float CurrentHeartRate() const override { return _currentHeartRate; }
    float TotalCaloriesKcal() const override { return _totalCaloriesKcal; }

    // Builds the screen on `face`, wM by hM metres (240 canvas units across).
    void BuildDisplayOn(Transform* face, float wM, float hM);
    void RefreshSmartwatchDisplay();
    // What the screen shows besides the watch's own clock and calories.
    struct Figures {
        float speedKmh = 0.0f;
        float distanceKm = 0.0f;
        bool hasGait = false; // without locomotion: 0 steps and "passi"
        int steps = 0;
        float cadenceSpm = 0.0f; // the locomotion's smoothed cadence
    };
    Figures CurrentFigures() const;
    void RefreshSmartwatchDisplay(const Figures& f);
    GameObject* DisplayRoot() const { return DisplayRoot_.get(); }
    void ApplyDisplayFace();
    void CycleDisplayFace();
    void AutoBindCanvasTextElements();

    // The body model's step, dt in seconds of game time.
    void UpdateBiometrics(float dt);
    void UpdateBiometrics(float dt, float speedKmh, float cadenceSpm);
    // The heart rate the body model heads for: 14 km/h is full effort, 185 steps/min alone 85 %.
    static float TargetHeartRate(float resting, float max, float speedKmh, float cadenceSpm);

    // The per-frame input step: guard, buttons, gestures, wrist tap.
    void HandleInputsAndWristTouch();
    // Runs watch action 0 (next track), 1 (other coach) or 2 (next workout mode).
    void TriggerWatchAction(int actionType);
    void HandleHandGestures();
    // Updates one hand's pinch states and reports the pinches that began this frame.
    static void DetectPinch(const XRHand* h, bool& indexDown, bool& middleDown, bool& indexTrigger,
                            bool& middleTrigger);
    void EnsureHandReferences();
    void FindRightHandTransform();
    void StopHaptics();

    static Sprite* GetLightningBoltSprite();
    static bool IsPointInPolygon(Vector2 p, std::span<const Vector2> polygon);
    static const char* GetSpeedColorHex(float speedKmh);

    Image* speedBoltImage() const { return _speedBoltImg.get(); }
    // The commands run, in order (0 music, 1 coach, 2 mode, 3 side deck), and the vibrations started.
    const std::vector<int>& actionLog() const { return actionLog_; }
    int vibrationsStarted() const { return vibrations_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void BuildDisplay();
    void ShowDeckBanner();
    void ToggleDeck();
    Vector3 WatchPosition() const;

    Ref<GaitLocomotion> _gait;
    float _uiRefreshTimer = 0.0f;
    Ref<GameObject> DisplayRoot_;
    Ref<Image> _speedBoltImg;
    bool disabledAsDuplicate_ = false;
    Subscription statsSub_, timeSub_, stationSub_;
    Ref<Component> labelPlayer_; // the player whose label musicLabel_ is
    std::string musicLabel_ = "EDM";
    std::string line_; // reused by the refresh

    // Inputs.
    Ref<Transform> _rightHandTransform;
    float _lastWristTapTime = -10.0f;
    int _wristTapActionIndex = 0;
    bool _handArmedAfterLeavingZone = false;
    Ref<XRHand> _leftHand, _rightHand;
    bool _lIndexPinchWasDown = false, _lMiddlePinchWasDown = false;
    bool _rIndexPinchWasDown = false, _rMiddlePinchWasDown = false;
    float _lastGestureTime = 0.0f;
    float _lastAction0Time = -10.0f, _lastAction1Time = -10.0f, _lastAction2Time = -10.0f;
    bool guardWasUp_ = true; // the menu or guide flags as they stood at the previous step
    RoutineHandle hapticStop_;
    std::vector<int> actionLog_;
    int vibrations_ = 0;
    std::vector<XRHand*> handScratch_;
    std::string nameScratch_;
};

} // namespace jv
