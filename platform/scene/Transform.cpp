/*
 * Local position, rotation and scale are the stored truth; the world matrix and world rotation are
 * caches rebuilt on demand. Setters write local values, converting from world space through the
 * parent where needed, and then call MarkDirty, which invalidates the whole subtree and notifies
 * watchers. The next read goes through UpdateWorld, which pulls fresh values from the parent
 * first. Watchers form an intrusive linked list headed in the transform, so both sides unlink
 * themselves on destruction. Reparenting also keeps the engine's root list and active state in
 * step.
 */
#include "platform/scene/Transform.h"

#include <algorithm>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/text/Log.h"

namespace jv {

// ---------------------------------------------------------------- Transform

void Transform::MarkDirty() {
    // There is no early exit when already dirty: watchers, hasChanged and the version number must
    // register each change, even if nobody has read the pose since the last one.
    dirty_ = true;
    hasChanged = true;
    ++worldVersion_;
    // The next link is read after the callback returns, so a watcher must stay linked while
    // WorldPoseChanged runs.
    for (TransformWatcher* w = watchers_; w; w = w->nextWatcher_) w->WorldPoseChanged();
    for (Transform* c : children_) c->MarkDirty();
}

Transform::~Transform() {
    // Watchers may outlive the transform (components of one object are freed in any order).
    while (TransformWatcher* w = watchers_) {
        watchers_ = w->nextWatcher_;
        // Clearing the back pointer makes the watcher's later Unwatch return early instead of
        // touching this freed transform.
        w->watched_ = nullptr;
        w->nextWatcher_ = nullptr;
    }
}

// ---------------------------------------------------------------- TransformWatcher

TransformWatcher::~TransformWatcher() { Unwatch(); }

// Watches one transform at a time: a new target replaces the old one, and null just stops
// watching. Watching the same target again changes nothing, so a watcher is not linked twice.
void TransformWatcher::Watch(Transform* t) {
    if (watched_ == t) return;
    Unwatch();
    if (!t) return;
    watched_ = t;
    nextWatcher_ = t->watchers_;
    t->watchers_ = this;
}

void TransformWatcher::Unwatch() {
    if (!watched_) return;
    // Walks the links rather than the nodes, so removing the head needs no special case. In a list
    // A, B, C, removing B makes A's link point to C.
    for (TransformWatcher** p = &watched_->watchers_; *p; p = &(*p)->nextWatcher_) {
        if (*p == this) {
            *p = nextWatcher_;
            break;
        }
    }
    watched_ = nullptr;
    nextWatcher_ = nullptr;
}

// Const because it changes only the cached values. Asking the parent for its matrix refreshes any
// dirty ancestors on the way, so a clean transform has clean ancestors.
void Transform::UpdateWorld() const {
    if (!dirty_) return;
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    if (parent_) {
        world_ = parent_->localToWorldMatrix() * local;
        // Rotation is combined separately because the matrix also contains scale, from which a
        // pure rotation is harder to recover.
        worldRotation_ = parent_->rotation() * localRotation_;
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    localRotation_ = q.normalized();
    MarkDirty();
}
void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    MarkDirty();
}
// Sets both values before a single MarkDirty, so watchers and the subtree are notified once rather
// than twice.
void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
    localPosition_ = p;
    localRotation_ = q.normalized();
    MarkDirty();
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return world_;
}
Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

Vector3 Transform::position() const {
    // A root's local position is its world position, so no matrix has to be built.
    if (!parent_) return localPosition_;
    return localToWorldMatrix().MultiplyPoint3x4(Vector3::zero());
}

void Transform::SetPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    MarkDirty();
}

Quaternion Transform::rotation() const {
    if (!parent_) return localRotation_;
    UpdateWorld();
    return worldRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    // For world = parent * local, the local rotation is inverse(parent) * world. Normalizing stops
    // rounding errors from building up over repeated updates.
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
    MarkDirty();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
    MarkDirty();
}

// Multiplies the scales axis by axis and ignores rotation, so under a rotated parent with uneven
// scale it only approximates the true world scale.
Vector3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    return Vector3::Scale(parent_->lossyScale(), localScale_);
}

void Transform::SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f, Vector3::up())); }

Vector3 Transform::TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }

// Undoes the ancestors from the root down, then this transform's translation, rotation and scale
// in that order. For an unrotated root at x = 1 with scale 2, world x = 5 becomes (5 - 1) / 2 = 2.
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    Vector3 q = parent_ ? parent_->InverseTransformPoint(p) : p;
    Vector3 l = Quaternion::Inverse(localRotation_) * (q - localPosition_);
    // An axis with zero scale cannot be inverted; it yields 0 instead of an infinity or NaN.
    auto div = [](float a, float s) { return s != 0.0f ? a / s : 0.0f; };
    return Vector3(div(l.x, localScale_.x), div(l.y, localScale_.y), div(l.z, localScale_.z));
}

Vector3 Transform::InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }

Vector3 Transform::TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }

// Follows InverseTransformPoint without subtracting positions, since a vector has a length and
// direction but no location.
Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    Vector3 q = parent_ ? parent_->InverseTransformVector(v) : v;
    Vector3 l = Quaternion::Inverse(localRotation_) * q;
    auto div = [](float a, float s) { return s != 0.0f ? a / s : 0.0f; };
    return Vector3(div(l.x, localScale_.x), div(l.y, localScale_.y), div(l.z, localScale_.z));
}

void Transform::Translate(const Vector3& d, Space space) {
    if (space == Space::World) SetPosition(position() + d);
    else SetPosition(position() + TransformDirection(d));
}

void Transform::Rotate(const Vector3& euler, Space space) {
    Quaternion q = Quaternion::Euler(euler);
    // Multiplying on the right turns about the object's own axes; the world case multiplies on the
    // left to turn about world axes.
    if (space == Space::Self) SetLocalRotation(localRotation_ * q);
    else SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float angle, Space space) {
    if (space == Space::Self) SetLocalRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
    else SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    // Swings the offset from the pivot and then turns the object by the same rotation, so it keeps
    // its orientation relative to the pivot.
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    Vector3 d = target - position();
    // A target within about 1e-6 units gives no usable direction, so the current rotation is kept.
    if (d.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, worldUp));
}

void Transform::LookAt(const Transform* target, const Vector3& worldUp) {
    if (target) LookAt(target->position(), worldUp);
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_) return;
    // A cycle would make the parent walks and MarkDirty run without end.
    if (p && (p == this || p->IsChildOf(this))) {
        Log::Warning("[Engine] cannot parent an object under itself: " + gameObject()->name());
        return;
    }
    GameObject* go = gameObject();
    // The active state and world pose must be read before the links change, since all of them
    // depend on the old parent.
    const bool wasActive = go->activeInHierarchy();
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    Engine& e = Engine::Current();
    // An object is listed either among its parent's children or among the engine's roots, so
    // leaving one list is paired with joining the other below.
    if (parent_) std::erase(parent_->children_, this);
    else e.RootsChanged(go, false);
    parent_ = p;
    if (p) p->children_.push_back(this);
    else e.RootsChanged(go, true);
    e.HierarchyChanged();
    // Without this the local values are kept as they are, and the object takes up the same offset
    // under its new parent.
    if (worldPositionStays) {
        if (p) {
            localPosition_ = p->InverseTransformPoint(wp);
            localRotation_ = (Quaternion::Inverse(p->rotation()) * wr).normalized();
            Vector3 ps = p->lossyScale();
            auto div = [](float a, float s) { return s != 0.0f ? a / s : 0.0f; };
            // A world scale of 2 under a parent scale of 4 becomes a local scale of 0.5.
            localScale_ = Vector3(div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z));
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    // Needed even when the local values are unchanged, because the world pose now derives from
    // another parent.
    MarkDirty();
    // By index: a handler may add components.
    for (size_t i = 0; i < go->components_.size(); ++i) go->components_[i]->OnTransformParentChanged();
    const bool nowActive = go->activeInHierarchy();
    // Reported only on a real change, such as moving an active object under an inactive parent,
    // and after the parent-change handlers have run.
    if (wasActive != nowActive) e.OnHierarchyActiveChanged(go, nowActive);
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int i) const {
    if (i < 0 || i >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<size_t>(i)];
}

// Takes the first live child matching each part and does not backtrack: with two children named
// "a", "a/b" fails if only the second has a "b".
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject()->alive() && c->gameObject()->name() == part) {
                next = c;
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    // An empty path leaves cur at this transform, which counts as not found.
    return const_cast<Transform*>(cur == this ? nullptr : cur);
}

// Searches depth-first, so a match deep under an earlier child comes before a later direct child.
// A destroyed object hides its whole subtree.
Transform* Transform::FindDeep(std::string_view name) const {
    for (Transform* c : children_) {
        if (!c->gameObject()->alive()) continue;
        if (c->gameObject()->name() == name) return c;
        if (Transform* d = c->FindDeep(name)) return d;
    }
    return nullptr;
}

// Starts at this transform, so it is also true for the transform itself.
bool Transform::IsChildOf(const Transform* p) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == p) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& v = parent_->children_;
    return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void Transform::SetSiblingIndex(int i) {
    if (!parent_) return;
    auto& v = parent_->children_;
    std::erase(v, this);
    // Clamped after the removal, when the list is one shorter. With three children,
    // SetAsLastSibling passes 3 and the index becomes 2, the end of the remaining pair.
    i = std::clamp(i, 0, static_cast<int>(v.size()));
    v.insert(v.begin() + i, this);
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

void Transform::DetachChildren() {
    // Iterates over a copy because SetParent erases each child from children_.
    for (Transform* c : std::vector<Transform*>(children_)) c->SetParent(nullptr, true);
}

} // namespace jv
