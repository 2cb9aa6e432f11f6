/*
 * Tests the bill screen's actions on a store of three bills: listing by screen mode, reprinting,
 * cancelling and issuing a full tax invoice. Before each test, init rebuilds the store and
 * replaces the printBill hook with one that records each print's number, form and top text. It
 * also fixes the clock and logs in employee "E07", so results can be compared exactly. The sale
 * bills S001 and S002 have doc_mode 1 and the return bill R001 has doc_mode 2, which is how the
 * screen modes tell them apart. cleanupTestCase restores the default hooks and login before
 * closing the store.
 */
#include "sale/billactions.h"
#include "sale/salehooks.h"

#include "salefixture.h"

#include "store/entities/userlogin.h"
#include "store/helpers/billhelper.h"

#include <QTest>

using namespace zelu;
using namespace zelu::testsupport;
using namespace Qt::StringLiterals;

class TestBillActions : public QObject
{
    Q_OBJECT

private:
    SaleStoreFixture m_fixture;
    // Document number of every print, in order.
    QStringList m_printed;
    QList<bool> m_fullTaxInvoice; // per print: on the full tax invoice's form
    QStringList m_topText;        // per print: the line above the shop's name

    // Reads a bill back by number and mode (1 for sales, 2 for the return here). It uses qFatal
    // because it returns a value, where QVERIFY cannot be used.
    BillObjectBoxStruct stored(const QString &number, int docMode = 1)
    {
        auto bill = billHelper().selectByDocNumber(number, docMode);
        if (!bill || !bill->has_value())
            qFatal("bill missing");
        return **bill;
    }

private Q_SLOTS:
    void initTestCase() { m_fixture.open(QStringLiteral("billactions")); }
    void init()
    {
        m_fixture.reset();
        m_printed.clear();
        m_fullTaxInvoice.clear();
        m_topText.clear();
        // The hook always succeeds, so every print the actions ask for counts as made; setting it
        // to nullptr makes printing unavailable.
        saleHooks().printBill = [this](const QString &number, PosScreenModeEnum, const QString &topText,
                                       bool fullTaxInvoice) -> VoidResult {
            m_printed.append(number);
            m_fullTaxInvoice.append(fullTaxInvoice);
            m_topText.append(topText);
            return {};
        };
        // A fixed clock, so the cancel time can be compared with the same timestamp's local
        // string.
        BillHelper::clock() = [] { return Timestamp::fromMillis(1'765'700'000'000); };
        userLogin() = EmployeeObjectBoxStruct();
        userLogin()->code = QStringLiteral("E07");
        userLogin()->name = QStringLiteral("สมศรี");
        std::vector<BillObjectBoxStruct> bills(3);
        const QString numbers[] = {u"S001"_s, u"S002"_s, u"R001"_s};
        for (int i = 0; i < 3; ++i) {
            bills[std::size_t(i)].doc_number = numbers[i];
            bills[std::size_t(i)].doc_mode = i == 2 ? 2 : 1;
            // The bills are one minute apart, so S002 is newer than S001 and is listed first.
            bills[std::size_t(i)].date_time = Timestamp::fromMillis(1'765'000'000'000 + i * 60'000);
            bills[std::size_t(i)].total_amount = 100 * (i + 1);
            bills[std::size_t(i)].customer_code = QStringLiteral("C9");
            // Stored as synced so the tests can see an action mark the bill unsynced again.
            bills[std::size_t(i)].is_sync = true;
        }
        QVERIFY(objectBoxStore()->box<BillObjectBoxStruct>().putMany(bills).ok());
        std::vector<BillDetailObjectBoxStruct> lines(2);
        lines[0].doc_number = lines[1].doc_number = u"S001"_s;
        // Stored out of order (2, then 1), so billLines must return them sorted by line number.
        lines[0].line_number = 2;
        lines[1].line_number = 1;
        QVERIFY(objectBoxStore()->box<BillDetailObjectBoxStruct>().putMany(lines).ok());
    }
    void cleanupTestCase()
    {
        saleHooks() = SaleHooks();
        userLogin().reset();
        m_fixture.close();
    }

    void listsBillsOfTheScreensMode();
    void reprintCountsPrintedCopiesOnly();
    void cancelRecordsWhoCancelled();
    void taxInvoiceRefusedOnACancelledBill();
    void taxInvoiceStoresTheFormAsTyped();
};

void TestBillActions::listsBillsOfTheScreensMode()
{
    BillBloc bloc;
    bloc.load(PosScreenModeEnum::posSale);
    QCOMPARE(bloc.state(), LoadState::success);
    // posSale sees the two doc_mode 1 bills; posReturn below sees only R001.
    QCOMPARE(bloc.bills().size(), std::size_t(2));
    QCOMPARE(bloc.bills()[0].doc_number, QStringLiteral("S002")); // newest first
    bloc.load(PosScreenModeEnum::posReturn);
    QCOMPARE(bloc.bills().size(), std::size_t(1));
    bloc.loadByDocNumber(QStringLiteral("S001"), PosScreenModeEnum::posReturn);
    QVERIFY(!bloc.bill().has_value()); // a sale bill is not found under the return mode
    bloc.loadByDocNumber(QStringLiteral("S001"), PosScreenModeEnum::posSale);
    QCOMPARE(bloc.bill()->total_amount, 100.0);
    auto lines = billLines(QStringLiteral("S001"));
    QCOMPARE(lines->size(), std::size_t(2));
    QCOMPARE((*lines)[0].line_number, std::int64_t(1));
}

// A copy is counted when the bill was printed; a print that cannot be made counts nothing and
// says so.
void TestBillActions::reprintCountsPrintedCopiesOnly()
{
    QVERIFY(reprintBill(QStringLiteral("S001"), PosScreenModeEnum::posSale).ok());
    QVERIFY(reprintBill(QStringLiteral("S001"), PosScreenModeEnum::posSale).ok());
    QCOMPARE(m_printed, (QStringList{u"S001"_s, u"S001"_s}));
    QCOMPARE(m_fullTaxInvoice, (QList<bool>{false, false})); // a reprint is the sale's receipt again
    QCOMPARE(m_topText, (QStringList{u"สำเนา"_s, u"สำเนา"_s}));  // marked a copy, never a second original
    BillObjectBoxStruct bill = stored(u"S001"_s);
    // Each printed reprint adds one copy time, and the bill is left unsynced.
    QCOMPARE(bill.print_copy_bill_date_time.size(), 2);
    QVERIFY(!bill.is_sync);

    // Without a printBill hook the reprint is refused as "not_available" and the copy count stays
    // at 2.
    saleHooks().printBill = nullptr;
    const VoidResult refused = reprintBill(QStringLiteral("S001"), PosScreenModeEnum::posSale);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().code, QStringLiteral("not_available"));
    QCOMPARE(stored(u"S001"_s).print_copy_bill_date_time.size(), 2);
    // An unknown number fails as well.
    QVERIFY(!reprintBill(QStringLiteral("NONE"), PosScreenModeEnum::posSale).ok());
}

void TestBillActions::cancelRecordsWhoCancelled()
{
    QVERIFY(cancelBill(QStringLiteral("S002"), PosScreenModeEnum::posSale, QStringLiteral("ลูกค้าเปลี่ยนใจ")).ok());
    BillObjectBoxStruct bill = stored(u"S002"_s);
    QVERIFY(bill.is_cancel);
    QCOMPARE(bill.cancel_description, QStringLiteral("ลูกค้าเปลี่ยนใจ"));
    QCOMPARE(bill.cancel_user_code, QStringLiteral("E07"));
    QCOMPARE(bill.cancel_user_name, QStringLiteral("สมศรี"));
    QCOMPARE(bill.cancel_date_time, Timestamp::fromMillis(1'765'700'000'000).toLocalString());
    QVERIFY(!bill.is_sync);
    QCOMPARE(bill.total_amount, 200.0); // nothing else changes
    QVERIFY(m_printed.isEmpty());

    // Cancelling again as another user is refused, and the first canceller's code stays.
    userLogin()->code = QStringLiteral("E99");
    QVERIFY(!cancelBill(QStringLiteral("S002"), PosScreenModeEnum::posSale, QStringLiteral("again")).ok());
    QCOMPARE(stored(u"S002"_s).cancel_user_code, QStringLiteral("E07"));
}

void TestBillActions::taxInvoiceRefusedOnACancelledBill()
{
    QVERIFY(cancelBill(QStringLiteral("S001"), PosScreenModeEnum::posSale, QString()).ok());
    // S001 was cancelled just above with an empty reason. The invoice must be refused, and neither
    // the tax fields nor the customer code may change.
    const VoidResult refused =
        giveFullTaxInvoice(QStringLiteral("S001"), PosScreenModeEnum::posSale,
                           {u"0105555000001"_s, u"00000"_s, u"C1"_s, u"บริษัท ก จำกัด"_s, u"กรุงเทพฯ"_s});
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().code, QStringLiteral("bill.cancelled"));
    const BillObjectBoxStruct bill = stored(u"S001"_s);
    QVERIFY(bill.full_vat_tax_id.isEmpty());
    QCOMPARE(bill.customer_code, QStringLiteral("C9"));
    QVERIFY(m_printed.isEmpty());
}

void TestBillActions::taxInvoiceStoresTheFormAsTyped()
{
    // The return bill is found under posReturn and read back with mode 2; the address keeps its
    // line break.
    QVERIFY(giveFullTaxInvoice(
                QStringLiteral("R001"), PosScreenModeEnum::posReturn,
                {u"0105555000001"_s, u"00001"_s, u"C1"_s, u"บริษัท ก จำกัด"_s, u"1 ถนนสุขุมวิท\nกรุงเทพฯ"_s})
                .ok());
    BillObjectBoxStruct bill = stored(u"R001"_s, 2);
    QCOMPARE(bill.full_vat_tax_id, QStringLiteral("0105555000001"));
    QCOMPARE(bill.full_vat_branch_number, QStringLiteral("00001"));
    QCOMPARE(bill.full_vat_address, QStringLiteral("1 ถนนสุขุมวิท\nกรุงเทพฯ"));
    // Issuing the invoice is not a copy, so no copy time is recorded.
    QCOMPARE(bill.print_copy_bill_date_time.size(), 0);
    QCOMPARE(m_printed, QStringList{u"R001"_s});
    QCOMPARE(m_fullTaxInvoice, QList<bool>{true}); // printed on the full tax invoice's form
    QCOMPARE(m_topText, QStringList{QString()});   // the invoice's first issue is its original

    // An all-empty form is accepted and overwrites the stored customer code "C9".
    QVERIFY(giveFullTaxInvoice(QStringLiteral("S002"), PosScreenModeEnum::posSale, {}).ok());
    QVERIFY(stored(u"S002"_s).customer_code.isEmpty()); // empty fields are stored empty
    // A branch number holding a letter, "12a", is refused.
    QVERIFY(
        !giveFullTaxInvoice(QStringLiteral("S002"), PosScreenModeEnum::posSale, {.branchNumber = u"12a"_s})
             .ok());
}

QTEST_GUILESS_MAIN(TestBillActions)
#include "tst_billactions.moc"
