// A new database from the built-in schema: made under a private name, linked into place.
#include "shared/DatabaseCreation.h"

#include "shared/Database.h"
#include "shared/FirebirdHandles.h"
#include "shared/Settings.h"
#include "shared/SqlScript.h"
#include "shared/TextHelpers.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quorist::db {

namespace fs = std::filesystem;

namespace {

constexpr int PageSize = 8192;

// A folder of this process's own beside the target, removed with everything in it when the
// object goes.
class StagingFolder final {
public:
    explicit StagingFolder(const fs::path& target)
    {
        std::string name = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        if (!mkdtemp(name.data()))
            throw Error("Unable to create the database " + target.string() + ": "
                        + std::strerror(errno));
        m_path = name;
    }
    ~StagingFolder()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

std::string creationParameters(const std::string& username, const std::string& password)
{
    fb::ParameterBlock block = fb::connectionParameters(username, password);
    block.addText(isc_dpb_set_db_charset, "UTF8", "character set");
    block.addNumber(isc_dpb_page_size, PageSize);
    return block.data();
}

bool isCommit(const std::string& sql)
{
    return SameTextAZ(sql, "commit") || SameTextAZ(sql, "commit work");
}

// Runs every statement of the schema in a transaction of its own, as isql does with its
// automatic commit of definitions, so that a table exists for the rows inserted into it.
void applySchema(fb::Attachment& attachment)
{
    for (const ScriptStatement& statement : splitSqlScript(schemaScript())) {
        if (isCommit(statement.sql))
            continue; // every statement is committed already
        if (statement.dialect != fb::Dialect)
            throw Error("The database schema asks for SQL dialect "
                        + std::to_string(statement.dialect) + "; the database uses dialect "
                        + std::to_string(fb::Dialect));
        fb::Transaction transaction(attachment);
        fb::Status status;
        isc_dsql_execute_immediate(status.get(), attachment.handle(), transaction.handle(), 0,
                                   statement.sql.c_str(), fb::Dialect, nullptr);
        try {
            status.check();
        } catch (const Error& e) {
            throw Error("The database schema failed at \"" + statement.sql.substr(0, 80) + "\": "
                            + e.what(),
                        e.sqlState(), e.code());
        }
        transaction.commit();
    }
}

// True when nothing holds the name (not even a dangling link).
bool nameIsFree(const fs::path& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0)
        return false;
    if (errno == ENOENT)
        return true;
    throw Error("Unable to look at " + path.string() + ": " + std::strerror(errno));
}

} // namespace

std::string defaultDatabasePath()
{
    return resolveDatabasePath(settings::DefaultDatabase);
}

bool createDatabaseIfMissing(const std::string& path, const std::string& username,
                             const std::string& password)
{
    const fs::path target = path;
    if (!target.is_absolute())
        throw Error("A database is created only at an absolute path, not at " + path);
    if (!nameIsFree(target))
        return false;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec)
        throw Error("Unable to create the folder " + target.parent_path().string() + ": "
                    + ec.message());
    ensureEmbeddedEnvironment();

    const StagingFolder staging(target);
    const fs::path staged = staging.path() / target.filename();
    {
        fb::Attachment attachment =
            fb::Attachment::create(staged.string(), creationParameters(username, password));
        applySchema(attachment);
        attachment.detach();
    }
    // link() takes the name only while nothing holds it, in one step.
    if (link(staged.c_str(), target.c_str()) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    throw Error("Unable to create the database " + path + ": " + std::strerror(errno));
}

} // namespace quorist::db
