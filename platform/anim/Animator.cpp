/*
 * Plays an animator's controller states, cross-fades between them and writes the poses to the
 * bones found through the avatar. Play and the CrossFade calls just change the current and next
 * state, their clocks and the fade; Evaluate later advances the clocks, samples the clips and
 * hands the pose to ApplyPose. A graph uses the same ApplyPose, and its frame stamp makes Evaluate
 * stand back. States and parameters are looked up by name hash, and bones are bound lazily on
 * first need.
 */
#include "platform/anim/Animator.h"

#include <cmath>

#include "platform/anim/AnimationSystem.h"
#include "platform/render/Renderer.h"

namespace jv {

JV_REGISTER_COMPONENT(Animator);

// ---- Avatar and controller ----

Avatar* Avatar::Create(std::string name, bool human) {
    return Engine::Current().CreateAsset<Avatar>(std::move(name), human);
}

void Avatar::SetBoneName(HumanBodyBones bone, std::string objectName) {
    const int i = static_cast<int>(bone);
    if (i >= 0 && i < kHumanBoneCount) names_[static_cast<size_t>(i)] = std::move(objectName);
}

const std::string& Avatar::boneName(HumanBodyBones bone) const {
    // The function returns a reference, so an out-of-range bone needs an empty string that
    // outlives the call.
    static const std::string kNone;
    const int i = static_cast<int>(bone);
    return i >= 0 && i < kHumanBoneCount ? names_[static_cast<size_t>(i)] : kNone;
}

// The first bone with the name wins, and LastBone means not found. Unnamed bones are skipped, so
// an empty query matches none of them.
HumanBodyBones Avatar::BoneOfObject(std::string_view objectName) const {
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (!names_[static_cast<size_t>(i)].empty() && names_[static_cast<size_t>(i)] == objectName)
            return static_cast<HumanBodyBones>(i);
    return HumanBodyBones::LastBone;
}

// A state without a clip counts as one second long, which keeps normalised times usable while it
// shows the bind pose.
float AnimatorStateDef::length() const { return clip ? clip->length() : 1.0f; }
bool AnimatorStateDef::loop() const { return clip && clip->isLooping(); }

AnimatorController* AnimatorController::Create(std::string name) {
    return Engine::Current().CreateAsset<AnimatorController>(std::move(name));
}

int AnimatorController::AddState(std::string name, AnimationClip* clip, float speed) {
    AnimatorStateDef s;
    // Both hashes are taken before the name is moved into the state.
    s.nameHash = Animator::StringToHash(name);
    s.fullPathHash = Animator::StringToHash(std::string(kLayerName) + "." + name);
    s.name = std::move(name);
    s.clip = Ref<AnimationClip>(clip);
    s.speed = speed;
    // Adding a name again replaces that state in its slot, so state indices held by animators keep
    // their meaning.
    for (size_t i = 0; i < states_.size(); ++i) {
        if (states_[i].nameHash == s.nameHash) {
            states_[i] = std::move(s);
            return static_cast<int>(i);
        }
    }
    states_.push_back(std::move(s));
    return static_cast<int>(states_.size()) - 1;
}

void AnimatorController::AddParameter(AnimatorControllerParameter p) {
    p.nameHash = Animator::StringToHash(p.name);
    parameters_.push_back(std::move(p));
}

int AnimatorController::FindState(int hash) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].nameHash == hash || states_[i].fullPathHash == hash) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindState(std::string_view name) const { return FindState(Animator::StringToHash(name)); }

std::vector<AnimationClip*> AnimatorController::animationClips() const {
    std::vector<AnimationClip*> out;
    for (auto& s : states_) {
        AnimationClip* c = s.clip.get();
        // A clip shared by several states is listed once, at its first use.
        if (c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
    return out;
}

bool AnimatorStateInfo::IsName(std::string_view n) const {
    const int h = Animator::StringToHash(n);
    return h == shortNameHash || h == fullPathHash;
}

// ---- Animator ----

Animator::~Animator() {
    // The engine may already be gone when this runs, hence the check before asking it for the
    // system.
    if (registered_ && Engine::Exists())
        if (auto* sys = Engine::Current().FindSystem<AnimationSystem>()) sys->Unregister(this);
}

int Animator::StringToHash(std::string_view s) {
    // FNV-1a: stable across runs and platforms.
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    // The conversion can give a negative number, so a negative hash is a valid one and cannot
    // serve as "none".
    return static_cast<int>(h);
}

void Animator::Awake() { EnsureBound(); }

void Animator::OnEnable() {
    AnimationSystem::Get().Register(this);
    registered_ = true;
    // An animator switched on starts over in its default state (parameters keep their values).
    ResetLayer();
}

void Animator::OnDisable() {
    if (auto* sys = Engine::Current().FindSystem<AnimationSystem>()) sys->Unregister(this);
    registered_ = false;
}

void Animator::OnDestroy() { OnDisable(); }

// Parameter values and state indices belong to the old controller, so both are rebuilt; values set
// before this call are lost.
void Animator::SetController(AnimatorController* c) {
    controller_ = Ref<AnimatorController>(c);
    ResetParameters();
    ResetLayer();
}

void Animator::SetAvatar(Avatar* a) {
    avatar_ = Ref<Avatar>(a);
    bound_ = false;
    EnsureBound();
}

bool Animator::hasBoundPlayables() const {
    auto* sys = Engine::Current().FindSystem<AnimationSystem>();
    return sys && sys->IsDrivenByPlayingGraph(this);
}

// Each animator gets its own copy of the defaults, so setting a value does not alter the shared
// controller. Without a controller the list stays empty.
void Animator::ResetParameters() {
    params_.clear();
    if (!controller_) return;
    for (auto& p : controller_->parameters())
        params_.push_back({p.nameHash, p.type, p.defaultFloat, p.defaultInt, p.defaultBool});
}

void Animator::ResetLayer() {
    // The first state added is the default. With -1 there is nothing to play, and Evaluate leaves
    // the bones untouched.
    current_ = controller_ && !controller_->states().empty() ? 0 : -1;
    currentTime_ = 0.0f;
    next_ = -1;
    fadeFromFrozen_ = false;
}

const AnimatorStateDef* Animator::State(int index) const {
    if (!controller_ || index < 0 || index >= static_cast<int>(controller_->states().size())) return nullptr;
    return &controller_->states()[static_cast<size_t>(index)];
}

// ---- states ----

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    Play(StringToHash(state), layer, normalizedTime);
}

// Returns -1 for layers above 0, a missing controller or an unknown state, and the callers then do
// nothing. A negative layer is accepted and means the base layer.
int Animator::FindTarget(int layer, int stateHash) const {
    return layer > 0 || !controller_ ? -1 : controller_->FindState(stateHash);
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
    const int target = FindTarget(layer, stateHash);
    if (target < 0) return;
    // Negative and NaN times both mean "no time given".
    const bool restart = !(normalizedTime >= 0.0f);
    // Without a time, asking for the state that already plays alone changes nothing, so the call
    // may be repeated each frame. During a fade it goes on and cuts the fade short.
    if (restart && target == current_ && next_ < 0) return;
    current_ = target;
    // A time of 0.5 in a 2 s state starts at 1 s.
    currentTime_ = restart ? 0.0f : normalizedTime * State(target)->length();
    next_ = -1;
    fadeFromFrozen_ = false;
}

void Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer, float fixedTimeOffset) {
    CrossFadeInFixedTime(StringToHash(state), seconds, layer, fixedTimeOffset);
}

void Animator::CrossFadeInFixedTime(int stateHash, float seconds, int layer, float fixedTimeOffset) {
    const int target = FindTarget(layer, stateHash);
    if (target < 0) return;
    StartFade(target, seconds, std::isfinite(fixedTimeOffset) ? fixedTimeOffset : 0.0f);
}

void Animator::CrossFade(std::string_view state, float normalizedDuration, int layer, float normalizedTimeOffset) {
    CrossFade(StringToHash(state), normalizedDuration, layer, normalizedTimeOffset);
}

void Animator::CrossFade(int stateHash, float normalizedDuration, int layer, float normalizedTimeOffset) {
    const int target = FindTarget(layer, stateHash);
    if (target < 0) return;
    const AnimatorStateDef* from = State(current_);
    // The duration is a fraction of the outgoing state's length: 0.25 of a 2 s state fades for 0.5
    // s. With no current state it is 0, and StartFade switches at once.
    const float seconds = normalizedDuration * (from ? from->length() : 0.0f);
    // The offset, by contrast, is a fraction of the target's length; negative or NaN starts the
    // target at 0.
    const float offset = normalizedTimeOffset >= 0.0f ? normalizedTimeOffset * State(target)->length() : 0.0f;
    StartFade(target, seconds, offset);
}

void Animator::StartFade(int target, float seconds, float targetTime) {
    // Repeated requests for the state already playing or already fading in are ignored, otherwise
    // a call made each frame would keep restarting the fade.
    if (next_ < 0 && target == current_) return;
    if (next_ == target) return;
    // With nothing to fade from, or a duration that is zero, negative or NaN, the target takes
    // over at once.
    if (current_ < 0 || !(seconds > 0.0f)) {
        current_ = target;
        currentTime_ = targetTime;
        next_ = -1;
        fadeFromFrozen_ = false;
        return;
    }
    if (next_ >= 0) {
        // Interrupted: fade out of what is on screen now.
        frozen_ = shown_;
        fadeFromFrozen_ = true;
    }
    next_ = target;
    nextTime_ = targetTime;
    fadeDuration_ = seconds;
    fadeElapsed_ = 0.0f;
}

bool Animator::HasState(int layer, int stateHash) const {
    return layer == 0 && controller_ && controller_->FindState(stateHash) >= 0;
}

AnimatorStateInfo Animator::Info(int index, float time) const {
    AnimatorStateInfo info;
    const AnimatorStateDef* s = State(index);
    if (!s) return info;
    info.fullPathHash = s->fullPathHash;
    info.shortNameHash = s->nameHash;
    info.name = s->name;
    info.length = s->length();
    // Not wrapped for loops: 3 s into a 2 s clip gives 1.5, whose whole part counts finished
    // rounds.
    info.normalizedTime = info.length > 0.0f ? time / info.length : 0.0f;
    info.speed = s->speed;
    info.loop = s->loop();
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    return layer == 0 ? Info(current_, currentTime_) : AnimatorStateInfo{};
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    return layer == 0 && next_ >= 0 ? Info(next_, nextTime_) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) const { return layer == 0 && next_ >= 0; }

// ---- parameters ----

Animator::Param* Animator::FindParam(std::string_view name) {
    const int h = StringToHash(name);
    for (auto& p : params_)
        if (p.hash == h) return &p;
    return nullptr;
}

const Animator::Param* Animator::FindParam(std::string_view name) const {
    // Shares the search with the non-const overload; the result is const again for the caller.
    return const_cast<Animator*>(this)->FindParam(name);
}

float Animator::GetFloat(std::string_view name) const {
    const Param* p = FindParam(name);
    // An unknown name or a parameter of another type reads as 0, and the setters ignore such a
    // call.
    return p && p->type == AnimatorControllerParameterType::Float ? p->f : 0.0f;
}
void Animator::SetFloat(std::string_view name, float v) {
    if (Param* p = FindParam(name); p && p->type == AnimatorControllerParameterType::Float) p->f = v;
}
int Animator::GetInteger(std::string_view name) const {
    const Param* p = FindParam(name);
    return p && p->type == AnimatorControllerParameterType::Int ? p->i : 0;
}
void Animator::SetInteger(std::string_view name, int v) {
    if (Param* p = FindParam(name); p && p->type == AnimatorControllerParameterType::Int) p->i = v;
}
bool Animator::GetBool(std::string_view name) const {
    const Param* p = FindParam(name);
    // A trigger can be read as a bool, but SetBool does not change one.
    return p && (p->type == AnimatorControllerParameterType::Bool || p->type == AnimatorControllerParameterType::Trigger) &&
           p->b;
}
void Animator::SetBool(std::string_view name, bool v) {
    if (Param* p = FindParam(name); p && p->type == AnimatorControllerParameterType::Bool) p->b = v;
}
void Animator::SetTrigger(std::string_view name) {
    // Evaluate does not touch parameters, so a raised trigger is not lowered by a frame passing.
    if (Param* p = FindParam(name); p && p->type == AnimatorControllerParameterType::Trigger) p->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (Param* p = FindParam(name); p && p->type == AnimatorControllerParameterType::Trigger) p->b = false;
}
bool Animator::HasParameter(std::string_view name) const { return FindParam(name) != nullptr; }

// ---- bones ----

void Animator::EnsureBound() const {
    // Without a game object the animator stays unbound, and the next call tries again.
    if (bound_ || !gameObject()) return;
    bound_ = true;
    std::vector<Renderer*> found;
    gameObject()->GetComponentsInChildren<Renderer>(found, true);
    renderers_.assign(found.begin(), found.end());
    for (int b = 0; b < kHumanBoneCount; ++b) {
        const size_t i = static_cast<size_t>(b);
        // Clears the bone of an earlier avatar first, so a name that is not found leaves an empty
        // slot, which ApplyPose skips.
        bones_[i].Reset();
        if (!avatar_) continue;
        const std::string& name = avatar_->boneName(static_cast<HumanBodyBones>(b));
        if (name.empty()) continue;
        // The animator's own object is compared first, then its descendants are searched.
        Transform* t = transform()->name() == name ? transform() : transform()->FindDeep(name);
        if (!t) continue;
        bones_[i] = Ref<Transform>(t);
        // The transform as it stands now becomes the bind pose that all later poses are offsets
        // from.
        bindRotation_[i] = t->localRotation();
        bindPosition_[i] = t->localPosition();
    }
}

// Looks up renderers and bones again, for example after the hierarchy has changed. The pose at
// this moment becomes the new bind pose.
void Animator::Rebind() {
    bound_ = false;
    EnsureBound();
}

Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
    const int b = static_cast<int>(bone);
    if (!isHuman() || b < 0 || b >= kHumanBoneCount) return nullptr;
    EnsureBound();
    return bones_[static_cast<size_t>(b)].get();
}

void Animator::ApplyPose(const HumanPose& pose) {
    EnsureBound();
    // Kept for StartFade, which freezes it when a fade is interrupted. Poses from graphs are
    // stored here as well.
    shown_ = pose;
    for (int b = 0; b < kHumanBoneCount; ++b) {
        const size_t i = static_cast<size_t>(b);
        Transform* t = bones_[i].get();
        if (!t) continue;
        // Poses are relative to the bind pose: a zero offset and an identity rotation give exactly
        // the bound transform. Starting from the stored values each time keeps offsets from piling
        // up over frames.
        t->SetLocalPositionAndRotation(bindPosition_[i] + pose.position[i], bindRotation_[i] * pose.rotation[i]);
    }
}

bool Animator::ShouldAnimate() const {
    if (!isActiveAndEnabled()) return false;
    // Other culling modes animate regardless of visibility. With CullCompletely one drawn renderer
    // is enough; with none, Evaluate is not called and the controller's clocks stand still.
    if (cullingMode_ != AnimatorCullingMode::CullCompletely) return true;
    EnsureBound();
    for (auto& r : renderers_)
        if (r && r->ShouldDraw()) return true;
    return false;
}

void Animator::Evaluate(float dt) {
    // A graph has posed this animator in this frame, so the controller neither overwrites the pose
    // nor advances its clocks.
    if (graphFrame_ == Time::frameCount()) return;
    const AnimatorStateDef* cur = State(current_);
    if (!cur) return;
    const float step = dt * speed_;
    currentTime_ += step * cur->speed;
    if (const AnimatorStateDef* nxt = State(next_)) {
        nextTime_ += step * nxt->speed;
        // The fade follows the animator's speed but not the states' own: at speed 2 a 0.3 s fade
        // is over in 0.15 s, and at speed 0 it stands still.
        fadeElapsed_ += step;
        if (fadeElapsed_ >= fadeDuration_) {
            current_ = next_;
            // The incoming state keeps the time it reached during the fade; resetting it would
            // make the motion jump.
            currentTime_ = nextTime_;
            next_ = -1;
            fadeFromFrozen_ = false;
            // The sampling below reads this pointer, so it has to follow the change of state.
            cur = nxt;
        }
    } else {
        // Clears an index that names no state, so that the fade below can rely on State(next_)
        // being non-null.
        next_ = -1;
    }

    if (next_ < 0) {
        if (cur->clip) cur->clip->Sample(currentTime_, scratchA_);
        else scratchA_.SetIdentity();
        ApplyPose(scratchA_);
        return;
    }
    // After an interruption the held pose stands in for the outgoing clip, even though that
    // state's clock keeps running.
    if (fadeFromFrozen_) scratchA_ = frozen_;
    else if (cur->clip) cur->clip->Sample(currentTime_, scratchA_);
    else scratchA_.SetIdentity();
    const AnimatorStateDef* nxt = State(next_);
    if (nxt->clip) nxt->clip->Sample(nextTime_, scratchB_);
    else scratchB_.SetIdentity();
    // StartFade accepts only durations above 0, so the division is defined. At 0.1 s of a 0.4 s
    // fade the weight is 0.25, and the outgoing pose keeps 0.75.
    const float w = Mathf::Clamp01(fadeElapsed_ / fadeDuration_);
    PoseMix mix;
    mix.Begin();
    mix.Add(scratchA_, 1.0f - w);
    mix.Add(scratchB_, w);
    // The mix holds its own sums, so the result can overwrite one of its inputs.
    mix.Finish(scratchA_);
    ApplyPose(scratchA_);
}

} // namespace jv
