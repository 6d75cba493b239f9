/*
 * Checks mesh building, the built-in primitives, renderer bounds, the list of live renderers and
 * skinned baking. The geometry tests share one convention: a triangle (a, b, c) faces along (b -
 * a) x (c - a), and recalculated normals must agree with it. Vertices are set before triangles,
 * because indices are checked against the vertices present at that moment. Destroyed objects leave
 * the renderer list by the time a frame has run, so those tests step one before counting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/text/Log.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

using MeshTest = test::EngineTest;

// A unit cube as a game would build it: positions and triangles only, fronts by (b - a) x (c - a).
Mesh* BuildCube(bool sharedCorners) {
    std::vector<Vector3> corners;
    // The bits of the index pick the side on each axis: bit 0 is x, bit 1 is y, bit 2 is z. Corner
    // 5 (binary 101) is therefore (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i) corners.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    // Faces as corner quads, clockwise seen from outside.
    const int faces[6][4] = {{0, 2, 3, 1}, {5, 7, 6, 4}, {1, 3, 7, 5}, {4, 6, 2, 0}, {2, 6, 7, 3}, {4, 0, 1, 5}};
    std::vector<Vector3> v;
    std::vector<int> t;
    // Each quad becomes two triangles, 36 indices in all, over 8 shared vertices or 24 separate
    // ones. The first face, 0, 2, 3, gives (0, 1, 0) x (1, 1, 0) = (0, 0, -1), which points out of
    // the side at z = -0.5.
    for (const auto& f : faces) {
        int q[4];
        for (int k = 0; k < 4; ++k) {
            if (sharedCorners) {
                q[k] = f[k];
            } else {
                // The index is read before the push, so it names the vertex about to be added.
                q[k] = static_cast<int>(v.size());
                v.push_back(corners[f[k]]);
            }
        }
        t.insert(t.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
    Mesh* m = Mesh::Create("TestCube");
    m->SetVertices(sharedCorners ? corners : v);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and can't be used
    // in a function that returns a mesh.
    EXPECT_TRUE(m->SetTriangles(t, 0));
    m->RecalculateNormals();
    return m;
}

TEST_F(MeshTest, RecalculatedCubeNormalsPointOutward) {
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared corners" : "hard edges");
        Mesh* m = BuildCube(shared);
        ASSERT_EQ(m->normals().size(), m->vertices().size());
        for (size_t i = 0; i < m->vertices().size(); ++i) {
            Vector3 p = m->vertices()[i], n = m->normals()[i];
            EXPECT_NEAR(n.magnitude(), 1.0f, 1e-5f);
            // With hard edges the dot product is 0.5. At a shared corner the normal blends three
            // outward axes, which gives at least 0.5 as well, so 0.2 leaves room, while an inward
            // normal would be negative.
            EXPECT_GT(Vector3::Dot(n, p), 0.2f) << "vertex " << i;
            if (!shared) {
                // On a hard-edged cube each normal is its face's axis.
                float maxc = std::max({std::abs(n.x), std::abs(n.y), std::abs(n.z)});
                // For a unit vector, a largest component of 1 leaves nothing for the other two.
                EXPECT_NEAR(maxc, 1.0f, 1e-5f);
            }
        }
        EXPECT_EQ(m->bounds().size(), Vector3(1, 1, 1));
    }
}

TEST_F(MeshTest, TinyAndDegenerateTrianglesGiveFiniteNormals) {
    Mesh* m = Mesh::Create();
    // A 1 mm triangle facing -z, and a zero-area one elsewhere.
    m->SetVertices({{0, 0, 0}, {0, 0.001f, 0}, {0.001f, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    ASSERT_TRUE(m->SetTriangles({0, 1, 2, 3, 4, 5}));
    m->RecalculateNormals();
    // The cross product is only 0.001 * 0.001 = 1e-6 long, so a normalisation that treats such
    // short vectors as zero would lose this direction.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m->normals()[i], Vector3(0, 0, -1));
    for (int i = 3; i < 6; ++i) {
        Vector3 n = m->normals()[i];
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
        // The three points lie on one line and their cross product is zero. Some unit vector has
        // to stand in for it; which one is left open.
        EXPECT_NEAR(n.magnitude(), 1.0f, 1e-5f);
    }
}

TEST_F(MeshTest, ATwoSidedQuadSharingItsVerticesHasZeroNormals) {
    Mesh* m = Mesh::Create("TwoSided");
    m->SetVertices({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}});
    ASSERT_TRUE(m->SetTriangles({0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}));
    m->RecalculateNormals();
    for (const Vector3& n : m->normals()) EXPECT_EQ(n, Vector3::zero());
}

TEST_F(MeshTest, TrianglesOutsideTheVerticesAreRejected) {
    LogCapture log;
    Mesh* m = Mesh::Create("Bad");
    m->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    ASSERT_TRUE(m->SetTriangles({0, 1, 2}));
    // Three vertices allow the indices 0 to 2, so 3 is one past the end; the next call fails
    // because two indices make no whole triangle.
    EXPECT_FALSE(m->SetTriangles({0, 1, 3}));
    EXPECT_FALSE(m->SetTriangles({0, 1}));
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
    // A rejected call leaves the earlier triangles in place.
    EXPECT_EQ(m->GetTriangles(0), (std::vector<int>{0, 1, 2}));
    // Shrinking the vertex list under existing triangles must not break normals.
    m->SetVertices({{0, 0, 0}});
    // The triangle still names vertices 1 and 2, which no longer exist, so the indices can't be
    // relied on here just because they were checked when set.
    m->RecalculateNormals();
    EXPECT_EQ(m->normals().size(), 1u);
}

TEST_F(MeshTest, PrimitivesHaveTheirSizesAndFaceOutward) {
    struct Case {
        PrimitiveType type;
        Vector3 size;
    };
    const Case cases[] = {{PrimitiveType::Cube, {1, 1, 1}},     {PrimitiveType::Sphere, {1, 1, 1}},
                          {PrimitiveType::Cylinder, {1, 2, 1}}, {PrimitiveType::Capsule, {1, 2, 1}},
                          {PrimitiveType::Plane, {10, 0, 10}},  {PrimitiveType::Quad, {1, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Primitives::Name(c.type));
        GameObject* go = CreatePrimitive(c.type, false);
        EXPECT_EQ(go->name(), Primitives::Name(c.type));
        Mesh* m = go->GetComponent<MeshFilter>()->sharedMesh();
        ASSERT_NE(m, nullptr);
        ASSERT_NE(go->GetComponent<MeshRenderer>()->sharedMaterial(), nullptr);
        Vector3 s = m->bounds().size();
        EXPECT_NEAR(s.x, c.size.x, 1e-4f);
        EXPECT_NEAR(s.y, c.size.y, 1e-4f);
        EXPECT_NEAR(s.z, c.size.z, 1e-4f);
        const auto& v = m->vertices();
        const auto& t = m->GetTriangles(0);
        ASSERT_FALSE(t.empty());
        for (size_t i = 0; i < t.size(); i += 3) {
            Vector3 a = v[t[i]], b = v[t[i + 1]], d = v[t[i + 2]];
            Vector3 front = Vector3::Cross(b - a, d - a);
            // The solids are centred on the origin, so the centroid itself serves as the outward
            // direction.
            Vector3 centroid = (a + b + d) / 3.0f;
            // Flat shapes face their stated side; solids face away from their centre.
            Vector3 out = c.type == PrimitiveType::Plane ? Vector3::up()
                          : c.type == PrimitiveType::Quad ? Vector3::back()
                                                          : centroid;
            EXPECT_GE(Vector3::Dot(front, out), -1e-6f) << "triangle " << i / 3;  // pole slivers are ~0
            // Stored normals agree with the winding.
            if (front.sqrMagnitude() > 1e-10f) {
                // Slivers are left out because their cross product is too short to give a
                // direction. Only the first corner of each triangle is compared.
                EXPECT_GT(Vector3::Dot(m->normals()[t[i]], front), 0.0f);
            }
        }
    }
}

TEST_F(MeshTest, ColliderHookRunsOnlyWhenAsked) {
    std::vector<PrimitiveType> made;
    Primitives::SetColliderFactory([&](GameObject*, PrimitiveType t) { made.push_back(t); });
    CreatePrimitive(PrimitiveType::Capsule);
    CreatePrimitive(PrimitiveType::Sphere, false);
    // The factory outlives this test's scope and holds a reference to the local vector, so it has
    // to be removed before the vector goes away.
    Primitives::SetColliderFactory(nullptr);
    EXPECT_EQ(made, std::vector<PrimitiveType>{PrimitiveType::Capsule});
}

TEST_F(MeshTest, RendererBoundsAreInWorldSpace) {
    GameObject* go = CreatePrimitive(PrimitiveType::Cube, false);
    go->transform()->SetPosition({5, 0, 0});
    go->transform()->SetLocalScale({2, 1, 1});
    go->transform()->SetEulerAngles({0, 90, 0});
    Bounds b = go->GetComponent<MeshRenderer>()->bounds();
    EXPECT_EQ(b.center, Vector3(5, 0, 0));
    // The scale makes the cube 2 long on its own x, and the quarter turn about y lays that length
    // along world z.
    EXPECT_EQ(b.size(), Vector3(1, 1, 2));
}

TEST_F(MeshTest, RenderWorldTracksRenderersThroughDestruction) {
    GameObject* a = CreatePrimitive(PrimitiveType::Cube, false);
    GameObject* b = CreatePrimitive(PrimitiveType::Cube, false);
    GameObject* c = CreatePrimitive(PrimitiveType::Cube, false);
    GameObject* d = CreatePrimitive(PrimitiveType::Cube, false);
    Object::Destroy(b);
    Frames(1);
    c->GetComponent<MeshRenderer>()->SetEnabled(false);
    d->SetActive(false);
    std::vector<Renderer*> drawn;
    RenderWorld::Get().CollectDrawable(drawn);
    EXPECT_EQ(drawn, std::vector<Renderer*>{a->GetComponent<MeshRenderer>()});
    // The disabled and the inactive renderer stay listed; they are only left out of what is drawn.
    EXPECT_EQ(RenderWorld::Get().renderers().size(), 3u);
    Object::Destroy(a);
    Object::Destroy(d);
    Frames(1);
    // An inactive object leaves the list on destruction too, and the disabled one remains.
    ASSERT_EQ(RenderWorld::Get().renderers().size(), 1u);
    EXPECT_EQ(RenderWorld::Get().renderers()[0], c->GetComponent<MeshRenderer>());
}

TEST_F(MeshTest, BakeFollowsTheBones) {
    Mesh* m = Mesh::Create("Skin");
    m->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    m->SetTriangles({0, 1, 2});
    BoneWeight toFirst, half;
    // The bone index is left at its default; the baked vertices below come out right only if that
    // is bone 0.
    toFirst.weight = {1, 0, 0, 0};
    half.boneIndex = {0, 1, 0, 0};
    half.weight = {0.5f, 0.5f, 0, 0};
    m->SetBoneWeights({toFirst, toFirst, half});
    // Identity bind poses mean a vertex has the same coordinates in the mesh and in each bone's
    // space, so the bones' positions alone move it.
    m->SetBindposes({Matrix4x4::identity(), Matrix4x4::identity()});

    GameObject* body = GameObject::Create("Body");
    body->transform()->SetPosition({0, 0, 10});
    GameObject* b0 = GameObject::Create("B0");
    GameObject* b1 = GameObject::Create("B1");
    b0->transform()->SetPosition({0, 0, 10});
    b1->transform()->SetPosition({2, 0, 10});
    auto* smr = body->AddComponent<SkinnedMeshRenderer>();
    smr->SetSharedMesh(m);
    smr->SetBones({Ref<Transform>(b0->transform()), Ref<Transform>(b1->transform())});

    Mesh baked;
    // The result is in the body's space, not the world's. Vertex 2 goes to (1, 0, 10) by the first
    // bone and (3, 0, 10) by the second; half of each is (2, 0, 10), and taking off the body's
    // position leaves (2, 0, 0).
    smr->BakeMesh(baked);
    ASSERT_EQ(baked.vertexCount(), 3);
    EXPECT_EQ(baked.vertices()[0], Vector3(0, 0, 0));
    EXPECT_EQ(baked.vertices()[1], Vector3(0, 1, 0));
    EXPECT_EQ(baked.vertices()[2], Vector3(2, 0, 0));  // halfway between the bones' offsets 0 and 2
    EXPECT_EQ(m->vertices()[2], Vector3(1, 0, 0));     // the shared mesh is untouched
}

} // namespace
} // namespace jv
