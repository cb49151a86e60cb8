#pragma once
// Thin access layer over the Firebird client library: a connection and a query,
// every statement committed as soon as it ends, reads of committed data.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorist::db {

// The one exception type of the layer: Firebird's message, SQLSTATE and error code.
class Error : public std::runtime_error {
public:
    Error(const std::string& message, std::string sqlState = {}, long code = 0);
    const std::string& sqlState() const { return m_sqlState; }
    long code() const { return m_code; }

private:
    std::string m_sqlState;
    long m_code;
};

enum class Protocol { Local, TcpIp };

// A date with a time of day; dialect 1 DATE columns carry both.
struct Timestamp {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;

    // Days since 1970-01-01 of the date part (proleptic Gregorian calendar).
    long daysSinceEpoch() const;
    static Timestamp fromDaysSinceEpoch(long days);
    static Timestamp now();   // local date and time
    // From and to the C library's broken-down time (years from 1900, months from 0).
    static Timestamp fromTm(const std::tm& tm);
    std::tm toTm() const;
    static Timestamp today(); // local date, time 00:00:00
    bool operator==(const Timestamp& o) const;
    bool operator<(const Timestamp& o) const;
};

// One value of a row or of a parameter.
class Value {
public:
    enum class Type { Null, Integer, Double, Text, Timestamp };

    Value() = default;
    Value(std::int64_t v);
    Value(int v) : Value(static_cast<std::int64_t>(v)) {}
    Value(double v);
    Value(std::string v);
    Value(const char* v) : Value(std::string(v)) {}
    Value(const db::Timestamp& v);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    // Conversions follow the database's: NULL reads as 0, "" or a zero timestamp;
    // text that is not a number reads as 0 through asInteger/asDouble; a double read as an
    // integer is rounded. A date read as a number, a number read as a date and text that is
    // no date ("YYYY-MM-DD" or "MM/DD/YYYY", optionally " HH:MM:SS") throw Error.
    std::int64_t asInteger() const;
    double asDouble() const;
    std::string asString() const; // timestamps as "YYYY-MM-DD" (with " HH:MM:SS" when a time is set)
    db::Timestamp asTimestamp() const;

private:
    Type m_type = Type::Null;
    std::int64_t m_int = 0;
    double m_double = 0;
    std::string m_text;
    db::Timestamp m_ts;
};

// Sets up the embedded engine's private configuration (ServerMode = SuperClassic, so several
// processes can share one database file) when the environment names none: sets FIREBIRD and,
// when unset, FIREBIRD_LOCK. Called by Connection::connect before every attach, since the
// client library reads its configuration once per process, at its first use.
void ensureEmbeddedEnvironment();
// The same with `folder` in place of <dataDirectory()>/firebird (tests keep it elsewhere).
void ensureEmbeddedEnvironment(const std::string& folder);

// Default folder of the database file and the engine's private configuration:
// $XDG_DATA_HOME/quorist (default ~/.local/share/quorist).
std::string dataDirectory();

// A relative database path is taken relative to dataDirectory(); an absolute one stays, and so
// does a connection string naming a server ("host:path", "host/port:path").
std::string resolveDatabasePath(const std::string& path);

// Shuts the client library down in order (its threads end, the embedded engine closes its
// files), so that nothing of it runs on while the program exits. For the end of main, once
// every connection is gone; the library is not used again afterwards. The close signals are
// ignored from then on (as at every shutdown of the library that goes ahead, also one from its
// own exit handlers). Does nothing when the library was never used. Throws Error when it does
// not shut down in time.
void shutdownClientLibrary();

class Connection final {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setServer(std::string server) { m_server = std::move(server); }
    void setUsername(std::string user) { m_username = std::move(user); }
    void setPassword(std::string password) { m_password = std::move(password); }
    void setPath(std::string path) { m_path = std::move(path); }
    void setProtocol(Protocol protocol) { m_protocol = protocol; }
    const std::string& server() const { return m_server; }
    const std::string& username() const { return m_username; }
    const std::string& password() const { return m_password; }
    const std::string& path() const { return m_path; }
    Protocol protocol() const { return m_protocol; }

    // Local protocol or no server: the embedded engine opens the (resolved) path in-process.
    // TCP/IP with a server: "server:path" (the server may carry "/port").
    std::string connectionString() const;

    // Throws Error. A working connection stays as it is; one the server has dropped is
    // attached anew (its queries closed and unprepared first).
    void connect();
    // Closes every open query of this connection first; throws Error. A connection the
    // server has dropped is only forgotten.
    void disconnect();
    void setConnected(bool on) { on ? connect() : disconnect(); }
    // Asks the engine: false also when the server has dropped the connection.
    bool connected() const;

    struct Impl;
    Impl& impl() { return *m_impl; }

private:
    std::string m_server, m_username, m_password, m_path;
    Protocol m_protocol = Protocol::Local;
    std::unique_ptr<Impl> m_impl;
};

// A statement on a connection. Text with ":name" parameters; a select is fetched whole at
// open (exact record count) and walked with first/next/eof. Each open or execute runs in a
// transaction of its own that commits as the statement ends (rolled back on error).
class Query final {
public:
    explicit Query(Connection& connection);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setSql(std::string sql); // closes and unprepares; keeps parameter values of equal names
    const std::string& sql() const { return m_sql; }

    // Named parameters of the statement text, matched without regard to case.
    void setParam(std::string_view name, Value value); // throws Error when the text has no such parameter
    std::vector<std::string> paramNames() const;

    void prepare(); // throws Error
    void unprepare();
    bool prepared() const;

    void open();    // runs a select and fetches every row; throws Error
    // Runs a select and hands each row to `row` as it is fetched, keeping none, so that a
    // large result is held once, by the caller. The columns (fieldCount, fieldName,
    // fieldIndex, fieldType) are known before the first row; afterwards the query stays open
    // on an empty result until closed. Throws Error; whatever `row` throws ends the fetch.
    void openEach(const std::function<void(const std::vector<Value>& row)>& row);
    void close();
    bool active() const { return m_active; }
    // Runs any statement (a select's rows are discarded); throws Error. A statement that meets
    // a row another connection changed and committed meanwhile (update conflict) runs once more.
    void execSql();
    long rowsAffected() const { return m_rowsAffected; }

    // Walking an open result.
    void first();
    void next();
    bool eof() const;
    bool isEmpty() const { return m_rows.empty(); }
    int recordCount() const { return static_cast<int>(m_rows.size()); }
    int recNo() const { return m_pos; } // 0-based current row

    // Columns of the open result, by their names as the database returns them
    // (upper case for unquoted identifiers; an unnamed aggregate under the function's name).
    int fieldCount() const { return static_cast<int>(m_columns.size()); }
    const std::string& fieldName(int i) const { return m_columns.at(i); }
    int fieldIndex(std::string_view name) const; // -1 when missing; case-blind
    // The kind of value a column holds (Null never: a column of a type the layer does not
    // read reports Text).
    Value::Type fieldType(int i) const { return m_columnTypes.at(i); }
    // Value of the current row; throws Error when the name is unknown or no row is current.
    const Value& fieldByName(std::string_view name) const;
    const Value& field(int i) const;

    // The whole fetched result, for models that show it.
    const std::vector<std::vector<Value>>& rows() const { return m_rows; }

    struct Impl;

private:
    // Runs the select, fills the columns, and hands every row to `sink`, which may take it.
    void fetch(const std::function<void(std::vector<Value>& row)>& sink);
    Connection& m_connection;
    std::string m_sql;
    std::vector<std::pair<std::string, Value>> m_params;
    std::vector<std::string> m_columns;
    std::vector<Value::Type> m_columnTypes;
    std::vector<std::vector<Value>> m_rows;
    int m_pos = 0;
    bool m_active = false;
    long m_rowsAffected = 0;
    std::unique_ptr<Impl> m_impl;
};

} // namespace quorist::db
