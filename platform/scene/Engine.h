#pragma once
// The engine instance: owns every object, runs the frame loop, the routines, the scenes and the start-up hooks.
//
// Frame order (Step): fixed steps (as many as the accumulated game time asks), each followed by the systems'
// fixed work (physics sync and contacts) and the routines waiting for a fixed step; then Update; then the
// routines waiting for a frame, for seconds or for a condition; then LateUpdate; then the systems' frame work
// (audio, rendering); then the end-of-frame routines; then deferred destruction and scene loads.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Event.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Routine.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/StartupHooks.h"
#include "platform/time/Time.h"

namespace jv {

// Engine services that hook into the frame (physics, audio, rendering). Registered by their owners.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void BeginFrame() {}      // at the very start of a frame, before the fixed steps (input, tracking)
    virtual void AfterFixedStep() {}  // after each fixed step's FixedUpdate calls
    virtual void BeforeUpdate() {}    // once per frame, before Update (contact events go here)
    virtual void BeforeLateUpdate() {} // after Update and the frame's routines (animation evaluates here)
    virtual void AfterLateUpdate() {} // once per frame, after LateUpdate (audio, rendering)
    virtual void OnObjectDestroyed(GameObject*) {}
    virtual void OnSceneUnloaded() {}
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The live engine. There is exactly one at a time.
    static Engine& Current();
    static bool Exists();

    // Runs the before-scene hooks, loads the scene and runs the after-scene hooks (once per engine).
    void Start(std::string_view firstScene);
    bool started() const { return started_; }

    // One frame of dt seconds of unscaled time; realDt defaults to dt.
    void Step(float dt);
    void Step(float dt, float realDt);
    // Steps frames of 1/fps seconds until `seconds` of unscaled time have passed.
    void RunFor(float seconds, float fps = 72.0f);
    // Application events.
    void SetPaused(bool paused);
    void SetFocus(bool focused);
    void Quit();
    // Raised once a frame after LateUpdate, just before the frame is rendered.
    static Event<>& beforeRender();
    bool quitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }
    bool inFrame() const { return inFrame_; }
    // Tests of frame-level behaviour can turn the fixed steps off to keep call lists short.
    void SetFixedStepsEnabledForTests(bool on) { fixedStepsEnabled_ = on; }

    // Systems (not owned).
    void AddSystem(EngineSystem* s);
    void RemoveSystem(EngineSystem* s);
    template <class T> T* FindSystem() const {
        for (auto* s : systems_)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }
    // Systems owned by the engine, created on first use and destroyed with it.
    // Each type's system is looked up once and then read from its slot: input and tracking ask many times a
    // frame.
    template <class T> T& Service() {
        const size_t slot = ServiceSlot<T>();
        if (slot < serviceSlots_.size() && serviceSlots_[slot]) return *static_cast<T*>(serviceSlots_[slot]);
        T* found = nullptr;
        for (auto& s : ownedSystems_)
            if (auto* t = dynamic_cast<T*>(s.get())) {
                found = t;
                break;
            }
        if (!found) {
            auto p = std::make_unique<T>();
            found = p.get();
            AddSystem(p.get());
            ownedSystems_.push_back(std::move(p));
        }
        if (slot >= serviceSlots_.size()) serviceSlots_.resize(slot + 1, nullptr);
        serviceSlots_[slot] = found;
        return *found;
    }

    // Assets and other non-scene objects owned by the engine (meshes, materials, textures, clips...).
    template <class T, class... A> T* CreateAsset(A&&... args) {
        auto p = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = p.get();
        assets_.push_back(std::move(p));
        return raw;
    }

    // Scene objects.
    const std::vector<GameObject*>& rootObjects() const { return roots_; }
    void DontDestroyOnLoad(GameObject* go);

    // The frame clocks, written only by Step.
    const FrameClocks& clocks() const { return clocks_; }
    // Rises whenever an object changes parent, so that systems may keep what they collected from the tree.
    uint64_t hierarchyVersion() const { return hierarchyVersion_; }
    // Every component the engine holds, in creation order (the live ones and those not yet compacted away).
    const std::vector<Component*>& components() const { return components_; }

private:
    // Used by the scene classes, which are its friends.
    friend class Object;
    friend class Component;
    friend class GameObject;
    friend class Transform;
    friend class SceneManager;
    void RegisterObject(GameObject* go);
    void RegisterComponent(Component* c);
    void ActivateComponent(Component* c);
    void OnHierarchyActiveChanged(GameObject* go, bool nowActive);
    void OnComponentEnabledChanged(Component* c);
    void MarkForDestroy(Object* o, float delay);
    void DestroyNow(Object* o);
    void RootsChanged(GameObject* go, bool isRoot);
    RoutineHandle StartRoutine(Component* owner, Routine r);
    void StopRoutine(RoutineHandle h);
    void StopRoutinesOf(Component* owner);
    void HierarchyChanged() { ++hierarchyVersion_; }
    void LoadSceneNow(const std::string& name);
    std::string pendingScene_;
    bool sceneLoadPending_ = false;
    FrameClocks clocks_;

    void RunPendingStarts();
    void ResumeRoutines(WaitKind kind);
    void ResumeOne(RoutineState* s);
    void ProcessDestroyQueue(bool all);
    void DestroyGameObjectTree(GameObject* go);
    void DestroyComponent(Component* c);
    void ForgetQueued(Object* o);
    void CompactComponents();
    void Unlist(Component* c);
    void CallOnAll(void (Component::*fn)());

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<Component*> components_;
    std::vector<Component*> frameComponents_;
    // Components with a non-zero execution order, sorted by it (their frameIndex_ is kOrderedIndex).
    std::vector<Component*> orderedComponents_;
    std::vector<Component*> orderedAdded_; // waiting to be sorted in
    std::vector<Ref<Component>> laterStarts_; // a start batch's components of positive order, reused
    void CallOrdered(void (Component::*fn)(), bool positive);
    void CallDefault(void (Component::*fn)());
    // Checked handles: a component may be freed (destroyed at once) before its Start comes.
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Component>> startBatch_;
    std::vector<std::unique_ptr<Object>> assets_;
    std::vector<std::unique_ptr<RoutineState>> routines_;
    std::vector<std::unique_ptr<RoutineState>> freeRoutines_;
    template <class Pred> void RecycleRoutines(Pred finished);
    std::vector<RoutineState*> resumeScratch_;
    std::vector<EngineSystem*> systemsScratch_;
    std::vector<Component*> activeCompStack_; // activation walks, nested ones above outer ones
    std::vector<Transform*> activeKidStack_;
    int systemsWalkDepth_ = 0;
    template <class F> void ForEachSystem(F f);
    template <class F> void BroadcastToActive(F f);
    struct PendingDestroy {
        Object* obj;
        double at;
        std::shared_ptr<bool> alive; // for delayed entries: the object may be gone by then
    };
    std::vector<PendingDestroy> destroyQueue_;
    std::vector<EngineSystem*> systems_;
    std::vector<std::unique_ptr<EngineSystem>> ownedSystems_;
    std::vector<EngineSystem*> serviceSlots_;  // by ServiceSlot<T>(), into ownedSystems_
    static size_t NextServiceSlot();
    template <class T> static size_t ServiceSlot() {
        static const size_t slot = NextServiceSlot();
        return slot;
    }
    uint64_t nextRoutineId_ = 1;
    uint64_t hierarchyVersion_ = 1;
    double fixedAccumulator_ = 0.0;
    bool started_ = false;
    bool inFrame_ = false;
    bool quitRequested_ = false;
    bool quitDone_ = false;
    bool componentsDirty_ = false;
    bool paused_ = false;
    bool fixedStepsEnabled_ = true;
};

} // namespace jv
