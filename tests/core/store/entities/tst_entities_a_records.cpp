/*
 * Checks that entity objects come back from a store record as they went in, and how records that
 * differ from the current schema are read. The full round trips compare dates only after
 * truncating them to whole milliseconds. Hand-built records stop short of the current schema: the
 * slots they lack must read as defaults, and a missing key must stay empty. Records that carry
 * values at retired property ids must be read without those values, and a string that is not valid
 * UTF-8 must make the read throw store::RecordError. Records are built slot by slot with
 * RecordBuilder, and every property id except the id property (1) is looked up by name through
 * propertyId, so the tests never hard-code schema ids.
 */
#include "entities_a_fixtures.h"
#include "entitytable.h"

#include <QTest>

using namespace zelu;
using namespace zelu::testing;
using store::RecordBuilder;

namespace
{

// Gives the value a record keeps for a date, so tests apply it to the expected object only; the
// record itself must still be built from the full-precision value.
Timestamp wholeMillis(const Timestamp &t)
{
    return Timestamp::fromMillis(t.millis());
}

} // namespace

// Each slot is an independent test function run by the Qt test runner; none depends on state left
// by another.
class TestEntitiesARecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripKeepsEveryFieldToTheMillisecond();
    void shortRecordsReadDefaults();
    void retiredStaffDeviceSlotsAreIgnored();
    void brokenTextFailsTheRead();
};

// Everything comes back; dates lose what lies below the millisecond, truncated toward zero.
void TestEntitiesARecords::roundTripKeepsEveryFieldToTheMillisecond()
{
    {
        auto row = fixtures::posLog();
        // The record is taken from the untruncated row and only the expected copy is truncated
        // afterwards, so the comparison proves that the store does the truncation.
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
        // Three dates are truncated below because each of them goes through the record separately.
        const auto back = readBack<OrderTempObjectBoxStruct>(recordOf(line));
        line.orderDateTime = wholeMillis(line.orderDateTime);
        line.servedTime = wholeMillis(line.servedTime);
        line.lastUpdateDateTime = wholeMillis(line.lastUpdateDateTime);
        QVERIFY(back == line);

        // A line that is fully cancelled: qty 0 sits beside two non-zero quantities, which checks
        // that a zero is written and that each quantity keeps its own slot.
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
        // An empty string must come back empty, and the neighbouring delivery_number must keep its
        // own text.
        QVERIFY(back.delivery_ticket_number.isEmpty());
        QCOMPARE(back.delivery_number, QStringLiteral("240305-0002"));
    }
    {
        auto shift = fixtures::shift();
        const auto back = readBack<ShiftObjectBoxStruct>(recordOf(shift));
        // Compared before the expected value is truncated: the value read already ends at .250, so
        // the record holds no finer digits.
        QCOMPARE(back.docdate, fixtures::localTime("2024-03-05T09:41:07.250"));
        shift.docdate = wholeMillis(shift.docdate);
        QVERIFY(back == shift);

        // 1.5 ms before the epoch is stored as -1 ms.
        shift.docdate = Timestamp::fromMicros(-1500);
        // Flooring would give -2 ms, so this pins truncation toward zero for times before the
        // epoch.
        QCOMPARE(readBack<ShiftObjectBoxStruct>(recordOf(shift)).docdate, Timestamp::fromMillis(-1));
    }
    {
        const auto ticket = fixtures::posTicketSample();
        QVERIFY(readBack<PosTicketObjectBoxStruct>(recordOf(ticket)) == ticket);
        // Both the fixture sample and posTicket() must round trip, so two different sets of flag
        // values are covered.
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

// Records with fewer slots than the entity has now: whatever lies beyond reads as its kind's
// default, and a missing key stays empty instead of becoming a new one.
void TestEntitiesARecords::shortRecordsReadDefaults()
{
    {
        using P = TableProcessObjectBoxStruct;
        // The record is laid out only up to property id 30, so every property added after that has
        // no slot and must fall back to its default.
        RecordBuilder b(30);
        // Property 1 is always the id, so it is written by number rather than by name.
        b.addLong(1, 5);
        b.addString(propertyId<P>("number"), QStringLiteral("A5"));
        b.addLong(propertyId<P>("table_status"), 2);
        b.addDouble(propertyId<P>("amount"), 120.0);
        const QByteArray record = b.finish();
        const auto t = readBack<TableProcessObjectBoxStruct>(record);
        QCOMPARE(t.id, 5);
        QCOMPARE(t.number, QStringLiteral("A5"));
        QCOMPARE(t.table_status, 2);
        QCOMPARE(t.amount, 120.0);
        // Defaults by kind, as checked here: 0 for numbers, an empty string for text, and a
        // default Timestamp for dates.
        QCOMPARE(t.delivery_status, 0);
        QCOMPARE(t.table_child_count, 0);
        QVERIFY(t.detail_discount_formula.isEmpty());
        QCOMPARE(t.delivery_send_success_datetime, Timestamp());
    }
    {
        using O = OrderTempObjectBoxStruct;
        RecordBuilder b(30);
        b.addLong(1, 8);
        b.addString(propertyId<O>("orderGuid"), QStringLiteral("og-9"));
        b.addBool(propertyId<O>("kdsSuccess"), true);
        const auto line = readBack<OrderTempObjectBoxStruct>(b.finish());
        QCOMPARE(line.orderGuid, QStringLiteral("og-9"));
        QCOMPARE(line.kdsSuccess, true);
        QCOMPARE(line.servedTime, Timestamp());
        QCOMPARE(line.servedSuccess, false);
        QCOMPARE(line.lastUpdateDateTime, Timestamp());
    }
    {
        // Receipt settings without their last flag read it as false, whatever the held settings say.
        using R = PosTicketObjectBoxStruct;
        // The record ends at sale_detail, so doc_no_qr_code, which comes after it, has no slot at
        // all.
        RecordBuilder b(propertyId<R>("sale_detail"));
        // This relies on the receipt flags having consecutive ids from logo to sale_detail; each
        // one is set true, so a false read can only come from the missing slot.
        for (int id = propertyId<R>("logo"); id <= propertyId<R>("sale_detail"); ++id)
            b.addBool(id, true);
        const auto ticket = readBack<PosTicketObjectBoxStruct>(b.finish());
        QCOMPARE(ticket.sale_detail, true);
        QCOMPARE(ticket.doc_no_qr_code, false);
    }
    {
        using L = PosLogObjectBoxStruct;
        RecordBuilder b(26);
        b.addLong(1, 3);
        b.addString(propertyId<L>("hold_code"), QStringLiteral("T-1"));
        b.addLong(propertyId<L>("command_code"), 4);
        const QByteArray record = b.finish();
        // Reading the same record twice gives the same empty key, which shows that no random key
        // is drawn during a read.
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

// The slots at retired ids hold text that no property claims, and the read must skip them while
// still placing the later fields by their ids.
void TestEntitiesARecords::retiredStaffDeviceSlotsAreIgnored()
{
    // Ids 2 to 5 are retired: the schema has no property for them.
    using S = StaffClientObjectBoxStruct;
    // Sized to the schema's last property id, which counts the retired ids too, so their slots
    // exist and can be filled.
    RecordBuilder b(schemaOf<S>().lastPropertyId);
    b.addLong(1, 2);
    for (int id = 2; id <= 5; ++id) {
        QVERIFY(!store::findProperty(schemaOf<S>(), id));
        b.addString(id, QStringLiteral("old"));
    }
    b.addString(propertyId<S>("client_guid"), QStringLiteral("dev-2"));
    b.addString(propertyId<S>("client_name"), QStringLiteral("Bar"));
    b.addString(propertyId<S>("client_ip"), QStringLiteral("10.0.0.9"));
    const auto client = readBack<StaffClientObjectBoxStruct>(b.finish());
    QCOMPARE(client.id, 2);
    QCOMPARE(client.client_guid, QStringLiteral("dev-2"));
    QCOMPARE(client.client_name, QStringLiteral("Bar"));
    QCOMPARE(client.client_ip, QStringLiteral("10.0.0.9"));
}

void TestEntitiesARecords::brokenTextFailsTheRead()
{
    // The builder is sized to six slots, which is enough for the id and the table number.
    RecordBuilder b(6);
    b.addLong(1, 1);
    // The raw bytes here are not valid UTF-8, so the read has to reject the string rather than
    // return an object.
    b.addStringUtf8(propertyId<TableObjectBoxStruct>("number"), std::string_view("\xff\xfe", 2));
    const QByteArray record = b.finish();
    QVERIFY_THROWS_EXCEPTION(store::RecordError, readBack<TableObjectBoxStruct>(record));
}

// Provides main() without a GUI application object, which these tests do not need.
QTEST_GUILESS_MAIN(TestEntitiesARecords)
#include "tst_entities_a_records.moc"
