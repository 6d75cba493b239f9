// The generator's own checks: what the walkers, the start spots and the signals rely on, tested on the data
// alone (the scene tests repeat the ground and wall checks with real physics queries).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "world/city/CityLayout.h"

namespace jv::city {

namespace {

struct Rect {
    float x0, z0, x1, z1;
};

// Drops the height and keeps the box's outline on the ground; a positive grow widens it by that
// much on all four sides, which lets a thin line stand in for a body with width.
Rect Footprint(const Box& b, float grow = 0.0f) {
    Vector3 lo = b.min(), hi = b.max();
    return {lo.x - grow, lo.z - grow, hi.x + grow, hi.z + grow};
}

bool Inside(const Rect& r, float x, float z) { return x >= r.x0 && x <= r.x1 && z >= r.z0 && z <= r.z1; }

// Zero inside or on the edge. Outside, each axis gives the overshoot past the nearer side: for a
// rectangle from 0 to 10 both ways, the point (13, 14) gives 3 and 4, hence 5.
float DistanceToRect(const Rect& r, float x, float z) {
    float dx = std::max({r.x0 - x, 0.0f, x - r.x1});
    float dz = std::max({r.z0 - z, 0.0f, z - r.z1});
    return std::sqrt(dx * dx + dz * dz);
}

// Horizontal distance from a point to a segment.
float DistanceToSegment(Vector3 p, Vector3 a, Vector3 b) {
    float ax = b.x - a.x, az = b.z - a.z;
    float len2 = ax * ax + az * az;
    // The projection is clamped to the segment, so beyond an end the distance is to that end. A
    // segment of no length would divide by zero, so it is treated as the point a.
    float t = len2 > 0.0f ? Mathf::Clamp01(((p.x - a.x) * ax + (p.z - a.z) * az) / len2) : 0.0f;
    float dx = a.x + ax * t - p.x, dz = a.z + az * t - p.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Segment against rectangle (slab test on x and z).
bool SegmentHitsRect(Vector3 a, Vector3 b, const Rect& r) {
    // t0 and t1 hold the part of the segment still inside both slabs. From (0, 0) to (10, 0)
    // against x 4 to 6 and z -1 to 1, x leaves 0.4 to 0.6, z leaves it unchanged, and the result
    // is a hit. Touching an edge counts as a hit.
    float t0 = 0.0f, t1 = 1.0f;
    const float d[2] = {b.x - a.x, b.z - a.z}, o[2] = {a.x, a.z}, lo[2] = {r.x0, r.z0}, hi[2] = {r.x1, r.z1};
    for (int k = 0; k < 2; ++k) {
        // A segment parallel to this slab has no crossing points to divide out: it is either
        // within the slab for its whole length or misses the rectangle.
        if (std::fabs(d[k]) < 1e-6f) {
            if (o[k] < lo[k] || o[k] > hi[k]) return false;
            continue;
        }
        float ta = (lo[k] - o[k]) / d[k], tb = (hi[k] - o[k]) / d[k];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

std::string At(const char* what, Vector3 p) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s at (%.2f, %.2f, %.2f)", what, p.x, p.y, p.z);
    return buf;
}

} // namespace

// Runs every check and gathers messages instead of stopping at the first, so an empty result means
// all passed. Indices held by buildings, nodes and lights are followed without range tests, so
// they must already be valid.
std::vector<std::string> CityLayout::Validate() const {
    std::vector<std::string> errors;
    const CityParams& p = params;
    auto fail = [&](std::string s) {
        // One systematic mistake could fail at thousands of places, so the list stops at 50
        // messages while the checks carry on.
        if (errors.size() < 50) errors.push_back(std::move(s));
    };

    // Buildings by block, for the neighbourhood look-ups below.
    std::vector<std::vector<int>> byBlock(blocks.size());
    for (size_t k = 0; k < buildings.size(); ++k) byBlock[static_cast<size_t>(buildings[k].block)].push_back(static_cast<int>(k));
    auto nearBuildings = [&](float x, float z, auto&& fn) {
        float pitch = p.pitch();
        // The cell here is measured from the road line and not from the kerb, so a point can land
        // one cell off its block. The three by three search around it absorbs that and also brings
        // in buildings across the street.
        int ci = static_cast<int>(std::floor((x - p.originX) / pitch)), cj = static_cast<int>(std::floor((z - p.originZ) / pitch));
        for (int j = cj - 1; j <= cj + 1; ++j)
            for (int i = ci - 1; i <= ci + 1; ++i)
                if (i >= 0 && j >= 0 && i < p.blocksX && j < p.blocksZ)
                    for (int k : byBlock[static_cast<size_t>(BlockIndex(i, j))]) fn(buildings[static_cast<size_t>(k)]);
    };
    // Top of the walkable ground under a point, or NaN over a gap.
    auto groundTop = [&](float x, float z) {
        // Blocks are asked first, then roads. Where two roads cross, either slab gives the same
        // height, so the first match is enough.
        if (BlockAt(x, z) >= 0) return p.sidewalkTop;
        for (const Road& r : roads)
            if (Inside(Footprint(r.box), x, z)) return p.roadTop;
        return std::nanf("");
    };

    // Buildings: names free of the words that mark ground, stop boxes or the runner; sizes that occlude.
    static const char* kReserved[] = {"Road", "Sidewalk", "Player", "Smartband", "P-Collider", "Collider",
                                      "Border", "Ground", "Floor", "Terrain"};
    for (const Building& b : buildings) {
        for (const char* w : kReserved)
            if (b.name.find(w) != std::string::npos) fail("building name " + b.name + " contains " + w);
        if (b.box.size.x < 8.0f || b.box.size.z < 8.0f) fail(At("building footprint under 8 m", b.box.center));
        if (b.box.size.y < 8.0f || b.box.size.y > 40.0f) fail(At("building height outside 8-40 m", b.box.center));
    }

    // Nodes: on the sidewalk, clear of buildings, with a ring of links and paired crossings.
    const int n = static_cast<int>(nodes.size());
    for (int k = 0; k < n; ++k) {
        const WalkNode& nd = nodes[static_cast<size_t>(k)];
        float top = groundTop(nd.position.x, nd.position.z);
        // Over a gap the height is NaN and its comparison is false, so the block test is what
        // reports such a node.
        if (BlockAt(nd.position.x, nd.position.z) < 0 || std::fabs(top - nd.position.y) > 0.05f)
            fail(At("node off the sidewalk", nd.position));
        nearBuildings(nd.position.x, nd.position.z, [&](const Building& b) {
            if (DistanceToRect(Footprint(b.box), nd.position.x, nd.position.z) < 1.5f)
                fail(At(("building " + b.name + " within 1.5 m of node").c_str(), nd.position));
        });
        if (nd.links.size() < 2 || nd.links.size() > 32) fail(At("node without two to 32 sidewalk links", nd.position));
        // A walker set down on the node takes its rotation and picks its next node from that heading.
        const float yr = nd.yaw * Mathf::Deg2Rad;
        // Yaw is measured from +z towards +x, so 0 faces north and 90 faces east, the same
        // convention the generator uses when it sets the node's yaw.
        const Vector3 facing{std::sin(yr), 0.0f, std::cos(yr)};
        const bool facesLink = std::any_of(nd.links.begin(), nd.links.end(), [&](int to) {
            Vector3 d = nodes[static_cast<size_t>(to)].position - nd.position;
            d.y = 0.0f;
            // A dot product above 0.9998 allows a little over one degree of error. Height is
            // dropped first, and a link to the same spot is passed over because it has no
            // direction to normalise.
            return d.sqrMagnitude() > 1e-6f && Vector3::Dot(d.normalized(), facing) > 0.9998f;
        });
        if (!facesLink) fail(At("node not facing along a sidewalk link", nd.position));
        // Crossings are stored once at each end, so each must be found again in the list of the
        // node it leads to.
        for (int c : nd.crossings) {
            const auto& back = nodes[static_cast<size_t>(c)].crossings;
            if (std::find(back.begin(), back.end(), k) == back.end()) fail(At("crossing without its way back", nd.position));
        }
        // Every link on walkable ground and clear of walls (a body's width either side).
        auto checkLink = [&](int to, bool crossing) {
            Vector3 a = nd.position, b = nodes[static_cast<size_t>(to)].position;
            float len = Vector3::Distance(a, b);
            // Samples lie about half a metre apart, a little more when the length does not divide
            // evenly: 1.7 m gives 3 steps of 0.57 m. At least one step keeps the division below
            // valid.
            int steps = std::max(1, static_cast<int>(len / 0.5f));
            for (int s = 0; s <= steps; ++s) {
                Vector3 q = Vector3::LerpUnclamped(a, b, static_cast<float>(s) / static_cast<float>(steps));
                float t = groundTop(q.x, q.z);
                // A sidewalk link must stay at sidewalk height for its whole length, whereas a
                // crossing may also drop to the road. Only the first bad sample is reported for
                // each link.
                if (std::isnan(t) || (!crossing && std::fabs(t - p.sidewalkTop) > 0.001f)) {
                    fail(At("link over no walkable ground", q));
                    break;
                }
            }
            Vector3 m = (a + b) * 0.5f;
            nearBuildings(m.x, m.z, [&](const Building& bd) {
                if (SegmentHitsRect(a, b, Footprint(bd.box, 0.5f))) fail(At(("link blocked by " + bd.name).c_str(), m));
            });
        };
        for (int l : nd.links) checkLink(l, false);
        for (int c : nd.crossings) checkLink(c, true);
    }

    // Strongly connected over sidewalk links and crossings together: all reached forward and backward.
    if (n > 0) {
        // The graph is strongly connected exactly when node 0 reaches every node and every node
        // reaches node 0. The second half is tested by walking the reversed links from node 0, so
        // two searches replace one from each node.
        std::vector<std::vector<int>> rev(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            for (int l : nodes[static_cast<size_t>(k)].links) rev[static_cast<size_t>(l)].push_back(k);
            for (int c : nodes[static_cast<size_t>(k)].crossings) rev[static_cast<size_t>(c)].push_back(k);
        }
        auto reachesAll = [&](bool forward) {
            std::vector<char> seen(static_cast<size_t>(n), 0);
            std::vector<int> stack{0};
            seen[0] = 1;
            int count = 1;
            while (!stack.empty()) {
                int k = stack.back();
                stack.pop_back();
                auto visit = [&](int m) {
                    // Nodes are marked when pushed, not when popped, so each enters the stack and
                    // the count once however many links lead to it.
                    if (!seen[static_cast<size_t>(m)]) seen[static_cast<size_t>(m)] = 1, ++count, stack.push_back(m);
                };
                if (forward) {
                    for (int l : nodes[static_cast<size_t>(k)].links) visit(l);
                    for (int c : nodes[static_cast<size_t>(k)].crossings) visit(c);
                } else {
                    for (int m : rev[static_cast<size_t>(k)]) visit(m);
                }
            }
            return count == n;
        };
        if (!reachesAll(true) || !reachesAll(false)) fail("walk graph not strongly connected");
    }

    // Stop boxes: beside every walking line, and each crossing corner governed by its own pole only.
    for (const TrafficLightPlace& l : lights) {
        const Intersection& in = intersections[static_cast<size_t>(l.intersection)];
        for (int k = 0; k < n; ++k) {
            const WalkNode& nd = nodes[static_cast<size_t>(k)];
            // A cheap square test keeps only nodes around this intersection before the distance
            // work.
            if (std::fabs(nd.position.x - in.center.x) > 40.0f || std::fabs(nd.position.z - in.center.z) > 40.0f) continue;
            for (int to : nd.links)
                if (DistanceToSegment(l.stopPosition, nd.position, nodes[static_cast<size_t>(to)].position) < 1.2f)
                    fail(At("stop box within 1.2 m of a sidewalk link", l.stopPosition));
            for (int to : nd.crossings)
                if (DistanceToSegment(l.stopPosition, nd.position, nodes[static_cast<size_t>(to)].position) < 1.2f)
                    fail(At("stop box within 1.2 m of a crossing", l.stopPosition));
            // Nodes without crossings lie along a side or at the town's outer corners, and no
            // signal has to govern them.
            if (nd.crossings.empty()) continue;
            bool near = Vector3::Distance(l.stopPosition, nd.position) < 10.0f;
            // The test works both ways: the light's own corner must be within 10 m, and every
            // other crossing corner must be farther. A mismatch either way would tie a walker to
            // the wrong signal.
            if (near != (l.node == k)) fail(At(near ? "stop box governs a foreign corner" : "stop box too far from its corner", nd.position));
        }
    }

    // Start spots: on a sidewalk centre line, facing along it.
    int perDistrict[8] = {};
    for (const StartSpot& s : startSpots) {
        for (size_t d = 0; d < 8; ++d)
            if (s.district == kDistrictNames[d]) ++perDistrict[d];
        int bi = BlockAt(s.position.x, s.position.z);
        // The block index is tested first because the code below uses it to read the block.
        bool ok = bi >= 0 && std::fabs(s.position.y - p.sidewalkTop) < 0.001f;
        if (ok) {
            const Block& b = blocks[static_cast<size_t>(bi)];
            float inset = p.sidewalkWidth * 0.5f;
            bool onEW = std::fabs(s.position.z - (b.minZ + inset)) < 0.01f || std::fabs(s.position.z - (b.maxZ - inset)) < 0.01f;
            bool onNS = std::fabs(s.position.x - (b.minX + inset)) < 0.01f || std::fabs(s.position.x - (b.maxX - inset)) < 0.01f;
            // Folding by 180 degrees makes both directions along a street equal: 270 becomes 90
            // and 180 becomes 0. The north-south test also accepts values just under 180, where
            // rounding may leave them.
            float yaw = std::fmod(s.rotationY, 180.0f);
            bool alongEW = std::fabs(yaw - 90.0f) < 0.01f, alongNS = yaw < 0.01f || yaw > 179.99f;
            ok = (onEW && alongEW) || (onNS && alongNS);
        }
        if (!ok) fail(At(("start spot of " + s.district + " off a sidewalk line or across it").c_str(), s.position));
    }
    // Counts must match exactly, so a missing spot, a surplus one or a misspelt district name
    // shows up here.
    for (size_t d = 0; d < 8; ++d)
        if (perDistrict[d] != kDistrictSpotCounts[d]) fail(std::string("wrong number of start spots in ") + kDistrictNames[d]);

    // Billboards stand clear of the walking lines (they become walls).
    for (const auto* list : {&billboardAnchors, &prismPlaces})
        for (const BillboardPlace& b : *list)
            for (const WalkNode& nd : nodes) {
                if (std::fabs(nd.position.x - b.position.x) > 20.0f || std::fabs(nd.position.z - b.position.z) > 20.0f) continue;
                for (int to : nd.links)
                    if (DistanceToSegment(b.position, nd.position, nodes[static_cast<size_t>(to)].position) < 1.5f)
                        fail(At("billboard within 1.5 m of a walk link", b.position));
            }
    return errors;
}

} // namespace jv::city
