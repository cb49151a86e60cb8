// Connection and query of the database access layer, over the classic client API.
#include "shared/Database.h"

#include "shared/FirebirdHandles.h"
#include "shared/SqlParameters.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace quorist::db {

namespace fs = std::filesystem;

// --- Environment

std::string dataDirectory()
{
    // Per the XDG rules a relative XDG_DATA_HOME is ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An absolute XDG_DATA_HOME such as /data gives /data/quorist; anything else falls back to the
    // home directory.
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/quorist";
    // HOME wins over the password database; with neither, home stays empty and the result is
    // /.local/share/quorist at the root.
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    return home + "/.local/share/quorist";
}

std::string resolveDatabasePath(const std::string& path)
{
    // An empty path stays empty, and connect then refuses it; an absolute path is kept unchanged.
    if (path.empty() || path[0] == '/')
        return path;
    // "host:path" (or "inet://host/path") names a server: the client library takes it as is.
    const size_t colon = path.find(':');
    if (colon != std::string::npos) {
        const size_t slash = path.find('/');
        if (slash > colon || path.find('/', slash + 1) > colon)
            return path;
    }
    // Any other relative path, e.g. "rank.fdb", becomes <data directory>/rank.fdb.
    return dataDirectory() + "/" + path;
}

namespace {

void makeFolder(const fs::path& folder)
{
    std::error_code ec;
    // An existing folder is no error; a path that exists as a plain file fails the is_directory
    // test and throws.
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder))
        throw Error("Unable to create the folder " + folder.string()
                    + (ec ? ": " + ec.message() : std::string()));
}

// Writes `text` to `file` unless it exists; a file that another process writes at the same
// moment is never seen half written (the text goes to a temporary file that is then linked).
void writeFileOnce(const fs::path& file, const std::string& text)
{
    // A file already present is left as it is, even when its text differs from `text`.
    if (fs::exists(file))
        return;
    // The process id keeps two processes from writing into the same temporary file.
    const fs::path temp = file.string() + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            fs::remove(temp);
            throw Error("Unable to write " + file.string());
        }
    }
    // link fails with EEXIST when another process linked its copy first; that file is kept and the
    // error ignored, and the temporary name is removed in every case.
    const int rc = link(temp.c_str(), file.c_str());
    // Saved before fs::remove, which may change errno.
    const int linkError = errno;
    fs::remove(temp);
    if (rc != 0 && linkError != EEXIST)
        throw Error("Unable to write " + file.string() + ": " + std::strerror(linkError));
}

} // namespace

void ensureEmbeddedEnvironment()
{
    ensureEmbeddedEnvironment(dataDirectory() + "/firebird");
}

void ensureEmbeddedEnvironment(const std::string& folder)
{
    // Serialises calls from several threads of this process, so the folders and the environment
    // are settled once.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    // A FIREBIRD variable already set, by the user or by an earlier call, leaves everything as it
    // is; a second call in the process returns here.
    if (const char* fb = std::getenv("FIREBIRD"); fb && *fb)
        return;
    const fs::path root = folder;
    makeFolder(root);
    writeFileOnce(root / "firebird.conf",
                  "# Private engine configuration: several processes may open one database file.\n"
                  "ServerMode = SuperClassic\n");
    // A lock folder is made only when FIREBIRD_LOCK is unset or empty; a given one is respected.
    if (const char* lockDir = std::getenv("FIREBIRD_LOCK"); !lockDir || !*lockDir) {
        makeFolder(root / "lock");
        setenv("FIREBIRD_LOCK", (root / "lock").c_str(), 1);
    }
    // Set last, so a failure above leaves FIREBIRD unset and the next call tries again.
    setenv("FIREBIRD", root.c_str(), 1);
}

void shutdownClientLibrary()
{
    // Nothing to shut down when fb::clientLibraryInUse reports the library unused in this process.
    if (!fb::clientLibraryInUse())
        return;
    // fb_shutdown gets up to ten seconds; a nonzero result becomes an Error.
    constexpr unsigned TimeoutMs = 10000;
    if (fb_shutdown(TimeoutMs, fb_shutrsn_app_stopped) != 0)
        throw Error("The database client library did not shut down cleanly");
}

// --- Implementation records

struct Connection::Impl {
    fb::Attachment attachment;
    // Raw pointers: each Query adds its Impl when constructed and removes it when destroyed; the
    // connection's destructor nulls their back-pointers if it goes first.
    std::vector<Query::Impl*> queries; // every query made on this connection

    // Closes every query and frees its statement (before the attachment goes).
    void releaseQueries();
    // Forgets an attachment the server has dropped: its queries' statements went with it,
    // and only the client's handle is left to free (detaching can only fail then).
    void dropDeadAttachment();
};

struct Query::Impl {
    Query* owner = nullptr;
    Connection::Impl* connection = nullptr; // null once the connection is destroyed
    ParsedSql parsed;
    // Empty while unprepared; reset by unprepare, by setSql and when the connection releases its
    // queries.
    std::optional<fb::Statement> statement;
    // The isc_info_sql_stmt_* code read at prepare time; it decides whether the statement may be
    // opened or only executed.
    int statementType = 0;
    // input describes the parameters, output the columns; output's buffers are allocated once at
    // prepare time, input's again on every bind.
    fb::Sqlda input;
    fb::Sqlda output;

    fb::Attachment& attachment();
    void bindParameters(const std::vector<std::pair<std::string, Value>>& params);
    Value readColumn(int i);
    long affectedRows();
    void execute(Query& query); // one run of the statement, prepared on demand, committed
    // Prepares the statement inside `transaction`, so an unprepared statement that is run
    // costs one transaction, not two.
    void prepareIn(fb::Transaction& transaction);
};

void Connection::Impl::releaseQueries()
{
    // Closing discards any rows held; the statement is then freed while the attachment still
    // exists.
    for (Query::Impl* q : queries) {
        q->owner->close();
        q->statement.reset();
    }
}

void Connection::Impl::dropDeadAttachment()
{
    releaseQueries();
    // Assigning an empty attachment drops the dead handle; the next connect attaches anew.
    attachment = fb::Attachment();
}

// --- Connection

Connection::Connection() : m_impl(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    // A query may outlive its connection: it is closed, its statement freed and its back-pointer
    // nulled, so later use throws from Impl::attachment instead of reaching freed memory.
    m_impl->releaseQueries();
    for (Query::Impl* q : m_impl->queries)
        q->connection = nullptr;
    // The attachment's destructor detaches, ignoring errors.
}

std::string Connection::connectionString() const
{
    // With TCP/IP and a server name the result is "server:path", the path unresolved, e.g.
    // "db1:/data/r.fdb"; otherwise the path is resolved, which keeps host:path forms too.
    if (m_protocol == Protocol::TcpIp && !m_server.empty())
        return m_server + ":" + m_path;
    return resolveDatabasePath(m_path);
}

void Connection::connect()
{
    // A live attachment is reused, so repeated connects cost nothing.
    if (m_impl->attachment.valid()) {
        if (m_impl->attachment.alive())
            return;
        // The server went away (or shut the database down): attach anew.
        m_impl->dropDeadAttachment();
    }
    const std::string target = connectionString();
    // An empty path fails here, before the environment is touched.
    if (target.empty())
        throw Error("No database path is set");
    // The client library reads its configuration once per process, at its first use; the
    // environment is therefore settled before any attach, embedded or remote.
    ensureEmbeddedEnvironment();

    // If attach throws, the attachment keeps its empty state and a later connect tries again.
    m_impl->attachment =
        fb::Attachment::attach(target, fb::connectionParameters(m_username, m_password).data());
}

void Connection::disconnect()
{
    // Disconnecting twice is harmless.
    if (!m_impl->attachment.valid())
        return;
    // A dead attachment is only dropped, since detaching it could only fail.
    if (!m_impl->attachment.alive()) {
        m_impl->dropDeadAttachment();
        return;
    }
    // Queries go first: their statements belong to the attachment.
    m_impl->releaseQueries();
    m_impl->attachment.detach();
}

bool Connection::connected() const
{
    // A handle alone is not enough: the server may have dropped the attachment behind it.
    return m_impl->attachment.alive();
}

// --- Query internals

fb::Attachment& Query::Impl::attachment()
{
    // Both checks come before any transaction starts, so a query on a destroyed or disconnected
    // connection fails with a plain Error.
    if (!connection)
        throw Error("The query's connection no longer exists");
    if (!connection->attachment.valid())
        throw Error("The database is not connected");
    return connection->attachment;
}

namespace {

// The engine's character set ids: 4 is UTF8, 1 is OCTETS.
constexpr short CharsetUtf8 = 4;
constexpr short CharsetOctets = 1;

// Describes the statement's columns or parameters into `da`, growing it as needed.
template <typename Describe>
void describeInto(fb::Sqlda& da, Describe describe)
{
    // The first describe reports the true count even into too small an area; only then is the area
    // grown to that count and described again, so at most two calls.
    fb::Status status;
    describe(status.get(), da.get());
    status.check();
    if (da.count() > da.capacity()) {
        da.reserve(da.count());
        describe(status.get(), da.get());
        status.check();
    }
}

// The answer is the item byte, a two-byte little-endian length, then the value; isc_vax_integer
// reads both, e.g. a length of 4 takes the next four bytes as the type.
int statementTypeOf(fb::Statement& statement)
{
    fb::Status status;
    const char items[] = {isc_info_sql_stmt_type};
    char buffer[16] = {};
    isc_dsql_sql_info(status.get(), statement.handle(), sizeof items, items, sizeof buffer, buffer);
    status.check();
    if (buffer[0] != isc_info_sql_stmt_type)
        throw Error("Unable to read the statement type");
    const short length = static_cast<short>(isc_vax_integer(buffer + 1, 2));
    return static_cast<int>(isc_vax_integer(buffer + 3, length));
}

// Plain selects and selects for update both produce a cursor.
bool isSelect(int type)
{
    return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
}

// Gives each column a buffer of its described type; refuses types the layer cannot read.
void allocateColumns(fb::Sqlda& da)
{
    for (int i = 0; i < da.count(); ++i) {
        XSQLVAR& var = da.var(i);
        // The low bit of sqltype only marks a nullable column, so it is masked off; a VARCHAR
        // needs two bytes more for its length prefix.
        switch (var.sqltype & ~1) {
        case SQL_VARYING:
            da.allocate(i, var.sqllen + 2);
            break;
        case SQL_BLOB:
        case SQL_ARRAY:
            // Blobs and arrays are refused at prepare time rather than at the first fetch.
            throw Error("Column " + std::string(var.aliasname, var.aliasname_length)
                        + " has a type this program cannot read (blob or array)");
        default:
            da.allocate(i, var.sqllen);
        }
    }
}

// Applies a negative decimal scale by dividing, e.g. 12345 with scale -2 gives 123.45; a scale of
// 0 or above leaves the value as it is.
double scaled(std::int64_t v, int scale)
{
    double d = static_cast<double>(v);
    for (int s = scale; s < 0; ++s)
        d /= 10;
    return d;
}

// Copying avoids reading a T through a pointer that may be misaligned or of another type.
template <typename T>
T load(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

// Rewrites each parameter's described type to that of its Value, every one nullable (low bit set),
// so the engine converts to the declared type. parsed.placeholders[i] is the index in params and
// parsed.names of the parameter at position i.
void Query::Impl::bindParameters(const std::vector<std::pair<std::string, Value>>& params)
{
    for (int i = 0; i < input.count(); ++i) {
        const Value& value = params[parsed.placeholders[i]].second;
        XSQLVAR& var = input.var(i);
        // Bound values carry no scale, whatever the description held.
        var.sqlscale = 0;
        switch (value.type()) {
        case Value::Type::Null:
            // A null needs no conversion; any type carries it.
            var.sqltype = SQL_VARYING | 1;
            var.sqlsubtype = CharsetUtf8;
            var.sqllen = 1;
            input.allocate(i, 3);
            *var.sqlind = -1;
            break;
        case Value::Type::Integer: {
            const ISC_INT64 v = value.asInteger();
            var.sqltype = SQL_INT64 | 1;
            var.sqllen = sizeof v;
            input.allocate(i, sizeof v);
            std::memcpy(var.sqldata, &v, sizeof v);
            break;
        }
        case Value::Type::Double: {
            const double v = value.asDouble();
            var.sqltype = SQL_DOUBLE | 1;
            var.sqllen = sizeof v;
            input.allocate(i, sizeof v);
            std::memcpy(var.sqldata, &v, sizeof v);
            break;
        }
        case Value::Type::Text: {
            const std::string text = value.asString();
            // With the two-byte length prefix the buffer stays within 32767 bytes, the range of
            // the short fields.
            if (text.size() > 32765)
                throw Error("Parameter " + parsed.names[parsed.placeholders[i]] + " is too long");
            const short length = static_cast<short>(text.size());
            var.sqltype = SQL_VARYING | 1;
            var.sqlsubtype = CharsetUtf8;
            // An empty text still gets a one-byte buffer: sqllen 1, but the length prefix written
            // below is 0.
            var.sqllen = std::max<short>(length, 1);
            input.allocate(i, 2 + var.sqllen);
            std::memcpy(var.sqldata, &length, 2);
            std::memcpy(var.sqldata + 2, text.data(), text.size());
            break;
        }
        case Value::Type::Timestamp: {
            const std::tm tm = value.asTimestamp().toTm();
            var.sqltype = SQL_TIMESTAMP | 1;
            var.sqllen = sizeof(ISC_TIMESTAMP);
            input.allocate(i, sizeof(ISC_TIMESTAMP));
            isc_encode_timestamp(&tm, reinterpret_cast<ISC_TIMESTAMP*>(var.sqldata));
            break;
        }
        }
    }
}

// The kind of Value that readColumn makes of a column.
static Value::Type columnType(const XSQLVAR& var)
{
    // Mirrors readColumn so the column types are known before any row: integers with a negative
    // scale (NUMERIC(9,2)) are Double, booleans Integer, all dates and times Timestamp, every
    // other type Text.
    switch (var.sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return var.sqlscale < 0 ? Value::Type::Double : Value::Type::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return Value::Type::Double;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        return Value::Type::Timestamp;
    case SQL_BOOLEAN:
        return Value::Type::Integer;
    default:
        return Value::Type::Text;
    }
}

Value Query::Impl::readColumn(int i)
{
    const XSQLVAR& var = output.var(i);
    // A nullable column with a negative indicator is NULL, returned as an empty Value.
    if ((var.sqltype & 1) && *var.sqlind < 0)
        return {};
    const char* data = var.sqldata;
    switch (var.sqltype & ~1) {
    case SQL_TEXT: {
        std::string text(data, var.sqllen);
        // CHAR columns come padded with blanks; their values are read without them.
        if ((var.sqlsubtype & 0xff) != CharsetOctets)
            text.erase(text.find_last_not_of(' ') + 1);
        return Value(std::move(text));
    }
    case SQL_VARYING:
        // The first two bytes hold the actual length, e.g. 3 followed by "abc".
        return Value(std::string(data + 2, static_cast<size_t>(load<short>(data))));
    case SQL_SHORT:
        return var.sqlscale < 0 ? Value(scaled(load<short>(data), var.sqlscale))
                                : Value(static_cast<std::int64_t>(load<short>(data)));
    case SQL_LONG:
        return var.sqlscale < 0 ? Value(scaled(load<ISC_LONG>(data), var.sqlscale))
                                : Value(static_cast<std::int64_t>(load<ISC_LONG>(data)));
    case SQL_INT64:
        return var.sqlscale < 0 ? Value(scaled(load<ISC_INT64>(data), var.sqlscale))
                                : Value(static_cast<std::int64_t>(load<ISC_INT64>(data)));
    case SQL_FLOAT:
        return Value(static_cast<double>(load<float>(data)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        // Dialect 1 keeps wide numerics as doubles that already hold the value.
        return Value(load<double>(data));
    case SQL_TIMESTAMP: {
        std::tm tm{};
        const ISC_TIMESTAMP ts = load<ISC_TIMESTAMP>(data);
        isc_decode_timestamp(&ts, &tm);
        return Value(Timestamp::fromTm(tm));
    }
    case SQL_TYPE_DATE: {
        std::tm tm{};
        const ISC_DATE d = load<ISC_DATE>(data);
        isc_decode_sql_date(&d, &tm);
        return Value(Timestamp::fromTm(tm));
    }
    case SQL_TYPE_TIME: {
        std::tm tm{};
        const ISC_TIME t = load<ISC_TIME>(data);
        isc_decode_sql_time(&t, &tm);
        Timestamp ts = Timestamp::fromTm(tm);
        // A time of day has no date, so year, month and day are zeroed.
        ts.year = ts.month = ts.day = 0;
        return Value(ts);
    }
    case SQL_BOOLEAN:
        // Any nonzero byte reads as 1.
        return Value(static_cast<std::int64_t>(load<unsigned char>(data) ? 1 : 0));
    case SQL_NULL:
        return {};
    }
    // Any other type throws.
    throw Error("Column " + std::string(var.aliasname, var.aliasname_length)
                + " has a type this program cannot read");
}

// Inserted, updated and deleted rows are summed (an update of 5 rows gives 5); selected rows are
// not counted. A failed request or an unexpected answer gives 0, not an error.
long Query::Impl::affectedRows()
{
    fb::Status status;
    const char items[] = {isc_info_sql_records};
    char buffer[64] = {};
    isc_dsql_sql_info(status.get(), statement->handle(), sizeof items, items, sizeof buffer, buffer);
    if (status.failed() || buffer[0] != isc_info_sql_records)
        return 0;
    long total = 0;
    // Skips the item byte and its two-byte length; the sub-items follow, each with its own
    // two-byte length.
    const char* p = buffer + 3;
    const char* end = buffer + sizeof buffer;
    // Stops at isc_info_end or at the end of the buffer.
    while (p < end && *p != isc_info_end) {
        const char item = *p++;
        const short length = static_cast<short>(isc_vax_integer(p, 2));
        p += 2;
        const long count = isc_vax_integer(p, length);
        p += length;
        if (item == isc_info_req_insert_count || item == isc_info_req_update_count
            || item == isc_info_req_delete_count)
            total += count;
    }
    return total;
}

// --- Query

Query::Query(Connection& connection) : m_connection(connection), m_impl(std::make_unique<Impl>())
{
    m_impl->owner = this;
    m_impl->connection = &connection.impl();
    // Registered so that disconnect and the connection's destructor can close this query.
    m_impl->connection->queries.push_back(m_impl.get());
}

Query::~Query()
{
    // Freed before unregistering, while the connection, if any, still holds its attachment.
    m_impl->statement.reset();
    if (Connection::Impl* c = m_impl->connection)
        c->queries.erase(std::remove(c->queries.begin(), c->queries.end(), m_impl.get()),
                         c->queries.end());
}

// Values of parameters whose names survive in the new text are kept (compared with sameName); the
// others start null. E.g. old :id = 5, new text with :id and :name gives id 5 and name null.
void Query::setSql(std::string sql)
{
    // Any rows and the prepared statement belong to the old text.
    close();
    unprepare();
    ParsedSql parsed = parseSqlParameters(sql);
    std::vector<std::pair<std::string, Value>> params;
    for (const std::string& name : parsed.names) {
        Value value;
        for (const auto& [oldName, oldValue] : m_params)
            if (sameName(oldName, name))
                value = oldValue;
        params.emplace_back(name, std::move(value));
    }
    m_params = std::move(params);
    m_impl->parsed = std::move(parsed);
    m_sql = std::move(sql);
}

void Query::setParam(std::string_view name, Value value)
{
    // Only names of the current text can be set, so setSql comes first; an unknown name throws.
    for (auto& [paramName, paramValue] : m_params) {
        if (sameName(paramName, name)) {
            paramValue = std::move(value);
            return;
        }
    }
    throw Error("The statement has no parameter named \"" + std::string(name) + "\"");
}

std::vector<std::string> Query::paramNames() const
{
    std::vector<std::string> names;
    for (const auto& p : m_params)
        names.push_back(p.first);
    return names;
}

void Query::prepare()
{
    // Already prepared: no transaction is started.
    if (prepared())
        return;
    // A transaction of its own, committed at once; open and execSql instead prepare inside the
    // transaction they run in.
    fb::Transaction transaction(m_impl->attachment());
    m_impl->prepareIn(transaction);
    transaction.commit();
}

void Query::Impl::prepareIn(fb::Transaction& transaction)
{
    // Returns at once when prepared, so every run may call it.
    if (statement)
        return;
    // Text of only blanks, tabs and line ends has nothing to prepare.
    if (parsed.text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw Error("The query has no statement");
    // Kept local until every check has passed, so a failure frees it and leaves the query
    // unprepared.
    fb::Statement prepared(attachment());
    fb::Status status;
    isc_dsql_prepare(status.get(), transaction.handle(), prepared.handle(), 0,
                     parsed.text.c_str(), fb::Dialect, nullptr);
    status.check();
    const int type = statementTypeOf(prepared);
    describeInto(output, [&](ISC_STATUS* s, XSQLDA* da) {
        isc_dsql_describe(s, prepared.handle(), fb::Dialect, da);
    });
    describeInto(input, [&](ISC_STATUS* s, XSQLDA* da) {
        isc_dsql_describe_bind(s, prepared.handle(), fb::Dialect, da);
    });
    // Each placeholder the parser found must match one engine parameter; a marker the parser does
    // not count, such as ?, makes the counts differ.
    if (input.count() != static_cast<int>(parsed.placeholders.size()))
        throw Error("The statement's parameters must be written as :name");
    // Output buffers are made once here and reused by every fetch.
    allocateColumns(output);
    statement.emplace(std::move(prepared));
    statementType = type;
}

void Query::unprepare()
{
    close();
    m_impl->statement.reset();
}

bool Query::prepared() const
{
    return m_impl->statement.has_value();
}

void Query::open()
{
    // Every row is read into memory before the cursor is set to the first; openEach streams the
    // rows instead and keeps none in m_rows.
    std::vector<std::vector<Value>> rows;
    // The sink moves each row out; fetch clears it before filling it again.
    fetch([&rows](std::vector<Value>& row) { rows.push_back(std::move(row)); });
    m_rows = std::move(rows);
    m_pos = 0;
    // Set only after fetch succeeded; a throw leaves the query closed.
    m_active = true;
}

void Query::openEach(const std::function<void(const std::vector<Value>& row)>& row)
{
    fetch([&row](std::vector<Value>& values) { row(values); });
    m_pos = 0;
    m_active = true;
}

void Query::fetch(const std::function<void(std::vector<Value>& row)>& sink)
{
    // close also clears the column names and types, so those of the last run are not doubled
    // below.
    close();
    fb::Transaction transaction(m_impl->attachment());
    m_impl->prepareIn(transaction);
    // A non-select is refused before any parameter is bound or anything runs.
    if (!isSelect(m_impl->statementType))
        throw Error("Only a select can be opened; this statement must be executed");
    fb::Statement& statement = *m_impl->statement;
    m_impl->bindParameters(m_params);

    const int columns = m_impl->output.count();
    for (int i = 0; i < columns; ++i) {
        const XSQLVAR& var = m_impl->output.var(i);
        // aliasname is not null-terminated; its length is given.
        m_columns.emplace_back(var.aliasname, var.aliasname_length);
        m_columnTypes.push_back(columnType(var));
    }
    {
        fb::Status status;
        isc_dsql_execute(status.get(), transaction.handle(), statement.handle(), fb::Dialect,
                         m_impl->input.count() ? m_impl->input.get() : nullptr);
        status.check();
        // The cursor is closed before the commit, also when a fetch fails.
        struct CursorCloser {
            fb::Statement& s;
            ~CursorCloser() { s.closeCursor(); }
        } closer{statement};
        std::vector<Value> row;
        for (;;) {
            const ISC_STATUS rc = isc_dsql_fetch(status.get(), statement.handle(), fb::Dialect,
                                                 m_impl->output.get());
            // 100 is the engine's end-of-cursor code, not an error.
            if (rc == 100)
                break;
            status.check();
            row.clear();
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row.push_back(m_impl->readColumn(i));
            // A sink that throws ends the loop: the cursor is closed and the commit below is never
            // reached.
            sink(row);
        }
    }
    transaction.commit();
    // A select changes no rows.
    m_rowsAffected = 0;
}

void Query::close()
{
    m_active = false;
    m_rows.clear();
    m_columns.clear();
    m_columnTypes.clear();
    m_pos = 0;
}

void Query::execSql()
{
    close();
    // At most two runs: only a deadlock on the first run is retried.
    for (int attempt = 1;; ++attempt) {
        try {
            m_impl->execute(*this);
            return;
        } catch (const Error& e) {
            // Another connection changed the same row and committed while this statement
            // waited for it. The statement's own transaction has rolled back, so running it
            // once more is safe; it then works on the committed row.
            if (e.code() != isc_deadlock || attempt == 2)
                throw;
        }
    }
}

void Query::Impl::execute(Query& query)
{
    fb::Transaction transaction(attachment());
    prepareIn(transaction);
    bindParameters(query.m_params);
    fb::Status status;
    XSQLDA* in = input.count() ? input.get() : nullptr;
    // An executed procedure with output parameters returns them in the same call through execute2,
    // into output's buffers.
    if (statementType == isc_info_sql_stmt_exec_procedure && output.count()) {
        isc_dsql_execute2(status.get(), transaction.handle(), statement->handle(), fb::Dialect, in,
                          output.get());
        status.check();
    } else {
        isc_dsql_execute(status.get(), transaction.handle(), statement->handle(), fb::Dialect, in);
        status.check();
        // A select run through execSql has its cursor closed unread before the commit.
        if (isSelect(statementType))
            statement->closeCursor();
    }
    // Read inside the run's transaction, before the commit.
    query.m_rowsAffected = affectedRows();
    transaction.commit();
}

// --- Walking the result

void Query::first()
{
    m_pos = 0;
}

void Query::next()
{
    // Stops at the end, so eof stays true and m_pos never passes recordCount.
    if (m_pos < recordCount())
        ++m_pos;
}

bool Query::eof() const
{
    return m_pos >= recordCount();
}

int Query::fieldIndex(std::string_view name) const
{
    // Compared with sameName; -1 when nothing matches, e.g. before the first open, since close
    // clears the names.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (sameName(m_columns[i], name))
            return static_cast<int>(i);
    return -1;
}

const Value& Query::fieldByName(std::string_view name) const
{
    const int i = fieldIndex(name);
    // The note helps because a closed query has no column names to match.
    if (i < 0)
        throw Error("Field \"" + std::string(name) + "\" not found"
                    + (m_active ? std::string() : " (the query is not open)"));
    return field(i);
}

const Value& Query::field(int i) const
{
    // Checked in order: open, index, then a current row; after next has passed the last row, eof
    // makes every field throw.
    if (!m_active)
        throw Error("The query is not open");
    if (i < 0 || i >= fieldCount())
        throw Error("Field index " + std::to_string(i) + " out of range");
    if (eof())
        throw Error("No current record");
    return m_rows[m_pos][i];
}

} // namespace quorist::db
