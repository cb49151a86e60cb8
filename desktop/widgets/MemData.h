#pragma once
// In-memory table filled by code, with the dataset walk of a memory table:
// fields by name and type, Open/Close, Append + field values + Post, First/Next/Eof,
// the current row and RecId. It is itself the Qt table model a grid shows.
//
// Every table carries the integer field "RecId" as its first field: the 1-based record
// id given to a row when it is appended (counting from 1 again after each Open).
// An appended row is held in a buffer until Post (or the next Append) adds it to the
// table; only posted rows are records, and Close drops an unposted one. While no row is
// being appended, the setters write into the current record (and views are told).
//
// Filling many rows: wrap the fill in beginUpdate()/endUpdate() so views are told once.

#include "widgets/TableModel.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace quorist::widgets {

class MemData final : public TableModel {
    Q_OBJECT
public:
    explicit MemData(QObject* parent = nullptr);

    // Field definitions; change them only while the table is closed (throws otherwise).
    int addFieldDef(const QString& name, FieldType type, int size = 0, const QString& displayFormat = {});
    void clearFieldDefs(); // keeps RecId

    // Open: active and empty. Close: drops every row (and an unposted append).
    void Open();
    void Close();
    bool Active() const { return m_active; }

    // Appending: Append starts a new row (posting a pending one first), the setters fill
    // it, Post adds it to the table and makes it the current row.
    void Append();
    void Post();
    void Cancel(); // forgets an unposted appended row
    bool Appending() const { return m_appending; }

    // Values of the current row (or of the appended row while appending). Names case-blind;
    // an unknown name throws std::invalid_argument.
    void setFieldValue(const QString& name, const QVariant& value);
    void clearField(const QString& name);
    QVariant fieldValue(const QString& name) const; // invalid QVariant when null
    bool fieldIsNull(const QString& name) const;
    qint64 asInteger(const QString& name) const; // null reads 0
    double asFloat(const QString& name) const;   // null reads 0
    QString asString(const QString& name) const; // null reads ""; unformatted

    // Walk in append order.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecNo() const { return m_current; }  // 0-based current row, -1 when none
    void setRecNo(int row);                  // moves to that row (clamped)
    int RecordCount() const { return recordCount(); }
    bool IsEmpty() const { return recordCount() == 0; }
    qint64 RecId() const; // of the current (or appended) row; 0 when none

    // Space for a large fill.
    void reserve(int rows) { reserveRecords(rows); }

private:
    int requireField(const QString& name) const;
    void requireActive() const;

    bool m_active = false;
    bool m_appending = false;
    std::vector<QVariant> m_buffer; // the appended row until Post
    qint64 m_nextRecId = 1;
    qint64 m_bufferRecId = 0;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
};

} // namespace quorist::widgets
