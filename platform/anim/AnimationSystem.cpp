/*
 * Advances the playing graphs, then the animators' controllers, and poses the bones, once per
 * frame. For each graph output the node tree is sampled recursively, the result is applied to the
 * target animator and the animator is stamped with the frame number. The later pass over the
 * animators relies on that stamp to leave graph-driven ones alone. Scratch poses and mixes are
 * indexed by recursion depth and kept for reuse.
 */
#include "platform/anim/AnimationSystem.h"

#include <algorithm>

#include "platform/anim/Animator.h"

namespace jv {

AnimationSystem::~AnimationSystem() = default;

AnimationSystem& AnimationSystem::Get() {
    return Engine::Current().Service<AnimationSystem>();
}

void AnimationSystem::Register(Animator* a) {
    if (animators_.capacity() == 0) animators_.reserve(512);  // a city's crowd, so that switching one on never grows it
    // A second registration is ignored; a duplicate entry would advance the animator twice per
    // frame.
    if (std::find(animators_.begin(), animators_.end(), a) == animators_.end()) animators_.push_back(a);
}

void AnimationSystem::Unregister(Animator* a) { std::erase(animators_, a); }

std::shared_ptr<animdetail::GraphData> AnimationSystem::NewGraph(std::string name) {
    auto g = std::make_shared<animdetail::GraphData>();
    g->name = std::move(name);
    graphs_.push_back(g);
    return g;
}

void AnimationSystem::DestroyGraph(const animdetail::GraphData* g) {
    std::erase_if(graphs_, [g](const std::shared_ptr<animdetail::GraphData>& p) { return p.get() == g; });
}

bool AnimationSystem::IsDrivenByPlayingGraph(const Animator* a) const {
    for (auto& g : graphs_) {
        if (!g->playing) continue;
        for (auto& o : g->outputs)
            if (o.target.get() == a && o.source >= 0) return true;
    }
    return false;
}

// Poses are held by pointer, so a returned reference survives growth of the list. Mixes are stored
// by value and can move, which is why callers index them afresh.
HumanPose& AnimationSystem::Scratch(int depth) {
    while (static_cast<int>(scratch_.size()) <= depth) scratch_.push_back(std::make_unique<HumanPose>());
    while (static_cast<int>(mixes_.size()) <= depth) mixes_.emplace_back();
    return *scratch_[static_cast<size_t>(depth)];
}

void AnimationSystem::SampleNode(animdetail::GraphData& g, int index, uint32_t serial, int depth, HumanPose& out) {
    // A handle whose serial no longer matches its slot gives null here, and so the bind pose.
    animdetail::Node* n = g.Get(index, serial);
    // A graph is a tree in practice; the depth limit only guards against a cycle made by mistake.
    if (!n || depth > 16) {
        out.SetIdentity();
        return;
    }
    if (!n->mixer) {
        if (AnimationClip* c = n->clip.get()) c->Sample(static_cast<float>(n->time), out);
        else out.SetIdentity();
        return;
    }
    // Siblings share this one pose: Add takes each input into the sums before the next sample
    // overwrites it.
    HumanPose& child = Scratch(depth + 1);
    mixes_[static_cast<size_t>(depth)].Begin();
    // Index loop: sampling an input may grow the mix array, so no reference into it is held across the call.
    const size_t inputs = n->inputs.size();
    for (size_t i = 0; i < inputs; ++i) {
        const animdetail::Input in = g.nodes[static_cast<size_t>(index)].inputs[i];
        if (in.node < 0 || !(in.weight > 0.0f)) continue;
        SampleNode(g, in.node, in.serial, depth + 1, child);
        mixes_[static_cast<size_t>(depth)].Add(child, in.weight);
    }
    mixes_[static_cast<size_t>(depth)].Finish(out);
}

void AnimationSystem::EvaluateGraph(animdetail::GraphData& g, float dt) {
    // Every live node's clock advances, even at weight 0, so an input faded in later is already in
    // step with the others.
    for (auto& n : g.nodes)
        if (n.serial != 0) n.time += static_cast<double>(dt) * n.speed;
    for (auto& o : g.outputs) {
        Animator* a = o.target.get();
        // An animator that is skipped here loses no time, because the node clocks have already
        // moved.
        if (!a || o.source < 0 || !a->ShouldAnimate()) continue;
        HumanPose& pose = Scratch(0);
        SampleNode(g, o.source, o.sourceSerial, 0, pose);
        a->ApplyPose(pose);
        a->MarkDrivenByGraph(Time::frameCount());
    }
}

void AnimationSystem::EvaluateFrame() {
    const int64_t frame = Time::frameCount();
    if (frame == lastFrame_) return;
    lastFrame_ = frame;
    for (size_t i = 0; i < graphs_.size(); ++i) {
        animdetail::GraphData& g = *graphs_[i];
        if (!g.playing || g.mode == DirectorUpdateMode::Manual) continue;
        EvaluateGraph(g, g.mode == DirectorUpdateMode::UnscaledGameTime ? Time::unscaledDeltaTime() : Time::deltaTime());
    }
    // Posing bones enables or disables nothing, so the list stays as it is during the loop.
    const float dt = Time::deltaTime();
    for (Animator* a : animators_)
        if (a->ShouldAnimate()) a->Evaluate(dt);
}

} // namespace jv
