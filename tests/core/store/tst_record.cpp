/*
 * Tests a record format written by RecordBuilder and read by RecordView: a FlatBuffers table in
 * which property id N lives in vtable slot N-1, so id 1 sits at vtable offset 4. Each test builds
 * bytes with RecordBuilder::finish and reads them back through a RecordView over the same buffer,
 * which must outlive the view. FlatReader checks the same bytes with the FlatBuffers library's own
 * verifier and accessors, so the format is not only self-consistent. Other tests cover short
 * vtables from older shapes, malformed bytes raising RecordError, patching the record id in place
 * with setRecordId, and a builder reused after clear.
 */
#include "store/record.h"

#include <flatbuffers/flatbuffers.h>

#include <QTest>

#include <cstring>
#include <limits>

using namespace zelu;
using namespace zelu::store;

namespace
{

// A reader independent of ours: the FlatBuffers library's verifier and table accessors.
struct FlatReader {
    // Points into the caller's QByteArray, so it is only usable while those bytes live.
    const flatbuffers::Table *table = nullptr;
    // True only when the root offset, the table start, every listed field and the table end all
    // pass the verifier.
    bool verified = false;

    // Each pair in fields is a vtable slot and the type expected there; slots is not read, because
    // the listed fields alone decide what is verified.
    FlatReader(const QByteArray &bytes, int slots, const std::vector<std::pair<int, PropertyType>> &fields)
    {
        const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
        flatbuffers::Verifier verifier(data, static_cast<std::size_t>(bytes.size()));
        table = flatbuffers::GetRoot<flatbuffers::Table>(data);
        // The root uoffset at byte 0 is checked before the table it points to is trusted.
        bool ok = verifier.Verify<flatbuffers::uoffset_t>(0) && table->VerifyTableStart(verifier);
        for (const auto &[slot, type] : fields) {
            // The vtable starts with two 16-bit sizes, so slot 0 is at offset 4 and slot 5 at 4 +
            // 2*5 = 14.
            const auto vt = static_cast<flatbuffers::voffset_t>(4 + 2 * slot);
            switch (type) {
            case PropertyType::Bool:
                ok = ok && table->VerifyField<std::uint8_t>(verifier, vt, 1);
                break;
            case PropertyType::Long:
            case PropertyType::Date:
                ok = ok && table->VerifyField<std::int64_t>(verifier, vt, 8);
                break;
            case PropertyType::Double:
                ok = ok && table->VerifyField<double>(verifier, vt, 8);
                break;
            case PropertyType::String:
                // The offset field is verified before the string it points to is dereferenced.
                ok = ok && table->VerifyOffset(verifier, vt) &&
                     verifier.VerifyString(table->GetPointer<const flatbuffers::String *>(vt));
                break;
            case PropertyType::StringVector: {
                const auto *v =
                    table->GetPointer<const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>> *>(
                        vt);
                ok = ok && table->VerifyOffset(verifier, vt) && verifier.VerifyVector(v) &&
                     verifier.VerifyVectorOfStrings(v);
                break;
            }
            }
        }
        // EndTable closes the depth count opened by VerifyTableStart; without it the result would
        // not mean a whole table.
        verified = ok && verifier.EndTable();
        Q_UNUSED(slots);
    }
};

// Builder last id 8: ids 1..7 are written and id 8 is left out, so its slot and the final slot
// stay empty.
QByteArray sampleRecord()
{
    RecordBuilder b(8);
    b.addLong(1, 42);
    b.addString(2, QStringLiteral("กาแฟเย็น"));
    b.addDouble(3, 65.5);
    b.addBool(4, true);
    b.addDateMillis(5, 1'700'000'000'123);
    // The null QString checks that an empty element inside a list survives as a zero-length
    // string.
    b.addStringList(6, {QStringLiteral("a"), QStringLiteral("ไทย"), QString()});
    b.addString(7, QStringLiteral("ABC-123"));
    return b.finish();
}

} // namespace

class TestRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void layoutOfSlots();
    void flatbuffersReadsIt();
    void shortVtableReadsDefaults();
    void badBytesAreErrors_data();
    void badBytesAreErrors();
    void setRecordIdPatchesSlotZero();
    void clearedBuilderWritesAsAFreshOne();
};

// One value of each kind through a record and back; the raw field is compared too where the
// stored form is fixed (dates in milliseconds, truncated toward zero).
void TestRecord::valuesRoundTrip_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    // storedMillis is checked only for Date rows; other rows carry 0 there.
    QTest::addColumn<qint64>("storedMillis");

    QTest::newRow("long zero") << int(PropertyType::Long) << QVariant(qint64(0)) << qint64(0);
    QTest::newRow("long min") << int(PropertyType::Long) << QVariant(std::numeric_limits<qint64>::min())
                              << qint64(0);
    QTest::newRow("long max") << int(PropertyType::Long) << QVariant(std::numeric_limits<qint64>::max())
                              << qint64(0);
    QTest::newRow("double zero") << int(PropertyType::Double) << QVariant(0.0) << qint64(0);
    QTest::newRow("double negative") << int(PropertyType::Double) << QVariant(-1234.5625) << qint64(0);
    QTest::newRow("bool false") << int(PropertyType::Bool) << QVariant(false) << qint64(0);
    QTest::newRow("bool true") << int(PropertyType::Bool) << QVariant(true) << qint64(0);
    QTest::newRow("date epoch") << int(PropertyType::Date) << QVariant(qint64(0)) << qint64(0);
    // The value is in microseconds: -1500 µs truncated toward zero gives -1 ms, where flooring
    // would give -2.
    QTest::newRow("date 1.5 ms before epoch")
        << int(PropertyType::Date) << QVariant(qint64(-1500)) << qint64(-1);
    // 1'700'000'000'123'999 µs / 1000 = 1'700'000'000'123 ms; the last three digits are dropped.
    QTest::newRow("date micros dropped")
        << int(PropertyType::Date) << QVariant(qint64(1'700'000'000'123'999)) << qint64(1'700'000'000'123);
    QTest::newRow("text empty") << int(PropertyType::String) << QVariant(QString()) << qint64(0);
    QTest::newRow("text ascii") << int(PropertyType::String) << QVariant(QStringLiteral("AB-12 x/y"))
                                << qint64(0);
    QTest::newRow("text thai") << int(PropertyType::String) << QVariant(QStringLiteral("ข้าวผัดกุ้ง 2 จาน"))
                               << qint64(0);
    QTest::newRow("text emoji") << int(PropertyType::String) << QVariant(QStringLiteral("ok \U0001F600"))
                                << qint64(0);
    QTest::newRow("list empty") << int(PropertyType::StringVector) << QVariant(QStringList()) << qint64(0);
    QTest::newRow("list mixed") << int(PropertyType::StringVector)
                                << QVariant(
                                       QStringList{QStringLiteral("ไทย"), QString(), QStringLiteral("en")})
                                << qint64(0);
}

void TestRecord::valuesRoundTrip()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(qint64, storedMillis);

    // Id 1 is set to 7 beside the tested id 3, so a write that spills into a neighbour field shows
    // up.
    const int pid = 3;
    RecordBuilder b(4);
    b.addLong(1, 7);
    switch (PropertyType(type)) {
    case PropertyType::Long:
        b.addLong(pid, value.toLongLong());
        break;
    case PropertyType::Double:
        b.addDouble(pid, value.toDouble());
        break;
    case PropertyType::Bool:
        b.addBool(pid, value.toBool());
        break;
    case PropertyType::Date:
        // fromMicros is used because the Date rows hold microseconds; the read side compares
        // milliseconds.
        b.addDate(pid, Timestamp::fromMicros(value.toLongLong()));
        break;
    case PropertyType::String:
        b.addString(pid, value.toString());
        break;
    case PropertyType::StringVector:
        b.addStringList(pid, value.toStringList());
        break;
    }
    const QByteArray bytes = b.finish();
    const RecordView v(bytes.constData(), std::size_t(bytes.size()));
    QVERIFY(v.has(pid)); // written even when zero or empty
    QCOMPARE(v.getLong(1), 7);
    switch (PropertyType(type)) {
    case PropertyType::Long:
        QCOMPARE(v.getLong(pid), value.toLongLong());
        break;
    case PropertyType::Double:
        QCOMPARE(v.getDouble(pid), value.toDouble());
        break;
    case PropertyType::Bool:
        QCOMPARE(v.getBool(pid), value.toBool());
        break;
    case PropertyType::Date:
        QCOMPARE(v.getDateMillis(pid), storedMillis);
        QCOMPARE(v.getDate(pid), Timestamp::fromMillis(storedMillis));
        break;
    case PropertyType::String:
        QCOMPARE(v.getString(pid), value.toString());
        // Comparing raw bytes as well shows the text is stored as UTF-8 unchanged, not only
        // decoded back to an equal QString.
        QCOMPARE(QByteArray(v.getStringUtf8(pid).data(), qsizetype(v.getStringUtf8(pid).size())),
                 value.toString().toUtf8());
        break;
    case PropertyType::StringVector:
        QCOMPARE(v.getStringList(pid), value.toStringList());
        break;
    }
}

// The vtable has an entry for every slot, the final one included; live slots are written with
// zero values, the final slot and retired ids stay 0.
void TestRecord::layoutOfSlots()
{
    const int last = 8; // ids 1..8, id 6 retired
    RecordBuilder b(last);
    // Ids 1..8 take slots 0..7, and the builder adds one final slot, which gives 9.
    QCOMPARE(b.slotCount(), 9);
    b.addLong(1, 0);
    b.addString(2, QString());
    b.addDouble(3, 0.0);
    b.addBool(4, false);
    b.addDateMillis(5, 0);
    b.addStringList(7, {});
    b.addLong(8, 0);
    const QByteArray bytes = b.finish();
    const RecordView v(bytes.constData(), std::size_t(bytes.size()));

    // With last = 8 this is 4 + 2*9 = 22 bytes.
    QCOMPARE(v.vtableBytes(), 4 + 2 * (last + 1));
    for (int slot = 0; slot <= last; ++slot) {
        // Slot 5 belongs to retired id 6; the final slot is never written.
        const bool live = slot != 5 && slot != last;
        QVERIFY2((v.vtableEntry(slot) != 0) == live, qPrintable(QString::number(slot)));
    }
    // An entry past the vtable reads as 0 rather than reading beyond it.
    QCOMPARE(v.vtableEntry(last + 5), 0); // beyond the vtable
    QCOMPARE(v.getString(2), QString());
    QCOMPARE(v.getStringList(7), QStringList());
    QCOMPARE(v.getBool(4), false);
    // The retired id reads as the default 0.
    QCOMPARE(v.getLong(6), 0);
}

void TestRecord::flatbuffersReadsIt()
{
    const QByteArray bytes = sampleRecord();
    // Slot 7 (id 8) is not listed, because it was never written.
    const FlatReader r(bytes, 9,
                       {{0, PropertyType::Long},
                        {1, PropertyType::String},
                        {2, PropertyType::Double},
                        {3, PropertyType::Bool},
                        {4, PropertyType::Date},
                        {5, PropertyType::StringVector},
                        {6, PropertyType::String}});
    QVERIFY(r.verified);
    QCOMPARE(r.table->GetField<std::int64_t>(4, 0), 42);
    QCOMPARE(QString::fromUtf8(r.table->GetPointer<const flatbuffers::String *>(6)->c_str()),
             QStringLiteral("กาแฟเย็น"));
    QCOMPARE(r.table->GetField<double>(8, 0), 65.5);
    // A bool is stored as one byte holding 1.
    QCOMPARE(r.table->GetField<std::uint8_t>(10, 0), 1);
    QCOMPARE(r.table->GetField<std::int64_t>(12, 0), 1'700'000'000'123);
    const auto *list =
        r.table->GetPointer<const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>> *>(14);
    QCOMPARE(list->size(), 3u);
    QCOMPARE(QString::fromUtf8(list->Get(1)->c_str()), QStringLiteral("ไทย"));
    QCOMPARE(list->Get(2)->size(), 0u);
    QVERIFY(!r.table->CheckField(4 + 2 * 7)); // slot of id 8 never written
    QVERIFY(!r.table->CheckField(4 + 2 * 8)); // the final slot
}

// A record written with fewer slots (an older, shorter shape) reads the rest as defaults.
void TestRecord::shortVtableReadsDefaults()
{
    flatbuffers::FlatBufferBuilder fbb;
    const auto name = fbb.CreateString("old");
    const auto start = fbb.StartTable();
    // Field offset 4 is slot 0, that is id 1.
    fbb.AddElement<std::int64_t>(4, 9, 1); // force even a default-valued field
    fbb.AddOffset(6, name);
    fbb.Finish(flatbuffers::Offset<flatbuffers::Table>(fbb.EndTable(start)));
    // Only offsets 4 and 6 are used, so the vtable is 4 + 2*2 = 8 bytes; ids 3..8 lie past it.
    const RecordView v(reinterpret_cast<const char *>(fbb.GetBufferPointer()), fbb.GetSize());

    QCOMPARE(v.vtableBytes(), 8);
    QCOMPARE(v.getLong(1), 9);
    QCOMPARE(v.getString(2), QStringLiteral("old"));
    QVERIFY(!v.has(3));
    QCOMPARE(v.getLong(3), 0);
    QCOMPARE(v.getDouble(4), 0.0);
    QCOMPARE(v.getBool(5), false);
    QCOMPARE(v.getDate(6), Timestamp::fromMillis(0));
    QCOMPARE(v.getString(7), QString());
    QCOMPARE(v.getStringList(8), QStringList());
}

void TestRecord::badBytesAreErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Any other value is the property read after a successful construction: 3 is read as a date,
    // the rest as text.
    QTest::addColumn<int>("readProperty"); // 0: the constructor must throw

    RecordBuilder badText(3);
    badText.addLong(1, 1);
    // The builder takes raw bytes unchecked; the fault must surface on reading, not when the view
    // is built.
    badText.addStringUtf8(2, "ab\xC3\x28");
    QTest::newRow("invalid utf-8") << badText.finish() << 2;

    RecordBuilder overlong(3);
    overlong.addLong(1, 1);
    overlong.addStringUtf8(2, "\xC0\xAF"); // "/" in an overlong form
    QTest::newRow("overlong utf-8") << overlong.finish() << 2;

    RecordBuilder farDate(3);
    farDate.addLong(1, 1);
    // One millisecond past 8'640'000'000'000'000; it is stored as a number and refused only by
    // getDate.
    farDate.addDateMillis(3, 8'640'000'000'000'001);
    QTest::newRow("date out of range") << farDate.finish() << 3;

    const QByteArray good = sampleRecord();
    QTest::newRow("empty") << QByteArray() << 0;
    // Ten bytes cannot hold the table the root offset points to.
    QTest::newRow("truncated") << good.left(10) << 0;
    QByteArray badRoot = good;
    badRoot[0] = char(0xF0);
    QTest::newRow("root outside") << badRoot << 0;
    // The text's length field points far past the end.
    QByteArray longText = good;
    const RecordView v(good.constData(), std::size_t(good.size()));
    const std::string_view text = v.getStringUtf8(2);
    // A FlatBuffers string is preceded by its 32-bit length, so the length sits 4 bytes before the
    // text.
    const qsizetype lengthAt = text.data() - good.constData() - 4;
    const std::uint32_t huge = 0x7fffffff;
    // Written in host byte order, which matches the little-endian layout on the platforms this
    // runs on.
    std::memcpy(longText.data() + lengthAt, &huge, 4);
    QTest::newRow("text past the end") << longText << 2;
}

void TestRecord::badBytesAreErrors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, readProperty);
    // The constructor is expected to check the root and table structure; field contents are
    // checked when they are read.
    if (readProperty == 0) {
        QVERIFY_THROWS_EXCEPTION(RecordError, RecordView(bytes.constData(), std::size_t(bytes.size())));
        return;
    }
    const RecordView v(bytes.constData(), std::size_t(bytes.size()));
    if (readProperty == 3)
        QVERIFY_THROWS_EXCEPTION(RecordError, v.getDate(readProperty));
    else
        QVERIFY_THROWS_EXCEPTION(RecordError, v.getString(readProperty));
}

void TestRecord::setRecordIdPatchesSlotZero()
{
    QByteArray bytes = sampleRecord();
    // The id is written into the existing slot 0 field, so the byte count is unchanged and the
    // other fields read as before.
    QVERIFY(setRecordId(bytes, 1234567));
    const RecordView v(bytes.constData(), std::size_t(bytes.size()));
    QCOMPARE(v.getLong(1), 1234567);
    QCOMPARE(v.getString(2), QStringLiteral("กาแฟเย็น"));

    RecordBuilder noId(3);
    noId.addString(2, QStringLiteral("x"));
    QByteArray without = noId.finish();
    // Without an id field there is nothing to patch, so the call reports false instead of growing
    // the buffer.
    QVERIFY(!setRecordId(without, 5));
}

// A builder used again for the next record of a batch: nothing of the record before (a field the
// next one leaves out, a longer text, a refused amount) may show in the next one's bytes.
void TestRecord::clearedBuilderWritesAsAFreshOne()
{
    // The same second record goes into both builders, so their bytes can be compared directly.
    auto writeSecond = [](RecordBuilder &b) {
        b.addLong(1, 2);
        b.addString(2, QStringLiteral("ชา"));
        b.addStringList(4, {QStringLiteral("x")});
    };
    RecordBuilder reused(6);
    reused.addLong(1, 1);
    reused.addString(2, QStringLiteral("a much longer text than the next record's"));
    // NaN is refused; nonFiniteProperty names the first such id, here 3.
    reused.addDouble(3, std::numeric_limits<double>::quiet_NaN());
    reused.addStringList(4, {QStringLiteral("one"), QStringLiteral("two")});
    reused.addBool(5, true);
    QCOMPARE(reused.nonFiniteProperty(), 3);
    (void)reused.finish();
    reused.clear();
    writeSecond(reused);

    RecordBuilder fresh(6);
    writeSecond(fresh);
    // clear also resets the refused id.
    QCOMPARE(reused.nonFiniteProperty(), 0);
    // Equal bytes show that the longer text, the bool of id 5 and the second list element all left
    // no trace.
    QCOMPARE(reused.finish(), fresh.finish());
}

QTEST_GUILESS_MAIN(TestRecord)
#include "tst_record.moc"
