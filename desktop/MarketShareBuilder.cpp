#include "desktop/MarketShareBuilder.h"

#include "desktop/TdmMain.h"
#include "shared/Estimates.h"
#include "shared/IniFile.h"
#include "shared/Settings.h"
#include "shared/TextHelpers.h"
#include "widgets/MemData.h"

#include <QHash>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

namespace quorist::desktop {

namespace {

const QString OtherDomains = QStringLiteral("(Other Domains)");
constexpr int MaxKeywordText = 999;

std::int32_t asInt32(const db::Value& value)
{
    return static_cast<std::int32_t>(value.asInteger());
}

std::int64_t absSum(std::int32_t sum)
{
    return std::llabs(static_cast<long long>(sum));
}

QVariant integer(std::int64_t value)
{
    return QVariant::fromValue<qlonglong>(value);
}

// The engine column that receives an engine's clicks; null for ids without a column.
const char* engineColumn(std::int64_t engineid)
{
    switch (engineid) {
    case 1:
        return "searchgo";
    case 2:
        return "searchfa";
    case 3:
        return "searchav";
    case 4:
        return "searchin";
    default:
        return nullptr;
    }
}

// Ends a table's batch update on every path. The domain table's guard also drops a row
// left unposted by a failed statement and then clears the building flag, after the views
// have seen the new rows (their focus changes during the refill stay ignored) -- also when a
// statement failed, so the grid does not stay deaf to the user's focus changes.
class RefillGuard final {
public:
    RefillGuard(widgets::MemData& table, bool* building) : m_table(table), m_building(building)
    {
        if (m_building)
            *m_building = true;
        m_table.beginUpdate();
    }
    ~RefillGuard()
    {
        if (m_table.Appending())
            m_table.Cancel();
        m_table.endUpdate();
        if (m_building)
            *m_building = false;
    }
    RefillGuard(const RefillGuard&) = delete;
    RefillGuard& operator=(const RefillGuard&) = delete;

private:
    widgets::MemData& m_table;
    bool* m_building;
};

// A domain's (or a keyword's) summed clicks per engine id 1 to 4; empty where the engine has no rows.
using EngineClicks = std::array<std::optional<std::int64_t>, 4>;

// A domain as the database's equality sees it: trailing blanks do not count.
QString databaseKey(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    text.truncate(end);
    return text;
}

// Adds one result row (engineid, engineclicks) to a key's sums; ids without a column are skipped.
void addEngineRow(EngineClicks& clicks, const db::Query& q)
{
    const std::int64_t engineid = q.fieldByName("engineid").asInteger();
    if (engineid < 1 || engineid > 4)
        return;
    std::optional<std::int64_t>& sum = clicks[static_cast<std::size_t>(engineid - 1)];
    sum = sum.value_or(0) + q.fieldByName("engineclicks").asInteger();
}

// truncate(engineclicks x factor) into the engine columns of the appended row; an engine
// without rows leaves its column empty.
void writeEngineColumns(widgets::MemData& table, const EngineClicks& clicks)
{
    for (std::size_t e = 0; e < clicks.size(); ++e)
        if (clicks[e])
            table.setFieldValue(QString::fromLatin1(engineColumn(static_cast<std::int64_t>(e + 1))),
                                QVariant::fromValue<qlonglong>(DisplayClicks(*clicks[e])));
}

void reopen(widgets::MemData& table)
{
    if (table.Active())
        table.Close();
    table.Open();
}

} // namespace

int CompareAbsObjectsDesc(const MarketShareList& list, int index1, int index2)
{
    const std::int64_t a = absSum(list.Sum(index1));
    const std::int64_t b = absSum(list.Sum(index2));
    if (b > a)
        return 1;
    if (b == a)
        return 0;
    return -1;
}

MarketShareBuilder::MarketShareBuilder(TdmMain& dm, widgets::MemData& mdMarketShare,
                                       widgets::MemData& mdMarketShareByKeyword, bool& buildingMarketShare)
    : m_dm(dm)
    , m_marketShare(mdMarketShare)
    , m_byKeyword(mdMarketShareByKeyword)
    , m_building(buildingMarketShare)
{
}

void MarketShareBuilder::DefineMarketShareFields(widgets::MemData& table)
{
    using widgets::FieldType;
    const QString clicks = QStringLiteral("#,");
    table.addFieldDef(QStringLiteral("domainname"), FieldType::Text, DomainNameSize);
    table.addFieldDef(QStringLiteral("clicks"), FieldType::Integer, 0, clicks);
    table.addFieldDef(QStringLiteral("selectedSite"), FieldType::Integer);
    table.addFieldDef(QStringLiteral("searchav"), FieldType::Integer, 0, clicks);
    table.addFieldDef(QStringLiteral("searchin"), FieldType::Integer, 0, clicks);
    table.addFieldDef(QStringLiteral("searchgo"), FieldType::Integer, 0, clicks);
    table.addFieldDef(QStringLiteral("searchfa"), FieldType::Integer, 0, clicks);
    table.addFieldDef(QStringLiteral("idnum"), FieldType::Integer);
    table.addFieldDef(QStringLiteral("position"), FieldType::Integer);
    table.addFieldDef(QStringLiteral("sharepercent"), FieldType::Float, 0, QStringLiteral("#.00"));
}

void MarketShareBuilder::DefineKeywordBreakdownFields(widgets::MemData& table)
{
    using widgets::FieldType;
    const QString clicks = QStringLiteral("#,");
    table.addFieldDef(QStringLiteral("keyword"), FieldType::Text, KeywordSize);
    table.addFieldDef(QStringLiteral("clicks"), FieldType::Integer, 0, clicks);
    table.addFieldDef(QStringLiteral("searchav"), FieldType::Integer, 0, clicks);
    table.addFieldDef(QStringLiteral("searchin"), FieldType::Integer, 0, clicks);
    table.addFieldDef(QStringLiteral("searchgo"), FieldType::Integer, 0, clicks);
    table.addFieldDef(QStringLiteral("searchfa"), FieldType::Integer, 0, clicks);
    table.addFieldDef(QStringLiteral("sharepercent"), FieldType::Float, 0, QStringLiteral("#.00"));
}

int MarketShareBuilder::ReportDepth()
{
    // Read at every build, so a change in the preferences counts at the next one.
    const IniFile settingsFile;
    return settingsFile.ReadInteger(settings::SectionPreferences, settings::KeyMarketShareReportDepth,
                                    settings::DefaultMarketShareReportDepth);
}

void MarketShareBuilder::BuildMarketShare()
{
    BuildMarketShare(ReportDepth());
}

void MarketShareBuilder::BuildMarketShare(int depth)
{
    db::Query& q = m_dm.qryWork;
    MarketShareList list;

    std::int32_t total = 0;
    if (m_dm.OpenQuery("select sum(clicks) as totalclicks from MARKETSHARE"))
        total = asInt32(q.fieldByName("totalclicks"));
    q.close();

    // The depth is written as it stands; the preferences dialog keeps it within 1 to 5000.
    m_dm.OpenQuery("select first " + std::to_string(depth) +
                   " sum(clicks) as totalclicks,domainname from MARKETSHARE group by domainname order by 1 desc");
    for (; !q.eof(); q.next())
        list.Add(QString::fromStdString(q.fieldByName("domainname").asString()), asInt32(q.fieldByName("totalclicks")));
    q.close();

    // Site domains are listed wherever they stand; a negated sum marks them. Domain names do
    // not depend on case: a site stored as Example.COM is the results' example.com. Each site
    // domain is joined once, however many sites name it.
    m_dm.OpenQuery("select sum(m.clicks) as totalclicks,m.domainname from MARKETSHARE m join "
                   "(select distinct lower(site) as site from sites) s on lower(m.domainname)=s.site "
                   "group by m.domainname");
    for (; !q.eof(); q.next()) {
        const QString domain = QString::fromStdString(q.fieldByName("domainname").asString());
        const int index = list.IndexOf(domain);
        if (index >= 0)
            list.SetSum(index, static_cast<std::int32_t>(-absSum(list.Sum(index))));
        else
            list.Add(domain, static_cast<std::int32_t>(-static_cast<std::int64_t>(asInt32(q.fieldByName("totalclicks")))));
    }
    q.close();

    list.CustomSort(CompareAbsObjectsDesc);

    RefillGuard guard(m_marketShare, &m_building);
    reopen(m_marketShare);
    m_marketShare.reserve(list.Count() + 1);

    // A row without a domain matches no domain's "domainname='...'"; it must not count as ''.
    QHash<QString, EngineClicks> engineClicks;
    m_dm.OpenQuery("select sum(clicks) as engineclicks,engineid,domainname from MARKETSHARE where domainname is not null "
                   "group by domainname,engineid");
    for (; !q.eof(); q.next())
        addEngineRow(engineClicks[databaseKey(QString::fromStdString(q.fieldByName("domainname").asString()))], q);
    q.close();

    std::int64_t shown = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const MarketShareList::Entry& entry = list[i];
        const std::int64_t sum = absSum(entry.sum);
        m_marketShare.Append();
        writeEngineColumns(m_marketShare, engineClicks.value(databaseKey(entry.text)));
        m_marketShare.setFieldValue(QStringLiteral("selectedSite"), integer(entry.sum < 1 ? 1 : 0));
        m_marketShare.setFieldValue(QStringLiteral("domainname"), entry.text);
        m_marketShare.setFieldValue(QStringLiteral("clicks"), integer(DisplayClicks(sum)));
        m_marketShare.setFieldValue(QStringLiteral("idnum"), integer(i));
        if (i < depth)
            m_marketShare.setFieldValue(QStringLiteral("position"), integer(i + 1));
        if (total > 0)
            m_marketShare.setFieldValue(QStringLiteral("sharepercent"), static_cast<double>(sum) / total * 100);
        shown += sum;
        m_marketShare.Post();
    }

    const std::int64_t rest = total - shown > 0 ? total - shown : 0;
    m_marketShare.Append();
    m_marketShare.setFieldValue(QStringLiteral("selectedSite"), integer(0));
    m_marketShare.setFieldValue(QStringLiteral("domainname"), OtherDomains);
    m_marketShare.setFieldValue(QStringLiteral("clicks"), integer(DisplayClicks(rest)));
    m_marketShare.setFieldValue(QStringLiteral("idnum"), integer(OtherDomainsIdnum));
    if (total > 0)
        m_marketShare.setFieldValue(QStringLiteral("sharepercent"), static_cast<double>(rest) / total * 100);
    m_marketShare.Post();

    m_marketShare.First();
}

void MarketShareBuilder::BuildKeywordBreakdown(const QString& domainname)
{
    db::Query& q = m_dm.qryWork;
    const std::string domain = EscapeQuotes(domainname.toStdString());
    MarketShareList list;

    std::int32_t domainTotal = 0;
    if (m_dm.OpenQuery("select sum(clicks) as totalclicks from marketshare where domainname='" + domain + "'"))
        domainTotal = asInt32(q.fieldByName("totalclicks"));
    q.close();

    // The entry's text is "<keywordid>,<keyword>", unique by its id.
    m_dm.OpenQuery("select k.keywordid,k.keyword,sum(m.clicks) as totalclicks from marketshare m join keywords k "
                   "on m.keywordid=k.keywordid where m.domainname='" +
                   domain + "' group by k.keywordid,k.keyword");
    for (; !q.eof(); q.next())
        list.Add(QString::number(q.fieldByName("keywordid").asInteger()) + u',' +
                     QString::fromStdString(q.fieldByName("keyword").asString()),
                 asInt32(q.fieldByName("totalclicks")));
    q.close();

    list.CustomSort(CompareAbsObjectsDesc);

    RefillGuard guard(m_byKeyword, nullptr);
    reopen(m_byKeyword);

    // A row without a keyword id matches no "keywordid=..."; it must not count as keyword 0.
    QHash<qint64, EngineClicks> engineClicks;
    m_dm.OpenQuery("select sum(clicks) as engineclicks,engineid,keywordid from MARKETSHARE where domainname='" + domain +
                   "' and keywordid is not null group by keywordid,engineid");
    for (; !q.eof(); q.next())
        addEngineRow(engineClicks[q.fieldByName("keywordid").asInteger()], q);
    q.close();
    for (int i = 0; i < list.Count(); ++i) {
        const MarketShareList::Entry& entry = list[i];
        const int comma = entry.text.indexOf(u',');
        const qlonglong keywordid = entry.text.left(comma).toLongLong();
        const std::int64_t sum = absSum(entry.sum);
        m_byKeyword.Append();
        writeEngineColumns(m_byKeyword, engineClicks.value(keywordid));
        // Everything after the first comma: a keyword holding commas stays whole.
        m_byKeyword.setFieldValue(QStringLiteral("keyword"), entry.text.mid(comma + 1).left(MaxKeywordText));
        m_byKeyword.setFieldValue(QStringLiteral("clicks"), integer(DisplayClicks(sum)));
        if (domainTotal > 0)
            m_byKeyword.setFieldValue(QStringLiteral("sharepercent"), static_cast<double>(sum) / domainTotal * 100);
        m_byKeyword.Post();
    }
    m_byKeyword.First();
}

QString MarketShareBuilder::BreakdownCaption() const
{
    const QString domain = m_marketShare.Active() && m_marketShare.RecNo() >= 0
                               ? m_marketShare.asString(QStringLiteral("domainname"))
                               : QString();
    return QStringLiteral("Breakdown by keyword for '") + domain + u'\'';
}

} // namespace quorist::desktop
