#include <gtest/gtest.h>

#include "platform/text/Log.h"
#include "platform/ui/UiSystem.h"
#include "UiFixture.h"

namespace jv {
namespace {

using test::kLineEm;

class TextLayout : public test::UiTest {};

TEST_F(TextLayout, BuiltinNamesShareLiberationSansWithArialMetrics) {
    Font* legacy = Font::Builtin("LegacyRuntime.ttf");
    Font* arial = Font::Builtin("Arial.ttf");
    ASSERT_NE(legacy, nullptr);
    ASSERT_NE(arial, nullptr);
    EXPECT_EQ(legacy, Font::Builtin("LegacyRuntime.ttf"));
    EXPECT_NE(legacy->metricsFace()->path().find("LiberationSans-Regular"), std::string::npos);
    EXPECT_EQ(legacy->metricsFace(), arial->metricsFace());
    EXPECT_NE(legacy->Resolve(U'A', FontStyle::Bold).face->path().find("LiberationSans-Bold"), std::string::npos);

    LogCapture log;
    EXPECT_EQ(Font::Builtin("Comic.ttf"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Comic.ttf"));

    // "Hello" is 2.278 em wide in these metrics.
    Text* t = MakeText({0, 0}, {1, 1}, "Hello", 100);
    EXPECT_NEAR(t->preferredWidth(), 227.8f, 0.5f);
    EXPECT_NEAR(t->preferredHeight(), 100.0f * kLineEm, 0.01f);
}

TEST_F(TextLayout, RichTextCanvasGivesLinesAndSizes) {
    Text* t = MakeText({0.04f, 0.3f}, {0.96f, 0.75f},
                       "<b>TITOLO</b>\n<size=40>Grande</size>\npiccolo <color=#FF0000>rosso</color> <i>x</i>", 24);
    t->SetLineSpacing(1.3f);
    t->SetColor(Color::white());
    const TextGenerator& gen = t->cachedTextGenerator();
    ASSERT_EQ(gen.lineCount(), 3);
    const auto& lines = gen.lines();
    const Rect r = t->rectTransform()->rect();
    EXPECT_FLOAT_EQ(r.height, 486.0f);
    EXPECT_FLOAT_EQ(lines[0].topY, r.yMax()); // upper-left by default
    EXPECT_NEAR(lines[0].height, 24.0f * kLineEm * 1.3f, 0.01f);
    EXPECT_NEAR(lines[1].height, 40.0f * kLineEm * 1.3f, 0.01f);
    EXPECT_NEAR(lines[2].height, lines[0].height, 0.01f);
    for (int i = 1; i < 3; ++i) EXPECT_NEAR(lines[i].topY, lines[i - 1].topY - lines[i - 1].height, 0.01f);
    EXPECT_EQ(lines[1].startCharIdx, static_cast<int>(t->text().find("Grande")));
    EXPECT_NEAR(t->preferredHeight(), lines[0].height + lines[1].height + lines[2].height, 0.01f);

    // Tags are not drawn; colours and styles come from them.
    const auto& glyphs = gen.glyphs();
    ASSERT_EQ(glyphs.size(), std::string("TITOLOGrandepiccolorossox").size());
    EXPECT_NE(glyphs[0].source.face->path().find("Bold"), std::string::npos);
    EXPECT_FLOAT_EQ(glyphs[6].size, 40.0f);
    int red = 0;
    for (const auto& g : glyphs) red += g.tagged && g.color == Color::red();
    EXPECT_EQ(red, 5);
    EXPECT_NE(glyphs.back().source.face->path().find("Italic"), std::string::npos);

    // Unknown or unmatched tags stay as text; named and eight-digit colours work.
    t->SetText("a<q>b</b><color=lime>c</color><color=#00FF0080>d</color>");
    const auto& g2 = t->cachedTextGenerator().glyphs();
    ASSERT_EQ(g2.size(), std::string("a<q>b</b>cd").size());
    EXPECT_EQ(g2[9].color, Color::green());
    EXPECT_NEAR(g2[10].color.a, 128.0f / 255.0f, 1e-4f);
    // An underline is taken as a tag (and not ruled); an unmatched closing one stays as text.
    t->SetText("<u>ab</u></u>");
    EXPECT_EQ(t->cachedTextGenerator().glyphs().size(), std::string("ab</u>").size());
}

TEST_F(TextLayout, WrapsAtTheRectangleWidth) {
    Text* t = MakeText({0, 0}, {1, 1}, "", 20);
    RectTransform* rt = t->rectTransform();
    rt->Stretch({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    t->SetText("aaa bbb ccc");
    const float word = t->preferredWidth(); // whole line
    TextGenerator probe;
    TextSettings one;
    one.font = t->font();
    one.fontSize = 20;
    probe.Populate("aaa bbb", one, Rect(0, 0, 1000, 100));
    const float twoWords = probe.textWidth();

    rt->SetSizeDelta({twoWords + 1.0f, 200.0f});
    auto& gen = t->cachedTextGenerator();
    ASSERT_EQ(gen.lineCount(), 2);
    EXPECT_NEAR(gen.lines()[0].width, twoWords, 0.01f); // the blank before the break does not count
    EXPECT_EQ(gen.lines()[1].startCharIdx, 8);

    // The layout follows the rectangle: wide enough, one line again.
    rt->SetSizeDelta({word + 1.0f, 200.0f});
    EXPECT_EQ(t->cachedTextGenerator().lineCount(), 1);

    // A word wider than the line is cut; overflow mode never wraps; a line break always does.
    t->SetText("wwwwwwwwwwwwwwwwwwwwwwww");
    rt->SetSizeDelta({60.0f, 400.0f});
    EXPECT_GE(t->cachedTextGenerator().lineCount(), 3);
    for (const auto& l : t->cachedTextGenerator().lines()) EXPECT_LE(l.width, 60.01f);
    t->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    EXPECT_EQ(t->cachedTextGenerator().lineCount(), 1);
    t->SetText("a\n\nb\n");
    EXPECT_EQ(t->cachedTextGenerator().lineCount(), 4);
}

TEST_F(TextLayout, VerticalTruncationDropsLinesThatDoNotFit) {
    Text* t = MakeText({0, 0}, {1, 1}, "1\n2\n3\n4", 20);
    t->rectTransform()->Stretch({0.5f, 0.5f}, {0.5f, 0.5f}, {-100, 0}, {100, 20 * kLineEm * 2.5f});
    EXPECT_EQ(t->cachedTextGenerator().lineCount(), 2);
    t->SetVerticalOverflow(VerticalWrapMode::Overflow);
    EXPECT_EQ(t->cachedTextGenerator().lineCount(), 4);
    // Centred both ways: the block of lines sits around the middle.
    t->SetAlignment(TextAnchor::MiddleCenter);
    const auto& lines = t->cachedTextGenerator().lines();
    const Rect r = t->rectTransform()->rect();
    EXPECT_NEAR(lines.front().topY + (lines.back().topY - lines.back().height), r.y * 2 + r.height, 0.01f);
}

TEST_F(TextLayout, BestFitShrinksALongTextIntoItsBox) {
    const std::string longText =
        "Corri sul posto: il passo muove il corridore nella citta. Tieni il ritmo, bevi, respira e segui il coach.";
    Text* t = MakeText({0, 0}, {1, 1}, longText, 21);
    t->rectTransform()->Stretch({0.5f, 0.5f}, {0.5f, 0.5f}, {-276, -45}, {276, 45});
    t->SetLineSpacing(1.12f);
    t->SetResizeTextForBestFit(true);
    t->SetResizeTextMinSize(8);
    t->SetResizeTextMaxSize(40);
    const TextGenerator& gen = t->cachedTextGenerator();
    const int used = gen.fontSizeUsedForBestFit();
    EXPECT_LT(used, 40);
    EXPECT_GT(used, 8);
    float total = 0;
    for (const auto& l : gen.lines()) total += l.height;
    EXPECT_LE(total, 90.01f);
    EXPECT_GE(gen.lineCount(), 2);

    // One size larger would not fit.
    TextGenerator bigger;
    TextSettings s;
    s.font = t->font();
    s.fontSize = used + 1;
    s.lineSpacing = 1.12f;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    bigger.Populate(longText, s, t->rectTransform()->rect());
    EXPECT_GT(bigger.textHeight(), 90.0f);

    // A short text takes the largest size; an impossible one the smallest.
    t->SetText("Ok");
    EXPECT_EQ(t->cachedTextGenerator().fontSizeUsedForBestFit(), 40);
    std::string huge;
    for (int i = 0; i < 60; ++i) huge += longText;
    t->SetText(huge);
    EXPECT_EQ(t->cachedTextGenerator().fontSizeUsedForBestFit(), 8);
    // Size tags shrink along with the text.
    t->SetText("<size=80>X</size>");
    EXPECT_LE(t->cachedTextGenerator().glyphs()[0].size, 90.01f / kLineEm);
}

TEST_F(TextLayout, CharactersMissingFromTheMainFontStillTakeSpace) {
    Font* f = Font::Builtin("LegacyRuntime.ttf");
    TextSettings s;
    s.font = f;
    s.fontSize = 30;
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    TextGenerator base, gen;
    base.Populate("ab", s, Rect(0, 0, 500, 100));
    for (const char* c : {"•", "→", "♫", "⚡", "🏃"}) {
        SCOPED_TRACE(c);
        gen.Populate(std::string("a") + c + "b", s, Rect(0, 0, 500, 100));
        EXPECT_EQ(gen.lineCount(), 1);
        EXPECT_GT(gen.textWidth(), base.textWidth() + 5.0f);
        ASSERT_EQ(gen.glyphs().size(), 3u);
        EXPECT_NE(gen.glyphs()[1].source.face, nullptr);
    }
    // ⚡ is not in Liberation Sans; it comes from DejaVu. 🏃 and 🔊 are in neither: the symbol face draws
    // them; a character no face has shows the box.
    EXPECT_NE(f->Resolve(U'⚡', FontStyle::Bold).face->path().find("DejaVuSans-Bold"), std::string::npos);
    for (char32_t emoji : {U'🏃', U'🔊'}) EXPECT_NE(f->Resolve(emoji, FontStyle::Normal).face->path().find("Symbola"), std::string::npos);
    EXPECT_EQ(f->Resolve(U'\U000F0000', FontStyle::Normal).glyph, 0); // private use: no face has it
    // A variation selector takes no room and draws nothing.
    gen.Populate("a\xEF\xB8\x8F" "b", s, Rect(0, 0, 500, 100));
    EXPECT_FLOAT_EQ(gen.textWidth(), base.textWidth());
    EXPECT_EQ(gen.glyphs().size(), 2u);
}

TEST_F(TextLayout, GlyphQuadsComeFromTheAtlas) {
    Text* t = MakeText({0, 0}, {1, 1}, "Hi •", 32);
    GlyphAtlas& atlas = UiSystem::Get().atlas;
    const uint64_t before = atlas.version();
    const auto& quads = t->glyphQuads();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_GT(atlas.version(), before);
    // Each quad covers inked pixels of the atlas and sits inside its line.
    const auto& line = t->cachedTextGenerator().lines()[0];
    for (const UiQuad& q : quads) {
        EXPECT_LE(q.max.y, line.topY + 0.01f);
        EXPECT_GE(q.min.y, line.topY - line.height - 0.01f);
        const int x = static_cast<int>((q.uvMin.x + q.uvMax.x) * 0.5f * atlas.width());
        int ink = 0;
        const int y0 = static_cast<int>(q.uvMax.y * atlas.height()), y1 = static_cast<int>(q.uvMin.y * atlas.height());
        for (int y = y0; y < y1; ++y) ink += atlas.pixels()[static_cast<size_t>(y) * atlas.width() + x];
        EXPECT_GT(ink, 0);
    }
    // Asking again changes nothing in the atlas.
    const uint64_t after = atlas.version();
    t->glyphQuads();
    EXPECT_EQ(atlas.version(), after);
}

TEST_F(TextLayout, AFullAtlasGrowsThenStartsOver) {
    const FontFace* face = Font::Builtin("Arial.ttf")->metricsFace();
    GlyphAtlas atlas(64, 32, 64);
    auto inked = [&](const GlyphAtlas::Entry& e) {
        const int x0 = static_cast<int>(e.uvMin.x * atlas.width()), x1 = static_cast<int>(e.uvMax.x * atlas.width());
        const int y0 = static_cast<int>(e.uvMax.y * atlas.height()), y1 = static_cast<int>(e.uvMin.y * atlas.height());
        EXPECT_EQ(x1 - x0, e.x1 - e.x0);
        EXPECT_EQ(y1 - y0, e.y1 - e.y0);
        int ink = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) ink += atlas.pixels()[static_cast<size_t>(y) * atlas.width() + x];
        return ink > 0;
    };
    const GlyphAtlas::Entry first = atlas.Get(face, face->FindGlyph(U'M'), 24);
    const uint64_t gen0 = atlas.generation();
    bool grew = false;
    for (char32_t c = U'A'; c <= U'Z'; ++c) {
        SCOPED_TRACE(static_cast<char>(c));
        const GlyphAtlas::Entry& e = atlas.Get(face, face->FindGlyph(c), 24);
        grew = grew || atlas.height() == 64;
        EXPECT_TRUE(inked(e));
    }
    EXPECT_TRUE(grew);
    EXPECT_GT(atlas.generation(), gen0 + 1); // grown once, then cleared at least once
    EXPECT_LE(atlas.height(), 64);
    // A glyph dropped by the clearing is drawn again on request, with the same box.
    const GlyphAtlas::Entry& again = atlas.Get(face, face->FindGlyph(U'M'), 24);
    EXPECT_TRUE(inked(again));
    EXPECT_EQ(again.x1 - again.x0, first.x1 - first.x0);
}

} // namespace
} // namespace jv
