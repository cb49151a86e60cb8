#include "shared/FirebirdHandles.h"

#include "shared/Database.h"

#include <cstdlib>
#include <new>

namespace quorist::db::fb {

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

Attachment Attachment::attach(const std::string& connectionString, const std::string& dpb)
{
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
