/*
 * Each field holds one typed vector for its type (ints for Integer, Date and DateTime, reals for
 * Float, texts for Text) plus a byte per row in nulls; those two vectors always hold m_rowCount
 * entries. Values go in through store, which converts a QVariant to the field's type, and come out
 * through load, value and displayText. Dates are packed into ints as seconds counted from the
 * start of Julian day 0. Structural changes send a reset or a row insert, but inside a
 * beginUpdate/endUpdate batch they send nothing, and the outermost endUpdate sends one reset.
 */
#include "widgets/TableModel.h"

#include "widgets/DisplayFormat.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace quorist::widgets {

namespace {

constexpr qint64 secondsPerDay = 86400;

// Date and DateTime share the integer vector, so all three of these types take the ints branch
// when vectors are sized, grown or reserved.
bool usesInts(FieldType t) { return t == FieldType::Integer || t == FieldType::Date || t == FieldType::DateTime; }

// Doubles round to the nearest whole number (2.5 gives 3). Other values try an integer conversion
// first and then a double, so the text "7.6" gives 8, and text that converts to neither gives 0.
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

// Dates are kept as seconds counted from the start of Julian day 0. Dates and times are
// taken apart without building local date-times, which costs a time-zone look-up each.
bool toSeconds(const QVariant& v, bool keepTime, qint64* out)
{
    QDate date;
    // Starts at midnight, so a plain date value packs with zero seconds.
    QTime time(0, 0);
    switch (v.typeId()) {
    case QMetaType::QDate:
        date = v.toDate();
        break;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        date = dt.date();
        time = dt.time();
        break;
    }
    // Text is tried as an ISO date-time first and then as an ISO date alone; text that fits
    // neither leaves the date invalid, and the function returns false.
    default: {
        const QString s = v.toString().trimmed();
        const QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (dt.isValid()) {
            date = dt.date();
            time = dt.time();
        } else {
            date = QDate::fromString(s, Qt::ISODate);
        }
    }
    }
    if (!date.isValid())
        return false;
    // Without keepTime the time is dropped. Milliseconds are cut to whole seconds, so 10:30:15.900
    // gives 37815.
    const qint64 secs = keepTime && time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
    *out = date.toJulianDay() * secondsPerDay + secs;
    return true;
}

// Integer division recovers the day, and the remainder recovers the time of day.
QDate dateOf(qint64 secs) { return QDate::fromJulianDay(secs / secondsPerDay); }
QTime timeOf(qint64 secs) { return QTime::fromMSecsSinceStartOfDay(int(secs % secondsPerDay) * 1000); }

} // namespace

TableModel::TableModel(QObject* parent) : QAbstractTableModel(parent) {}

TableModel::~TableModel() = default;

int TableModel::addField(const QString& name, FieldType type, int size, const QString& displayFormat)
{
    // Outside a batch, adding a field resets the views at once; inside one, the reset waits for
    // the outermost endUpdate.
    if (!updating())
        beginResetModel();
    Field f;
    f.name = name;
    f.type = type;
    f.size = size;
    f.displayFormat = displayFormat;
    // Rows that already exist get null in the new field. Placeholder entries keep the field's
    // vectors at m_rowCount entries.
    f.nulls.assign(m_rowCount, 1);
    if (usesInts(type))
        f.ints.assign(m_rowCount, 0);
    else if (type == FieldType::Float)
        f.reals.assign(m_rowCount, 0.0);
    else
        f.texts.resize(m_rowCount);
    m_fields.push_back(std::move(f));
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
    // Only this column is announced as changed; inside a batch the closing reset covers it
    // instead.
    if (!updating() && m_rowCount > 0)
        emit dataChanged(index(0, field), index(m_rowCount - 1, field));
}

// Returns the first matching field.
int TableModel::fieldIndex(const QString& name) const
{
    // Names are mostly written as defined: an exact comparison first is much cheaper.
    const int n = fieldCount();
    for (int i = 0; i < n; ++i)
        if (m_fields[i].name == name)
            return i;
    for (int i = 0; i < n; ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TableModel::load(const Field& f, int row) const
{
    // A null cell gives an invalid QVariant whatever the field's type.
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
        return dateOf(f.ints[row]);
    case FieldType::DateTime:
        return QDateTime(dateOf(f.ints[row]), timeOf(f.ints[row]));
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

// Converts like store but keeps nothing. A Text field of size 3 turns "abcdef" into "abc", and an
// unreadable date gives an invalid QVariant, the same as null.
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
        if (f.type == FieldType::Date)
            return dateOf(secs);
        return QDateTime(dateOf(secs), timeOf(secs));
    }
    }
    return {};
}

void TableModel::store(Field& f, int row, const QVariant& value)
{
    // A value that is invalid or null only sets the null flag, so the old typed entry stays in
    // place but is hidden.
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
        // A Float value that does not convert is stored as 0.0, not null; an unreadable date below
        // is stored as null.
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
    // Unlike value and isNull, which return defaults, a bad cell here throws.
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
    // A format passed in overrides the field's own; Text cells ignore any format.
    const QString& fmt = format.isEmpty() ? f.displayFormat : format;
    switch (f.type) {
    case FieldType::Text:
        return f.texts[row];
    case FieldType::Date:
        return formatDateTime(dateOf(f.ints[row]), QTime(0, 0), fmt, false);
    case FieldType::DateTime:
        return formatDateTime(dateOf(f.ints[row]), timeOf(f.ints[row]), fmt, true);
    default:
        // Integer and Float cells are formatted from their loaded QVariant.
        return formatValue(load(f, row), f.type, fmt);
    }
}

int TableModel::compare(int rowA, int rowB, int field) const
{
    const Field& f = m_fields[field];
    const bool nullA = f.nulls[rowA] != 0, nullB = f.nulls[rowB] != 0;
    // Nulls sort first: null against non-null gives 0 - 1 = -1, and two nulls give 0.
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
    // Only the first level opens a reset; nested calls just raise the depth.
    if (m_updateDepth++ == 0)
        beginResetModel();
}

void TableModel::endUpdate()
{
    // An unmatched endUpdate is ignored, so the depth never goes below zero.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0)
        endResetModel();
}

int TableModel::appendRecord(const std::vector<QVariant>& values)
{
    const int row = m_rowCount;
    // Outside a batch, views get a single-row insert rather than a reset.
    if (!updating())
        beginInsertRows({}, row, row);
    for (int i = 0; i < fieldCount(); ++i) {
        Field& f = m_fields[i];
        // Every field grows by a null placeholder first. Values beyond fieldCount are ignored, and
        // fields with no value given stay null.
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
    // The count rises only after every field has its entry, so rowCount never runs ahead of the
    // vectors.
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
        // All four vectors are cleared whatever the type; the fields themselves remain.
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
    // Removing the fields also sets the row count to zero, since no per-field storage is left.
    m_rowCount = 0;
    if (!updating())
        endResetModel();
}

void TableModel::reserveRecords(int count)
{
    // Only capacity changes here: no signal is sent and no size changes.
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

// A valid parent gets no rows, which keeps the model flat.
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
    // Edit and raw roles give the typed value, while the display role gives the formatted text.
    case RawValueRole:
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const FieldType t = m_fields[index.column()].type;
        // Numbers are right-aligned; text and dates are left-aligned.
        const bool number = t == FieldType::Integer || t == FieldType::Float;
        return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range fall back to the base class.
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
