#pragma once
// The market-share report: one HTML document holding the market-share table followed by
// the keyword breakdown of every domain in it, put on the clipboard as plain text. Every
// text taken from the data (domains, link targets, keywords) is HTML-escaped: domains come
// from result pages written by outside parties.

#include <QString>
#include <QStringList>

namespace quorist::desktop {

class MarketSharePage;

// Inserts "," between groups of three characters counted from the right (1234567 gives
// 1,234,567; 123, 7 and "" come back unchanged). Works on characters, not on numbers.
QString FormatThousands(const QString& text);

// The text with & < > " and ' replaced by their character references.
QString EscapeHtml(const QString& text);

// Rebuilds the page's domain table and each domain's breakdown and returns the document's
// lines in order. Database errors raise.
QStringList MarketShareReportLines(MarketSharePage& page);

// The document as the clipboard receives it: every line followed by CR LF.
QString MarketShareReportText(MarketSharePage& page);

// Puts the report on the clipboard (replacing its contents, plain text only) and says so in
// a message box. On a database error nothing is put on the clipboard, nothing is shown here,
// and the error raises to the caller.
void RunMarketShareReport(MarketSharePage& page);

} // namespace quorist::desktop
