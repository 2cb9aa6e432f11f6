/*
 * Checks the master-data row records (removed rows, categories, product barcodes, banks, tables,
 * buffet modes and kitchens) read from a page's JSON and written back. It also checks the stored
 * rows built from them by productRowOf, categoryRowOf, buffetModeRowOf and bankRowOf, and
 * ProductRowReader, which builds a product's stored row straight from page JSON. Most product
 * inputs come from product(), which patches a complete template row. roundTrip reads a row as the
 * named record and writes it back for comparison as text. The page reader is held to the same
 * results as the record reader followed by productRowOf: equal rows on success, and the same error
 * code and message on failure.
 */
#include "cloud/masterdataapply.h"
#include "cloud/masterdataapplyproduct.h"
#include "cloud/masterdatarecords.h"

#include <QFile>
#include <QTest>

using namespace zelu;
using namespace zelu::cloud;
using namespace Qt::StringLiterals;

namespace
{

// R must have a static fromJson that returns a Result and a toJson. A read error is passed on
// unchanged; otherwise the record is written back.
template <class R> Result<Json> through(const Json &row)
{
    auto record = R::fromJson(row);
    if (!record.ok())
        return record.error();
    return record->toJson();
}

// Any name not matched here, "kitchen" included, falls through to SyncKitchenModel.
Result<Json> roundTrip(const QString &record, const Json &row)
{
    if (record == QLatin1String("remove"))
        return through<ItemRemoveModel>(row);
    if (record == QLatin1String("category"))
        return through<SyncCategoryModel>(row);
    if (record == QLatin1String("product"))
        return through<SyncProductBarcodeModel>(row);
    if (record == QLatin1String("bank"))
        return through<SyncBankModel>(row);
    if (record == QLatin1String("table"))
        return through<SyncTableModel>(row);
    if (record == QLatin1String("buffet"))
        return through<SyncBuffetModeModel>(row);
    return through<SyncKitchenModel>(row);
}

// These names serve as both groupname and names in the template. storedForms expects the stored
// names text to equal this text byte for byte.
const char *const kNames = R"([{"code":"th","name":"ข้าว"},{"code":"en","name":"Rice"}])";

// Starts from a product row with every member present and valid, then applies changes. Each member
// of changes replaces the template's member, and the text "<absent>" removes it instead. For
// example, {"vatcal":"1"} sets vatcal to the text "1", while {"names":"<absent>"} drops names.
QByteArray product(const QByteArray &changes)
{
    Json p =
        json::parse(QByteArray(R"({"guidfixed":"P1","itemcode":"I1","groupcode":"G","groupname":)") + kNames +
                    R"(,"barcode":"885","names":)" + kNames +
                    R"(,"itemunitcode":"PLATE","itemunitnames":[{"code":"th","name":"จาน"}],"imageuri":"u",
                         "useimageorcolor":false,"colorselect":"","colorselecthex":"#fff",
                         "options":[{"guid":"O","choicetype":1,"minselect":0,"maxselect":1,"names":[],
                           "choices":[{"guid":"C","names":[],"price":"10","isdefault":false,"isstock":true,
                           "refbarcode":"","refproductcode":"","refunitcode":"","qty":1}]}],
                         "prices":[{"keynumber":1,"price":35}],"isalacarte":true,
                         "ordertypes":[{"code":"DINE","names":[],"price":35.5}],"vatcal":1,
                         "issplitunitprint":false,"foodtype":2,"isstockforrestaurant":true})")
            .value();
    const Json patch = json::parse(changes).value();
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it.value().is_string() && it.value() == "<absent>")
            p.erase(it.key());
        else
            p[it.key()] = it.value();
    }
    return json::dump(p);
}

} // namespace

// The rows of a master-data page: what reads, what fails, and the writer's key order and value
// kinds, which are also the stored form of the inner lists.
class TestMasterDataRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void storedForms();
    void productTextsFromThePageMatchTheWriters();
    void productRowsReadStraightFromThePage_data();
    void productRowsReadStraightFromThePage();
    void namesInEveryByteForm_data();
    void namesInEveryByteForm();
};

// written is the exact text of toJson after a successful read. It shows the defaults for absent
// members, where null is written, and how number forms change.
void TestMasterDataRecords::roundTrip_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QByteArray>("written"); // empty: the reading fails

    // Absent text members are written back as empty texts.
    QTest::newRow("removed row, members missing")
        << u"remove"_s << QByteArray(R"({"guidfixed":"X"})")
        << QByteArray(R"({"guidfixed":"X","shopid":"","createdat":"","updatedat":"","deletedat":""})");
    // Even an empty object reads; the key is then the empty text.
    QTest::newRow("removed row without key names the empty key")
        << u"remove"_s << QByteArray(R"({})")
        << QByteArray(R"({"guidfixed":"","shopid":"","createdat":"","updatedat":"","deletedat":""})");
    // A category's names, xsorts, barcodes and codelist may be absent and are written as null. A
    // product without names fails instead.
    QTest::newRow("category, optional lists absent are null")
        << u"category"_s
        << QByteArray(R"({"guidfixed":"C","parentguid":"","parentguidall":"","childcount":2,"imageuri":"",
                         "useimageorcolor":true,"colorselect":"","colorselecthex":"#000"})")
        << QByteArray(
               R"({"guidfixed":"C","parentguid":"","parentguidall":"","names":null,"childcount":2,"imageuri":"","xsorts":null,"barcodes":null,"useimageorcolor":true,"colorselect":"","colorselecthex":"#000","codelist":null})");
    QTest::newRow("category child count as real fails")
        << u"category"_s
        << QByteArray(R"({"guidfixed":"C","parentguid":"","parentguidall":"","childcount":2.0,"imageuri":"",
                         "useimageorcolor":true,"colorselect":"","colorselecthex":"#000"})")
        << QByteArray();
    // Reals are written with a fraction: a price of 35 becomes 35.0 and a qty of 1 becomes 1.0.
    // Integer members such as keynumber and choicetype stay whole, and a choice's price stays a
    // text.
    QTest::newRow("product in full: a price of 35 is written 35.0")
        << u"product"_s << product("{}")
        << QByteArray(
               R"({"guidfixed":"P1","itemcode":"I1","groupcode":"G","groupname":[{"code":"th","name":"ข้าว"},{"code":"en","name":"Rice"}],"barcode":"885","names":[{"code":"th","name":"ข้าว"},{"code":"en","name":"Rice"}],"itemunitcode":"PLATE","itemunitnames":[{"code":"th","name":"จาน"}],"imageuri":"u","useimageorcolor":false,"colorselect":"","colorselecthex":"#fff","options":[{"guid":"O","choicetype":1,"minselect":0,"maxselect":1,"names":[],"choices":[{"guid":"C","names":[],"price":"10","isdefault":false,"isstock":true,"refbarcode":"","refproductcode":"","refunitcode":"","qty":1.0}]}],"prices":[{"keynumber":1,"price":35.0}],"isalacarte":true,"ordertypes":[{"code":"DINE","names":[],"price":35.5}],"vatcal":1,"issplitunitprint":false,"foodtype":2,"isstockforrestaurant":true})");
    // The record reader accepts an absent isalacarte and writes it as null, together with the
    // other absent optional members. productRowOf refuses such a record, as storedForms shows.
    QTest::newRow("product without options, prices, ordertypes and isalacarte reads")
        << u"product"_s
        << product(
               R"({"options":"<absent>","prices":"<absent>","ordertypes":"<absent>","isalacarte":"<absent>",
                       "groupcode":"<absent>","groupname":"<absent>"})")
        << QByteArray(
               R"({"guidfixed":"P1","itemcode":"I1","groupcode":null,"groupname":null,"barcode":"885","names":[{"code":"th","name":"ข้าว"},{"code":"en","name":"Rice"}],"itemunitcode":"PLATE","itemunitnames":[{"code":"th","name":"จาน"}],"imageuri":"u","useimageorcolor":false,"colorselect":"","colorselecthex":"#fff","options":null,"prices":null,"isalacarte":null,"ordertypes":null,"vatcal":1,"issplitunitprint":false,"foodtype":2,"isstockforrestaurant":true})");
    // A choice's price must be a JSON text; the number 10 fails the whole product record.
    QTest::newRow("choice price as a number fails")
        << u"product"_s
        << product(R"({"options":[{"guid":"O","choicetype":1,"minselect":0,"maxselect":1,"names":[],
                       "choices":[{"guid":"C","names":[],"price":10,"isdefault":false,"isstock":true,
                       "refbarcode":"","refproductcode":"","refunitcode":"","qty":1}]}]})")
        << QByteArray();
    QTest::newRow("product without names fails")
        << u"product"_s << product(R"({"names":"<absent>"})") << QByteArray();
    QTest::newRow("product vatcal as text fails")
        << u"product"_s << product(R"({"vatcal":"1"})") << QByteArray();
    // A bank's absent names are written as an empty list, not as null as a category's are.
    QTest::newRow("bank with only its key")
        << u"bank"_s << QByteArray(R"({"guidfixed":"B"})")
        << QByteArray(R"({"guidfixed":"B","code":"","logo":"","names":[]})");
    QTest::newRow("table")
        << u"table"_s
        << QByteArray(R"({"guidfixed":"T","number":"A1","names":[{"code":"th","name":"โต๊ะ"}],"zone":"IN"})")
        << QByteArray(R"({"guidfixed":"T","number":"A1","names":[{"code":"th","name":"โต๊ะ"}],"zone":"IN"})");
    QTest::newRow("table without zone fails")
        << u"table"_s << QByteArray(R"({"guidfixed":"T","number":"A1","names":[]})") << QByteArray();
    // Buffet prices are reals, so 299 is written 299.0 while 149.5 stays as it was.
    QTest::newRow("buffet mode")
        << u"buffet"_s
        << QByteArray(
               R"({"guidfixed":"F","code":"BF","names":[],"prices":[{"type":1,"price":299},{"type":2,"price":149.5}]})")
        << QByteArray(
               R"({"guidfixed":"F","code":"BF","names":[],"prices":[{"type":1,"price":299.0},{"type":2,"price":149.5}]})");
    QTest::newRow("kitchen")
        << u"kitchen"_s
        << QByteArray(R"({"guidfixed":"K","code":"K1","names":[],"products":["a","b"],"zones":[]})")
        << QByteArray(R"({"guidfixed":"K","code":"K1","names":[],"products":["a","b"],"zones":[]})");
    QTest::newRow("kitchen product as a number fails")
        << u"kitchen"_s
        << QByteArray(R"({"guidfixed":"K","code":"K1","names":[],"products":["a",5],"zones":[]})")
        << QByteArray();
    // Each name entry needs its code; without it the whole record fails.
    QTest::newRow("a name without its language fails")
        << u"table"_s << QByteArray(R"({"guidfixed":"T","number":"A1","names":[{"name":"x"}],"zone":"IN"})")
        << QByteArray();
}

// An empty written marks a row that must fail with the error code "json".
void TestMasterDataRecords::roundTrip()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, written);
    auto doc = json::parse(row);
    QVERIFY(doc.ok());
    const auto out = ::roundTrip(record, *doc);
    if (written.isEmpty()) {
        QVERIFY(!out.ok());
        QCOMPARE(out.error().code, QStringLiteral("json"));
        return;
    }
    QVERIFY2(out.ok(), qPrintable(out.ok() ? QString() : out.error().toString()));
    // The comparison is by text, so member order and number spelling both count.
    QCOMPARE(QString::fromUtf8(json::dump(*out)), QString::fromUtf8(written));
}

void TestMasterDataRecords::storedForms()
{
    // The product's stored row: names as JSON text, the search text, VAT flags, absent lists.
    auto full = SyncProductBarcodeModel::fromJson(json::parse(product("{}")).value());
    QVERIFY(full.ok());
    auto row = productRowOf(*full);
    QVERIFY(row.ok());
    // names is stored as JSON text equal to kNames.
    QCOMPARE(row->names, QString::fromUtf8(kNames));
    // name_all joins the name texts with one space, in the order they appear in the list.
    QCOMPARE(row->name_all, QStringLiteral("ข้าว Rice"));
    QCOMPARE(row->prices, QStringLiteral(R"([{"keynumber":1,"price":35.0}])"));
    // vatcal 1 gives is_except_vat true and vat_type 1; with vatcal 2 below, is_except_vat is
    // false.
    QVERIFY(row->is_except_vat);
    QCOMPARE(row->vat_type, 1);
    // The template's useimageorcolor is false, yet image_or_color is true.
    QVERIFY(row->image_or_color);
    QCOMPARE(row->unit_code, QStringLiteral("PLATE"));

    auto bare = SyncProductBarcodeModel::fromJson(
        json::parse(
            product(R"({"options":"<absent>","prices":"<absent>","ordertypes":"<absent>","vatcal":2})"))
            .value());
    QVERIFY(bare.ok());
    auto bareRow = productRowOf(*bare);
    QVERIFY(bareRow.ok());
    // Absent prices and ordertypes are stored as empty texts, but absent options as the text null.
    QCOMPARE(bareRow->prices, QString());
    QCOMPARE(bareRow->ordertypes, QString());
    QCOMPARE(bareRow->options_json, QStringLiteral("null"));
    QVERIFY(!bareRow->is_except_vat);

    auto noAlacarte =
        SyncProductBarcodeModel::fromJson(json::parse(product(R"({"isalacarte":"<absent>"})")).value());
    QVERIFY(noAlacarte.ok());
    // The record reads without isalacarte, but building its stored row fails.
    QVERIFY(!productRowOf(*noAlacarte).ok());

    // A category takes its order from the first sort entry and needs one.
    SyncCategoryModel category;
    category.guidfixed = QStringLiteral("C");
    // With no sort entries the category row fails.
    QVERIFY(!categoryRowOf(category).ok());
    category.xsorts = QList<SortDataModel>{{QStringLiteral("POS"), 7}, {QStringLiteral("X"), 1}};
    auto categoryRow = categoryRowOf(category);
    QVERIFY(categoryRow.ok());
    // xorder 7 comes from the first entry, and the second entry's 1 is not used.
    QCOMPARE(categoryRow->xorder, 7);
    QCOMPARE(categoryRow->names, QStringLiteral("null"));

    // A buffet mode takes its prices by position and one name.
    SyncBuffetModeModel buffet{
        QStringLiteral("F"),
        QStringLiteral("BF"),
        {{QStringLiteral("th"), QStringLiteral("บุฟเฟ่ต์")}, {QStringLiteral("en"), QStringLiteral("Buffet")}},
        {{2, 149.0}, {1, 299.0}}};
    // The prices are taken by position, not by their type numbers. The first, of type 2 and 149,
    // becomes adult_price, and the second, of type 1 and 299, becomes child_price.
    auto buffetRow = buffetModeRowOf(buffet);
    QVERIFY(buffetRow.ok());
    QCOMPARE(buffetRow->adult_price, 149.0);
    QCOMPARE(buffetRow->child_price, 299.0);
    // Only the first name is kept, without its code.
    QCOMPARE(buffetRow->names, QStringList{QStringLiteral("บุฟเฟ่ต์")});
    // max_minute is 120 with no member of the record giving it.
    QCOMPARE(buffetRow->max_minute, 120);
    buffet.prices.removeLast();
    // With one price left, the buffet row fails.
    QVERIFY(!buffetModeRowOf(buffet).ok());

    // A bank keeps the names only, without their languages.
    const auto bank = bankRowOf(
        {QStringLiteral("B"),
         QStringLiteral("KB"),
         QString(),
         {{QStringLiteral("th"), QStringLiteral("กสิกร")}, {QStringLiteral("en"), QStringLiteral("K")}}});
    // Each name's text is kept in order, and the codes are dropped.
    QCOMPARE(bank.names, (QStringList{QStringLiteral("กสิกร"), QStringLiteral("K")}));
}

namespace
{

// A product whose option choices carry, as their quantities, reals of every form a writer gives.
QByteArray realsOfEveryForm()
{
    // The qty spellings cover whole numbers, negative zero, negatives, fractions, exponents and
    // values beyond the 64-bit integer range.
    const char *reals[] = {"0",
                           "-0.0",
                           "-35",
                           "0.1",
                           "999999999999999",
                           "1000000000000000",
                           "-999999999999999.0",
                           "123.456",
                           "1e-7",
                           "18446744073709551615",
                           "1e300",
                           "4503599627370497",
                           "12345678901234"};
    // Each choice is identical except for its qty, and the choices are joined with commas.
    QByteArray choices;
    for (const char *real : reals)
        choices += QByteArray(choices.isEmpty() ? "" : ",") +
                   R"({"guid":"C","names":[],"price":"10","isdefault":false,"isstock":true,"refbarcode":"",)"
                   R"("refproductcode":"","refunitcode":"","qty":)" +
                   real + "}";
    return product(
        R"({"options":[{"guid":"O","choicetype":1,"minselect":0,"maxselect":1,"names":[],"choices":[)" +
        choices + "]}]}");
}

} // namespace

// productRowOf given the page JSON must give the same row as productRowOf from the record's own
// writers. Rows that differ only in member order, extra members or whole-number reals must still
// store equal texts.
void TestMasterDataRecords::productTextsFromThePageMatchTheWriters()
{
    // Key order, extra keys and whole-number reals differ in the page; the stored texts do not.
    QList<QByteArray> rows{product("{}"),
                           product(R"({"options":"<absent>","prices":null,"ordertypes":"<absent>"})"),
                           product(R"({"names":[{"name":"ข้าว","code":"th","extra":1}],
                                       "prices":[{"price":35,"keynumber":2}],
                                       "ordertypes":[{"price":10,"names":[],"code":"T"}]})"),
                           // Reals of every form the writer gives them (in choices' quantities:
                           // prices past the bounds do not read).
                           realsOfEveryForm(),
                           // Texts the writer must escape, beside plain ones.
                           product(R"({"names":[{"code":"en","name":"12\" \"Big\" pizza"},
                                                {"code":"x\\y","name":"tab\there\u0001 ~\u007f"}],
                                       "itemunitnames":[{"code":"en","name":"ถาด \"L\""}]})")};
    // The sample file must hold a JSON list of product rows; each element is dumped again and
    // appended to the rows.
    QFile sample(QStringLiteral(ZELU_SOURCE_DIR "/tools/backoffice/data/products.json"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    for (const Json &row : json::parse(sample.readAll()).value())
        rows.append(json::dump(row));
    for (const QByteArray &text : rows) {
        const Json raw = json::parse(text).value();
        auto record = SyncProductBarcodeModel::fromJson(raw);
        QVERIFY(record.ok());
        auto viaWriters = productRowOf(*record);
        // The second argument is the row as the page gave it, so texts can be taken from the page
        // rather than rewritten.
        auto viaPage = productRowOf(*record, &raw);
        QVERIFY(viaWriters.ok() && viaPage.ok());
        QCOMPARE(*viaPage, *viaWriters);
    }
}

// leftOut counts the option groups or choices the reader drops while still taking the product.
void TestMasterDataRecords::productRowsReadStraightFromThePage_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<int>("leftOut"); // option choices or groups the product is taken without

    // leftOut defaults to 0, so most rows expect nothing dropped.
    const auto add = [](const char *name, const QByteArray &row, bool reads, int leftOut = 0) {
        QTest::newRow(name) << row << reads << leftOut;
    };
    add("full", product("{}"), true);
    add("optional members absent",
        product(R"({"options":"<absent>","prices":"<absent>","ordertypes":"<absent>","groupcode":"<absent>",
                    "groupname":"<absent>"})"),
        true);
    add("optional members null",
        product(R"({"options":null,"prices":null,"ordertypes":null,"groupcode":null,"groupname":null})"),
        true);
    add("empty lists", product(R"({"options":[],"prices":[],"ordertypes":[],"names":[],"itemunitnames":[]})"),
        true);
    add("not a-la-carte, not VAT exempt", product(R"({"isalacarte":false,"vatcal":2,"foodtype":-3})"), true);
    // A keynumber of the largest signed 64-bit value reads, while 18446744073709551615 below
    // fails.
    add("extra members and entries in another order",
        product(R"({"zzz":1,"names":[{"name":"Rice","code":"en","x":null}],
                    "prices":[{"price":35,"keynumber":9223372036854775807}]})"),
        true);
    {
        // The members in the opposite order of the back office's.
        const Json full = json::parse(product("{}")).value();
        // The members are gathered first and then inserted from last to first, so the new object
        // holds them in reverse order.
        std::vector<std::pair<std::string, Json>> members;
        for (auto it = full.begin(); it != full.end(); ++it)
            members.emplace_back(it.key(), it.value());
        Json reversed = Json::object();
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            reversed[it->first] = it->second;
        add("members in another order", json::dump(reversed), true);
    }
    add("texts to escape",
        product(R"({"names":[{"code":"en","name":"12\" \"Big\""},{"code":"x","name":"tab\there\u0001"}],
                    "barcode":"ก\"1"})"),
        true);

    // The rows from here on fail as a whole product, unless a leftOut count is given.
    add("not an object", "[1,2]", false);
    add("a text", R"("row")", false);
    add("an empty object", "{}", false);
    add("isalacarte absent", product(R"({"isalacarte":"<absent>"})"), false);
    add("isalacarte null", product(R"({"isalacarte":null})"), false);
    add("isalacarte a text", product(R"({"isalacarte":"yes"})"), false);
    add("guidfixed absent", product(R"({"guidfixed":"<absent>"})"), false);
    add("guidfixed a number", product(R"({"guidfixed":5})"), false);
    add("barcode null", product(R"({"barcode":null})"), false);
    add("names not a list", product(R"({"names":"Rice"})"), false);
    add("a name without its text", product(R"({"names":[{"code":"en"}]})"), false);
    add("a name not an object", product(R"({"names":["Rice"]})"), false);
    add("a name a number", product(R"({"names":[{"code":"en","name":5}]})"), false);
    add("groupcode a number", product(R"({"groupcode":5})"), false);
    add("groupname a text", product(R"({"groupname":"G"})"), false);
    add("a group name without its code", product(R"({"groupname":[{"name":"G"}]})"), false);
    add("itemunitnames absent", product(R"({"itemunitnames":"<absent>"})"), false);
    add("imageuri absent", product(R"({"imageuri":"<absent>"})"), false);
    add("useimageorcolor a text", product(R"({"useimageorcolor":"false"})"), false);
    add("colorselect null", product(R"({"colorselect":null})"), false);
    add("options a text", product(R"({"options":"O"})"), false);
    // A fault inside one option group does not fail the product: it reads, and one group is
    // dropped.
    add("an option's choicetype a real",
        product(R"({"options":[{"guid":"O","choicetype":1.5,"minselect":0,"maxselect":1,"names":[],
                    "choices":[]}]})"),
        true, 1);
    add("an option without minselect",
        product(R"({"options":[{"guid":"O","choicetype":1,"maxselect":1,"names":[],"choices":[]}]})"), true, 1);
    add("an option without names",
        product(R"({"options":[{"guid":"O","choicetype":1,"minselect":0,"maxselect":1,"choices":[]}]})"),
        true, 1);
    // A fault inside one choice likewise reads the product and drops that choice.
    add("a choice's qty a text",
        product(R"({"options":[{"guid":"O","choicetype":1,"minselect":0,"maxselect":1,"names":[],
                    "choices":[{"guid":"C","names":[],"price":"10","isdefault":false,"isstock":true,
                    "refbarcode":"","refproductcode":"","refunitcode":"","qty":"1"}]}]})"),
        true, 1);
    add("a choice's price a number",
        product(R"({"options":[{"guid":"O","choicetype":1,"minselect":0,"maxselect":1,"names":[],
                    "choices":[{"guid":"C","names":[],"price":10,"isdefault":false,"isstock":true,
                    "refbarcode":"","refproductcode":"","refunitcode":"","qty":1}]}]})"),
        true, 1);
    add("a choice's isdefault a number",
        product(R"({"options":[{"guid":"O","choicetype":1,"minselect":0,"maxselect":1,"names":[],
                    "choices":[{"guid":"C","names":[],"price":"10","isdefault":0,"isstock":true,
                    "refbarcode":"","refproductcode":"","refunitcode":"","qty":1}]}]})"),
        true, 1);
    // A fault in prices, unlike one in options, fails the whole product.
    add("a price a text", product(R"({"prices":[{"keynumber":1,"price":"35"}]})"), false);
    add("a price's keynumber a real", product(R"({"prices":[{"keynumber":1.0,"price":35}]})"), false);
    add("a price's keynumber out of range",
        product(R"({"prices":[{"keynumber":18446744073709551615,"price":35}]})"), false);
    add("a price not an object", product(R"({"prices":[35]})"), false);
    add("an order type without its price", product(R"({"ordertypes":[{"code":"DINE","names":[]}]})"), false);
    // Prices are a shop's amounts: past the bounds the product does not read, and the page skips it.
    // An option choice's price may be negative or finer than a satang; one that does not read
    // leaves out that choice alone.
    const auto withChoicePrice = [](const char *price) {
        return product(
            QByteArray(R"({"options":[{"guid":"O","choicetype":1,"minselect":0,"maxselect":1,"names":[],
                    "choices":[{"guid":"C","names":[],"price":")") +
            price +
            R"(","isdefault":false,"isstock":true,"refbarcode":"","refproductcode":"",
                    "refunitcode":"","qty":1}]}]})");
    };
    // Prices up to 9999999.99 read, and so do fractions finer than a satang. Negative prices and
    // 1e12 fail the product.
    add("a price of 9,999,999.99", product(R"({"prices":[{"keynumber":1,"price":9999999.99}]})"), true);
    add("a price negative", product(R"({"prices":[{"keynumber":1,"price":-35}]})"), false);
    add("a price past the bound", product(R"({"prices":[{"keynumber":1,"price":1e12}]})"), false);
    add("a price below a satang", product(R"({"prices":[{"keynumber":1,"price":35.001}]})"), true);
    add("a price of 0.125 a gram", product(R"({"prices":[{"keynumber":1,"price":0.125}]})"), true);
    add("a second price negative",
        product(R"({"prices":[{"keynumber":1,"price":35},{"keynumber":2,"price":-1}]})"), false);
    // A choice's price may be negative, finer than a satang, or padded with blanks. A price past
    // the bound or not a number drops only that choice.
    add("a choice's price negative", withChoicePrice("-500"), true);
    add("a choice's price past the bound", withChoicePrice("1000000000000"), true, 1);
    add("a choice's price below a satang", withChoicePrice("0.001"), true);
    add("a choice's price with blanks", withChoicePrice(" 10 "), true);
    add("a choice's price no number", withChoicePrice("free"), true, 1);
    // A negative order-type price fails the product, as a negative price in prices does.
    add("an order type's price negative",
        product(R"({"ordertypes":[{"code":"DINE","names":[],"price":-35.5}]})"), false);
    add("vatcal a real", product(R"({"vatcal":1.0})"), false);
    add("vatcal absent", product(R"({"vatcal":"<absent>"})"), false);
    // 9223372036854775808 is one past the signed 64-bit range, so foodtype fails.
    add("foodtype out of range", product(R"({"foodtype":9223372036854775808})"), false);
    add("isstockforrestaurant null", product(R"({"isstockforrestaurant":null})"), false);
}

void TestMasterDataRecords::productRowsReadStraightFromThePage()
{
    // The page reader gives what the record reader and productRowOf give: the same stored form
    // for a row that reads, the same error for one that does not.
    QFETCH(QByteArray, row);
    QFETCH(bool, reads);
    QFETCH(int, leftOut);
    const Json raw = json::parse(row).value();
    // The expected result passes the raw JSON as well, as the page path does, and keeps the record
    // reader's error when the record itself fails.
    const Result<ProductBarcodeObjectBoxStruct> expected = [&]() -> Result<ProductBarcodeObjectBoxStruct> {
        auto record = SyncProductBarcodeModel::fromJson(raw);
        if (!record.ok())
            return record.error();
        return productRowOf(*record, &raw);
    }();
    ProductRowReader reader;
    const Result<ProductBarcodeObjectBoxStruct> read = reader.read(raw);
    QCOMPARE(read.ok(), reads);
    QCOMPARE(reader.takeLeftOut().size(), leftOut);
    // Every row with a count above zero also reads, so read holds a value here. The record reader
    // refuses such a row, while the page reader takes it with no choices left in any option group.
    if (leftOut > 0) {
        // The record as a whole does not read; the product is taken with what does.
        QVERIFY(!expected.ok());
        std::size_t choices = 0;
        // Choices are counted across all stored option groups, so any choice left behind would
        // show.
        for (const Json &group : json::parse(read->options_json).value())
            choices += group.at("choices").size();
        QCOMPARE(choices, std::size_t(0));
        return;
    }
    QCOMPARE(expected.ok(), reads);
    if (reads) {
        QCOMPARE(*read, *expected);
        // Read again after another row, with the same reader: nothing of the row before stays
        // behind, and texts it shares from row to row follow the row.
        const Json other =
            json::parse(product(R"({"itemunitnames":[{"code":"en","name":"Bowl"}],"colorselect":"x",
                                                    "colorselecthex":"#000","itemunitcode":"BOWL","ordertypes":[]})"))
                .value();
        // A second row with different unit names, colors, unit code and order types runs through
        // the same reader. Reading the first row again must still give its own texts.
        QVERIFY(reader.read(other).ok());
        QCOMPARE(*reader.read(raw), *expected);
    } else {
        // A failing row must fail with the same code and message as the record path.
        QCOMPARE(read.error().code, expected.error().code);
        QCOMPARE(read.error().message, expected.error().message);
    }
}

// The test runner needs only the class declaration, so the slot defined below still runs.
QTEST_GUILESS_MAIN(TestMasterDataRecords)
void TestMasterDataRecords::namesInEveryByteForm_data()
{
    // The first rows are well-formed UTF-8, some with characters that must be escaped among long
    // runs of plain text. The rows after the existing note are malformed byte forms.
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("Thai") << QByteArray("ข้าวผัด");
    QTest::newRow("two and four bytes") << QByteArray("caf\xC3\xA9 \xF0\x9F\x8D\x9A");
    QTest::newRow("first three-byte form") << QByteArray("\xE0\xA0\x80");
    QTest::newRow("last code point") << QByteArray("\xF4\x8F\xBF\xBF");
    QTest::newRow("DEL") << QByteArray("a\x7F");
    QTest::newRow("quote among long plain text") << QByteArray("12345678 12\" pizza, large");
    QTest::newRow("backslash among long plain text") << QByteArray("12345678 back\\slash 12345678");
    QTest::newRow("control character among long plain text") << QByteArray("12345678 tab\there 12345678");
    QTest::newRow("Thai after long plain text") << QByteArray("12345678 ข้าว");
    // What a parsed page never holds, yet a row made in the program might: mended or escaped.
    QTest::newRow("control character") << QByteArray("a\x01");
    QTest::newRow("overlong") << QByteArray("\xC0\xAF");
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x9F\xBF");
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
    QTest::newRow("cut short") << QByteArray("a\xE0\xB8");
    QTest::newRow("lone continuation byte") << QByteArray("\x80");
    QTest::newRow("byte never in UTF-8") << QByteArray("\xFF");
}

// A name is written into the stored names text exactly as the JSON writer writes it: as it is
// when it is well-formed and needs no escape, escaped or mended otherwise.
void TestMasterDataRecords::namesInEveryByteForm()
{
    QFETCH(QByteArray, name);
    Json row = json::parse(product("{}")).value();
    // names becomes a single entry holding the raw bytes of the test name.
    const Json names = Json::array({Json{{"code", "th"}, {"name", name.toStdString()}}});
    row["names"] = names;
    ProductRowReader reader;
    const auto read = reader.read(row);
    QVERIFY2(read.ok(), qPrintable(read.ok() ? QString() : read.error().toString()));
    // The JSON library's dump with ensure_ascii off keeps non-ASCII as raw bytes. Its replace
    // handler puts U+FFFD in place of malformed UTF-8. The stored names must match this text
    // exactly.
    const std::string written = names.dump(-1, ' ', false, Json::error_handler_t::replace);
    QCOMPARE(read->names, QString::fromStdString(written));
}

#include "tst_masterdatarecords.moc"
