#include "processor/PassTurn.h"

namespace quorist::processor {

PassTurn::PassTurn(const std::string& database, const std::string& folder)
    : m_pass(database, DatabaseLock::Kind::Pass, folder)
    , m_waiting(database, DatabaseLock::Kind::PassWaiting, folder)
{
}

PassTurn::Result PassTurn::take(const std::function<void(std::chrono::milliseconds)>& sleep,
                                const std::function<bool()>& stopRequested)
{
    if (m_pass.tryLock())
        return Result::Taken;
    if (!m_waiting.tryLock())
        return Result::AnotherWaits;
    // Let go of the waiting place only once the pass is held: a start in between finds both
    // taken and ends, which is right, as this pass has not read a keyword yet.
    while (!stopRequested()) {
        sleep(PollStep);
        if (!stopRequested() && m_pass.tryLock()) {
            m_waiting.unlock();
            return Result::Taken;
        }
    }
    m_waiting.unlock();
    return Result::Stopped;
}

} // namespace quorist::processor
