/*
 * Picks where a walking citizen goes next from a node's links. GetNextNode tries links well ahead,
 * then links not behind, then whatever else is left, and finally turns the citizen round; the
 * tiers share static scratch buffers that hold nothing useful between calls. Positions come from a
 * lazy cache, so a node moved after first use needs RefreshCachedPosition.
 */
#include "world/city/PedestrianNode.h"

#include <array>

#include "platform/scene/Random.h"

namespace jv {

JV_REGISTER_COMPONENT(PedestrianNode);

Vector3 PedestrianNode::Position() {
    if (!_hasCachedPos) RefreshCachedPosition();
    return _cachedPos;
}

void PedestrianNode::RefreshCachedPosition() {
    _cachedPos = transform()->position();
    _hasCachedPos = true;
}

namespace {
constexpr int kMaxCandidates = 32;
std::array<PedestrianNode*, kMaxCandidates> s_nodeBuf;
std::array<float, kMaxCandidates> s_weightBuf;
} // namespace

PedestrianNode* PedestrianNode::GetNextNode(Vector3 currentForward, const PedestrianNode* exclude) {
    const size_t n = connectedNodes.size();
    if (n == 0) return nullptr;
    // A lone link is returned even when it is `exclude`, so a citizen at a dead end turns back.
    if (n == 1) return connectedNodes[0].get();

    Vector3 f{currentForward.x, 0.0f, currentForward.z};
    if (f.sqrMagnitude() < 0.0001f) f = Vector3::forward();
    f = f.normalized();
    const Vector3 here = Position();

    // Heading of a link, or false when it is missing, excluded or on top of this node.
    auto heading = [&](PedestrianNode* link, float& a) {
        if (!link || link == exclude) return false;
        Vector3 d = link->Position() - here;
        d.y = 0.0f;
        const float len2 = d.sqrMagnitude();
        if (len2 < 0.0001f) return false;
        a = Vector3::Dot(d / std::sqrt(len2), f);
        return true;
    };

    int count = 0;
    float total = 0.0f;
    for (size_t i = 0; i < n && count < kMaxCandidates; ++i) {
        float a = 0.0f;
        PedestrianNode* link = connectedNodes[i].get();
        // 0.3 is the cosine of about 72.5 degrees; links further off the heading wait for the next
        // tier.
        if (!heading(link, a) || a <= 0.3f) continue;
        s_nodeBuf[count] = link;
        s_weightBuf[count] = a * a;
        total += a * a;
        ++count;
    }
    if (count > 0) {
        // Weighted draw: links with a of 1 and 0.5 weigh 1 and 0.25, so the straight one wins 80%
        // of the time.
        float r = total * Random::value();
        for (int i = 0; i < count; ++i) {
            r -= s_weightBuf[i];
            if (r <= 0.0f) return s_nodeBuf[i];
        }
        // Rounding can leave r just above zero after the last subtraction.
        return s_nodeBuf[count - 1];
    }

    for (size_t i = 0; i < n && count < kMaxCandidates; ++i) {
        float a = 0.0f;
        PedestrianNode* link = connectedNodes[i].get();
        if (heading(link, a) && a > -0.2f) s_nodeBuf[count++] = link;
    }
    if (count > 0) return s_nodeBuf[Random::Range(0, count)];

    for (size_t i = 0; i < n && count < kMaxCandidates; ++i) {
        PedestrianNode* link = connectedNodes[i].get();
        // Heading is ignored here, so a link at this node's own position qualifies too.
        if (link && link != exclude) s_nodeBuf[count++] = link;
    }
    if (count > 0) return s_nodeBuf[Random::Range(0, count)];

    if (exclude) return const_cast<PedestrianNode*>(exclude);
    return connectedNodes[0].get();
}

PedestrianNode* PedestrianNode::GetRandomCrossing() {
    if (crossingNodes.empty()) return nullptr;
    return crossingNodes[static_cast<size_t>(Random::Range(0, static_cast<int>(crossingNodes.size())))].get();
}

} // namespace jv
