/*
 * Checks colour conversion between hex text, float channels and bytes. Parsing is compared as
 * Color32, so the expected values are exact, while formatting starts from floats and so also
 * covers clamping and rounding. The byte tests then pin down the rounding rule that formatting
 * shows.
 */
#include <gtest/gtest.h>

#include "platform/math/Color.h"

namespace jv {

TEST(Color, HexParsesBothLengthsWithOrWithoutHash) {
    struct Case { const char* text; Color32 expected; };
    for (Case c : {Case{"#FF8000", {255, 128, 0, 255}}, {"ff8000", {255, 128, 0, 255}},
                   {"#10203040", {16, 32, 48, 64}}, {"A0b0C0d0", {160, 176, 192, 208}}}) {
        std::optional<Color> parsed = Color::FromHex(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(Color32(*parsed), c.expected) << c.text;
    }
    // A valid text has six or eight hex digits after at most one hash. "FF 800" has six characters
    // and fails because of the space.
    for (const char* bad : {"", "#", "#FFF", "FF80001", "#GG0000", "##FF8000", "FF 800", "#FF8000FF00"}) {
        EXPECT_FALSE(Color::FromHex(bad)) << bad;
    }
    // 0.5 * 255 = 127.5 rounds to 128, which is 80 in hex; below, alpha 0.25 gives 63.75, so 64 or
    // 40.
    EXPECT_EQ(Color(1, 0.5f, 0, 0.25f).ToHex(), "FF8000");
    EXPECT_EQ(Color(1, 0.5f, 0, 0.25f).ToHex(true), "FF800040");
    EXPECT_EQ(Color::FromHex("#12abEF")->ToHex(), "12ABEF");
    EXPECT_EQ(Color(2, -1, 0.5f).ToHex(), "FF0080");  // out of range clamps
}

TEST(Color, ByteConversionRoundsTiesToEven) {
    // 0.5/255 steps: x.5 ties go to the even byte.
    EXPECT_EQ(Color32::ToByte(0.5f / 255.0f), 0);
    // 1.5 goes up to 2 and 2.5 goes down to 2, which rounding half up would not do.
    EXPECT_EQ(Color32::ToByte(1.5f / 255.0f), 2);
    EXPECT_EQ(Color32::ToByte(2.5f / 255.0f), 2);
    EXPECT_EQ(Color32::ToByte(1.0f), 255);
    EXPECT_EQ(Color(Color32(51, 102, 153, 204)), Color(0.2f, 0.4f, 0.6f, 0.8f));
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 0.5f), Color::gray());
    EXPECT_NEAR(Color::white().grayscale(), 1.0f, 1e-6f);
}

} // namespace jv
