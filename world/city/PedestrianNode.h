#pragma once
// A walk-graph node as the crowd reads it: one-way sidewalk links and road crossings. Nodes never move once
// play has begun, so the position is read once and kept.
#include <vector>

#include "platform/scene/Engine.h"

namespace jv {

class PedestrianNode final : public Component {
    JV_COMPONENT(PedestrianNode)
public:
    std::vector<Ref<PedestrianNode>> connectedNodes; // sidewalk links to neighbouring nodes
    std::vector<Ref<PedestrianNode>> crossingNodes;  // links to nodes on the far side of a road

    // World position, read on first use and cached.
    Vector3 Position();
    void RefreshCachedPosition();
    bool HasCrossing() const { return !crossingNodes.empty(); }

    // The next sidewalk node for a citizen heading along currentForward, preferring links ahead (weighted by
    // the square of how well they line up), then links not behind, then any link other than `exclude`;
    // a dead end sends the citizen back. Draws from the shared random generator.
    PedestrianNode* GetNextNode(Vector3 currentForward, const PedestrianNode* exclude);
    PedestrianNode* GetRandomConnection(Vector3 currentForward) { return GetNextNode(currentForward, nullptr); }
    // A uniformly drawn crossing link, or null when there is none.
    PedestrianNode* GetRandomCrossing();

    bool wantsFrameCalls() const override { return false; }

private:
    Vector3 _cachedPos;
    bool _hasCachedPos = false;
};

} // namespace jv
