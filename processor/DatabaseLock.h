#pragma once
// An exclusive flock on a lock file of one database. Each database has a file per kind of lock,
// side by side in the program's data folder and named after the database:
//   Resident     held by the resident wardbatch for its lifetime: one resident per database;
//   Pass         held for the length of a pass: passes on one database never overlap;
//   PassWaiting  held by the one start that waits for a running pass, so waiting starts do not
//                pile up behind a long pass.
// The kernel releases a lock when its holder ends, however it ends (SIGKILL included), so no
// stale lock outlives it. Locks are only ever tried without blocking.

#include <string>

namespace quorist::processor {

class DatabaseLock final {
public:
    enum class Kind { Resident, Pass, PassWaiting };

    // Opens (making it when missing) the lock file of `kind` for `database` (a connection string)
    // in `folder`, which is made when missing. Takes no lock. Throws std::runtime_error when the
    // folder or the file cannot be made.
    DatabaseLock(const std::string& database, Kind kind, const std::string& folder);
    // Closes the lock file, which releases the lock.
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // Takes the lock without waiting: true when it is held now, false when another holder has
    // it. Throws std::runtime_error when locking fails for another reason.
    bool tryLock();
    // Releases the lock when held.
    void unlock();
    bool held() const { return m_held; }

    // The lock file's name (without folder) of `kind` for `database`. A local path counts by its
    // absolute, normalised form, so two spellings of one file share one lock; a server's
    // database ("host:path") counts as written.
    static std::string FileName(const std::string& database, Kind kind);
    // The folder of the lock files: the program's data folder.
    static std::string DefaultFolder();

private:
    std::string m_database;
    std::string m_file;
    int m_fd = -1;
    bool m_held = false;
};

} // namespace quorist::processor
