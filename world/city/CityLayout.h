#pragma once
// The city as plain data, generated deterministically from a seed: a grid of square blocks between straight
// roads, a sidewalk band around every block with its walk-graph ring, buildings filling each block's interior
// with continuous frontage, signalised intersections with a pedestrian scramble, car lanes, start spots,
// billboard anchors. The scene builder turns it into objects; the checks below need no scene.
//
// Frame: x right (east), y up, z forward (north), metres. Yaw 0 faces +z, 90 faces +x.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Vector3.h"

namespace jv::city {

struct CityParams {
    uint32_t seed = 1;
    int blocksX = 11;              // blocks west to east
    int blocksZ = 11;              // blocks south to north
    float blockSize = 60.0f;       // kerb to kerb
    float roadWidth = 12.0f;
    float sidewalkWidth = 4.0f;    // walk line on its centre, facades on its inner edge
    float originX = -396.0f;       // centre line of the westernmost road
    float originZ = -240.0f;       // centre line of the southernmost road
    float roadTop = 0.10f;
    float sidewalkTop = 0.15f;     // 5 cm kerbs: citizens step them without counting them as obstacles
    float slabThickness = 0.5f;
    int nodesPerSide = 5;          // walk nodes between the two corner nodes of a block side
    float minHeight = 8.0f, maxHeight = 40.0f;
    float minLot = 12.0f;          // smallest building frontage
    // Signal cycle per intersection: north-south green, amber, scramble walk, clearance, then east-west.
    float greenSeconds = 20.0f;
    float amberSeconds = 3.0f;
    float walkSeconds = 12.0f;
    float clearanceSeconds = 23.0f; // the slowest walker who set off at the end of "walk" reaches the far kerb
    float laneOffset = 1.75f;      // lane centre from the road centre line (3.5 m lanes, right-hand traffic)
    float stopLineDistance = 11.0f; // from the intersection centre (5 m before the intersection box)

    float pitch() const { return blockSize + roadWidth; }
    // A 3 x 3 block town around the origin, for tests.
    static CityParams Small(uint32_t seed = 1);
};

// Axis-aligned box: centre and full size.
struct Box {
    Vector3 center;
    Vector3 size;
    Vector3 min() const { return center - size * 0.5f; }
    Vector3 max() const { return center + size * 0.5f; }
};

enum class Axis : uint8_t { NorthSouth, EastWest };

struct Road {
    std::string name; // "Road_NS_03", "Road_EW_07"
    Axis axis;
    int index;        // road line
    Box box;
};

struct Block {
    int i = 0, j = 0;        // column (west to east), row (south to north)
    int district = 0;
    std::string sidewalkName; // "Sidewalk_B<i>_<j>"
    Box slab;                 // the sidewalk slab covering the whole block
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0; // kerb lines
};

struct Building {
    std::string name; // "Bldg_012_3"
    int block = 0;
    Box box;
};

struct WalkNode {
    Vector3 position;
    float yaw = 0.0f;     // toward one of its two ring neighbours
    int block = 0;
    int corner = -1;      // 0 SW, 1 SE, 2 NE, 3 NW for corner nodes, else -1
    std::vector<int> links;     // sidewalk links (one-way entries; the ring lists each both ways)
    std::vector<int> crossings; // road crossings to the facing corner node of the next block
};

struct Intersection {
    int i = 0, j = 0;  // road lines
    Vector3 center;
    float offset = 0.0f; // seconds into the cycle at game time 0
};

enum class CarSignal : uint8_t { Green, Amber, Red };

struct TrafficLightPlace {
    int intersection = 0;
    int block = 0;      // the block whose corner carries the pole
    int corner = 0;
    int node = 0;       // the corner node the light governs
    Vector3 stopPosition; // the pedestrian-stop box, at the pole
};

struct Lane {
    Axis axis;
    int road = 0;          // road line
    float dir = 1.0f;      // +1 toward +z (NS) or +x (EW)
    float fixed = 0.0f;    // x of a NS lane, z of an EW lane
    float start = 0.0f, end = 0.0f; // extent along the axis (start is where cars enter)
    // Point on the lane at distance s along it from its start.
    Vector3 PointAt(float s, float y) const;
    float yaw() const;
};

struct StartSpot {
    std::string district;
    Vector3 position;
    float rotationY = 0.0f;
};

struct BillboardPlace {
    Vector3 position;
    float yaw = 0.0f;   // faces the street
    int building = 0;
};

struct CityLayout {
    CityParams params;
    std::vector<Road> roads;
    std::vector<Block> blocks;
    std::vector<Building> buildings;
    std::vector<WalkNode> nodes;
    std::vector<Intersection> intersections;
    std::vector<TrafficLightPlace> lights;
    std::vector<Lane> lanes;
    std::vector<StartSpot> startSpots;
    std::vector<BillboardPlace> billboardAnchors;
    std::vector<BillboardPlace> prismPlaces;
    // A closed running loop on the sidewalk centre lines around a 3 x 2 group of blocks (over the
    // crosswalks between them), as spline knots; corners carry close knots to keep the curve tight.
    std::vector<Vector3> runLoop;
    Box bounds; // everything walkable or drivable

    // Road line coordinates.
    float RoadX(int i) const { return params.originX + params.pitch() * static_cast<float>(i); }
    float RoadZ(int j) const { return params.originZ + params.pitch() * static_cast<float>(j); }
    int BlockIndex(int i, int j) const { return j * params.blocksX + i; }
    int IntersectionIndex(int i, int j) const { return j * (params.blocksX + 1) + i; }
    // The block under a point, or -1.
    int BlockAt(float x, float z) const;

    // Signals, as pure functions of game time.
    float CycleSeconds() const;
    CarSignal CarSignalAt(int intersection, Axis axis, double time) const;
    // True while pedestrians may cross (the scramble phase).
    bool WalkAt(int intersection, double time) const;
    // Seconds from `time` to the next change of WalkAt at that intersection (more than zero).
    double SecondsToWalkChange(int intersection, double time) const;

    // The generator's own checks; empty when the city is sound. Each entry says what failed where.
    std::vector<std::string> Validate() const;
};

// Names of the eight districts, in the order of `kDistrictSpotCounts`.
extern const std::array<const char*, 8> kDistrictNames;
extern const std::array<int, 8> kDistrictSpotCounts;

CityLayout GenerateCity(const CityParams& params);

} // namespace jv::city
