#pragma once
// The page fetcher: the one place where either program speaks HTTP.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

typedef void CURL;  // libcurl's easy handle type, as <curl/curl.h> declares it
typedef void CURLM; // libcurl's multi handle type
struct curl_slist;

namespace quorist {

// Fetches pages over HTTP on one libcurl client (an easy handle with its connection cache),
// created on the first request and kept for every later request of the object.
//
// Every outcome is true with the answer's body, or false with the caller's page untouched:
// no connection, name not resolved, broken or cut connection, more than 15 redirects, an
// answer status of 400 or above, a scheme other than http or https, a time limit passed, a
// body longer than BodyLimit.
//
// The client's settings are made once, when it is created: redirects followed (at most 15),
// the user agent below, and, only when HttpPost created it, the content type
// "application/x-www-form-urlencoded" on every request (also on later GETs). A client made
// by HttpGet sends no content type, not even on a later POST.
//
// Outside namespace quorist write quorist::CURL: the plain name is libcurl's handle type.
//
// Threads: HttpGet and HttpPost run on one thread at a time. AbortRequest may be called
// from any thread at any moment; a request it cuts fails at once.
class CURL final {
public:
    static constexpr const char* UserAgent =
        "Mozilla/4.0+(compatible;+MSIE+6.0;+Windows+NT+5.1;+.NET+CLR+1.0.3705)";
    static constexpr const char* FormContentType = "application/x-www-form-urlencoded";
    static constexpr long RedirectMaximum = 15;
    // An answer whose body grows past this many bytes fails the request: far above any real
    // page, it keeps a broken or hostile server from filling the memory.
    static constexpr std::size_t BodyLimit = 32u * 1024u * 1024u;

    CURL();
    ~CURL();
    CURL(const CURL&) = delete;
    CURL& operator=(const CURL&) = delete;

    // URL normalisation, in both requests: "http://" is put before the trimmed url unless the
    // untrimmed url holds "://" anywhere; trimming removes the codes 0 to 32 at both ends.

    // GET of url; true with the final answer's body in page.
    bool HttpGet(std::string url, std::string& page);

    // POST of body (already form-encoded, sent byte for byte) to url; true with the answer's
    // body in page, byte for byte with its exact length.
    bool HttpPost(std::string url, std::string body, std::string& page);

    // Cuts the running request, if any (it then fails at once), and returns the URL of the
    // latest request (empty before the first). Harmless when no request runs.
    std::string AbortRequest();

    // Called repeatedly (about every 20 ms) while a request waits, on the requesting thread,
    // outside libcurl; lets a window process its events. Empty: none. A request started
    // again from inside the hook, while one runs, fails at once.
    void SetProgressHook(std::function<void()> hook);

    // Time limit for each later request, in seconds; 0 (the default) for none.
    void SetTimeLimit(int seconds);

private:
    struct EasyDeleter {
        void operator()(::CURL* handle) const;
    };
    struct MultiDeleter {
        void operator()(::CURLM* handle) const;
    };
    struct HeaderListDeleter {
        void operator()(::curl_slist* list) const;
    };

    bool ensureClient(bool forPost);
    bool perform(std::string& body);
    // One GET (postBody null) or form POST of `url`; page is written only on success.
    bool request(std::string url, const std::string* postBody, std::string& page);
    void beginRequest(const std::string& url);

    std::unique_ptr<::CURLM, MultiDeleter> m_multi;
    std::unique_ptr<::CURL, EasyDeleter> m_client;
    std::unique_ptr<::curl_slist, HeaderListDeleter> m_headers;
    std::string m_currentUrl;
    std::function<void()> m_progressHook;
    long m_timeLimitMs = 0;
    bool m_busy = false;

    // Guards m_currentUrl and the creation of m_multi against AbortRequest.
    mutable std::mutex m_mutex;
    std::atomic<bool> m_abort{false};
};

} // namespace quorist
