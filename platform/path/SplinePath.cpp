/*
 * Turns a knot list into a curve that can be queried by distance. Edits go through Changed(),
 * which marks the sample table stale and then notifies listeners; the next query rebuilds the
 * table. Each query wraps its distance, finds the surrounding pair of samples and works on the
 * straight piece between them. Knots and samples stay in local space, so moving the transform
 * needs no rebuild.
 */
#include "platform/path/SplinePath.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"

namespace jv {

JV_REGISTER_COMPONENT(SplinePath);

namespace {
// Enough for centimetre accuracy on city-sized spans; the table is rebuilt only when knots change.
constexpr int kSamplesPerSpan = 32;

// Centripetal knot spacing: never zero, so repeated knots do not divide by zero.
float KnotGap(const Vector3& a, const Vector3& b) {
    // Knots 4 apart get a gap of 2 and knots 100 apart a gap of 10, so uneven spacing weighs less.
    return std::max(std::sqrt((b - a).magnitude()), 1e-4f);
}
} // namespace

void SplinePath::SetKnots(std::vector<Vector3> localKnots, bool closed) {
    knots_ = std::move(localKnots);
    closed_ = closed;
    Changed();
}

void SplinePath::SetKnot(int index, const Vector3& localPosition) {
    // A bad index is ignored and raises no event.
    if (index < 0 || index >= knotCount()) return;
    knots_[static_cast<size_t>(index)] = localPosition;
    Changed();
}

void SplinePath::AddKnot(const Vector3& localPosition) {
    knots_.push_back(localPosition);
    Changed();
}

void SplinePath::SetClosed(bool closed) {
    if (closed_ == closed) return;
    closed_ = closed;
    Changed();
}

Subscription SplinePath::OnChanged(std::function<void()> handler) {
    auto live = std::make_shared<bool>(true);
    listeners_.push_back({live, std::move(handler)});
    return Subscription(live);
}

void SplinePath::Changed() {
    // Set before any handler runs, so a handler that asks for length() already sees the new curve.
    dirty_ = true;
    std::erase_if(listeners_, [](const Listener& l) { return !*l.live; });
    // Copy: a handler may subscribe or unsubscribe while we raise.
    std::vector<Listener> now = listeners_;
    for (auto& l : now)
        if (*l.live) l.fn();
}

int SplinePath::SpanCount() const {
    const int n = knotCount();
    if (n < 2) return 0;
    // A closed path has one more span, from the last knot back to the first: 4 knots make 4 spans
    // closed and 3 open.
    return closed_ ? n : n - 1;
}

// Point on the span from knot span to the next, for t in 0..1; the outer two knots only shape it.
// At t 0 and 1 it meets the knots themselves. Needs at least two knots, which callers ensure
// through SpanCount().
Vector3 SplinePath::CurvePoint(int span, float t) const {
    const int n = knotCount();
    auto knot = [&](int i) -> Vector3 {
        // % keeps the sign in C++, so with 4 knots index -1 first gives -1, then 3 after adding n.
        if (closed_) return knots_[static_cast<size_t>(((i % n) + n) % n)];
        // Open ends: mirror the neighbour so the curve leaves and meets the end knots straight.
        if (i < 0) return knots_[0] * 2.0f - knots_[1];
        if (i >= n) return knots_[static_cast<size_t>(n - 1)] * 2.0f - knots_[static_cast<size_t>(n - 2)];
        return knots_[static_cast<size_t>(i)];
    };
    const Vector3 p0 = knot(span - 1), p1 = knot(span), p2 = knot(span + 1), p3 = knot(span + 2);
    const float t0 = 0.0f;
    const float t1 = t0 + KnotGap(p0, p1);
    const float t2 = t1 + KnotGap(p1, p2);
    const float t3 = t2 + KnotGap(p2, p3);
    const float u = t1 + (t2 - t1) * t;
    // Barry-Goldman pyramid.
    const Vector3 a1 = p0 * ((t1 - u) / (t1 - t0)) + p1 * ((u - t0) / (t1 - t0));
    const Vector3 a2 = p1 * ((t2 - u) / (t2 - t1)) + p2 * ((u - t1) / (t2 - t1));
    const Vector3 a3 = p2 * ((t3 - u) / (t3 - t2)) + p3 * ((u - t2) / (t3 - t2));
    const Vector3 b1 = a1 * ((t2 - u) / (t2 - t0)) + a2 * ((u - t0) / (t2 - t0));
    const Vector3 b2 = a2 * ((t3 - u) / (t3 - t1)) + a3 * ((u - t1) / (t3 - t1));
    return b1 * ((t2 - u) / (t2 - t1)) + b2 * ((u - t1) / (t2 - t1));
}

// Const queries call this, hence the mutable table. It ends up empty for fewer than two knots;
// otherwise it holds 32 samples per span plus the starting point, 97 for three spans.
void SplinePath::Rebuild() const {
    if (!dirty_) return;
    dirty_ = false;
    samples_.clear();
    const int spans = SpanCount();
    if (spans == 0) return;
    samples_.reserve(static_cast<size_t>(spans * kSamplesPerSpan + 1));
    float d = 0.0f;
    Vector3 prev = CurvePoint(0, 0.0f);
    samples_.push_back({prev, 0.0f});
    for (int s = 0; s < spans; ++s) {
        // Starts at 1 because the start of a span is the end of the one before and is already
        // stored.
        for (int i = 1; i <= kSamplesPerSpan; ++i) {
            const Vector3 p = CurvePoint(s, static_cast<float>(i) / kSamplesPerSpan);
            // Sums straight chords, so the total comes out slightly below the true arc length on
            // bends.
            d += (p - prev).magnitude();
            samples_.push_back({p, d});
            prev = p;
        }
    }
}

float SplinePath::length() const {
    Rebuild();
    return samples_.empty() ? 0.0f : samples_.back().distance;
}

float SplinePath::Wrap(float distance) const {
    const float len = length();
    if (len <= 0.0f || !std::isfinite(distance)) return 0.0f;
    float w = Mathf::Repeat(distance, len);
    // Rounding can turn a tiny negative distance into len itself, which would break the half-open
    // range. The full length also maps to 0, even on an open path.
    return w >= len ? 0.0f : w;
}

int SplinePath::SampleAt(float wrapped) const {
    // Finds the first sample beyond the distance and steps back one: with distances 0, 2, 5, a
    // value of 3 gives index 1. Among equal distances the last is chosen, which skips zero-length
    // pieces. The clamp keeps i + 1 valid, so the table must hold two samples.
    auto it = std::upper_bound(samples_.begin(), samples_.end(), wrapped,
                               [](float v, const Sample& s) { return v < s.distance; });
    int i = static_cast<int>(it - samples_.begin()) - 1;
    return std::clamp(i, 0, static_cast<int>(samples_.size()) - 2);
}

Vector3 SplinePath::LocalPosition(float distance) const {
    Rebuild();
    if (samples_.empty()) return knots_.empty() ? Vector3::zero() : knots_[0];
    const float d = Wrap(distance);
    const int i = SampleAt(d);
    const Sample& a = samples_[static_cast<size_t>(i)];
    const Sample& b = samples_[static_cast<size_t>(i + 1)];
    const float seg = b.distance - a.distance;
    // Distance 3 between samples at 2 and 5 gives t 1/3.
    const float t = seg > 0.0f ? (d - a.distance) / seg : 0.0f;
    return Vector3::LerpUnclamped(a.local, b.local, t);
}

Vector3 SplinePath::EvaluatePosition(float distance) const {
    return transform()->TransformPoint(LocalPosition(distance));
}

Vector3 SplinePath::EvaluateTangent(float distance) const {
    Rebuild();
    if (samples_.empty()) return transform()->forward();
    const int i = SampleAt(Wrap(distance));
    // The direction of the chord, constant between two samples, so the tangent changes in small
    // steps.
    const Vector3 local = samples_[static_cast<size_t>(i + 1)].local - samples_[static_cast<size_t>(i)].local;
    const Vector3 world = transform()->TransformVector(local);
    return world.sqrMagnitude() > 1e-12f ? world.normalized() : transform()->forward();
}

Quaternion SplinePath::EvaluateRotation(float distance) const {
    return Quaternion::LookRotation(EvaluateTangent(distance), Vector3::up());
}

float SplinePath::GetClosestDistance(const Vector3& worldPoint) const {
    Rebuild();
    if (samples_.size() < 2) return 0.0f;
    const Vector3 p = transform()->InverseTransformPoint(worldPoint);
    float best = Mathf::Infinity;
    float bestDistance = 0.0f;
    // Tests every piece, since a path may pass near the point more than once; on a tie the
    // earliest wins.
    for (size_t i = 0; i + 1 < samples_.size(); ++i) {
        const Vector3 a = samples_[i].local;
        const Vector3 ab = samples_[i + 1].local - a;
        const float len2 = ab.sqrMagnitude();
        const float t = len2 > 0.0f ? Mathf::Clamp01(Vector3::Dot(p - a, ab) / len2) : 0.0f;
        const float d2 = (a + ab * t - p).sqrMagnitude();
        if (d2 < best) {
            best = d2;
            // A foot point a quarter of the way between samples at 10 and 14 gives 11.
            bestDistance = samples_[i].distance + (samples_[i + 1].distance - samples_[i].distance) * t;
        }
    }
    return Wrap(bestDistance);
}

} // namespace jv
