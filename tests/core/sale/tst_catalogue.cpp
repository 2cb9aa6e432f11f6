/*
 * Exercises the sale screen's product catalogue against a small category tree: food with one
 * sub-category noodle, drink, and a category whose code list is not a JSON array. Each test starts
 * from init, which resets the fixture and the shared catalogue, writes the tree and restarts
 * ProductCategoryBloc so the top level is read afresh. The tests cover loading products by
 * category, opening categories along a path, recounting badges from an order and computing grid
 * columns. The last test applies a back-office category page through cloud::applyMasterPage and
 * checks that the open path, lower row and cards follow it.
 */
#include "sale/catalogue.h"
#include "sale/searchholders.h"

#include "salefixture.h"

#include "cloud/masterdataapply.h"
#include "cloud/masterdatarecords.h"
#include "cloud/syncstate.h"
#include "common/translation.h"
#include "model/languagedatamodel.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/storeopen.h"

#include <QTest>

using namespace zelu;
using namespace zelu::testsupport;
using namespace Qt::StringLiterals;

namespace
{

// Builds a stored category row whose code list is a JSON array of objects holding only a barcode,
// in the order given, so a repeated barcode stays repeated. For example, barcodes 885 and 886 give
// [{"barcode":"885"},{"barcode":"886"}], and no barcodes give []. category_count is set from
// children; init passes 1 only for food, the one category with a sub-category.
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

// A category as a page of the back office sends it: "guid/parent/name", its products "885,887".
Json categoryPageRow(const QString &row, const QString &barcodes = {})
{
    // parts.value returns an empty string for a missing part, so "food//name" yields an empty
    // parent, which makes the row a top-level category.
    const QStringList parts = row.split(QLatin1Char('/'));
    cloud::SyncCategoryModel c;
    c.guidfixed = parts.value(0);
    c.parentguid = parts.value(1);
    c.names = QList<LanguageDataModel>{LanguageDataModel{QStringLiteral("th"), parts.value(2)}};
    c.xsorts = QList<cloud::SortDataModel>{cloud::SortDataModel{QStringLiteral("x"), 9}};
    QList<cloud::SyncCategoryCodeListModel> codes;
    // SkipEmptyParts keeps an empty barcodes argument from producing one code entry with an empty
    // barcode.
    for (const QString &b : barcodes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        cloud::SyncCategoryCodeListModel code;
        code.barcode = b;
        codes.append(code);
    }
    c.codelist = codes;
    return c.toJson();
}

// Reduces categories to their guids in the same order, so a whole row can be compared with a
// QStringList.
QStringList guidsOf(const std::vector<ProductCategoryObjectBoxStruct> &categories)
{
    QStringList guids;
    for (const auto &c : categories)
        guids.append(c.guid_fixed);
    return guids;
}

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private:
    // Opened once under the name "catalogue" in initTestCase, reset before each test in init and
    // closed in cleanupTestCase.
    SaleStoreFixture m_fixture;

private Q_SLOTS:
    void initTestCase() { m_fixture.open(QStringLiteral("catalogue")); }
    void init()
    {
        m_fixture.reset();
        // The catalogue object is shared across tests, so its path, selection and products are
        // cleared before the tree is written again.
        catalogue().reset();
        std::vector<ProductCategoryObjectBoxStruct> tree{
            category(u"food"_s, u""_s, 1, {u"885"_s, u"999"_s, u"885"_s, u"887"_s}, 1),
            category(u"drink"_s, u""_s, 2, {u"886"_s}), category(u"noodle"_s, u"food"_s, 1, {u"887"_s}),
            category(u"broken"_s, u""_s, 3)};
        // The fourth row's code list becomes text that is not a JSON array, so loading products
        // for broken has to cope with an unreadable list.
        tree[3].codelist = QStringLiteral("{not a list");
        // food's list holds 885 twice and 999; the product test expects only 885, 885, 887, so 999
        // is the barcode with no product.
        QVERIFY(ProductCategoryHelper().insertMany(tree).ok());
        // Restarting the bloc after the insert makes the catalogue's lower row start as the three
        // top-level categories.
        ProductCategoryBloc().start();
    }
    void cleanupTestCase() { m_fixture.close(); }

    void productsFollowTheCodeList();
    void pathRules();
    void badgesCountTheOrder();
    void columns_data();
    void columns();
    void categoryPagesReachTheCatalogue_data();
    void categoryPagesReachTheCatalogue();
};

// The code list's order, a barcode twice gives two cards, one without a product none, and an
// unreadable code list an empty grid.
void TestCatalogue::productsFollowTheCodeList()
{
    // food's code list is 885, 999, 885, 887: 999 has no product and gives no card, while the
    // duplicate 885 gives two cards, leaving three. children then holds food's single
    // sub-category, noodle.
    QVERIFY(catalogue().loadProductByCategory(QStringLiteral("food")).ok());
    QStringList shown;
    for (const auto &p : catalogue().products())
        shown.append(p.barcode);
    QCOMPARE(shown, (QStringList{u"885"_s, u"885"_s, u"887"_s}));
    QCOMPARE(catalogue().children().size(), std::size_t(1));
    QVERIFY(catalogue().loadProductByCategory(QString()).ok()); // "" keeps what is shown
    QCOMPARE(catalogue().products().size(), std::size_t(3));
    // The unreadable code list still loads without error and yields no cards.
    QVERIFY(catalogue().loadProductByCategory(QStringLiteral("broken")).ok());
    QVERIFY(catalogue().products().empty());
}

void TestCatalogue::pathRules()
{
    Catalogue &c = catalogue();
    // Before any category is opened, the lower row is the three top-level categories written in
    // init.
    QCOMPARE(c.lowerRow().size(), std::size_t(3)); // the top level
    QVERIFY(c.openCategory(category(u"drink"_s, u""_s, 2), true).ok());
    QVERIFY(c.path().empty()); // a top-level category without children never enters the path
    // food is passed with category_count 1, so it enters the path and its child noodle becomes the
    // lower row.
    QVERIFY(c.openCategory(category(u"food"_s, u""_s, 1, {}, 1), true).ok());
    QCOMPARE(c.path().size(), std::size_t(1));
    QCOMPARE(c.lowerRow()[0].guid_fixed, QStringLiteral("noodle"));
    // Opening noodle a second time checks that the path gains no duplicate entry.
    QVERIFY(c.openCategory(category(u"noodle"_s, u"food"_s, 1), true).ok());
    QVERIFY(c.openCategory(category(u"noodle"_s, u"food"_s, 1), true).ok());
    QCOMPARE(c.path().size(), std::size_t(2)); // never twice
    QCOMPARE(c.lowerRow().size(), std::size_t(3)); // no children: the top level again
    // Reopening food from the path with the second argument false leaves noodle after it in the
    // path.
    QVERIFY(c.openCategory(c.path()[0], false).ok());
    QCOMPARE(c.path().size(), std::size_t(2)); // the path row never shortens the path
    c.reset();
    QVERIFY(c.path().empty());
    QVERIFY(c.selectedCategoryGuid().isEmpty());
    QCOMPARE(c.products().size(), std::size_t(3)); // the grid keeps the last category
}

void TestCatalogue::badgesCountTheOrder()
{
    // The loaded cards are 885, 885, 887 in that order, so index 0 is an 885 card and index 2 is
    // the 887 card.
    QVERIFY(catalogue().loadProductByCategory(QStringLiteral("food")).ok());
    PosProcessModel order;
    order.details.resize(3);
    order.details[0].barcode = u"885"_s;
    order.details[0].qty = 1.5;
    order.details[1].barcode = u"887"_s;
    order.details[1].qty = 2;
    order.details[1].is_void = true;
    order.details[2].barcode = u"885"_s;
    order.details[2].qty = 1;
    // Badges sum the quantity per barcode over lines that are not voided. 885 gets 1.5 + 1 = 2.5
    // on its card, while 887 gets 0 because its only line is void.
    catalogue().recountBadges(order);
    QCOMPARE(catalogue().products()[0].product_count, 2.5);
    QCOMPARE(catalogue().products()[2].product_count, 0.0);
}

void TestCatalogue::columns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("expected");
    // A width of 960 at scale 1.0 gives 8 columns and at 1.6 gives 5. A width of 900 still gives
    // 8, and a width narrower than one card still yields one column.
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
    // The third argument is false in every row, so only that setting of columns is covered.
    QCOMPARE(Catalogue::columns(width, scale, false), expected);
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"

// The catalogue down food > noodle (or, with `noneSelected`, as a sale screen starts after that:
// no path, the sub-categories of food kept); a category page applied, then the catalogue read
// again as the open sale screen does when the page's hook tells it.
void TestCatalogue::categoryPagesReachTheCatalogue_data()
{
    QTest::addColumn<bool>("noneSelected");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("written"); // "guid/parent/name" with the products after a "|"
    QTest::addColumn<int>("hookCalls");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("firstPathName");
    QTest::addColumn<QStringList>("lowerRow");
    QTest::addColumn<QStringList>("cards");

    const QStringList none;
    // Every row starts from food opened and then noodle, with path food, noodle and noodle's card
    // 887. Rewriting food as a top-level row with a new name keeps it in the path and renames the
    // path entry. noodle has no children, so the lower row is the top level read back in the order
    // the test expects.
    QTest::newRow("path entry renamed")
        << false << none << QStringList{u"food//อาหารจานเดียว|885,887"_s} << 1
        << QStringList{u"food"_s, u"noodle"_s} << u"อาหารจานเดียว"_s
        << QStringList{u"drink"_s, u"broken"_s, u"food"_s} << QStringList{u"887"_s};
    // Adding ramen under noodle gives the open category a child, so ramen becomes the lower row
    // while the path and cards stay.
    QTest::newRow("open category gets a sub-category")
        << false << none << QStringList{u"ramen/noodle/ราเมง"_s} << 1 << QStringList{u"food"_s, u"noodle"_s}
        << u""_s << QStringList{u"ramen"_s} << QStringList{u"887"_s};
    // Rewriting noodle's code list replaces the cards in the new list's order, 886 then 885.
    QTest::newRow("open category's products change")
        << false << none << QStringList{u"noodle/food/ก๋วยเตี๋ยว|886,885"_s} << 1
        << QStringList{u"food"_s, u"noodle"_s} << u""_s << QStringList{u"food"_s, u"drink"_s, u"broken"_s}
        << QStringList{u"886"_s, u"885"_s};
    // Removing the open category drops it from the path, leaves food there and empties the grid.
    QTest::newRow("open category removed")
        << false << QStringList{u"noodle"_s} << none << 1 << QStringList{u"food"_s} << u""_s
        << QStringList{u"food"_s, u"drink"_s, u"broken"_s} << QStringList{};
    // An empty page calls no hook and sets no refresh flag, and nothing read back changes.
    QTest::newRow("empty page") << false << none << none << 0 << QStringList{u"food"_s, u"noodle"_s} << u""_s
                                << QStringList{u"food"_s, u"drink"_s, u"broken"_s} << QStringList{u"887"_s};
    // With the path cleared, the lower row still holds food's sub-categories, so a new sibling
    // under food appears beside noodle and the cards stay food's three.
    QTest::newRow("none selected, a sibling added")
        << true << none << QStringList{u"udon/food/อุด้ง"_s} << 1 << QStringList{} << u""_s
        << QStringList{u"noodle"_s, u"udon"_s} << QStringList{u"885"_s, u"885"_s, u"887"_s};
    // Once the kept sub-category is removed, no sub-category of food is left to show and the lower
    // row falls back to the top level.
    QTest::newRow("none selected, the kept one removed")
        << true << QStringList{u"noodle"_s} << none << 1 << QStringList{} << u""_s
        << QStringList{u"food"_s, u"drink"_s, u"broken"_s} << QStringList{u"885"_s, u"885"_s, u"887"_s};
}

void TestCatalogue::categoryPagesReachTheCatalogue()
{
    QFETCH(bool, noneSelected);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, written);
    QFETCH(int, hookCalls);
    QFETCH(QStringList, path);
    QFETCH(QString, firstPathName);
    QFETCH(QStringList, lowerRow);
    QFETCH(QStringList, cards);

    Catalogue &c = catalogue();
    // Uses the food row as stored rather than one built with category().
    const auto food = ProductCategoryHelper().selectByCategoryGuidFindFirst(QStringLiteral("food")).value().value();
    QVERIFY(c.openCategory(food, true).ok());
    if (noneSelected) {
        // clearPath leaves food's sub-categories in the lower row, as the sale screen has them
        // when it starts.
        c.clearPath();
    } else {
        // After food is opened, children() holds noodle alone.
        const ProductCategoryObjectBoxStruct noodle = c.children().at(0);
        QVERIFY(c.openCategory(noodle, true).ok());
    }

    // The page carries a remove list of guids and a new list of category rows; both arrays are
    // present even when empty.
    Json page{{"remove", Json::array()}, {"new", Json::array()}};
    for (const QString &key : removed)
        page["remove"].push_back(Json{{"guidfixed", key.toStdString()}});
    for (const QString &row : written)
        page["new"].push_back(categoryPageRow(row.section(QLatin1Char('|'), 0, 0), row.section(QLatin1Char('|'), 1)));
    int calls = 0;
    // The global hooks are saved and restored around the apply, so the counting lambda, which
    // captures a local, does not stay installed after this test.
    const cloud::ApplyHooks saved = cloud::applyHooks();
    cloud::applyHooks().categoriesApplied = [&calls] { ++calls; };
    // The refresh flag is cleared first, so the check below shows that the apply itself set it.
    cloud::syncState().syncRefreshProductCategory = false;
    const auto applied = cloud::applyMasterPage(*objectBoxStore(), cloud::MasterModule::Category, page);
    cloud::applyHooks() = saved;
    QVERIFY(applied.ok());
    QCOMPARE(calls, hookCalls);
    QCOMPARE(cloud::syncState().syncRefreshProductCategory, hookCalls > 0);
    // takeCategoriesChanged reports the change mark and clears it, so a second call returns false.
    QCOMPARE(takeCategoriesChanged(), hookCalls > 0);
    QVERIFY(!takeCategoriesChanged()); // taken once

    ProductCategoryBloc().start(); // the top level, read again by the screen's loader
    // Rebuilds the path, lower row and cards from the store, as the screen does after the hook.
    QVERIFY(c.reloadCategories().ok());
    QCOMPARE(guidsOf(c.path()), path);
    // Only the rename row checks a name; the other rows leave firstPathName empty.
    if (!firstPathName.isEmpty())
        QCOMPARE(getNameFromJsonLanguage(c.path().front().names, QStringLiteral("th")), firstPathName);
    QCOMPARE(guidsOf(c.lowerRow()), lowerRow);
    QStringList shown;
    for (const auto &p : c.products())
        shown.append(p.barcode);
    QCOMPARE(shown, cards);
}
