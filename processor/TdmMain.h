#pragma once
// wardbatch's data module: the connection and the work query, the command line flags, and
// the four operations the pass uses (connect with retries, disconnect, select, statement).

#include "shared/Database.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quorist {
class IniFile;
}

namespace quorist::processor {

// Process-wide flags set from the command line (and RunOnce by the worker).
extern bool ServerMode;
extern bool RunOnce;

class TdmMain final {
public:
    // Reads the command line (argv[0] is the program) and sets the connection parameters
    // from the settings file, or from its "Server" section in server mode. Does not connect.
    TdmMain(const std::vector<std::string>& args, const IniFile& settings);
    ~TdmMain();

    bool ConnectDatabase();
    void DisconnectDatabase();
    // True when the database is a local file (opened by the embedded engine) that does not
    // exist, so a connection could only fail.
    bool DatabaseFileMissing() const;
    // Runs a select on `query` (qryWork when null); true when at least one row came back.
    // The query stays open on its first row. Errors raise db::Error.
    bool OpenQuery(const std::string& sql, db::Query* query = nullptr);
    // Runs a statement; false when the database raised an error, nothing shown.
    bool ExecQuery(const std::string& sql, db::Query* query = nullptr);

    db::Connection dbMain;
    db::Query qryWork;
    db::Query qryNextId;

    // The error of ConnectDatabase's last failed try; empty once a try succeeds.
    std::string ConnectError;

    // The pause between two failed connection tries; tests shorten it.
    std::function<void(std::chrono::milliseconds)> sleep;
    static constexpr int ConnectTries = 10;
    static constexpr std::chrono::milliseconds ConnectRetryPause{2000};

private:
    void DataModuleCreate(const std::vector<std::string>& args, const IniFile& settings);
};

// Global pointer to the program's data module, set by main.
extern TdmMain* dmMain;

} // namespace quorist::processor
