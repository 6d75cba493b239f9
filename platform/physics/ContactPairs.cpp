// Which colliders touch after each fixed step, and the enter and exit calls that follow.
#include "platform/physics/ContactPairs.h"

#include <algorithm>

#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody.h"

namespace jv::physics_detail {

using Kind = Collider::ShapeKind;

// Two pairs of lists are each swapped during use, so both halves of a swap get room. Reserving
// sets no limit: a busier step still grows them.
void ContactPairs::Reserve() {
    colliderScratch_.reserve(64);
    for (auto* v : {&pairs_, &prevPairs_}) v->reserve(64);
    for (auto* v : {&pending_, &delivering_}) v->reserve(64);
}

void ContactPairs::CollectMovers(World& w) {
    const uint64_t hierarchy = Engine::Current().hierarchyVersion();
    // The list is rebuilt only when one of the two versions moved. The hierarchy counts because
    // reparenting can change which rigidbody a collider belongs to, even if no collider was added
    // or removed.
    if (moversMembership_ == w.membership && moversHierarchy_ == hierarchy) return;
    moversMembership_ = w.membership;
    moversHierarchy_ = hierarchy;
    movers_.clear();
    movers_.reserve(w.bodies.size());
    for (Body* b : w.bodies)
        if (b->active && b->leaf && b->kind == Kind::Upright) movers_.push_back(b);
    // Colliders below a rigidbody may belong to a nearer one further down, so the
    // attachedRigidbody test leaves those to that body's own turn.
    for (Rigidbody* rb : w.rigidbodies) {
        colliderScratch_.clear();
        rb->gameObject()->GetComponentsInChildren<Collider>(colliderScratch_);
        for (Collider* c : colliderScratch_) {
            Body* cb = World::MadeBodyOf(*c);
            if (cb && cb->active && cb->leaf && c->attachedRigidbody() == rb) movers_.push_back(cb);
        }
    }
    // A character capsule on a rigidbody is collected by both loops. Sorting brings its two equal
    // pointers together, which unique needs to drop one.
    std::sort(movers_.begin(), movers_.end());
    movers_.erase(std::unique(movers_.begin(), movers_.end()), movers_.end());
}

void ContactPairs::Find(World& w) {
    CollectMovers(w);
    pairs_.clear();
    for (Body* m : movers_) {
        Collider* mc = m->collider;
        // The list may date from an earlier step, so each body's state is tested again before its
        // shape is used.
        if (!mc->alive() || !m->active || !m->leaf) continue;
        Rigidbody* mrb = mc->attachedRigidbody();
        const bool mDynamic = mrb && !mrb->isKinematic();
        btVector3 mn, mx;
        m->shape->getAabb(m->object.getWorldTransform(), mn, mx);
        w.ForEachInBox(mn, mx, [&](Body* o) {
            Collider* oc = o->collider;
            if (o == m || !oc->alive() || !o->shape) return;
            if (!BoundsTouch(m->aabb, o->aabb)) return; // no penetration this far apart
            if (w.LayersIgnore(World::LayerOf(mc), World::LayerOf(oc)) || w.PairIgnored(mc, oc)) return;
            Rigidbody* orb = oc->attachedRigidbody();
            if (mrb && mrb == orb) return; // parts of one body
            if ((m->kind == Kind::Upright && World::Under(o->transform, m->transform)) ||
                (o->kind == Kind::Upright && World::Under(m->transform, o->transform)))
                return; // the character capsule and what it carries
            const bool trigger = mc->isTrigger() || oc->isTrigger();
            // Triggers report against anything, but two solid colliders need a non-kinematic
            // rigidbody on at least one side. A character capsule without a rigidbody therefore
            // gets no pair with a bare wall, yet does get one with a bare trigger box.
            if (!trigger && !mDynamic && !(orb && !orb->isKinematic())) return;
            if (m->kind == Kind::Mesh && o->kind == Kind::Mesh) return;
            // PairTest is given a mesh only as its second object. When the mover is the mesh the
            // arguments change places, and the resulting normal is negated to describe the mover
            // again.
            const bool swap = m->kind == Kind::Mesh;
            PairResult pr = swap ? w.PairTest(&o->object, &m->object) : w.PairTest(&m->object, &o->object);
            // A negative distance is penetration; shapes that just touch, at exactly 0, make no
            // pair.
            if (!pr.any || pr.minDist >= 0.0f) return;
            Vector3 nForM = swap ? -Jv(pr.normalForA) : Jv(pr.normalForA);
            Pair p;
            // The lower instance id comes first, so a pair has one key whichever side found it.
            // With mover 9 and other 4, ka is 4, a is the other collider, and the normal is
            // flipped to keep pointing toward a.
            const bool mFirst = mc->instanceId() < oc->instanceId();
            p.ka = mFirst ? mc->instanceId() : oc->instanceId();
            p.kb = mFirst ? oc->instanceId() : mc->instanceId();
            p.trigger = trigger;
            p.a = mFirst ? mc : oc;
            p.b = mFirst ? oc : mc;
            p.point = Jv(pr.pointOnB);
            p.normal = mFirst ? nForM : -nForM;
            pairs_.push_back(std::move(p));
        });
    }
    auto less = [](const Pair& x, const Pair& y) { return x.ka != y.ka ? x.ka < y.ka : x.kb < y.kb; };
    std::sort(pairs_.begin(), pairs_.end(), less);
    // Two movers that overlap find each other, giving two entries with one key; without this the
    // merge below would report an enter twice.
    pairs_.erase(std::unique(pairs_.begin(), pairs_.end(),
                            [](const Pair& x, const Pair& y) { return x.ka == y.ka && x.kb == y.kb; }),
                pairs_.end());
    // Both lists are sorted by key, so one walk finds the differences. With last step (1,2), (3,4)
    // and now (3,4), (5,6), it queues an exit for (1,2), skips (3,4) and queues an enter for
    // (5,6).
    size_t i = 0, j = 0;
    while (i < prevPairs_.size() || j < pairs_.size()) {
        if (j == pairs_.size() || (i < prevPairs_.size() && less(prevPairs_[i], pairs_[j]))) {
            // An exit carries the pair as last seen, since no newer point or normal exists for it.
            pending_.push_back({false, prevPairs_[i++]});
        } else if (i == prevPairs_.size() || less(pairs_[j], prevPairs_[i])) {
            pending_.push_back({true, pairs_[j++]});
        } else {
            ++i;
            ++j;
        }
    }
    // This step's pairs become the next comparison's base. Events stay in pending_, so several
    // fixed steps before one delivery add up in order.
    prevPairs_.swap(pairs_);
}

void ContactPairs::SendToObject(GameObject* go, bool enter, bool trigger, Collider* other, const Collision* col) {
    if (!go || !go->alive() || !go->activeInHierarchy()) return;
    const auto& comps = go->components();
    // An index and a freshly read size keep the loop valid if a handler makes the component list
    // longer.
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (!c->alive()) continue;
        if (trigger) {
            if (enter) c->OnTriggerEnter(other);
            else c->OnTriggerExit(other);
        } else {
            if (enter) c->OnCollisionEnter(*col);
            else c->OnCollisionExit(*col);
        }
    }
}

void ContactPairs::SendTo(Collider* self, Collider* other, bool enter, const Pair& p, Vector3 normal) {
    Rigidbody* rb = self->attachedRigidbody();
    Rigidbody* orb = other->attachedRigidbody();
    Collision col;
    col.collider = other;
    col.rigidbody = orb;
    col.gameObject = other->gameObject();
    col.transform = other->transform();
    col.point = p.point;
    col.normal = normal;
    // Measured as self minus other, with a missing rigidbody counted as standing still, so the two
    // sides of a pair receive opposite vectors.
    col.relativeVelocity = (rb ? rb->velocity() : Vector3::zero()) - (orb ? orb->velocity() : Vector3::zero());
    GameObject* go = self->gameObject();
    SendToObject(go, enter, p.trigger, other, &col);
    // A rigidbody's object also hears of contacts on its child colliders; the comparison prevents
    // a second call when both are the same object.
    if (rb && rb->gameObject() != go) SendToObject(rb->gameObject(), enter, p.trigger, other, &col);
}

void ContactPairs::Deliver() {
    if (pending_.empty()) return;
    // Swapping first means events queued while handlers run land in the other list, not in the one
    // being walked.
    delivering_.swap(pending_);
    for (const Event& e : delivering_) {
        Collider* a = e.pair.a.get();
        Collider* b = e.pair.b.get();
        if (!a || !b) continue; // a destroyed collider hears nothing more, and is not heard of
        SendTo(a, b, e.enter, e.pair, e.pair.normal);
        // The first side's handlers may have destroyed either collider, so both are looked up
        // again before the second side is told.
        if (!e.pair.b.get() || !e.pair.a.get()) continue;
        SendTo(b, a, e.enter, e.pair, -e.pair.normal);
    }
    delivering_.clear();
}

} // namespace jv::physics_detail
