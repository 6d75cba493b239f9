/*
 * Checks stripping, balance and matching of rich text tags, where anything that is not a
 * well-formed known tag counts as plain text.
 */
#include <gtest/gtest.h>

#include "platform/text/RichText.h"

namespace jv {
namespace {

TEST(RichText, StripsOnlyTheKnownTags) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A malformed opening tag stays while its valid closing tag is removed, and a colour of five
    // hex digits is no tag. Brackets left around a removed tag are kept.
    const Case cases[] = {
        {"<color=#00E676><b>12.5</b></color> <size=20>km/h</size>", "12.5 km/h"},
        {"<color=#FFD74080><i>x</i></color><color=red>y</color><u>z</u>", "xyz"},
        {"a < b and <3 but b > a", "a < b and <3 but b > a"},
        {"<size=abc>x</size>", "<size=abc>x"},
        {"<color=#12345>x", "<color=#12345>x"},
        {"<br><title>t</title>", "<br><title>t</title>"},
        {"<b", "<b"},
        {"<<b>>", "<>"},
    };
    for (const auto& c : cases) EXPECT_EQ(StripRichText(c.in), c.out) << c.in;
}

TEST(RichText, BalancedTags) {
    EXPECT_TRUE(RichTextBalanced("<size=24><color=#FFD54F><b>x</b></color></size>"));
    EXPECT_TRUE(RichTextBalanced("a < b, <br> and plain text"));
    // Tags must close in reverse order; a closing tag for each opening one is not enough.
    EXPECT_FALSE(RichTextBalanced("<b><i>x</b></i>"));
    EXPECT_FALSE(RichTextBalanced("<b>x"));
    EXPECT_FALSE(RichTextBalanced("x</color>"));
    EXPECT_FALSE(RichTextBalanced("<color=#FFF>x</size>"));
    const RichTagMatch m = MatchRichTag("<size=20>", 0);
    EXPECT_EQ(m.tag, RichTag::Size);
    EXPECT_EQ(m.argument, "20");
    EXPECT_EQ(m.length, 9u);
}

} // namespace
} // namespace jv
