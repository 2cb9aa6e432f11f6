#include "sale/posscreenstate.h"
#include "sale/salehooks.h"

#include "salefixture.h"

#include "common/translation.h"
#include "store/helpers/posloghelper.h"

#include <QSignalSpy>
#include <QTest>

using namespace zelu;
using namespace zelu::testsupport;

Q_DECLARE_METATYPE(zelu::SaleSound)

namespace
{

QList<SaleSound> soundsOf(const QSignalSpy &spy)
{
    QList<SaleSound> sounds;
    for (const QList<QVariant> &call : spy)
        sounds.append(call.at(0).value<SaleSound>());
    return sounds;
}

const PosProcessDetailModel *lineOf(const QString &hold, const QString &guid)
{
    for (const PosProcessDetailModel &line : holdOf(hold).posProcess.details)
        if (line.guid == guid)
            return &line;
    return nullptr;
}

} // namespace

class TestPosScreenState : public QObject
{
    Q_OBJECT

private:
    SaleStoreFixture m_fixture;
    int m_uploads = 0;
    QStringList m_staleHolds;

    QString addOne(PosScreenState &state, const QString &barcode, const QString &qty = QStringLiteral("1"))
    {
        if (!state.logInsert(salecommand::addItem, QString(), {.barcode = barcode, .qty = qty}).ok())
            qFatal("add failed");
        return state.activeHold()->activeLineGuid;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<SaleSound>();
        m_fixture.open(QStringLiteral("salestate"));
    }
    void init()
    {
        m_fixture.reset();
        m_uploads = 0;
        m_staleHolds.clear();
        saleHooks().uploadTableState = [this] { ++m_uploads; };
        saleHooks().markRemoteTerminalsStale = [this](const QString &hold) { m_staleHolds.append(hold); };
    }
    void cleanupTestCase()
    {
        saleHooks() = SaleHooks();
        m_fixture.close();
    }

    void addItem_data();
    void addItem();
    void addedLineIsActiveAndMerges();
    void lineCommands_data();
    void lineCommands();
    void plusMinusOnAMissingLineFails();
    void minusOneJudgedOnStoredRows();
    void clearOrderKeepsTheOtherDocumentMode();
    void unknownCodesStoreNothingButRecompute();
    void optionChoiceNeedsItsLine();
    void onSubmit_data();
    void onSubmit();
    void scanTakesThePendingQuantity();
    void billDiscountBelongsToItsOrder();
    void openStartsOnTheSaleSlot();
};

// Code 1 with each kind of barcode and quantity text: the rows stored, the sound, whether the
// cashier is told why, and what the options panel shows afterwards.
void TestPosScreenState::addItem_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("storedQty");
    QTest::addColumn<QList<SaleSound>>("sounds");
    QTest::addColumn<bool>("told");
    QTest::addColumn<int>("optionGroups");
    QTest::addColumn<int>("recomputes");

    const QList<SaleSound> beep{SaleSound::beep};
    const QList<SaleSound> fail{SaleSound::fail};
    QTest::newRow("known") << "885" << "1.0" << 1 << 1.0 << beep << false << 0 << 1;
    QTest::newRow("negative sign dropped") << "885" << "-2" << 1 << 2.0 << beep << false << 0 << 1;
    QTest::newRow("plus sign dropped") << "885" << "+3" << 1 << 3.0 << beep << false << 0 << 1;
    QTest::newRow("with options") << "887" << "1" << 1 << 1.0 << beep << false << 1 << 1;
    QTest::newRow("zero quantity adds nothing") << "887" << "0" << 0 << 0.0 << QList<SaleSound>{} << false << 1 << 1;
    QTest::newRow("unknown barcode") << "999" << "1.0" << 0 << 0.0 << fail << true << 0 << 1;
    QTest::newRow("quantity not a number") << "885" << "1,5" << 0 << 0.0 << fail << true << 0 << 0;
    QTest::newRow("quantity with the multiply key") << "885" << "3*" << 0 << 0.0 << fail << true << 0 << 0;
    QTest::newRow("unreadable price list") << "888" << "1" << 0 << 0.0 << fail << true << 0 << 0;
}

void TestPosScreenState::addItem()
{
    QFETCH(QString, barcode);
    QFETCH(QString, qty);
    QFETCH(int, rows);
    QFETCH(double, storedQty);
    QFETCH(QList<SaleSound>, sounds);
    QFETCH(bool, told);
    QFETCH(int, optionGroups);
    QFETCH(int, recomputes);

    PosScreenState state(PosScreenModeEnum::posSale);
    QSignalSpy soundSpy(&state, &PosScreenState::sound);
    QSignalSpy messageSpy(&state, &PosScreenState::message);
    QSignalSpy changedSpy(&state, &PosScreenState::changed);
    (void)state.logInsert(salecommand::addItem, QString(), {.barcode = barcode, .qty = qty});

    const auto stored = storedRows();
    QCOMPARE(int(stored.size()), rows);
    if (rows) {
        QCOMPARE(stored[0].qty, storedQty);
        QCOMPARE(stored[0].hold_code, QStringLiteral("0"));
        QCOMPARE(stored[0].doc_mode, std::int64_t(1));
        QCOMPARE(stored[0].barcode, barcode);
        QCOMPARE(stored[0].unit_code, QStringLiteral("U"));
        QVERIFY(stored[0].name.contains(QStringLiteral("th")));
    }
    QCOMPARE(soundsOf(soundSpy), sounds);
    QCOMPARE(!messageSpy.isEmpty(), told);
    QCOMPARE(int(state.optionGroups().size()), optionGroups);
    QCOMPARE(int(changedSpy.size()), recomputes);
    QCOMPARE(m_uploads, recomputes);
}

// The new row's line is active at once; a second add of the same product merges into that line
// and the merged line stays active. The last-item panel shows what was added.
void TestPosScreenState::addedLineIsActiveAndMerges()
{
    PosScreenState state(PosScreenModeEnum::posSale);
    const QString first = addOne(state, "886", "2");
    QVERIFY(!first.isEmpty());
    QCOMPARE(storedRows()[0].guid_auto_fixed, first);
    addOne(state, "886");
    QCOMPARE(state.activeHold()->activeLineGuid, first);
    QCOMPARE(holdOf("0").posProcess.details.size(), std::size_t(1));
    QCOMPARE(holdOf("0").posProcess.details[0].qty, 3.0);
    QCOMPARE(holdOf("0").logCount, std::int64_t(2));

    const QList<LastItemLine> &panel = state.lastItemInfo();
    QCOMPARE(panel.size(), 5);
    QCOMPARE(panel[0].text, QStringLiteral("ชาเย็น"));
    QCOMPARE(panel[2].text, language("price") + " 25.5 " + language("money_symbol"));
    QCOMPARE(panel[3].text, language("total") + " 25.5 " + language("money_symbol"));
    QCOMPARE(panel[4].text, QStringLiteral("Barcode : 886"));
    QCOMPARE(state.lastItemImageUrl(), QStringLiteral("http://127.0.0.1/886.png"));

    (void)state.logInsert(salecommand::addItem, QString(), {.barcode = "404", .qty = "1"});
    QCOMPARE(state.lastItemInfo().size(), 1);
    QCOMPARE(state.lastItemInfo()[0].kind, LastItemLine::Kind::notFound);
    QCOMPARE(state.lastItemInfo()[0].text, language("item_not_found") + " 404");
    QVERIFY(state.lastItemImageUrl().isEmpty());
}

// Commands on the active line: the row each stores and the line it leaves.
void TestPosScreenState::lineCommands_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("lineQty");
    QTest::addColumn<double>("lineTotal");
    QTest::addColumn<bool>("beeps");

    QTest::newRow("+1") << salecommand::qtyPlusOne << "" << 0.0 << "" << 4.0 << 200.0 << true;
    QTest::newRow("-1") << salecommand::qtyMinusOne << "" << 0.0 << "" << 2.0 << 100.0 << true;
    QTest::newRow("set quantity") << salecommand::setQty << "5" << 0.0 << "" << 5.0 << 250.0 << false;
    QTest::newRow("set price") << salecommand::setPrice << "" << 40.0 << "" << 3.0 << 120.0 << false;
    QTest::newRow("line discount") << salecommand::lineDiscount << "" << 0.0 << "10%" << 3.0 << 135.0 << false;
    QTest::newRow("remark") << salecommand::remark << "" << 0.0 << "ไม่เผ็ด" << 3.0 << 150.0 << false;
    QTest::newRow("void") << salecommand::voidLine << "" << 0.0 << "" << 3.0 << 0.0 << true;
}

void TestPosScreenState::lineCommands()
{
    QFETCH(int, code);
    QFETCH(QString, qty);
    QFETCH(double, price);
    QFETCH(QString, text);
    QFETCH(double, lineQty);
    QFETCH(double, lineTotal);
    QFETCH(bool, beeps);

    PosScreenState state(PosScreenModeEnum::posSale);
    const QString line = addOne(state, "885", "3");
    QSignalSpy soundSpy(&state, &PosScreenState::sound);
    QVERIFY(state.logInsert(code, line, {.discount = text, .price = price, .qty = qty, .remark = text}).ok());

    const auto rows = storedRows();
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(rows[1].command_code, std::int64_t(code));
    QCOMPARE(rows[1].guid_ref, line);
    const PosProcessModel &order = holdOf("0").posProcess;
    if (code == salecommand::voidLine) {
        QVERIFY(order.details.empty() || order.details[0].is_void);
        QCOMPARE(order.total_amount, 0.0);
    } else {
        QCOMPARE(order.details.size(), std::size_t(1));
        QCOMPARE(order.details[0].qty, lineQty);
        QCOMPARE(order.total_amount, lineTotal);
    }
    if (code == salecommand::remark)
        QCOMPARE(order.details[0].remark, text);
    QCOMPARE(soundsOf(soundSpy), beeps ? QList<SaleSound>{SaleSound::beep} : QList<SaleSound>{});
}

void TestPosScreenState::plusMinusOnAMissingLineFails()
{
    PosScreenState state(PosScreenModeEnum::posSale);
    QSignalSpy soundSpy(&state, &PosScreenState::sound);
    QVERIFY(!state.logInsert(salecommand::qtyPlusOne, QStringLiteral("gone")).ok());
    state.activeHold()->activeLineGuid = QStringLiteral("gone");
    QVERIFY(!state.logInsert(salecommand::qtyMinusOne, QStringLiteral("gone")).ok());
    QVERIFY(storedRows().empty());
    QCOMPARE(soundsOf(soundSpy), (QList<SaleSound>{SaleSound::fail, SaleSound::fail}));
}

// Two fast taps on -1 of a line of 2: the second is judged on the rows already stored, not on
// the quantity the screen showed, so the line keeps 1 and never reaches 0.
void TestPosScreenState::minusOneJudgedOnStoredRows()
{
    PosScreenState state(PosScreenModeEnum::posSale);
    const QString line = addOne(state, "885", "2");
    // The screen's computed order is stale: the second tap arrives before any refresh.
    QSignalSpy messageSpy(&state, &PosScreenState::message);
    QVERIFY(state.logInsert(salecommand::qtyMinusOne, line).ok());
    const_cast<PosHoldProcessModel &>(holdOf("0")).posProcess.details[0].qty = 2; // as last shown
    QVERIFY(!state.logInsert(salecommand::qtyMinusOne, line).ok());
    QCOMPARE(storedRows().size(), std::size_t(2));
    QCOMPARE(lineOf("0", line)->qty, 1.0);
    QCOMPARE(messageSpy.size(), 1);
}

// A sale restarted on slot "0" leaves a return in progress on the same slot, and the reverse.
void TestPosScreenState::clearOrderKeepsTheOtherDocumentMode()
{
    PosScreenState sale(PosScreenModeEnum::posSale);
    PosScreenState back(PosScreenModeEnum::posReturn);
    addOne(sale, "885");
    const QString returned = addOne(back, "886");
    sale.activeHold()->activeLineGuid = QStringLiteral("x");
    QVERIFY(sale.logInsert(salecommand::clearOrder, QString()).ok());

    const auto rows = storedRows();
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[0].guid_auto_fixed, returned);
    QCOMPARE(rows[0].doc_mode, std::int64_t(2));
    QVERIFY(sale.activeHold()->activeLineGuid.isEmpty());
    QVERIFY(sale.optionGroups().isEmpty());
    QCOMPARE(holdOf("0").logCount, std::int64_t(1));

    QVERIFY(back.logInsert(salecommand::clearOrder, QString()).ok());
    QVERIFY(storedRows().empty());
}

// The cash-drawer code and other unknown codes store nothing, but the pad is cleared, the
// order recomputed and the tables uploaded all the same.
void TestPosScreenState::unknownCodesStoreNothingButRecompute()
{
    PosScreenState state(PosScreenModeEnum::posSale);
    state.setNumPadPresent(true);
    state.numPad().addValue("3");
    QSignalSpy changedSpy(&state, &PosScreenState::changed);
    state.openCashDrawer();
    QVERIFY(state.logInsert(7, QString()).ok());
    QVERIFY(storedRows().empty());
    QVERIFY(state.numPad().text().isEmpty());
    QVERIFY(state.numPadText().isEmpty());
    QCOMPARE(changedSpy.size(), 2);
    QCOMPARE(m_uploads, 2);
    QCOMPARE(m_staleHolds.first(), QStringLiteral("0"));
}

void TestPosScreenState::optionChoiceNeedsItsLine()
{
    PosScreenState state(PosScreenModeEnum::posSale);
    const QString line = addOne(state, "887");
    QSignalSpy soundSpy(&state, &PosScreenState::sound);
    const LogInsertArgs choice{.barcode = "887", .guidCodeRef = "c1", .guidRef = line,
                               .name = R"([{"code":"th","name":"มาก"}])", .price = 10, .qty = "1", .selected = true};
    QVERIFY(state.logInsert(salecommand::addOption, line, choice).ok());
    QVERIFY(state.logInsert(salecommand::addOption, QStringLiteral("gone"), choice).ok());
    const auto rows = storedRows();
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(rows[1].guid_code_ref, QStringLiteral("c1"));
    QCOMPARE(rows[1].guid_ref, line);
    QCOMPARE(rows[1].qty_fixed, 1.0);
    QVERIFY(rows[1].selected);
    QVERIFY(rows[1].barcode.isEmpty());
    QVERIFY(soundSpy.isEmpty());
    QCOMPARE(holdOf("0").posProcess.total_amount, 130.0);
}

void TestPosScreenState::onSubmit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<double>("qty");

    QTest::newRow("star") << "3*885" << "885" << 3.0;
    QTest::newRow("second X ignored") << "2X885X1" << "885" << 2.0;
    QTest::newRow("leading X is a barcode") << "X885" << "X885" << 1.0;
    QTest::newRow("lower-case x does not split") << "2x885" << "2x885" << 1.0;
    QTest::newRow("bare barcode") << " 886 " << "886" << 1.0;
    QTest::newRow("blanks do nothing") << "   " << "" << 0.0;
}

void TestPosScreenState::onSubmit()
{
    QFETCH(QString, typed);
    QFETCH(QString, barcode);
    QFETCH(double, qty);

    // Products whose barcodes look like what a lone X or a lower-case x leaves.
    m_fixture.reset({product("885", "ข้าวผัด", 50), product("886", "ชาเย็น", 25), product("X885", "x", 1),
                     product("2x885", "x", 1)});
    PosScreenState state(PosScreenModeEnum::posSale);
    QSignalSpy changedSpy(&state, &PosScreenState::changed);
    state.onSubmit(typed);
    const auto rows = storedRows();
    if (barcode.isEmpty()) {
        QVERIFY(rows.empty());
        QVERIFY(changedSpy.isEmpty());
        return;
    }
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[0].barcode, barcode);
    QCOMPARE(rows[0].qty, qty);
}

// The number pad's text is the quantity of the next scan; an empty scan with the pad on screen
// takes the pad's text as the barcode. The pad is empty afterwards either way.
void TestPosScreenState::scanTakesThePendingQuantity()
{
    PosScreenState state(PosScreenModeEnum::posSale);
    state.setNumPadPresent(true);
    state.numPad().addValue("3");
    state.onScan(QStringLiteral("885"));
    state.numPad().addValue("8");
    state.numPad().addValue("8");
    state.numPad().addValue("6");
    state.onScan(QString());
    QVERIFY(state.numPadText().isEmpty());
    QVERIFY(state.numPad().text().isEmpty());

    // Without the pad (tablet, phone) an empty scan is an unknown barcode.
    state.setNumPadPresent(false);
    QSignalSpy soundSpy(&state, &PosScreenState::sound);
    state.onScan(QStringLiteral("   "));

    const auto rows = storedRows();
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(rows[0].barcode, QStringLiteral("885"));
    QCOMPARE(rows[0].qty, 3.0);
    QCOMPARE(rows[1].barcode, QStringLiteral("886"));
    QCOMPARE(rows[1].qty, 1.0);
    QCOMPARE(soundsOf(soundSpy), QList<SaleSound>{SaleSound::fail});
}

// The bill discount goes with its order: switching to a held bill shows that bill's own
// discount, and switching back finds the first one again.
void TestPosScreenState::billDiscountBelongsToItsOrder()
{
    PosScreenState state(PosScreenModeEnum::posSale);
    addOne(state, "885", "2");
    state.setBillDiscountFormula(QStringLiteral("10%"));
    QCOMPARE(holdOf("0").posProcess.detail_total_discount, 10.0);

    state.selectHold(QStringLiteral("5"));
    QVERIFY(state.billDiscountFormula().isEmpty());
    addOne(state, "885", "2");
    QCOMPARE(holdOf("5").posProcess.detail_total_discount, 0.0);

    state.selectHold(QStringLiteral("0"));
    QCOMPARE(state.billDiscountFormula(), QStringLiteral("10%"));
    QCOMPARE(holdOf("0").posProcess.detail_total_discount, 10.0);
}

void TestPosScreenState::openStartsOnTheSaleSlot()
{
    PosScreenState earlier(PosScreenModeEnum::posSale);
    addOne(earlier, "885");
    earlier.selectHold(QStringLiteral("T-9"), true, QStringLiteral("9"));

    PosScreenState state(PosScreenModeEnum::posSale);
    QSignalSpy changedSpy(&state, &PosScreenState::changed);
    state.open();
    QCOMPARE(appState().activeHoldCode, QStringLiteral("0"));
    QVERIFY(!state.tableMode());
    QCOMPARE(holdOf("0").posProcess.details.size(), std::size_t(1)); // rows logged before stay
    QVERIFY(!changedSpy.isEmpty());
}

QTEST_GUILESS_MAIN(TestPosScreenState)
#include "tst_posscreenstate.moc"
