// The printer set-up that scripts/run writes with zelu-settings, taken through the terminal's
// own print path: the printer list read back from the file, a print job for every role, the
// network queue and the raster sender, to a stand-in printer that must receive every picture.
// A record the demo writes without what printing needs (its device name, its port) shows here
// as a picture that never arrives.

#include "printing/billprint.h"
#include "printing/printerlist.h"
#include "printing/printjob.h"
#include "printing/printqueue.h"

#include "printer/printerstandin.h"

#include "common/json.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zelu;
using namespace zelu::printing;

namespace
{
const QString kitchensFile = QStringLiteral(ZELU_SOURCE_DIR "/tools/backoffice/data/kitchens.json");

// The sample back office's kitchens as the terminal's store holds them after a pull.
std::vector<KitchenObjectBoxStruct> sampleKitchens()
{
    QFile file(kitchensFile);
    std::vector<KitchenObjectBoxStruct> out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QJsonValue &v : QJsonDocument::fromJson(file.readAll()).array()) {
        KitchenObjectBoxStruct k;
        k.code = v[QLatin1String("code")].toString();
        k.names = QString::fromUtf8(
            QJsonDocument(v[QLatin1String("names")].toArray()).toJson(QJsonDocument::Compact));
        out.push_back(k);
    }
    return out;
}
} // namespace

class TestDemoSetup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ZELUPOS_DATA_DIR", m_dir.path().toUtf8());
        // The queue folders lie in the temporary folder; this test's are its own.
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("tmp"))));
        qputenv("TMPDIR", m_dir.filePath(QStringLiteral("tmp")).toUtf8());
    }

    void everyRolePrintsOnTheDemoPrinter()
    {
        tools::PrinterStandin printer;
        QVERIFY(printer.start(QHostAddress::LocalHost));
        const QString file = m_dir.filePath(QStringLiteral("settings.json"));

        // What scripts/run runs, with the printer stand-in's address.
        QProcess tool;
        tool.start(QStringLiteral(ZELU_TOOLS_DIR "/settings/zelu-settings"),
                   {file, QStringLiteral("--network-printer"),
                    QStringLiteral("127.0.0.1:%1").arg(printer.port()), QStringLiteral("--kitchens"),
                    kitchensFile, QStringLiteral("network_check_host=localhost")});
        QVERIFY(tool.waitForFinished(30000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());

        KeyValueStore settings(file);
        QVERIFY(settings.load().ok());
        QCOMPARE(settings.text(QStringLiteral("network_check_host")).value_or(QString()),
                 QStringLiteral("localhost"));
        const std::vector<KitchenObjectBoxStruct> kitchens = sampleKitchens();
        QVERIFY(kitchens.size() >= 2);
        const PrinterList list = buildPrinterList(&settings, kitchens, QStringLiteral("th"));
        QCOMPARE(list.size(), qsizetype(2 + kitchens.size()));
        setPrinterList(list);

        for (int i = 0; i < list.size(); ++i) {
            QVERIFY2(list.at(i).isConfigConnectSuccess, qPrintable(list.at(i).code));
            PrinterClass job(i);
            job.addCommand(textLine(list.at(i).name, 32));
            const auto sent = job.sendToPrinter();
            QVERIFY2(sent, qPrintable(sent ? QString() : sent.error().message));
            QCOMPARE(int(*sent), int(PrintOutcome::queued));
        }

        PrintQueue queue;
        SenderTiming quick;
        quick.afterConnectMs = quick.betweenBandsMs = quick.afterLastBandMs = quick.afterCutMs = 1;
        quick.afterPictureMinMs = 1;
        quick.afterPicturePerThousandRowsMs = 0;
        queue.setTiming(quick);
        QTimer tick;
        connect(&tick, &QTimer::timeout, &queue, [&queue, &list] { queue.tick(list); });
        tick.start(20);
        QTRY_COMPARE_WITH_TIMEOUT(printer.jobs().size(), list.size(), 30000);
        for (const QByteArray &bytes : printer.jobs()) {
            const auto page = tools::decodeEscPosRaster(bytes);
            QVERIFY(page);
            QCOMPARE(page->picture.width(), 576); // 80 mm paper, as the settings screen's default
            QVERIFY(page->cut);
        }
    }

    // The sample shop's receipt forms are those a Thai shop hands out: a sale of a VAT-registered
    // shop prints the receipt with abbreviated tax invoice; only the full tax invoice's form says
    // "เต็มรูป".
    void sampleShopFormsAreThoseOfARealShop()
    {
        QFile file(QStringLiteral(ZELU_SOURCE_DIR "/tools/backoffice/data/possettings.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject pos = QJsonDocument::fromJson(file.readAll()).object().begin()->toObject();
        QHash<QString, QString> titles;
        for (const QJsonValue &slip : pos[QLatin1String("slips")].toArray())
            for (const QJsonValue &name : slip[QLatin1String("formnames")].toArray())
                if (name[QLatin1String("code")].toString() == QLatin1String("th"))
                    titles.insert(slip[QLatin1String("code")].toString(),
                                  name[QLatin1String("name")].toString());

        BillObjectBoxStruct sale; // as a paid sale of the sample shop is saved
        sale.is_vat_register = pos[QLatin1String("isvatregister")].toBool();
        sale.bill_tax_type = sale.is_vat_register ? 1 : 0;
        const QString saleForm = receiptFormCode(sale);
        QCOMPARE(saleForm, QStringLiteral("S-02"));
        QCOMPARE(titles.value(saleForm), QStringLiteral("ใบเสร็จรับเงิน/ใบกำกับภาษีอย่างย่อ"));
        // Its full tax invoice, printed from the bill history, is on the full form.
        QCOMPARE(titles.value(receiptFormCode(sale, true)), QStringLiteral("ใบเสร็จรับเงิน/ใบกำกับภาษีเต็มรูป"));
        for (auto it = titles.cbegin(); it != titles.cend(); ++it)
            QCOMPARE(it.value().contains(QStringLiteral("เต็มรูป")), it.key() == QLatin1String("S-03"));
        QVERIFY(titles.contains(QStringLiteral("S-01")) && titles.contains(QStringLiteral("S-04")));
    }
};

QTEST_MAIN(TestDemoSetup)
#include "tst_demosetup.moc"
