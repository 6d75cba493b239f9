/*
 * Checks the black overlay that covers the view while the player's head is in or behind a wall.
 * Most tests build a small street, boot the fade, place the head and step fixed frames, then read
 * the overlay's opacity. Darkness has two triggers: a probe around the head touching a wall, and a
 * wall between the head and its last clear position. Further tests cover which colliders count as
 * walls, where the camera comes from, scene reloads and memory allocation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/GaitLocomotion.h"
#include "core/GaitSyncedFootsteps.h"
#include "core/HeadInWallFade.h"
#include "core_spawn/SpawnFixture.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "support/AllocationCounter.h"
#include "support/EngineFixture.h"

namespace jv::test {
namespace {

constexpr float kEye = 1.65f;
constexpr float kDt = 0.02f;

// The position is set in world space after parenting, so center means the same with or without a
// parent. The size goes on the collider and the scale is left alone.
GameObject* Box(const char* name, Vector3 center, Vector3 size, Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent, false);
    go->transform()->SetPosition(center);
    go->AddComponent<BoxCollider>()->SetSize(size);
    return go;
}

// A street with a building face 1 m ahead (z 0.8..1.2) and a thin fence 3 m to the right (x 2.99..3.01);
// the runner at the origin, head at eye height with a camera, the locomotion on the rig.
void BuildStreet() {
    // The centre is half the thickness below zero, which puts the walking surface at y = 0.
    Box("Floor", {0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f});
    Box("Bldg_001", {0.0f, 3.0f, 1.0f}, {6.0f, 6.0f, 0.4f});
    Box("Fence", {3.0f, 1.5f, 0.0f}, {0.02f, 3.0f, 6.0f});
    GameObject* rig = GameObject::Create("Player");
    rig->SetTag("Player");
    // The rig stays inactive until the camera is linked, so its components wake up with m_camera
    // already set.
    rig->SetActive(false);
    auto* cc = rig->AddComponent<CharacterController>();
    cc->SetHeight(1.8f);
    cc->SetRadius(0.3f);
    cc->SetCenter({0.0f, 0.9f, 0.0f});
    GameObject* space = GameObject::Create("TrackingSpace");
    space->transform()->SetParent(rig->transform(), false);
    GameObject* eye = GameObject::Create("CenterEyeAnchor");
    eye->transform()->SetParent(space->transform(), false);
    eye->transform()->SetLocalPosition({0.0f, kEye, 0.0f});
    eye->SetTag("MainCamera");
    eye->AddComponent<Camera>();
    auto* gait = rig->AddComponent<GaitLocomotion>();
    gait->m_camera = eye->transform();
    gait->m_capsuleFollowsHead = false; // the head probes walls; the capsule stays where it is
    rig->SetActive(true);
}

// Registers the street during static initialisation, before any test runs, so that it can be
// loaded by name. The variable exists only to make that call happen.
const bool g_street = (SceneManager::Register("FadeStreet", BuildStreet), true);

class Fade : public EngineTest {
protected:
    // The street comes first so that the fade has a head to find, and the frame after Boot lets it
    // set up before cam is read.
    void Begin() {
        BuildStreet();
        HeadInWallFade::Boot();
        Frame();
        fade = HeadInWallFade::Current();
        ASSERT_NE(fade, nullptr);
        head = fade->cam.get();
        ASSERT_NE(head, nullptr);
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine->Step(kDt);
    }
    // The rig stands unrotated at the origin, so these local coordinates are also world
    // coordinates.
    void HeadAt(float x, float z) { head->SetLocalPosition({x, kEye, z}); }
    // Reads the material, which is what gets drawn, rather than the component's own alpha field.
    float Alpha() const { return fade->mat->color().a; }

    HeadInWallFade* fade = nullptr;
    Transform* head = nullptr;
};

TEST_F(Fade, BuildsItsOverlayInFrontOfTheEyes) {
    Begin();
    GameObject* quad = GameObject::Find("WallFadeQuad");
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->transform()->parent(), head);
    EXPECT_EQ(quad->transform()->localPosition(), Vector3(0.0f, 0.0f, 0.08f));
    EXPECT_EQ(quad->transform()->localScale(), Vector3(0.6f, 0.4f, 1.0f));
    EXPECT_EQ(quad->GetComponent<Collider>(), nullptr);
    auto* r = quad->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->shadowCastingMode(), ShadowCastingMode::Off);
    EXPECT_FALSE(r->receiveShadows());
    EXPECT_EQ(fade->mat->shader()->name(), "Sprites/Default");
    EXPECT_EQ(fade->mat->renderQueue(), 5000);
    EXPECT_EQ(fade->body.get(), GameObject::FindWithTag("Player")->transform());
    EXPECT_EQ(Alpha(), 0.0f);
}

TEST_F(Fade, BlackASixthOfASecondAfterContactAndClearAsSoonAfter) {
    Begin();
    Frame(5);
    // The facade starts at z = 0.8, so the head's centre is still 5 cm outside it; the probe's
    // radius makes the contact.
    HeadAt(0.0f, 0.75f); // the probe sphere reaches into the facade
    // Opacity changes by 6 per second, or 0.12 per frame: eight frames give 0.96, and the ninth
    // would reach 1.08 but is held at 1. Clearing runs at the same rate, 1 - 0.96 = 0.04 and then
    // 0.
    Frame(8);
    EXPECT_NEAR(Alpha(), 0.96f, 1e-4f);
    Frame(1);
    EXPECT_EQ(Alpha(), 1.0f);
    HeadAt(0.0f, 0.0f);
    Frame(8);
    EXPECT_NEAR(Alpha(), 0.04f, 1e-4f);
    Frame(1);
    EXPECT_EQ(Alpha(), 0.0f);
}

TEST_F(Fade, PushedThroughAThinWallStaysBlackUntilTheHeadIsBack) {
    Begin();
    // A clear spot 19 cm short of the fence, which becomes the last safe head position.
    HeadAt(2.8f, 0.0f);
    Frame(3);
    ASSERT_EQ(Alpha(), 0.0f);
    HeadAt(3.2f, 0.0f); // clear of the fence again, but behind it
    // The probe alone finds nothing here, so the darkness that follows must come from the line
    // between 2.8 and 3.2 crossing the fence.
    ASSERT_FALSE(fade->HeadTouchesObstacle());
    Frame(20);
    EXPECT_EQ(Alpha(), 1.0f);
    // The safe position must not advance while the head is behind the wall; otherwise the line
    // would no longer cross the fence and the view would clear on the wrong side.
    EXPECT_NEAR(fade->lastSafeHead.x, 2.8f, 1e-5f);
    HeadAt(2.7f, 0.0f);
    Frame(9);
    EXPECT_EQ(Alpha(), 0.0f);
}

TEST_F(Fade, SmallMovesNeverLineTest) {
    Begin();
    fade->hasSafe = true;
    const Vector3 eye = head->position();
    // All three moves cross the whole fence, x 2.99 to 3.01: a dx of 0.04 runs from 2.98 to 3.02.
    // Only the distance decides, and moves under 5 cm skip the line test.
    for (float dx : {0.04f, 0.049f, 0.06f}) {
        SCOPED_TRACE(dx);
        // Last clear just behind the fence, the head just past it.
        fade->lastSafeHead = {3.0f - dx * 0.5f, eye.y, eye.z};
        HeadAt(3.0f + dx * 0.5f, 0.0f);
        EXPECT_EQ(fade->HeadBehindWall(), dx >= 0.05f);
    }
    // Without a known clear position there is no line to test, so the answer is no.
    fade->hasSafe = false;
    EXPECT_FALSE(fade->HeadBehindWall());
}

TEST_F(Fade, WhatCountsAsAWall) {
    Begin();
    auto* coach = GameObject::Create("Coach")->AddComponent<FakeCoach>();
    GameObject* walker = GameObject::Create("Walker");
    walker->AddComponent<FakePedestrian>();
    Transform* rig = GameObject::FindWithTag("Player")->transform();
    // The boxes stand far from the head and IsWall is asked directly, so the outcome depends on
    // the collider and not on contact.
    const Vector3 at{10.0f, 1.5f, 10.0f};
    const Vector3 tall{1.0f, 3.0f, 1.0f};
    const float eyeY = head->position().y;
    struct Case {
        // The box is made only when its case runs, so no two of them share the spot.
        const char* name;
        std::function<GameObject*()> make;
        bool wall;
    };
    // Names match by case, so "road" is still a wall while "MainRoad" is not. Coach and pedestrian
    // parts are plain boxes, recognised through the object they hang under. The benches are
    // centred at y = 0, so their tops are at half their height: with the eyes at 1.65 m, a top at
    // 1.59 is too low to count and one at 1.61 counts.
    const Case cases[] = {
        {"plain building", [&] { return Box("Bldg_002", at, tall); }, true},
        {"rig child", [&] { return Box("Bag", at, tall, rig); }, false},
        {"dynamic body", [&] { GameObject* g = Box("Crate", at, tall); g->AddComponent<Rigidbody>(); return g; }, false},
        {"kinematic body", [&] {
             GameObject* g = Box("Door", at, tall);
             g->AddComponent<Rigidbody>()->SetIsKinematic(true);
             return g;
         }, true},
        {"pedestrian's part", [&] { return Box("Torso", at, tall, walker->transform()); }, false},
        {"coach's part", [&] { return Box("Torso", at, tall, coach->transform()); }, false},
        {"MainRoad", [&] { return Box("MainRoad", at, tall); }, false},
        {"XCollider", [&] { return Box("XCollider", at, tall); }, false},
        {"Border1", [&] { return Box("Border1", at, tall); }, false},
        {"Ground", [&] { return Box("Ground", at, tall); }, false},
        {"Floor_2", [&] { return Box("Floor_2", at, tall); }, false},
        {"Terrain", [&] { return Box("Terrain", at, tall); }, false},
        {"road in lower case", [&] { return Box("road", at, tall); }, true},
        {"top 6 cm below the eyes", [&] { return Box("Bench", {10.0f, 0.0f, 10.0f}, {1.0f, 2.0f * (eyeY - 0.06f), 1.0f}); }, false},
        {"top 4 cm below the eyes", [&] { return Box("Bench", {10.0f, 0.0f, 10.0f}, {1.0f, 2.0f * (eyeY - 0.04f), 1.0f}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = c.make();
        EXPECT_EQ(fade->IsWall(go->GetComponent<Collider>()), c.wall);
        // Removed at once, before the next case puts its box in the same place.
        Object::DestroyImmediate(go);
    }
    EXPECT_FALSE(fade->IsWall(nullptr));
    // Touching the rig's own capsule, the coach or a pedestrian never darkens the view.
    Box("Arm", head->position(), {0.3f, 0.3f, 0.3f}, walker->transform());
    Box("Hand", head->position(), {0.3f, 0.3f, 0.3f}, coach->transform());
    // More than twice the time needed to turn black, so any contact that counted would show.
    Frame(20);
    EXPECT_EQ(Alpha(), 0.0f);
}

TEST_F(Fade, WithoutAHeadThereIsNoOverlay) {
    // This building surrounds the origin, but with no camera there is no head to test. The
    // component still exists; it is disabled and has built neither material nor quad.
    Box("Bldg_003", {0.0f, 3.0f, 0.0f}, {6.0f, 6.0f, 6.0f});
    HeadInWallFade::Boot();
    Frame(10);
    HeadInWallFade* f = HeadInWallFade::Current();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->enabled());
    EXPECT_EQ(f->mat.get(), nullptr);
    EXPECT_EQ(GameObject::Find("WallFadeQuad"), nullptr);
}

TEST_F(Fade, AMainCameraServesWithoutALocomotion) {
    GameObject* eye = GameObject::Create("Eye");
    eye->SetTag("MainCamera");
    eye->AddComponent<Camera>();
    eye->transform()->SetPosition({0.0f, kEye, 0.0f});
    // The camera is inside this box from the start, so the probe alone has to darken the view; no
    // clear position was ever recorded.
    Box("Bldg_004", {0.0f, 3.0f, 0.0f}, {2.0f, 6.0f, 2.0f});
    HeadInWallFade::Boot();
    Frame(10);
    HeadInWallFade* f = HeadInWallFade::Current();
    EXPECT_EQ(f->cam.get(), eye->transform());
    EXPECT_EQ(f->body.get(), nullptr);
    EXPECT_EQ(f->mat->color().a, 1.0f);
}

TEST_F(Fade, EveryLoadedSceneGetsItsFadeBack) {
    engine->Start("FadeStreet");
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(load);
        if (load) {
            // The test never calls Boot itself, so the new scene's fade has to appear as part of
            // loading.
            SceneManager::LoadScene("FadeStreet");
            Frame(1);
        }
        std::vector<HeadInWallFade*> all;
        FindObjectsOfType(all, true);
        ASSERT_EQ(all.size(), 1u);
        fade = all.front();
        Frame(2);
        // Fetched again after each load, since the previous head belonged to the scene that was
        // replaced.
        head = fade->cam.get();
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head, GameObject::FindWithTag("Player")->transform()->FindDeep("CenterEyeAnchor"));
        HeadAt(0.0f, 0.75f);
        Frame(10);
        EXPECT_EQ(Alpha(), 1.0f);
    }
}

TEST_F(Fade, SteadyFramesAllocateNothing) {
    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
    Begin();
    GameObject* rig = GameObject::FindWithTag("Player");
    auto* steps = rig->AddComponent<GaitSyncedFootsteps>();
    std::vector<float> pcm(2205, 0.1f);
    steps->footstepClips = {AudioClip::Create("Step", std::move(pcm))};
    auto* gait = rig->GetComponent<GaitLocomotion>();
    // Lets set-up work and first-time allocations finish before the measured loop.
    Frame(100);
    long before = 0;
    float peak = 0.0f;
    // In each 40 frames the head spends 20 moving from x = 2.8 to 3.18, across the fence, and 20
    // at x = 0. z changes every 40 frames between 0 and 0.75, where the probe touches the facade.
    // Both the probe and the line test are thus exercised.
    for (int i = 0; i < 240; ++i) {
        // In and out of the facade and past the fence, a step every tenth frame.
        HeadAt(i % 40 < 20 ? 2.8f + 0.02f * static_cast<float>(i % 20) : 0.0f, i % 80 < 40 ? 0.0f : 0.75f);
        if (i % 10 == 0) ++gait->m_totalSteps;
        // Called directly instead of stepping the engine, so allocations made elsewhere in a frame
        // stay out of the count.
        steps->Update();
        fade->LateUpdate();
        peak = std::max(peak, fade->alpha);
        if (i == 39) before = alloc_count::Allocations(); // every source has sounded once
    }
    // Covers the 200 passes after i = 39. The two checks below show that sounds did play and the
    // view did turn black, so a zero is not the result of idle code.
    EXPECT_EQ(alloc_count::Allocations() - before, 0);
    EXPECT_GT(steps->soundsPlayed(), 0);
    EXPECT_EQ(peak, 1.0f);
}

} // namespace
} // namespace jv::test
