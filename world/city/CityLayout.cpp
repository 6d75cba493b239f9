/*
 * Builds a whole town as plain data from a seed and a set of sizes, and answers questions about
 * its lanes, blocks and signals. GenerateCity works in a fixed order: roads, then blocks with
 * buildings and walk nodes, then the crossings, lights, start spots and billboards that refer to
 * them by index. Those indices depend on blocks and nodes being appended in a regular order, so
 * the loops and the index arithmetic must change together. Signals hold no running state; each
 * answer is worked out from the time passed in and the intersection's offset.
 */
#include "world/city/CityLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/scene/Random.h"

namespace jv::city {

// The position in this list is the district's number, shared with the spot counts, the District
// values and the centres below, so all four must keep the same order.
const std::array<const char*, 8> kDistrictNames = {
    "Viale Nord-Ovest", "Quartiere Sud-Est", "Corso Est",          "Viale Nord-Est",
    "Corso Centrale",   "Corso Ovest",       "Quartiere Sud-Ovest", "Piazza Centrale",
};
// Start spots per district, 32 in all. Validate demands exactly these counts.
const std::array<int, 8> kDistrictSpotCounts = {7, 5, 5, 4, 4, 3, 3, 1};

namespace {

enum District { VialeNO, QuartiereSE, CorsoE, VialeNE, CorsoC, CorsoO, QuartiereSO, Piazza };

// Where each district lies on the unit square of the grid (x east, y north); blocks take the district whose
// region they fall in, and a district too small to own a block in a tiny town uses the nearest block.
constexpr std::array<std::array<float, 2>, 8> kDistrictCentres = {{
    {0.25f, 0.83f}, {0.72f, 0.15f}, {0.83f, 0.48f}, {0.75f, 0.83f},
    {0.5f, 0.5f},   {0.17f, 0.48f}, {0.22f, 0.15f}, {0.5f, 0.5f},
}};

// The middle block is taken before the regions are tried. In a town of three by three the block
// east of centre has u 0.83 and v 0.5 and goes to CorsoE, while the centre goes to Piazza, which
// leaves CorsoC with no block of its own.
int DistrictOf(int i, int j, const CityParams& p) {
    if (i == p.blocksX / 2 && j == p.blocksZ / 2) return Piazza;
    float u = (static_cast<float>(i) + 0.5f) / static_cast<float>(p.blocksX);
    float v = (static_cast<float>(j) + 0.5f) / static_cast<float>(p.blocksZ);
    if (v < 0.3f) return u < 0.45f ? QuartiereSO : QuartiereSE;
    if (v < 0.65f) return u < 0.35f ? CorsoO : (u < 0.65f ? CorsoC : CorsoE);
    return u < 0.5f ? VialeNO : VialeNE;
}

std::string Fmt(const char* f, int a, int b = 0, int c = 0) {
    char buf[64];
    // Formats that use fewer than three numbers ignore the rest, and a result too long for the
    // buffer is cut short.
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

// Splits `length` into n parts of at least `minPart`, at random.
std::vector<float> SplitLength(float length, float minPart, SeededRandom& rng) {
    // The whole length is always used up. A length below minPart gives a single part, whose
    // negative spare brings it back to exactly that length.
    int maxN = std::max(1, static_cast<int>(length / minPart));
    int n = std::min(maxN, 2 + rng.Next(3)); // 2..4 lots a side
    std::vector<float> parts(static_cast<size_t>(n), minPart);
    // What is left after each part has its minimum is shared out by weight. A length of 40 with
    // three parts of at least 12 leaves 4 to share, so the parts still add up to 40.
    float spare = length - minPart * static_cast<float>(n);
    std::vector<float> w(parts.size());
    float sum = 0.0f;
    // The 0.2 added to each weight keeps the sum above zero and stops a part from getting almost
    // none of the spare length.
    for (auto& x : w) sum += (x = 0.2f + rng.Value());
    for (size_t k = 0; k < parts.size(); ++k) parts[k] += spare * w[k] / sum;
    return parts;
}

float YawOf(Vector3 d) {
    // The arguments are x then z, so the angle starts at north and grows towards east. West comes
    // out as -90 and is lifted to 270.
    float y = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
    return y < 0.0f ? y + 360.0f : y;
}

} // namespace

CityParams CityParams::Small(uint32_t seed) {
    CityParams p;
    p.seed = seed;
    p.blocksX = 3;
    p.blocksZ = 3;
    // Half of three pitches back on each axis, which puts the middle block over the world origin.
    p.originX = -1.5f * p.pitch();
    p.originZ = -1.5f * p.pitch();
    return p;
}

Vector3 Lane::PointAt(float s, float y) const {
    // s is the distance travelled from where traffic enters, not a coordinate. A lane with dir -1
    // that starts at 100 is at 70 after 30 m.
    float a = start + dir * s;
    return axis == Axis::NorthSouth ? Vector3{fixed, y, a} : Vector3{a, y, fixed};
}

float Lane::yaw() const {
    if (axis == Axis::NorthSouth) return dir > 0.0f ? 0.0f : 180.0f;
    return dir > 0.0f ? 90.0f : 270.0f;
}

// Finds a grid cell by division, then tests the block's real edges, because each cell also holds
// the road beyond its block. With origin 0, pitch 80 and roads 16 wide, block 0 spans 8 to 72: x
// 75 falls in cell 0 but lies on the road and gives -1.
int CityLayout::BlockAt(float x, float z) const {
    float p = params.pitch();
    float fx = (x - params.originX - params.roadWidth * 0.5f) / p;
    float fz = (z - params.originZ - params.roadWidth * 0.5f) / p;
    int i = static_cast<int>(std::floor(fx)), j = static_cast<int>(std::floor(fz));
    if (i < 0 || j < 0 || i >= params.blocksX || j >= params.blocksZ) return -1;
    const Block& b = blocks[static_cast<size_t>(BlockIndex(i, j))];
    return (x >= b.minX && x <= b.maxX && z >= b.minZ && z <= b.maxZ) ? BlockIndex(i, j) : -1;
}

float CityLayout::CycleSeconds() const {
    // Each axis has its own half with a green, an amber, a walk and a clearance time, so walkers
    // get two turns in a cycle.
    return 2.0f * (params.greenSeconds + params.amberSeconds + params.walkSeconds + params.clearanceSeconds);
}

namespace {
// Seconds into the half cycle of the given axis (north-south leads), or negative outside it.
double PhaseOf(const CityLayout& c, int intersection, double time, double& half) {
    // The value returned counts through the full cycle from its start, and half marks where the
    // east-west share begins. Callers do the shift themselves.
    double cycle = c.CycleSeconds();
    half = cycle * 0.5;
    double t = std::fmod(time + c.intersections[static_cast<size_t>(intersection)].offset, cycle);
    // fmod keeps the sign of its input, so a negative time is moved up by one cycle.
    return t < 0.0 ? t + cycle : t;
}
} // namespace

// With green 10, amber 3, walk 8 and clearance 4, a half lasts 25 seconds. At phase 30 north-south
// is past its half and red, while east-west is 5 seconds into its own and green. At phase 15 both
// are red, which is when people walk.
CarSignal CityLayout::CarSignalAt(int intersection, Axis axis, double time) const {
    double half = 0.0;
    double t = PhaseOf(*this, intersection, time, half);
    if (axis == Axis::EastWest) t -= half;
    if (t < 0.0 || t >= half) return CarSignal::Red;
    if (t < params.greenSeconds) return CarSignal::Green;
    if (t < params.greenSeconds + params.amberSeconds) return CarSignal::Amber;
    return CarSignal::Red;
}

// One answer serves all crossings of the intersection, since cars on both axes are red during the
// walk time. The clearance time that follows keeps them red until the other axis gets its green.
bool CityLayout::WalkAt(int intersection, double time) const {
    double half = 0.0;
    double t = PhaseOf(*this, intersection, time, half);
    if (t >= half) t -= half;
    double from = params.greenSeconds + params.amberSeconds;
    return t >= from && t < from + params.walkSeconds;
}

double CityLayout::SecondsToWalkChange(int intersection, double time) const {
    double half = 0.0;
    double t = PhaseOf(*this, intersection, time, half);
    const double from = params.greenSeconds + params.amberSeconds;
    // The four moments in a cycle when the walk sign changes, in rising order so that the first
    // one past t is the next. With the times 10, 3, 8 and 4 they are 13, 21, 38 and 46.
    const double edges[] = {from, from + params.walkSeconds, half + from, half + from + params.walkSeconds};
    for (double e : edges)
        if (e > t) return e - t;
    // Past the last change the next is the first of the coming cycle: at 48 of 50 seconds that is
    // 2 + 13 = 15.
    return 2.0 * half - t + edges[0];
}

CityLayout GenerateCity(const CityParams& p) {
    CityLayout c;
    // The parameters go in first because the road positions, block indices and cycle length used
    // below are all read from them.
    c.params = p;
    // Separate streams, so that a change to one part of the generator leaves the others as they were.
    SeededRandom lotRng(p.seed * 2654435761u + 1u), nodeRng(p.seed * 2654435761u + 2u),
        signalRng(p.seed * 2654435761u + 3u), spotRng(p.seed * 2654435761u + 4u),
        adRng(p.seed * 2654435761u + 5u);
    const float half = p.roadWidth * 0.5f;
    // Boxes are placed by their centre, so half the thickness is taken off to bring the top face
    // to the wanted height.
    const float slabY = p.sidewalkTop - p.slabThickness * 0.5f;
    const float roadY = p.roadTop - p.slabThickness * 0.5f;
    // There is one more road line than there are blocks, so roads enclose the town and the bounds
    // reach their outer edges.
    const float x0 = c.RoadX(0) - half, x1 = c.RoadX(p.blocksX) + half;
    const float z0 = c.RoadZ(0) - half, z1 = c.RoadZ(p.blocksZ) + half;
    c.bounds = {{(x0 + x1) * 0.5f, 0.0f, (z0 + z1) * 0.5f}, {x1 - x0, 1.0f, z1 - z0}};

    // Roads: one slab per road line, the full width of the city.
    for (int i = 0; i <= p.blocksX; ++i)
        c.roads.push_back({Fmt("Road_NS_%02d", i), Axis::NorthSouth, i,
                           {{c.RoadX(i), roadY, (z0 + z1) * 0.5f}, {p.roadWidth, p.slabThickness, z1 - z0}}});
    for (int j = 0; j <= p.blocksZ; ++j)
        c.roads.push_back({Fmt("Road_EW_%02d", j), Axis::EastWest, j,
                           {{(x0 + x1) * 0.5f, roadY, c.RoadZ(j)}, {x1 - x0, p.slabThickness, p.roadWidth}}});

    // Blocks with their sidewalk slab, buildings and walk ring.
    const float inset = p.sidewalkWidth * 0.5f;
    // Distance between neighbouring corner nodes of a block, from one sidewalk centre line to the
    // opposite one.
    const float side = p.blockSize - 2.0f * inset;
    for (int j = 0; j < p.blocksZ; ++j) {
        for (int i = 0; i < p.blocksX; ++i) {
            Block b;
            b.i = i;
            b.j = j;
            b.district = DistrictOf(i, j, p);
            b.sidewalkName = Fmt("Sidewalk_B%d_%d", i, j);
            b.minX = c.RoadX(i) + half;
            b.maxX = c.RoadX(i + 1) - half;
            b.minZ = c.RoadZ(j) + half;
            b.maxZ = c.RoadZ(j + 1) - half;
            b.slab = {{(b.minX + b.maxX) * 0.5f, slabY, (b.minZ + b.maxZ) * 0.5f},
                      {p.blockSize, p.slabThickness, p.blockSize}};
            // Taken before the push, so it is this block's own index. The row by row order must
            // agree with BlockIndex, which BlockAt and the corner look-up rely on.
            const int bi = static_cast<int>(c.blocks.size());
            c.blocks.push_back(b);

            // Lots on a small irregular grid; the ring of lots touching the sidewalk is built, the courtyard
            // behind stays empty. Neighbouring lots share walls, so the frontage has no gaps.
            const float inner = p.blockSize - 2.0f * p.sidewalkWidth;
            auto wx = SplitLength(inner, p.minLot, lotRng);
            auto wz = SplitLength(inner, p.minLot, lotRng);
            int lot = 0;
            float lz = b.minZ + p.sidewalkWidth;
            for (size_t bz = 0; bz < wz.size(); ++bz) {
                float lx = b.minX + p.sidewalkWidth;
                for (size_t bx = 0; bx < wx.size(); ++bx) {
                    // With three by three lots, eight are built and the middle stays open; with
                    // two lots on either axis every lot touches the sidewalk and none is left
                    // empty.
                    bool edge = bx == 0 || bz == 0 || bx + 1 == wx.size() || bz + 1 == wz.size();
                    if (edge) {
                        float h = p.minHeight + (p.maxHeight - p.minHeight) * lotRng.Value();
                        // A drawn height of 20.5 becomes 6 storeys plus 2, which is 20. One of 21
                        // becomes 23, higher than drawn, so the clamp afterwards is needed to stay
                        // within the limits.
                        h = std::floor(h / 3.0f) * 3.0f + 2.0f; // storeys of 3 m and a parapet
                        h = Mathf::Clamp(h, p.minHeight, p.maxHeight);
                        c.buildings.push_back({Fmt("Bldg_%03d_%d", bi, lot), bi,
                                               {{lx + wx[bx] * 0.5f, p.sidewalkTop + h * 0.5f, lz + wz[bz] * 0.5f},
                                                {wx[bx], h, wz[bz]}}});
                        ++lot;
                    }
                    lx += wx[bx];
                }
                lz += wz[bz];
            }

            // Walk ring: SW corner, along the south side eastward, SE, north along the east side, NE, west,
            // NW, south. Corner nodes sit on the corner of the two sidewalk centre lines.
            const Vector3 corners[4] = {{b.minX + inset, p.sidewalkTop, b.minZ + inset},
                                        {b.maxX - inset, p.sidewalkTop, b.minZ + inset},
                                        {b.maxX - inset, p.sidewalkTop, b.maxZ - inset},
                                        {b.minX + inset, p.sidewalkTop, b.maxZ - inset}};
            const int first = static_cast<int>(c.nodes.size());
            // Each side owns its starting corner and the nodes between, while the far corner
            // belongs to the next side. With nodesPerSide 3 that is 4 nodes a side and 16 a block,
            // with corners at 0, 4, 8 and 12.
            const int perSide = p.nodesPerSide + 1;
            for (int s = 0; s < 4; ++s) {
                Vector3 a = corners[s], e = corners[(s + 1) % 4];
                for (int k = 0; k < perSide; ++k) {
                    WalkNode n;
                    n.position = Vector3::LerpUnclamped(a, e, static_cast<float>(k) / static_cast<float>(perSide));
                    n.block = bi;
                    n.corner = k == 0 ? s : -1;
                    c.nodes.push_back(n);
                }
            }
            const int count = 4 * perSide;
            for (int k = 0; k < count; ++k) {
                // Links are set only once the whole ring exists, because the yaw needs the next
                // node's position. Nothing is appended in this loop, so the reference stays valid.
                WalkNode& n = c.nodes[static_cast<size_t>(first + k)];
                // Both neighbours wrap round the ring: the last node leads to the first, and
                // adding count before taking 1 keeps the remainder from going negative at node 0.
                int next = first + (k + 1) % count, prev = first + (k + count - 1) % count;
                n.links = {next, prev};
                // Face one of the two neighbours at random, so that new walkers set off both ways.
                int toward = nodeRng.Next(2) == 0 ? next : prev;
                n.yaw = YawOf(c.nodes[static_cast<size_t>(toward)].position - n.position);
            }
        }
    }

    // Corner node of a block by corner number.
    const int perBlock = 4 * (p.nodesPerSide + 1);
    auto cornerNode = [&](int i, int j, int corner) {
        // Works by arithmetic alone, since every block adds the same number of nodes in the same
        // order. With nodesPerSide 3, corner 1 of block 2 is node 2 * 16 + 4 = 36.
        return c.BlockIndex(i, j) * perBlock + corner * (p.nodesPerSide + 1);
    };
    auto link = [&](int a, int b) {
        c.nodes[static_cast<size_t>(a)].crossings.push_back(b);
        c.nodes[static_cast<size_t>(b)].crossings.push_back(a);
    };
    // Crossings straight over each road, on the sidewalk centre lines extended.
    for (int j = 0; j < p.blocksZ; ++j)
        for (int i = 0; i < p.blocksX; ++i) {
            // Each block links only to its east and north neighbours, so every pair of facing
            // corners is joined once and no crossing is stored twice.
            if (i + 1 < p.blocksX) {
                link(cornerNode(i, j, 1), cornerNode(i + 1, j, 0));
                link(cornerNode(i, j, 2), cornerNode(i + 1, j, 3));
            }
            if (j + 1 < p.blocksZ) {
                link(cornerNode(i, j, 3), cornerNode(i, j + 1, 0));
                link(cornerNode(i, j, 2), cornerNode(i, j + 1, 1));
            }
        }

    // Intersections and their lights: one pole per block corner, its stop box just inside the kerb corner.
    for (int b = 0; b <= p.blocksZ; ++b)
        for (int a = 0; a <= p.blocksX; ++a) {
            Intersection in;
            in.i = a;
            in.j = b;
            in.center = {c.RoadX(a), p.roadTop, c.RoadZ(b)};
            // Drawn for every intersection, even those that get no lights, so a choice about
            // lights does not shift the offsets of later ones. The random start within the cycle
            // keeps junctions from changing together.
            in.offset = static_cast<float>(signalRng.NextDouble()) * c.CycleSeconds();
            const int ii = static_cast<int>(c.intersections.size());
            c.intersections.push_back(in);
            struct Around { int di, dj, corner; };
            // For each of the four blocks round the junction, its grid step and the number of its
            // corner that touches it: the block to the south-west touches with its north-east
            // corner, 2.
            const Around around[4] = {{-1, -1, 2}, {0, -1, 3}, {0, 0, 0}, {-1, 0, 1}};
            int present = 0;
            for (auto& r : around)
                if (a + r.di >= 0 && a + r.di < p.blocksX && b + r.dj >= 0 && b + r.dj < p.blocksZ) ++present;
            // Such an intersection stays in the list without lights; skipping it entirely would
            // break the regular numbering.
            if (present < 2) continue; // a city corner: nothing to cross
            for (auto& r : around) {
                int bi = a + r.di, bj = b + r.dj;
                if (bi < 0 || bi >= p.blocksX || bj < 0 || bj >= p.blocksZ) continue;
                const Block& blk = c.blocks[static_cast<size_t>(c.BlockIndex(bi, bj))];
                // Corners 1 and 2 are on the block's east side and 2 and 3 on its north side,
                // which decides the kerb each coordinate is measured from.
                float kx = (r.corner == 1 || r.corner == 2) ? blk.maxX - 0.5f : blk.minX + 0.5f;
                float kz = (r.corner >= 2) ? blk.maxZ - 0.5f : blk.minZ + 0.5f;
                c.lights.push_back({ii, c.BlockIndex(bi, bj), r.corner, cornerNode(bi, bj, r.corner),
                                    {kx, p.sidewalkTop, kz}});
            }
        }

    // Lanes: one each way on every road, right-hand traffic.
    for (int i = 0; i <= p.blocksX; ++i) {
        // Northbound traffic keeps to the east of the road line and enters at the south end; the
        // southbound lane has its start and end swapped, so distance along a lane always grows
        // with travel.
        c.lanes.push_back({Axis::NorthSouth, i, 1.0f, c.RoadX(i) + p.laneOffset, z0, z1});
        c.lanes.push_back({Axis::NorthSouth, i, -1.0f, c.RoadX(i) - p.laneOffset, z1, z0});
    }
    for (int j = 0; j <= p.blocksZ; ++j) {
        // Eastbound has south on its right, so the offset is subtracted here where the northbound
        // lane adds it.
        c.lanes.push_back({Axis::EastWest, j, 1.0f, c.RoadZ(j) - p.laneOffset, x0, x1});
        c.lanes.push_back({Axis::EastWest, j, -1.0f, c.RoadZ(j) + p.laneOffset, x1, x0});
    }

    // Start spots: mid-side on a sidewalk centre line, facing along the street, apart from each other.
    std::array<std::vector<int>, 8> districtBlocks;
    for (size_t b = 0; b < c.blocks.size(); ++b) districtBlocks[static_cast<size_t>(c.blocks[b].district)].push_back(static_cast<int>(b));
    for (size_t d = 0; d < 8; ++d) {
        // A district without blocks borrows the one nearest its centre, so the random pick below
        // never faces an empty list. In a three by three town CorsoC shares the middle block with
        // Piazza.
        if (!districtBlocks[d].empty()) continue;
        int best = 0;
        float bestD = 1e9f;
        for (size_t b = 0; b < c.blocks.size(); ++b) {
            float u = (static_cast<float>(c.blocks[b].i) + 0.5f) / static_cast<float>(p.blocksX) - kDistrictCentres[d][0];
            float v = (static_cast<float>(c.blocks[b].j) + 0.5f) / static_cast<float>(p.blocksZ) - kDistrictCentres[d][1];
            if (u * u + v * v < bestD) bestD = u * u + v * v, best = static_cast<int>(b);
        }
        districtBlocks[d].push_back(best);
    }
    for (size_t d = 0; d < 8; ++d) {
        for (int r = 0; r < kDistrictSpotCounts[d]; ++r) {
            StartSpot spot;
            // If no try is far enough from the earlier spots, the last one is kept anyway. The
            // number of spots per district is therefore always right, while the 12 m spacing is
            // only aimed for.
            for (int attempt = 0; attempt < 64; ++attempt) {
                const auto& list = districtBlocks[d];
                const Block& blk = c.blocks[static_cast<size_t>(list[static_cast<size_t>(spotRng.Next(static_cast<int>(list.size())))])];
                int s = spotRng.Next(4);
                // Keeps spots at least 14 m from both corners, then rounds down to half metres.
                // With a side of 60 and a draw of 0.3, 23.6 becomes 23.5.
                float t = 14.0f + (side - 28.0f) * spotRng.Value();
                t = std::floor(t * 2.0f) * 0.5f;
                bool forward = spotRng.Next(2) == 0;
                Vector3 cs[4] = {{blk.minX + inset, p.sidewalkTop, blk.minZ + inset},
                                 {blk.maxX - inset, p.sidewalkTop, blk.minZ + inset},
                                 {blk.maxX - inset, p.sidewalkTop, blk.maxZ - inset},
                                 {blk.minX + inset, p.sidewalkTop, blk.maxZ - inset}};
                Vector3 dir = (cs[(s + 1) % 4] - cs[s]).normalized();
                spot.district = kDistrictNames[d];
                spot.position = cs[s] + dir * t;
                // Sides run along the axes, so the heading is one of the four right angles that
                // Validate accepts.
                spot.rotationY = YawOf(forward ? dir : dir * -1.0f);
                bool apart = std::none_of(c.startSpots.begin(), c.startSpots.end(), [&](const StartSpot& o) {
                    return Vector3::Distance(o.position, spot.position) < 12.0f;
                });
                if (apart) break;
            }
            c.startSpots.push_back(spot);
        }
    }

    // Billboard anchors on street facades, 1.5 m up (the boards stand 4 m above their anchor) and 0.3 m
    // proud of the wall, facing the street.
    std::array<bool, 8> hasPrism{};
    for (size_t bi = 0; bi < c.blocks.size(); ++bi) {
        const Block& blk = c.blocks[bi];
        int wanted = 1 + adRng.Next(2);
        for (int k = 0; k < wanted; ++k) {
            // Sides are numbered as in the walk ring: 0 south, 1 east, 2 north, 3 west. The
            // facade, out and onSide choices all follow this order.
            int s = adRng.Next(4);
            // The building whose wall lies on that side, nearest the middle of the side.
            float facade[4] = {blk.minZ + p.sidewalkWidth, blk.maxX - p.sidewalkWidth, blk.maxZ - p.sidewalkWidth,
                               blk.minX + p.sidewalkWidth};
            Vector3 mid{(blk.minX + blk.maxX) * 0.5f, 0.0f, (blk.minZ + blk.maxZ) * 0.5f};
            int best = -1;
            float bestD = 1e9f;
            for (size_t n = 0; n < c.buildings.size(); ++n) {
                const Building& bd = c.buildings[n];
                if (bd.block != static_cast<int>(bi)) continue;
                Vector3 lo = bd.box.min(), hi = bd.box.max();
                // Lot edges are running sums of random parts, so they are matched to the facade
                // line within a centimetre and not exactly.
                bool onSide = (s == 0 && std::fabs(lo.z - facade[0]) < 0.01f) || (s == 1 && std::fabs(hi.x - facade[1]) < 0.01f) ||
                              (s == 2 && std::fabs(hi.z - facade[2]) < 0.01f) || (s == 3 && std::fabs(lo.x - facade[3]) < 0.01f);
                if (!onSide || bd.box.size.y < 9.0f) continue;
                // Even sides run along x and odd ones along z, so the distance to the middle is
                // measured along the street.
                float dd = (s % 2 == 0) ? std::fabs(bd.box.center.x - mid.x) : std::fabs(bd.box.center.z - mid.z);
                if (dd < bestD) bestD = dd, best = static_cast<int>(n);
            }
            if (best < 0) continue;
            const Box& bb = c.buildings[static_cast<size_t>(best)].box;
            const Vector3 out[4] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
            Vector3 pos{bb.center.x, p.sidewalkTop + 1.5f, bb.center.z};
            if (s % 2 == 0) pos.z = facade[s] + out[s].z * 0.3f;
            else pos.x = facade[s] + out[s].x * 0.3f;
            bool taken = std::any_of(c.billboardAnchors.begin(), c.billboardAnchors.end(),
                                     [&](const BillboardPlace& o) { return Vector3::Distance(o.position, pos) < 1.0f; });
            // Drawing the same side twice finds the same wall again. The repeat is dropped without
            // a new draw, so a block may end up with fewer boards than wanted.
            if (taken) continue;
            BillboardPlace place{pos, YawOf(out[s]), best};
            // One facade per district carries a stand-alone prism billboard instead.
            if (!hasPrism[static_cast<size_t>(blk.district)]) {
                hasPrism[static_cast<size_t>(blk.district)] = true;
                place.position.y = p.sidewalkTop + 3.5f;
                c.prismPlaces.push_back(place);
            } else {
                c.billboardAnchors.push_back(place);
            }
        }
    }
    // The running loop: around blocks i0..i0+2, j0..j0+1 (fewer in a narrower town).
    {
        // In a three by three town this gives columns 0 to 2 and rows 0 to 1. The limits keep the
        // loop on existing blocks when the town is only one block wide or deep.
        int i0 = std::max(0, p.blocksX / 2 - 1), j0 = std::max(0, p.blocksZ / 2 - 1);
        int i1 = std::min(p.blocksX - 1, i0 + 2), j1 = std::min(p.blocksZ - 1, j0 + 1);
        const Block& sw = c.blocks[static_cast<size_t>(c.BlockIndex(i0, j0))];
        const Block& ne = c.blocks[static_cast<size_t>(c.BlockIndex(i1, j1))];
        const Vector3 corners[4] = {{sw.minX + inset, p.sidewalkTop, sw.minZ + inset},
                                    {ne.maxX - inset, p.sidewalkTop, sw.minZ + inset},
                                    {ne.maxX - inset, p.sidewalkTop, ne.maxZ - inset},
                                    {sw.minX + inset, p.sidewalkTop, ne.maxZ - inset}};
        for (int s = 0; s < 4; ++s) {
            Vector3 a = corners[s], b = corners[(s + 1) % 4];
            Vector3 d = (b - a).normalized();
            float len = Vector3::Distance(a, b);
            // Each turn gets a point 1 m before it, the corner itself and a point 1 m after, so
            // the bend stays tight. The corner is added by the side that ends there, and the last
            // side thereby closes the loop at the first corner.
            c.runLoop.push_back(a + d * 1.0f);
            // Long sides are split evenly into pieces of at least 24 m: 100 m gives four, with
            // points at 25, 50 and 75. A side under 48 m gets no points between.
            int pieces = std::max(1, static_cast<int>(len / 24.0f));
            for (int k = 1; k < pieces; ++k) c.runLoop.push_back(a + d * (len * static_cast<float>(k) / static_cast<float>(pieces)));
            c.runLoop.push_back(b - d * 1.0f);
            c.runLoop.push_back(b);
        }
    }
    return c;
}

} // namespace jv::city
