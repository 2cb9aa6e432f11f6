#include "entities_a_fixtures.h"

#include "store/entities/terminalmodel.h"
#include "store/model.h"

#include <QTest>

#include <functional>

using namespace zelu;
using store::Binding;
using store::RecordBuilder;
using store::RecordView;

namespace
{

// The record of one object as the store makes it: a builder sized from the model's last
// property id of the object's entity.
template <class T> QByteArray recordOf(const T &object)
{
    RecordBuilder builder(terminalEntity(Binding<T>::entityId).lastPropertyId);
    const std::int64_t id = Binding<T>::write(object, builder);
    Q_ASSERT(id == object.id);
    return builder.finish();
}

template <class T> T readBack(const QByteArray &record)
{
    const RecordView view(record.constData(), std::size_t(record.size()));
    return Binding<T>::read(view);
}

Timestamp wholeMillis(const Timestamp &t)
{
    return Timestamp::fromMillis(t.millis());
}

struct Layout {
    int entityId;
    QByteArray record;
};

} // namespace

Q_DECLARE_METATYPE(QList<int>)

class TestEntitiesARecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layout_data();
    void layout();
    void roundTripKeepsEveryFieldToTheMillisecond();
    void writerReturnsTheIdOnEntry();
    void shortRecordsReadDefaults();
    void retiredStaffDeviceSlotsAreIgnored();
    void brokenTextFailsTheRead();
};

// The slots of every record: the count from the entity's last property id, the vtable length,
// and which slots are written. Every live slot is present even when its value is "", 0 or false;
// the final slot and retired ids never are.
void TestEntitiesARecords::layout_data()
{
    QTest::addColumn<int>("entityId");
    QTest::addColumn<QString>("entityName");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("slots");
    QTest::addColumn<int>("vtableBytes");
    QTest::addColumn<QList<int>>("emptySlots");

    PosLogObjectBoxStruct blankLog(0, 0, QString(), Timestamp());
    blankLog.guid_auto_fixed.clear();
    const StaffClientObjectBoxStruct blankClient{QString(), QString(), QString()};

    struct Row {
        const char *name;
        int entityId;
        const char *entityName;
        QByteArray blank;
        QByteArray sample;
        int slots;
        QList<int> empty;
    };
    const Row rows[] = {
        {"order log", 9, "PosLogObjectBoxStruct", recordOf(blankLog), recordOf(fixtures::posLog()), 27, {26}},
        {"order line",
         8,
         "OrderTempObjectBoxStruct",
         recordOf(OrderTempObjectBoxStruct{}),
         recordOf(fixtures::orderTemp()),
         34,
         {33}},
        {"table",
         17,
         "TableObjectBoxStruct",
         recordOf(TableObjectBoxStruct{}),
         recordOf(fixtures::table()),
         7,
         {6}},
        {"table process",
         18,
         "TableProcessObjectBoxStruct",
         recordOf(TableProcessObjectBoxStruct{}),
         recordOf(fixtures::tableProcess()),
         35,
         {34}},
        {"shift",
         15,
         "ShiftObjectBoxStruct",
         recordOf(ShiftObjectBoxStruct{}),
         recordOf(fixtures::shift()),
         15,
         {14}},
        {"receipt settings",
         10,
         "PosTicketObjectBoxStruct",
         recordOf(PosTicketObjectBoxStruct{}),
         recordOf(fixtures::posTicketSample()),
         17,
         {16}},
        {"printer",
         11,
         "PrinterObjectBoxStruct",
         recordOf(PrinterObjectBoxStruct{}),
         recordOf(fixtures::printer()),
         8,
         {7}},
        {"staff device",
         16,
         "StaffClientObjectBoxStruct",
         recordOf(blankClient),
         recordOf(fixtures::staffClient()),
         9,
         {1, 2, 3, 4, 8}},
    };
    for (const Row &r : rows) {
        const int vtableBytes = 4 + 2 * r.slots;
        QTest::addRow("%s, blank", r.name) << r.entityId << QString::fromLatin1(r.entityName) << r.blank
                                           << r.slots << vtableBytes << r.empty;
        QTest::addRow("%s, sample", r.name) << r.entityId << QString::fromLatin1(r.entityName) << r.sample
                                            << r.slots << vtableBytes << r.empty;
    }
}

void TestEntitiesARecords::layout()
{
    QFETCH(int, entityId);
    QFETCH(QString, entityName);
    QFETCH(QByteArray, record);
    QFETCH(int, slots);
    QFETCH(int, vtableBytes);
    QFETCH(QList<int>, emptySlots);

    // The binding names the model entry this record belongs to.
    QCOMPARE(QString::fromLatin1(terminalEntity(entityId).name), entityName);
    QCOMPARE(terminalEntity(entityId).lastPropertyId + 1, slots);

    const RecordView view(record.constData(), std::size_t(record.size()));
    QCOMPARE(view.vtableBytes(), vtableBytes);
    for (int slot = 0; slot < slots; ++slot) {
        const bool expectEmpty = emptySlots.contains(slot);
        QVERIFY2(
            (view.vtableEntry(slot) == 0) == expectEmpty,
            qPrintable(
                QStringLiteral("slot %1 should be %2").arg(slot).arg(expectEmpty ? "empty" : "written")));
    }
}

// Everything comes back; dates lose what lies below the millisecond, truncated toward zero.
void TestEntitiesARecords::roundTripKeepsEveryFieldToTheMillisecond()
{
    {
        auto row = fixtures::posLog();
        const auto back = readBack<PosLogObjectBoxStruct>(recordOf(row));
        row.log_date_time = wholeMillis(row.log_date_time);
        QVERIFY(back == row);
        // Read back, the JSON date has three fraction digits where it had six.
        QCOMPARE(QString::fromStdString(back.toJson()["log_date_time"].get<std::string>()),
                 QStringLiteral("2024-03-05T09:41:07.250"));
        // The stored key survives; no new one is drawn on reading.
        QCOMPARE(readBack<PosLogObjectBoxStruct>(recordOf(row)).guid_auto_fixed, row.guid_auto_fixed);
    }
    {
        auto line = fixtures::orderTemp();
        const auto back = readBack<OrderTempObjectBoxStruct>(recordOf(line));
        line.orderDateTime = wholeMillis(line.orderDateTime);
        line.servedTime = wholeMillis(line.servedTime);
        line.lastUpdateDateTime = wholeMillis(line.lastUpdateDateTime);
        QVERIFY(back == line);

        auto cancelled = fixtures::orderTemp();
        cancelled.orderQty = 2.0;
        cancelled.qty = 0.0;
        cancelled.cancelQty = 2.0;
        const auto cancelledBack = readBack<OrderTempObjectBoxStruct>(recordOf(cancelled));
        QCOMPARE(cancelledBack.orderQty, 2.0);
        QCOMPARE(cancelledBack.qty, 0.0);
        QCOMPARE(cancelledBack.cancelQty, 2.0);
    }
    {
        const auto table = fixtures::table();
        QVERIFY(readBack<TableObjectBoxStruct>(recordOf(table)) == table);
    }
    {
        auto table = fixtures::tableProcess();
        const auto back = readBack<TableProcessObjectBoxStruct>(recordOf(table));
        table.table_open_datetime = wholeMillis(table.table_open_datetime);
        table.delivery_send_success_datetime = wholeMillis(table.delivery_send_success_datetime);
        QVERIFY(back == table);
        QVERIFY(back.delivery_ticket_number.isEmpty());
        QCOMPARE(back.delivery_number, QStringLiteral("240305-0002"));
    }
    {
        auto shift = fixtures::shift();
        const auto back = readBack<ShiftObjectBoxStruct>(recordOf(shift));
        QCOMPARE(back.docdate, fixtures::localTime("2024-03-05T09:41:07.250"));
        shift.docdate = wholeMillis(shift.docdate);
        QVERIFY(back == shift);

        // 1.5 ms before the epoch is stored as -1 ms.
        shift.docdate = Timestamp::fromMicros(-1500);
        QCOMPARE(readBack<ShiftObjectBoxStruct>(recordOf(shift)).docdate, Timestamp::fromMillis(-1));
    }
    {
        const auto ticket = fixtures::posTicketSample();
        QVERIFY(readBack<PosTicketObjectBoxStruct>(recordOf(ticket)) == ticket);
        QVERIFY(readBack<PosTicketObjectBoxStruct>(recordOf(posTicket())) == posTicket());
    }
    {
        const auto printer = fixtures::printer();
        QVERIFY(readBack<PrinterObjectBoxStruct>(recordOf(printer)) == printer);
    }
    {
        const auto client = fixtures::staffClient();
        QVERIFY(readBack<StaffClientObjectBoxStruct>(recordOf(client)) == client);
    }
}

void TestEntitiesARecords::writerReturnsTheIdOnEntry()
{
    auto check = [](const auto &object, std::int64_t expected) {
        using T = std::decay_t<decltype(object)>;
        RecordBuilder builder(terminalEntity(Binding<T>::entityId).lastPropertyId);
        return Binding<T>::write(object, builder) == expected;
    };
    auto log = fixtures::posLog();
    QVERIFY(check(log, 42));
    log.id = 0;
    QVERIFY(check(log, 0));
    QVERIFY(check(fixtures::orderTemp(), 7));
    QVERIFY(check(TableObjectBoxStruct{}, 0));
    QVERIFY(check(fixtures::tableProcess(), 11));
    QVERIFY(check(fixtures::shift(), 9));
    QVERIFY(check(fixtures::posTicketSample(), 4));
    QVERIFY(check(fixtures::printer(), 5));
    QVERIFY(check(StaffClientObjectBoxStruct(QString(), QString(), QString()), 0));
}

// Records with fewer slots than the entity has now: whatever lies beyond reads as its kind's
// default, and a missing key stays empty instead of becoming a new one.
void TestEntitiesARecords::shortRecordsReadDefaults()
{
    {
        RecordBuilder b(30);
        b.addLong(1, 5);
        b.addString(3, QStringLiteral("A5"));
        b.addLong(7, 2);
        b.addDouble(9, 120.0);
        const QByteArray record = b.finish();
        const auto t = readBack<TableProcessObjectBoxStruct>(record);
        QCOMPARE(t.id, 5);
        QCOMPARE(t.number, QStringLiteral("A5"));
        QCOMPARE(t.table_status, 2);
        QCOMPARE(t.amount, 120.0);
        QCOMPARE(t.delivery_status, 0);
        QCOMPARE(t.table_child_count, 0);
        QVERIFY(t.detail_discount_formula.isEmpty());
        QCOMPARE(t.delivery_send_success_datetime, Timestamp());
    }
    {
        RecordBuilder b(30);
        b.addLong(1, 8);
        b.addString(3, QStringLiteral("og-9"));
        b.addBool(26, true);
        const auto line = readBack<OrderTempObjectBoxStruct>(b.finish());
        QCOMPARE(line.orderGuid, QStringLiteral("og-9"));
        QCOMPARE(line.kdsSuccess, true);
        QCOMPARE(line.servedTime, Timestamp());
        QCOMPARE(line.servedSuccess, false);
        QCOMPARE(line.lastUpdateDateTime, Timestamp());
    }
    {
        // Receipt settings without their last flag read it as false, whatever the held settings say.
        RecordBuilder b(15);
        for (int id = 6; id <= 15; ++id)
            b.addBool(id, true);
        const auto ticket = readBack<PosTicketObjectBoxStruct>(b.finish());
        QCOMPARE(ticket.sale_detail, true);
        QCOMPARE(ticket.doc_no_qr_code, false);
    }
    {
        RecordBuilder b(26);
        b.addLong(1, 3);
        b.addString(7, QStringLiteral("T-1"));
        b.addLong(8, 4);
        const QByteArray record = b.finish();
        const auto first = readBack<PosLogObjectBoxStruct>(record);
        QVERIFY(first.guid_auto_fixed.isEmpty());
        QCOMPARE(readBack<PosLogObjectBoxStruct>(record).guid_auto_fixed, first.guid_auto_fixed);
        QCOMPARE(first.id, 3);
        QCOMPARE(first.hold_code, QStringLiteral("T-1"));
        QCOMPARE(first.command_code, 4);
        QCOMPARE(first.doc_mode, 0);
        QCOMPARE(first.log_date_time, Timestamp());
    }
}

void TestEntitiesARecords::retiredStaffDeviceSlotsAreIgnored()
{
    RecordBuilder b(8);
    b.addLong(1, 2);
    for (int id = 2; id <= 5; ++id)
        b.addString(id, QStringLiteral("old"));
    b.addString(6, QStringLiteral("dev-2"));
    b.addString(7, QStringLiteral("Bar"));
    b.addString(8, QStringLiteral("10.0.0.9"));
    const auto client = readBack<StaffClientObjectBoxStruct>(b.finish());
    QCOMPARE(client.id, 2);
    QCOMPARE(client.client_guid, QStringLiteral("dev-2"));
    QCOMPARE(client.client_name, QStringLiteral("Bar"));
    QCOMPARE(client.client_ip, QStringLiteral("10.0.0.9"));
}

void TestEntitiesARecords::brokenTextFailsTheRead()
{
    RecordBuilder b(6);
    b.addLong(1, 1);
    b.addStringUtf8(3, std::string_view("\xff\xfe", 2));
    const QByteArray record = b.finish();
    QVERIFY_THROWS_EXCEPTION(store::RecordError, readBack<TableObjectBoxStruct>(record));
}

QTEST_GUILESS_MAIN(TestEntitiesARecords)
#include "tst_entities_a_records.moc"
