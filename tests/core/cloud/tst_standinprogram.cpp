#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

// The stand-in as the demo starts it: a separate program that tells its address on its first line
// and takes faults through its control routes.
class TestStandInProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void announcesItsAddressAndTakesFaults();
    void refusesABadPort();
};

namespace
{

const QString kProgram = QStringLiteral(ZELU_TOOLS_DIR "/backoffice/zelu-backoffice-standin");

// The spy is made before the isFinished check so that a finish after the check is still caught;
// after 10 s the reply comes back unfinished and the caller's status check fails.
QNetworkReply *waitFor(QNetworkReply *reply)
{
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        (void)finished.wait(10000);
    return reply;
}

} // namespace

void TestStandInProgram::announcesItsAddressAndTakesFaults()
{
    QProcess program;
    program.start(kProgram, {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 10000);
    const QString line = QString::fromUtf8(program.readLine()).trimmed();
    QVERIFY2(line.startsWith(QStringLiteral("listening 127.0.0.1:")), qPrintable(line));
    const QString base = QStringLiteral("http://") + line.section(QLatin1Char(' '), 1);

    QNetworkAccessManager network;
    QNetworkRequest control(QUrl(base + QStringLiteral("/__control/fault")));
    control.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // With times 1, only the next GET of /profileshop gets 502; the one after it is answered
    // normally.
    std::unique_ptr<QNetworkReply> set(waitFor(
        network.post(control, R"({"method": "GET", "path": "/profileshop", "status": 502, "times": 1})")));
    QCOMPARE(set->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);

    QNetworkRequest shop(QUrl(base + QStringLiteral("/profileshop")));
    shop.setRawHeader("Authorization", "Bearer t");
    std::unique_ptr<QNetworkReply> first(waitFor(network.get(shop)));
    QCOMPARE(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 502);
    std::unique_ptr<QNetworkReply> second(waitFor(network.get(shop)));
    QCOMPARE(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QVERIFY(second->readAll().contains("2YbSnKuaBaanSuan0001"));

    std::unique_ptr<QNetworkReply> log(
        waitFor(network.get(QNetworkRequest(QUrl(base + QStringLiteral("/__control/requests"))))));
    const QByteArray requests = log->readAll();
    // Both shop requests are logged, the failed one included.
    QCOMPARE(requests.count("\"/profileshop\""), 2);
    QVERIFY(!requests.contains("/__control"));

    program.terminate();
    QVERIFY(program.waitForFinished(5000));
}

void TestStandInProgram::refusesABadPort()
{
    QProcess program;
    // 99999 is above 65535, the largest TCP port.
    program.start(kProgram, {QStringLiteral("--port"), QStringLiteral("99999")});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 2);
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

QTEST_GUILESS_MAIN(TestStandInProgram)
#include "tst_standinprogram.moc"
