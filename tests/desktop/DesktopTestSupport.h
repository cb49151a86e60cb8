#pragma once
// Shared set-up of wardview's tests: one application object (wardview's own) for the process (offscreen unless the
// environment names a platform), a settings home and a database of their own, scripted
// message boxes, and a data module whose starts of wardbatch are recorded, not run.

#include "desktop/TApplication.h"
#include "desktop/TdmMain.h"
#include "shared/IniFile.h"
#include "shared/TextHelpers.h"
#include "support/TempDatabase.h"
#include "support/TempHome.h"
#include "widgets/ScriptedDialogs.h"

#include <QApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorist::test {

inline QApplication& desktopApp()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "wardview-test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: a QApplication torn down among the exit handlers crashes in Qt's own
    // statics.
    static QApplication* app = new desktop::TApplication(argc, argv);
    return *app;
}

struct StartedProcess {
    QString program;
    QStringList args;
};

class DesktopTest : public ::testing::Test {
protected:
    DesktopTest() { desktopApp(); }

    // A data module on the test's database (or on `databasePath` when given).
    desktop::TdmMain& makeDataModule(const std::string& databasePath = {})
    {
        home.writeSettings("[settings]\nDatabase=" + (databasePath.empty() ? db.path() : databasePath) + "\n");
        dm = std::make_unique<desktop::TdmMain>(IniFile(), [this](const std::exception& e) {
            createErrors.push_back(e.what());
        });
        dm->setProcessStarter([this](const QString& program, const QStringList& args) {
            started.push_back({program, args});
            return true;
        });
        return *dm;
    }

    long long count(const std::string& sql) { return db.scalar(sql).asInteger(); }

    // A site row of the client; returns its siteid.
    int addSite(const std::string& site, const std::string& type = "Main Site", const std::string& active = "Y",
                int client = 0)
    {
        db.exec("insert into sites(clientid,sitetype,site,isactive) values (" + std::to_string(client) + ",'" + type +
                "','" + EscapeQuotes(site) + "','" + active + "')");
        return static_cast<int>(db.scalar("select max(siteid) from sites").asInteger());
    }

    // A ranking of the keyword and site on the engine, recorded daysAgo days before today.
    void addRanking(int keywordId, int siteId, int engine, int ranking, int daysAgo)
    {
        db.exec("insert into keywordrankings(keywordid,siteid,engineid,ranking,lastranking,datecreated) values (" +
                std::to_string(keywordId) + "," + std::to_string(siteId) + "," + std::to_string(engine) + "," +
                std::to_string(ranking) + ",0,cast('today' as date)-" + std::to_string(daysAgo) + ")");
    }

    TempHome home;
    TempDatabase db;
    widgets::ScriptedDialogs dialogs;
    widgets::Dialogs::ScopedInstance scopedDialogs{dialogs};
    std::unique_ptr<desktop::TdmMain> dm;
    std::vector<std::string> createErrors;
    std::vector<StartedProcess> started;
};

} // namespace quorist::test
