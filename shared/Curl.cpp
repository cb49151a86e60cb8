#include "shared/Curl.h"

#include "shared/TextHelpers.h"

#include <curl/curl.h>

#include <new>

namespace quorist {

namespace {

// How long one wait for the socket may last while a progress hook is set.
constexpr int HookIntervalMs = 20;
// Otherwise the wait ends on activity, on libcurl's own timers or on AbortRequest's wake-up.
constexpr int IdleWaitMs = 1000;

bool globalInit()
{
    // Once per process, before the first handle; the static makes it thread-safe.
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return done;
}

// What the transfer callbacks of one request see.
struct Transfer {
    std::string* body;
    const std::atomic<bool>* abort;
};

size_t writeBody(char* data, size_t size, size_t count, void* userdata)
{
    auto* transfer = static_cast<Transfer*>(userdata);
    if (transfer->abort->load())
        return 0; // any count other than the one given fails the transfer
    const size_t bytes = size * count;
    if (bytes > CURL::BodyLimit - transfer->body->size())
        return 0;
    try {
        transfer->body->append(data, bytes);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return bytes;
}

int transferProgress(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* transfer = static_cast<Transfer*>(userdata);
    return transfer->abort->load() ? 1 : 0;
}

// Keeps the easy handle on the multi handle for the length of one request.
class Attachment final {
public:
    Attachment(::CURLM* multi, ::CURL* easy)
        : m_multi(multi)
        , m_easy(easy)
        , m_attached(curl_multi_add_handle(multi, easy) == CURLM_OK)
    {
    }
    ~Attachment()
    {
        if (m_attached)
            curl_multi_remove_handle(m_multi, m_easy);
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    bool attached() const { return m_attached; }

private:
    ::CURLM* m_multi;
    ::CURL* m_easy;
    bool m_attached;
};

// Sets and clears the re-entry flag of a request.
class BusyGuard final {
public:
    explicit BusyGuard(bool& busy)
        : m_busy(busy)
    {
        m_busy = true;
    }
    ~BusyGuard() { m_busy = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& m_busy;
};

std::string normaliseUrl(const std::string& url)
{
    // The test for a scheme is made on the untrimmed text, so blanks around it do not matter.
    if (url.find("://") == std::string::npos)
        return "http://" + Trim(url);
    return Trim(url);
}

} // namespace

void CURL::EasyDeleter::operator()(::CURL* handle) const
{
    curl_easy_cleanup(handle);
}

void CURL::MultiDeleter::operator()(::CURLM* handle) const
{
    curl_multi_cleanup(handle);
}

void CURL::HeaderListDeleter::operator()(curl_slist* list) const
{
    curl_slist_free_all(list);
}

CURL::CURL() = default;

CURL::~CURL()
{
    // The easy handle is never left on the multi handle, so the order does not matter;
    // the client goes first, then the connection cache with the multi handle.
    m_client.reset();
    m_multi.reset();
}

void CURL::SetProgressHook(std::function<void()> hook)
{
    m_progressHook = std::move(hook);
}

void CURL::SetTimeLimit(int seconds)
{
    m_timeLimitMs = seconds > 0 ? static_cast<long>(seconds) * 1000 : 0;
}

std::string CURL::AbortRequest()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_abort = true;
    if (m_multi)
        curl_multi_wakeup(m_multi.get());
    return m_currentUrl;
}

void CURL::beginRequest(const std::string& url)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_currentUrl = normaliseUrl(url);
    // A cut that came while no request ran does not reach this one.
    m_abort = false;
}

bool CURL::ensureClient(bool forPost)
{
    if (m_client)
        return true;
    if (!globalInit())
        return false;

    if (!m_multi) {
        std::unique_ptr<::CURLM, MultiDeleter> multi(curl_multi_init());
        if (!multi)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_multi = std::move(multi);
    }

    std::unique_ptr<::CURL, EasyDeleter> client(curl_easy_init());
    if (!client)
        return false;
    // A client made for a POST sends the form content type on every request; any other
    // sends none, which takes libcurl's own content type off a later POST.
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(curl_slist_append(
        nullptr, forPost ? "Content-Type: application/x-www-form-urlencoded" : "Content-Type:"));
    if (!headers)
        return false;

    ::CURL* handle = client.get();
    const bool ok = curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_MAXREDIRS, RedirectMaximum) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_USERAGENT, UserAgent) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &writeBody) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &transferProgress) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    if (!ok)
        return false;

    m_headers = std::move(headers);
    m_client = std::move(client);
    return true;
}

bool CURL::perform(std::string& body)
{
    ::CURL* easy = m_client.get();
    ::CURLM* multi = m_multi.get();

    Transfer transfer{&body, &m_abort};
    if (curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer) != CURLE_OK
        || curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer) != CURLE_OK
        || curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, m_timeLimitMs) != CURLE_OK)
        return false;

    Attachment attachment(multi, easy);
    if (!attachment.attached())
        return false;

    for (;;) {
        if (m_abort)
            return false;
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            return false;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                return message->data.result == CURLE_OK && !m_abort;
        }
        if (running == 0)
            return false;
        const int waitMs = m_progressHook ? HookIntervalMs : IdleWaitMs;
        if (curl_multi_poll(multi, nullptr, 0, waitMs, nullptr) != CURLM_OK)
            return false;
        if (m_progressHook && !m_abort)
            m_progressHook();
    }
}

bool CURL::HttpGet(std::string url, std::string& page)
{
    return request(std::move(url), nullptr, page);
}

bool CURL::HttpPost(std::string url, std::string body, std::string& page)
{
    return request(std::move(url), &body, page);
}

bool CURL::request(std::string url, const std::string* postBody, std::string& page)
{
    if (m_busy)
        return false;
    BusyGuard busy(m_busy);

    beginRequest(url);
    if (!ensureClient(postBody != nullptr))
        return false;

    std::string currentUrl;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        currentUrl = m_currentUrl;
    }
    ::CURL* easy = m_client.get();
    if (curl_easy_setopt(easy, CURLOPT_URL, currentUrl.c_str()) != CURLE_OK)
        return false;
    if (postBody) {
        if (curl_easy_setopt(easy, CURLOPT_POST, 1L) != CURLE_OK
            || curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()))
                != CURLE_OK
            || curl_easy_setopt(easy, CURLOPT_POSTFIELDS, postBody->data()) != CURLE_OK)
            return false;
    } else if (curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) != CURLE_OK) {
        return false;
    }

    std::string answer;
    const bool ok = perform(answer);
    // libcurl keeps only the pointer to the body, which dies with the caller's copy.
    if (postBody)
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
    if (!ok)
        return false;
    page = std::move(answer);
    return true;
}

} // namespace quorist
