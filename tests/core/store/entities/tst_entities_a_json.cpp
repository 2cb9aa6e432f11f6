/*
 * Checks the JSON writers and readers of the entity records. Golden rows compare json::dumpText
 * output with hand-written texts (key order, reals written as 2.0, microsecond dates, UTF-8), and
 * round trips require every record to read back equal after dump and parse. Data-driven rows
 * damage one key of a close-table request and check that the reader fails, naming the key and
 * giving its full error text. Further slots cover defaults for absent keys, the keys the PosLog
 * constructor draws, integers accepted for real fields, the quantity sum of OrderTempStruct and
 * the shared posTicket and staffClientList records.
 */
#include "entities_a_fixtures.h"

#include <QRegularExpression>
#include <QTest>

using namespace zelu;
using namespace Qt::StringLiterals;

namespace
{

// Expected texts are written with ' for an escaped quote (') inside a JSON string.
std::string golden(std::string text)
{
    // Each ' is replaced by the two characters \" and the search resumes at at + 2, just past
    // them; for example 'code' becomes \"code\".
    for (std::size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 2))
        text.replace(at, 1, "\\\"");
    return text;
}

// The names sample as it appears inside a JSON string.
const char *const kNamesInJson = R"("[{'code':'th','name':'ข้าวผัดกุ้ง'},{'code':'en','name':'Fried rice'}]")";

QString u8(const std::string &s)
{
    // Applies golden, then decodes the bytes as UTF-8, so the Thai text compares as characters
    // with the writer's output.
    return QString::fromStdString(golden(s));
}

// Expected dump of fixtures::posLog(): keys in writer order, whole reals such as qty written 2.0,
// and the date with six fraction digits.
const std::string kPosLogText =
    R"({"id":42,"guid_auto_fixed":"0b6f3a52-0c1e-4d7b-9a43-3f2f8e5d1c01","doc_mode":2,"guid_ref":"line-1",)"
    R"("guid_code_ref":"opt-7","log_date_time":"2024-03-05T09:41:07.250875","hold_code":"T-12","command_code":101,)"
    R"("is_void":5,"success":1,"extra_code":"x1","remark":"ไม่เผ็ด","discount_text":"10%,5","code":"c-9",)"
    R"("price":35.5,"name":)" +
    std::string(kNamesInJson) +
    R"(,"qty":2.0,"qty_fixed":3.25,"default_code":"d-1","selected":true,"unit_code":"PLATE",)"
    R"("unit_name":"[{'code':'th','name':'จาน'}]","barcode":"8850001","price_exclude_vat_type":false,)"
    R"("is_except_vat":true,"price_exclude_vat":33.18})";

// Dates with a sub-millisecond part carry six fraction digits (.000001, .000700), while
// kdsSuccessTime, a whole millisecond, is written with three (.500).
const std::string kOrderTempText =
    R"({"id":7,"orderId":"A5#1","orderGuid":"og-1","orderIdMain":"A5","machineId":"tab-3",)"
    R"("orderDateTime":"2024-03-05T12:00:01.000001","barcode":"8850002","orderQty":3.0,"qty":2.0,"cancelQty":1.0,)"
    R"("price":45.0,"amount":100.5,"isOrder":true,"isOrderSuccess":false,"isOrderSendKdsSuccess":true,)"
    R"("isOrderReadySendKds":false,"isPaySuccess":true,)"
    R"("optionSelected":"[{'guid':'g1','choices':[{'name':'ไข่ดาว'}]}]","remark":"no ice","names":)" +
    std::string(kNamesInJson) +
    R"(,"unitCode":"CUP","unitName":"แก้ว","imageUri":"https://img.example/p.png","takeAway":false,)"
    R"("kdsSuccessTime":"2024-03-05T12:10:02.500","kdsSuccess":true,"kdsId":"K1",)"
    R"("servedTime":"2024-03-05T12:20:03.123456","servedSuccess":false,"deliveryNumber":"240305-0001",)"
    R"("deliveryCode":"GRAB","deliveryName":"Grab Food","lastUpdateDateTime":"2024-03-05T12:30:04.000700"})";

// Embeds the same names list as the other records.
const std::string kTableText = R"({"id":3,"guidfixed":"tg-1","number":"A5","numberMain":"A","names":)" +
                               std::string(kNamesInJson) + R"(,"zone":"ในร้าน"})";

// delivery_ticket_number is expected as an empty string, and order_count as a real (4.5) even
// though it reads like a count.
const std::string kTableProcessText =
    R"({"id":11,"guidfixed":"tp-1","number":"A5#1","number_main":"A5","names":)" + std::string(kNamesInJson) +
    R"(,"zone":"Z1","table_status":3,"order_count":4.5,"amount":250.75,"order_success":true,)"
    R"("table_open_datetime":"2024-03-05T18:00:00.000250","qr_code":"9f2c1d","man_count":2,"woman_count":3,)"
    R"("child_count":1,"table_al_la_crate_mode":false,"buffet_code":"B299",)"
    R"("customer_code_or_telephone":"0812345678","customer_name":"คุณสมชาย","customer_address":"1 Sukhumvit",)"
    R"("delivery_code":"LM","delivery_ticket_number":"","delivery_number":"240305-0002","remark":"window",)"
    R"("open_by_staff_code":"S01","make_food_immediately":true,"is_delivery":false,"delivery_cook_success":true,)"
    R"("delivery_cook_success_datetime":"2024-03-05T18:30:00.500","delivery_send_success":false,)"
    R"("delivery_send_success_datetime":"2024-03-05T18:45:00.000001","delivery_status":4,"table_child_count":6,)"
    R"("detail_discount_formula":"10%"})";

// The computed order inside is written by its own record, whose text the order engine's tests hold.
const std::string kCloseTableText = R"({"table":)" + kTableProcessText +
                                    R"(,"payMode":2,"slipImage":"/9j/4AAQ",)"
                                    R"("process":)" +
                                    json::dump(fixtures::tableOrder().toJson()).toStdString() +
                                    R"(,"discountFormula":"5%"})";

// Six payment amounts, each a real; docdate is the same microsecond date used by the posLog text.
const std::string kShiftText =
    R"({"id":9,"guidfixed":"sh-1","doctype":3,"docdate":"2024-03-05T09:41:07.250875","usercode":"E01",)"
    R"("username":"สมหญิง","remark":"float","amount":1000.0,"creditcard":1.5,"promptpay":2.5,"transfer":3.5,)"
    R"("cheque":4.5,"coupon":5.5,"isSync":true})";

// The shared posTicket record at its defaults: id 0, empty texts, zero modes and every print flag
// true, sixteen keys in all.
const std::string kPosTicketText =
    R"({"id":0,"guidfixed":"","ticket_name":"","print_mode":0,"printer_width":0,"logo":true,"shop_name":true,)"
    R"("shop_address":true,"shop_tax_id":true,"shop_tel":true,"cashier_detail":true,"customer_detail":true,)"
    R"("customer_address":true,"customer_tax_id":true,"sale_detail":true,"doc_no_qr_code":true})";

// The close request's reader on one document; the error text when it fails.
std::optional<QString> closeTableError(const Json &doc)
{
    // Unlike describe, returns the error's message rather than its toString, and no value when the
    // document reads.
    const auto read = CloseTableModel::fromJson(doc);
    if (read.ok())
        return std::nullopt;
    return read.error().message;
}

} // namespace

class TestEntitiesAJson : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void goldenText_data();
    void goldenText();
    void roundTripKeepsMicroseconds();
    void closeRequestBadKeys_data();
    void closeRequestBadKeys();
    void closeTableErrorTexts_data();
    void closeTableErrorTexts();
    void posLogOptionalKeysTakeDefaults();
    void posLogConstructorDrawsFreshKeys();
    void integersReadAsReals();
    void orderTempStructSumsQuantities();
    void applicationWideRecords();
};

// The writers' exact output: key order, integers against reals (2.0), microsecond dates, UTF-8.
void TestEntitiesAJson::goldenText_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("expected");

    // Each row pairs what a writer produces now with its golden text.
    QTest::newRow("order log row") << json::dumpText(fixtures::posLog().toJson()) << u8(kPosLogText);
    QTest::newRow("order line") << json::dumpText(fixtures::orderTemp().toJson()) << u8(kOrderTempText);
    QTest::newRow("table") << json::dumpText(fixtures::table().toJson()) << u8(kTableText);
    QTest::newRow("table process") << json::dumpText(fixtures::tableProcess().toJson())
                                   << u8(kTableProcessText);
    QTest::newRow("close table") << json::dumpText(fixtures::closeTable().toJson()) << u8(kCloseTableText);
    QTest::newRow("shift") << json::dumpText(fixtures::shift().toJson()) << u8(kShiftText);
    // posTicket() is the shared record rather than a fixture, so its defaults are what is checked.
    QTest::newRow("held receipt settings") << json::dumpText(posTicket().toJson()) << u8(kPosTicketText);

    // fromLines sums the lines' qty: 2.0 from the fixture plus 1.5 gives orderQty 3.5.
    auto second = fixtures::orderTemp();
    second.qty = 1.5;
    // The expected second line copies kOrderTempText with its first "qty":2.0 (9 characters)
    // replaced; "orderQty" earlier does not match because the search includes the opening quote.
    QTest::newRow("lines of an order")
        << json::dumpText(OrderTempStruct::fromLines({fixtures::orderTemp(), second}).toJson())
        << u8(R"({"orderQty":3.5,"orderTemp":[)" + kOrderTempText + "," +
              std::string(kOrderTempText).replace(kOrderTempText.find(R"("qty":2.0)"), 9, R"("qty":1.5)") +
              "]}");
    // An empty list still writes orderQty as the real 0.0 and an empty array; the text has no
    // inner quotes, so golden is not needed.
    QTest::newRow("lines of an empty order") << json::dumpText(OrderTempStruct::fromLines({}).toJson())
                                             << QStringLiteral(R"({"orderQty":0.0,"orderTemp":[]})");
}

void TestEntitiesAJson::goldenText()
{
    QFETCH(QString, written);
    QFETCH(QString, expected);
    QCOMPARE(written, expected);
}

// Write, dump, parse, read: every field comes back, dates to the microsecond.
void TestEntitiesAJson::roundTripKeepsMicroseconds()
{
    // Dumping and parsing again makes the readers work on a document built from text; value()
    // assumes the dump always parses.
    auto again = [](const Json &doc) { return json::parse(json::dump(doc)).value(); };

    const auto row = fixtures::posLog();
    const auto rowBack = PosLogObjectBoxStruct::fromJson(again(row.toJson()));
    QVERIFY2(rowBack.ok(), qPrintable(rowBack.ok() ? QString() : rowBack.error().message));
    QVERIFY(*rowBack == row);
    // The fixture date ends in .250875, so 875 left over after whole milliseconds proves the
    // microseconds survived.
    QCOMPARE(rowBack->log_date_time.micros() % 1000, 875);

    const auto line = fixtures::orderTemp();
    const auto lineBack = OrderTempObjectBoxStruct::fromJson(again(line.toJson()));
    QVERIFY(lineBack.ok());
    QVERIFY(*lineBack == line);
    // orderDateTime ends in .000001, so the remainder is 1.
    QCOMPARE(lineBack->orderDateTime.micros() % 1000, 1);

    const auto table = fixtures::tableProcess();
    const auto tableBack = TableProcessObjectBoxStruct::fromJson(again(table.toJson()));
    QVERIFY(tableBack.ok());
    QVERIFY(*tableBack == table);
    QCOMPARE(tableBack->delivery_send_success_datetime.micros() % 1000, 1);

    const auto close = fixtures::closeTable();
    const auto closeBack = CloseTableModel::fromJson(again(close.toJson()));
    QVERIFY(closeBack.ok());
    QVERIFY(*closeBack == close);

    // An empty slip image must still be accepted, whereas a null one is refused in
    // closeRequestBadKeys.
    auto noSlip = close;
    noSlip.slipImage.clear();
    QVERIFY(CloseTableModel::fromJson(noSlip.toJson()).ok());
}

// One key of a close request taken out or given another value; the reader must fail as a
// whole and name the key (absent marks a removed key).
void TestEntitiesAJson::closeRequestBadKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("named");

    // A marker value: rows carrying it erase the key instead of replacing it.
    const QByteArray absent = "absent";
    QTest::newRow("without table") << u"table"_s << absent << u"table"_s;
    QTest::newRow("table as list") << u"table"_s << QByteArray("[]") << u"table"_s;
    // A table object with only an id must fail on its own missing guidfixed, so the inner key is
    // the one named.
    QTest::newRow("table lacks a key") << u"table"_s << QByteArray(R"({"id":1})") << u"guidfixed"_s;
    QTest::newRow("without process") << u"process"_s << absent << u"process"_s;
    QTest::newRow("process as text") << u"process"_s << QByteArray(R"("{}")") << u"process"_s;
    QTest::newRow("process amount as text")
        << u"process"_s << QByteArray(R"({"total_amount":"250.75"})") << u"total_amount"_s;
    QTest::newRow("process line without guid")
        << u"process"_s << QByteArray(R"({"details":[{}]})") << u"guid"_s;
    // 1.0 is refused for payMode even though it is whole, because the reader requires an integer.
    QTest::newRow("payMode as 1.0") << u"payMode"_s << QByteArray("1.0") << u"payMode"_s;
    QTest::newRow("slipImage null") << u"slipImage"_s << QByteArray("null") << u"slipImage"_s;
    QTest::newRow("without discountFormula") << u"discountFormula"_s << absent << u"discountFormula"_s;
}

void TestEntitiesAJson::closeRequestBadKeys()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, named);

    Json doc = fixtures::closeTable().toJson();
    // Ensures that a failure below comes from the edited key and not from the sample.
    QVERIFY(!closeTableError(doc)); // the untouched sample reads
    if (value == "absent")
        doc.erase(key.toStdString());
    else
        doc[key.toStdString()] = Json::parse(value.toStdString());

    const auto error = closeTableError(doc);
    QVERIFY2(error, "the reader accepted the document");
    // The named key must appear in double quotes somewhere in the message, which may be prefixed
    // by outer readers.
    QVERIFY2(error->contains(QLatin1Char('"') + named + QLatin1Char('"')), qPrintable(*error));
}

// The whole error text of a bad close-table request, as the staff device is shown it: a bad
// table names its key before the table's own error.
void TestEntitiesAJson::closeTableErrorTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("error");

    QTest::newRow("without table") << u"table"_s << QByteArray("absent")
                                   << uR"(CloseTableModel: key "table" is missing)"_s;
    QTest::newRow("table as list") << u"table"_s << QByteArray("[]")
                                   << uR"(CloseTableModel: key "table" is not a JSON object)"_s;
    // A bad table gives the outer key first and then the table reader's own message after a colon.
    QTest::newRow("table lacks a key")
        << u"table"_s << QByteArray(R"({"id":1})")
        << uR"(CloseTableModel: key "table": TableProcessObjectBoxStruct: key "guidfixed" is missing)"_s;
    // Process errors are prefixed "process:" without a quoted key, followed by the inner reader's
    // text.
    QTest::newRow("process amount as text")
        << u"process"_s << QByteArray(R"({"total_amount":"250.75"})")
        << uR"(CloseTableModel: process: PosProcessModel: key "total_amount" is not a number)"_s;
    QTest::newRow("payMode as 1.0") << u"payMode"_s << QByteArray("1.0")
                                    << uR"(CloseTableModel: key "payMode" is not an integer)"_s;
    QTest::newRow("slipImage as number")
        << u"slipImage"_s << QByteArray("7") << uR"(CloseTableModel: key "slipImage" is not a text)"_s;
    // An empty key replaces the whole document, here with a list instead of an object.
    QTest::newRow("not an object") << QString() << QByteArray("[]")
                                   << u"CloseTableModel: CloseTableModel is not a JSON object"_s;
}

void TestEntitiesAJson::closeTableErrorTexts()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, error);

    Json doc = fixtures::closeTable().toJson();
    if (key.isEmpty())
        doc = Json::parse(value.toStdString());
    else if (value == "absent")
        doc.erase(key.toStdString());
    else
        doc[key.toStdString()] = Json::parse(value.toStdString());
    // Comparing optionals also fails when the reader accepts the document and returns no text.
    QCOMPARE(closeTableError(doc), std::optional<QString>(error));
}

void TestEntitiesAJson::posLogOptionalKeysTakeDefaults()
{
    // Most keys are absent, qty is the integer 3, guid_ref is null and the date carries a Z
    // suffix.
    const Json posted = Json::parse(R"({"guid_auto_fixed":"","hold_code":"3","command_code":2,)"
                                    R"("log_date_time":"2024-03-05T09:41:07Z","qty":3,"guid_ref":null})");
    const auto row = PosLogObjectBoxStruct::fromJson(posted);
    QVERIFY2(row.ok(), qPrintable(row.ok() ? QString() : row.error().message));
    QCOMPARE(row->id, 0);
    // An absent doc_mode reads as 1, while is_void and success read as 0.
    QCOMPARE(row->doc_mode, 1);
    QVERIFY(row->guid_auto_fixed.isEmpty()); // the sender's empty key is kept; none is drawn
    QCOMPARE(row->qty, 3.0);
    // The null guid_ref reads as an empty text.
    QVERIFY(row->guid_ref.isEmpty());
    // 2024-03-05T09:41:07Z is 1709631667 seconds after the epoch, so 1709631667000 milliseconds.
    QCOMPARE(row->log_date_time, Timestamp::fromMillis(1709631667000));
    QCOMPARE(row->is_void, 0);
    QCOMPARE(row->success, 0);
    QCOMPARE(row->selected, false);
    QCOMPARE(row->price_exclude_vat, 0.0);

    auto unknown = posted;
    unknown["something_else"] = "ignored";
    // A key the reader does not know is skipped, while a list in place of an object is refused.
    QVERIFY(PosLogObjectBoxStruct::fromJson(unknown).ok());
    QVERIFY(!PosLogObjectBoxStruct::fromJson(Json::array()).ok());
}

void TestEntitiesAJson::posLogConstructorDrawsFreshKeys()
{
    const Timestamp at = fixtures::localTime("2024-03-05T09:00:00");
    const PosLogObjectBoxStruct a(1, 1, QStringLiteral("0"), at);
    const PosLogObjectBoxStruct b(1, 1, QStringLiteral("0"), at);
    // Two constructions with the same arguments must still draw different keys.
    QVERIFY(a.guid_auto_fixed != b.guid_auto_fixed);
    // The lowercase form of a random UUID: version digit 4 and a variant digit of 8, 9, a or b.
    static const QRegularExpression uuid4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QVERIFY2(uuid4.match(a.guid_auto_fixed).hasMatch(), qPrintable(a.guid_auto_fixed));

    // Only the required values: everything else at its default.
    auto blank = a;
    // The drawn key is cleared so the expected text can be written out in full.
    blank.guid_auto_fixed.clear();
    // The required values show up as doc_mode 1, command_code 1 and hold code "0", and the
    // whole-second date is written with three fraction digits.
    Json expected =
        Json::parse(R"({"id":0,"guid_auto_fixed":"","doc_mode":1,"guid_ref":"","guid_code_ref":"",)"
                    R"("log_date_time":"2024-03-05T09:00:00.000","hold_code":"0","command_code":1,)"
                    R"("is_void":0,"success":0,"extra_code":"","remark":"","discount_text":"","code":"",)"
                    R"("price":0.0,"name":"","qty":0.0,"qty_fixed":0.0,"default_code":"","selected":false,)"
                    R"("unit_code":"","unit_name":"","barcode":"","price_exclude_vat_type":false,)"
                    R"("is_except_vat":false,"price_exclude_vat":0.0})");
    // Both sides are dumped so key order and real forms such as 0.0 are compared, not just values.
    QCOMPARE(json::dumpText(blank.toJson()), json::dumpText(expected));
}

void TestEntitiesAJson::integersReadAsReals()
{
    Json line = fixtures::orderTemp().toJson();
    // Integers are accepted for real fields and written back as reals, so qty reappears as 2.0.
    line["qty"] = 2;
    line["amount"] = 90;
    const auto lineBack = OrderTempObjectBoxStruct::fromJson(line);
    QVERIFY(lineBack.ok());
    QCOMPARE(lineBack->qty, 2.0);
    QCOMPARE(lineBack->amount, 90.0);
    QVERIFY(json::dumpText(lineBack->toJson()).contains(QLatin1String(R"("qty":2.0,)")));

    Json table = fixtures::tableProcess().toJson();
    table["amount"] = 0;
    // id stays an integer field and reads the integer 77.
    table["id"] = 77;
    const auto tableBack = TableProcessObjectBoxStruct::fromJson(table);
    QVERIFY(tableBack.ok());
    QCOMPARE(tableBack->amount, 0.0);
    QCOMPARE(tableBack->id, 77);
}

void TestEntitiesAJson::orderTempStructSumsQuantities()
{
    // A fully cancelled line still counts with its qty of 0 and keeps what was ordered.
    auto cancelled = fixtures::orderTemp();
    // Setting cancelQty to the fixture's orderQty of 3.0 makes the line fully cancelled.
    cancelled.qty = 0.0;
    cancelled.cancelQty = cancelled.orderQty;
    auto open = fixtures::orderTemp();
    open.qty = 2.25;
    // The sum is 2.25 + 0 + 2.25 = 4.5, and all three lines are kept in order, the cancelled one
    // included.
    const auto lines = OrderTempStruct::fromLines({open, cancelled, open});
    QCOMPARE(lines.orderQty, 4.5);
    QCOMPARE(lines.orderTemp.size(), std::size_t(3));
    QCOMPARE(lines.orderTemp[1].orderQty, 3.0);
    QCOMPARE(lines.orderTemp[1].cancelQty, 3.0);
}

void TestEntitiesAJson::applicationWideRecords()
{
    const PosTicketObjectBoxStruct &held = posTicket();
    // posTicket() returns the same object on every call.
    QCOMPARE(&held, &posTicket());
    QCOMPARE(held.print_mode, 0);
    QVERIFY(held.logo && held.shop_name && held.shop_address && held.shop_tax_id && held.shop_tel);
    const Json doc = held.toJson();
    // The document keeps the written key order, starting with "id" and ending with
    // "doc_no_qr_code".
    QCOMPARE(doc.size(), std::size_t(16));
    QCOMPARE(doc.begin().key(), std::string("id"));
    QCOMPARE((--doc.end()).key(), std::string("doc_no_qr_code"));

    // The shared staff-client list starts empty, and a new client gets id 0.
    QVERIFY(staffClientList().empty());
    staffClientList().emplace_back(QStringLiteral("dev-1"), QStringLiteral("Tab"),
                                   QStringLiteral("10.0.0.2"));
    QCOMPARE(staffClientList().front().id, 0);
    QCOMPARE(&staffClientList(), &staffClientList());
    // The shared list is emptied again so later test slots start from an empty list.
    staffClientList().clear();
}

// Runs the test object without creating a GUI application.
QTEST_GUILESS_MAIN(TestEntitiesAJson)
#include "tst_entities_a_json.moc"
