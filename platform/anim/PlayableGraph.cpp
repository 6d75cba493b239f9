/*
 * Implements handles to animation graphs, whose data comes from the animation system. A graph
 * handle holds a weak reference to that data; a playable adds a node index and serial, an output
 * adds an index. Calls look the data up anew each time, so a handle that outlives its graph does
 * nothing or returns a default. Callers create a graph, add playables and outputs to it, connect
 * them, give an output its source and call Play; evaluation itself is left to AnimationSystem.
 */
#include "platform/anim/PlayableGraph.h"

#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"

namespace jv {

namespace {
// Has static lifetime, so the name getters can return a reference to it when the graph is gone.
const std::string kEmpty;

// Adds a node to a graph and returns its index.
int AddNode(animdetail::GraphData& g, bool mixer, AnimationClip* clip, int inputs) {
    animdetail::Node n;
    // The serial tells this node apart from others in the graph; handles keep it beside the index.
    n.serial = g.nextSerial++;
    n.mixer = mixer;
    n.clip = Ref<AnimationClip>(clip);
    n.inputs.resize(static_cast<size_t>(inputs > 0 ? inputs : 0));
    g.nodes.push_back(std::move(n));
    // An index stays right while the node list grows, which a pointer to the node might not. The
    // first node of an empty graph gets 0.
    return static_cast<int>(g.nodes.size()) - 1;
}
} // namespace

// ---- graph ----

PlayableGraph PlayableGraph::Create(std::string name) {
    PlayableGraph g;
    g.data_ = AnimationSystem::Get().NewGraph(std::move(name));
    return g;
}

bool PlayableGraph::IsValid() const { return !data_.expired(); }

void PlayableGraph::Destroy() {
    if (auto g = Lock()) {
        // A handle can outlive the engine or its animation system, so both are looked up without
        // assuming they exist.
        if (Engine::Exists())
            if (auto* sys = Engine::Current().FindSystem<AnimationSystem>()) sys->DestroyGraph(g.get());
    }
    // Clears this handle alone; copies of it notice the end of the graph through their own weak
    // references.
    data_.reset();
}

void PlayableGraph::Play() {
    if (auto g = Lock()) g->playing = true;
}

void PlayableGraph::Stop() {
    if (auto g = Lock()) g->playing = false;
}

bool PlayableGraph::IsPlaying() const {
    auto g = Lock();
    return g && g->playing;
}

// The reference points into the graph's data, so it must not be kept past the graph's life.
const std::string& PlayableGraph::GetEditorName() const {
    auto g = Lock();
    return g ? g->name : kEmpty;
}

void PlayableGraph::SetTimeUpdateMode(DirectorUpdateMode m) {
    if (auto g = Lock()) g->mode = m;
}

DirectorUpdateMode PlayableGraph::GetTimeUpdateMode() const {
    auto g = Lock();
    return g ? g->mode : DirectorUpdateMode::GameTime;
}

void PlayableGraph::Evaluate(float dt) {
    // Passes dt on without looking at the playing flag or the update mode here.
    if (auto g = Lock()) AnimationSystem::Get().EvaluateGraph(*g, dt);
}

bool PlayableGraph::Connect(const Playable& src, int srcOutput, const Playable& dst, int dstInput) {
    auto g = Lock();
    // Both ends must belong to this graph, because the link stores a bare node index that means
    // nothing in another one. Output 0 is the one accepted.
    if (!g || srcOutput != 0 || src.graph_.lock() != g || dst.graph_.lock() != g) return false;
    animdetail::Node* s = src.NodePtr();
    animdetail::Node* d = dst.NodePtr();
    if (!s || !d || dstInput < 0 || dstInput >= static_cast<int>(d->inputs.size())) return false;
    // Replaces whatever fed this input before and leaves its weight as it was.
    auto& in = d->inputs[static_cast<size_t>(dstInput)];
    in.node = src.node_;
    in.serial = src.serial_;
    return true;
}

void PlayableGraph::Disconnect(const Playable& dst, int dstInput) {
    animdetail::Node* d = dst.NodePtr();
    if (!d || dstInput < 0 || dstInput >= static_cast<int>(d->inputs.size())) return;
    // The weight stays, so a later Connect to this input takes it up again.
    d->inputs[static_cast<size_t>(dstInput)].node = -1;
}

int PlayableGraph::GetOutputCount() const {
    auto g = Lock();
    return g ? static_cast<int>(g->outputs.size()) : 0;
}

// ---- playables ----

animdetail::Node* Playable::NodePtr() const {
    auto g = graph_.lock();
    return g ? g->Get(node_, serial_) : nullptr;
}

bool Playable::IsValid() const { return NodePtr() != nullptr; }

PlayableGraph Playable::GetGraph() const {
    PlayableGraph g;
    g.data_ = graph_;
    return g;
}

// Empties the node but keeps its slot, because removing it would shift the indices held by other
// handles, links and outputs. Changing the serial is what makes existing handles to it stale.
void Playable::Destroy() {
    if (animdetail::Node* n = NodePtr()) {
        n->serial = 0;
        n->clip.Reset();
        n->inputs.clear();
    }
}

double Playable::GetTime() const {
    auto* n = NodePtr();
    return n ? n->time : 0.0;
}
void Playable::SetTime(double t) {
    if (auto* n = NodePtr()) n->time = t;
}
double Playable::GetSpeed() const {
    auto* n = NodePtr();
    return n ? n->speed : 0.0;
}
void Playable::SetSpeed(double s) {
    if (auto* n = NodePtr()) n->speed = s;
}
int Playable::GetInputCount() const {
    auto* n = NodePtr();
    return n ? static_cast<int>(n->inputs.size()) : 0;
}
void Playable::SetInputCount(int count) {
    // Shrinking drops the last links with their weights: going from 3 to 2 loses input 2. Growing
    // adds default inputs, and a negative count leaves none.
    if (auto* n = NodePtr()) n->inputs.resize(static_cast<size_t>(count > 0 ? count : 0));
}

Playable Playable::GetInput(int i) const {
    auto* n = NodePtr();
    if (!n || i < 0 || i >= static_cast<int>(n->inputs.size())) return {};
    const auto& in = n->inputs[static_cast<size_t>(i)];
    Playable p(graph_, in.node, in.serial);
    // The link may be cut or its source destroyed since Connect, so the stored index and serial
    // are checked before being handed out.
    return p.IsValid() ? p : Playable{};
}

float Playable::GetInputWeight(int i) const {
    auto* n = NodePtr();
    if (!n || i < 0 || i >= static_cast<int>(n->inputs.size())) return 0.0f;
    return n->inputs[static_cast<size_t>(i)].weight;
}

void Playable::SetInputWeight(int i, float w) {
    auto* n = NodePtr();
    if (!n || i < 0 || i >= static_cast<int>(n->inputs.size())) return;
    n->inputs[static_cast<size_t>(i)].weight = w;
}

bool Playable::operator==(const Playable& o) const {
    // Handles whose graphs are both gone lock to null and so compare equal when index and serial
    // match, as do two empty handles.
    return node_ == o.node_ && serial_ == o.serial_ && graph_.lock() == o.graph_.lock();
}

AnimationClipPlayable AnimationClipPlayable::Create(const PlayableGraph& graph, AnimationClip* clip) {
    auto g = graph.Lock();
    if (!g) return {};
    // A clip node starts with no inputs, so Connect refuses it as a destination unless
    // SetInputCount gives it some.
    const int i = AddNode(*g, false, clip, 0);
    return AnimationClipPlayable(graph.data_, i, g->nodes[static_cast<size_t>(i)].serial);
}

AnimationClip* AnimationClipPlayable::GetAnimationClip() const {
    auto* n = NodePtr();
    return n ? n->clip.get() : nullptr;
}

AnimationMixerPlayable AnimationMixerPlayable::Create(const PlayableGraph& graph, int inputCount) {
    auto g = graph.Lock();
    if (!g) return {};
    // Inputs start unconnected to any source chosen here; callers fill them with Connect and
    // weight them with SetInputWeight.
    const int i = AddNode(*g, true, nullptr, inputCount);
    return AnimationMixerPlayable(graph.data_, i, g->nodes[static_cast<size_t>(i)].serial);
}

// ---- output ----

AnimationPlayableOutput AnimationPlayableOutput::Create(const PlayableGraph& graph, std::string name, Animator* target) {
    AnimationPlayableOutput o;
    auto g = graph.Lock();
    if (!g) return o;
    animdetail::Output out;
    out.name = std::move(name);
    out.target = Ref<Animator>(target);
    g->outputs.push_back(std::move(out));
    o.graph_ = graph.data_;
    // Outputs are appended and not removed by these handles, so the index keeps naming the same
    // output.
    o.index_ = static_cast<int>(g->outputs.size()) - 1;
    return o;
}

bool AnimationPlayableOutput::IsOutputValid() const { return !graph_.expired() && index_ >= 0; }

const std::string& AnimationPlayableOutput::GetName() const {
    auto g = graph_.lock();
    return g && index_ >= 0 ? g->outputs[static_cast<size_t>(index_)].name : kEmpty;
}

void AnimationPlayableOutput::SetSourcePlayable(const Playable& p) {
    auto g = graph_.lock();
    if (!g || index_ < 0) return;
    auto& out = g->outputs[static_cast<size_t>(index_)];
    if (p.IsValid() && p.graph_.lock() == g) {
        out.source = p.node_;
        out.sourceSerial = p.serial_;
    } else {
        // An invalid playable, or one from another graph, clears the source; passing an empty
        // Playable is thus the way to detach it.
        out.source = -1;
    }
}

Playable AnimationPlayableOutput::GetSourcePlayable() const {
    auto g = graph_.lock();
    if (!g || index_ < 0) return {};
    const auto& out = g->outputs[static_cast<size_t>(index_)];
    Playable p(graph_, out.source, out.sourceSerial);
    // A source destroyed after it was set comes back as an empty playable.
    return p.IsValid() ? p : Playable{};
}

Animator* AnimationPlayableOutput::GetTarget() const {
    auto g = graph_.lock();
    return g && index_ >= 0 ? g->outputs[static_cast<size_t>(index_)].target.get() : nullptr;
}

void AnimationPlayableOutput::SetTarget(Animator* a) {
    auto g = graph_.lock();
    if (g && index_ >= 0) g->outputs[static_cast<size_t>(index_)].target = Ref<Animator>(a);
}

} // namespace jv
