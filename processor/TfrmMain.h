#pragma once
// wardbatch's main object (it has no window): the pass's queries and progress text, the page
// fetcher with its watchdog timer, and the worker that runs the passes. The processing pass,
// the keyword ranking step, the guarded page request and the watchdog live here.

#include "processor/Pacing.h"
#include "shared/Curl.h"
#include "shared/Database.h"
#include "shared/ResultParsing.h"

#include <QObject>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QTimer;

namespace quorist {
class IniFile;
}

namespace quorist::processor {

class TdmMain;
class UpdateThread;

inline constexpr int EngineCount = 4;

// What one pass keeps for every keyword it ranks: each engine's request prefix and page, the
// domain list and the positions list. Index 0 holds engine 1.
struct PassState {
    std::array<std::string, EngineCount> prefixes;
    std::array<std::string, EngineCount> pages;
    DomainList domains;
    std::string positions;
};

class TfrmMain final : public QObject {
    Q_OBJECT

public:
    // A result-page request still running this long after it began is cut.
    static constexpr std::chrono::milliseconds WatchdogLimit{60000};

    // Creates the queries on dm's connection and the watchdog timer on the calling (main)
    // thread, then FormCreate starts the worker at once.
    explicit TfrmMain(TdmMain& dm, PassClock clock = PassClock::system(),
                      std::chrono::milliseconds watchdogLimit = WatchdogLimit,
                      QObject* parent = nullptr);
    // FormDestroy: waits for the worker.
    ~TfrmMain() override;

    // The request prefixes of engines 1 to 4: "http://" + the engine's host from the settings
    // file + the engine's path and query, to which the encoded keyword is appended.
    static std::array<std::string, EngineCount> RequestPrefixes(const IniFile& settings);

    // The close request: the worker stops after its running pass or within a second of its wait.
    void FormCloseQuery();

    // One processing pass; runs on the worker thread. Sender is not used. Raises db::Error
    // with the database's error when the connection fails on all its tries, and when the
    // connection is found lost at the pass's end.
    void btnStartClick(QObject* Sender);

    // The watchdog, on the main thread: cuts PageFetcher's request when it has run for the limit.
    void Timer1Timer();

    // Fetches url into page (emptied first) under the watchdog; false when the request failed
    // or was cut, page then empty.
    bool FetchPage(const std::string& url, std::string& page);

    // The ranking step for the current keyword row of qryBuildRankings, the current client row
    // of qryClients and qrySites open on that client's active sites.
    void RankKeyword(PassState& pass);
    // The step's database work once the pages are in `pass` and the search count is known.
    void RecordKeyword(PassState& pass, std::int32_t searchCount);

    // One keywordrankings row per position of the list, for the current keyword row.
    void InsertRankings(int engine, const std::string& positions, int siteid);
    // The keyword's marketshare rows of one engine from its domain list.
    void InsertMarketShare(int engine, int searchcount, int keywordid, const DomainList& list,
                           int clientid);

    const PassClock& clock() const { return m_clock; }
    const TdmMain& dataModule() const { return m_dm; }
    std::chrono::milliseconds watchdogLimit() const { return m_watchdogLimit; }

    db::Query qryBuildRankings;
    db::Query qrySites;
    db::Query qryClients;
    // Progress of the pass, "n of m"; written by the pass only.
    std::string labBuildCount;
    QTimer* Timer1;
    CURL PageFetcher;
    std::unique_ptr<UpdateThread> Updater;

private:
    void FormCreate();
    void FormDestroy();
    void ClientStep(PassState& pass);
    void KeywordStep(PassState& pass, int interval, int& ordinal, std::uint32_t& lastStart);
    void setTimer1Enabled(bool enabled);
    static std::int64_t steadyMs();

    TdmMain& m_dm;
    PassClock m_clock;
    std::chrono::milliseconds m_watchdogLimit;
    // The request the watchdog guards: whether one runs, and when it was armed.
    std::atomic<bool> m_fetching{false};
    std::atomic<std::int64_t> m_armedAtMs{0};
    std::mutex m_watchdogMutex;
    // The width of marketshare.domainname in the connected database, once read.
    std::optional<std::size_t> m_domainWidth;
};

// Global pointer to the program's main object, set by main.
extern TfrmMain* frmMain;

} // namespace quorist::processor
