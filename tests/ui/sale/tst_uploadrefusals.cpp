// The bills the back office refused, as the cashier sees them on the sale screen and the main
// menu: the bill's number and the back office's reason, in the terminal's language, kept across
// a restart of the program.
#include "app/rootwindow.h"
#include "app/signinscreens.h"
#include "ui/common/fullscreen.h"
#include "ui/common/touchdialog.h"
#include "ui/common/uploadrefusals.h"
#include "ui/menu/menuscreen.h"
#include "ui/sale/commandbar.h"
#include "ui/sale/posscreen.h"
#include "ui/sale/totalsbar.h"

#include "core/sale/salefixture.h"
#include "support/fitcheck.h"
#include "support/screenshot.h"
#include "support/screensize.h"

#include "cloud/syncstate.h"
#include "cloud/uploadpass.h"
#include "common/keyvaluestore.h"
#include "common/paths.h"
#include "common/translation.h"
#include "sale/catalogue.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/userlogin.h"
#include "store/helpers/billhelper.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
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

    // Puts `count` bills, refused by the back office with a reason of `reasonLength`
    // characters each, where the uploads keep them across a restart.
    static void keepRefused(int count, int reasonLength)
    {
        BillHelper bills;
        Json documents = Json::object();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const QString words = u"สินค้า 8850000001001 ไม่มีในระบบ ราคาไม่ตรงกับระบบหลังร้าน "_s;
        for (int i = 0; i < count; ++i) {
            BillObjectBoxStruct bill;
            bill.doc_number = u"POS01-2612-%1"_s.arg(100 + i, 4, 10, QLatin1Char('0'));
            bill.doc_mode = 1;
            bill.doc_guid = u"FIT-%1"_s.arg(i);
            bill.date_time = Timestamp::now();
            QVERIFY(bills.insert(bill).ok());
            QString reason;
            while (reason.size() < reasonLength)
                reason += words;
            reason.truncate(reasonLength);
            documents[("bill FIT-" + std::to_string(i))] = {
                {"label", ("bill " + bill.doc_number.toStdString())},
                {"posts", Json::array({now})},
                {"refusals", 1},
                {"reason", reason.toStdString()},
                {"notBefore", now + 60 * 60 * 1000}};
        }
        QVERIFY(appState().appStorage->setValue(u"uploadState"_s, Json{{"documents", documents}}).ok());
    }

private Q_SLOTS:
    void initTestCase()
    {
        app::applyTheme(*qApp); // the terminal's font and style: the screens fit as a cashier sees them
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
        QCOMPARE(notice.lines().size(), 1 + UploadRefusalsNotice::kMaxShown + 1);
        QCOMPARE(notice.lines().last(), u"and 11 more"_s);
        // The list behind the notice's button names every one of them.
        QCOMPARE(notice.allLines().size(), qsizetype(12));
        QCOMPARE(notice.allLines().last(), u"Bill POS01-2612-0021: VAT"_s);
        QTRY_VERIFY(!later.isRunning());
    }

    // The sale screen on a till's screen of 1024x768, 1366x768 and 1920x1080, in Thai and in
    // English, in both arrangements, with no refused bill, 5 with reasons of 32 characters and
    // 12 with reasons of 200: the notice stays a few lines high, the window stays inside the
    // screen, every button of the screen fits, and the total, each command and the pad's keys
    // take a tap; the notice's "all" lists every bill in a dialog inside the screen.
    void noticeKeepsTheSaleScreenOnTheScreen_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("bills");
        QTest::addColumn<int>("reasonLength");
        for (const char *lang : {"th", "en"})
            for (QSize size : {QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080)})
                for (const auto &[bills, length] : {std::pair{0, 0}, std::pair{5, 32}, std::pair{12, 200}})
                    QTest::addRow("%s %dx%d %d bills", lang, size.width(), size.height(), bills)
                        << QString::fromLatin1(lang) << size << bills << length;
    }

    void noticeKeepsTheSaleScreenOnTheScreen()
    {
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        QFETCH(int, bills);
        QFETCH(int, reasonLength);
        ZELU_ON_SCREEN_OF(size);
        appState().userLanguage = lang;
        languageSelect();
        keepRefused(bills, reasonLength);
        cloud::UploadPass &uploads = cloud::UploadPass::instance();
        uploads.store = objectBoxStore();
        uploads.syncBillProcess(); // the first trigger after the start reads what was kept
        QTRY_VERIFY(!uploads.isRunning());
        QCOMPARE(int(uploads.setAside().size()), bills);

        app::RootWindow root;
        auto *sale = new PosScreen(PosScreenModeEnum::posSale);
        root.push(sale);
        ui::showOnScreen(&root);
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        const QString suffix =
            QStringLiteral("_%1_%2x%3_%4").arg(lang).arg(size.width()).arg(size.height()).arg(bills);
        for (auto arrangement : {PosScreen::Arrangement::tablet, PosScreen::Arrangement::desktop}) {
            const QString which = arrangement == PosScreen::Arrangement::desktop ? u"desktop"_s : u"tablet"_s;
            sale->setArrangement(arrangement);
            for (int round = 0; round < 5; ++round)
                QCoreApplication::processEvents();
            auto *notice = sale->findChild<UploadRefusalsNotice *>();
            QVERIFY(!saveScreenshot(&root, u"fit_sale_notice_"_s + which + suffix).isEmpty());
            QStringList off = windowsOffScreen();
            QVERIFY2(off.isEmpty(), qPrintable(which + u": "_s + off.join(u"; "_s)));
            const QStringList unfit = buttonsThatDoNotFit(&root, root.size());
            QVERIFY2(unfit.isEmpty(), qPrintable(which + u": "_s + unfit.join(u"; "_s)));
            QCOMPARE(notice->isVisible(), bills > 0);
            if (bills > 0) {
                // The title on one line, the documents named and "and N more" on the other.
                int lines = 0;
                for (QLabel *row : notice->findChildren<QLabel *>()) {
                    QVERIFY2(row->height() < 2 * row->fontMetrics().height(), qPrintable(row->text()));
                    lines += row->isVisible() ? row->height() : 0;
                }
                QVERIFY2(notice->height() <= std::max(lines, notice->showAllButton()->height()) + 16,
                         qPrintable(which + u": the notice is %1 px high"_s.arg(notice->height())));
                // However long the reasons, "and N more" shows whole.
                const QString second = notice->findChildren<QLabel *>().last()->text();
                QVERIFY2(second.endsWith(notice->lines().last()), qPrintable(second));
                QCOMPARE(notice->lines().size(), 1 + std::min(bills, int(UploadRefusalsNotice::kMaxShown)) +
                                                     (bills > UploadRefusalsNotice::kMaxShown ? 1 : 0));
            }
            // What a cashier taps: the total and every command (tapping them would open their
            // dialogs), and in the desktop arrangement the keys of the number pad.
            QList<QWidget *> controls{sale->totalsBar()->totalButton()};
            for (QPushButton *b : sale->commandBar()->findChildren<QPushButton *>())
                controls << b;
            if (arrangement == PosScreen::Arrangement::desktop)
                for (const QString &key : {u"key_7"_s, u"key_0"_s, u"key_check"_s})
                    controls << sale->findChild<QWidget *>(key);
            for (QWidget *control : std::as_const(controls)) {
                const QString missed = cashierReaches(control);
                QVERIFY2(missed.isEmpty(), qPrintable(which + u": "_s + missed));
            }
            if (bills == 0)
                continue;
            QString missed = cashierTaps(notice->showAllButton());
            QVERIFY2(missed.isEmpty(), qPrintable(which + u": "_s + missed));
            auto *list = root.findChild<TouchDialog *>(u"uploadRefusalsList"_s);
            QVERIFY(list);
            QVERIFY(QTest::qWaitForWindowExposed(list));
            QCOMPARE(list->findChildren<QLabel *>(u"refusedDocument"_s).size(), qsizetype(bills));
            off = windowsOffScreen();
            QVERIFY2(off.isEmpty(), qPrintable(which + u" list: "_s + off.join(u"; "_s)));
            QVERIFY(!saveScreenshot(list, u"fit_sale_notice_list"_s + suffix).isEmpty());
            QPointer<TouchDialog> closing = list;
            missed = cashierTaps(list->closeButton());
            QVERIFY2(missed.isEmpty(), qPrintable(which + u" list: "_s + missed));
            QTRY_VERIFY(!closing || !closing->isVisible());
        }
    }
};

QTEST_MAIN(TestUploadRefusals)
#include "tst_uploadrefusals.moc"
