/*
 * Holds the pass's database connection, dbMain, with its work and next-id queries. The constructor
 * reads the run mode from the first argument and the connection settings from the settings file;
 * ConnectDatabase then retries the connection, and OpenQuery and ExecQuery run SQL on qryWork or
 * on a query passed in.
 */
#include "processor/TdmMain.h"

#include "shared/IniFile.h"
#include "shared/Settings.h"

#include <filesystem>
#include <system_error>
#include <thread>

namespace quorist::processor {

// Set from the first command-line argument in DataModuleCreate and never set back to false there.
bool ServerMode = false;
bool RunOnce = false;
TdmMain* dmMain = nullptr;

TdmMain::TdmMain(const std::vector<std::string>& args, const IniFile& settings)
    : qryWork(dbMain)
    , qryNextId(dbMain)
    , sleep([](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); })
{
    DataModuleCreate(args, settings);
}

TdmMain::~TdmMain() = default;

void TdmMain::DataModuleCreate(const std::vector<std::string>& args, const IniFile& settings)
{
    // Only the first character of the first argument counts.
    if (args.size() > 1 && !args[1].empty()) {
        // "1" reads the Server section and connects over TCP/IP; "2" only sets RunOnce and keeps
        // the local settings; anything else leaves both flags as they were.
        if (args[1][0] == '1')
            ServerMode = true;
        else if (args[1][0] == '2')
            RunOnce = true;
    }

    using namespace settings;
    if (ServerMode) {
        dbMain.setServer(settings.ReadString(SectionServer, KeyServerHost, DefaultServerHost));
        dbMain.setUsername(settings.ReadString(SectionServer, KeyServerUsername, DefaultServerUsername));
        dbMain.setPassword(settings.ReadString(SectionServer, KeyServerPassword, DefaultServerPassword));
        dbMain.setPath(settings.ReadString(SectionServer, KeyServerDatabase, DefaultServerDatabase));
        dbMain.setProtocol(db::Protocol::TcpIp);
    } else {
        dbMain.setPath(settings.ReadString(SectionSettings, KeyDatabase, DefaultDatabase));
        dbMain.setUsername(settings.ReadString(SectionSettings, KeyUsername, DefaultUsername));
        dbMain.setPassword(settings.ReadString(SectionSettings, KeyPassword, DefaultPassword));
    }
}

bool TdmMain::ConnectDatabase()
{
    for (int attempt = 0; attempt < ConnectTries; ++attempt) {
        try {
            dbMain.setConnected(true);
        } catch (const std::exception& e) {
            // A failed try is retried after the pause; the pass gives up after the last and
            // reports this error.
            ConnectError = e.what();
        }
        if (dbMain.connected()) {
            ConnectError.clear();
            return true;
        }
        // The pause is taken after the last failed try as well, before giving up.
        sleep(ConnectRetryPause);
    }
    return dbMain.connected();
}

void TdmMain::DisconnectDatabase()
{
    dbMain.setConnected(false);
}

bool TdmMain::DatabaseFileMissing() const
{
    const std::string target = dbMain.connectionString();
    if (target.empty() || target[0] != '/')
        return false; // a server's database: only the server can tell
    std::error_code ec;
    // An error while testing counts as not missing, so only a path known to be absent gives true.
    return !std::filesystem::exists(target, ec) && !ec;
}

bool TdmMain::OpenQuery(const std::string& sql, db::Query* query)
{
    db::Query& q = query ? *query : qryWork;
    q.close();
    q.setSql(sql);
    q.open();
    // Exceptions of open propagate to the caller; false means the select returned no rows.
    return !q.isEmpty();
}

bool TdmMain::ExecQuery(const std::string& sql, db::Query* query)
{
    db::Query& q = query ? *query : qryWork;
    try {
        q.close();
        q.setSql(sql);
        q.execSql();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace quorist::processor
