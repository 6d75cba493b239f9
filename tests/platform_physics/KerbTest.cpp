// The runner's capsule over the city's kerbs. The ground is built as the city builds it: every road and
// every sidewalk its own scaled unit box, side by side (road top 0.10, sidewalk top 0.15), the two road
// slabs of an intersection overlapping; beyond it, a kerb as a box lying on a road. Each row runs the
// capsule as the locomotion does (one move a frame, gravity taken as a velocity) and checks that it got
// where it was sent, never dipped into the ground and rests on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "support/EngineFixture.h"
#include "world/city/CityLayout.h"

namespace jv::test {
namespace {

class KerbTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        layout = city::GenerateCity(city::CityParams{});
        GameObject* ground = GameObject::Create("Ground");
        auto slab = [&](const std::string& name, const city::Box& b) {
            GameObject* go = GameObject::Create(name);
            go->transform()->SetParent(ground->transform(), false);
            go->transform()->SetLocalPosition(b.center);
            go->transform()->SetLocalScale(b.size);
            go->AddComponent<BoxCollider>();
        };
        for (const city::Road& r : layout.roads) slab(r.name, r.box);
        for (const city::Block& b : layout.blocks) slab(b.sidewalkName, b.slab);
        // Beyond the city, a kerb as a box lying on a road slab, as high as a street fixture builds it.
        const city::CityParams& p = layout.params;
        slab("Road_Apart", {{kApartX, p.roadTop - p.slabThickness * 0.5f, 0.0f}, {40.0f, p.slabThickness, 80.0f}});
        slab("Kerb_Apart", {{kApartX + 5.0f, p.roadTop + kBoxKerb * 0.5f, 0.0f}, {10.0f, kBoxKerb, 80.0f}});
    }

    // The runner's capsule, as the rig has it, feet at `feet`.
    CharacterController* Runner(Vector3 feet) {
        GameObject* go = GameObject::Create("PlayerRig");
        go->transform()->SetPosition(feet);
        auto* cc = go->AddComponent<CharacterController>();
        cc->SetHeight(1.8f);
        cc->SetRadius(0.3f);
        cc->SetCenter({0.0f, 0.9f, 0.0f});
        cc->SetStepOffset(0.3f);
        cc->Move(Vector3::zero());
        return cc;
    }

    // The top of the ground under a point.
    float GroundAt(Vector3 p) const {
        const float road = layout.params.roadTop;
        if (p.x > kApartX - 20.0f) return p.x >= kApartX ? road + kBoxKerb : road;
        return layout.BlockAt(p.x, p.z) >= 0 ? layout.params.sidewalkTop : road;
    }
    static constexpr float kApartX = 1000.0f, kBoxKerb = 0.15f;

    city::CityLayout layout;
};

// A row's start and heading: a straight run from `start`, covering `across` along `toward` whatever the
// angle; or, at a corner, a run of `across` through the point `start`.
struct Place {
    enum Kind { Straight, Corner, Along };
    const char* name;
    Vector3 start;  // feet on the ground (the point passed at a corner)
    Vector3 toward; // the heading at 0 degrees, square to the kerb; the angle turns it away from +x / -x
    float across;
    Kind kind;
};

TEST_F(KerbTest, TheCapsuleCrossesKerbsAndSeamsWithoutStoppingOrDrifting) {
    // Block (2,8) of the city, away from the origin as most of the city is: its west kerb runs along
    // x = kx, its south-west corner is at (kx, kz); the north-south road beside it covers kx - 12 < x < kx,
    // the east-west road kz - 12 < z < kz, and the two road slabs overlap where they meet.
    const city::Block& block = layout.blocks[static_cast<size_t>(layout.BlockIndex(2, 8))];
    const float kx = block.minX, kz = block.minZ;
    const float sw = layout.params.sidewalkTop, rd = layout.params.roadTop;
    const Vector3 corner{kx + 0.4f, sw, kz + 0.4f};
    const Place places[] = {
        {"down off the kerb", {kx + 1.5f, sw, kz + 40.0f}, Vector3::left(), 3.5f, Place::Straight},
        {"up onto the kerb", {kx - 1.5f, rd, kz + 20.0f}, Vector3::right(), 3.5f, Place::Straight},
        {"down off a slab corner", corner, Vector3::left(), 4.0f, Place::Corner},
        {"up onto a slab corner", corner, Vector3::right(), 4.0f, Place::Corner},
        {"over the seam of two road slabs", {kx - 10.4f, rd, kz + 0.8f}, Vector3::back(), 1.6f, Place::Straight},
        {"along the seam of two road slabs", {kx - 11.2f, rd, kz}, Vector3::right(), 9.5f, Place::Along},
        {"down off a kerb box lying on the road", {kApartX + 1.5f, rd + kBoxKerb, 10.0f}, Vector3::left(), 3.5f, Place::Straight},
        {"up onto a kerb box lying on the road", {kApartX - 1.5f, rd, -10.0f}, Vector3::right(), 3.5f, Place::Straight},
    };
    const float speeds[] = {0.5f, 1.5f, 3.0f, 4.2f, 6.0f};
    const float angles[] = {0.0f, 20.0f, 40.0f, 60.0f, 80.0f};
    const float fps = 72.0f, dt = 1.0f / fps;
    CharacterController* cc = nullptr;
    for (const Place& place : places) {
        for (float speed : speeds) {
            for (float angle : angles) {
                if (place.kind == Place::Along && angle != 0.0f) continue;
                char row[160];
                std::snprintf(row, sizeof row, "%s at %.1f m/s, %.0f deg", place.name, speed, angle);
                SCOPED_TRACE(row);
                if (cc) Object::DestroyImmediate(cc->gameObject());
                // A yaw of -angle turns +x toward +z and -x toward -z.
                const Vector3 dir = (Quaternion::Euler(0.0f, -angle, 0.0f) * place.toward).normalized();
                float distance = place.across;
                Vector3 start = place.start;
                if (place.kind == Place::Straight) distance /= std::cos(angle * Mathf::Deg2Rad);
                if (place.kind == Place::Corner) {
                    start -= dir * (distance * 0.5f);
                    start.y = GroundAt(start);
                }
                const int frames = static_cast<int>(std::ceil(distance / (speed * dt)));
                cc = Runner(start);
                const Vector3 from = cc->transform()->position();
                float deepest = 0.0f;
                for (int i = 0; i < frames; ++i) {
                    engine->Step(dt);
                    cc->Move((dir * speed + Physics::gravity()) * dt);
                    const Vector3 p = cc->transform()->position();
                    deepest = std::min(deepest, p.y - GroundAt(p));
                    if (getenv("KT") && std::string(getenv("KT")) == row) std::printf("%d %.4f %.4f %.4f fl %d\n", i, p.x, p.y, p.z, (int)cc->collisionFlags());
                }
                const Vector3 p = cc->transform()->position();
                const Vector3 moved = Vector3(p.x - from.x, 0.0f, p.z - from.z);
                const float commanded = speed * dt * static_cast<float>(frames);
                const float progress = Vector3::Dot(moved, dir);
                const float drift = (moved - dir * progress).magnitude();
                EXPECT_GE(progress, 0.95f * commanded);
                EXPECT_LT(drift, 0.05f);
                EXPECT_GE(deepest, -0.002f) << "the foot dipped into the ground";
                const float gap = p.y - GroundAt(p);
                EXPECT_GE(gap, -0.001f);
                EXPECT_LE(gap, CharacterController::kContactOffset + 0.001f);
                EXPECT_TRUE(cc->isGrounded());
            }
        }
    }
}

} // namespace
} // namespace jv::test
