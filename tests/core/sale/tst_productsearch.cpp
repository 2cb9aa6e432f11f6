// The sale screen's product search on the in-memory index answers exactly what the store's own
// search answers (same products, same order), also after master-data pages changed, added and
// removed products, and after the store was changed behind the index's back.

#include "sale/productsearch.h"
#include "sale/searchholders.h"
#include "store/entities/terminalmodel.h"

#include "salefixture.h"

#include "cloud/masterdataapply.h"
#include "store/box.h"
#include "store/helpers/cataloguehelpers.h"

#include <QSignalSpy>
#include <QTest>

using namespace zelu;
using namespace zelu::testsupport;
using namespace Qt::StringLiterals;

namespace
{

// Starts from the fixture's product row for the barcode with the Thai name and 10. It then sets
// the item code, a names JSON holding a "th" and an "en" entry, and name_all as both names joined
// by one space, so a search can match either language, the code or the barcode.
ProductBarcodeObjectBoxStruct named(const QString &barcode, const QString &code, const QString &th, const QString &en)
{
    ProductBarcodeObjectBoxStruct p = product(barcode, th, 10);
    p.item_code = code;
    p.names = QStringLiteral(R"([{"code":"th","name":"%1"},{"code":"en","name":"%2"}])").arg(th, en);
    p.name_all = th + QLatin1Char(' ') + en;
    return p;
}

std::vector<ProductBarcodeObjectBoxStruct> sampleCatalogue()
{
    // Seven distinct dishes and drinks: 8850001–8850003 and 8850005–8850007 share the barcode part
    // "8850" (six rows), while "ABC-12" carries letters and its item code "ic-12" also contains
    // "IC-1".
    std::vector<ProductBarcodeObjectBoxStruct> rows{
        named(u"8850001"_s, u"IC-1"_s, u"ข้าวผัดกุ้ง"_s, u"Fried Rice Shrimp"_s),
        named(u"8850002"_s, u"IC-2"_s, u"ต้มยำกุ้ง"_s, u"Tom Yum Shrimp"_s),
        named(u"8850003"_s, u"BEER-1"_s, u"เบียร์ช้าง"_s, u"Chang Beer"_s),
        named(u"ABC-12"_s, u"ic-12"_s, u"ผัดไทย"_s, u"Pad Thai"_s),
        named(u"8850005"_s, u"DRK-5"_s, u"ชาเย็น"_s, u"Thai Iced Tea"_s),
        named(u"8850006"_s, u"DRK-6"_s, u"โอเลี้ยง"_s, u"Iced Black Coffee"_s),
        named(u"8850007"_s, u"DSR-7"_s, u"ไอศกรีมกะทิ"_s, u"Coconut Ice Cream"_s),
    };
    // Sixty more rows, 99000 to 99059 (zero-padded to three digits), item codes W-0 to W-59, all
    // named "Water n", so a search for "water" finds more than the 50 that either search returns.
    for (int i = 0; i < 60; ++i)
        rows.push_back(named(QStringLiteral("99%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("W-%1").arg(i),
                             QStringLiteral("น้ำเปล่า %1").arg(i), QStringLiteral("Water %1").arg(i)));
    // 67 rows in all; builtWhenTheStoreOpens counts on this size.
    return rows;
}

QStringList barcodesOf(const std::vector<ProductBarcodeObjectBoxStruct> &products)
{
    // Keeps the order of the found products, so comparing two lists checks the order as well as
    // the set.
    QStringList out;
    for (const auto &p : products)
        out.append(p.barcode);
    return out;
}

QStringList fromStore(const QString &text)
{
    // The store's own search, run on the persistent store rather than on the in-memory index; a
    // failure aborts the whole run instead of comparing against nothing.
    auto found = productBarcodeHelper().selectByCodeNameBarCode(text);
    if (!found)
        qFatal("store search failed");
    // Cut to the first 50 to match the limit passed to the index in fromIndex; otherwise "water"
    // would compare 60 against 50.
    if (found->size() > 50)
        found->resize(50);
    return barcodesOf(*found);
}

QStringList fromIndex(const QString &text)
{
    // Asks the index for at most 50 products; the error text goes into the fatal message so a
    // failing build or search shows why.
    auto found = saleProductSearch().search(text, 50);
    if (!found)
        qFatal("index search failed: %s", qPrintable(found.error().toString()));
    return barcodesOf(*found);
}

// One product row of a master-data page as the back office sends it.
Json pageRow(const QString &guid, const QString &barcode, const QString &code, const QString &th, const QString &en)
{
    // The same two-language array serves as group name, product names and unit names, since the
    // page row needs all three and only the product names matter to the search.
    const Json names = Json::array({Json{{"code", "th"}, {"name", th.toStdString()}},
                                    Json{{"code", "en"}, {"name", en.toStdString()}}});
    // "guidfixed" is the key a later page uses to change or remove this product; "barcode" is what
    // the search returns.
    return Json{{"guidfixed", guid.toStdString()},
                {"itemcode", code.toStdString()},
                {"groupcode", "G"},
                {"groupname", names},
                {"barcode", barcode.toStdString()},
                {"names", names},
                {"itemunitcode", "PLATE"},
                {"itemunitnames", names},
                {"imageuri", ""},
                {"useimageorcolor", false},
                {"colorselect", ""},
                {"colorselecthex", "#E9C46A"},
                {"options", Json::array()},
                {"prices", Json::array({Json{{"keynumber", 1}, {"price", 45.0}}})},
                {"isalacarte", false},
                {"ordertypes", Json::array()},
                {"vatcal", 0},
                {"issplitunitprint", false},
                {"foodtype", 0},
                {"isstockforrestaurant", false}};
}

} // namespace

class TestProductSearch : public QObject
{
    Q_OBJECT

private:
    SaleStoreFixture m_fixture;
    // Taken before installProductSearch runs, so cleanupTestCase can put the apply hooks back as
    // they were.
    cloud::ApplyHooks m_savedApplyHooks;

private Q_SLOTS:
    void initTestCase()
    {
        m_savedApplyHooks = cloud::applyHooks();
        m_fixture.open(QStringLiteral("productsearch"));
        installProductSearch();
    }
    void init()
    {
        m_fixture.reset(sampleCatalogue());
        QVERIFY(saleProductSearch().build(*objectBoxStore()).ok());
    }
    void cleanupTestCase()
    {
        // Undone in this order: the text search is unhooked and the apply hooks restored before
        // the index is reset and the store closed, so nothing reaches the index while the store
        // shuts.
        productTextSearch() = nullptr;
        cloud::applyHooks() = m_savedApplyHooks;
        saleProductSearch().reset();
        m_fixture.close();
    }

    void sameAsTheStore_data();
    void sameAsTheStore();
    void theScreenSearchGoesThroughTheIndex();
    void keptCurrentByMasterDataPages();
    void inStepAfterChangesBehindItsBack();
    void builtWhenTheStoreOpens();
};

void TestProductSearch::sameAsTheStore_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // how many products both find
    // "กุ้ง" is in the names of both 8850001 and 8850002.
    QTest::newRow("Thai word") << QStringLiteral("กุ้ง") << 2;
    QTest::newRow("Thai words run together") << QStringLiteral("ต้มยำกุ้ง") << 1;
    QTest::newRow("Thai leading vowel splits") << QStringLiteral("ชาเย็น") << 1;
    QTest::newRow("Thai word with a leading vowel") << QStringLiteral("ไอศกรีม") << 1;
    QTest::newRow("Latin, any case") << QStringLiteral("fried RICE") << 1;
    QTest::newRow("Latin and Thai words") << QStringLiteral("shrimp ข้าว") << 1;
    // Item codes match in part and in any case: "IC-1" finds IC-1 and ic-12.
    QTest::newRow("item code") << QStringLiteral("IC-1") << 2;
    QTest::newRow("item code in lower case") << QStringLiteral("beer-1") << 1;
    QTest::newRow("whole barcode") << QStringLiteral("8850003") << 1;
    // Six of the seven named rows start with 8850; "ABC-12" does not, and no water barcode does.
    QTest::newRow("barcode part") << QStringLiteral("8850") << 6;
    QTest::newRow("barcode with letters") << QStringLiteral("abc-12") << 1;
    // "chang" is found in the name and "beer-1" in the item code of the same product, so words may
    // come from different fields.
    QTest::newRow("words from two fields") << QStringLiteral("chang beer-1") << 1;
    // "tom" and "pad" are each in some product but never in the same one: every word must match
    // the one product.
    QTest::newRow("words from two products") << QStringLiteral("tom pad") << 0;
    QTest::newRow("word in no product, Latin") << QStringLiteral("pizza") << 0;
    QTest::newRow("word in no product, Thai") << QStringLiteral("พิซซ่า") << 0;
    QTest::newRow("common word, past the limit") << QStringLiteral("water") << 50;
    // Waters whose number holds a 5: 5, 15, 25, 35, 45 and 50–59, fifteen in all; the "99" barcode
    // prefix adds none.
    QTest::newRow("common word and a digit") << QStringLiteral("water 5") << 15;
    // Two products carry "Iced": Thai Iced Tea and Iced Black Coffee; the blanks around the word
    // must not count as words.
    QTest::newRow("blanks around") << QStringLiteral("  iced   ") << 2;
}

void TestProductSearch::sameAsTheStore()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    const QStringList store = fromStore(text);
    // Same barcodes in the same order first, then the count, so a wrong expectation cannot hide
    // behind two searches that agree.
    QCOMPARE(fromIndex(text), store);
    QCOMPARE(store.size(), expected);
}

void TestProductSearch::theScreenSearchGoesThroughTheIndex()
{
    // The screen's search holder, once the index is installed, answers from it.
    FindItemByCodeNameBarcodeBloc bloc;
    bloc.start(QStringLiteral("กุ้ง"));
    // The screen's holder reads the same index: two shrimp dishes, the first in store order, each
    // offered with a quantity of 1.
    QCOMPARE(bloc.results().size(), 2);
    QCOMPARE(bloc.results()[0].barcode, QStringLiteral("8850001"));
    QCOMPARE(bloc.results()[0].qty, 1.0);
    bloc.start(QStringLiteral("water"));
    QCOMPARE(bloc.results().size(), FindItemByCodeNameBarcodeBloc::searchLimit);
    // Capped at the holder's own limit, starting at the first water row in store order.
    QCOMPARE(bloc.results().front().barcode, QStringLiteral("99000"));
}

void TestProductSearch::keptCurrentByMasterDataPages()
{
    // Each master page applied must raise productsChanged once, counted below.
    QSignalSpy changed(&catalogueEvents(), &CatalogueEvents::productsChanged);
    // Index size before the pages, to check the count after additions and removals.
    const std::size_t before = saleProductSearch().index().size();
    // A changed product (new name, same key and barcode), a new one, and one that takes over the
    // barcode of a stored product under another key.
    const Json page{
        {"remove", Json::array()},
        {"new", Json::array({pageRow(u"8850003"_s, u"8850003"_s, u"BEER-1"_s, u"เบียร์สิงห์"_s, u"Singha Beer"_s),
                             pageRow(u"NEW-1"_s, u"8850099"_s, u"IC-99"_s, u"ข้าวมันไก่"_s, u"Chicken Rice"_s),
                             pageRow(u"TAKER"_s, u"8850005"_s, u"DRK-55"_s, u"ชาไทย"_s, u"Thai Tea"_s)})}};
    // Applied straight to the store through the master-data path, which is what keeps the index
    // current.
    const auto applied = cloud::applyMasterPage(*objectBoxStore(), cloud::MasterModule::Product, page);
    QVERIFY(applied.ok());
    QCOMPARE(changed.size(), 1);
    for (const QString &text : {QStringLiteral("chang"), QStringLiteral("singha"), QStringLiteral("เบียร์"),
                                QStringLiteral("chicken"), QStringLiteral("8850"), QStringLiteral("tea"),
                                QStringLiteral("ชาเย็น"), QStringLiteral("thai")})
        QCOMPARE(fromIndex(text), fromStore(text));
    // The renamed 8850003 is found under its new name only; its old name "chang" finds nothing.
    QCOMPARE(fromIndex(QStringLiteral("singha")), QStringList{QStringLiteral("8850003")});
    QVERIFY(fromIndex(QStringLiteral("chang")).isEmpty());

    // A page that removes products.
    const Json removal{{"remove", Json::array({Json{{"guidfixed", "NEW-1"}}, Json{{"guidfixed", "8850001"}}})},
                       {"new", Json::array()}};
    QVERIFY(cloud::applyMasterPage(*objectBoxStore(), cloud::MasterModule::Product, removal).ok());
    // Second page, second signal.
    QCOMPARE(changed.size(), 2); // the open catalogue drops the cards of the removed products too
    for (const QString &text : {QStringLiteral("chicken"), QStringLiteral("กุ้ง"), QStringLiteral("8850")})
        QCOMPARE(fromIndex(text), fromStore(text));
    // One new and one taking over a barcode, two removed.
    QCOMPARE(saleProductSearch().index().size(), before - 1);
}

void TestProductSearch::inStepAfterChangesBehindItsBack()
{
    // Writes through the box directly, past the master-data path, so the index is not told about
    // them and must notice on its own.
    auto box = objectBoxStore()->box<ProductBarcodeObjectBoxStruct>();
    // Removed and another stored in its place: as many products as the index holds, but one of
    // the index's is gone.
    const auto gone = productBarcodeHelper().selectByBarcodeFirst(QStringLiteral("8850002")).value().value();
    QVERIFY(box.remove(gone.id).ok());
    std::vector<ProductBarcodeObjectBoxStruct> added{
        named(u"7770001"_s, u"NEW-7"_s, u"ต้มยำปลา"_s, u"Tom Yum Fish"_s)};
    QVERIFY(box.putMany(added).ok());
    QCOMPARE(fromIndex(QStringLiteral("tom yum")), fromStore(QStringLiteral("tom yum")));
    // The removed Tom Yum Shrimp must not come back from the index, and the new Tom Yum Fish must
    // be found.
    QCOMPARE(fromIndex(QStringLiteral("tom yum")), QStringList{QStringLiteral("7770001")});

    // Everything emptied, as a new enrolment does.
    QVERIFY(objectBoxStore()->removeAllObjects().ok());
    // After the store is emptied, no stale water row may come back.
    QVERIFY(fromIndex(QStringLiteral("water")).isEmpty());
}

// Opening the store starts the index in steps on the event loop: start-up does not wait for it,
// searches meanwhile answer from the store, and a product written meanwhile is in it at the end.
void TestProductSearch::builtWhenTheStoreOpens()
{
    // Drops the built index and reopens the store, so the build started by objectBoxInit is the
    // one under test.
    saleProductSearch().reset();
    objectBoxCloseForTests();
    QVERIFY(objectBoxInit(terminalModel()).ok());
    QVERIFY(saleProductSearch().building());
    // Still building: the index is not yet built for the store just opened.
    QVERIFY(!saleProductSearch().builtFor(objectBoxStore()));
    QCOMPARE(fromIndex(QStringLiteral("กุ้ง")), fromStore(QStringLiteral("กุ้ง")));
    QCOMPARE(fromIndex(QStringLiteral("water")), fromStore(QStringLiteral("water")));
    QVERIFY(saleProductSearch().building()); // a search did not build it at once
    const Json page{
        {"remove", Json::array()},
        {"new", Json::array({pageRow(u"NEW-2"_s, u"8850098"_s, u"IC-98"_s, u"ข้าวซอย"_s, u"Khao Soi"_s)})}};
    // A product written while the build is still under way.
    QVERIFY(cloud::applyMasterPage(*objectBoxStore(), cloud::MasterModule::Product, page).ok());
    // Spins the event loop, up to QTRY's default timeout, until the stepwise build has finished.
    QTRY_VERIFY(saleProductSearch().builtFor(objectBoxStore()));
    QVERIFY(!saleProductSearch().building());
    // 67 sample rows plus the Khao Soi product written during the build.
    QCOMPARE(saleProductSearch().lastBuild().products, sampleCatalogue().size() + 1);
    QVERIFY(saleProductSearch().lastBuild().bytes > 0);
    QCOMPARE(fromIndex(QStringLiteral("khao soi")), QStringList{QStringLiteral("8850098")});
    QCOMPARE(fromIndex(QStringLiteral("water")), fromStore(QStringLiteral("water")));
}

// Each test function starts from the sample catalogue and an index built on it, so renames,
// removals and reopened stores in one test never reach the next; a failed build fails the test
// here.
QTEST_GUILESS_MAIN(TestProductSearch)
#include "tst_productsearch.moc"
