#include "processor/ResidentLock.h"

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

// The lock file's name for a database. A local path counts by its absolute, normalised form,
// so two spellings of one file share one lock.
std::string LockFileName(const std::string& database)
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
    char name[48];
    std::snprintf(name, sizeof name, "wardbatch-%016llx.lock", static_cast<unsigned long long>(hash));
    return name;
}

} // namespace

std::string ResidentLock::DefaultFolder()
{
    return db::dataDirectory();
}

ResidentLock::ResidentLock(const std::string& database, const std::string& folder)
{
    const std::string file = (fs::path(folder) / LockFileName(database)).string();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw std::runtime_error("cannot create the folder " + folder + ": " + ec.message());

    m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        throw LockError(file, errno);
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_held = true;
        // The database the lock stands for, for whoever looks at the file; the lock itself
        // does not depend on it, so a failed write changes nothing.
        const std::string text = database + "\n";
        if (::ftruncate(m_fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::write(m_fd, text.data(), text.size());
        }
        return;
    }
    const int error = errno;
    if (error != EWOULDBLOCK) {
        ::close(m_fd);
        m_fd = -1;
        throw LockError(file, error);
    }
}

ResidentLock::~ResidentLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace quorist::processor
