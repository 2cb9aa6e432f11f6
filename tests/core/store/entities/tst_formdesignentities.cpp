/*
 * Checks the form-design entities. A receipt form and its two sample columns are written to JSON,
 * compared with golden text and key order, and read back equal. The same form then goes through
 * the binary record path and a real store. The helpers in the anonymous namespace build the
 * fixtures each test starts from, so a change to nameColumn, amountColumn or receiptForm needs the
 * same change to the golden strings. Data-driven cases feed wrong column and row documents to
 * fromJson and expect either success or an error whose message names the wrong key.
 */
#include "store/entities/formdesigncolumnmodel.h"
#include "store/entities/formdesignobjectboxstruct.h"
#include "store/entities/formdesignrowmodel.h"
#include "store/entities/terminalmodel.h"
#include "store/store.h"

#include <QTemporaryDir>
#include <QTest>

#include "recordtesting.h"

using namespace zelu;
using namespace Qt::StringLiterals;

using namespace zelu::testing;

namespace
{

// Sets headers in two languages, bold and a font colour, and leaves size, family, alignment and
// the rest at their defaults. kNameColumnJson is its exact JSON, so the two must change together.
FormDesignColumnModel nameColumn()
{
    // Designated initializers must follow the member order of FormDesignColumnModel, so the fields
    // appear in declaration order. Skipped fields keep their defaults.
    return {.header_names = {{QStringLiteral("th"), QStringLiteral("รายการ")},
                             {QStringLiteral("en"), QStringLiteral("Item")}},
            .command_text = QStringLiteral("&item_name&"),
            .width = 5,
            .font_weight_bold = true,
            .font_color = QStringLiteral("#000000")};
}

// Leaves the headers empty and moves most style fields off their defaults, including right
// alignment and the VAT join flag. Between them, the two column fixtures cover most fields with
// non-default values.
FormDesignColumnModel amountColumn()
{
    return {.command_text = QStringLiteral("&total_amount&"),
            .width = 2,
            .font_size = 20.5,
            .font_family = QStringLiteral("Sarabun"),
            .font_style_italic = true,
            .decoration_underline = true,
            .text_align = PrintColumnAlign::Right,
            .background_color = QStringLiteral("#FFFFFF"),
            .condition_join_is_vat_register = 1};
}

const char *const kNameColumnJson =
    R"({"header_names":[{"code":"th","name":"รายการ"},{"code":"en","name":"Item"}],"text":"",)"
    R"("command_text":"&item_name&","width":5.0,"font_size":24.0,"font_family":"Arial","font_weight_bold":true,)"
    R"("font_style_italic":false,"decoration_underline":false,"text_align":"left","background_color":"",)"
    R"("font_color":"#000000","condition_join_is_vat_register":0})";

// Each detail text is a JSON document stored as a string. detail_json holds both columns,
// detail_extra_json holds the amount column alone, and detail_total_json holds two rows, the first
// guarded by condition 7.
FormDesignObjectBoxStruct receiptForm()
{
    const Json columns = Json::array({nameColumn().toJson(), amountColumn().toJson()});
    // rowsOfTheFormReadBack parses these two rows back out of the dumped text and checks the key
    // order of the first.
    const Json totals =
        Json::array({FormDesignRowModel{.condition = {7}, .columns = {amountColumn()}}.toJson(),
                     FormDesignRowModel{.columns = {nameColumn(), amountColumn()}}.toJson()});
    // id stays 0 and guid_fixed empty here; the record and store tests set them themselves before
    // use.
    return {.id = 0,
            .guid_fixed = QString(),
            .code = QStringLiteral("S-02"),
            .form_code = QStringLiteral("RCPT"),
            .sum_by_type = true,
            .sum_by_barcode = true,
            .print_logo = true,
            .print_prompt_pay = false,
            .names_json = QStringLiteral(R"([{"code":"th","name":"ใบเสร็จรับเงิน"}])"),
            .detail_json = json::dumpText(columns),
            .detail_extra_json = json::dumpText(Json::array({amountColumn().toJson()})),
            .detail_total_json = json::dumpText(totals),
            .detail_footer_json = QStringLiteral("{}")};
}

// Golden start of the form's JSON, ending right after names_json, so the long nested detail texts
// need no golden copy. The backticks go through golden() before the prefix comparison.
const char *const kReceiptFormHead =
    R"({"id":0,"guid_fixed":"","code":"S-02","form_code":"RCPT","sum_by_type":true,"sum_by_barcode":true,)"
    R"("print_logo":true,"print_prompt_pay":false,"names_json":"[{`code`:`th`,`name`:`ใบเสร็จรับเงิน`}]",)";

} // namespace

// Each private slot is one Qt Test case; a slot ending in _data supplies the rows for the slot of
// the same name without that suffix.
class TestFormDesignEntities : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formJsonIsGoldenAndRoundTrips();
    void formRecordRoundTrips();
    void emptyJsonTextsStayPresent();

    void columnJsonIsGoldenAndRoundTrips();
    void emptyColumnTakesTheDefaults();
    void columnReads_data();
    void columnReads();

    void rowReads_data();
    void rowReads();
    void rowsOfTheFormReadBack();

    void storeKeepsAFormDesign();
};

// Checks four things on one written object: the golden prefix, the full top-level key list and its
// order, and that the detail texts stay JSON strings rather than nested arrays or objects. Last,
// fromJson must give back a form equal to the one written.
void TestFormDesignEntities::formJsonIsGoldenAndRoundTrips()
{
    const FormDesignObjectBoxStruct form = receiptForm();
    const Json written = form.toJson();
    QVERIFY(json::dump(written).startsWith(golden(kReceiptFormHead)));
    QStringList keys;
    // The joined key list compared below pins both the set of keys and the order in which the
    // object's iteration yields them.
    for (auto it = written.begin(); it != written.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    QCOMPARE(
        keys.join(QLatin1Char(',')),
        QStringLiteral("id,guid_fixed,code,form_code,sum_by_type,sum_by_barcode,print_logo,print_prompt_pay,"
                       "names_json,detail_json,detail_extra_json,detail_total_json,detail_footer_json"));
    QVERIFY(written["detail_json"].is_string());
    // The footer is written as the quoted text {} and not as an empty JSON object.
    QCOMPARE(json::dump(written["detail_footer_json"]), QByteArray(R"("{}")"));
    QCOMPARE(*FormDesignObjectBoxStruct::fromJson(written), form);
}

// Sends the form through the binary record path. id is set to 12 so that recordOf's second
// argument can report the id the record carried, and readBack must rebuild an equal struct.
void TestFormDesignEntities::formRecordRoundTrips()
{
    FormDesignObjectBoxStruct form = receiptForm();
    form.id = 12;
    // Starting at -1 makes the comparison fail unless recordOf actually writes the id out.
    std::int64_t returned = -1;
    const QByteArray bytes = recordOf(form, &returned);
    QCOMPARE(returned, 12);
    QCOMPARE(readBack<FormDesignObjectBoxStruct>(bytes), form);
}

// A form with only code set has an empty detail_json. The record must still carry that property,
// and reading it back must give an equal form whose detail_json is empty.
void TestFormDesignEntities::emptyJsonTextsStayPresent()
{
    const FormDesignObjectBoxStruct blank{.code = QStringLiteral("S-09")};
    const QByteArray bytes = recordOf(blank);
    const store::RecordView view(bytes.constData(), std::size_t(bytes.size()));
    QVERIFY(view.has(propertyId<FormDesignObjectBoxStruct>("detail_json")));
    const FormDesignObjectBoxStruct back = readBack<FormDesignObjectBoxStruct>(bytes);
    QCOMPARE(back, blank);
    // A null QString compares equal to an empty one, so this pins emptiness, not nullness.
    QCOMPARE(back.detail_json, QString());
}

// Golden check in both directions for nameColumn, plus a plain round trip for amountColumn. Its
// alignment must be written as the lowercase word right.
void TestFormDesignEntities::columnJsonIsGoldenAndRoundTrips()
{
    QCOMPARE(json::dump(nameColumn().toJson()), QByteArray(kNameColumnJson));
    // value() unwraps the parse result of the golden text; only fromJson's result is under test
    // here.
    QCOMPARE(*FormDesignColumnModel::fromJson(json::parse(QByteArray(kNameColumnJson)).value()),
             nameColumn());
    QCOMPARE(*FormDesignColumnModel::fromJson(amountColumn().toJson()), amountColumn());
    QCOMPARE(json::dump(amountColumn().toJson()["text_align"]), QByteArray(R"("right")"));
}

// An empty JSON object reads successfully, and every absent key takes the value a
// default-constructed column has: width 1.0, font size 24.0, left alignment and no header names.
void TestFormDesignEntities::emptyColumnTakesTheDefaults()
{
    const auto read = FormDesignColumnModel::fromJson(Json::object());
    QVERIFY(read.ok());
    QCOMPARE(read->width, 1.0);
    QCOMPARE(read->font_size, 24.0);
    QCOMPARE(read->font_family, QStringLiteral("Arial"));
    QCOMPARE(read->text_align, PrintColumnAlign::Left);
    QVERIFY(read->header_names.isEmpty());
    QCOMPARE(*read, FormDesignColumnModel());
    // Made with only a width, a column differs from that in the width alone.
    FormDesignColumnModel wide{.width = 5};
    wide.width = 1.0;
    QCOMPARE(wide, *read);
}

// Each row gives a document, whether fromJson should accept it, and a text the error message must
// contain. Nulls count as absent, and an integer is accepted where a double is expected. Types are
// strict the other way: a number for text, text for a number, 1 for a bool and 1.0 for the integer
// flag all fail. Alignment accepts only lowercase words, so justify and LEFT fail.
void TestFormDesignEntities::columnReads_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("key");
    QTest::newRow("all null") << QByteArray(
                                     R"({"text":null,"width":null,"text_align":null,"header_names":null})")
                              << true << QString();
    QTest::newRow("integer width") << QByteArray(R"({"width":3})") << true << QString();
    QTest::newRow("center") << QByteArray(R"({"text_align":"center"})") << true << QString();
    QTest::newRow("justify") << QByteArray(R"({"text_align":"justify"})") << false
                             << QString(u"text_align"_s);
    QTest::newRow("align in capitals")
        << QByteArray(R"({"text_align":"LEFT"})") << false << QString(u"text_align"_s);
    QTest::newRow("text as number") << QByteArray(R"({"text":5})") << false << QString(u"text"_s);
    QTest::newRow("width as text") << QByteArray(R"({"width":"5"})") << false << QString(u"width"_s);
    QTest::newRow("bold as 1") << QByteArray(R"({"font_weight_bold":1})") << false
                               << QString(u"font_weight_bold"_s);
    QTest::newRow("vat join as 1.0") << QByteArray(R"({"condition_join_is_vat_register":1.0})") << false
                                     << QString(u"condition_join_is_vat_register"_s);
    QTest::newRow("header names as object")
        << QByteArray(R"({"header_names":{}})") << false << QString(u"header_names"_s);
    QTest::newRow("header name without code")
        << QByteArray(R"({"header_names":[{"name":"x"}]})") << false << QString(u"header_names"_s);
    // A document that is not an object fails with the type name in the message instead of a key.
    QTest::newRow("not an object") << QByteArray(R"("left")") << false << QString(u"FormDesignColumnModel"_s);
}

// The key is checked only on failure; QVERIFY2 prints the whole message, so wrong wording shows in
// the test log.
void TestFormDesignEntities::columnReads()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, ok);
    QFETCH(QString, key);
    // value() assumes each row's document is valid JSON; only fromJson is expected to fail.
    const auto read = FormDesignColumnModel::fromJson(json::parse(document).value());
    QCOMPARE(read.ok(), ok);
    if (!ok)
        QVERIFY2(read.error().message.contains(key), qPrintable(read.error().message));
}

// Rows give the expected condition list and column count, checked only when ok is true. A missing
// or null condition or columns reads as empty. condition must be an array of integers, so a text
// element, 7.0 or a bare 7 fails. One bad column, whether not an object or with a bad alignment,
// fails the whole row.
void TestFormDesignEntities::rowReads_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<std::int64_t>>("condition");
    QTest::addColumn<int>("columns");
    // The empty object in columns reads as one column with every default.
    QTest::newRow("no condition") << QByteArray(R"({"columns":[{}]})") << true << QList<std::int64_t>() << 1;
    QTest::newRow("condition 7") << QByteArray(R"({"condition":[7],"columns":[]})") << true
                                 << QList<std::int64_t>{7} << 0;
    QTest::newRow("empty object") << QByteArray(R"({})") << true << QList<std::int64_t>() << 0;
    QTest::newRow("nulls") << QByteArray(R"({"condition":null,"columns":null})") << true
                           << QList<std::int64_t>() << 0;
    QTest::newRow("condition holding a text")
        << QByteArray(R"({"condition":[7,"8"]})") << false << QList<std::int64_t>() << 0;
    QTest::newRow("condition holding 7.0")
        << QByteArray(R"({"condition":[7.0]})") << false << QList<std::int64_t>() << 0;
    QTest::newRow("condition as number")
        << QByteArray(R"({"condition":7})") << false << QList<std::int64_t>() << 0;
    QTest::newRow("column not an object")
        << QByteArray(R"({"columns":[[]]})") << false << QList<std::int64_t>() << 0;
    QTest::newRow("column with bad align")
        << QByteArray(R"({"columns":[{"text_align":"justify"}]})") << false << QList<std::int64_t>() << 0;
}

void TestFormDesignEntities::rowReads()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, ok);
    QFETCH(QList<std::int64_t>, condition);
    QFETCH(int, columns);
    const auto read = FormDesignRowModel::fromJson(json::parse(document).value());
    QCOMPARE(read.ok(), ok);
    if (ok) {
        QCOMPARE(read->condition, condition);
        QCOMPARE(read->columns.size(), columns);
    }
}

// Reads the two total rows back out of the fixture's dumped detail_total_json. Each must equal the
// row it was made from, and the first must be written with condition before columns.
void TestFormDesignEntities::rowsOfTheFormReadBack()
{
    const Json totals = json::parse(receiptForm().detail_total_json).value();
    QCOMPARE(totals.size(), std::size_t(2));
    const auto first = FormDesignRowModel::fromJson(totals[0]);
    const auto second = FormDesignRowModel::fromJson(totals[1]);
    QVERIFY(first.ok() && second.ok());
    // The extra parentheses keep the commas of the braced initializer from splitting the QCOMPARE
    // macro arguments.
    QCOMPARE(*first, (FormDesignRowModel{.condition = {7}, .columns = {amountColumn()}}));
    QCOMPARE(*second, (FormDesignRowModel{.columns = {nameColumn(), amountColumn()}}));
    const QByteArray keyOrder(R"({"condition":[7],"columns":[)");
    QVERIFY(json::dump(totals[0]).startsWith(keyOrder));
}

// Round trip through a real store in a temporary directory. put must assign a positive id into the
// form it was given, get with that id returns an equal form, and removeAll reports exactly one
// object removed.
void TestFormDesignEntities::storeKeepsAFormDesign()
{
    QTemporaryDir dir;
    auto opened = openTerminalStore(dir.path());
    // The error is read only when the open failed, so the message is never built from a successful
    // result.
    QVERIFY2(opened.ok(), qPrintable(opened.ok() ? QString() : opened.error().toString()));
    auto forms = (*opened)->box<FormDesignObjectBoxStruct>();
    FormDesignObjectBoxStruct form = receiptForm();
    form.guid_fixed = QStringLiteral("form-guid-2");
    QVERIFY(forms.put(form).ok());
    QVERIFY(form.id > 0);
    // The first dereference unwraps get's result and the second reaches the form it found.
    QCOMPARE(**forms.get(form.id), form);
    QCOMPARE(*forms.removeAll(), 1);
}

// Runs the class with a non-GUI application object.
QTEST_GUILESS_MAIN(TestFormDesignEntities)
#include "tst_formdesignentities.moc"
