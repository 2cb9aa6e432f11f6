/*
 * Drives the sale screen's commands through a real PosScreen on a fixture store. It covers
 * catalogue cards and their badges, the category tree, the product-lines panel, catalogue
 * refreshes after master-data changes, product search rows, salesperson and customer picking, bill
 * history actions, touch-closable dialogs, the command bar and the restart question about money
 * already taken. init() rebuilds the store before each test with three products, one "food"
 * category, two employees and three bills. It also replaces saleHooks so that printing a bill only
 * records its number. A modal dialog is handled by a timer armed before the click that opens it
 * (whenDialogShown, onNextDialog), so the action runs from the event loop while the dialog is up.
 */
#include "ui/common/numberpad.h"
#include "ui/sale/billhistory.h"
#include "ui/sale/cataloguepanel.h"
#include "ui/sale/categorybar.h"
#include "ui/sale/commandbar.h"
#include "ui/sale/holdbillpage.h"
#include "ui/sale/orderlistview.h"
#include "ui/sale/posscreen.h"
#include "ui/sale/searchpanels.h"

#include "core/sale/salefixture.h"
#include "support/screenshot.h"

#include "cloud/syncstate.h"
#include "common/keyvaluestore.h"
#include "common/numberformat.h"
#include "common/paths.h"
#include "common/translation.h"
#include "payment/screen/paymentsession.h"
#include "order/poscompileprocess.h"
#include "sale/catalogue.h"
#include "sale/posscreenstate.h"
#include "sale/productsearch.h"
#include "sale/salehooks.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/productcategoryobjectboxstruct.h"
#include "store/entities/shiftobjectboxstruct.h"
#include "store/entities/tenderobjectboxstruct.h"
#include "store/entities/userlogin.h"
#include "store/helpers/billhelper.h"
#include "store/helpers/cataloguehelpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>

using namespace zelu;
using namespace zelu::ui;
using namespace zelu::testsupport;
using namespace Qt::StringLiterals;

namespace
{

// Runs the action on the modal dialog once it is shown (a dialog that a queued action opens).
void whenDialogShown(std::function<void(QWidget *)> action, int triesLeft = 500)
{
    // Polls every 10 ms for up to 500 retries, about five seconds in all. If no modal widget
    // appears, it gives up without calling the action or failing.
    QTimer::singleShot(10, qApp, [action, triesLeft] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            action(dialog);
        else if (triesLeft > 0)
            whenDialogShown(action, triesLeft - 1);
    });
}

// Looks only once, on the next pass of the event loop, and does nothing if no modal dialog is open
// by then. It suits a call that opens its dialog at once, such as findEmployee.
void onNextDialog(std::function<void(QWidget *)> action)
{
    QTimer::singleShot(0, qApp, [action] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            action(dialog);
    });
}

// The time is offset by the amount in seconds, so the three bills get distinct, ordered times: 120
// gives base + 120000 ms, 75.5 gives base + 75500 ms.
BillObjectBoxStruct bill(const QString &number, double amount, bool cancelled = false)
{
    BillObjectBoxStruct b;
    b.doc_number = number;
    // Every bill made here uses doc_mode 1, the mode the selectByDocNumber(…, 1) lookups below ask
    // for.
    b.doc_mode = 1;
    b.date_time = Timestamp::fromMillis(1'765'000'000'000 + amount * 1000);
    b.total_amount = amount;
    b.is_cancel = cancelled;
    return b;
}

} // namespace

class TestSaleCommands : public QObject
{
    Q_OBJECT

private:
    // The store shared by all tests: opened once in initTestCase, reset in init, closed in
    // cleanupTestCase.
    SaleStoreFixture m_fixture;
    // The temporary folder that holds settings.json for the settings store.
    QTemporaryDir m_settings;
    // The bill numbers passed to the printBill hook, in call order; init clears them before every
    // test.
    QStringList m_printed;

    // Waits until the window is active, not merely exposed, because the scan tests send keys to
    // the focus window.
    std::unique_ptr<PosScreen> openScreen(PosScreen::Arrangement arrangement, QSize size = {1280, 800})
    {
        auto screen = std::make_unique<PosScreen>(PosScreenModeEnum::posSale);
        screen->resize(size);
        screen->setArrangement(arrangement);
        screen->show();
        screen->activateWindow();
        (void)QTest::qWaitForWindowActive(screen.get());
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        appState().appStorage = std::make_shared<KeyValueStore>(m_settings.filePath(u"settings.json"_s));
        // The network check host is stored empty before any screen opens.
        QVERIFY(appState().appStorage->setText(QStringLiteral("network_check_host"), QString()).ok());
        QVERIFY(loadLanguageTable(paths::assetPath(QStringLiteral("language.json"))).ok());
        appState().userLanguage = QStringLiteral("th");
        // The Thai table is chosen here, and the button texts compared through language() below
        // are in that language.
        languageSelect();
        // The signed-in employee E01 is the one a bill cancel records as the cancelling user.
        userLogin() = EmployeeObjectBoxStruct();
        userLogin()->code = QStringLiteral("E01");
        userLogin()->name = QStringLiteral("สมชาย");
        m_fixture.open(QStringLiteral("salecommands"));
    }
    void init()
    {
        // Three products with barcodes 885, 886 and 887; the food category lists them in that
        // order, so grid rows 0, 1 and 2 are rice, tea and soup.
        std::vector<ProductBarcodeObjectBoxStruct> products{product(u"885"_s, u"ข้าวผัดกุ้ง"_s, 60),
                                                            product(u"886"_s, u"ชาเย็น"_s, 25),
                                                            product(u"887"_s, u"ต้มยำทะเล"_s, 150)};
        products[1].color_select_hex = QStringLiteral("#nothex"); // shown white, never dropped
        products[1].image_or_color = false;
        // Each product keeps no image url.
        for (auto &p : products)
            p.images_url.clear();
        // The store is reset before the catalogue, so the catalogue held from a previous test does
        // not survive into this one.
        m_fixture.reset(products);
        catalogue().reset();
        ProductCategoryObjectBoxStruct food;
        food.guid_fixed = u"food"_s;
        food.names = uR"([{"code":"th","name":"อาหาร"}])"_s;
        // The one top-level category, named category_food on its card, holds all three products.
        food.codelist = uR"([{"barcode":"885"},{"barcode":"886"},{"barcode":"887"}])"_s;
        food.colorselecthex = u"#FFE082"_s;
        std::vector<ProductCategoryObjectBoxStruct> tree{food};
        QVERIFY(ProductCategoryHelper().insertMany(tree).ok());
        // E05 is enabled and E06 is not; the employee picker is expected to list only E05.
        std::vector<EmployeeObjectBoxStruct> staff(2);
        staff[0].guidfixed = staff[0].code = u"E05"_s;
        staff[0].name = u"วิภา"_s;
        staff[0].is_enabled = true;
        staff[1].guidfixed = staff[1].code = u"E06"_s;
        staff[1].name = u"ปิดใช้"_s;
        QVERIFY(employeeHelper().insertMany(staff).ok());
        // S0003 starts out cancelled, so it has no cancel form and S0001 is cancelled later in
        // billHistory.
        std::vector<BillObjectBoxStruct> bills{bill(u"S0001"_s, 120), bill(u"S0002"_s, 75.5),
                                               bill(u"S0003"_s, 300, true)};
        QVERIFY(objectBoxStore()->box<BillObjectBoxStruct>().putMany(bills).ok());
        // S0002 gets one detail line whose total 75.5 equals the bill's total.
        BillDetailObjectBoxStruct line;
        line.doc_number = u"S0002"_s;
        line.line_number = 1;
        line.item_name = uR"([{"code":"th","name":"ชาเย็น"}])"_s;
        line.unit_name = uR"([{"code":"th","name":"แก้ว"}])"_s;
        line.qty = 3;
        line.price = 25.17;
        line.total_amount = 75.5;
        QVERIFY(objectBoxStore()->box<BillDetailObjectBoxStruct>().put(line).ok());
        // The hooks are reset first, so no hook set by an earlier test survives. Then printBill is
        // replaced to record the number and report success, and nothing reaches a printer.
        saleHooks() = SaleHooks();
        m_printed.clear();
        saleHooks().printBill = [this](const QString &number, PosScreenModeEnum, const QString &,
                                       bool) -> VoidResult {
            m_printed.append(number);
            return {};
        };
    }
    void cleanupTestCase()
    {
        // The hooks and sign-in are undone before the store closes.
        saleHooks() = SaleHooks();
        userLogin().reset();
        m_fixture.close();
    }

    // Each _data slot supplies the rows for the test slot of the same name.
    void catalogueAddsByCard();
    void badgesFollowEveryChange_data();
    void badgesFollowEveryChange();
    void browseTheCategoryTree();
    void productLinesPanel_data();
    void productLinesPanel();
    void catalogueFollowsAppliedProducts();
    void catalogueFollowsAppliedCategories();
    void changesWhileClosedReachTheNextScreen();
    void cardsDrawnAsTheyScrollIntoView();
    void searchAddsWithAQuantity_data();
    void searchAddsWithAQuantity();
    void searchRowsByClicks_data();
    void searchRowsByClicks();
    void searchRowButtonsDrawnAsButtons();
    void salespersonAndCustomer();
    void infoRowsFollowTheOrder();
    void billHistory();
    void dialogsCloseByTouch_data();
    void dialogsCloseByTouch();
    void commandBarReachesEveryScreen();
    void restartAsksAboutTheMoneyTaken_data();
    void restartAsksAboutTheMoneyTaken();
    void commandBarRows_data();
    void commandBarRows();
};

void TestSaleCommands::catalogueAddsByCard()
{
    auto screen = openScreen(PosScreen::Arrangement::tablet, {1280, 800});
    CataloguePanel *panel = screen->cataloguePanel();
    // The category card may not exist right after show, so the test waits for it before clicking.
    QTRY_VERIFY(panel->findChild<QPushButton *>(QStringLiteral("category_food")));
    QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("category_food")), Qt::LeftButton);
    QCOMPARE(panel->model()->rowCount(), 3);
    // Two taps on rice and one on soup: the repeated rice tap adds to its line, so the order has
    // two lines.
    panel->tapProduct(0);
    panel->tapProduct(0);
    panel->tapProduct(2);
    QCOMPARE(catalogue().products()[0].product_count, 2.0); // the in-order count of the card
    QCOMPARE(holdOf(u"0"_s).posProcess.details.size(), std::size_t(2));
    // A badge tap makes that product's order line the active one, here the rice line.
    panel->tapBadge(0);
    QCOMPARE(screen->state().activeHold()->activeLineGuid, holdOf(u"0"_s).posProcess.details[0].guid);
    QVERIFY(!saveScreenshot(screen.get(), QStringLiteral("sale_catalogue")).isEmpty());
}

// A card's badge is counted again after every change of the order, whatever made it: a scan, the
// quantity pad, the +1 of a card; not only when the category is opened again.
void TestSaleCommands::badgesFollowEveryChange_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::newRow("tablet") << false;
    QTest::newRow("desktop") << true;
}

void TestSaleCommands::badgesFollowEveryChange()
{
    QFETCH(bool, desktop);
    // As the program wires it: every recompute of an order recounts the badges itself.
    orderHooks().recountProductBadges = [](const PosProcessModel &order) {
        catalogue().recountBadges(order);
    };
    // The guard clears the hook on every exit, including the early return of a failed check, so
    // later tests run without it.
    auto unwire = qScopeGuard([] { orderHooks().recountProductBadges = {}; });
    auto screen =
        openScreen(desktop ? PosScreen::Arrangement::desktop : PosScreen::Arrangement::tablet, {1280, 800});
    if (desktop)
        screen->setDesktopPanel(2); // the product grid
    CataloguePanel *panel = screen->cataloguePanel();
    QTRY_VERIFY(panel->findChild<QPushButton *>(QStringLiteral("category_food")));
    QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("category_food")), Qt::LeftButton);
    // Card 0 must be rice, the product the scan below types.
    QCOMPARE(catalogue().products()[0].barcode, u"885"_s);
    auto scan = [&screen] {
        // The system hands keys to the window that has the focus, or with none (a dialog
        // closed and left no window active), to the screen's.
        QWindow *window =
            QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : screen->windowHandle();
        // The barcode is typed key by key and ended with Return, as a keyboard-wedge scanner would
        // send it.
        for (char c : {'8', '8', '5'})
            QTest::keyClick(window, c);
        QTest::keyClick(window, Qt::Key_Return);
    };
    // The count the first card's badge stands for; and the card as the screen shows it now must
    // be the card drawn afresh, not one drawn before the change.
    QListView *grid = panel->findChild<QListView *>(u"productGrid"_s);
    QVERIFY(grid && grid->isVisible());
    // Compares the card as the screen shows it with a fresh render of the same rectangle from the
    // viewport. Both are converted to RGB32 so only pixels count. They match only once the repaint
    // after the change has reached the window.
    auto shownAsDrawn = [&] {
        const QRect card = grid->visualRect(panel->model()->index(0));
        const QRect inWindow(grid->viewport()->mapTo(screen.get(), card.topLeft()), card.size());
        const QImage shown = screen->screen()->grabWindow(screen->winId()).toImage().copy(inWindow);
        const QImage fresh = grid->viewport()->grab(card).toImage();
        return shown.convertToFormat(QImage::Format_RGB32) == fresh.convertToFormat(QImage::Format_RGB32);
    };
    // Reads the count that card 0's badge stands for.
    auto badge = [] { return catalogue().products()[0].product_count; };
    scan();
    scan();
    scan();
    // Three scans of one barcode stay on one line, with quantity 3.
    QCOMPARE(holdOf(u"0"_s).posProcess.details.size(), std::size_t(1));
    QCOMPARE(badge(), 3.0);
    QTRY_VERIFY(shownAsDrawn());
    // A card tap is the +1 of the card: 3 becomes 4.
    panel->tapProduct(0);
    QCOMPARE(badge(), 4.0);
    QTRY_VERIFY(shownAsDrawn());
    // Armed before the qty click: types 6 and Return on the pad with 60 ms per key, so the line is
    // set to 6 rather than added to.
    whenDialogShown([](QWidget *dialog) {
        auto *pad = dialog->findChild<NumberPad *>();
        QTest::keyClick(pad, '6', Qt::NoModifier, 60);
        QTest::keyClick(pad, Qt::Key_Return, Qt::NoModifier, 60);
    });
    QTest::mouseClick(screen->orderList()->findChild<QPushButton *>(u"lineQty"_s), Qt::LeftButton);
    // The checks wait until the pad has closed and the change has been applied.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(holdOf(u"0"_s).posProcess.details[0].qty, 6.0);
    QCOMPARE(badge(), 6.0);
    QTRY_VERIFY(shownAsDrawn());
    // The line voided, the card has no count left.
    whenDialogShown([](QWidget *dialog) {
        // Clicks the dialog button whose text is the translated "delete"; the return leaves the
        // loop after that one click.
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == language(u"delete"_s))
                return b->click();
    });
    QTest::mouseClick(screen->orderList()->findChild<QPushButton *>(u"lineDelete"_s), Qt::LeftButton);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(badge(), 0.0);
    QTRY_VERIFY(shownAsDrawn());
    // Scanned again after the delete, the count starts afresh.
    scan();
    QCOMPARE(badge(), 1.0);
    QTRY_VERIFY(shownAsDrawn());
}

// Down a category with sub-categories and back with the reset button, adding from the way.
void TestSaleCommands::browseTheCategoryTree()
{
    // drinks holds tea and one sub-category, coffee; coffee holds tea and then rice, so inside
    // coffee card 1 is rice.
    std::vector<ProductCategoryObjectBoxStruct> tree(2);
    tree[0].guid_fixed = u"drinks"_s;
    tree[0].names = uR"([{"code":"th","name":"เครื่องดื่ม"}])"_s;
    tree[0].codelist = uR"([{"barcode":"886"}])"_s;
    tree[0].category_count = 1;
    // drinks sorts after food, whose xorder is left unset.
    tree[0].xorder = 2;
    tree[1].guid_fixed = u"coffee"_s;
    tree[1].parent_guid_fixed = u"drinks"_s;
    tree[1].names = uR"([{"code":"th","name":"กาแฟ"}])"_s;
    tree[1].codelist = uR"([{"barcode":"886"},{"barcode":"885"}])"_s;
    QVERIFY(ProductCategoryHelper().insertMany(tree).ok());
    auto screen = openScreen(PosScreen::Arrangement::tablet);
    CataloguePanel *panel = screen->cataloguePanel();
    auto button = [panel](const char *name) {
        // Rows are rebuilt after every tap; the newest button of that name is the one shown.
        const auto all = panel->findChildren<QPushButton *>(QString::fromLatin1(name));
        return all.isEmpty() ? nullptr : all.last();
    };
    QTRY_VERIFY(button("category_drinks"));
    QTest::mouseClick(button("category_drinks"), Qt::LeftButton);
    // One level down, the grid shows only drinks' own product, tea.
    QCOMPARE(catalogue().path().size(), std::size_t(1));
    QCOMPARE(panel->model()->rowCount(), 1);
    QTRY_VERIFY(button("category_coffee"));
    QTest::mouseClick(button("category_coffee"), Qt::LeftButton);
    QCOMPARE(catalogue().path().size(), std::size_t(2));
    QCOMPARE(catalogue().products()[1].barcode, QStringLiteral("885"));
    // Both taps count on rice (card 1), and tea's badge stays at 0.
    panel->tapProduct(1);
    panel->tapProduct(1);
    QCOMPARE(catalogue().products()[1].product_count, 2.0);
    QCOMPARE(catalogue().products()[0].product_count, 0.0);
    // The path row is shown only while inside a category.
    QVERIFY(panel->findChild<QWidget *>(QStringLiteral("categoryPath"))->isVisible());

    QTRY_VERIFY(button("categoryReset"));
    QTest::mouseClick(button("categoryReset"), Qt::LeftButton);
    // Reset empties the path and the selection, but the grid keeps coffee's two cards.
    QVERIFY(catalogue().path().empty());
    QVERIFY(catalogue().selectedCategoryGuid().isEmpty());
    QCOMPARE(panel->model()->rowCount(), 2); // the grid keeps the last category's cards
    QTRY_VERIFY(!panel->findChild<QWidget *>(QStringLiteral("categoryPath"))->isVisible());
    // The top-level row is back, food included.
    QTRY_VERIFY(button("category_food"));
}

void TestSaleCommands::productLinesPanel_data()
{
    // The arrangement is stored as an int and turned back into PosScreen::Arrangement in the test.
    QTest::addColumn<int>("arrangement");
    QTest::addColumn<bool>("shown");
    QTest::newRow("tablet") << int(PosScreen::Arrangement::tablet) << true;
    QTest::newRow("phone") << int(PosScreen::Arrangement::phone) << true;
    QTest::newRow("desktop: never") << int(PosScreen::Arrangement::desktop) << false;
}

// A badge tap opens, on the phone and tablet, the lines of that product between the grid and the
// category rows; a card tap closes it again.
void TestSaleCommands::productLinesPanel()
{
    QFETCH(int, arrangement);
    QFETCH(bool, shown);
    // Options keep every tap of this product on a line of its own.
    auto soup = productBarcodeHelper().selectByBarcodeFirst(QStringLiteral("887")).value().value();
    // One option group with a single choice priced 10 and a limit of one selection; giving soup
    // options is what keeps each tap on its own line.
    soup.options_json = QStringLiteral(
        R"([{"guid":"g1","choicetype":0,"maxselect":1,"names":[{"code":"th","name":"เผ็ด"}],)"
        R"("choices":[{"guid":"c1","names":[{"code":"th","name":"มาก"}],"price":"10","qty":1}]}])");
    QVERIFY(objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().put(soup).ok());

    const auto kind = PosScreen::Arrangement(arrangement);
    const bool phone = kind == PosScreen::Arrangement::phone;
    // The phone uses a tall narrow window; the others use the default 1280 x 800.
    auto screen = openScreen(kind, phone ? QSize(480, 900) : QSize(1280, 800));
    if (phone) {
        // On the phone the catalogue sits on its own tab, index 1, and the wait below checks that
        // the panel is then visible.
        screen->findChild<QTabBar *>(QStringLiteral("phoneTabs"))->setCurrentIndex(1);
    } else if (kind == PosScreen::Arrangement::desktop) {
        screen->setDesktopPanel(2);
    }
    CataloguePanel *panel = screen->cataloguePanel();
    QTRY_VERIFY(panel->isVisible());
    QTRY_VERIFY(panel->findChild<QPushButton *>(QStringLiteral("category_food")));
    QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("category_food")), Qt::LeftButton);
    // Soup, rice, soup: the two soups do not merge, so there are three lines.
    panel->tapProduct(2);
    panel->tapProduct(0);
    panel->tapProduct(2);
    QCOMPARE(holdOf(u"0"_s).posProcess.details.size(), std::size_t(3));
    QVERIFY(!panel->productLines()->isVisible());

    // The soup badge makes the first soup line active. The panel's flag turns on in every
    // arrangement, but the panel is shown only on phone and tablet.
    panel->tapBadge(2);
    QVERIFY(panel->showProductLines());
    QCOMPARE(screen->state().activeHold()->activeLineGuid, holdOf(u"0"_s).posProcess.details[0].guid);
    QTRY_COMPARE(panel->productLines()->isVisible(), shown);
    if (shown) {
        OrderListModel *lines = panel->productLines()->model();
        QCOMPARE(lines->rowCount(), 2); // the two soups, never the rice
        QCOMPARE(lines->line(0).barcode, QStringLiteral("887"));
        QCOMPARE(lines->line(1).barcode, QStringLiteral("887"));
        QCOMPARE(lines->activeIndex(), 0);
        // The panel has a fixed height of 250 pixels.
        QCOMPARE(panel->productLines()->height(), 250);
        // A line action in the panel works on the product's line.
        auto *plus = panel->productLines()->findChild<QPushButton *>(QStringLiteral("linePlus"));
        QTRY_VERIFY(plus->isVisible() && plus->width() > 0);
        // The plus acts on the active line, the first soup: 1 becomes 2.
        QTest::mouseClick(plus, Qt::LeftButton);
        QCOMPARE(holdOf(u"0"_s).posProcess.details[0].qty, 2.0);
        QVERIFY(!saveScreenshot(screen.get(), phone ? QStringLiteral("sale_product_lines_phone")
                                                    : QStringLiteral("sale_product_lines_tablet"))
                     .isEmpty());
    }
    // A tap on any card, here rice, closes the panel.
    panel->tapProduct(1);
    QTRY_VERIFY(!panel->productLines()->isVisible());
    QVERIFY(!panel->showProductLines());
}

// A master-data page that changed products redraws the open catalogue with them.
void TestSaleCommands::catalogueFollowsAppliedProducts()
{
    auto screen = openScreen(PosScreen::Arrangement::tablet);
    CataloguePanel *panel = screen->cataloguePanel();
    QTRY_VERIFY(panel->findChild<QPushButton *>(QStringLiteral("category_food")));
    QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("category_food")), Qt::LeftButton);
    panel->tapProduct(0);
    // The store is changed behind the screen's back: rice is renamed and repriced, and tea is
    // removed. Only the signal tells the screen.
    auto box = objectBoxStore()->box<ProductBarcodeObjectBoxStruct>();
    auto rice = productBarcodeHelper().selectByBarcodeFirst(QStringLiteral("885")).value().value();
    rice.names = QStringLiteral(R"([{"code":"th","name":"ข้าวผัดปู"}])");
    rice.prices = QStringLiteral(R"([{"keynumber":1,"price":80}])");
    QVERIFY(box.put(rice).ok());
    const auto tea = productBarcodeHelper().selectByBarcodeFirst(QStringLiteral("886")).value().value();
    QVERIFY(box.remove(tea.id).ok());

    Q_EMIT catalogueEvents().productsChanged();
    Q_EMIT catalogueEvents().productsChanged(); // several pages of one pull
    // Three cards become two, with rice's new name and prices.
    QTRY_COMPARE(panel->model()->rowCount(), 2);
    QCOMPARE(panel->model()->data(panel->model()->index(0), Qt::DisplayRole).toString(),
             QStringLiteral("ข้าวผัดปู"));
    QCOMPARE(catalogue().products()[0].prices, rice.prices);
    QCOMPARE(catalogue().products()[0].product_count, 1.0); // the badge stays

    // After the reset button the grid keeps its cards, and they follow the store too.
    panel->findChild<QPushButton *>(QStringLiteral("categoryReset"))->click(); // its row shows a path only
    QVERIFY(catalogue().selectedCategoryGuid().isEmpty());
    // With no category selected, removing rice still shrinks the kept cards to soup alone.
    QVERIFY(box.remove(rice.id).ok());
    Q_EMIT catalogueEvents().productsChanged();
    QTRY_COMPARE(panel->model()->rowCount(), 1);
    QCOMPARE(catalogue().products()[0].barcode, QStringLiteral("887"));
}

// A master-data page that changed categories rebuilds the category rows and the open page.
void TestSaleCommands::catalogueFollowsAppliedCategories()
{
    auto screen = openScreen(PosScreen::Arrangement::tablet);
    CataloguePanel *panel = screen->cataloguePanel();
    QTRY_VERIFY(panel->findChild<QPushButton *>(QStringLiteral("category_food")));
    QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("category_food")), Qt::LeftButton);
    QCOMPARE(panel->model()->rowCount(), 3);

    // Food is renamed and cut to soup alone, and a new category, dessert, is added. Both are
    // written in one insertMany.
    auto food = ProductCategoryHelper().selectByCategoryGuidFindFirst(QStringLiteral("food")).value().value();
    food.names = uR"([{"code":"th","name":"อาหารจานเดียว"}])"_s;
    food.codelist = uR"([{"barcode":"887"}])"_s;
    ProductCategoryObjectBoxStruct dessert;
    dessert.guid_fixed = u"dessert"_s;
    dessert.names = uR"([{"code":"th","name":"ของหวาน"}])"_s;
    dessert.xorder = 5;
    std::vector<ProductCategoryObjectBoxStruct> tree{food, dessert};
    QVERIFY(ProductCategoryHelper().insertMany(tree).ok());
    // The flag is set as a pull would set it; the open screen clears it once it has read the
    // categories.
    cloud::syncState().syncRefreshProductCategory = true;
    Q_EMIT catalogueEvents().categoriesChanged();
    Q_EMIT catalogueEvents().categoriesChanged(); // several pages of one pull

    QTRY_VERIFY(panel->findChild<QPushButton *>(QStringLiteral("category_dessert")));
    QTRY_COMPARE(panel->model()->rowCount(), 1);
    QCOMPARE(catalogue().products()[0].barcode, QStringLiteral("887"));
    // findChildren may hold older cards of the same name; the last one is checked.
    const auto cards = panel->findChildren<CategoryCard *>(QStringLiteral("category_food"));
    QCOMPARE(cards.last()->name(), QStringLiteral("อาหารจานเดียว"));
    QVERIFY(!cloud::syncState().syncRefreshProductCategory); // read by the open screen
}

// What a pull changed while no sale screen was open shows when the next one opens.
void TestSaleCommands::changesWhileClosedReachTheNextScreen()
{
    {
        // The first screen is destroyed at the end of this block, before the store changes.
        auto first = openScreen(PosScreen::Arrangement::tablet);
        CataloguePanel *panel = first->cataloguePanel();
        QTRY_VERIFY(panel->findChild<QPushButton *>(QStringLiteral("category_food")));
        QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("category_food")), Qt::LeftButton);
        QCOMPARE(panel->model()->rowCount(), 3);
    }
    auto box = objectBoxStore()->box<ProductBarcodeObjectBoxStruct>();
    auto rice = productBarcodeHelper().selectByBarcodeFirst(QStringLiteral("885")).value().value();
    rice.names = QStringLiteral(R"([{"code":"th","name":"ข้าวผัดปู"}])");
    QVERIFY(box.put(rice).ok());
    const auto tea = productBarcodeHelper().selectByBarcodeFirst(QStringLiteral("886")).value().value();
    QVERIFY(box.remove(tea.id).ok());
    // The flag is set while no screen is open; the next screen must read it and clear it.
    cloud::syncState().syncRefreshProductBarcode = true;

    auto next = openScreen(PosScreen::Arrangement::tablet);
    CataloguePanel *panel = next->cataloguePanel();
    // The grid shows the cards kept from the last visit, read again.
    QTRY_COMPARE(panel->model()->rowCount(), 2);
    QCOMPARE(panel->model()->data(panel->model()->index(0), Qt::DisplayRole).toString(),
             QStringLiteral("ข้าวผัดปู"));
    QVERIFY(!cloud::syncState().syncRefreshProductBarcode);
}

void TestSaleCommands::cardsDrawnAsTheyScrollIntoView()
{
    std::vector<ProductBarcodeObjectBoxStruct> water;
    QStringList entries;
    for (int i = 0; i < 300; ++i) {
        // Barcodes 5000 to 5299: the number is padded to three digits after the leading 5.
        water.push_back(product(QStringLiteral("5%1").arg(i, 3, 10, QLatin1Char('0')), u"น้ำดื่ม"_s, 10));
        water.back().images_url.clear();
        entries.append(QStringLiteral(R"({"barcode":"%1"})").arg(water.back().barcode));
    }
    QVERIFY(objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().putMany(water).ok());
    ProductCategoryObjectBoxStruct shelf;
    shelf.guid_fixed = u"shelf"_s;
    shelf.names = uR"([{"code":"th","name":"เครื่องดื่ม"}])"_s;
    // The category's code list is a JSON array of 300 barcode entries.
    shelf.codelist = QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
    std::vector<ProductCategoryObjectBoxStruct> tree{shelf};
    QVERIFY(ProductCategoryHelper().insertMany(tree).ok());

    auto screen = openScreen(PosScreen::Arrangement::tablet);
    CataloguePanel *panel = screen->cataloguePanel();
    QTRY_VERIFY(panel->findChild<QPushButton *>(QStringLiteral("category_shelf")));
    QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("category_shelf")), Qt::LeftButton);
    QCOMPARE(panel->model()->rowCount(), 300);
    QListView *grid = panel->grid();
    // A reference to the delegate's paint counter, reset before each synchronous repaint. Fewer
    // than 100 paints out of 300 cards shows that only cards in view are drawn.
    int &painted = panel->cardDelegate()->paintedCards;
    painted = 0;
    grid->viewport()->repaint();
    QVERIFY2(painted > 0 && painted < 100, qPrintable(QString::number(painted)));
    painted = 0;
    // At the bottom only the visible cards are painted, and the last card, index 299, lies in the
    // viewport.
    grid->scrollToBottom();
    grid->viewport()->repaint();
    QVERIFY2(painted > 0 && painted < 100, qPrintable(QString::number(painted)));
    QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(panel->model()->index(299))));
}

void TestSaleCommands::searchAddsWithAQuantity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("barcode");
    // Each text must find exactly one product, whether by code, barcode, Thai name or English
    // name.
    QTest::newRow("code") << u"I887"_s << u"887"_s;
    QTest::newRow("barcode") << u"886"_s << u"886"_s;
    QTest::newRow("Thai name") << u"ข้าวผัด"_s << u"885"_s;
    QTest::newRow("English name") << u"item 887"_s << u"887"_s;
}

void TestSaleCommands::searchAddsWithAQuantity()
{
    QFETCH(QString, text);
    QFETCH(QString, barcode);
    auto screen = openScreen(PosScreen::Arrangement::desktop);
    // Desktop panel 1 holds the product search.
    screen->setDesktopPanel(1);
    ProductSearchPanel *search = screen->productSearch();
    search->field()->setFocus();
    // Keys where the test tool can type them (ASCII), else the text as an input method gives it.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(search->field(), text);
    else
        search->field()->setText(text);
    QTRY_COMPARE(search->rows().size(), 1);
    QCOMPARE(search->rows()[0].barcode, barcode);
    QVERIFY(storedRows().empty()); // typing in the search field is no scan
    // A quantity of 2.5 set on row 0 and saved stores one row with 2.5. The row's own quantity
    // then goes back to 1.
    search->setQty(0, QStringLiteral("2.5"));
    search->save(0);
    const auto rows = storedRows();
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[0].barcode, barcode);
    QCOMPARE(rows[0].qty, 2.5);
    QCOMPARE(search->rows()[0].qty, 1.0);
    if (barcode == QStringLiteral("885"))
        QVERIFY(!saveScreenshot(screen.get(), QStringLiteral("sale_search")).isEmpty());
}

// The row buttons are drawn by the list; a click on a drawn button acts as on a push button: once
// let go over the button it was pressed on, the quantity pad typed with its keys.
void TestSaleCommands::searchRowsByClicks_data()
{
    QTest::addColumn<QStringList>("clicks"); // cells clicked in turn; "pad:<keys>" types on the quantity pad
    QTest::addColumn<double>("qtyBeforeLast");
    QTest::addColumn<double>("qtyAtEnd");
    QTest::addColumn<QList<double>>("stored"); // quantities of the add-item rows stored
    // Traces: "plus twice" goes 1, 2, 3 and stores 3. "minus stops at 0" goes 1, 0, 0 and stores
    // nothing. "saved twice" stores 2, resets the row to 1, then stores 1. "let go beside the
    // buttons" does nothing on the drag, then minus takes 1 to 0.
    QTest::newRow("save as found") << QStringList{u"save"_s} << 1.0 << 1.0 << QList<double>{1.0};
    QTest::newRow("plus twice") << QStringList{u"plus"_s, u"plus"_s, u"save"_s} << 3.0 << 1.0
                                << QList<double>{3.0};
    QTest::newRow("minus stops at 0, adds nothing")
        << QStringList{u"minus"_s, u"minus"_s, u"save"_s} << 0.0 << 1.0 << QList<double>{};
    QTest::newRow("2.5 on the pad") << QStringList{u"pad:2.5"_s, u"save"_s} << 2.5 << 1.0
                                    << QList<double>{2.5};
    QTest::newRow("0.25 on the pad, never cut to 0.3")
        << QStringList{u"pad:0.25"_s, u"save"_s} << 0.25 << 1.0 << QList<double>{0.25};
    QTest::newRow("1.75 and plus") << QStringList{u"pad:1.75"_s, u"plus"_s, u"save"_s} << 2.75 << 1.0
                                   << QList<double>{2.75};
    QTest::newRow("0 on the pad changes nothing")
        << QStringList{u"plus"_s, u"pad:0"_s, u"save"_s} << 2.0 << 1.0 << QList<double>{2.0};
    QTest::newRow("saved twice") << QStringList{u"plus"_s, u"save"_s, u"save"_s} << 1.0 << 1.0
                                 << QList<double>{2.0, 1.0};
    QTest::newRow("let go on another button")
        << QStringList{u"drag:plus>save"_s, u"save"_s} << 1.0 << 1.0 << QList<double>{1.0};
    QTest::newRow("let go beside the buttons")
        << QStringList{u"drag:save>name"_s, u"minus"_s} << 1.0 << 0.0 << QList<double>{};
}

void TestSaleCommands::searchRowsByClicks()
{
    QFETCH(QStringList, clicks);
    QFETCH(double, qtyBeforeLast);
    QFETCH(double, qtyAtEnd);
    QFETCH(QList<double>, stored);
    auto screen = openScreen(PosScreen::Arrangement::desktop);
    screen->setDesktopPanel(1);
    ProductSearchPanel *search = screen->productSearch();
    search->field()->setFocus();
    // "I887" matches only soup, so every action below works on row 0.
    QTest::keyClicks(search->field(), QStringLiteral("I887"));
    QTRY_COMPARE(search->rows().size(), 1);
    QCOMPARE(search->list()->objectName(), QStringLiteral("searchRows"));
    QWidget *rows = search->list()->viewport();
    // Maps the names used in the data rows to the delegate's cells.
    const QMap<QString, SearchRowDelegate::Cell> cells{{u"name"_s, SearchRowDelegate::name},
                                                       {u"minus"_s, SearchRowDelegate::minus},
                                                       {u"qty"_s, SearchRowDelegate::qty},
                                                       {u"plus"_s, SearchRowDelegate::plus},
                                                       {u"save"_s, SearchRowDelegate::save}};
    // The centre of that cell of row 0, the point every click and drag uses.
    auto at = [&](const QString &cell) { return search->cellRect(0, cells.value(cell)).center(); };
    for (qsizetype i = 0; i < clicks.size(); ++i) {
        const QString &click = clicks[i];
        // The row's quantity is checked just before the last action, which is usually the save.
        if (i == clicks.size() - 1)
            QCOMPARE(search->rows()[0].qty, qtyBeforeLast);
        if (click.startsWith(QStringLiteral("pad:"))) {
            const QString keys = click.mid(4);
            bool padShown = false;
            // Clicks the pad keys by their key_<character> names and then confirm. padShown proves
            // that the qty click opened the pad.
            whenDialogShown([keys, &padShown](QWidget *dialog) {
                padShown = true;
                for (QChar k : keys)
                    QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("key_") + k),
                                      Qt::LeftButton);
                QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("key_confirm")),
                                  Qt::LeftButton);
            });
            QTest::mouseClick(rows, Qt::LeftButton, {}, at(QStringLiteral("qty")));
            QTRY_VERIFY(padShown);
            QTRY_VERIFY(!QApplication::activeModalWidget());
        } else if (click.startsWith(QStringLiteral("drag:"))) {
            // Presses on one cell and releases on another. No button may act, because neither the
            // press nor the release completes a click on one button.
            const QStringList ends = click.mid(5).split(QLatin1Char('>'));
            QTest::mousePress(rows, Qt::LeftButton, {}, at(ends[0]));
            QTest::mouseRelease(rows, Qt::LeftButton, {}, at(ends[1]));
        } else {
            QTest::mouseClick(rows, Qt::LeftButton, {}, at(click));
        }
        QCoreApplication::processEvents(); // the button's action runs once the click is over
    }
    QList<double> storedQty;
    // Every stored row must be soup, and the quantities must match in the order they were stored.
    for (const PosLogObjectBoxStruct &row : storedRows()) {
        QCOMPARE(row.barcode, QStringLiteral("887"));
        storedQty.append(row.qty);
    }
    QCOMPARE(storedQty, stored);
    QCOMPARE(search->rows()[0].qty, qtyAtEnd);
}

// A drawn button looks as a push button of the panel does, never as a dark box.
void TestSaleCommands::searchRowButtonsDrawnAsButtons()
{
    // A second fried-rice product with a very long name, so the Thai search text finds two rows,
    // one of them long.
    std::vector<ProductBarcodeObjectBoxStruct> longName{
        product(u"888"_s, u"ข้าวผัดกุ้งใส่ไข่ดาวและผักรวมมิตรจานใหญ่พิเศษสำหรับแบ่งกันทานสองถึงสามคน"_s, 189)};
    QVERIFY(objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().putMany(longName).ok());
    auto screen = openScreen(PosScreen::Arrangement::desktop);
    screen->setDesktopPanel(1);
    ProductSearchPanel *search = screen->productSearch();
    search->field()->setText(QStringLiteral("ข้าวผัด"));
    QTRY_COMPARE(search->rows().size(), 2);
    const QImage drawn = search->list()->viewport()->grab().toImage();
    // The face colour of the style button the delegate draws with, compared with the grabbed
    // pixels.
    const QColor face = search->rowDelegate()->styleButton()->palette().color(QPalette::Button);
    for (int row = 0; row < 2; ++row) {
        for (SearchRowDelegate::Cell cell : {SearchRowDelegate::minus, SearchRowDelegate::qty,
                                             SearchRowDelegate::plus, SearchRowDelegate::save}) {
            const QRect box = search->cellRect(row, cell);
            // Inside the frame, beside the centred text.
            const QColor inside = drawn.pixelColor(box.left() + 4, box.center().y());
            // The pixel must be light (lightness above 128) and within 60 of the button face.
            QVERIFY2(inside.lightness() > 128 && qAbs(inside.lightness() - face.lightness()) < 60,
                     qPrintable(QStringLiteral("row %1 cell %2: %3, button face %4")
                                    .arg(row)
                                    .arg(int(cell))
                                    .arg(inside.name(), face.name())));
        }
        // The whole name shows, wrapped in its cell.
        const QRect nameCell = search->cellRect(row, SearchRowDelegate::name);
        const QString name = search->list()->model()->index(row, 0).data().toString();
        // The height the name needs when word-wrapped to the cell's width, measured with the
        // list's font.
        const QRect needed = search->list()->fontMetrics().boundingRect(QRect(0, 0, nameCell.width(), 1000),
                                                                        Qt::TextWordWrap, name);
        QVERIFY2(needed.height() <= nameCell.height(), qPrintable(name));
    }
    // Row 1, holding the long name, is taller than row 0.
    QVERIFY(search->cellRect(1, SearchRowDelegate::name).height() >
            search->cellRect(0, SearchRowDelegate::name).height());
    QVERIFY(!saveScreenshot(screen.get(), QStringLiteral("sale_search_rows")).isEmpty());
}

void TestSaleCommands::salespersonAndCustomer()
{
    auto screen = openScreen(PosScreen::Arrangement::desktop);
    // Armed before findEmployee opens the picker, it clicks E05 on the next pass of the event
    // loop.
    onNextDialog([](QWidget *dialog) {
        auto *picker = qobject_cast<FindEmployeeDialog *>(dialog);
        QVERIFY(picker);
        QTRY_COMPARE(picker->shown().size(), 1); // never the disabled employee
        QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("employee_E05")), Qt::LeftButton);
    });
    findEmployee(screen->state(), screen.get());
    QCOMPARE(holdOf(u"0"_s).saleCode, QStringLiteral("E05"));
    QCOMPARE(holdOf(u"0"_s).saleName, QStringLiteral("วิภา"));

    MemberModel member;
    member.code = QStringLiteral("M01");
    // Only an English name is given.
    member.names = {LanguageDataModel{QStringLiteral("en"), QStringLiteral("Somsri")}};
    member.addressforbilling.phoneprimary = QStringLiteral("0812345678");
    member.addressforbilling.phonesecondary = QStringLiteral("021234567");
    screen->memberSearch()->choose(member);
    QCOMPARE(holdOf(u"0"_s).customerCode, QStringLiteral("M01"));
    QCOMPARE(holdOf(u"0"_s).customerName, QStringLiteral("*")); // no Thai name
    // Both phone numbers are joined with a comma.
    QCOMPARE(holdOf(u"0"_s).customerPhone, QStringLiteral("0812345678,021234567"));
    QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("customerRow")));
    QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("salespersonRow")));
    // Clearing the customer empties its code and phone on the order.
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("customerRowClear")), Qt::LeftButton);
    QVERIFY(holdOf(u"0"_s).customerCode.isEmpty());
    QVERIFY(holdOf(u"0"_s).customerPhone.isEmpty());
}

// The salesperson and customer rows follow the order on screen: they appear as soon as one is
// picked, another order shows its own, and the clear buttons take them away.
void TestSaleCommands::infoRowsFollowTheOrder()
{
    auto screen = openScreen(PosScreen::Arrangement::desktop);
    // Posted events are delivered first, so queued show and hide updates are in place. It returns
    // the first visible widget of that name, or null.
    auto shownRow = [&screen](const QString &name) -> QWidget * {
        QCoreApplication::sendPostedEvents();
        for (QWidget *w : screen->findChildren<QWidget *>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    };
    QVERIFY(!shownRow(u"salespersonRow"_s));
    onNextDialog([](QWidget *dialog) {
        auto *picker = qobject_cast<FindEmployeeDialog *>(dialog);
        QVERIFY(picker);
        QTRY_COMPARE(picker->shown().size(), 1);
        QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("employee_E05")), Qt::LeftButton);
    });
    findEmployee(screen->state(), screen.get());
    QWidget *sale = shownRow(u"salespersonRow"_s);
    QVERIFY(sale);
    QVERIFY(sale->findChild<QLabel *>(u"salespersonRowText"_s)->text().contains(u"วิภา"_s));
    MemberModel member;
    member.code = QStringLiteral("M01");
    member.names = {LanguageDataModel{QStringLiteral("th"), QStringLiteral("สมศรี")}};
    member.addressforbilling.phoneprimary = QStringLiteral("0812345678");
    screen->memberSearch()->choose(member);
    QTRY_VERIFY(shownRow(u"customerRow"_s));

    // Another order: its own (empty) rows; back again: the rows of the plain sale.
    screen->state().selectHold(u"7"_s);
    QTRY_VERIFY(!shownRow(u"customerRow"_s));
    QVERIFY(!shownRow(u"salespersonRow"_s));
    screen->state().selectHold(u"0"_s);
    QTRY_VERIFY(shownRow(u"customerRow"_s));
    QTest::mouseClick(shownRow(u"customerRow"_s)->findChild<QPushButton *>(u"customerRowClear"_s),
                      Qt::LeftButton);
    QTRY_VERIFY(!shownRow(u"customerRow"_s));
    // The salesperson row's clear also empties the order's sale code.
    QTest::mouseClick(shownRow(u"salespersonRow"_s)->findChild<QPushButton *>(u"salespersonRowClear"_s),
                      Qt::LeftButton);
    QTRY_VERIFY(!shownRow(u"salespersonRow"_s));
    QVERIFY(holdOf(u"0"_s).saleCode.isEmpty());
}

void TestSaleCommands::billHistory()
{
    BillListScreen list(BillAction::reprint, PosScreenModeEnum::posSale);
    // All three bills are listed, including the cancelled S0003.
    QCOMPARE(list.bills().size(), std::size_t(3));
    list.resize(1000, 500);
    QVERIFY(!saveScreenshot(&list, QStringLiteral("sale_bill_history")).isEmpty());

    BillDetailScreen reprint(BillAction::reprint, PosScreenModeEnum::posSale, QStringLiteral("S0002"));
    // A reprint goes through the printBill hook and records one copy time on the bill.
    QVERIFY(reprint.confirm().ok());
    QCOMPARE(m_printed, QStringList{u"S0002"_s});
    QCOMPARE((*billHelper().selectByDocNumber(u"S0002"_s, 1))->print_copy_bill_date_time.size(), 1);

    BillDetailScreen vat(BillAction::fullTaxInvoice, PosScreenModeEnum::posSale, QStringLiteral("S0002"));
    vat.taxField(0)->setText(QStringLiteral("0105555000001"));
    QTest::keyClicks(vat.taxField(1), QStringLiteral("00a01")); // digits only
    // The letter is dropped: "00a01" is typed and "0001" is kept.
    QCOMPARE(vat.taxField(1)->text(), QStringLiteral("0001"));
    vat.taxField(3)->setText(QStringLiteral("บริษัท สยามอาหาร จำกัด"));
    vat.addressField()->setPlainText(QStringLiteral("99 ถนนพระราม 4 กรุงเทพฯ"));
    vat.resize(1000, 720);
    QVERIFY(!saveScreenshot(&vat, QStringLiteral("sale_tax_invoice_form")).isEmpty());
    QVERIFY(vat.confirm().ok());
    // The name typed in field 3 becomes the bill's full tax name.
    QCOMPARE((*billHelper().selectByDocNumber(u"S0002"_s, 1))->full_vat_name,
             QStringLiteral("บริษัท สยามอาหาร จำกัด"));

    BillDetailScreen cancel(BillAction::cancel, PosScreenModeEnum::posSale, QStringLiteral("S0001"));
    cancel.descriptionField()->setText(QStringLiteral("ลูกค้ายกเลิก"));
    // The cancel records the signed-in E01 as the cancelling user.
    QVERIFY(cancel.confirm().ok());
    const BillObjectBoxStruct cancelled = **billHelper().selectByDocNumber(u"S0001"_s, 1);
    QVERIFY(cancelled.is_cancel);
    QCOMPARE(cancelled.cancel_user_code, QStringLiteral("E01"));
    QCOMPARE(cancelled.cancel_user_name, QStringLiteral("สมชาย"));

    BillDetailScreen refused(BillAction::fullTaxInvoice, PosScreenModeEnum::posSale, QStringLiteral("S0001"));
    // S0001, cancelled just above, can no longer get a tax invoice, and the screen gives the
    // matching message.
    QVERIFY(!refused.confirm().ok());
    QCOMPARE(refused.lastMessage(), language(u"tax_invoice_of_cancelled_bill"_s));
    BillDetailScreen cancelledForm(BillAction::cancel, PosScreenModeEnum::posSale, QStringLiteral("S0003"));
    // A bill that is already cancelled shows no reason field and no action button.
    QVERIFY(!cancelledForm.descriptionField());
    QVERIFY(!cancelledForm.actionButton());
    BillDetailScreen missing(BillAction::reprint, PosScreenModeEnum::posSale, QStringLiteral("NONE"));
    // An unknown bill number makes confirm fail.
    QVERIFY(!missing.confirm().ok());
}

// The dialogs of the sale screen can be left by touch: the close button, or a tap outside the
// panel; a tap on the panel leaves the dialog open. Confirmations name the bill they act on.
void TestSaleCommands::dialogsCloseByTouch_data()
{
    QTest::addColumn<QString>("which");
    for (const char *which : {"bill list", "reprint", "tax invoice", "cancel", "held bills", "salesperson"})
        QTest::newRow(which) << QString::fromLatin1(which);
}

void TestSaleCommands::dialogsCloseByTouch()
{
    QFETCH(QString, which);
    QWidget host;
    // Each dialog made with this host as parent is expected to cover it exactly.
    host.setGeometry(0, 0, 1024, 768);
    host.show();
    // HoldBillPage needs a screen state; a bare one is enough here.
    PosScreenState state(PosScreenModeEnum::posSale);
    auto make = [&]() -> TouchDialog * {
        if (which == u"bill list"_s)
            return new BillListScreen(BillAction::reprint, PosScreenModeEnum::posSale, &host);
        if (which == u"reprint"_s)
            return new BillDetailScreen(BillAction::reprint, PosScreenModeEnum::posSale, u"S0002"_s, &host);
        if (which == u"tax invoice"_s)
            return new BillDetailScreen(BillAction::fullTaxInvoice, PosScreenModeEnum::posSale, u"S0002"_s,
                                        &host);
        if (which == u"cancel"_s)
            return new BillDetailScreen(BillAction::cancel, PosScreenModeEnum::posSale, u"S0002"_s, &host);
        if (which == u"held bills"_s)
            return new HoldBillPage(state, 1, &host);
        return new FindEmployeeDialog(&host);
    };
    // Two rounds for each dialog: first the close button, then a tap at (4, 4), outside the panel.
    for (const bool byButton : {true, false}) {
        std::unique_ptr<TouchDialog> dialog(make());
        dialog->show();
        QCOMPARE(dialog->geometry(), host.geometry());
        QVERIFY(dialog->rect().contains(dialog->panel()->geometry()));
        QSignalSpy rejected(dialog.get(), &QDialog::rejected);
        // A tap inside the panel must not close it.
        QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, dialog->panel()->geometry().center());
        QVERIFY(dialog->isVisible());
        if (byButton)
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        else
            QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, QPoint(4, 4));
        // Exactly one rejected signal for each way of leaving.
        QCOMPARE(rejected.size(), 1);
        QVERIFY(!dialog->isVisible());
    }

    const BillObjectBoxStruct bill = **billHelper().selectByDocNumber(u"S0002"_s, 1);
    // The confirmation text must name the bill: its number, its formatted amount and its local
    // time as HH:mm.
    const QString text = billConfirmText(bill);
    QVERIFY2(text.contains(u"S0002"_s), qPrintable(text));
    QVERIFY2(text.contains(moneyFormatAndDot().format(bill.total_amount)), qPrintable(text));
    QVERIFY2(text.contains(bill.date_time.toLocal().toString(u"HH:mm"_s)), qPrintable(text));
}

// Each button of the command bar reaches its screen or action.
void TestSaleCommands::commandBarReachesEveryScreen()
{
    auto screen = openScreen(PosScreen::Arrangement::tablet, {1280, 800});
    QTRY_VERIFY(screen->commandBar()->findChild<QPushButton *>(QStringLiteral("hold_bill")));
    // Each command bar button's objectName paired with the objectName of the dialog it opens; the
    // three bill buttons share one list screen.
    const QList<std::pair<QString, QString>> screens{
        {u"hold_bill"_s, u"holdBillPage"_s}, {u"select_employee"_s, u"findEmployee"_s},
        {u"restart"_s, u"restartDialog"_s},  {u"reprint_bill"_s, u"billList"_s},
        {u"full_bill_vat"_s, u"billList"_s}, {u"cancel_bill"_s, u"billList"_s}};
    for (const auto &[button, page] : screens) {
        QString opened;
        // Set before each click: after 50 ms it records the modal dialog's name and closes it. A
        // message box is closed by clicking its last button, any other dialog by reject().
        QTimer::singleShot(50, qApp, [&opened] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                opened = dialog->objectName();
                if (auto *box = qobject_cast<QMessageBox *>(dialog))
                    box->buttons().last()->click();
                else
                    static_cast<QDialog *>(dialog)->reject();
            }
        });
        QTest::mouseClick(screen->commandBar()->findChild<QPushButton *>(button), Qt::LeftButton);
        QTRY_COMPARE(opened, page);
    }
    // After the cash drawer button the one scanned row is still stored.
    screen->state().onScan(QStringLiteral("885"));
    QTest::mouseClick(screen->commandBar()->findChild<QPushButton *>(QStringLiteral("open_cash_drawer")),
                      Qt::LeftButton);
    // The queued work of the click runs before the stored rows are counted.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(storedRows().size(), std::size_t(1));
    bool menuOpened = false;
    // The main-menu button goes through the openMainMenu hook, which here only notes the call.
    saleHooks().openMainMenu = [&](QWidget *) { menuOpened = true; };
    QTest::mouseClick(screen->commandBar()->findChild<QPushButton *>(QStringLiteral("main_screen")),
                      Qt::LeftButton);
    QTRY_VERIFY(menuOpened);
}

// Clearing an order that holds money already taken asks, after the restart's own confirmation,
// what becomes of it, naming each payment: kept, the order stays as it is; given back, the shift
// records it and the order clears. The question lies within a 1024 x 768 screen.
void TestSaleCommands::restartAsksAboutTheMoneyTaken_data()
{
    QTest::addColumn<bool>("giveBack");
    QTest::addColumn<QString>("languageCode");
    QTest::addColumn<QSize>("size");
    QTest::newRow("keep the order") << false << u"th"_s << QSize(1024, 768);
    QTest::newRow("give the money back") << true << u"th"_s << QSize(1024, 768);
    QTest::newRow("give the money back, in English on 1366 x 768") << true << u"en"_s << QSize(1366, 768);
    QTest::newRow("keep the order, in English on 1920 x 1080") << false << u"en"_s << QSize(1920, 1080);
}

void TestSaleCommands::restartAsksAboutTheMoneyTaken()
{
    QFETCH(bool, giveBack);
    QFETCH(QString, languageCode);
    QFETCH(QSize, size);
    // The language is switched for this row and restored by the guard on every exit, failures
    // included.
    const QString before = appState().userLanguage;
    appState().userLanguage = languageCode;
    languageSelect();
    const auto restoreLanguage = qScopeGuard([before] {
        appState().userLanguage = before;
        languageSelect();
    });
    auto screen = openScreen(PosScreen::Arrangement::tablet, size);
    // Soup, priced 150, is scanned, so the QR payment of 100 below does not cover it.
    screen->state().onScan(QStringLiteral("887"));
    {
        // The QR tab's record of a confirmed payment.
        PaymentSession page(appState().activeHoldCode, 1, PosScreenModeEnum::posSale);
        page.open();
        page.pay().qr.emplace_back(100.0, u"0812345678"_s, u"PromptPay"_s);
        page.refresh();
    }
    // The sale screen shows the money taken beside the total.
    screen->state().processEventRefresh();
    auto *taken = screen->findChild<QLabel *>(u"takenBadge"_s);
    QVERIFY(taken && taken->isVisible());
    QVERIFY2(taken->text().contains(u"100.00"_s), qPrintable(taken->text()));
    // The badge must lie wholly within the window, at every size in the data.
    QVERIFY(QRect(QPoint(0, 0), screen->size())
                .contains(QRect(taken->mapTo(screen.get(), QPoint(0, 0)), taken->size())));
    if (!giveBack)
        QVERIFY(!saveScreenshot(screen.get(), u"sale_money_taken_"_s + languageCode).isEmpty());
    QString asked;
    QRect askedAt;
    // The first dialog must be the restart confirmation. The watcher for the second dialog is
    // armed before the restart button is clicked and skips the confirmation while it is still the
    // active one.
    whenDialogShown([&](QWidget *first) {
        auto *confirm = qobject_cast<QMessageBox *>(first);
        QVERIFY(confirm && confirm->objectName() == u"restartDialog"_s);
        whenDialogShown([&, confirm](QWidget *second) {
            if (second == confirm)
                return;
            auto *box = qobject_cast<QMessageBox *>(second);
            QVERIFY(box);
            asked = box->objectName() + u": "_s + box->text();
            // The frame geometry includes the window frame, so the whole box is checked against
            // the screen size.
            askedAt = box->frameGeometry();
            QVERIFY(!saveScreenshot(box, u"sale_restart_money_taken_"_s + languageCode).isEmpty());
            for (QAbstractButton *b : box->buttons())
                if (b->text() == language(giveBack ? u"give_back_and_restart"_s : u"keep_order"_s))
                    b->click();
        });
        for (QAbstractButton *b : confirm->buttons())
            if (b->text() == language(u"restart"_s))
                b->click();
    });
    QTest::mouseClick(screen->commandBar()->findChild<QPushButton *>(QStringLiteral("restart")),
                      Qt::LeftButton);
    QTRY_VERIFY(!asked.isEmpty());
    // The question must name the payment: its amount and its channel.
    QVERIFY2(asked.startsWith(u"restartTendersDialog: "_s) && asked.contains(u"100.00"_s) &&
                 asked.contains(u"PromptPay"_s),
             qPrintable(asked));
    QVERIFY2(
        QRect(QPoint(0, 0), size).contains(askedAt),
        qPrintable(
            u"%1,%2 %3x%4"_s.arg(askedAt.x()).arg(askedAt.y()).arg(askedAt.width()).arg(askedAt.height())));
    const auto shifts = objectBoxStore()->box<ShiftObjectBoxStruct>().getAll().value();
    const auto kept = objectBoxStore()->box<TenderObjectBoxStruct>().getAll().value();
    // Giving back clears the order's rows and its tender and writes one shift that holds the 100.
    // Keeping the order leaves one row and one tender and writes no shift.
    QCOMPARE(storedRows().size(), std::size_t(giveBack ? 0 : 1));
    QCOMPARE(kept.size(), std::size_t(giveBack ? 0 : 1));
    QCOMPARE(shifts.size(), std::size_t(giveBack ? 1 : 0));
    if (giveBack)
        QCOMPARE(shifts[0].promptpay, 100.0);
    screen->state().processEventRefresh();
    // The taken badge disappears only when the money was given back.
    QCOMPARE(taken->isVisible(), !giveBack);
}

void TestSaleCommands::commandBarRows_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rows");
    QTest::newRow("600") << 600 << 1;
    // The exact widths 500 and 200 still take the fewer rows: 500 gives one row, 200 gives two.
    QTest::newRow("exactly 500") << 500 << 1;
    QTest::newRow("300") << 300 << 2;
    QTest::newRow("exactly 200") << 200 << 2;
    QTest::newRow("150") << 150 << 3;
}

void TestSaleCommands::commandBarRows()
{
    QFETCH(int, width);
    QFETCH(int, rows);
    // rowsFor is called without any screen.
    QCOMPARE(CommandBar::rowsFor(width), rows);
}

QTEST_MAIN(TestSaleCommands)
#include "tst_salecommands.moc"
