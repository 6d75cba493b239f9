#pragma once
// Desktop run simulator (development builds only): keys and the mouse choose a cadence and turn the rig,
// and the head bobs so that the locomotion counts steps exactly as from a real runner. Shows a two-line
// overlay and, on G, logs what lies in front of the view (to find invisible or misplaced colliders).
#include <string>

#include "core/RunBob.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Statics.h"

namespace jv {

class GaitLocomotion;
class Text;

class PlayerRunSimulator final : public Component {
    JV_COMPONENT(PlayerRunSimulator)
public:
    // Set by a desktop development host; anywhere else the simulator removes itself at start.
    static inline EngineStatic<bool> DevelopmentBuild{false};

    float eyeHeight = 1.65f;
    float jogCadence = 160.0f;
    float sprintCadence = 182.0f;
    float walkCadence = 115.0f;
    float turnSpeed = 90.0f;         // degrees per second
    float mouseSensitivity = 0.15f;  // degrees per mouse unit

    float cadence() const { return cadence_; }
    float pitch() const { return pitch_; }
    bool autoRun() const { return autoRun_; }
    // Switches the automatic run; a cadence above 0 replaces the jog cadence while it runs.
    void SetAutoRun(bool on, float cadence = 0.0f) {
        autoRun_ = on;
        autoCadence_ = cadence;
    }
    Transform* head() const { return head_.get(); }
    // The overlay's two lines as last drawn.
    const std::string& controlsLine() const { return controlsLine_; }
    const std::string& figuresLine() const { return figuresLine_; }

    // The look-ahead report as one log entry.
    std::string LookAheadReport() const;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    void BuildOverlay();
    void RefreshOverlay();

    Ref<GaitLocomotion> gait_;
    Ref<Transform> head_;
    RunBob bob_;
    float cadence_ = 0.0f;
    float pitch_ = 0.0f;
    bool autoRun_ = false;
    float autoCadence_ = 0.0f;
    bool active_ = false;
    Ref<GameObject> overlay_;
    Ref<Text> controlsText_, figuresText_;
    std::string controlsLine_, figuresLine_;
};

} // namespace jv
