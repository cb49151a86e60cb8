/*
 * Cursor-style table on TableModel: fields go through addField and removeAllFields with RecId kept
 * as field 0, Append fills a buffer of fieldCount values that Post hands to appendRecord, and a
 * current-row index with Eof and Bof flags is what reads and writes use when nothing is being
 * appended. Changing field definitions throws while the table is open, and reading or writing an
 * unknown field name throws.
 */
#include "widgets/MemData.h"

#include <stdexcept>

namespace quorist::widgets {

namespace {
const QString recIdName = QStringLiteral("RecId");
}

MemData::MemData(QObject* parent) : TableModel(parent)
{
    // Append writes the id into buffer slot 0 and RecId() reads field 0, so RecId must stay the
    // first field.
    addField(recIdName, FieldType::Integer);
}

int MemData::addFieldDef(const QString& name, FieldType type, int size, const QString& displayFormat)
{
    if (m_active)
        throw std::logic_error("MemData: fields can only be defined while the table is closed");
    if (fieldIndex(name) >= 0)
        throw std::invalid_argument("MemData: duplicate field " + name.toStdString());
    return addField(name, type, size, displayFormat);
}

void MemData::clearFieldDefs()
{
    if (m_active)
        throw std::logic_error("MemData: fields can only be defined while the table is closed");
    // Removing and re-adding inside one update tells views once.
    beginUpdate();
    removeAllFields();
    addField(recIdName, FieldType::Integer);
    endUpdate();
}

void MemData::Open()
{
    // Opening an open table changes nothing, so ids and the position are kept.
    if (m_active)
        return;
    m_active = true;
    m_nextRecId = 1;
    m_current = -1;
    m_eof = m_bof = true;
}

void MemData::Close()
{
    m_appending = false;
    m_buffer.clear();
    m_current = -1;
    m_eof = m_bof = true;
    // Close drops the rows but keeps the field definitions.
    if (recordCount() > 0)
        removeAllRecords();
    m_active = false;
}

void MemData::requireActive() const
{
    if (!m_active)
        throw std::logic_error("MemData: the table is not open");
}

int MemData::requireField(const QString& name) const
{
    const int field = fieldIndex(name);
    if (field < 0)
        throw std::invalid_argument("MemData: no field " + name.toStdString());
    return field;
}

void MemData::Append()
{
    requireActive();
    // A pending row is posted first, so two Appends without a Post yield two records.
    if (m_appending)
        Post();
    m_buffer.assign(fieldCount(), QVariant());
    // Ids count from 1 after Open; Cancel does not return the id, so after a cancelled row the
    // next one gets the id after it.
    m_bufferRecId = m_nextRecId++;
    m_buffer[0] = QVariant::fromValue<qlonglong>(m_bufferRecId);
    m_appending = true;
}

void MemData::Post()
{
    if (!m_appending)
        return;
    m_appending = false;
    // The new record becomes the current row, and the table is no longer at Eof or Bof.
    m_current = appendRecord(m_buffer);
    m_eof = m_bof = false;
}

void MemData::Cancel()
{
    m_appending = false;
    m_buffer.clear();
}

void MemData::setFieldValue(const QString& name, const QVariant& value)
{
    const int field = requireField(name);
    if (m_appending) {
        m_buffer[field] = value; // converted as the row is posted
        return;
    }
    // Outside an append a current row is needed; right after Open, m_current is -1, so a write
    // throws until a row is posted or a move picks one.
    if (m_current < 0 || m_current >= recordCount())
        throw std::logic_error("MemData: no current row to write " + name.toStdString() + " into");
    setValue(m_current, field, value);
}

void MemData::clearField(const QString& name) { setFieldValue(name, QVariant()); }

QVariant MemData::fieldValue(const QString& name) const
{
    const int field = requireField(name);
    if (m_appending)
        return convertValue(field, m_buffer[field]);
    return value(m_current, field);
}

bool MemData::fieldIsNull(const QString& name) const
{
    const QVariant v = fieldValue(name);
    return !v.isValid() || v.isNull();
}

qint64 MemData::asInteger(const QString& name) const
{
    const QVariant v = fieldValue(name);
    if (!v.isValid())
        return 0;
    // Float fields round to nearest, so 2.5 reads 3; other types use toLongLong, and a failed
    // conversion such as the text "abc" reads 0.
    if (fieldType(fieldIndex(name)) == FieldType::Float)
        return qRound64(v.toDouble());
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    return ok ? i : 0;
}

double MemData::asFloat(const QString& name) const
{
    const QVariant v = fieldValue(name);
    bool ok = false;
    // Invalid and unconvertible values both read 0.0.
    const double d = v.isValid() ? v.toDouble(&ok) : 0.0;
    return ok ? d : 0.0;
}

QString MemData::asString(const QString& name) const
{
    const int field = requireField(name);
    if (m_appending) {
        const QVariant v = convertValue(field, m_buffer[field]);
        return v.isValid() ? v.toString() : QString();
    }
    return value(m_current, field).toString();
}

void MemData::First()
{
    // First sets Bof even when rows exist; Eof only on an empty table.
    m_current = recordCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = recordCount() == 0;
}

void MemData::Next()
{
    // At the last row the position stays and Eof is set, so First then a loop of reading and Next
    // while not Eof visits each row once.
    if (m_current + 1 < recordCount()) {
        ++m_current;
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void MemData::Prior()
{
    if (m_current > 0) {
        --m_current;
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

void MemData::Last()
{
    // Last sets Eof even when rows exist, so an Eof-driven loop started after Last reads nothing;
    // on an empty table the row is -1.
    m_current = recordCount() - 1;
    m_eof = true;
    m_bof = recordCount() == 0;
}

void MemData::setRecNo(int row)
{
    if (recordCount() == 0) {
        m_current = -1;
        m_eof = m_bof = true;
        return;
    }
    // With 3 records, row 10 moves to 2 and row -5 to 0.
    m_current = qBound(0, row, recordCount() - 1);
    m_eof = m_bof = false;
}

qint64 MemData::RecId() const
{
    // While appending this is the buffered id, although the row is not yet a record.
    if (m_appending)
        return m_bufferRecId;
    const QVariant v = value(m_current, 0);
    return v.isValid() ? v.toLongLong() : 0;
}

} // namespace quorist::widgets
