/*
 * Checks the text formatter against fixed strings, from numbers and custom patterns to item syntax
 * and dates. Format parses the items of a format string, while FormatValue and ToString take one
 * value and one specifier. The culture is passed in or, when left out, read from a process-wide
 * setting. That setting is state shared between tests, and StaticResets::RunAll puts it back to
 * invariant.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <cstdint>
#include <limits>

#include "platform/scene/Statics.h"
#include "platform/text/Format.h"
#include "platform/text/RichText.h"
#include "platform/text/Log.h"

namespace jv {
namespace {

struct CultureCase {
    const char* culture;
    const char* f1;      // 1234.56 "F1"
    const char* n0;      // 1234567 "N0"
    const char* n0Four;  // 1234 "N0"
    const char* custom;  // 3.45f "0.0"
    const char* n2;      // -1234.5 "N2"
    const char* p1;      // 0.256 "P1"
};

// French groups thousands with the narrow no-break space U+202F, not an ordinary one. The percent
// sign stands apart from the number in some cultures and touches it in others, so it needs its own
// column.
const CultureCase kCultures[] = {
    {"", "1234.6", "1,234,567", "1,234", "3.5", "-1,234.50", "25.6 %"},
    {"it-IT", "1234,6", "1.234.567", "1.234", "3,5", "-1.234,50", "25,6%"},
    {"en-US", "1234.6", "1,234,567", "1,234", "3.5", "-1,234.50", "25.6%"},
    // .NET on ICU groups four-digit numbers in es-ES too.
    {"es-ES", "1234,6", "1.234.567", "1.234", "3,5", "-1.234,50", "25,6 %"},
    {"fr-FR", "1234,6", "1\u202F234\u202F567", "1\u202F234", "3,5", "-1\u202F234,50", "25,6 %"},
    {"de-DE", "1234,6", "1.234.567", "1.234", "3,5", "-1.234,50", "25,6 %"},
    {"pt-BR", "1234,6", "1.234.567", "1.234", "3,5", "-1.234,50", "25,6%"},
};

TEST(Format, EachCultureSeparatesAndGroupsItsOwnWay) {
    for (const auto& k : kCultures) {
        SCOPED_TRACE(k.culture);
        const Culture* c = Culture::Find(k.culture);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(Format(*c, "{0:F1}", 1234.56), k.f1);
        EXPECT_EQ(Format(*c, "{0:N0}", 1234567), k.n0);
        EXPECT_EQ(Format(*c, "{0:N0}", 1234), k.n0Four);
        // 3.45f is stored as about 3.45000005, just above the tie, so it rounds up to 3.5.
        EXPECT_EQ(Format(*c, "{0:0.0}", 3.45f), k.custom);
        EXPECT_EQ(Format(*c, "{0:N2}", -1234.5), k.n2);
        EXPECT_EQ(Format(*c, "{0:P1}", 0.256), k.p1);
        // Padding and plain integers do not depend on the culture.
        EXPECT_EQ(Format(*c, "ghost_{0:0000}{1:00}.bin", 2026, 3), "ghost_202603.bin");
        EXPECT_EQ(Format(*c, "{0:00}:{1:00}", 7, 45), "07:45");
    }
}

// Find ignores case and returns null for an unknown name, while Get falls back to the invariant
// culture. Comparing addresses shows that both hand out the same shared object.
TEST(Format, CultureLookup) {
    EXPECT_EQ(Culture::Find("de-de"), &Culture::Get("de-DE"));
    EXPECT_EQ(Culture::Find("xx-YY"), nullptr);
    EXPECT_EQ(&Culture::Get("xx-YY"), &Culture::Invariant());
    EXPECT_EQ(&Culture::Get(""), &Culture::Invariant());
}

// One value, one specifier, the invariant culture.
struct ValueCase {
    FormatArg value;
    const char* pattern;
    const char* expected;
};

void ExpectInvariant(std::span<const ValueCase> cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(FormatValue(c.value, c.pattern, Culture::Invariant()), c.expected) << c.pattern << " " << c.expected;
    }
}

TEST(Format, RoundsTheExactBinaryValueTiesToEven) {
    const ValueCase cases[] = {
        {2.5, "F0", "2"},      {3.5, "F0", "4"},      {0.125, "F2", "0.12"}, {0.375, "F2", "0.38"},
        {2.5f, "0", "2"},      {0.25f, "0.0", "0.2"}, {8.25f, "F1", "8.2"},
        // 1.005 is stored just below 1.005; 0.05f just above 0.05; 0.35f just below 0.35.
        {1.005f, "F2", "1.00"}, {1.005, "0.00", "1.00"}, {0.05f, "0.0", "0.1"}, {0.35f, "0.0", "0.3"},
        // Formatted from the float itself: as a double 0.3f is 0.30000001192...
        {0.3f, "", "0.3"},     {0.3f, "F10", "0.3000000119"},
        {-0.01, "F1", "0.0"},  {-0.04f, "0.0", "0.0"}, {-0.0, "", "0"}, {-0.06, "0.0", "-0.1"},
    };
    ExpectInvariant(cases);
}

TEST(Format, DefaultAndStandardFormats) {
    // Doubles turn scientific at 1E+15 and again between 0.0001 and 1E-05. For floats size alone
    // does not decide: 1e7f and 16777216.0f both have eight integer digits, yet the first goes
    // scientific and the second stays plain. Text and booleans ignore a numeric specifier.
    const ValueCase cases[] = {
        {5.032f, "", "5.032"}, {0.1, "", "0.1"}, {1e20, "", "1E+20"}, {1e15, "", "1E+15"},
        {123456789012345.0, "", "123456789012345"}, {1e-5, "", "1E-05"}, {0.0001, "", "0.0001"},
        {1.5e-7f, "", "1.5E-07"}, {1e7f, "", "1E+07"}, {1234567.0f, "", "1234567"}, {16777216.0f, "", "16777216"},
        {-60.0, "", "-60"}, {1.0 / 3.0, "", "0.3333333333333333"}, {0.1f + 0.2f, "R", "0.3"},
        {1234.5678, "G3", "1.23E+03"}, {0.000123456, "G2", "0.00012"},
        {true, "", "True"}, {false, "F1", "False"}, {'x', "", "x"}, {"testo", "F2", "testo"},
        {std::numeric_limits<double>::quiet_NaN(), "F1", "NaN"},
        {-std::numeric_limits<float>::infinity(), "", "-Infinity"},
        {42, "D5", "00042"}, {-7, "D3", "-007"}, {5, "F1", "5.0"}, {-1234567, "N0", "-1,234,567"},
        {int64_t{INT64_MIN}, "", "-9223372036854775808"}, {uint64_t{UINT64_MAX}, "", "18446744073709551615"},
        {uint8_t{200}, "", "200"}, {3, "P0", "300 %"}, {0, "D2", "00"},
    };
    ExpectInvariant(cases);
    EXPECT_EQ(ToString(3.14f, "F1"), "3.1");
    EXPECT_EQ(ToString(1.5, "", Culture::Get("it-IT")), "1,5");
    EXPECT_EQ(ToString(12, "00"), "12");
    EXPECT_EQ(ToString(std::numeric_limits<float>::infinity(), "", Culture::Get("en-US")), "\u221E");
}

TEST(Format, CustomPatterns) {
    // A # leaves out a digit that is not significant and a 0 forces it, so zero under # is an
    // empty string. The percent sign multiplies by 100 before rounding: 0.256 becomes 25.6 and
    // then 26%. With two sections a positive value takes the first, and 1.25 is a tie that goes to
    // 1.2.
    const ValueCase cases[] = {
        {-0.0363f, "0.####", "-0.0363"}, {324.27f, "0.####", "324.27"}, {0.025f, "0.####", "0.025"},
        {0.0f, "0.####", "0"},           {-0.00001, "0.####", "0"},      {0.0, "#", ""},
        {0.5, "#.##", ".5"},             {1.0, "0.#", "1"},              {1234567.0, "#,##0", "1,234,567"},
        {12.0, "#,##0", "12"},           {7, "00", "07"},                {2026, "0000", "2026"},
        {123456, "00", "123456"},        {2.0, "0.00", "2.00"},          {3.6, "0 km", "4 km"},
        {0.256, "0%", "26%"},            {5, "'#'0", "#5"},              {5, "\\#0", "#5"},
        {4, "0.0", "4.0"},               {-3, "0.0", "-3.0"},            {1.25, "0.0;(0.0)", "1.2"},
    };
    ExpectInvariant(cases);
    EXPECT_EQ(Format(Culture::Get("de-DE"), "{0:#,##0.00}", 1234567.891), "1.234.567,89");
}

TEST(Format, ItemsAlignmentAndEscapes) {
    const Culture& inv = Culture::Invariant();
    EXPECT_EQ(Format(inv, "{0,3}%|{1,3}%", 28, 100), " 28%|100%");
    EXPECT_EQ(Format(inv, "[{0,-5}]", "ab"), "[ab   ]");
    // The width is a minimum, so a longer value is kept whole.
    EXPECT_EQ(Format(inv, "[{0,3}]", 1000), "[1000]");
    // Width counts UTF-16 units: "é" is one, "🏃" two.
    EXPECT_EQ(Format(inv, "[{0,3}][{1,3}]", "é", "🏃"), "[  é][ 🏃]");
    // A negative width aligns left, and spaces around the comma are accepted. The specifier is
    // applied first: 3.1 has three characters and is then padded to six.
    EXPECT_EQ(Format(inv, "{0,6:F1}|{0 , -6:F1}|", 3.14159), "   3.1|3.1   |");
    // Braces pair up from the left: two make a literal brace, the third opens the item, and after
    // the item closes the next two make the other literal.
    EXPECT_EQ(Format(inv, "{{{0}}} {{}}", 5), "{5} {}");
    EXPECT_EQ(Format(inv, "{1}{0}{1}", "a", "b"), "bab");
    EXPECT_EQ(Format(inv, "nessun argomento"), "nessun argomento");
    EXPECT_EQ(Format(inv, "<color={0}>{1:F1}</color> <size=20>km/h</size>", "#00E676", 8.56f),
              "<color=#00E676>8.6</color> <size=20>km/h</size>");
}

TEST(Format, MalformedFormatsAreLoggedAndReturnedAsGiven) {
    const char* bad[] = {"{0", "{1}", "a}b", "{x}", "{0,}", "{0:F1", "{}", "{0{1}}", "{-1}"};
    for (const char* f : bad) {
        LogCapture log;
        EXPECT_EQ(Format(Culture::Invariant(), f, 1), f);
        EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << f;
    }
    LogCapture log;
    // An unsuitable specifier costs less than a broken format string: the value is still printed
    // in its default form, with one warning. D works for integers but not for 2.5f.
    EXPECT_EQ(FormatValue(2.5f, "D", Culture::Invariant()), "2.5");
    EXPECT_EQ(FormatValue(7, "Z", Culture::Invariant()), "7");
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
}

TEST(Format, ProcessCultureIsUsedAndResetByANewEngine) {
    // Overloads without a culture argument read this process-wide setting, so the reset below also
    // keeps German separators out of later tests.
    Culture::SetCurrent(Culture::Get("de-DE"));
    EXPECT_EQ(Format("{0:F1} km", 1.25f), "1,2 km");
    EXPECT_EQ(ToString(0.5f), "0,5");
    StaticResets::RunAll();
    EXPECT_EQ(&Culture::Current(), &Culture::Invariant());
    EXPECT_EQ(Format("{0:F1} km", 1.25f), "1.2 km");
}

TEST(Format, DatePatterns) {
    // This day is a Saturday, and its fields below ten show whether a pattern pads: HH gives 09
    // and H gives 9.
    const DateTime t{2026, 3, 7, 9, 5, 4, 42};
    const DateTime evening{2026, 3, 7, 21, 5, 0, 0};
    const Culture& inv = Culture::Invariant();
    const Culture& it = Culture::Get("it-IT");
    EXPECT_EQ(Format(inv, "{0:yyyyMMddHHmmssfff}", t), "20260307090504042");
    EXPECT_EQ(Format(inv, "Data: {0:yyyy-MM-dd HH:mm}", t), "Data: 2026-03-07 09:05");
    EXPECT_EQ(Format(inv, "{0:yyyyMMdd_HHmmss}", t), "20260307_090504");
    EXPECT_EQ(ToString(t, "dd.MM.yy", inv), "07.03.26");
    // 42 ms is the fraction .042, so ff keeps its first two digits and prints 04.
    EXPECT_EQ(ToString(t, "d/M/y H:m:s.ff", inv), "7/3/26 9:5:4.04");
    EXPECT_EQ(ToString(t, "'alle' HH\\h", it), "alle 09h");
    EXPECT_EQ(ToString(t, "dddd d MMMM yyyy", it), "sabato 7 marzo 2026");
    EXPECT_EQ(ToString(t, "ddd d MMM", Culture::Get("fr-FR")), "sam. 7 mars");
    EXPECT_EQ(ToString(evening, "h:mm tt", Culture::Get("en-US")), "9:05 PM");
    EXPECT_EQ(ToString(evening, "hh:mm t", inv), "09:05 P");
    EXPECT_EQ(ToString(t, "", Culture::Get("en-US")), "3/7/2026 9:05:04 AM");
    // A lone letter is a standard pattern that depends on the culture; the same d inside a longer
    // pattern is the day number.
    EXPECT_EQ(ToString(t, "d", Culture::Get("de-DE")), "07.03.2026");
    EXPECT_EQ(ToString(t, "G", inv), "03/07/2026 09:05:04");
    EXPECT_EQ(ToString(t, "ss.FFF", inv), "04.042");
    // FFF drops trailing zeros, and with no milliseconds the point before it goes too.
    EXPECT_EQ(ToString(DateTime{2026, 3, 7, 9, 5, 4, 0}, "ss.FFF", inv), "04");
}

// Texts of one character repeated cost each character once: a date pattern of many '0's and rich text
// of many '<' were quadratic.
TEST(Format, LongRepeatedTextsTakeLinearTime) {
    const size_t n = 200000;
    const size_t m = 2000000;  // searching ahead is fast per byte, so rich text needs longer texts to show it
    // Milliseconds each in an optimised build, minutes each when quadratic; unoptimised builds are slower.
#ifdef NDEBUG
    constexpr double kBound = 2.0;
#else
    constexpr double kBound = 10.0;
#endif
    const DateTime t{2026, 3, 7, 9, 5, 4, 21};
    struct Case {
        const char* what;
        std::function<std::string()> run;
        std::string expected;
    };
    // Zeros and colons reach the date formatter as long runs without a date letter. Half a text of
    // opening brackets followed by letters has no closing bracket, so a search restarted at each
    // bracket would scan to the end again and again. The lambdas hold n, m and t by reference and
    // must run before this scope ends.
    const Case cases[] = {
        {"date pattern of zeros", [&] { return Format(Culture::Invariant(), "{0:" + std::string(n, '0') + "}", t); },
         std::string(n, '0')},
        {"date pattern of separators", [&] { return Format(Culture::Invariant(), "{0:" + std::string(n, ':') + "}", t); },
         std::string(n, ':')},
        {"rich text of '<'", [&] { return StripRichText(std::string(m, '<') + "<b>x"); }, std::string(m, '<') + "x"},
        {"rich text of open tags", [&] { return StripRichText(std::string(m / 2, '<') + std::string(m / 2, 'b')); },
         std::string(m / 2, '<') + std::string(m / 2, 'b')},
        {"balance of '<'", [&] { return std::string(RichTextBalanced(std::string(m, '<') + ">") ? "yes" : "no"); },
         "yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.run(), c.expected);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), kBound);
    }
}

} // namespace
} // namespace jv
