/*
 * Checks the Regex wrapper: options and Unicode classes, searching from an offset, replacement,
 * bad patterns, match limits and use from several threads. A Match gives positions in the text,
 * which is why Group is handed the searched string again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/Regex.h"

namespace jv {
namespace {

TEST(Regex, OptionsAndUnicode) {
    Regex caseless("<TITLE>(.*?)</title>", Regex::IgnoreCase | Regex::DotAll);
    ASSERT_TRUE(caseless.valid()) << caseless.error();
    const std::string text = "x<title>Città\nnuova</TITLE>y";
    Regex::Match m = caseless.Search(text);
    ASSERT_TRUE(m);
    EXPECT_EQ(m.Group(text, 1), "Città\nnuova");
    // Without dot-all the line end stops the dot.
    EXPECT_FALSE(Regex("<title>(.*?)</title>", Regex::IgnoreCase).Search(text));
    // Caseless matching knows letters beyond ASCII; \s knows the no-break space.
    EXPECT_TRUE(Regex("ÀÉ", Regex::IgnoreCase).Search("àé"));
    EXPECT_EQ(Regex("\\s+").ReplaceAll("a\u00A0 \tb\u2003c", " "), "a b c");
    // Multiline anchors.
    const std::string lines = "fl=1\nloc=JP\nts=2";
    Regex loc("(?m)^loc=([A-Z]{2})\\s*$");
    Regex::Match l = loc.Search(lines);
    ASSERT_TRUE(l);
    EXPECT_EQ(l.Group(lines, 1), "JP");
    EXPECT_FALSE(Regex("^loc=").Search(lines));
    EXPECT_TRUE(Regex("^loc=", Regex::Multiline).Search(lines));
}

TEST(Regex, SearchFromAnOffsetAndReplace) {
    Regex tag("<[^>]+>", Regex::DotAll);
    EXPECT_EQ(tag.ReplaceAll("<p>a<br/>b</p>", " "), " a b ");
    // The class needs at least one character, so an empty pair of brackets is no tag, and the last
    // bracket has nothing to close it.
    EXPECT_EQ(tag.ReplaceAll("a <> b < c", " "), "a <> b < c");
    Regex::Match m = tag.Search("<a><b>", 1);
    ASSERT_TRUE(m);
    // Positions count from the start of the text, not from where the search began.
    EXPECT_EQ(m.start, 3u);
    // Invalid UTF-8 in the text does not stop a search.
    EXPECT_EQ(tag.ReplaceAll("\xFF<i>\xC3x", ""), "\xFF\xC3x");
}

TEST(Regex, ABadPatternIsReportedAndNeverMatches) {
    Regex bad("(unclosed");
    EXPECT_FALSE(bad.valid());
    EXPECT_FALSE(bad.error().empty());
    EXPECT_EQ(bad.Search("(unclosed").result, Regex::Result::Error);
}

TEST(Regex, AnUnclosedElementStopsAtTheMatchLimit) {
    Regex item("<item[\\s>].*?</item>", Regex::IgnoreCase | Regex::DotAll, {100'000, 1'000});
    // With no closing tag the lazy match would creep through all 2 MiB. The small limits end it
    // early, and LimitHit keeps that apart from a plain miss.
    std::string doc = "<item>" + std::string(2 * 1024 * 1024, 'a');
    const auto t0 = std::chrono::steady_clock::now();
    Regex::Match m = item.Search(doc);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(m.result, Regex::Result::LimitHit);
    EXPECT_LT(ms, 500.0);
}

TEST(Regex, OnePatternServesManyThreads) {
    static const Regex word("\\b(\\w+)\\b");
    std::vector<std::thread> threads;
    // Eight words in 200 rounds make 1600 per thread. The vector has its full size before the
    // threads start and each thread adds to its own element, so no lock is needed; the joins come
    // before the read.
    std::vector<int> counts(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &counts] {
            const std::string text = "uno due tre quattro cinque sei sette otto";
            for (int k = 0; k < 200; ++k) {
                size_t pos = 0;
                int n = 0;
                while (Regex::Match m = word.Search(text, pos)) {
                    ++n;
                    // A match is at least one character long, so moving to its end makes progress
                    // and the loop finishes.
                    pos = m.end;
                }
                counts[t] += n;
            }
        });
    for (auto& th : threads) th.join();
    for (int c : counts) EXPECT_EQ(c, 1600);
}

} // namespace
} // namespace jv
