#pragma once
// The scripted runner's way through the city: a path along the walk graph (the sidewalk rings around the
// blocks and the road crossings between them), chosen one node ahead from a seed, never straight back.
// The runner looks at a point a little ahead on the path, as a runner looking where it goes, so that it
// rounds corners and crosses roads; the path follows it when something moves it far away.
#include <cstdint>

#include "platform/math/Vector3.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Random.h"

namespace jv {

class PedestrianNode;

class RunRoute {
public:
    explicit RunRoute(uint32_t seed = 1) : rng_(seed) {}

    // Sets out from the walk-graph node nearest `position`, along the link closest to `heading`; false when
    // the scene has no walk graph.
    bool Begin(Vector3 position, Vector3 heading);
    bool active() const { return from_ && to_ && next_; }

    // Takes the runner at `position` past the nodes it has reached and returns the point `lookAhead` metres
    // further along the path (on the ground of the path's nodes).
    Vector3 Aim(Vector3 position, float lookAhead);

    // Block corners the runner has turned at.
    int corners() const { return corners_; }

private:
    Vector3 Aim(Vector3 position, float lookAhead, bool mayRestart);
    PedestrianNode* Choose(PedestrianNode* from, PedestrianNode* at);
    void Advance();

    SeededRandom rng_;
    Ref<PedestrianNode> from_, to_, next_; // the leg being run and the node after it
    int corners_ = 0;
};

} // namespace jv
