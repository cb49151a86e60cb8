#include "processor/UpdateThread.h"

#include "processor/DatabaseLock.h"
#include "processor/PassTurn.h"
#include "processor/TdmMain.h"
#include "processor/TfrmMain.h"
#include "shared/IniFile.h"
#include "shared/Settings.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <exception>
#include <string>

namespace quorist::processor {

bool ProcessingEnabled = true;

namespace {

// One line on stderr naming the database (never its password) and the error that ended the
// pass, so whoever runs the program learns that nothing or not everything was ranked.
void ReportFailedPass(const TfrmMain& form, const char* error) noexcept
{
    try {
        std::string text = error && *error ? error : "unknown error";
        // The database's messages come as several lines; the report stays one.
        for (char& c : text) {
            if (c == '\n' || c == '\r')
                c = ' ';
        }
        std::fprintf(stderr, "Quorist AutoProc: the pass on the database \"%s\" failed: %s\n",
                     form.dataModule().dbMain.connectionString().c_str(), text.c_str());
    } catch (...) {
        // Out of memory: the fact still counts.
        std::fputs("Quorist AutoProc: the pass failed\n", stderr);
    }
    std::fflush(stderr);
}

} // namespace

UpdateThread::UpdateThread(TfrmMain& form, bool CreateSuspended)
    : m_form(form)
{
    if (!CreateSuspended)
        Start();
}

UpdateThread::~UpdateThread()
{
    Terminate();
    WaitFor();
}

void UpdateThread::Start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Execute(); });
}

void UpdateThread::WaitFor()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

UpdateThread::PassOutcome UpdateThread::PassInTurn()
{
    // A failed pass counts as a pass: it is reported and the loop goes on.
    try {
        PassTurn turn(m_form.dataModule().dbMain.connectionString(), DatabaseLock::DefaultFolder());
        switch (turn.take(m_form.clock().sleep, [this] { return Terminated(); })) {
        case PassTurn::Result::Taken:
            break;
        case PassTurn::Result::AnotherWaits:
            return PassOutcome::Skipped;
        case PassTurn::Result::Stopped:
            return PassOutcome::Stopped;
        }
        m_form.btnStartClick(nullptr);
        return PassOutcome::Made;
    } catch (const std::exception& e) {
        ReportFailedPass(m_form, e.what());
    } catch (...) {
        ReportFailedPass(m_form, nullptr);
    }
    return PassOutcome::Failed;
}

void UpdateThread::Execute()
{
    using namespace settings;
    // A one-pass run whose pass failed ends with exit code 1; every other end with 0.
    int exitCode = 0;
    while (!Terminated()) {
        try {
            {
                // Read afresh every cycle, so a change made in the preferences dialog counts
                // from the next cycle on.
                const IniFile ini;
                if (!ini.ReadBool(SectionPreferences, KeyAllowBackgroundProcess,
                                  DefaultAllowBackgroundProcess))
                    RunOnce = true;
                if (ini.ReadBool(SectionPreferences, KeyNeverProcess, DefaultNeverProcess))
                    ProcessingEnabled = false;
            }
            if (!ProcessingEnabled)
                break;

            // A resident processor started before its database was made (at login, for
            // instance) waits for the file quietly instead of failing a pass every hour.
            const bool waitForDatabase = !ServerMode && !RunOnce && m_form.dataModule().DatabaseFileMissing();

            const PassOutcome outcome = waitForDatabase ? PassOutcome::Skipped : PassInTurn();
            if (outcome == PassOutcome::Stopped)
                break;

            if (ServerMode || RunOnce) {
                exitCode = outcome == PassOutcome::Failed ? 1 : 0;
                break;
            }

            for (int second = 0; second < HourlyWaitSeconds; ++second) {
                if (Terminated())
                    break;
                m_form.clock().sleep(std::chrono::milliseconds(1000));
            }
        } catch (...) {
            // Ends this cycle; the next one begins without the wait.
        }
    }

    // Posted, never waited for: the main thread may itself be waiting for this thread.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [exitCode] { QCoreApplication::exit(exitCode); },
                                  Qt::QueuedConnection);
}

} // namespace quorist::processor
