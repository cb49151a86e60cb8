/*
 * Turns the three close signals into a call of the given function through a pipe. The constructor
 * makes a non-blocking, close-on-exec pipe, publishes its write end in g_writeEnd and installs the
 * handlers. Each signal writes one byte. A notifier on the read end drains the bytes and calls
 * m_onRequest from the event loop. The destructor first ignores the signals, then deletes the
 * notifier and closes both ends.
 */
#include "shared/CloseSignals.h"

#include "shared/CloseSignalList.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace quorist {

namespace {

// The pipe the handler writes into; -1 while no CloseSignals object exists.
volatile sig_atomic_t g_writeEnd = -1;

extern "C" void onCloseSignal(int)
{
    // write may change errno, and the code the signal interrupted must find its own value again.
    const int saved = errno;
    const char byte = 1;
    // The pipe is non-blocking, so a full pipe makes the write fail instead of stalling the
    // handler; the bytes already waiting still wake the notifier.
    [[maybe_unused]] const ssize_t n = write(g_writeEnd, &byte, 1);
    errno = saved;
}

void setHandlers(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets most interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int sig : CloseSignalNumbers) {
        if (sigaction(sig, &action, nullptr) != 0)
            throw std::runtime_error(std::string("cannot install the signal handlers: ") + std::strerror(errno));
    }
}

} // namespace

CloseSignals::CloseSignals(std::function<void()> onRequest) : m_onRequest(std::move(onRequest))
{
    // A second object would take over the one global write end, so only one may exist at a time.
    if (g_writeEnd != -1)
        throw std::logic_error("the close signals are installed already");
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("cannot make the signal pipe: ") + std::strerror(errno));
    g_writeEnd = ends[1];
    m_notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[64];
        // Reads until the non-blocking read fails with nothing left, so a burst of signals before
        // the loop runs gives a single call of m_onRequest.
        while (read(static_cast<int>(m_notifier->socket()), buffer, sizeof buffer) > 0) {
        }
        m_onRequest();
    });
    try {
        setHandlers(onCloseSignal);
    } catch (...) {
        // Reset so that a later object can still be made.
        g_writeEnd = -1;
        close(ends[0]);
        close(ends[1]);
        throw;
    }
}

CloseSignals::~CloseSignals()
{
    // A signal during the teardown changes nothing; the handler must not write into a closed
    // (or reused) descriptor.
    ignoreCloseSignals();
    const int writeEnd = g_writeEnd;
    g_writeEnd = -1;
    // The notifier still watches the read end, so it is deleted before that descriptor is closed.
    const int readEnd = static_cast<int>(m_notifier->socket());
    delete m_notifier;
    close(readEnd);
    close(writeEnd);
}

} // namespace quorist
