#pragma once
// Move-only owners of the classic client library's handles, and the status check that turns
// a failed call into db::Error. Internal to the access layer.

#include <ibase.h>

#include <memory>
#include <string>
#include <vector>

namespace quorist::db::fb {

// A status vector; raise() throws db::Error with Firebird's message lines and SQLSTATE.
class Status final {
public:
    ISC_STATUS* get() { return m_vector; }
    bool failed() const { return m_vector[0] == 1 && m_vector[1] != 0; }
    [[noreturn]] void raise() const;
    // Throws when the last call failed.
    void check() const
    {
        if (failed())
            raise();
    }

private:
    ISC_STATUS_ARRAY m_vector = {};
};

// Registers, once per process, the client library's shutdown callback: it refuses the library's
// own shutdown on SIGINT and SIGTERM, and takes the close signals out of play before any other
// shutdown closes the engine (see FirebirdHandles.cpp). Runs before every attach; throws
// db::Error when the library refuses the registration.
void registerShutdownCallback();
// True once registerShutdownCallback has succeeded, that is, once the library is in use.
bool clientLibraryInUse();

// SQL dialect of every prepare, execute and created database.
inline constexpr unsigned short Dialect = 1;

// A database parameter block: the tagged values an attach or a create takes.
class ParameterBlock final {
public:
    ParameterBlock();
    // Throws db::Error when the text is longer than the 255 bytes a value may have; `what`
    // names it in the message.
    void addText(char tag, const std::string& value, const char* what);
    void addNumber(char tag, int value);
    const std::string& data() const { return m_data; }

private:
    std::string m_data;
};

// The parameters every attach and create passes: the user and password (when given), UTF8 as
// the connection's character set, and the SQL dialect.
ParameterBlock connectionParameters(const std::string& username, const std::string& password);

class Attachment final {
public:
    Attachment() = default;
    ~Attachment();
    Attachment(Attachment&& o) noexcept;
    Attachment& operator=(Attachment&& o) noexcept;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    static Attachment attach(const std::string& connectionString, const std::string& dpb);
    // Creates a new database file (it must not exist) and attaches to it.
    static Attachment create(const std::string& path, const std::string& dpb);
    void detach(); // the handle is gone afterwards even when the call failed; throws db::Error
    bool valid() const { return m_handle != 0; }
    // Asks the engine whether the attachment still works; false when the server has dropped
    // it (or there is none).
    bool alive();
    isc_db_handle* handle() { return &m_handle; }

private:
    isc_db_handle m_handle = 0;
};

// A read-committed transaction that rolls back in its destructor unless committed.
class Transaction final {
public:
    explicit Transaction(Attachment& attachment);
    ~Transaction();
    Transaction(Transaction&& o) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit(); // throws db::Error
    isc_tr_handle* handle() { return &m_handle; }

private:
    isc_tr_handle m_handle = 0;
};

class Statement final {
public:
    explicit Statement(Attachment& attachment);
    ~Statement();
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void closeCursor() noexcept;
    isc_stmt_handle* handle() { return &m_handle; }

private:
    isc_stmt_handle m_handle = 0;
};

// An XSQLDA with a buffer and a null indicator of its own for each variable.
class Sqlda final {
public:
    explicit Sqlda(int capacity = 1);
    XSQLDA* get() { return m_da.get(); }
    int count() const { return m_da->sqld; }
    int capacity() const { return m_da->sqln; }
    void reserve(int capacity); // forgets the description
    XSQLVAR& var(int i) { return m_da->sqlvar[i]; }
    const XSQLVAR& var(int i) const { return m_da->sqlvar[i]; }
    // Gives variable i a buffer of `bytes` and its null indicator.
    void allocate(int i, size_t bytes);
    char* data(int i) { return m_buffers[i].data(); }

private:
    struct Free {
        void operator()(XSQLDA* p) const { std::free(p); }
    };
    std::unique_ptr<XSQLDA, Free> m_da;
    std::vector<std::vector<char>> m_buffers;
    std::unique_ptr<short[]> m_indicators;
};

} // namespace quorist::db::fb
