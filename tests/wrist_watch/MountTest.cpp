// Where the watch sits: on the left controller or the left wrist, hidden when neither is tracked, and the
// pose rules of each wrist bone convention.
#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/render/Renderer.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/xr/XR.h"
#include "wrist_watch/WatchFixture.h"

namespace jv::test {
namespace {

constexpr Handedness L = Handedness::Left, R = Handedness::Right;

float AngleDeg(const Quaternion& a, const Quaternion& b) {
    const float d = std::min(1.0f, std::fabs(Quaternion::Dot(a, b)));
    return 2.0f * std::acos(d) * Mathf::Rad2Deg;
}

TEST_F(WatchTest, TheWatchIsBuiltOnTheLeftControllerAndTheBandModelHides) {
    StartRig();
    ASSERT_NE(Watch(), nullptr);
    EXPECT_EQ(Watch()->name(), "JorvaneWatch");
    EXPECT_EQ(ParentName(), "LeftControllerAnchor");
    Transform* w = Watch()->transform();
    ASSERT_NE(w->Find("Cylinder"), nullptr);
    ASSERT_NE(w->Find("Cube"), nullptr);
    ASSERT_NE(w->Find("Face"), nullptr);
    EXPECT_EQ(w->Find("Cube")->localPosition(), Vector3(-0.031f, 0.0f, 0.0f));
    EXPECT_NEAR(w->Find("Face")->localPosition().x, -0.0352f, 1e-6f);
    // The screen faces out of the band's -x side: its forward is the watch's +x.
    EXPECT_NEAR(Vector3::Distance(w->Find("Face")->forward(), w->right()), 0.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Distance(w->Find("Face")->up(), -w->up()), 0.0f, 1e-5f);
    EXPECT_EQ(stats->DisplayRoot()->transform()->parent(), w->Find("Face"));
    EXPECT_EQ(w->localPosition(), mount->watchPos);
    // The band object now follows the rig, not the hand, and its own model is hidden.
    EXPECT_EQ(stats->transform()->parent()->gameObject()->name(), "TrackingSpace");
    std::vector<Renderer*> own;
    stats->GetComponentsInChildren(own, true);
    ASSERT_FALSE(own.empty());
    for (Renderer* r : own) EXPECT_FALSE(r->enabled());
}

TEST_F(WatchTest, TheMountFollowsWhatIsTracked) {
    StartRig();
    struct Row {
        const char* what;
        bool handsTracked, controllersTracked, controllersInHand, hideWhenLost;
        const char* parent;
        bool shown;
    } rows[] = {
        {"hands up, controllers on the table", true, true, false, true, "Hand_WristRoot", true},
        {"hands and held controllers", true, true, true, true, "Hand_WristRoot", true},
        {"hand lost, controller held", false, true, true, true, "LeftControllerAnchor", true},
        {"nothing tracked", false, false, true, true, "LeftControllerAnchor", false},
        {"nothing tracked, kept in view", false, false, true, false, "LeftControllerAnchor", true},
        {"hand back", true, false, true, true, "Hand_WristRoot", true},
        {"nothing tracked after the wrist", false, false, true, false, "Hand_WristRoot", true},
    };
    for (const Row& r : rows) {
        mount->hideWhenLost = r.hideWhenLost;
        for (Handedness s : {L, R}) {
            H().SetHandTracked(s, r.handsTracked);
            H().SetControllerTracked(s, r.controllersTracked, r.controllersTracked);
            H().SetControllerInHand(s, r.controllersInHand);
        }
        Frames(2);
        EXPECT_EQ(ParentName(), r.parent) << r.what;
        EXPECT_EQ(Watch()->activeSelf(), r.shown) << r.what;
        EXPECT_EQ(mount->IsOnHand(), std::string(r.parent) == "Hand_WristRoot") << r.what;
    }
}

// A rig without its left controller anchor: no watch, the band model stays, and the anchor is looked for
// every 0.25 s until it comes.
TEST(MountSearchTest, WithoutALeftAnchorTheBandModelStaysUntilOneAppears) {
    TempDir data;
    Engine engine;
    SceneManager::Register("NoAnchor", [] {
        GameObject* rig = BuildPlayerRig({0.0f, 0.0f, 0.0f}, 0.0f, 0);
        GameObject* anchor = rig->transform()->FindDeep("LeftControllerAnchor")->gameObject();
        anchor->SetName("SpareAnchor");
    });
    engine.Start("NoAnchor");
    for (int i = 0; i < 10; ++i) engine.Step(1.0f / 72.0f);
    SmartbandStatsSync* s = SmartbandStatsSync::Instance();
    ASSERT_NE(s, nullptr);
    SmartbandMount* m = s->GetComponent<SmartbandMount>();
    EXPECT_EQ(m->WatchObject(), nullptr);
    std::vector<Renderer*> own;
    s->GetComponentsInChildren(own, true);
    ASSERT_FALSE(own.empty());
    EXPECT_TRUE(own[0]->enabled());
    // The anchor appears: within a search period the watch is on it and the band model hides.
    GameObject::Find("SpareAnchor")->SetName("LeftControllerAnchor");
    engine.Step(1.0f / 72.0f);
    EXPECT_EQ(m->WatchObject(), nullptr);
    engine.RunFor(0.26f);
    ASSERT_NE(m->WatchObject(), nullptr);
    EXPECT_EQ(m->WatchObject()->transform()->parent()->gameObject()->name(), "LeftControllerAnchor");
    EXPECT_FALSE(own[0]->enabled());
}

TEST(MountSearchTest, AStaleWatchUnderTheAnchorIsRemovedAtStart) {
    TempDir data;
    Engine engine;
    SceneManager::Register("Stale", [] {
        GameObject* rig = BuildPlayerRig({0.0f, 0.0f, 0.0f}, 0.0f, 0);
        Transform* anchor = rig->transform()->FindDeep("LeftControllerAnchor");
        for (const char* n : {"JorvaneWatch", "JorvaneWatch (old)"})
            GameObject::Create(n)->transform()->SetParent(anchor, false);
    });
    engine.Start("Stale");
    engine.Step(1.0f / 72.0f);
    Transform* anchor = GameObject::Find("LeftControllerAnchor")->transform();
    int watches = 0;
    for (Transform* c : anchor->children()) watches += c->gameObject()->name().find("JorvaneWatch") != std::string::npos;
    EXPECT_EQ(watches, 1);
    EXPECT_EQ(SmartbandStatsSync::Instance()->GetComponent<SmartbandMount>()->WatchObject()->transform()->parent(),
              anchor);
}

// Each wrist-bone convention has its turn: the pose follows the name of the node the watch hangs on.
TEST_F(WatchTest, EachWristBoneConventionHasItsTurn) {
    StartRig();
    mount->handWatchPos = {0.02f, -0.01f, 0.005f};
    mount->handWatchEuler = {10.0f, 20.0f, 30.0f};
    const Quaternion touch = Quaternion::Euler(10.0f, 20.0f, 30.0f);
    struct Row {
        const char* bone;
        Quaternion f; // identity: HandBase alone
        bool fixed;
    } rows[] = {{"Hand_WristRoot", Quaternion::identity(), false},
                {"b_l_wrist", Quaternion::identity(), false},
                {"L_Wrist", SmartbandMount::LeftHandMeshFromBlWrist, true},
                {"XRHand_Wrist", SmartbandMount::LeftHandMeshFromBlWrist, true},
                {"SomeWristBone", SmartbandMount::OvrWristFixup, true}};
    Transform* hand = GameObject::Find("LeftHandAnchor")->transform();
    for (const Row& r : rows) {
        GameObject* bone = GameObject::Create(r.bone);
        bone->transform()->SetParent(hand, false);
        bone->transform()->SetLocalRotation(Quaternion::Euler(5.0f, 50.0f, 0.0f));
        mount->AttachWatch(bone->transform(), true);
        Transform* w = Watch()->transform();
        const Vector3 pos = r.fixed ? r.f * mount->handWatchPos : mount->handWatchPos;
        const Quaternion rot = r.fixed ? r.f * SmartbandMount::HandBase * touch : SmartbandMount::HandBase * touch;
        EXPECT_NEAR(Vector3::Distance(w->localPosition(), pos), 0.0f, 1e-6f) << r.bone;
        EXPECT_NEAR(AngleDeg(w->localRotation(), rot), 0.0f, 0.1f) << r.bone;
        mount->handWatchPos = {0.02f, -0.01f, 0.005f};
        mount->handWatchEuler = {10.0f, 20.0f, 30.0f};
    }
}

// A grab on the wrist, released: the pose is read back through the bone's rule, so putting it back where the
// rule says gives the place the runner left it. Without a skeleton the wrist is a node under the hand, or
// the hand itself.
TEST(MountReleaseTest, AReleaseOnEachWristIsReadBackThroughItsRule) {
    for (const char* bone : {"b_l_wrist", "L_Wrist", "XRHand_Wrist", ""}) {
        TempDir data;
        Paths::SetPersistentDataPath(data.path());
        Engine engine;
        SceneManager::Register("Wrist", [bone] {
            BuildPlayerRig({0.0f, 0.0f, 0.0f}, 0.0f, 0);
            GameObject* hand = GameObject::Find("[BuildingBlock] Hand Tracking left");
            Object::DestroyImmediate(hand->GetComponent<XRHandSkeleton>());
            if (*bone) {
                GameObject* b = GameObject::Create(bone);
                b->transform()->SetParent(hand->transform(), false);
                b->transform()->SetLocalPositionAndRotation({0.0f, 0.01f, 0.0f}, Quaternion::Euler(0.0f, 40.0f, 10.0f));
            }
        });
        engine.Start("Wrist");
        auto& h = Headset();
        h.SetHandTracked(L, true);
        h.SetHandRootPose(L, {-0.2f, 1.0f, 0.3f}, Quaternion::Euler(0.0f, 0.0f, 90.0f));
        for (int i = 0; i < 3; ++i) engine.Step(1.0f / 72.0f);
        SmartbandMount* m = SmartbandStatsSync::Instance()->GetComponent<SmartbandMount>();
        Transform* w = m->WatchObject()->transform();
        const std::string expectParent = *bone ? bone : "[BuildingBlock] Hand Tracking left";
        ASSERT_EQ(w->parent()->gameObject()->name(), expectParent);
        m->ToggleCalibration();
        h.SetHandTracked(R, true);
        h.SetHandRootPose(R, {0.1f, 1.0f, 0.3f}, Quaternion::identity());
        engine.Step(1.0f / 72.0f);
        h.SetPinch(R, HandFinger::Index, 0.9f);
        engine.Step(1.0f / 72.0f);
        // The right hand carries the watch away and turns it.
        h.SetHandRootPose(R, {0.12f, 1.05f, 0.28f}, Quaternion::Euler(20.0f, 35.0f, -15.0f));
        for (int i = 0; i < 3; ++i) engine.Step(1.0f / 72.0f);
        const Vector3 heldPos = w->localPosition();
        const Quaternion heldRot = w->localRotation();
        EXPECT_GT(Vector3::Distance(heldPos, m->handWatchPos), 0.01f) << expectParent;
        h.SetPinch(R, HandFinger::Index, 0.0f);
        engine.Step(1.0f / 72.0f);
        ASSERT_EQ(w->parent()->gameObject()->name(), expectParent);
        // Saved at once, and the bone's rule puts it back where it was let go.
        EXPECT_EQ(Prefs::GetString(SmartbandMount::CalibKey), m->PoseString()) << expectParent;
        m->ApplyWatchPose();
        EXPECT_NEAR(Vector3::Distance(w->localPosition(), heldPos), 0.0f, 1e-4f) << expectParent;
        EXPECT_NEAR(AngleDeg(w->localRotation(), heldRot), 0.0f, 0.02f) << expectParent;
    }
}

} // namespace
} // namespace jv::test
