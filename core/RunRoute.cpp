#include "core/RunRoute.h"

#include <array>
#include <vector>

#include "core/GaitLocomotion.h"
#include "world/city/PedestrianNode.h"

namespace jv {

namespace {
// A node counts as reached this close ahead (along its leg) or around it.
constexpr float kReach = 1.5f;
// Farther than this from its leg, the runner was moved away: the path sets out again from where it is.
constexpr float kLost = 8.0f;
// A change of direction wider than this at a node is a corner turned.
constexpr float kCornerDegrees = 45.0f;

Vector3 Flat(Vector3 v) { return {v.x, 0.0f, v.z}; }
} // namespace

bool RunRoute::Begin(Vector3 position, Vector3 heading) {
    from_ = to_ = next_ = Ref<PedestrianNode>();
    std::vector<PedestrianNode*> nodes;
    FindObjectsOfType<PedestrianNode>(nodes);
    PedestrianNode* nearest = nullptr;
    float best = Mathf::Infinity;
    for (PedestrianNode* n : nodes) {
        const float d = Flat(n->Position() - position).sqrMagnitude();
        if (d < best) best = d, nearest = n;
    }
    if (!nearest) return false;
    const Vector3 h = FlatDirection(heading);
    PedestrianNode* ahead = nullptr;
    float along = -2.0f;
    for (const Ref<PedestrianNode>& l : nearest->connectedNodes) {
        if (!l) continue;
        const float d = Vector3::Dot(FlatDirection(l->Position() - nearest->Position()), h);
        if (d > along) along = d, ahead = l.get();
    }
    if (!ahead) return false;
    from_ = nearest;
    to_ = ahead;
    next_ = Choose(nearest, ahead);
    return active();
}

PedestrianNode* RunRoute::Choose(PedestrianNode* from, PedestrianNode* at) {
    // Any way on but back: round the block, or over a road where the graph crosses one.
    std::array<PedestrianNode*, 8> ways{};
    int n = 0;
    for (const auto* list : {&at->connectedNodes, &at->crossingNodes})
        for (const Ref<PedestrianNode>& l : *list)
            if (l && l.get() != from && l.get() != at && n < static_cast<int>(ways.size())) ways[n++] = l.get();
    if (n == 0) return from; // a dead end: back the way it came
    return ways[static_cast<size_t>(rng_.Next(n))];
}

void RunRoute::Advance() {
    const Vector3 a = from_->Position(), b = to_->Position(), c = next_->Position();
    if (Vector3::Angle(Flat(b - a), Flat(c - b)) > kCornerDegrees) ++corners_;
    PedestrianNode* after = Choose(to_.get(), next_.get());
    from_ = to_;
    to_ = next_;
    next_ = after;
}

Vector3 RunRoute::Aim(Vector3 position, float lookAhead) { return Aim(position, lookAhead, true); }

Vector3 RunRoute::Aim(Vector3 position, float lookAhead, bool mayRestart) {
    if (!active()) return position;
    const Vector3 p = Flat(position);
    Vector3 a, dir;
    float len = 0.0f, t = 0.0f;
    for (int pass = 0; pass < 4 && active(); ++pass) {
        a = Flat(from_->Position());
        const Vector3 ab = Flat(to_->Position()) - a;
        len = ab.magnitude();
        dir = len > 1e-3f ? ab / len : Vector3::zero();
        t = Vector3::Dot(p - a, dir);
        if (t < len - kReach && Vector3::Distance(p, a + dir * len) > kReach) break;
        Advance();
    }
    if (!active()) return position;
    if (mayRestart && Vector3::Distance(p, a + dir * Mathf::Clamp(t, 0.0f, len)) > kLost) {
        Begin(position, dir.sqrMagnitude() > 0.0f ? dir : Vector3::forward());
        return Aim(position, lookAhead, false);
    }
    const float y = to_->Position().y;
    const float s = Mathf::Clamp(t, 0.0f, len) + lookAhead;
    if (s <= len) return a + dir * s + Vector3::up() * y;
    const Vector3 b = Flat(to_->Position());
    const Vector3 bc = Flat(next_->Position()) - b;
    const float lc = bc.magnitude();
    return (lc > 1e-3f ? b + bc / lc * Mathf::Min(s - len, lc) : b) + Vector3::up() * y;
}

} // namespace jv
