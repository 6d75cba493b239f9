/*
 * Checks layout, ray hits, draw order, image quads and sprites on a canvas tree built in code.
 * Anchors and offsets give a RectTransform its rectangle, the canvas gathers the active graphics
 * with the group alpha they inherit, and a graphic turns its rectangle into quads. The base
 * fixture supplies canvas, panel, Child and dataDir. The panel starts at 1920 by 1080 units, and
 * many expected numbers build on that.
 */
#include <gtest/gtest.h>

#include "platform/render/DrawList.h"
#include "platform/store/AtomicFile.h"

#include "platform/text/Log.h"
#include "platform/ui/CanvasRaycast.h"
#include "platform/ui/Image.h"
#include "platform/ui/Outline.h"
#include "UiFixture.h"

namespace jv {
namespace {

class CanvasLayout : public test::UiTest {};

// rect() is measured from the element's own pivot, so a centred pivot gives a negative x and y.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.width, w, 1e-3f);
    EXPECT_NEAR(r.height, h, 1e-3f);
}

TEST_F(CanvasLayout, StretchAnchorsFollowTheParentRectangle) {
    // The menu body: its centre lies 27 units above the panel centre.
    RectTransform* body = Child("Body", {0.04f, 0.3f}, {0.96f, 0.75f});
    // Width is 0.92 * 1920 = 1766.4 and height 0.45 * 1080 = 486. The anchors' middle height is
    // 0.525, which puts the centre 0.025 * 1080 = 27 up.
    ExpectRect(body->rect(), -883.2f, -243.0f, 1766.4f, 486.0f);
    EXPECT_NEAR(body->transform()->localPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(body->transform()->localPosition().y, 27.0f, 1e-3f);

    // Insets, and a bar along the top edge pivoted at its top centre.
    RectTransform* msg = Child("Message", {0, 0.05f}, {1, 0.72f}, body, {14, 2}, {-14, -2});
    // Offsets move the corners inwards from the anchors: the width loses 14 on both sides, the
    // height 2 at top and bottom.
    ExpectRect(msg->rect(), -(1766.4f - 28) / 2, -(486 * 0.67f - 4) / 2, 1766.4f - 28, 486 * 0.67f - 4);
    EXPECT_EQ(msg->offsetMin(), Vector2(14, 2));
    EXPECT_EQ(msg->offsetMax(), Vector2(-14, -2));
    GameObject* barGo = GameObject::Create("AccentBar");
    RectTransform* bar = RectTransform::Of(barGo);
    bar->SetAnchorMin({0, 1});
    bar->SetAnchorMax({1, 1});
    bar->SetPivot({0.5f, 1});
    // With the x anchors spread, a size of 0 means the full parent width. The y anchors coincide,
    // so 6 is the height itself.
    bar->SetSizeDelta({0, 6});
    barGo->transform()->SetParent(body->transform(), false); // anchors apply once it has a parent
    ExpectRect(bar->rect(), -883.2f, -6.0f, 1766.4f, 6.0f);
    EXPECT_NEAR(barGo->transform()->localPosition().y, 243.0f, 1e-3f);

    // Resizing the panel moves and resizes the whole tree.
    canvas->SetSize({1000, 500});
    ExpectRect(body->rect(), -460.0f, -112.5f, 920.0f, 225.0f);
    EXPECT_NEAR(barGo->transform()->localPosition().y, 112.5f, 1e-3f);

    // Point anchors keep sizeDelta as the size; the offsets move the corners.
    RectTransform* dot = Child("Dot", {0.5f, 0.5f}, {0.5f, 0.5f});
    dot->SetSizeDelta({18, 18});
    dot->SetAnchoredPosition({100, -50});
    ExpectRect(dot->rect(), -9, -9, 18, 18);
    // Half of 18 is 9, so the lower corner is at 100 - 9 = 91 and -50 - 9 = -59.
    EXPECT_EQ(dot->offsetMin(), Vector2(91, -59));
    dot->SetOffsetMax({120, -30});
    // Moving one corner leaves the opposite one in place: 120 - 91 and -30 + 59 both give 29.
    EXPECT_EQ(dot->sizeDelta(), Vector2(29, 29));
    EXPECT_EQ(dot->offsetMin(), Vector2(91, -59));
}

TEST_F(CanvasLayout, WorldCornersUseThePanelPose) {
    panel->transform()->SetPosition({1, 2, 3});
    Vector3 c[4];
    panel->GetWorldCorners(c);
    // A canvas unit is 0.00088 world units here, so half the width, 960, becomes 0.8448. Index 0
    // is the bottom left corner, 1 the top left and 2 the top right.
    EXPECT_EQ(c[0], Vector3(1 - 0.8448f, 2 - 0.4752f, 3));
    EXPECT_EQ(c[2], Vector3(1 + 0.8448f, 2 + 0.4752f, 3));
    EXPECT_EQ(c[1], Vector3(1 - 0.8448f, 2 + 0.4752f, 3));
}

TEST_F(CanvasLayout, RayMeetsThePanelInNormalisedCoordinates) {
    Transform* t = panel->transform();
    t->SetPosition({0, 1.5f, 2});
    CanvasHit hit;
    const Vector3 eye(0, 1.5f, 0);
    ASSERT_TRUE(RaycastCanvas(panel, Ray(eye, Vector3::forward()), 10.0f, hit));
    EXPECT_NEAR(hit.distance, 2.0f, 1e-5f);
    EXPECT_EQ(hit.normalized, Vector2(0.5f, 0.5f));
    EXPECT_TRUE(hit.inside);

    struct Case {
        Vector3 target;
        Vector2 norm;
        bool inside;
    };
    const float hw = 0.8448f, hh = 0.4752f;
    // A true result means that the panel's plane was met in range; hit.inside tells whether the
    // point lies on the panel. A point 1.0002 half widths out is at 0.5 + 0.5001 = 1.0001 of the
    // width and so outside.
    const Case cases[] = {
        {{hw, 1.5f + hh, 2}, {1, 1}, true},            // the corner counts
        {{-hw, 1.5f - hh, 2}, {0, 0}, true},
        {{hw * 1.0002f, 1.5f, 2}, {1.0001f, 0.5f}, false},
        {{-hw * 0.5f, 1.5f + hh * 0.5f, 2}, {0.25f, 0.75f}, true},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(RaycastCanvas(panel, Ray(eye, k.target - eye), 10.0f, hit));
        EXPECT_NEAR(hit.normalized.x, k.norm.x, 2e-5f);
        EXPECT_NEAR(hit.normalized.y, k.norm.y, 2e-5f);
        EXPECT_EQ(hit.inside, k.inside);
    }
    // Parallel, behind the pointer and beyond the band are misses.
    EXPECT_FALSE(RaycastCanvas(panel, Ray(eye, Vector3::right()), 10.0f, hit));
    EXPECT_FALSE(RaycastCanvas(panel, Ray(eye, Vector3::back()), 10.0f, hit));
    // The panel stands exactly 2 away, so the range limit itself is already a miss.
    EXPECT_FALSE(RaycastCanvas(panel, Ray(eye, Vector3::forward()), 2.0f, hit));

    // A panel turned to face along +x, seen from its back side too.
    t->SetRotation(Quaternion::Euler(0, 90, 0));
    t->SetPosition({3, 1.5f, 0});
    ASSERT_TRUE(RaycastCanvas(panel, Ray(eye, Vector3(3, 1.5f, hw * 0.5f) - eye), 10.0f, hit));
    EXPECT_NEAR(hit.normalized.x, 0.25f, 2e-5f); // its right axis points along -z
    EXPECT_NEAR(hit.normalized.y, 0.5f, 2e-5f);
}

TEST_F(CanvasLayout, GraphicsDrawInOrderWithGroupAlphaAndEffects) {
    auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
    group->SetAlpha(0.5f);
    Image* bg = Child("Bg", {0, 0}, {1, 1})->gameObject()->AddComponent<Image>();
    RectTransform* cardRt = Child("Card", {0.25f, 0.25f}, {0.75f, 0.75f});
    cardRt->gameObject()->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    Image* card = cardRt->gameObject()->AddComponent<Image>();
    Outline* outline = card->gameObject()->AddComponent<Outline>();
    outline->SetEffectColor({0, 0.85f, 0.65f, 0.5f});
    outline->SetEffectDistance({3, 3});
    Image* hidden = Child("Hidden", {0, 0}, {1, 1})->gameObject()->AddComponent<Image>();
    hidden->gameObject()->SetActive(false);

    std::vector<Graphic*> order;
    canvas->CollectGraphics(order);
    // The hidden image would cover the panel, but its object is inactive and is not gathered.
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], bg);
    EXPECT_EQ(order[1], card);
    EXPECT_FLOAT_EQ(bg->inheritedAlpha(), 0.5f);
    // Group alphas multiply down the tree, here 0.5 * 0.5.
    EXPECT_FLOAT_EQ(card->inheritedAlpha(), 0.25f);
    EXPECT_EQ(card->canvas(), canvas);

    std::vector<UiQuad> quads;
    card->CollectQuads(quads);
    ASSERT_EQ(quads.size(), 5u); // four outline copies behind the plate
    EXPECT_EQ(quads[4].min, Vector2(-480, -270));
    EXPECT_EQ(quads[0].min, Vector2(-477, -267));
    // Group alpha is not mixed into the quad colours: the copy keeps its own 0.5 and the plate
    // stays white.
    EXPECT_EQ(quads[0].color, Color(0, 0.85f, 0.65f, 0.5f));
    EXPECT_EQ(quads[4].color, Color::white());

    card->SetType(ImageType::Filled);
    card->SetFillAmount(0.25f);
    card->gameObject()->GetComponent<Outline>()->SetEnabled(false);
    // The vector is replaced, not appended to, so it holds one quad after the earlier five.
    card->CollectQuads(quads);
    ASSERT_EQ(quads.size(), 1u);
    // A quarter of the width 960 is 240, filled from the left edge at -480. The texture is cut by
    // the same share, so the picture is not squeezed.
    EXPECT_EQ(quads[0].max, Vector2(-240, 270));
    EXPECT_EQ(quads[0].uvMax, Vector2(0.25f, 1));
}

TEST_F(CanvasLayout, SpritesFromImageFiles) {
    Texture2D* src = Texture2D::Create(8, 4);
    src->Fill(Color::red());
    src->Apply();
    auto png = src->EncodeToPNG();
    auto file = dataDir.path() / "icon.png";
    ASSERT_TRUE(WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
    Sprite* s = Sprite::FromFile(file);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->rect(), Rect(0, 0, 8, 4));
    EXPECT_EQ(s->texture()->GetPixel(3, 2), Color::red());
    // The capture starts after the good load, so the count belongs to the missing file.
    LogCapture log;
    EXPECT_EQ(Sprite::FromFile(dataDir.path() / "missing.png"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST_F(CanvasLayout, SpritesCutFromTexturesKeepTheirAspect) {
    Texture2D* tex = Texture2D::Create(64, 32);
    Sprite* whole = Sprite::Create(tex, Rect(0, 0, 64, 32), {0.5f, 0.5f});
    ASSERT_NE(whole, nullptr);
    Sprite* part = Sprite::Create(tex, Rect(16, 0, 16, 16), {0.5f, 0.5f});
    EXPECT_EQ(part->uvRect(), Rect(0.25f, 0, 0.25f, 0.5f));
    {
        LogCapture log;
        // 60 + 8 = 68 runs past the width of 64, and the cut is refused rather than clipped.
        EXPECT_EQ(Sprite::Create(tex, Rect(60, 0, 8, 8), {0.5f, 0.5f}), nullptr);
        EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    }
    RectTransform* rt = Child("Bolt", {0.5f, 0.5f}, {0.5f, 0.5f});
    rt->SetSizeDelta({100, 100});
    Image* img = rt->gameObject()->AddComponent<Image>();
    img->SetSprite(whole);
    img->SetPreserveAspect(true);
    std::vector<UiQuad> q;
    img->CollectQuads(q);
    ASSERT_EQ(q.size(), 1u);
    // A 2:1 sprite in a 100 by 100 square keeps the full width and shrinks to a height of 50,
    // centred.
    EXPECT_EQ(q[0].min, Vector2(-50, -25));
    EXPECT_EQ(q[0].max, Vector2(50, 25));

    // Sliced: corners keep their size, the middle stretches.
    Sprite* framed = Sprite::Create(tex, Rect(0, 0, 64, 32), {0.5f, 0.5f}, 100.0f, Vector4(8, 8, 8, 8));
    img->SetSprite(framed);
    img->SetType(ImageType::Sliced);
    img->CollectQuads(q);
    ASSERT_EQ(q.size(), 9u);
    // The bottom left corner spans 8 units from -50 on both axes, so the preserved aspect does not
    // shrink a sliced image. In the texture it ends at 8 / 64 = 0.125 and 8 / 32 = 0.25.
    EXPECT_EQ(q[0].max, Vector2(-42, -42));
    EXPECT_EQ(q[0].uvMax, Vector2(0.125f, 0.25f));
}

} // namespace
} // namespace jv

namespace jv {
namespace {

TEST_F(CanvasLayout, ScreenSpaceCanvasCoversTheScreen) {
    Canvas::SetScreenSize({1280, 720});
    auto* overlay = GameObject::Create("Overlay")->AddComponent<Canvas>();
    overlay->SetRenderMode(RenderMode::ScreenSpaceOverlay);
    // With the pivot in the corner the rectangle starts at 0, 0 and matches the screen in pixels.
    RectTransform::Of(overlay->gameObject())->SetPivot({0, 0});
    EXPECT_EQ(overlay->rectTransform()->rect(), Rect(0, 0, 1280, 720));
    // A canvas that already exists follows the new screen size without a call on it.
    Canvas::SetScreenSize({800, 600});
    EXPECT_EQ(overlay->rectTransform()->rect(), Rect(0, 0, 800, 600));
    // A label anchored to the bottom-left corner sits in screen pixels.
    GameObject* label = GameObject::Create("Label");
    RectTransform* rt = RectTransform::Of(label);
    label->transform()->SetParent(overlay->transform(), false);
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0, 1});
    rt->SetSizeDelta({900, 22});
    // The pivot is the top left corner, so the position names that point and the label hangs from
    // y 46 down to 24.
    rt->SetAnchoredPosition({10, 46});
    EXPECT_NEAR(label->transform()->position().x, 10.0f, 1e-4f);
    EXPECT_NEAR(label->transform()->position().y, 46.0f, 1e-4f);
}

// Screen canvases draw by their sorting order, and canvases of the same order in the order they were made.
TEST_F(CanvasLayout, ScreenCanvasesDrawBySortingOrderAndEqualOnesAsMade) {
    struct Made {
        int order;
        float red;
    };
    // Three canvases share order 5 with others made between them, so a sort that does not keep
    // equal ones in place could show. The red value tells the canvases apart in the result.
    for (const Made m : {Made{5, 0.1f}, Made{0, 0.2f}, Made{5, 0.3f}, Made{-2, 0.4f}, Made{5, 0.5f}}) {
        auto* c = GameObject::Create("Overlay")->AddComponent<Canvas>();
        c->SetRenderMode(RenderMode::ScreenSpaceOverlay);
        c->SetSortingOrder(m.order);
        GameObject* plate = GameObject::Create("Plate");
        plate->transform()->SetParent(c->transform(), false);
        plate->AddComponent<Image>()->SetColor({m.red, 0.0f, 0.0f, 1.0f});
    }
    DrawListBuilder builder;
    DrawList list;
    builder.Build(640, 480, list);
    std::vector<float> reds;
    for (const GeometryDraw& d : list.screenUi) reds.push_back(list.vertices[d.first].r);
    EXPECT_EQ(reds, (std::vector<float>{0.4f, 0.2f, 0.1f, 0.3f, 0.5f}));
}

} // namespace
} // namespace jv
