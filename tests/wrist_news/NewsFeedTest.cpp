/*
 * Drives a NewsFeed component on a running engine against a local HTTP server, with the country
 * look-up, two Italian outlets and a news search as routes. The fixture installs the curl backend
 * and the routes; Make then attaches the feed, configures it and counts its Updated events. Frames
 * are stepped by hand, and the helpers hold game time still while a request is open, so results
 * depend on answers and not on thread speed. The tests read the feed's fields, the stored
 * preference, the captured log and the server's list of requests. The last test needs no server
 * and checks how a configuration file is read and merged.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "FeedFixtures.h"
#include "drivers/net/CurlHttp.h"
#include "platform/device/Device.h"
#include "platform/net/Http.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"
#include "platform/time/Clock.h"
#include "support/EngineFixture.h"
#include "support/TestHttpServer.h"
#include "wrist/NewsFeed.h"

namespace jv {
namespace {

using WallClock = std::chrono::steady_clock;

double SecondsSince(WallClock::time_point t0) {
    return std::chrono::duration<double>(WallClock::now() - t0).count();
}

// A news feed on a persistent object, talking to a local server.
class NewsFeedTest : public test::EngineTest {
protected:
    // The base fixture goes first because it provides the engine the tests step. The "C" locale
    // carries no region, so unless a test sets another, a failed look-up falls through to the
    // language preference.
    void SetUp() override {
        EngineTest::SetUp();
        Http::SetBackend(CreateCurlHttpBackend());
        Device::SetSystemLocaleForTests("C");
        Clock::Set(DateTime{2026, 5, 4, 9, 7, 0, 0});
        server.Set("/lookup", "fl=1\nip=127.0.0.1\nloc=IT\ntls=TLSv1.3\n");
        server.Set("/ansa", test::OutletFeed("ANSA", 20));
        server.Set("/rai", test::OutletFeed("Rai", 20));
        std::vector<std::string> search;
        // Each title ends in the same outlet name that its source element carries, so the tests
        // can see the suffix cut from the title and the name moved to the source.
        for (int k = 0; k < 5; ++k)
            search.push_back(test::RssItem("Search headline " + std::to_string(k) + " - Outlet " + std::to_string(k),
                                           "", "Outlet " + std::to_string(k)));
        server.Set("/search", test::Rss("Top stories", search));
    }
    // The reverse order of SetUp: the base class tears down first, and the backend is removed
    // after that.
    void TearDown() override {
        EngineTest::TearDown();
        Http::SetBackend(nullptr);
    }

    // Builds a configuration with one row, for IT, from a comma-separated list of paths. Other
    // countries get no outlets here and so end up at the search.
    NewsFeed::Config Config(const std::string& itUrls = "/ansa,/rai") {
        NewsFeed::Config c;
        c.lookupUrl = server.Url("/lookup");
        c.searchUrl = server.Url("/search");
        c.lookupTimeoutSeconds = 2.0f;
        c.feedTimeoutSeconds = 2.0f;
        NewsFeed::CountryFeeds it;
        it.country = "IT";
        size_t start = 0;
        // The test is <= and not <, so an empty list still runs once and gives one empty address.
        // For "/ansa,/rai" the first comma is at 5, which gives "/ansa" and moves start to 6; no
        // comma follows, so "/rai" is the rest and the loop breaks. An empty part stays empty
        // instead of becoming the server's root address.
        while (start <= itUrls.size()) {
            size_t comma = itUrls.find(',', start);
            std::string part = itUrls.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            it.urls.push_back(part.empty() ? "" : server.Url(part));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        c.feeds.push_back(it);
        return c;
    }

    // Configuration and override are in place before the first frame is stepped, so the feed's
    // loop starts with them. The counter restarts at zero with each new feed, which lets tests
    // that build a second engine wait for updates >= 1 again.
    NewsFeed* Make(const NewsFeed::Config& c, const std::string& override = "") {
        GameObject* go = GameObject::Create("SideDeck");
        engine->DontDestroyOnLoad(go);
        NewsFeed* f = go->AddComponent<NewsFeed>();
        f->ApplyConfig(c);
        f->countryOverride = override;
        updates = 0;
        sub = f->Updated.Subscribe([this] { ++updates; });
        return f;
    }

    // Steps frames as the headless host does, letting the workers finish between them.
    bool RunUntil(NewsFeed* f, const std::function<bool()>& done, double wallLimit = 10.0) {
        // The condition is tested before the time limit and before a frame, so one that already
        // holds returns true without stepping. While a worker is busy the loop sleeps 1 ms and
        // steps nothing; otherwise it advances one frame of 1/72 s. The wall limit turns a
        // condition that is not met into a false return instead of a hang.
        const auto t0 = WallClock::now();
        while (!done()) {
            if (SecondsSince(t0) > wallLimit) return false;
            if (f->WorkPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else engine->Step(1.0f / 72.0f);
        }
        return true;
    }
    // n frames, letting any open work finish before each.
    void Settle(NewsFeed* f, int n) {
        // Unlike RunUntil this steps exactly n frames, which suits checks that nothing happens. A
        // worker still busy after 5 s does not stop the frame from being stepped.
        for (int i = 0; i < n; ++i) {
            const auto t0 = WallClock::now();
            while (f->WorkPending() && SecondsSince(t0) < 5.0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            engine->Step(1.0f / 72.0f);
        }
    }
    bool FirstFetch(NewsFeed* f) {
        return RunUntil(f, [&] { return updates >= 1; });
    }

    // Counts requests that begin with the path, so "/search" also matches "/search?hl=en-JP". The
    // server's list keeps growing during a test, so the result is a running total.
    size_t RequestsTo(const std::string& path) {
        size_t n = 0;
        for (const std::string& r : server.Requests()) n += r.rfind(path, 0) == 0;
        return n;
    }

    test::TestHttpServer server;
    int updates = 0;
    Subscription sub;
};

// The outlets offer 40 items together and 16 are kept, ANSA on even places and RaiNews on odd
// ones. The labels belong to the IT row: the configuration passes none, and the channel titles
// read "ANSA - Ultima ora" and "Rai - Ultima ora".
TEST_F(NewsFeedTest, ItalyGetsItsTwoOutletsInTurn) {
    LogCapture log;
    NewsFeed* f = Make(Config());
    ASSERT_TRUE(FirstFetch(f));
    EXPECT_EQ(f->Country, "IT");
    ASSERT_EQ(f->Items.size(), 16u);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(f->Items[i].source, i % 2 ? "RaiNews" : "ANSA");
    EXPECT_FALSE(f->Failed);
    EXPECT_FALSE(f->Loading);
    EXPECT_EQ(f->LastUpdate, (DateTime{2026, 5, 4, 9, 7, 0, 0}));
    EXPECT_EQ(Prefs::GetString(NewsFeed::CountryKey), "IT");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Notizie] Paese: IT"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_EQ(RequestsTo("/search"), 0u);
}

// The order of precedence is a valid override, then the look-up, the stored code, the region of
// the locale and last the language preference. A stored code is replaced just by a look-up that
// gives a usable country: "de" stays in lower case although Country becomes "DE", and "ZZZ" is
// passed over but left in place. A look-up value must be two capital letters, which rules out "jp"
// and "JPN", and XX and T1 are refused as well.
TEST_F(NewsFeedTest, CountryDetection) {
    struct Case {
        const char* what;
        std::string override, stored, locale, lookup;
        int lang;
        const char* country;
        const char* storedAfter;
    } cases[] = {
        {"override, no look-up", " gb ", "", "C", "loc=JP", 1, "GB", ""},
        {"look-up wins and is stored", "", "", "C", "loc=JP", 1, "JP", "JP"},
        {"stored code, failed look-up", "", "de", "it_IT.UTF-8", "", 1, "DE", "de"},
        {"locale, failed look-up", "", "", "it_IT.UTF-8", "", 1, "IT", ""},
        {"XX keeps the guess", "", "", "fr_CA", "loc=XX", 1, "CA", ""},
        {"T1 keeps the guess", "", "", "C", "loc=T1\n", 0, "IT", ""},
        {"a bad line keeps the guess", "", "", "C", "loc=jp\nloc=JPN", 2, "ES", ""},
        {"language: English", "", "", "C", "", 1, "US", ""},
        {"language: Portuguese", "", "", "C", "", 5, "BR", ""},
        {"language: German", "", "ZZZ", "C", "", 4, "DE", "ZZZ"},
        {"language: French", "", "", "en", "", 3, "FR", ""},
        {"a one-letter override is no code", "x", "", "C", "", 0, "IT", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts over: the old engine goes before the preferences are wiped, and
        // language, stored code and locale are set before Make, so the new feed finds them on its
        // first frames.
        engine.reset();
        Prefs::DeleteAll();
        Prefs::Save();
        engine = std::make_unique<Engine>();
        Http::SetBackend(CreateCurlHttpBackend());
        Prefs::SetInt("HLM_LANG_OVERRIDE", c.lang);
        if (!c.stored.empty()) Prefs::SetString(NewsFeed::CountryKey, c.stored);
        Device::SetSystemLocaleForTests(c.locale);
        test::TestHttpServer::Route lookup;
        // An empty look-up text in the table stands for a failing server, not for an empty answer.
        if (c.lookup.empty()) lookup.status = 500;
        lookup.body = c.lookup;
        lookup.contentType = "text/plain";
        server.Set("/lookup", lookup);
        // The server outlives the rows, so each row compares against the count taken before it.
        const size_t before = RequestsTo("/lookup");
        LogCapture log;
        // An empty list leaves Italy without outlets, so whichever country is found, the first
        // fetch is answered by "/search" and raises Updated.
        NewsFeed* f = Make(Config(""), c.override);
        ASSERT_TRUE(FirstFetch(f));
        EXPECT_EQ(f->Country, c.country);
        EXPECT_EQ(Prefs::GetString(NewsFeed::CountryKey), c.storedAfter);
        // A forced country makes no look-up. The override "x" fails IsCode, so that row still
        // sends one request and logs the ordinary line.
        const bool forced = NewsFeed::IsCode(c.override);
        EXPECT_EQ(RequestsTo("/lookup") - before, forced ? 0u : 1u);
        EXPECT_TRUE(log.Contains(LogLevel::Info, forced ? std::string("[Notizie] Paese forzato: ") + c.country
                                                        : std::string("[Notizie] Paese: ") + c.country));
    }
}

// The first half has a server that accepts the look-up and does not reply, so the 0.2 s timeout
// has to end it. The guess is then AT from "de_AT.UTF-8", and as AT has no outlets the wait can
// end once "/search" has been asked.
TEST_F(NewsFeedTest, ASilentOrOversizedLookUpKeepsTheGuess) {
    test::TestHttpServer::Route silent;
    silent.noAnswer = true;
    server.Set("/lookup", silent);
    NewsFeed::Config c = Config();
    c.lookupTimeoutSeconds = 0.2f;
    Device::SetSystemLocaleForTests("de_AT.UTF-8");
    const auto t0 = WallClock::now();
    NewsFeed* f = Make(c);
    ASSERT_TRUE(RunUntil(f, [&] { return !f->Country.empty() && f->appliedOverride.empty() && RequestsTo("/search"); }));
    EXPECT_LT(SecondsSince(t0), 3.0);
    EXPECT_EQ(f->Country, "AT");

    // A look-up larger than 4 KiB is refused with a warning, whatever it says.
    engine.reset();
    engine = std::make_unique<Engine>();
    Http::SetBackend(CreateCurlHttpBackend());
    Device::SetSystemLocaleForTests("C");
    Prefs::SetInt("HLM_LANG_OVERRIDE", 0);
    // The body is 7 + 5000 = 5007 bytes, over the limit of 4096. Its first line would name JP, so
    // Country staying IT shows that the start of a refused answer is not used.
    server.Set("/lookup", "loc=JP\n" + std::string(5000, '#'));
    LogCapture log;
    f = Make(Config());
    ASSERT_TRUE(FirstFetch(f));
    EXPECT_EQ(f->Country, "IT");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Notizie]"));
}

TEST_F(NewsFeedTest, OtherCountriesUseTheNewsSearch) {
    Prefs::SetInt("HLM_LANG_OVERRIDE", 1);
    server.Set("/lookup", "loc=JP\n");
    NewsFeed* f = Make(Config());
    ASSERT_TRUE(FirstFetch(f));
    EXPECT_EQ(f->Country, "JP");
    // Without outlets the row is a single search address built from language and country:
    // preference 1 gives "en", hence "en-JP" and "JP:en". Its label is empty, so each item takes
    // its label from its own source element.
    NewsFeed::CountryFeeds row = f->FeedsForCountry();
    ASSERT_EQ(row.urls.size(), 1u);
    EXPECT_EQ(row.urls[0], server.Url("/search") + "?hl=en-JP&gl=JP&ceid=JP:en");
    EXPECT_EQ(row.names, std::vector<std::string>{""});
    // The count by bare path and the count by full query are both 1, so the one search sent was
    // the one with the right parameters.
    ASSERT_EQ(RequestsTo("/search"), 1u);
    EXPECT_EQ(RequestsTo("/search?hl=en-JP&gl=JP&ceid=JP:en"), 1u);
    ASSERT_EQ(f->Items.size(), 5u);
    EXPECT_EQ(f->Items[0].title, "Search headline 0");
    EXPECT_EQ(f->Items[0].source, "Outlet 0");
    EXPECT_EQ(f->Items[4].source, "Outlet 4");
    EXPECT_EQ(RequestsTo("/ansa"), 0u);
}

// Both outlets answer 500, so each is asked once, without a retry, and a single search follows
// before Updated is raised.
TEST_F(NewsFeedTest, FailingOutletsFallBackToTheSearchOnce) {
    test::TestHttpServer::Route down;
    down.status = 500;
    server.Set("/ansa", down);
    server.Set("/rai", down);
    NewsFeed* f = Make(Config());
    ASSERT_TRUE(FirstFetch(f));
    EXPECT_EQ(RequestsTo("/ansa"), 1u);
    EXPECT_EQ(RequestsTo("/rai"), 1u);
    EXPECT_EQ(RequestsTo("/search"), 1u);
    ASSERT_EQ(f->Items.size(), 5u);
    EXPECT_EQ(f->Items[0].source, "Outlet 0");

    // One outlet answering is enough: no search.
    server.Set("/rai", test::OutletFeed("Rai", 3));
    // The second argument is real time: 20 minutes pass in one frame, so the next fetch falls due
    // without waiting. "/ansa" is still down, so the three items are Rai's alone.
    engine->Step(1.0f / 72.0f, 20.0f * 60.0f);
    ASSERT_TRUE(RunUntil(f, [&] { return updates >= 2; }));
    EXPECT_EQ(RequestsTo("/search"), 1u);
    ASSERT_EQ(f->Items.size(), 3u);
    EXPECT_EQ(f->Items[0].source, "RaiNews");
}

TEST_F(NewsFeedTest, NothingArrivingKeepsTheItemsAndRaisesUpdated) {
    NewsFeed* f = Make(Config());
    ASSERT_TRUE(FirstFetch(f));
    ASSERT_EQ(f->Items.size(), 16u);
    const DateTime first = f->LastUpdate;

    test::TestHttpServer::Route down;
    down.status = 404;
    // The search has to fail too, or the fallback would replace the items.
    for (const char* p : {"/ansa", "/rai", "/search"}) server.Set(p, down);
    Clock::Set(DateTime{2026, 5, 4, 9, 27, 0, 0});
    // The next fetch comes after 20 minutes of real time.
    engine->Step(1.0f / 72.0f, 20.0f * 60.0f);
    ASSERT_TRUE(RunUntil(f, [&] { return updates >= 2; }));
    EXPECT_EQ(f->Items.size(), 16u);
    EXPECT_FALSE(f->Failed);
    // The clock now reads 9:27, yet LastUpdate keeps 9:07: a fetch that brings nothing raises
    // Updated but leaves time and items alone. Failed stays false because there are still items to
    // show.
    EXPECT_EQ(f->LastUpdate, first);

    // With nothing ever fetched, Failed tells.
    engine.reset();
    engine = std::make_unique<Engine>();
    Http::SetBackend(CreateCurlHttpBackend());
    f = Make(Config());
    ASSERT_TRUE(FirstFetch(f));
    EXPECT_TRUE(f->Items.empty());
    EXPECT_TRUE(f->Failed);
    // Year 1 is the untouched DateTime, meaning no fetch has succeeded yet.
    EXPECT_EQ(f->LastUpdate.year, 1);
    EXPECT_FALSE(f->Loading);
}

// One outlet streams chunks without end and the other sends nothing, so neither finishes by
// itself. The feed has to break off both and still reach the search within the wall limit.
TEST_F(NewsFeedTest, OversizedAndSilentFeedsAreSkipped) {
    test::TestHttpServer::Route endless;
    endless.endlessChunks = true;
    server.Set("/ansa", endless);
    test::TestHttpServer::Route silent;
    silent.noAnswer = true;
    server.Set("/rai", silent);
    NewsFeed::Config c = Config();
    c.feedTimeoutSeconds = 0.2f;
    LogCapture log;
    const auto t0 = WallClock::now();
    NewsFeed* f = Make(c);
    ASSERT_TRUE(FirstFetch(f));
    EXPECT_LT(SecondsSince(t0), 5.0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Notizie] Feed rifiutato"));
    // Both outlets failed, so the search filled in.
    ASSERT_EQ(f->Items.size(), 5u);
}

TEST_F(NewsFeedTest, AFeedOfUnclosedItemsCostsBoundedTime) {
    std::string doc = test::Rss("C", {test::RssItem("Unica notizia chiusa")});
    // 10000 openings without a closing tag follow a complete document. Scanning to the end of the
    // text for each would make the cost grow with the square of their number.
    for (int i = 0; i < 10000; ++i) doc += "<item";
    server.Set("/ansa", doc);
    const auto t0 = WallClock::now();
    NewsFeed* f = Make(Config("/ansa"));
    ASSERT_TRUE(FirstFetch(f));
    EXPECT_LT(SecondsSince(t0), 3.0);
    ASSERT_EQ(f->Items.size(), 1u);
    EXPECT_EQ(f->Items[0].title, "Unica notizia chiusa");
}

TEST_F(NewsFeedTest, TheLoopWaitsTheRefreshInRealTime) {
    NewsFeed* f = Make(Config());
    ASSERT_TRUE(FirstFetch(f));
    ASSERT_EQ(RequestsTo("/ansa"), 1u);
    // Game time does not count, and 19 minutes of real time are not enough.
    engine->Step(30.0f, 19.0f * 60.0f);
    Settle(f, 72);
    EXPECT_EQ(RequestsTo("/ansa"), 1u);
    engine->Step(1.0f / 72.0f, 61.0f);
    ASSERT_TRUE(RunUntil(f, [&] { return updates >= 2; }));
    EXPECT_EQ(RequestsTo("/ansa"), 2u);
    EXPECT_EQ(RequestsTo("/lookup"), 1u); // the country is detected once per loop

    // A refresh below 5 s still waits 5 s (from the wait after the next fetch on).
    f->refreshMinutes = 0.01f;
    engine->Step(1.0f / 72.0f, 20.0f * 60.0f);
    ASSERT_TRUE(RunUntil(f, [&] { return updates >= 3; }));
    engine->Step(1.0f / 72.0f, 4.0f);
    Settle(f, 36);
    EXPECT_EQ(updates, 3);
    engine->Step(1.0f / 72.0f, 1.0f);
    ASSERT_TRUE(RunUntil(f, [&] { return updates >= 4; }));
}

// The change takes two frames: the first notices that the override differs and sets
// overrideChanged while the old country stays, the second clears the flag and restarts the loop
// with the new country. Override texts are trimmed and put in capitals before they are compared,
// so "jp" is applied as "JP" and " JP " later counts as no change.
TEST_F(NewsFeedTest, AnOverrideChangeRestartsTheLoopNextFrame) {
    NewsFeed* f = Make(Config());
    ASSERT_TRUE(FirstFetch(f));
    EXPECT_EQ(f->Country, "IT");
    LogCapture log;
    f->countryOverride = "jp";
    engine->Step(1.0f / 72.0f);
    EXPECT_TRUE(f->overrideChanged);
    EXPECT_EQ(f->Country, "IT");
    engine->Step(1.0f / 72.0f);
    EXPECT_FALSE(f->overrideChanged);
    EXPECT_EQ(f->Country, "JP");
    EXPECT_EQ(f->appliedOverride, "JP");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Notizie] Paese forzato: JP"));
    ASSERT_TRUE(RunUntil(f, [&] { return updates >= 2; }));
    EXPECT_EQ(RequestsTo("/search"), 1u);
    // The same override again changes nothing.
    f->countryOverride = " JP ";
    engine->Step(1.0f / 72.0f);
    EXPECT_FALSE(f->overrideChanged);
}

// The look-up may take 30 s and gets no answer, so a quit that waited for it would miss the 0.5 s
// limit by far. Waiting for Updated is no use here; two plain frames get the request under way.
TEST_F(NewsFeedTest, QuittingWithARequestOpenReturnsAtOnce) {
    test::TestHttpServer::Route silent;
    silent.noAnswer = true;
    server.Set("/lookup", silent);
    NewsFeed::Config c = Config();
    c.lookupTimeoutSeconds = 30.0f;
    NewsFeed* f = Make(c);
    engine->Step(1.0f / 72.0f);
    engine->Step(1.0f / 72.0f);
    ASSERT_TRUE(f->WorkPending());
    const auto t0 = WallClock::now();
    engine->Quit();
    EXPECT_FALSE(f->WorkPending());
    engine.reset();
    EXPECT_LT(SecondsSince(t0), 0.5);
}

// Runs without the fixture, so it sets up its own data path before creating the engine. No frame
// is stepped, so the made-up addresses are just compared as text.
TEST(NewsFeedConfig, ReadsAddressesAndDropsEmptyOnes) {
    test::TempDir dir;
    const auto path = dir.path() / "feeds.json";
    {
        std::FILE* fp = std::fopen(path.c_str(), "w");
        std::fputs(R"({"country_lookup":"http://l/","news_search":"http://s/","feed_timeout_s":3,
                       "feeds":{"IT":["", "http://rai/"],"us":["http://npr/"],"GB":[""],"JP":["http://x/"]}})",
                   fp);
        // The file is closed before LoadConfig opens it, as buffered text might not have reached
        // the disk.
        std::fclose(fp);
    }
    test::TempDir data;
    Paths::SetPersistentDataPath(data.path());
    Engine engine;
    Prefs::SetInt("HLM_LANG_OVERRIDE", 0);
    GameObject* go = GameObject::Create("SideDeck");
    NewsFeed* f = go->AddComponent<NewsFeed>();
    f->ApplyConfig(NewsFeed::LoadConfig(path));
    EXPECT_EQ(f->lookupUrl, "http://l/");
    EXPECT_EQ(f->feedTimeoutSeconds, 3.0f);
    // The file gives no look-up timeout, so the default of 6 s stays.
    EXPECT_EQ(f->lookupTimeoutSeconds, 6.0f);
    // The file names four countries and the table holds nine rows, so the rows it does not mention
    // are kept.
    ASSERT_EQ(f->feeds.size(), 9u);
    EXPECT_EQ(f->feeds[0].urls, std::vector<std::string>{"http://rai/"});
    // An empty address is dropped together with its label. IT has "" in first place, so ANSA goes
    // and the second address keeps RaiNews; closing the gap in the addresses alone would mislabel
    // it.
    EXPECT_EQ(f->feeds[0].names, std::vector<std::string>{"RaiNews"});
    EXPECT_EQ(f->feeds[1].urls, std::vector<std::string>{"http://npr/"});
    EXPECT_TRUE(f->feeds[2].urls.empty());
    f->Country = "GB";
    // GB is left without addresses and so gets the search, here with "it" because the language
    // preference is 0. The country in lower case below still finds the US row.
    EXPECT_EQ(f->FeedsForCountry().urls[0], "http://s/?hl=it-GB&gl=GB&ceid=GB:it");
    f->Country = "us";
    EXPECT_EQ(f->FeedsForCountry().names, std::vector<std::string>{"NPR"});

    LogCapture log;
    std::string error;
    // A missing file is not fatal: it gives an empty configuration, a filled error text and one
    // warning. The capture starts just above, so the count covers this call alone.
    NewsFeed::Config bad = NewsFeed::LoadConfig(dir.path() / "missing.json", &error);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(bad.feeds.empty());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    // The shipped file reads cleanly.
    error.clear();
    NewsFeed::LoadConfig(std::string(JV_SOURCE_DIR) + "/resources/News/feeds.json", &error);
    EXPECT_EQ(error, "");
    Paths::ResetOverrides();
}

} // namespace
} // namespace jv
