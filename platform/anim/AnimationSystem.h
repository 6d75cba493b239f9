#pragma once
// The per-engine service that evaluates every animator and playing animation graph once per frame, after
// Update and before LateUpdate, so that LateUpdate code (a head glance) can override bones.
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/PlayableGraph.h"
#include "platform/scene/Engine.h"

namespace jv {

class Animator;

namespace animdetail {
struct Input {
    int node = -1;
    uint32_t serial = 0;
    float weight = 0.0f;
};
struct Node {
    uint32_t serial = 0;  // 0: free slot
    bool mixer = false;
    Ref<AnimationClip> clip;
    double time = 0.0;
    double speed = 1.0;
    std::vector<Input> inputs;
};
struct Output {
    std::string name;
    Ref<Animator> target;
    int source = -1;
    uint32_t sourceSerial = 0;
};
struct GraphData {
    std::string name;
    bool playing = false;
    DirectorUpdateMode mode = DirectorUpdateMode::GameTime;
    std::vector<Node> nodes;
    std::vector<Output> outputs;
    uint32_t nextSerial = 1;
    Node* Get(int index, uint32_t serial) {
        if (index < 0 || index >= static_cast<int>(nodes.size())) return nullptr;
        Node& n = nodes[static_cast<size_t>(index)];
        return n.serial != 0 && n.serial == serial ? &n : nullptr;
    }
};
} // namespace animdetail

class AnimationSystem final : public EngineSystem {
public:
    AnimationSystem() = default;
    ~AnimationSystem() override;
    // The live engine's system, created on first use.
    static AnimationSystem& Get();

    void Register(Animator* a);
    void Unregister(Animator* a);

    std::shared_ptr<animdetail::GraphData> NewGraph(std::string name);
    void DestroyGraph(const animdetail::GraphData* g);

    // Evaluates graphs (their bound animators take the graph's pose) and then every other animator's
    // controller. At most once per frame.
    void EvaluateFrame();
    // Advances one graph by dt and poses its bound animators.
    void EvaluateGraph(animdetail::GraphData& g, float dt);
    bool IsDrivenByPlayingGraph(const Animator* a) const;

    void BeforeLateUpdate() override { EvaluateFrame(); }

private:
    // Samples a node into the pose at scratch depth `depth`.
    void SampleNode(animdetail::GraphData& g, int node, uint32_t serial, int depth, HumanPose& out);
    HumanPose& Scratch(int depth);

    std::vector<Animator*> animators_;
    std::vector<std::shared_ptr<animdetail::GraphData>> graphs_;
    std::vector<std::unique_ptr<HumanPose>> scratch_;
    std::vector<PoseMix> mixes_;
    int64_t lastFrame_ = -1;
};

} // namespace jv
