/*
 * Ties objects and components to the running engine: state lives here, while activation, routines
 * and destruction are handed to Engine::Current(). A component enters through Attach, which stores
 * it, registers it and activates it if the whole parent chain is active. Later switches of enabled
 * or active state reach the engine only when the value really changes. Lookups walk the transform
 * tree down from the engine's root objects, so an engine must exist before they are used.
 */
#include "platform/scene/GameObject.h"

#include <algorithm>

#include "platform/scene/Engine.h"
#include "platform/text/Log.h"

namespace jv {

namespace {
// Starts at 1 and is never reset, so ids stay unique even across engines in one process.
uint64_t g_nextId = 1;
}

// The flag is shared so that whoever holds a copy can still read it after the object's memory is
// gone.
Object::Object() : id_(g_nextId++), alive_(std::make_shared<bool>(true)) {}
Object::~Object() { *alive_ = false; }

void Object::Destroy(Object* obj, float delaySeconds) {
    if (!obj || !Engine::Exists()) return;
    Engine::Current().MarkForDestroy(obj, delaySeconds);
}

void Object::DestroyImmediate(Object* obj) {
    if (!obj || !Engine::Exists()) return;
    Engine::Current().DestroyNow(obj);
}

// ---------------------------------------------------------------- Component

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

void Component::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    if (gameObject_ && alive()) Engine::Current().OnComponentEnabledChanged(this);
}

// Three conditions must hold together: an enabled component under a switched-off ancestor still
// counts as inactive.
bool Component::isActiveAndEnabled() const {
    return alive() && enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

// Needs an attached component: unlike transform(), this does not check gameObject_ for null.
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view t) const { return gameObject_->CompareTag(t); }

RoutineHandle Component::StartRoutine(Routine r) { return Engine::Current().StartRoutine(this, std::move(r)); }
void Component::StopRoutine(RoutineHandle h) {
    if (h) Engine::Current().StopRoutine(h);
}
void Component::StopAllRoutines() { Engine::Current().StopRoutinesOf(this); }

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string name) {
    SetName(std::move(name));
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->gameObject_ = this;
    // The transform bypasses Attach, so both flags are set by hand to mark its start-up as already
    // done.
    t->awoken_ = t->started_ = true;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Runs before the vector frees its elements, so a component's destructor already sees its
    // siblings as dead.
    for (auto& c : components_) c->MarkDead();
}

GameObject* GameObject::Create(std::string name) {
    auto* go = new GameObject(std::move(name));
    Engine::Current().RegisterObject(go);
    return go;
}

// The owner is set and the component stored before the engine or OnAttached sees it. On a dead
// object it is still registered but marked dead, with no OnAttached or activation. Activity is
// read after OnAttached, so a component that switches its object off there is not activated.
void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    Engine& e = Engine::Current();
    e.RegisterComponent(raw);
    if (!alive()) {
        raw->MarkDead();
        return;
    }
    raw->OnAttached();
    if (activeInHierarchy()) e.ActivateComponent(raw);
}

Component* GameObject::AddComponent(std::string_view typeName) {
    auto c = ComponentRegistry::Create(typeName);
    if (!c) {
        Log::Warning("[Engine] unknown component type: " + std::string(typeName));
        return nullptr;
    }
    Component* raw = c.get();
    Attach(std::move(c));
    return raw;
}

Component* GameObject::GetComponent(std::string_view typeName) const {
    for (auto& c : components_)
        if (c->alive() && typeName == c->typeName()) return c.get();
    return nullptr;
}

// Out-of-range layers are pulled to the nearest end: 40 becomes 31 and -3 becomes 0.
void GameObject::SetLayer(int l) { layer_ = std::clamp(l, 0, 31); }

void GameObject::SetLayerRecursively(int l) {
    SetLayer(l);
    for (Transform* c : transform_->children()) c->gameObject()->SetLayerRecursively(l);
}

// Any switched-off ancestor makes the result false, but only this object's own alive flag is
// consulted.
bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        if (!t->gameObject()->activeSelf_) return false;
    }
    return alive();
}

void GameObject::SetActive(bool a) {
    if (activeSelf_ == a || !alive()) return;
    // Must be read before activeSelf_ changes. Under an inactive parent, switching a child on
    // gives false before and false after, so the flag is stored and the engine is not told.
    const bool was = activeInHierarchy();
    activeSelf_ = a;
    const bool now = activeInHierarchy();
    if (was != now) Engine::Current().OnHierarchyActiveChanged(this, now);
}

void GameObject::OnMarkedDestroyed() {}

namespace {
// Depth-first over active objects (or all, with includeInactive), first match wins.
template <class Pred>
GameObject* FirstInTree(GameObject* go, bool includeInactive, const Pred& pred) {
    // Rejecting an object also skips its whole subtree. includeInactive lifts the active test
    // only; dead objects stay hidden.
    if (!go->alive() || (!includeInactive && !go->activeSelf())) return nullptr;
    if (pred(go)) return go;
    for (Transform* c : go->transform()->children())
        if (GameObject* hit = FirstInTree(c->gameObject(), includeInactive, pred)) return hit;
    return nullptr;
}

template <class Pred>
GameObject* FirstInScene(bool includeInactive, const Pred& pred) {
    for (GameObject* r : Engine::Current().rootObjects())
        if (GameObject* hit = FirstInTree(r, includeInactive, pred)) return hit;
    return nullptr;
}
} // namespace

GameObject* GameObject::Find(std::string_view name) {
    return FirstInScene(false, [&](GameObject* g) { return g->name() == name; });
}

GameObject* GameObject::FindIncludingInactive(std::string_view name) {
    return FirstInScene(true, [&](GameObject* g) { return g->name() == name; });
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    return FirstInScene(false, [&](GameObject* g) { return g->tag_ == tag; });
}

void GameObject::FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) {
    FirstInScene(false, [&](GameObject* g) {
        if (g->tag_ == tag) out.push_back(g);
        // Never reporting a match keeps the walk going through the whole scene. Results are
        // appended, so earlier contents of out remain.
        return false;
    });
}

namespace detail {
const std::vector<Component*>& AllComponents() { return Engine::Current().components(); }

// self leaves out just the starting object, since the recursion passes true. With includeInactive,
// dead objects are listed too, unlike in FirstInTree.
void CollectChildren(const Transform* t, bool includeInactive, bool self, std::vector<GameObject*>& out) {
    GameObject* go = t->gameObject();
    if (!includeInactive && !go->activeSelf()) return;
    if (!go->alive() && !includeInactive) return;
    if (self) out.push_back(go);
    for (Transform* c : t->children()) CollectChildren(c, includeInactive, true, out);
}
} // namespace detail

} // namespace jv
