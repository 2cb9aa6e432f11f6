#include "sale/catalogue.h"
#include "sale/searchholders.h"

#include "salefixture.h"

#include "store/helpers/cataloguehelpers.h"

#include <QTest>

using namespace zelu;
using namespace zelu::testsupport;

namespace
{

ProductCategoryObjectBoxStruct category(const QString &guid, const QString &parent, std::int64_t order,
                                        const QStringList &barcodes = {}, std::int64_t children = 0)
{
    ProductCategoryObjectBoxStruct c;
    c.guid_fixed = guid;
    c.parent_guid_fixed = parent;
    c.xorder = order;
    c.category_count = children;
    QStringList entries;
    for (const QString &b : barcodes)
        entries.append(QStringLiteral(R"({"barcode":"%1"})").arg(b));
    c.codelist = QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
    return c;
}

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private:
    SaleStoreFixture m_fixture;

private Q_SLOTS:
    void initTestCase() { m_fixture.open(QStringLiteral("catalogue")); }
    void init()
    {
        m_fixture.reset();
        catalogue().reset();
        std::vector<ProductCategoryObjectBoxStruct> tree{
            category("food", "", 1, {"885", "999", "885", "887"}, 1), category("drink", "", 2, {"886"}),
            category("noodle", "food", 1, {"887"}), category("broken", "", 3)};
        tree[3].codelist = QStringLiteral("{not a list");
        QVERIFY(ProductCategoryHelper().insertMany(tree).ok());
        ProductCategoryBloc().start();
    }
    void cleanupTestCase() { m_fixture.close(); }

    void productsFollowTheCodeList();
    void pathRules();
    void badgesCountTheOrder();
    void columns_data();
    void columns();
};

// The code list's order, a barcode twice gives two cards, one without a product none, and an
// unreadable code list an empty grid.
void TestCatalogue::productsFollowTheCodeList()
{
    QVERIFY(catalogue().loadProductByCategory(QStringLiteral("food")).ok());
    QStringList shown;
    for (const auto &p : catalogue().products())
        shown.append(p.barcode);
    QCOMPARE(shown, (QStringList{"885", "885", "887"}));
    QCOMPARE(catalogue().children().size(), std::size_t(1));
    QVERIFY(catalogue().loadProductByCategory(QString()).ok()); // "" keeps what is shown
    QCOMPARE(catalogue().products().size(), std::size_t(3));
    QVERIFY(catalogue().loadProductByCategory(QStringLiteral("broken")).ok());
    QVERIFY(catalogue().products().empty());
}

void TestCatalogue::pathRules()
{
    Catalogue &c = catalogue();
    QCOMPARE(c.lowerRow().size(), std::size_t(3)); // the top level
    QVERIFY(c.openCategory(category("drink", "", 2), true).ok());
    QVERIFY(c.path().empty()); // a top-level category without children never enters the path
    QVERIFY(c.openCategory(category("food", "", 1, {}, 1), true).ok());
    QCOMPARE(c.path().size(), std::size_t(1));
    QCOMPARE(c.lowerRow()[0].guid_fixed, QStringLiteral("noodle"));
    QVERIFY(c.openCategory(category("noodle", "food", 1), true).ok());
    QVERIFY(c.openCategory(category("noodle", "food", 1), true).ok());
    QCOMPARE(c.path().size(), std::size_t(2)); // never twice
    QCOMPARE(c.lowerRow().size(), std::size_t(3)); // no children: the top level again
    QVERIFY(c.openCategory(c.path()[0], false).ok());
    QCOMPARE(c.path().size(), std::size_t(2)); // the path row never shortens the path
    c.reset();
    QVERIFY(c.path().empty());
    QVERIFY(c.selectedCategoryGuid().isEmpty());
    QCOMPARE(c.products().size(), std::size_t(3)); // the grid keeps the last category
}

void TestCatalogue::badgesCountTheOrder()
{
    QVERIFY(catalogue().loadProductByCategory(QStringLiteral("food")).ok());
    PosProcessModel order;
    order.details.resize(3);
    order.details[0].barcode = "885";
    order.details[0].qty = 1.5;
    order.details[1].barcode = "887";
    order.details[1].qty = 2;
    order.details[1].is_void = true;
    order.details[2].barcode = "885";
    order.details[2].qty = 1;
    catalogue().recountBadges(order);
    QCOMPARE(catalogue().products()[0].product_count, 2.5);
    QCOMPARE(catalogue().products()[2].product_count, 0.0);
}

void TestCatalogue::columns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("expected");
    QTest::newRow("960 at 1") << 960 << 1.0 << 8;
    QTest::newRow("960 at 1.6") << 960 << 1.6 << 5;
    QTest::newRow("900 rounds up") << 900 << 1.0 << 8;
    QTest::newRow("narrower than a card") << 100 << 1.0 << 1;
}

void TestCatalogue::columns()
{
    QFETCH(int, width);
    QFETCH(double, scale);
    QFETCH(int, expected);
    QCOMPARE(Catalogue::columns(width, scale, false), expected);
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
