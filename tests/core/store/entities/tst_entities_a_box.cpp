/*
 * Checks the store's boxes for the terminal entities: every test slot gets a fresh store in its
 * own temporary directory from init and loses it in cleanup, so no slot sees another's objects.
 * The templated helpers putAndGet and refuseSecond do the work, and the data-driven slots pick a
 * fixture by row name and pass it in. Expected objects go through asStored first, because stored
 * dates read back only to the millisecond. Query handles are checked against a sample and a
 * differing second object, and a store opened with a single entity model must refuse puts into
 * other boxes.
 */
#include "entities_a_fixtures.h"

#include "store/entities/queryproperties.h"
#include "store/entities/terminalmodel.h"
#include "store/store.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zelu;

namespace
{

// What a stored object reads back as: its dates to the whole millisecond.
Timestamp ms(const Timestamp &t)
{
    // Drops everything below the millisecond: the posLog fixture's 09:41:07.250875 becomes
    // 09:41:07.250.
    return Timestamp::fromMillis(t.millis());
}
template <class T> T asStored(T object)
{
    // Entities without date fields, such as the table or printer, read back exactly as they were
    // put, so the primary template passes the object through unchanged.
    return object;
}
template <> PosLogObjectBoxStruct asStored(PosLogObjectBoxStruct row)
{
    // Only log_date_time is a date in a PosLog row, so only it loses its microseconds.
    row.log_date_time = ms(row.log_date_time);
    return row;
}
template <> OrderTempObjectBoxStruct asStored(OrderTempObjectBoxStruct line)
{
    // Each of the four order-line dates is cut to milliseconds, for example the fixture's
    // orderDateTime of 12:00:01.000001 compares as 12:00:01.000.
    line.orderDateTime = ms(line.orderDateTime);
    line.kdsSuccessTime = ms(line.kdsSuccessTime);
    line.servedTime = ms(line.servedTime);
    line.lastUpdateDateTime = ms(line.lastUpdateDateTime);
    return line;
}
template <> TableProcessObjectBoxStruct asStored(TableProcessObjectBoxStruct t)
{
    // The table process's three dates, including delivery_send_success_datetime of
    // 18:45:00.000001, are cut the same way.
    t.table_open_datetime = ms(t.table_open_datetime);
    t.delivery_cook_success_datetime = ms(t.delivery_cook_success_datetime);
    t.delivery_send_success_datetime = ms(t.delivery_send_success_datetime);
    return t;
}
template <> ShiftObjectBoxStruct asStored(ShiftObjectBoxStruct s)
{
    // A shift has a single date, docdate.
    s.docdate = ms(s.docdate);
    return s;
}

template <class T> QString describe(const Result<T> &r)
{
    // Gives an empty text on success, so the message passed to QVERIFY2 only carries content when
    // the check fails.
    return r.ok() ? QString() : r.error().toString();
}

} // namespace

class TestEntitiesABox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void putAssignsIdAndReadsBack_data();
    void putAssignsIdAndReadsBack();
    void uniqueKeysRefuseASecondObject_data();
    void uniqueKeysRefuseASecondObject();
    void sharedHoldCodesAndDuplicateLinesAreStored();
    void queryHandlesFindTheirProperty();
    void storeWithoutTheBoxRefusesThePut();

private:
    template <class T> void putAndGet(T sample);
    template <class T> void refuseSecond(T first, T second);

    // Declared before m_store so that, on destruction, the directory outlives the store that
    // writes into it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<store::Store> m_store;
};

void TestEntitiesABox::init()
{
    // A new directory per test slot means every box starts empty and counts such as 1 or 3 hold.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Opens a store with the terminal entity models; the result is moved out only after it is
    // checked.
    auto opened = openTerminalStore(m_dir->path());
    QVERIFY2(opened.ok(), qPrintable(describe(opened)));
    m_store = std::move(opened).value();
}

void TestEntitiesABox::cleanup()
{
    // The store is closed before its directory is deleted.
    m_store.reset();
    m_dir.reset();
}

// A new object gets an id on its first put and reads back equal; a second put of it replaces
// the stored one instead of adding another.
template <class T> void TestEntitiesABox::putAndGet(T sample)
{
    auto box = m_store->box<T>();
    // Id 0 marks a new object; put writes the id it assigns back into sample, which the next
    // checks rely on.
    sample.id = 0;
    const auto put = box.put(sample);
    QVERIFY2(put.ok(), qPrintable(describe(put)));
    QVERIFY(sample.id != 0);
    // The put's result is the same id it wrote into the object.
    QCOMPARE(*put, sample.id);

    const auto got = box.get(sample.id);
    QVERIFY2(got.ok(), qPrintable(describe(got)));
    // get returns a result holding an optional: the outer check is the call, this one is that an
    // object was found, and the double dereference reaches the object itself.
    QVERIFY(got->has_value());
    QVERIFY(**got == asStored(sample));

    // Putting the object again with its non-zero id must update the stored one in place: the id
    // stays and the box still counts one object.
    const std::int64_t id = sample.id;
    QVERIFY(box.put(sample).ok());
    QCOMPARE(sample.id, id);
    QCOMPARE(*box.count(), 1);
    const auto all = box.getAll();
    QVERIFY(all.ok());
    QCOMPARE(all->size(), std::size_t(1));
    // getAll returns the single, replaced object with dates cut to milliseconds.
    QVERIFY(all->front() == asStored(sample));
}

void TestEntitiesABox::putAssignsIdAndReadsBack_data()
{
    QTest::addColumn<QString>("entity");
    // Each row name is mapped to its fixture in putAssignsIdAndReadsBack.
    for (const char *name :
         {"posLog", "orderTemp", "table", "tableProcess", "shift", "posTicket", "printer", "staffClient"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestEntitiesABox::putAssignsIdAndReadsBack()
{
    QFETCH(QString, entity);
    // The final else takes "staffClient" and also any name not matched above.
    if (entity == QLatin1String("posLog"))
        putAndGet(fixtures::posLog());
    else if (entity == QLatin1String("orderTemp"))
        putAndGet(fixtures::orderTemp());
    else if (entity == QLatin1String("table"))
        putAndGet(fixtures::table());
    else if (entity == QLatin1String("tableProcess"))
        putAndGet(fixtures::tableProcess());
    else if (entity == QLatin1String("shift"))
        putAndGet(fixtures::shift());
    else if (entity == QLatin1String("posTicket"))
        putAndGet(fixtures::posTicketSample());
    else if (entity == QLatin1String("printer"))
        putAndGet(fixtures::printer());
    else
        putAndGet(fixtures::staffClient());
}

template <class T> void TestEntitiesABox::refuseSecond(T first, T second)
{
    // Both ids are reset so each put is the first put of a new object and the box must assign ids.
    auto box = m_store->box<T>();
    first.id = 0;
    second.id = 0;
    QVERIFY(box.put(first).ok());
    const auto refused = box.put(second);
    // The second object must fail with the unique-key error code, get no id, and leave the stored
    // first object untouched.
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().code, QStringLiteral("store.unique"));
    QCOMPARE(second.id, 0);
    QCOMPARE(*box.count(), 1);
    // first.id was assigned by the successful put above.
    QVERIFY(box.get(first.id)->value() == asStored(first));
}

// A second new object holding the unique key of a stored one is refused and nothing is stored;
// the rest of the second object differs, so only the key can be what clashes.
void TestEntitiesABox::uniqueKeysRefuseASecondObject_data()
{
    // The same rows as putAssignsIdAndReadsBack without orderTemp, which
    // sharedHoldCodesAndDuplicateLinesAreStored shows has no key that could clash.
    QTest::addColumn<QString>("entity");
    for (const char *name :
         {"posLog", "table", "tableProcess", "shift", "posTicket", "printer", "staffClient"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestEntitiesABox::uniqueKeysRefuseASecondObject()
{
    QFETCH(QString, entity);
    if (entity == QLatin1String("posLog")) {
        // The constructor draws a fresh guid_auto_fixed (see the JSON tests), so it is overwritten
        // with the fixture's key in upper case to force the clash.
        auto other = PosLogObjectBoxStruct(1, 1, QStringLiteral("7"), Timestamp::now());
        other.guid_auto_fixed = fixtures::posLog().guid_auto_fixed.toUpper(); // keys ignore letter case
        refuseSecond(fixtures::posLog(), other);
    } else if (entity == QLatin1String("table")) {
        // The designated initializer leaves every field but guidfixed at its default.
        refuseSecond(fixtures::table(), TableObjectBoxStruct{.guidfixed = fixtures::table().guidfixed});
    } else if (entity == QLatin1String("tableProcess")) {
        // "tp-1" is the fixture's guidfixed, as its golden JSON text shows.
        refuseSecond(fixtures::tableProcess(),
                     TableProcessObjectBoxStruct{.guidfixed = QStringLiteral("tp-1")});
    } else if (entity == QLatin1String("shift")) {
        // "sh-1" matches the fixture, while doctype 4 differs from the fixture's 3.
        refuseSecond(fixtures::shift(),
                     ShiftObjectBoxStruct{.guidfixed = QStringLiteral("sh-1"), .doctype = 4});
    } else if (entity == QLatin1String("posTicket")) {
        refuseSecond(fixtures::posTicketSample(),
                     PosTicketObjectBoxStruct{.guidfixed = QStringLiteral("pt-1")});
    } else if (entity == QLatin1String("printer")) {
        refuseSecond(fixtures::printer(), PrinterObjectBoxStruct{.code = QStringLiteral("P1")});
    } else {
        refuseSecond(fixtures::staffClient(),
                     StaffClientObjectBoxStruct(QStringLiteral("dev-1"), QStringLiteral("B"),
                                                QStringLiteral("10.0.0.3")));
    }
}

// hold_code is indexed but not unique, and order lines have no unique key at all.
void TestEntitiesABox::sharedHoldCodesAndDuplicateLinesAreStored()
{
    // Three rows share hold code "T-12" and differ in qty (1, 2, 3); each construction draws its
    // own guid_auto_fixed, so that unique key never clashes.
    auto logs = m_store->box<PosLogObjectBoxStruct>();
    std::vector<PosLogObjectBoxStruct> rows;
    for (int i = 0; i < 3; ++i)
        rows.emplace_back(1, 1, QStringLiteral("T-12"), Timestamp::now(),
                          PosLogOptions{.qty = double(i + 1)});
    // putMany stores all three; a unique hold_code would have refused the second and third.
    QVERIFY(logs.putMany(rows).ok());
    QCOMPARE(*logs.count(), 3);

    auto lines = m_store->box<OrderTempObjectBoxStruct>();
    auto a = fixtures::orderTemp();
    // b is a copy of a, so the two lines are equal in everything but the ids the box assigns.
    auto b = a;
    a.id = b.id = 0;
    QVERIFY(lines.put(a).ok());
    QVERIFY(lines.put(b).ok());
    // Two puts of identical content must give two distinct ids and two stored lines.
    QVERIFY(a.id != b.id);
    QCOMPARE(*lines.count(), 2);
}

// Every query handle of these entities finds the sample by the sample's own value and not a
// second object that differs in that property: writer, model and handle agree on slot and kind.
void TestEntitiesABox::queryHandlesFindTheirProperty()
{
    // Runs the condition as a query and requires exactly one matching id, the sample's; the handle
    // name is the failure message so a failing property is named.
    auto expectOnly = [](auto box, const store::Condition &condition, std::int64_t id, const char *handle) {
        const auto ids = box.query(condition).build().findIds();
        QVERIFY2(ids.ok(), handle);
        QVERIFY2(*ids == std::vector<std::int64_t>{id}, handle);
    };

    auto log = fixtures::posLog();
    log.id = 0;
    // otherLog takes 1 for both leading constructor values, hold code "0", a 2023 date and
    // guid_code_ref "other", so each queried property differs from the fixture's.
    PosLogObjectBoxStruct otherLog(1, 1, QStringLiteral("0"), fixtures::localTime("2023-01-01T00:00:00"));
    otherLog.guid_code_ref = QStringLiteral("other");
    auto logs = m_store->box<PosLogObjectBoxStruct>();
    QVERIFY(logs.put(log).ok() && logs.put(otherLog).ok());
    using L = PosLogObjectBoxStruct_;
    expectOnly(logs, L::guid_auto_fixed.equals(log.guid_auto_fixed), log.id, "guid_auto_fixed");
    expectOnly(logs, L::doc_mode.equals(2), log.id, "doc_mode");
    // The fixture holds "opt-7", so this query only finds it if guid_code_ref matching ignores
    // letter case; hold_code below is checked the same way with "t-12" against "T-12".
    expectOnly(logs, L::guid_code_ref.equals(QStringLiteral("OPT-7")), log.id, "guid_code_ref");
    // The query uses the fixture's full date with microseconds (.250875) while stored dates keep
    // milliseconds, yet the row must still be found.
    expectOnly(logs, L::log_date_time.equals(log.log_date_time), log.id, "log_date_time");
    expectOnly(logs, L::hold_code.equals(QStringLiteral("t-12")), log.id, "hold_code");
    expectOnly(logs, L::command_code.equals(101), log.id, "command_code");
    // is_void 5 and success 1 are the fixture's values, as its golden text shows.
    expectOnly(logs, L::is_void.equals(5), log.id, "is_void");
    expectOnly(logs, L::success.equals(1), log.id, "success");

    auto line = fixtures::orderTemp();
    line.id = 0;
    // otherLine sets the three flags the fixture leaves false and leaves the fixture's true flags
    // at default, so each boolean query separates the two lines.
    OrderTempObjectBoxStruct otherLine{.isOrderSuccess = true, .isOrderReadySendKds = true, .takeAway = true};
    auto lines = m_store->box<OrderTempObjectBoxStruct>();
    QVERIFY(lines.put(line).ok() && lines.put(otherLine).ok());
    using O = OrderTempObjectBoxStruct_;
    expectOnly(lines, O::orderId.equals(line.orderId), line.id, "orderId");
    expectOnly(lines, O::orderGuid.equals(line.orderGuid), line.id, "orderGuid");
    expectOnly(lines, O::orderIdMain.equals(line.orderIdMain), line.id, "orderIdMain");
    expectOnly(lines, O::orderDateTime.equals(line.orderDateTime), line.id, "orderDateTime");
    expectOnly(lines, O::barcode.equals(line.barcode), line.id, "barcode");
    expectOnly(lines, O::isOrder.equals(true), line.id, "isOrder");
    expectOnly(lines, O::isOrderSuccess.equals(false), line.id, "isOrderSuccess");
    expectOnly(lines, O::isOrderSendKdsSuccess.equals(true), line.id, "isOrderSendKdsSuccess");
    expectOnly(lines, O::isOrderReadySendKds.equals(false), line.id, "isOrderReadySendKds");
    expectOnly(lines, O::isPaySuccess.equals(true), line.id, "isPaySuccess");
    expectOnly(lines, O::optionSelected.equals(line.optionSelected), line.id, "optionSelected");
    expectOnly(lines, O::remark.equals(line.remark), line.id, "remark");
    expectOnly(lines, O::takeAway.equals(false), line.id, "takeAway");
    expectOnly(lines, O::kdsSuccessTime.equals(line.kdsSuccessTime), line.id, "kdsSuccessTime");
    expectOnly(lines, O::kdsSuccess.equals(true), line.id, "kdsSuccess");
    expectOnly(lines, O::kdsId.equals(line.kdsId), line.id, "kdsId");

    auto shift = fixtures::shift();
    shift.id = 0;
    ShiftObjectBoxStruct otherShift{.guidfixed = QStringLiteral("sh-2")};
    auto shifts = m_store->box<ShiftObjectBoxStruct>();
    QVERIFY(shifts.put(shift).ok() && shifts.put(otherShift).ok());
    // The fixture's key is "sh-1"; querying "SH-1" needs case-insensitive matching on guidfixed.
    expectOnly(shifts, ShiftObjectBoxStruct_::guidfixed.equals(QStringLiteral("SH-1")), shift.id,
               "guidfixed");
    // otherShift sets only guidfixed, so isSync stays at its default and only the fixture matches
    // true.
    expectOnly(shifts, ShiftObjectBoxStruct_::isSync.equals(true), shift.id, "isSync");

    auto table = fixtures::table();
    table.id = 0;
    auto tables = m_store->box<TableObjectBoxStruct>();
    QVERIFY(tables.put(table).ok());
    TableObjectBoxStruct otherTable{.guidfixed = QStringLiteral("tg-2")};
    QVERIFY(tables.put(otherTable).ok());
    // The fixture's table key is "tg-1", matched here with the same case.
    expectOnly(tables, TableObjectBoxStruct_::guidfixed.equals(QStringLiteral("tg-1")), table.id,
               "guidfixed");

    auto process = fixtures::tableProcess();
    process.id = 0;
    // otherProcess sets the two delivery flags the fixture leaves false, so querying false finds
    // only the fixture.
    TableProcessObjectBoxStruct otherProcess{
        .guidfixed = QStringLiteral("tp-2"), .is_delivery = true, .delivery_send_success = true};
    auto processes = m_store->box<TableProcessObjectBoxStruct>();
    QVERIFY(processes.put(process).ok() && processes.put(otherProcess).ok());
    using P = TableProcessObjectBoxStruct_;
    // "a5#1" against the stored "A5#1" requires case-insensitive matching on number; number_main
    // is queried with the exact "A5".
    expectOnly(processes, P::number.equals(QStringLiteral("a5#1")), process.id, "number");
    expectOnly(processes, P::number_main.equals(QStringLiteral("A5")), process.id, "number_main");
    expectOnly(processes, P::table_open_datetime.equals(process.table_open_datetime), process.id,
               "table_open_datetime");
    expectOnly(processes, P::delivery_number.equals(process.delivery_number), process.id, "delivery_number");
    expectOnly(processes, P::is_delivery.equals(false), process.id, "is_delivery");
    expectOnly(processes, P::delivery_send_success.equals(false), process.id, "delivery_send_success");
}

// A store opened with only some entities has no box for the others: a put into one fails
// with "store.entity" and the object keeps its id 0.
void TestEntitiesABox::storeWithoutTheBoxRefusesThePut()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The store knows only the single model returned by terminalEntity(7), so the table-process
    // box has no entity behind it.
    auto opened = store::Store::openWithEntities(dir.path(), {&terminalEntity(7)});
    QVERIFY2(opened.ok(), qPrintable(describe(opened)));
    TableProcessObjectBoxStruct table = fixtures::tableProcess();
    table.id = 0;
    const auto put = (*opened)->box<TableProcessObjectBoxStruct>().put(table);
    QVERIFY(!put.ok());
    QCOMPARE(put.error().code, QStringLiteral("store.entity"));
    QCOMPARE(table.id, 0);
}

// Runs the test object without creating a GUI application.
QTEST_GUILESS_MAIN(TestEntitiesABox)
#include "tst_entities_a_box.moc"
