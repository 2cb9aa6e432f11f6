// The bills the back office refused, as the cashier sees them on the sale screen and the main
// menu: the bill's number and the back office's reason, in the terminal's language, kept across
// a restart of the program.
#include "ui/common/uploadrefusals.h"
#include "ui/menu/menuscreen.h"
#include "ui/sale/posscreen.h"

#include "core/sale/salefixture.h"
#include "support/screenshot.h"

#include "cloud/syncstate.h"
#include "cloud/uploadpass.h"
#include "common/keyvaluestore.h"
#include "common/paths.h"
#include "common/translation.h"
#include "sale/catalogue.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/userlogin.h"
#include "store/helpers/billhelper.h"

#include <QDateTime>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace zelu;
using namespace zelu::ui;
using namespace zelu::testsupport;
using namespace Qt::StringLiterals;

class TestUploadRefusals : public QObject
{
    Q_OBJECT
private:
    SaleStoreFixture m_fixture;
    QTemporaryDir m_settings;

    // The lines the notice on `screen` shows; empty when it is hidden.
    static QStringList shown(QWidget *screen)
    {
        auto *notice = screen->findChild<UploadRefusalsNotice *>();
        return notice && notice->isVisible() ? notice->lines() : QStringList();
    }

private Q_SLOTS:
    void initTestCase()
    {
        appState().appStorage = std::make_shared<KeyValueStore>(m_settings.filePath(u"settings.json"_s));
        appState().preferences = std::make_shared<KeyValueStore>(m_settings.filePath(u"preferences.json"_s));
        QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
        userLogin() = EmployeeObjectBoxStruct();
        userLogin()->code = QStringLiteral("E01");
        m_fixture.open(QStringLiteral("refusals"));
        m_fixture.reset();
        catalogue().reset();
        cloud::syncHooks().probeNetwork = [](QObject *context, std::function<void(Result<bool>)> done) {
            QMetaObject::invokeMethod(
                context, [done] { done(false); }, Qt::QueuedConnection);
        };
    }

    // The program stopped after the back office had refused a bill; it starts again and the
    // cashier is told at once, on both screens, in both languages.
    void refusedBillOnTheSaleScreenAndTheMenu()
    {
        BillObjectBoxStruct bill;
        bill.doc_number = u"POS01-2612-0002"_s;
        bill.doc_mode = 1;
        bill.doc_guid = u"2YbSnKuaBaanSuan0002"_s;
        bill.date_time = Timestamp::now();
        QVERIFY(BillHelper().insert(bill).ok());
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const Json kept = {{"failedPasses", 0},
                           {"unclear", Json::array()},
                           {"documents",
                            {{"bill 2YbSnKuaBaanSuan0002",
                              {{"label", "bill POS01-2612-0002"},
                               {"posts", Json::array({now - 60000})},
                               {"refusals", 1},
                               {"reason", "สินค้า 8850000001001 ไม่มีในระบบ"},
                               {"notBefore", now + 60 * 60 * 1000}}}}}};
        QVERIFY(appState().appStorage->setValue(u"uploadState"_s, kept).ok());

        cloud::UploadPass &uploads = cloud::UploadPass::instance();
        uploads.store = objectBoxStore();
        QSignalSpy changed(&uploads, &cloud::UploadPass::setAsideChanged);
        uploads.syncBillProcess(); // the first trigger after the start reads what was kept
        QCOMPARE(changed.size(), 1);
        QTRY_VERIFY(!uploads.isRunning());

        for (const QString &lang : {u"th"_s, u"en"_s}) {
            appState().userLanguage = lang;
            languageSelect();
            const QString reasonLine = lang == QLatin1String("th")
                                           ? u"บิล POS01-2612-0002: สินค้า 8850000001001 ไม่มีในระบบ"_s
                                           : u"Bill POS01-2612-0002: สินค้า 8850000001001 ไม่มีในระบบ"_s;
            PosScreen sale(PosScreenModeEnum::posSale);
            sale.resize(1280, 800);
            sale.setArrangement(PosScreen::Arrangement::tablet);
            sale.show();
            QVERIFY(QTest::qWaitForWindowExposed(&sale));
            QCOMPARE(shown(&sale), (QStringList{language(u"upload_refused_title"_s), reasonLine}));
            QVERIFY(!saveScreenshot(&sale, u"upload_refused_sale_"_s + lang).isEmpty());

            MenuScreen menu;
            menu.resize(1024, 700);
            menu.show();
            QVERIFY(QTest::qWaitForWindowExposed(&menu));
            QCOMPARE(shown(&menu), (QStringList{language(u"upload_refused_title"_s), reasonLine}));
            QVERIFY(!saveScreenshot(&menu, u"upload_refused_menu_"_s + lang).isEmpty());
        }
    }

    // Many refused at once: the notice stays a few lines high and says how many more there are.
    void manyRefusedStayFewLines()
    {
        BillHelper bills;
        Json documents = Json::object();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int i = 10; i < 22; ++i) {
            BillObjectBoxStruct bill;
            bill.doc_number = u"POS01-2612-00%1"_s.arg(i);
            bill.doc_mode = 1;
            bill.doc_guid = u"GUID-%1"_s.arg(i);
            bill.date_time = Timestamp::now();
            QVERIFY(bills.insert(bill).ok());
            documents[("bill GUID-" + std::to_string(i))] = {
                {"label", ("bill POS01-2612-00" + std::to_string(i))},
                {"posts", Json::array({now})},
                {"refusals", 2},
                {"reason", "VAT"},
                {"notBefore", now + 60000}};
        }
        QVERIFY(appState().appStorage->setValue(u"uploadState"_s, Json{{"documents", documents}}).ok());
        appState().userLanguage = u"en"_s;
        languageSelect();
        cloud::UploadPass later; // the next start of the program
        later.store = objectBoxStore();
        later.syncBillProcess();
        UploadRefusalsNotice notice(nullptr, &later);
        QCOMPARE(notice.lines().size(), 1 + 5 + 1);
        QCOMPARE(notice.lines().last(), u"and 7 more"_s);
        QTRY_VERIFY(!later.isRunning());
    }
};

QTEST_MAIN(TestUploadRefusals)
#include "tst_uploadrefusals.moc"
