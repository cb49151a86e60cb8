// wardbatch: the background rank processor. No window; a worker thread makes the passes while
// the main thread runs the event loop, which also serves the request watchdog.

#include "processor/DatabaseLock.h"
#include "processor/TdmMain.h"
#include "processor/TfrmMain.h"
#include "shared/CloseSignals.h"
#include "shared/Database.h"
#include "shared/IniFile.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace quorist;
using namespace quorist::processor;

namespace {

void showStartupError(const char* message)
{
    std::fprintf(stderr, "Quorist AutoProc: %s\n", message);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorist AutoProc"));

    int exitCode = 0;
    // Held by a resident program until it exits, so that a second resident on the same
    // database (a second login, a start by hand) ends at once instead of doubling the work.
    // Each pass, in every mode, also takes its turn on the database (see UpdateThread).
    std::optional<DatabaseLock> residentLock;
    // SIGTERM, SIGINT and SIGHUP (logoff, shutdown, Ctrl+C) are the request to close. Installed
    // before anything connects, so the database client library keeps them as they are.
    std::unique_ptr<CloseSignals> closeSignals;
    try {
        closeSignals = std::make_unique<CloseSignals>([] {
            // The running pass completes while the loop keeps serving the watchdog; the
            // worker's quit request then ends the loop.
            if (frmMain)
                frmMain->FormCloseQuery();
        });

        const std::vector<std::string> args(argv, argv + argc);
        dmMain = new TdmMain(args, IniFile());
        const bool resident = !ServerMode && !RunOnce;
        const std::string database = dmMain->dbMain.connectionString();
        if (resident)
            residentLock.emplace(database, DatabaseLock::Kind::Resident, DatabaseLock::DefaultFolder());
        if (resident && !residentLock->tryLock()) {
            const std::string message = "a resident wardbatch already runs for the database \"" + database
                + "\"; this one ends";
            showStartupError(message.c_str());
            exitCode = 1;
        } else {
            frmMain = new TfrmMain(*dmMain);
            // 1 when a one-pass run's pass failed.
            exitCode = QCoreApplication::exec();
        }
    } catch (const std::exception& e) {
        showStartupError(e.what());
    } catch (...) {
        showStartupError("");
    }

    // The program ends. No close signal may break into the engine while it closes the database
    // (a detach of the data module, then the library's shutdown): they are ignored from here on.
    // The loop has ended, so none could be served any more.
    closeSignals.reset();
    // The main window first, so the worker has ended before the data module goes.
    delete frmMain;
    frmMain = nullptr;
    delete dmMain;
    dmMain = nullptr;
    // Nothing of the database client library may still run while the process exits.
    try {
        db::shutdownClientLibrary();
    } catch (const std::exception& e) {
        showStartupError(e.what());
    }
    return exitCode;
}
