#pragma once
// A small HTTP server on 127.0.0.1 for tests: fixture search engines, a fixture
// search-inventory service, redirects, error statuses and a request that never answers.
//
//     quorist::test::FixtureServer server;                 // bound and serving at once
//     server.onGet("/search", [](const auto& request) {
//         return quorist::test::FixtureResponse::html("<html>...</html>");
//     });
//     server.hangOnGet("/slow");                           // never answers until stop()
//     std::string url = server.url("/search?q=x");         // "http://127.0.0.1:PORT/search?q=x"
//     ... make requests ...
//     auto seen = server.requests();                       // every request, in arrival order
//     EXPECT_EQ(seen.at(0).query, "q=x");
//
// Handlers may be registered, replaced and cleared at any time, also while serving. A path
// without a handler for the method answers 404. The server stops in its destructor (or at
// stop()), which first releases every request held by a hang handler.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quorist::test {

// One request as the server received it.
struct RecordedRequest {
    std::string method;  // "GET", "POST", ...
    std::string path;    // percent-decoded path, without the query: "/search"
    std::string query;   // the raw query as sent, without "?": "q=cheap%20flights"; "" when none
    std::string target;  // the raw request target: "/search?q=cheap%20flights"
    std::vector<std::pair<std::string, std::string>> headers; // in the order received
    std::string body;    // byte for byte
    int remotePort = 0;  // the client's port: equal on two requests of one kept-alive connection

    // Value of the first header of that name (case-blind), "" when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
    // Value of a query parameter, percent-decoded (+ stays +); "" when absent.
    std::string queryParam(const std::string& name) const;
};

// The answer a handler gives.
struct FixtureResponse {
    int status = 200;
    std::string body;
    std::string contentType = "text/html";
    std::vector<std::pair<std::string, std::string>> headers; // extra headers

    static FixtureResponse html(std::string body, int status = 200);
    static FixtureResponse redirect(std::string location, int status = 302);
};

using FixtureHandler = std::function<FixtureResponse(const RecordedRequest&)>;

class FixtureServer final {
public:
    // Binds 127.0.0.1 on a free port and serves from a thread of its own.
    // Throws std::runtime_error when no port could be bound.
    FixtureServer();
    ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    int port() const { return m_port; }
    // "127.0.0.1:PORT", the form the settings' host keys take.
    std::string hostAndPort() const;
    // "http://127.0.0.1:PORT" followed by pathAndQuery (which should begin with "/").
    std::string url(const std::string& pathAndQuery = "/") const;

    // Handler for an exact path (no query); replaces an earlier one for that method and path.
    void onGet(const std::string& path, FixtureHandler handler);
    void onPost(const std::string& path, FixtureHandler handler);
    // Fixed answer for GET of a path.
    void serveGet(const std::string& path, const std::string& body, int status = 200);
    // Requests to the path are recorded, then held without an answer until the server stops.
    void hangOnGet(const std::string& path);
    void hangOnPost(const std::string& path);
    void clearHandlers();

    // Every request received so far, in arrival order (a held request is recorded on arrival).
    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    void clearRequests();
    // Waits up to timeoutMs for at least count requests to have arrived.
    bool waitForRequests(std::size_t count, int timeoutMs = 5000) const;

    // Releases held requests and stops serving; idempotent.
    void stop();

private:
    struct Impl;

    FixtureResponse dispatch(const RecordedRequest& request);
    FixtureResponse hang();

    std::unique_ptr<Impl> m_impl;
    int m_port = 0;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::map<std::pair<std::string, std::string>, FixtureHandler> m_handlers; // (method, path)
    std::vector<RecordedRequest> m_requests;
    bool m_stopping = false;
};

} // namespace quorist::test
