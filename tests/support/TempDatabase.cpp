/*
 * Makes throwaway database files for tests, building one template per process and copying it for
 * each fixture. ProcessFolder is a singleton created on first use: it makes a private /tmp folder,
 * sets XDG_DATA_HOME inside it when the process has none or an empty one, and prepares the
 * embedded engine under it. templateFile builds the template once through createFile, which runs
 * the schema script in a child process via run and captures its output. Each TempDatabase copies
 * that template into its own folder and connects, and its destructor disconnects and removes that
 * folder; the process folder goes when the singleton is destroyed at exit.
 */
#include "support/TempDatabase.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quorist::test {

namespace fs = std::filesystem;

namespace {

// The process-wide temporary folder: engine configuration, data home and template file.
class ProcessFolder final {
public:
    static ProcessFolder& instance()
    {
        // A function-local static is built once, thread-safely, on the first call and destroyed at
        // process exit, which removes the whole folder.
        static ProcessFolder folder;
        return folder;
    }

    const std::string& root() const { return m_root; }

    // Path of the template database, built at the first call.
    const std::string& templateFile()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An empty m_template means the template is not built yet; if createFile throws, it stays
        // empty and the next call tries again.
        if (m_template.empty()) {
            const std::string file = m_root + "/template.gdb";
            TempDatabase::createFile(file);
            m_template = file;
        }
        return m_template;
    }

    ~ProcessFolder()
    {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

private:
    ProcessFolder()
    {
        char tmpl[] = "/tmp/quorist-db-XXXXXX";
        if (!mkdtemp(tmpl))
            throw std::runtime_error("cannot create a temporary folder");
        m_root = tmpl;
        // An existing non-empty XDG_DATA_HOME is left as it is; only an unset or empty one is
        // pointed inside this folder.
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); !xdg || !*xdg) {
            fs::create_directories(m_root + "/data");
            setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        }
        // This runs after mkdtemp, so the engine's folder sits inside a root that already exists.
        db::ensureEmbeddedEnvironment(m_root + "/firebird");
    }

    std::string m_root;
    std::string m_template;
    std::mutex m_mutex;
};

// Runs a program with arguments; returns its exit status and what it wrote.
int run(const std::vector<std::string>& args, std::string& output)
{
    const std::string log = ProcessFolder::instance().root() + "/run-"
        + std::to_string(getpid()) + ".log";
    // Only async-signal-safe calls between fork and exec: the engine runs threads of its own.
    std::vector<char*> argv;
    // argv only points into the strings of args, and it is built before fork along with the log
    // path, so the child allocates nothing.
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // If the log cannot be opened, the child keeps the parent's stdout and stderr, the log
        // never exists and output comes back empty.
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execv(argv[0], argv.data());
        // 127 is returned when execv fails, for example when the program path does not exist.
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    output = text.str();
    fs::remove(log);
    // A child killed by a signal gives -1, so callers that require 0 also treat a crash as a
    // failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

void TempDatabase::prepareEngine()
{
    ProcessFolder::instance();
}

void TempDatabase::createFile(const std::string& path)
{
    ProcessFolder::instance();
    // execv passes on the current environment, so the script sees ISQL.
    setenv("ISQL", QUORIST_ISQL, 1);
    std::string output;
    const int rc = run({"/bin/bash", std::string(QUORIST_SOURCE_DIR) + "/database/create-database", path},
                       output);
    if (rc != 0)
        throw std::runtime_error("creating the database " + path + " failed:\n" + output);
}

TempDatabase::TempDatabase()
{
    ProcessFolder& folder = ProcessFolder::instance();
    // Only the first TempDatabase of the process pays for building the schema; later ones reuse
    // the same file.
    const std::string& source = folder.templateFile();
    // mkdtemp rewrites the six X's in place with a name of the same length, through the string's
    // writable buffer.
    std::string tmpl = folder.root() + "/db-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_dir = tmpl;
    m_path = m_dir + "/quorist101.gdb";
    // copy_file throws if the target exists; the folder was just created, so it is empty.
    fs::copy_file(source, m_path);
    m_connection.setPath(m_path);
    m_connection.setUsername("SYSDBA");
    m_connection.connect();
}

TempDatabase::~TempDatabase()
{
    try {
        // The destructor must not throw, so a failed disconnect is swallowed and the folder is
        // still removed.
        m_connection.disconnect();
    } catch (const std::exception&) {
        // The files go all the same.
    }
    std::error_code ec;
    fs::remove_all(m_dir, ec);
}

void TempDatabase::exec(const std::string& sql)
{
    db::Query q(m_connection);
    q.setSql(sql);
    q.execSql();
}

db::Value TempDatabase::scalar(const std::string& sql)
{
    db::Query q(m_connection);
    q.setSql(sql);
    q.open();
    // A select with no rows is already at eof after open, and a default Value comes back.
    if (q.eof())
        return {};
    return q.field(0);
}

std::vector<std::string> RowsOf(db::Connection& connection, const std::string& sql)
{
    db::Query query(connection);
    query.setSql(sql);
    query.open();
    std::vector<std::string> rows;
    // For example, a row holding 1 and NULL gives "1,null".
    for (query.first(); !query.eof(); query.next()) {
        std::string row;
        for (int i = 0; i < query.fieldCount(); ++i) {
            if (i)
                row += ",";
            row += query.field(i).isNull() ? "null" : query.field(i).asString();
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace quorist::test
