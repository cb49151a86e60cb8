#include "shared/FirebirdHandles.h"

#include "shared/CloseSignalList.h"
#include "shared/Database.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace quorist::db::fb {

// --- The client library's shutdown
//
// At its first attach the client library puts its own handler on SIGINT and SIGTERM. That
// handler calls the handler it replaced (the program's own, installed earlier) and then wakes a
// thread of the library that runs fb_shutdown, which closes every attachment of the process,
// under whatever statement is running. Both programs treat these signals as their own close
// request, which must find the connection alive: a pass runs to its end, the window closes as
// usual. fb_shutdown first asks the callbacks registered for fb_shut_confirmation and does
// nothing when one refuses; the library's signal thread then waits for the next signal. So a
// callback that refuses the reason fb_shutrsn_signal leaves the program's handler the only
// effect of the signal, whatever order the handlers were installed in, while every other
// shutdown (the program's own at its end, the one at exit) goes ahead. Putting the program's
// handlers back over the library's after each attach would do as much, but would depend on
// when the library installs them.
//
// A shutdown that goes ahead closes the embedded engine, and a close signal must not break into
// that (see ignoreCloseSignals): the engine could spin forever, holding the database. The
// program does not always start it itself: when wardview's display goes away, Qt calls exit with
// the database attached, and exit handlers of the library's plugins (registered at the first
// attach) call fb_shutdown. The same callback is therefore also called at fb_shut_preproviders,
// the step of every shutdown that goes ahead before the engine closes, and takes the close
// signals out of play there, from whichever exit path and thread the shutdown comes.

namespace {

std::once_flag g_callbackOnce;
std::atomic<bool> g_callbackRegistered{false};

// At fb_shut_confirmation, non-zero refuses the shutdown.
int onShutdown(const int reason, const int phase, void* /*arg*/)
{
    if (phase == fb_shut_confirmation)
        return reason == fb_shutrsn_signal ? 1 : 0;
    ignoreCloseSignals();
    return 0;
}

} // namespace

void registerShutdownCallback()
{
    // A failed registration leaves the flag unset, so the next attach tries again.
    std::call_once(g_callbackOnce, [] {
        Status status;
        fb_shutdown_callback(status.get(), onShutdown, fb_shut_confirmation | fb_shut_preproviders, nullptr);
        status.check();
        g_callbackRegistered = true;
    });
}

bool clientLibraryInUse()
{
    return g_callbackRegistered;
}

void Status::raise() const
{
    std::string message;
    char line[1024];
    const ISC_STATUS* p = m_vector;
    while (fb_interpret(line, sizeof line, &p) > 0) {
        if (!message.empty())
            message += '\n';
        message += line;
    }
    if (message.empty())
        message = "Unknown database error";
    char state[6] = {};
    fb_sqlstate(state, m_vector);
    throw Error(message, state, static_cast<long>(m_vector[1]));
}

// --- Attachment

Attachment::~Attachment()
{
    if (m_handle) {
        Status status;
        isc_detach_database(status.get(), &m_handle);
    }
}

Attachment::Attachment(Attachment&& o) noexcept : m_handle(o.m_handle)
{
    o.m_handle = 0;
}

Attachment& Attachment::operator=(Attachment&& o) noexcept
{
    if (this != &o) {
        Attachment old(std::move(*this));
        m_handle = o.m_handle;
        o.m_handle = 0;
    }
    return *this;
}

ParameterBlock::ParameterBlock() : m_data(1, static_cast<char>(isc_dpb_version1))
{
}

void ParameterBlock::addText(const char tag, const std::string& value, const char* what)
{
    if (value.size() > 255)
        throw Error(std::string("The database ") + what + " is too long");
    m_data += tag;
    m_data += static_cast<char>(value.size());
    m_data += value;
}

void ParameterBlock::addNumber(const char tag, const int value)
{
    m_data += tag;
    m_data += static_cast<char>(4);
    for (int i = 0; i < 4; ++i)
        m_data += static_cast<char>((value >> (8 * i)) & 0xff);
}

ParameterBlock connectionParameters(const std::string& username, const std::string& password)
{
    ParameterBlock block;
    if (!username.empty())
        block.addText(isc_dpb_user_name, username, "user name");
    if (!password.empty())
        block.addText(isc_dpb_password, password, "password");
    block.addText(isc_dpb_lc_ctype, "UTF8", "character set");
    block.addNumber(isc_dpb_sql_dialect, Dialect);
    return block;
}

Attachment Attachment::attach(const std::string& connectionString, const std::string& dpb)
{
    registerShutdownCallback();
    Attachment a;
    Status status;
    isc_attach_database(status.get(), 0, connectionString.c_str(), &a.m_handle,
                        static_cast<short>(dpb.size()), dpb.data());
    if (status.failed()) {
        a.m_handle = 0;
        status.raise();
    }
    return a;
}

Attachment Attachment::create(const std::string& path, const std::string& dpb)
{
    registerShutdownCallback();
    Attachment a;
    Status status;
    isc_create_database(status.get(), 0, path.c_str(), &a.m_handle, static_cast<short>(dpb.size()),
                        dpb.data(), 0);
    if (status.failed()) {
        a.m_handle = 0;
        status.raise();
    }
    return a;
}

void Attachment::detach()
{
    if (!m_handle)
        return;
    Status status;
    isc_detach_database(status.get(), &m_handle);
    m_handle = 0;
    status.check();
}

bool Attachment::alive()
{
    if (!m_handle)
        return false;
    Status status;
    fb_ping(status.get(), &m_handle);
    return !status.failed();
}

// --- Transaction

namespace {

// Read committed, latest committed versions read without waiting; a write that meets an
// uncommitted change of another connection waits up to 10 s for it.
const char TransactionParameters[] = {
    isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
    isc_tpb_wait, isc_tpb_lock_timeout, 4, 10, 0, 0, 0,
};

} // namespace

Transaction::Transaction(Attachment& attachment)
{
    Status status;
    isc_start_transaction(status.get(), &m_handle, 1, attachment.handle(),
                          static_cast<unsigned short>(sizeof TransactionParameters),
                          TransactionParameters);
    if (status.failed()) {
        m_handle = 0;
        status.raise();
    }
}

Transaction::~Transaction()
{
    if (m_handle) {
        Status status;
        isc_rollback_transaction(status.get(), &m_handle);
    }
}

Transaction::Transaction(Transaction&& o) noexcept : m_handle(o.m_handle)
{
    o.m_handle = 0;
}

void Transaction::commit()
{
    Status status;
    isc_commit_transaction(status.get(), &m_handle);
    status.check();
    m_handle = 0;
}

// --- Statement

Statement::Statement(Attachment& attachment)
{
    Status status;
    isc_dsql_allocate_statement(status.get(), attachment.handle(), &m_handle);
    if (status.failed()) {
        m_handle = 0;
        status.raise();
    }
}

Statement::~Statement()
{
    if (m_handle) {
        Status status;
        isc_dsql_free_statement(status.get(), &m_handle, DSQL_drop);
    }
}

Statement::Statement(Statement&& o) noexcept : m_handle(o.m_handle)
{
    o.m_handle = 0;
}

void Statement::closeCursor() noexcept
{
    Status status;
    isc_dsql_free_statement(status.get(), &m_handle, DSQL_close);
}

// --- Sqlda

Sqlda::Sqlda(int capacity)
{
    reserve(capacity);
}

void Sqlda::reserve(int capacity)
{
    if (capacity < 1)
        capacity = 1;
    auto* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(capacity)));
    if (!da)
        throw std::bad_alloc();
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(capacity);
    m_da.reset(da);
    m_buffers.assign(capacity, {});
    m_indicators.reset(new short[capacity]());
}

void Sqlda::allocate(int i, size_t bytes)
{
    m_buffers[i].assign(bytes ? bytes : 1, 0);
    m_indicators[i] = 0;
    m_da->sqlvar[i].sqldata = m_buffers[i].data();
    m_da->sqlvar[i].sqlind = &m_indicators[i];
}

} // namespace quorist::db::fb
