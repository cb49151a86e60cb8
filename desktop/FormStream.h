#pragma once
// Reading window definitions kept in the binary form-stream format ("TPF0"): the walk that
// finds a component's record by class and name, the skipping of values by their type, the
// reading of one record into plain values, and the grid definition built from a grid's
// record. Qt Core only: no widget is touched here, so all of it is testable on byte arrays.
//
// Layout of a stream: the signature "TPF0", then one component record (the window):
//   [prefix] class-name component-name property* 0 child-record* 0
// where a name is a length byte and that many bytes, the optional prefix is a byte whose
// upper four bits are set (its lower bits are flags: 1 inherited, 2 child position,
// 4 inline; with flag 2 an integer value follows), and a property is a name followed by
// one value: a type byte and its data (see FormValue::Type).

#include "widgets/GridDefinition.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class QIODevice;

namespace quorist::desktop {

// A damaged or truncated definition. The message names what was wrong and where.
class FormStreamError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Buffered reader over a device, from the device's current position. It reads ahead in
// blocks of BufferSize bytes; position() is the logical position of the next byte. When
// it goes, the device is set back to that position, so the caller can go on from there.
class FormReader final {
public:
    static constexpr int BufferSize = 4096;

    explicit FormReader(QIODevice& stream);
    ~FormReader();
    FormReader(const FormReader&) = delete;
    FormReader& operator=(const FormReader&) = delete;

    qint64 position() const { return m_bufferStart + m_next; }

    std::uint8_t readByte();
    std::uint8_t peekByte();
    void read(char* data, qint64 count);
    // A length byte and that many bytes.
    QByteArray readShortString();
    // The four bytes "TPF0".
    void readSignature();

    // A FormStreamError naming the position.
    [[noreturn]] void fail(const QString& what) const;

private:
    void fill();

    QIODevice& m_stream;
    qint64 m_bufferStart = 0; // device position of m_buffer[0]
    int m_next = 0;           // next unread byte in m_buffer
    int m_end = 0;            // bytes held in m_buffer
    char m_buffer[BufferSize];
};

struct FormCollectionItem;

struct FormValue {
    enum class Type : std::uint8_t {
        Null = 0,       // also the end of a list
        List = 1,       // values up to a zero byte
        Int8 = 2,
        Int16 = 3,
        Int32 = 4,
        Extended = 5,   // 10-byte float
        String = 6,     // length byte + bytes
        Ident = 7,      // length byte + bytes
        False = 8,
        True = 9,
        Binary = 10,    // 4-byte length + bytes
        Set = 11,       // names up to an empty name
        LString = 12,   // 4-byte length + bytes
        Nil = 13,
        Collection = 14,
        Single = 15,    // 4 bytes
        Currency = 16,  // 8 bytes
        Date = 17,      // 8 bytes
        WString = 18,   // 4-byte length + twice that many bytes
        Int64 = 19,     // 8 bytes
        Utf8String = 20, // 4-byte length + bytes
    };

    Type type = Type::Null;
    qint64 integer = 0;   // Int8..Int32, Int64, Currency (raw, x10000)
    double real = 0;      // Extended, Single, Date
    QString text;         // String, Ident, LString, WString, Utf8String
    QByteArray binary;    // Binary
    QStringList names;    // Set
    std::vector<FormValue> list;                // List
    std::vector<FormCollectionItem> items;      // Collection

    bool isInteger() const;
    bool isText() const; // String, LString, WString, Utf8String
    bool isBoolean() const { return type == Type::False || type == Type::True; }
};

struct FormProperty {
    QString name; // dotted for nested properties: "Filter.Criteria"
    FormValue value;
};

struct FormCollectionItem {
    std::optional<qint64> order; // the item's order number, when the stream holds one
    std::vector<FormProperty> properties;
};

struct FormComponent {
    std::uint8_t flags = 0;      // prefix flags: 1 inherited, 2 child position, 4 inline
    std::optional<qint64> childPosition;
    QString className;
    QString name;
    std::vector<FormProperty> properties;
    std::vector<FormComponent> children;
};

// Skipping: nothing is kept. Bytes go through one buffer of 256 bytes, at most 255 at a time.
void SkipStreamBytes(FormReader& reader, qint64 count);
// One value by its type, lists and collection items recursively.
void SkipStreamValue(FormReader& reader);
// A property's name and value.
void SkipStreamProperty(FormReader& reader);

// Walks one component record and all its children. Where a record's class name and component
// name, in upper case, equal the given ones (both given in upper case), `position` is set to
// the stream position of the record's start (before its prefix). The whole tree is walked,
// so with several matches the last one in stream order wins.
void FindComponentData(const QByteArray& className, const QByteArray& componentName, qint64& position,
                       FormReader& reader);

// Position of the record of the component of that class and name (matched case-blind) in a
// whole definition read from the device's start; -1 when there is none. The device must be
// open for reading and seekable. Throws FormStreamError for a damaged definition.
qint64 FindGridDefinition(const QString& className, const QString& componentName, QIODevice& stream);

// Reads the value or the record at the reader's position.
FormValue ReadStreamValue(FormReader& reader);
FormComponent ReadComponentRecord(FormReader& reader);

// A grid's record turned into its definition, with the name of its data source (a
// component of the window that the caller resolves).
struct GridFormDefinition {
    widgets::GridDefinition definition;
    QString dataSource;
};

// Reads the grid record at the device's current position: its properties, bands, summary
// group, options and its column records, in stream order. A property or option the grid does
// not have raises FormStreamError (as a misspelt definition should).
GridFormDefinition ReadGridDefinition(QIODevice& stream);
// The same from a record already read.
GridFormDefinition GridDefinitionFromRecord(const FormComponent& grid);

// Window definitions compiled into the program: registers them (cheap to call again) and
// gives the resource path of the definition of a window class, found case-blind; empty when
// the program carries none.
void InitFormResources();
QString FormResourcePath(const QString& windowClassName);

} // namespace quorist::desktop
