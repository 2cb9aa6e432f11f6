/*
 * Checks PosPayModel's JSON form in four ways: the exact key order and number formatting it
 * writes, that a filled record reads back equal to itself, which inputs fromJson accepts or
 * refuses, and the sum for each list. Records are compared by their dumped bytes, so a change to
 * key order, number formatting or defaults makes a test fail. Readable rows of the reader table
 * carry the expected JSON, dumped from a model built in code rather than typed by hand.
 */
#include "payment/pospaymodel.h"

#include <QTest>

using namespace zelu;
using namespace Qt::StringLiterals;

namespace
{

// The five payment lists, all empty. The reader rows show that fromJson refuses a record missing
// any of them, so every hand-built input needs all five.
const char *const kLists = R"("credit_card":[],"transfer":[],"cheque":[],"coupon":[],"qr":[])";

QByteArray withLists(const QByteArray &scalars)
{
    // The comma is added only when scalars are given, so withLists("") yields just the braces
    // around the five lists.
    return "{" + scalars + (scalars.isEmpty() ? "" : ",") + kLists + "}";
}

// A record with a line of every kind, two of some, as the payment tabs leave it.
PosPayModel filledRecord()
{
    PosPayModel m;
    // The text and numeric cash fields are set separately, and nothing here ties "1,000" to 1000.
    // The test only checks that both survive.
    m.cash_amount_text = QStringLiteral("1,000");
    m.cash_amount = 1000;
    m.discount_formula = QStringLiteral("10%");
    m.discount_amount = 12.5;
    m.total_after_discount = 112.5;
    m.round_amount = -0.25;
    m.total_after_round = 112.25;
    m.credit_amount = 20;
    m.is_delivery = true;
    m.delivery_code = QStringLiteral("GRAB");
    m.delivery_number = QStringLiteral("G-17");
    // Two card lines, the second with an empty approval code, give sumCreditCard 50.5 + 10 = 60.5.
    // The Thai bank names check that non-ASCII text goes through dump and parse unchanged.
    m.credit_card = {{u"KBANK-001"_s, u"VISA"_s, u"วีซ่า"_s, u"4111xxxxxxxx1111"_s, u"A12345"_s, 50.5},
                     {u"KBANK-001"_s, u"MASTER"_s, u"มาสเตอร์"_s, u"5500xxxxxxxx0004"_s, u""_s, 10}};
    m.transfer = {{u"SCB-002"_s, u"BBL"_s, u"กรุงเทพ"_s, 30}};
    // The microsecond part is nonzero, so the round trip shows that sub-second precision is kept.
    m.cheque = {{Timestamp::fromMicros(1710460800123456), u"KTB"_s, u"กรุงไทย"_s, u"0012"_s, u"CH-889"_s, 40}};
    m.coupon = {{u"CP-1"_s, u"voucher"_s, 5}};
    m.qr = {
        PayQrModel(7.25, u"KBANK"_s, u"ธนาคารกสิกรไทย"_s, u"table 4"_s, u"https://example.invalid/k.png"_s)};
    return m;
}

} // namespace

class TestPosPayModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newRecordWritesEveryKeyInOrder();
    void roundTripKeepsEveryLine();
    void linesWriteTheirKeysInOrder();
    void reader_data();
    void reader();
    void sumsAddEachList();
};

void TestPosPayModel::newRecordWritesEveryKeyInOrder()
{
    // A fresh record still writes every key, even when empty, in this fixed order. Zero reals are
    // written as 0.0.
    QCOMPARE(
        json::dump(PosPayModel().toJson()),
        QByteArray(R"({"cash_amount_text":"","cash_amount":0.0,"discount_formula":"","discount_amount":0.0,)"
                   R"("total_after_discount":0.0,"round_amount":0.0,"total_after_round":0.0,)"
                   R"("credit_amount":0.0,"is_delivery":false,"delivery_code":"","delivery_number":"",)"
                   R"("credit_card":[],"transfer":[],"cheque":[],"coupon":[],"qr":[]})"));
}

void TestPosPayModel::roundTripKeepsEveryLine()
{
    const PosPayModel m = filledRecord();
    const auto text = json::dump(m.toJson());
    const auto parsed = json::parse(text);
    QVERIFY(parsed.ok());
    const auto back = PosPayModel::fromJson(*parsed);
    // error() is read only when reading failed, so the message is built only on that path.
    QVERIFY2(back.ok(), qPrintable(back.ok() ? QString() : back.error().toString()));
    QVERIFY(*back == m);
    QCOMPARE(back->cheque.front().due_date.micros(), qint64(1710460800123456));
    // Dumping the read record must give the same bytes, so reading loses nothing that writing put
    // out.
    QCOMPARE(json::dump(back->toJson()), text);
}

void TestPosPayModel::linesWriteTheirKeysInOrder()
{
    const Json j = filledRecord().toJson();
    QCOMPARE(json::dump(j["credit_card"][0]),
             QByteArray(R"({"book_bank_code":"KBANK-001","bank_code":"VISA","bank_name":"วีซ่า",)"
                        R"("card_number":"4111xxxxxxxx1111","approved_code":"A12345","amount":50.5})"));
    // An integral amount such as 30 is written as 30.0, while 50.5 keeps its fraction.
    QCOMPARE(
        json::dump(j["transfer"][0]),
        QByteArray(R"({"book_bank_code":"SCB-002","bank_code":"BBL","bank_name":"กรุงเทพ","amount":30.0})"));
    // The due date's text depends on the local time zone, so the expected value is built with the
    // same conversion rather than typed. The suffix check shows that all six microsecond digits
    // are written.
    const QByteArray due = Timestamp::fromMicros(1710460800123456).toIsoLocal().toUtf8();
    QVERIFY(due.endsWith(".123456"));
    QCOMPARE(json::dump(j["cheque"][0]),
             QByteArray("{\"due_date\":\"") + due +
                 R"(","bank_code":"KTB","bank_name":"กรุงไทย",)"
                 R"("branch_number":"0012","cheque_number":"CH-889","amount":40.0})");
    QCOMPARE(json::dump(j["coupon"][0]),
             QByteArray(R"({"number":"CP-1","description":"voucher","amount":5.0})"));
    QCOMPARE(json::dump(j["qr"][0]),
             QByteArray(R"({"provider_code":"KBANK","provider_name":"ธนาคารกสิกรไทย","description":"table 4",)"
                        R"("logo":"https://example.invalid/k.png","amount":7.25})"));
}

void TestPosPayModel::reader_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("readable");
    // The record's JSON when readable, to compare with.
    QTest::addColumn<QByteArray>("expected");

    // Output of a default record. The nulls row must read back to exactly this, so a null scalar
    // is taken as its default.
    const QByteArray empty = json::dump(PosPayModel().toJson());
    QTest::newRow("only the lists") << withLists("") << true << empty;
    QTest::newRow("nulls read as defaults")
        << withLists(R"("cash_amount_text":null,"cash_amount":null,"is_delivery":null,"delivery_code":null)")
        << true << empty;

    PosPayModel whole;
    whole.cash_amount = 100;
    whole.credit_amount = 3;
    // Integer JSON numbers are accepted for real fields and written back as reals, so 100 dumps as
    // 100.0.
    QTest::newRow("integers read as reals")
        << withLists(R"("cash_amount":100,"credit_amount":3)") << true << json::dump(whole.toJson());

    PosPayModel qrOnly;
    // A QR line may carry only an amount; its other fields then read as empty strings.
    qrOnly.qr = {PayQrModel(50, u""_s, u""_s)};
    QTest::newRow("QR line with only an amount")
        << QByteArray(R"({"credit_card":[],"transfer":[],"cheque":[],"coupon":[],"qr":[{"amount":50}]})")
        << true << json::dump(qrOnly.toJson());

    PosPayModel card;
    card.credit_card = {{u"B"_s, u"VISA"_s, u"n"_s, u"4111"_s, u""_s, 100}};
    QTest::newRow("card line with an integer amount")
        << QByteArray(R"({"credit_card":[{"book_bank_code":"B","bank_code":"VISA","bank_name":"n",)"
                      R"("card_number":"4111","approved_code":"","amount":100}],)"
                      R"("transfer":[],"cheque":[],"coupon":[],"qr":[]})")
        << true << json::dump(card.toJson());

    // The failing rows spell out the reader's rules. Every list key must be present and be an
    // array, and each line must be an object. Line fields such as a coupon description or a card
    // approval code must be present and not null. Amounts must be numbers, and a due date must
    // parse.
    QTest::newRow("no qr list") << QByteArray(R"({"credit_card":[],"transfer":[],"cheque":[],"coupon":[]})")
                                << false << QByteArray();
    QTest::newRow("null list") << QByteArray(
                                      R"({"credit_card":null,"transfer":[],"cheque":[],"coupon":[],"qr":[]})")
                               << false << QByteArray();
    QTest::newRow("list that is an object")
        << QByteArray(R"({"credit_card":[],"transfer":{},"cheque":[],"coupon":[],"qr":[]})") << false
        << QByteArray();
    QTest::newRow("line that is no object")
        << QByteArray(R"({"credit_card":[],"transfer":[],"cheque":[],"coupon":[1],"qr":[]})") << false
        << QByteArray();
    QTest::newRow("coupon without description")
        << QByteArray(
               R"({"credit_card":[],"transfer":[],"cheque":[],"coupon":[{"number":"1","amount":5}],"qr":[]})")
        << false << QByteArray();
    // Top-level scalars read null as their default, but a null inside a card line is refused.
    QTest::newRow("card with a null approval code")
        << QByteArray(R"({"credit_card":[{"book_bank_code":"B","bank_code":"V","bank_name":"n",)"
                      R"("card_number":"1","approved_code":null,"amount":1}],)"
                      R"("transfer":[],"cheque":[],"coupon":[],"qr":[]})")
        << false << QByteArray();
    QTest::newRow("transfer amount as text")
        << QByteArray(
               R"({"credit_card":[],"transfer":[{"book_bank_code":"B","bank_code":"V","bank_name":"n",)"
               R"("amount":"30"}],"cheque":[],"coupon":[],"qr":[]})")
        << false << QByteArray();
    QTest::newRow("QR without amount")
        << QByteArray(
               R"({"credit_card":[],"transfer":[],"cheque":[],"coupon":[],"qr":[{"provider_code":"K"}]})")
        << false << QByteArray();
    QTest::newRow("cheque with an unreadable due date")
        << QByteArray(
               R"({"credit_card":[],"transfer":[],"cheque":[{"due_date":"next week","bank_code":"K",)"
               R"("bank_name":"n","branch_number":"1","cheque_number":"2","amount":1}],"coupon":[],"qr":[]})")
        << false << QByteArray();
    // Text in a numeric field is refused even when it holds only digits.
    QTest::newRow("cash amount as text") << withLists(R"("cash_amount":"100")") << false << QByteArray();
    // Valid JSON, but the top level is an array rather than an object.
    QTest::newRow("not an object") << QByteArray("[]") << false << QByteArray();
}

void TestPosPayModel::reader()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, readable);
    QFETCH(QByteArray, expected);

    const auto parsed = json::parse(input);
    // Every row is valid JSON, so any refusal comes from fromJson, not from the parser.
    QVERIFY(parsed.ok());
    const auto read = PosPayModel::fromJson(*parsed);
    QCOMPARE(read.ok(), readable);
    if (readable)
        QCOMPARE(json::dump(read->toJson()), expected);
    else
        QVERIFY(!read.error().message.isEmpty());
}

void TestPosPayModel::sumsAddEachList()
{
    const PosPayModel m = filledRecord();
    // Each sum adds the amounts of its own list, and an empty list sums to 0.0.
    QCOMPARE(m.sumCreditCard(), 60.5);
    QCOMPARE(m.sumTransfer(), 30.0);
    QCOMPARE(m.sumCheque(), 40.0);
    QCOMPARE(m.sumCoupon(), 5.0);
    QCOMPARE(m.sumQr(), 7.25);
    QCOMPARE(PosPayModel().sumCreditCard(), 0.0);
}

QTEST_GUILESS_MAIN(TestPosPayModel)
#include "tst_pospaymodel.moc"
