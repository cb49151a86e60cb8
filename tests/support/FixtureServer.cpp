#include "FixtureServer.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace quorist::test {

namespace {

char foldAZ(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAZ(a[i]) != foldAZ(b[i]))
            return false;
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0
            && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Enough worker threads that several held requests do not starve the others.
constexpr std::size_t WorkerThreads = 16;

} // namespace

std::string RecordedRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (sameText(key, name))
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const std::string& name) const
{
    for (const auto& header : headers)
        if (sameText(header.first, name))
            return true;
    return false;
}

std::string RecordedRequest::queryParam(const std::string& name) const
{
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string item = query.substr(start, end - start);
        const auto equals = item.find('=');
        if (percentDecode(item.substr(0, equals)) == name)
            return equals == std::string::npos ? std::string() : percentDecode(item.substr(equals + 1));
        start = end + 1;
    }
    return {};
}

FixtureResponse FixtureResponse::html(std::string body, int status)
{
    FixtureResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

FixtureResponse FixtureResponse::redirect(std::string location, int status)
{
    FixtureResponse response;
    response.status = status;
    response.body = "<html><body>moved</body></html>";
    response.headers.emplace_back("Location", std::move(location));
    return response;
}

struct FixtureServer::Impl {
    httplib::Server server;
    std::thread thread;
    bool stopped = false;
};

FixtureServer::FixtureServer()
    : m_impl(std::make_unique<Impl>())
{
    httplib::Server& server = m_impl->server;
    server.new_task_queue = [] { return new httplib::ThreadPool(WorkerThreads); };
    server.set_keep_alive_timeout(1);
    server.set_tcp_nodelay(true); // headers and body go out in separate writes

    const auto serve = [this](const httplib::Request& in, httplib::Response& out) {
        RecordedRequest request;
        request.method = in.method;
        request.path = in.path;
        request.target = in.target;
        const auto mark = in.target.find('?');
        if (mark != std::string::npos)
            request.query = in.target.substr(mark + 1);
        for (const auto& header : in.headers)
            request.headers.emplace_back(header.first, header.second);
        request.body = in.body;
        request.remotePort = in.remote_port;

        const FixtureResponse response = dispatch(request);
        out.status = response.status;
        for (const auto& [name, value] : response.headers)
            out.set_header(name.c_str(), value);
        out.set_content(response.body, response.contentType.c_str());
    };
    server.Get(".*", serve);
    server.Post(".*", serve);

    m_port = server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("FixtureServer: cannot bind a port on 127.0.0.1");
    m_impl->thread = std::thread([&server] { server.listen_after_bind(); });
    // A stop before the loop runs would be lost, so the constructor returns once it runs.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FixtureServer::~FixtureServer()
{
    stop();
}

std::string FixtureServer::hostAndPort() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string FixtureServer::url(const std::string& pathAndQuery) const
{
    return "http://" + hostAndPort() + pathAndQuery;
}

void FixtureServer::onGet(const std::string& path, FixtureHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers[{"GET", path}] = std::move(handler);
}

void FixtureServer::onPost(const std::string& path, FixtureHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers[{"POST", path}] = std::move(handler);
}

void FixtureServer::serveGet(const std::string& path, const std::string& body, int status)
{
    onGet(path, [body, status](const RecordedRequest&) { return FixtureResponse::html(body, status); });
}

void FixtureServer::hangOnGet(const std::string& path)
{
    onGet(path, [this](const RecordedRequest&) { return hang(); });
}

void FixtureServer::hangOnPost(const std::string& path)
{
    onPost(path, [this](const RecordedRequest&) { return hang(); });
}

void FixtureServer::clearHandlers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers.clear();
}

std::vector<RecordedRequest> FixtureServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::size_t FixtureServer::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

void FixtureServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

bool FixtureServer::waitForRequests(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_requests.size() >= count; });
}

void FixtureServer::stop()
{
    if (m_impl->stopped)
        return;
    m_impl->stopped = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_impl->server.stop();
    if (m_impl->thread.joinable())
        m_impl->thread.join();
}

FixtureResponse FixtureServer::dispatch(const RecordedRequest& request)
{
    FixtureHandler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
        const auto found = m_handlers.find({request.method, request.path});
        if (found != m_handlers.end())
            handler = found->second;
    }
    m_changed.notify_all();
    if (!handler)
        return FixtureResponse::html("<html><body>not found</body></html>", 404);
    return handler(request);
}

FixtureResponse FixtureServer::hang()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stopping; });
    return FixtureResponse::html("", 503);
}

} // namespace quorist::test
