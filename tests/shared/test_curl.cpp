// The page fetcher against a loopback server: redirects, error statuses, headers as sent,
// byte-exact bodies, URL normalisation, and cutting a blocked request from another thread.

#include "shared/Curl.h"
#include "support/FixtureServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

using quorist::test::FixtureResponse;
using quorist::test::FixtureServer;
using quorist::test::RecordedRequest;
using Clock = std::chrono::steady_clock;

namespace {

// Sent with plus signs in place of spaces; every request in the content-type test is checked
// against it.
constexpr const char* ExpectedUserAgent =
    "Mozilla/4.0+(compatible;+MSIE+6.0;+Windows+NT+5.1;+.NET+CLR+1.0.3705)";

// A proxy named in the environment must not take the loopback requests elsewhere.
const bool noProxy = [] {
    // Runs once at static initialisation, before any test; libcurl reads both spellings of the
    // variable, and "*" sends no host through a proxy.
    setenv("no_proxy", "*", 1);
    setenv("NO_PROXY", "*", 1);
    return true;
}();

// Whole milliseconds, truncated.
long msSince(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Each test gets a fresh server and a fresh fetcher.
class CurlTest : public ::testing::Test {
protected:
    FixtureServer server;
    quorist::CURL fetcher; // outside the namespace plain CURL is libcurl's handle type
};

} // namespace

TEST_F(CurlTest, FollowsRedirectChainsUpToFifteen)
{
    // /hop/N redirects to /hop/N-1; /hop/0 answers. Absolute and relative locations alternate.
    for (int n = 0; n <= 16; ++n) {
        // Handlers are registered for /hop/0 to /hop/16; the lambda keeps its own n.
        server.onGet("/hop/" + std::to_string(n), [this, n](const RecordedRequest&) {
            if (n == 0)
                return FixtureResponse::html("final page");
            const std::string next = "/hop/" + std::to_string(n - 1);
            // Odd n redirects with an absolute URL and even n with a relative one; 301 when n
            // divides by 3, else 302. For example n=3 gives an absolute 301 and n=4 a relative
            // 302.
            return FixtureResponse::redirect(n % 2 ? server.url(next) : next, n % 3 ? 302 : 301);
        });
    }
    server.onGet("/loop", [](const RecordedRequest&) { return FixtureResponse::redirect("/loop"); });

    // requests counts every hit on the server: /hop/3 hits 3, 2, 1 and 0; /hop/16 hits 16 down to
    // 1, and the redirect from 1 to 0 is the one not followed.
    struct Case {
        std::string path;
        bool ok;
        std::size_t requests;
    } cases[] = {
        {"/hop/3", true, 4},
        {"/hop/15", true, 16},  // the most redirects followed
        {"/hop/16", false, 16}, // one too many: the 16th redirect is not followed
        {"/loop", false, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server.clearRequests();
        // Filled beforehand so a failure can be seen to leave it.
        std::string page = "caller's text";
        EXPECT_EQ(fetcher.HttpGet(server.url(c.path), page), c.ok);
        EXPECT_EQ(page, c.ok ? "final page" : "caller's text"); // redirect bodies never show
        EXPECT_EQ(server.requestCount(), c.requests);
    }
}

TEST_F(CurlTest, ErrorStatusesAndUnreachableHostsFailLeavingThePage)
{
    server.serveGet("/missing", "<html>not here</html>", 404);
    server.serveGet("/broken", "<html>oops</html>", 500);
    server.serveGet("/empty", "", 200);

    // Its URL is taken before it stops, so the URL names a port nothing listens on any more.
    FixtureServer closed;
    const std::string closedUrl = closed.url("/");
    closed.stop();

    struct Case {
        std::string url;
        bool ok;
        std::string page;
    } cases[] = {
        {server.url("/missing"), false, "kept"},
        {server.url("/broken"), false, "kept"},
        {server.url("/nohandler"), false, "kept"},
        {closedUrl, false, "kept"},
        {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/", false, "kept"},
        {server.url("/empty"), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string page = "kept";
        EXPECT_EQ(fetcher.HttpGet(c.url, page), c.ok);
        EXPECT_EQ(page, c.page);
    }

    std::string page = "kept";
    EXPECT_FALSE(fetcher.HttpPost(server.url("/missing"), "term=x", page));
    EXPECT_EQ(page, "kept");
}

TEST_F(CurlTest, ABodyPastTheLimitFailsTheRequest)
{
    // Exactly BodyLimit bytes is accepted; one byte more fails the whole request.
    const std::string atLimit(quorist::CURL::BodyLimit, 'x');
    server.onGet("/at", [&](const RecordedRequest&) { return FixtureResponse::html(atLimit); });
    server.onGet("/past", [&](const RecordedRequest&) { return FixtureResponse::html(atLimit + "y"); });
    server.onPost("/past", [&](const RecordedRequest&) { return FixtureResponse::html(atLimit + "y"); });

    std::string page = "kept";
    EXPECT_FALSE(fetcher.HttpGet(server.url("/past"), page));
    EXPECT_EQ(page, "kept");
    EXPECT_FALSE(fetcher.HttpPost(server.url("/past"), "term=x", page));
    EXPECT_EQ(page, "kept");
    // The limit itself is still a page.
    ASSERT_TRUE(fetcher.HttpGet(server.url("/at"), page));
    EXPECT_EQ(page.size(), atLimit.size());
}

// Four requests in order: the GET and POST of the first object, then the POST and GET of the
// second.
TEST_F(CurlTest, ContentTypeBelongsToTheClientThatMadeIt)
{
    server.serveGet("/page", "got");
    server.onPost("/form", [](const RecordedRequest&) { return FixtureResponse::html("posted"); });

    // Client made by a GET: no content type, not even on its later POST.
    std::string page;
    ASSERT_TRUE(fetcher.HttpGet(server.url("/page"), page));
    EXPECT_EQ(page, "got");
    ASSERT_TRUE(fetcher.HttpPost(server.url("/form"), "term=cheap%20flights", page));
    EXPECT_EQ(page, "posted");

    // Client made by a POST: the form content type on every request, the GET included.
    quorist::CURL poster;
    ASSERT_TRUE(poster.HttpPost(server.url("/form"), "term=a+b", page));
    ASSERT_TRUE(poster.HttpGet(server.url("/page"), page));

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 4u);
    for (const auto& request : seen)
        EXPECT_EQ(request.header("User-Agent"), ExpectedUserAgent) << request.method;
    EXPECT_FALSE(seen[0].hasHeader("Content-Type"));
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_FALSE(seen[1].hasHeader("Content-Type"));
    EXPECT_EQ(seen[1].body, "term=cheap%20flights");
    EXPECT_EQ(seen[2].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[2].body, "term=a+b");
    EXPECT_EQ(seen[3].method, "GET");
    EXPECT_EQ(seen[3].header("Content-Type"), "application/x-www-form-urlencoded");

    // One client per object: its requests share the kept-alive connection.
    EXPECT_EQ(seen[0].remotePort, seen[1].remotePort);
    EXPECT_EQ(seen[2].remotePort, seen[3].remotePort);
}

TEST_F(CurlTest, PostBodiesAndAnswersKeepZeroBytesAndLength)
{
    // Built with an explicit length so the zero bytes stay; the const char* constructor would stop
    // at the first zero.
    const std::string answer("ab\0cd\0\0", 7);
    const std::string body("term=x\0y", 8);
    server.onPost("/binary", [&](const RecordedRequest&) { return FixtureResponse::html(answer); });

    std::string page = "previous";
    ASSERT_TRUE(fetcher.HttpPost(server.url("/binary"), body, page));
    EXPECT_EQ(page.size(), 7u);
    EXPECT_EQ(page, answer);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].body, body);
}

TEST_F(CurlTest, NormalisesTheUrlBeforeEveryRequest)
{
    server.serveGet("/plain", "plain page");
    const std::string hostPath = server.hostAndPort() + "/plain";

    // Either leaves the result unchecked, but a fetch must still return the right page.
    enum Outcome { Fails, Fetches, Either };
    struct Case {
        std::string url;
        std::string current;
        Outcome outcome;
    } cases[] = {
        {hostPath, "http://" + hostPath, Fetches},
        {"  " + hostPath + " \t", "http://" + hostPath, Fetches},
        {" http://" + hostPath + "\r\n", "http://" + hostPath, Fetches},
        {"HTTP://" + hostPath, "HTTP://" + hostPath, Fetches},
        {"ftp://" + hostPath, "ftp://" + hostPath, Fails},
        // "://" anywhere, scheme or not, means nothing is put in front; what the client
        // library then makes of the text is its own business
        {hostPath + "?u=http://x", hostPath + "?u=http://x", Either},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string page;
        const bool ok = fetcher.HttpGet(c.url, page);
        if (c.outcome != Either) {
            EXPECT_EQ(ok, c.outcome == Fetches);
        }
        if (ok) {
            EXPECT_EQ(page, "plain page");
        }
        EXPECT_EQ(fetcher.AbortRequest(), c.current);
    }
}

// Before any request there is no URL, so the cut returns ""; afterwards it returns the last URL
// each time, and the next request still works.
TEST_F(CurlTest, AbortWithoutRunningRequestIsHarmless)
{
    server.serveGet("/page", "page");
    EXPECT_EQ(fetcher.AbortRequest(), "");

    std::string page;
    ASSERT_TRUE(fetcher.HttpGet(server.url("/page"), page));
    EXPECT_EQ(fetcher.AbortRequest(), server.url("/page"));
    EXPECT_EQ(fetcher.AbortRequest(), server.url("/page"));
    page.clear();
    EXPECT_TRUE(fetcher.HttpGet(server.url("/page"), page));
    EXPECT_EQ(page, "page");
}

TEST_F(CurlTest, AbortFromAnotherThreadCutsABlockedRequestAtOnce)
{
    server.hangOnGet("/hang");
    server.serveGet("/page", "after the cut");

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        server.clearRequests();
        std::string page = "untouched";
        auto request = std::async(std::launch::async,
                                  [&] { return fetcher.HttpGet(server.url("/hang"), page); });
        // Waits until the server has the request, so the cut lands while it is in flight.
        ASSERT_TRUE(server.waitForRequests(1));
        // The request now waits for an answer that never comes.
        ASSERT_EQ(request.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);

        const auto cut = Clock::now();
        EXPECT_EQ(fetcher.AbortRequest(), server.url("/hang"));
        ASSERT_EQ(request.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        const long elapsed = msSince(cut);
        // The time is written into the test report for each round.
        RecordProperty("abort_ms_" + std::to_string(round), static_cast<int>(elapsed));
        EXPECT_FALSE(request.get());
        EXPECT_EQ(page, "untouched");
        EXPECT_LT(elapsed, 200) << "the cut must not wait for a timer of the client library";

        // The same object goes on with a new connection.
        EXPECT_TRUE(fetcher.HttpGet(server.url("/page"), page));
        EXPECT_EQ(page, "after the cut");
    }
}

TEST_F(CurlTest, ProgressHookRunsWhileWaitingAndBlocksReentry)
{
    server.hangOnGet("/hang");
    server.serveGet("/page", "page");

    int calls = 0;
    bool nestedResult = true;
    // The second call tries a nested request, which must fail without being sent; from the fifth
    // call on, the hook cuts the request while the server has seen only the hanging one.
    fetcher.SetProgressHook([&] {
        ++calls;
        if (calls == 2) {
            std::string nested;
            nestedResult = fetcher.HttpGet(server.url("/page"), nested);
        }
        if (calls >= 5 && server.requestCount() == 1)
            fetcher.AbortRequest();
    });

    const auto start = Clock::now();
    std::string page = "untouched";
    EXPECT_FALSE(fetcher.HttpGet(server.url("/hang"), page));
    EXPECT_LT(msSince(start), 2000);
    EXPECT_GE(calls, 5);
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(page, "untouched");
    EXPECT_EQ(server.requestCount(), 1u); // the nested request never went out

    // An empty hook clears the one set above.
    fetcher.SetProgressHook({});
    EXPECT_TRUE(fetcher.HttpGet(server.url("/page"), page));
}

TEST_F(CurlTest, TimeLimitEndsARequestThatNeverAnswers)
{
    server.hangOnPost("/hang");
    // With the 900 to 5000 ms bounds checked below, the limit of 1 is one second.
    fetcher.SetTimeLimit(1);
    const auto start = Clock::now();
    std::string page = "untouched";
    EXPECT_FALSE(fetcher.HttpPost(server.url("/hang"), "term=x", page));
    const long elapsed = msSince(start);
    EXPECT_GE(elapsed, 900);
    EXPECT_LT(elapsed, 5000);
    EXPECT_EQ(page, "untouched");
}

TEST_F(CurlTest, AbortsRacingShortRequestsAreHarmless)
{
    // Cuts that land before, during or just after a request: each request either fetches
    // the whole page or fails leaving the page; once the cuts stop, the object works.
    server.serveGet("/page", std::string(20000, 'x'));
    std::atomic<bool> done{false};
    // Cuts every 200 microseconds until the requests are done, landing at random points in them.
    std::thread cutter([&] {
        while (!done) {
            fetcher.AbortRequest();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int i = 0; i < 100; ++i) {
        std::string page = "untouched";
        // A request either returns all 20000 bytes or fails leaving the page untouched, never part
        // of it.
        if (fetcher.HttpGet(server.url("/page"), page))
            EXPECT_EQ(page.size(), 20000u);
        else
            EXPECT_EQ(page, "untouched");
    }
    // The cutter stops before the last request, which must then succeed.
    done = true;
    cutter.join();

    std::string page;
    EXPECT_TRUE(fetcher.HttpGet(server.url("/page"), page));
    EXPECT_EQ(page.size(), 20000u);
}
