#include "synctestsupport.h"

#include "cloud/masterdataapply.h"
#include "cloud/masterdatasync.h"
#include "common/backgroundwork.h"
#include "common/cashiernotices.h"
#include "common/entrybounds.h"
#include "common/translation.h"
#include "store/entities/productbarcodestatusobjectboxstruct.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/tablehelpers.h"
#include "store/textfold.h"
#include "support/closedstore.h"

#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

using namespace zelu;
using namespace zelu::cloud;
using zelu::standin::Fault;
using namespace Qt::StringLiterals;

namespace
{

template <class T> std::vector<T> withoutIds(std::vector<T> rows)
{
    for (T &r : rows)
        r.id = 0;
    return rows;
}

template <class T> std::vector<T> stored(store::Store &store)
{
    return withoutIds(store.box<T>().getAll().value());
}

// The stand-in's rows of a module in their stored form, by the module's own reader and mapping.
template <class Record, class Entity>
std::vector<Entity> expectedRows(const Json &rows, const std::function<Result<Entity>(const Record &)> &toRow)
{
    std::vector<Entity> out;
    for (const Json &row : rows) {
        auto record = Record::fromJson(row);
        if (!record.ok())
            continue;
        auto entity = toRow(*record);
        if (entity.ok())
            out.push_back(*entity);
    }
    return out;
}

template <class T> bool sameRows(std::vector<T> a, std::vector<T> b, QString (*key)(const T &))
{
    auto byKey = [key](const T &x, const T &y) { return key(x) < key(y); };
    std::sort(a.begin(), a.end(), byKey);
    std::sort(b.begin(), b.end(), byKey);
    return a == b;
}

QString productKey(const ProductBarcodeObjectBoxStruct &p)
{
    return p.guid_fixed;
}
QString categoryKey(const ProductCategoryObjectBoxStruct &c)
{
    return c.guid_fixed;
}
QString bankKey(const BankObjectBoxStruct &b)
{
    return b.guidfixed;
}
QString tableKey(const TableObjectBoxStruct &t)
{
    return t.guidfixed;
}
QString buffetKey(const BuffetModeObjectBoxStruct &b)
{
    return b.guid_fixed;
}
QString kitchenKey(const KitchenObjectBoxStruct &k)
{
    return k.guidfixed;
}

Json withBase(const Json &rows, const QString &base)
{
    return standin::withBase(rows, base);
}

} // namespace

// The master-data pull against the stand-in back office, from an empty store and again after
// changes, with broken rows, broken replies and a write stopped half-way.
class TestMasterDataSync : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstPullStoresTheSampleRestaurant();
    void secondPullAppliesOnlyTheChange();
    void badRowsAreSkippedAndReported();
    void pricesPastTheBoundsLeaveTheStoredProduct_data();
    void pricesPastTheBoundsLeaveTheStoredProduct();
    void badRowInAFirstPullBacksOff();
    void optionChoicesAreReadOneByOne_data();
    void optionChoicesAreReadOneByOne();
    void stoppedWriteLeavesTheLastCompletePage();
    void pageAppliedTwiceGivesTheSameStore();
    void pageWritesOverStoredProducts_data();
    void pageWritesOverStoredProducts();
    void keysRepeatedInOnePage_data();
    void keysRepeatedInOnePage();
    void keyWhoseHashNamesAnotherProduct_data();
    void keyWhoseHashNamesAnotherProduct();
    void everyModuleIsPulledToItsEnd();
    void backOfficeThatNeverEndsIsBounded();
    void failures_data();
    void failures();
    void firstPullForTheLoadingScreen();
    void stockStatusIsCompletedOverSeveralTurns();

private:
    std::optional<Result<SyncRunReport>> runOnce();
    testing::SyncFixture m_fx;
    std::unique_ptr<MasterDataSync> m_sync;
};

void TestMasterDataSync::initTestCase()
{
    QVERIFY(m_fx.startSync());
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    appState().userLanguage = QStringLiteral("en");
    languageSelect();
}

void TestMasterDataSync::init()
{
    QVERIFY(m_fx.reset());
    m_sync = std::make_unique<MasterDataSync>();
    m_sync->store = m_fx.store.get();
    applyHooks() = ApplyHooks{};
    requestTimeouts() = Timeouts{3000, 3000};
}

void TestMasterDataSync::cleanup()
{
    applyHooks() = ApplyHooks{};
    m_sync.reset();
}

std::optional<Result<SyncRunReport>> TestMasterDataSync::runOnce()
{
    std::optional<Result<SyncRunReport>> out;
    m_sync->syncMasterData([&out](Result<SyncRunReport> r) { out.emplace(std::move(r)); });
    (void)QTest::qWaitFor([&] { return out.has_value(); }, 300000);
    return out;
}

void TestMasterDataSync::firstPullStoresTheSampleRestaurant()
{
    auto run = runOnce();
    QVERIFY(run.has_value());
    QVERIFY2(run->ok(), qPrintable(run->ok() ? QString() : run->error().toString()));
    QVERIFY(run->value().skipped.isEmpty());
    QCOMPARE(run->value().modulesPulled.size(), 6);

    store::Store &s = *m_fx.store;
    const standin::MasterChanges &master = m_fx.standIn.master();
    const QString base = m_fx.standIn.baseUrl();
    auto rows = [&](const char *module) { return withBase(master.rows(QString::fromLatin1(module)), base); };

    QVERIFY(sameRows(
        stored<ProductBarcodeObjectBoxStruct>(s),
        expectedRows<SyncProductBarcodeModel, ProductBarcodeObjectBoxStruct>(
            rows("productbarcode"), [](const SyncProductBarcodeModel &r) { return productRowOf(r); }),
        productKey));
    QVERIFY(sameRows(stored<BankObjectBoxStruct>(s),
                     expectedRows<SyncBankModel, BankObjectBoxStruct>(
                         rows("bankmaster"),
                         [](const SyncBankModel &r) -> Result<BankObjectBoxStruct> { return bankRowOf(r); }),
                     bankKey));
    QVERIFY(
        sameRows(stored<TableObjectBoxStruct>(s),
                 expectedRows<SyncTableModel, TableObjectBoxStruct>(
                     rows("restaurant-table"),
                     [](const SyncTableModel &r) -> Result<TableObjectBoxStruct> { return tableRowOf(r); }),
                 tableKey));
    QVERIFY(sameRows(
        stored<BuffetModeObjectBoxStruct>(s),
        expectedRows<SyncBuffetModeModel, BuffetModeObjectBoxStruct>(rows("ordertype"), buffetModeRowOf),
        buffetKey));
    QVERIFY(sameRows(
        stored<KitchenObjectBoxStruct>(s),
        expectedRows<SyncKitchenModel, KitchenObjectBoxStruct>(
            rows("restaurant-kitchen"),
            [](const SyncKitchenModel &r) -> Result<KitchenObjectBoxStruct> { return kitchenRowOf(r); }),
        kitchenKey));
    // Categories: as sent, but with their children counted from the stored tree.
    auto categories = stored<ProductCategoryObjectBoxStruct>(s);
    auto expectedCategories = expectedRows<SyncCategoryModel, ProductCategoryObjectBoxStruct>(
        rows("productcategory"), categoryRowOf);
    for (auto &c : expectedCategories) {
        const auto children =
            std::count_if(expectedCategories.begin(), expectedCategories.end(),
                          [&c](const auto &x) { return x.parent_guid_fixed == c.guid_fixed; });
        if (children > 0)
            c.category_count = children;
    }
    QVERIFY(sameRows(categories, expectedCategories, categoryKey));

    // The sample restaurant as a person knows it.
    QCOMPARE(s.box<ProductBarcodeObjectBoxStruct>().count().value(), 30);
    QCOMPARE(s.box<TableObjectBoxStruct>().count().value(), 10);
    const auto spring =
        ProductBarcodeHelper(&s).selectByBarcodeFirst(QStringLiteral("8850000001001")).value();
    QVERIFY(spring.has_value());
    QVERIFY(spring->name_all.contains(QStringLiteral("ปอเปี๊ยะทอด")));

    // Every table got its free table state, every a-la-carte product its stock status.
    const auto states = TableProcessHelper(&s).getAll().value();
    QCOMPARE(states.size(), std::size_t(10));
    QVERIFY(std::all_of(states.begin(), states.end(),
                        [](const auto &t) { return t.table_status == 0 && t.order_success; }));
    const auto alacarte = s.box<ProductBarcodeObjectBoxStruct>()
                              .query(ProductBarcodeObjectBoxStruct_::isalacarte.equals(true))
                              .build()
                              .count()
                              .value();
    QCOMPARE(s.box<ProductBarcodeStatusObjectBoxStruct>().count().value(), alacarte);
    // Each status takes its product's stock flag (one sample product keeps stock).
    int keepingStock = 0;
    for (const auto &status : s.box<ProductBarcodeStatusObjectBoxStruct>().getAll().value()) {
        const auto product = ProductBarcodeHelper(&s).selectByBarcodeFirst(status.barcode).value();
        QVERIFY2(product.has_value(), qPrintable(status.barcode));
        QCOMPARE(status.orderAutoStock, product->is_resterant_use_stock);
        keepingStock += status.orderAutoStock ? 1 : 0;
    }
    QCOMPARE(keepingStock, 1);

    // The marks are the back office's, to the second; the flags say the run is over.
    const Json status = master.status();
    QCOMPARE(m_fx.mark("lastSyncProductBarcode"),
             normaliseMark(json::qstr(status["productbarcode"].get<std::string>())).value());
    QCOMPARE(m_fx.mark("lastSyncTableZone"), QStringLiteral("2024-03-01T08:00:00"));
    QVERIFY(syncState().syncMasterSuccess);
    QVERIFY(!appState().syncProcessRunning);
    QCOMPARE(appState().syncInterval, 1);
}

void TestMasterDataSync::secondPullAppliesOnlyTheChange()
{
    QVERIFY(runOnce()->ok());
    store::Store &s = *m_fx.store;
    const auto before = s.box<ProductBarcodeObjectBoxStruct>().getAll().value();

    Json renamed = m_fx.standIn.master().rows(QStringLiteral("productbarcode"))[0];
    renamed["names"][0]["name"] = "ปอเปี๊ยะสด";
    const QString renamedKey = json::qstr(renamed["guidfixed"].get<std::string>());
    const QString removedKey = json::qstr(
        m_fx.standIn.master().rows(QStringLiteral("productbarcode"))[1]["guidfixed"].get<std::string>());
    QVERIFY(m_fx.standIn.master()
                .change(QStringLiteral("productbarcode"), Json::array({renamed}), {removedKey})
                .ok());
    Json table = m_fx.standIn.master().rows(QStringLiteral("restaurant-table"))[0];
    table["guidfixed"] = "TBL-Z09";
    table["number"] = "Z9";
    QVERIFY(m_fx.standIn.master().change(QStringLiteral("restaurant-table"), Json::array({table}), {}).ok());
    m_fx.standIn.clearRequests();
    appState().syncInterval = 8;

    auto run = runOnce();
    QVERIFY(run.has_value() && run->ok());
    QCOMPARE(run->value().modulesPulled,
             (QStringList{QStringLiteral("productbarcode"), QStringLiteral("restaurant-table")}));
    QCOMPARE(run->value().rowsApplied, 3);
    QCOMPARE(appState().syncInterval, 1);

    const auto after = s.box<ProductBarcodeObjectBoxStruct>().getAll().value();
    QCOMPARE(after.size(), before.size() - 1);
    for (const auto &p : before) {
        auto now = std::find_if(after.begin(), after.end(),
                                [&p](const auto &x) { return x.guid_fixed == p.guid_fixed; });
        if (p.guid_fixed == removedKey) {
            QVERIFY(now == after.end());
        } else if (p.guid_fixed == renamedKey) {
            QVERIFY(now != after.end());
            QVERIFY(now->names.contains(QStringLiteral("ปอเปี๊ยะสด")));
        } else {
            QVERIFY(now != after.end());
            QCOMPARE(*now, p); // untouched, with its id
        }
    }
    QVERIFY(TableProcessHelper(&s).getAll().value().size() == 11);
    QCOMPARE(s.box<TableObjectBoxStruct>().count().value(), 11);

    // Nothing changed since: one status request, no page.
    m_fx.standIn.clearRequests();
    appState().syncInterval = 4;
    QVERIFY(runOnce()->ok());
    QCOMPARE(m_fx.standIn.requests().size(), 1);
    QCOMPARE(m_fx.standIn.requests().first().path(), QStringLiteral("/master-sync/status"));
    QCOMPARE(appState().syncInterval, 4);
}

void TestMasterDataSync::badRowsAreSkippedAndReported()
{
    QVERIFY(runOnce()->ok());
    Json good = m_fx.standIn.master().rows(QStringLiteral("productbarcode"))[0];
    good["guidfixed"] = "NEW-GOOD";
    good["barcode"] = "7770001";
    Json badPrice = good;
    badPrice["guidfixed"] = "NEW-BAD-PRICE";
    badPrice["barcode"] = "7770002";
    badPrice["prices"] = Json::array({Json{{"keynumber", 1}, {"price", "ten"}}});
    Json noAlacarte = good;
    noAlacarte["guidfixed"] = "NEW-NO-ALACARTE";
    noAlacarte["barcode"] = "7770003";
    noAlacarte.erase("isalacarte");
    QVERIFY(m_fx.standIn.master()
                .change(QStringLiteral("productbarcode"), Json::array({badPrice, good, noAlacarte}), {})
                .ok());

    auto run = runOnce();
    QVERIFY(run.has_value() && run->ok());
    const auto &skipped = run->value().skipped;
    QCOMPARE(skipped.size(), 2);
    QCOMPARE(skipped[0].module, QStringLiteral("productbarcode"));
    QCOMPARE(skipped[0].key, QStringLiteral("NEW-BAD-PRICE"));
    QVERIFY(skipped[0].reason.contains(QStringLiteral("price")));
    QCOMPARE(skipped[1].key, QStringLiteral("NEW-NO-ALACARTE"));
    QVERIFY(ProductBarcodeHelper(m_fx.store.get())
                .selectByBarcodeFirst(QStringLiteral("7770001"))
                .value()
                .has_value());
    QVERIFY(!ProductBarcodeHelper(m_fx.store.get())
                 .selectByBarcodeFirst(QStringLiteral("7770002"))
                 .value()
                 .has_value());
    // Said in the log and kept for the loading screen, by module with the keys.
    QCOMPARE(syncState().masterRowsSkipped,
             (QMap<QString, QStringList>{{u"productbarcode"_s, {u"NEW-BAD-PRICE"_s, u"NEW-NO-ALACARTE"_s}}}));

    // The mark stayed before the rows left out: the next run asks for them again, unchanged on
    // the back office, and stores them once they read.
    const QString markBefore = m_fx.mark("lastSyncProductBarcode");
    Json mended = badPrice;
    mended["prices"] = good["prices"];
    QVERIFY(m_fx.standIn.master().correct(u"productbarcode"_s, mended).ok());
    m_fx.standIn.clearRequests();
    auto again = runOnce();
    QVERIFY(again.has_value() && again->ok());
    QVERIFY(!m_fx.standIn.requestsTo(u"/master-sync/list"_s).isEmpty());
    QCOMPARE(m_fx.standIn.requestsTo(u"/master-sync/list"_s)
                 .first()
                 .query.queryItemValue(u"lastupdate"_s, QUrl::FullyDecoded),
             markBefore);
    QVERIFY(ProductBarcodeHelper(m_fx.store.get()).selectByBarcodeFirst(u"7770002"_s).value().has_value());
    QCOMPARE(again->value().skipped.size(), 1); // the one without "isalacarte" is still left out
    QCOMPARE(syncState().masterRowsSkipped,
             (QMap<QString, QStringList>{{u"productbarcode"_s, {u"NEW-NO-ALACARTE"_s}}}));

    // Once every row read, the module reaches the back office's mark and rests.
    Json whole = noAlacarte;
    whole["isalacarte"] = true;
    QVERIFY(m_fx.standIn.master().correct(u"productbarcode"_s, whole).ok());
    QVERIFY(runOnce()->ok());
    QVERIFY(ProductBarcodeHelper(m_fx.store.get()).selectByBarcodeFirst(u"7770003"_s).value().has_value());
    QVERIFY(syncState().masterRowsSkipped.isEmpty());
    m_fx.standIn.clearRequests();
    QVERIFY(runOnce()->ok());
    QCOMPARE(m_fx.standIn.requests().size(), 1);
}

// One product of a first pull does not read. The module is asked for again from where the pull
// started, but the rows that did read come back as they are stored: they are not written again
// and do not bring the next run closer, so the runs thin out as the timer's back-off grows. The
// row is stored once the back office serves it whole.
void TestMasterDataSync::pricesPastTheBoundsLeaveTheStoredProduct_data()
{
    QTest::addColumn<QString>("member"); // a JSON pointer into the product's row
    QTest::addColumn<QString>("value");  // the JSON the back office sends there
    QTest::addColumn<bool>("taken");
    QTest::newRow("price 45.50") << u"/prices/0/price"_s << u"45.5"_s << true;
    QTest::newRow("price negative") << u"/prices/0/price"_s << u"-45"_s << false;
    QTest::newRow("price 1e12") << u"/prices/0/price"_s << u"1e12"_s << false;
    QTest::newRow("price 45.001") << u"/prices/0/price"_s << u"45.001"_s << true;
    QTest::newRow("price 0.125 a gram") << u"/prices/0/price"_s << u"0.125"_s << true;
    QTest::newRow("price -0.001") << u"/prices/0/price"_s << u"-0.001"_s << false;
    QTest::newRow("price 9,999,999.994") << u"/prices/0/price"_s << u"9999999.994"_s << true;
    QTest::newRow("price 9,999,999.996") << u"/prices/0/price"_s << u"9999999.996"_s << false;
    QTest::newRow("price 1e308") << u"/prices/0/price"_s << u"1e308"_s << false;
}

// A stored product changed on the back office to a price past the bounds is left out of the page,
// named, and the product as stored before is still sold at its price.
void TestMasterDataSync::pricesPastTheBoundsLeaveTheStoredProduct()
{
    QFETCH(QString, member);
    QFETCH(QString, value);
    QFETCH(bool, taken);
    QVERIFY(runOnce()->ok());
    Json row = m_fx.standIn.master().rows(QStringLiteral("productbarcode"))[0];
    const QString barcode = json::qstr(row["barcode"].get<std::string>());
    const auto stored = [&] {
        return ProductBarcodeHelper(m_fx.store.get()).selectByBarcodeFirst(barcode).value().value();
    };
    const ProductBarcodeObjectBoxStruct before = stored();
    row[Json::json_pointer(member.toStdString())] = json::parse(value).value();
    QVERIFY(m_fx.standIn.master().change(QStringLiteral("productbarcode"), Json::array({row}), {}).ok());

    auto run = runOnce();
    QVERIFY(run.has_value() && run->ok());
    const auto &skipped = run->value().skipped;
    if (taken) {
        QVERIFY(skipped.isEmpty());
        const Json prices = json::parse(stored().prices).value();
        QCOMPARE(prices[0]["price"].get<double>(), json::parse(value).value().get<double>());
        return;
    }
    QCOMPARE(skipped.size(), 1);
    QCOMPARE(skipped[0].key, json::qstr(row["guidfixed"].get<std::string>()));
    QVERIFY(skipped[0].reason.contains(QStringLiteral("price")));
    QCOMPARE(stored(), before);
}

void TestMasterDataSync::optionChoicesAreReadOneByOne_data()
{
    QTest::addColumn<QString>("member"); // in the choice "C" of the product's one option group
    QTest::addColumn<QString>("value");  // the JSON the back office sends there; "" drops it
    QTest::addColumn<double>("price");   // what the sale counts for the choice; NaN: left out
    const double out = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("control: 10") << u"price"_s << u"\"10\""_s << 10.0;
    QTest::newRow("no egg -5") << u"price"_s << u"\"-5\""_s << -5.0;
    QTest::newRow("0.125 a gram") << u"price"_s << u"\"0.125\""_s << 0.125;
    QTest::newRow("blanks around 10") << u"price"_s << u"\" 10 \""_s << 10.0;
    QTest::newRow("empty") << u"price"_s << u"\"\""_s << 0.0;
    QTest::newRow("not a number") << u"price"_s << u"\"abc\""_s << out;
    QTest::newRow("a number, not a text") << u"price"_s << u"10"_s << out;
    QTest::newRow("past the bound") << u"price"_s << u"\"-10000000\""_s << out;
    QTest::newRow("1e308") << u"price"_s << u"\"1e308\""_s << out;
    QTest::newRow("no price") << u"price"_s << QString() << out;
    QTest::newRow("a flag of the wrong kind") << u"isdefault"_s << u"1"_s << out;
}

// A product whose option choice does not read is taken without that choice, never left out whole
// nor taken silently: the cashier is told which product and which choice, and the other choice
// and the product's price are sold as the back office has them.
void TestMasterDataSync::optionChoicesAreReadOneByOne()
{
    QFETCH(QString, member);
    QFETCH(QString, value);
    QFETCH(double, price);
    QVERIFY(runOnce()->ok());
    (void)cashierNotices().takeAll();
    Json row = m_fx.standIn.master().rows(QStringLiteral("productbarcode"))[0];
    const QString barcode = json::qstr(row["barcode"].get<std::string>());
    const auto choice = [](const char *guid, const char *name, const char *priceText) {
        return Json{{"guid", guid},
                    {"names", Json::array({Json{{"code", "th"}, {"name", name}}})},
                    {"price", priceText},
                    {"isdefault", false},
                    {"isstock", false},
                    {"refbarcode", ""},
                    {"refproductcode", ""},
                    {"refunitcode", ""},
                    {"qty", 1.0}};
    };
    Json changed = choice("C", "ไม่ใส่ไข่", "0");
    if (value.isEmpty())
        changed.erase(member.toStdString());
    else
        changed[member.toStdString()] = json::parse(value).value();
    row["options"] = Json::array({Json{{"guid", "O"},
                                       {"choicetype", 0},
                                       {"minselect", 0},
                                       {"maxselect", 2},
                                       {"names", Json::array({Json{{"code", "th"}, {"name", "ไข่"}}})},
                                       {"choices", Json::array({changed, choice("K", "ไข่ดาว", "10")})}}});
    QVERIFY(m_fx.standIn.master().change(QStringLiteral("productbarcode"), Json::array({row}), {}).ok());

    auto run = runOnce();
    QVERIFY(run.has_value() && run->ok());
    QVERIFY(run->value().skipped.isEmpty());
    const auto stored = ProductBarcodeHelper(m_fx.store.get()).selectByBarcodeFirst(barcode).value();
    QVERIFY(stored.has_value());
    const Json options = json::parse(stored->options_json).value();
    QCOMPARE(options.size(), std::size_t(1));
    const Json &choices = options[0]["choices"];
    const QStringList notices = cashierNotices().takeAll();
    QCOMPARE(json::qstr(choices.back()["guid"].get<std::string>()), u"K"_s);
    if (std::isnan(price)) {
        QCOMPARE(choices.size(), std::size_t(1));
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0].contains(u"ไม่ใส่ไข่"_s), qPrintable(notices[0]));
        return;
    }
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join(u'\n')));
    QCOMPARE(choices.size(), std::size_t(2));
    QCOMPARE(optionPriceFromText(json::qstr(choices[0]["price"].get<std::string>())).value(), price);
}

void TestMasterDataSync::badRowInAFirstPullBacksOff()
{
    Json bad = m_fx.standIn.master().rows(u"productbarcode"_s)[0];
    bad["guidfixed"] = "PRD-BROKEN";
    bad["barcode"] = "7770009";
    bad.erase("isalacarte");
    QVERIFY(m_fx.standIn.master().change(u"productbarcode"_s, Json::array({bad}), {}).ok());
    const qsizetype goodProducts = qsizetype(m_fx.standIn.master().rows(u"productbarcode"_s).size()) - 1;

    QMap<QString, int> writes; // product key -> times written
    applyHooks().productsChanged = [&writes](const QStringList &,
                                             const std::vector<ProductBarcodeObjectBoxStruct> &rows) {
        for (const auto &p : rows)
            ++writes[p.guid_fixed];
    };
    QList<Result<SyncRunReport>> reports;
    backgroundHooks().startMasterDataPull = [&] {
        m_sync->syncMasterData([&reports](Result<SyncRunReport> r) { reports.append(std::move(r)); });
    };
    BackgroundTimers timers; // ticked by hand
    auto ticksToNextRun = [&] {
        const qsizetype before = reports.size();
        int ticks = 0;
        while (!m_sync->isRunning() && ticks < 40) {
            ++ticks;
            timers.masterSyncTick();
        }
        if (!QTest::qWaitFor([&] { return reports.size() > before; }, 30000))
            return -1;
        return ticks;
    };

    QList<int> gaps;
    QList<qint64> written;
    for (int run = 0; run < 4; ++run) {
        gaps << ticksToNextRun();
        QVERIFY(reports.last().ok());
        written << reports.last()->rowsWritten;
        QCOMPARE(syncState().masterRowsSkipped,
                 (QMap<QString, QStringList>{{u"productbarcode"_s, {u"PRD-BROKEN"_s}}}));
        QCOMPARE(m_fx.mark("lastSyncProductBarcode"), kStartMark); // asked for again
    }
    backgroundHooks().startMasterDataPull = nullptr;
    // The first run wrote the whole restaurant, the three after it nothing; the runs came two,
    // two, three and five counted ticks apart, as after a run that changed nothing.
    QCOMPARE(gaps, (QList<int>{2, 2, 3, 5}));
    QCOMPARE(appState().syncInterval, 8);
    QCOMPARE(writes.size(), goodProducts);
    for (auto it = writes.cbegin(); it != writes.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(u"%1 written %2 times"_s.arg(it.key()).arg(it.value())));
    QVERIFY(written[0] > goodProducts);
    QCOMPARE(written.mid(1), (QList<qint64>{0, 0, 0}));
    const auto listed = m_fx.standIn.requestsTo(u"/master-sync/list"_s);
    QVERIFY(std::count_if(listed.begin(), listed.end(), [](const standin::RecordedRequest &r) {
                return r.query.queryItemValue(u"module"_s) == u"productbarcode"_s &&
                       r.query.queryItemValue(u"offset"_s) == u"0"_s;
            }) == 4);

    // Mended on the back office: the next run stores it, alone, and the module rests.
    bad["isalacarte"] = true;
    QVERIFY(m_fx.standIn.master().correct(u"productbarcode"_s, bad).ok());
    QVERIFY(runOnce()->ok());
    QCOMPARE(writes.value(u"PRD-BROKEN"_s), 1);
    QCOMPARE(writes.size(), goodProducts + 1);
    QVERIFY(ProductBarcodeHelper(m_fx.store.get()).selectByBarcodeFirst(u"7770009"_s).value().has_value());
    QVERIFY(syncState().masterRowsSkipped.isEmpty());
    QCOMPARE(appState().syncInterval, 1);
    QVERIFY(m_fx.mark("lastSyncProductBarcode") != kStartMark);
}

void TestMasterDataSync::stoppedWriteLeavesTheLastCompletePage()
{
    m_fx.standIn.master().generateCatalogue(25000);
    requestTimeouts() = Timeouts{30000, 30000}; // pages of 10,000 products
    int productPages = 0;
    applyHooks().beforeCommit = [&productPages](MasterModule module) -> VoidResult {
        if (module == MasterModule::Product && ++productPages == 2)
            return makeError(QStringLiteral("test.stopped"), QStringLiteral("the write stops here"));
        return {};
    };
    auto stopped = runOnce();
    QVERIFY(stopped.has_value() && !stopped->ok());
    QCOMPARE(stopped->error().code, QStringLiteral("test.stopped"));
    store::Store &s = *m_fx.store;
    QCOMPARE(s.box<ProductBarcodeObjectBoxStruct>().count().value(), 10000);
    QCOMPARE(m_fx.mark("lastSyncProductBarcode"), QString());
    QVERIFY(!m_fx.mark("lastSyncCategory").isEmpty()); // finished before, kept
    QVERIFY(!syncState().syncMasterSuccess);
    QVERIFY(!appState().syncProcessRunning);

    // The next run asks again from the start: the first page is applied twice, nothing doubles.
    applyHooks().beforeCommit = nullptr;
    auto resumed = runOnce();
    QVERIFY(resumed.has_value() && resumed->ok());
    QCOMPARE(s.box<ProductBarcodeObjectBoxStruct>().count().value(), 25000);
    QVERIFY(!m_fx.mark("lastSyncProductBarcode").isEmpty());
    const auto alacarte = s.box<ProductBarcodeObjectBoxStruct>()
                              .query(ProductBarcodeObjectBoxStruct_::isalacarte.equals(true))
                              .build()
                              .count()
                              .value();
    QCOMPARE(s.box<ProductBarcodeStatusObjectBoxStruct>().count().value(), alacarte);
}

void TestMasterDataSync::pageAppliedTwiceGivesTheSameStore()
{
    const QString base = m_fx.standIn.baseUrl();
    for (const MasterModuleInfo &info : masterModules()) {
        const Json page{{"remove", Json::array({Json{{"guidfixed", "NOT-STORED"}}})},
                        {"new", withBase(m_fx.standIn.master().rows(info.serverName), base)}};
        QVERIFY(applyMasterPage(*m_fx.store, info.module, page).ok());
    }
    auto snapshot = [this] {
        store::Store &s = *m_fx.store;
        return std::make_tuple(stored<ProductBarcodeObjectBoxStruct>(s),
                               stored<ProductCategoryObjectBoxStruct>(s), stored<BankObjectBoxStruct>(s),
                               stored<TableObjectBoxStruct>(s), stored<BuffetModeObjectBoxStruct>(s),
                               stored<KitchenObjectBoxStruct>(s),
                               stored<ProductBarcodeStatusObjectBoxStruct>(s));
    };
    const auto once = snapshot();
    for (const MasterModuleInfo &info : masterModules()) {
        const Json page{{"remove", Json::array()},
                        {"new", withBase(m_fx.standIn.master().rows(info.serverName), base)}};
        auto again = applyMasterPage(*m_fx.store, info.module, page);
        QVERIFY(again.ok());
        QVERIFY(again->skipped.isEmpty());
    }
    QVERIFY(snapshot() == once);

    // A product that takes over a barcode from a stored product the page does not name.
    Json moved = m_fx.standIn.master().rows(QStringLiteral("productbarcode"))[0];
    moved["guidfixed"] = "MOVED";
    const Json page{{"remove", Json::array()}, {"new", Json::array({moved})}};
    QVERIFY(applyMasterPage(*m_fx.store, MasterModule::Product, page).ok());
    const auto holder = ProductBarcodeHelper(m_fx.store.get())
                            .selectByBarcodeFirst(json::qstr(moved["barcode"].get<std::string>()));
    QCOMPARE(holder.value()->guid_fixed, QStringLiteral("MOVED"));

    // A page without its lists is refused before anything is written.
    QVERIFY(!applyMasterPage(*m_fx.store, MasterModule::Bank, Json{{"new", Json::array()}}).ok());
}

void TestMasterDataSync::pageWritesOverStoredProducts_data()
{
    // Products A, B and C are stored. "X" in the page is X renamed; "X=Y" is X renamed and
    // given Y's barcode; "X!" is X as it is stored. `holders` names who holds A's, B's and C's
    // barcodes afterwards ("-": nobody); a page that is refused leaves them as they were.
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("fresh");
    QTest::addColumn<bool>("keyStoredTwice"); // A is stored a second time (an older store)
    QTest::addColumn<QString>("holders");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("applies");
    using L = QStringList;
    const auto s = [](const char *a) { return QString::fromLatin1(a); };
    QTest::newRow("changed product") << L{} << L{s("A")} << false << s("ABC") << 3 << true;
    QTest::newRow("removed product") << L{s("C")} << L{} << false << s("AB-") << 2 << true;
    QTest::newRow("named removed and new") << L{s("A")} << L{s("A")} << false << s("ABC") << 3 << true;
    QTest::newRow("barcodes swapped") << L{} << L{s("A=B"), s("B=A")} << false << s("BAC") << 3 << true;
    QTest::newRow("barcode taken from a product not in the page")
        << L{} << L{s("A=C")} << false << s("-BA") << 2 << true;
    QTest::newRow("key stored twice") << L{} << L{s("A")} << true << s("ABC") << 3 << true;
    QTest::newRow("key stored twice, removed") << L{s("A")} << L{} << true << s("-BC") << 2 << true;
    QTest::newRow("key stored twice, named removed and new")
        << L{s("A")} << L{s("A")} << true << s("ABC") << 3 << true;
    QTest::newRow("unchanged product") << L{} << L{s("A!")} << false << s("ABC") << 3 << true;
    QTest::newRow("unchanged product beside a changed one")
        << L{} << L{s("A!"), s("B")} << false << s("ABC") << 3 << true;
    QTest::newRow("unchanged product beside one taking a barcode")
        << L{} << L{s("A!"), s("C=B")} << false << s("AC-") << 2 << true;
    // Two rows of the page that hold one barcode are refused together, also when one of them is
    // stored as it is.
    QTest::newRow("unchanged product whose barcode another row takes")
        << L{} << L{s("A!"), s("B=A")} << false << s("ABC") << 3 << false;
}

// A stored product the page names again is written over in place, under its id, with its index
// entries following its values; what the page removes, and older copies of a key, go.
void TestMasterDataSync::pageWritesOverStoredProducts()
{
    QFETCH(QStringList, removed);
    QFETCH(QStringList, fresh);
    QFETCH(bool, keyStoredTwice);
    QFETCH(QString, holders);
    QFETCH(int, count);
    QFETCH(bool, applies);

    store::Store &s = *m_fx.store;
    const Json all =
        withBase(m_fx.standIn.master().rows(QStringLiteral("productbarcode")), m_fx.standIn.baseUrl());
    std::map<QChar, Json> rows;
    std::map<QChar, QString> keys;
    std::map<QChar, QString> barcodes;
    Json first = Json::array();
    for (int i = 0; i < 3; ++i) {
        const QChar letter(QLatin1Char(char('A' + i)));
        rows[letter] = all[std::size_t(i)];
        keys[letter] = json::qstr(all[std::size_t(i)]["guidfixed"].get<std::string>());
        barcodes[letter] = json::qstr(all[std::size_t(i)]["barcode"].get<std::string>());
        first.push_back(all[std::size_t(i)]);
    }
    QVERIFY(applyMasterPage(s, MasterModule::Product, Json{{"remove", Json::array()}, {"new", first}}).ok());
    ProductBarcodeHelper products(&s);
    std::map<QChar, std::int64_t> ids;
    for (const auto &[letter, barcode] : barcodes)
        ids[letter] = products.selectByBarcodeFirst(barcode).value()->id;
    if (keyStoredTwice) {
        ProductBarcodeObjectBoxStruct copy =
            *products.selectByBarcodeFirst(barcodes[QLatin1Char('A')]).value();
        copy.id = 0;
        copy.barcode = QStringLiteral("OLDER-COPY");
        QVERIFY(s.box<ProductBarcodeObjectBoxStruct>().put(copy).ok());
    }

    Json page{{"remove", Json::array()}, {"new", Json::array()}};
    for (const QString &r : removed)
        page["remove"].push_back(Json{{"guidfixed", keys[r[0]].toStdString()}});
    for (const QString &f : fresh) {
        Json row = rows[f[0]];
        if (!f.endsWith(QLatin1Char('!')))
            row["names"][0]["name"] = "renamed";
        if (f.size() == 3)
            row["barcode"] = barcodes[f[2]].toStdString();
        page["new"].push_back(row);
    }
    auto applied = applyMasterPage(s, MasterModule::Product, page);
    if (!applies) {
        QVERIFY(!applied.ok());
        fresh.clear(); // nothing of the page is stored
    } else {
        QVERIFY2(applied.ok(), qPrintable(applied.ok() ? QString() : applied.error().toString()));
    }

    QCOMPARE(s.box<ProductBarcodeObjectBoxStruct>().count().value(), count);
    QString held;
    for (const auto &[letter, barcode] : barcodes) {
        const auto holder = products.selectByBarcodeFirst(barcode).value();
        if (!holder) {
            held += QLatin1Char('-');
            continue;
        }
        const auto owner = std::find_if(keys.begin(), keys.end(),
                                        [&holder](const auto &k) { return k.second == holder->guid_fixed; });
        QVERIFY(owner != keys.end());
        held += owner->first;
        // The holder is stored once, under the id it had, with the page's form when it was in it.
        QCOMPARE(holder->id, ids[owner->first]);
        const bool inPage = std::any_of(fresh.begin(), fresh.end(), [&owner](const QString &f) {
            return f[0] == owner->first && !f.endsWith(QLatin1Char('!'));
        });
        QCOMPARE(holder->names.contains(QStringLiteral("renamed")), inPage);
    }
    QCOMPARE(held, holders);
    QVERIFY(!products.selectByBarcodeFirst(QStringLiteral("OLDER-COPY")).value().has_value());
    for (const auto &[letter, key] : keys)
        QVERIFY(s.box<ProductBarcodeObjectBoxStruct>()
                    .query(ProductBarcodeObjectBoxStruct_::guid_fixed.equals(key))
                    .build()
                    .count()
                    .value() <= 1);
}

void TestMasterDataSync::keysRepeatedInOnePage_data()
{
    // Products A, B and C are stored. A page row is "KEY|name": the key "A" is A's key as stored,
    // "a" the same key in small letters, anything else a new key. `stored` lists "KEY|name" of
    // the products the page leaves with those keys, each stored once.
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("fresh");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("skipped");
    using L = QStringList;
    const auto s = [](const char *a) { return QString::fromUtf8(a); };
    QTest::newRow("key twice") << L{} << L{s("A|first"), s("A|second")} << L{s("A|second")} << 3 << 1;
    QTest::newRow("key twice in other letter case")
        << L{} << L{s("A|first"), s("a|second")} << L{s("a|second")} << 3 << 1;
    QTest::newRow("new key twice, letters beyond ASCII in other case")
        << L{} << L{s("café-1|first"), s("CAFÉ-1|second")} << L{s("CAFÉ-1|second")} << 4 << 1;
    QTest::newRow("new key beside a stored one")
        << L{} << L{s("a|first"), s("ใหม่-1|second")} << L{s("a|first"), s("ใหม่-1|second")} << 4 << 0;
    QTest::newRow("removed in other letter case and named new")
        << L{s("a")} << L{s("A|renamed")} << L{s("A|renamed")} << 3 << 0;
    QTest::newRow("removed in other letter case") << L{s("a")} << L{} << L{} << 2 << 0;
    QTest::newRow("removed twice") << L{s("A"), s("a")} << L{} << L{} << 2 << 0;
}

// A key the page names twice, in any letter case, is stored once in its last form, under the id
// of the product stored with it; a removed key the page names as new too stays.
void TestMasterDataSync::keysRepeatedInOnePage()
{
    QFETCH(QStringList, removed);
    QFETCH(QStringList, fresh);
    QFETCH(QStringList, stored);
    QFETCH(int, count);
    QFETCH(int, skipped);

    store::Store &s = *m_fx.store;
    const Json all =
        withBase(m_fx.standIn.master().rows(QStringLiteral("productbarcode")), m_fx.standIn.baseUrl());
    Json first = Json::array({all[0], all[1], all[2]});
    QVERIFY(applyMasterPage(s, MasterModule::Product, Json{{"remove", Json::array()}, {"new", first}}).ok());
    const QString keyA = json::qstr(all[0]["guidfixed"].get<std::string>());
    auto box = s.box<ProductBarcodeObjectBoxStruct>();
    const std::int64_t idA =
        box.query(ProductBarcodeObjectBoxStruct_::guid_fixed.equals(keyA)).build().findFirst().value()->id;
    const auto keyOf = [&keyA](const QString &k) {
        return k == QStringLiteral("A") ? keyA : k == QStringLiteral("a") ? keyA.toLower() : k;
    };

    Json page{{"remove", Json::array()}, {"new", Json::array()}};
    for (const QString &r : removed)
        page["remove"].push_back(Json{{"guidfixed", keyOf(r).toStdString()}});
    for (const QString &f : fresh) {
        const QString key = f.section(QLatin1Char('|'), 0, 0);
        Json row = all[0];
        row["guidfixed"] = keyOf(key).toStdString();
        row["names"][0]["name"] = f.section(QLatin1Char('|'), 1).toStdString();
        if (key.toLower() != QStringLiteral("a")) // a new product, with a barcode of its own
            row["barcode"] = QString(QStringLiteral("NEW-") + key.toLower()).toStdString();
        page["new"].push_back(row);
    }
    auto applied = applyMasterPage(s, MasterModule::Product, page);
    QVERIFY2(applied.ok(), qPrintable(applied.ok() ? QString() : applied.error().toString()));
    QCOMPARE(int(applied->skipped.size()), skipped);
    QCOMPARE(box.count().value(), count);
    for (const QString &entry : stored) {
        const QString key = keyOf(entry.section(QLatin1Char('|'), 0, 0));
        const auto held =
            box.query(ProductBarcodeObjectBoxStruct_::guid_fixed.equals(key)).build().find().value();
        QCOMPARE(int(held.size()), 1);
        QCOMPARE(held[0].guid_fixed, key); // the last form, letter case and all
        QVERIFY(held[0].names.contains(entry.section(QLatin1Char('|'), 1)));
        if (key.toLower() == keyA.toLower())
            QCOMPARE(held[0].id, idA);
    }
}

void TestMasterDataSync::keyWhoseHashNamesAnotherProduct_data()
{
    QTest::addColumn<bool>("removed"); // the page removes the key, else it brings it as new
    QTest::newRow("new key") << false;
    QTest::newRow("removed key") << true;
}

// The key index keeps hashes: a key of the page whose hash is also the hash of a stored product's
// key (made here by hand in the index) does not name that product. Product B stays as it is, the
// page's key is stored as a new product, and A, in the same page, is written over as usual.
void TestMasterDataSync::keyWhoseHashNamesAnotherProduct()
{
    QFETCH(bool, removed);
    const Json all =
        withBase(m_fx.standIn.master().rows(QStringLiteral("productbarcode")), m_fx.standIn.baseUrl());
    QVERIFY(applyMasterPage(*m_fx.store, MasterModule::Product,
                            Json{{"remove", Json::array()}, {"new", Json::array({all[0], all[1], all[2]})}})
                .ok());
    const auto byKey = [this](const Json &row) {
        return m_fx.store->box<ProductBarcodeObjectBoxStruct>()
            .query(ProductBarcodeObjectBoxStruct_::guid_fixed.equals(
                json::qstr(row["guidfixed"].get<std::string>())))
            .build()
            .findFirst()
            .value();
    };
    const ProductBarcodeObjectBoxStruct a = *byKey(all[0]);
    const ProductBarcodeObjectBoxStruct b = *byKey(all[1]);

    const std::string newKey = "NEW-KEY";
    QVERIFY(m_fx.editStoreFiles([&](const QString &folder) {
        editClosedStore(folder, [&](MDB_txn *txn) {
            MDB_dbi dbi = 0;
            QCOMPARE(mdb_dbi_open(txn, "i23", 0, &dbi), 0); // the products' key index
            std::uint64_t hash = store::hashFolded(store::foldText(QString::fromStdString(newKey)));
            unsigned char id[8];
            for (int i = 0; i < 8; ++i)
                id[i] = static_cast<unsigned char>(std::uint64_t(b.id) >> (8 * (7 - i)));
            MDB_val k{sizeof hash, &hash};
            MDB_val v{sizeof id, id};
            QCOMPARE(mdb_put(txn, dbi, &k, &v, 0), 0);
        });
    }));

    Json renamedA = all[0];
    renamedA["names"][0]["name"] = "renamed";
    Json page{{"remove", Json::array()}, {"new", Json::array({renamedA})}};
    if (removed) {
        page["remove"].push_back(Json{{"guidfixed", newKey}});
    } else {
        Json fresh = all[0];
        fresh["guidfixed"] = newKey;
        fresh["barcode"] = "NEW-1";
        page["new"].push_back(fresh);
    }
    auto applied = applyMasterPage(*m_fx.store, MasterModule::Product, page);
    QVERIFY2(applied.ok(), qPrintable(applied.ok() ? QString() : applied.error().toString()));

    auto box = m_fx.store->box<ProductBarcodeObjectBoxStruct>();
    QCOMPARE(box.get(b.id).value(), std::optional(b));
    QCOMPARE(box.count().value(), removed ? 3 : 4);
    const auto storedA = box.get(a.id).value();
    QVERIFY(storedA && storedA->names.contains(QStringLiteral("renamed")));
    if (!removed) {
        Json key{{"guidfixed", newKey}};
        const auto fresh = byKey(key);
        QVERIFY(fresh.has_value());
        QVERIFY(fresh->id != b.id && fresh->id != a.id);
        QCOMPARE(fresh->barcode, QStringLiteral("NEW-1"));
    }
}

void TestMasterDataSync::everyModuleIsPulledToItsEnd()
{
    Json many = Json::array();
    for (int i = 0; i < 1500; ++i)
        many.push_back(Json{{"guidfixed", QStringLiteral("MANY-%1").arg(i).toStdString()},
                            {"parentguid", "CATG-0001"},
                            {"parentguidall", ""},
                            {"childcount", 0},
                            {"imageuri", ""},
                            {"xsorts", Json::array({Json{{"code", "POS"}, {"xorder", i}}})},
                            {"useimageorcolor", false},
                            {"colorselect", ""},
                            {"colorselecthex", ""}});
    QVERIFY(m_fx.standIn.master().change(QStringLiteral("productcategory"), many, {}).ok());
    auto run = runOnce();
    QVERIFY(run.has_value() && run->ok());
    store::Store &s = *m_fx.store;
    QCOMPARE(s.box<ProductCategoryObjectBoxStruct>().count().value(), 1505);
    const auto parent =
        ProductCategoryHelper(&s).selectByCategoryGuidFindFirst(QStringLiteral("CATG-0001")).value();
    QCOMPARE(parent->category_count, 1500);
    int categoryPages = 0;
    for (const auto &r : m_fx.standIn.requestsTo(QStringLiteral("/master-sync/list")))
        if (r.query.queryItemValue(QStringLiteral("module")) == QLatin1String("productcategory"))
            ++categoryPages;
    QCOMPARE(categoryPages, 3); // 1000, 505, then the empty page that ends it
}

void TestMasterDataSync::backOfficeThatNeverEndsIsBounded()
{
    Fault endless;
    endless.body = Fault::Body::Raw;
    endless.raw = R"({"success":true,"data":{"productcategory":{"remove":[{"guidfixed":"GONE"}],"new":[]}}})";
    m_fx.standIn.setFault("GET", QStringLiteral("/master-sync/list"), endless);
    m_sync->maxPagesPerModule = 5;
    auto run = runOnce();
    QVERIFY(run.has_value() && !run->ok());
    QCOMPARE(run->error().code, syncerrors::kEndless);
    QCOMPARE(m_fx.standIn.requestsTo(QStringLiteral("/master-sync/list")).size(), 5);
    QVERIFY(!appState().syncProcessRunning);
    QCOMPARE(m_fx.mark("lastSyncCategory"), QString());
}

void TestMasterDataSync::failures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("body"); // Fault::Body
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("complete");

    using B = Fault::Body;
    QTest::newRow("status answered 500")
        << u"/master-sync/status"_s << 500 << int(B::Unchanged) << QByteArray() << 0 << false;
    QTest::newRow("status member not a text") << u"/master-sync/status"_s << 0 << int(B::Raw)
                                              << QByteArray(R"({"productcategory":5})") << 0 << false;
    QTest::newRow("status not an object")
        << u"/master-sync/status"_s << 0 << int(B::Raw) << QByteArray("[]") << 0 << false;
    QTest::newRow("page refused: modules end, run completes")
        << u"/master-sync/list"_s << 0 << int(B::SuccessFalse) << QByteArray() << 0 << true;
    QTest::newRow("page with an error member")
        << u"/master-sync/list"_s << 0 << int(B::ErrorMember) << QByteArray() << 0 << false;
    QTest::newRow("page not JSON") << u"/master-sync/list"_s << 0 << int(B::Malformed) << QByteArray() << 0
                                   << false;
    QTest::newRow("page without the module's member")
        << u"/master-sync/list"_s << 0 << int(B::Raw) << QByteArray(R"({"success":true,"data":{}})") << 0
        << false;
    QTest::newRow("page that never comes")
        << u"/master-sync/list"_s << 0 << int(B::Unchanged) << QByteArray() << 1500 << false;
}

void TestMasterDataSync::failures()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(int, body);
    QFETCH(QByteArray, raw);
    QFETCH(int, delayMs);
    QFETCH(bool, complete);
    requestTimeouts() = Timeouts{1000, 1000};
    Fault fault;
    fault.status = status;
    fault.body = Fault::Body(body);
    fault.raw = raw;
    fault.delayMs = delayMs;
    m_fx.standIn.setFault("GET", path, fault);

    auto run = runOnce();
    QVERIFY(run.has_value());
    QCOMPARE(run->ok(), complete);
    QCOMPARE(syncState().syncMasterSuccess, complete);
    QVERIFY(!appState().syncProcessRunning);
    QVERIFY(!m_sync->isRunning());
    for (const char *key : {"lastSyncCategory", "lastSyncProductBarcode", "lastSyncTableZone"})
        QCOMPARE(m_fx.mark(key), QString());
    if (complete)
        QCOMPARE(run->value().modulesRefused.size(), 6);
    QCOMPARE(m_fx.store->box<ProductBarcodeObjectBoxStruct>().count().value(), 0);
}

void TestMasterDataSync::firstPullForTheLoadingScreen()
{
    QObject screen;
    auto pull = [&] {
        std::optional<Result<SyncRunReport>> out;
        QList<QPair<QString, qint64>> seen;
        m_sync->firstPull(
            &screen,
            [&seen](const QString &module, qint64 rows) {
                seen.append({module, rows});
            },
            [&out](Result<SyncRunReport> r) { out.emplace(std::move(r)); });
        (void)QTest::qWaitFor([&] { return out.has_value(); }, 30000);
        return std::make_pair(out, seen);
    };

    m_fx.setOnline(false);
    auto offline = pull();
    QVERIFY(offline.first.has_value() && !offline.first->ok());
    QCOMPARE(offline.first->error().code, syncerrors::kOffline);
    QVERIFY(!appState().networkAvailable);
    QVERIFY(!appState().syncProcessRunning);

    m_fx.setOnline(true);
    syncState().cloudTokenReady = false;
    auto noToken = pull();
    QCOMPARE(noToken.first->error().code, syncerrors::kNoToken);

    syncState().cloudTokenReady = true;
    auto done = pull();
    QVERIFY(done.first.has_value() && done.first->ok());
    QVERIFY(done.second.contains(qMakePair(QStringLiteral("productbarcode"), qint64(30))));
    QVERIFY(done.second.contains(qMakePair(QStringLiteral("restaurant-table"), qint64(10))));

    // A second caller while a run is going joins it instead of failing.
    std::optional<Result<SyncRunReport>> first;
    std::optional<Result<SyncRunReport>> joined;
    QVERIFY(m_fx.standIn.master()
                .change(QStringLiteral("bankmaster"), Json::array({Json{{"guidfixed", "BANK-X"}}}), {})
                .ok());
    m_sync->syncMasterData([&first](Result<SyncRunReport> r) { first.emplace(std::move(r)); });
    m_sync->firstPull(&screen, {}, [&joined](Result<SyncRunReport> r) { joined.emplace(std::move(r)); });
    QTRY_VERIFY_WITH_TIMEOUT(first.has_value() && joined.has_value(), 30000);
    QVERIFY(first->ok() && joined->ok());
}

// A big catalogue's stock-status rows are made a batch a turn: the event loop runs between the
// batches, the run ends once all are made, and the rows are those one pass over the whole
// catalogue makes. A completion stopped half way leaves rows the next one completes.
void TestMasterDataSync::stockStatusIsCompletedOverSeveralTurns()
{
    store::Store &s = *m_fx.store;
    m_sync->stockStatusBatch = 7;
    auto statusCount = [&s] { return s.box<ProductBarcodeStatusObjectBoxStruct>().count().value(); };
    // The pages give their products rows as they are applied; a store that lost them (one of an
    // older program, or stopped half way) gets them at the end of the next run.
    auto pulled = runOnce();
    QVERIFY(pulled.has_value() && pulled->ok());
    QVERIFY(s.box<ProductBarcodeStatusObjectBoxStruct>().removeAll().ok());
    syncState().productBarcodeChanged = true; // as the first run of a process has it
    // What the store holds at each turn of the event loop while the run goes on.
    std::vector<std::int64_t> seen;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] { seen.push_back(statusCount()); });
    probe.start();
    auto run = runOnce();
    probe.stop();
    QVERIFY(run.has_value());
    QVERIFY2(run->ok(), qPrintable(run->ok() ? QString() : run->error().toString()));

    const std::int64_t products = s.box<ProductBarcodeObjectBoxStruct>().count().value();
    const std::int64_t alacarte = s.box<ProductBarcodeObjectBoxStruct>()
                                      .query(ProductBarcodeObjectBoxStruct_::isalacarte.equals(true))
                                      .build()
                                      .count()
                                      .value();
    QVERIFY(alacarte > 7);
    QCOMPARE(run->value().stockStatusSteps, int((products + 6) / 7));
    QCOMPARE(run->value().stockStatusRows, alacarte);
    QCOMPARE(statusCount(), alacarte);
    // The loop turned with some of the rows made and some not.
    QVERIFY(std::any_of(seen.begin(), seen.end(), [&](std::int64_t n) { return n > 0 && n < alacarte; }));
    const auto stepped = s.box<ProductBarcodeStatusObjectBoxStruct>().getAll().value();

    // The same rows, in the same order, as one pass makes.
    QVERIFY(s.box<ProductBarcodeStatusObjectBoxStruct>().removeAll().ok());
    QCOMPARE(completeStockStatus(s).value(), alacarte);
    QCOMPARE(withoutIds(s.box<ProductBarcodeStatusObjectBoxStruct>().getAll().value()), withoutIds(stepped));

    // Stopped after its first batch: the next completion makes only the rest, nothing twice.
    QVERIFY(s.box<ProductBarcodeStatusObjectBoxStruct>().removeAll().ok());
    StockStatusCompletion stopped;
    QVERIFY(stopped.start(s).ok());
    QCOMPARE(stopped.step(s, 7).value(), false);
    const std::int64_t first = statusCount();
    QVERIFY(first > 0 && first < alacarte);
    QCOMPARE(completeStockStatus(s).value(), alacarte - first);
    QCOMPARE(statusCount(), alacarte);
    auto barcodes = [](const std::vector<ProductBarcodeStatusObjectBoxStruct> &rows) {
        std::vector<std::pair<QString, bool>> out;
        for (const auto &r : rows)
            out.emplace_back(r.barcode, r.orderAutoStock);
        std::sort(out.begin(), out.end());
        return out;
    };
    QCOMPARE(barcodes(s.box<ProductBarcodeStatusObjectBoxStruct>().getAll().value()), barcodes(stepped));
}

QTEST_GUILESS_MAIN(TestMasterDataSync)
#include "tst_masterdatasync.moc"
