/*
 * Fills a TableModel from a db::Query with the calculated fields first and then the query's
 * columns, so column i of a row lands in field calculated + i. load copies the rows an active
 * query already holds and infers each column's type from its values; openAndLoad opens the query,
 * takes rows one by one through openEach, takes types from the query's field types and shares
 * equal strings within each text column. Both wrap the rebuild in one beginUpdate/endUpdate pair,
 * also when an exception leaves. Formats given by setFieldFormat are stored by name and applied
 * each time fields are defined.
 */
#include "widgets/QueryModel.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

#include <string>

namespace quorist::widgets {

namespace {

QVariant toVariant(const db::Value& v)
{
    switch (v.type()) {
    case db::Value::Type::Null:
        return {};
    case db::Value::Type::Integer:
        return QVariant::fromValue<qlonglong>(v.asInteger());
    case db::Value::Type::Double:
        return v.asDouble();
    case db::Value::Type::Text:
        return QString::fromStdString(v.asString());
    case db::Value::Type::Timestamp: {
        const db::Timestamp t = v.asTimestamp();
        // UTC only to skip the time-zone look-up of a local date-time; the model keeps the
        // wall-clock date and time as they stand.
        return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC);
    }
    }
    // Reached only by a type value outside the listed cases; it reads as null.
    return {};
}

// The type of a result column: that of its values (dates without any time of day are dates).
FieldType columnType(const std::vector<std::vector<db::Value>>& rows, int column)
{
    // The first non-null integer, double or text value decides the type. Timestamps keep the scan
    // going until one has a time of day: timestamps all at midnight give Date, one with any
    // nonzero part gives DateTime. Only nulls or no rows give Text. A null, then a timestamp, then
    // an integer gives Integer.
    bool seen = false, anyTime = false;
    FieldType type = FieldType::Text;
    for (const auto& row : rows) {
        // Every row must have at least column + 1 values.
        const db::Value& v = row[column];
        switch (v.type()) {
        case db::Value::Type::Null:
            continue;
        case db::Value::Type::Integer:
            return FieldType::Integer;
        case db::Value::Type::Double:
            return FieldType::Float;
        case db::Value::Type::Text:
            return FieldType::Text;
        case db::Value::Type::Timestamp: {
            seen = true;
            type = FieldType::Date;
            const db::Timestamp t = v.asTimestamp();
            if (t.hour || t.minute || t.second)
                anyTime = true;
            break;
        }
        }
        if (anyTime)
            break;
    }
    if (seen)
        return anyTime ? FieldType::DateTime : FieldType::Date;
    return type;
}

} // namespace

const db::Value& QueryRow::field(std::string_view name) const
{
    // The name is resolved by the query; an unknown name, or an index past this row's values,
    // throws db::Error.
    const int i = m_query.fieldIndex(name);
    if (i < 0 || i >= static_cast<int>(m_values.size()))
        throw db::Error("Field '" + std::string(name) + "' not found");
    return m_values[i];
}

QueryModel::QueryModel(QObject* parent) : TableModel(parent) {}

void QueryModel::setFieldFormat(const QString& name, const QString& format)
{
    // Names match case-blind; a known name only has its stored format replaced, while a new name
    // is stored and also applied at once when the current fields hold it.
    for (auto& f : m_formats) {
        if (f.first.compare(name, Qt::CaseInsensitive) == 0) {
            f.second = format;
            return;
        }
    }
    m_formats.emplace_back(name, format);
    const int field = fieldIndex(name);
    if (field >= 0)
        setFieldDisplayFormat(field, format);
}

void QueryModel::applyFieldFormats()
{
    for (const auto& f : m_formats) {
        const int field = fieldIndex(f.first);
        if (field >= 0)
            setFieldDisplayFormat(field, f.second);
    }
}

void QueryModel::clear()
{
    beginUpdate();
    removeAllRecords();
    removeAllFields();
    endUpdate();
}

void QueryModel::load(const db::Query& query)
{
    beginUpdate();
    removeAllRecords();
    removeAllFields();
    // An inactive query leaves the model with no fields and no rows; views are still told once.
    if (!query.active()) {
        endUpdate();
        return;
    }
    try {
        const auto& rows = query.rows();
        for (const CalculatedField& c : m_calculated)
            addField(c.name, c.type);
        for (int i = 0; i < query.fieldCount(); ++i)
            addField(QString::fromStdString(query.fieldName(i)), columnType(rows, i));
        applyFieldFormats();
        reserveRecords(static_cast<int>(rows.size()));
        const int calculated = static_cast<int>(m_calculated.size());
        // One value vector is reused for every row, sized to all fields.
        std::vector<QVariant> values(fieldCount());
        for (const auto& row : rows) {
            const QueryRow view(query, row);
            for (int c = 0; c < calculated; ++c)
                values[c] = m_calculated[c].compute ? m_calculated[c].compute(view) : QVariant();
            for (int i = 0; i < query.fieldCount() && i < static_cast<int>(row.size()); ++i)
                values[calculated + i] = toVariant(row[i]);
            appendRecord(values);
        }
    } catch (...) {
        endUpdate();
        throw;
    }
    endUpdate();
}

void QueryModel::openAndLoad(db::Query& query)
{
    beginUpdate();
    removeAllRecords();
    removeAllFields();
    try {
        const int calculated = static_cast<int>(m_calculated.size());
        int columns = 0;
        std::vector<QVariant> values;
        // Per text column: the strings already stored, so equal texts share one copy.
        constexpr int MaxShared = 4096;
        // One map per query column, keyed by the raw text; non-text columns leave theirs empty.
        std::vector<QHash<std::string, QString>> shared;
        // Runs on the first row, or after openEach when no row came; values doubles as the flag,
        // empty until this sizes it.
        const auto defineFields = [&] {
            for (const CalculatedField& c : m_calculated)
                addField(c.name, c.type);
            columns = query.fieldCount();
            for (int i = 0; i < columns; ++i) {
                FieldType type = FieldType::Text;
                // The declared type decides, so timestamps are always DateTime here, unlike load,
                // which picks Date when no value has a time of day; types not listed become Text.
                switch (query.fieldType(i)) {
                case db::Value::Type::Integer:
                    type = FieldType::Integer;
                    break;
                case db::Value::Type::Double:
                    type = FieldType::Float;
                    break;
                case db::Value::Type::Timestamp:
                    type = FieldType::DateTime;
                    break;
                default:
                    break;
                }
                addField(QString::fromStdString(query.fieldName(i)), type);
            }
            applyFieldFormats();
            values.resize(fieldCount());
            shared.resize(columns);
        };
        query.openEach([&](const std::vector<db::Value>& row) {
            if (values.empty())
                defineFields();
            const QueryRow view(query, row);
            for (int c = 0; c < calculated; ++c)
                values[c] = m_calculated[c].compute ? m_calculated[c].compute(view) : QVariant();
            for (int i = 0; i < columns && i < static_cast<int>(row.size()); ++i) {
                const db::Value& v = row[i];
                // A hit reuses the stored QString, which shares its data with every other copy of
                // that text.
                if (v.type() == db::Value::Type::Text) {
                    auto& known = shared[i];
                    std::string text = v.asString();
                    auto it = known.find(text);
                    if (it == known.end()) {
                        QString s = QString::fromStdString(text);
                        // Once a column has stored 4096 texts, new ones are still converted but no
                        // longer kept; the stored ones go on being shared.
                        if (known.size() < MaxShared)
                            known.insert(std::move(text), s);
                        values[calculated + i] = s;
                    } else {
                        values[calculated + i] = it.value();
                    }
                } else {
                    values[calculated + i] = toVariant(v);
                }
            }
            appendRecord(values);
        });
        if (values.empty())
            defineFields(); // no rows: the fields all the same
    } catch (...) {
        // On failure everything added is removed, so the model is left with no fields and no rows.
        removeAllRecords();
        removeAllFields();
        endUpdate();
        throw;
    }
    endUpdate();
}

} // namespace quorist::widgets
