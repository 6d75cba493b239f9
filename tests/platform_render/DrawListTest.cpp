// The frame's draw list: what the camera cannot see is left out, what it sees arrives with its material,
// property block and pass resolved, and the draw calls counted are the ones a driver issues.
#include <gtest/gtest.h>

#include "platform/render/Camera.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

class DrawListTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameObject* eye = GameObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        eye->transform()->SetPosition({0, 1.6f, 0});
        cam = eye->AddComponent<Camera>();
        cam->SetFarClipPlane(200.0f);
    }

    MeshRenderer* Cube(const char* name, Vector3 at, Color color, Vector3 scale = Vector3::one()) {
        GameObject* go = Primitives::Create(PrimitiveType::Cube, false);
        go->SetName(name);
        go->transform()->SetPosition(at);
        go->transform()->SetLocalScale(scale);
        Material* m = Material::Create(Shader::Standard(), name);
        m->SetColor(color);
        auto* r = go->GetComponent<MeshRenderer>();
        r->SetSharedMaterial(m);
        return r;
    }

    const DrawList& Frame() {
        renderer.Render(1280, 720);
        return renderer.lastFrame();
    }

    bool Drawn(const DrawList& list, const Renderer* r) const {
        const Mesh* mesh = static_cast<const MeshRenderer*>(r)->mesh();
        const Vector3 at = r->transform()->position();
        for (const auto* v : {&list.opaque, &list.blended})
            for (const MeshDraw& d : *v)
                if (d.mesh == mesh && Vector3::Distance(d.model.MultiplyPoint3x4(Vector3::zero()), at) < 1e-4f) return true;
        return false;
    }

    Camera* cam = nullptr;
    HeadlessRenderer renderer;
};

TEST_F(DrawListTest, OnlyWhatTheCameraCanSeeIsDrawn) {
    // The camera looks along +z with a 60 degree vertical field (16:9).
    struct Case {
        const char* name;
        Vector3 at;
        bool seen;
        float size = 1.0f;
    };
    const Case cases[] = {
        {"ahead", {0, 1.6f, 10}, true},          {"behind", {0, 1.6f, -10}, false},
        {"far left", {-40, 1.6f, 10}, false},    {"just inside the left edge", {-10.5f, 1.6f, 10}, true},
        {"above the view", {0, 30, 10}, false},   {"beyond the far plane", {0, 1.6f, 210}, false},
        {"straddling the near plane", {0, 1.6f, 0.1f}, true},
        {"short of the near plane", {0.02f, 1.6f, 0.1f}, false, 0.05f},
    };
    std::vector<MeshRenderer*> cubes;
    for (const Case& c : cases) cubes.push_back(Cube(c.name, c.at, Color::white(), Vector3::one() * c.size));
    // A long wall behind and beside the camera that reaches into the view is seen.
    MeshRenderer* wall = Cube("wall", {-6, 1.6f, -20}, Color::white(), {1, 3, 60});
    const DrawList& list = Frame();
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Drawn(list, cubes[i]), cases[i].seen) << cases[i].name;
    EXPECT_TRUE(Drawn(list, wall));
    EXPECT_EQ(list.renderersSeen, static_cast<int>(std::size(cases)) + 1);
    EXPECT_EQ(list.renderersCulled, 5);
    // Moved behind the camera, the cube ahead is left out from the next frame on; its parent moved back
    // in front, it is drawn again.
    GameObject* holder = GameObject::Create("Holder");
    cubes[0]->transform()->SetParent(holder->transform(), true);
    cubes[0]->transform()->SetPosition({0, 1.6f, -10});
    EXPECT_FALSE(Drawn(Frame(), cubes[0]));
    holder->transform()->SetPosition({0, 0, 20});
    EXPECT_TRUE(Drawn(Frame(), cubes[0]));
    // With culling off everything goes to the driver, as before.
    renderer.builder().SetCulling(false);
    const DrawList& all = Frame();
    for (MeshRenderer* c : cubes) EXPECT_TRUE(Drawn(all, c));
    EXPECT_EQ(all.renderersCulled, 0);
    EXPECT_EQ(all.drawCalls(), static_cast<int>(std::size(cases)) + 1);
}

TEST_F(DrawListTest, MaterialsBlocksAndPassesArriveResolved) {
    MeshRenderer* red = Cube("red", {0, 1.6f, 10}, Color(1, 0, 0, 1));
    MeshRenderer* glass = Cube("glass", {2, 1.6f, 10}, Color(0.5f, 0.5f, 1, 0.4f));
    MeshRenderer* tinted = Cube("tinted", {-2, 1.6f, 10}, Color(1, 1, 1, 1));
    MaterialPropertyBlock block;
    block.SetColor("_Color", Color(0, 1, 0, 1));
    tinted->SetPropertyBlock(block);
    GameObject* lineGo = GameObject::Create("Line");
    auto* line = lineGo->AddComponent<LineRenderer>();
    line->SetPositions({{-1, 1, 5}, {1, 1, 5}, {1, 2, 5}});
    // A line of one point has nothing to draw and costs no draw call.
    GameObject::Create("Dot")->AddComponent<LineRenderer>()->SetPositions({{0, 1, 5}});

    const DrawList& list = Frame();
    ASSERT_EQ(list.opaque.size(), 2u);
    EXPECT_EQ(list.opaque[0].surface.color, Color(1, 0, 0, 1));
    EXPECT_TRUE(list.opaque[0].surface.lit);
    EXPECT_EQ(list.opaque[1].surface.color, Color(0, 1, 0, 1)) << "the block's colour is the one drawn";
    // The see-through cube and the line go to the blended pass, in the renderers' order.
    ASSERT_EQ(list.blended.size(), 2u);
    EXPECT_EQ(list.blended[0].mesh, glass->GetComponent<MeshFilter>()->sharedMesh());
    EXPECT_EQ(list.blended[1].line, 0);
    ASSERT_EQ(list.lines.size(), 1u);
    EXPECT_EQ(list.lines[0].count, 2u * 6u); // two segments, a quad each
    EXPECT_TRUE(list.hasCamera);
    EXPECT_EQ(list.drawCalls(), 4);
    (void)red;

    // Switched off, a renderer is not in the list at all.
    glass->SetEnabled(false);
    EXPECT_EQ(Frame().drawCalls(), 3);
    // Without a camera nothing of the scene is drawn.
    cam->gameObject()->SetActive(false);
    const DrawList& none = Frame();
    EXPECT_FALSE(none.hasCamera);
    EXPECT_EQ(none.drawCalls(), 0);
}

// A material of a shader with "_OutfitPartMode" arrives in its part's colour of the look; the one-piece
// (mode 1) carries its three colours for the driver to lay by height.
TEST_F(DrawListTest, OutfitPartsArriveInTheirColours) {
    ShaderDesc d;
    d.name = "Test/OutfitParts";
    for (const char* c : {"_Color", "_TopColor", "_BottomColor", "_ShoeColor", "_SockColor", "_StripeColor"})
        d.properties.push_back({c, ShaderPropertyType::Color, Color::white().ToVector4()});
    d.properties.push_back({"_OutfitPartMode", ShaderPropertyType::Float, {}});
    const Shader* outfit = Shader::Register(d);
    const Color top(0.9f, 0.1f, 0.1f, 1), bottom(0.1f, 0.1f, 0.3f, 1), shoe(0.7f, 1, 0.1f, 1), sock(1, 1, 1, 1),
        stripe(0.5f, 0.5f, 0.5f, 1), own(0.2f, 0.2f, 0.2f, 1);
    struct Case {
        int mode;
        Color color;
        int outfitFlag;
    };
    const Case cases[] = {{0, own, 0}, {1, own, 1}, {2, shoe, 0}, {3, sock, 0}, {4, top, 0}, {5, bottom, 0}, {6, shoe, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MeshRenderer* part = Cube("part", {0, 1.6f, 10}, own);
        Material* m = part->sharedMaterial();
        m->SetShader(outfit);
        m->SetFloat("_OutfitPartMode", static_cast<float>(c.mode));
        m->SetColor("_TopColor", top);
        m->SetColor("_BottomColor", bottom);
        m->SetColor("_ShoeColor", shoe);
        m->SetColor("_SockColor", sock);
        m->SetColor("_StripeColor", stripe);
        const DrawList& list = Frame();
        ASSERT_EQ(list.opaque.size(), 1u);
        const DrawSurface& s = list.opaque[0].surface;
        EXPECT_EQ(s.color, c.color);
        EXPECT_EQ(s.outfit, c.outfitFlag);
        if (c.outfitFlag) {
            EXPECT_EQ(s.outfitTop, top);
            EXPECT_EQ(s.outfitBottom, bottom);
            EXPECT_EQ(s.outfitStripe, stripe);
        }
        Object::DestroyImmediate(part->gameObject());
    }
}

} // namespace
} // namespace jv
