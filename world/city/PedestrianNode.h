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

    bool wantsFrameCalls() const override { return false; }

private:
    Vector3 _cachedPos;
    bool _hasCachedPos = false;
};

} // namespace jv
