// The samples hold raw string literals that moc need not read.
#ifndef Q_MOC_RUN
#include "recordsamples.h"
#endif

#include <QTest>

using namespace zelu;
using namespace Qt::StringLiterals;

// Checks the presence rules of the QR and card records on real reads and writes, their
// read-write-read equality, and how kind() maps qrtype values.
class TestPaymentProviderModels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void missingTokenIsEmptyTextNotNull();
    void missingOptionalKeysStayNull();
    void cardAccountWithEmptyBankAccount();
    void roundTrip();
    void qrKindByType_data();
    void qrKindByType();
};

// token's rule is withDefault. With the key removed the read still succeeds, the field is an empty
// QString, and the written document holds a string, not null.
void TestPaymentProviderModels::missingTokenIsEmptyTextNotNull()
{
    Json doc = samples::qrProvider();
    doc.erase("token");
    const auto read = ProfileQrPaymentModel::fromJson(doc);
    QVERIFY(read.ok());
    QCOMPARE(read->token, QString());
    QVERIFY(read->toJson().at("token").is_string());
}

// Covers both ways a staysNull key can be empty: removed (qrnames, closeQr) or set to null
// (apikey). Each comes back as an empty optional and is written as an explicit null, while
// banknames, which was present, stays an array.
void TestPaymentProviderModels::missingOptionalKeysStayNull()
{
    Json doc = samples::qrProvider();
    doc.erase("qrnames");
    doc.erase("closeQr");
    doc["apikey"] = nullptr;
    const auto read = ProfileQrPaymentModel::fromJson(doc);
    QVERIFY(read.ok());
    QVERIFY(!read->qrnames.has_value());
    QVERIFY(!read->closeQr.has_value());
    QVERIFY(!read->apikey.has_value());
    const Json written = read->toJson();
    for (const char *key : {"qrnames", "closeQr", "apikey"}) {
        QVERIFY2(written.contains(key), key);
        QVERIFY2(written.at(key).is_null(), key);
    }
    QVERIFY(written.at("banknames").is_array());
}

// All nine bookbank keys are staysNull and names is too, so an empty bookbank object reads as a
// default-built record. It is written back as nine keys holding null.
void TestPaymentProviderModels::cardAccountWithEmptyBankAccount()
{
    const auto read = ProfileCreditCardModel::fromJson(samples::doc(R"({"bookbank":{}})"));
    QVERIFY(read.ok());
    QVERIFY(!read->names.has_value());
    QVERIFY(read->bookbank == ProfileCreditCardBookBankModel{});
    const Json written = read->toJson();
    QVERIFY(written.at("names").is_null());
    QCOMPARE(written.at("bookbank").size(), std::size_t(9));
    for (const auto &item : written.at("bookbank").items())
        QVERIFY2(item.value().is_null(), item.key().c_str());
}

// Compares records after a read, a write and a second read rather than comparing JSON text. The
// transfer check also confirms that the textList images arrive as a one-entry QStringList.
void TestPaymentProviderModels::roundTrip()
{
    const auto qr = ProfileQrPaymentModel::fromJson(samples::qrProvider());
    QVERIFY(qr.ok());
    const auto qrBack = ProfileQrPaymentModel::fromJson(qr->toJson());
    QVERIFY(qrBack.ok());
    QVERIFY(*qrBack == *qr);

    const auto transfer = ProfileTransferModel::fromJson(samples::cardAccount());
    QVERIFY(transfer.ok());
    QCOMPARE(transfer->bookbank.images, std::optional<QStringList>(QStringList{u"https://f/a.png"_s}));
    const auto transferBack = ProfileTransferModel::fromJson(transfer->toJson());
    QVERIFY(transferBack.ok());
    QVERIFY(*transferBack == *transfer);
}

// Each row pairs a qrtype with the kind it yields. 115, 130 and 0 sit near mapped values and give
// none.
void TestPaymentProviderModels::qrKindByType_data()
{
    QTest::addColumn<qint64>("qrtype");
    QTest::addColumn<QrPaymentKind>("kind");

    QTest::newRow("100 promptpay") << qint64(100) << QrPaymentKind::promptPay;
    QTest::newRow("110 alipay") << qint64(110) << QrPaymentKind::aliPay;
    QTest::newRow("111 alipay") << qint64(111) << QrPaymentKind::aliPay;
    QTest::newRow("112 truemoney") << qint64(112) << QrPaymentKind::trueMoney;
    QTest::newRow("113 line pay") << qint64(113) << QrPaymentKind::linePay;
    QTest::newRow("114 line pay") << qint64(114) << QrPaymentKind::linePay;
    QTest::newRow("131 thai qr") << qint64(131) << QrPaymentKind::thaiQr;
    QTest::newRow("115 none") << qint64(115) << QrPaymentKind::none;
    QTest::newRow("130 none") << qint64(130) << QrPaymentKind::none;
    QTest::newRow("0 none") << qint64(0) << QrPaymentKind::none;
}

void TestPaymentProviderModels::qrKindByType()
{
    QFETCH(qint64, qrtype);
    QFETCH(QrPaymentKind, kind);
    // All other fields keep their defaults, so the rows differ from one another only in qrtype.
    ProfileQrPaymentModel provider;
    provider.qrtype = qrtype;
    QCOMPARE(provider.kind(), kind);
}

QTEST_GUILESS_MAIN(TestPaymentProviderModels)
#include "tst_paymentprovidermodels.moc"
