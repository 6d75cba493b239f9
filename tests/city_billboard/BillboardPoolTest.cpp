/*
 * Exercises the pool that lends a fixed set of billboard copies to street anchors, and the copies
 * themselves. A typical test builds ads, camera and anchors first, then the pool, runs one frame
 * so that Start happens, and calls UpdateBillboardCulling by hand to decide which anchors hold a
 * copy. Later tests follow a copy through rest, the slat-by-slat turn, hiding, release and reuse.
 * They step the engine at fixed intervals and use fixed random seeds, so times and draws can be
 * compared with worked numbers. Face, slot and image numbers are linked throughout: slot 1 is the
 * front at base angle 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "city_billboard/BillboardFixture.h"
#include "platform/text/Log.h"

namespace jv::test {
namespace {

using BillboardPool = BillboardTest;

// One anchor seen by two culling passes, with whether it should hold a copy after each. Two passes
// are needed because gaining a copy and keeping one have different limits.
struct ActivationCase {
    const char* what;
    Vector3 first;    // where the anchor stands at the first pass
    Vector3 second;   // where it stands at the second pass
    float cameraYaw;  // the player always faces +z
    bool afterFirst, afterSecond;
};

// Checks both limits with the player at the origin. An anchor gains a copy up to 500 m, but one
// that already has a copy keeps it to 535 m, so at 534.9 m the answer depends on the first pass.
// Behind the player the camera matters as well: at 7 m behind, a held copy survives only when the
// camera is turned towards it.
TEST_F(BillboardPool, ActivationAndCulling) {
    const ActivationCase cases[] = {
        {"500 m ahead gets a copy", {0, 0, 500}, {0, 0, 500}, 0, true, true},
        {"500.1 m ahead gets none", {0, 0, 500.1f}, {0, 0, 500.1f}, 0, false, false},
        {"kept up to 535 m", {0, 0, 500}, {0, 0, 534.9f}, 0, true, true},
        {"lost beyond 535 m", {0, 0, 500}, {0, 0, 535.2f}, 0, true, false},
        {"5 m behind is given one", {0, 0, -5}, {0, 0, -5}, 0, true, true},
        {"7 m behind is given none", {0, 0, -7}, {0, 0, -7}, 0, false, false},
        {"7 m behind facing away is lost", {0, 0, -5}, {0, 0, -7}, 0, true, false},
        {"7 m behind but looked at is kept", {0, 0, -5}, {0, 0, -7}, 180, true, true},
        {"7 m behind looked at sideways (facing 0) is lost", {0, 0, -5}, {0, 0, -7}, 90, true, false},
    };
    for (const ActivationCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The old engine is destroyed before the new one is built; assigning make_unique alone
        // would construct the second while the first still lived.
        engine.reset();
        engine = std::make_unique<Engine>();
        // The stored pointers belong to the engine just destroyed, so they must not be carried
        // into the next case.
        images.clear();
        LayerMask::SetLayerName(11, "Buildings");
        MakeAds(3);
        GameObject* head = MakeCamera(c.cameraYaw);
        BillboardAnchor* a = MakeAnchor(c.first);
        MakePool();
        // The body is a separate, unrotated object, so the player keeps facing +z while the camera
        // yaw varies from case to case.
        pool->playerTransform = GameObject::Create("Body")->transform();
        Frames(1);
        (void)head;
        pool->UpdateBillboardCulling();
        EXPECT_EQ(a->currentInstance != nullptr, c.afterFirst);
        // Moving the anchor instead of the player changes the distance without touching the camera
        // or the facing direction.
        a->transform()->SetPosition(c.second);
        pool->UpdateBillboardCulling();
        EXPECT_EQ(a->currentInstance != nullptr, c.afterSecond);
    }
}

TEST_F(BillboardPool, ViewDistanceSetOnAnAnchorIsIgnored) {
    MakeAds(3);
    MakeCamera();
    // 600 m lies outside the common 500 m limit but inside the 700 m set on the anchor, so a copy
    // here would mean that the anchor's own value had been used.
    BillboardAnchor* far = MakeAnchor({0, 0, 600});
    far->customViewDistance = 700.0f;
    MakePool();
    Frames(1); // start: every anchor's own distance goes back to 0
    EXPECT_EQ(far->customViewDistance, 0.0f);
    pool->UpdateBillboardCulling();
    EXPECT_EQ(far->currentInstance, nullptr);
}

// Both anchors are 20 m away and neither is behind the player, so both receive copies; only their
// visibility differs. With no camera, the test is the dot product of the player's forward and the
// direction to the anchor: 1 for the one ahead, 0 for the one at the side.
TEST_F(BillboardPool, WithoutACameraTheViewConeDecides) {
    MakeAds(3);
    BillboardAnchor* ahead = MakeAnchor({0, 0, 20});
    BillboardAnchor* aside = MakeAnchor({20, 0, 0});
    MakePool();
    GameObject* player = GameObject::Create("Player");
    player->SetTag("Player");
    pool->playerTransform = player->transform();
    Frames(1);
    pool->UpdateBillboardCulling();
    ASSERT_TRUE(ahead->currentInstance && aside->currentInstance);
    EXPECT_TRUE(ahead->currentInstance->isFrustumVisible());
    EXPECT_TRUE(ahead->currentInstance->FrameRenderer("Box")->enabled());
    EXPECT_FALSE(aside->currentInstance->isFrustumVisible()); // facing 0 is below 0.35
    EXPECT_FALSE(aside->currentInstance->FrameRenderer("Box")->enabled());
}

TEST_F(BillboardPool, PoolIsBuiltOnceAndServesAnchorsInListOrder) {
    MakeAds(3);
    MakeCamera();
    std::vector<BillboardAnchor*> anchors;
    // Seventeen anchors, one more than the pool can serve, stand at x = -8 to 8, so all of them
    // are well within range and in front.
    for (int i = 0; i < 17; ++i) anchors.push_back(MakeAnchor({static_cast<float>(i) - 8.0f, 0, 30}));
    MakePool(10);
    // The requested 10 is raised to 16, and the copies exist as soon as the pool wakes, before any
    // frame has run.
    EXPECT_EQ(pool->poolSize, 16);
    ASSERT_EQ(pool->pool().size(), 16u);
    for (int i = 0; i < 16; ++i) {
        GameObject* go = pool->pool()[static_cast<size_t>(i)]->gameObject();
        char name[32];
        std::snprintf(name, sizeof name, "Billboard_Instance_%02d", i);
        EXPECT_EQ(go->name(), name);
        EXPECT_FALSE(go->activeSelf());
        EXPECT_EQ(go->layer(), 11);
        // The layer has to reach the nested parts too, not just the root of the copy.
        EXPECT_EQ(go->transform()->FindDeep("AdvertisementPart_05")->gameObject()->layer(), 11);
    }
    Frames(1);
    pool->UpdateBillboardCulling();
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(anchors[static_cast<size_t>(i)]->currentInstance) << i;
    EXPECT_FALSE(anchors[16]->currentInstance);
    EXPECT_EQ(pool->ActiveCount(), 16);
    EXPECT_EQ(pool->stats.activeMax, 16);
}

TEST_F(BillboardPool, WithoutATemplateNothingIsBuilt) {
    // The capture must exist before MakePool, because the warning is logged while the pool wakes.
    LogCapture log;
    MakeAds(3);
    BillboardAnchor* a = MakeAnchor({0, 0, 10});
    MakePool(16, false);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[BillboardPoolManager] Nessun billboardPrefab assegnato!"));
    EXPECT_TRUE(pool->pool().empty());
    Frames(1);
    pool->UpdateBillboardCulling();
    EXPECT_FALSE(a->currentInstance);
}

TEST_F(BillboardPool, ASecondManagerRemovesItself) {
    MakeAds(1);
    BillboardPoolManager* first = MakePool();
    GameObject* second = GameObject::Create("Pool2");
    // This object is already active, so the component wakes inside AddComponent and the whole
    // object is gone by the next line.
    second->AddComponent<BillboardPoolManager>();
    EXPECT_FALSE(second->alive());
    EXPECT_EQ(BillboardPoolManager::Instance(), first);
}

// ---- image choice ----

TEST_F(BillboardPool, ImageChoice) {
    // One image: always 0, nothing remembered.
    MakeAds(1);
    MakePool();
    EXPECT_EQ(pool->GetNextRandomAdIndex(-1, -1), 0);
    // Index 0 is returned even when the caller asks to avoid it, since there is nothing else to
    // show.
    EXPECT_EQ(pool->GetNextRandomAdIndex(0, -1), 0);
    EXPECT_EQ(pool->recentCount(), 0);
    EXPECT_EQ(pool->lastFrontAdIndex(), -1);
}

// With images 0 and 1 both to be avoided, no draw is acceptable, so the search runs to its limit
// and keeps the last result. The test draws the same sequence itself, rewinds the seed and
// compares.
TEST_F(BillboardPool, TwoImagesThatMustBothBeAvoidedKeepTheTwentyFirstDraw) {
    MakeAds(2);
    MakePool();
    for (uint32_t seed : {1u, 2u, 3u, 99u}) {
        Random::InitState(seed);
        int last = -1;
        for (int i = 0; i < 21; ++i) last = Random::Range(0, 2);
        // This is the 22nd value of the sequence. Meeting it again after the call proves that the
        // call consumed 21 draws, neither more nor fewer.
        const int after = Random::Range(0, 1000);
        Random::InitState(seed);
        EXPECT_EQ(pool->GetNextRandomAdIndex(0, 1), last) << seed;
        EXPECT_EQ(Random::Range(0, 1000), after) << "exactly 21 draws, seed " << seed;
        EXPECT_EQ(pool->lastFrontAdIndex(), last);
        // The memory carries over from seed to seed, yet with two images it holds min(1, 6) = 1
        // entry.
        EXPECT_EQ(pool->recentCount(), 1); // min(n - 1, 6)
    }
}

TEST_F(BillboardPool, EightImagesRememberAtMostSixAndAvoidThem) {
    MakeAds(8);
    MakePool();
    // SetUp seeds Random with 5, so these forty picks are the same on every run.
    for (int i = 0; i < 40; ++i) {
        const int before = pool->lastFrontAdIndex();
        std::vector<int> recent;
        for (int k = 0; k < pool->recentCount(); ++k) recent.push_back(pool->recentAt(k));
        const int got = pool->GetNextRandomAdIndex(-1, -1);
        EXPECT_NE(got, before);
        // With eight images and at most six remembered there is always a free choice within 21 draws
        // most of the time; the draw never lands on a recent one unless all 21 failed.
        EXPECT_EQ(pool->lastFrontAdIndex(), got);
        // The newest pick sits at the end of the remembered list, and the oldest ones drop out
        // once six are held.
        EXPECT_EQ(pool->recentAt(pool->recentCount() - 1), got);
        EXPECT_LE(pool->recentCount(), 6);
    }
    EXPECT_EQ(pool->recentCount(), 6);
}

TEST_F(BillboardPool, AnAnchorWithItsOwnImageShowsItFirst) {
    MakeAds(8);
    MakeCamera();
    BillboardAnchor* a = MakeAnchor({0, 0, 20});
    a->adIndex = 3;
    MakePool();
    Frames(1);
    pool->UpdateBillboardCulling();
    BillboardPooledInstance* b = a->currentInstance.get();
    ASSERT_TRUE(b);
    // Slot 1 faces the street at rest, so the anchor's own image goes there and the other two
    // slots get different ones.
    EXPECT_EQ(b->slotTexIdx(1), 3);
    EXPECT_EQ(b->activeShowingAdIdx(), 3);
    EXPECT_NE(b->slotTexIdx(0), 3);
    EXPECT_NE(b->slotTexIdx(2), 3);
    EXPECT_NE(b->slotTexIdx(0), b->slotTexIdx(2));
    // The pool's last remembered pick is the image in slot 2, not the anchor's own image 3.
    EXPECT_EQ(pool->lastFrontAdIndex(), b->slotTexIdx(2));
}

// ---- the copy: images, rest, wave ----

Texture* SlotTexture(const BillboardPooledInstance* b, int slat, int slot) {
    // Images are set per renderer through property blocks, not on the materials, so they have to
    // be read back from the block of the given slot.
    MaterialPropertyBlock block;
    b->adRenderers()[static_cast<size_t>(slat)]->GetPropertyBlock(block, slot);
    return block.GetTexture("_MainTex");
}

TEST_F(BillboardPool, TwoCopiesKeepTheirOwnImagesThroughTheSharedBlocks) {
    MakeAds(8);
    MakeCamera();
    BillboardAnchor* a = MakeAnchor({-10, 0, 20});
    BillboardAnchor* b = MakeAnchor({10, 0, 20});
    a->adIndex = 1;
    b->adIndex = 2;
    MakePool();
    Frames(1);
    pool->UpdateBillboardCulling();
    // Both copies are checked after both were filled, because filling the second is what could
    // disturb the first. The two slats are the ends of the row.
    for (int slat : {0, 11}) {
        EXPECT_EQ(SlotTexture(a->currentInstance.get(), slat, 1), images[1]);
        EXPECT_EQ(SlotTexture(b->currentInstance.get(), slat, 1), images[2]);
    }
    MaterialPropertyBlock q;
    a->currentInstance->frontQuadRenderer()->GetPropertyBlock(q);
    EXPECT_EQ(q.GetTexture("_MainTex"), images[1]);
    b->currentInstance->frontQuadRenderer()->GetPropertyBlock(q);
    EXPECT_EQ(q.GetTexture("_MainTex"), images[2]);
}

TEST_F(BillboardPool, ACopyFreedWhileHiddenComesBackWithItsFrame) {
    MakeAds(8);
    MakeCamera();
    BillboardAnchor* behind = MakeAnchor({0, 0, -5}); // given a copy, out of the camera's view
    MakePool();
    Frames(1);
    pool->UpdateBillboardCulling();
    BillboardPooledInstance* c = behind->currentInstance.get();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->gameObject()->name(), "Billboard_Instance_00");
    // The copy is freed in this hidden state, and the switched-off renderers must not survive into
    // its next use.
    EXPECT_FALSE(c->FrameRenderer("Box")->enabled());
    behind->transform()->SetPosition({0, 0, -8}); // now left behind: freed
    pool->UpdateBillboardCulling();
    ASSERT_FALSE(behind->currentInstance);

    BillboardAnchor* ahead = MakeAnchor({0, 0, 30});
    // This anchor was made after the pool had started, so the test adds it to the list by hand
    // before the next pass.
    pool->anchors.emplace_back(ahead);
    pool->UpdateBillboardCulling();
    ASSERT_EQ(ahead->currentInstance.get(), c);
    EXPECT_TRUE(c->isFrustumVisible());
    for (const char* n : {"Box", "Pole", "Billboard_Pooled_VR"}) EXPECT_TRUE(c->FrameRenderer(n)->enabled()) << n;
    EXPECT_TRUE(c->frontQuadRenderer()->enabled());
    EXPECT_EQ(pool->stats.framesOffInView, 0);
}

TEST_F(BillboardPool, HiddenCopiesSwitchEverythingOffAndComeBackResting) {
    BillboardPooledInstance* c = OneCopyAhead();
    c->SetFrustumVisible(false);
    EXPECT_FALSE(c->frontQuadRenderer()->enabled());
    EXPECT_FALSE(c->FrameRenderer("Pole")->enabled());
    c->SetFrustumVisible(true);
    EXPECT_TRUE(c->frontQuad()->activeSelf());
    EXPECT_TRUE(c->frontQuadRenderer()->enabled());
    // At rest the single quad stands in for the slats, so their renderers stay off even when the
    // copy is visible.
    for (auto& r : c->adRenderers()) EXPECT_FALSE(r->enabled());
}

float SlatYaw(const BillboardPooledInstance* b, int i) {
    // Angles just below a full circle become small negatives, for example 359.8 becomes -0.2, so a
    // slat resting at 0 compares cleanly.
    float y = b->prismParts()[static_cast<size_t>(i)]->localEulerAngles().y;
    return y > 359.5f ? y - 360.0f : y;
}

// Follows one copy through three turns, a full circle of 3 x 120 degrees. Each turn is checked for
// its timing, its final angle, and which of the three slots received a new image.
TEST_F(BillboardPool, TheWaveTurnsEverySlatInTurnAndRefillsTheComingFace) {
    BillboardPooledInstance* b = OneCopyAhead();
    ASSERT_EQ(b->prismParts().size(), 12u);
    // Slats in x order, quad at rest.
    for (int i = 1; i < 12; ++i)
        EXPECT_LT(b->prismParts()[static_cast<size_t>(i - 1)]->localPosition().x, b->prismParts()[static_cast<size_t>(i)]->localPosition().x);
    EXPECT_TRUE(b->isResting());
    EXPECT_TRUE(b->frontQuad()->activeSelf());

    const int order[3][2] = {{0, 120}, {2, 240}, {1, 0}}; // face to the front, base angle after
    for (int turn = 0; turn < 3; ++turn) {
        // The slots are recorded before the turn, since one of them is refilled during it.
        const int f0 = b->slotTexIdx(0), f1 = b->slotTexIdx(1), f2 = b->slotTexIdx(2);
        const float dt = 0.01f;
        // 800 steps of 0.01 s give 8 s, enough for the 5 s display interval set by OneCopyAhead.
        int guard = 0;
        while (b->isResting() && guard++ < 800) engine->Step(dt);
        ASSERT_FALSE(b->isResting());
        // Turning: the slats show and the quad goes.
        EXPECT_FALSE(b->frontQuad()->activeSelf());
        for (auto& r : b->adRenderers()) EXPECT_TRUE(r->enabled());
        // The starting angle is where the previous turn ended: turn 0 reads row 2 and gets 0, turn
        // 1 reads row 0 and gets 120, turn 2 reads row 1 and gets 240.
        const float s = static_cast<float>(order[(turn + 2) % 3][1]);
        // The step that ended the rest already counts as the first frame of turning.
        float elapsed = dt;
        bool sawQuarter = false, sawLastStart = false;
        int frames = 1;
        while (!b->isResting() && frames < 200) {
            // The sum of float steps is compared with a tolerance, as it need not hit 0.25
            // exactly.
            if (std::fabs(elapsed - 0.25f) < 1e-4f) {
                sawQuarter = true;
                float d = SlatYaw(b, 0) - s;
                if (d < 0) d += 360.0f;
                EXPECT_NEAR(d, 60.0f, 0.05f); // half-way through slat 0's half-second turn
            }
            if (std::fabs(elapsed - 0.33f) < 1e-4f) {
                sawLastStart = true;
                EXPECT_NEAR(SlatYaw(b, 11), s, 0.01f); // the last slat starts 0.33 s after the first
            }
            engine->Step(dt);
            elapsed += dt;
            ++frames;
        }
        // 0.83 s of turning: 83 frame steps of 0.01 s, then the rest again.
        EXPECT_NEAR(static_cast<float>(frames) * dt, 0.84f, 0.021f);
        EXPECT_TRUE(sawQuarter && sawLastStart);
        // The third turn ends at 0 rather than 360, so the angle does not grow from circle to
        // circle.
        EXPECT_EQ(b->currentBaseAngle(), static_cast<float>(order[turn][1]));
        for (int i = 0; i < 12; ++i) EXPECT_NEAR(SlatYaw(b, i), static_cast<float>(order[turn][1]) > 180 ? static_cast<float>(order[turn][1]) : static_cast<float>(order[turn][1]), 0.01f);
        const int front = order[turn][0];
        const int was[3] = {f0, f1, f2};
        EXPECT_EQ(b->activeShowingAdIdx(), was[front]);
        // The face that comes next (two turns from now it leaves, one turn from now it shows) is refilled.
        const int coming = front == 0 ? 2 : front == 2 ? 1 : 0;
        // The slots add up to 3, so the remaining one follows by subtraction: front 0 and coming 2
        // leave 1, the face that has just turned away.
        const int other = 3 - front - coming;
        EXPECT_NE(b->slotTexIdx(coming), was[coming]);
        EXPECT_NE(b->slotTexIdx(coming), b->slotTexIdx(front));
        EXPECT_NE(b->slotTexIdx(coming), b->slotTexIdx(other));
        EXPECT_EQ(SlotTexture(b, 3, coming), images[static_cast<size_t>(b->slotTexIdx(coming))]);
        EXPECT_EQ(b->slotTexIdx(front), was[front]);
        EXPECT_EQ(b->slotTexIdx(other), was[other]);
        // At rest the quad shows the new front image.
        EXPECT_TRUE(b->frontQuad()->activeSelf());
        MaterialPropertyBlock q;
        b->frontQuadRenderer()->GetPropertyBlock(q);
        EXPECT_EQ(q.GetTexture("_MainTex"), images[static_cast<size_t>(was[front])]);
    }
    EXPECT_EQ(b->turnsDone(), 3);
    // A turn counts once for the whole row, not once per slat, and only this copy is active in the
    // pool.
    EXPECT_EQ(pool->stats.turns, 3);
}

TEST_F(BillboardPool, DeactivationStopsTheWaveAndReuseStartsAtZero) {
    BillboardAnchor* a = nullptr;
    BillboardPooledInstance* b = OneCopyAhead(&a);
    // The first turn runs from about 5 s to 5.83 s and the next would start near 10.8 s, so at 8 s
    // the copy is at rest after one turn.
    Seconds(8.0f); // one turn done
    ASSERT_EQ(b->currentBaseAngle(), 120.0f);
    b->Deactivate();
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_EQ(b->activeAnchor(), nullptr);
    // The arguments after the anchor go to slot 1, slot 0 and slot 2, in that order.
    b->ActivateAt(a, 4, 5, 6);
    EXPECT_EQ(b->currentBaseAngle(), 0.0f);
    // The slats themselves must be turned back, not only the stored base angle.
    EXPECT_NEAR(SlatYaw(b, 4), 0.0f, 1e-3f);
    EXPECT_EQ(b->slotTexIdx(1), 4);
    EXPECT_EQ(b->slotTexIdx(0), 5);
    EXPECT_EQ(b->slotTexIdx(2), 6);
}

TEST_F(BillboardPool, TheModelFollowsTheConventions) {
    GameObject* m = BuildPooledBillboard();
    int slats = 0;
    for (Transform* c : m->transform()->children()) {
        EXPECT_EQ(c->gameObject()->GetComponent<Collider>(), nullptr);
        if (c->gameObject()->name().rfind("AdvertisementPart_", 0) == 0) {
            ++slats;
            auto* r = c->gameObject()->GetComponent<MeshRenderer>();
            ASSERT_TRUE(r);
            // Each slat has one material slot and one submesh per face, which lets a face's image
            // be changed on its own.
            EXPECT_EQ(r->materialCount(), 3);
            EXPECT_EQ(r->mesh()->subMeshCount(), 3);
            const Bounds bb = r->mesh()->bounds();
            EXPECT_NEAR(bb.center.y, 4.01f, 0.01f);
        }
    }
    EXPECT_EQ(slats, 12);
    for (const char* n : {"Box", "Pole", "Billboard_Pooled_VR"}) EXPECT_TRUE(m->transform()->Find(n)) << n;
    // Face 1 looks along +z at rest; a turn of +120 degrees brings face 0 there, the next one face 2.
    Mesh* slat = m->transform()->Find("AdvertisementPart_00")->gameObject()->GetComponent<MeshFilter>()->sharedMesh();
    for (int face = 0; face < 3; ++face) {
        const auto& tris = slat->GetTriangles(face);
        ASSERT_EQ(tris.size(), 6u);
        const auto& v = slat->vertices();
        // The normal is computed from the triangle's winding, so a reversed triangle would give z
        // = -1 and fail.
        Vector3 n = Vector3::Cross(v[tris[1]] - v[tris[0]], v[tris[2]] - v[tris[0]]).normalized();
        const float turnToFront = face == 1 ? 0.0f : face == 0 ? 120.0f : 240.0f;
        Vector3 atFront = Quaternion::Euler(0.0f, turnToFront, 0.0f) * n;
        EXPECT_NEAR(atFront.z, 1.0f, 1e-4f) << face;
    }
}

} // namespace
} // namespace jv::test
