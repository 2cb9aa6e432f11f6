/*
 * Tests how a bill is saved. saveBill asks the back office for the last document number through
 * lastDocNumberSource, then writes the header and lines and marks the order's waiting lines and
 * command rows; writeBill is called directly with a BillNumberSeed when a test needs its own store
 * or numbering. init gives each test an emptied store, a back office that answers POS2403-0041 on
 * a later event-loop turn, and no checkpoint hook. initTestCase prepares the hold orders "3",
 * "T-7" and "0" with the same computed order and pins billClock to kNow, so numbers and dates are
 * fixed. Faults are injected through billSaveCheckpoint, which the writer calls with each step's
 * name, and the tests then compare the store with its state before the save.
 */
#include "order/billsave.h"
#include "store/entities/terminalmodel.h"

#include "common/appstate.h"
#include "common/translation.h"
#include "model/posconfigmodel.h"
#include "order/holdresults.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/queryproperties.h"
#include "store/storeopen.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <optional>

using namespace zelu;
using namespace Qt::StringLiterals;

// Registered so that QFETCH can carry these structs as data columns.
Q_DECLARE_METATYPE(SaveBillInput)
Q_DECLARE_METATYPE(PosPayModel)

// Breaks one figure of a bill that would otherwise save: its input, payments or computed order.
using BillBreak = std::function<void(SaveBillInput &, PosPayModel &, PosProcessModel &)>;
// Lets a data row carry a lambda that the test function applies to its own copies of the bill.
Q_DECLARE_METATYPE(BillBreak)

namespace
{

// Fixed clock for every save: its year and month give the 2403 in numbers such as POS2403-0042
// under the YYMM-#### format set in initTestCase.
const Timestamp kNow = Timestamp::fromDateTime(QDateTime(QDate(2024, 3, 15), QTime(18, 45, 10, 250)));

// Builds one option of an order line. Its keys are made from the barcode so that two options never
// share one, and its total is qty times price, e.g. 2 x 10 = 20.
PosProcessDetailExtraModel option(const QString &barcode, double qty, double price, bool isVoid)
{
    PosProcessDetailExtraModel o;
    o.guid_auto_fixed = QStringLiteral("row-") + barcode;
    o.guid_code_or_ref = QStringLiteral("choice-") + barcode;
    o.index = 1;
    o.barcode = barcode;
    o.item_code = QStringLiteral("OPT");
    o.item_name = QStringLiteral(R"([{"code":"th","name":"ไข่ดาว"}])");
    o.unit_code = QStringLiteral("PCS");
    o.unit_name = QStringLiteral(R"([{"code":"th","name":"ฟอง"}])");
    o.qty = qty;
    o.qty_fixed = 1;
    o.price = price;
    o.total_amount = qty * price;
    o.is_void = isVoid;
    o.is_except_vat = false;
    return o;
}

// Builds one order line whose guid is "line-" plus the barcode; putMarksFixture stores a waiting
// line keyed "line-8850001" so that it matches the rice line of this order.
PosProcessDetailModel line(const QString &barcode, double qty, double price, bool isVoid)
{
    PosProcessDetailModel l;
    l.guid = QStringLiteral("line-") + barcode;
    l.barcode = barcode;
    l.item_code = QStringLiteral("I-") + barcode;
    l.item_name = QStringLiteral(R"([{"code":"th","name":"ข้าวผัด"}])");
    l.unit_code = QStringLiteral("DISH");
    l.unit_name = QStringLiteral(R"([{"code":"th","name":"จาน"}])");
    l.qty = qty;
    l.price = price;
    l.price_original = price;
    l.total_amount = qty * price;
    l.total_amount_with_extra = l.total_amount;
    l.is_void = isVoid;
    return l;
}

// Fried rice with a fried egg (and an egg taken back while the line was void), a voided soup, and
// a VAT-exempt drink. Every total has its own value, so a field read from the wrong one shows.
PosProcessModel computedOrder()
{
    PosProcessModel o;
    // The figures add up: rice 2 x 60 = 120, plus the live egg option 20, less the line discount
    // 10, plus the drink 25.5 gives 155.5 before the detail discount; the voided soup and voided
    // egg are left out.
    PosProcessDetailModel rice = line(QStringLiteral("8850001"), 2, 60, false);
    rice.discount_text = QStringLiteral("10");
    rice.discount = 10;
    rice.extra = {option(QStringLiteral("EGG"), 2, 10, false), option(QStringLiteral("EGG2"), 2, 10, true)};
    PosProcessDetailModel soup = line(QStringLiteral("8850002"), 1, 35, true);
    PosProcessDetailModel drink = line(QStringLiteral("8850003"), 1, 25.5, false);
    drink.is_except_vat = true;
    drink.food_type = 1;
    drink.vat_type = 2;
    drink.price_exclude_vat = 23.83;
    o.details = {rice, soup, drink};
    o.total_piece = 3;
    o.total_piece_vat = 2;
    o.total_piece_except_vat = 1;
    o.total_vat_amount = 8.21;
    o.detail_total_amount_before_discount = 155.5;
    // 155.5 less the detail discount of 5.
    o.total_amount = 150.5;
    o.is_vat_register = true;
    o.vat_type = 0; // VAT inside the prices: the lines make the total
    o.vat_rate = 7;
    o.total_item_vat_amount = 140;
    o.total_item_except_vat_amount = 25.5;
    o.detail_discount_formula = QStringLiteral("5");
    o.detail_total_discount = 5;
    o.total_discount_vat_amount = 4.18;
    o.total_discount_except_vat_amount = 0.82;
    o.amount_before_calc_vat = 125.82;
    o.amount_after_calc_vat = 134.03;
    o.amount_except_vat = 24.68;
    o.cash_round_amount = -0.5;
    // 150.5 with the cash rounding of -0.5.
    o.total_amount_pay = 150;
    o.total_drink_amount = 26.5;
    o.total_food_amount = 130;
    return o;
}

// The signed-in employee put on every input; refusedBeforeWriting clears it to test a save with no
// one signed in.
EmployeeObjectBoxStruct cashier()
{
    EmployeeObjectBoxStruct e;
    e.code = QStringLiteral("E01");
    e.name = QStringLiteral("นก");
    return e;
}

SaveBillInput cashInput(const QString &holdCode)
{
    SaveBillInput in;
    in.cashAmount = 200;
    in.docMode = 1;
    in.holdCode = holdCode;
    in.roundAmount = -0.25;
    in.total = 150.25;
    in.totalAfterDiscount = 145.5;
    in.cashier = cashier();
    return in;
}

// Lines of every kind, entered in no particular order, two cards to show list order.
PosPayModel mixedPayment()
{
    // Cash 10 and on account 8, then non-cash lines of 7.5, 5, 40, 30, 30 and 20, which add to
    // 150.5 with the cash and account.
    PosPayModel p;
    p.cash_amount = 10;
    p.credit_amount = 8;
    p.qr = {PayQrModel(7.5, QStringLiteral("KBANK"), QStringLiteral("ธนาคารกสิกรไทย"), QStringLiteral("โต๊ะ 7"),
                       QStringLiteral("https://example.invalid/kbank.png"))};
    p.coupon = {{QStringLiteral("CP-1"), QStringLiteral("voucher"), 5}};
    p.cheque = {{Timestamp::fromDateTime(QDateTime(QDate(2024, 4, 1), QTime(9, 0))), QStringLiteral("KTB"),
                 QStringLiteral("กรุงไทย"), QStringLiteral("0012"), QStringLiteral("CH-889"), 40}};
    p.transfer = {{QStringLiteral("SCB-2"), QStringLiteral("BBL"), QStringLiteral("กรุงเทพ"), 30}};
    p.credit_card = {{QStringLiteral("KB-1"), QStringLiteral("VISA"), QStringLiteral("วีซ่า"),
                      QStringLiteral("4111xxxxxxxx1111"), QStringLiteral("APP991"), 30},
                     {QStringLiteral("KB-1"), QStringLiteral("MASTER"), QStringLiteral("มาสเตอร์"),
                      QStringLiteral("5500xxxxxxxx0004"), QStringLiteral("APP992"), 20}};
    return p;
}

// Returns the hold order of the code, creating one of hold type 2 when none exists, with the code
// from its third character as table number: "T-7" gives table "7".
PosHoldProcessModel &holdOf(const QString &code)
{
    // A negative index means no hold of that code.
    const int index = findPosHoldProcessResultIndex(code);
    if (index >= 0)
        return posHoldProcessResult()[std::size_t(index)];
    return posHoldProcessResult().emplace_back(code,
                                               PosHoldOptions{.holdType = 2, .tableNumber = code.mid(2)});
}

// Reviewed values of saved bills, one entry per case of savedBill.
const Json &golden()
{
    // Read once for the whole run. A file that is absent or cannot be parsed gives an empty
    // object, so each savedBill case then fails its comparison with a null value rather than
    // stopping the run.
    static const Json values = [] {
        QFile file(QStringLiteral(ZELU_SOURCE_DIR "/tests/core/order/golden/billsave.json"));
        if (!file.open(QIODevice::ReadOnly))
            return Json::object();
        return json::parse(file.readAll()).valueOr(Json::object());
    }();
    return values;
}

// A count that fails gives -1, which never equals the 0, 1 or 2 the tests expect.
template <class T> std::int64_t countOf()
{
    return objectBoxStore()->box<T>().count().valueOr(-1);
}

} // namespace

class TestBillSave : public QObject
{
    Q_OBJECT

private:
    // Temporary folder used as the data folder for the whole run; it is removed when the test
    // object is destroyed.
    QTemporaryDir m_docs;
    // The back office's callback, kept while m_backOfficeReply is unset so that a test can answer
    // at a moment it chooses.
    std::function<void(Result<QString>)> m_pendingBackOffice;
    std::optional<QString> m_backOfficeReply; // answered at once when set, else held

    // Runs saveBill and waits up to five seconds for its answer; an empty optional means no answer
    // came in that time.
    std::optional<Result<SaveBillResultClass>> save(const SaveBillInput &input, const PosPayModel &pay);
    // Stores one command row of the hold and mode with the rice's barcode, success 0 unless given.
    void putLog(const QString &hold, std::int64_t docMode, std::int64_t success = 0);
    // A waiting line of the table, its key `guid` (a fresh one when empty).
    void putOrderTemp(const QString &table, bool paid, const QString &guid = {});
    // Waiting lines and command rows of two tables and two modes, to see which ones a save marks.
    void putMarksFixture();
    // "table:paid" per waiting line and "hold/mode:success" per command row, in store order.
    QStringList marks() const;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void savedBill_data();
    void savedBill();
    void marksOnlyThisOrder_data();
    void marksOnlyThisOrder();
    void failureLeavesNothing_data();
    void failureLeavesNothing();
    void fullStoreLeavesNothing();
    void refusedBeforeWriting_data();
    void refusedBeforeWriting();
    void brokenBillsAreRefused_data();
    void brokenBillsAreRefused();
    void paymentRecordIsTakenWhenCalled();
    void overlappingSavesTakeTwoNumbers();
    void numberFollowsAStorePutAside_data();
    void numberFollowsAStorePutAside();
    void uuidBillKeepsTheNotedNumber();
};

void TestBillSave::initTestCase()
{
    QVERIFY(m_docs.isValid());
    // Points the data folder at the temporary directory before the store is opened below.
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(m_docs.path()));
    appState().shopId = QStringLiteral("billsave");
    installOrderEngine();
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    languageSelect();
    QVERIFY(objectBoxInit(terminalModel()).ok());
    // Hold "3" already exists at index 3, so holdOf below finds it instead of adding one.
    QCOMPARE(findPosHoldProcessResultIndex(QStringLiteral("3")), 3);

    // With doc code POS and format YYMM-####, the bill after POS2403-0041 in March 2024 is
    // POS2403-0042.
    posConfig().doccode = QStringLiteral("POS");
    posConfig().docformatinv = QStringLiteral("YYMM-####");
    posConfig().isvatregister = true;
    // Every save reads this clock, so dates and month numbers do not depend on when the test runs.
    billClock() = [] { return kNow; };

    // Only this hold gets salesperson and customer details, which the cash-sale golden case then
    // expects in the header.
    PosHoldProcessModel &sale = holdOf(QStringLiteral("3"));
    sale.saleCode = QStringLiteral("S01");
    sale.saleName = QStringLiteral("สมชาย");
    sale.customerCode = QStringLiteral("C09");
    sale.customerName = QStringLiteral("คุณเอ");
    sale.customerPhone = QStringLiteral("0812345678");
    sale.posProcess = computedOrder();
    // "T-7" is created here as a table hold, while "0" is found; both carry the same order as "3".
    holdOf(QStringLiteral("T-7")).posProcess = computedOrder();
    holdOf(QStringLiteral("0")).posProcess = computedOrder();
}

void TestBillSave::init()
{
    // Emptied as a new enrolment empties it: the bills and the number noted beside the store.
    QVERIFY(objectBoxDeleteAll().ok());
    // With 0041 as the back office's last number, a plain save is expected to take POS2403-0042.
    m_backOfficeReply = QStringLiteral("POS2403-0041");
    m_pendingBackOffice = nullptr;
    // The back office answers m_backOfficeReply, or holds the answer for the test when unset.
    lastDocNumberSource() = [this](const QString &, QObject *context,
                                   std::function<void(Result<QString>)> done) {
        if (!m_backOfficeReply) {
            m_pendingBackOffice = std::move(done);
            return;
        }
        // The answer comes through a single-shot timer bound to the caller's context, so it
        // arrives on a later event-loop turn and is dropped if the context is gone by then.
        QTimer::singleShot(0, context, [done, reply = *m_backOfficeReply] {
            // The reply text "unreachable" is turned into a network error instead of a number.
            if (reply == QLatin1String("unreachable"))
                return done(
                    makeError(QStringLiteral("http.network"), QStringLiteral("no route to the back office")));
            done(reply);
        });
    };
    // No fault is injected unless a test sets a checkpoint.
    billSaveCheckpoint() = nullptr;
}

void TestBillSave::cleanupTestCase()
{
    // The store is closed and the global hooks and configuration are put back, so nothing of this
    // run stays in the process.
    objectBoxCloseForTests();
    afterStoreOpened() = nullptr;
    posConfig() = PosConfigModel();
}

std::optional<Result<SaveBillResultClass>> TestBillSave::save(const SaveBillInput &input,
                                                              const PosPayModel &pay)
{
    // The context lives only for this call: once save returns, a reply that comes late is dropped.
    QObject context;
    std::optional<Result<SaveBillResultClass>> result;
    saveBill(input, pay, &context, [&result](Result<SaveBillResultClass> r) { result = std::move(r); });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, 5000);
    return result;
}

void TestBillSave::putLog(const QString &hold, std::int64_t docMode, std::int64_t success)
{
    PosLogObjectBoxStruct row(1, docMode, hold, kNow,
                              {.success = success, .barcode = QStringLiteral("8850001")});
    QVERIFY(objectBoxStore()->box<PosLogObjectBoxStruct>().put(row).ok());
}

void TestBillSave::putOrderTemp(const QString &table, bool paid, const QString &guid)
{
    OrderTempObjectBoxStruct line;
    line.orderId = table;
    // A fresh UUID keeps lines that are stored without a key distinct from one another.
    line.orderGuid = guid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : guid;
    line.isPaySuccess = paid;
    QVERIFY(objectBoxStore()->box<OrderTempObjectBoxStruct>().put(line).ok());
}

void TestBillSave::savedBill_data()
{
    QTest::addColumn<SaveBillInput>("input");
    QTest::addColumn<PosPayModel>("pay");

    // Cash only: 200 against the input total of 150.25.
    PosPayModel cash;
    cash.cash_amount = 200;
    QTest::newRow("cash sale") << cashInput(QStringLiteral("3")) << cash;

    // Table 7's order with a delivery code and number, a discount, and every kind of payment line.
    SaveBillInput mixed = cashInput(QStringLiteral("T-7"));
    mixed.tableNumber = QStringLiteral("7");
    mixed.cashAmount = 10;
    mixed.discountAmount = 5;
    mixed.discountFormula = QStringLiteral("5");
    mixed.total = 145.25; // 150.50 less the discount, rounded
    mixed.isDelivery = true;
    mixed.deliveryCode = QStringLiteral("GRAB");
    mixed.deliveryNumber = QStringLiteral("G-17");
    QTest::newRow("mixed payment") << mixed << mixedPayment();

    // Paid to the satang: no change. (A bill paid short is refused: brokenBillsAreRefused.)
    SaveBillInput refund = cashInput(QStringLiteral("0"));
    // docMode 2 marks a return.
    refund.docMode = 2;
    refund.cashAmount = 100.25;
    // 100.25 in cash and 50 by QR make exactly the total of 150.25.
    PosPayModel refundPay;
    refundPay.cash_amount = 100.25;
    refundPay.qr = {PayQrModel(50, QStringLiteral("TRUE"), QStringLiteral("TrueMoney"))};
    QTest::newRow("return") << refund << refundPay;
}

// The stored header and lines against the reviewed values of golden/billsave.json, with the
// JSON texts of pay_json and extra_json opened up so that the file reads as what they hold.
void TestBillSave::savedBill()
{
    QFETCH(SaveBillInput, input);
    QFETCH(PosPayModel, pay);

    const auto saved = save(input, pay);
    QVERIFY(saved.has_value());
    QVERIFY2(saved->ok(), qPrintable(saved->ok() ? QString() : saved->error().toString()));
    // The number after the back office's 0041 set in init.
    QCOMPARE((*saved)->docNumber, QStringLiteral("POS2403-0042"));
    QCOMPARE((*saved)->docDate, kNow);

    auto bills = objectBoxStore()->box<BillObjectBoxStruct>().getAll();
    QVERIFY(bills.ok());
    QCOMPARE(bills->size(), std::size_t(1));
    const BillObjectBoxStruct &bill = bills->front();
    // A random UUID; since it differs on each run, it is blanked below together with the store id.
    QCOMPARE(QUuid::fromString(bill.doc_guid).version(), QUuid::Random);
    auto details = objectBoxStore()
                       ->box<BillDetailObjectBoxStruct>()
                       .query()
                       .order(BillDetailObjectBoxStruct_::line_number)
                       .build()
                       .find();
    QVERIFY(details.ok());

    Json actual = Json::object();
    Json header = bill.toJson();
    // Store ids and the UUID change from run to run, so both are zeroed before the comparison.
    header["id"] = 0;
    header["doc_guid"] = "";
    header["pay_json"] = *json::parse(bill.pay_json);
    actual["header"] = header;
    actual["lines"] = Json::array();
    for (const BillDetailObjectBoxStruct &d : *details) {
        Json line = d.toJson();
        line["id"] = 0;
        line["extra_json"] = *json::parse(d.extra_json);
        actual["lines"].push_back(line);
    }

    // The golden file holds one entry per data row, keyed by the row's tag.
    const Json expected = golden().value(QTest::currentDataTag(), Json());
    if (actual != expected)
        qWarning().noquote() << "saved:" << QString::fromStdString(actual.dump(2));
    // Comparing the dumped text makes a failure show both documents.
    QCOMPARE(json::dump(actual), json::dump(expected));
}

void TestBillSave::putMarksFixture()
{
    // Table 7's first line is the rice of the order billed, its last one not in that order yet
    // (in a device's cart, or sent and not taken).
    putOrderTemp(QStringLiteral("7"), false, QStringLiteral("line-8850001"));
    putOrderTemp(QStringLiteral("7"), true);
    putOrderTemp(QStringLiteral("8"), false, QStringLiteral("line-8850002"));
    putOrderTemp(QStringLiteral("7"), false);
    putLog(QStringLiteral("T-7"), 1);
    putLog(QStringLiteral("T-7"), 2);
    putLog(QStringLiteral("T-8"), 1);
    putLog(QStringLiteral("T-7"), 1);
    putLog(QStringLiteral("3"), 1);
}

QStringList TestBillSave::marks() const
{
    QStringList out;
    // Waiting lines are listed first, then command rows, each in store order, so a mark on a wrong
    // row changes a known position.
    for (const auto &line : objectBoxStore()->box<OrderTempObjectBoxStruct>().getAll().valueOr({}))
        out << line.orderId + (line.isPaySuccess ? QStringLiteral(":paid") : QStringLiteral(":open"));
    for (const auto &row : objectBoxStore()->box<PosLogObjectBoxStruct>().getAll().valueOr({}))
        out << QStringLiteral("%1/%2:%3").arg(row.hold_code).arg(row.doc_mode).arg(row.success);
    return out;
}

void TestBillSave::marksOnlyThisOrder_data()
{
    QTest::addColumn<SaveBillInput>("input");
    QTest::addColumn<QStringList>("expected");

    // Table 7 is billed: only its waiting line keyed like a line of the order becomes paid, the
    // line of table 8 stays open although its key matches the soup, and both T-7 mode 1 rows are
    // marked while the mode 2 row is not.
    SaveBillInput table = cashInput(QStringLiteral("T-7"));
    table.tableNumber = QStringLiteral("7");
    QTest::newRow("table sale") << table << QStringList{u"7:paid"_s,  u"7:paid"_s,  u"8:open"_s,
                                                        u"7:open"_s,  u"T-7/1:1"_s, u"T-7/2:0"_s,
                                                        u"T-8/1:0"_s, u"T-7/1:1"_s, u"3/1:0"_s};
    // A return marks the same waiting lines, but only the T-7 row of mode 2.
    SaveBillInput tableReturn = table;
    tableReturn.docMode = 2;
    QTest::newRow("return on the table's hold")
        << tableReturn << QStringList{u"7:paid"_s,  u"7:paid"_s,  u"8:open"_s,  u"7:open"_s, u"T-7/1:0"_s,
                                      u"T-7/2:1"_s, u"T-8/1:0"_s, u"T-7/1:0"_s, u"3/1:0"_s};
    // Hold "3" has no table: no waiting line changes and only the command row of "3" is marked.
    QTest::newRow("no table order") << cashInput(QStringLiteral("3"))
                                    << QStringList{u"7:open"_s,  u"7:paid"_s,  u"8:open"_s,
                                                   u"7:open"_s,  u"T-7/1:0"_s, u"T-7/2:0"_s,
                                                   u"T-8/1:0"_s, u"T-7/1:0"_s, u"3/1:1"_s};
}

void TestBillSave::marksOnlyThisOrder()
{
    QFETCH(SaveBillInput, input);
    QFETCH(QStringList, expected);

    putMarksFixture();
    // An empty payment record still pays, since the input's 200 in cash covers the total.
    const auto saved = save(input, PosPayModel());
    QVERIFY(saved.has_value() && saved->ok());
    QCOMPARE(marks(), expected);
}

void TestBillSave::failureLeavesNothing_data()
{
    // Name of the writer's step after which the checkpoint returns an error.
    QTest::addColumn<QString>("failAt");
    QTest::newRow("after the header") << u"header"_s;
    QTest::newRow("after the lines") << u"lines"_s;
    QTest::newRow("after the waiting lines") << u"order_temp"_s;
    QTest::newRow("after the command rows") << u"pos_log"_s;
}

void TestBillSave::failureLeavesNothing()
{
    QFETCH(QString, failAt);

    putMarksFixture();
    // Snapshot of the marks before the save, so any mark written before the fault and kept would
    // show.
    const QStringList before = marks();
    QStringList reached;
    billSaveCheckpoint() = [&](const QString &step) -> VoidResult {
        reached << step;
        if (step == failAt)
            return makeError(QStringLiteral("test.fault"), QStringLiteral("stopped at ") + step);
        return {};
    };
    SaveBillInput input = cashInput(QStringLiteral("T-7"));
    input.tableNumber = QStringLiteral("7");

    const auto saved = save(input, mixedPayment());
    QVERIFY(saved.has_value());
    QVERIFY(!saved->ok());
    QCOMPARE(saved->error().code, QStringLiteral("test.fault"));
    // The last step reached is the failing one, so no step after it ran.
    QCOMPARE(reached.last(), failAt);
    QCOMPARE(countOf<BillObjectBoxStruct>(), 0);
    QCOMPARE(countOf<BillDetailObjectBoxStruct>(), 0);
    QCOMPARE(marks(), before);

    // The next save is whole and takes the number the failed one did not keep.
    billSaveCheckpoint() = nullptr;
    const auto again = save(input, mixedPayment());
    QVERIFY(again.has_value() && again->ok());
    // The failed save kept no number: the next one takes 0042 again.
    QCOMPARE((*again)->docNumber, QStringLiteral("POS2403-0042"));
    // Two detail rows are stored for the three lines of the order.
    QCOMPARE(countOf<BillDetailObjectBoxStruct>(), 2);
}

// A store that runs out of room while the lines are written keeps neither the header before them
// nor anything after.
void TestBillSave::fullStoreLeavesNothing()
{
    QTemporaryDir dir;
    // A 512 KiB map: the 197 lines below, each with a 4000-character name, hold about 788,000
    // characters, more than the store can take.
    auto opened = openTerminalStore(dir.path(), {.mapSize = 512 * 1024});
    QVERIFY(opened.ok());
    store::Store &small = **opened;

    PosHoldProcessModel hold(QStringLiteral("5"));
    hold.posProcess = computedOrder();
    PosProcessDetailModel big = hold.posProcess.details.front();
    big.item_name = QString(4000, QLatin1Char('x'));
    // Lines of nothing (no price, no options), so that the order's figures still hold.
    big.price = big.total_amount = big.total_amount_with_extra = big.discount = 0;
    big.extra.clear();
    // The three lines of the computed order are kept ahead of the large ones.
    hold.posProcess.details.resize(3);
    hold.posProcess.details.insert(hold.posProcess.details.end(), 197, big);
    // A command row of hold "5" whose success shows whether the writer got as far as marking it.
    PosLogObjectBoxStruct row(1, 1, QStringLiteral("5"), kNow);
    QVERIFY(small.box<PosLogObjectBoxStruct>().put(row).ok());

    QStringList reached;
    billSaveCheckpoint() = [&](const QString &step) -> VoidResult {
        reached << step;
        return {};
    };
    BillNumberSeed seed;
    // The seed holds only the numbering plan; writeBill is given the store and no back office is
    // asked.
    seed.plan = billNumberPlan(QStringLiteral("POS"), QStringLiteral("YYMM-####"), QDate(2024, 3, 15));
    const auto saved = writeBill(small, seed, cashInput(QStringLiteral("5")), PosPayModel(), hold);
    QVERIFY(!saved.ok());
    QCOMPARE(saved.error().code, QStringLiteral("store.full"));
    // The fault comes while the lines are written, so the checkpoint after the lines is never
    // reached.
    QCOMPARE(reached, QStringList{u"header"_s});
    QCOMPARE(small.box<BillObjectBoxStruct>().count().valueOr(-1), 0);
    QCOMPARE(small.box<BillDetailObjectBoxStruct>().count().valueOr(-1), 0);
    // The command row stays unmarked after the failure.
    QCOMPARE(small.box<PosLogObjectBoxStruct>().getAll().valueOr({}).front().success, 0);

    // The same order with a reasonable size then saves in full.
    hold.posProcess.details.resize(3);
    const auto retried = writeBill(small, seed, cashInput(QStringLiteral("5")), PosPayModel(), hold);
    QVERIFY2(retried.ok(), qPrintable(retried.ok() ? QString() : retried.error().toString()));
    // Neither the seed nor the small store holds an earlier number, so the month's numbering
    // starts at 0001.
    QCOMPARE(retried->docNumber, QStringLiteral("POS2403-0001"));
    QCOMPARE(small.box<PosLogObjectBoxStruct>().getAll().valueOr({}).front().success, 1);
}

void TestBillSave::refusedBeforeWriting_data()
{
    QTest::addColumn<SaveBillInput>("input");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("asksBackOffice");

    SaveBillInput nobody = cashInput(QStringLiteral("3"));
    // With no cashier the save is refused before the back office is asked.
    nobody.cashier.reset();
    QTest::newRow("no one signed in") << nobody << u"bill.cashier"_s << false;
    // No hold of "T-99" exists; the back office is asked once before this is found.
    QTest::newRow("no open order of the code") << cashInput(QStringLiteral("T-99")) << u"bill.hold"_s << true;
}

void TestBillSave::refusedBeforeWriting()
{
    QFETCH(SaveBillInput, input);
    QFETCH(QString, code);
    QFETCH(bool, asksBackOffice);

    putMarksFixture();
    const QStringList before = marks();
    int asked = 0;
    // Counts how many times the back office is asked and answers with an empty number.
    lastDocNumberSource() = [&asked](const QString &, QObject *context,
                                     std::function<void(Result<QString>)> done) {
        ++asked;
        QTimer::singleShot(0, context, [done] { done(QString()); });
    };
    const auto saved = save(input, mixedPayment());
    QVERIFY(saved.has_value());
    QVERIFY(!saved->ok());
    QCOMPARE(saved->error().code, code);
    QCOMPARE(asked, asksBackOffice ? 1 : 0);
    QCOMPARE(countOf<BillObjectBoxStruct>(), 0);
    QCOMPARE(marks(), before);
}

// The writer's own check, whichever path built the bill: each broken figure is refused with its
// translated message and nothing is written; the same bill with its figures whole is saved.
void TestBillSave::brokenBillsAreRefused_data()
{
    QTest::addColumn<BillBreak>("breakIt");
    QTest::addColumn<QString>("message"); // translation key, empty when the bill is saved

    // The first line of the order, the rice, which most rows alter.
    auto line = [](PosProcessModel &o) -> PosProcessDetailModel & { return o.details.front(); };
    // A bill at the bound: one line of 9,999,999.00, paid in cash.
    auto atBound = [line](SaveBillInput &in, PosPayModel &, PosProcessModel &o, double amount) {
        line(o).qty = 1;
        line(o).price = amount;
        line(o).total_amount = amount;
        line(o).total_amount_with_extra = amount;
        line(o).extra.clear();
        line(o).discount = 0;
        o.details = {line(o)}; // the one line makes the total
        o.detail_total_discount = 0;
        o.total_amount = amount;
        o.total_amount_pay = amount;
        o.detail_total_amount_before_discount = amount;
        in.total = amount;
        in.totalAfterDiscount = amount;
        in.roundAmount = 0;
        in.cashAmount = amount;
    };

    // A data row with an empty message must save; every other row names the translation key its
    // refusal carries. Totals up to 9,999,999.99 save, 10,000,000 does not.
    QTest::newRow("a bill just under the bound saves")
        << BillBreak([atBound](SaveBillInput &in, PosPayModel &p, PosProcessModel &o) { atBound(in, p, o, 9999999.0); })
        << QString();
    QTest::newRow("a bill at the bound saves")
        << BillBreak([atBound](SaveBillInput &in, PosPayModel &p, PosProcessModel &o) { atBound(in, p, o, 9999999.75); })
        << QString();
    // Quantity alone past its bound, with the other figures unchanged.
    QTest::newRow("a line of 10,000 units")
        << BillBreak([line](SaveBillInput &, PosPayModel &, PosProcessModel &o) { line(o).qty = 10000; })
        << u"bill_past_bounds"_s;
    QTest::newRow("a line of 20,000,067")
        << BillBreak([line](SaveBillInput &, PosPayModel &, PosProcessModel &o) {
               line(o).price = 10000033.5;
               line(o).total_amount = 20000067;
           })
        << u"bill_past_bounds"_s;
    // The line's sums stay those of one unit, yet qty times price, 9,999 x 9,999,999 =
    // 99,989,990,001, is still found past the bound.
    QTest::newRow("9,999 x 9,999,999 with the sums of one")
        << BillBreak([line](SaveBillInput &, PosPayModel &, PosProcessModel &o) {
               line(o).qty = 9999;
               line(o).price = 9999999;
           })
        << u"bill_past_bounds"_s;
    QTest::newRow("an option past the bound")
        << BillBreak([line](SaveBillInput &, PosPayModel &, PosProcessModel &o) {
               line(o).extra.front().total_amount = 10000000;
           })
        << u"bill_past_bounds"_s;
    // 9,500,000 plus 665,000 VAT gives 10,165,000.
    QTest::newRow("VAT takes the order past the bound")
        << BillBreak([atBound](SaveBillInput &in, PosPayModel &p, PosProcessModel &o) {
               atBound(in, p, o, 9500000);
               o.total_vat_amount = 665000;
               o.total_amount = 10165000;
           })
        << u"bill_past_bounds"_s;
    QTest::newRow("9,999,999.99 not rounded saves")
        << BillBreak([atBound](SaveBillInput &in, PosPayModel &p, PosProcessModel &o) { atBound(in, p, o, 9999999.99); })
        << QString();
    QTest::newRow("cash rounding took the total past the bound")
        << BillBreak([atBound](SaveBillInput &in, PosPayModel &p, PosProcessModel &o) {
               // 9,999,999.90 plus the rounding of 0.10 is 10,000,000.
               atBound(in, p, o, 9999999.9);
               in.roundAmount = 0.1;
               in.total = 10000000;
               in.cashAmount = 10000000;
               o.cash_round_amount = 0.1;
               o.total_amount_pay = 10000000;
           })
        << u"bill_past_bounds"_s;
    QTest::newRow("a total past the bound")
        << BillBreak([](SaveBillInput &in, PosPayModel &, PosProcessModel &) {
               in.total = 20000067;
               in.cashAmount = 20000067;
           })
        << u"bill_past_bounds"_s;
    QTest::newRow("a total below 0")
        << BillBreak([](SaveBillInput &in, PosPayModel &, PosProcessModel &) { in.total = -1; })
        << u"bill_past_bounds"_s;
    QTest::newRow("cash below 0")
        << BillBreak([](SaveBillInput &in, PosPayModel &p, PosProcessModel &) {
               // Cash of -49.75 and a QR line of 200 add to the total of 150.25, yet the negative
               // tender is refused.
               in.cashAmount = -49.75;
               p.qr = {PayQrModel(200, u"KBANK"_s, u"QR"_s)};
           })
        << u"bill_tender_not_positive"_s;
    // NaN fails the bounds check instead of passing every comparison.
    QTest::newRow("cash not a number")
        << BillBreak([](SaveBillInput &in, PosPayModel &, PosProcessModel &) { in.cashAmount = qQNaN(); })
        << u"bill_past_bounds"_s;
    QTest::newRow("a QR line of 0")
        << BillBreak([](SaveBillInput &, PosPayModel &p, PosProcessModel &) { p.qr = {PayQrModel(0, u"KBANK"_s, u"QR"_s)}; })
        << u"bill_tender_not_positive"_s;
    QTest::newRow("a card line below 0")
        << BillBreak([](SaveBillInput &in, PosPayModel &p, PosProcessModel &) {
               // 250 in cash and a card line of -50 add to 200.
               in.cashAmount = 250;
               p.credit_card = {{u"KB-1"_s, u"VISA"_s, u"VISA"_s, u"4111"_s, u"APP1"_s, -50}};
           })
        << u"bill_tender_not_positive"_s;
    QTest::newRow("a coupon past the bound")
        << BillBreak([](SaveBillInput &, PosPayModel &p, PosProcessModel &) { p.coupon = {{u"CP"_s, u"v"_s, 1e12}}; })
        << u"bill_past_bounds"_s;
    QTest::newRow("a transfer of a third decimal")
        << BillBreak([](SaveBillInput &in, PosPayModel &p, PosProcessModel &) {
               // 150.24 in cash plus 0.005 gives 150.245, an amount below one satang.
               in.cashAmount = 150.24;
               p.transfer = {{u"SCB-2"_s, u"BBL"_s, u"BBL"_s, 0.005}};
           })
        << u"bill_tender_below_satang"_s;
    QTest::newRow("cash of a third decimal")
        << BillBreak([](SaveBillInput &in, PosPayModel &, PosProcessModel &) { in.cashAmount = 200.001; })
        << u"bill_tender_below_satang"_s;
    QTest::newRow("on account below 0")
        << BillBreak([](SaveBillInput &, PosPayModel &p, PosProcessModel &) { p.credit_amount = -10; })
        << u"bill_tender_not_positive"_s;
    QTest::newRow("payments other than cash past the total")
        << BillBreak([](SaveBillInput &in, PosPayModel &p, PosProcessModel &) {
               // 100 by QR and 60 by transfer are 160, past the total of 150.25, with no cash.
               in.cashAmount = 0;
               p.qr = {PayQrModel(100, u"KBANK"_s, u"QR"_s)};
               p.transfer = {{u"SCB-2"_s, u"BBL"_s, u"BBL"_s, 60}};
           })
        << u"bill_noncash_over_total"_s;
    QTest::newRow("change above the cash")
        << BillBreak([](SaveBillInput &in, PosPayModel &p, PosProcessModel &) {
               // Change of 30 is more than the 20 in cash, although 20 plus 130.25 less 30 is
               // 120.25.
               in.cashAmount = 20;
               in.cashChange = 30;
               p.qr = {PayQrModel(130.25, u"KBANK"_s, u"QR"_s)};
           })
        << u"bill_change_over_cash"_s;
    QTest::newRow("payments less change are not the total")
        << BillBreak([](SaveBillInput &in, PosPayModel &, PosProcessModel &) { in.cashChange = 10; })
        << u"bill_tenders_not_total"_s;
    QTest::newRow("a line added after the total was fixed")
        << BillBreak([](SaveBillInput &, PosPayModel &, PosProcessModel &o) {
               // The extra line of 50 makes the lines sum to more than the order total of 150.5.
               o.details.push_back(::line(QStringLiteral("8850004"), 1, 50, false));
           })
        << u"bill_lines_not_total"_s;
    QTest::newRow("a bill total that is not its order's")
        << BillBreak([](SaveBillInput &in, PosPayModel &, PosProcessModel &) {
               // 80 is neither of the order's totals, 150.5 and 150.
               in.total = 80;
               in.cashAmount = 80;
           })
        << u"bill_lines_not_total"_s;
    QTest::newRow("paid short")
        << BillBreak([](SaveBillInput &in, PosPayModel &, PosProcessModel &) { in.cashAmount = 100; })
        << u"pay_not_covered"_s;
    QTest::newRow("a change below 0")
        << BillBreak([](SaveBillInput &in, PosPayModel &, PosProcessModel &) {
               // 100 less a change of -50.25 gives 150.25, yet a negative change is refused.
               in.cashAmount = 100;
               in.cashChange = -50.25;
           })
        << u"pay_not_covered"_s;
}

void TestBillSave::brokenBillsAreRefused()
{
    QFETCH(BillBreak, breakIt);
    QFETCH(QString, message);

    SaveBillInput input = cashInput(QStringLiteral("3"));
    PosPayModel pay;
    // Hold "3" is shared by every test, so the guard puts its order back when the test returns,
    // including on a failed check.
    PosHoldProcessModel &hold = holdOf(QStringLiteral("3"));
    const PosProcessModel kept = hold.posProcess;
    auto restore = qScopeGuard([&hold, kept] { hold.posProcess = kept; });
    breakIt(input, pay, hold.posProcess);
    // The fixture is stored after the bill is altered, to show that a refused bill marks nothing.
    putMarksFixture();
    const QStringList before = marks();

    const auto saved = save(input, pay);
    QVERIFY(saved.has_value());
    if (message.isEmpty()) {
        QVERIFY2(saved->ok(), qPrintable(saved->ok() ? QString() : saved->error().toString()));
        QCOMPARE(countOf<BillObjectBoxStruct>(), 1);
        return;
    }
    QVERIFY(!saved->ok());
    // Every refusal has the same code; the data row is told apart by its translated message.
    QCOMPARE(saved->error().code, kBillRefused);
    QCOMPARE(saved->error().message, language(message));
    QCOMPARE(countOf<BillObjectBoxStruct>(), 0);
    QCOMPARE(countOf<BillDetailObjectBoxStruct>(), 0);
    QCOMPARE(marks(), before);
}

// A staff device closing a table must never bill the payment the cashier is entering: the save
// keeps the record it was given when called, whatever happens to that or the working record
// while it waits for the back office.
void TestBillSave::paymentRecordIsTakenWhenCalled()
{
    // With no reply set, the back office keeps the callback and the save waits.
    m_backOfficeReply.reset();
    PosPayModel pay;
    pay.qr = {PayQrModel(150.25, QStringLiteral("KBANK"), QStringLiteral("ธนาคารกสิกรไทย"))};
    // The working record on the pay screen has card lines, which the bill must not pick up.
    payScreenData() = mixedPayment();

    QObject context;
    std::optional<Result<SaveBillResultClass>> result;
    saveBill(cashInput(QStringLiteral("3")), pay, &context,
             [&result](Result<SaveBillResultClass> r) { result = std::move(r); });
    // The save has been called and is now waiting for the back office.
    QTRY_VERIFY(m_pendingBackOffice != nullptr);
    // Both the record given to saveBill and the working record change while the save waits.
    pay.qr.clear();
    payScreenData().credit_card.clear();
    // An empty answer means the back office knows no number.
    m_pendingBackOffice(QString());
    QTRY_VERIFY(result.has_value());
    QVERIFY(result->ok());
    // Put back so that later tests start with an empty working record.
    payScreenData() = PosPayModel();

    auto bill = objectBoxStore()->box<BillObjectBoxStruct>().getAll().valueOr({});
    QCOMPARE(bill.size(), std::size_t(1));
    // The QR line of the record given at the call is stored, and no card amount from the working
    // record.
    QCOMPARE(bill.front().sum_qr_code, 150.25);
    QCOMPARE(bill.front().sum_credit_card, 0.0);
    auto payments = BillPayObjectBoxStruct::listFromJsonText(bill.front().pay_json);
    QVERIFY(payments.ok());
    QCOMPARE(payments->size(), 1);
    QCOMPARE(payments->front().provider_code, QStringLiteral("KBANK"));
}

// Two saves that both wait for the back office's first number still write two numbers.
void TestBillSave::overlappingSavesTakeTwoNumbers()
{
    std::vector<std::function<void(Result<QString>)>> pending;
    // Keeps each callback without answering, so both saves wait at the same time.
    lastDocNumberSource() = [&pending](const QString &, QObject *,
                                       std::function<void(Result<QString>)> done) {
        pending.push_back(std::move(done));
    };
    QObject context;
    std::vector<Result<SaveBillResultClass>> results;
    auto collect = [&results](Result<SaveBillResultClass> r) { results.push_back(std::move(r)); };
    saveBill(cashInput(QStringLiteral("3")), PosPayModel(), &context, collect);
    saveBill(cashInput(QStringLiteral("0")), PosPayModel(), &context, collect);
    QTRY_COMPARE(pending.size(), std::size_t(2));
    // Both saves are told the same last number.
    pending[0](QStringLiteral("POS2403-0041"));
    pending[1](QStringLiteral("POS2403-0041"));

    // Checked right after the answers, so each save has finished within its answer's call; the
    // second one takes 0043 after the first one's 0042.
    QCOMPARE(results.size(), std::size_t(2));
    QVERIFY(results[0].ok() && results[1].ok());
    QCOMPARE(results[0]->docNumber, QStringLiteral("POS2403-0042"));
    QCOMPARE(results[1]->docNumber, QStringLiteral("POS2403-0043"));
    QCOMPARE(countOf<BillObjectBoxStruct>(), 2);
}

void TestBillSave::numberFollowsAStorePutAside_data()
{
    QTest::addColumn<QString>("backOffice");
    QTest::addColumn<QString>("next");
    // The store put aside had reached 0003, noted beside it: the next number is 0004 unless the
    // back office knows a higher one.
    QTest::newRow("back office knows none") << QString() << u"POS2403-0004"_s;
    QTest::newRow("back office behind") << u"POS2403-0002"_s << u"POS2403-0004"_s;
    QTest::newRow("back office ahead") << u"POS2403-0010"_s << u"POS2403-0011"_s;
    // Without the back office the noted number is enough: no UUID, no number given twice.
    QTest::newRow("back office unreachable") << u"unreachable"_s << u"POS2403-0004"_s;
}

// Three bills not yet sent, then the store is found damaged and put aside at the next start: its
// bills go with it, and the next bill still follows the highest number known (the back office's,
// the new store's or the one noted beside the store), never one already given.
void TestBillSave::numberFollowsAStorePutAside()
{
    QFETCH(QString, backOffice);
    QFETCH(QString, next);
    // An empty reply: the back office knows no number, so the first three bills are 0001 to 0003.
    m_backOfficeReply = QString();
    for (const char *expected : {"POS2403-0001", "POS2403-0002", "POS2403-0003"}) {
        const auto saved = save(cashInput(QStringLiteral("3")), PosPayModel());
        QVERIFY(saved && saved->ok());
        QCOMPARE((*saved)->docNumber, QString::fromLatin1(expected));
    }
    const QString folder = objectBoxStore()->directory();
    objectBoxCloseForTests();
    // Only the header pages left: nothing of the store can be taken over.
    QVERIFY(QFile::resize(folder + QStringLiteral("/data.mdb"), 8192));
    QStringList told;
    // Collects what the store reports while opening, to check the one message about the bills left
    // behind.
    storeProblemHook() = [&told](const QString &message) { told << message; };
    QVERIFY(objectBoxInit(terminalModel()).ok());
    storeProblemHook() = nullptr;
    QCOMPARE(told.size(), 1);
    // The message names the last bill number that was not taken over.
    QCOMPARE(told.first(), language(u"store_put_aside"_s) + u' ' +
                               language(u"store_bills_not_taken_over"_s).arg(u"POS2403-0003"_s));
    QCOMPARE(countOf<BillObjectBoxStruct>(), 0);
    holdOf(QStringLiteral("3")).posProcess = computedOrder(); // the open orders were read anew

    // Each data row sets the back office's answer for the save after the set-aside.
    m_backOfficeReply = backOffice;
    const auto saved = save(cashInput(QStringLiteral("3")), PosPayModel());
    QVERIFY(saved && saved->ok());
    QCOMPARE((*saved)->docNumber, next);
    // The noted number moves on to the new bill, and only that bill waits to be sent.
    QCOMPARE(billState().lastDocNumber, next);
    QCOMPARE(billState().unsentBills, 1);
}

// A bill numbered with a UUID (no number could be made) does not replace the noted last number:
// the next numbered bill goes on after the last one, not from 1.
void TestBillSave::uuidBillKeepsTheNotedNumber()
{
    // The back office knows no number, so the bills count from 0001.
    m_backOfficeReply = QString();
    for (const char *expected : {"POS2403-0001", "POS2403-0002", "POS2403-0003"}) {
        const auto saved = save(cashInput(QStringLiteral("3")), PosPayModel());
        QVERIFY(saved && saved->ok());
        QCOMPARE((*saved)->docNumber, QString::fromLatin1(expected));
    }
    QVERIFY(
        objectBoxStore()->box<BillObjectBoxStruct>().removeAll().ok()); // a new store, as after a set-aside
    // Removing the bills does not remove the number noted beside the store.
    QCOMPARE(billState().lastDocNumber, u"POS2403-0003"_s);

    BillNumberSeed seed;
    seed.plan = billNumberPlan(QStringLiteral("POS"), QStringLiteral("YYMM-####"), QDate(2024, 3, 15));
    // With a fallback in the seed, writeBill uses it as the bill's number.
    seed.fallback = QStringLiteral("6f1c2e0a-8d4b-4c53-9a61-2b7e5d0c9f13");
    const auto uuid = writeBill(*objectBoxStore(), seed, cashInput(QStringLiteral("3")), PosPayModel(),
                                holdOf(QStringLiteral("3")));
    QVERIFY(uuid.ok());
    QCOMPARE(uuid->docNumber, seed.fallback);
    // The UUID number leaves the noted number at 0003.
    QCOMPARE(billState().lastDocNumber, u"POS2403-0003"_s);

    // With the back office unreachable, only the noted 0003 gives the next number.
    m_backOfficeReply = u"unreachable"_s;
    const auto next = save(cashInput(QStringLiteral("3")), PosPayModel());
    QVERIFY(next && next->ok());
    QCOMPARE((*next)->docNumber, u"POS2403-0004"_s);
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestBillSave)
#include "tst_billsave.moc"
