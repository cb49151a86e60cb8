#include "shared/CloseSignalList.h"

#include <cerrno>

namespace quorist {

void ignoreCloseSignals() noexcept
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int sig : CloseSignalNumbers)
        sigaction(sig, &ignore, nullptr);
    // A handled signal makes a wait of this thread (a semaphore, a sleep) fail with EINTR; the
    // waiting code then waits again, but errno keeps saying EINTR. The Firebird 3.0 engine, when it
    // opens one of its shared files (as it does while it closes a database), repeats a call that
    // succeeded as long as errno says EINTR, and so spins forever, holding the database. From here
    // on no close signal can set it again.
    errno = 0;
}

} // namespace quorist
