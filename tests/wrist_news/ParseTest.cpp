/*
 * Feeds RSS text straight to NewsFeed::Parse and NewsFeed::Clean, with no engine or server. Parse
 * takes documents and a list of labels matched by position, plus a cap, and returns items taken
 * from the documents in turn. Clean turns the markup of one text into plain text, and its effect
 * shows in the titles, summaries and labels that Parse returns. Besides exact results, several
 * tests set generous time limits that work growing with the square of the input would overrun.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "FeedFixtures.h"
#include "platform/text/Log.h"
#include "platform/text/Utf8.h"
#include "wrist/NewsFeed.h"

namespace jv {

// GoogleTest finds this by argument-dependent lookup through the namespace of Item, so it has to
// stay in jv, outside the unnamed namespace. Without it a failed comparison would not show the
// fields readably.
void PrintTo(const NewsFeed::Item& i, std::ostream* os) {
    *os << "{\"" << i.title << "\", \"" << i.summary << "\", \"" << i.source << "\"}";
}

namespace {

double MsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

using Item = NewsFeed::Item;

// The decoder gives the replacement character for bad bytes, but the text may also hold a genuine
// one. The start is therefore saved before decoding moves pos, and the three bytes there tell the
// two cases apart.
bool ValidUtf8(std::string_view s) {
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t at = pos;
        if (DecodeUtf8(s, pos) == kReplacementChar && s.substr(at, 3) != "\xEF\xBF\xBD") return false;
    }
    return true;
}

TEST(NewsParse, TwoOutletsAlternateUpToTheCap) {
    std::vector<Item> items =
        NewsFeed::Parse({test::OutletFeed("ANSA", 20), test::OutletFeed("Rai", 20)}, {"ANSA", "RaiNews"}, 16);
    ASSERT_EQ(items.size(), 16u);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].source, i % 2 == 0 ? "ANSA" : "RaiNews") << i;
        // Items alternate, so place i holds number i / 2 of its feed: places 6 and 7 are both
        // number 3.
        const std::string k = std::to_string(i / 2);
        EXPECT_EQ(items[i].title, (i % 2 == 0 ? "ANSA" : "Rai") + std::string(" notizia numero ") + k);
        EXPECT_EQ(items[i].summary, "Dettagli della notizia " + k);
    }
    // A short feed runs out and the other fills the rest.
    items = NewsFeed::Parse({test::OutletFeed("A", 2), test::OutletFeed("B", 20)}, {"A", "B"}, 6);
    std::vector<std::string> sources;
    for (const Item& it : items) sources.push_back(it.source);
    // A is empty after two rounds, so B fills places 5 and 6. A cap of 0 and an empty list of
    // documents both give an empty result.
    EXPECT_EQ(sources, (std::vector<std::string>{"A", "B", "A", "B", "B", "B"}));
    EXPECT_TRUE(NewsFeed::Parse({test::OutletFeed("A", 3)}, {"A"}, 0).empty());
    EXPECT_TRUE(NewsFeed::Parse({}, {}, 16).empty());
}

TEST(NewsParse, ItemRules) {
    // 105 characters is the longest summary left whole. A longer one is cut to 102 and gets three
    // dots, which makes 105 again.
    const std::string s106(106, 's'), s105(105, 's');
    // 118 characters, so it is cut at 102, right after the space that follows the 101 letters.
    // That space is trimmed before the dots are added, so the result has 104.
    const std::string spaced = std::string(101, 'w') + " tail of the text";
    // An item with a source element is treated as a search result: its summary is dropped, and the
    // title loses the text after its last " - " when at least 9 characters precede it. The removed
    // text need not equal the source, as "A long headline - X" shows. Labels are decoded before
    // the cut to 24, so "&amp;" counts as one character. Title length is judged after cleaning,
    // which leaves "<b>  Città </b>" with 5 letters, too few to be kept.
    struct Case {
        const char* what;
        std::string doc;
        std::vector<std::string> names;
        std::vector<Item> expect;
    } cases[] = {
        {"label from names", test::Rss("Channel", {test::RssItem("Titolo lungo", "Testo")}), {"ANSA"},
         {{"Titolo lungo", "Testo", "ANSA"}}},
        {"label from the channel title, cut to 24",
         test::Rss("Il Giornale della Sera &amp; del Mattino", {test::RssItem("Titolo lungo")}), {""},
         {{"Titolo lungo", "", "Il Giornale della Sera &"}}},
        {"no names at all", test::Rss("Radio", {test::RssItem("Titolo lungo")}), {}, {{"Titolo lungo", "", "Radio"}}},
        {"search item: suffix cut after 9 or more",
         test::Rss("Search", {test::RssItem("Headline here - The Daily Outlet", "ignored", "The Daily Outlet")}), {""},
         {{"Headline here", "", "The Daily Outlet"}}},
        {"search item: 8 before the only dash keeps it",
         test::Rss("Search", {test::RssItem("Eightchr - Outlet", "", "Outlet")}), {""},
         {{"Eightchr - Outlet", "", "Outlet"}}},
        {"search item: the last dash counts",
         test::Rss("Search", {test::RssItem("Left - right side - Outlet", "", "Outlet")}), {""},
         {{"Left - right side", "", "Outlet"}}},
        {"search item: source cut to 24",
         test::Rss("Search", {test::RssItem("A long headline - X", "", "Società Editrice Nazionale Italiana")}), {""},
         {{"A long headline", "", "Società Editrice Naziona"}}},
        {"titles of 7 or fewer skipped, 8 kept",
         test::Rss("C", {test::RssItem("Seven77"), test::RssItem("Eight888"), test::RssItem("<b>  Città </b>")}), {"N"},
         {{"Eight888", "", "N"}}},
        {"no title skipped", test::Rss("C", {"<item><description>Nessun titolo qui</description></item>",
                                             test::RssItem("Con il titolo")}), {"N"},
         {{"Con il titolo", "", "N"}}},
        {"106 cut to 102 + ...", test::Rss("C", {test::RssItem("Titolo lungo", s106)}), {"N"},
         {{"Titolo lungo", std::string(102, 's') + "...", "N"}}},
        {"105 stays", test::Rss("C", {test::RssItem("Titolo lungo", s105)}), {"N"}, {{"Titolo lungo", s105, "N"}}},
        {"cut trimmed at its end", test::Rss("C", {test::RssItem("Titolo lungo", spaced)}), {"N"},
         {{"Titolo lungo", std::string(101, 'w') + "...", "N"}}},
        {"summary equal to the title emptied",
         test::Rss("C", {test::RssItem("Stesso testo", "<p>Stesso   testo</p>")}), {"N"},
         {{"Stesso testo", "", "N"}}},
        {"items with attributes and odd case",
         test::Rss("C", {"<ITEM rdf:about=\"x\"><Title type=\"html\">Maiuscole e minuscole</Title></ITEM>"}), {"N"},
         {{"Maiuscole e minuscole", "", "N"}}},
        {"<items> is not an item", test::Rss("C", {"<items><title>Non è una notizia</title></items>"}), {"N"}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(NewsFeed::Parse({c.doc}, c.names, 16), c.expect) << c.what;
}

TEST(NewsParse, CutsCountCharactersNotBytes) {
    const std::string accented = "àèéìòùÀÈÉÌÒÙâêîôûÂÊÎÔÛäëïöüçñÿ"; // 30 two-byte letters
    ASSERT_EQ(CodePointCount(accented), 30u);
    // No labels are passed, so the channel title becomes the source. Its 30 letters take 60 bytes;
    // a cut at 24 bytes would leave 12 letters instead of 24.
    std::vector<Item> items = NewsFeed::Parse({test::Rss(accented, {test::RssItem("Titolo lungo")})}, {}, 16);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(CodePointCount(items[0].source), 24u);
    EXPECT_EQ(items[0].source, std::string(TruncateCodePoints(accented, 24)));
    EXPECT_TRUE(ValidUtf8(items[0].source));

    std::string longAccented;
    // Four copies make 120 letters, over the limit of 105, so the summary is cut to 102 letters,
    // which are 204 bytes.
    for (int i = 0; i < 4; ++i) longAccented += accented;
    items = NewsFeed::Parse({test::Rss("C", {test::RssItem("Titolo lungo", longAccented)})}, {"N"}, 16);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].summary, std::string(TruncateCodePoints(longAccented, 102)) + "...");
    EXPECT_TRUE(ValidUtf8(items[0].summary));
    // Seven accented letters are still a short title.
    EXPECT_TRUE(NewsFeed::Parse({test::Rss("C", {test::RssItem("àèéìòùÀ")})}, {"N"}, 16).empty());
}

// With a single feed there is nothing to alternate with, so the first 16 of its 40 items come in
// order, numbers 0 to 15.
TEST(NewsParse, EachFeedGivesAtMostMax) {
    std::vector<Item> items = NewsFeed::Parse({test::OutletFeed("Solo", 40)}, {"Solo"}, 16);
    EXPECT_EQ(items.size(), 16u);
    EXPECT_EQ(items.back().title, "Solo notizia numero 15");
}

TEST(NewsParse, AnUnclosedItemCostsBoundedWorkAndKeepsWhatCameBefore) {
    std::string doc = test::Rss("C", {test::RssItem("Prima notizia chiusa"), test::RssItem("Seconda notizia chiusa")});
    // Takes off the closing tags that Rss appends, so the unclosed items stand inside the channel
    // like real ones. The text must match the end of Rss exactly, or the cut would fall in the
    // wrong place.
    doc.resize(doc.size() - std::string("</channel>\n</rss>\n").size());
    for (int i = 0; i < 10000; ++i) doc += "<item><title>aperta " + std::to_string(i) + "</title> testo senza fine ";
    LogCapture log;
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<Item> items = NewsFeed::Parse({doc}, {"N"}, 16);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].title, "Seconda notizia chiusa");
    EXPECT_LT(ms, 1000.0);

    // One item as large as a whole response, never closed.
    std::string big = test::Rss("C", {test::RssItem("Notizia intera")}) + "<item>" + std::string(2 * 1024 * 1024, 'x');
    const auto t1 = std::chrono::steady_clock::now();
    items = NewsFeed::Parse({big, test::OutletFeed("B", 3)}, {"A", "B"}, 16);
    EXPECT_LT(MsSince(t1), 1000.0);
    EXPECT_EQ(items.size(), 4u);
    // The first document stopped at the limit, with a warning; the second was read whole.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Notizie] Feed 1"));
}

// Entities are decoded once before tags are removed and once after. "&lt;p&gt;Caf&amp;eacute;"
// first becomes "<p>Caf&eacute;", then loses the tag, then ends as "Café". With
// "&amp;lt;b&amp;gt;" the first pass gives "&lt;b&gt;", which is no tag yet, so the second leaves
// a visible "<b>". A tag becomes a space, which keeps "Para" and "graph" apart, and runs of white
// space shrink to one at the end.
TEST(NewsClean, StripsMarkupInOrder) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<![CDATA[Testo in CDATA]]>", "Testo in CDATA"},
        {"<![CDATA[<p>Para</p><p>graph</p>]]>", "Para graph"},
        {"a<br/>b<img src=\"x.jpg\">c", "a b c"},
        {"  molti \n\t spazi&nbsp;&nbsp;e&#160;nbsp  ", "molti spazi e nbsp"},
        {"&lt;p&gt;Caf&amp;eacute;&lt;/p&gt;", "Café"},  // XML-escaped HTML
        {"Tag &amp;lt;b&amp;gt; visibile", "Tag <b> visibile"}, // doubly escaped: stays as text
        {"3 &lt; 4 and 5 > 2", "3 2"},           // decoded first, so it reads as a tag
        {"a < b", "a < b"},
        {"<<<<", "<<<<"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(NewsFeed::Clean(c.in), c.out) << c.in;
}

TEST(NewsClean, ManyUnclosedAnglesStayLinear) {
    // No ">" follows, so none of these opens a tag and the text must come back unchanged. Looking
    // for the end anew from each "<" would take about 20 billion steps, far beyond the time limit.
    std::string s(200000, '<');
    s += "fine";
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(NewsFeed::Clean(s), s);
    EXPECT_LT(MsSince(t0), 500.0);
}

} // namespace
} // namespace jv
