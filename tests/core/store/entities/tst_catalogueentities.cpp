/*
 * Tests five catalogue entities (product barcode, barcode stock status, category, kitchen and
 * wallet) against fixed samples, each built by a small function and paired with a golden JSON
 * text. jsonIsGolden compares each writer's dump with its golden text byte for byte. roundTrips
 * picks an EntityProbe by name and sends the sample through its JSON reader, through dump and
 * parse, and through the record binding. Further tests build or inspect raw records with
 * RecordBuilder and RecordView to cover retired slots, missing slots, flags and negative numbers.
 * The last test opens a store in a temporary directory and puts and gets every entity, including a
 * refused duplicate and an in-place update.
 */
#include "store/entities/kitchenobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/productbarcodestatusobjectboxstruct.h"
#include "store/entities/productcategoryobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/entities/walletobjectboxstruct.h"
#include "store/store.h"

#include <QTemporaryDir>
#include <QTest>

#include "recordtesting.h"

using namespace zelu;

using namespace zelu::testing;

namespace
{

// Sample product whose names, unit_names and prices fields are JSON held as text, with
// options_json set to the text "null". product_count is given as 2, but the golden text holds 2.0,
// so the writer emits it as a floating value.
ProductBarcodeObjectBoxStruct latte()
{
    return {.id = 11,
            .barcode = QStringLiteral("885000111"),
            .names = QStringLiteral(R"([{"code":"th","name":"ลาเต้เย็น"},{"code":"en","name":"Iced latte"}])"),
            .name_all = QStringLiteral("ลาเต้เย็น Iced latte"),
            .guid_fixed = QStringLiteral("pb-guid-11"),
            .item_guid = QString(),
            .descriptions = QString(),
            .item_code = QStringLiteral("LATTE"),
            .item_unit_code = QStringLiteral("CUP"),
            .unit_code = QStringLiteral("CUP"),
            .unit_names = QStringLiteral(R"([{"code":"th","name":"แก้ว"}])"),
            .prices = QStringLiteral(R"([{"keynumber":1,"price":65.0}])"),
            .new_line = 0,
            .product_count = 2,
            .options_json = QStringLiteral("null"),
            .images_url = QStringLiteral("https://cdn.example.com/latte.png"),
            .image_or_color = true,
            .color_select = QStringLiteral("brown"),
            .color_select_hex = QStringLiteral("#8B4513"),
            .vat_type = 1,
            .isalacarte = true,
            .is_except_vat = false,
            .ordertypes = QString(),
            .issplitunitprint = true,
            .food_type = 1,
            .is_resterant_use_stock = true};
}

// Expected dump of latte().toJson(), compared byte for byte, so key order, number form and the
// non-ASCII text are all fixed here. The backquotes stand where the sample's nested JSON text has
// double quotes, and the string is passed through golden() before comparison.
const char *const kLatteJson =
    R"({"id":11,"barcode":"885000111",)"
    R"("names":"[{`code`:`th`,`name`:`ลาเต้เย็น`},{`code`:`en`,`name`:`Iced latte`}]",)"
    R"("name_all":"ลาเต้เย็น Iced latte","guid_fixed":"pb-guid-11","item_guid":"","descriptions":"",)"
    R"("item_code":"LATTE","item_unit_code":"CUP","unit_code":"CUP",)"
    R"("unit_names":"[{`code`:`th`,`name`:`แก้ว`}]","prices":"[{`keynumber`:1,`price`:65.0}]",)"
    R"("new_line":0,"product_count":2.0,"options_json":"null","images_url":"https://cdn.example.com/latte.png",)"
    R"("image_or_color":true,"color_select":"brown","color_select_hex":"#8B4513","vat_type":1,"isalacarte":true,)"
    R"("is_except_vat":false,"ordertypes":"","issplitunitprint":true,"food_type":1,"is_resterant_use_stock":true})";

// Sample stock status with both order flags true; the whole-number quantities 5 and 1 appear as
// 5.0 and 1.0 in the golden text.
ProductBarcodeStatusObjectBoxStruct latteStock()
{
    return {.id = 4,
            .barcode = QStringLiteral("885000111"),
            .orderStatus = 0,
            .orderAutoStock = true,
            .orderDisable = true,
            .qtyStart = 5,
            .qtyBalance = 3.5,
            .qtyMin = 1};
}

const char *const kLatteStockJson =
    R"({"id":4,"barcode":"885000111","orderStatus":0,"orderAutoStock":true,"orderDisable":true,)"
    R"("qtyStart":5.0,"qtyBalance":3.5,"qtyMin":1.0})";

// Sample category with an empty parent guid and codelist set to the four-letter text "null". The
// golden text writes it as a string, not as a JSON null.
ProductCategoryObjectBoxStruct drinks()
{
    return {.id = 6,
            .guid_fixed = QStringLiteral("cat-drinks"),
            .parent_guid_fixed = QString(),
            .names = QStringLiteral(R"([{"code":"th","name":"เครื่องดื่ม"}])"),
            .image_url = QString(),
            .use_image_or_color = false,
            .colorselect = QStringLiteral("blue"),
            .colorselecthex = QStringLiteral("#0000FF"),
            .codelist = QStringLiteral("null"),
            .xorder = 2,
            .category_count = 3};
}

const char *const kDrinksJson =
    R"({"id":6,"guid_fixed":"cat-drinks","parent_guid_fixed":"",)"
    R"("names":"[{`code`:`th`,`name`:`เครื่องดื่ม`}]","image_url":"","use_image_or_color":false,)"
    R"("colorselect":"blue","colorselecthex":"#0000FF","codelist":"null","xorder":2,"category_count":3})";

// Sample kitchen with two products and an empty zones list, which the golden text writes as []
// rather than leaving out.
KitchenObjectBoxStruct barKitchen()
{
    return {.id = 9,
            .guidfixed = QStringLiteral("kit-bar"),
            .code = QStringLiteral("K02"),
            .names = QStringLiteral(R"([{"code":"th","name":"บาร์น้ำ"}])"),
            .products = {QStringLiteral("885000111"), QStringLiteral("885000222")},
            .zones = {}};
}

const char *const kBarKitchenJson =
    R"({"id":9,"guidfixed":"kit-bar","code":"K02","names":"[{`code`:`th`,`name`:`บาร์น้ำ`}]",)"
    R"("products":["885000111","885000222"],"zones":[]})";

// Sample wallet with the fractional fee rate 1.5; the golden text keeps it as 1.5.
WalletObjectBoxStruct truemoney()
{
    return {.id = 1,
            .code = QStringLiteral("TMN"),
            .guid_fixed = QStringLiteral("wallet-1"),
            .bookbankcode = QStringLiteral("BB-9"),
            .bookbankname = QStringLiteral("บัญชีร้าน"),
            .countrycode = QStringLiteral("TH"),
            .feerate = 1.5,
            .names = QStringLiteral(R"([{"code":"th","name":"ทรูมันนี่"}])"),
            .paymentcode = QStringLiteral("P-TMN"),
            .paymentlogo = QStringLiteral("https://cdn.example.com/tmn.png"),
            .paymenttype = 2,
            .wallettype = 1};
}

const char *const kTruemoneyJson =
    R"({"id":1,"code":"TMN","guid_fixed":"wallet-1","bookbankcode":"BB-9","bookbankname":"บัญชีร้าน",)"
    R"("countrycode":"TH","feerate":1.5,"names":"[{`code`:`th`,`name`:`ทรูมันนี่`}]","paymentcode":"P-TMN",)"
    R"("paymentlogo":"https://cdn.example.com/tmn.png","paymenttype":2,"wallettype":1})";

// The JSON form, the reader and the record binding of one entity behind one set of calls, so
// that the round trip below covers the five entities alike.
struct EntityProbe {
    // Document built by the entity's toJson. The reader is tried on it both as built and after a
    // dump and parse.
    Json sample;
    // Reads a document with T::fromJson and is true only when the read succeeds and the result
    // equals the sample.
    std::function<bool(const Json &)> jsonRoundTrips;
    // Writes the sample to a record with recordOf, reads it back with readBack<T>, and compares
    // the result with the sample.
    std::function<bool()> recordRoundTrips;
};

// Both lambdas capture the sample by value, so the probe stays valid after the temporary from
// latte() or the other fixtures is gone.
template <typename T> EntityProbe probe(const T &sample)
{
    return {sample.toJson(),
            [sample](const Json &doc) {
                const auto r = T::fromJson(doc);
                return r.ok() && *r == sample;
            },
            [sample] { return readBack<T>(recordOf(sample)) == sample; }};
}

// Maps a row name to its probe. Any name not matched, "wallet" included, falls through to the
// wallet sample.
EntityProbe probeFor(const QString &entity)
{
    if (entity == QLatin1String("product"))
        return probe(latte());
    if (entity == QLatin1String("stock"))
        return probe(latteStock());
    if (entity == QLatin1String("category"))
        return probe(drinks());
    if (entity == QLatin1String("kitchen"))
        return probe(barKitchen());
    return probe(truemoney());
}

// Row names for roundTrips. Each must be one that probeFor recognises, or that row quietly tests
// the wallet instead.
const QStringList kEntities{QStringLiteral("product"), QStringLiteral("stock"), QStringLiteral("category"),
                            QStringLiteral("kitchen"), QStringLiteral("wallet")};

} // namespace

// QtTest runs each *_data slot to fill a table, then runs the matching test once per row.
class TestCatalogueEntities : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void jsonIsGolden_data();
    void jsonIsGolden();
    void roundTrips_data();
    void roundTrips();

    void productReaderIgnoresRetiredSlots();
    void stockRecordKeepsNegativeBalanceAndFlags();
    void stockReaderTakesNumbersOfAnyKind();
    void kitchenRecordWithShortVtable();
    void categoryKeepsThaiNamesAndNullCodelist();

    void storeKeepsTheCatalogue();
};

void TestCatalogueEntities::jsonIsGolden_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("golden");
    // Each row pairs a fixture's dumped JSON with its golden text, so a failure is reported under
    // the entity's row name.
    QTest::newRow("product") << json::dump(latte().toJson()) << golden(kLatteJson);
    QTest::newRow("stock") << json::dump(latteStock().toJson()) << golden(kLatteStockJson);
    QTest::newRow("category") << json::dump(drinks().toJson()) << golden(kDrinksJson);
    QTest::newRow("kitchen") << json::dump(barKitchen().toJson()) << golden(kBarKitchenJson);
    QTest::newRow("wallet") << json::dump(truemoney().toJson()) << golden(kTruemoneyJson);
}

void TestCatalogueEntities::jsonIsGolden()
{
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, golden);
    QCOMPARE(written, golden);
}

void TestCatalogueEntities::roundTrips_data()
{
    QTest::addColumn<QString>("entity");
    for (const QString &e : kEntities)
        QTest::newRow(qPrintable(e)) << e;
}

// Three checks for each entity: the reader on the document as toJson built it, and the reader on
// the same document after a dump and parse, so it also meets numbers as the parser yields them.
// The third check is the binary record round trip.
void TestCatalogueEntities::roundTrips()
{
    QFETCH(QString, entity);
    const EntityProbe p = probeFor(entity);
    QVERIFY(p.jsonRoundTrips(p.sample));
    QVERIFY(p.jsonRoundTrips(json::parse(json::dump(p.sample)).value()));
    QVERIFY(p.recordRoundTrips());
}

void TestCatalogueEntities::productReaderIgnoresRetiredSlots()
{
    // A record carrying values in the slots of the retired ids 26 and 27 reads as one without them.
    const store::EntityDef &schema = schemaOf<ProductBarcodeObjectBoxStruct>();
    // Confirming that neither id is in the schema first means the test cannot pass by mapping them
    // to a live field.
    QVERIFY(!store::findProperty(schema, 26) && !store::findProperty(schema, 27));
    // The builder is sized to the schema's last property id and filled by the binding first, so it
    // starts as an ordinary product record before the extra slots are added.
    store::RecordBuilder builder(schema.lastPropertyId);
    store::Binding<ProductBarcodeObjectBoxStruct>::write(latte(), builder);
    builder.addString(26, QStringLiteral("old property"));
    builder.addLong(27, 77);
    // Equality with latte() shows the extra values were skipped without disturbing any other
    // field.
    QCOMPARE(readBack<ProductBarcodeObjectBoxStruct>(builder.finish()), latte());
}

void TestCatalogueEntities::stockRecordKeepsNegativeBalanceAndFlags()
{
    ProductBarcodeStatusObjectBoxStruct stock = latteStock();
    stock.qtyBalance = -2.5;
    // The two flags are read straight from the raw record by property id, apart from the reader.
    // The reader is then checked to return the negative balance exactly.
    const QByteArray bytes = recordOf(stock);
    const store::RecordView view(bytes.constData(), std::size_t(bytes.size()));
    QCOMPARE(view.getBool(propertyId<ProductBarcodeStatusObjectBoxStruct>("orderAutoStock")), true);
    QCOMPARE(view.getBool(propertyId<ProductBarcodeStatusObjectBoxStruct>("orderDisable")), true);
    QCOMPARE(readBack<ProductBarcodeStatusObjectBoxStruct>(bytes).qtyBalance, -2.5);
}

void TestCatalogueEntities::stockReaderTakesNumbersOfAnyKind()
{
    // The input orders its keys differently from the writer, puts id last, and gives qtyStart and
    // qtyBalance as integers. The reader must therefore look fields up by name and accept integers
    // for floating fields.
    const auto read = ProductBarcodeStatusObjectBoxStruct::fromJson(
        json::parse(
            QByteArray(R"({"barcode":"X1","orderStatus":3,"orderDisable":false,"orderAutoStock":true,)"
                       R"("qtyStart":5,"qtyBalance":-1,"qtyMin":0.25,"id":12})"))
            .value());
    QVERIFY(read.ok());
    QCOMPARE(read->qtyStart, 5.0);
    QCOMPARE(read->qtyBalance, -1.0);
    QCOMPARE(read->qtyMin, 0.25);
    QCOMPARE(read->orderStatus, 3);
    QCOMPARE(read->id, 12);
    QCOMPARE(read->orderAutoStock, true);
}

void TestCatalogueEntities::kitchenRecordWithShortVtable()
{
    // An older record that ends before the zones slot: zones read as an empty list.
    using K = KitchenObjectBoxStruct;
    // Sizing the builder to the names id gives the record no slots past names, so products and
    // zones are both absent.
    store::RecordBuilder builder(propertyId<K>("names"));
    // Property id 1 holds the object id, as back.id reading 9 shows.
    builder.addLong(1, 9);
    builder.addString(propertyId<K>("guidfixed"), QStringLiteral("kit-bar"));
    builder.addString(propertyId<K>("code"), QStringLiteral("K02"));
    builder.addString(propertyId<K>("names"), QStringLiteral("บาร์"));
    KitchenObjectBoxStruct back = readBack<KitchenObjectBoxStruct>(builder.finish());
    QCOMPARE(back.id, 9);
    QCOMPARE(back.names, QStringLiteral("บาร์"));
    QCOMPARE(back.products, QStringList());
    QCOMPARE(back.zones, QStringList());
    // Appending to the list read back shows it can be grown like any other empty list.
    back.zones.append(QStringLiteral("Z1"));
    QCOMPARE(back.zones.size(), 1);

    // An empty list is written, as a vector of length 0.
    const QByteArray bytes = recordOf(barKitchen());
    QVERIFY(store::RecordView(bytes.constData(), std::size_t(bytes.size())).has(propertyId<K>("zones")));
}

void TestCatalogueEntities::categoryKeepsThaiNamesAndNullCodelist()
{
    const ProductCategoryObjectBoxStruct back = readBack<ProductCategoryObjectBoxStruct>(recordOf(drinks()));
    QCOMPARE(back.names, drinks().names);
    // codelist must come back as the text "null", not as an empty or null value.
    QCOMPARE(back.codelist, QStringLiteral("null"));
    QCOMPARE(back.parent_guid_fixed, QString());
}

void TestCatalogueEntities::storeKeepsTheCatalogue()
{
    // opened is declared after dir, so the store is destroyed before QTemporaryDir removes its
    // directory.
    QTemporaryDir dir;
    auto opened = openTerminalStore(dir.path());
    QVERIFY2(opened.ok(), qPrintable(opened.ok() ? QString() : opened.error().toString()));
    store::Store &db = **opened;

    ProductBarcodeObjectBoxStruct product = latte();
    // Id 0 asks put to assign an id; the check below shows that the assigned id is written back
    // into product.
    product.id = 0;
    auto products = db.box<ProductBarcodeObjectBoxStruct>();
    QVERIFY(products.put(product).ok());
    QVERIFY(product.id > 0);
    QCOMPARE(**products.get(product.id), product);

    // A second item with the same barcode is refused and nothing is added.
    ProductBarcodeObjectBoxStruct twin = latte();
    twin.id = 0;
    twin.guid_fixed = QStringLiteral("pb-guid-other");
    const auto refused = products.put(twin);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().code, QStringLiteral("store.unique"));
    QCOMPARE(*products.count(), 1);

    // A staff device's replacement of a stock status, read from its JSON, updates in place.
    ProductBarcodeStatusObjectBoxStruct stock = latteStock();
    stock.id = 0;
    auto stocks = db.box<ProductBarcodeStatusObjectBoxStruct>();
    QVERIFY(stocks.put(stock).ok());
    // stock.toJson() is called after the first put, so the document carries the id that put
    // assigned, and the update targets that same object.
    Json replacement = stock.toJson();
    replacement["qtyBalance"] = -2.5;
    const auto read = ProductBarcodeStatusObjectBoxStruct::fromJson(replacement);
    QVERIFY(read.ok());
    ProductBarcodeStatusObjectBoxStruct update = *read;
    // PutMode::Update with that id replaces the stored status. A count of 1 afterwards shows no
    // second object was added.
    QVERIFY(stocks.put(update, store::PutMode::Update).ok());
    QCOMPARE(*stocks.count(), 1);
    QCOMPARE((*stocks.get(stock.id))->qtyBalance, -2.5);

    ProductCategoryObjectBoxStruct category = drinks();
    KitchenObjectBoxStruct kitchen = barKitchen();
    WalletObjectBoxStruct wallet = truemoney();
    // These samples keep their preset ids (6, 9 and 1). The gets below compare with fresh
    // fixtures, so put must keep a nonzero id as given.
    QVERIFY(db.box<ProductCategoryObjectBoxStruct>().put(category).ok());
    QVERIFY(db.box<KitchenObjectBoxStruct>().put(kitchen).ok());
    QVERIFY(db.box<WalletObjectBoxStruct>().put(wallet).ok());
    QCOMPARE(**db.box<ProductCategoryObjectBoxStruct>().get(category.id), drinks());
    QCOMPARE(**db.box<KitchenObjectBoxStruct>().get(kitchen.id), barKitchen());
    QCOMPARE(**db.box<WalletObjectBoxStruct>().get(wallet.id), truemoney());
}

// QTEST_GUILESS_MAIN builds main without a GUI application. The .moc include supplies the
// meta-object code for the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(TestCatalogueEntities)
#include "tst_catalogueentities.moc"
