/*
 * Reads binary form definitions that begin with the signature TPF0 and turns a grid's record into
 * a widgets::GridDefinition. FormReader buffers a QIODevice and throws FormStreamError, naming the
 * byte offset, on a short stream or bad data. The Skip and Read functions walk values that each
 * start with a type byte, and records made of a header, properties up to a zero byte and child
 * records up to another zero byte. FindGridDefinition scans the whole tree for a record's offset
 * by class and name; ReadGridDefinition reads one record from where the device stands, and
 * GridDefinitionFromRecord rejects any property it does not know. One per-thread depth counter,
 * raised by every recursive reader, bounds nesting.
 */
#include "desktop/FormStream.h"

#include <QDir>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>

// Q_INIT_RESOURCE may not be used inside a namespace.
static void registerFormResources()
{
    Q_INIT_RESOURCE(quorist_forms);
}

namespace quorist::desktop {

namespace {

constexpr char Signature[4] = {'T', 'P', 'F', '0'};
// A first record byte whose high four bits are all set is a prefix; its low four bits are flags,
// and with FlagChildPosition an integer value follows it.
constexpr std::uint8_t PrefixMask = 0xF0;
constexpr std::uint8_t FlagChildPosition = 0x02;
// Deeper nesting than any definition holds means a damaged stream; stopping there keeps a
// damaged stream from exhausting the stack.
constexpr int MaxDepth = 200;

using Type = FormValue::Type;

// Raises the shared depth for the life of one recursive call and fails once it passes MaxDepth; a
// fully constructed guard gives its level back when its call ends, by return or by an exception
// from deeper down.
class DepthGuard final {
public:
    DepthGuard(FormReader& reader, int& depth) : m_depth(depth)
    {
        if (++m_depth > MaxDepth)
            reader.fail(QStringLiteral("values or components nested too deeply"));
    }
    ~DepthGuard() { --m_depth; }

private:
    int& m_depth;
};

// Shared by the value, property, record and search readers, so a list inside a collection inside a
// record counts every level; thread_local keeps readers on different threads apart.
thread_local int t_depth = 0;

std::uint32_t readUInt32(FormReader& reader)
{
    unsigned char b[4];
    reader.read(reinterpret_cast<char*>(b), 4);
    // Little-endian: the bytes 01 02 00 00 give 0x201, 513.
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

qint64 readIntegerData(FormReader& reader, Type type)
{
    switch (type) {
    case Type::Int8: {
        // The cast sign-extends, so the byte 0xFF reads as -1; Int16 and Int32 do the same at
        // their widths.
        return static_cast<std::int8_t>(reader.readByte());
    }
    case Type::Int16: {
        unsigned char b[2];
        reader.read(reinterpret_cast<char*>(b), 2);
        return static_cast<std::int16_t>(std::uint16_t(b[0] | b[1] << 8));
    }
    case Type::Int32:
        return static_cast<std::int32_t>(readUInt32(reader));
    default:
        break;
    }
    // Both callers in this file pass only the three types handled above.
    return 0;
}

// Int64 is left out here, unlike FormValue::isInteger, so a child position or a collection item's
// order must be an 8-, 16- or 32-bit integer.
bool isIntegerType(std::uint8_t type)
{
    return type == std::uint8_t(Type::Int8) || type == std::uint8_t(Type::Int16) || type == std::uint8_t(Type::Int32);
}

// An integer value (type byte and data) where the format requires one.
qint64 readIntegerValue(FormReader& reader, const char* what)
{
    const std::uint8_t type = reader.readByte();
    if (!isIntegerType(type))
        reader.fail(QStringLiteral("%1 is not an integer (value type %2)").arg(QLatin1String(what)).arg(type));
    return readIntegerData(reader, Type(type));
}

// `count` bytes read in pieces of at most one read-ahead buffer: a damaged length larger than
// what the definition holds fails at its end instead of allocating for bytes that are not there.
QByteArray readCountedBytes(FormReader& reader, qint64 count)
{
    QByteArray bytes;
    while (count > 0) {
        const qint64 piece = std::min<qint64>(count, FormReader::BufferSize);
        const qsizetype at = bytes.size();
        bytes.resize(at + piece);
        reader.read(bytes.data() + at, piece);
        count -= piece;
    }
    return bytes;
}

// Skips a collection's items after its type byte.
void skipCollection(FormReader& reader)
{
    // Each item is an optional integer order, a list marker byte, properties up to a zero byte and
    // that zero; a zero byte where an item would start ends the collection, and the final read
    // takes it.
    while (reader.peekByte() != 0) {
        if (isIntegerType(reader.peekByte()))
            SkipStreamValue(reader); // the item's order number
        reader.readByte();           // the item's list marker
        while (reader.peekByte() != 0)
            SkipStreamProperty(reader);
        reader.readByte();
    }
    reader.readByte();
}

// Reads a component record's prefix, class name and name.
void readRecordHeader(FormReader& reader, FormComponent* into, QByteArray& className, QByteArray& name)
{
    std::uint8_t first = reader.peekByte();
    // The prefix is read only when present; a record without one leaves into's flags and
    // childPosition untouched.
    if ((first & PrefixMask) == PrefixMask) {
        reader.readByte();
        const std::uint8_t flags = first & 0x0F;
        std::optional<qint64> childPosition;
        if (flags & FlagChildPosition)
            childPosition = readIntegerValue(reader, "the child position");
        // FindComponentData passes no component, so the prefix is consumed and dropped.
        if (into) {
            into->flags = flags;
            into->childPosition = childPosition;
        }
    }
    className = reader.readShortString();
    // A zero length byte here means no class name, which every record needs.
    if (className.isEmpty())
        reader.fail(QStringLiteral("a component record without a class name"));
    name = reader.readShortString();
}

QString latin(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace

// --- FormReader

FormReader::FormReader(QIODevice& stream)
    : m_stream(stream)
    , m_bufferStart(stream.pos())
{
}

// A sequential device cannot seek back, so on one the read-ahead bytes stay consumed.
FormReader::~FormReader()
{
    // Give back what was read ahead, so the device stands after the last byte used.
    if (m_stream.isOpen() && !m_stream.isSequential())
        m_stream.seek(position());
}

// m_bufferStart moves past the buffer just used, so it stays the device offset of m_buffer[0]; a
// read that returns 0 or fails leaves m_end at 0, which readByte and read take as the end of the
// definition.
void FormReader::fill()
{
    m_bufferStart += m_end;
    m_next = 0;
    m_end = 0;
    const qint64 got = m_stream.read(m_buffer, BufferSize);
    if (got > 0)
        m_end = static_cast<int>(got);
}

std::uint8_t FormReader::readByte()
{
    if (m_next >= m_end) {
        fill();
        if (m_end == 0)
            fail(QStringLiteral("unexpected end of the definition"));
    }
    return static_cast<std::uint8_t>(m_buffer[m_next++]);
}

std::uint8_t FormReader::peekByte()
{
    // Stepping back is possible because readByte leaves the byte it returned in the current
    // buffer, at m_next - 1.
    const std::uint8_t b = readByte();
    --m_next;
    return b;
}

void FormReader::read(char* data, qint64 count)
{
    while (count > 0) {
        if (m_next >= m_end) {
            fill();
            if (m_end == 0)
                fail(QStringLiteral("unexpected end of the definition"));
        }
        // Copies at most what is left of the buffer and refills for the rest, so a count spanning
        // several buffers is read in turns.
        const int n = static_cast<int>(std::min<qint64>(count, m_end - m_next));
        std::memcpy(data, m_buffer + m_next, n);
        m_next += n;
        data += n;
        count -= n;
    }
}

QByteArray FormReader::readShortString()
{
    // The length byte allows 0 to 255 bytes; a zero length gives an empty array, which callers
    // read as a missing name or an end marker.
    const int length = readByte();
    QByteArray text(length, Qt::Uninitialized);
    read(text.data(), length);
    return text;
}

void FormReader::readSignature()
{
    char sig[4];
    read(sig, 4);
    if (std::memcmp(sig, Signature, 4) != 0)
        fail(QStringLiteral("the form signature TPF0 is missing"));
}

// Every reading failure throws here with position() at that moment, so this never returns.
void FormReader::fail(const QString& what) const
{
    throw FormStreamError(QStringLiteral("Damaged form definition at byte %1: %2").arg(position()).arg(what).toStdString());
}

// --- FormValue

bool FormValue::isInteger() const
{
    // Int64 counts as an integer here; Currency, although also read as a 64-bit integer, does not.
    return type == Type::Int8 || type == Type::Int16 || type == Type::Int32 || type == Type::Int64;
}

bool FormValue::isText() const
{
    return type == Type::String || type == Type::LString || type == Type::WString || type == Type::Utf8String;
}

// --- Skipping

void SkipStreamBytes(FormReader& reader, qint64 count)
{
    // Reads through the reader in pieces of at most 255 bytes, so 600 bytes go as 255, 255 and 90,
    // and a count beyond the stream's end fails there.
    char buffer[256];
    while (count > 0) {
        reader.read(buffer, std::min<qint64>(count, 255));
        count = count > 255 ? count - 255 : 0;
    }
}

void SkipStreamValue(FormReader& reader)
{
    DepthGuard guard(reader, t_depth);
    const std::uint8_t type = reader.readByte();
    switch (Type(type)) {
    case Type::Null:
    case Type::False:
    case Type::True:
    case Type::Nil:
        return;
    // List items run until a zero byte, which is then consumed.
    case Type::List:
        while (reader.peekByte() != 0)
            SkipStreamValue(reader);
        reader.readByte();
        return;
    case Type::Int8:
        SkipStreamBytes(reader, 1);
        return;
    case Type::Int16:
        SkipStreamBytes(reader, 2);
        return;
    case Type::Int32:
    // Single occupies four bytes like Int32, Extended ten, and Currency, Date and Int64 eight
    // each.
    case Type::Single:
        SkipStreamBytes(reader, 4);
        return;
    case Type::Extended:
        SkipStreamBytes(reader, 10);
        return;
    case Type::Currency:
    case Type::Date:
    case Type::Int64:
        SkipStreamBytes(reader, 8);
        return;
    case Type::String:
    case Type::Ident:
        // A one-byte length, then that many bytes.
        SkipStreamBytes(reader, reader.readByte());
        return;
    case Type::Binary:
    case Type::LString:
    case Type::Utf8String:
        // A 32-bit little-endian byte count, then the bytes.
        SkipStreamBytes(reader, readUInt32(reader));
        return;
    case Type::WString:
        // The count is in 16-bit units, so 3 means 6 bytes; it is widened first so a count near
        // 2^32 doubles without wrapping.
        SkipStreamBytes(reader, qint64(readUInt32(reader)) * 2);
        return;
    case Type::Set:
        // Names as short strings until one of length zero.
        for (;;) {
            const int length = reader.readByte();
            if (length == 0)
                return;
            SkipStreamBytes(reader, length);
        }
    case Type::Collection:
        skipCollection(reader);
        return;
    }
    // Reached for any type byte that no case names, since every case returns.
    reader.fail(QStringLiteral("unknown value type %1").arg(type));
}

void SkipStreamProperty(FormReader& reader)
{
    // A property is a short-string name and one value; an empty name fails.
    if (reader.readShortString().isEmpty())
        reader.fail(QStringLiteral("a property without a name"));
    SkipStreamValue(reader);
}

// --- Finding a record

void FindComponentData(const QByteArray& className, const QByteArray& componentName, qint64& position,
                       FormReader& reader)
{
    // The walk never stops at a match: it reads every record to the end of the tree, and each
    // match overwrites position, so the last matching record in stream order wins, a child after
    // its parent.
    DepthGuard guard(reader, t_depth);
    // The offset before the prefix, so a later read of the record sees its whole header.
    const qint64 start = reader.position();
    QByteArray recordClass, recordName;
    readRecordHeader(reader, nullptr, recordClass, recordName);
    // Only the record's names are upper-cased here; FindGridDefinition upper-cases the wanted
    // ones.
    if (recordClass.toUpper() == className && recordName.toUpper() == componentName)
        position = start;
    while (reader.peekByte() != 0)
        SkipStreamProperty(reader);
    reader.readByte();
    while (reader.peekByte() != 0)
        FindComponentData(className, componentName, position, reader);
    reader.readByte();
}

qint64 FindGridDefinition(const QString& className, const QString& componentName, QIODevice& stream)
{
    // The search starts from the device's first byte and its signature; -1 means no record
    // matched. When the reader ends, the device stands after the root record, not at the match.
    stream.seek(0);
    qint64 position = -1;
    FormReader reader(stream);
    reader.readSignature();
    FindComponentData(className.toUtf8().toUpper(), componentName.toUtf8().toUpper(), position, reader);
    return position;
}

// --- Reading values and records

FormValue ReadStreamValue(FormReader& reader)
{
    DepthGuard guard(reader, t_depth);
    FormValue v;
    const std::uint8_t type = reader.readByte();
    v.type = Type(type);
    switch (v.type) {
    case Type::Null:
    case Type::False:
    case Type::True:
    case Type::Nil:
        return v;
    case Type::List:
        while (reader.peekByte() != 0)
            v.list.push_back(ReadStreamValue(reader));
        reader.readByte();
        return v;
    case Type::Int8:
    case Type::Int16:
    case Type::Int32:
        // Sign-extended into the 64-bit field.
        v.integer = readIntegerData(reader, v.type);
        return v;
    case Type::Int64:
    case Type::Currency: {
        const std::uint64_t low = readUInt32(reader);
        const std::uint64_t high = readUInt32(reader);
        // Low word first; Int64 and Currency both keep the raw 64-bit integer.
        v.integer = static_cast<qint64>(low | high << 32);
        return v;
    }
    // An 80-bit extended float: bytes 0 to 7 are a little-endian mantissa with its leading bit
    // explicit, bytes 8 and 9 a 15-bit exponent biased by 16383 plus the sign bit. The value is
    // mantissa x 2^(exponent - 16383 - 63); 1.0 has mantissa 2^63 and exponent 16383, giving 2^63
    // x 2^-63 = 1. The double keeps only the top 53 mantissa bits.
    case Type::Extended: {
        unsigned char b[10];
        reader.read(reinterpret_cast<char*>(b), 10);
        std::uint64_t mantissa = 0;
        for (int i = 7; i >= 0; --i)
            mantissa = mantissa << 8 | b[i];
        const int exponent = (b[9] & 0x7F) << 8 | b[8];
        const bool negative = b[9] & 0x80;
        double value = 0;
        if (exponent != 0 || mantissa != 0)
            value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
        v.real = negative ? -value : value;
        return v;
    }
    case Type::Single: {
        // The four bytes are the float's bit pattern, copied rather than cast.
        const std::uint32_t bits = readUInt32(reader);
        float f;
        std::memcpy(&f, &bits, 4);
        v.real = f;
        return v;
    }
    case Type::Date: {
        // Eight bytes, low word first, copied as the bit pattern of the double in real.
        const std::uint64_t low = readUInt32(reader);
        const std::uint64_t high = readUInt32(reader);
        const std::uint64_t bits = low | high << 32;
        std::memcpy(&v.real, &bits, 8);
        return v;
    }
    case Type::String:
    case Type::Ident:
        v.text = latin(reader.readShortString());
        return v;
    case Type::LString:
    case Type::Utf8String:
    case Type::Binary: {
        // LString and Utf8String are decoded as UTF-8; Binary keeps the bytes unchanged.
        const QByteArray bytes = readCountedBytes(reader, readUInt32(reader));
        if (v.type == Type::Binary)
            v.binary = bytes;
        else
            v.text = QString::fromUtf8(bytes);
        return v;
    }
    case Type::WString: {
        const std::uint32_t length = readUInt32(reader);
        const QByteArray bytes = readCountedBytes(reader, qint64(length) * 2);
        std::vector<char16_t> units(length);
        // Each pair of bytes is one little-endian UTF-16 unit, so 41 00 gives 'A'.
        for (std::uint32_t i = 0; i < length; ++i)
            units[i] = char16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8);
        v.text = QString::fromUtf16(units.data(), static_cast<qsizetype>(length));
        return v;
    }
    case Type::Set:
        for (;;) {
            const QByteArray name = reader.readShortString();
            if (name.isEmpty())
                return v;
            v.names.append(latin(name));
        }
    case Type::Collection:
        // Laid out as skipCollection expects, but each item's order and properties are kept.
        while (reader.peekByte() != 0) {
            FormCollectionItem item;
            if (isIntegerType(reader.peekByte()))
                item.order = readIntegerValue(reader, "a collection item's order");
            reader.readByte(); // the item's list marker
            while (reader.peekByte() != 0) {
                FormProperty p;
                p.name = latin(reader.readShortString());
                if (p.name.isEmpty())
                    reader.fail(QStringLiteral("a property without a name"));
                p.value = ReadStreamValue(reader);
                item.properties.push_back(std::move(p));
            }
            reader.readByte();
            v.items.push_back(std::move(item));
        }
        reader.readByte();
        return v;
    }
    reader.fail(QStringLiteral("unknown value type %1").arg(type));
}

FormComponent ReadComponentRecord(FormReader& reader)
{
    DepthGuard guard(reader, t_depth);
    FormComponent c;
    QByteArray className, name;
    readRecordHeader(reader, &c, className, name);
    c.className = latin(className);
    c.name = latin(name);
    // A record is its header, properties up to a zero byte, that zero, child records up to another
    // zero byte and that zero. The loop has seen a nonzero length byte, so no property name read
    // here is empty.
    while (reader.peekByte() != 0) {
        FormProperty p;
        p.name = latin(reader.readShortString());
        p.value = ReadStreamValue(reader);
        c.properties.push_back(std::move(p));
    }
    reader.readByte();
    while (reader.peekByte() != 0)
        c.children.push_back(ReadComponentRecord(reader));
    reader.readByte();
    return c;
}

// --- The grid definition

namespace {

// Names the failing property as owner.property, such as Grid.Caption.
[[noreturn]] void badProperty(const QString& owner, const QString& property, const QString& what)
{
    throw FormStreamError(QStringLiteral("Error reading %1.%2: %3").arg(owner, property, what).toStdString());
}

int intValue(const QString& owner, const FormProperty& p)
{
    if (!p.value.isInteger())
        badProperty(owner, p.name, QStringLiteral("an integer was expected"));
    return static_cast<int>(p.value.integer);
}

QString textValue(const QString& owner, const FormProperty& p)
{
    if (!p.value.isText())
        badProperty(owner, p.name, QStringLiteral("a string was expected"));
    return p.value.text;
}

QString identValue(const QString& owner, const FormProperty& p)
{
    if (p.value.type != Type::Ident)
        badProperty(owner, p.name, QStringLiteral("an identifier was expected"));
    return p.value.text;
}

bool boolValue(const QString& owner, const FormProperty& p)
{
    if (!p.value.isBoolean())
        badProperty(owner, p.name, QStringLiteral("True or False was expected"));
    // Once isBoolean accepts the value, only True gives true.
    return p.value.type == Type::True;
}

const std::vector<FormCollectionItem>& itemsValue(const QString& owner, const FormProperty& p)
{
    if (p.value.type != Type::Collection)
        badProperty(owner, p.name, QStringLiteral("a collection was expected"));
    return p.value.items;
}

bool is(const FormProperty& p, const char* name)
{
    // Property names match without regard to case, as do the identifiers below.
    return p.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

Qt::Alignment alignmentValue(const QString& owner, const FormProperty& p)
{
    // Each of the three alignments is centred vertically; any other identifier throws.
    const QString a = identValue(owner, p);
    if (a.compare(QLatin1String("taLeftJustify"), Qt::CaseInsensitive) == 0)
        return Qt::AlignLeft | Qt::AlignVCenter;
    if (a.compare(QLatin1String("taRightJustify"), Qt::CaseInsensitive) == 0)
        return Qt::AlignRight | Qt::AlignVCenter;
    if (a.compare(QLatin1String("taCenter"), Qt::CaseInsensitive) == 0)
        return Qt::AlignHCenter | Qt::AlignVCenter;
    badProperty(owner, p.name, QStringLiteral("unknown alignment %1").arg(a));
}

widgets::GridBandDef readBand(const QString& owner, const FormCollectionItem& item)
{
    // Properties a band does not name keep GridBandDef's own values; any property not listed
    // throws.
    widgets::GridBandDef band;
    for (const FormProperty& p : item.properties) {
        if (is(p, "Alignment"))
            band.alignment = alignmentValue(owner, p);
        else if (is(p, "Caption"))
            band.caption = textValue(owner, p);
        else if (is(p, "Width"))
            band.width = intValue(owner, p);
        else if (is(p, "Visible"))
            band.visible = boolValue(owner, p);
        else
            badProperty(owner, p.name, QStringLiteral("a band has no such property"));
    }
    return band;
}

widgets::GridSummaryItemDef readSummaryItem(const QString& owner, const FormCollectionItem& item)
{
    widgets::GridSummaryItemDef s;
    for (const FormProperty& p : item.properties) {
        if (is(p, "ColumnName")) {
            // Checked to be text, then dropped.
            textValue(owner, p); // the column it belongs to: informative
        } else if (is(p, "SummaryField")) {
            s.fieldName = textValue(owner, p);
        } else if (is(p, "SummaryFormat")) {
            s.format = textValue(owner, p);
        } else if (is(p, "SummaryType")) {
            const QString t = identValue(owner, p);
            if (t.compare(QLatin1String("cstCount"), Qt::CaseInsensitive) == 0)
                s.kind = widgets::SummaryKind::Count;
            else if (t.compare(QLatin1String("cstSum"), Qt::CaseInsensitive) == 0)
                s.kind = widgets::SummaryKind::Sum;
            else if (t.compare(QLatin1String("cstMin"), Qt::CaseInsensitive) == 0)
                s.kind = widgets::SummaryKind::Min;
            else if (t.compare(QLatin1String("cstMax"), Qt::CaseInsensitive) == 0)
                s.kind = widgets::SummaryKind::Max;
            else if (t.compare(QLatin1String("cstAvg"), Qt::CaseInsensitive) == 0)
                s.kind = widgets::SummaryKind::Average;
            else
                badProperty(owner, p.name, QStringLiteral("unknown summary type %1").arg(t));
        } else {
            badProperty(owner, p.name, QStringLiteral("a summary item has no such property"));
        }
    }
    return s;
}

// The summary group that group rows show: the default one (or the only one).
void readSummaryGroups(const QString& owner, const FormProperty& groups, widgets::GridDefinition& def)
{
    // Each group replaces the previous one until a default group has been taken; after that only
    // another default replaces it. For groups A, default B, C, default D the result is D; with no
    // default it is the last group. A group without BeginText or EndText gets the parentheses.
    bool haveDefault = false;
    for (const FormCollectionItem& item : itemsValue(owner, groups)) {
        bool isDefault = false;
        QString begin = QStringLiteral("("), end = QStringLiteral(")");
        std::vector<widgets::GridSummaryItemDef> items;
        for (const FormProperty& p : item.properties) {
            if (is(p, "DefaultGroup"))
                isDefault = boolValue(owner, p);
            else if (is(p, "BeginText"))
                begin = textValue(owner, p);
            else if (is(p, "EndText"))
                end = textValue(owner, p);
            else if (is(p, "Name"))
                textValue(owner, p);
            else if (is(p, "SummaryItems"))
                for (const FormCollectionItem& s : itemsValue(owner, p))
                    items.push_back(readSummaryItem(owner, s));
            else
                badProperty(owner, p.name, QStringLiteral("a summary group has no such property"));
        }
        if (haveDefault && !isDefault)
            continue;
        haveDefault = haveDefault || isDefault;
        def.summaryBeginText = begin;
        def.summaryEndText = end;
        def.summaryItems = std::move(items);
    }
}

void readOptions(const QString& owner, const FormProperty& p, widgets::GridOptions& o)
{
    if (p.value.type != Type::Set)
        badProperty(owner, p.name, QStringLiteral("a set was expected"));
    // All eight flags start off, so only the names in the set turn any on; keyField and
    // filterDropDownRows are left as they were.
    o.showBands = o.showGroupPanel = o.headerSort = o.incrementalSearch = false;
    o.multiSelect = o.filtering = o.filterCaseInsensitive = o.editing = false;
    for (const QString& name : p.value.names) {
        const auto eq = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
        if (eq("goBands"))
            o.showBands = true;
        else if (eq("goGroupPanel"))
            o.showGroupPanel = true;
        else if (eq("goHeaderSort"))
            o.headerSort = true;
        else if (eq("goIncrementalSearch"))
            o.incrementalSearch = true;
        else if (eq("goMultiSelect"))
            o.multiSelect = true;
        else if (eq("goFiltering"))
            o.filtering = true;
        else if (eq("goFilterCaseInsensitive"))
            o.filterCaseInsensitive = true;
        else if (eq("goEditing"))
            o.editing = true;
        else if (eq("goRowSelect") || eq("goLoadAllRecords"))
            ; // the grid always selects whole rows and holds all rows
        else
            badProperty(owner, p.name, QStringLiteral("unknown option %1").arg(name));
    }
}

widgets::GridColumnDef readColumn(const QString& gridName, const FormComponent& c)
{
    // Errors name the column as the grid's name, a dot and the column's name.
    const QString owner = gridName + QLatin1Char('.') + c.name;
    // The class name only has to end in Column, whatever its case, and a column may hold no child
    // records.
    if (!c.className.endsWith(QLatin1String("Column"), Qt::CaseInsensitive))
        throw FormStreamError(
            QStringLiteral("Error reading %1: a %2 is not a grid column").arg(owner, c.className).toStdString());
    if (!c.children.empty())
        throw FormStreamError(QStringLiteral("Error reading %1: a column holds no components").arg(owner).toStdString());
    widgets::GridColumnDef col;
    for (const FormProperty& p : c.properties) {
        if (is(p, "Caption")) {
            col.caption = textValue(owner, p);
        } else if (is(p, "Width")) {
            col.width = intValue(owner, p);
        } else if (is(p, "BandIndex")) {
            col.bandIndex = intValue(owner, p);
        } else if (is(p, "RowIndex")) {
            // Only row index 0 is accepted.
            if (intValue(owner, p) != 0)
                badProperty(owner, p.name, QStringLiteral("columns stand in one row"));
        } else if (is(p, "FieldName")) {
            col.fieldName = textValue(owner, p);
        } else if (is(p, "HeaderMaxLineCount")) {
            col.headerMaxLineCount = intValue(owner, p);
        } else if (is(p, "DisplayFormat")) {
            col.displayFormat = textValue(owner, p);
        } else if (is(p, "Alignment")) {
            col.alignment = alignmentValue(owner, p);
        } else if (is(p, "Visible")) {
            col.visible = boolValue(owner, p);
        } else if (is(p, "ReadOnly")) {
            col.readOnly = boolValue(owner, p);
        } else if (is(p, "GroupIndex")) {
            col.groupIndex = intValue(owner, p);
        } else if (is(p, "Sorted")) {
            const QString s = identValue(owner, p);
            // csNone clears sorted and leaves sortOrder alone; csUp and csDown set both.
            if (s.compare(QLatin1String("csNone"), Qt::CaseInsensitive) == 0) {
                col.sorted = false;
            } else if (s.compare(QLatin1String("csUp"), Qt::CaseInsensitive) == 0) {
                col.sorted = true;
                col.sortOrder = Qt::AscendingOrder;
            } else if (s.compare(QLatin1String("csDown"), Qt::CaseInsensitive) == 0) {
                col.sorted = true;
                col.sortOrder = Qt::DescendingOrder;
            } else {
                badProperty(owner, p.name, QStringLiteral("unknown sort %1").arg(s));
            }
        } else {
            badProperty(owner, p.name, QStringLiteral("a column has no such property"));
        }
    }
    return col;
}

} // namespace

GridFormDefinition GridDefinitionFromRecord(const FormComponent& grid)
{
    GridFormDefinition out;
    widgets::GridDefinition& def = out.definition;
    const QString& owner = grid.name;
    for (const FormProperty& p : grid.properties) {
        // Placement and tab order are only checked to be integers, then dropped.
        if (is(p, "Left") || is(p, "Top") || is(p, "Width") || is(p, "Height") || is(p, "TabOrder")) {
            intValue(owner, p); // placed by the page's layout
        } else if (is(p, "Align")) {
            identValue(owner, p);
        } else if (is(p, "KeyField")) {
            def.options.keyField = textValue(owner, p);
        } else if (is(p, "DataSource")) {
            out.dataSource = identValue(owner, p);
        } else if (is(p, "Bands")) {
            for (const FormCollectionItem& item : itemsValue(owner, p))
                def.bands.push_back(readBand(owner, item));
        } else if (is(p, "SummaryGroups")) {
            readSummaryGroups(owner, p, def);
        } else if (is(p, "SummarySeparator")) {
            def.summarySeparator = textValue(owner, p);
        } else if (is(p, "Filter.Criteria")) {
            // Only its type is checked.
            if (p.value.type != Type::Binary)
                badProperty(owner, p.name, QStringLiteral("binary data was expected"));
            // The design-time row filter: the definitions carry none worth keeping.
        } else if (is(p, "Filter.DropDownCount")) {
            def.options.filterDropDownRows = intValue(owner, p);
        } else if (is(p, "Options")) {
            readOptions(owner, p, def.options);
        } else {
            badProperty(owner, p.name, QStringLiteral("a grid has no such property"));
        }
    }
    // Every child record of the grid must be a column; readColumn throws on any other.
    for (const FormComponent& child : grid.children)
        def.columns.push_back(readColumn(owner, child));
    for (const widgets::GridColumnDef& col : def.columns) {
        // Band indexes are checked only when the grid has bands: with two bands an index of 2 or
        // -1 throws, with none any index passes.
        if (!def.bands.empty() && (col.bandIndex < 0 || col.bandIndex >= static_cast<int>(def.bands.size())))
            throw FormStreamError(QStringLiteral("Error reading %1: a column's band index %2 names no band")
                                      .arg(owner)
                                      .arg(col.bandIndex)
                                      .toStdString());
    }
    return out;
}

GridFormDefinition ReadGridDefinition(QIODevice& stream)
{
    // Reads no signature and starts where the device stands, so the device must be at a record's
    // first byte, such as a position FindGridDefinition returned.
    FormReader reader(stream);
    return GridDefinitionFromRecord(ReadComponentRecord(reader));
}

// --- Definitions compiled into the program

void InitFormResources()
{
    // A function-local static, initialised once even across threads, so the resources are
    // registered on the first call only.
    static const bool registered = (registerFormResources(), true);
    (void)registered;
}

QString FormResourcePath(const QString& windowClassName)
{
    InitFormResources();
    // Looks in the compiled-in :/forms directory for a file whose whole name equals
    // windowClassName regardless of case, with no extension added; an empty string when none does.
    const QDir forms(QStringLiteral(":/forms"));
    for (const QString& entry : forms.entryList(QDir::Files)) {
        if (entry.compare(windowClassName, Qt::CaseInsensitive) == 0)
            return forms.filePath(entry);
    }
    return {};
}

} // namespace quorist::desktop
