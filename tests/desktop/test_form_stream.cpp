// The form-stream reader: finding a record in a whole definition (every value type, nested
// children, collections with and without order numbers, the last match winning, names
// matched case-blind), reading and skipping each value type, damaged definitions, and the
// main window's definition that the build compiles in.

#include "desktop/FormStream.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

using namespace quorist::desktop;
using Type = FormValue::Type;

namespace {

// Writes form-stream bytes by hand, independently of the program's own converter.
class Bytes {
public:
    // Appends each int as one byte; the char cast keeps only the low eight bits, so callers pass
    // values in 0..255 or mask them first.
    Bytes& raw(std::initializer_list<int> bytes)
    {
        for (int b : bytes)
            m_data.append(static_cast<char>(b));
        return *this;
    }
    // Writes v little-endian, lowest byte first: 0x01020304 becomes 04 03 02 01, the order the
    // reader expects for four-byte integers and lengths.
    Bytes& u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_data.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    // Eight-byte little-endian form, used for 64-bit integers, currency, dates and the extended
    // mantissa.
    Bytes& u64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            m_data.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& chars(const QByteArray& s)
    {
        m_data.append(s);
        return *this;
    }
    // A short name: one length byte, then the bytes. A name over 255 bytes would have its length
    // byte wrap, so longer text needs a four-byte-length value type.
    Bytes& name(const QByteArray& s) { return raw({static_cast<int>(s.size())}).chars(s); }
    // Four-byte signature that opens a whole definition. Offsets found later count from the byte
    // where it begins, so the first record starts at 4.
    Bytes& signature() { return chars("TPF0"); }
    // A zero byte closes whatever is open at that point: a property list, a child list, a list
    // value, a set, a collection or a collection item.
    Bytes& end() { return raw({0}); }

    // Values.
    Bytes& int8(int v) { return raw({2, v & 0xFF}); }
    // Type byte 3, then two little-endian bytes. -1234 is 0xFB2E, so it is written as 0x2E then
    // 0xFB.
    Bytes& int16(int v) { return raw({3, v & 0xFF, (v >> 8) & 0xFF}); }
    Bytes& int32(std::int32_t v) { return raw({4}).u32(static_cast<std::uint32_t>(v)); }
    // Type 5 and ten bytes: an eight-byte mantissa with its integer bit at the top, then exponent
    // and sign. With bias 16383, exponent 16383 means 2^0, so mantissa 0xC000000000000000 reads as
    // binary 1.1, which is 1.5.
    Bytes& extended(std::uint64_t mantissa, int exponentAndSign)
    {
        raw({5}).u64(mantissa);
        return raw({exponentAndSign & 0xFF, (exponentAndSign >> 8) & 0xFF});
    }
    // Short string: type 6 plus a one-byte length, so it carries at most 255 bytes; longer text
    // goes through lstring.
    Bytes& string(const QByteArray& s) { return raw({6}).name(s); }
    Bytes& ident(const QByteArray& s) { return raw({7}).name(s); }
    // There is no payload: the type byte alone is the value, 9 for true and 8 for false.
    Bytes& boolean(bool v) { return raw({v ? 9 : 8}); }
    // Type 10, a four-byte byte count, then the raw bytes, which may include zero bytes because
    // the count, not a terminator, bounds them.
    Bytes& binary(const QByteArray& data) { return raw({10}).u32(static_cast<std::uint32_t>(data.size())).chars(data); }
    // Type 11, each member as a short name, then a zero byte; an empty set is just 11 followed by
    // 0.
    Bytes& set(std::initializer_list<QByteArray> names)
    {
        raw({11});
        for (const QByteArray& n : names)
            name(n);
        return end();
    }
    Bytes& lstring(const QByteArray& s) { return raw({12}).u32(static_cast<std::uint32_t>(s.size())).chars(s); }
    Bytes& nil() { return raw({13}); }
    // Copies the float's bit pattern rather than converting it, so the reader must reinterpret the
    // four bytes as a float to get 0.5 back.
    Bytes& single(float f)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return raw({15}).u32(bits);
    }
    // Takes currency already scaled by ten thousand and writes it as a signed 64-bit integer; the
    // read test expects the raw 12345 back.
    Bytes& currency(std::int64_t raw10000) { return raw({16}).u64(static_cast<std::uint64_t>(raw10000)); }
    // Type 17 with the eight bytes of the double's bit pattern.
    Bytes& date(double d)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return raw({17}).u64(bits);
    }
    // The length counts UTF-16 code units, not bytes, and each unit is written low byte first, so
    // a two-unit string takes 1 + 4 + 4 bytes.
    Bytes& wstring(const QString& s)
    {
        raw({18}).u32(static_cast<std::uint32_t>(s.size()));
        for (QChar c : s)
            raw({c.unicode() & 0xFF, c.unicode() >> 8});
        return *this;
    }
    Bytes& int64(std::int64_t v) { return raw({19}).u64(static_cast<std::uint64_t>(v)); }
    // Type 20 with a four-byte byte count, so multi-byte characters make the count larger than the
    // number of characters.
    Bytes& utf8(const QByteArray& s) { return raw({20}).u32(static_cast<std::uint32_t>(s.size())).chars(s); }
    // listBegin and itemBegin both write 1: the same byte opens a list value and, inside a
    // collection, one item.
    Bytes& listBegin() { return raw({1}); }
    // Opens a collection. Items follow until a zero byte, and each item may be preceded by an
    // integer order value, as allValueProperties does with int16(300).
    Bytes& collectionBegin() { return raw({14}); }
    Bytes& itemBegin() { return raw({1}); }

    // A record's start: optional prefix, class, name.
    Bytes& record(const QByteArray& cls, const QByteArray& nm) { return name(cls).name(nm); }

    // Current length, used as the offset at which the next record will start.
    int size() const { return static_cast<int>(m_data.size()); }
    const QByteArray& data() const { return m_data; }

private:
    QByteArray m_data;
};

// Every value type once, as properties of one record.
Bytes& allValueProperties(Bytes& b)
{
    // A property whose value byte is 0, read back as Type::Null.
    b.name("Null").raw({0});
    // A list holding a string, an integer and a nested list. The two zero bytes close the inner
    // list, then the outer one.
    b.name("Items.Strings").listBegin().string("one").int8(2).listBegin().ident("nested").end().end();
    b.name("Tiny").int8(-5);
    b.name("Small").int16(-1234);
    b.name("Large").int32(-123456789);
    b.name("Ratio").extended(0xC000000000000000ull, 16383); // 1.5
    b.name("Caption").string("it's");
    b.name("Align").ident("alClient");
    b.name("Off").boolean(false);
    b.name("On").boolean(true);
    b.name("Data").binary(QByteArray("\x00\x01\x02\xff", 4));
    b.name("Style").set({"fsBold", "fsItalic"});
    b.name("Long").lstring(QByteArray(300, 'x'));
    b.name("Menu").nil();
    // A collection of two items. The first has no order number and holds its own collection; the
    // three end() calls after X's value close the inner item, the inner collection and the first
    // outer item. The second item is preceded by int16 300 as its order number.
    b.name("Params")
        .collectionBegin()
        .itemBegin()
        .name("Name")
        .string("clientid")
        .name("Inner")
        .collectionBegin()
        .itemBegin()
        .name("X")
        .int8(1)
        .end()
        .end()
        .end()
        .int16(300)
        .itemBegin() // an item with its order number
        .name("Name")
        .string("second")
        .end()
        .end();
    b.name("Half").single(0.5f);
    b.name("Money").currency(12345);
    b.name("When").date(36526.25);
    b.name("Wide").wstring(QStringLiteral("wé"));
    b.name("Big").int64(-5000000000LL);
    b.name("Text").utf8("gr\xc3\xbc\xc3\x9f");
    // Returns with the property list still open; each caller writes the closing end() itself.
    return b;
}

// A window with non-visual components, a panel holding the grid (with prefix and child
// position), a grid of another class of the same name, and a later duplicate record.
struct Sample {
    // The whole window definition as written.
    Bytes b;
    // Offset of the prefix byte in front of the TdxDBGrid record; the search is expected to return
    // this, so a match's offset includes its prefix.
    qint64 gridStart = -1;
    // Offset of the later, differently-cased duplicate; it stays -1 when the duplicate is not
    // written.
    qint64 duplicateStart = -1;
};

// Every record is a class/name pair, properties ending in 0, then children ending in 0. The window
// gets all value types plus five children: a query with a field child, Panel3 holding the prefixed
// grid, a same-named grid of another class, an inline frame, and optionally the duplicate.
Sample sampleWindow(bool withDuplicate)
{
    Sample s;
    Bytes& b = s.b;
    b.signature().record("TfrmMain", "frmMain");
    allValueProperties(b).end();
    // children
    b.record("TIBOQuery", "qryRankHistory").name("SQL.Strings").listBegin().string("select 1").end().end();
    b.record("TIntegerField", "qryRankHistorySEQID").name("FieldName").string("SEQID").end().end();
    b.end();
    b.record("TPanel", "Panel3");
    allValueProperties(b).end();
    // Taken before the prefix byte, because the found offset must point at the prefix, not at the
    // class name.
    s.gridStart = b.size();
    // Going by the flags read back below, 0xF3 gives flags 3 and announces an integer child
    // position, here int8 4.
    b.raw({0xF3}).int8(4); // inherited, child position 4
    b.record("TdxDBGrid", "dxDBGrid2").name("KeyField").string("SEQID").end();
    b.record("TdxDBGridColumn", "dxDBGrid2RANKING").name("Caption").string("Now").end().end();
    b.end();
    // Same name but another class, so a search for TdxDBGrid must not match here.
    b.record("TOtherGrid", "dxDBGrid2").end().end(); // same name, other class
    b.end(); // Panel3's children
    // 0xF4 gives flags 4, and no child position value follows it.
    b.raw({0xF4}).record("TFrame", "frame1").end().end(); // inline, no position
    if (withDuplicate) {
        s.duplicateStart = b.size();
        // Differs from the grid's class and name only in letter case, so the case-blind match
        // makes this the last match.
        b.record("tdxdbgrid", "DXDBGRID2").end().end();
    }
    b.end(); // frmMain's children
    return s;
}

// Wraps the bytes in a read-only QBuffer positioned at 0 and returns FindGridDefinition's offset;
// as the tests below expect, no match gives -1.
qint64 find(const QByteArray& data, const QString& cls, const QString& name)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return FindGridDefinition(cls, name, buffer);
}

} // namespace

TEST(FormStreamWalk, FindsTheGridRecordPastEveryValueTypeNestedChildrenAndCollections)
{
    const Sample s = sampleWindow(false);
    EXPECT_EQ(find(s.b.data(), "TdxDBGrid", "dxDBGrid2"), s.gridStart);
    // Names match whatever their case.
    EXPECT_EQ(find(s.b.data(), "TDXDBGRID", "dxdbgrid2"), s.gridStart);
    // A grandchild of a non-visual component is found too.
    const qint64 field = find(s.b.data(), "TIntegerField", "QRYRANKHISTORYSEQID");
    // The field record lies after the 4-byte signature and before the grid, so its offset falls
    // strictly between the two.
    EXPECT_GT(field, 4);
    EXPECT_LT(field, s.gridStart);
    // Absent: another class of that name, another name, the window itself matches too.
    EXPECT_EQ(find(s.b.data(), "TdxDBGrid", "dxDBGrid4"), -1);
    // The window's own record is matched too, at offset 4, directly after the signature.
    EXPECT_EQ(find(s.b.data(), "TfrmMain", "frmMain"), 4);
    // The frame comes after Panel3's children are closed, so its offset lies past the grid's.
    EXPECT_GT(find(s.b.data(), "TFrame", "frame1"), s.gridStart);
}

TEST(FormStreamWalk, TheLastMatchInStreamOrderWins)
{
    const Sample s = sampleWindow(true);
    ASSERT_GT(s.duplicateStart, s.gridStart);
    // Both records match case-blind, and the one later in the stream is returned.
    EXPECT_EQ(find(s.b.data(), "TdxDBGrid", "dxDBGrid2"), s.duplicateStart);
}

TEST(FormStreamWalk, ReadsEveryValueTypeAndRecordPrefix)
{
    const Sample s = sampleWindow(false);
    QBuffer buffer;
    buffer.setData(s.b.data());
    buffer.open(QIODevice::ReadOnly);
    // ReadComponentRecord starts at a record, so the four signature bytes are skipped first.
    buffer.seek(4);
    FormReader reader(buffer);
    const FormComponent window = ReadComponentRecord(reader);
    // The position is the device offset, so reaching s.b.size() shows that every byte, up to the
    // window's final children end, was consumed.
    EXPECT_EQ(reader.position(), s.b.size());
    EXPECT_EQ(window.className, "TfrmMain");
    EXPECT_EQ(window.name, "frmMain");
    // Three children: the query, Panel3 and frame1, because the duplicate is not written here.
    ASSERT_EQ(window.children.size(), 3u);
    EXPECT_EQ(window.children[0].children.at(0).name, "qryRankHistorySEQID");
    const FormComponent& grid = window.children[1].children.at(0);
    // The grid's prefix came back as flags 3 with position 4.
    EXPECT_EQ(grid.flags, 3);
    EXPECT_EQ(grid.childPosition, 4);
    EXPECT_EQ(window.children[2].flags, 4);
    EXPECT_FALSE(window.children[2].childPosition.has_value());

    const auto& p = window.properties;
    // allValueProperties writes 21 properties, and each is checked by name below.
    ASSERT_EQ(p.size(), 21u);
    // Finds a value by property name. On a miss it records a failure and returns the first value,
    // so the test goes on without a dangling reference.
    auto at = [&](const char* name) -> const FormValue& {
        for (const FormProperty& prop : p)
            if (prop.name == QLatin1String(name))
                return prop.value;
        ADD_FAILURE() << name;
        return p.front().value;
    };
    EXPECT_EQ(at("Null").type, Type::Null);
    const FormValue& list = at("Items.Strings");
    ASSERT_EQ(list.list.size(), 3u);
    EXPECT_EQ(list.list[0].text, "one");
    EXPECT_EQ(list.list[1].integer, 2);
    EXPECT_EQ(list.list[2].list.at(0).text, "nested");
    EXPECT_EQ(at("Tiny").integer, -5);
    EXPECT_EQ(at("Small").integer, -1234);
    EXPECT_EQ(at("Large").integer, -123456789);
    EXPECT_DOUBLE_EQ(at("Ratio").real, 1.5);
    EXPECT_EQ(at("Caption").text, "it's");
    EXPECT_EQ(at("Align").type, Type::Ident);
    EXPECT_EQ(at("Off").type, Type::False);
    EXPECT_EQ(at("On").type, Type::True);
    EXPECT_EQ(at("Data").binary, QByteArray("\x00\x01\x02\xff", 4));
    EXPECT_EQ(at("Style").names, (QStringList{"fsBold", "fsItalic"}));
    EXPECT_EQ(at("Long").text, QString(300, 'x'));
    EXPECT_EQ(at("Menu").type, Type::Nil);
    const FormValue& params = at("Params");
    ASSERT_EQ(params.items.size(), 2u);
    EXPECT_FALSE(params.items[0].order.has_value());
    // The first item's second property is Inner, and the first property of Inner's first item is
    // X, which holds 1.
    EXPECT_EQ(params.items[0].properties.at(1).value.items.at(0).properties.at(0).value.integer, 1);
    // The order number written before the second item is read into order.
    EXPECT_EQ(params.items[1].order, 300);
    EXPECT_EQ(params.items[1].properties.at(0).value.text, "second");
    EXPECT_DOUBLE_EQ(at("Half").real, 0.5);
    // Currency comes back as the raw scaled integer.
    EXPECT_EQ(at("Money").integer, 12345);
    EXPECT_DOUBLE_EQ(at("When").real, 36526.25);
    EXPECT_EQ(at("Wide").text, QStringLiteral("wé"));
    EXPECT_EQ(at("Big").integer, -5000000000LL);
    EXPECT_EQ(at("Text").text, QStringLiteral("grüß"));
}

TEST(FormStreamWalk, SkippingAValueConsumesExactlyItsBytes)
{
    // Each value followed by a marker byte that must be the next one read.
    Bytes props;
    allValueProperties(props);
    QBuffer buffer;
    buffer.setData(props.data());
    buffer.open(QIODevice::ReadOnly);
    FormReader reader(buffer);
    int skipped = 0;
    // Each call consumes one property name and its whole value. The loop ends only if the position
    // lands exactly on the end, never past it.
    while (reader.position() < props.size()) {
        SkipStreamProperty(reader);
        ++skipped;
    }
    // One skip for each property that allValueProperties writes.
    EXPECT_EQ(skipped, 21);
    EXPECT_EQ(reader.position(), props.size());

    // Large binary values cross the read-ahead buffer and go through the skip buffer in pieces.
    for (int size : {0, 254, 255, 256, 4095, 4096, 4097, 100000}) {
        Bytes b;
        b.binary(QByteArray(size, '\x5a')).raw({0x77});
        QBuffer big;
        big.setData(b.data());
        big.open(QIODevice::ReadOnly);
        FormReader r(big);
        SkipStreamValue(r);
        // Reading the marker shows the skip left no byte of the binary behind and took none beyond
        // it.
        EXPECT_EQ(r.readByte(), 0x77) << size;
    }
}

TEST(FormStreamWalk, TheReaderGivesBackWhatItReadAhead)
{
    const Sample s = sampleWindow(false);
    QBuffer buffer;
    // Bytes after the definition, so that read-ahead past the record shows up as a wrong device
    // position.
    buffer.setData(s.b.data() + QByteArray("tail"));
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(4);
    {
        // The reader lives in its own scope so that its destruction hands back what it read ahead
        // before the device position is checked.
        FormReader reader(buffer);
        ReadComponentRecord(reader);
    }
    // The device sits exactly at the record's end, not as far as the reader had buffered.
    EXPECT_EQ(buffer.pos(), s.b.size());
    EXPECT_EQ(buffer.readAll(), QByteArray("tail"));
}

TEST(FormStreamDamage, EveryTruncationIsReportedAsDamage)
{
    const Sample s = sampleWindow(true);
    // Every proper prefix, from empty to one byte short, must raise FormStreamError. A cut inside
    // a name, a length or a value is never taken as a normal end.
    for (int length = 0; length < s.b.size(); ++length) {
        const QByteArray cut = s.b.data().left(length);
        EXPECT_THROW(find(cut, "TdxDBGrid", "dxDBGrid2"), FormStreamError) << "cut at " << length;
    }
}

TEST(FormStreamDamage, DamagedDefinitionsRaiseAClearError)
{
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    std::vector<Case> cases;
    // Signature check: the message names the TPF0 it expected.
    cases.push_back({"wrong signature", Bytes().chars("TPF1").record("TfrmMain", "frmMain").end().end(), "TPF0"});
    // 21 is one past the highest type the builder writes (20), so it must be reported as unknown,
    // as 0xFF is below.
    cases.push_back({"unknown value type", Bytes().signature().record("T", "n").name("P").raw({21}).end().end(),
                     "unknown value type 21"});
    cases.push_back(
        {"type 0xFF", Bytes().signature().record("T", "n").name("P").raw({0xFF}).end().end(), "unknown value type 255"});
    // A list whose end never comes: the next bytes are read as values until one is unknown.
    cases.push_back({"list without its end",
                     Bytes().signature().record("T", "n").name("P").listBegin().int8(1).name("Q").end().end(),
                     "unknown value type"});
    // 0xF2 announces a child position, but a string follows instead of an integer.
    cases.push_back({"child position that is not an integer",
                     Bytes().signature().raw({0xF2}).string("x").record("T", "n").end().end(), "not an integer"});
    // A zero-length class name directly after the signature.
    cases.push_back({"record without a class name", Bytes().signature().raw({0}).name("n").end().end(), "class name"});
    // 100000 nested list openings. The data does end properly, so the expected message is the
    // depth error, not the end-of-data error.
    Bytes deep;
    deep.signature().record("T", "n").name("P");
    for (int i = 0; i < 100000; ++i)
        deep.listBegin();
    cases.push_back({"nesting beyond any definition", deep, "nested too deeply"});

    // Each case is searched for the grid and must throw. The message must carry the case's own
    // cause and also the common damage text with the byte offset.
    for (const Case& c : cases) {
        try {
            find(c.bytes.data(), "TdxDBGrid", "dxDBGrid2");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const FormStreamError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("Damaged form definition at byte"), std::string::npos) << c.what;
        }
    }
}

TEST(FormStreamGrid, AGridRecordBecomesItsDefinition)
{
    // No signature: ReadGridDefinition starts at the grid record itself, as it does after seeking
    // to an offset from FindGridDefinition.
    Bytes b;
    b.record("TdxDBGrid", "grid");
    b.name("Left").int8(0).name("Align").ident("alClient").name("KeyField").string("SEQID");
    b.name("DataSource").ident("dsData");
    // Two bands; the second has only a caption, and the width check applies to the first.
    b.name("Bands").collectionBegin();
    b.itemBegin().name("Alignment").ident("taLeftJustify").name("Caption").string("First").name("Width").int16(272).end();
    b.itemBegin().name("Caption").string("Second").end();
    b.end();
    // Two summary groups. Going by the checks below, only the one marked DefaultGroup supplies the
    // begin and end texts and the summary items; the items of the group named other are not among
    // them.
    b.name("SummaryGroups").collectionBegin();
    b.itemBegin().name("Name").string("other").name("SummaryItems").collectionBegin();
    b.itemBegin().name("SummaryField").string("X").name("SummaryType").ident("cstSum").end().end();
    b.end();
    b.itemBegin().name("DefaultGroup").boolean(true).name("BeginText").string("[").name("EndText").string("]");
    b.name("SummaryItems").collectionBegin();
    b.itemBegin().name("ColumnName").string("gridA").name("SummaryField").string("A").name("SummaryFormat").string(
        "Top: #").name("SummaryType").ident("cstMin").end();
    b.itemBegin().name("SummaryField").string("B").name("SummaryFormat").string("Max: #,").name("SummaryType").ident(
        "cstMax").end();
    // Closes the default group's SummaryItems collection, then that group's item, then the
    // SummaryGroups collection.
    b.end().end().end();
    b.name("SummarySeparator").string("; ");
    b.name("Filter.Criteria").binary(QByteArray(4, '\0')).name("Filter.DropDownCount").int8(20);
    // headerSort and filterCaseInsensitive are not set here, and they read back false below, so a
    // given set replaces the defaults rather than adding to them.
    b.name("Options").set({"goBands", "goGroupPanel", "goMultiSelect", "goFiltering", "goRowSelect"});
    b.end();
    // Columns are child records of the grid, read in stream order into d.columns.
    b.record("TdxDBGridColumn", "gridA").name("Caption").string("A col").name("Width").int8(45).name("BandIndex").int8(
        0).name("RowIndex").int8(0).name("FieldName").string("A").end().end();
    // Sorted = csDown becomes sorted with a descending order; GroupIndex 0 is kept as 0.
    b.record("TdxDBGridDateColumn", "gridB").name("Caption").string("B col").name("BandIndex").int8(1).name(
        "HeaderMaxLineCount").int8(3).name("FieldName").string("B").name("Sorted").ident("csDown").name(
        "GroupIndex").int8(0).end().end();
    b.end();

    QBuffer buffer;
    buffer.setData(b.data());
    buffer.open(QIODevice::ReadOnly);
    const GridFormDefinition read = ReadGridDefinition(buffer);
    const auto& d = read.definition;
    EXPECT_EQ(read.dataSource, "dsData");
    EXPECT_EQ(d.options.keyField, "SEQID");
    ASSERT_EQ(d.bands.size(), 2u);
    EXPECT_EQ(d.bands[0].caption, "First");
    EXPECT_EQ(d.bands[0].width, 272);
    EXPECT_EQ(d.bands[1].caption, "Second");
    EXPECT_EQ(d.summaryBeginText, "[");
    EXPECT_EQ(d.summaryEndText, "]");
    EXPECT_EQ(d.summarySeparator, "; ");
    ASSERT_EQ(d.summaryItems.size(), 2u);
    EXPECT_EQ(d.summaryItems[0].fieldName, "A");
    EXPECT_EQ(d.summaryItems[0].kind, quorist::widgets::SummaryKind::Min);
    EXPECT_EQ(d.summaryItems[1].format, "Max: #,");
    EXPECT_EQ(d.summaryItems[1].kind, quorist::widgets::SummaryKind::Max);
    EXPECT_TRUE(d.options.showBands);
    EXPECT_TRUE(d.options.showGroupPanel);
    EXPECT_TRUE(d.options.multiSelect);
    EXPECT_TRUE(d.options.filtering);
    EXPECT_FALSE(d.options.headerSort); // a given set replaces the defaults
    EXPECT_FALSE(d.options.filterCaseInsensitive);
    EXPECT_EQ(d.options.filterDropDownRows, 20);
    ASSERT_EQ(d.columns.size(), 2u);
    EXPECT_EQ(d.columns[0].caption, "A col");
    EXPECT_EQ(d.columns[0].width, 45);
    EXPECT_EQ(d.columns[0].fieldName, "A");
    EXPECT_EQ(d.columns[1].bandIndex, 1);
    EXPECT_EQ(d.columns[1].headerMaxLineCount, 3);
    EXPECT_TRUE(d.columns[1].sorted);
    EXPECT_EQ(d.columns[1].sortOrder, Qt::DescendingOrder);
    EXPECT_EQ(d.columns[1].groupIndex, 0);
}

TEST(FormStreamGrid, PropertiesTheGridDoesNotHaveAreErrors)
{
    // Bytes is taken by value so temporaries can be passed. The read must throw FormStreamError
    // containing the given text; a success records a failure.
    const auto fails = [](Bytes b, const char* message) {
        QBuffer buffer;
        buffer.setData(b.data());
        buffer.open(QIODevice::ReadOnly);
        try {
            ReadGridDefinition(buffer);
            ADD_FAILURE() << message;
        } catch (const FormStreamError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    };
    // An unknown property is reported by record and property name, as g.Colour.
    fails(Bytes().record("TdxDBGrid", "g").name("Colour").ident("clRed").end().end(), "g.Colour");
    fails(Bytes().record("TdxDBGrid", "g").name("Options").set({"goFlying"}).end().end(), "unknown option goFlying");
    fails(Bytes().record("TdxDBGrid", "g").name("KeyField").int8(3).end().end(), "a string was expected");
    // A child record whose class is not a grid column is rejected.
    fails(Bytes().record("TdxDBGrid", "g").end().record("TButton", "b").end().end().end(), "not a grid column");
    // The grid defines a single band, so BandIndex 3 is out of range.
    fails(Bytes()
              .record("TdxDBGrid", "g")
              .name("Bands")
              .collectionBegin()
              .itemBegin()
              .end()
              .end()
              .end()
              .record("TdxDBGridColumn", "c")
              .name("BandIndex")
              .int8(3)
              .end()
              .end()
              .end(),
          "band index 3");
}

TEST(FormStreamResource, TheMainWindowDefinitionHoldsTheRankHistoryGrid)
{
    // Found whatever the case of the class name.
    const QString path = FormResourcePath(QStringLiteral("tfrmmain"));
    ASSERT_FALSE(path.isEmpty());
    // A class with no compiled-in definition gives an empty path.
    EXPECT_TRUE(FormResourcePath(QStringLiteral("TfrmNothing")).isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // peek does not move the file, so it still sits at 0 for the signature check.
    EXPECT_EQ(file.peek(4), QByteArray("TPF0"));

    // The whole tree reads, and holds only the value types the definition is made of.
    file.seek(4);
    // Collects every value type in the tree, recursing into list elements and into the properties
    // of collection items.
    std::set<int> types;
    std::function<void(const FormValue&)> collect = [&](const FormValue& v) {
        types.insert(static_cast<int>(v.type));
        for (const FormValue& x : v.list)
            collect(x);
        for (const FormCollectionItem& item : v.items)
            for (const FormProperty& p : item.properties)
                collect(p.value);
    };
    std::function<void(const FormComponent&)> walk = [&](const FormComponent& c) {
        for (const FormProperty& p : c.properties)
            collect(p.value);
        for (const FormComponent& child : c.children)
            walk(child);
    };
    {
        FormReader reader(file);
        walk(ReadComponentRecord(reader));
        // The whole resource file is consumed by one component record.
        EXPECT_EQ(reader.position(), file.size());
    }
    for (int t : types)
        EXPECT_TRUE((std::set<int>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 14}.count(t))) << "value type " << t;
    // The reverse check: each of those types appears at least once.
    for (int t : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 14})
        EXPECT_TRUE(types.count(t)) << "the definition exercises value type " << t;

    const qint64 at = FindGridDefinition(QStringLiteral("TdxDBGrid"), QStringLiteral("dxDBGrid2"), file);
    ASSERT_GT(at, 4);
    // The offset points at the grid record, and ReadGridDefinition reads from there.
    file.seek(at);
    const GridFormDefinition grid = ReadGridDefinition(file);
    EXPECT_EQ(grid.dataSource, "dsRankHistory");
    const auto& d = grid.definition;
    ASSERT_EQ(d.bands.size(), 4u);
    EXPECT_EQ(d.bands[0].caption, "Ranking Information");
    EXPECT_EQ(d.bands[0].width, 272);
    EXPECT_EQ(d.bands[1].caption, "Estimated Monthly Traffic");
    EXPECT_EQ(d.bands[1].width, 122);
    EXPECT_EQ(d.bands[2].caption, "Site Information");
    EXPECT_EQ(d.bands[3].caption, "Search");
    struct Col {
        const char* caption;
        const char* field;
        int width;
        int band;
    };
    // Columns in stream order, with caption, field name, width and band index.
    const Col expected[] = {{"Now", "RANKING", 45, 0},          {"Prev", "lastranking", 45, 0},
                            {"Date", "DATECREATED", 62, 0},     {"Keyword", "KEYWORD", 122, 0},
                            {"Queries", "searchcount", 62, 1},  {"Clicks", "Traffic", 63, 1},
                            {"Site", "SITE", 96, 2},            {"Type", "sitetype", 65, 2},
                            {"Engine", "ENGINE", 57, 3}};
    ASSERT_EQ(d.columns.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(d.columns[i].caption, expected[i].caption);
        EXPECT_EQ(d.columns[i].fieldName, expected[i].field);
        EXPECT_EQ(d.columns[i].width, expected[i].width);
        EXPECT_EQ(d.columns[i].bandIndex, expected[i].band);
        // None of these columns sets GroupIndex or Sorted, so they read back as -1 and unsorted.
        EXPECT_EQ(d.columns[i].groupIndex, -1);
        EXPECT_FALSE(d.columns[i].sorted);
    }
    EXPECT_EQ(d.columns[5].headerMaxLineCount, 3);
    ASSERT_EQ(d.summaryItems.size(), 3u);
    EXPECT_EQ(d.summaryItems[0].format, "Top Rank: #");
    EXPECT_EQ(d.summaryItems[1].format, "Max Searches: #,");
    EXPECT_EQ(d.summaryItems[2].format, "Max Traffic: #,");
    EXPECT_EQ(d.summaryBeginText, "(");
    EXPECT_EQ(d.summaryEndText, ")");
    EXPECT_EQ(d.summarySeparator, ", ");
    EXPECT_TRUE(d.options.showGroupPanel);
    EXPECT_TRUE(d.options.headerSort);
    EXPECT_TRUE(d.options.multiSelect);
    EXPECT_TRUE(d.options.filtering);
    EXPECT_TRUE(d.options.filterCaseInsensitive);
    EXPECT_EQ(d.options.filterDropDownRows, 20);
    EXPECT_FALSE(d.options.editing);
}

namespace {

// exitCode stays -1 unless the converter exits normally.
struct Converted {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Writes the text to a temporary file, runs formconv from the build's bin folder with the input
// and output paths, and gathers exit code, stderr and the output file. The folder and its files go
// away when dir leaves scope.
Converted convert(const QByteArray& text)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("TfrmTest.txt"));
    const QString out = dir.filePath(QStringLiteral("TfrmTest"));
    QFile f(in);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    QProcess p;
    // QUORIST_BIN_DIR must expand to a string literal, because it is joined to "/formconv" by
    // literal concatenation.
    p.start(QStringLiteral(QUORIST_BIN_DIR "/formconv"), {in, out});
    p.waitForFinished(30000);
    Converted c;
    // A crash counts as -1, so tests expecting exit code 0 fail.
    c.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    c.errors = p.readAllStandardError();
    QFile result(out);
    // Output stays empty when the converter wrote no file, which the failing-input test relies on.
    if (result.open(QIODevice::ReadOnly))
        c.output = result.readAll();
    return c;
}

} // namespace

TEST(FormConverter, WritesEveryConstructOfTheTextForm)
{
    // 300 characters, more than a one-byte length can hold, so Long must come out as an LString.
    const QByteArray longText(300, 'y');
    const Converted c = convert(R"(// a comment line
object frmTest: TfrmTest
  Tiny = 127
  Small = 128
  Negative = -129
  Wide = 32768
  Lowest = -2147483648
  Huge = 3000000000
  Hex = $FF
  Ratio = 1.5
  Quarter = -0.25
  Caption = 'it''s'#13#10 +
    'joined'
  Long = ')" + longText + R"('
  Align = alClient
  Yes = True
  No = false
  Menu = nil
  Style = []
  Options = [a, b]
  Lines = ()
  Strings = (
    'one'
    2)
  Data = {0A0b
    FF}
  Items = <
    item
      Name = 'first'
    end
    item
    end>
  inherited child: TChild [2]
    Width = 5
  end
  inline frame: TFrame
  end
  object TNoName
  end
end
)");
    ASSERT_EQ(c.exitCode, 0) << c.errors.constData();
    ASSERT_TRUE(c.output.startsWith("TPF0"));
    QBuffer buffer;
    buffer.setData(c.output);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(4);
    FormReader reader(buffer);
    const FormComponent form = ReadComponentRecord(reader);
    EXPECT_EQ(reader.position(), c.output.size());
    EXPECT_EQ(form.className, "TfrmTest");
    EXPECT_EQ(form.name, "frmTest");
    std::map<QString, FormValue> p;
    for (const FormProperty& prop : form.properties)
        p[prop.name] = prop.value;
    // Integer size goes by value: 127 fits Int8, 128 and -129 need Int16, 32768 needs Int32,
    // -2147483648 still fits Int32, and 3000000000 needs Int64. $FF is 255, too big for Int8, so
    // it is Int16.
    const std::pair<const char*, std::pair<Type, qint64>> ints[] = {
        {"Tiny", {Type::Int8, 127}},        {"Small", {Type::Int16, 128}},
        {"Negative", {Type::Int16, -129}},  {"Wide", {Type::Int32, 32768}},
        {"Lowest", {Type::Int32, -2147483648LL}}, {"Huge", {Type::Int64, 3000000000LL}},
        {"Hex", {Type::Int16, 255}}};
    for (const auto& [name, expected] : ints) {
        EXPECT_EQ(p[name].type, expected.first) << name;
        EXPECT_EQ(p[name].integer, expected.second) << name;
    }
    EXPECT_EQ(p["Ratio"].type, Type::Extended);
    EXPECT_DOUBLE_EQ(p["Ratio"].real, 1.5);
    EXPECT_DOUBLE_EQ(p["Quarter"].real, -0.25);
    EXPECT_EQ(p["Caption"].type, Type::String);
    // The doubled quote gives one quote, #13#10 appends those character codes, and + joins the
    // string on the next line.
    EXPECT_EQ(p["Caption"].text, "it's\r\njoined");
    EXPECT_EQ(p["Long"].type, Type::LString);
    EXPECT_EQ(p["Long"].text, QString::fromLatin1(longText));
    EXPECT_EQ(p["Align"].type, Type::Ident);
    EXPECT_EQ(p["Yes"].type, Type::True);
    EXPECT_EQ(p["No"].type, Type::False);
    EXPECT_EQ(p["Menu"].type, Type::Nil);
    EXPECT_EQ(p["Style"].type, Type::Set);
    // [] gives an empty set and () an empty list, each with its type, not a missing value.
    EXPECT_TRUE(p["Style"].names.isEmpty());
    EXPECT_EQ(p["Options"].names, (QStringList{"a", "b"}));
    EXPECT_EQ(p["Lines"].type, Type::List);
    EXPECT_TRUE(p["Lines"].list.empty());
    ASSERT_EQ(p["Strings"].list.size(), 2u);
    EXPECT_EQ(p["Strings"].list[0].text, "one");
    EXPECT_EQ(p["Strings"].list[1].integer, 2);
    // Hex digits in braces may be any case and may span lines: 0A, 0b and FF give three bytes.
    EXPECT_EQ(p["Data"].binary, QByteArray("\x0a\x0b\xff"));
    ASSERT_EQ(p["Items"].items.size(), 2u);
    EXPECT_EQ(p["Items"].items[0].properties.at(0).value.text, "first");
    // An item with no properties still counts as an item.
    EXPECT_TRUE(p["Items"].items[1].properties.empty());
    ASSERT_EQ(form.children.size(), 3u);
    // inherited with [2] sets flags 1 and 2 and position 2; inline, next, sets flag 4.
    EXPECT_EQ(form.children[0].flags, 1 | 2);
    EXPECT_EQ(form.children[0].childPosition, 2);
    EXPECT_EQ(form.children[0].name, "child");
    EXPECT_EQ(form.children[1].flags, 4);
    EXPECT_EQ(form.children[2].className, "TNoName");
    // An object given only a class has an empty name.
    EXPECT_TRUE(form.children[2].name.isEmpty());
}

TEST(FormConverter, ATextFormWithAnErrorFailsTheBuildNamingTheLine)
{
    const Converted c = convert("object frmTest: TfrmTest\n  Caption = 'open\nend\n");
    EXPECT_NE(c.exitCode, 0);
    EXPECT_TRUE(c.output.isEmpty());
    EXPECT_TRUE(c.errors.contains("line 2")) << c.errors.constData();
    // Input that ends before the object's end reports the missing keyword.
    const Converted noEnd = convert("object frmTest: TfrmTest\n  Left = 1\n");
    EXPECT_NE(noEnd.exitCode, 0);
    EXPECT_TRUE(noEnd.errors.contains("'end' expected")) << noEnd.errors.constData();
}

TEST(FormStreamDamage, ALengthBeyondTheDefinitionIsReportedWhenTheRecordIsRead)
{
    // Reading (not only skipping) a value whose length runs past the end raises the reader's
    // error, whatever the length: nothing is allocated or written for bytes that are not there.
    for (std::uint32_t length : {5u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        // Each value type that carries a four-byte length: binary, lstring, wstring and utf8.
        for (int type : {10, 12, 18, 20}) {
            Bytes b;
            // Only "abcd" and two zero bytes follow the length, so every length runs out of data
            // before the record is complete.
            b.record("TdxDBGrid", "grid").name("P").raw({type}).u32(length).chars("abcd").end().end();
            QBuffer buffer;
            buffer.setData(b.data());
            buffer.open(QIODevice::ReadOnly);
            FormReader reader(buffer);
            try {
                ReadComponentRecord(reader);
                ADD_FAILURE() << "type " << type << ", length " << length << ": no error";
            } catch (const FormStreamError& e) {
                // The error must be the end-of-data one, not another damage message.
                EXPECT_NE(std::string(e.what()).find("unexpected end"), std::string::npos) << e.what();
            }
        }
    }
}
