/*
 * Drives PosScreenState through logInsert commands, scans, typed input, hold switching and
 * opening. It checks the rows the fixture stores, the computed hold read through holdOf, and the
 * sound, message and changed signals. init resets the fixture and replaces two sale hooks with
 * recorders, so each table upload and each hold marked stale for other terminals can be counted.
 * cleanupTestCase puts default hooks back before closing the fixture. Tests work on slot "0"
 * unless they switch hold, and they rely on the fixture's products, such as 885 priced so that
 * three cost 150 and 887 having an option group.
 */
#include "sale/posscreenstate.h"
#include "sale/salehooks.h"

#include "salefixture.h"

#include "common/kitchennote.h"
#include "common/translation.h"
#include "store/helpers/posloghelper.h"

#include <QSignalSpy>
#include <QTest>

using namespace zelu;
using namespace zelu::testsupport;
using namespace Qt::StringLiterals;

// QSignalSpy needs SaleSound known to QVariant to record it; initTestCase also registers it at run
// time.
Q_DECLARE_METATYPE(zelu::SaleSound)

namespace
{

// Reads the first argument of each recorded sound signal, in the order the signals were emitted.
QList<SaleSound> soundsOf(const QSignalSpy &spy)
{
    QList<SaleSound> sounds;
    for (const QList<QVariant> &call : spy)
        sounds.append(call.at(0).value<SaleSound>());
    return sounds;
}

// Returns a pointer into the hold's computed detail list, or nullptr when no line carries the
// guid.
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
    // Counts calls of the uploadTableState hook; addItem compares it with the number of changed
    // signals.
    int m_uploads = 0;
    // Hold codes passed to markRemoteTerminalsStale, in call order.
    QStringList m_staleHolds;

    // Adds a product with the addItem code and returns the guid of the line left active. Aborting
    // on failure stops later checks from running on an empty order.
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
        // The hooks capture this, so they are replaced with defaults before the fixture closes.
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
    void takenPaymentsStayWithTheirOrder();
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
    QTest::newRow("known") << u"885"_s << u"1.0"_s << 1 << 1.0 << beep << false << 0 << 1;
    // A sign is dropped from the quantity text: -2 stores 2 and +3 stores 3.
    QTest::newRow("negative sign dropped") << u"885"_s << u"-2"_s << 1 << 2.0 << beep << false << 0 << 1;
    QTest::newRow("plus sign dropped") << u"885"_s << u"+3"_s << 1 << 3.0 << beep << false << 0 << 1;
    QTest::newRow("with options") << u"887"_s << u"1"_s << 1 << 1.0 << beep << false << 1 << 1;
    // A zero quantity stores no row and plays no sound, but 887's option group is still shown and
    // the order recomputes once.
    QTest::newRow("zero quantity adds nothing")
        << u"887"_s << u"0"_s << 0 << 0.0 << QList<SaleSound>{} << false << 1 << 1;
    // An unknown barcode fails with a message yet still recomputes. A bad quantity or an
    // unreadable price list stops before the recompute.
    QTest::newRow("unknown barcode") << u"999"_s << u"1.0"_s << 0 << 0.0 << fail << true << 0 << 1;
    // A comma decimal and a trailing multiply key are both refused as quantities.
    QTest::newRow("quantity not a number") << u"885"_s << u"1,5"_s << 0 << 0.0 << fail << true << 0 << 0;
    QTest::newRow("quantity with the multiply key")
        << u"885"_s << u"3*"_s << 0 << 0.0 << fail << true << 0 << 0;
    QTest::newRow("unreadable price list") << u"888"_s << u"1"_s << 0 << 0.0 << fail << true << 0 << 0;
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
        // posSale writes doc_mode 1; clearOrderKeepsTheOtherDocumentMode shows that posReturn
        // writes 2.
        QCOMPARE(stored[0].doc_mode, std::int64_t(1));
        QCOMPARE(stored[0].barcode, barcode);
        QCOMPARE(stored[0].unit_code, QStringLiteral("U"));
        QVERIFY(stored[0].name.contains(QStringLiteral("th")));
    }
    QCOMPARE(soundsOf(soundSpy), sounds);
    QCOMPARE(!messageSpy.isEmpty(), told);
    QCOMPARE(int(state.optionGroups().size()), optionGroups);
    // Each recompute emits changed once and calls the upload hook once, so the two counts match.
    QCOMPARE(int(changedSpy.size()), recomputes);
    QCOMPARE(m_uploads, recomputes);
}

// The new row's line is active at once; a second add of the same product merges into that line
// and the merged line stays active. The last-item panel shows what was added.
void TestPosScreenState::addedLineIsActiveAndMerges()
{
    PosScreenState state(PosScreenModeEnum::posSale);
    const QString first = addOne(state, u"886"_s, u"2"_s);
    QVERIFY(!first.isEmpty());
    // The active line's guid is the guid of the stored row made by the first add.
    QCOMPARE(storedRows()[0].guid_auto_fixed, first);
    addOne(state, u"886"_s);
    QCOMPARE(state.activeHold()->activeLineGuid, first);
    QCOMPARE(holdOf(u"0"_s).posProcess.details.size(), std::size_t(1));
    // The merge adds the quantities, 2 + 1 = 3, on one line, while both adds are logged, giving
    // logCount 2.
    QCOMPARE(holdOf(u"0"_s).posProcess.details[0].qty, 3.0);
    QCOMPARE(holdOf(u"0"_s).logCount, std::int64_t(2));

    const QList<LastItemLine> &panel = state.lastItemInfo();
    // The panel has five lines and index 1 is not checked. Price and total both read 25.5 because
    // the panel describes the last add of one unit, not the merged line of 3.
    QCOMPARE(panel.size(), 5);
    QCOMPARE(panel[0].text, QStringLiteral("ชาเย็น"));
    QCOMPARE(panel[2].text, language(u"price"_s) + u" 25.5 "_s + language(u"money_symbol"_s));
    QCOMPARE(panel[3].text, language(u"total"_s) + u" 25.5 "_s + language(u"money_symbol"_s));
    QCOMPARE(panel[4].text, language(u"barcode"_s) + u" : 886"_s);
    QCOMPARE(state.lastItemImageUrl(), QStringLiteral("http://127.0.0.1/886.png"));

    (void)state.logInsert(salecommand::addItem, QString(), {.barcode = u"404"_s, .qty = u"1"_s});
    QCOMPARE(state.lastItemInfo().size(), 1);
    QCOMPARE(state.lastItemInfo()[0].kind, LastItemLine::Kind::notFound);
    QCOMPARE(state.lastItemInfo()[0].text, language(u"item_not_found"_s) + u" 404"_s);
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

    // Each row starts from 885 at quantity 3, total 150. +1 gives 4 and 200, -1 gives 2 and 100,
    // setting 5 gives 250, a price of 40 gives 120 and 10% off gives 135.
    QTest::newRow("+1") << salecommand::qtyPlusOne << u""_s << 0.0 << u""_s << 4.0 << 200.0 << true;
    QTest::newRow("-1") << salecommand::qtyMinusOne << u""_s << 0.0 << u""_s << 2.0 << 100.0 << true;
    QTest::newRow("set quantity") << salecommand::setQty << u"5"_s << 0.0 << u""_s << 5.0 << 250.0 << false;
    QTest::newRow("set price") << salecommand::setPrice << u""_s << 40.0 << u""_s << 3.0 << 120.0 << false;
    QTest::newRow("line discount") << salecommand::lineDiscount << u""_s << 0.0 << u"10%"_s << 3.0 << 135.0
                                   << false;
    QTest::newRow("remark") << salecommand::remark << u""_s << 0.0 << u"ไม่เผ็ด"_s << 3.0 << 150.0 << false;
    // 20000 / 7 = 2857 repeats of a seven-letter note give 19,999 letters, far beyond
    // maxNoteLength.
    QTest::newRow("remark of 20,000 letters")
        << salecommand::remark << u""_s << 0.0 << u"ไม่เผ็ด"_s.repeated(20000 / 7) << 3.0 << 150.0 << false;
    // A void beeps and brings the total to 0; the check accepts the line being dropped or kept and
    // marked void.
    QTest::newRow("void") << salecommand::voidLine << u""_s << 0.0 << u""_s << 3.0 << 0.0 << true;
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
    const QString line = addOne(state, u"885"_s, u"3"_s);
    QSignalSpy soundSpy(&state, &PosScreenState::sound);
    // text is passed as both discount and remark, and each row checks only what its own command
    // changes.
    QVERIFY(state.logInsert(code, line, {.discount = text, .price = price, .qty = qty, .remark = text}).ok());

    const auto rows = storedRows();
    // Each command stores one row after the add, pointing at the line through guid_ref.
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(rows[1].command_code, std::int64_t(code));
    QCOMPARE(rows[1].guid_ref, line);
    const PosProcessModel &order = holdOf(u"0"_s).posProcess;
    if (code == salecommand::voidLine) {
        QVERIFY(order.details.empty() || order.details[0].is_void);
        QCOMPARE(order.total_amount, 0.0);
    } else {
        QCOMPARE(order.details.size(), std::size_t(1));
        QCOMPARE(order.details[0].qty, lineQty);
        QCOMPARE(order.total_amount, lineTotal);
    }
    // A note longer than a kitchen ticket holds is kept cut, with its mark.
    if (code == salecommand::remark && text.size() <= maxNoteLength)
        QCOMPARE(order.details[0].remark, text);
    if (code == salecommand::remark && text.size() > maxNoteLength) {
        const QString kept = order.details[0].remark;
        QVERIFY(kept.size() <= maxNoteLength && kept.endsWith(QChar(noteCutMark)));
        // The kept note without its last letter, the cut mark, must be the start of the note
        // typed.
        QVERIFY(text.startsWith(kept.chopped(1)));
    }
    QCOMPARE(soundsOf(soundSpy), beeps ? QList<SaleSound>{SaleSound::beep} : QList<SaleSound>{});
}

void TestPosScreenState::plusMinusOnAMissingLineFails()
{
    PosScreenState state(PosScreenModeEnum::posSale);
    QSignalSpy soundSpy(&state, &PosScreenState::sound);
    // With no such line, +1 fails; -1 fails in the same way even after the missing guid is made
    // the active line.
    QVERIFY(!state.logInsert(salecommand::qtyPlusOne, QStringLiteral("gone")).ok());
    state.activeHold()->activeLineGuid = QStringLiteral("gone");
    QVERIFY(!state.logInsert(salecommand::qtyMinusOne, QStringLiteral("gone")).ok());
    QVERIFY(storedRows().empty());
    // Both failures sound fail, and neither stores a row.
    QCOMPARE(soundsOf(soundSpy), (QList<SaleSound>{SaleSound::fail, SaleSound::fail}));
}

// Two fast taps on -1 of a line of 2: the second is judged on the rows already stored, not on
// the quantity the screen showed, so the line keeps 1 and never reaches 0.
void TestPosScreenState::minusOneJudgedOnStoredRows()
{
    PosScreenState state(PosScreenModeEnum::posSale);
    const QString line = addOne(state, u"885"_s, u"2"_s);
    // The screen's computed order is stale: the second tap arrives before any refresh.
    QSignalSpy messageSpy(&state, &PosScreenState::message);
    QVERIFY(state.logInsert(salecommand::qtyMinusOne, line).ok());
    // Puts back the quantity shown before the first tap, so a second tap that trusted the computed
    // order would be allowed.
    const_cast<PosHoldProcessModel &>(holdOf(u"0"_s)).posProcess.details[0].qty = 2; // as last shown
    // The stored rows give 2 - 1 = 1, and another -1 would reach 0, so it is refused with one
    // message.
    QVERIFY(!state.logInsert(salecommand::qtyMinusOne, line).ok());
    QCOMPARE(storedRows().size(), std::size_t(2));
    QCOMPARE(lineOf(u"0"_s, line)->qty, 1.0);
    QCOMPARE(messageSpy.size(), 1);
}

// A sale restarted on slot "0" leaves a return in progress on the same slot, and the reverse.
void TestPosScreenState::clearOrderKeepsTheOtherDocumentMode()
{
    PosScreenState sale(PosScreenModeEnum::posSale);
    // Both screens use slot "0"; the sale writes doc mode 1 and the return writes doc mode 2.
    PosScreenState back(PosScreenModeEnum::posReturn);
    addOne(sale, u"885"_s);
    const QString returned = addOne(back, u"886"_s);
    // An active line is set first so the check below shows that clearOrder empties it.
    sale.activeHold()->activeLineGuid = QStringLiteral("x");
    QVERIFY(sale.logInsert(salecommand::clearOrder, QString()).ok());

    const auto rows = storedRows();
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[0].guid_auto_fixed, returned);
    QCOMPARE(rows[0].doc_mode, std::int64_t(2));
    QVERIFY(sale.activeHold()->activeLineGuid.isEmpty());
    QVERIFY(sale.optionGroups().isEmpty());
    QCOMPARE(holdOf(u"0"_s).logCount, std::int64_t(1));

    QVERIFY(back.logInsert(salecommand::clearOrder, QString()).ok());
    QVERIFY(storedRows().empty());
}

// The cash-drawer code and other unknown codes store nothing, but the pad is cleared, the
// order recomputed and the tables uploaded all the same.
void TestPosScreenState::unknownCodesStoreNothingButRecompute()
{
    PosScreenState state(PosScreenModeEnum::posSale);
    state.setNumPadPresent(true);
    state.numPad().addValue(u"3"_s);
    QSignalSpy changedSpy(&state, &PosScreenState::changed);
    // The cash-drawer call and code 7 each recompute once, giving two changed signals and two
    // uploads.
    state.openCashDrawer();
    QVERIFY(state.logInsert(7, QString()).ok());
    QVERIFY(storedRows().empty());
    QVERIFY(state.numPad().text().isEmpty());
    QVERIFY(state.numPadText().isEmpty());
    QCOMPARE(changedSpy.size(), 2);
    QCOMPARE(m_uploads, 2);
    // The stale hook receives slot "0", the hold in use.
    QCOMPARE(m_staleHolds.first(), QStringLiteral("0"));
}

void TestPosScreenState::optionChoiceNeedsItsLine()
{
    PosScreenState state(PosScreenModeEnum::posSale);
    const QString line = addOne(state, u"887"_s);
    QSignalSpy soundSpy(&state, &PosScreenState::sound);
    // An option choice for 887's line with price 10 and selected set; guidCodeRef c1 identifies
    // the choice in the stored row.
    const LogInsertArgs choice{.barcode = u"887"_s,
                               .guidCodeRef = u"c1"_s,
                               .guidRef = line,
                               .name = uR"([{"code":"th","name":"มาก"}])"_s,
                               .price = 10,
                               .qty = u"1"_s,
                               .selected = true};
    QVERIFY(state.logInsert(salecommand::addOption, line, choice).ok());
    // An option aimed at a line that does not exist still reports ok, but the row count below
    // shows that nothing is stored, and no sound plays.
    QVERIFY(state.logInsert(salecommand::addOption, QStringLiteral("gone"), choice).ok());
    const auto rows = storedRows();
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(rows[1].guid_code_ref, QStringLiteral("c1"));
    QCOMPARE(rows[1].guid_ref, line);
    QCOMPARE(rows[1].qty_fixed, 1.0);
    QVERIFY(rows[1].selected);
    // The option row keeps its quantity in qty_fixed and leaves barcode empty; it reaches its line
    // through guid_ref.
    QVERIFY(rows[1].barcode.isEmpty());
    QVERIFY(soundSpy.isEmpty());
    QCOMPARE(holdOf(u"0"_s).posProcess.total_amount, 130.0);
}

void TestPosScreenState::onSubmit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<double>("qty");

    // Only an upper-case X or * splits quantity from barcode, and only at the first one. 2X885X1
    // gives quantity 2 and barcode 885, and the text after the second X is dropped.
    QTest::newRow("star") << u"3*885"_s << u"885"_s << 3.0;
    QTest::newRow("second X ignored") << u"2X885X1"_s << u"885"_s << 2.0;
    // A separator at the very start leaves the whole text as the barcode, with quantity 1.
    QTest::newRow("leading X is a barcode") << u"X885"_s << u"X885"_s << 1.0;
    QTest::newRow("lower-case x does not split") << u"2x885"_s << u"2x885"_s << 1.0;
    // Surrounding blanks are trimmed; blanks alone store nothing and emit no changed signal.
    QTest::newRow("bare barcode") << u" 886 "_s << u"886"_s << 1.0;
    QTest::newRow("blanks do nothing") << u"   "_s << u""_s << 0.0;
}

void TestPosScreenState::onSubmit()
{
    QFETCH(QString, typed);
    QFETCH(QString, barcode);
    QFETCH(double, qty);

    // Products whose barcodes look like what a lone X or a lower-case x leaves.
    m_fixture.reset({product(u"885"_s, u"ข้าวผัด"_s, 50), product(u"886"_s, u"ชาเย็น"_s, 25),
                     product(u"X885"_s, u"x"_s, 1), product(u"2x885"_s, u"x"_s, 1)});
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
    state.numPad().addValue(u"3"_s);
    // The pad's 3 becomes the quantity for 885, and the pad is then cleared.
    state.onScan(QStringLiteral("885"));
    state.numPad().addValue(u"8"_s);
    state.numPad().addValue(u"8"_s);
    state.numPad().addValue(u"6"_s);
    // An empty scan while the pad is present takes the pad's 886 as the barcode, with quantity 1.
    state.onScan(QString());
    QVERIFY(state.numPadText().isEmpty());
    QVERIFY(state.numPad().text().isEmpty());

    // Without the pad (tablet, phone) an empty scan is an unknown barcode.
    state.setNumPadPresent(false);
    QSignalSpy soundSpy(&state, &PosScreenState::sound);
    // Blanks with no pad count as an empty, unknown barcode: the fail sound plays and no row is
    // stored.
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
    addOne(state, u"885"_s, u"2"_s);
    // 10% of two 885s at 100 gives a discount of 10.
    state.setBillDiscountFormula(QStringLiteral("10%"));
    QCOMPARE(holdOf(u"0"_s).posProcess.detail_total_discount, 10.0);

    // Hold 5 starts with no formula, so its order gets no discount.
    state.selectHold(QStringLiteral("5"));
    QVERIFY(state.billDiscountFormula().isEmpty());
    addOne(state, u"885"_s, u"2"_s);
    QCOMPARE(holdOf(u"5"_s).posProcess.detail_total_discount, 0.0);

    state.selectHold(QStringLiteral("0"));
    // Returning to slot "0" brings back its formula and its discount.
    QCOMPARE(state.billDiscountFormula(), QStringLiteral("10%"));
    QCOMPARE(holdOf(u"0"_s).posProcess.detail_total_discount, 10.0);
}

void TestPosScreenState::openStartsOnTheSaleSlot()
{
    PosScreenState earlier(PosScreenModeEnum::posSale);
    addOne(earlier, u"885"_s);
    // The earlier screen leaves the app's active hold on the table hold T-9.
    earlier.selectHold(QStringLiteral("T-9"), true, QStringLiteral("9"));

    PosScreenState state(PosScreenModeEnum::posSale);
    QSignalSpy changedSpy(&state, &PosScreenState::changed);
    // open moves back to slot "0" and out of table mode, keeps the rows already logged there and
    // recomputes.
    state.open();
    QCOMPARE(appState().activeHoldCode, QStringLiteral("0"));
    QVERIFY(!state.tableMode());
    QCOMPARE(holdOf(u"0"_s).posProcess.details.size(), std::size_t(1)); // rows logged before stay
    QVERIFY(!changedSpy.isEmpty());
}

// A QR paid or a card approved for an order stays with that order whatever the sale screen does
// next: it opens (as after a restart), switches orders or starts the order again. Only the
// working record moves; cash typed is not money taken and goes.
void TestPosScreenState::takenPaymentsStayWithTheirOrder()
{
    // Returns the pay record stored in the hold list for a code; the hold must already exist
    // because the index is used directly.
    const auto record = [](const QString &code) -> PosPayModel & {
        return posHoldProcessResult()[std::size_t(findPosHoldProcessResultIndex(code))].payScreenData;
    };
    const PayQrModel qr(200, u"0812345678"_s, u"PromptPay"_s);
    const PayCreditCardModel card{u"VISA"_s, u"VISA"_s, u"SOMCHAI"_s, u"1234"_s, u"A1B2C3"_s, 100};
    // Slot "0" is given a paid QR, an approved card and 50 in typed cash before the screen opens.
    record(u"0"_s).qr = {qr};
    record(u"0"_s).credit_card = {card};
    record(u"0"_s).cash_amount = 50;

    PosScreenState state(PosScreenModeEnum::posSale);
    state.open();
    QCOMPARE(record(u"0"_s).qr, std::vector<PayQrModel>{qr});
    QCOMPARE(record(u"0"_s).credit_card, std::vector<PayCreditCardModel>{card});
    // open keeps the QR and the card but drops the typed cash.
    QCOMPARE(record(u"0"_s).cash_amount, 0.0);
    QVERIFY(payScreenDataIsLinkedTo(record(u"0"_s)));

    state.selectHold(u"3"_s);
    // Switching holds moves the link to hold 3, whose record is empty, while slot "0" keeps its
    // QR.
    QVERIFY(payScreenDataIsLinkedTo(record(u"3"_s)));
    QVERIFY(record(u"3"_s).qr.empty());
    QCOMPARE(record(u"0"_s).qr, std::vector<PayQrModel>{qr});

    state.selectHold(u"0"_s);
    // Restarting the order still leaves the QR and the card on slot "0" and gives hold 3 none.
    state.restartClearData();
    QCOMPARE(record(u"0"_s).qr, std::vector<PayQrModel>{qr});
    QCOMPARE(record(u"0"_s).credit_card, std::vector<PayCreditCardModel>{card});
    QVERIFY(record(u"3"_s).qr.empty());
    // Clears slot "0"'s record and the working pay data, so later tests start without taken
    // payments.
    record(u"0"_s) = PosPayModel();
    resetPayScreenData();
}

QTEST_GUILESS_MAIN(TestPosScreenState)
#include "tst_posscreenstate.moc"
