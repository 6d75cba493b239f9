#pragma once
// Animation graphs driven by hand: clip players and mixers connected into a tree whose root feeds an
// animator through an output. While the graph plays, its clip players advance with the clock (times can
// be set by hand at any moment, speed 0 holds them) and the tree's blended pose replaces the animator's
// controller on the bound animator. Handles are small values; they read as invalid once their graph is
// destroyed or its engine is gone.
//
//   graph = PlayableGraph::Create("CoachGraph");
//   auto out = AnimationPlayableOutput::Create(graph, "Animation", animator);
//   auto mixer = AnimationMixerPlayable::Create(graph, 2);
//   out.SetSourcePlayable(mixer);
//   graph.Connect(AnimationClipPlayable::Create(graph, idle), 0, mixer, 0);
//   mixer.SetInputWeight(0, 1.0f);
//   graph.Play();
#include <memory>
#include <string>

#include "platform/anim/AnimationClip.h"

namespace jv {

class Animator;
namespace animdetail {
struct GraphData;
struct Node;
} // namespace animdetail

enum class DirectorUpdateMode { GameTime, UnscaledGameTime, Manual };

class Playable;

class PlayableGraph {
public:
    PlayableGraph() = default;
    static PlayableGraph Create(std::string name = "");

    bool IsValid() const;
    void Destroy();
    void Play();
    void Stop();
    bool IsPlaying() const;
    const std::string& GetEditorName() const;
    void SetTimeUpdateMode(DirectorUpdateMode m);
    DirectorUpdateMode GetTimeUpdateMode() const;
    // Advances by dt and poses the bound animators now (for graphs in Manual mode, and tests).
    void Evaluate(float dt = 0.0f);
    // Connects src's output to dst's input; false for invalid handles or an input out of range.
    bool Connect(const Playable& src, int srcOutput, const Playable& dst, int dstInput);
    void Disconnect(const Playable& dst, int dstInput);
    int GetOutputCount() const;

    bool operator==(const PlayableGraph& o) const { return !data_.owner_before(o.data_) && !o.data_.owner_before(data_); }

private:
    friend class Playable;
    friend class AnimationPlayableOutput;
    friend class AnimationClipPlayable;
    friend class AnimationMixerPlayable;
    std::shared_ptr<animdetail::GraphData> Lock() const { return data_.lock(); }
    std::weak_ptr<animdetail::GraphData> data_;
};

class Playable {
public:
    Playable() = default;
    static Playable Null() { return {}; }

    bool IsValid() const;
    bool IsNull() const { return !IsValid(); }
    PlayableGraph GetGraph() const;
    void Destroy();

    double GetTime() const;
    void SetTime(double t);
    double GetSpeed() const;
    void SetSpeed(double s);
    int GetInputCount() const;
    void SetInputCount(int n);
    Playable GetInput(int i) const;
    float GetInputWeight(int i) const;
    void SetInputWeight(int i, float w);

    bool operator==(const Playable& o) const;

protected:
    friend class PlayableGraph;
    friend class AnimationPlayableOutput;
    Playable(std::weak_ptr<animdetail::GraphData> g, int node, uint32_t serial)
        : graph_(std::move(g)), node_(node), serial_(serial) {}
    // The node when the handle is valid, else null.
    animdetail::Node* NodePtr() const;
    std::weak_ptr<animdetail::GraphData> graph_;
    int node_ = -1;
    uint32_t serial_ = 0;
};

class AnimationClipPlayable final : public Playable {
public:
    AnimationClipPlayable() = default;
    // A clip player at time 0 and speed 1; a null clip gives a player that shows the bind pose.
    static AnimationClipPlayable Create(const PlayableGraph& graph, AnimationClip* clip);
    AnimationClip* GetAnimationClip() const;

private:
    using Playable::Playable;
};

class AnimationMixerPlayable final : public Playable {
public:
    AnimationMixerPlayable() = default;
    // A mixer of inputCount unconnected inputs at weight 0.
    static AnimationMixerPlayable Create(const PlayableGraph& graph, int inputCount = 0);

private:
    using Playable::Playable;
};

class AnimationPlayableOutput {
public:
    AnimationPlayableOutput() = default;
    static AnimationPlayableOutput Create(const PlayableGraph& graph, std::string name, Animator* target);

    bool IsOutputValid() const;
    const std::string& GetName() const;
    void SetSourcePlayable(const Playable& p);
    Playable GetSourcePlayable() const;
    Animator* GetTarget() const;
    void SetTarget(Animator* a);

private:
    std::weak_ptr<animdetail::GraphData> graph_;
    int index_ = -1;
};

} // namespace jv
