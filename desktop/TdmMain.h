#pragma once
// wardview's data module: the one database connection of the desktop program, the work
// query every window runs its statements on, the generator query, and the start of
// wardbatch for one processing pass.

#include "shared/Database.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <string>

namespace quorist {
class IniFile;
}

namespace quorist::desktop {

class TdmMain final {
public:
    // Shows an error that escaped a creation handler (the application's exception box).
    using ExceptionBox = std::function<void(const std::exception&)>;
    // Starts a program detached, without a shell; true when it started.
    using ProcessStarter = std::function<bool(const QString& program, const QStringList& args)>;

    // Reads the connection parameters from the settings file and connects, after creating the
    // default database (<data folder>/quorist101.gdb) when that is the one named and its file
    // is missing. A creation or connection that fails is handed to exceptionBox (when given)
    // and the data module stays unconnected; every later statement then raises or fails as
    // its caller expects.
    explicit TdmMain(const IniFile& settings, const ExceptionBox& exceptionBox = {});
    ~TdmMain();
    TdmMain(const TdmMain&) = delete;
    TdmMain& operator=(const TdmMain&) = delete;

    // Runs a select on qryWork; true when at least one row came back. The query stays
    // open on its first row for the caller to read and close. Errors raise db::Error.
    bool OpenQuery(const std::string& sql);
    // Runs a statement on qryWork; false when the database raised an error, nothing shown.
    bool ExecQuery(const std::string& sql);
    // Draws the next value of a generator ("KEYWORDS_GEN", "SITES_GEN"); -1 when the select
    // returned no row. Errors raise db::Error. The name must be one of ours, never user text.
    int GetNextId(const std::string& generator);
    // Starts wardbatch (beside this program's executable) for one pass with the argument
    // "2": no shell, no waiting, nothing checked or shown when it is missing.
    void StartRankProcessor();

    // The program StartRankProcessor runs.
    static QString rankProcessorPath();
    // Tests put a recorder here in place of the real start.
    void setProcessStarter(ProcessStarter starter) { m_startProcess = std::move(starter); }

    db::Connection dbMain;
    db::Query qryWork;
    db::Query qryNextId;

private:
    void DataModuleCreate(const IniFile& settings);

    ProcessStarter m_startProcess;
};

} // namespace quorist::desktop
