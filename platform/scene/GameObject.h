/*
 * Each object holds its components through unique_ptr and answers type queries by walking that
 * list with dynamic_cast. The child and parent queries follow the Transform links and reuse
 * GetComponent or GetComponents at the objects they visit, while the free functions scan one
 * engine-wide component list instead. These templates leave out components whose alive() is false,
 * because a destroyed component stays in memory until the end of the frame. The inactive-object
 * filter belongs to the hierarchy and engine-wide searches; GetComponent and GetComponents ignore
 * the active state.
 */
#pragma once
// Scene objects and the templates that look up their components (Component.h and Transform.h hold the rest).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/scene/Routine.h"
#include "platform/scene/Transform.h"

namespace jv {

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

    // T is constructed before Attach sees it, so its constructor must not count on being attached
    // to this object yet. Ownership passes to Attach; the returned pointer is non-owning.
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        // Taken before the move, which leaves c null.
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // Through the component registry; null (with a warning) for an unknown type name.
    Component* AddComponent(std::string_view typeName);

    // The cast also matches base classes, so asking for a base type returns the first live
    // component derived from it, in list order.
    template <class T> T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && t->alive()) return t;
        return nullptr;
    }
    // Appends to out without clearing it, so a caller that reuses a vector must empty it first.
    template <class T> void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && t->alive()) out.push_back(t);
    }
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;
    Component* GetComponent(std::string_view typeName) const;
    // Not filtered by alive(), unlike GetComponent, so callers that walk this list check it
    // themselves.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // The first active object with this name, searched over all scenes' live objects.
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static void FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out);
    // Any object with this name, active or not.
    static GameObject* FindIncludingInactive(std::string_view name);

private:
    friend class Engine;
    // Transform::SetParent walks components_ directly to tell them about the new parent.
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

// Depth-first search that tries this object before its children, so a match on the object itself
// wins, and a deep match under the first child beats a shallow one under the second.
template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* c : transform_->children()) {
        GameObject* go = c->gameObject();
        // The child's own flag is enough here, since this object has already passed the
        // activeInHierarchy test. Skipping the child skips its whole subtree.
        if (!includeInactive && !go->activeSelf()) continue;
        if (auto* t = go->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

// Same visiting order as GetComponentInChildren, but it goes on after a match and appends to out,
// keeping what was there.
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
        // Skips this level but keeps climbing: a search from a switched-off object under an active
        // parent can still return the parent's component.
        if (!includeInactive && !go->activeInHierarchy()) continue;
        if (auto* c = go->GetComponent<T>()) return c;
    }
    return nullptr;
}

// The Component lookups are defined here because their bodies need the complete GameObject type.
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
        // The list can hold null entries, so the pointer is tested before alive() is called on it.
        if (!c || !c->alive()) continue;
        auto* t = dynamic_cast<T*>(c);
        if (!t) continue;
        if (!includeInactive && !(c->gameObject()->activeInHierarchy())) continue;
        out.push_back(t);
    }
}

// Applies the same tests as FindObjectsOfType but stops at the first match, which saves filling a
// vector.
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
