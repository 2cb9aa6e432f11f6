/*
 * Checks the loading screen after a first master-data pull that succeeded but skipped some rows.
 * The pull hook, set once in initTestCase, reports two skipped product-barcode keys and one
 * restaurant-table key, and each data row checks that the failure text names them by module, count
 * and key in Thai or English. The screen must show the go-on button, hide retry and never move on
 * by itself. A counting navigator catches any move the screen tries, so the test can count those
 * moves.
 */
#include "ui/signin/loadingscreen.h"
#include "ui/signin/navigator.h"

#include "common/appstate.h"
#include "common/translation.h"
#include "session/sessionhooks.h"
#include "session/sessionstate.h"
#include "support/screenshot.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace zelu;
using namespace Qt::StringLiterals;

namespace
{

// Counts the moves away from the loading screen instead of making them.
class CountingNavigator : public ui::Navigator
{
public:
    // Counts every replace and push; pop is not counted. Pages handed to it are deleted at once,
    // because no window takes ownership of them here.
    int moves = 0;
    void replaceAllWithRoute(const QString &) override { ++moves; }
    void replaceAll(QWidget *page) override
    {
        ++moves;
        delete page;
    }
    void push(QWidget *page) override
    {
        ++moves;
        delete page;
    }
    void pop() override {}
    ServiceLocator &stateHolders() override { return m_holders; }

private:
    ServiceLocator m_holders;
};

} // namespace

// A first pull that left rows out names them, by module with their keys, and the screen waits for
// the cashier instead of opening the menu as if the catalogue were whole.
class TestLoadingScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        const VoidResult loaded = loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.ok() ? QString() : loaded.error().toString()));
        // The screen's repeated check runs every 10 ms, so the 50 ms wait in the test covers
        // several checks.
        ui::LoadingScreen::checkMs() = 10;
        // The pull answers on a zero-length timer tied to ctx, so its result arrives after the
        // screen is shown and is dropped if ctx is gone. It reports success yet leaves two
        // product-barcode keys and one table key out, which gives the counts 2 and 1 in the
        // expected lines.
        session::sessionHooks().firstMasterDataPull = [](QObject *ctx, std::function<void(VoidResult)> done) {
            QTimer::singleShot(0, ctx, [done] {
                session::sessionState().syncMasterSuccess = true;
                session::sessionState().masterRowsSkipped = {
                    {u"productbarcode"_s, {u"P-BAD-1"_s, u"P-BAD-2"_s}}, {u"restaurant-table"_s, {u"T-9"_s}}};
                done(VoidResult{});
            });
        };
    }

    void skippedRowsAreNamed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("th") << u"th"_s
                            << QStringList{u"สินค้า: 2 รายการ (P-BAD-1, P-BAD-2)"_s, u"โต๊ะ: 1 รายการ (T-9)"_s};
        QTest::newRow("en") << u"en"_s
                            << QStringList{u"Products: 2 rows (P-BAD-1, P-BAD-2)"_s,
                                           u"Tables: 1 rows (T-9)"_s};
    }

    void skippedRowsAreNamed()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, expected);
        appState().userLanguage = language;
        languageSelect();
        appState().loginSuccess = true;
        CountingNavigator nav;
        // Installed before the screen is built so that any move lands in nav; reset to null at the
        // end because nav is a local that dies with the test.
        ui::setNavigator(&nav);
        ui::LoadingScreen screen;
        screen.resize(800, 480);
        screen.show();
        QTRY_VERIFY(!screen.failure().isEmpty());
        for (const QString &line : expected)
            QVERIFY2(screen.failure().contains(line), qPrintable(screen.failure()));
        QVERIFY(screen.findChild<QPushButton *>(u"goOn"_s)->isVisible());
        QVERIFY(!screen.findChild<QPushButton *>(u"retry"_s)->isVisible());
        // At 10 ms per check, 50 ms gives about five chances to navigate; moves must still be
        // zero.
        QTest::qWait(50); // several checks: the menu waits for the cashier
        QCOMPARE(nav.moves, 0);
        zelu::testsupport::saveScreenshot(&screen, u"loading_rows_skipped_"_s + language);
        ui::setNavigator(nullptr);
    }
};

QTEST_MAIN(TestLoadingScreen)
#include "tst_loadingscreen.moc"
