#include "platform/scene/Engine.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "platform/scene/SceneInternal.h"
#include "platform/scene/Statics.h"
#include "platform/text/Log.h"

namespace jv {
namespace {
void ReserveRoutineFrames();  // below, with the routine frame pool

Engine* g_current = nullptr;

Event<> g_beforeRender;
constexpr int32_t kOrderedIndex = -2;

// Closes the empty slots of an engine list in place, in order, telling each survivor its new index.
template <class List, class SetIndex> void CompactList(List& list, SetIndex setIndex) {
    size_t w = 0;
    for (size_t r = 0; r < list.size(); ++r) {
        if (!list[r]) continue;
        setIndex(*list[r], static_cast<int32_t>(w));
        if (w != r) list[w] = std::move(list[r]);
        ++w;
    }
    list.resize(w);
}

} // namespace

// ---------------------------------------------------------------- engine

Engine::Engine() {
    if (g_current) {
        Log::Error("[Engine] a second engine instance was created while one is live");
        std::abort();
    }
    g_current = this;
    FrameClocks::live_ = &clocks_;
    StaticResets::RunAll();
    // The frame's working lists start with room for a busy scene, so that its first busy frames do not
    // grow them.
    activeCompStack_.reserve(256);
    activeKidStack_.reserve(256);
    pendingStart_.reserve(256);
    startBatch_.reserve(256);
    routines_.reserve(128);
    freeRoutines_.reserve(128);
    resumeScratch_.reserve(128);
    // And the routines' records and frames: the first billboard turn or bird schedule of a run starts
    // without touching the heap.
    for (int i = 0; i < 64; ++i) freeRoutines_.push_back(std::make_unique<RoutineState>());
    ReserveRoutineFrames();
}

size_t Engine::NextServiceSlot() {
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Engine::~Engine() {
    // Deliver the end of life to every object, then free everything.
    for (auto* r : std::vector<GameObject*>(roots_)) {
        if (r && !r->destroyed_) {
            MarkForDestroy(r, 0.0f);
        }
    }
    ProcessDestroyQueue(true);
    for (auto& s : routines_) s->cancelled = true;
    routines_.clear();
    objects_.clear();
    for (auto& a : assets_) a->MarkDead();
    assets_.clear();
    for (auto& s : ownedSystems_) RemoveSystem(s.get());
    ownedSystems_.clear();
    serviceSlots_.clear();
    g_current = nullptr;
    FrameClocks::live_ = nullptr;
    StaticResets::RunAll();
}

Engine& Engine::Current() {
    if (!g_current) {
        Log::Error("[Engine] no engine instance");
        std::abort();
    }
    return *g_current;
}

bool Engine::Exists() { return g_current != nullptr; }

void Engine::Start(std::string_view firstScene) {
    if (started_) return;
    started_ = true;
    const auto hooks = scene_detail::SortedStartupHooks();
    for (const auto& [phase, fn] : hooks)
        if (phase == StartupPhase::BeforeSceneLoad) fn();
    LoadSceneNow(std::string(firstScene));
    for (const auto& [phase, fn] : hooks)
        if (phase == StartupPhase::AfterSceneLoad) fn();
}

void Engine::AddSystem(EngineSystem* s) {
    if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}
void Engine::RemoveSystem(EngineSystem* s) { std::erase(systems_, s); }

void Engine::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    Transform* r = go->transform()->root();
    r->gameObject()->dontDestroyOnLoad_ = true;
}

void Engine::RegisterObject(GameObject* go) {
    go->engineIndex_ = static_cast<int32_t>(objects_.size());
    objects_.emplace_back(go);
    roots_.push_back(go);
}

void Engine::RootsChanged(GameObject* go, bool isRoot) {
    if (isRoot) {
        if (std::find(roots_.begin(), roots_.end(), go) == roots_.end()) roots_.push_back(go);
    } else {
        std::erase(roots_, go);
    }
}

void Engine::RegisterComponent(Component* c) {
    c->engineIndex_ = static_cast<int32_t>(components_.size());
    components_.push_back(c);
    // Only components that take frame calls are walked every fixed step and frame.
    c->order_ = c->executionOrder();
    if (c->wantsFrameCalls() && c->order_ != 0) {
        // Sorted into the ordered list before the next walk, so that a walk never sees the list shift.
        orderedAdded_.push_back(c);
        c->frameIndex_ = kOrderedIndex;
    } else if (c->wantsFrameCalls()) {
        c->frameIndex_ = static_cast<int32_t>(frameComponents_.size());
        frameComponents_.push_back(c);
    }
}

void Engine::ActivateComponent(Component* c) {
    if (!c->alive()) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
        if (!c->alive() || !c->gameObject_->activeInHierarchy()) return;
    }
    if (c->enabled_ && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnable();
        if (!c->alive()) return;
    }
    if (c->enabled_ && !c->started_) pendingStart_.emplace_back(c);
}

void Engine::OnComponentEnabledChanged(Component* c) {
    if (!c->gameObject_->activeInHierarchy()) return;
    if (c->enabled_) {
        ActivateComponent(c);
    } else if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
}

void Engine::OnHierarchyActiveChanged(GameObject* go, bool nowActive) {
    // Components may add or remove components or children in their callbacks: walk copies, kept on two
    // reused stacks (a nested walk pushes above this one and pops back), read by index as they may grow.
    const size_t compBase = activeCompStack_.size();
    for (auto& c : go->components_)
        if (c.get() != go->transform_) activeCompStack_.push_back(c.get());
    const size_t compEnd = activeCompStack_.size();
    auto done = [&](size_t kidBase) {
        activeCompStack_.resize(compBase);
        if (kidBase != SIZE_MAX) activeKidStack_.resize(kidBase);
    };
    for (size_t i = compBase; i < compEnd; ++i) {
        Component* c = activeCompStack_[i];
        // A callback that flipped the object again has already walked it the other way.
        if (go->activeInHierarchy() != nowActive) return done(SIZE_MAX);
        if (!c->alive()) continue;
        if (nowActive) {
            ActivateComponent(c);
        } else {
            StopRoutinesOf(c);
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
        }
    }
    const size_t kidBase = activeKidStack_.size();
    for (Transform* t : go->transform_->children()) activeKidStack_.push_back(t);
    const size_t kidEnd = activeKidStack_.size();
    for (size_t i = kidBase; i < kidEnd; ++i) {
        if (go->activeInHierarchy() != nowActive) return done(kidBase);
        GameObject* child = activeKidStack_[i]->gameObject();
        if (child->alive() && child->activeSelf_) OnHierarchyActiveChanged(child, nowActive);
    }
    done(kidBase);
}

void Engine::MarkForDestroy(Object* o, float delay) {
    if (!o || !o->alive()) return;
    if (delay > 0.0f) {
        destroyQueue_.push_back({o, clocks_.time_ + delay, o->aliveFlag()});
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        // The whole tree reads as null at once and gets no more calls.
        std::vector<GameObject*> tree;
        detail::CollectChildren(go->transform_, true, true, tree);
        for (GameObject* g : tree) {
            for (auto& c : g->components_) {
                StopRoutinesOf(c.get());
                c->MarkDead();
            }
            g->MarkDead();
        }
    } else if (auto* c = dynamic_cast<Component*>(o)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Warning("[Engine] a transform cannot be destroyed on its own");
            return;
        }
        StopRoutinesOf(c);
        c->MarkDead();
    } else {
        o->MarkDead();
    }
    o->OnMarkedDestroyed();
    o->queued_ = true;
    destroyQueue_.push_back({o, -1.0, nullptr});
}

// An object freed by other means (its owner destroyed at once) must leave no entry behind to be read later.
void Engine::ForgetQueued(Object* o) {
    if (!o->queued_) return;
    o->queued_ = false;
    for (auto& d : destroyQueue_)
        if (d.obj == o && d.at < 0.0) d.obj = nullptr;
}

void Engine::DestroyNow(Object* o) {
    if (!o) return;
    if (o->alive()) MarkForDestroy(o, 0.0f);
    // Run the queue entries for this object at once.
    for (size_t i = 0; i < destroyQueue_.size(); ++i) {
        if (destroyQueue_[i].obj == o && destroyQueue_[i].at < 0.0) {
            destroyQueue_.erase(destroyQueue_.begin() + static_cast<long>(i));
            o->queued_ = false;
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                DestroyGameObjectTree(go);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                DestroyComponent(c);
            } else {
                std::erase_if(assets_, [o](const std::unique_ptr<Object>& a) { return a.get() == o; });
            }
            break;
        }
    }
}

void Engine::DestroyComponent(Component* c) {
    GameObject* go = c->gameObject_;
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    Unlist(c);
    ForgetQueued(c);
    auto& list = go->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    if (it != list.end()) {
        std::unique_ptr<Component> owned = std::move(*it);
        list.erase(it);
        owned.reset();
    }
}

void Engine::DestroyGameObjectTree(GameObject* go) {
    if (go->destroyed_) return;
    std::vector<GameObject*> tree;
    detail::CollectChildren(go->transform_, true, true, tree);
    for (GameObject* g : tree) {
        g->destroyed_ = true;
        // Parented under the tree after it was marked: it dies with it, so it stops the same way first.
        if (g->alive()) {
            for (auto& c : g->components_) {
                StopRoutinesOf(c.get());
                c->MarkDead();
            }
            g->MarkDead();
        }
    }
    // Index loops: the callbacks may add components to their own objects.
    for (GameObject* g : tree) {
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            if (c == g->transform_) continue;
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
        }
    }
    for (GameObject* g : tree) {
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            if (c != g->transform_ && c->awoken_) c->OnDestroy();
        }
    }
    ForEachSystem([&](EngineSystem* s) {
        for (GameObject* g : tree) s->OnObjectDestroyed(g);
    });
    // Detach the tree from its parent. The callbacks may have moved members out to live objects, or live
    // objects in: cut every link between the tree and the living before anything is freed.
    HierarchyChanged();
    Transform* t = go->transform_;
    if (t->parent_) {
        std::erase(t->parent_->children_, t);
        t->parent_ = nullptr;
    }
    for (GameObject* g : tree) {
        Transform* gt = g->transform_;
        if (gt->parent_ && !gt->parent_->gameObject()->destroyed_) {
            std::erase(gt->parent_->children_, gt);
            gt->parent_ = nullptr;
        }
        for (Transform* c : gt->children_) {
            if (c->gameObject()->destroyed_) continue;
            c->parent_ = nullptr;
            RootsChanged(c->gameObject(), true);
            c->MarkDirty();
        }
        std::erase_if(gt->children_, [](Transform* c) { return !c->gameObject()->destroyed_; });
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* g = *it;
        for (auto& c : g->components_) {
            Unlist(c.get());
            ForgetQueued(c.get());
        }
        ForgetQueued(g);
        componentsDirty_ = true;
        if (!g->transform_->parent_) std::erase(roots_, g);
        int32_t idx = g->engineIndex_;
        if (idx >= 0 && idx < static_cast<int32_t>(objects_.size()) && objects_[idx].get() == g) {
            objects_[idx].reset();
        }
    }
}

void Engine::ProcessDestroyQueue(bool all) {
    // Destruction can queue more destruction (OnDestroy destroying other objects): loop until quiet. Entries
    // are taken one at a time from the queue itself, so that freeing an object can still clear the entries
    // of its parts that are waiting behind it.
    for (int guard = 0; guard < 64; ++guard) {
        bool any = false;
        for (size_t i = 0; i < destroyQueue_.size();) {
            PendingDestroy d = destroyQueue_[i];
            if (!(d.at < 0.0 || all || d.at <= clocks_.time_)) {
                ++i;
                continue;
            }
            destroyQueue_.erase(destroyQueue_.begin() + static_cast<long>(i));
            if (!d.obj) continue; // freed with its owner
            any = true;
            if (d.at >= 0.0) {
                // A delayed destroy whose time has come: it may already be gone.
                if (d.alive && *d.alive) MarkForDestroy(d.obj, 0.0f);
                continue;
            }
            d.obj->queued_ = false;
            if (auto* go = dynamic_cast<GameObject*>(d.obj)) {
                DestroyGameObjectTree(go);
            } else if (auto* c = dynamic_cast<Component*>(d.obj)) {
                if (!c->gameObject_->destroyed_) DestroyComponent(c);
            } else {
                Object* o = d.obj;
                std::erase_if(assets_, [o](const std::unique_ptr<Object>& a) { return a.get() == o; });
            }
        }
        if (!any) break;
    }
    CompactComponents();
}

void Engine::Unlist(Component* c) {
    if (c->engineIndex_ >= 0 && c->engineIndex_ < static_cast<int32_t>(components_.size()) &&
        components_[c->engineIndex_] == c) {
        components_[c->engineIndex_] = nullptr;
        componentsDirty_ = true;
    }
    if (c->frameIndex_ >= 0 && c->frameIndex_ < static_cast<int32_t>(frameComponents_.size()) &&
        frameComponents_[c->frameIndex_] == c) {
        frameComponents_[c->frameIndex_] = nullptr;
        componentsDirty_ = true;
    }
    if (c->frameIndex_ == kOrderedIndex) {
        for (Component*& e : orderedComponents_)
            if (e == c) e = nullptr;
        std::erase(orderedAdded_, c);
        c->frameIndex_ = -1;
        componentsDirty_ = true;
    }
}

void Engine::CompactComponents() {
    if (!componentsDirty_) return;
    componentsDirty_ = false;
    CompactList(components_, [](Component& c, int32_t i) { c.engineIndex_ = i; });
    CompactList(frameComponents_, [](Component& c, int32_t i) { c.frameIndex_ = i; });
    std::erase(orderedComponents_, nullptr);
    CompactList(objects_, [](GameObject& g, int32_t i) { g.engineIndex_ = i; });
}

void Engine::RunPendingStarts() {
    // Starts may add components (and so more pending starts): take the list in batches, into a reused buffer.
    while (!pendingStart_.empty()) {
        startBatch_.clear();
        startBatch_.swap(pendingStart_);
        // Negative orders start first, then the default ones, then the positive ones by order.
        bool anyPositive = false;
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < startBatch_.size(); ++i) {
                Component* c = startBatch_[i].get();
                if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
                if (c->order_ > 0) {
                    anyPositive = true;
                    continue;
                }
                if ((pass == 0) != (c->order_ < 0)) continue;
                c->started_ = true;
                c->Start();
            }
        }
        if (anyPositive) {
            laterStarts_.clear();
            for (auto& r : startBatch_)
                if (Component* c = r.get(); c && c->order_ > 0) laterStarts_.push_back(r);
            // The order was read while every entry was alive; a start may destroy a later one.
            std::stable_sort(laterStarts_.begin(), laterStarts_.end(),
                             [](const Ref<Component>& a, const Ref<Component>& b) {
                                 return a.raw()->order_ < b.raw()->order_;
                             });
            for (size_t i = 0; i < laterStarts_.size(); ++i) {
                Component* c = laterStarts_[i].get();
                if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
                c->started_ = true;
                c->Start();
            }
            laterStarts_.clear();
        }
    }
    startBatch_.clear();
}

void Engine::CallOrdered(void (Component::*fn)(), bool positive) {
    const size_t n = orderedComponents_.size();
    for (size_t i = 0; i < n && i < orderedComponents_.size(); ++i) {
        Component* c = orderedComponents_[i];
        if (!c || (c->order_ > 0) != positive) continue;
        if (!c->started_ || !c->enabled_ || !c->alive()) continue;
        if (!c->gameObject_->activeInHierarchy()) continue;
        (c->*fn)();
    }
}

void Engine::CallOnAll(void (Component::*fn)()) {
    if (!orderedAdded_.empty()) {
        std::erase(orderedComponents_, nullptr);
        for (Component* c : orderedAdded_) {
            // After every entry of the same or a lower order: equal orders keep creation order.
            auto at = std::upper_bound(orderedComponents_.begin(), orderedComponents_.end(), c->order_,
                                       [](int32_t o, const Component* e) { return o < e->order_; });
            orderedComponents_.insert(at, c);
        }
        orderedAdded_.clear();
    }
    if (!orderedComponents_.empty()) CallOrdered(fn, false);
    CallDefault(fn);
    if (!orderedComponents_.empty()) CallOrdered(fn, true);
}

void Engine::CallDefault(void (Component::*fn)()) {
    const size_t n = frameComponents_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = frameComponents_[i];
        if (!c || !c->started_ || !c->enabled_ || !c->alive()) continue;
        if (!c->gameObject_->activeInHierarchy()) continue;
        (c->*fn)();
    }
}

// Systems may add or remove systems from their hooks: iterate over a reused copy.
template <class F> void Engine::ForEachSystem(F f) {
    // The outermost walk reuses one buffer; a walk started from inside a system hook takes its own copy.
    std::vector<EngineSystem*> nested;
    std::vector<EngineSystem*>& list = systemsWalkDepth_ == 0 ? systemsScratch_ : nested;
    list.assign(systems_.begin(), systems_.end());
    ++systemsWalkDepth_;
    for (size_t i = 0; i < list.size(); ++i) {
        EngineSystem* s = list[i];
        if (std::find(systems_.begin(), systems_.end(), s) != systems_.end()) f(s);
    }
    --systemsWalkDepth_;
}

void Engine::Step(float dt) { Step(dt, dt); }

void Engine::Step(float dt, float realDt) {
    if (dt < 0.0f) dt = 0.0f;
    inFrame_ = true;
    ++clocks_.frameCount_;
    clocks_.unscaledDeltaTime_ = dt;
    clocks_.deltaTime_ = std::min(dt, clocks_.maximumDeltaTime_) * clocks_.timeScale_;
    clocks_.unscaledTime_ += dt;
    clocks_.realTime_ += realDt;
    clocks_.time_ += clocks_.deltaTime_;
    fixedAccumulator_ += clocks_.deltaTime_;

    ForEachSystem([](EngineSystem* s) { s->BeginFrame(); });
    RunPendingStarts();
    // Fixed steps; a tiny tolerance keeps sums of frame times from dropping a step to rounding.
    while (fixedStepsEnabled_ && fixedAccumulator_ + 1e-7 >= clocks_.fixedDeltaTime_) {
        fixedAccumulator_ -= clocks_.fixedDeltaTime_;
        clocks_.fixedTime_ += clocks_.fixedDeltaTime_;
        clocks_.inFixedStep_ = true;
        CallOnAll(&Component::FixedUpdate);
        ForEachSystem([](EngineSystem* s) { s->AfterFixedStep(); });
        ResumeRoutines(WaitKind::FixedStep);
        clocks_.inFixedStep_ = false;
        RunPendingStarts();
    }
    if (fixedAccumulator_ < 0.0 || !fixedStepsEnabled_) fixedAccumulator_ = 0.0;

    ForEachSystem([](EngineSystem* s) { s->BeforeUpdate(); });
    RunPendingStarts();
    CallOnAll(&Component::Update);
    ResumeRoutines(WaitKind::NextFrame);
    ForEachSystem([](EngineSystem* s) { s->BeforeLateUpdate(); });
    RunPendingStarts();
    CallOnAll(&Component::LateUpdate);
    g_beforeRender.Invoke();
    ForEachSystem([](EngineSystem* s) { s->AfterLateUpdate(); });
    ResumeRoutines(WaitKind::EndOfFrame);
    ProcessDestroyQueue(false);
    inFrame_ = false;
    if (sceneLoadPending_) {
        sceneLoadPending_ = false;
        LoadSceneNow(pendingScene_);
    }
}

Event<>& Engine::beforeRender() { return g_beforeRender; }

void Engine::RunFor(float seconds, float fps) {
    const float dt = 1.0f / fps;
    const double end = clocks_.unscaledTime_ + seconds - 1e-6;
    while (clocks_.unscaledTime_ < end) Step(dt);
}

// Application events reach every active and enabled component; handlers may create or destroy components,
// so the list is taken as checked handles first.
template <class F> void Engine::BroadcastToActive(F f) {
    std::vector<Ref<Component>> all(components_.begin(), components_.end());
    for (auto& r : all)
        if (Component* c = r.get(); c && c->isActiveAndEnabled()) f(c);
}

void Engine::SetPaused(bool paused) {
    paused_ = paused;
    BroadcastToActive([paused](Component* c) { c->OnApplicationPause(paused); });
}

void Engine::SetFocus(bool focused) {
    BroadcastToActive([focused](Component* c) { c->OnApplicationFocus(focused); });
}

void Engine::Quit() {
    if (quitDone_) return;
    quitDone_ = true;
    BroadcastToActive([](Component* c) { c->OnApplicationQuit(); });
}

void Engine::LoadSceneNow(const std::string& name) {
    if (!name.empty() && !SceneManager::IsRegistered(name)) {
        Log::Warning("[Engine] scene not found: " + name);
        return;
    }
    for (GameObject* r : std::vector<GameObject*>(roots_)) {
        if (r->alive() && !r->dontDestroyOnLoad_) MarkForDestroy(r, 0.0f);
    }
    // Delayed destroys of scene objects are moot now; the queue keeps only objects that survive.
    ProcessDestroyQueue(false);
    ForEachSystem([](EngineSystem* s) { s->OnSceneUnloaded(); });
    scene_detail::SetActiveScene(name);
    if (!name.empty()) {
        if (auto build = scene_detail::SceneBuilder(name)) build();
    }
    scene_detail::RaiseSceneLoaded(name);
}

// ---------------------------------------------------------------- routines

namespace {
// Routine frames by size class. Under the address sanitizer every frame is its own block, so that a frame
// used after its end is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif
constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kFrameClasses = 64; // frames up to 4 KiB are pooled
struct FreeFrame {
    FreeFrame* next;
};
FreeFrame* g_freeFrames[kFrameClasses] = {};
std::size_t FrameClass(std::size_t size) { return (size + kFrameGrain - 1) / kFrameGrain; }

// Once per program: frames of every class up to 2 KiB, carved from one block per class: 64 of the small
// ones a city runs by the dozen (a billboard's turn, a flock's schedule), 4 of the rest; about 170 KiB.
// Pooled frames never go back to the heap, so the blocks live as long as the program.
constexpr std::size_t kReservedClasses = 33;
constexpr std::size_t ReservedPerClass(std::size_t k) { return k <= 4 ? 64 : 4; }
void ReserveRoutineFrames() {
    static bool reserved = false;
    if (!kPoolFrames || reserved) return;
    reserved = true;
    for (std::size_t k = 1; k < kReservedClasses; ++k) {
        const std::size_t n = ReservedPerClass(k);
        auto* block = static_cast<unsigned char*>(::operator new(k * kFrameGrain * n));
        for (std::size_t i = 0; i < n; ++i) {
            auto* f = reinterpret_cast<FreeFrame*>(block + i * k * kFrameGrain);
            f->next = g_freeFrames[k];
            g_freeFrames[k] = f;
        }
    }
}
} // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t k = FrameClass(size);
    if (!kPoolFrames || k >= kFrameClasses) return ::operator new(size);
    if (FreeFrame* f = g_freeFrames[k]) {
        g_freeFrames[k] = f->next;
        return f;
    }
    return ::operator new(k * kFrameGrain);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    const std::size_t k = FrameClass(size);
    if (!kPoolFrames || k >= kFrameClasses) return ::operator delete(p);
    auto* f = static_cast<FreeFrame*>(p);
    f->next = g_freeFrames[k];
    g_freeFrames[k] = f;
}

void Routine::promise_type::unhandled_exception() {
    Log::Error("[Engine] a routine ended with an exception");
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.continuation) return p.continuation;
    if (p.root) p.root->done = true;
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
    auto& cp = child.h_.promise();
    cp.root = parent.promise().root;
    cp.continuation = parent;
    if (cp.root) cp.root->resume = child.h_;
    return child.h_;
}

namespace detail {

void SetWait(Routine::Handle h, WaitKind kind, double seconds) {
    RoutineState* s = h.promise().root;
    if (!s) return;
    Engine& e = Engine::Current();
    s->resume = h;
    s->kind = kind;
    s->wake = 0.0;
    if (kind == WaitKind::GameSeconds) s->wake = e.clocks().time() + seconds;
    if (kind == WaitKind::RealSeconds) s->wake = e.clocks().realTime() + seconds;
    // Frame waits set during frame N resume in frame N+1 at the earliest.
    s->untilWanted = true;
    s->until = nullptr;
    s->frameSet = e.clocks().frameCount();
}

void SetWaitUntil(Routine::Handle h, std::function<bool()> pred, bool wanted) {
    RoutineState* s = h.promise().root;
    if (!s) return;
    s->resume = h;
    s->kind = WaitKind::Until;
    s->until = std::move(pred);
    s->untilWanted = wanted;
    s->frameSet = Engine::Current().clocks().frameCount();
}

} // namespace detail

RoutineHandle Engine::StartRoutine(Component* owner, Routine r) {
    if (!r.valid()) return {};
    if (!owner || !owner->alive() || !owner->gameObject_->activeInHierarchy()) {
        Log::Warning("[Engine] a routine cannot start on an inactive object");
        return {};
    }
    std::unique_ptr<RoutineState> st;
    if (freeRoutines_.empty()) {
        st = std::make_unique<RoutineState>();
    } else {
        st = std::move(freeRoutines_.back());
        freeRoutines_.pop_back();
    }
    RoutineState* s = st.get();
    s->id = nextRoutineId_++;
    s->owner = owner;
    r.handle().promise().root = s;
    s->resume = r.handle();
    s->top = std::move(r);
    routines_.push_back(std::move(st));
    ResumeOne(s);
    RoutineHandle h{s->id};
    if (s->done || s->cancelled) {
        RecycleRoutines([s](const RoutineState& p) { return &p == s; });
    }
    return h;
}

// Finished states go back to a free list with their frames freed, so that starting routines allocates
// nothing once the game is warm.
template <class Pred> void Engine::RecycleRoutines(Pred finished) {
    size_t w = 0;
    for (size_t r = 0; r < routines_.size(); ++r) {
        if (finished(*routines_[r])) {
            *routines_[r] = RoutineState();
            freeRoutines_.push_back(std::move(routines_[r]));
        } else {
            if (w != r) routines_[w] = std::move(routines_[r]);
            ++w;
        }
    }
    routines_.resize(w);
}

void Engine::ResumeOne(RoutineState* s) {
    if (s->done || s->cancelled) return;
    s->kind = WaitKind::None;
    s->running = true;
    s->resume.resume();
    s->running = false;
}

void Engine::StopRoutine(RoutineHandle h) {
    for (auto& s : routines_)
        if (s->id == h.id) s->cancelled = true;
    if (!inFrame_) {
        RecycleRoutines([](const RoutineState& p) { return p.cancelled && !p.running; });
    }
}

void Engine::StopRoutinesOf(Component* owner) {
    for (auto& s : routines_)
        if (s->owner == owner) s->cancelled = true;
}

void Engine::ResumeRoutines(WaitKind phase) {
    resumeScratch_.clear();
    // By index: a condition may start a routine, which appends to the list.
    for (size_t r = 0; r < routines_.size(); ++r) {
        RoutineState* s = routines_[r].get();
        if (s->done || s->cancelled || s->running) continue;
        bool ready = false;
        switch (phase) {
        case WaitKind::FixedStep: ready = s->kind == WaitKind::FixedStep; break;
        case WaitKind::EndOfFrame: ready = s->kind == WaitKind::EndOfFrame; break;
        default:
            if (s->frameSet >= clocks_.frameCount_) break;
            switch (s->kind) {
            case WaitKind::NextFrame: ready = true; break;
            case WaitKind::GameSeconds: ready = clocks_.time_ >= s->wake - 1e-9; break;
            case WaitKind::RealSeconds: ready = clocks_.realTime_ >= s->wake - 1e-9; break;
            case WaitKind::Until: ready = s->until && s->until() == s->untilWanted; break;
            default: break;
            }
        }
        if (ready) resumeScratch_.push_back(s);
    }
    // Resuming may start routines (push_back into routines_), so states are held by pointer.
    std::vector<RoutineState*> batch;
    batch.swap(resumeScratch_);
    for (RoutineState* s : batch) ResumeOne(s);
    batch.clear();
    resumeScratch_.swap(batch);
    RecycleRoutines([](const RoutineState& p) { return (p.done || p.cancelled) && !p.running; });
}

} // namespace jv
