/*
 * Tests reading and writing a computed POS order as JSON, and reading a product's option groups.
 * roundTrip writes a sample order with one line, one option and one promotion through toJson, dump
 * and parse, then reads it back with fromJson and compares. readers changes one key at a chosen
 * level of that written JSON and checks whether fromJson still accepts it, and that any error
 * message names the key. productOptions feeds option text to readProductOptions and, when it
 * succeeds, writes the first group back with toJson and reads it again.
 */
#include "order/posprocessmodel.h"
#include "order/productoptionmodel.h"

#include <QTest>

using namespace zelu;
using namespace Qt::StringLiterals;

namespace
{

// Sets values other than the defaults at every level (order, line, option, promotion), so a field
// that toJson or fromJson dropped would make the round trip differ. The Thai remark carries
// non-ASCII text through dump and parse.
PosProcessModel sampleOrder()
{
    PosProcessDetailExtraModel option;
    option.guid_auto_fixed = u"O1"_s;
    option.guid_code_or_ref = u"choice"_s;
    option.index = 1;
    option.item_name = u"[X]"_s;
    option.qty = 2;
    option.qty_fixed = 1;
    option.price = 7.5;
    // Kept consistent with the option's figures: qty 2 × price 7.5 = 15.
    option.total_amount = 15;
    option.is_except_vat = true;

    PosProcessDetailModel line;
    line.guid = u"L1"_s;
    line.index = 3;
    line.barcode = u"885"_s;
    line.qty = 2;
    line.price = 10.25;
    line.price_original = 11;
    line.discount_text = u"5%"_s;
    line.discount = 1.03;
    // 2 × 10.25 = 20.5; adding the option's 15 gives total_amount_with_extra 35.5.
    line.total_amount = 20.5;
    line.total_amount_with_extra = 35.5;
    line.remark = u"ไม่เผ็ด"_s;
    line.food_type = 2;
    line.extra = {option};

    PosProcessModel order;
    order.total_piece = 2;
    order.total_amount = 34.47;
    order.qr_code = u"000201"_s;
    order.is_vat_register = true;
    order.vat_type = 1;
    order.vat_rate = 7;
    order.details = {line};
    // Designated initializers set only three promotion fields; the rest keep their defaults.
    order.promotion_list = {{.promotion_name = u"P"_s, .discount_word = u"10%"_s, .discount = 2}};
    order.detail_discount_formula = u"10"_s;
    order.total_credit_card_amount = 4;
    return order;
}

// Copies an object with its top-level keys inserted in reverse order. Nested values are copied as
// they are. The keys are gathered first so that they can be walked backwards.
Json reverseKeys(const Json &object)
{
    std::vector<std::string> keys;
    for (auto &item : object.items())
        keys.push_back(item.key());
    Json out = Json::object();
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        out[*it] = object.at(*it);
    return out;
}

} // namespace

class TestPosProcessModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip();
    void emptyObjectIsEmptyOrder();
    void readers_data();
    void readers();
    void productOptions_data();
    void productOptions();
};

void TestPosProcessModel::roundTrip()
{
    const PosProcessModel order = sampleOrder();
    // Goes through dump and parse, so the text form is tested as well as the in-memory Json.
    const Result<PosProcessModel> back =
        PosProcessModel::fromJson(json::parse(json::dump(order.toJson())).value());
    QVERIFY(back.ok());
    QVERIFY(back.value() == order);

    // Key order of the input does not matter to the readers.
    Json reversed = reverseKeys(order.toJson());
    // Only the first line is reversed too; its option objects keep their written order.
    reversed["details"][0] = reverseKeys(reversed["details"][0]);
    // The written order's last key must now come first. This shows that Json keeps insertion
    // order, so the reversal really changed the input.
    QVERIFY(reversed.begin().key() == "total_credit_amount");
    const Result<PosProcessModel> again = PosProcessModel::fromJson(reversed);
    QVERIFY(again.ok());
    QVERIFY(again.value() == order);
}

void TestPosProcessModel::emptyObjectIsEmptyOrder()
{
    // An empty object reads as a default order, so every missing order-level key takes its
    // default. Null for total_amount and details is accepted as well, but a top-level array is
    // rejected.
    const Result<PosProcessModel> order = PosProcessModel::fromJson(Json::object());
    QVERIFY(order.ok());
    QVERIFY(order.value() == PosProcessModel());
    Json nulls = Json::object();
    nulls["total_amount"] = nullptr;
    nulls["details"] = nullptr;
    QVERIFY(PosProcessModel::fromJson(nulls).ok());
    QVERIFY(!PosProcessModel::fromJson(Json::array()).ok());
}

// One change to a whole, valid computed order; whether it still reads, and the read value.
void TestPosProcessModel::readers_data()
{
    // Chooses which object in the written order gets the change. Line, option and promotion mean
    // the first entry of the list that holds them.
    QTest::addColumn<QString>("where"); // "order", "line", "option", "promotion"
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value"); // JSON text, empty to remove the key
    QTest::addColumn<bool>("ok");

    // Taken together, the rows show these rules. qr_code may be absent, but a line's remark and
    // extra, an option's qty_fixed and a promotion's discount_word may not. Integer fields reject
    // 1.0 and 1.5. Floating fields accept an integer. Strings reject numbers. Booleans reject 0.
    // Null counts as missing where a key is required.
    QTest::newRow("order without qr_code") << u"order"_s << u"qr_code"_s << QByteArray() << true;
    QTest::newRow("order total as text") << u"order"_s << u"total_amount"_s << QByteArray(R"("5")") << false;
    QTest::newRow("order vat_type 1.0") << u"order"_s << u"vat_type"_s << QByteArray("1.0") << false;
    QTest::newRow("order details not a list") << u"order"_s << u"details"_s << QByteArray("{}") << false;
    QTest::newRow("line without remark") << u"line"_s << u"remark"_s << QByteArray() << false;
    QTest::newRow("line remark null") << u"line"_s << u"remark"_s << QByteArray("null") << false;
    QTest::newRow("line vat_type 1.0") << u"line"_s << u"vat_type"_s << QByteArray("1.0") << false;
    QTest::newRow("line qty integer") << u"line"_s << u"qty"_s << QByteArray("2") << true;
    QTest::newRow("line guid as number") << u"line"_s << u"guid"_s << QByteArray("5") << false;
    QTest::newRow("line without extra") << u"line"_s << u"extra"_s << QByteArray() << false;
    QTest::newRow("option without qty_fixed") << u"option"_s << u"qty_fixed"_s << QByteArray() << false;
    QTest::newRow("option index 1.5") << u"option"_s << u"index"_s << QByteArray("1.5") << false;
    QTest::newRow("option is_void as 0") << u"option"_s << u"is_void"_s << QByteArray("0") << false;
    QTest::newRow("promotion without discount_word")
        << u"promotion"_s << u"discount_word"_s << QByteArray() << false;
    QTest::newRow("promotion discount integer") << u"promotion"_s << u"discount"_s << QByteArray("3") << true;
}

void TestPosProcessModel::readers()
{
    QFETCH(QString, where);
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(bool, ok);

    Json order = sampleOrder().toJson();
    // Points into the order JSON, so the edit below changes what fromJson reads. operator[] only
    // walks keys that sampleOrder's JSON already has.
    Json *target = &order;
    if (where == QLatin1String("line"))
        target = &order["details"][0];
    else if (where == QLatin1String("option"))
        target = &order["details"][0]["extra"][0];
    else if (where == QLatin1String("promotion"))
        target = &order["promotion_list"][0];
    if (value.isEmpty())
        target->erase(key.toStdString());
    else
        (*target)[key.toStdString()] = json::parse(value).value();

    const Result<PosProcessModel> read = PosProcessModel::fromJson(order);
    QCOMPARE(read.ok(), ok);
    // On failure the error message must contain the changed key's name.
    if (!ok)
        QVERIFY(read.error().message.contains(key));
    // The integer 2 written into qty must come back as the double 2.0.
    if (ok && key == QLatin1String("qty"))
        QCOMPARE(read->details[0].qty, 2.0);
    // A line reads alone by the same rules.
    if (where == QLatin1String("line"))
        QCOMPARE(PosProcessDetailModel::fromJson(order["details"][0]).ok(), ok);
}

// A product's options text as the back office sends it.
void TestPosProcessModel::productOptions_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");

    // A single group whose choices list holds the placeholder CHOICE. Each row puts its own choice
    // text in place of it. Valid choices give price as a string such as "10".
    const QByteArray group =
        R"([{"guid":"g","choicetype":1,"maxselect":2,"names":[{"code":"th","name":"ท็อปปิ้ง"}],
        "choices":[CHOICE]}])";
    // Copies the group first, because QByteArray::replace changes the array it is called on.
    const auto with = [&](const QByteArray &choice) { return QByteArray(group).replace("CHOICE", choice); };
    QTest::newRow("full choice")
        << with(R"({"guid":"c","names":[],"price":"10","guidcode":"x","isdefault":true,
        "isstock":false,"barcode":"b","refproductcode":"p","refunitcode":"u","qty":1,"selected":false})")
        << true;
    QTest::newRow("optional keys absent")
        << with(R"({"guid":"c","names":[],"price":"10","qty":1.5})") << true;
    QTest::newRow("price as number") << with(R"({"guid":"c","names":[],"price":10,"qty":1})") << false;
    QTest::newRow("qty missing") << with(R"({"guid":"c","names":[],"price":"10"})") << false;
    QTest::newRow("barcode as number")
        << with(R"({"guid":"c","names":[],"price":"1","qty":1,"barcode":5})") << false;
    QTest::newRow("name without code")
        << with(R"({"guid":"c","names":[{"name":"x"}],"price":"1","qty":1})") << false;
    // An empty list is a valid answer with no groups. Null, empty text, broken JSON and a lone
    // group object are all rejected.
    QTest::newRow("empty list") << QByteArray("[]") << true;
    QTest::newRow("null") << QByteArray("null") << false;
    QTest::newRow("empty text") << QByteArray("") << false;
    QTest::newRow("not JSON") << QByteArray("[{") << false;
    QTest::newRow("one group, not a list") << QByteArray(R"({"guid":"g"})") << false;
}

void TestPosProcessModel::productOptions()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    // The test data is UTF-8, so the Thai group name survives the conversion to QString.
    const Result<QList<ProductOptionModel>> groups = readProductOptions(QString::fromUtf8(text));
    QCOMPARE(groups.ok(), ok);
    // With no group to check (failure or an empty list), the rest of the test is skipped.
    if (!ok || groups->isEmpty())
        return;
    const ProductOptionModel &group = groups->first();
    QCOMPARE(group.maxselect, std::int64_t(2));
    QCOMPARE(group.names.first().name, QStringLiteral("ท็อปปิ้ง"));
    // The input never gives select_index, so it reads as nullopt.
    QCOMPARE(group.select_index, std::nullopt);
    const ProductChoiceModel &choice = group.choices.first();
    // Only this row leaves out barcode and selected, so only here are they checked as nullopt. Its
    // qty of 1.5 shows that qty is not limited to whole numbers.
    if (QByteArray(QTest::currentDataTag()) == "optional keys absent") {
        QCOMPARE(choice.barcode, std::nullopt);
        QCOMPARE(choice.selected, std::nullopt);
        QCOMPARE(choice.qty, 1.5);
    }
    // Written back with nulls for the absent keys, keys in their order, and read back equal.
    const Json written = group.toJson();
    // toJson writes guid as the group's first key.
    QCOMPARE(written.begin().key(), std::string("guid"));
    QVERIFY(written.at("select_index").is_null());
    // The first 30 characters are exactly {"guid":"c","names":[],"price". This pins the choice's
    // first three keys and their order.
    QCOMPARE(json::dump(written["choices"][0]).left(30), QByteArray(R"({"guid":"c","names":[],"price")"));
    // The written JSON has null where a key was absent, and it must read back equal. So a null
    // optional key reads as nullopt.
    const Result<ProductOptionModel> back = ProductOptionModel::fromJson(written);
    QVERIFY(back.ok());
    QVERIFY(back.value() == group);
}

QTEST_GUILESS_MAIN(TestPosProcessModel)
#include "tst_posprocessmodel.moc"
