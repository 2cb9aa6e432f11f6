/*
 * Tests how receipts, summary statements, kitchen tickets, table slips and shift slips are built
 * and queued, using form designs loaded from the configured slips and an object store opened once
 * for the whole run. Builders such as billCommands, holdBillCommands and orderSummaryCommands
 * return print commands. texts() reads the rows of those commands, and ticketCreateImage renders
 * them to a picture that expectPicture compares with the reference images in dataDir. The printing
 * entry points (printBillProcess, printBillAndCopy, sendOrderToKitchen and the others) write
 * pictures into per-device queue folders, which takeQueued reads and empties. init() resets the
 * printer list and empties those folders before every test. printClock is pinned to kNow, so the
 * times drawn on paper match the reference pictures.
 */
#include "printing/billprint.h"
#include "printing/formdesigns.h"
#include "printing/holdbillprint.h"
#include "printing/kitchentickets.h"
#include "printing/placeholders.h"
#include "printing/printqueue.h"
#include "printing/queuefiles.h"
#include "printing/rowpainter.h"
#include "printing/slips.h"
#include "printing/ticketimage.h"
#include "store/entities/terminalmodel.h"

#include "printer/printerstandin.h"
#include "support/picturecompare.h"

#include "common/appstate.h"
#include "common/numberformat.h"
#include "common/translation.h"
#include "model/orderproductoptionmodel.h"
#include "model/posconfigmodel.h"
#include "model/pricedatamodel.h"
#include "model/profilesettingmodel.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billpayobjectboxstruct.h"
#include "store/entities/kitchenobjectboxstruct.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/shiftobjectboxstruct.h"
#include "store/helpers/billhelper.h"
#include "store/storeopen.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace zelu;
using namespace zelu::printing;

namespace
{
// Folder holding the reference pictures that expectPicture matches by name.
const QString dataDir = QStringLiteral(ZELU_SOURCE_DIR "/tests/core/printing/data");
// The fixed time returned by printClock in every test, used for printed times and for stored
// dates.
const QDateTime kNow(QDate(2026, 12, 14), QTime(18, 5));

// Names are stored as JSON text: an array of {code, name} objects with the Thai name first, plus
// an English entry only when one is given.
QString names(const QString &th, const QString &en = {})
{
    Json list = Json::array();
    list.push_back({{"code", "th"}, {"name", th.toStdString()}});
    if (!en.isEmpty())
        list.push_back({{"code", "en"}, {"name", en.toStdString()}});
    return json::dumpText(list);
}

// A network printer record built from defaultPrinterRecord, with the code used for both arguments.
// paper 1 and 2 are the widths the test rows name 58mm and 80mm, and 2 is the default.
PrinterLocalStrongDataModel network(const QString &code, const QString &device, qint64 paper = 2)
{
    PrinterLocalStrongDataModel p = defaultPrinterRecord(code, code);
    p.deviceName = device;
    p.ipAddress = QStringLiteral("127.0.0.1");
    p.ipPort = 9100;
    p.paperType = paper;
    p.isConfigConnectSuccess = true;
    return p;
}

// The pictures queued for a device, oldest first, and their files removed.
QList<QImage> takeQueued(const QString &device)
{
    QList<QImage> out;
    // The listing order of queuedFiles decides "oldest first"; billAndCopyAreQueuedInOrder relies
    // on the bill coming before its copy.
    for (const QFileInfo &f : queuedFiles(queueFolderName(device))) {
        out << QImage(f.absoluteFilePath());
        // Each file is removed after it is read, so the next call sees only newly queued pictures.
        QFile::remove(f.absoluteFilePath());
    }
    return out;
}

// Each command's column texts are joined with '|', for example "2 <dish>/จาน @50|100.00". Commands
// without columns, such as rules, give no entry, so indexes here do not match command indexes.
QStringList texts(const PrintCommands &cmds)
{
    QStringList out;
    for (const auto &c : cmds) {
        QStringList cols;
        for (const auto &col : c.columns)
            cols << col.text;
        if (!cols.isEmpty())
            out << cols.join(QLatin1Char('|'));
    }
    return out;
}

BillObjectBoxStruct cashBill(bool vat, qint64 taxType)
{
    BillObjectBoxStruct b;
    b.doc_number = QStringLiteral("POS2612-0007");
    b.date_time = Timestamp::fromDateTime(kNow);
    b.doc_mode = 1;
    b.is_vat_register = vat;
    b.bill_tax_type = taxType;
    b.vat_rate = 7;
    b.total_qty = 4;
    b.total_item_vat_amount = 275;
    b.total_amount = 275;
    b.total_vat_amount = 17.99;
    b.amount_before_calc_vat = 257.01;
    b.detail_total_amount_before_discount = 275;
    b.food_amount = 230;
    b.beverage_amount = 45;
    b.pay_cash_amount = 500;
    b.pay_cash_change = 225;
    b.cashier_code = QStringLiteral("E01");
    b.cashier_name = QStringLiteral("สมหญิง");
    b.table_number = QStringLiteral("12");
    return b;
}

// The line total is always qty times price, and the unit name has both a Thai and an English
// entry.
BillDetailObjectBoxStruct billLine(int n, const QString &barcode, const QString &name, double qty, double price,
                                   const QString &extra = {})
{
    BillDetailObjectBoxStruct l;
    l.doc_mode = 1;
    l.doc_number = QStringLiteral("POS2612-0007");
    l.line_number = n;
    l.barcode = barcode;
    l.item_name = names(name);
    l.unit_name = names(QStringLiteral("จาน"), QStringLiteral("plate"));
    l.qty = qty;
    l.price = price;
    l.total_amount = qty * price;
    l.extra_json = extra;
    return l;
}

std::vector<BillDetailObjectBoxStruct> billLines()
{
    // One extra entry with quantity 1, price 10 and total 10; the empty fields keep their
    // defaults.
    const QString egg = BillDetailExtraObjectBoxStruct::listToJsonText(
        {BillDetailExtraObjectBoxStruct{QStringLiteral("EGG"), {}, names(QStringLiteral("ไข่ดาว")), {}, names(QStringLiteral("ฟอง")), 1, 10, 10}});
    return {billLine(1, QStringLiteral("A1"), QStringLiteral("ข้าวมันไก่ต้ม"), 1, 50),
            billLine(2, QStringLiteral("A2"), QStringLiteral("กะเพราหมูสับ"), 1, 60, egg),
            billLine(3, QStringLiteral("A1"), QStringLiteral("ข้าวมันไก่ต้ม"), 1, 50),
            billLine(4, QStringLiteral("D1"), QStringLiteral("ชาไทยเย็น"), 1, 45)};
}

// One option group with two choices. The first is always selected and costs "0". The second costs
// "10" and is selected only on request, which adds 10 per unit: 2 dishes at 120 print a total of
// 260 instead of 240.
QString optionText(bool selectedSecond)
{
    OrderProductOptionModel group;
    group.guid = QStringLiteral("g1");
    group.names = {{QStringLiteral("th"), QStringLiteral("ระดับความเผ็ด")}};
    group.choices = {{QStringLiteral("c1"), {{QStringLiteral("th"), QStringLiteral("เผ็ดน้อย")}}, QStringLiteral("0"), 1, true, 0},
                     {QStringLiteral("c2"), {{QStringLiteral("th"), QStringLiteral("ไข่ดาว")}}, QStringLiteral("10"), 1, selectedSecond, 10}};
    Json list = Json::array();
    list.push_back(group.toJson());
    return json::dumpText(list);
}

// One line of a dish as sold, the same on a saved bill and in an open order.
struct SoldLine {
    // The fields are filled by position in the data rows: barcode, name, qty, price, discount
    // text, discount and egg price.
    QString barcode;
    QString name;
    double qty = 0;
    double price = 0;
    // The formula as shown, "10%" or a plain amount such as "8.9"; empty for no discount.
    QString discountText{};
    // The discount on the whole line, not per unit: 8.9 for one roll, 17.8 for two.
    double discount = 0;
    double eggPrice = 0; // a fried egg on each unit at this price, when not 0
};

// The item rows of a receipt or a summary statement: between the two rules under the heading.
QStringList itemRows(const PrintCommands &cmds)
{
    QStringList out;
    // Rows are collected only after the second rule (the end of the heading), and the loop stops
    // at the third rule.
    int rules = 0;
    for (const PosPrintBillCommandModel &c : cmds) {
        if (c.command == int(PrintCommandKind::Rule) && ++rules == 3)
            break;
        if (rules == 2 && c.command == int(PrintCommandKind::Row))
            out << texts({c});
    }
    return out;
}

// A printed amount ("1,234.50", "n 80.10" for a line without VAT) as a number.
double printedAmount(QString text)
{
    text.remove(QStringLiteral("n ")).remove(QLatin1Char(','));
    return text.toDouble();
}

// Every order line belongs to order "12" and carries a remark with blanks at both ends; amount is
// always qty times price.
OrderTempDataModel orderLine(const QString &guid, const QString &barcode, double qty, double price, const QString &options = {},
                             int takeAway = 0)
{
    OrderTempDataModel l;
    l.orderid = QStringLiteral("12");
    l.orderguid = guid;
    l.barcode = barcode;
    l.qty = qty;
    l.price = price;
    l.amount = qty * price;
    l.optionselected = options;
    l.istakeaway = takeAway;
    l.remark = QStringLiteral("  ไม่ใส่ผัก ");
    return l;
}
} // namespace

// Registers the list types used as QFETCH columns.
Q_DECLARE_METATYPE(QList<SoldLine>)
Q_DECLARE_METATYPE(QList<OrderTempDataModel>)

class TestPrintedDocuments : public QObject
{
    Q_OBJECT

    QTemporaryDir m_docs;

    void expectPicture(const QImage &img, const QString &name)
    {
        // An empty text means the picture matches its reference; anything else is the difference
        // reported as the failure message.
        const QString diff = testsupport::matchesReference(img, dataDir, name);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the store is opened or anything reads the data folder, so queued pictures and
        // the payment slip go under m_docs.
        qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(m_docs.path()));
        appState().shopId = QStringLiteral("printshop");
        appState().userLanguage = QStringLiteral("th");
        // The words on the slips come from the shipped table, as in the terminal.
        QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
        languageSelect();
        // Opened once for all tests, so records put by one test are still there in later ones.
        QVERIFY(objectBoxInit(terminalModel()).ok());
        // Pinned so that every printed time is kNow.
        printClock() = [] { return kNow; };

        PosConfigModel &config = posConfig();
        config.devicenumber = QStringLiteral("POS-01");
        config.billheader = {{QStringLiteral("th"), QStringLiteral("ยินดีต้อนรับ")}};
        config.billfooter = {{QStringLiteral("th"), QStringLiteral("ขอบคุณที่ใช้บริการ")}};
        // S-02 appears twice. formsFromTheSlips shows that only the first entry becomes a form,
        // with F02 rather than F99, giving four forms.
        config.slips = {{QStringLiteral("S-01"), {}, QStringLiteral("F01"), {{QStringLiteral("th"), QStringLiteral("ใบสรุปรายการ")}}},
                        {QStringLiteral("S-02"), {}, QStringLiteral("F02"), {{QStringLiteral("th"), QStringLiteral("ใบกำกับภาษีเต็มรูป")}}},
                        {QStringLiteral("S-03"), {}, QStringLiteral("F03"), {{QStringLiteral("th"), QStringLiteral("ใบกำกับภาษีอย่างย่อ")}}},
                        {QStringLiteral("S-04"), {}, QStringLiteral("F04"), {{QStringLiteral("th"), QStringLiteral("ใบเสร็จรับเงิน")}}},
                        {QStringLiteral("S-02"), {}, QStringLiteral("F99"), {{QStringLiteral("th"), QStringLiteral("ซ้ำ")}}}};
        ProfileSettingModel profile;
        profile.company.names = {{QStringLiteral("th"), QStringLiteral("ร้านข้าวมันไก่ป้าน้อย")}};
        profile.company.addresses = {{QStringLiteral("th"), QStringLiteral("11 สุขุมวิท กรุงเทพฯ")}};
        profile.company.taxID = QStringLiteral("0105551234567");
        // The first phone is empty; the receipt prints only the other two, joined by a comma.
        profile.company.phones = {QString(), QStringLiteral("02-123-4567"), QStringLiteral("081-234-5678")};
        ProfileSettingBranchModel branch;
        branch.names = {{QStringLiteral("th"), QStringLiteral("สาขาอโศก")}};
        profile.branch = {branch};
        profileSetting() = profile;

        // Products and two kitchens: the grill makes A1 and A2, the bar D1 and A2.
        auto products = objectBoxStore()->box<ProductBarcodeObjectBoxStruct>();
        // At their catalogue prices, which a table's bill takes whatever price a device sent.
        for (auto [barcode, name, price] :
             {std::tuple{"A1", "ข้าวมันไก่ต้ม", 45.0}, std::tuple{"A2", "กะเพราหมูสับ", 30.0},
              std::tuple{"D1", "ชาไทยเย็น", 45.0}, std::tuple{"F1", "ข้าวผัดกุ้ง", 199.0},
              std::tuple{"T1", "ชาเย็น", 60.0}, std::tuple{"S1", "ปอเปี๊ยะทอด", 120.0}}) {
            ProductBarcodeObjectBoxStruct p;
            p.barcode = QString::fromLatin1(barcode);
            p.names = names(QString::fromUtf8(name));
            p.unit_names = names(QStringLiteral("จาน"));
            p.prices = json::dumpText(Json::array({PriceDataModel{1, price}.toJson()}));
            QVERIFY(products.put(p).ok());
        }
        auto kitchens = objectBoxStore()->box<KitchenObjectBoxStruct>();
        // Kitchen K1 makes A1 and A2, and K2 makes D1 and A2. A2 is in both, so each A2 ticket
        // goes to both kitchens.
        KitchenObjectBoxStruct grill{0, QStringLiteral("k-grill"), QStringLiteral("K1"), names(QStringLiteral("ครัวร้อน")),
                                     {QStringLiteral("A1"), QStringLiteral("A2")}, {}};
        KitchenObjectBoxStruct bar{0, QStringLiteral("k-bar"), QStringLiteral("K2"), names(QStringLiteral("บาร์น้ำ")),
                                   {QStringLiteral("D1"), QStringLiteral("A2")}, {}};
        QVERIFY(kitchens.put(grill).ok());
        QVERIFY(kitchens.put(bar).ok());
    }

    void init()
    {
        // Rebuilt for every test because billAndCopyAreQueuedInOrder renames the cashier device
        // and changes its port and connection type.
        setPrinterList({network(cashierPrinterKey, QStringLiteral("cashier")), network(ticketPrinterKey, QStringLiteral("ticket")),
                        network(QStringLiteral("K1"), QStringLiteral("grill")), network(QStringLiteral("K2"), QStringLiteral("bar"))});
        appState().errorMessage.clear();
        // Clears the queue folders of all four devices, so each test counts only its own pictures.
        for (const QString &d : {QStringLiteral("cashier"), QStringLiteral("ticket"), QStringLiteral("grill"), QStringLiteral("bar")})
            takeQueued(d);
    }

    // Closes the store opened in initTestCase().
    void cleanupTestCase() { objectBoxCloseForTests(); }

    void placeholders_data()
    {
        QTest::addColumn<QString>("commandText");
        QTest::addColumn<PlaceholderValues>("values");
        QTest::addColumn<QString>("expected");
        // item_qty and item_extra_qty are deliberately empty, to show how blanks around empty
        // values collapse.
        const PlaceholderValues plain{{QStringLiteral("item_name"), QStringLiteral("ชาไทย")},
                                      {QStringLiteral("item_qty"), QString()},
                                      {QStringLiteral("item_extra_qty"), QString()},
                                      {QStringLiteral("total_amount"), QStringLiteral("1,234.50")}};
        QTest::newRow("filled and trimmed") << QStringLiteral("  &item_name& &item_qty& x ") << plain << QStringLiteral("ชาไทย x");
        QTest::newRow("unknown stays") << QStringLiteral("&item_name& &nosuch&") << plain << QStringLiteral("ชาไทย &nosuch&");
        // Both empty values fall between blanks; the run of blanks collapses to one and the ends
        // are trimmed, leaving "+ <name> ml".
        QTest::newRow("empty values leave no double blanks")
            << QStringLiteral(" + &item_name& &item_extra_qty& &item_qty& ml") << plain << QStringLiteral("+ ชาไทย ml");
        // Each value is inserted as plain text after its placeholder is replaced, so a value that
        // looks like "&total_amount&" is not filled in again.
        QTest::newRow("a value that reads like a placeholder is printed as written")
            << QStringLiteral("&item_name& = &total_amount&")
            << PlaceholderValues{{QStringLiteral("item_name"), QStringLiteral("&total_amount&")},
                                 {QStringLiteral("total_amount"), QStringLiteral("99.00")}}
            << QStringLiteral("&total_amount& = 99.00");
        // A "&" with no closing "&name&" form stays as written.
        QTest::newRow("a lone ampersand") << QStringLiteral("Fish & Chips &item_name&") << plain << QStringLiteral("Fish & Chips ชาไทย");
    }
    void placeholders()
    {
        QFETCH(QString, commandText);
        QFETCH(PlaceholderValues, values);
        QTEST(fillPlaceholders(commandText, values), "expected");
    }

    void lineAndTotalValues()
    {
        BillDetailObjectBoxStruct one = billLine(1, QStringLiteral("A1"), QStringLiteral("ชา"), 1, 45);
        // A single unit shows no "@price" among the line values.
        QCOMPARE(billDetailValues(one, QStringLiteral("th")).value(QStringLiteral("item_price_and_symbol")), QString());
        // The arithmetic for this line: 1234.5 units at 2 is 2469, and less the 246.9 discount
        // that is 2222.10. is_except_vat adds the "n " prefix, and the quantity gets a thousands
        // separator.
        BillDetailObjectBoxStruct two = billLine(1, QStringLiteral("A1"), QStringLiteral("ชา"), 1234.5, 2);
        two.is_except_vat = true;
        two.discount_text = QStringLiteral("10%");
        two.discount = 246.9;
        const auto v = billDetailValues(two, QStringLiteral("th"));
        QCOMPARE(v.value(QStringLiteral("item_qty")), QStringLiteral("1,234.5"));
        QCOMPARE(v.value(QStringLiteral("item_price_and_symbol")), QStringLiteral("@2"));
        QCOMPARE(v.value(QStringLiteral("item_total_amount")), QStringLiteral("n 2,222.10"));
        // The discount text is the word, the formula followed by "=", the amount, the money symbol
        // and "/" with the Thai unit name.
        QCOMPARE(v.value(QStringLiteral("item_discount")),
                 language(QStringLiteral("discount")) + QStringLiteral(" 10%= 246.9 ") + language(QStringLiteral("money_symbol")) +
                     QStringLiteral("/จาน"));
        BillObjectBoxStruct bill = cashBill(true, 1);
        bill.vat_rate = 7.5;
        // A fractional VAT rate is printed as given, "7.5%", while the total below is printed with
        // two decimals.
        QCOMPARE(fillPlaceholders(QStringLiteral("&total_vat_name&"), billTotalValues(bill)), QStringLiteral("ภาษีมูลค่าเพิ่ม : 7.5%"));
        QCOMPARE(fillPlaceholders(QStringLiteral("&total_discount_name&"), billTotalValues(bill)), QStringLiteral("ส่วนลดท้ายบิล"));
        QCOMPARE(fillPlaceholders(QStringLiteral("&total_amount&"), billTotalValues(bill)), QStringLiteral("275.00"));
    }

    void formsFromTheSlips()
    {
        loadFormDesign();
        // Five slips give four forms because the repeated S-02 code is dropped.
        QCOMPARE(formDesignList().size(), 4);
        QCOMPARE(findFormByCode(QStringLiteral("S-01")), 0);
        QCOMPARE(findFormByCode(QStringLiteral("S-04")), 3);
        // Code look-up is case-sensitive: "s-02" is not found and gives -1.
        QCOMPARE(findFormByCode(QStringLiteral("s-02")), -1);
        // The first slip of a code gives names and code.
        QCOMPARE(formDesignList().at(1).form_code, QStringLiteral("F02"));
        QCOMPARE(getNameFromJsonLanguage(formDesignList().at(1).names_json, QStringLiteral("th")), QStringLiteral("ใบกำกับภาษีเต็มรูป"));
        // An unknown code gives the text "[{}]" rather than an empty name.
        QCOMPARE(getPosFormNameByCode(QStringLiteral("S-09")), QStringLiteral("[{}]"));
        // The summary's totals are plain lists of columns; the receipt's are rows with conditions.
        QVERIFY(readColumnRows(formDesignList().at(0).detail_total_json));
        QVERIFY(!readTotalRows(formDesignList().at(0).detail_total_json));
        QCOMPARE(readTotalRows(formDesignList().at(2).detail_total_json)->size(), 26);
        // S-03 and S-04 share one line layout.
        QCOMPARE(formDesignList().at(2).detail_json, formDesignList().at(3).detail_json);
    }

    void receiptPictures_data()
    {
        QTest::addColumn<bool>("vat");
        QTest::addColumn<qint64>("taxType");
        QTest::addColumn<qint64>("paper");
        QTest::addColumn<QString>("form");
        // Every form runs at both widths, and the row tag doubles as the name of its reference
        // picture, such as bill-S-02-80mm.
        for (qint64 paper : {1, 2}) {
            const QString mm = paper == 1 ? QStringLiteral("58mm") : QStringLiteral("80mm");
            QTest::addRow("bill-S-02-%s", qPrintable(mm)) << true << qint64(1) << paper << QStringLiteral("S-02");
            QTest::addRow("bill-S-03-%s", qPrintable(mm)) << true << qint64(0) << paper << QStringLiteral("S-03");
            QTest::addRow("bill-S-04-%s", qPrintable(mm)) << false << qint64(0) << paper << QStringLiteral("S-04");
        }
    }
    void receiptPictures()
    {
        QFETCH(bool, vat);
        QFETCH(qint64, taxType);
        QFETCH(qint64, paper);
        QFETCH(QString, form);
        loadFormDesign();
        const BillObjectBoxStruct bill = cashBill(vat, taxType);
        QCOMPARE(receiptFormCode(bill), form);
        BillPrintRequest request{bill.doc_number, PosScreenModeEnum::posSale, QStringLiteral("th"), true, false, {}};
        // findFormByCode gives -1 for an unknown code, so this at() relies on receiptFormCode
        // naming one of the loaded forms, as checked just above.
        auto cmds = billCommands(bill, billLines(), formDesignList().at(findFormByCode(form)), request);
        QVERIFY(cmds);
        const QStringList t = texts(*cmds);
        // Like lines are merged; cash-only: no other payment rows; VAT rows only when registered.
        QVERIFY(t.contains(QStringLiteral("2 ข้าวมันไก่ต้ม/จาน @50|100.00")));
        QVERIFY(!t.join(QLatin1Char('\n')).contains(QStringLiteral("ชำระด้วย")));
        // The VAT row and the shop's tax id appear exactly when the shop is VAT-registered.
        QCOMPARE(t.contains(QStringLiteral("ภาษีมูลค่าเพิ่ม : 7%|17.99")), vat);
        QCOMPARE(t.contains(QStringLiteral("เลขประจำตัวผู้เสียภาษี : 0105551234567")), vat);
        QVERIFY(t.contains(QStringLiteral("โทรศัพท์ : 02-123-4567,081-234-5678")));
        QVERIFY(t.contains(QStringLiteral("ยอดรวมอาหาร|230.00")));
        // The table number is the last row with text.
        QVERIFY(t.last() == QStringLiteral("โต๊ะ 12"));
        PrinterLocalStrongDataModel printer = network(cashierPrinterKey, QStringLiteral("cashier"), paper);
        expectPicture(ticketCreateImage(*cmds, printer), QString::fromLatin1(QTest::currentDataTag()));
    }

    // Amounts up to 9,999,999.99 print whole on the line they belong to, on every form at both
    // paper widths: before, the large total rows printed "9," on one line and "999,999.99" on
    // the next. The text beside an amount may take more lines instead.
    void largeAmountsPrintWhole_data()
    {
        QTest::addColumn<qint64>("paper");
        QTest::addColumn<QString>("form");
        // The form list is loaded here because the data function runs before the test function,
        // and it needs the list to make a row for each form.
        loadFormDesign();
        for (qint64 paper : {1, 2})
            for (const FormDesignObjectBoxStruct &f : formDesignList())
                QTest::addRow("bill-9999999.99-%s-%s", qPrintable(f.code), paper == 1 ? "58mm" : "80mm")
                    << paper << f.code;
    }
    void largeAmountsPrintWhole()
    {
        QFETCH(qint64, paper);
        QFETCH(QString, form);
        loadFormDesign();
        BillObjectBoxStruct bill = cashBill(true, 1);
        bill.total_qty = 1;
        // Several totals are set to the same large value through pointers.
        for (double *amount : {&bill.total_amount, &bill.total_item_vat_amount, &bill.detail_total_amount})
            *amount = 9999999.99;
        bill.total_amount_after_discount = 9999999.99;
        bill.detail_total_amount_before_discount = 9999999.99;
        bill.food_amount = 9999999.99;
        bill.beverage_amount = 0;
        // The VAT figures agree: 654,205.60 plus 9,345,794.39 is 9,999,999.99.
        bill.total_vat_amount = 654205.60;
        bill.amount_before_calc_vat = 9345794.39;
        // The payments make up the total: 5,000,000 cash plus 4,999,999.99 by QR is 9,999,999.99,
        // and the QR part also goes into pay_json so that a payment row prints.
        bill.pay_cash_amount = 5000000;
        bill.pay_cash_change = 0;
        bill.sum_qr_code = 4999999.99;
        BillPayObjectBoxStruct qr;
        qr.trans_flag = BillPayObjectBoxStruct::Qr;
        qr.amount = 4999999.99;
        qr.provider_name = QStringLiteral("พร้อมเพย์");
        bill.pay_json = BillPayObjectBoxStruct::listToJsonText({qr});
        const std::vector<BillDetailObjectBoxStruct> lines{
            billLine(1, QStringLiteral("A1"), QStringLiteral("ข้าวมันไก่ต้ม"), 1, 9999999.99)};
        BillPrintRequest request{bill.doc_number, PosScreenModeEnum::posSale, QStringLiteral("th"), true, false, {}};
        const FormDesignObjectBoxStruct &design = formDesignList().at(findFormByCode(form));
        Result<PrintCommands> cmds = billCommands(bill, lines, design, request);
        // S-01 is the summary statement, which is built from an open order rather than from a
        // saved bill, so its commands are replaced.
        if (form == QLatin1String("S-01")) {
            // The summary statement of an open order of the same amount, before it is paid.
            PosProcessModel order;
            PosProcessDetailModel sold;
            sold.barcode = QStringLiteral("A1");
            sold.item_name = names(QStringLiteral("ข้าวมันไก่ต้ม"));
            sold.unit_name = names(QStringLiteral("จาน"));
            sold.qty = 1;
            sold.price = sold.total_amount = 9999999.99;
            order.details = {sold};
            order.total_piece = 1;
            order.total_item_vat_amount = order.total_amount = 9999999.99;
            order.total_vat_amount = 654205.60;
            order.vat_rate = 7;
            cmds = holdBillCommands(QStringLiteral("T-12"), order, design, QStringLiteral("th"));
        }
        QVERIFY(cmds);

        // Only columns that are a number as a whole count, with an optional sign, thousands commas
        // and a fraction.
        static const QRegularExpression amount(QStringLiteral("^[-+]?[0-9][0-9,]*(\\.[0-9]+)?$"));
        const PrinterLocalStrongDataModel printer = network(cashierPrinterKey, QStringLiteral("cashier"), paper);
        int large = 0;
        for (const PosPrintBillCommandModel &cmd : *cmds) {
            if (cmd.command != int(PrintCommandKind::Row))
                continue;
            // A painter is set up with the row's widths and columns, to measure how
            // ticketCreateImage would lay the row out.
            PrintProcess painter(printer);
            for (const FormDesignColumnModel &c : cmd.columns) {
                painter.widths.append(c.width);
                painter.columns.append(PrintColumn{c.text, c.text_align, c.font_size, c.font_weight_bold});
            }
            const PrintProcess::RowFit fit = painter.fitRow();
            double used = 0;
            for (double w : fit.widths)
                used += w;
            // The fitted widths must fit the printer's pixel width, with half a pixel of slack for
            // rounding.
            QVERIFY(used <= printerWidthByPixel(printer) + 0.5);
            // wrapLines returns the drawn lines, each holding one text per column. An amount must
            // sit entirely on the first line, and its column must be blank on every later line.
            const QList<QStringList> drawn = painter.wrapLines();
            for (qsizetype k = 0; k < cmd.columns.size(); ++k) {
                const QString text = cmd.columns.at(k).text.trimmed();
                if (!amount.match(text).hasMatch())
                    continue;
                // Counts amounts of 12 or more characters; "9,999,999.99" is exactly 12.
                large += text.size() >= 12 ? 1 : 0;
                QVERIFY2(drawn.first().at(k).trimmed() == text, qPrintable(text + QStringLiteral(" was cut")));
                for (qsizetype j = 1; j < drawn.size(); ++j)
                    QVERIFY2(drawn.at(j).at(k).trimmed().isEmpty(), qPrintable(text + QStringLiteral(" was cut")));
                // Drawn at its own size: the share of the row was enough for it.
                QCOMPARE(fit.fontSizes.at(k), cmd.columns.at(k).font_size);
            }
        }
        // The row must contain at least three such amounts.
        QVERIFY(large >= 3); // the line, the total and the payments
        const QImage picture = ticketCreateImage(*cmds, printer);
        // The pictures are saved under the build folder to be looked at and are not compared.
        QDir().mkpath(QStringLiteral(ZELU_BINARY_DIR "/screenshots"));
        QVERIFY(picture.save(QStringLiteral(ZELU_BINARY_DIR "/screenshots/") +
                             QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));
    }

    // Every number of a printed row (an amount, a count, a quantity times a price) keeps its
    // digits on one line: on every form at both widths, with lines of 9,999 units and seven-digit
    // amounts, and on the shift slip of seven-digit amounts.
    void sevenDigitNumbersStayWhole_data()
    {
        QTest::addColumn<qint64>("paper");
        QTest::addColumn<QString>("form");
        loadFormDesign();
        for (qint64 paper : {1, 2}) {
            // One row per form at each width, plus a shift-slip row marked by an empty form code.
            for (const FormDesignObjectBoxStruct &f : formDesignList())
                QTest::addRow("%s-%s", qPrintable(f.code), paper == 1 ? "58mm" : "80mm") << paper << f.code;
            QTest::addRow("shift-%s", paper == 1 ? "58mm" : "80mm") << paper << QString();
        }
    }
    void sevenDigitNumbersStayWhole()
    {
        QFETCH(qint64, paper);
        QFETCH(QString, form);
        loadFormDesign();
        Result<PrintCommands> cmds = PrintCommands();
        // The shift slip sets six amounts to 9,999,999.99.
        if (form.isEmpty()) {
            ShiftObjectBoxStruct shift;
            shift.doctype = 2;
            for (double *a : {&shift.amount, &shift.creditcard, &shift.promptpay, &shift.transfer, &shift.cheque,
                              &shift.coupon})
                *a = 9999999.99;
            cmds = shiftSlipCommands(shift, QStringLiteral("ร้าน"), QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
        } else {
            BillObjectBoxStruct bill = cashBill(true, 1);
            // 9999 units also tests a five-character count, "9,999"; the first line is 9999 at
            // 1000, which is 9,999,000.
            bill.total_qty = 9999;
            for (double *amount : {&bill.total_amount, &bill.total_item_vat_amount, &bill.detail_total_amount})
                *amount = 9999999.99;
            bill.total_amount_after_discount = 9999999.99;
            bill.detail_total_amount_before_discount = 9999999.99;
            bill.food_amount = 9999999.99;
            bill.pay_cash_amount = 9999999.99;
            bill.total_discount = bill.detail_total_discount = 1234567.89;
            bill.pay_cash_change = 0;
            const std::vector<BillDetailObjectBoxStruct> lines{
                billLine(1, QStringLiteral("A1"), QStringLiteral("ข้าวมันไก่ต้ม"), 9999, 1000),
                billLine(2, QStringLiteral("A2"), QStringLiteral("กะเพราหมูสับ"), 1, 999.99)};
            BillPrintRequest request{bill.doc_number, PosScreenModeEnum::posSale, QStringLiteral("th"), true, false, {}};
            const FormDesignObjectBoxStruct &design = formDesignList().at(findFormByCode(form));
            cmds = billCommands(bill, lines, design, request);
            if (form == QLatin1String("S-01")) {
                // The summary statement of an open order.
                PosProcessDetailModel sold;
                sold.barcode = QStringLiteral("A1");
                sold.item_name = names(QStringLiteral("ข้าวมันไก่ต้ม"));
                sold.unit_name = names(QStringLiteral("จาน"));
                sold.qty = 9999;
                sold.price = 1000;
                sold.total_amount = 9999000;
                PosProcessModel order;
                order.details = {sold};
                order.total_piece = 9999;
                order.total_item_vat_amount = order.total_amount = 9999999.99;
                order.total_vat_amount = 654205.60;
                order.vat_rate = 7;
                cmds = holdBillCommands(QStringLiteral("T-12"), order, design, QStringLiteral("th"));
            }
        }
        QVERIFY(cmds);
        // Unlike the whole-column pattern above, this finds every number inside a column's text,
        // such as a quantity inside "9,999 <dish> @1,000".
        static const QRegularExpression number(QStringLiteral("[0-9][0-9,]*(\\.[0-9]+)?"));
        const PrinterLocalStrongDataModel printer = network(cashierPrinterKey, QStringLiteral("cashier"), paper);
        for (const PosPrintBillCommandModel &cmd : *cmds) {
            if (cmd.command != int(PrintCommandKind::Row))
                continue;
            PrintProcess painter(printer);
            for (const FormDesignColumnModel &c : cmd.columns) {
                painter.widths.append(c.width);
                painter.columns.append(PrintColumn{c.text, c.text_align, c.font_size, c.font_weight_bold});
            }
            const QList<QStringList> drawn = painter.wrapLines();
            for (qsizetype k = 0; k < cmd.columns.size(); ++k) {
                auto it = number.globalMatch(cmd.columns.at(k).text);
                while (it.hasNext()) {
                    const QString n = it.next().captured();
                    // Numbers under five characters, such as "7" or "12", are skipped; "9,999" is
                    // the shortest number checked.
                    if (n.size() < 5)
                        continue;
                    bool whole = false;
                    // The number is whole when any one drawn line of its column contains all of
                    // it.
                    for (const QStringList &line : drawn)
                        whole = whole || line.at(k).contains(n);
                    QVERIFY2(whole, qPrintable(n + QStringLiteral(" was cut in \"") + cmd.columns.at(k).text + u'"'));
                }
            }
        }
    }

    // A sale's receipt is on the sale's form, with no buyer; its full tax invoice is on the full
    // form ("S-03") whatever the sale's tax type, with the buyer the cashier recorded. A shop that
    // is not VAT-registered has only its plain receipt.
    void fullTaxInvoiceOnTheFullForm_data()
    {
        QTest::addColumn<bool>("vat");
        QTest::addColumn<qint64>("taxType");
        QTest::addColumn<QString>("saleForm");
        QTest::addColumn<QString>("invoiceForm");
        QTest::newRow("tax type 1") << true << qint64(1) << QStringLiteral("S-02") << QStringLiteral("S-03");
        QTest::newRow("tax type 0") << true << qint64(0) << QStringLiteral("S-03") << QStringLiteral("S-03");
        QTest::newRow("not registered")
            << false << qint64(0) << QStringLiteral("S-04") << QStringLiteral("S-04");
    }
    void fullTaxInvoiceOnTheFullForm()
    {
        QFETCH(bool, vat);
        QFETCH(qint64, taxType);
        QFETCH(QString, saleForm);
        QFETCH(QString, invoiceForm);
        loadFormDesign();
        BillObjectBoxStruct bill = cashBill(vat, taxType);
        // The buyer fields are set on every row, the unregistered shop's included.
        bill.full_vat_name = QStringLiteral("บริษัท สวนผัก จำกัด");
        // The newline in the address prints as a single blank; see the buyer lines below.
        bill.full_vat_address = QStringLiteral("99 ถนนนิมมานเหมินท์\nเชียงใหม่");
        bill.full_vat_tax_id = QStringLiteral("0105561234567");
        bill.full_vat_branch_number = QStringLiteral("00000");
        QCOMPARE(receiptFormCode(bill), saleForm);
        // The second argument asks for the full tax invoice's form; only the tax type 1 row gets a
        // different form from the sale's.
        QCOMPARE(receiptFormCode(bill, true), invoiceForm);

        const auto title = [](const QString &code) {
            return getNameFromJsonLanguage(formDesignList().at(findFormByCode(code)).names_json,
                                           QStringLiteral("th"));
        };
        // Printed without the logo; only fullTaxInvoice changes between the two builds.
        BillPrintRequest request{
            bill.doc_number, PosScreenModeEnum::posSale, QStringLiteral("th"), false, false, {}};
        auto sale = billCommands(bill, billLines(), formDesignList().at(findFormByCode(saleForm)), request);
        request.fullTaxInvoice = true;
        auto invoice =
            billCommands(bill, billLines(), formDesignList().at(findFormByCode(invoiceForm)), request);
        QVERIFY(sale && invoice);
        const QStringList saleTexts = texts(*sale);
        const QStringList invoiceTexts = texts(*invoice);
        QVERIFY(saleTexts.contains(title(saleForm)));
        QVERIFY(invoiceTexts.contains(title(invoiceForm)));
        // A buyer line is "<label> : <value>", with the label taken from the language table.
        const auto labelled = [](const char *key, const QString &value) -> QString {
            return language(QLatin1String(key)) + QStringLiteral(" : ") + value;
        };
        const QStringList buyer{labelled("customer_name", QStringLiteral("บริษัท สวนผัก จำกัด")),
                                labelled("customer_address", QStringLiteral("99 ถนนนิมมานเหมินท์ เชียงใหม่")),
                                labelled("customer_tax_id", QStringLiteral("0105561234567")),
                                labelled("customer_branch_number", QStringLiteral("00000"))};
        // Checked on every row: even S-04, printed with fullTaxInvoice, carries the buyer, while
        // the sale's print never does.
        for (const QString &line : buyer) {
            QVERIFY2(invoiceTexts.contains(line), qPrintable(line));
            QVERIFY2(!saleTexts.contains(line), qPrintable(line));
        }
        // The buyer follows the bill's number and date, before the lines.
        QVERIFY(invoiceTexts.indexOf(buyer.first()) >
                invoiceTexts.indexOf(QRegularExpression(QStringLiteral("^POS2612-0007\\|"))));
    }

    // A completed payment queues the bill, then its copy with the payment slip, on the cashier
    // printer chosen at that moment.
    void billAndCopyAreQueuedInOrder()
    {
        BillObjectBoxStruct bill = cashBill(true, 0);
        // Both the bill and its lines are stored, because printBillAndCopy and printBillProcess
        // read them back by document number.
        QVERIFY(objectBoxStore()->box<BillObjectBoxStruct>().put(bill).ok());
        std::vector<BillDetailObjectBoxStruct> lines = billLines();
        QVERIFY(objectBoxStore()->box<BillDetailObjectBoxStruct>().putMany(lines).ok());
        // The payment slip picture is placed in today's payslip folder under the bill's number;
        // the copy takes it from there.
        auto slipDir = createPath(QStringLiteral("payslip"), QDate::currentDate());
        QVERIFY(slipDir);
        QImage slip(300, 80, QImage::Format_RGB32);
        slip.fill(Qt::black);
        QVERIFY(slip.save(QDir(*slipDir).filePath(bill.doc_number + QStringLiteral(".jpg")), "JPG"));

        // The cashier printer is changed after start-up: the new one is used.
        auto list = printerList();
        // The queue folder follows the device name, so the bill must now land in "cashier2" rather
        // than "cashier".
        list[cashierPrinterIndex].deviceName = QStringLiteral("cashier2");
        setPrinterList(list);
        auto printed = printBillAndCopy(bill.doc_number, PosScreenModeEnum::posSale, QStringLiteral("th"));
        QVERIFY2(printed, qPrintable(printed ? QString() : printed.error().message));
        QCOMPARE(takeQueued(QStringLiteral("cashier")).size(), 0);
        const QList<QImage> queued = takeQueued(QStringLiteral("cashier2"));
        QCOMPARE(queued.size(), 2);
        // The copy is taller than the bill because it carries the payment slip.
        QVERIFY(queued.at(1).height() > queued.at(0).height()); // the copy carries the slip
        expectPicture(queued.at(1), QStringLiteral("bill-copy-80mm"));
        // The bill read once for both: the very pictures of the bill and the copy printed one by one.
        const QString th = QStringLiteral("th");
        // The two prints follow the same requests as printBillAndCopy: first the bill with the
        // configured logo setting, then the copy without the logo, with its fifth field set and
        // "สำเนา" as the top text.
        QVERIFY(printBillProcess({bill.doc_number, PosScreenModeEnum::posSale, th, receiptSettings().logo, false, {}}));
        QVERIFY(printBillProcess({bill.doc_number, PosScreenModeEnum::posSale, th, false, true, QStringLiteral("สำเนา")}));
        // Printing one by one gives the very same two pictures, in the same order.
        QCOMPARE(takeQueued(QStringLiteral("cashier2")), queued);

        // An unknown document number fails instead of queuing anything.
        QVERIFY(!printBillProcess({QStringLiteral("NOPE"), PosScreenModeEnum::posSale, QStringLiteral("th"), true, false, {}}));

        // Through the queue the printer gets the bill first, then the copy.
        tools::PrinterStandin standin;
        QVERIFY(standin.start());
        list[cashierPrinterIndex].ipPort = standin.port();
        setPrinterList(list);
        QVERIFY(printBillAndCopy(bill.doc_number, PosScreenModeEnum::posSale, QStringLiteral("th")));
        PrintQueue queue;
        SenderTiming fast;
        // Every pause of the sender is cut to 1 ms so that both jobs arrive within the QTRY wait.
        fast.afterConnectMs = fast.betweenBandsMs = fast.afterLastBandMs = fast.afterCutMs = 1;
        fast.afterPictureMinMs = fast.afterPicturePerThousandRowsMs = 1;
        queue.setTiming(fast);
        // A single tick must send both queued pictures.
        queue.tick();
        QTRY_COMPARE(standin.jobs().size(), 2);
        const auto first = tools::decodeEscPosRaster(standin.jobs().at(0));
        const auto second = tools::decodeEscPosRaster(standin.jobs().at(1));
        QVERIFY(first && second);
        // The decoded jobs have the heights of the queued bill and copy, in that order.
        QCOMPARE(first->picture.height(), queued.at(0).height());
        QCOMPARE(second->picture.height(), queued.at(1).height());

        // A cashier printer built into the terminal gets the bill as printer bytes at once.
        QByteArray builtin;
        // The built-in transport is replaced to capture the bytes instead of sending them.
        printTransports().builtin = [&](const QByteArray &data) -> VoidResult {
            builtin = data;
            return {};
        };
        // The cashier printer's connection type is switched to the built-in kind.
        list[cashierPrinterIndex].printerConnectType = PrinterConnectEnum::sunmi1;
        setPrinterList(list);
        // A built-in printer reports printed, not queued, and nothing goes through the queue
        // folder.
        QCOMPARE(*printBillProcess({bill.doc_number, PosScreenModeEnum::posSale, th, receiptSettings().logo, false, {}}),
                 PrintOutcome::printed);
        const auto onPaper = tools::decodeEscPosRaster(builtin);
        // The bytes decode to a raster that ends with a cut, and its height matches the queued
        // bill's picture.
        QVERIFY(onPaper && onPaper->cut);
        QCOMPARE(onPaper->picture.height(), queued.at(0).height());
    }

    // A bill printed again says what it is above everything else: "สำเนา" on a reprint, the word
    // for cancelled on a cancelled bill. Below those lines it is the original, dot for dot.
    void reprintsSayWhatTheyAre_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("fullTaxInvoice");
        QTest::addColumn<QString>("topText");
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<QString>("picture");
        const QString copy = QStringLiteral("สำเนา");
        // The word for cancelled comes from the language table; the first check in the test makes
        // sure the key is really there.
        const QString cancelled = language(QStringLiteral("bill_cancelled_mark"));
        QTest::newRow("reprint") << false << false << copy << QStringList{copy}
                                 << QStringLiteral("bill-reprint-80mm");
        QTest::newRow("reprint of a cancelled bill") << true << false << copy << QStringList{cancelled, copy}
                                                     << QStringLiteral("bill-cancelled-reprint-80mm");
        // A full tax invoice of a cancelled bill gets only the cancelled mark, no "สำเนา", and no
        // reference picture.
        QTest::newRow("full tax invoice of a cancelled bill")
            << true << true << QString() << QStringList{cancelled} << QString();
    }
    void reprintsSayWhatTheyAre()
    {
        QFETCH(bool, cancelled);
        QFETCH(bool, fullTaxInvoice);
        QFETCH(QString, topText);
        QFETCH(QStringList, marks);
        QFETCH(QString, picture);
        // The check treats a language() result equal to the key itself as a missing entry.
        QVERIFY(language(QStringLiteral("bill_cancelled_mark")) != QStringLiteral("bill_cancelled_mark"));

        // The store is shared by all rows, so each row stores its own bill: POS2612-0021, then
        // 0022, then 0023, padded to four digits.
        static int row = 0; // a bill of its own per row
        const QString number = QStringLiteral("POS2612-%1").arg(21 + row++, 4, 10, QLatin1Char('0'));
        BillObjectBoxStruct bill = cashBill(true, 1);
        bill.doc_number = number;
        QVERIFY(objectBoxStore()->box<BillObjectBoxStruct>().put(bill).ok());
        std::vector<BillDetailObjectBoxStruct> lines = billLines();
        for (BillDetailObjectBoxStruct &l : lines)
            l.doc_number = number;
        QVERIFY(objectBoxStore()->box<BillDetailObjectBoxStruct>().putMany(lines).ok());

        const QString th = QStringLiteral("th");
        const bool logo = receiptSettings().logo;
        // The original is printed before any cancel, so it carries no marks.
        QCOMPARE(*printBillProcess({number, PosScreenModeEnum::posSale, th, logo, false, {}, fullTaxInvoice}),
                 PrintOutcome::queued);
        const QList<QImage> original = takeQueued(QStringLiteral("cashier"));
        QCOMPARE(original.size(), 1);

        // Cancels the stored bill with a reason, so that the reprint reads it as cancelled.
        if (cancelled)
            QVERIFY(billHelper().updatesIsCancel(QStringLiteral("ลูกค้าเปลี่ยนใจ"), number).ok());
        QCOMPARE(*reprintBill(number, PosScreenModeEnum::posSale, th, fullTaxInvoice), PrintOutcome::queued);
        const QList<QImage> again = takeQueued(QStringLiteral("cashier"));
        QCOMPARE(again.size(), 1);

        // The marks are the first lines; every line after them is the original's.
        loadFormDesign();
        // The commands are rebuilt here, once with the marks (is_cancel and topText) and once
        // without, to compare them line by line.
        bill.is_cancel = cancelled;
        BillPrintRequest request{number,        PosScreenModeEnum::posSale, th, logo, false, topText,
                                 fullTaxInvoice};
        const auto form = formDesignList().at(findFormByCode(receiptFormCode(bill, fullTaxInvoice)));
        const auto marked = billCommands(bill, lines, form, request);
        bill.is_cancel = false;
        request.topText.clear();
        const auto plain = billCommands(bill, lines, form, request);
        QVERIFY(marked && plain);
        // The cancelled mark comes first, then "สำเนา".
        QCOMPARE(texts(*marked).mid(0, marks.size()), marks);
        QCOMPARE(texts(*marked).mid(marks.size()), texts(*plain));

        // On paper: the marks on top, then the original picture unchanged.
        const QImage &printed = again.first();
        const QImage &first = original.first();
        QVERIFY(printed.height() > first.height());
        // The bottom part of the reprint, as tall as the original, must match the original dot for
        // dot, so the marks add height only at the top.
        const QImage below =
            printed.copy(0, printed.height() - first.height(), printed.width(), first.height());
        const auto diff = testsupport::comparePictures(below, first);
        QVERIFY2(diff.sameSize && diff.differing == 0, qPrintable(diff.message));
        // Only rows that name a picture save one and compare it.
        if (!picture.isEmpty()) {
            QDir().mkpath(QStringLiteral(ZELU_BINARY_DIR "/screenshots"));
            printed.save(QStringLiteral(ZELU_BINARY_DIR "/screenshots/") + picture + QStringLiteral(".png"));
            expectPicture(printed, picture);
        }
    }

    void kitchenTickets()
    {
        // g-1 is 2.5 units of A2 to take away, with options. g-2 is D1 with options that are not
        // JSON. g-3 is ZZ, which is no product.
        const QList<OrderTempDataModel> lines{orderLine(QStringLiteral("g-1"), QStringLiteral("A2"), 2.5, 60, optionText(true), 1),
                                              orderLine(QStringLiteral("g-2"), QStringLiteral("D1"), 1, 45, QStringLiteral("not json")),
                                              orderLine(QStringLiteral("g-3"), QStringLiteral("ZZ"), 1, 10)};
        // A stored order line for g-1, so that the run has a record to write the kitchen id back
        // to.
        OrderTempObjectBoxStruct stored;
        stored.orderId = QStringLiteral("12");
        stored.orderGuid = QStringLiteral("g-1");
        QVERIFY(objectBoxStore()->box<OrderTempObjectBoxStruct>().put(stored).ok());

        const KitchenRunResult run = sendOrderToKitchen(QStringLiteral("12"), lines);
        // A2 goes to both kitchens, one ticket per unit begun: 1, 1 and 0.5. The bad options of
        // D1 and the unknown ZZ are reported and stop nothing.
        const QList<QImage> grill = takeQueued(QStringLiteral("grill"));
        const QList<QImage> bar = takeQueued(QStringLiteral("bar"));
        // A2's 2.5 units make three tickets (1, 1 and 0.5) in each of the two kitchens. D1's bad
        // options keep it off the bar's tickets.
        QCOMPARE(grill.size(), 3);
        QCOMPARE(bar.size(), 3);
        QCOMPARE(run.ticketsSent, 6);
        QCOMPARE(run.failures.size(), 2);
        // Both are settled: the bad options would fail every time, and no kitchen makes ZZ.
        QVERIFY(run.unsent.isEmpty());
        QCOMPARE(run.notices.size(), 2);
        // The unknown ZZ is reported before g-2's bad options.
        QCOMPARE(run.notices.at(0).orderguid, QStringLiteral("g-3"));
        QCOMPARE(run.notices.at(1).orderguid, QStringLiteral("g-2"));
        QVERIFY(!run.notices.at(0).retry && !run.notices.at(1).retry);
        expectPicture(grill.first(), QStringLiteral("kitchen-unit-80mm"));
        auto back = objectBoxStore()->box<OrderTempObjectBoxStruct>().getAll();
        // After the run, the stored g-1 record holds K2, the second of the two kitchens that make
        // A2.
        QCOMPARE(back->front().kdsId, QStringLiteral("K2"));

        // A1 is made only at the grill, so the cancel gives one ticket there.
        const KitchenRunResult cancel = sendOrderCancelToKitchen(QStringLiteral("12"), {orderLine(QStringLiteral("g-1"), QStringLiteral("A1"), 1, 50)});
        QCOMPARE(cancel.ticketsSent, 1);
        const QList<QImage> cancelled = takeQueued(QStringLiteral("grill"));
        QCOMPARE(cancelled.size(), 1);
        expectPicture(cancelled.first(), QStringLiteral("kitchen-cancel-80mm"));
    }

    void heldOrderSummary()
    {
        loadFormDesign();
        PosProcessModel order;
        // Every line here costs qty times price and is measured in glasses.
        auto line = [](const QString &barcode, const QString &name, double qty, double price, bool isVoid) {
            PosProcessDetailModel l;
            l.barcode = barcode;
            l.item_name = names(name);
            l.unit_name = names(QStringLiteral("แก้ว"));
            l.qty = qty;
            l.price = price;
            l.total_amount = qty * price;
            l.is_void = isVoid;
            return l;
        };
        order.details = {line(QStringLiteral("D1"), QStringLiteral("ชาไทยเย็น"), 1, 45, false),
                         line(QStringLiteral("D2"), QStringLiteral("กาแฟที่ยกเลิก"), 1, 55, true),
                         line(QStringLiteral("D1"), QStringLiteral("ชาไทยเย็น"), 1, 45, false)};
        PosProcessDetailExtraModel sweet;
        sweet.item_name = names(QStringLiteral("หวานน้อย"));
        sweet.qty = 1;
        PosProcessDetailExtraModel voidOption = sweet;
        voidOption.item_name = names(QStringLiteral("วิปครีม"));
        // The option is voided but priced, so its amount still prints.
        voidOption.price = voidOption.total_amount = 15;
        voidOption.is_void = true;
        order.details[0].extra = {sweet, voidOption};
        order.details[2].extra = {sweet, voidOption};
        order.total_piece = 2;
        order.total_item_vat_amount = 90;
        order.total_vat_amount = 5.89;
        order.vat_rate = 7;
        order.total_amount = 90;
        // Form 0 is the summary statement.
        const PrintCommands cmds = holdBillCommands(QStringLiteral("T-12"), order, formDesignList().at(0), QStringLiteral("th"));
        const QString all = texts(cmds).join(QLatin1Char('\n'));
        // The voided coffee and the voided option are listed with their amounts; the two like
        // teas fold into one line.
        QVERIFY2(all.contains(QStringLiteral("1 กาแฟที่ยกเลิก/แก้ว|55")), qPrintable(all));
        // The two teas become one line, so their voided option is listed once.
        QCOMPARE(all.count(QStringLiteral("วิปครีม")), 1);
        QVERIFY(all.contains(QStringLiteral("2 ชาไทยเย็น/แก้ว @45|90")));
        expectPicture(ticketCreateImage(cmds, network(cashierPrinterKey, QStringLiteral("cashier"))), QStringLiteral("held-order-80mm"));
    }

    // What a receipt and a summary statement print adds up to what they print as the total: lines
    // of one dish fold into one only when sold at one price with one discount per unit, and the
    // line they make carries their discounts. A spring roll tapped three times and scanned again
    // with 10 % off printed as "4 @89 356.00" without its discount, 8.90 above the bill.
    void printedLinesAddUp_data()
    {
        QTest::addColumn<QList<SoldLine>>("sold");
        QTest::addColumn<QStringList>("receiptRows");
        QTest::addColumn<QStringList>("summaryRows");
        const QString roll = QStringLiteral("ปอเปี๊ยะทอด");
        const QString rice = QStringLiteral("ข้าวผัดกุ้ง");
        // A formula with "%" is shown followed by "=" before the amount. A plain-amount formula
        // shows only the amount, as in the row where the discount is "8.9".
        const auto off = [](const QString &formula, const QString &amount) -> QString {
            return language(QStringLiteral("discount")) +
                   (formula.contains(QLatin1Char('%')) ? QStringLiteral(" ") + formula + QStringLiteral("=")
                                                       : QString()) +
                   QStringLiteral(" ") + amount + QStringLiteral(" ") +
                   language(QStringLiteral("money_symbol")) + QStringLiteral("/จาน");
        };
        const QString S1 = QStringLiteral("S1");
        const QString F1 = QStringLiteral("F1");
        // Receipt: 267.00 plus 280.00 plus 80.10 (89 less 8.9) is 627.10. Summary: 267 plus 280
        // plus 89, less the 8.9 shown, is the same 627.1.
        QTest::newRow("tapped three times, then scanned with 10% off")
            << QList<SoldLine>{{S1, roll, 3, 89},
                               {F1, rice, 2, 140},
                               {S1, roll, 1, 89, QStringLiteral("10%"), 8.9}}
            << QStringList{QStringLiteral("3 ") + roll + QStringLiteral("/จาน @89|267.00"),
                           QStringLiteral("2 ") + rice + QStringLiteral("/จาน @140|280.00"),
                           QStringLiteral("1 ") + roll + QStringLiteral("/จาน @89 ") +
                               off(QStringLiteral("10%"), QStringLiteral("8.9")) + QStringLiteral("|80.10")}
            << QStringList{QStringLiteral("3 ") + roll + QStringLiteral("/จาน @89|267"),
                           QStringLiteral("2 ") + rice + QStringLiteral("/จาน @140|280"),
                           QStringLiteral("1 ") + roll + QStringLiteral("/จาน ") +
                               off(QStringLiteral("10%"), QStringLiteral("8.9")) + QStringLiteral("|89")};
        // The folded discount is 8.9 plus 17.8, which is 26.7, and 267 less 26.7 is 240.30.
        QTest::newRow("two lines with 10% off fold with both discounts")
            << QList<SoldLine>{{S1, roll, 1, 89, QStringLiteral("10%"), 8.9},
                               {S1, roll, 2, 89, QStringLiteral("10%"), 17.8}}
            << QStringList{QStringLiteral("3 ") + roll + QStringLiteral("/จาน @89 ") +
                           off(QStringLiteral("10%"), QStringLiteral("26.7")) + QStringLiteral("|240.30")}
            << QStringList{QStringLiteral("3 ") + roll + QStringLiteral("/จาน @89 ") +
                           off(QStringLiteral("10%"), QStringLiteral("26.7")) + QStringLiteral("|267")};
        // The single unit at 80 prints no "@80"; on the receipt a single unit shows its price only
        // when it has a discount.
        QTest::newRow("a unit re-priced keeps its own line")
            << QList<SoldLine>{{S1, roll, 2, 89}, {S1, roll, 1, 80}}
            << QStringList{QStringLiteral("2 ") + roll + QStringLiteral("/จาน @89|178.00"),
                           QStringLiteral("1 ") + roll + QStringLiteral("/จาน|80.00")}
            << QStringList{QStringLiteral("2 ") + roll + QStringLiteral("/จาน @89|178"),
                           QStringLiteral("1 ") + roll + QStringLiteral("/จาน|80")};
        QTest::newRow("one discount per unit under two formulas, two lines")
            << QList<SoldLine>{{S1, roll, 1, 89, QStringLiteral("10%"), 8.9},
                               {S1, roll, 1, 89, QStringLiteral("8.9"), 8.9}}
            << QStringList{QStringLiteral("1 ") + roll + QStringLiteral("/จาน @89 ") +
                               off(QStringLiteral("10%"), QStringLiteral("8.9")) + QStringLiteral("|80.10"),
                           QStringLiteral("1 ") + roll + QStringLiteral("/จาน @89 ") +
                               off(QString(), QStringLiteral("8.9")) + QStringLiteral("|80.10")}
            << QStringList{QStringLiteral("1 ") + roll + QStringLiteral("/จาน ") +
                               off(QStringLiteral("10%"), QStringLiteral("8.9")) + QStringLiteral("|89"),
                           QStringLiteral("1 ") + roll + QStringLiteral("/จาน ") +
                               off(QString(), QStringLiteral("8.9")) + QStringLiteral("|89")};
        // The receipt folds the two dishes and their eggs into 2 dishes and 2 eggs. The summary
        // keeps each dish with its own egg.
        QTest::newRow("two single dishes with an egg each")
            << QList<SoldLine>{{S1, roll, 1, 89, {}, 0, 10}, {S1, roll, 1, 89, {}, 0, 10}}
            << QStringList{QStringLiteral("2 ") + roll + QStringLiteral("/จาน @89|178.00"),
                           QStringLiteral("+ ไข่ดาว 2 ฟอง|@10|20")}
            << QStringList{QStringLiteral("1 ") + roll + QStringLiteral("/จาน|89"),
                           QStringLiteral("+ ไข่ดาว 1 ฟอง||10"),
                           QStringLiteral("1 ") + roll + QStringLiteral("/จาน|89"),
                           QStringLiteral("+ ไข่ดาว 1 ฟอง||10")};
        QTest::newRow("lines sold alike fold into one")
            << QList<SoldLine>{{S1, roll, 1, 89}, {F1, rice, 1, 140}, {S1, roll, 2, 89}}
            << QStringList{QStringLiteral("3 ") + roll + QStringLiteral("/จาน @89|267.00"),
                           QStringLiteral("1 ") + rice + QStringLiteral("/จาน|140.00")}
            << QStringList{QStringLiteral("3 ") + roll + QStringLiteral("/จาน @89|267"),
                           QStringLiteral("1 ") + rice + QStringLiteral("/จาน|140")};
    }
    void printedLinesAddUp()
    {
        QFETCH(QList<SoldLine>, sold);
        QFETCH(QStringList, receiptRows);
        QFETCH(QStringList, summaryRows);
        loadFormDesign();
        const QString th = QStringLiteral("th");
        BillObjectBoxStruct bill = cashBill(false, 0);
        std::vector<BillDetailObjectBoxStruct> lines;
        PosProcessModel order;
        double total = 0;
        double qty = 0;
        // Each sold line becomes both a bill line and an order detail, so the receipt and the
        // summary show the same sale.
        for (const SoldLine &s : sold) {
            const BillDetailExtraObjectBoxStruct egg{.barcode = QStringLiteral("EGG"),
                                                     .item_name = names(QStringLiteral("ไข่ดาว")),
                                                     .unit_name = names(QStringLiteral("ฟอง")),
                                                     .qty = s.qty,
                                                     .price = s.eggPrice,
                                                     .total_amount = s.qty * s.eggPrice};
            BillDetailObjectBoxStruct l =
                billLine(int(lines.size()) + 1, s.barcode, s.name, s.qty, s.price,
                         s.eggPrice != 0 ? BillDetailExtraObjectBoxStruct::listToJsonText({egg}) : QString());
            l.discount_text = s.discountText;
            l.discount = s.discount;
            lines.push_back(l);
            PosProcessDetailModel d;
            if (s.eggPrice != 0) {
                PosProcessDetailExtraModel e;
                // Each egg gets its own id from the count of lines so far, such as egg-1 and
                // egg-2.
                e.guid_auto_fixed = QStringLiteral("egg-%1").arg(lines.size());
                e.barcode = egg.barcode;
                e.item_name = egg.item_name;
                e.unit_name = egg.unit_name;
                e.qty = egg.qty;
                e.price = egg.price;
                e.total_amount = egg.total_amount;
                d.extra.push_back(e);
            }
            d.barcode = s.barcode;
            d.item_name = l.item_name;
            d.unit_name = l.unit_name;
            d.qty = s.qty;
            d.price = s.price;
            d.total_amount = s.qty * s.price;
            d.discount_text = s.discountText;
            d.discount = s.discount;
            order.details.push_back(d);
            // A line counts with its eggs and less its discount: the egg row is 2 times (89 plus
            // 10), which is 198.
            total += s.qty * (s.price + s.eggPrice) - s.discount;
            qty += s.qty;
        }
        // Rounded to cents, so a sum like 627.1 does not carry binary residue into the formatted
        // total.
        total = std::round(total * 100) / 100;
        bill.total_qty = order.total_piece = qty;
        // emplace sets the optional amount before discount and returns it, so all three fields get
        // the total.
        bill.total_amount = bill.detail_total_amount =
            bill.detail_total_amount_before_discount.emplace(total);
        bill.food_amount = total;
        bill.beverage_amount = 0;
        bill.pay_cash_amount = total;
        bill.pay_cash_change = 0;
        order.total_amount = order.total_item_vat_amount = total;
        // The row the bill must print as its net total: the label, a column break, then the total
        // formatted with two decimals.
        const QString printedTotal = QStringLiteral("ยอดรวมสุทธิ|") + moneyFormatAndDot().format(total);
        const QString discountWord = language(QStringLiteral("discount"));
        // Captures the number between blanks just before the money symbol, such as " 8.9 " in a
        // discount text. It is built once, from the language table loaded in initTestCase().
        static const QRegularExpression discountAmount(
            QStringLiteral(" ([0-9][0-9,.]*) ") +
            QRegularExpression::escape(language(QStringLiteral("money_symbol"))));

        // The receipt prints each line after its discount; the statement before, with the discount
        // beside it. Either way the lines, less what they show as discounts, make the total.
        for (const bool summary : {false, true}) {
            const Result<PrintCommands> cmds =
                summary
                    ? Result<PrintCommands>(
                          holdBillCommands(QStringLiteral("T-12"), order, formDesignList().at(0), th))
                    : billCommands(
                          bill, lines, formDesignList().at(findFormByCode(receiptFormCode(bill))),
                          BillPrintRequest{bill.doc_number, PosScreenModeEnum::posSale, th, true, false, {}});
            QVERIFY(cmds);
            const QStringList rows = itemRows(*cmds);
            QCOMPARE(rows, summary ? summaryRows : receiptRows);
            QVERIFY2(texts(*cmds).contains(printedTotal), qPrintable(texts(*cmds).join(QLatin1Char('\n'))));
            double added = 0;
            for (const QString &row : rows) {
                // The last column of a row is its amount.
                added += printedAmount(row.section(QLatin1Char('|'), -1));
                const auto shown = discountAmount.match(row);
                // A row shows a discount amount exactly when it carries the discount word.
                QCOMPARE(shown.hasMatch(), row.contains(discountWord));
                // Only the summary subtracts discounts, because its lines are printed before
                // discount and the receipt's after.
                if (summary && shown.hasMatch())
                    added -= printedAmount(shown.captured(1));
            }
            // Compared as formatted text so that floating-point sums are not tested for exact
            // equality.
            QCOMPARE(moneyFormatAndDot().format(added), moneyFormatAndDot().format(total));
        }
        // Only the first row saves its receipt, for people to look at.
        if (QByteArray(QTest::currentDataTag()).startsWith("tapped")) {
            // The receipt of the re-scanned, discounted spring roll, to be looked at.
            const auto cmds = billCommands(
                bill, lines, formDesignList().at(findFormByCode(receiptFormCode(bill))),
                BillPrintRequest{bill.doc_number, PosScreenModeEnum::posSale, th, true, false, {}});
            QVERIFY(cmds);
            QDir().mkpath(QStringLiteral(ZELU_BINARY_DIR "/screenshots"));
            QVERIFY(
                ticketCreateImage(*cmds, network(cashierPrinterKey, QStringLiteral("cashier")))
                    .save(QStringLiteral(ZELU_BINARY_DIR "/screenshots/bill-rescanned-discount-80mm.png")));
        }
    }

    void tableSummary()
    {
        // ZZ is sent along with real products; the summary still prints, as one picture on the
        // ticket printer.
        auto printed = printOrderSummery(QStringLiteral("12"), {orderLine(QStringLiteral("g-5"), QStringLiteral("A1"), 2, 45),
                                                                orderLine(QStringLiteral("g-6"), QStringLiteral("A2"), 1, 30, optionText(true), 1),
                                                                orderLine(QStringLiteral("g-7"), QStringLiteral("ZZ"), 1, 99)});
        QVERIFY(printed);
        const QList<QImage> queued = takeQueued(QStringLiteral("ticket"));
        QCOMPARE(queued.size(), 1);
        expectPicture(queued.first(), QStringLiteral("table-summary-80mm"));
    }

    // The table order summary prints each line at the price its bill takes (the catalogue's, not
    // what the device showed: a device that sent 0 printed "@0 = 0" and a total of 319 for a
    // table billed 439) and a total that holds the options' prices, as the bill does.
    void tableSummaryPricesAsTheBill_data()
    {
        QTest::addColumn<QList<OrderTempDataModel>>("sent");
        QTest::addColumn<QStringList>("itemRows");
        QTest::addColumn<QString>("total");
        // An item row is "<name>-<unit> @<price> = <amount>|<qty>".
        const QString rice = QStringLiteral("ข้าวผัดกุ้ง-จาน @199 = 199|1");
        const QString tea = QStringLiteral("ชาเย็น-จาน @60 = 120|2");
        const QString roll = QStringLiteral("ปอเปี๊ยะทอด-จาน @120 = 120|1");
        const auto sent = [](const char *guid, const char *barcode, double qty, double price,
                             const QString &options = {}) {
            return orderLine(QString::fromLatin1(guid), QString::fromLatin1(barcode), qty, price, options);
        };
        // S1 was sent at 0 but prints at the catalogue's 120, so the total is 199 plus 120 plus
        // 120, which is 439.
        QTest::newRow("a device's price of 0")
            << QList<OrderTempDataModel>{sent("g-1", "F1", 1, 199), sent("g-2", "T1", 2, 60),
                                         sent("g-3", "S1", 1, 0)}
            << QStringList{rice, tea, roll} << QStringLiteral("รวมเงิน : 439 บาท");
        // A device price of 100 is also replaced: 2 at 120 is 240.
        QTest::newRow("a device's price of its own")
            << QList<OrderTempDataModel>{sent("g-1", "S1", 2, 100)}
            << QStringList{QStringLiteral("ปอเปี๊ยะทอด-จาน @120 = 240|2")}
            << QStringLiteral("รวมเงิน : 240 บาท");
        QTest::newRow("a chosen option of 10 on 2 dishes")
            << QList<OrderTempDataModel>{sent("g-1", "S1", 2, 120, optionText(true))}
            << QStringList{QStringLiteral("ปอเปี๊ยะทอด-จาน @120 = 240|2")}
            << QStringLiteral("รวมเงิน : 260 บาท");
        QTest::newRow("the device's prices when they are the catalogue's")
            << QList<OrderTempDataModel>{sent("g-1", "F1", 1, 199), sent("g-2", "T1", 2, 60)}
            << QStringList{rice, tea} << QStringLiteral("รวมเงิน : 319 บาท");
        // ZZ has no catalogue price, so it is left out of both the rows and the total, leaving
        // 120.
        QTest::newRow("a product the catalogue lacks, left out as the bill leaves it")
            << QList<OrderTempDataModel>{sent("g-1", "ZZ", 1, 99), sent("g-2", "S1", 1, 0)}
            << QStringList{roll} << QStringLiteral("รวมเงิน : 120 บาท");
    }
    void tableSummaryPricesAsTheBill()
    {
        QFETCH(QList<OrderTempDataModel>, sent);
        QFETCH(QStringList, itemRows);
        QFETCH(QString, total);
        const auto cmds = orderSummaryCommands(QStringLiteral("12"), sent, kNow);
        QVERIFY(cmds);
        const QStringList printed = texts(*cmds);
        QStringList items;
        // Only rows with a column break are item rows.
        for (const QString &row : printed)
            if (row.contains(QLatin1Char('|')))
                items << row;
        QCOMPARE(items, itemRows);
        // The total is the second-to-last printed row.
        QCOMPARE(printed.at(printed.size() - 2), total);
        // The print itself: one job on the ticket printer.
        QCOMPARE(*printOrderSummery(QStringLiteral("12"), sent), PrintOutcome::queued);
        QCOMPARE(takeQueued(QStringLiteral("ticket")).size(), 1);
    }

    void slips()
    {
        ShiftObjectBoxStruct shift;
        shift.guidfixed = QStringLiteral("shift-1");
        // With this doctype the slip carries the "รับเงินทอนเพิ่ม" row checked below.
        shift.doctype = 3;
        shift.docdate = Timestamp::fromDateTime(kNow);
        shift.usercode = QStringLiteral("E01");
        shift.username = QStringLiteral("สมหญิง");
        shift.amount = 1500.5;
        const PrintCommands shiftCmds = shiftSlipCommands(shift, QStringLiteral("ร้านข้าวมันไก่ป้าน้อย"), kNow);
        // 1500.5 prints with a thousands comma and no padding to two decimals: "1,500.5".
        QVERIFY(texts(shiftCmds).contains(QStringLiteral("จำนวนเงิน 1,500.5 บาท")));
        QVERIFY(texts(shiftCmds).contains(QStringLiteral("รับเงินทอนเพิ่ม")));
        // Rendered on the ticket printer at paper type 1, to match the 58mm reference.
        expectPicture(ticketCreateImage(shiftCmds, network(ticketPrinterKey, QStringLiteral("ticket"), 1)), QStringLiteral("shift-slip-58mm"));
        QVERIFY(objectBoxStore()->box<ShiftObjectBoxStruct>().put(shift).ok());
        // shiftAndMoneyPrint finds the shift stored just above by its guidfixed.
        QCOMPARE(*shiftAndMoneyPrint(QStringLiteral("shift-1")), PrintOutcome::queued);
        QCOMPARE(takeQueued(QStringLiteral("ticket")).size(), 1);
        // An unknown shift id fails.
        QVERIFY(!shiftAndMoneyPrint(QStringLiteral("nope")));

        TableSlipRequest table;
        table.qrText = QStringLiteral("https://order.example/?shop=printshop&table=q12");
        table.table.number = QStringLiteral("12");
        // The table opened at 23:30, and its printed closing time of 01:30 falls after midnight.
        table.table.table_open_datetime = Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(23, 30)));
        table.table.man_count = 1;
        table.table.woman_count = 1;
        table.table.child_count = 2;
        const QStringList t = texts(tableSlipCommands(table, QStringLiteral("ร้าน"), kNow));
        QVERIFY(t.contains(QStringLiteral("เวลาปิดโต๊ะ : 01:30")));
        // The adult count is man_count plus woman_count, 1 plus 1, which is 2.
        QVERIFY(t.contains(QStringLiteral("ผู้ใหญ่ 2 คน : เด็ก 2 คน")));
        // The conditions row prints its label even with nothing after it.
        QVERIFY(t.contains(QStringLiteral("เงื่อนไข : ")));

        QStringList looked; // shop id and table number of each look-up
        QStringList marked; // shop id, table number and order address of each mark
        // The online service is replaced by hooks. The look-up answers at once with a row for
        // table 12, and each mark is recorded.
        onlineTableHooks().findTable = [&](const QString &shopId, const QString &number, QObject *,
                                           std::function<void(Result<Json>)> done) {
            looked << shopId + QLatin1Char('|') + number;
            done(Json{{"data", Json::array({Json{{"tablenumber", "12"}}})}});
        };
        onlineTableHooks().markTable = [&](const QString &shopId, const QString &number, const QString &address) {
            marked << shopId + QLatin1Char('|') + number + QLatin1Char('|') + address;
        };
        // Set before printing the QR slip.
        table.table.table_al_la_crate_mode = true;
        std::optional<Result<PrintOutcome>> outcome;
        // The outcome comes through the callback, so the test waits for it with QTRY.
        printTableQrCode(table, this, [&](Result<PrintOutcome> r) { outcome = r; });
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(*outcome);
        const QList<QImage> queued = takeQueued(QStringLiteral("ticket"));
        QCOMPARE(queued.size(), 1);
        expectPicture(queued.first(), QStringLiteral("table-slip-80mm"));
        QCOMPARE(looked, QStringList{QStringLiteral("printshop|12")});
        // The table is marked with the shop id, its number and the slip's QR text as the order
        // address.
        QCOMPARE(marked, QStringList{QStringLiteral("printshop|12|https://order.example/?shop=printshop&table=q12")});

        // A table number with quotes reaches the service's statements as a value, unchanged.
        looked.clear();
        outcome.reset();
        // A number containing quotes and a semicolon.
        table.table.number = QStringLiteral("12\\'; drop table x; --");
        printTableQrCode(table, this, [&](Result<PrintOutcome> r) { outcome = r; });
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(*outcome);
        takeQueued(QStringLiteral("ticket"));
        // The look-up hook receives the number exactly as set.
        QCOMPARE(looked, QStringList{QStringLiteral("printshop|12\\'; drop table x; --")});
    }

    // What the online look-up answers decides whether the table is marked and what the slip reports;
    // the slip itself is printed in every case.
    void tableSlipLookup_data()
    {
        QTest::addColumn<int>("answer"); // 0 rows, 1 no rows, 2 error status (no "data"), 3 unreachable
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("marked");
        QTest::newRow("listed") << 0 << true << true;
        QTest::newRow("not listed") << 1 << true << false;
        QTest::newRow("error status") << 2 << false << false;
        QTest::newRow("unreachable") << 3 << false << false;
    }

    void tableSlipLookup()
    {
        QFETCH(int, answer);
        QFETCH(bool, ok);
        QFETCH(bool, marked);
        // Every answer is posted to the event loop through context, so printTableQrCode has
        // returned before any answer arrives.
        onlineTableHooks().findTable = [answer](const QString &, const QString &, QObject *context,
                                                std::function<void(Result<Json>)> done) {
            // Answers later, on the event loop, as the service does.
            QMetaObject::invokeMethod(
                context,
                [answer, done] {
                    if (answer == 3)
                        return done(makeError(QStringLiteral("net"), QStringLiteral("connection refused")));
                    if (answer == 2)
                        return done(Json::object());
                    // Answer 0 lists table 7 and answer 1 lists none; both are successful replies.
                    done(Json{{"data", answer == 0 ? Json::array({Json{{"tablenumber", "7"}}}) : Json::array()}});
                },
                Qt::QueuedConnection);
        };
        int marks = 0;
        onlineTableHooks().markTable = [&marks](const QString &, const QString &, const QString &) { ++marks; };
        TableSlipRequest table;
        table.qrText = QStringLiteral("https://order.example/?shop=printshop&table=q7");
        table.table.number = QStringLiteral("7");
        std::optional<Result<PrintOutcome>> outcome;
        printTableQrCode(table, this, [&](Result<PrintOutcome> r) { outcome = r; });
        // The callback has not been called when printTableQrCode returns; the outcome waits for
        // the look-up.
        QVERIFY(!outcome.has_value()); // the look-up is waited for
        QTRY_VERIFY(outcome.has_value());
        // Only an error status or an unreachable service makes the outcome fail, and the table is
        // marked only when it is listed.
        QCOMPARE(outcome->ok(), ok);
        QCOMPARE(marks, marked ? 1 : 0);
        // The slip is queued on the ticket printer in all four cases.
        QCOMPARE(takeQueued(QStringLiteral("ticket")).size(), 1);
    }
};

// QTEST_MAIN creates the GUI application object that the picture drawing runs under.
QTEST_MAIN(TestPrintedDocuments)
#include "tst_printeddocuments.moc"
