// A discount given on the payment page's discount tab lowers the taxable amount as the sale
// screen's bill discount does: a bill of 99.99 with VAT (prices holding VAT 7 %) and 15.00
// exempt, 10 % off, pays 103.49 and prints and uploads VAT 5.89, with the uploaded figures adding
// up to what was paid. The order is sold on the sale screen's state, the discount typed on the
// tab's keys, the cash taken exact and the bill saved by the payment's completion; the receipt
// is built from the stored bill on the form the bill print picks, the upload from the stored bill
// as the upload builds it.

#include "core/payment/screen/payfixture.h"
#include "core/sale/salefixture.h"

#include "cloud/saleinvoicerecord.h"
#include "common/translation.h"
#include "payment/screen/paymentsession.h"
#include "printing/billprint.h"
#include "printing/formdesigns.h"
#include "sale/posscreenstate.h"
#include "ui/payment/paydiscounttab.h"

#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

using namespace zelu;
using namespace zelu::paytest;

namespace
{

// Compares two amounts to the satang.
qint64 satang(double baht)
{
    return std::llround(baht * 100.0);
}

// Whether a stored amount is a whole number of satang, up to a double's own noise.
bool wholeSatang(double baht)
{
    return std::fabs(baht * 100.0 - double(std::llround(baht * 100.0))) < 1e-6;
}

// One line the sale screen rings up: a product at `price` (a third decimal allowed), the
// quantity typed, VAT-exempt or not, and the line's discount formula.
struct SweepLine {
    double price = 0.0;
    QString qty;
    bool exempt = false;
    QString discount;
};

// One bill of the sweep: its lines, the sale screen's bill discount, the keys typed on the
// payment page's discount tab, the VAT mode, cash rounding and whether it is a return.
struct SweepBill {
    int vatMode = 0; // 0 prices hold VAT, 1 VAT added on top, -1 not registered
    std::vector<SweepLine> lines;
    QString saleDiscount;
    QString tabKeys;
    bool cashRounding = false;
    bool returned = false;
    double paid = -1; // the amount paid when it is known beforehand, else -1

    QString text() const
    {
        QStringList parts;
        for (const SweepLine &l : lines)
            parts << QStringLiteral("%1 x %2%3%4")
                         .arg(l.qty)
                         .arg(l.price, 0, 'f', 3)
                         .arg(l.exempt ? QStringLiteral(" exempt") : QString())
                         .arg(l.discount.isEmpty() ? QString() : QStringLiteral(" less ") + l.discount);
        return QStringLiteral("%1%2 [%3] bill %4 tab %5%6")
            .arg(returned ? QStringLiteral("return ") : QString())
            .arg(vatMode == 0   ? QStringLiteral("VAT inside")
                 : vatMode == 1 ? QStringLiteral("VAT on top")
                                : QStringLiteral("no VAT"))
            .arg(parts.join(QStringLiteral(", ")))
            .arg(saleDiscount.isEmpty() ? QStringLiteral("-") : saleDiscount)
            .arg(tabKeys.isEmpty() ? QStringLiteral("-") : tabKeys)
            .arg(cashRounding ? QStringLiteral(" rounded") : QString());
    }
};

// A random bill. Prices are whole baht, baht and satang, or have a third decimal (sold by the
// gram); line discounts of 7.5 and 12.5 % leave half a satang and more.
SweepBill randomBill(QRandomGenerator &random)
{
    const auto pick = [&random](const auto &list) { return list[random.bounded(int(std::size(list)))]; };
    static const double fixedPrices[] = {89.00,  99.99, 33.37,  45.63, 0.125,
                                         12.345, 1.005, 19.995, 0.13,  7.777};
    static const char *const quantities[] = {"1", "1", "2", "3", "5", "1.5", "12"};
    static const char *const lineDiscounts[] = {"",   "",       "7.5%", "12.5%", "5%",
                                                "10", "3.333%", "15%",  "20%",   "12.5%"};
    static const char *const billDiscounts[] = {"", "", "", "5%", "7.5%", "12.5%", "10", "12.5%,3"};
    static const char *const tabDiscounts[] = {"", "", "10%", "5%", "12.5%", "7.77", "10%,5", "3.33", "7.5%"};
    SweepBill bill;
    bill.vatMode = int(random.bounded(3)) - 1;
    const int lines = 1 + int(random.bounded(4));
    for (int i = 0; i < lines; ++i) {
        SweepLine line;
        switch (random.bounded(3)) {
        case 0:
            line.price = pick(fixedPrices);
            break;
        case 1:
            line.price = double(10 + random.bounded(290));
            break;
        default:
            line.price = double(100 + random.bounded(29900)) / 100.0;
        }
        line.qty = QString::fromLatin1(line.price < 1 ? "333" : pick(quantities));
        line.exempt = random.bounded(4) == 0;
        line.discount = QString::fromLatin1(pick(lineDiscounts));
        bill.lines.push_back(line);
    }
    bill.saleDiscount = QString::fromLatin1(pick(billDiscounts));
    bill.tabKeys = QString::fromLatin1(pick(tabDiscounts));
    bill.cashRounding = random.bounded(3) == 0;
    bill.returned = random.bounded(6) == 0;
    return bill;
}

// The amount a receipt row prints, in satang: the text after the last "|", commas dropped.
std::optional<qint64> printedSatang(const QString &row)
{
    QString text = row.section(QLatin1Char('|'), -1).remove(QLatin1Char(',')).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<qint64>(std::llround(value * 100.0)) : std::nullopt;
}

QStringList receiptRows(const printing::PrintCommands &commands)
{
    QStringList rows;
    for (const printing::PosPrintBillCommandModel &command : commands) {
        QStringList texts;
        for (const FormDesignColumnModel &column : command.columns)
            texts << column.text;
        rows << texts.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(SweepBill)

class TestPayDiscountVat : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_docs;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void vatFollowsEveryDiscount_data();
    void vatFollowsEveryDiscount();
    void figuresAddUpInEveryCombination_data();
    void figuresAddUpInEveryCombination();
    void everyBillAgreesWithWhatWasPaid_data();
    void everyBillAgreesWithWhatWasPaid();
};

void TestPayDiscountVat::initTestCase()
{
    QVERIFY(m_docs.isValid());
    QVERIFY(openShop(m_docs.path()));
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    appState().userLanguage = QStringLiteral("th");
    languageSelect();
}

void TestPayDiscountVat::cleanupTestCase()
{
    closeShop();
}

void TestPayDiscountVat::vatFollowsEveryDiscount_data()
{
    QTest::addColumn<int>("vatMode"); // 0 prices hold VAT, 1 VAT added on top, -1 not registered
    QTest::addColumn<QString>("saleDiscount");
    QTest::addColumn<QString>("tabKeys");
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("vat");
    QTest::addColumn<double>("beforeVat");
    QTest::addColumn<double>("exempt");

    // The tab's 10 % (11.50) is spread 10.00 on the VAT-able 99.99 and 1.50 on the exempt 15.00:
    // VAT of 89.99 is 5.89.
    QTest::newRow("tab 10%") << 0 << QString() << QStringLiteral("10%") << 103.49 << 5.89 << 84.10 << 13.50;
    QTest::newRow("sale screen 10% (control)")
        << 0 << QStringLiteral("10%") << QString() << 103.49 << 5.89 << 84.10 << 13.50;
    QTest::newRow("tab 0%") << 0 << QString() << QStringLiteral("0%") << 114.99 << 6.54 << 93.45 << 15.00;
    QTest::newRow("tab 100%") << 0 << QString() << QStringLiteral("100%") << 0.0 << 0.0 << 0.0 << 0.0;
    // 20.00 off: 17.39 on the VAT-able part, 2.61 on the exempt one; VAT of 82.60 is 5.40.
    QTest::newRow("tab amount 20") << 0 << QString() << QStringLiteral("20") << 94.99 << 5.40 << 77.20 << 12.39;
    // 10 % on the sale screen (11.50), then 10 % of the 103.49 left on the tab (10.35): 21.85
    // spread as one, 19.00 on the VAT-able part; VAT of 80.99 is 5.30.
    QTest::newRow("sale screen 10% and tab 10%")
        << 0 << QStringLiteral("10%") << QStringLiteral("10%") << 93.14 << 5.30 << 75.69 << 12.15;
    // VAT on top: 99.99 + 7.00 + 15.00 = 121.99; 12.20 off with its VAT, 10.70 on the VAT-able
    // part with 0.70 of VAT in it: VAT 6.30 on 89.99.
    QTest::newRow("VAT on top, tab 10%") << 1 << QString() << QStringLiteral("10%") << 109.79 << 6.30 << 89.99
                                         << 13.50;
    QTest::newRow("VAT on top, sale screen 10% (control)")
        << 1 << QStringLiteral("10%") << QString() << 109.79 << 6.30 << 89.99 << 13.50;
    QTest::newRow("not VAT-registered, tab 10%")
        << -1 << QString() << QStringLiteral("10%") << 103.49 << 0.0 << 89.99 << 13.50;
}

void TestPayDiscountVat::vatFollowsEveryDiscount()
{
    QFETCH(int, vatMode);
    QFETCH(QString, saleDiscount);
    QFETCH(QString, tabKeys);
    QFETCH(double, paid);
    QFETCH(double, vat);
    QFETCH(double, beforeVat);
    QFETCH(double, exempt);

    resetOrder(QStringLiteral("0"));
    (void)objectBoxStore()->removeAllObjects();
    posConfig().isvatregister = vatMode >= 0;
    posConfig().vattype = vatMode == 1 ? 1 : 0;
    posConfig().vatrate = 7;
    payTotalMoneyRoundMode() = 0;
    ProductBarcodeObjectBoxStruct taxed = testsupport::product(QStringLiteral("8851"), QStringLiteral("ข้าวผัด"), 99.99);
    ProductBarcodeObjectBoxStruct exemptRice =
        testsupport::product(QStringLiteral("8852"), QStringLiteral("ข้าวสาร"), 15.00);
    exemptRice.is_except_vat = true;
    std::vector<ProductBarcodeObjectBoxStruct> products{taxed, exemptRice};
    QVERIFY(objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().putMany(products).ok());

    // The sale screen: two lines and its own bill discount.
    PosScreenState sale(PosScreenModeEnum::posSale);
    sale.open();
    QVERIFY(sale.logInsert(salecommand::addItem, QString(), {.barcode = QStringLiteral("8851"), .qty = QStringLiteral("1")}));
    QVERIFY(sale.logInsert(salecommand::addItem, QString(), {.barcode = QStringLiteral("8852"), .qty = QStringLiteral("1")}));
    sale.setBillDiscountFormula(saleDiscount);

    // The payment page: the discount typed on the tab's keys, the cash exact, "pay".
    PaymentSession session(QStringLiteral("0"), 1, PosScreenModeEnum::posSale);
    session.open();
    ui::PayDiscountTab tab(session);
    for (const QChar key : tabKeys) {
        auto *button = tab.findChild<QPushButton *>(QStringLiteral("key_") + key);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(tab.notice(), QString());
    session.cashExact();
    QSignalSpy finished(&session, &PaymentSession::completionFinished);
    QVERIFY(session.payProcessSave());
    QTRY_COMPARE(finished.count(), 1);

    const std::vector<BillObjectBoxStruct> bills = stored<BillObjectBoxStruct>();
    QCOMPARE(bills.size(), std::size_t(1));
    const BillObjectBoxStruct &bill = bills.front();
    QCOMPARE(satang(bill.total_amount), satang(paid));
    QCOMPARE(satang(bill.pay_cash_amount - bill.pay_cash_change), satang(paid));

    // The stored figures add up to what was paid.
    QCOMPARE(satang(bill.total_vat_amount), satang(vat));
    QCOMPARE(satang(bill.amount_before_calc_vat), satang(beforeVat));
    QCOMPARE(satang(bill.amount_except_vat), satang(exempt));
    QCOMPARE(satang(bill.amount_before_calc_vat) + satang(bill.total_vat_amount) + satang(bill.amount_except_vat),
             satang(paid));

    // The receipt, as the bill print builds it from the stored bill.
    std::vector<BillDetailObjectBoxStruct> lines = stored<BillDetailObjectBoxStruct>();
    printing::loadFormDesign();
    const int form = printing::findFormByCode(printing::receiptFormCode(bill));
    QVERIFY(form >= 0);
    const Result<printing::PrintCommands> receipt =
        printing::billCommands(bill, lines, printing::formDesignList().at(form), printing::BillPrintRequest{});
    QVERIFY(receipt.ok());
    const QStringList rows = receiptRows(*receipt);
    QStringList vatRows; // "ภาษีมูลค่าเพิ่ม : 7%|5.89"
    for (const QString &row : rows)
        if (row.startsWith(QStringLiteral("ภาษีมูลค่าเพิ่ม :")))
            vatRows << row;
    if (vat != 0) {
        QVERIFY2(!vatRows.isEmpty(), qPrintable(rows.join(QLatin1Char('\n'))));
        QVERIFY2(vatRows.front().endsWith(QLatin1Char('|') + QString::number(vat, 'f', 2)),
                 qPrintable(vatRows.join(QLatin1Char('\n'))));
    }
    else
        QVERIFY2(vatRows.isEmpty(), qPrintable(vatRows.join(QLatin1Char('\n'))));

    // The upload, as the bill upload builds it from the stored bill.
    const Result<Json> upload = cloud::buildSaleInvoice(*objectBoxStore(), bill, posConfig());
    QVERIFY(upload.ok());
    const auto figure = [&](const char *key) { return satang(upload->at(key).get<double>()); };
    QCOMPARE(figure("totalvatvalue"), satang(vat));
    QCOMPARE(figure("totalamount"), satang(paid));
    QCOMPARE(figure("totalbeforevat") + figure("totalvatvalue") + figure("totalexceptvat"), satang(paid));
    QCOMPARE(satang(upload->at("paycashamount").get<double>()), satang(paid));
}

void TestPayDiscountVat::figuresAddUpInEveryCombination_data()
{
    QTest::addColumn<int>("vatMode"); // 0 prices hold VAT, 1 VAT added on top, -1 not registered
    QTest::addColumn<QString>("saleDiscount");
    QTest::addColumn<QString>("tabKeys");
    QTest::addColumn<double>("transferFirst"); // taken before the discount is typed
    QTest::addColumn<bool>("cashRounding");
    QTest::addColumn<bool>("drink");    // the VAT-able dish is a drink: the sale screen's discount skips it
    QTest::addColumn<bool>("returned"); // a return, not a sale

    const QList<std::pair<int, const char *>> modes{{0, "VAT inside"}, {1, "VAT on top"}, {-1, "no VAT"}};
    for (const auto &[mode, name] : modes) {
        const auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(
                qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(what))));
        };
        row("tab 10%,5") << mode << QString() << QStringLiteral("10%,5") << 0.0 << false << false << false;
        row("tab 7.77, cash rounding")
            << mode << QString() << QStringLiteral("7.77") << 0.0 << true << false << false;
        row("sale 5%, tab 3.33, cash rounding")
            << mode << QStringLiteral("5%") << QStringLiteral("3.33") << 0.0 << true << false << false;
        row("sale 10% on food only, tab 10%")
            << mode << QStringLiteral("10%") << QStringLiteral("10%") << 0.0 << false << true << false;
        row("transfer 100 first, tab 50%")
            << mode << QString() << QStringLiteral("50%") << 100.0 << false << false << false;
        row("transfer 100 first, tab 10%")
            << mode << QString() << QStringLiteral("10%") << 100.0 << false << false << false;
        row("sale 15, tab the rest") << mode << QStringLiteral("15") << QStringLiteral("100%") << 0.0 << false
                                     << false << false;
        row("tab 99.99") << mode << QString() << QStringLiteral("99.99") << 0.0 << true << false << false;
        row("tab 0.01") << mode << QString() << QStringLiteral("0.01") << 0.0 << false << false << false;
        row("return, tab 10%") << mode << QString() << QStringLiteral("10%") << 0.0 << false << false << true;
        row("return, sale 5%, tab 3.33, cash rounding")
            << mode << QStringLiteral("5%") << QStringLiteral("3.33") << 0.0 << true << false << true;
    }
}

// Whatever the discounts, tenders and rounding, the stored bill's figures add up to what was
// paid less the rounding, the VAT is that of its VAT-able amount, the receipt prints it and the
// upload agrees; and a bill stored as an earlier version of the terminal stored it (its figures
// before the payment page's discount) still uploads the amount paid.
void TestPayDiscountVat::figuresAddUpInEveryCombination()
{
    QFETCH(int, vatMode);
    QFETCH(QString, saleDiscount);
    QFETCH(QString, tabKeys);
    QFETCH(double, transferFirst);
    QFETCH(bool, cashRounding);
    QFETCH(bool, drink);
    QFETCH(bool, returned);
    const PosScreenModeEnum screen = returned ? PosScreenModeEnum::posReturn : PosScreenModeEnum::posSale;

    resetOrder(QStringLiteral("0"), returned ? 2 : 1);
    (void)objectBoxStore()->removeAllObjects();
    posConfig().isvatregister = vatMode >= 0;
    posConfig().vattype = vatMode == 1 ? 1 : 0;
    posConfig().vatrate = 7;
    payTotalMoneyRoundMode() = cashRounding ? 1 : 0;
    const auto modeBack = qScopeGuard([] { payTotalMoneyRoundMode() = 0; });
    ProductBarcodeObjectBoxStruct taxed =
        testsupport::product(QStringLiteral("8851"), QStringLiteral("ข้าวผัด"), 99.99);
    taxed.food_type = drink ? 1 : 0;
    ProductBarcodeObjectBoxStruct second =
        testsupport::product(QStringLiteral("8853"), QStringLiteral("ต้มยำ"), 33.37);
    ProductBarcodeObjectBoxStruct exemptRice =
        testsupport::product(QStringLiteral("8852"), QStringLiteral("ข้าวสาร"), 15.00);
    exemptRice.is_except_vat = true;
    std::vector<ProductBarcodeObjectBoxStruct> products{taxed, second, exemptRice};
    QVERIFY(objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().putMany(products).ok());

    PosScreenState sale(screen);
    sale.open();
    QVERIFY(sale.logInsert(salecommand::addItem, QString(),
                           {.barcode = QStringLiteral("8851"), .qty = QStringLiteral("1")}));
    QVERIFY(sale.logInsert(salecommand::addItem, QString(),
                           {.barcode = QStringLiteral("8853"), .qty = QStringLiteral("3")}));
    QVERIFY(sale.logInsert(salecommand::addItem, QString(),
                           {.barcode = QStringLiteral("8852"), .qty = QStringLiteral("2")}));
    sale.setBillDiscountFormula(saleDiscount);

    PaymentSession session(QStringLiteral("0"), returned ? 2 : 1, screen);
    session.open();
    if (transferFirst > 0)
        QVERIFY(session
                    .addTransfer({QStringLiteral("ACC"), QStringLiteral("SCB"), QStringLiteral("ไทยพาณิชย์"),
                                  transferFirst})
                    .ok());
    ui::PayDiscountTab tab(session);
    for (const QChar key : tabKeys) {
        auto *button = tab.findChild<QPushButton *>(QStringLiteral("key_") + key);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    const PosProcessModel order = holdOf(QStringLiteral("0")).posProcess;
    session.cashExact();
    QSignalSpy finished(&session, &PaymentSession::completionFinished);
    QVERIFY(session.payProcessSave());
    QTRY_COMPARE(finished.count(), 1);

    const std::vector<BillObjectBoxStruct> bills = stored<BillObjectBoxStruct>();
    QCOMPARE(bills.size(), std::size_t(1));
    const BillObjectBoxStruct &bill = bills.front();
    const qint64 paid = satang(bill.pay_cash_amount - bill.pay_cash_change) + satang(bill.sum_money_transfer);
    QCOMPARE(satang(bill.total_amount), paid);
    const qint64 beforeRound = satang(bill.total_amount) - satang(bill.round_amount);
    QCOMPARE(satang(*bill.total_amount_after_discount), beforeRound);
    QCOMPARE(satang(order.total_amount) - satang(bill.total_discount), beforeRound);

    // The stored figures add up, and the VAT is that of the VAT-able amount, to the satang.
    QCOMPARE(satang(bill.amount_before_calc_vat) + satang(bill.total_vat_amount) +
                 satang(bill.amount_except_vat),
             beforeRound);
    QCOMPARE(satang(bill.amount_after_calc_vat),
             satang(bill.amount_before_calc_vat) + satang(bill.total_vat_amount));
    QCOMPARE(satang(bill.total_discount_vat_amount) + satang(bill.total_discount_except_vat_amount) >= 0,
             true);
    if (vatMode < 0)
        QCOMPARE(satang(bill.total_vat_amount), 0);
    else
        QVERIFY2(
            std::llabs(satang(bill.total_vat_amount) - satang(bill.amount_before_calc_vat * 0.07)) <= 1,
            qPrintable(
                QStringLiteral("VAT %1 on %2").arg(bill.total_vat_amount).arg(bill.amount_before_calc_vat)));
    QVERIFY(bill.amount_except_vat >= -0.005 && bill.amount_before_calc_vat >= -0.005 &&
            bill.total_vat_amount >= -0.005);

    // The receipt prints the stored VAT.
    std::vector<BillDetailObjectBoxStruct> lines = stored<BillDetailObjectBoxStruct>();
    printing::loadFormDesign();
    const int form = printing::findFormByCode(printing::receiptFormCode(bill));
    QVERIFY(form >= 0);
    const Result<printing::PrintCommands> receipt = printing::billCommands(
        bill, lines, printing::formDesignList().at(form), printing::BillPrintRequest{});
    QVERIFY(receipt.ok());
    const QStringList rows = receiptRows(*receipt);
    for (const QString &row : rows) {
        QVERIFY2(!row.contains(QStringLiteral("-0.00")), qPrintable(row));
        if (row.startsWith(QStringLiteral("ภาษีมูลค่าเพิ่ม :")))
            QVERIFY2(row.endsWith(QLatin1Char('|') + QString::number(bill.total_vat_amount, 'f', 2)),
                     qPrintable(row));
    }

    // The upload of the bill, and of the same bill as an earlier version stored it.
    const auto uploaded = [&](const BillObjectBoxStruct &b) -> std::optional<std::array<qint64, 4>> {
        const Result<Json> upload = cloud::buildSaleInvoice(*objectBoxStore(), b, posConfig());
        if (!upload.ok())
            return std::nullopt;
        const auto figure = [&](const char *key) { return satang(upload->at(key).get<double>()); };
        return std::array<qint64, 4>{figure("totalamount"), figure("totalbeforevat"), figure("totalvatvalue"),
                                     figure("totalexceptvat")};
    };
    const auto now = uploaded(bill);
    QVERIFY(now);
    QCOMPARE((*now)[0], beforeRound);
    QCOMPARE((*now)[1] + (*now)[2] + (*now)[3], beforeRound);
    QCOMPARE((*now)[2], satang(bill.total_vat_amount));
    BillObjectBoxStruct old = bill;
    old.total_discount_vat_amount = order.total_discount_vat_amount;
    old.total_discount_except_vat_amount = order.total_discount_except_vat_amount;
    old.amount_before_calc_vat = order.amount_before_calc_vat;
    old.amount_after_calc_vat = order.amount_after_calc_vat;
    old.amount_except_vat = order.amount_except_vat;
    old.total_vat_amount = order.total_vat_amount;
    const auto before = uploaded(old);
    QVERIFY(before);
    QCOMPARE((*before)[0], beforeRound);
}

QTEST_MAIN(TestPayDiscountVat)
#include "tst_paydiscountvat.moc"
// Bills of every kind, rung up on the sale screen and paid on the payment page: the receipt, the
// stored bill and its upload agree with what was paid, to the satang, and the stored figures are
// whole satang that add up to it (before VAT + VAT + exempt, and before VAT + VAT the amount
// after VAT); a bill stored with its VAT figures off by half a satang, as earlier versions of the
// terminal stored them, still uploads what was paid. A dish of 89.00 with 12.5 % off its line
// and 10 % off on the tab, in each VAT mode, is a named row; the rest are random bills from the
// seed in ZELU_BILL_SWEEP_SEED (7801 when absent; printed), as many as ZELU_BILL_SWEEP_BILLS asks
// (100 when absent). Thousands run by hand with other seeds; a failing row names its seed.
void TestPayDiscountVat::everyBillAgreesWithWhatWasPaid_data()
{
    QTest::addColumn<SweepBill>("bill");

    const auto dish = [](int vatMode, double paid) {
        SweepBill b;
        b.vatMode = vatMode;
        b.lines = {{89.00, QStringLiteral("1"), false, QStringLiteral("12.5%")}};
        b.tabKeys = QStringLiteral("10%");
        b.paid = paid;
        return b;
    };
    // 12.5 % of 89.00 is 11.125, taken off as 11.13: 77.87; 10 % of it on the tab (7.79) leaves
    // 70.08.
    QTest::newRow("one dish 89.00, 12.5% off the line, tab 10%") << dish(0, 70.08);
    QTest::newRow("one dish 89.00, 12.5% off the line, tab 10%, no VAT") << dish(-1, 70.08);
    // 77.87 with 5.45 of VAT on top: 83.32 less 10 % on the tab.
    QTest::newRow("one dish 89.00, 12.5% off the line, tab 10%, VAT on top") << dish(1, -1);
    SweepBill mixed = dish(0, -1);
    mixed.lines.push_back({15.00, QStringLiteral("1"), true, QStringLiteral("7.5%")});
    QTest::newRow("89.00 less 12.5% and 15.00 exempt less 7.5%, tab 10%") << mixed;

    bool ok = false;
    const quint32 given = qEnvironmentVariable("ZELU_BILL_SWEEP_SEED").toUInt(&ok);
    const quint32 seed = ok ? given : 7801;
    const int asked = qEnvironmentVariableIntValue("ZELU_BILL_SWEEP_BILLS", &ok);
    const int count = ok && asked > 0 ? asked : 100;
    qInfo("bill sweep: seed %u, %d bills (ZELU_BILL_SWEEP_SEED, ZELU_BILL_SWEEP_BILLS)", seed, count);
    QRandomGenerator random(seed);
    for (int i = 0; i < count; ++i) {
        const SweepBill bill = randomBill(random);
        QTest::addRow("seed %u bill %d: %s", seed, i, qPrintable(bill.text())) << bill;
    }
}

void TestPayDiscountVat::everyBillAgreesWithWhatWasPaid()
{
    QFETCH(SweepBill, bill);
    const PosScreenModeEnum screen =
        bill.returned ? PosScreenModeEnum::posReturn : PosScreenModeEnum::posSale;
    const int docMode = bill.returned ? 2 : 1;

    resetOrder(QStringLiteral("0"), docMode);
    (void)objectBoxStore()->removeAllObjects();
    posConfig().isvatregister = bill.vatMode >= 0;
    posConfig().vattype = bill.vatMode == 1 ? 1 : 0;
    posConfig().vatrate = 7;
    payTotalMoneyRoundMode() = bill.cashRounding ? 1 : 0;
    const auto modeBack = qScopeGuard([] { payTotalMoneyRoundMode() = 0; });

    std::vector<ProductBarcodeObjectBoxStruct> products;
    for (std::size_t i = 0; i < bill.lines.size(); ++i) {
        ProductBarcodeObjectBoxStruct p = testsupport::product(
            QStringLiteral("8860%1").arg(i), QStringLiteral("อาหาร %1").arg(i), bill.lines[i].price);
        p.is_except_vat = bill.lines[i].exempt;
        products.push_back(p);
    }
    QVERIFY(objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().putMany(products).ok());

    PosScreenState sale(screen);
    sale.open();
    for (std::size_t i = 0; i < bill.lines.size(); ++i) {
        QVERIFY(sale.logInsert(salecommand::addItem, QString(),
                               {.barcode = products[i].barcode, .qty = bill.lines[i].qty}));
        if (!bill.lines[i].discount.isEmpty())
            QVERIFY(
                sale.logInsert(salecommand::lineDiscount, QString(), {.discount = bill.lines[i].discount}));
    }
    sale.setBillDiscountFormula(bill.saleDiscount);

    PaymentSession session(QStringLiteral("0"), docMode, screen);
    session.open();
    ui::PayDiscountTab tab(session);
    for (const QChar key : bill.tabKeys) {
        auto *button = tab.findChild<QPushButton *>(QStringLiteral("key_") + key);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    session.cashExact();
    QSignalSpy finished(&session, &PaymentSession::completionFinished);
    QVERIFY(session.payProcessSave());
    // Waits for the signal itself, not for a poll: the sweep saves many bills.
    if (finished.isEmpty())
        QVERIFY(finished.wait(30000));
    QCOMPARE(finished.count(), 1);

    const std::vector<BillObjectBoxStruct> bills = stored<BillObjectBoxStruct>();
    QCOMPARE(bills.size(), std::size_t(1));
    const BillObjectBoxStruct &b = bills.front();
    const qint64 paid = satang(b.pay_cash_amount - b.pay_cash_change);
    QCOMPARE(satang(b.total_amount), paid);
    if (bill.paid >= 0)
        QCOMPARE(paid, satang(bill.paid));
    const qint64 beforeRound = paid - satang(b.round_amount);

    const qint64 beforeVat = satang(b.amount_before_calc_vat);
    const qint64 vat = satang(b.total_vat_amount);
    const qint64 exempt = satang(b.amount_except_vat);

    // The upload says what was paid, and its figures add up to it.
    const Result<Json> upload = cloud::buildSaleInvoice(*objectBoxStore(), b, posConfig());
    QVERIFY(upload.ok());
    const auto figure = [&](const char *key) { return satang(upload->at(key).get<double>()); };
    QCOMPARE(figure("totalamount"), beforeRound);
    QCOMPARE(figure("paycashamount"), paid);
    QCOMPARE(figure("totalbeforevat") + figure("totalvatvalue") + figure("totalexceptvat"), beforeRound);

    // The stored figures: whole satang, adding up to what was paid before the cash rounding,
    // and the upload's are the same.
    QCOMPARE(beforeVat + vat + exempt, beforeRound);
    QCOMPARE(satang(b.amount_after_calc_vat), beforeVat + vat);
    QCOMPARE(satang(b.detail_total_amount) - satang(b.total_discount), beforeRound);
    for (const double amount :
         {b.amount_before_calc_vat, b.total_vat_amount, b.amount_except_vat, b.amount_after_calc_vat,
          b.total_discount_vat_amount, b.total_discount_except_vat_amount, b.detail_total_amount})
        QVERIFY2(wholeSatang(amount), qPrintable(QString::number(amount, 'f', 10)));
    QCOMPARE(figure("totalbeforevat"), beforeVat);
    QCOMPARE(figure("totalvatvalue"), vat);
    QCOMPARE(figure("totalexceptvat"), exempt);
    QCOMPARE(figure("totalaftervat"), beforeVat + vat);
    if (bill.vatMode < 0)
        QCOMPARE(vat, 0);
    else
        QVERIFY2(std::llabs(vat - std::llround(double(beforeVat) * 0.07)) <= 1,
                 qPrintable(QStringLiteral("VAT %1 on %2").arg(vat).arg(beforeVat)));

    // The receipt prints the stored figures.
    std::vector<BillDetailObjectBoxStruct> lines = stored<BillDetailObjectBoxStruct>();
    printing::loadFormDesign();
    const int form = printing::findFormByCode(printing::receiptFormCode(b));
    QVERIFY(form >= 0);
    const Result<printing::PrintCommands> receipt =
        printing::billCommands(b, lines, printing::formDesignList().at(form), printing::BillPrintRequest{});
    QVERIFY(receipt.ok());
    const QList<std::pair<QString, qint64>> printedFigures{{QStringLiteral("ภาษีมูลค่าเพิ่ม :"), vat},
                                                           {QStringLiteral("มูลค่าก่อนภาษี|"), beforeVat},
                                                           {QStringLiteral("มูลค่าหลังคิดภาษี|"), beforeVat + vat},
                                                           {QStringLiteral("ยอดรวมสุทธิ|"), paid}};
    for (const QString &row : receiptRows(*receipt))
        for (const auto &[label, amount] : printedFigures)
            if (row.startsWith(label))
                QVERIFY2(printedSatang(row) == amount, qPrintable(row));

    // A bill an earlier version stored with its VAT figures half a satang off still uploads what
    // was paid.
    BillObjectBoxStruct earlier = b;
    earlier.amount_after_calc_vat -= 0.005;
    earlier.amount_before_calc_vat -= 0.005;
    const Result<Json> earlierUpload = cloud::buildSaleInvoice(*objectBoxStore(), earlier, posConfig());
    QVERIFY(earlierUpload.ok());
    QCOMPARE(satang(earlierUpload->at("totalamount").get<double>()), beforeRound);
}
