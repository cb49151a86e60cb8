#pragma once
// What the wardbatch tests share: four fixture search engines and a fixture search-inventory
// service on loopback, answering pages in each engine's own layout (tests/fixtures/engines/),
// the settings file that names them, row dumps of the database, a wardbatch child process, and a
// look at the flocks that wardbatch holds.

#include "support/ChildProcess.h"
#include "support/FixtureServer.h"
#include "support/TempDatabase.h"

#include "shared/Database.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorist::test {

inline std::string ReadEngineFixture(const std::string& name)
{
    const std::string path = std::string(QUORIST_FIXTURE_DIR) + "/engines/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("missing fixture " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

inline const char* EngineFixtureName(int engine)
{
    static const char* const names[] = {"", "google", "fast", "altavista", "inktomi"};
    return names[engine];
}

// A result page of engine 1 to 4 whose items link to `hosts`, in this order.
inline std::string EnginePage(int engine, const std::vector<std::string>& hosts,
                              const std::string& keyword = "keyword")
{
    const std::string itemTemplate = ReadEngineFixture(std::string(EngineFixtureName(engine)) + ".item.html");
    std::string items;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        items += ReplaceAll(ReplaceAll(itemTemplate, "@HOST@", hosts[i]), "@N@", std::to_string(i + 1));
    }
    std::string page = ReadEngineFixture(std::string(EngineFixtureName(engine)) + ".page.html");
    page = ReplaceAll(page, "@ITEMS@", items);
    page = ReplaceAll(page, "@COUNT@", std::to_string(hosts.size()));
    return ReplaceAll(page, "@KEYWORD@", keyword);
}

// The search-inventory service's answer listing (term, count) rows.
inline std::string InventoryAnswer(const std::vector<std::pair<std::string, int>>& rows)
{
    const std::string rowTemplate = ReadEngineFixture("inventory.row.html");
    std::string text;
    for (const auto& [term, count] : rows)
        text += ReplaceAll(ReplaceAll(rowTemplate, "@TERM@", term), "@COUNT@", std::to_string(count));
    return ReplaceAll(ReadEngineFixture("inventory.page.html"), "@ROWS@", text);
}

inline std::string PercentDecode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Four engines and the search-inventory service, each a server of its own on 127.0.0.1.
// Engines answer per keyword (as the request carries it, decoded): a page of the hosts set
// for it, an empty result page when none were set, or status 500 when it is set to fail.
class FixtureEngines final {
public:
    // Called on a server thread for every engine request: (engine, keyword).
    using Observer = std::function<void(int, const std::string&)>;

    FixtureEngines()
    {
        for (int engine = 1; engine <= 4; ++engine) {
            m_engines[engine - 1] = std::make_unique<FixtureServer>();
            m_engines[engine - 1]->onGet(Path(engine), [this, engine](const RecordedRequest& request) {
                return answer(engine, request);
            });
        }
        m_inventory = std::make_unique<FixtureServer>();
        m_inventory->onPost("/d/searchinventory/suggestion", [this](const RecordedRequest& request) {
            return inventoryAnswer(request);
        });
    }

    static const char* Path(int engine)
    {
        static const char* const paths[] = {"", "/search", "/search", "/sites/search/web", "/result.html"};
        return paths[engine];
    }
    static const char* KeywordParameter(int engine) { return engine == 4 ? "query" : "q"; }

    void setResults(int engine, const std::string& keyword, std::vector<std::string> hosts)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_results[{engine, keyword}] = std::move(hosts);
    }
    void failFor(int engine, const std::string& keyword)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failing.insert({engine, keyword});
    }
    void setInventory(const std::string& term, int count)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inventoryCounts[term] = count;
    }
    void setObserver(Observer observer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_observer = std::move(observer);
    }
    // Requests of this engine are held without an answer until the engines stop.
    void hang(int engine) { m_engines[engine - 1]->hangOnGet(Path(engine)); }

    FixtureServer& engine(int engine) { return *m_engines[engine - 1]; }
    FixtureServer& inventory() { return *m_inventory; }

    // The keywords an engine was asked for, in order.
    std::vector<std::string> keywordsAsked(int engine) const
    {
        std::vector<std::string> keywords;
        for (const RecordedRequest& request : m_engines[engine - 1]->requests())
            keywords.push_back(request.queryParam(KeywordParameter(engine)));
        return keywords;
    }
    // The terms posted to the search-inventory service, in order.
    std::vector<std::string> termsPosted() const
    {
        std::vector<std::string> terms;
        for (const RecordedRequest& request : m_inventory->requests())
            terms.push_back(termOf(request));
        return terms;
    }

    // The settings file: the database, the hosts of the engines and the service, and `extra`
    // (further sections) after them.
    std::string settings(const std::string& databasePath, const std::string& extra = "") const
    {
        std::string text = "[settings]\nDatabase=" + databasePath + "\n[Engines]\n";
        const char* keys[] = {"Google", "FAST", "AltaVista", "Inktomi"};
        for (int i = 0; i < 4; ++i)
            text += std::string(keys[i]) + "=" + m_engines[i]->hostAndPort() + "\n";
        text += "Search Inventory=" + m_inventory->hostAndPort() + "\n";
        return text + extra;
    }

    void stop()
    {
        for (auto& server : m_engines)
            server->stop();
        m_inventory->stop();
    }

private:
    static std::string termOf(const RecordedRequest& request)
    {
        const std::string prefix = "term=";
        return request.body.compare(0, prefix.size(), prefix) == 0 ? PercentDecode(request.body.substr(prefix.size()))
                                                                   : std::string();
    }

    FixtureResponse answer(int engine, const RecordedRequest& request)
    {
        const std::string keyword = request.queryParam(KeywordParameter(engine));
        Observer observer;
        std::vector<std::string> hosts;
        bool failing = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            observer = m_observer;
            failing = m_failing.count({engine, keyword}) > 0;
            const auto it = m_results.find({engine, keyword});
            if (it != m_results.end())
                hosts = it->second;
        }
        if (observer)
            observer(engine, keyword);
        if (failing)
            return FixtureResponse::html("<html><body>Service unavailable</body></html>", 500);
        return FixtureResponse::html(EnginePage(engine, hosts, keyword));
    }

    FixtureResponse inventoryAnswer(const RecordedRequest& request)
    {
        const std::string term = termOf(request);
        std::vector<std::pair<std::string, int>> rows;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_inventoryCounts.find(term);
            if (it != m_inventoryCounts.end())
                rows.emplace_back(term, it->second);
        }
        return FixtureResponse::html(InventoryAnswer(rows));
    }

    std::array<std::unique_ptr<FixtureServer>, 4> m_engines;
    std::unique_ptr<FixtureServer> m_inventory;
    mutable std::mutex m_mutex;
    std::map<std::pair<int, std::string>, std::vector<std::string>> m_results;
    std::set<std::pair<int, std::string>> m_failing;
    std::map<std::string, int> m_inventoryCounts;
    Observer m_observer;
};

// A wardbatch child process, its output in a file; killed in the destructor when still running.
class WardbatchProcess final : public ChildProcess {
public:
    WardbatchProcess(const std::vector<std::string>& arguments, const std::string& outputFile)
        : ChildProcess(withProgram(arguments), outputFile)
    {
    }

private:
    static std::vector<std::string> withProgram(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv = {BuiltProgram("wardbatch")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }
};

// Whether some process holds an flock on `file`. Read from /proc/locks, so looking takes no lock
// and never stands in the way of a program that tries one. Locks are matched by inode number.
inline bool FileIsFlocked(const std::string& file)
{
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return false;
    const std::string inode = ":" + std::to_string(status.st_ino);
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 4711 fe:00:10952961 0 EOF"; a blocked request has "->"
        // after the number and holds nothing.
        std::istringstream fields(line);
        std::string number, type, advisory, access, pid, where;
        fields >> number >> type >> advisory >> access >> pid >> where;
        if (type == "FLOCK" && where.size() > inode.size()
            && where.compare(where.size() - inode.size(), inode.size(), inode) == 0)
            return true;
    }
    return false;
}

// Tests `condition` every 20 ms until it holds (true) or `timeout` has passed (false).
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace quorist::test
