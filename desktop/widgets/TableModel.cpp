#include "widgets/TableModel.h"

#include "widgets/DisplayFormat.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace quorist::widgets {

namespace {

constexpr qint64 secondsPerDay = 86400;

bool usesInts(FieldType t) { return t == FieldType::Integer || t == FieldType::Date || t == FieldType::DateTime; }

qint64 toInteger(const QVariant& v)
{
    const int id = v.typeId();
    if (id == QMetaType::Double || id == QMetaType::Float)
        return qRound64(v.toDouble());
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    if (ok)
        return i;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? qRound64(d) : 0;
}

// Dates are kept as seconds counted from the start of Julian day 0.
bool toSeconds(const QVariant& v, bool keepTime, qint64* out)
{
    QDateTime dt;
    switch (v.typeId()) {
    case QMetaType::QDate:
        dt = QDateTime(v.toDate(), QTime(0, 0));
        break;
    case QMetaType::QDateTime:
        dt = v.toDateTime();
        break;
    default: {
        const QString s = v.toString().trimmed();
        dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
    }
    }
    if (!dt.isValid() || !dt.date().isValid())
        return false;
    const qint64 secs = keepTime && dt.time().isValid() ? dt.time().msecsSinceStartOfDay() / 1000 : 0;
    *out = dt.date().toJulianDay() * secondsPerDay + secs;
    return true;
}

} // namespace

TableModel::TableModel(QObject* parent) : QAbstractTableModel(parent) {}

TableModel::~TableModel() = default;

int TableModel::addField(const QString& name, FieldType type, int size, const QString& displayFormat)
{
    if (!updating())
        beginResetModel();
    Field f;
    f.name = name;
    f.type = type;
    f.size = size;
    f.displayFormat = displayFormat;
    f.nulls.assign(m_rowCount, 1);
    if (usesInts(type))
        f.ints.assign(m_rowCount, 0);
    else if (type == FieldType::Float)
        f.reals.assign(m_rowCount, 0.0);
    else
        f.texts.resize(m_rowCount);
    m_fields.push_back(std::move(f));
    m_nameCache.clear();
    if (!updating())
        endResetModel();
    return fieldCount() - 1;
}

QString TableModel::fieldName(int field) const { return m_fields.at(field).name; }
FieldType TableModel::fieldType(int field) const { return m_fields.at(field).type; }
int TableModel::fieldSize(int field) const { return m_fields.at(field).size; }
QString TableModel::fieldDisplayFormat(int field) const { return m_fields.at(field).displayFormat; }

void TableModel::setFieldDisplayFormat(int field, const QString& format)
{
    m_fields.at(field).displayFormat = format;
    if (!updating() && m_rowCount > 0)
        emit dataChanged(index(0, field), index(m_rowCount - 1, field));
}

int TableModel::fieldIndex(const QString& name) const
{
    const auto it = m_nameCache.constFind(name);
    if (it != m_nameCache.constEnd())
        return it.value();
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            m_nameCache.insert(name, i);
            return i;
        }
    }
    return -1;
}

QVariant TableModel::load(const Field& f, int row) const
{
    if (f.nulls[row])
        return {};
    switch (f.type) {
    case FieldType::Integer:
        return QVariant::fromValue<qlonglong>(f.ints[row]);
    case FieldType::Float:
        return f.reals[row];
    case FieldType::Text:
        return f.texts[row];
    case FieldType::Date:
        return QDate::fromJulianDay(f.ints[row] / secondsPerDay);
    case FieldType::DateTime: {
        const qint64 s = f.ints[row];
        return QDateTime(QDate::fromJulianDay(s / secondsPerDay),
                         QTime::fromMSecsSinceStartOfDay(int(s % secondsPerDay) * 1000));
    }
    }
    return {};
}

QVariant TableModel::value(int row, int field) const
{
    if (row < 0 || row >= m_rowCount || field < 0 || field >= fieldCount())
        return {};
    return load(m_fields[field], row);
}

bool TableModel::isNull(int row, int field) const
{
    if (row < 0 || row >= m_rowCount || field < 0 || field >= fieldCount())
        return true;
    return m_fields[field].nulls[row] != 0;
}

QVariant TableModel::convertValue(int field, const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    const Field& f = m_fields.at(field);
    switch (f.type) {
    case FieldType::Integer:
        return QVariant::fromValue<qlonglong>(toInteger(value));
    case FieldType::Float:
        return value.toDouble();
    case FieldType::Text: {
        const QString s = value.toString();
        return f.size > 0 && s.size() > f.size ? s.left(f.size) : s;
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        qint64 secs = 0;
        if (!toSeconds(value, f.type == FieldType::DateTime, &secs))
            return {};
        Field tmp;
        tmp.type = f.type;
        tmp.ints = {secs};
        tmp.nulls = {0};
        return load(tmp, 0);
    }
    }
    return {};
}

void TableModel::store(Field& f, int row, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        f.nulls[row] = 1;
        return;
    }
    switch (f.type) {
    case FieldType::Integer:
        f.ints[row] = toInteger(value);
        f.nulls[row] = 0;
        return;
    case FieldType::Float: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        f.reals[row] = ok ? d : 0.0;
        f.nulls[row] = 0;
        return;
    }
    case FieldType::Text: {
        QString s = value.toString();
        if (f.size > 0 && s.size() > f.size)
            s.truncate(f.size);
        f.texts[row] = std::move(s);
        f.nulls[row] = 0;
        return;
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        qint64 secs = 0;
        if (toSeconds(value, f.type == FieldType::DateTime, &secs)) {
            f.ints[row] = secs;
            f.nulls[row] = 0;
        } else {
            f.nulls[row] = 1;
        }
        return;
    }
    }
}

void TableModel::setValue(int row, int field, const QVariant& value)
{
    if (row < 0 || row >= m_rowCount || field < 0 || field >= fieldCount())
        throw std::out_of_range("TableModel::setValue: no such cell");
    store(m_fields[field], row, value);
    if (!updating())
        emit dataChanged(index(row, field), index(row, field));
}

QString TableModel::displayText(int row, int field, const QString& format) const
{
    if (row < 0 || row >= m_rowCount || field < 0 || field >= fieldCount())
        return {};
    const Field& f = m_fields[field];
    if (f.nulls[row])
        return {};
    if (f.type == FieldType::Text)
        return f.texts[row];
    return formatValue(load(f, row), f.type, format.isEmpty() ? f.displayFormat : format);
}

int TableModel::compare(int rowA, int rowB, int field) const
{
    const Field& f = m_fields[field];
    const bool nullA = f.nulls[rowA] != 0, nullB = f.nulls[rowB] != 0;
    if (nullA || nullB)
        return int(nullB) - int(nullA);
    switch (f.type) {
    case FieldType::Integer:
    case FieldType::Date:
    case FieldType::DateTime: {
        const qint64 a = f.ints[rowA], b = f.ints[rowB];
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case FieldType::Float: {
        const double a = f.reals[rowA], b = f.reals[rowB];
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case FieldType::Text:
        return f.texts[rowA].compare(f.texts[rowB], Qt::CaseInsensitive);
    }
    return 0;
}

void TableModel::beginUpdate()
{
    if (m_updateDepth++ == 0)
        beginResetModel();
}

void TableModel::endUpdate()
{
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0)
        endResetModel();
}

int TableModel::appendRecord(const std::vector<QVariant>& values)
{
    const int row = m_rowCount;
    if (!updating())
        beginInsertRows({}, row, row);
    for (int i = 0; i < fieldCount(); ++i) {
        Field& f = m_fields[i];
        f.nulls.push_back(1);
        if (usesInts(f.type))
            f.ints.push_back(0);
        else if (f.type == FieldType::Float)
            f.reals.push_back(0.0);
        else
            f.texts.emplace_back();
        if (i < static_cast<int>(values.size()))
            store(f, row, values[i]);
    }
    ++m_rowCount;
    if (!updating())
        endInsertRows();
    return row;
}

void TableModel::removeAllRecords()
{
    if (!updating())
        beginResetModel();
    for (Field& f : m_fields) {
        f.nulls.clear();
        f.ints.clear();
        f.reals.clear();
        f.texts.clear();
    }
    m_rowCount = 0;
    if (!updating())
        endResetModel();
}

void TableModel::removeAllFields()
{
    if (!updating())
        beginResetModel();
    m_fields.clear();
    m_nameCache.clear();
    m_rowCount = 0;
    if (!updating())
        endResetModel();
}

void TableModel::reserveRecords(int count)
{
    for (Field& f : m_fields) {
        f.nulls.reserve(count);
        if (usesInts(f.type))
            f.ints.reserve(count);
        else if (f.type == FieldType::Float)
            f.reals.reserve(count);
        else
            f.texts.reserve(count);
    }
}

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rowCount; }

int TableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : fieldCount(); }

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount || index.column() >= fieldCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
    case RawValueRole:
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const FieldType t = m_fields[index.column()].type;
        const bool number = t == FieldType::Integer || t == FieldType::Float;
        return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= fieldCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
    case FieldNameRole:
        return m_fields[section].name;
    case DisplayFormatRole:
        return m_fields[section].displayFormat;
    default:
        return {};
    }
}

} // namespace quorist::widgets
