#include "world/city/PedestrianNode.h"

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

} // namespace jv
