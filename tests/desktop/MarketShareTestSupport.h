#pragma once
// Set-up shared by the market-share tests: rows of `marketshare`, `sites` and `keywords` on the
// test's database, the report depth in the settings file, the main window with its Market
// Share page, and the tables' rows rendered as compact text for comparison.

#include "DesktopTestSupport.h"

#include "desktop/MarketSharePage.h"
#include "desktop/TfrmMain.h"
#include "shared/IniFile.h"
#include "shared/Settings.h"
#include "shared/TextHelpers.h"
#include "widgets/MemData.h"

#include <QLocale>

#include <memory>
#include <string>
#include <vector>

namespace quorist::test {

class MarketShareTest : public DesktopTest {
protected:
    MarketShareTest()
    {
        // Fixed separators: the grid and the report use the locale's.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        desktop::LastBreakdownIdnum = -1;
    }

    void addClicks(const std::string& domain, int keywordid, int engineid, int clicks)
    {
        db.exec("insert into marketshare(domainname,keywordid,engineid,clicks,clientid) values ('" + EscapeQuotes(domain) +
                "'," + std::to_string(keywordid) + "," + std::to_string(engineid) + "," + std::to_string(clicks) + ",0)");
    }
    void addKeyword(int keywordid, const std::string& keyword)
    {
        db.exec("insert into keywords(keywordid,clientid,keyword) values (" + std::to_string(keywordid) + ",0,'" +
                EscapeQuotes(keyword) + "')");
    }
    // Needs the data module (which writes the settings file) first.
    static void setDepth(const std::string& value)
    {
        IniFile().WriteString(settings::SectionPreferences, settings::KeyMarketShareReportDepth, value);
    }

    // The main window (one site row keeps the first-run wizard away) with the Market Share page shown.
    std::unique_ptr<desktop::TfrmMain> showMarketShare()
    {
        if (count("select count(*) from sites") == 0)
            addSite("placeholder.test", "Other", "N");
        if (!dm)
            makeDataModule();
        auto w = std::make_unique<desktop::TfrmMain>(*dm, [](QDialog&) { return 0; });
        w->setActivePage(w->tabMarketShare);
        return w;
    }

    // One row as "field|field|...", "-" for an empty field.
    static std::string rowText(const widgets::MemData& table, int row, const std::vector<const char*>& fields)
    {
        std::string out;
        for (const char* name : fields) {
            const int field = table.fieldIndex(QString::fromLatin1(name));
            const QVariant v = table.value(row, field);
            if (!out.empty())
                out += '|';
            if (!v.isValid())
                out += '-';
            else if (table.fieldType(field) == widgets::FieldType::Float)
                out += QString::number(v.toDouble(), 'g', 12).toStdString();
            else
                out += v.toString().toStdString();
        }
        return out;
    }
    // Domain rows: domain|position|AltaVista|Inktomi|Google|FAST|Total|%|selectedSite|idnum.
    static std::vector<std::string> domainRows(const widgets::MemData& table)
    {
        std::vector<std::string> rows;
        for (int r = 0; r < table.RecordCount(); ++r)
            rows.push_back(rowText(table, r,
                                   {"domainname", "position", "searchav", "searchin", "searchgo", "searchfa", "clicks",
                                    "sharepercent", "selectedSite", "idnum"}));
        return rows;
    }
    // Breakdown rows: keyword|AltaVista|Inktomi|Google|FAST|Total|%.
    static std::vector<std::string> keywordRows(const widgets::MemData& table)
    {
        std::vector<std::string> rows;
        for (int r = 0; r < table.RecordCount(); ++r)
            rows.push_back(
                rowText(table, r, {"keyword", "searchav", "searchin", "searchgo", "searchfa", "clicks", "sharepercent"}));
        return rows;
    }
};

} // namespace quorist::test
