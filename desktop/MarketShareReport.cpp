/*
 * Writes the market-share report as HTML lines. The domain table is rebuilt first and one row is
 * written per domain. Then, for each domain, the page rebuilds that domain's keyword breakdown and
 * a table of its keywords follows. The fixed fragments F1 to F19 surround values read from the
 * page's two tables, and the finished lines are joined with CR LF and put on the clipboard. Row
 * shading restarts at each table through the counter passed to rowStart.
 */
#include "desktop/MarketShareReport.h"

#include "desktop/MarketSharePage.h"
#include "widgets/Dialogs.h"
#include "widgets/DisplayFormat.h"
#include "widgets/MemData.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quorist::desktop {

namespace {

// Fixed fragments of the document.
const QString F1 = QStringLiteral("<html><head><title>Marketshare Report</title></head><body><center>");
const QString F2 = QStringLiteral(
    "<table align='center' width='500' cellpadding='3' cellspacing='1' border='0' bgcolor='#000000'>");
const QString F3 = QStringLiteral(
    "<tr valign='top' bgcolor='#FFFFFF'><td><b>Position</b></td><td width='100%'><b>Domain</b></td>"
    "<td><b>AltaVista</b></td><td><b>Inktomi</b></td><td><b>Google</b></td><td><b>FAST</b></td>"
    "<td><b>Total</b></td><td><b>Percent</b></td></tr>");
const QString F4 = QStringLiteral("<tr align='right' valign='top'  bgcolor='");
const QString F5 = QStringLiteral("#EEEEEE'>");
const QString F6 = QStringLiteral("#FFFFFF'>");
const QString F7 = QStringLiteral("<td>");
const QString F8 = QStringLiteral("</td>");
const QString F9 = QStringLiteral("<td align='left' nowrap><a href=\"http://www.");
const QString F10 = QStringLiteral("\">");
const QString F11 = QStringLiteral("</a></td>");
const QString F12 = QStringLiteral("</tr>");
const QString F13 = QStringLiteral(
    "</table><br><br><font size=\"+2\"><b>Traffic breakdown by keyword for each domain</b></font><br>");
const QString F14 = QStringLiteral("<br><br><font size=\"+2\"><b>");
const QString F15 = QStringLiteral("</b></font><br>");
const QString F16 = QStringLiteral(
    "<tr valign='top' bgcolor='#FFFFFF'><td width='100%'><b>Keyword</b></td><td><b>AltaVista</b></td>"
    "<td><b>Inktomi</b></td><td><b>Google</b></td><td><b>FAST</b></td><td><b>Total</b></td>"
    "<td><b>Percent</b></td></tr>");
const QString F17 = QStringLiteral("<td align='left' nowrap>");
const QString F18 = QStringLiteral("</table><br>");
const QString F19 = QStringLiteral("</center></body></html>");

const QString ReportMessage = QStringLiteral("The html report is on the clipboard.");

// Start of a data row: odd counts grey, even counts white.
QString rowStart(int& counter)
{
    // The counter goes up before the test, so the first row (count 1) is grey, the second white,
    // and so on.
    ++counter;
    return F4 + (counter % 2 == 1 ? F5 : F6);
}

// The four engine cells, the total and the percentage, as both tables end their rows.
QString figureCells(const widgets::MemData& table)
{
    QString cells;
    // Figures are read as text and grouped by FormatThousands, so a total of 12345 is written
    // 12,345.
    for (const char* field : {"searchav", "searchin", "searchgo", "searchfa", "clicks"})
        cells += F7 + FormatThousands(table.asString(QString::fromLatin1(field))) + F8;
    // The percentage is read as a float and written with the "#.00" pattern, so it always has two
    // decimals.
    cells += F7 + widgets::formatNumber(table.asFloat(QStringLiteral("sharepercent")), QStringLiteral("#.00")) + F8;
    return cells;
}

} // namespace

QString FormatThousands(const QString& text)
{
    QString out = text;
    // Works from the right: for "1234567" (7 characters) commas go in at 4 and then at 1, giving
    // "1,234,567". Inserting right to left keeps the earlier insertion points valid, and a length
    // of 3 or less never enters the loop.
    for (int n = static_cast<int>(out.size()) - 3; n > 0; n -= 3)
        out.insert(n, u',');
    return out;
}

QString EscapeHtml(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Each character is replaced on its own, so an existing "&amp;" becomes "&amp;amp;": the input
    // is taken as plain text.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QStringList MarketShareReportLines(MarketSharePage& page)
{
    QStringList lines;
    // The report rebuilds the domain table from the database instead of using what the grid
    // currently shows.
    page.BuildMarketShare();
    widgets::MemData& domains = *page.mdMarketShare;
    widgets::MemData& keywords = *page.mdMarketShareByKeyword;

    lines << F1 << F2 << F3;
    int counter = 0;
    for (domains.First(); !domains.Eof(); domains.Next()) {
        const QString domain = EscapeHtml(domains.asString(QStringLiteral("domainname")));
        lines << rowStart(counter) + F7 + domains.asString(QStringLiteral("position")) + F8 + F9 + domain + F10 +
                     domain + F11 + figureCells(domains) + F12;
    }
    lines << F13;

    for (domains.First(); !domains.Eof(); domains.Next()) {
        // The unescaped domain goes to BuildKeywordBreakdown, which looks it up; only the copy
        // written into the HTML is escaped.
        const QString domain = domains.asString(QStringLiteral("domainname"));
        lines << F14 + EscapeHtml(domain) + F15 << F2 << F16;
        // Each keyword table starts its shading afresh with a grey row.
        counter = 0;
        // This also sets the caption strip and LastBreakdownIdnum, so after the report they name
        // the last domain written.
        page.BuildKeywordBreakdown(domain);
        for (keywords.First(); !keywords.Eof(); keywords.Next())
            lines << rowStart(counter) + F17 + EscapeHtml(keywords.asString(QStringLiteral("keyword"))) + F8 +
                         figureCells(keywords) + F12;
        lines << F18;
    }
    lines << F19;
    return lines;
}

QString MarketShareReportText(MarketSharePage& page)
{
    QString text;
    for (const QString& line : MarketShareReportLines(page))
        text += line + QStringLiteral("\r\n");
    return text;
}

void RunMarketShareReport(MarketSharePage& page)
{
    const QString text = MarketShareReportText(page);
    // Reached only after the whole text is built, so an error raised while building leaves the
    // clipboard unchanged.
    QGuiApplication::clipboard()->setText(text);
    widgets::Dialogs::instance().message(ReportMessage);
}

} // namespace quorist::desktop
