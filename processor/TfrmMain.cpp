#include "processor/TfrmMain.h"

#include "processor/MarketShare.h"
#include "processor/RankRecording.h"
#include "processor/SearchCount.h"
#include "processor/TdmMain.h"
#include "processor/UpdateThread.h"
#include "shared/IniFile.h"
#include "shared/Settings.h"
#include "shared/TextHelpers.h"

#include <QMetaObject>
#include <QTimer>

namespace quorist::processor {

TfrmMain* frmMain = nullptr;

namespace {

// Engine id i + 1: the settings key of its host, the default host, and the path and query
// that the encoded keyword completes.
struct EngineRequest {
    const char* hostKey;
    const char* defaultHost;
    const char* pathAndQuery;
};

const std::array<EngineRequest, EngineCount> EngineRequests = {{
    {settings::KeyGoogle, settings::DefaultGoogle,
     "/search?hl=en&ie=UTF-8&oe=UTF-8&num=100&q="},
    {settings::KeyFast, settings::DefaultFast, "/search?cat=web&cs=utf-8&l=any&hits=100&q="},
    {settings::KeyAltaVista, settings::DefaultAltaVista,
     "/sites/search/web?nbq=50&pg=q&avkw=qtrp&kl=XX&q="},
    {settings::KeyInktomi, settings::DefaultInktomi,
     "/result.html?bool=all&z=1111121111111111211&languagefield=any&numresult_field=100"
     "&description_field=url&uk=ww&hs=s&query="},
}};

} // namespace

TfrmMain::TfrmMain(TdmMain& dm, PassClock clock, std::chrono::milliseconds watchdogLimit,
                   QObject* parent)
    : QObject(parent)
    , qryBuildRankings(dm.dbMain)
    , qrySites(dm.dbMain)
    , qryClients(dm.dbMain)
    , Timer1(new QTimer(this))
    , m_dm(dm)
    , m_clock(std::move(clock))
    , m_watchdogLimit(watchdogLimit)
{
    qryClients.setSql("select * from clients");
    qrySites.setSql("select * from sites where clientid=:clientid and isactive='Y'");
    qryBuildRankings.setSql("select * from keywords where clientid=:clientid");

    // Repeats while a request stays armed; started and stopped around each result-page request.
    Timer1->setInterval(static_cast<int>(m_watchdogLimit.count()));
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
}

void TfrmMain::FormCreate()
{
    // The worker's first pass begins at once.
    Updater = std::make_unique<UpdateThread>(*this, false);
}

void TfrmMain::FormCloseQuery()
{
    if (Updater)
        Updater->Terminate();
}

void TfrmMain::FormDestroy()
{
    // Sets the stop request and waits for the worker; PageFetcher outlives it.
    Updater.reset();
}

std::array<std::string, EngineCount> TfrmMain::RequestPrefixes(const IniFile& ini)
{
    std::array<std::string, EngineCount> prefixes;
    for (int i = 0; i < EngineCount; ++i) {
        const EngineRequest& engine = EngineRequests[i];
        prefixes[i] = "http://"
            + ini.ReadString(settings::SectionEngines, engine.hostKey, engine.defaultHost)
            + engine.pathAndQuery;
    }
    return prefixes;
}

// --- The processing pass

void TfrmMain::btnStartClick(QObject* /*Sender*/)
{
    PassState pass;
    pass.prefixes = RequestPrefixes(IniFile());

    // Nothing is touched without a connection; the worker reports why there was none.
    if (!m_dm.ConnectDatabase())
        throw db::Error(m_dm.ConnectError.empty() ? "The connection could not be made" : m_dm.ConnectError);
    // The connection may lead to another database than the last pass's.
    m_domainWidth.reset();

    // Whatever raises from here on ends the pass without clean-up: the next pass finds the
    // queries as they were and goes on with the client at which this one stopped. Only when the
    // server dropped the connection does the next pass attach anew, its queries closed, and
    // begin with the first client.
    qryBuildRankings.prepare();
    if (!qryClients.active())
        qryClients.open();
    while (!qryClients.eof()) {
        ClientStep(pass);
        qryClients.next();
    }
    // The statements whose failures the pass lets go would also let a connection lost on the way
    // go unnoticed, with nothing written: that pass failed.
    if (!m_dm.dbMain.connected())
        throw db::Error("The connection to the database was lost during the pass");

    qryBuildRankings.unprepare();
    qryClients.close();
    m_dm.DisconnectDatabase();
}

void TfrmMain::ClientStep(PassState& pass)
{
    const int interval = RankingInterval(qryClients.fieldByName("daysbetweenranking"));
    const db::Value clientId(qryClients.fieldByName("clientid").asInteger());

    qrySites.close();
    qrySites.setParam("Clientid", clientId);
    qrySites.open();

    qryBuildRankings.close();
    qryBuildRankings.setParam("clientid", clientId);
    qryBuildRankings.open();

    // So that the client's first due keyword begins at once, however recently the previous
    // client's last request was made.
    std::uint32_t lastStart = m_clock.tick() - FirstKeywordHeadStartMs;
    int ordinal = 0;
    while (!qryBuildRankings.eof()) {
        KeywordStep(pass, interval, ordinal, lastStart);
        qryBuildRankings.next();
    }

    qrySites.close();
    qryBuildRankings.close();
}

void TfrmMain::KeywordStep(PassState& pass, int interval, int& ordinal, std::uint32_t& lastStart)
{
    ++ordinal;
    labBuildCount = std::to_string(ordinal) + " of " + std::to_string(qryBuildRankings.recordCount());

    if (!KeywordIsDue(qryBuildRankings.fieldByName("LastRankDate"), interval, m_clock.now()))
        return;

    PacingWait(lastStart, m_clock);
    // Taken before the requests, so their time counts toward the next keyword's pause.
    lastStart = m_clock.tick();
    RankKeyword(pass);
}

// --- The keyword ranking step

void TfrmMain::RankKeyword(PassState& pass)
{
    const std::string keyword = Trim(qryBuildRankings.fieldByName("keyword").asString());
    const std::string encoded = UrlEncode(keyword);

    int fetched = 0;
    for (int i = 0; i < EngineCount; ++i) {
        if (FetchPage(pass.prefixes[i] + encoded, pass.pages[i]))
            ++fetched;
    }
    // Without a single page there is nothing to go on: the keyword keeps its market-share rows
    // and stays due, rather than reading as ranked nowhere.
    if (fetched == 0)
        return;

    RecordKeyword(pass, EstimateSearches(GetSearchCount(keyword)));
}

void TfrmMain::RecordKeyword(PassState& pass, std::int32_t searchCount)
{
    const db::Value& keywordIdValue = qryBuildRankings.fieldByName("keywordid");
    const int keywordId = static_cast<int>(keywordIdValue.asInteger());
    const std::string keywordIdText = std::to_string(keywordId);

    if (searchCount > 0) {
        // Stored once: a count already there is kept.
        m_dm.ExecQuery("update keywords set searchcount=" + std::to_string(searchCount)
                       + " where searchcount=0 and keywordid=" + keywordIdText);
    }

    // The count as read when the client's keywords were opened; the look-up's when none was.
    int shareCount = static_cast<int>(qryBuildRankings.fieldByName("searchcount").asInteger());
    if (shareCount == 0)
        shareCount = searchCount;
    const int clientId = static_cast<int>(qryClients.fieldByName("clientid").asInteger());

    m_dm.ExecQuery("delete from marketshare where keywordid=" + keywordIdText);
    for (int engine = 1; engine <= EngineCount; ++engine) {
        ListResultDomainsOf(engine)(pass.pages[engine - 1], pass.domains);
        InsertMarketShare(engine, shareCount, keywordId, pass.domains, clientId);
    }

    const std::string markRanked =
        "update keywords set lastrankdate='TODAY' where keywordid=" + keywordIdText;
    for (qrySites.first(); !qrySites.eof(); qrySites.next()) {
        const std::string site = qrySites.fieldByName("site").asString();
        const int siteId = static_cast<int>(qrySites.fieldByName("siteid").asInteger());
        for (int engine = 1; engine <= EngineCount; ++engine) {
            if (FindSitePositionsOf(engine)(pass.pages[engine - 1], site, pass.positions))
                InsertRankings(engine, pass.positions, siteId);
        }
        // Marked after each site's rankings; a failure is tried again after the next site.
        try {
            m_dm.qryWork.setSql(markRanked);
            m_dm.qryWork.execSql();
        } catch (...) {
        }
    }
}

void TfrmMain::InsertRankings(int engine, const std::string& positions, int siteid)
{
    // The keyword is the current row of the keyword query, kept current throughout the step.
    const auto keywordId = static_cast<int>(qryBuildRankings.fieldByName("keywordid").asInteger());
    processor::InsertRankings(m_dm, keywordId, engine, positions, siteid);
}

void TfrmMain::InsertMarketShare(int engine, int searchcount, int keywordid,
                                 const DomainList& list, int clientid)
{
    // Read once per connection, on first use.
    if (!m_domainWidth)
        m_domainWidth = ReadDomainWidth(m_dm);
    processor::InsertMarketShare(m_dm, engine, searchcount, keywordid, list, clientid, *m_domainWidth);
}

// --- The guarded request and its watchdog

std::int64_t TfrmMain::steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TfrmMain::setTimer1Enabled(bool enabled)
{
    // The timer lives on the main thread: from the worker this is a queued call.
    QTimer* timer = Timer1;
    QMetaObject::invokeMethod(timer, [timer, enabled] {
        if (enabled)
            timer->start();
        else
            timer->stop();
    });
}

bool TfrmMain::FetchPage(const std::string& url, std::string& page)
{
    page.clear();
    {
        std::lock_guard<std::mutex> lock(m_watchdogMutex);
        m_armedAtMs = steadyMs();
        m_fetching = true;
    }
    setTimer1Enabled(true);

    bool fetched = false;
    try {
        fetched = PageFetcher.HttpGet(url, page);
    } catch (...) {
        fetched = false;
    }

    {
        std::lock_guard<std::mutex> lock(m_watchdogMutex);
        m_fetching = false;
    }
    setTimer1Enabled(false);
    if (!fetched)
        page.clear();
    return fetched;
}

void TfrmMain::Timer1Timer()
{
    // A timeout of an earlier request that arrives as the next one begins must not cut it: only
    // a request that has really run for the limit is cut (again every interval while it runs).
    // The lock keeps that request from ending and the next from starting between the check
    // and the cut.
    std::lock_guard<std::mutex> lock(m_watchdogMutex);
    if (!m_fetching)
        return;
    const std::int64_t running = steadyMs() - m_armedAtMs;
    if (running * 20 < static_cast<std::int64_t>(m_watchdogLimit.count()) * 19)
        return;
    PageFetcher.AbortRequest();
}

} // namespace quorist::processor
