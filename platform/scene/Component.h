#pragma once
// The base of everything attached to a game object.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Object.h"
#include "platform/scene/Routine.h"

namespace jv {

class GameObject;
class Transform;
class Collider;
struct Collision;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    // Behaviours and other switchable components. A disabled component gets no fixed, frame or late calls,
    // keeps its state, and its running routines go on.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const;

    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;

    RoutineHandle StartRoutine(Routine r);
    void StopRoutine(RoutineHandle h);
    void StopAllRoutines();

    // Name the registry knows this component by ("" for unregistered types).
    virtual const char* typeName() const { return ""; }

    // Lifecycle. Awake at creation (or first activation), OnEnable/OnDisable with the enabled state,
    // Start before the first fixed, frame or late call.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationFocus(bool focused) {}
    virtual void OnApplicationQuit() {}
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    virtual void OnCollisionEnter(const Collision& c) {}
    virtual void OnCollisionExit(const Collision& c) {}
    // Called by the engine when the object's transform parent changes.
    virtual void OnTransformParentChanged() {}
    // Once, when the component joins its object, active or not (before any Awake). For the engine's own
    // components, which prepare what they will need when switched on (colliders build their shapes here).
    virtual void OnAttached() {}

    // False for components that override none of FixedUpdate, Update and LateUpdate (transforms, plain data,
    // renderers, colliders): the engine then leaves them out of its per-frame walk. Read once, when added.
    virtual bool wantsFrameCalls() const { return true; }
    // Where the component's Start, fixed, frame and late calls come among the others': lower first, 0 by
    // default, equal orders in creation order. Read once, when added.
    virtual int executionOrder() const { return 0; }

private:
    friend class GameObject;
    friend class Engine;
    GameObject* gameObject_ = nullptr;
    int32_t order_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false; // OnEnable delivered and OnDisable not yet
    int32_t engineIndex_ = -1;
    int32_t frameIndex_ = -1;
};

} // namespace jv
