#pragma once
// Scene objects, their transforms and components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Object.h"
#include "platform/scene/Routine.h"

namespace jv {

class GameObject;
class Transform;
class Collider;
struct Collision;

enum class Space { World, Self };

// Hears of every world-pose change of one transform (its own or an ancestor's), so that a system can keep
// a list of what moved instead of walking everything. Linked into the transform: watching allocates nothing.
class TransformWatcher {
public:
    virtual void WorldPoseChanged() = 0;

protected:
    ~TransformWatcher();
    void Watch(Transform* t);
    void Unwatch();
    Transform* watched() const { return watched_; }

private:
    friend class Transform;
    Transform* watched_ = nullptr;
    TransformWatcher* nextWatcher_ = nullptr;
};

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

class Transform final : public Component {
public:
    Transform() = default;
    ~Transform() override;

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p);
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }
    void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(const Vector3& f);

    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const;
    Vector3 TransformVector(const Vector3& v) const;
    Vector3 InverseTransformVector(const Vector3& v) const;

    void Translate(const Vector3& d, Space space = Space::Self);
    void Rotate(const Vector3& euler, Space space = Space::Self);
    void Rotate(const Vector3& axis, float angle, Space space = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angle);
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform* target, const Vector3& worldUp = Vector3::up());

    Transform* parent() const { return parent_; }
    void SetParent(Transform* p, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const;
    const std::vector<Transform*>& children() const { return children_; }
    // A direct child by name, or a path "a/b/c" of descendants.
    Transform* Find(std::string_view path) const;
    // Depth-first search of all descendants by name.
    Transform* FindDeep(std::string_view name) const;
    bool IsChildOf(const Transform* p) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int i);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void DetachChildren();

    // Rises whenever this transform's world pose changes (own change or an ancestor's). Consumers keep the
    // last value they saw.
    uint64_t worldVersion() const { return worldVersion_; }
    // Set on every change; cleared by whoever consumes it.
    bool hasChanged = true;

    bool wantsFrameCalls() const override { return false; }

private:
    friend class GameObject;
    friend class Engine;
    friend class TransformWatcher;
    void MarkDirty();
    void UpdateWorld() const;

    Vector3 localPosition_ = Vector3::zero();
    Quaternion localRotation_ = Quaternion::identity();
    Vector3 localScale_ = Vector3::one();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable Matrix4x4 world_ = Matrix4x4::identity();
    mutable Quaternion worldRotation_ = Quaternion::identity();
    mutable bool dirty_ = true;
    uint64_t worldVersion_ = 1;
    TransformWatcher* watchers_ = nullptr;
};

class GameObject final : public Object {
public:
    // Creates an active object at the origin of the current scene.
    static GameObject* Create(std::string name = "GameObject");
    ~GameObject() override;

    Transform* transform() const { return transform_; }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l);
    void SetLayerRecursively(int l);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool a);
    bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // Through the component registry; null (with a warning) for an unknown type name.
    Component* AddComponent(std::string_view typeName);

    template <class T> T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && t->alive()) return t;
        return nullptr;
    }
    template <class T> void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && t->alive()) out.push_back(t);
    }
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;
    Component* GetComponent(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // The first active object with this name, searched over all scenes' live objects.
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static void FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out);
    // Any object with this name, active or not.
    static GameObject* FindIncludingInactive(std::string_view name);

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    explicit GameObject(std::string name);
    void Attach(std::unique_ptr<Component> c);
    void OnMarkedDestroyed() override;

    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool dontDestroyOnLoad_ = false;
    bool destroyed_ = false; // callbacks delivered, about to be freed
    int32_t engineIndex_ = -1;
};

// Every live component of type T, in creation order (optionally including those on inactive objects).
template <class T> void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false);
template <class T> T* FindObjectOfType(bool includeInactive = false);

// ---- templates ----

namespace detail {
const std::vector<Component*>& AllComponents();
void CollectChildren(const Transform* t, bool includeInactive, bool self, std::vector<GameObject*>& out);
} // namespace detail

template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* c : transform_->children()) {
        GameObject* go = c->gameObject();
        if (!includeInactive && !go->activeSelf()) continue;
        if (auto* t = go->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T> void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    GetComponents<T>(out);
    for (Transform* c : transform_->children()) {
        GameObject* go = c->gameObject();
        if (!includeInactive && !go->activeSelf()) continue;
        go->GetComponentsInChildren<T>(out, includeInactive);
    }
}

template <class T> T* GameObject::GetComponentInParent(bool includeInactive) const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        GameObject* go = t->gameObject();
        if (!includeInactive && !go->activeInHierarchy()) continue;
        if (auto* c = go->GetComponent<T>()) return c;
    }
    return nullptr;
}

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool i) const {
    return gameObject_->GetComponentInChildren<T>(i);
}
template <class T> T* Component::GetComponentInParent(bool i) const {
    return gameObject_->GetComponentInParent<T>(i);
}
template <class T> void Component::GetComponentsInChildren(std::vector<T*>& out, bool i) const {
    gameObject_->GetComponentsInChildren<T>(out, i);
}

template <class T> void FindObjectsOfType(std::vector<T*>& out, bool includeInactive) {
    for (Component* c : detail::AllComponents()) {
        if (!c || !c->alive()) continue;
        auto* t = dynamic_cast<T*>(c);
        if (!t) continue;
        if (!includeInactive && !(c->gameObject()->activeInHierarchy())) continue;
        out.push_back(t);
    }
}

template <class T> T* FindObjectOfType(bool includeInactive) {
    for (Component* c : detail::AllComponents()) {
        if (!c || !c->alive()) continue;
        auto* t = dynamic_cast<T*>(c);
        if (!t) continue;
        if (!includeInactive && !(c->gameObject()->activeInHierarchy())) continue;
        return t;
    }
    return nullptr;
}

} // namespace jv
