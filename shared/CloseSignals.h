#pragma once
// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C, the end of the session) as the program's request to
// close. The handler only writes a byte into a pipe; a notifier on the pipe's other end calls
// the given function on the thread that made the object, from its event loop. One object per
// process, made after the application object.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace quorist {

class CloseSignals final : public QObject {
public:
    // Installs the handlers; throws std::runtime_error when it cannot.
    explicit CloseSignals(std::function<void()> onRequest);
    // The three signals are ignored from then on: the program is already ending.
    ~CloseSignals() override;
    CloseSignals(const CloseSignals&) = delete;
    CloseSignals& operator=(const CloseSignals&) = delete;

private:
    std::function<void()> m_onRequest;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace quorist
