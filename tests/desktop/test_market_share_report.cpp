// The market-share report: digit grouping of its cells, the whole document for a small fixed
// data set compared byte for byte with a hand-written file, the document of an empty table,
// HTML escaping of domains and keywords taken from result pages, and a database error that
// leaves the clipboard alone.

#include "MarketShareTestSupport.h"

#include "desktop/MarketShareReport.h"
#include "widgets/DataGrid.h"

#include <QClipboard>
#include <QFile>
#include <QLabel>

using namespace quorist;
using namespace quorist::test;
using Kind = quorist::widgets::ScriptedDialogs::Kind;

namespace {

// The only message a successful report shows; the failing report must show none.
const QString ReportMessage = QStringLiteral("The html report is on the clipboard.");

// Reads a file from the report fixtures. A file that is missing fails the current test but still
// returns, with no data, so the comparison that uses it fails as well.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(QUORIST_FIXTURE_DIR "/report/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

} // namespace

// Grouping goes by character position from the right, not by digit. "abcdefg" gets commas, three
// or fewer characters get none, and an empty string stays empty. For 1234567 the groups are 567,
// 234, then 1.
TEST(FormatThousandsTest, GroupsCharactersFromTheRight)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"1234567", "1,234,567"}, {"1234", "1,234"}, {"123456", "123,456"}, {"1000", "1,000"},
        {"123", "123"},           {"7", "7"},         {"", ""},             {"abcdefg", "a,bcd,efg"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(desktop::FormatThousands(in), out) << in.toStdString();
}

TEST(EscapeHtmlTest, ReplacesTheFiveMarkupCharacters)
{
    EXPECT_EQ(desktop::EscapeHtml("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
    EXPECT_EQ(desktop::EscapeHtml("plain.example.com"), "plain.example.com");
    // An existing entity is escaped again, so text must be escaped exactly once.
    EXPECT_EQ(desktop::EscapeHtml("&amp;"), "&amp;amp;");
}

// Domain sums are bigshop.com 2468, competitor.net 100, mysite.com 49 and other.org 3. With depth
// 2 only the first two rank, and mysite.com is the registered site.
TEST_F(MarketShareTest, ReportOfAFixedDataSetMatchesTheExpectedDocument)
{
    addSite("mysite.com");
    addKeyword(1, "blue widgets");
    // The comma and ampersand in this keyword must come through the document as the fixture has
    // them.
    addKeyword(2, "cheap widgets, wholesale & retail");
    addClicks("bigshop.com", 1, 1, 2000);
    addClicks("bigshop.com", 1, 3, 300);
    addClicks("bigshop.com", 2, 2, 168);
    addClicks("competitor.net", 1, 3, 100);
    addClicks("mysite.com", 1, 1, 40);
    addClicks("mysite.com", 2, 4, 9);
    addClicks("other.org", 2, 1, 3);
    makeDataModule();
    setDepth("2");
    auto w = showMarketShare();
    // Seeding the clipboard proves that the report replaced its text.
    QApplication::clipboard()->setText("before");

    w->Marketshare1Click();

    // The UTF-8 bytes are compared, so encoding and line endings must match the fixture exactly.
    EXPECT_EQ(QApplication::clipboard()->text().toUtf8(), fixture("expected.html"));
    EXPECT_EQ(dialogs.texts(Kind::Message), std::vector<QString>{ReportMessage});
    EXPECT_TRUE(dialogs.texts(Kind::Error).empty());

    // The tables stay as the report left them: the last domain row current, its (empty) breakdown shown.
    desktop::MarketSharePage& page = *w->tabMarketShare;
    EXPECT_EQ(page.mdMarketShare->asString("domainname"), "(Other Domains)");
    EXPECT_EQ(page.panelKeywordBreakdown->text(), "Breakdown by keyword for '(Other Domains)'");
    EXPECT_EQ(page.mdMarketShareByKeyword->RecordCount(), 0);
    // The report must leave the building flag cleared, or later focus changes would be ignored.
    EXPECT_FALSE(w->BuildingMarketShare);
}

// No rows are added, so the domain table holds only "(Other Domains)", with 0 clicks and a share
// of .00.
TEST_F(MarketShareTest, ReportOfAnEmptyTable)
{
    auto w = showMarketShare();
    const QStringList lines = desktop::MarketShareReportLines(*w->tabMarketShare);
    const QString table = "<table align='center' width='500' cellpadding='3' cellspacing='1' border='0' bgcolor='#000000'>";
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], "<html><head><title>Marketshare Report</title></head><body><center>");
    EXPECT_EQ(lines[1], table);
    EXPECT_TRUE(lines[2].startsWith("<tr valign='top' bgcolor='#FFFFFF'><td><b>Position</b></td>"));
    EXPECT_EQ(lines[3], "<tr align='right' valign='top'  bgcolor='#EEEEEE'><td></td><td align='left' nowrap>"
                        "<a href=\"http://www.(Other Domains)\">(Other Domains)</a></td>"
                        "<td></td><td></td><td></td><td></td><td>0</td><td>.00</td></tr>");
    EXPECT_TRUE(lines[4].startsWith("</table><br><br><font size=\"+2\"><b>Traffic breakdown"));
    EXPECT_EQ(lines[5], "<br><br><font size=\"+2\"><b>(Other Domains)</b></font><br>");
    EXPECT_EQ(lines[6], table);
    EXPECT_TRUE(lines[7].startsWith("<tr valign='top' bgcolor='#FFFFFF'><td width='100%'><b>Keyword</b></td>"));
    EXPECT_EQ(lines[8], "</table><br>");
    EXPECT_EQ(lines[9], "</center></body></html>");
    // The text form ends its last line with a carriage return and line feed.
    EXPECT_TRUE(desktop::MarketShareReportText(*w->tabMarketShare).endsWith("</center></body></html>\r\n"));
}

TEST_F(MarketShareTest, ReportEscapesDomainsAndKeywordsFromResultPages)
{
    // The domain closes the href attribute and opens a script, and the keyword opens an img tag.
    // Both must reach the document escaped.
    const std::string domain = "evil.com\"><script>alert('x')</script>&";
    const QString escaped = "evil.com&quot;&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;";
    addKeyword(1, "<img src=x onerror=alert(1)>");
    addClicks(domain, 1, 1, 10);
    auto w = showMarketShare();

    const QString report = desktop::MarketShareReportText(*w->tabMarketShare);
    EXPECT_TRUE(report.contains("<a href=\"http://www." + escaped + "\">" + escaped + "</a>")) << report.toStdString();
    EXPECT_TRUE(report.contains("<font size=\"+2\"><b>" + escaped + "</b></font>")) << report.toStdString();
    EXPECT_TRUE(report.contains("nowrap>&lt;img src=x onerror=alert(1)&gt;</td>")) << report.toStdString();
    // Neither tag may appear unescaped anywhere in the document: not in the link, the heading or
    // the breakdown.
    EXPECT_FALSE(report.contains("<script>"));
    EXPECT_FALSE(report.contains("<img"));
    // The grid itself shows the text as it stands.
    const widgets::MemData& table = *w->tabMarketShare->mdMarketShare;
    // Only the report escapes; the table keeps the raw text.
    EXPECT_EQ(table.value(0, table.fieldIndex("domainname")).toString(), QString::fromStdString(domain));
}

TEST_F(MarketShareTest, ReportThatFailsLeavesTheClipboardAndShowsTheError)
{
    addClicks("a.com", 1, 1, 10);
    auto w = showMarketShare();
    // Engine ids the database cannot compute: the report's first build fails.
    db.exec("alter table marketshare drop engineid");
    db.exec("alter table marketshare add engineid computed by (cast('x' || domainname as integer))");
    QApplication::clipboard()->setText("before");

    w->Marketshare1Click();

    // A failed build leaves the clipboard as it was and shows one error and no success message.
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_TRUE(dialogs.texts(Kind::Message).empty());
    EXPECT_EQ(dialogs.texts(Kind::Error).size(), 1u);
}
