#pragma once
// At most one resident wardbatch per database. The resident takes an exclusive flock on a lock
// file named after its database and keeps it for its lifetime. The kernel releases the lock
// when the holder ends, however it ends (SIGKILL included), so no stale lock outlives it.

#include <string>

namespace quorist::processor {

class ResidentLock final {
public:
    // Tries to take the lock of `database` (a connection string) in `folder`, which is made
    // when missing. held() tells whether it was taken. Throws std::runtime_error when the
    // lock file cannot be made or locked for another reason than another holder.
    ResidentLock(const std::string& database, const std::string& folder);
    // Closes the lock file, which releases the lock.
    ~ResidentLock();
    ResidentLock(const ResidentLock&) = delete;
    ResidentLock& operator=(const ResidentLock&) = delete;

    bool held() const { return m_held; }

    // The folder of the lock files: the program's data folder.
    static std::string DefaultFolder();

private:
    int m_fd = -1;
    bool m_held = false;
};

} // namespace quorist::processor
