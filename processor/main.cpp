// wardbatch: the background rank processor. No window; a worker thread makes the passes while
// the main thread runs the event loop, which also serves the request watchdog.

#include "processor/TdmMain.h"
#include "processor/TfrmMain.h"
#include "shared/IniFile.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace quorist;
using namespace quorist::processor;

namespace {

// SIGTERM, SIGINT and SIGHUP (logoff, shutdown, Ctrl+C) are the request to close: the handler
// only writes a byte into a pipe, and the event loop turns it into the worker's stop request.
int g_signalPipe[2] = {-1, -1};

extern "C" void onCloseSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

bool installCloseSignals()
{
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        if (sigaction(sig, &action, nullptr) != 0)
            return false;
    }
    return true;
}

void drainSignalPipe()
{
    char buffer[64];
    while (read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
    }
}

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
    try {
        if (!installCloseSignals())
            throw std::runtime_error("cannot install the signal handlers");

        const std::vector<std::string> args(argv, argv + argc);
        dmMain = new TdmMain(args, IniFile());
        frmMain = new TfrmMain(*dmMain);

        QSocketNotifier closeRequests(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(&closeRequests, &QSocketNotifier::activated, [] {
            drainSignalPipe();
            // The running pass completes while the loop keeps serving the watchdog; the
            // worker's quit request then ends the loop.
            frmMain->FormCloseQuery();
        });

        // 1 when a one-pass run's pass failed.
        exitCode = QCoreApplication::exec();
    } catch (const std::exception& e) {
        showStartupError(e.what());
    } catch (...) {
        showStartupError("");
    }

    // The main window first, so the worker has ended before the data module goes.
    delete frmMain;
    frmMain = nullptr;
    delete dmMain;
    dmMain = nullptr;
    return exitCode;
}
