// The tracked-hand pointer: pinch hysteresis, which hand points, the ray's fallbacks and smoothing, and the
// bone search, on hands scripted through the simulated headset.
#include <gtest/gtest.h>

#include "menus/HandRayUtil.h"
#include "platform/xr/SimulatedHeadset.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

// Scripts simulated hands and reads back what HandRayUtil makes of them. A test sets tracking,
// pinch or bone positions, lets a frame pass so that the hand components take up the headset's
// state, and then asks for the pinch, the pointing hand or the ray. Tracking and pinch belong to a
// side of the headset, while smoothing and found bones are cached for each hand object. A test
// that needs an unsmoothed ray therefore makes a new hand.
constexpr Handedness R = Handedness::Right, L = Handedness::Left;

class HandRayTest : public test::EngineTest {
protected:
    // Tracking is switched on at the headset and not on the component, so callers run a frame
    // before they ask for a ray or a pinch.
    XRHand* MakeHand(const char* name, Handedness side) {
        auto* hand = GameObject::Create(name)->AddComponent<XRHand>(side);
        Headset().SetHandTracked(side, true);
        return hand;
    }
    // A child of `parent` at a world position.
    Transform* Bone(Transform* parent, const char* name, Vector3 at) {
        Transform* t = GameObject::Create(name)->transform();
        // The parent comes first because this call keeps local values. If the world position were
        // set before it, a tip meant for (0, 1.2, 0.5) under an unrotated hand at (0.2, 1.0, 0.2)
        // would land at (0.2, 2.2, 0.7).
        t->SetParent(parent, false);
        t->SetPosition(at);
        return t;
    }
    // Strength and flag are fed separately so that a test can set them against each other, such as
    // a raised flag at strength 0.
    void Pinch(Handedness side, float strength, bool flag) {
        Headset().SetPinch(side, HandFinger::Index, strength, flag);
        Frames(1);
    }
};

// Compares each axis on its own with a tolerance of 1e-4, a tenth of a millimetre for positions,
// so a failure names the axis that is off.
void ExpectNear(Vector3 a, Vector3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST_F(HandRayTest, PinchHysteresis) {
    XRHand* hand = MakeHand("RightHandAnchor", R);
    // The previous state is an argument, so the caller has to remember it. The last two rows show
    // why it matters: the same strength of 0.6 is no pinch when starting from open, but still a
    // pinch when one was already down.
    const struct {
        bool flag;
        float strength;
        bool wasDown, pinching;
    } cases[] = {
        {true, 0.0f, false, true},    // the hand's own flag
        {false, 0.74f, false, false}, {false, 0.75f, false, true},   // 0.75 starts a pinch
        {false, 0.39f, true, false},  {false, 0.4f, true, true},     // 0.4 holds it
        {false, 0.6f, false, false},  {false, 0.6f, true, true},
    };
    for (const auto& c : cases) {
        Pinch(R, c.strength, c.flag);
        EXPECT_EQ(HandRayUtil::IsPinching(hand, c.wasDown), c.pinching)
            << c.flag << " " << c.strength << " " << c.wasDown;
    }
    // Tracking goes first, then the strongest possible input is fed with the previous state down,
    // so only the loss of tracking can make the answer false.
    Headset().SetHandTracked(R, false);
    Pinch(R, 1.0f, true);
    EXPECT_FALSE(HandRayUtil::IsPinching(hand, true)) << "an untracked hand never pinches";
    EXPECT_FALSE(HandRayUtil::IsPinching(nullptr, true));
}

TEST_F(HandRayTest, WaveringStrengthClicksOnce) {
    XRHand* hand = MakeHand("RightHandAnchor", R);
    auto clicks = [&](std::initializer_list<float> strengths) {
        bool down = false;
        int n = 0;
        for (float s : strengths) {
            Pinch(R, s, false);
            const bool p = HandRayUtil::IsPinching(hand, down);
            // Adds one only on the step from open to pinched; the answer is then fed back as the
            // next previous state, as a menu would do from frame to frame.
            n += p && !down;
            down = p;
        }
        return n;
    };
    EXPECT_EQ(clicks({0.5f, 0.6f, 0.7f, 0.6f, 0.5f}), 0) << "0.6 never starts a pinch";
    // 0.8 starts the one click, and 0.5, 0.7 and 0.6 all stay at or above the holding limit of
    // 0.4, so the pinch never ends and cannot start again.
    EXPECT_EQ(clicks({0.5f, 0.8f, 0.5f, 0.7f, 0.5f, 0.7f, 0.6f}), 1);
    // 0.3 is under the holding limit and releases the pinch, so the second 0.8 counts as a new
    // click.
    EXPECT_EQ(clicks({0.8f, 0.3f, 0.8f}), 2);
}

TEST_F(HandRayTest, RightHandFirstLeftTakesOverInTheSameFrame) {
    XRHand* right = MakeHand("RightHandAnchor", R);
    XRHand* left = MakeHand("LeftHandAnchor", L);
    Frames(1);
    EXPECT_EQ(HandRayUtil::PickHand(right, left), right);
    Headset().SetHandTracked(R, false);
    Frames(1);
    EXPECT_EQ(HandRayUtil::PickHand(right, left), left);
    // The right hand is disabled before its tracking returns, so the next check shows that
    // tracking alone does not win the pointer back.
    right->SetEnabled(false);
    Headset().SetHandTracked(R, true);
    Frames(1);
    EXPECT_EQ(HandRayUtil::PickHand(right, left), left) << "a disabled hand does not point";
    // No frame runs after this, so the inactive object has to be noticed at the query itself. The
    // right hand is still disabled, which leaves no hand to pick.
    left->gameObject()->SetActive(false);
    EXPECT_EQ(HandRayUtil::PickHand(right, left), nullptr);
    EXPECT_EQ(HandRayUtil::PickHand(nullptr, nullptr), nullptr);
}

// The first ray of a hand seeds its smoothing, so it is the raw ray of each fallback.
TEST_F(HandRayTest, RayOriginAndDirectionFallbacks) {
    const Vector3 tip{0.0f, 1.2f, 0.5f}, index1{0.0f, 1.2f, 0.4f}, wrist{0.0f, 1.1f, 0.3f}, handAt{0.2f, 1.0f, 0.2f};
    GameObject* headGo = GameObject::Create("Head");
    headGo->transform()->SetPosition({0.0f, 1.6f, 0.0f});
    // The head is turned away from +z while the hand keeps facing it, so a ray that wrongly took
    // the head's forward would show up in the expected directions.
    headGo->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    const Transform* head = headGo->transform();
    const Vector3 fwd = Vector3::forward();
    // Both parts are normalised before weighting, so bone lengths do not shift the 3:1 mix. Here
    // (0, 0, 1) and about (0, 0.447, 0.894) blend to about (0, 0.114, 0.994).
    const Vector3 blend = ((tip - index1).normalized() * 0.75f + (tip - wrist).normalized() * 0.25f).normalized();
    // Without a tip the origin is moved forward from what is left: index1 at z 0.4 gives 0.47, and
    // the bare hand at z 0.2 gives 0.32. With neither tip nor wrist, the direction runs from a
    // point 0.15 below the head, at height 1.45, through that origin.
    const struct {
        const char* what;
        bool hasTip, hasIndex1, hasWrist, withHead;
        Vector3 origin, direction;
    } cases[] = {
        {"tip, index1 and wrist", true, true, true, true, tip, blend},
        {"tip and index1", true, true, false, true, tip, (tip - index1).normalized()},
        {"index1 only, wrist", false, true, true, true, index1 + fwd * 0.07f, (index1 + fwd * 0.07f - wrist).normalized()},
        {"index1 only, head", false, true, false, true, index1 + fwd * 0.07f,
         (index1 + fwd * 0.07f - (head->position() - Vector3::up() * 0.15f)).normalized()},
        {"no bones, no head", false, false, false, false, handAt + fwd * 0.12f, fwd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs its own hand: a reused one would ease from the previous row's ray instead
        // of starting at the raw one.
        XRHand* hand = MakeHand("RightHandAnchor", R);
        hand->transform()->SetPosition(handAt);
        if (c.hasTip) Bone(hand->transform(), "Hand_IndexTip", tip);
        if (c.hasIndex1) Bone(hand->transform(), "Hand_Index1", index1);
        if (c.hasWrist) Bone(hand->transform(), "Hand_WristRoot", wrist);
        Frames(1);
        Ray ray;
        ASSERT_TRUE(HandRayUtil::GetRay(hand, false, c.withHead ? head : nullptr, ray));
        ExpectNear(ray.origin, c.origin, "origin");
        ExpectNear(ray.direction, c.direction, "direction");
        Object::Destroy(hand->gameObject());
    }
    // Bones on top of each other: the hand's own forward; with no head and a zero direction, world forward.
    XRHand* hand = MakeHand("RightHandAnchor", R);
    // Turning the hand to face left tells its own forward apart from world forward, which would
    // otherwise be the same vector.
    hand->transform()->SetRotation(Quaternion::Euler(0, -90, 0));
    Bone(hand->transform(), "Hand_IndexTip", tip);
    Bone(hand->transform(), "Hand_Index1", tip);
    Frames(1);
    Ray ray;
    ASSERT_TRUE(HandRayUtil::GetRay(hand, true, head, ray));
    ExpectNear(ray.direction, Vector3::left(), "coincident bones");

    Headset().SetHandTracked(R, false);
    Frames(1);
    // The ray still holds the values of the last successful call, so the zeros checked next prove
    // that a failed call clears its output.
    EXPECT_FALSE(HandRayUtil::GetRay(hand, false, head, ray));
    ExpectNear(ray.origin, Vector3::zero(), "untracked origin");
    ExpectNear(ray.direction, Vector3::zero(), "untracked direction");
}

TEST_F(HandRayTest, RayFreezesWhileAPinchBuilds) {
    XRHand* hand = MakeHand("RightHandAnchor", R);
    Transform* tip = Bone(hand->transform(), "Hand_IndexTip", {0.0f, 1.2f, 0.5f});
    Bone(hand->transform(), "Hand_Index1", {0.0f, 1.2f, 0.4f});
    Frames(1);
    Ray seeded;
    // This query seeds the smoothing before the finger moves; without it the next call would
    // itself be the first and return the moved ray.
    ASSERT_TRUE(HandRayUtil::GetRay(hand, false, nullptr, seeded));

    tip->SetPosition({0.0f, 1.3f, 0.5f});
    // 0.3 is above the freezing limit but far below the 0.75 that starts a pinch, so the ray
    // already holds still before any click, while the closing finger moves the tip.
    Pinch(R, 0.3f, false);
    Ray ray;
    ASSERT_TRUE(HandRayUtil::GetRay(hand, false, nullptr, ray));
    ExpectNear(ray.origin, seeded.origin, "frozen origin above 0.25");
    ExpectNear(ray.direction, seeded.direction, "frozen direction above 0.25");

    // 0.2 alone would not freeze the ray, so here only the flag can be holding it.
    Pinch(R, 0.2f, true);
    ASSERT_TRUE(HandRayUtil::GetRay(hand, false, nullptr, ray));
    ExpectNear(ray.origin, seeded.origin, "frozen while the hand reports a pinch");

    // Released: the ray eases towards the finger by 25 x the frame time.
    Pinch(R, 0.0f, false);
    ASSERT_TRUE(HandRayUtil::GetRay(hand, false, nullptr, ray));
    // A frame lasts 1/72 s, so one step covers about 0.347 of the way: the origin's height goes
    // from 1.2 to about 1.235 on its way to 1.3.
    const float t = 25.0f / 72.0f;
    ExpectNear(ray.origin, Vector3::Lerp(seeded.origin, tip->position(), t), "eased origin");
    // Each step leaves about 65% of the gap, so forty more bring the 0.1 offset far below the
    // tolerance.
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        HandRayUtil::GetRay(hand, false, nullptr, ray);
    }
    ExpectNear(ray.origin, tip->position(), "settled origin");
}

TEST_F(HandRayTest, BonesByNameThenBySkeleton) {
    // Names in any letter case and spelling; one object may fill two slots ("wrist" inside "index1_wrist").
    XRHand* hand = MakeHand("hand_r", R);
    Transform* tip = Bone(hand->transform(), "R_INDEX_TIP", Vector3::zero());
    // This bone hangs under the tip and not under the hand, so the search has to go deeper than
    // direct children.
    Transform* both = Bone(tip, "index1_wrist", Vector3::zero());
    HandRayUtil::HandBonesCache c;
    HandRayUtil::FindBones(hand, c);
    EXPECT_EQ(c.indexTip.get(), tip);
    EXPECT_EQ(c.index1.get(), both);
    EXPECT_EQ(c.wrist.get(), both);
    EXPECT_EQ(c.skeleton.get(), nullptr);

    // A skeleton on a child: once its bones exist, its ids overwrite what the names found.
    GameObject* skelGo = GameObject::Create("Skeleton");
    skelGo->transform()->SetParent(hand->transform(), false);
    auto* skeleton = skelGo->AddComponent<XRHandSkeleton>(R);
    HandRayUtil::HandBonesCache d;
    HandRayUtil::FindBones(hand, d);
    EXPECT_EQ(d.skeleton.get(), skeleton);
    EXPECT_EQ(d.indexTip.get(), tip) << "no bones yet";
    Frames(1);
    ASSERT_TRUE(skeleton->isInitialized());
    // With this slot emptied, the tip found next cannot be a leftover. The other two slots still
    // hold the object found by name, so their checks show that the skeleton's bones replace it.
    d.indexTip.Reset();
    HandRayUtil::FindBones(hand, d);
    EXPECT_EQ(d.indexTip.get(), skeleton->FindBone(HandBone::IndexTip));
    EXPECT_EQ(d.index1.get(), skeleton->FindBone(HandBone::Index1));
    EXPECT_EQ(d.wrist.get(), skeleton->FindBone(HandBone::WristRoot));

    // A skeleton on a parent is found too.
    GameObject* upper = GameObject::Create("Upper");
    upper->AddComponent<XRHandSkeleton>(L);
    XRHand* other = MakeHand("LeftHandAnchor", L);
    other->transform()->SetParent(upper->transform(), false);
    HandRayUtil::HandBonesCache e;
    HandRayUtil::FindBones(other, e);
    EXPECT_EQ(e.skeleton.get(), upper->GetComponent<XRHandSkeleton>());
}

TEST_F(HandRayTest, CacheIsPerHandAndForgetsDestroyedHands) {
    XRHand* first = MakeHand("RightHandAnchor", R);
    // The flag is written through the returned reference, so the next query sees it only if it
    // gets the same entry and not a copy or a new one.
    HandRayUtil::GetCache(first).hasSmooth = true;
    EXPECT_TRUE(HandRayUtil::GetCache(first).hasSmooth) << "kept between queries";
    Object::DestroyImmediate(first->gameObject());
    // Many new hands: whichever lands where the old one lived starts afresh.
    for (int i = 0; i < 8; ++i) {
        XRHand* h = MakeHand("RightHandAnchor", R);
        // A new hand may be given the address of the destroyed one, so an entry matched by address
        // alone would come back with the old flag. Nothing sets the flag on these hands, so a true
        // value could come only from the first.
        EXPECT_FALSE(HandRayUtil::GetCache(h).hasSmooth) << i;
        Object::DestroyImmediate(h->gameObject());
    }
}

} // namespace
} // namespace jv
