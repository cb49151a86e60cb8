#pragma once
// Column-wise in-memory table exposed as a read-only Qt table model: one column per
// field, one row per record. Base of MemData (filled by code) and QueryModel (filled
// from a database result). Values are stored typed per field (no QVariant per cell), so
// 200,000 rows stay small and fast to sort.

#include "widgets/FieldType.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace quorist::widgets {

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Extra roles of data()/headerData().
    enum Role {
        RawValueRole = Qt::UserRole + 1, // data(): the stored value (null = invalid QVariant)
        DisplayFormatRole,               // headerData(Horizontal): the field's display format
        FieldNameRole,                   // headerData(Horizontal): the field's name
    };

    explicit TableModel(QObject* parent = nullptr);
    ~TableModel() override;

    // Fields. addField may be called while rows exist: they get nulls in the new field.
    // size: maximum length of a text field (0 = unlimited); longer texts are cut.
    int addField(const QString& name, FieldType type, int size = 0, const QString& displayFormat = {});
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    QString fieldName(int field) const;
    FieldType fieldType(int field) const;
    int fieldSize(int field) const;
    QString fieldDisplayFormat(int field) const;
    void setFieldDisplayFormat(int field, const QString& format);
    int fieldIndex(const QString& name) const; // case-blind; -1 when missing

    // Records.
    int recordCount() const { return m_rowCount; }
    QVariant value(int row, int field) const; // invalid QVariant for null
    bool isNull(int row, int field) const;
    // Stores a value converted to the field's type; an invalid QVariant stores null.
    void setValue(int row, int field, const QVariant& value);
    // Text of a cell under a format (the field's own when format is empty).
    QString displayText(int row, int field, const QString& format = {}) const;
    // Orders two rows by one field: nulls first, texts case-blind. <0, 0, >0.
    int compare(int rowA, int rowB, int field) const;

    // Batch updates: between beginUpdate and endUpdate (nested allowed) no per-row
    // signals go out; the outermost endUpdate announces the whole change as one reset.
    void beginUpdate();
    void endUpdate();
    bool updating() const { return m_updateDepth > 0; }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    // For subclasses: structural changes that respect batch updates.
    // Appends a row of values (one per field; missing or invalid ones are null), returns its index.
    int appendRecord(const std::vector<QVariant>& values);
    void removeAllRecords();
    void removeAllFields();
    void reserveRecords(int count);
    // A value as the field would store it (converted, texts cut); invalid stays invalid.
    QVariant convertValue(int field, const QVariant& value) const;

private:
    struct Field {
        QString name;
        FieldType type = FieldType::Integer;
        int size = 0;
        QString displayFormat;
        std::vector<std::int64_t> ints; // Integer; Date/DateTime as seconds from the epoch of QDateTime's Julian day 0
        std::vector<double> reals;      // Float
        std::vector<QString> texts;     // Text
        std::vector<std::uint8_t> nulls; // 1 = null
    };
    void store(Field& f, int row, const QVariant& value);
    QVariant load(const Field& f, int row) const;

    std::vector<Field> m_fields;
    int m_rowCount = 0;
    int m_updateDepth = 0;
};

} // namespace quorist::widgets
