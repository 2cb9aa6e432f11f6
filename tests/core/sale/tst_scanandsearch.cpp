/*
 * Tests the key-timing scan collector and the search holders for employees, products and
 * categories against one sale store fixture. Each search test fills the store through the
 * catalogue helpers, drives a holder with start, and reads its state, results and stateChanged
 * signals. The fixture is opened once per run and reset before every test, and the pluggable
 * product text search is cleared again so other tests search the store.
 */
#include "sale/scancollector.h"
#include "sale/searchholders.h"

#include "salefixture.h"

#include "store/helpers/cataloguehelpers.h"

#include <QSignalSpy>
#include <QTest>

using namespace zelu;
using namespace zelu::testsupport;
using namespace Qt::StringLiterals;

// Lets QSignalSpy hold LoadState arguments and lets value<LoadState>() read them back from a
// recorded signal.
Q_DECLARE_METATYPE(zelu::LoadState)

class TestScanAndSearch : public QObject
{
    Q_OBJECT

private:
    SaleStoreFixture m_fixture;

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<LoadState>();
        m_fixture.open(QStringLiteral("salesearch"));
    }
    void init() { m_fixture.reset(); }
    void cleanupTestCase()
    {
        productTextSearch() = nullptr;
        m_fixture.close();
    }

    void scanCollector_data();
    void scanCollector();
    void employeeSearchOffersEnabledEmployeesOnly();
    void productSearch();
    void productSearchGoesThroughThePluggableSearch();
    void categoriesLoadTwiceInARow();
};

// Keys as (milliseconds since the first, text), an Enter as "\n": what each Enter delivers.
void TestScanAndSearch::scanCollector_data()
{
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("scans");

    QTest::newRow("scanner burst") << QList<int>{0, 5, 10, 15, 20} << u"8851\n"_s << QStringList{u"8851"_s};
    // Gaps of 300 ms are too slow for a scan, so the characters are dropped and Enter delivers an
    // empty string.
    QTest::newRow("slow typist") << QList<int>{0, 300, 600, 900} << u"885\n"_s << QStringList{u""_s};
    // The 500 ms gap after "9" discards it, and "1", "2" and Enter, 5 ms apart, deliver "12".
    QTest::newRow("pause then burst") << QList<int>{0, 500, 505, 510}
                                      << u"9"
                                         u"12\n"_s
                                      << QStringList{u"12"_s};
    // Gaps of exactly 200 ms still count as one scan, so the limit is inclusive.
    QTest::newRow("gap exactly at the limit keeps")
        << QList<int>{0, 200, 400} << u"12\n"_s << QStringList{u"12"_s};
    QTest::newRow("two scans") << QList<int>{0, 5, 10, 50, 55, 60} << u"12\n34\n"_s
                               << QStringList{u"12"_s, u"34"_s};
    QTest::newRow("blanks kept") << QList<int>{0, 5, 10, 15} << u" 1 \n"_s << QStringList{u" 1 "_s};
}

void TestScanAndSearch::scanCollector()
{
    QFETCH(QList<int>, times);
    QFETCH(QString, keys);
    QFETCH(QStringList, scans);

    // The collector reads time through this lambda, which captures now by reference, so setting
    // now before each key fakes the clock.
    std::int64_t now = 0;
    ScanCollector collector([&now] { return now; });
    QStringList delivered;
    for (int i = 0; i < keys.size(); ++i) {
        // QList::value returns 0 past the end, though every row gives one time per character.
        now = times.value(i);
        if (keys[i] == QLatin1Char('\n'))
            delivered.append(collector.enter());
        else
            collector.addCharacter(keys.mid(i, 1));
    }
    QCOMPARE(delivered, scans);
}

void TestScanAndSearch::employeeSearchOffersEnabledEmployeesOnly()
{
    std::vector<EmployeeObjectBoxStruct> staff(3);
    staff[0].code = u"E1"_s;
    staff[0].name = u"สมชาย"_s;
    staff[0].is_enabled = true;
    staff[1].code = u"E2"_s;
    staff[1].name = u"สมหญิง"_s;
    staff[1].is_enabled = false;
    staff[2].code = u"E3"_s;
    staff[2].name = u"Somsak"_s;
    staff[2].is_enabled = true;
    staff[2].profile_picture = u"http://127.0.0.1/e3.png"_s;
    for (auto &e : staff)
        e.guidfixed = e.code;
    const VoidResult stored = employeeHelper().insertMany(staff);
    QVERIFY2(stored.ok(), qPrintable(stored.ok() ? QString() : stored.error().toString()));

    FindEmployeeByNameBloc bloc;
    QSignalSpy states(&bloc, &LoadHolder::stateChanged);
    // A blank query lists every enabled employee: E1 and E3 of the three.
    bloc.start(QStringLiteral(" "));
    QCOMPARE(bloc.state(), LoadState::success);
    QCOMPARE(bloc.results().size(), 2);
    // E1 has no profile picture, so the third field compares as an empty string.
    QCOMPARE(bloc.results()[0], (FindEmployeeModel{u"E1"_s, u"สมชาย"_s, u""_s}));
    QCOMPARE(bloc.results()[1].profile_picture, QStringLiteral("http://127.0.0.1/e3.png"));
    bloc.start(QStringLiteral("สม"));
    QCOMPARE(bloc.results().size(), 1); // never the disabled สมหญิง
    bloc.finish();
    // Two starts and the finish together emit five state changes, and the last is stop.
    QCOMPARE(states.size(), 5);
    QCOMPARE(states.last().at(0).value<LoadState>(), LoadState::stop);
}

void TestScanAndSearch::productSearch()
{
    std::vector<ProductBarcodeObjectBoxStruct> many;
    // Sixty products with codes 7000 to 7059 share one name, more than the search limit.
    for (int i = 0; i < 60; ++i)
        many.push_back(product(QStringLiteral("70%1").arg(i, 2, 10, QLatin1Char('0')), u"ก๋วยเตี๋ยว"_s, 40));
    QVERIFY(productBarcodeHelper().insertMany(many).ok());

    FindItemByCodeNameBarcodeBloc bloc;
    bloc.start(QStringLiteral("   "));
    QCOMPARE(bloc.state(), LoadState::success);
    QVERIFY(bloc.results().isEmpty());

    bloc.start(QStringLiteral("ก๋วยเตี๋ยว"));
    // The matches are capped at searchLimit, not all sixty.
    QCOMPARE(bloc.results().size(), FindItemByCodeNameBarcodeBloc::searchLimit);
    // No product with this name is inserted here, so it is already in the store when the test
    // starts.
    bloc.start(QStringLiteral("ข้าวผัด"));
    QCOMPARE(bloc.results().size(), 1);
    const FindItemModel &row = bloc.results()[0];
    QCOMPARE(row.barcode, QStringLiteral("885"));
    QCOMPARE(row.item_code, QStringLiteral("I885"));
    QCOMPARE(row.qty, 1.0);
    bloc.start(QStringLiteral("item 886"));
    QCOMPARE(bloc.results().size(), 1);
    QCOMPARE(bloc.results()[0].barcode, QStringLiteral("886"));
}

void TestScanAndSearch::productSearchGoesThroughThePluggableSearch()
{
    QString asked;
    int limit = 0;
    // The replacement records the text and limit the bloc asks with and fails for the text
    // "broken".
    productTextSearch() = [&](const QString &text, int l) -> Result<std::vector<ProductBarcodeObjectBoxStruct>> {
        asked = text;
        limit = l;
        if (text == QStringLiteral("broken"))
            return makeError(u"index"_s, u"index not built"_s);
        return std::vector<ProductBarcodeObjectBoxStruct>{product(u"1"_s, u"หนึ่ง"_s, 1)};
    };
    FindItemByCodeNameBarcodeBloc bloc;
    bloc.start(QStringLiteral("x"));
    QCOMPARE(asked, QStringLiteral("x"));
    // The bloc passes a limit of 50 to the pluggable search.
    QCOMPARE(limit, 50);
    QCOMPARE(bloc.results().size(), 1);
    bloc.start(QStringLiteral("broken"));
    // After an error the state stays loading and the earlier single result remains.
    QCOMPARE(bloc.state(), LoadState::loading); // a failed source leaves the list as it was
    QCOMPARE(bloc.results().size(), 1);
    productTextSearch() = nullptr;
}

void TestScanAndSearch::categoriesLoadTwiceInARow()
{
    // Two top-level categories with xorder 2 and 1, and a child under "a".
    std::vector<ProductCategoryObjectBoxStruct> tree(3);
    tree[0].guid_fixed = u"b"_s;
    tree[0].xorder = 2;
    tree[1].guid_fixed = u"a"_s;
    tree[1].xorder = 1;
    tree[2].guid_fixed = u"child"_s;
    tree[2].parent_guid_fixed = u"a"_s;
    QVERIFY(ProductCategoryHelper().insertMany(tree).ok());
    ProductCategoryBloc bloc;
    QSignalSpy states(&bloc, &LoadHolder::stateChanged);
    bloc.start();
    bloc.start();
    // Each start emits two state changes, so the second start does not pile up on the first.
    QCOMPARE(states.size(), 4);
    // Only the two top-level categories are listed, with "a" first because its xorder of 1 sorts
    // before 2.
    QCOMPARE(productCategoryList().size(), std::size_t(2));
    QCOMPARE(productCategoryList()[0].guid_fixed, QStringLiteral("a"));
}

QTEST_GUILESS_MAIN(TestScanAndSearch)
#include "tst_scanandsearch.moc"
