#include "app/rootwindow.h"
#include "app/signinscreens.h"
#include "ui/common/discountpad.h"
#include "ui/common/fullscreen.h"
#include "ui/common/iconstatus.h"
#include "ui/common/numberpad.h"
#include "ui/common/scanburst.h"
#include "ui/payment/openpayscreen.h"
#include "ui/payment/payscreenpage.h"
#include "ui/sale/billhistory.h"
#include "ui/sale/holdbillpage.h"
#include "ui/sale/noticebanner.h"
#include "ui/sale/optionspanel.h"
#include "ui/sale/orderlistview.h"
#include "ui/sale/posnumpad.h"
#include "ui/sale/posscreen.h"
#include "ui/sale/scannerlistener.h"
#include "ui/sale/searchpanels.h"
#include "ui/sale/totalsbar.h"

#include "core/sale/salefixture.h"
#include "support/fitcheck.h"
#include "support/screenshot.h"
#include "support/screensize.h"
#include "support/textcheck.h"

#include "common/cashiernotices.h"
#include "common/debounce.h"
#include "common/keyvaluestore.h"
#include "common/paths.h"
#include "common/serverbloc.h"
#include "common/translation.h"
#include "lan/localserver.h"
#include "lan/postcommands.h"
#include "order/closetablemodel.h"
#include "order/holdresults.h"
#include "payment/screen/payscreenbloc.h"
#include "sale/posscreenstate.h"
#include "sale/salehooks.h"
#include "session/authblocs.h"
#include "store/entities/productcategoryobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/entities/userlogin.h"
#include "store/helpers/cataloguehelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace zelu;
using namespace zelu::ui;
using namespace zelu::testsupport;
using namespace Qt::StringLiterals;

namespace
{

const QString noodleOptions = uR"([
 {"guid":"size","choicetype":0,"maxselect":1,"names":[{"code":"th","name":"ขนาด"}],
  "choices":[{"guid":"big","names":[{"code":"th","name":"พิเศษ"}],"price":"10","qty":1},
             {"guid":"small","names":[{"code":"th","name":"ธรรมดา"}],"price":"0","qty":1}]}])"_s;

// Runs `action` on the next modal dialog that opens.
void onNextDialog(std::function<void(QWidget *)> action)
{
    QTimer::singleShot(0, qApp, [action] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (dialog)
            action(dialog);
    });
}

// Runs `action` on the modal dialog once one is open, trying for up to five seconds while
// `context` lives.
void whenDialogShown(QObject *context, std::function<void(QWidget *)> action, int triesLeft = 500)
{
    QTimer::singleShot(10, context, [context, action, triesLeft] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            action(dialog);
        else if (triesLeft > 0)
            whenDialogShown(context, action, triesLeft - 1);
    });
}

void typeKeys(const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (QChar c : text) {
        QWidget *target =
            QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(target, c.toLatin1(), modifiers);
    }
}

void pressEnter()
{
    QWidget *target =
        QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyClick(target, Qt::Key_Return);
}

// The nine application-wide state holders, in the order the root view places them.
template <typename F> void forEachStateHolder(F check)
{
    check.template operator()<session::AuthenticationBloc>();
    check.template operator()<session::SelectShopBloc>();
    check.template operator()<FindItemByCodeNameBarcodeBloc>();
    check.template operator()<FindMemberByTelNameBloc>();
    check.template operator()<FindEmployeeByNameBloc>();
    check.template operator()<BillBloc>();
    check.template operator()<PayScreenBloc>();
    check.template operator()<ServerBloc>();
    check.template operator()<ProductCategoryBloc>();
}

} // namespace

class TestSaleScreen : public QObject
{
    Q_OBJECT

private:
    SaleStoreFixture m_fixture;
    QTemporaryDir m_settings;

    std::unique_ptr<PosScreen> openScreen(PosScreen::Arrangement arrangement, QSize size,
                                          PosScreenModeEnum mode = PosScreenModeEnum::posSale)
    {
        auto screen = std::make_unique<PosScreen>(mode);
        screen->resize(size);
        screen->setArrangement(arrangement);
        screen->show();
        screen->activateWindow();
        if (!QTest::qWaitForWindowActive(screen.get()))
            qWarning("sale screen not active");
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        app::applyTheme(*qApp); // the terminal's font and style: the screens fit as a cashier sees them
        appState().appStorage = std::make_shared<KeyValueStore>(m_settings.filePath(u"settings.json"_s));
        // No presence host: the check fails, as it does without a network.
        QVERIFY(appState().appStorage->setText(QStringLiteral("network_check_host"), QString()).ok());
        QVERIFY(loadLanguageTable(paths::assetPath(QStringLiteral("language.json"))).ok());
        appState().userLanguage = QStringLiteral("th");
        languageSelect();
        userLogin() = EmployeeObjectBoxStruct();
        userLogin()->code = QStringLiteral("E01");
        userLogin()->name = QStringLiteral("สมชาย");
        m_fixture.open(QStringLiteral("salescreen"));
    }
    void init()
    {
        m_fixture.reset({product(u"885"_s, u"ข้าวผัดกุ้ง"_s, 60), product(u"886"_s, u"ชาเย็น"_s, 25),
                         product(u"887"_s, u"ต้มยำทะเล"_s, 150),
                         product(u"900"_s, u"ก๋วยเตี๋ยวเรือ"_s, 45, noodleOptions)});
        saleHooks() = SaleHooks();
    }
    void cleanupTestCase()
    {
        userLogin().reset();
        m_fixture.close();
    }

    void arrangements_data();
    void arrangements();
    void fitsEverySize_data();
    void fitsEverySize();
    void everyPanelInTheLanguage_data();
    void everyPanelInTheLanguage();
    void scannerBurstAddsTheItem();
    void numberBlockTypesTheQuantity();
    void scanWhileASearchFieldHasTheFocus();
    void searchFieldFocusedWhenShown();
    void slowTypistAndHiddenScreen();
    void optionsTickAndUntick();
    void optionPricesAsTheBackOfficeWritesThem();
    void optionsKeepToTheirPanel();
    void billDiscountSetAndCleared();
    void padsTakeNoScanAndNoValuePastTheBounds_data();
    void padsTakeNoScanAndNoValuePastTheBounds();
    void lineRepricedPastTheBoundIsRefusedOnScreen();
    void holdAndSwitchBetweenBillsAndTables();
    void heldBillCardCountsLines();
    void heldBillOfTheOtherModeIsNotEmpty_data();
    void heldBillOfTheOtherModeIsNotEmpty();
    void heldBillCardTotalAsTheScreen();
    void restartAsksFirst();
    void payButtonsWithoutThePaymentScreen();
    void networkIconShowsTheRealState();
    void longOrderUpdatesOneRow();
    void searchFieldTellsAPersonFromAScanner_data();
    void searchFieldTellsAPersonFromAScanner();
    void scanIsNoLineRemark_data();
    void scanIsNoLineRemark();
    void scanReachesTheScreenAfterEveryClose_data();
    void scanReachesTheScreenAfterEveryClose();
    void kitchenFailuresShownOnceOnTheBanner();
    void screenLeavesATableADeviceBilled_data();
    void screenLeavesATableADeviceBilled();
    void tableCardShowsEveryLine_data();
    void tableCardShowsEveryLine();
    void tableCardShowsWhenItWasOpened_data();
    void tableCardShowsWhenItWasOpened();
    void stateHoldersComeFromTheRoot();
};

// A staff device bills the table the sale screen shows: the screen leaves it at once for held
// bill 0, the banner says so in the cashier's language, says where the screen went and whether
// an order rung there before (maybe another customer's) is on it now, and fits the till's screen;
// the next scan joins held bill 0.
void TestSaleScreen::screenLeavesATableADeviceBilled_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("slotHeld"); // held bill 0 has a 60.00 dish rung before the table
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("where");
    const QString billedTh = u"โต๊ะ 4 ถูกเก็บเงินจากอุปกรณ์อื่นแล้ว หน้าขายจึงออกจากโต๊ะนี้"_s;
    const QString billedEn = u"Table 4 was billed from a device: the sale screen has left it"_s;
    QTest::newRow("th") << u"th"_s << false << billedTh << u"หน้าขายกลับไปที่พักบิล 0 ซึ่งเป็นบิลใหม่ ยังไม่มีรายการ"_s;
    QTest::newRow("en") << u"en"_s << false << billedEn
                        << u"The sale screen went back to held bill 0, a new sale with no items"_s;
    QTest::newRow("th, held bill 0 holds an order")
        << u"th"_s << true << billedTh
        << u"หน้าขายกลับไปที่พักบิล 0 ซึ่งมีรายการค้างอยู่แล้ว 1 รายการ รวม 60.00 บาท อาจเป็นของลูกค้าคนอื่น "
           u"กรุณาตรวจสอบก่อนขายต่อ"_s;
    QTest::newRow("en, held bill 0 holds an order")
        << u"en"_s << true << billedEn
        << u"The sale screen went back to held bill 0, which already holds an order rung earlier (lines: 1, "
           u"60.00 baht), maybe another customer's: check it before you go on"_s;
}

void TestSaleScreen::screenLeavesATableADeviceBilled()
{
    QFETCH(QString, lang);
    QFETCH(bool, slotHeld);
    QFETCH(QString, told);
    QFETCH(QString, where);
    const QSize size(1024, 768);
    ZELU_ON_SCREEN_OF(size);
    appState().userLanguage = lang;
    languageSelect();
    const auto restore = qScopeGuard([] {
        appState().userLanguage = u"th"_s;
        languageSelect();
    });
    cashierNotices().takeAll();
    TableProcessObjectBoxStruct table;
    table.guidfixed = u"t4"_s;
    table.number = u"4"_s;
    table.table_status = 2;
    QVERIFY(objectBoxStore()->box<TableProcessObjectBoxStruct>().put(table).ok());
    if (findPosHoldProcessResultIndex(u"T-4"_s) < 0)
        posHoldProcessResult().emplace_back(u"T-4"_s, PosHoldOptions{.holdType = 2, .tableNumber = u"4"_s});

    auto screen = openScreen(PosScreen::Arrangement::tablet, size);
    PosScreenState &state = screen->state();
    QCOMPARE(appState().activeHoldCode, u"0"_s);
    if (slotHeld)
        state.onScan(u"885"_s);
    onNextDialog([](QWidget *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("hold_T-4")), Qt::LeftButton);
    });
    screen->holdBill(2);
    QCOMPARE(appState().activeHoldCode, u"T-4"_s);
    state.onScan(u"886"_s);

    // What the local server does when a device's close of table 4 made its bill.
    noteOrderLeftHold(u"T-4"_s, QString(), language(u"till_left_billed_table"_s).arg(u"4"_s));
    QVERIFY(posScreenRefresh());
    posScreenRefresh()(u"T-4"_s);
    QCOMPARE(appState().activeHoldCode, u"0"_s);
    QVERIFY(!state.tableMode());
    auto *banner = screen->findChild<NoticeBanner *>();
    QVERIFY(banner);
    QTRY_VERIFY(banner->isVisible());
    QVERIFY2(banner->shown().contains(told), qPrintable(banner->shown().join(u" | "_s)));
    QVERIFY2(banner->shown().contains(where), qPrintable(banner->shown().join(u" | "_s)));
    // The passing message of the same lies inside the screen too.
    auto *toast = screen->findChild<QLabel *>(u"toast"_s);
    QVERIFY(toast && toast->isVisible());
    QVERIFY2(screen->rect().contains(toast->geometry()),
             qPrintable(u"the message lies at %1,%2 %3x%4 on a screen %5 wide"_s.arg(toast->x())
                            .arg(toast->y())
                            .arg(toast->width())
                            .arg(toast->height())
                            .arg(screen->width())));
    // Whole inside the screen of the till's size.
    QCOMPARE(shownRect(banner, screen.get()),
             QRect(banner->mapTo(screen.get(), QPoint(0, 0)), banner->size()));
    QVERIFY2(screen->width() <= size.width() && screen->height() <= size.height(),
             qPrintable(u"the screen grew to %1x%2 with the banner %3 high"_s.arg(screen->width())
                            .arg(screen->height())
                            .arg(banner->height())));
    QVERIFY(!saveScreenshot(screen.get(),
                            u"sale_left_a_billed_table_"_s + lang + (slotHeld ? u"_held"_s : QString()))
                 .isEmpty());

    state.onScan(u"885"_s);
    QCOMPARE(appState().activeHoldCode, u"0"_s);
    QCOMPARE(holdOf(u"0"_s).posProcess.total_amount, slotHeld ? 120.0 : 60.0);
    QTest::mouseClick(banner->closeButton(), Qt::LeftButton);
}

// The root view makes the nine state holders, each when a screen first asks for it; the sale
// screen, its search panels, its dialogs and the payment screen all use the root's.
void TestSaleScreen::stateHoldersComeFromTheRoot()
{
    app::RootWindow root;
    ServiceLocator &holders = root.stateHolders();
    int registered = 0;
    forEachStateHolder([&]<typename T>() {
        registered += holders.isRegistered<T>() ? 1 : 0;
        QVERIFY2(!holders.isMade<T>(), typeid(T).name());
    });
    QCOMPARE(registered, 9);

    auto screen = openScreen(PosScreen::Arrangement::desktop, {1280, 800});
    QVERIFY(holders.isMade<ProductCategoryBloc>());
    QVERIFY(holders.isMade<FindMemberByTelNameBloc>());
    QVERIFY(!holders.isMade<PayScreenBloc>());
    // The product search runs through the root's holder.
    QSignalSpy searched(holders.get<FindItemByCodeNameBarcodeBloc>().get(), &LoadHolder::stateChanged);
    screen->productSearch()->field()->setText(u"ชา"_s);
    screen->productSearch()->search();
    QVERIFY(!searched.isEmpty());
    QCOMPARE(screen->productSearch()->rows().size(), qsizetype(1));

    FindEmployeeDialog employees(screen.get());
    QVERIFY(holders.isMade<FindEmployeeByNameBloc>());
    BillListScreen bills(BillAction::reprint, PosScreenModeEnum::posSale, screen.get());
    QVERIFY(holders.isMade<BillBloc>());
    PayScreenPage pay(u"0"_s, 1, PosScreenModeEnum::posSale, PayScreenPage::Cash);
    QCOMPARE(pay.session().bloc(), holders.get<PayScreenBloc>().get());
}

// Kitchen failures that arose while no sale screen was open wait, bounded; the banner shows
// them when the screen opens and later ones as they come, each once.
void TestSaleScreen::kitchenFailuresShownOnceOnTheBanner()
{
    cashierNotices().takeAll();
    for (int i = 0; i < CashierNotices::kMaxWaiting + 5; ++i)
        cashierNotices().post(QStringLiteral("โต๊ะ %1: ไม่มีครัวที่ทำ น้ำเปล่า").arg(i));
    cashierNotices().post(QStringLiteral("โต๊ะ 24: ไม่มีครัวที่ทำ น้ำเปล่า")); // already waiting
    QCOMPARE(int(appState().errorMessage.size()), CashierNotices::kMaxWaiting);
    QCOMPARE(appState().errorMessage.first(), QStringLiteral("โต๊ะ 5: ไม่มีครัวที่ทำ น้ำเปล่า"));

    auto screen = openScreen(PosScreen::Arrangement::desktop, QSize(1280, 800));
    auto *banner = screen->findChild<NoticeBanner *>();
    QVERIFY(banner);
    QTRY_VERIFY(banner->isVisible());
    QCOMPARE(int(banner->shown().size()), CashierNotices::kMaxWaiting);
    QVERIFY(appState().errorMessage.isEmpty());

    cashierNotices().post(QStringLiteral("โต๊ะ 11: เบียร์ ไม่ได้พิมพ์ใบสั่งครัว เพราะครัว บาร์ ไม่มีเครื่องพิมพ์"));
    QCOMPARE(banner->shown().last(), QStringLiteral("โต๊ะ 11: เบียร์ ไม่ได้พิมพ์ใบสั่งครัว เพราะครัว บาร์ ไม่มีเครื่องพิมพ์"));
    QCOMPARE(int(banner->shown().size()), CashierNotices::kMaxWaiting);
    QVERIFY(appState().errorMessage.isEmpty());
    QVERIFY(!saveScreenshot(screen.get(), QStringLiteral("sale_kitchen_banner")).isEmpty());

    QTest::mouseClick(banner->closeButton(), Qt::LeftButton);
    QVERIFY(!banner->isVisible());
    QVERIFY(banner->shown().isEmpty());
    screen->hide();
    screen->show(); // nothing new: the banner stays closed
    QCoreApplication::processEvents();
    QVERIFY(!banner->isVisible());
}

void TestSaleScreen::arrangements_data()
{
    QTest::addColumn<int>("arrangement");
    QTest::addColumn<QSize>("size");
    QTest::newRow("desktop") << int(PosScreen::Arrangement::desktop) << QSize(1280, 800);
    QTest::newRow("tablet") << int(PosScreen::Arrangement::tablet) << QSize(1024, 768);
    QTest::newRow("phone") << int(PosScreen::Arrangement::phone) << QSize(420, 860);
}

// Each arrangement: add lines, change quantity, price, discount and remark through the line
// actions, void a line; the stored rows and the shown total follow.
void TestSaleScreen::arrangements()
{
    QFETCH(int, arrangement);
    QFETCH(QSize, size);
    auto screen = openScreen(PosScreen::Arrangement(arrangement), size);
    PosScreenState &state = screen->state();
    state.onScan(QStringLiteral("885"));
    state.onScan(QStringLiteral("886"));
    state.onScan(QStringLiteral("887"));
    OrderListPanel *list = screen->orderList();
    QCOMPARE(list->model()->rowCount(), 3);

    list->selectLine(0);
    list->numPadChangeQty(QStringLiteral("2"));
    list->numPadChangeQty(QStringLiteral("0")); // refused: nothing written
    list->selectLine(1);
    list->numPadChangePrice(QStringLiteral("20"));
    list->discountPadChange(QStringLiteral("10%"));
    list->saveRemark(QStringLiteral("หวานน้อย"));
    list->selectLine(2);
    list->deleteActiveLine();
    QCOMPARE(storedRows().size(), std::size_t(3 + 5));

    const PosProcessModel &order = holdOf(u"0"_s).posProcess;
    QCOMPARE(order.details[0].qty, 2.0);
    QCOMPARE(order.details[1].price, 20.0);
    QCOMPARE(order.details[1].remark, QStringLiteral("หวานน้อย"));
    QVERIFY(order.details[2].is_void);
    QCOMPARE(order.total_amount, 120.0 + 18.0);
    QVERIFY(screen->totalsBar()->totalButton()->text().contains(QStringLiteral("138")));
    list->selectLine(1);
    QVERIFY(list->buttonBar()->isVisible());
    list->selectLine(2); // a void line ignores taps
    QCOMPARE(list->model()->activeIndex(), 1);

    const QString names[] = {u"sale_desktop"_s, u"sale_tablet"_s, u"sale_phone"_s};
    QVERIFY(!saveScreenshot(screen.get(), names[arrangement]).isEmpty());
}

// In Thai and in English, from 1024x768 to 1920x1080: every button of the sale screen lies
// inside the window, uncovered and wide enough for its label (category names included), in the
// desktop and tablet arrangements and on every panel of the desktop one; and a cashier works it
// by touch: the total opens the payment, and a held-bill card, tapped, brings its bill.
void TestSaleScreen::fitsEverySize_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QSize>("size");
    for (const char *lang : {"th", "en"})
        for (QSize size : {QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080)})
            QTest::addRow("%s %dx%d", lang, size.width(), size.height()) << QString::fromLatin1(lang) << size;
}

void TestSaleScreen::fitsEverySize()
{
    QFETCH(QString, lang);
    QFETCH(QSize, size);
    ZELU_ON_SCREEN_OF(size);
    appState().userLanguage = lang;
    languageSelect();
    const auto restore = qScopeGuard([] {
        appState().userLanguage = u"th"_s;
        languageSelect();
    });
    std::vector<ProductCategoryObjectBoxStruct> categories(3);
    const QStringList names[] = {{u"ข้าวและก๋วยเตี๋ยว"_s, u"Rice and noodles"_s},
                                 {u"แกงและต้ม"_s, u"Curries and soups"_s},
                                 {u"เครื่องดื่มและของหวานตามฤดูกาล"_s, u"Seasonal drinks and desserts"_s}};
    for (std::size_t i = 0; i < categories.size(); ++i) {
        categories[i].guid_fixed = u"cat%1"_s.arg(i);
        categories[i].names =
            uR"([{"code":"th","name":"%1"},{"code":"en","name":"%2"}])"_s.arg(names[i][0], names[i][1]);
        categories[i].xorder = int(i);
        categories[i].colorselecthex = u"#FFE082"_s;
        categories[i].codelist = uR"([{"barcode":"885"},{"barcode":"886"}])"_s;
    }
    QVERIFY(ProductCategoryHelper().insertMany(categories).ok());

    const QString suffix = QStringLiteral("_%1_%2x%3").arg(lang).arg(size.width()).arg(size.height());
    for (auto arrangement : {PosScreen::Arrangement::tablet, PosScreen::Arrangement::desktop}) {
        // In the terminal's window, maximised on its screen.
        app::RootWindow root;
        auto *screen = new PosScreen(PosScreenModeEnum::posSale);
        root.push(screen);
        ui::showOnScreen(&root);
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        screen->setArrangement(arrangement);
        const QString which = arrangement == PosScreen::Arrangement::desktop ? u"desktop"_s : u"tablet"_s;
        // A bill held on slot 2, then the plain sale on slot 0 with two lines.
        screen->state().selectHold(u"2"_s);
        screen->state().onScan(QStringLiteral("886"));
        screen->state().selectHold(u"0"_s);
        screen->state().onScan(QStringLiteral("885"));
        screen->state().onScan(QStringLiteral("900"));
        screen->orderList()->selectLine(0);
        const int panels = arrangement == PosScreen::Arrangement::desktop ? 4 : 1;
        // Backwards, so that the screenshot shows the panel the screen opens with.
        for (int panel = panels - 1; panel >= 0; --panel) {
            if (arrangement == PosScreen::Arrangement::desktop)
                screen->setDesktopPanel(panel);
            const QStringList unfit = buttonsThatDoNotFit(&root, root.size());
            QVERIFY2(unfit.isEmpty(),
                     qPrintable(which + QStringLiteral(" panel %1: ").arg(panel) + unfit.join(u"; "_s)));
            const QStringList off = windowsOffScreen();
            QVERIFY2(off.isEmpty(),
                     qPrintable(which + QStringLiteral(" panel %1: ").arg(panel) + off.join(u"; "_s)));
        }
        QVERIFY(!saveScreenshot(&root, u"fit_sale_"_s + which + suffix).isEmpty());

        // The total, tapped, opens the payment of the order on screen.
        int payments = 0;
        saleHooks().openPayment = [&](PosScreenModeEnum, PosHoldProcessModel &order, int, int, QWidget *,
                                      std::function<void(bool)> done) {
            ++payments;
            QCOMPARE(order.code, u"0"_s);
            done(false);
        };
        QString missed = cashierTaps(screen->totalsBar()->totalButton());
        QVERIFY2(missed.isEmpty(), qPrintable(which + u": "_s + missed));
        QCOMPARE(payments, 1);

        // Each held-bill card, tapped on its middle, brings its bill: slot 0 from slot 2 and
        // back.
        for (const auto &[from, to] : {std::pair{u"0"_s, u"2"_s}, std::pair{u"2"_s, u"0"_s}}) {
            QCOMPARE(appState().activeHoldCode, from);
            onNextDialog([&, to](QWidget *dialog) {
                auto *card = dialog->findChild<QPushButton *>(u"hold_"_s + to);
                QVERIFY(!saveScreenshot(dialog, u"fit_held_bills_"_s + which + suffix).isEmpty());
                const QStringList off = windowsOffScreen();
                missed = !off.isEmpty() ? off.join(u"; "_s) : card ? cashierTaps(card) : u"no card"_s;
                if (dialog->isVisible())
                    static_cast<QDialog *>(dialog)->reject();
            });
            screen->holdBill(1);
            QVERIFY2(missed.isEmpty(), qPrintable(which + u": "_s + missed));
            QCOMPARE(appState().activeHoldCode, to);
        }

        // The bill discount's pad opens inside the screen with keys a finger hits.
        QString padMissed = u"the pad did not open"_s;
        onNextDialog([&](QWidget *dialog) {
            QVERIFY(!saveScreenshot(dialog, u"fit_bill_discount_"_s + which + suffix).isEmpty());
            padMissed = windowsOffScreen().join(u"; "_s);
            for (const QString &key : {u"key_7"_s, u"key_0"_s})
                if (padMissed.isEmpty())
                    padMissed = cashierReaches(dialog->findChild<QWidget *>(key));
            static_cast<QDialog *>(dialog)->reject();
        });
        missed = cashierTaps(screen->findChild<QWidget *>(u"billDiscountButton"_s));
        QVERIFY2(missed.isEmpty(), qPrintable(which + u" bill discount: "_s + missed));
        QVERIFY2(padMissed.isEmpty(), qPrintable(which + u" bill discount: "_s + padMissed));
    }
}

// The sale screen in both arrangements, every desktop panel and the held-bill chooser, in Thai
// and in English: nothing shown is a raw key or in another language.
void TestSaleScreen::everyPanelInTheLanguage_data()
{
    zelu::testsupport::languageRows();
}

void TestSaleScreen::everyPanelInTheLanguage()
{
    QFETCH(QString, lang);
    appState().userLanguage = lang;
    languageSelect();
    const QStringList data{u"ข้าวผัดกุ้ง"_s, u"ชาเย็น"_s, u"ต้มยำทะเล"_s, u"ก๋วยเตี๋ยวเรือ"_s, u"ขนาด"_s, u"พิเศษ"_s,
                           u"ธรรมดา"_s,  u"สมชาย"_s, u"E01"_s,      u"จาน"_s,        u"plate"_s};
    auto check = [&](QWidget *w, const QString &where) {
        const QStringList bad = untranslated(shownTexts(w), lang, data);
        QVERIFY2(bad.isEmpty(), qPrintable(where + u": "_s + bad.join(u", "_s)));
    };
    for (auto arrangement : {PosScreen::Arrangement::tablet, PosScreen::Arrangement::desktop}) {
        auto screen = openScreen(arrangement, {1366, 768});
        screen->state().onScan(QStringLiteral("885"));
        screen->state().onScan(QStringLiteral("900"));
        screen->orderList()->selectLine(1);
        if (arrangement == PosScreen::Arrangement::tablet) {
            check(screen.get(), u"tablet"_s);
            continue;
        }
        for (int panel = 0; panel < 4; ++panel) {
            screen->setDesktopPanel(panel);
            check(screen.get(), QStringLiteral("desktop panel %1").arg(panel));
        }
        onNextDialog([&](QWidget *dialog) {
            check(dialog, u"held bills"_s);
            static_cast<QDialog *>(dialog)->reject();
        });
        screen->holdBill(1);
    }
    appState().userLanguage = u"th"_s;
    languageSelect();
}

void TestSaleScreen::scannerBurstAddsTheItem()
{
    auto screen = openScreen(PosScreen::Arrangement::desktop, {1280, 800});
    typeKeys(QStringLiteral("886"));
    pressEnter();
    const auto rows = storedRows();
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[0].barcode, QStringLiteral("886"));
    QCOMPARE(rows[0].qty, 1.0);
    // An unknown code is said on screen, not only with a sound.
    typeKeys(QStringLiteral("404"));
    pressEnter();
    QVERIFY(screen->lastMessage().contains(QStringLiteral("404")));
    QVERIFY(!saveScreenshot(screen.get(), QStringLiteral("sale_desktop_numpad")).isEmpty());
}

void TestSaleScreen::numberBlockTypesTheQuantity()
{
    auto screen = openScreen(PosScreen::Arrangement::desktop, {1280, 800});
    PosScreenState &state = screen->state();
    typeKeys(QStringLiteral("12"), Qt::KeypadModifier);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(),
                    Qt::Key_Backspace);
    QCOMPARE(state.numPad().text(), QStringLiteral("1"));
    typeKeys(QStringLiteral("3"), Qt::KeypadModifier);
    typeKeys(QStringLiteral("885"));
    pressEnter();
    // The number-block digits were the quantity, never part of the scanned code.
    auto rows = storedRows();
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[0].barcode, QStringLiteral("885"));
    QCOMPARE(rows[0].qty, 13.0);
    QVERIFY(state.numPad().text().isEmpty());

    // A code typed on the number block and ended with the main Enter is the barcode.
    typeKeys(QStringLiteral("886"), Qt::KeypadModifier);
    pressEnter();
    rows = storedRows();
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(rows[1].barcode, QStringLiteral("886"));
    QCOMPARE(rows[1].qty, 1.0);

    // A quantity with the multiply key is not a number: refused, told, and the pad emptied.
    typeKeys(QStringLiteral("3*"), Qt::KeypadModifier);
    typeKeys(QStringLiteral("885"));
    pressEnter();
    QCOMPARE(storedRows().size(), std::size_t(2));
    QVERIFY(!screen->lastMessage().isEmpty());
    QVERIFY(state.numPadText().isEmpty());
}

// A scan while the product search field has the focus adds the item and leaves the field and
// its results as the cashier had them; Enter with nothing scanned stays the field's.
void TestSaleScreen::scanWhileASearchFieldHasTheFocus()
{
    auto screen = openScreen(PosScreen::Arrangement::desktop, {1280, 800});
    screen->setDesktopPanel(1);
    ProductSearchPanel *search = screen->productSearch();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(search->field()));
    auto *debounce = screen->findChild<Debounce *>();
    QVERIFY(debounce);
    search->field()->setText(u"ข้าว"_s);
    search->field()->setCursorPosition(2);
    QTRY_VERIFY(!debounce->isPending());
    QCOMPARE(search->rows().size(), qsizetype(1));
    typeKeys(QStringLiteral("885"));
    pressEnter();
    const auto rows = storedRows();
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[0].barcode, QStringLiteral("885"));
    QCOMPARE(search->field()->text(), u"ข้าว"_s);
    QCOMPARE(search->field()->cursorPosition(), 2);
    // Once the search has run again, the list still shows the product.
    QTRY_VERIFY(!debounce->isPending());
    QCOMPARE(search->rows().size(), qsizetype(1));
    pressEnter();
    QCOMPARE(storedRows().size(), std::size_t(1));
}

// The product and member search fields take the focus when their panel is shown.
void TestSaleScreen::searchFieldFocusedWhenShown()
{
    auto screen = openScreen(PosScreen::Arrangement::desktop, {1280, 800});
    screen->setDesktopPanel(1);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->productSearch()->field()));
    screen->setDesktopPanel(0);
    screen->setDesktopPanel(3);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->memberSearch()->field()));
    typeKeys(QStringLiteral("886"));
    pressEnter();
    QCOMPARE(storedRows().size(), std::size_t(1));
}

// A person typing slower than the scanner gap gives an empty scan; a screen out of view takes
// no scan at all.
void TestSaleScreen::slowTypistAndHiddenScreen()
{
    QWidget host;
    host.show();
    host.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    PosScreenState state(PosScreenModeEnum::posSale);
    std::int64_t now = 0;
    ScannerListener listener(&host, state, [&now] { return now; });
    for (QChar c : QStringLiteral("885")) {
        now += 300;
        QTest::keyClick(&host, c.toLatin1());
    }
    QTest::keyClick(&host, Qt::Key_Return);
    QVERIFY(storedRows().empty());
    QVERIFY(state.lastItemInfo().first().text.contains(language(u"item_not_found"_s)));

    now += 1000;
    host.hide();
    QTest::keyClicks(&host, QStringLiteral("885"));
    QTest::keyClick(&host, Qt::Key_Return);
    host.show();
    host.activateWindow();
    QTest::keyClick(&host, Qt::Key_Return);
    QVERIFY(storedRows().empty()); // nothing collected while hidden
}

void TestSaleScreen::optionsTickAndUntick()
{
    auto screen = openScreen(PosScreen::Arrangement::desktop, {1280, 800});
    screen->state().onScan(QStringLiteral("900"));
    OptionsPanel *panel = screen->optionsPanel();
    QVERIFY(panel->isVisible());
    auto click = [&](const QString &name) {
        auto *choice = panel->findChild<QPushButton *>(name);
        QVERIFY2(choice, qPrintable(name));
        QTest::mouseClick(choice, Qt::LeftButton);
    };
    click(QStringLiteral("choice_0_0"));
    QTRY_VERIFY(panel->findChild<QPushButton *>(QStringLiteral("choice_0_0")) &&
                panel->findChild<QPushButton *>(QStringLiteral("choice_0_0"))->isChecked());
    click(QStringLiteral("choice_0_1")); // over the group's limit of one
    QCOMPARE(holdOf(u"0"_s).posProcess.total_amount, 55.0);
    QVERIFY(!saveScreenshot(screen.get(), QStringLiteral("sale_desktop_options")).isEmpty());
    QTRY_VERIFY(panel->findChild<QPushButton *>(QStringLiteral("choice_0_0")));
    click(QStringLiteral("choice_0_0"));
    QCOMPARE(holdOf(u"0"_s).posProcess.total_amount, 45.0);
    QCOMPARE(storedRows().size(), std::size_t(1));
}

// Option prices as the back office writes them: "no egg -5" takes 5.00 off the line, " 10 " bills
// 10.00 as its check read it, and a price that does not read, or one that would take the line
// below 0, is refused with the cashier told, never billed as 0.
void TestSaleScreen::optionPricesAsTheBackOfficeWritesThem()
{
    const QString eggOptions = uR"([
 {"guid":"egg","choicetype":0,"maxselect":4,"names":[{"code":"th","name":"ไข่"}],
  "choices":[{"guid":"noegg","names":[{"code":"th","name":"ไม่ใส่ไข่"}],"price":"-5","qty":1},
             {"guid":"spaced","names":[{"code":"th","name":"ไข่ดาว"}],"price":" 10 ","qty":1},
             {"guid":"bad","names":[{"code":"th","name":"ไข่เจียว"}],"price":"abc","qty":1},
             {"guid":"huge","names":[{"code":"th","name":"ไม่ใส่ข้าว"}],"price":"-100","qty":1}]}])"_s;
    m_fixture.reset({product(u"885"_s, u"ข้าวผัดกุ้ง"_s, 60), product(u"901"_s, u"ข้าวกะเพรา"_s, 45, eggOptions)});
    auto screen = openScreen(PosScreen::Arrangement::desktop, {1280, 800});
    QSignalSpy messages(&screen->state(), &PosScreenState::message);
    screen->state().onScan(QStringLiteral("901"));
    OptionsPanel *panel = screen->optionsPanel();
    QVERIFY(panel->isVisible());
    const auto row = [&](int c) { return panel->findChild<QPushButton *>(QStringLiteral("choice_0_%1").arg(c)); };
    QTRY_VERIFY(row(0));
    QVERIFY2(row(0)->text().endsWith(u"  -5"_s), qPrintable(row(0)->text()));
    QVERIFY2(row(1)->text().endsWith(u"  +10"_s), qPrintable(row(1)->text()));
    QTest::mouseClick(row(0), Qt::LeftButton);
    QTRY_COMPARE(holdOf(u"0"_s).posProcess.total_amount, 40.0);
    QTRY_VERIFY(row(1));
    QTest::mouseClick(row(1), Qt::LeftButton);
    QTRY_COMPARE(holdOf(u"0"_s).posProcess.total_amount, 50.0);
    for (int refused : {2, 3}) {
        QTRY_VERIFY(row(refused));
        messages.clear();
        QTest::mouseClick(row(refused), Qt::LeftButton);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(holdOf(u"0"_s).posProcess.total_amount, 50.0);
    }
    QVERIFY(!saveScreenshot(screen.get(), QStringLiteral("sale_desktop_negative_option")).isEmpty());
    QCOMPARE(storedRows().size(), std::size_t(3));
}

// The option column is narrow: a long product name, group name or limit in English wraps, and each
// choice keeps its whole frame inside the column, where a cashier sees and taps it.
void TestSaleScreen::optionsKeepToTheirPanel()
{
    appState().userLanguage = u"en"_s;
    languageSelect();
    const auto restore = qScopeGuard([] {
        appState().userLanguage = u"th"_s;
        languageSelect();
    });
    const QString options = uR"([
 {"guid":"spice","choicetype":0,"maxselect":1,"names":[{"code":"en","name":"Spice level"}],
  "choices":[{"guid":"mild","names":[{"code":"en","name":"Not spicy"}],"price":"0","qty":1}]},
 {"guid":"extra","choicetype":0,"maxselect":2,"names":[{"code":"en","name":"Extras"}],
  "choices":[{"guid":"omelette","names":[{"code":"en","name":"Thai omelette with minced pork"}],"price":"15","qty":1},
             {"guid":"noegg","names":[{"code":"en","name":"No egg"}],"price":"-5","qty":1}]}])"_s;
    ProductBarcodeObjectBoxStruct basil = product(u"902"_s, u"ผัดกะเพราหมูสับ"_s, 75, options);
    basil.names = uR"([{"code":"th","name":"ผัดกะเพราหมูสับ"},{"code":"en","name":"Stir-fried basil pork"}])"_s;
    m_fixture.reset({basil});
    auto screen = openScreen(PosScreen::Arrangement::desktop, {1366, 768});
    screen->state().onScan(QStringLiteral("902"));
    OptionsPanel *panel = screen->optionsPanel();
    QTRY_VERIFY(panel->isVisible() && panel->findChild<QPushButton *>(u"choice_1_1"_s));
    QCoreApplication::sendPostedEvents();
    const int room = panel->viewport()->width();
    QVERIFY2(panel->widget()->width() <= room,
             qPrintable(
                 u"the options are %1 px wide in a column of %2"_s.arg(panel->widget()->width()).arg(room)));
    for (QWidget *w : panel->widget()->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(panel))
            continue;
        const QRect at(w->mapTo(panel->viewport(), QPoint(0, 0)), w->size());
        QVERIFY2(at.left() >= 0 && at.right() < room,
                 qPrintable(describe(w) +
                            u" lies at %1..%2 in a column of %3"_s.arg(at.left()).arg(at.right()).arg(room)));
        if (auto *choice = qobject_cast<QPushButton *>(w))
            QVERIFY2(textOverflow(choice) == 0, qPrintable(describe(w) + u": its text is wider than it"_s));
    }
    QVERIFY(!saveScreenshot(screen.get(), QStringLiteral("sale_desktop_options_en_1366x768")).isEmpty());
}

void TestSaleScreen::billDiscountSetAndCleared()
{
    auto screen = openScreen(PosScreen::Arrangement::tablet, {1024, 768});
    screen->state().onScan(QStringLiteral("885"));
    auto typeOnPad = [](const QStringList &keys) {
        onNextDialog([keys](QWidget *dialog) {
            for (const QString &k : keys)
                QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("key_") + k), Qt::LeftButton);
        });
    };
    typeOnPad({u"1"_s, u"0"_s, u"%"_s, u"confirm"_s});
    screen->billDiscountDialog();
    QCOMPARE(holdOf(u"0"_s).posProcess.detail_total_discount, 6.0);
    QVERIFY(screen->totalsBar()->totalButton()->text().contains(QStringLiteral("54")));
    typeOnPad({u"confirm"_s});
    screen->billDiscountDialog();
    QCOMPARE(holdOf(u"0"_s).posProcess.detail_total_discount, 0.0);
    QVERIFY(screen->state().billDiscountFormula().isEmpty());
}

void TestSaleScreen::padsTakeNoScanAndNoValuePastTheBounds_data()
{
    QTest::addColumn<QString>("pad");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("slow"); // a person's pace, not a scanner's
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("notice");
    const QString twenty = u"12345678901234567890"_s;
    // The shop's codes come in any length: a retail barcode, the shop's own 7 and 4 digits, and
    // the shortest burst a scanner gives.
    const QStringList scans{u"8850000001001"_s, u"8851234"_s, u"1234"_s, u"12"_s};
    // The search row's pad sets the quantity of a 150-baht item that is then added.
    for (const QString &pad :
         {u"lineQty"_s, u"linePrice"_s, u"lineDiscount"_s, u"billDiscount"_s, u"searchQty"_s}) {
        const double untouched = pad == u"searchQty" ? 210.0 : 60.0;
        for (const QString &scan : scans)
            QTest::addRow("%s scanned %s", qPrintable(pad), qPrintable(scan))
                << pad << scan << false << untouched << u"scan_not_a_value"_s;
        QTest::addRow("%s twenty digits", qPrintable(pad))
            << pad << twenty << true << untouched
            << (pad.endsWith(u"Qty") ? u"quantity_too_large"_s : u"amount_too_large"_s);
    }
    QTest::newRow("quantity 3") << u"lineQty"_s << u"3"_s << false << 180.0 << QString();
    QTest::newRow("quantity 3 slowly") << u"lineQty"_s << u"3"_s << true << 180.0 << QString();
    QTest::newRow("quantity 12 slowly") << u"lineQty"_s << u"12"_s << true << 720.0 << QString();
    QTest::newRow("search quantity 3") << u"searchQty"_s << u"3"_s << false << 510.0 << QString();
    QTest::newRow("quantity 0") << u"lineQty"_s << u"0"_s << true << 60.0 << QString();
    QTest::newRow("quantity finer than a gram")
        << u"lineQty"_s << u"0.0001"_s << true << 60.0 << u"quantity_too_fine"_s;
    QTest::newRow("price 45") << u"linePrice"_s << u"45"_s << true << 45.0 << QString();
    QTest::newRow("discount 10") << u"lineDiscount"_s << u"10"_s << true << 50.0 << QString();
    QTest::newRow("bill discount 10%") << u"billDiscount"_s << u"10%"_s << true << 54.0 << QString();
    QTest::newRow("discount 150%") << u"billDiscount"_s << u"150%"_s << true << 60.0
                                   << u"discount_percent_too_large"_s;
}

// With a 60-baht line, a scan or twenty typed digits on an open pad change nothing and say why;
// what a cashier types within the bounds still works.
void TestSaleScreen::padsTakeNoScanAndNoValuePastTheBounds()
{
    QFETCH(QString, pad);
    QFETCH(QString, keys);
    QFETCH(bool, slow);
    QFETCH(double, total);
    QFETCH(QString, notice);
    std::int64_t now = 0;
    keypadClock() = [&now, slow] { return now += slow ? 300 : 5; };
    auto restoreClock = qScopeGuard([] { keypadClock() = {}; });
    const bool search = pad == u"searchQty";
    auto screen = search ? openScreen(PosScreen::Arrangement::desktop, {1280, 800})
                         : openScreen(PosScreen::Arrangement::tablet, {1024, 768});
    screen->state().onScan(QStringLiteral("885"));
    QCOMPARE(holdOf(u"0"_s).posProcess.total_amount, 60.0);

    QString shown = u"not opened"_s;
    bool closedByEnter = false;
    bool padDone = false;
    whenDialogShown(screen.get(), [&](QWidget *dialog) {
        QWidget *keypad = dialog->findChild<NumberPad *>();
        if (!keypad)
            keypad = dialog->findChild<DiscountPad *>();
        QVERIFY(keypad);
        for (QChar c : keys)
            QTest::keyClick(keypad, c.toLatin1());
        QTest::keyClick(keypad, Qt::Key_Return);
        closedByEnter = !dialog->isVisible();
        auto *number = qobject_cast<NumberPad *>(keypad);
        shown = number ? number->notice() : static_cast<DiscountPad *>(keypad)->notice();
        if (!closedByEnter)
            QTest::keyClick(keypad, Qt::Key_Escape);
        padDone = true;
    });
    if (search) {
        screen->setDesktopPanel(1);
        ProductSearchPanel *panel = screen->productSearch();
        panel->field()->setText(u"ต้มยำ"_s);
        panel->search();
        QCOMPARE(panel->rows().size(), qsizetype(1));
        QTest::mouseClick(panel->list()->viewport(), Qt::LeftButton, {},
                          panel->cellRect(0, SearchRowDelegate::qty).center());
        QTRY_VERIFY(padDone);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        panel->save(0);
    } else if (pad == u"billDiscount") {
        screen->billDiscountDialog();
    } else {
        QTest::mouseClick(screen->orderList()->findChild<QPushButton *>(pad), Qt::LeftButton);
    }
    QTRY_VERIFY(padDone);

    QCOMPARE(holdOf(u"0"_s).posProcess.total_amount, total);
    QCOMPARE(closedByEnter, notice.isEmpty());
    QCOMPARE(shown, notice.isEmpty() ? QString() : language(notice));
}

// Two of an item repriced to 9,999,999 on the price pad: the pad takes the price, which is within
// its bound, but the line of 19,999,998 is refused on the screen with its reason, and the line
// keeps its price. Before, the line and its bill were taken and could be paid.
void TestSaleScreen::lineRepricedPastTheBoundIsRefusedOnScreen()
{
    std::int64_t now = 0;
    keypadClock() = [&now] { return now += 300; }; // a person's pace
    auto restoreClock = qScopeGuard([] { keypadClock() = {}; });
    auto screen = openScreen(PosScreen::Arrangement::tablet, {1024, 768});
    screen->state().onScan(QStringLiteral("885"));
    const auto typeOnPad = [&](const QString &pad, const QString &keys) {
        bool done = false;
        whenDialogShown(screen.get(), [&](QWidget *dialog) {
            if (QWidget *keypad = dialog->findChild<NumberPad *>()) {
                for (QChar c : keys)
                    QTest::keyClick(keypad, c.toLatin1());
                QTest::keyClick(keypad, Qt::Key_Return);
                if (dialog->isVisible())
                    QTest::keyClick(keypad, Qt::Key_Escape);
            }
            done = true;
        });
        QTest::mouseClick(screen->orderList()->findChild<QPushButton *>(pad), Qt::LeftButton);
        QTRY_VERIFY(done);
        QTRY_VERIFY(!QApplication::activeModalWidget());
    };
    typeOnPad(u"lineQty"_s, u"2"_s);
    QCOMPARE(holdOf(u"0"_s).posProcess.total_amount, 120.0);
    typeOnPad(u"linePrice"_s, u"9999999"_s);
    QCOMPARE(holdOf(u"0"_s).posProcess.total_amount, 120.0);
    auto *toast = screen->findChild<QLabel *>(u"toast"_s);
    QVERIFY(toast && toast->isVisible());
    QCOMPARE(toast->text(), language(u"line_amount_too_large"_s));
    saveScreenshot(screen.get(), u"sale_line_past_the_bound_refused"_s);
}

void TestSaleScreen::holdAndSwitchBetweenBillsAndTables()
{
    auto screen = openScreen(PosScreen::Arrangement::tablet, {1024, 768});
    PosScreenState &state = screen->state();
    state.onScan(QStringLiteral("885"));
    state.setBillDiscountFormula(QStringLiteral("10"));

    // No table row at all: the no-table message, nothing changes.
    QString shown;
    onNextDialog([&shown](QWidget *dialog) {
        shown = static_cast<QMessageBox *>(dialog)->text();
        static_cast<QMessageBox *>(dialog)->buttons().first()->click();
    });
    screen->holdBill(2);
    QCOMPARE(shown, QStringLiteral("กรุณาเพิ่มโต๊ะก่อน"));
    QCOMPARE(appState().activeHoldCode, QStringLiteral("0"));

    onNextDialog([](QWidget *dialog) {
        auto *page = qobject_cast<HoldBillPage *>(dialog);
        QCOMPARE(page->choices().size(), std::size_t(50));
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("hold_3")), Qt::LeftButton);
    });
    screen->holdBill(1);
    QCOMPARE(appState().activeHoldCode, QStringLiteral("3"));
    QVERIFY(state.billDiscountFormula().isEmpty()); // the other order's discount stays with it
    state.onScan(QStringLiteral("886"));
    QCOMPARE(holdOf(u"3"_s).posProcess.total_amount, 25.0);

    TableProcessObjectBoxStruct table;
    table.guidfixed = u"t4"_s;
    table.number = u"4"_s;
    table.table_status = 2;
    table.detail_discount_formula = u"5"_s;
    table.table_al_la_crate_mode = true;
    table.man_count = 2;
    QVERIFY(objectBoxStore()->box<TableProcessObjectBoxStruct>().put(table).ok());
    posHoldProcessResult().emplace_back(QStringLiteral("T-4"),
                                        PosHoldOptions{.holdType = 2, .tableNumber = u"4"_s});
    onNextDialog([](QWidget *dialog) {
        QVERIFY(!saveScreenshot(dialog, QStringLiteral("sale_table_chooser")).isEmpty());
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("hold_T-4")), Qt::LeftButton);
    });
    screen->holdBill(2);
    QCOMPARE(appState().activeHoldCode, QStringLiteral("T-4"));
    QVERIFY(state.tableMode());
    QCOMPARE(state.billDiscountFormula(), QStringLiteral("5"));
    screen->totalsBar()->refresh();
    QVERIFY(screen->totalsBar()
                ->findChild<QLabel *>(QStringLiteral("orderBadge"))
                ->text()
                .contains(QStringLiteral("4")));

    onNextDialog([](QWidget *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("hold_0")), Qt::LeftButton);
    });
    screen->holdBill(1);
    QCOMPARE(state.billDiscountFormula(), QStringLiteral("10"));
    QCOMPARE(holdOf(u"0"_s).posProcess.total_amount, 50.0);
}

// A table's card on the chooser shows every line it has (service, guests, opening time) in
// full, in Thai's taller letters too, and however many kinds of guest the table holds.
void TestSaleScreen::tableCardShowsEveryLine_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<std::int64_t>("women");
    QTest::addColumn<std::int64_t>("children");
    QTest::newRow("th, men only") << u"th"_s << std::int64_t(0) << std::int64_t(0);
    QTest::newRow("th, men, women and children") << u"th"_s << std::int64_t(1) << std::int64_t(2);
    QTest::newRow("en, men only") << u"en"_s << std::int64_t(0) << std::int64_t(0);
    QTest::newRow("en, men, women and children") << u"en"_s << std::int64_t(1) << std::int64_t(2);
}

void TestSaleScreen::tableCardShowsEveryLine()
{
    QFETCH(QString, lang);
    QFETCH(std::int64_t, women);
    QFETCH(std::int64_t, children);
    appState().userLanguage = lang;
    languageSelect();
    const auto restore = qScopeGuard([] {
        appState().userLanguage = u"th"_s;
        languageSelect();
    });
    auto screen = openScreen(PosScreen::Arrangement::tablet, {1024, 768});
    TableProcessObjectBoxStruct table;
    table.guidfixed = u"t4"_s;
    table.number = u"4"_s;
    table.table_status = 2;
    table.table_al_la_crate_mode = true;
    table.man_count = 2;
    table.woman_count = women;
    table.child_count = children;
    QVERIFY(objectBoxStore()->box<TableProcessObjectBoxStruct>().put(table).ok());
    if (findPosHoldProcessResultIndex(u"T-4"_s) < 0)
        posHoldProcessResult().emplace_back(u"T-4"_s, PosHoldOptions{.holdType = 2, .tableNumber = u"4"_s});
    bool looked = false;
    onNextDialog([&looked, lang](QWidget *dialog) {
        const auto close = qScopeGuard([dialog] { static_cast<QDialog *>(dialog)->reject(); });
        auto *card = dialog->findChild<QPushButton *>(u"hold_T-4"_s);
        QVERIFY(card);
        QTRY_VERIFY(card->isVisible());
        auto *body = card->findChild<QLabel *>(u"cardBody"_s);
        QVERIFY(body);
        saveScreenshot(dialog, u"sale_table_card_"_s + lang);
        // The label needs this height at its width to show every line; the card gives it that.
        QVERIFY2(
            body->height() >= body->heightForWidth(body->width()),
            qPrintable(u"%1 of %2 px shown"_s.arg(body->height()).arg(body->heightForWidth(body->width()))));
        QVERIFY(card->rect().contains(body->geometry()));
        looked = true;
    });
    screen->holdBill(2);
    QVERIFY(looked);
}

// A table's card says when its guests sat down. A tablet opens the table with the row it read,
// whose time is when the tables were loaded, and asks for the bill with that row again: every
// card said "17-02:01" for tables opened at 02:06 and 02:15.
void TestSaleScreen::tableCardShowsWhenItWasOpened_data()
{
    QTest::addColumn<std::int64_t>("opening"); // the state the tablet opens the table in
    QTest::newRow("opened, then the bill asked for") << std::int64_t(1);
    QTest::newRow("the bill asked for as it opens") << std::int64_t(2);
}

void TestSaleScreen::tableCardShowsWhenItWasOpened()
{
    QFETCH(std::int64_t, opening);
    const auto forget = qScopeGuard([] {
        std::erase_if(posHoldProcessResult(),
                      [](const PosHoldProcessModel &h) { return h.code == u"T-6"_s; });
    });
    auto screen = openScreen(PosScreen::Arrangement::tablet, {1024, 768});
    const QDateTime loaded(QDate(2026, 1, 17), QTime(2, 1));
    TableProcessObjectBoxStruct read;
    read.guidfixed = u"t6"_s;
    read.number = u"6"_s;
    read.table_al_la_crate_mode = true;
    read.table_open_datetime = Timestamp::fromDateTime(loaded);
    QVERIFY(objectBoxStore()->box<TableProcessObjectBoxStruct>().put(read).ok());
    // A command as the local server runs it for the tablet; its reply's status.
    const auto post = [](const QString &command, const QString &data) {
        QObject context;
        lan::PostRequest request;
        request.post = lan::HttpPost{command, data};
        request.peer = u"127.0.0.2"_s;
        request.peerAddress = QHostAddress(u"127.0.0.2"_s);
        request.context = &context;
        std::optional<int> status;
        lan::postCommands().value(command).run(request, [&status](lan::Reply r) { status = r.status; });
        [&] { QTRY_VERIFY(status.has_value()); }();
        return status.value_or(0);
    };

    read.table_status = opening;
    read.man_count = 2;
    const QDateTime before = QDateTime::currentDateTime();
    QCOMPARE(post(u"staff.update_table"_s, json::dumpText(read.toJson())), 200);
    CloseTableModel billPlease;
    billPlease.table = read;
    billPlease.payMode = 0;
    QCOMPARE(post(u"staff.close_table"_s, json::dumpText(billPlease.toJson())), 200);
    const QDateTime after = QDateTime::currentDateTime();

    QString body;
    onNextDialog([&body](QWidget *dialog) {
        const auto close = qScopeGuard([dialog] { static_cast<QDialog *>(dialog)->reject(); });
        auto *card = dialog->findChild<QPushButton *>(u"hold_T-6"_s);
        QVERIFY(card);
        body = card->findChild<QLabel *>(u"cardBody"_s)->text();
    });
    screen->holdBill(2);
    const QString label = language(u"เวลาเปิดโต๊ะ"_s) + u" : "_s;
    QVERIFY2(body.contains(label + before.toString(u"dd-HH:mm"_s)) ||
                 body.contains(label + after.toString(u"dd-HH:mm"_s)),
             qPrintable(body));
    QVERIFY2(!body.contains(loaded.toString(u"dd-HH:mm"_s)), qPrintable(body));
}

// A held bill's card counts the lines the bill holds, not the commands of its log, and shows
// its amount: five scans of three products make three lines.
void TestSaleScreen::heldBillCardCountsLines()
{
    auto screen = openScreen(PosScreen::Arrangement::tablet, {1024, 768});
    PosScreenState &state = screen->state();
    onNextDialog([](QWidget *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"hold_7"_s), Qt::LeftButton);
    });
    screen->holdBill(1);
    QCOMPARE(appState().activeHoldCode, u"7"_s);
    for (const QString &code : {u"885"_s, u"885"_s, u"886"_s, u"887"_s, u"887"_s})
        state.onScan(code);
    QString body7;
    QString body9;
    onNextDialog([&](QWidget *dialog) {
        body7 = dialog->findChild<QPushButton *>(u"hold_7"_s)->findChild<QLabel *>(u"cardBody"_s)->text();
        body9 = dialog->findChild<QPushButton *>(u"hold_9"_s)->findChild<QLabel *>(u"cardBody"_s)->text();
        QVERIFY(!saveScreenshot(dialog, u"sale_held_bills"_s).isEmpty());
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"hold_0"_s), Qt::LeftButton);
    });
    screen->holdBill(1);
    QVERIFY2(body7.contains(language(u"qty"_s) + u" 3 "_s + language(u"รายการ"_s)), qPrintable(body7));
    QVERIFY2(body7.contains(u"445.00"_s), qPrintable(body7));
    QCOMPARE(body9, language(u"blank"_s));
    QCOMPARE(appState().activeHoldCode, u"0"_s);
}

// A slot that holds only the other mode's lines (a return held while selling, or a sale held
// while taking returns) is taken: its card says which mode and how many lines, never "empty".
void TestSaleScreen::heldBillOfTheOtherModeIsNotEmpty_data()
{
    QTest::addColumn<int>("heldIn");
    QTest::addColumn<int>("seenFrom");
    QTest::addColumn<QString>("modeKey");
    QTest::newRow("return seen from a sale")
        << int(PosScreenModeEnum::posReturn) << int(PosScreenModeEnum::posSale) << u"pos_screen_return"_s;
    QTest::newRow("sale seen from a return")
        << int(PosScreenModeEnum::posSale) << int(PosScreenModeEnum::posReturn) << u"pos_screen_sale"_s;
}

void TestSaleScreen::heldBillOfTheOtherModeIsNotEmpty()
{
    QFETCH(int, heldIn);
    QFETCH(int, seenFrom);
    QFETCH(QString, modeKey);
    {
        auto held = openScreen(PosScreen::Arrangement::tablet, {1024, 768}, PosScreenModeEnum(heldIn));
        held->state().selectHold(u"5"_s);
        held->state().onScan(u"885"_s);
        held->state().onScan(u"886"_s);
        held->state().selectHold(u"0"_s);
    }
    auto screen = openScreen(PosScreen::Arrangement::tablet, {1024, 768}, PosScreenModeEnum(seenFrom));
    QString body5;
    QString body9;
    onNextDialog([&](QWidget *dialog) {
        body5 = dialog->findChild<QPushButton *>(u"hold_5"_s)->findChild<QLabel *>(u"cardBody"_s)->text();
        body9 = dialog->findChild<QPushButton *>(u"hold_9"_s)->findChild<QLabel *>(u"cardBody"_s)->text();
        static_cast<QDialog *>(dialog)->reject();
    });
    screen->holdBill(1);
    QVERIFY2(body5.contains(language(modeKey)), qPrintable(body5));
    QVERIFY2(body5.contains(language(u"qty"_s) + u" 2 "_s + language(u"รายการ"_s)), qPrintable(body5));
    QVERIFY2(body5.contains(u"85.00"_s), qPrintable(body5));
    QCOMPARE(body9, language(u"blank"_s));
}

// A held bill's card shows the total the sale screen shows for that bill: the bill discount
// is taken from the food only, as the screen takes it.
void TestSaleScreen::heldBillCardTotalAsTheScreen()
{
    ProductBarcodeObjectBoxStruct food = product(u"701"_s, u"ชุดหมูกระทะ"_s, 702.20);
    ProductBarcodeObjectBoxStruct drink = product(u"702"_s, u"เบียร์ทาวเวอร์"_s, 115);
    drink.food_type = 1;
    std::vector<ProductBarcodeObjectBoxStruct> products{food, drink};
    QVERIFY(objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().putMany(products).ok());
    auto screen = openScreen(PosScreen::Arrangement::tablet, {1024, 768});
    PosScreenState &state = screen->state();
    state.selectHold(u"5"_s);
    state.onScan(u"701"_s);
    state.onScan(u"702"_s);
    state.setBillDiscountFormula(u"5%"_s);
    QCOMPARE(holdOf(u"5"_s).posProcess.total_amount, 782.09);
    QVERIFY(screen->totalsBar()->totalButton()->text().contains(u"782.09"_s));
    QString body;
    onNextDialog([&](QWidget *dialog) {
        body = dialog->findChild<QPushButton *>(u"hold_5"_s)->findChild<QLabel *>(u"cardBody"_s)->text();
        static_cast<QDialog *>(dialog)->reject();
    });
    screen->holdBill(1);
    QVERIFY2(body.contains(u"782.09"_s), qPrintable(body));
}

void TestSaleScreen::restartAsksFirst()
{
    auto screen = openScreen(PosScreen::Arrangement::tablet, {1024, 768});
    screen->state().onScan(QStringLiteral("885"));
    auto answer = [](int button) {
        onNextDialog(
            [button](QWidget *dialog) { static_cast<QMessageBox *>(dialog)->buttons().at(button)->click(); });
    };
    answer(1); // cancel
    screen->restart();
    QCOMPARE(storedRows().size(), std::size_t(1));
    answer(0); // restart
    screen->restart();
    QVERIFY(storedRows().empty());
    QCOMPARE(screen->orderList()->model()->rowCount(), 0);
    QCOMPARE(appState().activeHoldCode, QStringLiteral("0"));
}

// Until the payment screen is wired in, the pay buttons say so and change nothing; once it is,
// a paid order is cleared and the screen starts afresh.
void TestSaleScreen::payButtonsWithoutThePaymentScreen()
{
    auto screen = openScreen(PosScreen::Arrangement::tablet, {1024, 768});
    screen->state().onScan(QStringLiteral("885"));
    QTest::mouseClick(screen->totalsBar()->totalButton(), Qt::LeftButton);
    QVERIFY(screen->lastMessage().contains(QStringLiteral("not available")));
    QCOMPARE(storedRows().size(), std::size_t(1));

    int tabAsked = -1;
    saleHooks().openPayment = [&](PosScreenModeEnum, PosHoldProcessModel &order, int tab, int docMode,
                                  QWidget *, std::function<void(bool)> done) {
        tabAsked = tab;
        QCOMPARE(order.payScreenActive, std::int64_t(1));
        QCOMPARE(docMode, 1);
        done(true);
    };
    QTest::mouseClick(screen->totalsBar()->findChild<QWidget *>(QStringLiteral("qrButton")), Qt::LeftButton);
    QCOMPARE(tabAsked, 2);
    QVERIFY(storedRows().empty());
    QCOMPARE(holdOf(u"0"_s).payScreenActive, std::int64_t(0));
}

void TestSaleScreen::networkIconShowsTheRealState()
{
    appState().networkAvailable = true; // whatever an earlier check said
    auto screen = openScreen(PosScreen::Arrangement::tablet, {1024, 768});
    QVERIFY(!screen->networkIcon()->isOn());
    QTRY_VERIFY(!appState().networkAvailable);
    QVERIFY(!screen->networkIcon()->isOn());

    QVERIFY(appState()
                .appStorage->setText(QStringLiteral("network_check_host"), QStringLiteral("localhost"))
                .ok());
    auto online = openScreen(PosScreen::Arrangement::tablet, {1024, 768});
    QTRY_VERIFY(online->networkIcon()->isOn());
    QVERIFY(appState().appStorage->setText(QStringLiteral("network_check_host"), QString()).ok());
}

// A command on a 300-line order repaints the changed row, not the whole list.
void TestSaleScreen::longOrderUpdatesOneRow()
{
    auto screen = openScreen(PosScreen::Arrangement::tablet, {1024, 768});
    PosScreenState &state = screen->state();
    std::vector<ProductBarcodeObjectBoxStruct> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(product(QStringLiteral("L%1").arg(i), QStringLiteral("รายการ %1").arg(i), 10));
    QVERIFY(objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().putMany(many).ok());
    for (int i = 0; i < 300; ++i)
        QVERIFY(state
                    .logInsert(salecommand::addItem, QString(),
                               {.barcode = QStringLiteral("L%1").arg(i), .qty = u"1"_s})
                    .ok());
    QCOMPARE(screen->orderList()->model()->rowCount(), 300);
    screen->orderList()->selectLine(150);
    QVERIFY(state.logInsert(salecommand::qtyPlusOne, state.activeHold()->activeLineGuid).ok());
    QCOMPARE(screen->orderList()->model()->lastChangedRows(), 1);
    QCOMPARE(screen->orderList()->model()->line(150).qty, 2.0);
}

// Into the product search field a person's "885" and Enter, at any pace from 50 ms a key, stays
// the search; the same keys at a scanner's pace are a scan, and the field gets back its text.
void TestSaleScreen::searchFieldTellsAPersonFromAScanner_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("scan");
    for (int gap : {1, 5, 20})
        QTest::addRow("%d ms", gap) << gap << true;
    for (int gap : {50, 80, 120, 150, 190})
        QTest::addRow("%d ms", gap) << gap << false;
}

void TestSaleScreen::searchFieldTellsAPersonFromAScanner()
{
    QFETCH(int, gapMs);
    QFETCH(bool, scan);
    auto screen = openScreen(PosScreen::Arrangement::desktop, {1280, 800});
    screen->setDesktopPanel(1);
    QLineEdit *field = screen->productSearch()->field();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
    std::uint64_t moment = 1'000'000;
    for (QChar c : u"885\n"_s) {
        moment += gapMs;
        const bool enter = c == u'\n';
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, enter ? Qt::Key_Return : Qt::Key(c.unicode()), Qt::NoModifier,
                          enter ? u"\r"_s : QString(c));
            key.setTimestamp(moment);
            QApplication::sendEvent(field, &key);
        }
    }
    QCOMPARE(storedRows().size(), std::size_t(scan ? 1 : 0));
    QCOMPARE(field->text(), scan ? QString() : u"885"_s);
}

// A code scanned while a line's remark is open is no remark: the field keeps what it held, the
// dialog says why and its Enter saves nothing; a person's remark is saved at any pace.
void TestSaleScreen::scanIsNoLineRemark_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QString>("remark"); // saved; none when the dialog stays open
    const QString none;
    for (const QString &code : {u"8850001000019"_s, u"8851234"_s, u"12"_s})
        for (int gap : {1, 5, 20})
            QTest::addRow("%s at %d ms", qPrintable(code), gap) << code << gap << none;
    for (int gap : {50, 120, 300})
        QTest::addRow("a person at %d ms", gap) << u"no ice"_s << gap << u"no ice"_s;
}

void TestSaleScreen::scanIsNoLineRemark()
{
    QFETCH(QString, keys);
    QFETCH(int, gapMs);
    QFETCH(QString, remark);
    auto screen = openScreen(PosScreen::Arrangement::tablet, {1024, 768});
    screen->state().onScan(QStringLiteral("885"));
    QString field;
    QString notice;
    bool open = false;
    whenDialogShown(screen.get(), [&](QWidget *dialog) {
        std::uint64_t moment = 1'000'000;
        for (QChar c : QString(keys + u"\n"_s)) {
            moment += gapMs;
            const bool enter = c == u'\n';
            QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent key(type, enter ? Qt::Key_Return : Qt::Key(c.toUpper().unicode()), Qt::NoModifier,
                              enter ? u"\r"_s : QString(c));
                key.setTimestamp(moment);
                QApplication::sendEvent(target, &key);
            }
        }
        open = dialog->isVisible();
        if (open) {
            field = dialog->findChild<QLineEdit *>(u"remarkField"_s)->text();
            notice = dialog->findChild<QLabel *>(u"remarkNotice"_s)->text();
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
        }
    });
    QTest::mouseClick(screen->orderList()->findChild<QPushButton *>(u"lineRemark"_s), Qt::LeftButton);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(open, remark.isNull());
    if (open) {
        QCOMPARE(field, QString());
        QCOMPARE(notice, language(u"scan_not_a_value"_s));
    }
    QCOMPARE(screen->orderList()->model()->line(0).remark, remark.isNull() ? QString() : remark);
    if (remark.isNull())
        QCOMPARE(storedRows().size(), std::size_t(1)); // nor was the code added as an item
}

// Whatever closes over the sale screen (a pad, a dialog, a page; by Enter, by its cancel or
// Escape, by a tap outside it), the scanner's next code reaches the screen's listener with no
// tap in between. A closed modal dialog may leave no window of the program active: the keys then
// reach the screen's window and its focus widget, a list that keeps characters for itself.
void TestSaleScreen::scanReachesTheScreenAfterEveryClose_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("close");
    for (const QString &opener : {u"lineQty"_s, u"linePrice"_s, u"lineDiscount"_s, u"billDiscount"_s})
        for (const QString &close : {u"enter"_s, u"cancel"_s, u"outside"_s})
            QTest::addRow("%s by %s", qPrintable(opener), qPrintable(close)) << opener << close;
    for (const QString &close : {u"enter"_s, u"cancel"_s})
        QTest::addRow("lineRemark by %s", qPrintable(close)) << u"lineRemark"_s << close;
    for (const QString &close : {u"cancel"_s, u"outside"_s})
        QTest::addRow("heldBills by %s", qPrintable(close)) << u"heldBills"_s << close;
    QTest::newRow("lineDelete by cancel") << u"lineDelete"_s << u"cancel"_s;
    QTest::newRow("restart by cancel") << u"restart"_s << u"cancel"_s;
    // The payment page over the screen, left by its cancel or Escape, and the bill history.
    QTest::newRow("payment by cancel") << u"payment"_s << u"cancel"_s;
    QTest::newRow("payment by outside") << u"payment"_s << u"outside"_s;
    for (const QString &close : {u"cancel"_s, u"outside"_s})
        QTest::addRow("billHistory by %s", qPrintable(close)) << u"billHistory"_s << close;
}

void TestSaleScreen::scanReachesTheScreenAfterEveryClose()
{
    QFETCH(QString, opener);
    QFETCH(QString, close);
    auto screen = openScreen(PosScreen::Arrangement::tablet, {1024, 768});
    screen->state().onScan(QStringLiteral("885"));
    bool done = false;
    whenDialogShown(screen.get(), [&](QWidget *dialog) {
        QWidget *keys = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        if (close == u"enter") {
            QTest::keyClick(keys, '5');
            QTest::keyClick(keys, Qt::Key_Return);
        } else if (close == u"outside") {
            // A tap on the screen beside the dialog: a veil over the screen closes with it; a
            // pad's dialog stays, and Escape closes it then.
            const QPoint beside =
                dialog->rect().contains(dialog->mapFromGlobal(screen->mapToGlobal(QPoint(5, 5))))
                    ? QPoint(5, 5)
                    : QPoint(-1, -1);
            if (beside.x() >= 0)
                QTest::mouseClick(dialog, Qt::LeftButton, {},
                                  dialog->mapFromGlobal(screen->mapToGlobal(beside)));
            else
                QTest::mouseClick(screen->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
            if (dialog->isVisible())
                QTest::keyClick(keys, Qt::Key_Escape);
        } else {
            QTest::keyClick(keys, Qt::Key_Escape);
        }
        done = true;
    });
    if (opener == u"billDiscount")
        screen->billDiscountDialog();
    else if (opener == u"heldBills")
        screen->holdBill(1);
    else if (opener == u"restart")
        screen->restart();
    else if (opener == u"billHistory")
        screen->openBillHistory(0);
    else if (opener == u"payment") {
        saleHooks().openPayment = [](PosScreenModeEnum mode, PosHoldProcessModel &order, int tab, int,
                                     QWidget *parent, std::function<void(bool)> paid) {
            openPayScreen(parent, order.code, mode, tab, std::move(paid));
        };
        screen->payScreen(0);
    } else
        QTest::mouseClick(screen->orderList()->findChild<QPushButton *>(opener), Qt::LeftButton);
    QTRY_VERIFY(done);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    const std::size_t before = storedRows().size();
    // The system hands keys to the window that has the focus, or with none, to the screen's.
    QWindow *window =
        QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : screen->windowHandle();
    for (char c : {'8', '8', '6'})
        QTest::keyClick(window, c);
    QTest::keyClick(window, Qt::Key_Return);
    QCOMPARE(storedRows().size(), before + 1);
    QCOMPARE(storedRows().back().barcode, u"886"_s);
}

QTEST_MAIN(TestSaleScreen)
#include "tst_salescreen.moc"
