/*
 * Checks the UTF-8 helpers for counting, decoding, cutting, case, trimming and splitting on mixed
 * and broken text. Counting and decoding share one rule: a malformed sequence is stepped over one
 * byte at a time, and each such byte counts as one character.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/Utf8.h"

namespace jv {
namespace {

// A text mixing 1-, 2-, 3- and 4-byte characters and one broken sequence.
const std::string kMixed = "aé€🏃b\xE2\x82" "c\xFF🎵";

// Decodes from whole, not from prefix. A cut inside the euro sign at byte 5 of kMixed takes pos
// from 3 to 6, past the end, and gives false. Decoding the prefix alone would read the torn bytes
// as broken ones and land on its end anyway.
bool EndsOnBoundary(std::string_view whole, std::string_view prefix) {
    size_t pos = 0;
    while (pos < prefix.size()) DecodeUtf8(whole, pos);
    return pos == prefix.size();
}

TEST(Utf8, CountsCodePointsAndUtf16Units) {
    EXPECT_EQ(Utf16Length("héllo"), 5u);
    EXPECT_EQ(Utf16Length("🏃"), 2u);
    EXPECT_EQ(Utf16Length("Città 🏃‍♀️"), 11u); // runner, ZWJ, female sign, variation selector
    EXPECT_EQ(CodePointCount("Città 🏃"), 7u);
    // Broken bytes count one each: E2 82 (cut short) and FF.
    EXPECT_EQ(CodePointCount(kMixed), 10u);
    EXPECT_EQ(Utf16Length(kMixed), 12u);
}

TEST(Utf8, DecodeRejectsMalformedSequences) {
    // In order: two overlong forms, a surrogate, a code above 10FFFF, a lone continuation byte and
    // a sequence cut short. Moving on by one byte lets decoding pick up again at the next.
    const char* bad[] = {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xF0\x9F\x8F"};
    for (const char* s : bad) {
        size_t pos = 0;
        EXPECT_EQ(DecodeUtf8(s, pos), kReplacementChar) << s;
        EXPECT_EQ(pos, 1u);
    }
    std::string out;
    for (char32_t cp : {U'a', U'é', U'€', U'🏃', char32_t{0xD800}}) AppendUtf8(out, cp);
    EXPECT_EQ(out, "aé€🏃\uFFFD");
}

TEST(Utf8, CuttingNeverSplitsASequence) {
    // The range runs past both lengths, 10 code points and 12 units, so a limit larger than the
    // text is covered.
    for (size_t n = 0; n <= 14; ++n) {
        SCOPED_TRACE(n);
        const std::string_view units = TruncateUtf16Units(kMixed, n);
        EXPECT_LE(Utf16Length(units), n);
        EXPECT_TRUE(EndsOnBoundary(kMixed, units));
        const std::string_view cps = TruncateCodePoints(kMixed, n);
        EXPECT_EQ(CodePointCount(cps), std::min<size_t>(n, 10));
        EXPECT_TRUE(EndsOnBoundary(kMixed, cps));
    }
    // The runner needs two units: with three available after "aé" it fits only in four.
    EXPECT_EQ(TruncateUtf16Units("aé🏃x", 3), "aé");
    EXPECT_EQ(TruncateUtf16Units("aé🏃x", 4), "aé🏃");
    EXPECT_EQ(SubstringCodePoints("àé🏃xyz", 2, 2), "🏃x");
    EXPECT_EQ(SubstringCodePoints("àé", 5, 2), "");
    EXPECT_EQ(SubstringCodePoints("àé🏃", 1), "é🏃");
}

TEST(Utf8, CaseMapping) {
    EXPECT_EQ(ToUpper("àçñüœé straße ÿ ł ő"), "ÀÇÑÜŒÉ STRAßE Ÿ Ł Ő");
    EXPECT_EQ(ToLower("ÀÇÑÜŒÉ STRAßE Ÿ Ł Ő"), "àçñüœé straße ÿ ł ő");
    // These two signs lie among the accented letters and are 20 hex apart like a case pair, so a
    // plain offset would turn one into the other.
    EXPECT_EQ(ToUpper("×÷"), "×÷");
    EXPECT_EQ(ToUpper("a\xFF" "b"), "A\xFF" "B"); // broken bytes pass through untouched
    EXPECT_TRUE(EqualsIgnoreCase("città", "CITTÀ"));
    EXPECT_TRUE(EqualsIgnoreCase("Runner", "rUNNER"));
    EXPECT_FALSE(EqualsIgnoreCase("Runner", "Runners"));
    EXPECT_FALSE(EqualsIgnoreCase("e", "é"));
    EXPECT_TRUE(ContainsIgnoreCase("Il Volo - Grande Amore", "VOLO"));
    EXPECT_FALSE(Contains("Il Volo", "volo"));
}

TEST(Utf8, TrimsUnicodeSpaces) {
    EXPECT_EQ(Trim("\u00A0\u202F Atleta \u200B\uFEFF\t\r\n"), "Atleta");
    EXPECT_EQ(TrimStart("\u2007 x \u00A0"), "x \u00A0");
    EXPECT_EQ(TrimEnd("\u2007 x \u00A0"), "\u2007 x");
    EXPECT_EQ(Trim("\xFF "), "\xFF");
    EXPECT_TRUE(IsNullOrWhiteSpace(""));
    EXPECT_TRUE(IsNullOrWhiteSpace("\u00A0\u3000 \u200B"));
    EXPECT_FALSE(IsNullOrWhiteSpace(" x"));
}

TEST(Utf8, ReplaceAndSplit) {
    EXPECT_EQ(Replace("a-b-c", "-", "--"), "a--b--c");
    // Matching goes from the left without overlap, so the first two letters are replaced and the
    // last stays.
    EXPECT_EQ(Replace("aaa", "aa", "b"), "ba");
    EXPECT_EQ(Replace("abc", "", "x"), "abc");
    using V = std::vector<std::string_view>;
    // Adjacent and trailing separators give empty pieces unless the third argument is true; an
    // empty text gives one empty piece.
    EXPECT_EQ(Split("a;;b;", ";"), (V{"a", "", "b", ""}));
    EXPECT_EQ(Split("a;;b;", ";", true), (V{"a", "b"}));
    EXPECT_EQ(Split("", ";"), (V{""}));
    EXPECT_EQ(Split("x - y - z", " - "), (V{"x", "y", "z"}));
}

} // namespace
} // namespace jv
