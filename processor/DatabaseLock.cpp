#include "processor/DatabaseLock.h"

#include "shared/Database.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorist::processor {

namespace fs = std::filesystem;

namespace {

std::runtime_error LockError(const std::string& file, int error)
{
    return std::runtime_error("cannot lock " + file + ": " + std::strerror(error));
}

const char* Suffix(DatabaseLock::Kind kind)
{
    switch (kind) {
    case DatabaseLock::Kind::Resident:
        return "";
    case DatabaseLock::Kind::Pass:
        return ".pass";
    case DatabaseLock::Kind::PassWaiting:
        return ".waiting";
    }
    return "";
}

} // namespace

std::string DatabaseLock::FileName(const std::string& database, Kind kind)
{
    std::string key = database;
    if (!key.empty() && key[0] == '/') {
        std::error_code ec;
        const fs::path canonical = fs::weakly_canonical(key, ec);
        key = (ec ? fs::path(key).lexically_normal() : canonical).string();
    }
    // 64-bit FNV-1a: a short, fixed-length name for any path or server string.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char name[64];
    std::snprintf(name, sizeof name, "wardbatch-%016llx%s.lock", static_cast<unsigned long long>(hash),
                  Suffix(kind));
    return name;
}

std::string DatabaseLock::DefaultFolder()
{
    return db::dataDirectory();
}

DatabaseLock::DatabaseLock(const std::string& database, Kind kind, const std::string& folder)
    : m_database(database)
    , m_file((fs::path(folder) / FileName(database, kind)).string())
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw std::runtime_error("cannot create the folder " + folder + ": " + ec.message());

    // Close-on-exec: a program started from here never inherits the lock.
    m_fd = ::open(m_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        throw LockError(m_file, errno);
}

DatabaseLock::~DatabaseLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DatabaseLock::tryLock()
{
    if (m_held)
        return true;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK)
            return false;
        throw LockError(m_file, error);
    }
    m_held = true;
    // The database the lock stands for, for whoever looks at the file; the lock itself does not
    // depend on it, so a failed write changes nothing.
    const std::string text = m_database + "\n";
    if (::ftruncate(m_fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(m_fd, text.data(), text.size(), 0);
    }
    return true;
}

void DatabaseLock::unlock()
{
    if (!m_held)
        return;
    // Unlocking a held lock of an open file cannot fail in a way that leaves it held; closing
    // the file in the destructor would release it anyway.
    ::flock(m_fd, LOCK_UN);
    m_held = false;
}

} // namespace quorist::processor
