#pragma once
// A pass's turn on its database: passes on one database never overlap. A pass holds the
// database's Pass lock for its whole length. A start that finds it taken waits for it, holding
// the PassWaiting lock meanwhile, then makes its own pass, which reads the keywords only then,
// so nothing added during the running pass is missed. A start that finds a pass running and
// another start already waiting has nothing left to do: the waiting one ranks what it would.
//
//     PassTurn turn(database, DatabaseLock::DefaultFolder());
//     if (turn.take(sleep, stopRequested) == PassTurn::Result::Taken)
//         ...the pass...                       // the turn ends when `turn` goes

#include "processor/DatabaseLock.h"

#include <chrono>
#include <functional>
#include <string>

namespace quorist::processor {

class PassTurn final {
public:
    enum class Result {
        Taken,        // no other pass runs now: this one may run
        AnotherWaits, // a pass runs and another start already waits for it
        Stopped,      // the stop request came while waiting
    };

    // The lock files of `database` (a connection string) in `folder`. Throws std::runtime_error
    // when they cannot be made.
    PassTurn(const std::string& database, const std::string& folder);

    // Takes the turn, waiting while another pass runs: every PollStep (slept through `sleep`)
    // it tests `stopRequested`, then tries again, so a stop request ends the wait at once.
    // Throws std::runtime_error when a lock fails for another reason than another holder.
    Result take(const std::function<void(std::chrono::milliseconds)>& sleep,
                const std::function<bool()>& stopRequested);

    static constexpr std::chrono::milliseconds PollStep{200};

private:
    DatabaseLock m_pass;
    DatabaseLock m_waiting;
};

} // namespace quorist::processor
