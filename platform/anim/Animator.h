#pragma once
// Animates a humanoid model: plays the states of a controller with cross-fades, or takes its pose from a
// playing animation graph bound to it (PlayableGraph.h), which then wins over the controller.
//
// When: animators are evaluated once per frame after every Update and before any LateUpdate, so late-frame
// code (a head turning toward someone) can lay its own turn over the animated bones. Each evaluation writes
// every mapped bone from its bind pose, so such turns never accumulate.
//
// Layer 0 is the only layer; calls naming another layer do nothing. Root motion is never extracted (clips
// are made in place); the flag is kept for callers that switch it.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/Avatar.h"
#include "platform/anim/HumanBodyBones.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Engine.h"

namespace jv {

class Renderer;

enum class AnimatorCullingMode { AlwaysAnimate, CullUpdateTransforms, CullCompletely };

struct AnimatorStateInfo {
    int fullPathHash = 0;
    int shortNameHash = 0;
    std::string_view name;  // valid while the controller lives
    float normalizedTime = 0.0f;  // keeps rising past 1 for a state that loops
    float length = 0.0f;          // seconds of one cycle
    float speed = 1.0f;
    bool loop = false;
    bool IsName(std::string_view n) const;
};

class Animator final : public Component {
    JV_COMPONENT(Animator)

public:
    Animator() = default;
    ~Animator() override;

    // Stable 32-bit hash of a state or parameter name.
    static int StringToHash(std::string_view s);

    AnimatorController* runtimeAnimatorController() const { return controller_.get(); }
    // Sets (or with null clears) the controller; the default state starts at time 0, parameters take their
    // defaults.
    void SetController(AnimatorController* c);
    Avatar* avatar() const { return avatar_.get(); }
    void SetAvatar(Avatar* a);
    bool isHuman() const { return avatar_ && avatar_->isHuman(); }
    bool hasBoundPlayables() const;

    float speed() const { return speed_; }
    void SetSpeed(float s) { speed_ = s; }
    bool applyRootMotion() const { return applyRootMotion_; }
    void SetApplyRootMotion(bool on) { applyRootMotion_ = on; }
    AnimatorCullingMode cullingMode() const { return cullingMode_; }
    void SetCullingMode(AnimatorCullingMode m) { cullingMode_ = m; }

    // States. A negative (default) normalised time restarts the state from 0 unless it is already the current
    // state, which then goes on undisturbed. Unknown states are ignored.
    void Play(std::string_view state, int layer = -1, float normalizedTime = Mathf::NegativeInfinity);
    void Play(int stateHash, int layer = -1, float normalizedTime = Mathf::NegativeInfinity);
    // Cross-fade over a duration in seconds. The target starts at the offset (seconds). Fading to the state
    // already playing (or already faded to) does nothing. A fade started during a fade blends out of the
    // pose shown at that moment.
    void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1, float fixedTimeOffset = 0.0f);
    void CrossFadeInFixedTime(int stateHash, float seconds, int layer = -1, float fixedTimeOffset = 0.0f);
    // Cross-fade over a fraction of the current state's length; the target starts at a normalised offset
    // (negative: 0).
    void CrossFade(std::string_view state, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = Mathf::NegativeInfinity);
    void CrossFade(int stateHash, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = Mathf::NegativeInfinity);
    bool HasState(int layer, int stateHash) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    int layerCount() const { return controller_ ? controller_->layerCount() : 0; }

    // Parameters of the controller; unknown names read as 0 / false and ignore writes.
    float GetFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float v);
    int GetInteger(std::string_view name) const;
    void SetInteger(std::string_view name, int v);
    bool GetBool(std::string_view name) const;
    void SetBool(std::string_view name, bool v);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool HasParameter(std::string_view name) const;

    // The object playing a humanoid bone; null without a humanoid avatar or when the bone is not mapped.
    Transform* GetBoneTransform(HumanBodyBones bone) const;
    // Finds the bones (and the renderers, for culling) again and takes the bones' current local poses as the
    // bind pose.
    void Rebind();

    // --- used by the animation system ---
    // Advances the controller's states by dt and poses the bones (nothing without a controller or when a
    // graph drove the bones this frame).
    void Evaluate(float dt);
    // Poses the bones: bind pose times the pose's offsets.
    void ApplyPose(const HumanPose& pose);
    void MarkDrivenByGraph(int64_t frame) { graphFrame_ = frame; }
    // Active and enabled; with CullCompletely also at least one renderer under it that draws (a model whose
    // renderers are switched off is not animated).
    bool ShouldAnimate() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool wantsFrameCalls() const override { return false; }

private:
    struct Param {
        int hash;
        AnimatorControllerParameterType type;
        float f;
        int i;
        bool b;
    };
    Param* FindParam(std::string_view name);
    const Param* FindParam(std::string_view name) const;
    void ResetLayer();
    void ResetParameters();
    const AnimatorStateDef* State(int index) const;
    // Index of a state of the controller on a layer we play, or -1.
    int FindTarget(int layer, int stateHash) const;
    AnimatorStateInfo Info(int index, float time) const;
    void StartFade(int target, float seconds, float targetTime);
    void EnsureBound() const;

    Ref<AnimatorController> controller_;
    Ref<Avatar> avatar_;
    float speed_ = 1.0f;
    bool applyRootMotion_ = false;
    AnimatorCullingMode cullingMode_ = AnimatorCullingMode::AlwaysAnimate;
    std::vector<Param> params_;

    // Layer 0.
    int current_ = -1;
    float currentTime_ = 0.0f;
    int next_ = -1;  // -1: no fade
    float nextTime_ = 0.0f;
    float fadeDuration_ = 0.0f;
    float fadeElapsed_ = 0.0f;
    bool fadeFromFrozen_ = false;  // a fade interrupted another: blend out of the pose shown then
    HumanPose frozen_;
    HumanPose shown_;  // the last pose written to the bones
    HumanPose scratchA_, scratchB_;

    mutable bool bound_ = false;
    mutable std::array<Ref<Transform>, kHumanBoneCount> bones_;
    mutable std::array<Quaternion, kHumanBoneCount> bindRotation_{};
    mutable std::array<Vector3, kHumanBoneCount> bindPosition_{};
    mutable std::vector<Ref<Renderer>> renderers_;
    int64_t graphFrame_ = -1;
    bool registered_ = false;
};

} // namespace jv
