#include "processor/UpdateThread.h"

#include "processor/TdmMain.h"
#include "processor/TfrmMain.h"
#include "shared/IniFile.h"
#include "shared/Settings.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace quorist::processor {

bool ProcessingEnabled = true;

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

void UpdateThread::Execute()
{
    using namespace settings;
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

            try {
                m_form.btnStartClick(nullptr);
            } catch (...) {
                // A failed pass counts as a pass; nothing is shown or logged.
            }

            if (ServerMode || RunOnce)
                break;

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
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace quorist::processor
