#pragma once
// A controller: named states (each a clip played at a speed) on one layer, and typed parameters whose values
// each animator keeps. The first state added is the default state.
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/scene/Object.h"

namespace jv {

struct AnimatorStateDef {
    std::string name;
    int nameHash = 0;      // hash of the name
    int fullPathHash = 0;  // hash of "Base Layer." + name
    Ref<AnimationClip> clip;
    float speed = 1.0f;
    // A state without a clip lasts one second and shows the bind pose.
    float length() const;
    bool loop() const;
};

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };

struct AnimatorControllerParameter {
    std::string name;
    int nameHash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

class AnimatorController final : public Object {
public:
    explicit AnimatorController(std::string name) { SetName(std::move(name)); }
    // Engine-owned controller (free it with Object::Destroy).
    static AnimatorController* Create(std::string name);

    static constexpr std::string_view kLayerName = "Base Layer";
    int layerCount() const { return 1; }

    // Returns the state's index; a second state of the same name replaces the first.
    int AddState(std::string name, AnimationClip* clip, float speed = 1.0f);
    void AddParameter(AnimatorControllerParameter p);

    const std::vector<AnimatorStateDef>& states() const { return states_; }
    const std::vector<AnimatorControllerParameter>& parameters() const { return parameters_; }
    // Index of the state whose name hash or full-path hash is `hash`, or -1.
    int FindState(int hash) const;
    int FindState(std::string_view name) const;
    // The distinct clips of the states.
    std::vector<AnimationClip*> animationClips() const;

private:
    std::vector<AnimatorStateDef> states_;
    std::vector<AnimatorControllerParameter> parameters_;
};

} // namespace jv
