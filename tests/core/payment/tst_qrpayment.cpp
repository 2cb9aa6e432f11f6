#include "payment/gbprimepay.h"
#include "payment/lugentpay.h"
#include "payment/qrpaymentsession.h"

#include "common/appstate.h"
#include "qrgateways/qrgatewaysstandin.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace zelu::gateway;
using standin::QrGatewaysStandIn;
using namespace Qt::StringLiterals;

namespace
{

// Builds the provider record a session is made from, with one Thai name. Only type 131 gets its
// own token and access code. gatewaySessions expects a Basic authorization built from this access
// code, while init() stores a different secret in settings.
ProfileQrPaymentModel provider(qint64 qrtype, const QString &qrcode = {})
{
    ProfileQrPaymentModel p;
    p.qrtype = qrtype;
    p.qrcode = qrcode;
    p.qrnames = QList<LanguageDataModel>{{QStringLiteral("th"), QStringLiteral("พร้อมเพย์")}};
    if (qrtype == 131) {
        p.token = QStringLiteral("provider-token");
        p.accessCode = QStringLiteral("providerSecret01");
    }
    return p;
}

// A gateway reply read as `Record`: the text it writes back, or the reader's error.
template <typename Record> QString readBack(const QByteArray &reply)
{
    // json::parse is dereferenced without a check, so every reply given here must be valid JSON.
    // JSON of the wrong shape, such as "[]" or "7", still reaches fromJson, and that is how the
    // "not an object" rows get their error texts.
    const auto read = Record::fromJson(*json::parse(reply));
    // On success the record is written out again with toJson, so a row compares what the record
    // kept rather than the raw reply. A null amount disappears, a missing txn comes back as null,
    // and keys follow toJson's order.
    return read ? json::dumpText(read->toJson()) : read.error().message;
}

// pollMs and tickMs are milliseconds, but the countdown stays in seconds. The unpaid runs in
// gatewaySessions use a 40-second countdown and must still end inside a 10 s wait, so each tick
// must count down more than wall-clock time.
QrPaymentSession::Timing fast(int countdownSeconds = 300)
{
    QrPaymentSession::Timing t;
    t.pollMs = 5;
    t.tickMs = 10;
    t.countdownSeconds = countdownSeconds;
    return t;
}

} // namespace

// Qt Test fixture for the payment code. m_gateways is replaced before every test function, so
// request counts, delays and the configured outcome never carry over from one row to the next.
class TestQrPayment : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    // Drops the shared store here, while m_dir still exists; the folder itself goes when the
    // fixture object is destroyed.
    void cleanupTestCase() { appState().appStorage.reset(); }

    void amounts_data();
    void amounts();
    void thaiQrRecords();
    void walletRecords();
    void replyTexts_data();
    void replyTexts();
    void addresses_data();
    void addresses();
    void gatewaySessions_data();
    void gatewaySessions();
    void promptPaySession();
    void noQrWithoutAnAddress();
    void slowGatewayTimesOut();

private:
    // Holds settings.json for the whole run; it is created once, in initTestCase().
    QTemporaryDir m_dir;
    std::unique_ptr<QrGatewaysStandIn> m_gateways;
};

// Every later setText or remove in these tests goes to this file-backed store, not to the
// terminal's own settings.
void TestQrPayment::initTestCase()
{
    QVERIFY(m_dir.isValid());
    appState().appStorage = std::make_shared<KeyValueStore>(m_dir.filePath(QStringLiteral("settings.json")));
}

void TestQrPayment::init()
{
    m_gateways = std::make_unique<QrGatewaysStandIn>();
    QVERIFY(m_gateways->listen());
    auto &s = *appState().appStorage;
    QVERIFY(s.setText(kGbBaseUrlKey, m_gateways->baseUrl()).ok());
    QVERIFY(s.setText(kGbTokenKey, QStringLiteral("settings-token")).ok());
    QVERIFY(s.setText(kGbSecretKeyKey, QStringLiteral("settingsSecret")).ok());
    QVERIFY(s.setText(kLugentBaseUrlKey, m_gateways->baseUrl()).ok());
    QVERIFY(s.setText(kLugentAccessCodeKey, QStringLiteral("walletAccessCode")).ok());
    // Reset in every test because slowGatewayTimesOut shrinks both values to 200 and 100 ms; here
    // each is 2000 ms.
    gatewayTimeouts() = {2000, 2000};
}

// Each row pairs a satang count with its shortest decimal text: trailing fraction zeros and a
// whole ".00" are dropped, and no thousands separators are written. For example, 9950 satang is
// "99.5" and 100000001 is "1000000.01".
void TestQrPayment::amounts_data()
{
    QTest::addColumn<qint64>("satang");
    QTest::addColumn<QString>("text");
    QTest::newRow("150") << qint64(15000) << u"150"_s;
    QTest::newRow("0.5") << qint64(50) << u"0.5"_s;
    QTest::newRow("99.5") << qint64(9950) << u"99.5"_s;
    QTest::newRow("99.05") << qint64(9905) << u"99.05"_s;
    QTest::newRow("1,000,000.01") << qint64(100000001) << u"1000000.01"_s;
}

void TestQrPayment::amounts()
{
    QFETCH(qint64, satang);
    QFETCH(QString, text);
    QCOMPARE(decimalText(satang), text);
    QCOMPARE(satangFromDecimal(text), std::optional<qint64>(satang));
    // Appends one zero to a fraction ("0.5" becomes "0.50", "99.05" becomes "99.050") and ".00" to
    // a whole number. So a third decimal place is accepted when it is zero, while "1.234" below is
    // refused.
    const QString padded =
        text.contains(QLatin1Char('.')) ? text + QStringLiteral("0") : text + QStringLiteral(".00");
    QCOMPARE(satangFromDecimal(padded), std::optional<qint64>(satang));
    // Three cases give an empty optional rather than a rounded or clamped value: a non-zero third
    // decimal, text that is not a number, and a negative amount.
    QCOMPARE(satangFromDecimal(QStringLiteral("1.234")), std::optional<qint64>());
    QCOMPARE(satangFromDecimal(QStringLiteral("abc")), std::optional<qint64>());
    QCOMPARE(satangFromDecimal(QStringLiteral("-1")), std::optional<qint64>());
}

void TestQrPayment::thaiQrRecords()
{
    // The reference keeps only the last five characters of the prefix ("ABCDEFG" becomes "CDEFG")
    // and then adds the time in whole seconds: 1700000000123 ms is truncated to 1700000000.
    QCOMPARE(GBPrimePay::genRefUnixTime(1700000000123, QStringLiteral("ABCDEFG")),
             QStringLiteral("CDEFG1700000000"));
    // A prefix shorter than five characters is kept whole.
    QCOMPARE(GBPrimePay::genRefUnixTime(1700000000123, QStringLiteral("xyz")),
             QStringLiteral("xyz1700000000"));
    const GBPrimePay client(QString(), QString(), QStringLiteral("K3y"));
    // The third constructor argument is the key: "Basic " followed by the base64 of the key and a
    // colon, with nothing after the colon.
    QCOMPARE(client.authorization(), QByteArray("Basic ") + QByteArray("K3y:").toBase64());

    // reads is whether fromJson succeeds; paid is what isPaymentSuccess() returns for a reply that
    // reads.
    struct Row {
        const char *reply;
        bool reads;
        bool paid;
    };
    // Only a txn whose status is "S" counts as paid. A missing or null txn still reads. A missing
    // resultMessage, a txn without gbpReferenceNo, or a numeric amount makes the whole reply fail
    // to read.
    const Row rows[] = {
        {R"({"resultCode":"00","resultMessage":"Success"})", true, false},
        {R"({"resultCode":"00","resultMessage":"Success","txn":null})", true, false},
        {R"({"resultCode":"00","resultMessage":"Success","txn":{"referenceNo":"r","gbpReferenceNo":"g","amount":"150","status":"S"}})",
         true, true},
        {R"({"resultCode":"00","resultMessage":"Success","txn":{"referenceNo":"r","gbpReferenceNo":"g","amount":"150","status":"P"}})",
         true, false},
        {R"({"resultCode":"00","resultMessage":"Success","txn":{"referenceNo":"r","gbpReferenceNo":"g","amount":"150"}})",
         true, false},
        {R"({"resultCode":"00","txn":null})", false, false},
        {R"({"resultCode":"00","resultMessage":"Success","txn":{"referenceNo":"r","amount":"150","status":"S"}})",
         false, false},
        {R"({"resultCode":"00","resultMessage":"Success","txn":{"referenceNo":"r","gbpReferenceNo":"g","amount":150,"status":"S"}})",
         false, false},
    };
    for (const Row &row : rows) {
        const auto reply = GBInquiryPaymentResponse::fromJson(*json::parse(QByteArray(row.reply)));
        // QVERIFY2 prints the reply text of the failing row.
        QVERIFY2(reply.ok() == row.reads, row.reply);
        if (reply)
            QVERIFY2(reply->isPaymentSuccess() == row.paid, row.reply);
    }
    // A made payment counts only for our reference and amount.
    const auto paid = *GBInquiryPaymentResponse::fromJson(*json::parse(QByteArray(rows[2].reply)));
    // rows[2] pays reference "r" with amount "150", which is 15000 satang, so only that pair is
    // reported as paid.
    QCOMPARE(paid.isPaidFor(QStringLiteral("r"), 15000).valueOr(false), true);
    // A different reference or amount is an error result, not a plain false. gatewaySessions shows
    // this as a session error in its mismatch rows.
    QVERIFY(!paid.isPaidFor(QStringLiteral("other"), 15000).ok());
    QVERIFY(!paid.isPaidFor(QStringLiteral("r"), 15001).ok());
}

void TestQrPayment::walletRecords()
{
    LugentPay client;
    client.billerCode = QStringLiteral("ABC");
    client.billerId = QStringLiteral("123456789012345");
    client.storeId = QStringLiteral("1234567");
    client.terminalId = QStringLiteral("0001");
    client.accessCode = QStringLiteral("walletAccessCode");
    client.productImageUrl = QStringLiteral("https://example.invalid/logo.png");
    // Unlike the Thai QR reference, this one keeps the full milliseconds after a fixed prefix.
    QCOMPARE(LugentPay::createReferenceWithUnixTime(1700000000123), QStringLiteral("QARNINV1700000000123"));

    // json::dump is compared byte for byte, so key order, the decimal amount "150" for 15000
    // satang, the empty currencyCode and the null product fields are all part of the expected
    // request.
    QCOMPARE(
        json::dump(client.createQRPaymentRequest(QStringLiteral("QARNINV1"), 15000, Wallet::aliPay).toJson()),
        QByteArray(R"({"billerCode":"ABC","billerID":"123456789012345","ref1":"QARNINV1","ref2":"QARNSOFT",)"
                   R"("amount":"150","storeID":"1234567","terminalID":"0001","merchantName":"QARNSOFT",)"
                   R"("accessCode":"walletAccessCode","currencyCode":"","productName":null,)"
                   R"("productDescription":null,"productImageUrl":null})"));
    // For Wallet::trueMoney the product fields are filled: 9950 satang goes out as "99.5", there
    // is a Thai product name and a description beginning with U+0E48, and the image URL is copied
    // from the client.
    const auto tmn =
        client.createQRPaymentRequest(QStringLiteral("QARNINV1"), 9950, Wallet::trueMoney).toJson();
    QCOMPARE(json::optText(tmn, "amount"), QStringLiteral("99.5"));
    QCOMPARE(json::optText(tmn, "productName"), QStringLiteral("ค่าอาหาร"));
    QCOMPARE(json::optText(tmn, "productDescription").front(), QChar(0x0E48));
    QCOMPARE(json::optText(tmn, "productImageUrl"), client.productImageUrl);

    // The fields are res_code, res_desc, transactionId, paymentId and amount. With no amount, a
    // matching transaction id is paid for any satang value, here 100.
    InquiryPaymentResponse reply{QStringLiteral("00"), QStringLiteral("Paid"), QStringLiteral("TXN1"),
                                 QStringLiteral("P1"), std::nullopt};
    QCOMPARE(reply.isPaidFor(QStringLiteral("TXN1"), 100).valueOr(false), true);
    QVERIFY(!reply.isPaidFor(QStringLiteral("TXN2"), 100).ok());
    // An amount of "2" does not match 100 satang (1.00), so the result is an error.
    reply.amount = QStringLiteral("2");
    QVERIFY(!reply.isPaidFor(QStringLiteral("TXN1"), 100).ok());
    // Once res_code is not "00", the result is a plain false (valueOr(true) yields false) even
    // though the amount still mismatches, so the code is checked before the amount.
    reply.res_code = QStringLiteral("01");
    QCOMPARE(reply.isPaidFor(QStringLiteral("TXN1"), 100).valueOr(true), false);
    // A QR reply with no transactionId does not read at all, so a session can never show a QR
    // without a reference to poll.
    QVERIFY(!QRPaymentResponse::fromJson(
                 *json::parse(QByteArray(R"({"res_code":"00","res_desc":"","qrCode":"x"})")))
                 .ok());
}

// The exact texts of the gateways' replies as this terminal reads and writes them again: an
// amount the wallet gateway did not name stays out, and a bad Thai QR transaction is reported
// with its own error alone.
void TestQrPayment::replyTexts_data()
{
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<QString>("expected");

    QTest::newRow("inquiry without amount")
        << readBack<InquiryPaymentResponse>(R"({"res_code":"00","res_desc":"Paid","transactionId":"T1",)"
                                            R"("paymentId":"P1","amount":null})")
        << uR"({"res_code":"00","res_desc":"Paid","transactionId":"T1","paymentId":"P1"})"_s;
    // The amount sits first in the reply but comes back last, because the output order is
    // toJson's.
    QTest::newRow("inquiry with amount")
        << readBack<InquiryPaymentResponse>(R"({"amount":"2","res_code":"00","res_desc":"Paid",)"
                                            R"("transactionId":"T1","paymentId":"P1"})")
        << uR"({"res_code":"00","res_desc":"Paid","transactionId":"T1","paymentId":"P1","amount":"2"})"_s;
    // Errors for the whole reply take the form "<record name>: <reason>".
    QTest::newRow("inquiry not an object")
        << readBack<InquiryPaymentResponse>("[]") << u"InquiryPaymentResponse: reply is not a JSON object"_s;
    QTest::newRow("inquiry amount as number")
        << readBack<InquiryPaymentResponse>(R"({"res_code":"00","res_desc":"Paid","transactionId":"T1",)"
                                            R"("paymentId":"P1","amount":2})")
        << uR"(InquiryPaymentResponse: key "amount" is not a text)"_s;
    QTest::newRow("QR reply without transaction")
        << readBack<QRPaymentResponse>(R"({"res_code":"00","res_desc":"","qrCode":"x"})")
        << uR"(QRPaymentResponse: key "transactionId" is missing)"_s;
    // A missing txn reads as absent and is written back as an explicit null.
    QTest::newRow("Thai QR status without transaction")
        << readBack<GBInquiryPaymentResponse>(R"({"resultCode":"00","resultMessage":"Success"})")
        << uR"({"resultCode":"00","resultMessage":"Success","txn":null})"_s;
    QTest::newRow("Thai QR status not an object")
        << readBack<GBInquiryPaymentResponse>("7") << u"GBInquiryPaymentResponse: reply is not a JSON object"_s;
    QTest::newRow("Thai QR transaction not an object")
        << readBack<GBInquiryPaymentResponse>(R"({"resultCode":"00","resultMessage":"Success","txn":[]})")
        << u"GBInquiryTxn: txn is not a JSON object"_s;
    QTest::newRow("Thai QR transaction without a key")
        << readBack<GBInquiryPaymentResponse>(
               R"({"resultCode":"00","resultMessage":"Success","txn":{"referenceNo":"r","amount":"1"}})")
        << uR"(GBInquiryTxn: key "gbpReferenceNo" is missing)"_s;
}

void TestQrPayment::replyTexts()
{
    QFETCH(QString, readBack);
    QFETCH(QString, expected);
    QCOMPARE(readBack, expected);
}

void TestQrPayment::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("ok");
    QTest::newRow("https") << u"https://gateway.example.invalid"_s << true;
    QTest::newRow("http on this machine") << u"http://127.0.0.1:8080"_s << true;
    QTest::newRow("http elsewhere") << u"http://gateway.example.invalid"_s << false;
    QTest::newRow("empty") << u""_s << false;
    QTest::newRow("no host") << u"https://"_s << false;
}

void TestQrPayment::addresses()
{
    QFETCH(QString, address);
    // QTEST compares the ok() of the result with the row's "ok" column.
    QTEST(gatewayBase(address, QStringLiteral("test")).ok(), "ok");
}

// Each of the four provider types runs five outcomes. paid is true only for paidAfter. mismatch
// marks the outcomes where the gateway reports a payment that isPaidFor rejects.
void TestQrPayment::gatewaySessions_data()
{
    QTest::addColumn<qint64>("qrtype");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<bool>("mismatch");

    const struct {
        const char *name;
        qint64 type;
    } kinds[] = {{"thai qr", 131}, {"alipay", 110}, {"truemoney", 112}, {"line pay", 114}};
    for (const auto &k : kinds) {
        QTest::addRow("%s paid on the second check", k.name)
            << k.type << int(QrGatewaysStandIn::Outcome::paidAfter) << true << false;
        QTest::addRow("%s never paid", k.name)
            << k.type << int(QrGatewaysStandIn::Outcome::neverPaid) << false << false;
        QTest::addRow("%s error replies", k.name)
            << k.type << int(QrGatewaysStandIn::Outcome::error) << false << false;
        QTest::addRow("%s paid another amount", k.name)
            << k.type << int(QrGatewaysStandIn::Outcome::otherAmount) << false << true;
        QTest::addRow("%s paid another reference", k.name)
            << k.type << int(QrGatewaysStandIn::Outcome::otherReference) << false << true;
    }
}

void TestQrPayment::gatewaySessions()
{
    QFETCH(qint64, qrtype);
    QFETCH(int, outcome);
    QFETCH(bool, paid);
    QFETCH(bool, mismatch);
    m_gateways->outcome = QrGatewaysStandIn::Outcome(outcome);
    m_gateways->expectedAuthorization =
        QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("providerSecret01:").toBase64());

    // Not paid ends with the countdown; a countdown long enough for a few checks.
    QrPaymentSession session(provider(qrtype), 12550, fast(paid ? 300 : 40));
    // Both spies are attached before start(), so no emission can be missed.
    QSignalSpy ready(&session, &QrPaymentSession::qrReady);
    QSignalSpy finished(&session, &QrPaymentSession::finished);
    session.start();
    QTRY_COMPARE(ready.size(), 1);
    QVERIFY(session.ready());
    QVERIFY(!session.reference().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    // The first argument of finished is whether the payment was made.
    QCOMPARE(finished.first().first().toBool(), paid);
    // An error text appears exactly for a mismatch; error replies and never-paid runs end without
    // one.
    QCOMPARE(!session.error().isEmpty(), mismatch);
    // Paid on the second check means the session stops polling as soon as a check reports the
    // payment: exactly 2 checks.
    if (paid)
        QCOMPARE(m_gateways->checks(), 2);
    else if (!mismatch)
        QCOMPARE(session.secondsLeft(), 0);

    // The amount went out as a decimal; the checks stop with the session.
    const QString qrPath = qrtype == 131   ? QStringLiteral("/v3/qrcode")
                           : qrtype == 112 ? LugentPay::trueMoneyPath
                           : qrtype == 114 ? LugentPay::linePayPath
                                           : LugentPay::aliPayPath;
    // Exactly one QR creation request goes to the path for the provider's type; the Thai QR type
    // uses a fixed path and the wallets use the client's path constants.
    QCOMPARE(m_gateways->requestsTo(qrPath).size(), 1);
    // 12550 satang is sent as the decimal text "125.5".
    QVERIFY(m_gateways->requestsTo(qrPath).first().body.contains("125.5"));
    QVERIFY(!session.checking());
    // No credential is ever in the QR text the dialog shows.
    QVERIFY(!session.qrText().contains(QStringLiteral("Secret")));
}

void TestQrPayment::promptPaySession()
{
    // Type 100 with a target builds its QR locally, so no gateway is involved.
    QrPaymentSession session(provider(100, QStringLiteral("0812345678")), 10000, fast(3));
    QSignalSpy finished(&session, &QrPaymentSession::finished);
    session.start();
    // Ready right after start() with no wait: the local QR is made synchronously and has no
    // reference to poll.
    QVERIFY(session.ready());
    QVERIFY(session.qrText().startsWith(QStringLiteral("000201010212")));
    QVERIFY(session.reference().isEmpty());
    // countdownText formats seconds as two-digit minutes and seconds: 299 becomes "04:59".
    QCOMPARE(QrPaymentSession::countdownText(300), QStringLiteral("05:00"));
    QCOMPARE(QrPaymentSession::countdownText(299), QStringLiteral("04:59"));
    // With a 3-second countdown the session ends unpaid on its own.
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(m_gateways->requests().isEmpty());

    // A malformed target or an amount of zero makes no QR.
    for (const auto &[target, satang] :
         {std::pair{QStringLiteral(""), qint64(100)}, std::pair{QStringLiteral("12345"), qint64(100)},
          std::pair{QStringLiteral("0812345678"), qint64(0)}}) {
        // The failing cases are an empty target, a five-digit target and a zero amount. Each
        // leaves the session not ready, with no QR text and an error.
        QrPaymentSession bad(provider(100, target), satang, fast());
        bad.start();
        QVERIFY(!bad.ready());
        QVERIFY(bad.qrText().isEmpty());
        QVERIFY(!bad.error().isEmpty());
        // The spy is attached after start(), so it counts only what accept() and cancel() emit.
        QSignalSpy badFinished(&bad, &QrPaymentSession::finished);
        bad.accept(); // the cashier may still accept by hand, once
        bad.cancel();
        // accept() emits finished(true) once, and the cancel() after it adds no second emission.
        QCOMPARE(badFinished.size(), 1);
        QCOMPARE(badFinished.first().first().toBool(), true);
    }
}

void TestQrPayment::noQrWithoutAnAddress()
{
    // Only the wallet address is removed; type 112 reads it, while the Thai QR address stays set.
    QVERIFY(appState().appStorage->remove(kLugentBaseUrlKey).ok());
    QrPaymentSession session(provider(112), 5000, fast());
    session.start();
    // QTRY because the error may be set after start() returns.
    QTRY_VERIFY(!session.error().isEmpty());
    QVERIFY(!session.ready());
    QVERIFY(m_gateways->requests().isEmpty());
    // cancel() stops the session before it is destroyed.
    session.cancel();
}

void TestQrPayment::slowGatewayTimesOut()
{
    gatewayTimeouts() = {200, 100};
    m_gateways->delayMs = 1000;
    QrPaymentSession session(provider(131), 5000, fast());
    session.start();
    // The error must appear within 5 s, long before the 300-second countdown would end the
    // session.
    QTRY_VERIFY_WITH_TIMEOUT(!session.error().isEmpty(), 5000);
    QVERIFY(!session.ready());
    session.cancel();
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI objects.
QTEST_GUILESS_MAIN(TestQrPayment)
#include "tst_qrpayment.moc"
