/*
 * Tests the city plan as plain data, with no engine or scene. GenerateCity turns parameters and a
 * seed into a CityLayout, and Validate lists what is wrong with it; the tests run it on sound
 * cities and on ones broken on purpose. The rest pins the repeatability by seed, the figures of
 * the small town, and the signal timing that CarSignalAt, WalkAt and SecondsToWalkChange give for
 * a junction at a given time.
 */
#include <gtest/gtest.h>

#include <set>

#include "world/city/CityLayout.h"

namespace jv::city {
namespace {

// One error per line, so a failed check prints the whole list from Validate.
std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (auto& e : v) s += e + "\n";
    return s;
}

TEST(CityLayout, FullCityPassesItsOwnChecks) {
    for (uint32_t seed : {1u, 7u, 12345u}) {
        CityLayout c = GenerateCity(CityParams{.seed = seed});
        auto errors = c.Validate();
        EXPECT_TRUE(errors.empty()) << "seed " << seed << ":\n" << Joined(errors);
        // About 1 km^2 or less, with the sizes the crowd's spawn ring is tuned for.
        EXPECT_LE(c.bounds.size.x * c.bounds.size.z, 1.0e6f);
        EXPECT_EQ(c.startSpots.size(), 32u);
        EXPECT_GT(c.nodes.size(), 2000u);
        EXPECT_FALSE(c.billboardAnchors.empty());
        EXPECT_EQ(c.prismPlaces.size(), 8u);
    }
}

// Buildings, walking directions and start spots must come out equal to the last bit, since they
// are compared without a tolerance.
TEST(CityLayout, SameSeedSameCityOtherSeedOtherCity) {
    auto a = GenerateCity(CityParams::Small(5)), b = GenerateCity(CityParams::Small(5)),
         d = GenerateCity(CityParams::Small(6));
    // An ASSERT, because the loop indexes b by the size of a; a shorter b would be read past its
    // end.
    ASSERT_EQ(a.buildings.size(), b.buildings.size());
    for (size_t k = 0; k < a.buildings.size(); ++k) {
        EXPECT_EQ(a.buildings[k].name, b.buildings[k].name);
        EXPECT_EQ(a.buildings[k].box.center, b.buildings[k].box.center);
        EXPECT_EQ(a.buildings[k].box.size, b.buildings[k].box.size);
    }
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (size_t k = 0; k < a.nodes.size(); ++k) EXPECT_EQ(a.nodes[k].yaw, b.nodes[k].yaw);
    for (size_t k = 0; k < a.startSpots.size(); ++k) EXPECT_EQ(a.startSpots[k].position, b.startSpots[k].position);
    // A different count of buildings is proof enough. The sizes are compared just when the counts
    // agree, which also keeps the index inside both lists, and the loop ends at the first
    // difference.
    bool differs = a.buildings.size() != d.buildings.size();
    for (size_t k = 0; !differs && k < a.buildings.size(); ++k) differs = !(a.buildings[k].box.size == d.buildings[k].box.size);
    EXPECT_TRUE(differs);
}

TEST(CityLayout, SmallTownLayoutFigures) {
    CityLayout c = GenerateCity(CityParams::Small());
    EXPECT_TRUE(c.Validate().empty()) << Joined(c.Validate());
    // 24 nodes a block: 4 corners and 5 between on each side, 9.33 m apart.
    EXPECT_EQ(c.nodes.size(), 9u * 24u);
    // Five nodes between two corners make six gaps, so a side of 56 m gives 56 / 6 = 9.33 m.
    EXPECT_NEAR(Vector3::Distance(c.nodes[0].position, c.nodes[1].position), 56.0f / 6.0f, 1e-3f);
    // A crossing is 16 m over a 12 m road, on the sidewalk centre line extended.
    const WalkNode& se = c.nodes[4 * 24 + 6]; // the middle block's south-east corner
    ASSERT_EQ(se.corner, 1);
    ASSERT_EQ(se.crossings.size(), 2u);
    EXPECT_NEAR(Vector3::Distance(se.position, c.nodes[static_cast<size_t>(se.crossings[0])].position), 16.0f, 1e-3f);
    // Kerbs of 5 cm.
    EXPECT_FLOAT_EQ(c.roads[0].box.max().y, 0.10f);
    EXPECT_FLOAT_EQ(c.blocks[0].slab.max().y, 0.15f);
    std::set<std::string> districts;
    for (auto& s : c.startSpots) districts.insert(s.district);
    EXPECT_EQ(districts.size(), 8u);
}

// Each case spoils one thing in a fresh small town, so no damage carries over. The test asks for
// at least one error, not for a particular one, as a single change may break several rules.
TEST(CityLayout, ValidationCatchesBrokenCities) {
    struct Case {
        const char* what;
        void (*breakIt)(CityLayout&);
    } cases[] = {
        {"building on the walk line", [](CityLayout& c) { c.buildings[0].box.size.x += 6.0f; }},
        {"one-way crossing", [](CityLayout& c) { for (auto& n : c.nodes) if (!n.crossings.empty()) { n.crossings.clear(); break; } }},
        {"dead end", [](CityLayout& c) { c.nodes[3].links.pop_back(); }},
        {"unreachable ring", [](CityLayout& c) {
             // Cuts the first block (nodes 0 to 23) off from both sides: first the crossings that
             // lead into it, then its own. Cutting one side alone would leave one-way crossings,
             // which is a different fault from an unreachable ring.
             for (auto& n : c.nodes) n.crossings.erase(std::remove_if(n.crossings.begin(), n.crossings.end(),
                 [](int k) { return k < 24; }), n.crossings.end());
             for (int k = 0; k < 24; ++k) c.nodes[static_cast<size_t>(k)].crossings.clear(); }},
        {"stop box on the crosswalk", [](CityLayout& c) { c.lights[0].stopPosition = c.nodes[static_cast<size_t>(c.lights[0].node)].position; }},
        {"start spot across the street", [](CityLayout& c) { c.startSpots[0].rotationY += 90.0f; }},
        {"reserved word in a building name", [](CityLayout& c) { c.buildings[1].name = "Bldg_Floor_1"; }},
        {"node in the road", [](CityLayout& c) { c.nodes[0].position.x -= 3.0f; }},
        {"node facing across the street", [](CityLayout& c) { c.nodes[2].yaw += 90.0f; }},
    };
    for (auto& k : cases) {
        CityLayout c = GenerateCity(CityParams::Small());
        k.breakIt(c);
        EXPECT_FALSE(c.Validate().empty()) << k.what;
    }
}

TEST(CityLayout, SignalCycleWithPedestrianScramble) {
    CityParams p = CityParams::Small();
    CityLayout c = GenerateCity(p);
    // With no offset the junction's cycle starts at t = 0, so the times in the rows count straight
    // from the start of the north-south green.
    c.intersections[5].offset = 0.0f;
    const float g = p.greenSeconds, a = p.amberSeconds, w = p.walkSeconds, h = c.CycleSeconds() * 0.5f;
    // One half cycle runs green, amber, walk, then all red, and the second half repeats it for the
    // other axis. Each row looks half a second into a phase, clear of the boundary itself. The
    // last row lies past the full cycle and must match the first.
    struct Row { double t; CarSignal ns, ew; bool walk; } rows[] = {
        {0.5, CarSignal::Green, CarSignal::Red, false},
        {g + 0.5, CarSignal::Amber, CarSignal::Red, false},
        {g + a + 0.5, CarSignal::Red, CarSignal::Red, true},
        {g + a + w + 0.5, CarSignal::Red, CarSignal::Red, false},
        {h + 0.5, CarSignal::Red, CarSignal::Green, false},
        {h + g + a + 0.5, CarSignal::Red, CarSignal::Red, true},
        {2 * h + 0.5, CarSignal::Green, CarSignal::Red, false},
    };
    for (auto& r : rows) {
        EXPECT_EQ(c.CarSignalAt(5, Axis::NorthSouth, r.t), r.ns) << r.t;
        EXPECT_EQ(c.CarSignalAt(5, Axis::EastWest, r.t), r.ew) << r.t;
        EXPECT_EQ(c.WalkAt(5, r.t), r.walk) << r.t;
    }
}

} // namespace
} // namespace jv::city

namespace jv::city {
namespace {

TEST(CityLayout, TheNextWalkChangeIsWhereTheWalkStateFlips) {
    // Walking the clock in small steps: the state holds until the predicted change and flips just after it.
    CityLayout c = GenerateCity(CityParams::Small(3));
    for (int ii : {0, 1, static_cast<int>(c.intersections.size()) - 1}) {
        // Starts below zero so that times before the clock's start are covered too, and runs on
        // through two cycles.
        for (double t = -3.0; t < 2.0 * c.CycleSeconds(); t += 0.37) {
            const double dt = c.SecondsToWalkChange(ii, t);
            ASSERT_GT(dt, 0.0) << t;
            // The walk opens and closes once in each half cycle, so the next change is never
            // further off than half a cycle.
            ASSERT_LE(dt, c.CycleSeconds() * 0.5) << t;
            const bool now = c.WalkAt(ii, t);
            EXPECT_EQ(c.WalkAt(ii, t + dt * 0.5), now) << ii << " at " << t;
            // A tenth of a millisecond on either side of the predicted moment leaves room for
            // rounding; on the moment itself either state could be read.
            EXPECT_EQ(c.WalkAt(ii, t + dt - 1e-4), now) << ii << " at " << t;
            EXPECT_NE(c.WalkAt(ii, t + dt + 1e-4), now) << ii << " at " << t;
        }
    }
}

} // namespace
} // namespace jv::city
