/*
 * Checks how a camera maps world points to the viewport and back, how the main camera is picked,
 * and which full-screen passes are collected for drawing. The projection cases feed each viewport
 * point back to the camera, so the depth kept in its z has to survive the trip. The other two
 * tests change tags, switches and colours and expect the very next call to show it, with no frame
 * run in between.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/FullScreenPass.h"
#include "platform/render/RenderWorld.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

using CameraTest = test::EngineTest;

void ExpectNear(Vector3 got, Vector3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

TEST_F(CameraTest, ViewportProjectionAheadBehindAndAside) {
    GameObject* go = GameObject::Create("Eye");
    go->transform()->SetPosition({0, 1, 0});
    go->transform()->SetEulerAngles({0, 90, 0});  // looking along +x; its right is -z
    auto* cam = go->AddComponent<Camera>();
    cam->SetFieldOfView(60);
    cam->SetPixelSize(200, 100);
    const float tanHalf = std::tan(30.0f * Mathf::Deg2Rad);
    const float d = 10.0f;

    struct Case {
        const char* name;
        Vector3 world;
        Vector3 viewport;
    };
    // At depth 10 the view reaches 10 * tan 30 = 5.77 up from its centre and, with an aspect of
    // 200 / 100 = 2, 11.55 to each side. The point aside lies 23.1 to the left, twice that half
    // width, so its x is 0.5 - 1 = -0.5: points out of view are not clamped.
    const Case cases[] = {
        {"ahead", {d, 1, 0}, {0.5f, 0.5f, d}},
        {"right edge", {d, 1, -d * tanHalf * 2.0f}, {1.0f, 0.5f, d}},
        {"top edge", {d, 1 + d * tanHalf, 0}, {0.5f, 1.0f, d}},
        {"aside, out of view", {d, 1, d * tanHalf * 4.0f}, {-0.5f, 0.5f, d}},
        {"behind", {-d, 1, 0}, {0.5f, 0.5f, -d}},
        // Behind and to the right: mirrored across the centre, like a real projection.
        {"behind right", {-d, 1, -d * tanHalf * 2.0f}, {0.0f, 0.5f, -d}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 v = cam->WorldToViewportPoint(c.world);
        ExpectNear(v, c.viewport);
        ExpectNear(cam->ViewportToWorldPoint(v), c.world, 1e-3f);
    }
    // A point on the eye plane stays finite.
    Vector3 eye = cam->WorldToViewportPoint({0, 1, 5});
    // The depth is 0 here, so a bare perspective division would give infinity.
    EXPECT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y));

    // Rays start on the near plane and run through the point.
    Ray r = cam->ScreenPointToRay({150, 50, 0});
    // Pixel 150 of 200 is viewport x 0.75, halfway from the centre to the right edge. At the near
    // distance 0.3 the half width is 0.6 * tanHalf, so the origin sits 0.3 * tanHalf towards -z.
    ExpectNear(r.origin, {0.3f, 1, -0.3f * tanHalf});
    // The ray already starts at x = 0.3, so a length of (10 - 0.3) / direction.x brings it to
    // depth 10.
    Vector3 onRay = r.GetPoint(d / r.direction.x - 0.3f / r.direction.x);
    ExpectNear(cam->WorldToViewportPoint(onRay), {0.75f, 0.5f, d}, 1e-3f);
}

TEST_F(CameraTest, MainCameraPrefersTheTaggedEnabledOne) {
    EXPECT_EQ(Camera::main(), nullptr);
    auto* first = GameObject::Create("A")->AddComponent<Camera>();
    GameObject* taggedGo = GameObject::Create("B");
    taggedGo->SetTag("MainCamera");
    auto* tagged = taggedGo->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), tagged);
    tagged->SetEnabled(false);
    // With the tagged camera off, an enabled one without the tag stands in.
    EXPECT_EQ(Camera::main(), first);
    tagged->SetEnabled(true);
    taggedGo->SetActive(false);
    EXPECT_EQ(Camera::main(), first);
    Object::Destroy(first->gameObject());
    // The destroyed camera is passed over before a frame has run, and the tagged one is still
    // inactive.
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, FullScreenPassesDrawWhenVisibleInOrder) {
    GameObject* go = GameObject::Create("Fades");
    // Added first but given the higher order, so creation order alone would fail the check below.
    auto* late = go->AddComponent<FullScreenPass>();
    auto* early = go->AddComponent<FullScreenPass>();
    late->SetOrder(10);
    late->SetColor({0, 0, 0, 0.5f});
    early->SetColor({0, 0, 0, 1});
    std::vector<FullScreenPass*> out;
    RenderWorld::Get().CollectPasses(out);
    EXPECT_EQ(out, (std::vector<FullScreenPass*>{early, late}));
    early->SetColor(Color::clear());  // a finished fade draws nothing
    // The same vector is passed again: its old contents are replaced, not added to.
    RenderWorld::Get().CollectPasses(out);
    EXPECT_EQ(out, std::vector<FullScreenPass*>{late});
}

} // namespace
} // namespace jv
