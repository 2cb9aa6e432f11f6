// The category rows of the sale screen: they scroll sideways within the catalogue (a shop with
// many categories never widens the window), can be dragged, make their cards only as they come
// into view, show a category's picture, and an order change remakes no card.
#include "ui/sale/cataloguepanel.h"
#include "ui/sale/categorybar.h"
#include "ui/sale/orderlistview.h"
#include "ui/sale/posscreen.h"

#include "core/sale/salefixture.h"
#include "support/screenshot.h"

#include "common/keyvaluestore.h"
#include "common/paths.h"
#include "common/translation.h"
#include "sale/catalogue.h"
#include "sale/posscreenstate.h"
#include "store/entities/productcategoryobjectboxstruct.h"
#include "store/entities/userlogin.h"
#include "store/helpers/cataloguehelpers.h"

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace zelu;
using namespace zelu::ui;
using namespace zelu::testsupport;
using namespace Qt::StringLiterals;

class TestCategoryRow : public QObject
{
    Q_OBJECT

private:
    SaleStoreFixture m_fixture;
    QTemporaryDir m_settings;

    // `count` top-level categories, the first one holding the three sample products; every
    // third shows a picture (one that never arrives here), the others their colour.
    void storeCategories(int count)
    {
        std::vector<ProductCategoryObjectBoxStruct> tree(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            ProductCategoryObjectBoxStruct &c = tree[std::size_t(i)];
            c.guid_fixed = u"c%1"_s.arg(i);
            c.names = uR"([{"code":"th","name":"หมวดที่ %1"}])"_s.arg(i);
            c.xorder = i;
            c.colorselecthex = u"#FFE082"_s;
            c.use_image_or_color = i % 3 == 1;
            if (c.use_image_or_color)
                c.image_url = u"http://127.0.0.1:9/c%1.png"_s.arg(i);
            if (i == 0)
                c.codelist = uR"([{"barcode":"885"},{"barcode":"886"}])"_s;
        }
        QVERIFY(ProductCategoryHelper().insertMany(tree).ok());
    }

    std::unique_ptr<PosScreen> openScreen(QSize size)
    {
        auto screen = std::make_unique<PosScreen>(PosScreenModeEnum::posSale);
        screen->resize(size);
        screen->setArrangement(PosScreen::Arrangement::tablet);
        screen->show();
        (void)QTest::qWaitForWindowExposed(screen.get());
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        appState().appStorage = std::make_shared<KeyValueStore>(m_settings.filePath(u"settings.json"_s));
        QVERIFY(appState().appStorage->setText(QStringLiteral("network_check_host"), QString()).ok());
        QVERIFY(loadLanguageTable(paths::assetPath(QStringLiteral("language.json"))).ok());
        appState().userLanguage = QStringLiteral("th");
        userLogin() = EmployeeObjectBoxStruct();
        userLogin()->code = QStringLiteral("E01");
        m_fixture.open(QStringLiteral("categoryrow"));
    }
    void init()
    {
        m_fixture.reset();
        catalogue().reset();
    }

    void rowScrollsWithinTheWindow_data()
    {
        QTest::addColumn<int>("categories");
        QTest::addColumn<QSize>("window");
        QTest::newRow("12 at 1366") << 12 << QSize(1366, 768);
        QTest::newRow("24 at 1366") << 24 << QSize(1366, 768);
        QTest::newRow("24 at 1280") << 24 << QSize(1280, 800);
        QTest::newRow("1000 at 1366") << 1000 << QSize(1366, 768);
    }
    // The window keeps its width; the row holds every category, makes cards only for those in
    // view, and shows the last one once scrolled to the end.
    void rowScrollsWithinTheWindow()
    {
        QFETCH(int, categories);
        QFETCH(QSize, window);
        storeCategories(categories);
        auto screen = openScreen(window);
        CategoryBar *row = screen->cataloguePanel()->categoryRow();
        QTRY_COMPARE(row->categoryCount(), categories);
        QCOMPARE(screen->width(), window.width());
        QVERIFY(screen->cataloguePanel()->minimumSizeHint().width() < 300);
        QVERIFY(row->width() < window.width());
        const int inView = row->viewport()->width() / CategoryBar::pitch + 1;
        QVERIFY2(row->cardsMade() <= inView + 2, qPrintable(QString::number(row->cardsMade())));
        QVERIFY(row->horizontalScrollBar()->maximum() > 0);
        const QString last = u"category_c%1"_s.arg(categories - 1);
        QVERIFY(!row->findChild<QPushButton *>(last));
        row->horizontalScrollBar()->setValue(row->horizontalScrollBar()->maximum());
        auto *card = row->findChild<QPushButton *>(last);
        QVERIFY(card);
        QVERIFY(card->isVisible());
        QVERIFY(row->viewport()->rect().contains(card->mapTo(row->viewport(), card->rect().center())));
        QVERIFY(row->cardsMade() < categories || categories <= 2 * inView);
        if (categories == 24 && window.width() == 1366)
            QVERIFY(!saveScreenshot(screen.get(), QStringLiteral("sale_category_row_24")).isEmpty());
    }

    // Dragging the row scrolls it and opens nothing; a tap without a drag opens the category.
    void dragScrollsTapOpens()
    {
        storeCategories(40);
        auto screen = openScreen({1366, 768});
        CategoryBar *row = screen->cataloguePanel()->categoryRow();
        QTRY_COMPARE(row->categoryCount(), 40);
        auto *first = row->findChild<QPushButton *>(u"category_c0"_s);
        QVERIFY(first);
        QTest::mousePress(first, Qt::LeftButton, {}, QPoint(60, 40));
        QTest::mouseMove(first, QPoint(40, 40));
        QTest::mouseMove(first, QPoint(-140, 40));
        QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(-140, 40));
        // The row follows the pointer (the test's press and moves may differ by a few pixels).
        QVERIFY2(row->horizontalScrollBar()->value() >= 180 && row->horizontalScrollBar()->value() <= 240,
                 qPrintable(QString::number(row->horizontalScrollBar()->value())));
        QVERIFY(catalogue().selectedCategoryGuid().isEmpty());
        QVERIFY(!first->isDown());

        row->horizontalScrollBar()->setValue(0);
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(catalogue().selectedCategoryGuid(), u"c0"_s);
        QCOMPARE(screen->cataloguePanel()->model()->rowCount(), 2);
    }

    // Until a category with products is opened the grid has no cards and says so with the
    // large grey symbol in its middle; a category without products shows it again.
    void emptyGridShowsItsSymbol()
    {
        catalogue() = Catalogue(); // as after program start: no products held from an earlier visit
        storeCategories(3);
        auto screen = openScreen({1366, 768});
        CataloguePanel *panel = screen->cataloguePanel();
        QTRY_COMPARE(panel->categoryRow()->categoryCount(), 3);
        auto *symbol = panel->grid()->viewport()->findChild<QWidget *>(u"emptyGrid"_s);
        QVERIFY(symbol);
        QVERIFY(symbol->isVisible());
        QVERIFY(panel->grid()->viewport()->rect().contains(symbol->geometry()));
        QVERIFY(!saveScreenshot(screen.get(), QStringLiteral("sale_empty_grid")).isEmpty());
        QTest::mouseClick(panel->findChild<QPushButton *>(u"category_c0"_s), Qt::LeftButton);
        QCOMPARE(panel->model()->rowCount(), 2);
        QVERIFY(!symbol->isVisible());
        QTest::mouseClick(panel->findChild<QPushButton *>(u"category_c2"_s), Qt::LeftButton);
        QCOMPARE(panel->model()->rowCount(), 0);
        QVERIFY(symbol->isVisible());
    }

    // A category that shows a picture gets a picture card; the others their coloured card.
    void picturesWhereTheCategoryHasOne()
    {
        storeCategories(6);
        auto screen = openScreen({1366, 768});
        CategoryBar *row = screen->cataloguePanel()->categoryRow();
        QTRY_COMPARE(row->categoryCount(), 6);
        for (int i = 0; i < 6; ++i) {
            auto *card = row->findChild<CategoryCard *>(u"category_c%1"_s.arg(i));
            QVERIFY(card);
            QCOMPARE(card->showsPicture(), i % 3 == 1);
            QCOMPARE(card->name(), u"หมวดที่ %1"_s.arg(i));
        }
    }

    // An order change redraws the changed line and the totals: no category card, product card
    // or unchanged line is made again.
    void scanRemakesNothing()
    {
        storeCategories(300);
        auto screen = openScreen({1366, 768});
        CataloguePanel *panel = screen->cataloguePanel();
        QTRY_COMPARE(panel->categoryRow()->categoryCount(), 300);
        QTest::mouseClick(panel->findChild<QPushButton *>(u"category_c0"_s), Qt::LeftButton);
        (void)screen->state().logInsert(salecommand::addItem, QString(),
                                        {.barcode = u"885"_s, .qty = u"1"_s});
        QApplication::processEvents();
        const QList<CategoryCard *> cards = panel->categoryRow()->findChildren<CategoryCard *>();
        QVERIFY(!cards.isEmpty());
        QSignalSpy gridReset(panel->model(), &QAbstractItemModel::modelReset);
        QSignalSpy listReset(screen->orderList()->model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(screen->orderList()->model(), &QAbstractItemModel::rowsInserted);
        screen->state().onScan(u"886"_s);
        QApplication::processEvents();
        QCOMPARE(screen->orderList()->model()->rowCount(), 2);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(screen->orderList()->model()->lastChangedRows(),
                 2); // the new line; the old one lost the mark
        QCOMPARE(gridReset.count(), 0);
        QCOMPARE(listReset.count(), 0);
        QCOMPARE(panel->categoryRow()->findChildren<CategoryCard *>(), cards);
        QCOMPARE(catalogue().products()[1].product_count, 1.0);
    }
};

QTEST_MAIN(TestCategoryRow)
#include "tst_categoryrow.moc"
