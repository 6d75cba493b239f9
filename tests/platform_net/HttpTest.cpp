/*
 * Checks HTTP requests end to end against a local test server, with the curl backend installed for
 * each fixture test. A test registers routes, starts a request, polls it through Wait and then
 * reads the response. Limits on size, time and redirects are checked both by the outcome and,
 * where it matters, by how long it took. The last test runs without the fixture, to see what
 * happens when no backend is set.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "drivers/net/CurlHttp.h"
#include "platform/net/Http.h"
#include "support/TestHttpServer.h"

namespace jv {
namespace {

using Clock = std::chrono::steady_clock;

// Times come from the steady clock, so a change of the system time can't upset the limits below.
double SecondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Polls as the main loop would, giving up after `limit` seconds.
const HttpResponse& Wait(HttpRequest& r, double limit = 10.0) {
    const auto t0 = Clock::now();
    while (!r.done() && SecondsSince(t0) < limit) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The ASSERT macros need a function that returns void, so a request that never finishes is
    // recorded as a failure here and the caller goes on.
    EXPECT_TRUE(r.done()) << r.url();
    // The response is handed on by reference, so keep the request alive while reading it.
    return r.response();
}

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override { Http::SetBackend(CreateCurlHttpBackend()); }
    // Setting null takes the curl backend out again, so that it doesn't carry over into later
    // tests.
    void TearDown() override { Http::SetBackend(nullptr); }
    // As a member, the server is up before SetUp runs and goes away after TearDown.
    test::TestHttpServer server;
};

TEST_F(HttpTest, AnswersByStatus) {
    server.Set("/ok", "hello");
    test::TestHttpServer::Route missing;
    missing.status = 500;
    missing.body = "boom";
    server.Set("/err", missing);

    // The route is registered without a query, yet the request log checked at the end keeps it.
    auto ok = HttpRequest::Get(server.Url("/ok?x=1"));
    const HttpResponse& r = Wait(*ok);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "hello");

    auto err = HttpRequest::Get(server.Url("/err"));
    const HttpResponse& e = Wait(*err);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.status, 500);
    // The server did send "boom", but the body of a failed answer isn't passed on.
    EXPECT_TRUE(e.body.empty());
    EXPECT_EQ(server.Requests().front(), "/ok?x=1");
}

TEST_F(HttpTest, TheSizeCapCountsTheBodyAsItArrives) {
    server.Set("/big", std::string(5000, 'x'));
    server.Set("/fits", std::string(4096, 'x'));
    test::TestHttpServer::Route endless;
    endless.endlessChunks = true;
    server.Set("/endless", endless);

    auto big = HttpRequest::Get(server.Url("/big"), {.timeoutSeconds = 5.0f, .maxBytes = 4096});
    EXPECT_FALSE(Wait(*big).ok);
    EXPECT_TRUE(big->response().tooLarge);
    // The cap is inclusive: exactly 4096 bytes pass, while the 5000 above fail and set tooLarge.
    auto fits = HttpRequest::Get(server.Url("/fits"), {.timeoutSeconds = 5.0f, .maxBytes = 4096});
    EXPECT_TRUE(Wait(*fits).ok);
    // A chunked body without a length that never ends is cut at the cap, long before the time-out.
    const auto t0 = Clock::now();
    auto e = HttpRequest::Get(server.Url("/endless"), {.timeoutSeconds = 20.0f, .maxBytes = 2u * 1024u * 1024u});
    EXPECT_FALSE(Wait(*e).ok);
    EXPECT_TRUE(e->response().tooLarge);
    // Ending within 5 s of a 20 s limit shows that the 2 MiB cap stopped the transfer.
    EXPECT_LT(SecondsSince(t0), 5.0);
}

TEST_F(HttpTest, ASilentServerEndsAtTheTimeOut) {
    test::TestHttpServer::Route silent;
    silent.noAnswer = true;
    server.Set("/silent", silent);
    test::TestHttpServer::Route slow;
    slow.delaySeconds = 0.1f;
    slow.body = "late";
    server.Set("/slow", slow);

    const auto t0 = Clock::now();
    auto r = HttpRequest::Get(server.Url("/silent"), {.timeoutSeconds = 0.2f});
    EXPECT_FALSE(Wait(*r).ok);
    const double took = SecondsSince(t0);
    // The lower bound shows that the request really waited; it sits a little under 0.2 s to allow
    // for timer error.
    EXPECT_GE(took, 0.15);
    EXPECT_LT(took, 2.0);

    // A delay of 0.1 s is well within the limit, so a slow answer still succeeds.
    auto late = HttpRequest::Get(server.Url("/slow"), {.timeoutSeconds = 3.0f});
    EXPECT_TRUE(Wait(*late).ok);
    EXPECT_EQ(late->response().body, "late");
}

TEST_F(HttpTest, DroppingAnOpenRequestReturnsAtOnce) {
    test::TestHttpServer::Route silent;
    silent.noAnswer = true;
    server.Set("/silent", silent);
    auto r = HttpRequest::Get(server.Url("/silent"), {.timeoutSeconds = 30.0f});
    // The pause lets the request get under way, and the check after it makes sure that an open
    // request is being dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(r->done());
    const auto t0 = Clock::now();
    r.reset();
    // The bound is far below the 30 s time-out, so the reset can't have waited for the request to
    // run out.
    EXPECT_LT(SecondsSince(t0), 0.15);
}

TEST_F(HttpTest, RedirectsStayOnHttpAndAreCounted) {
    server.Set("/final", "arrived");
    // Registers a 302 answer at one path that points to the other address.
    auto hop = [&](const std::string& from, const std::string& to) {
        test::TestHttpServer::Route r;
        r.status = 302;
        r.location = to;
        server.Set(from, r);
    };
    hop("/r1", server.Url("/final"));
    auto ok = HttpRequest::Get(server.Url("/r1"));
    EXPECT_TRUE(Wait(*ok).ok);
    EXPECT_EQ(ok->response().body, "arrived");

    // Six hops are one too many.
    for (int i = 0; i < 6; ++i) hop("/h" + std::to_string(i), server.Url(i == 5 ? "/final" : "/h" + std::to_string(i + 1)));
    auto tooMany = HttpRequest::Get(server.Url("/h0"));
    EXPECT_FALSE(Wait(*tooMany).ok);
    // Starting at /h1 skips the first hop: h1 to h5 and then /final make five redirects, the most
    // that are followed.
    auto five = HttpRequest::Get(server.Url("/h1"));
    EXPECT_TRUE(Wait(*five).ok) << five->response().error;

    // A redirect to another scheme is refused, never followed.
    hop("/file", "file:///etc/hostname");
    auto file = HttpRequest::Get(server.Url("/file"));
    EXPECT_FALSE(Wait(*file).ok);
    // An empty body shows that nothing of the local file came back.
    EXPECT_TRUE(file->response().body.empty());
}

TEST_F(HttpTest, OnlyHttpAddressesAreFetched) {
    // The list mixes other schemes, missing hosts, a space in the host and a missing colon.
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "", "http://", "https:///x",
                            "gopher://x", "http://exa mple.com/", "HTTP//x"}) {
        auto r = HttpRequest::Get(url);
        // There is no Wait here: a refused address must be finished as soon as Get returns.
        EXPECT_TRUE(r->done()) << url;
        EXPECT_FALSE(r->response().ok) << url;
    }
    // The scheme is matched without regard to case.
    EXPECT_TRUE(Http::IsFetchable("HTTPS://example.com/feed.xml"));
    EXPECT_TRUE(Http::IsFetchable("http://127.0.0.1:8080/x?y=1"));
}

TEST(HttpNull, WithoutABackendEveryRequestFails) {
    Http::SetBackend(nullptr);
    auto r = HttpRequest::Get("http://127.0.0.1:1/x");
    const auto t0 = Clock::now();
    while (!r->done() && SecondsSince(t0) < 2.0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(r->done());
    EXPECT_FALSE(r->response().ok);
    EXPECT_STREQ(Http::Backend()->name(), "null");
}

} // namespace
} // namespace jv
