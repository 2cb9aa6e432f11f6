#include "cardqrfixture.h"
#include "support/fitcheck.h"
#include "support/screenshot.h"
#include "support/screensize.h"

#include "ui/payment/cardentrydialog.h"
#include "ui/payment/cardtab.h"
#include "ui/payment/edcsalepage.h"

#include "common/appstate.h"
#include "common/json.h"
#include "common/translation.h"
#include "model/posconfigmodel.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace zelu;
using namespace zelu::ui;
using standin::CardTerminalStandIn;
using testsupport::PayFixture;
using namespace Qt::StringLiterals;

namespace
{

ProfileCreditCardModel account(const QString &name, const QString &accountCode, const QString &bankCode)
{
    ProfileCreditCardModel a;
    a.names = QList<LanguageDataModel>{{QStringLiteral("th"), name}};
    a.bookbank.accountcode = accountCode;
    a.bookbank.bankcode = bankCode;
    return a;
}

void confirmOpenDialog()
{
    auto *dialog = testsupport::openDialog<QDialog>(QStringLiteral("confirmDialog"));
    QVERIFY(dialog);
    dialog->accept();
}

// A button of the tab by its object name; null when the tab has none of that name.
bool buttonEnabled(QWidget *tab, const QString &name)
{
    auto *button = tab->findChild<QPushButton *>(name);
    return button && button->isEnabled();
}

// The card terminal's page and its sale may end and go at any turn of the event loop (the page
// closes by itself once the terminal has answered): every step after a wait checks that they are
// still there, so that a page gone too early fails the test instead of ending it.
#define REQUIRE_PAGE(page)                                                                                   \
    QVERIFY2(page, "the card terminal's page has closed: the sale ended although the terminal "              \
                   "still holds it")

// Bill A's card sale of 350.00 left while the terminal holds its request: the cable pulled (the
// page's cancel once it shows the error, the cable then back), or the page left after the
// terminal's silence.
void leaveSaleTheTerminalHolds(CardTerminalStandIn &terminal, PayFixture &bill, bool cable)
{
    CardTab tab(bill.context());
    tab.show();
    QPointer<EdcSalePage> page = tab.startTerminalSale(bill.totalSatang);
    REQUIRE_PAGE(page);
    QPointer<edc::Sale> sale = page->sale();
    QTRY_VERIFY_WITH_TIMEOUT(!page || !sale || sale->status() == edc::SaleStatus::Waiting, 10000);
    REQUIRE_PAGE(page);
    if (cable) {
        terminal.unplug();
        QTRY_VERIFY(!page || page->screenName() == u"error"_s);
        REQUIRE_PAGE(page);
        QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!page);
        QVERIFY(terminal.plugIn());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!page || page->leaveButton()->isVisible(), 10000);
        REQUIRE_PAGE(page);
        QTest::mouseClick(page->leaveButton(), Qt::LeftButton);
        confirmOpenDialog();
        QTRY_VERIFY(!page);
    }
}

// A row of the terminal table that is no script of the stand-in.
constexpr int kEarlyApproval = -1;

} // namespace

class TestCardTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void handEntry();
    void accountsSetTheReceivingAccount();
    void deletingKeepsTheOthers();
    void terminalButtonOnlyWithATerminal();
    void terminalSale_data();
    void terminalSale();
    void escapeWhileTheTerminalHoldsTheSale_data();
    void escapeWhileTheTerminalHoldsTheSale();
    void closingThePageFreesThePort();
    void aLaterSaleIsHeardOnlyByItsOwnPage();
    void brokenLinkIsToldAndTheAnswerStillHeard_data();
    void brokenLinkIsToldAndTheAnswerStillHeard();
    void anEarlierSalesApprovalPaysOnlyItsOwnBill_data();
    void anEarlierSalesApprovalPaysOnlyItsOwnBill();
    void anEarlierSalesApprovalPaysNothingAfterARestart_data();
    void anEarlierSalesApprovalPaysNothingAfterARestart();
    void theQuestionOfTwoEarlierSalesFitsTheScreen_data();
    void theQuestionOfTwoEarlierSalesFitsTheScreen();

private:
    PayFixture m_fx;
    std::unique_ptr<CardTerminalStandIn> m_terminal;
};

void TestCardTab::initTestCase()
{
    testsupport::loadTranslations();
    posConfig().creditcards = {
        account(QStringLiteral("กสิกร บัตร"), QStringLiteral("ACC-KB-01"), QStringLiteral("KBANK")),
        account(QStringLiteral("ไทยพาณิชย์"), QStringLiteral("ACC-SCB-02"), QStringLiteral("SCB"))};
    platform::installEdcSerialLink();
    auto &t = EdcSalePage::defaultTiming();
    t.sendDelayMs = 1;
    t.silenceMs = 1000; // long enough for a loaded machine, short enough for the silent cases
    t.successHoldMs = 50;
    t.closeDelayMs = 20;
    t.reopenMs = 50;
}

void TestCardTab::init()
{
    m_fx = PayFixture{};
    m_terminal = std::make_unique<CardTerminalStandIn>();
    QVERIFY(m_terminal->open());
    edc::edcDeviceName() = m_terminal->slavePath();
}

void TestCardTab::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
    edc::stopLateListener();
    m_terminal.reset();
    edc::edcDeviceName().clear();
    appState().appStorage.reset();
}

void TestCardTab::handEntry()
{
    CardTab tab(m_fx.context());
    tab.resize(700, 600);
    tab.show();
    QCOMPARE(tab.amountSatang(), qint64(10000)); // the amount still due to start with

    // Without a bank the other fields do nothing.
    QVERIFY(!buttonEnabled(&tab, QStringLiteral("cardNumberButton")));
    tab.setCardNumber(QStringLiteral("4111111111111234"));
    QVERIFY(!tab.saveData());
    QVERIFY(m_fx.pay.credit_card.empty());

    tab.selectBank(QStringLiteral("VISA"), QStringLiteral("วีซ่า"));
    QVERIFY(buttonEnabled(&tab, QStringLiteral("cardNumberButton")));
    tab.setAmountText(QStringLiteral("60"));
    // A blank card number saves nothing, whatever the amount.
    tab.setCardNumber(QStringLiteral("   "));
    QVERIFY(!tab.saveData());
    tab.setCardNumber(QStringLiteral("4111 1111 1111 1234"));
    QVERIFY(tab.saveData()); // an empty approval code is allowed
    QCOMPARE(m_fx.pay.credit_card.size(), size_t(1));
    const PayCreditCardModel &line = m_fx.pay.credit_card.front();
    QCOMPARE(line.card_number, QStringLiteral("1234")); // only the last four digits are kept
    QCOMPARE(line.book_bank_code, QStringLiteral("ACC-KB-01"));
    QCOMPARE(line.bank_code, QStringLiteral("VISA"));
    QCOMPARE(line.amount, 60.0);

    // The form is ready for the next card: no bank, the new amount still due.
    QCOMPARE(tab.bankCode(), QString());
    QCOMPARE(tab.amountSatang(), qint64(4000));
    tab.setCardNumber(QStringLiteral("5500000000000004"));
    QVERIFY(!tab.saveData());

    tab.selectBank(QStringLiteral("MASTER"), QStringLiteral("มาสเตอร์"));
    tab.setCardNumber(QStringLiteral("12"));
    tab.setApprovalCode(QStringLiteral("778899"));
    tab.setAmountText(QStringLiteral("abc")); // not a number: 0, which becomes the amount still due
    QCOMPARE(tab.amountSatang(), qint64(4000));
    tab.setAmountText(QStringLiteral("40"));
    QVERIFY(tab.saveData());
    QCOMPARE(m_fx.pay.credit_card.back().card_number, QStringLiteral("12"));
    QCOMPARE(CardTab::maskedCardNumber(QStringLiteral("12")), QStringLiteral("XXXXXXXX12"));
    QVERIFY(m_fx.changes > 0);

    QTRY_VERIFY(tab.findChild<QWidget *>(QStringLiteral("cardLine1")) &&
                tab.findChild<QWidget *>(QStringLiteral("cardLine1"))->isVisible());
    testsupport::saveScreenshot(&tab, QStringLiteral("payment_card_tab"));
}

void TestCardTab::accountsSetTheReceivingAccount()
{
    CardTab tab(m_fx.context());
    QCOMPARE(tab.bookBankCode(), QStringLiteral("ACC-KB-01"));
    tab.selectAccount(1);
    QCOMPARE(tab.bookBankCode(), QStringLiteral("ACC-SCB-02")); // the account, not its bank
}

void TestCardTab::deletingKeepsTheOthers()
{
    m_fx.pay.credit_card = {{u"A"_s, u"VISA"_s, u""_s, u"1111"_s, u""_s, 10},
                            {u"A"_s, u"MASTER"_s, u""_s, u"2222"_s, u""_s, 20}};
    CardTab tab(m_fx.context());
    tab.show();
    tab.deleteLine(0);
    QCOMPARE(m_fx.pay.credit_card.size(), size_t(2)); // not before the cashier confirms
    confirmOpenDialog();
    QCOMPARE(m_fx.pay.credit_card.size(), size_t(1));
    QCOMPARE(m_fx.pay.credit_card.front().card_number, QStringLiteral("2222"));
}

void TestCardTab::terminalButtonOnlyWithATerminal()
{
    edc::edcDeviceName().clear();
    CardTab without(m_fx.context());
    QVERIFY(!without.terminalButtonShown());
    edc::edcDeviceName() = m_terminal->slavePath();
    CardTab with(m_fx.context());
    QVERIFY(with.terminalButtonShown());
}

// What the terminal answers, through the pseudo-terminal. An approval that answers this very
// request (after it was sent, whole, with our transaction code, and with our amount and references
// wherever it carries them) pays; a decline or NAK ends the sale unpaid. Anything else changes
// nothing: the page keeps waiting for the terminal and says so, with the amount, even while the
// terminal has sent nothing at all; Escape does not leave it, and only once the terminal has been
// silent past its time-out may the cashier leave, after confirming, and the amount dialog goes
// with the page. An approval that comes after that is put before the cashier, not recorded
// silently.
void TestCardTab::terminalSale_data()
{
    QTest::addColumn<int>("script"); // kEarlyApproval: silent, with an approval before the request
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("screen");   // the screen the page shows at the end
    QTest::addColumn<QString>("cardType"); // of the card line, when one is paid

    using S = CardTerminalStandIn::Script;
    using E = edc::SaleStatus;
    const int waits = int(E::Waiting);
    QTest::newRow("approved") << int(S::approve) << int(E::Success) << u"success"_s << u"VISA"_s;
    QTest::newRow("approval code and card number only")
        << int(S::plainApprove) << int(E::Success) << u"success"_s << u""_s;
    QTest::newRow("approved, reply repeated")
        << int(S::approveTwice) << int(E::Success) << u"success"_s << u"VISA"_s;
    QTest::newRow("approved, reply in pieces")
        << int(S::split) << int(E::Success) << u"success"_s << u"VISA"_s;
    QTest::newRow("approval without amount")
        << int(S::noAmount) << int(E::Success) << u"success"_s << u"VISA"_s;
    QTest::newRow("EOT, then the approval")
        << int(S::strayEot) << int(E::Success) << u"success"_s << u"VISA"_s;
    QTest::newRow("0xFF, then the approval")
        << int(S::strayFF) << int(E::Success) << u"success"_s << u"VISA"_s;
    QTest::newRow("ACK, a lone NAK of noise, then the approval")
        << int(S::strayNak) << int(E::Success) << u"success"_s << u"VISA"_s;
    QTest::newRow("declined") << int(S::decline) << int(E::Cancel) << u"empty"_s << u""_s;
    QTest::newRow("NAK") << int(S::nak) << int(E::DuplicateSend) << u"empty"_s << u""_s;
    QTest::newRow("silence") << int(S::silent) << int(E::Noting) << u"waiting"_s << u""_s;
    QTest::newRow("ACK, then silence") << int(S::ackOnly) << waits << u"waiting"_s << u""_s;
    QTest::newRow("wrong length") << int(S::wrongLength) << waits << u"waiting"_s << u""_s;
    QTest::newRow("wrong check byte") << int(S::wrongCheck) << waits << u"waiting"_s << u""_s;
    QTest::newRow("other response code") << int(S::otherCode) << waits << u"waiting"_s << u""_s;
    QTest::newRow("1.00 approved on 50.00") << int(S::wrongAmount) << waits << u"waiting"_s << u""_s;
    QTest::newRow("approval of another first reference")
        << int(S::otherRef1) << waits << u"waiting"_s << u""_s;
    QTest::newRow("approval of another second reference")
        << int(S::otherRef2) << waits << u"waiting"_s << u""_s;
    QTest::newRow("approval of a void") << int(S::otherTransaction) << waits << u"waiting"_s << u""_s;
    QTest::newRow("approval before the request") << kEarlyApproval << int(E::Noting) << u"waiting"_s << u""_s;
}

void TestCardTab::terminalSale()
{
    QFETCH(int, script);
    QFETCH(int, status);
    QFETCH(QString, screen);
    QFETCH(QString, cardType);
    const bool early = script == kEarlyApproval;
    const bool held = edc::SaleStatus(status) == edc::SaleStatus::Waiting ||
                      edc::SaleStatus(status) == edc::SaleStatus::Noting;
    m_terminal->setScript(early ? CardTerminalStandIn::Script::silent : CardTerminalStandIn::Script(script));
    // The noise byte stands alone past the quiet time, and the approval comes well after a page
    // that took it for a refusal would have closed.
    if (script == int(CardTerminalStandIn::Script::strayNak))
        m_terminal->strayDelayMs = 1000;
    const edc::Sale::Timing timing = EdcSalePage::defaultTiming();
    if (early)
        EdcSalePage::defaultTiming().sendDelayMs = 300; // time for the approval to arrive first
    m_fx.pay.cash_amount = 50;                          // 50.00 of 100.00 already paid
    const PosPayModel before = m_fx.pay;

    CardTab tab(m_fx.context());
    tab.show();
    tab.payOnTerminal();
    auto *amountDialog = tab.terminalAmountDialog();
    QVERIFY(amountDialog);
    QCOMPARE(amountDialog->text(), QStringLiteral("50.00"));
    auto *buttons = amountDialog->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    Q_EMIT buttons->accepted(); // "ตกลง"
    QPointer<EdcSalePage> page = testsupport::openDialog<EdcSalePage>();
    EdcSalePage::defaultTiming() = timing;
    QVERIFY(page);
    QPointer<edc::Sale> sale = page->sale();
    QVERIFY(sale);
    // The request this sale sends (its references are made when it starts).
    const QByteArray sent = edc::saleRequest(edc::SaleKind::card, 5000, sale->ref1(), sale->ref2());
    if (early) // the port is open and the request not yet sent: an approval that would answer it
        m_terminal->sendRaw(QByteArray(1, edc::ACK) + m_terminal->replyFrame(sent, "00"));
    QSignalSpy finished(page.data(), &EdcSalePage::saleFinished);
    QSignalSpy silence(sale.data(), &edc::Sale::silenceElapsed);
    // What the page shows at each step; it closes (and goes) by itself after the terminal's answer.
    // Heard only while this function runs: a sale that outlives a failed step tells no one.
    QStringList screens;
    bool portOpenAtEnd = true;
    QObject listening;
    connect(sale, &edc::Sale::statusChanged, &listening, [&](edc::SaleStatus s) {
        if (!page || !sale)
            return;
        screens.append(page->screenName());
        portOpenAtEnd = sale->linkOpen();
        if (s == edc::SaleStatus::Success)
            testsupport::saveScreenshot(page, QStringLiteral("payment_card_terminal_success"));
    });

    QTRY_COMPARE_WITH_TIMEOUT(m_terminal->requests().size(), 1, 10000);
    QCOMPARE(m_terminal->requests().first(), sent);

    if (held) {
        // Escape does not leave a page whose request the terminal holds.
        QTRY_VERIFY(!page || page->screenName() == screen);
        REQUIRE_PAGE(page);
        QCOMPARE(page->screenName(), screen);
        QTest::keyClick(page, Qt::Key_Escape);
        REQUIRE_PAGE(page);
        QVERIFY(page->isVisible());
        QCOMPARE(page->hint(), language(u"edc_terminal_holds_sale"_s));
        QVERIFY(page->leaveButton() && !page->leaveButton()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!page || !sale || silence.size() == 1, 10000);
        REQUIRE_PAGE(page);
        QVERIFY(sale);
        QCOMPARE(silence.size(), 1);
        QCOMPARE(int(sale->status()), status);
        QCOMPARE(page->screenName(), screen);
        // Whatever the terminal sent, the page says what it waits for and the amount.
        const QString shown = page->shownText();
        QVERIFY2(shown.contains(language(u"edc_waiting_for_answer"_s)) && shown.contains(u"50.00"_s),
                 qPrintable(shown));
        QVERIFY(sale->linkOpen());
        QVERIFY(m_fx.pay == before);
        // Past the terminal's time-out the cashier may leave, once confirmed.
        QVERIFY(page->leaveButton()->isVisible());
        if (script == int(CardTerminalStandIn::Script::wrongCheck))
            testsupport::saveScreenshot(page, QStringLiteral("payment_card_terminal_silent"));
        QTest::mouseClick(page->leaveButton(), Qt::LeftButton);
        auto *confirm = testsupport::openDialog<QDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        confirm->accept();
        QTRY_VERIFY(!page);
        QCOMPARE(finished.size(), 1);
        QVERIFY(m_fx.pay == before); // nothing paid
        // The page took its amount dialog along: a tap meant for the notice below starts nothing.
        QTRY_VERIFY(!tab.terminalAmountDialog() || !tab.terminalAmountDialog()->isVisible());
        // The terminal approves after all: the cashier is told, nothing is recorded unseen.
        QVERIFY(sale && sale->linkOpen());
        m_terminal->sendRaw(m_terminal->replyFrame(sent, "00"));
        QTRY_VERIFY(testsupport::openDialog<QDialog>(QStringLiteral("messageDialog")));
        auto *told = testsupport::openDialog<QDialog>(QStringLiteral("messageDialog"));
        QVERIFY(told && told->findChild<QLabel *>());
        QVERIFY(told->findChild<QLabel *>()->text().contains(u"A1B2C3"_s));
        QVERIFY(m_fx.pay == before);
        return;
    }

    QTRY_VERIFY_WITH_TIMEOUT(!screens.isEmpty() && screens.last() == screen, 10000);
    // The port is freed as soon as the outcome is known; after a refusal the terminal may still answer.
    QCOMPARE(portOpenAtEnd, edc::SaleStatus(status) == edc::SaleStatus::DuplicateSend);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<edc::SaleStatus>(), edc::SaleStatus(status));
    QCOMPARE(m_terminal->requests().size(), 1);

    if (edc::SaleStatus(status) == edc::SaleStatus::Success) {
        QCOMPARE(m_fx.pay.credit_card.size(), size_t(1)); // once, even when the terminal repeats itself
        const PayCreditCardModel &line = m_fx.pay.credit_card.front();
        QCOMPARE(line.approved_code, QStringLiteral("A1B2C3"));
        QCOMPARE(line.card_number, QStringLiteral("1111"));
        QCOMPARE(line.bank_code, cardType);
        QCOMPARE(line.book_bank_code, cardType);
        QCOMPARE(line.amount, 50.0);
        QTRY_VERIFY(!tab.terminalAmountDialog());
    } else {
        QVERIFY(m_fx.pay == before); // declined or refused: nothing paid, the sale is over
        QTRY_VERIFY(!tab.terminalAmountDialog());
    }
}

// The cashier presses Escape while the terminal has the card: the page stays, and the approval
// that follows pays once. When the approval comes while the cashier reads the question whether to
// leave without it (after the terminal's silence), the question goes at once, and the approval
// shows with nothing over it.
void TestCardTab::escapeWhileTheTerminalHoldsTheSale_data()
{
    QTest::addColumn<bool>("asked"); // the approval comes while the leave question is open
    QTest::newRow("approval while the page waits") << false;
    QTest::newRow("approval while the cashier is asked whether to leave") << true;
}

void TestCardTab::escapeWhileTheTerminalHoldsTheSale()
{
    QFETCH(bool, asked);
    const edc::Sale::Timing timing = EdcSalePage::defaultTiming();
    EdcSalePage::defaultTiming().successHoldMs = 600000; // the approval stays until its OK
    const auto restore = qScopeGuard([timing] { EdcSalePage::defaultTiming() = timing; });
    m_terminal->setScript(CardTerminalStandIn::Script::ackOnly);
    CardTab tab(m_fx.context());
    QPointer<EdcSalePage> page = tab.startTerminalSale(2500);
    REQUIRE_PAGE(page);
    QTRY_VERIFY(!page || (page->sale() && page->sale()->status() == edc::SaleStatus::Waiting));
    REQUIRE_PAGE(page);
    QVERIFY(page->sale() && page->sale()->status() == edc::SaleStatus::Waiting);
    QCOMPARE(page->screenName(), QStringLiteral("waiting"));
    testsupport::saveScreenshot(page, QStringLiteral("payment_card_terminal_waiting"));
    QSignalSpy finished(page.data(), &EdcSalePage::saleFinished);
    QTest::keyClick(page, Qt::Key_Escape);
    REQUIRE_PAGE(page);
    page->reject();
    REQUIRE_PAGE(page);
    page->close();
    REQUIRE_PAGE(page);
    QVERIFY(page->isVisible());
    QCOMPARE(finished.size(), 0);
    QCOMPARE(m_terminal->requests().size(), 1);
    QPointer<QDialog> question;
    if (asked) {
        QTRY_VERIFY_WITH_TIMEOUT(!page || page->leaveButton()->isVisible(), 10000);
        REQUIRE_PAGE(page);
        QTest::mouseClick(page->leaveButton(), Qt::LeftButton);
        question = testsupport::openDialog<QDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(question);
    }
    const QByteArray request = m_terminal->requests().first();
    m_terminal->sendRaw(m_terminal->replyFrame(request, "00"));
    QTRY_VERIFY(!page || page->screenName() == u"success"_s);
    REQUIRE_PAGE(page);
    QTRY_VERIFY(!question || !question->isVisible());
    QCOMPARE(finished.size(), 0);
    QTest::mouseClick(page->okButton(), Qt::LeftButton);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<edc::SaleStatus>(), edc::SaleStatus::Success);
    QCOMPARE(m_fx.pay.credit_card.size(), size_t(1));
    QCOMPARE(m_fx.pay.credit_card.front().amount, 25.0);
}

// A page left without the terminal's answer keeps the port for a late answer only until it is
// wanted: connecting the terminal (or the next sale) frees it.
void TestCardTab::closingThePageFreesThePort()
{
    m_terminal->setScript(CardTerminalStandIn::Script::ackOnly);
    CardTab tab(m_fx.context());
    QPointer<EdcSalePage> page = tab.startTerminalSale(2500);
    REQUIRE_PAGE(page);
    QTRY_VERIFY_WITH_TIMEOUT(!page || page->leaveButton()->isVisible(), 10000);
    REQUIRE_PAGE(page);
    QSignalSpy finished(page.data(), &EdcSalePage::saleFinished);
    page->reject();
    confirmOpenDialog();
    QTRY_VERIFY(!page);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<edc::SaleStatus>(), edc::SaleStatus::Waiting);
    QVERIFY(m_fx.pay.credit_card.empty());
    QVERIFY(edc::hasLateListener());
    QVERIFY(edc::connectToDevice(m_terminal->slavePath()).ok());
    QVERIFY(!edc::hasLateListener());
    QSerialPort port(m_terminal->slavePath());
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
}

void TestCardTab::aLaterSaleIsHeardOnlyByItsOwnPage()
{
    CardTab tab(m_fx.context());
    m_terminal->setScript(CardTerminalStandIn::Script::ackOnly);
    QPointer<EdcSalePage> first = tab.startTerminalSale(3000);
    REQUIRE_PAGE(first);
    QSignalSpy firstFinished(first.data(), &EdcSalePage::saleFinished);
    QTRY_VERIFY_WITH_TIMEOUT(!first || first->leaveButton()->isVisible(), 10000);
    REQUIRE_PAGE(first);
    first->reject();
    confirmOpenDialog();
    QTRY_VERIFY(!first);

    // The terminal now approves: only the second page hears it, and one line is added.
    m_terminal->setScript(CardTerminalStandIn::Script::approveTwice);
    QPointer<EdcSalePage> second = tab.startTerminalSale(4000);
    QVERIFY(second);
    QSignalSpy secondFinished(second.data(), &EdcSalePage::saleFinished);
    QTRY_COMPARE(secondFinished.size(), 1);
    QCOMPARE(firstFinished.size(), 1);
    QCOMPARE(firstFinished.first().first().value<edc::SaleStatus>(), edc::SaleStatus::Waiting);
    QVERIFY(
        !testsupport::openDialog<QDialog>(QStringLiteral("messageDialog"))); // not told of a foreign approval
    QCOMPARE(m_fx.pay.credit_card.size(), size_t(1));
    QCOMPARE(m_fx.pay.credit_card.front().amount, 40.0);
    QCOMPARE(m_terminal->requests().size(), 2);
}

// The cable is pulled while the terminal holds the sale: the page tells the cashier, in words of
// the table, that the terminal may have approved and must be checked before the card is taken
// again, and nothing is paid. Once the cable is back the terminal's approval is still heard: it
// pays once while the page is open, and is put before the cashier (nothing recorded unseen) when
// the page was left, as for any page left early.
void TestCardTab::brokenLinkIsToldAndTheAnswerStillHeard_data()
{
    QTest::addColumn<bool>("leave"); // the cashier leaves the page before the cable is back
    QTest::newRow("the cable is back while the page is open") << false;
    QTest::newRow("the cashier leaves, then the cable is back") << true;
}

void TestCardTab::brokenLinkIsToldAndTheAnswerStillHeard()
{
    QFETCH(bool, leave);
    m_terminal->setScript(CardTerminalStandIn::Script::ackOnly);
    const QString path = m_terminal->stablePath();
    QVERIFY(!path.isEmpty());
    edc::edcDeviceName() = path;
    CardTab tab(m_fx.context());
    tab.show();
    QPointer<EdcSalePage> page = tab.startTerminalSale(2500);
    REQUIRE_PAGE(page);
    QPointer<edc::Sale> sale = page->sale();
    QVERIFY(sale);
    QSignalSpy finished(page.data(), &EdcSalePage::saleFinished);
    QTRY_VERIFY_WITH_TIMEOUT(!page || !sale || sale->status() == edc::SaleStatus::Waiting, 10000);
    REQUIRE_PAGE(page);

    m_terminal->unplug();
    QTRY_VERIFY(!page || page->screenName() == u"error"_s);
    REQUIRE_PAGE(page);
    QVERIFY2(page->errorText().contains(language(u"edc_link_lost"_s)), qPrintable(page->errorText()));
    QVERIFY(language(u"edc_link_lost"_s) != u"edc_link_lost"_s); // in words, not the key
    testsupport::saveScreenshot(page, QStringLiteral("payment_card_terminal_link_lost"));
    QVERIFY(m_fx.pay.credit_card.empty());
    QCOMPARE(finished.size(), 0);
    if (leave) {
        QTest::mouseClick(page->cancelButton(), Qt::LeftButton); // "ยกเลิก"
        QTRY_VERIFY(!page);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().value<edc::SaleStatus>(), edc::SaleStatus::Error);
        QVERIFY(edc::hasLateListener());
    }

    QVERIFY(m_terminal->plugIn());
    QTRY_VERIFY(sale && sale->linkOpen());
    m_terminal->sendRaw(m_terminal->replyFrame(m_terminal->requests().first(), "00"));
    if (leave) {
        QTRY_VERIFY(testsupport::openDialog<QDialog>(QStringLiteral("messageDialog")));
        auto *told = testsupport::openDialog<QDialog>(QStringLiteral("messageDialog"));
        QVERIFY(told && told->findChild<QLabel *>());
        QVERIFY(told->findChild<QLabel *>()->text().contains(u"A1B2C3"_s));
        QVERIFY(m_fx.pay.credit_card.empty());
    } else {
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().value<edc::SaleStatus>(), edc::SaleStatus::Success);
        QCOMPARE(m_fx.pay.credit_card.size(), size_t(1));
        QCOMPARE(m_fx.pay.credit_card.front().approved_code, QStringLiteral("A1B2C3"));
        QCOMPARE(m_fx.pay.credit_card.front().amount, 25.0);
        QVERIFY(!testsupport::openDialog<QDialog>(QStringLiteral("messageDialog")));
    }
    QCOMPARE(m_terminal->requests().size(), 1);
}

namespace
{

// The text of the message dialog showing now ("" when none shows).
QString toldText()
{
    auto *told = testsupport::openDialog<QDialog>(QStringLiteral("messageDialog"));
    auto *label = told ? told->findChild<QLabel *>() : nullptr;
    return label ? label->text() : QString();
}

void closeTold()
{
    if (auto *told = testsupport::openDialog<QDialog>(QStringLiteral("messageDialog")))
        told->accept();
}

enum class Arrival { onceAfterBsRequest, againAfterTheCashierSaid, beforeBsRequest, whileNoPageThenAgainOnB };

} // namespace

// Bill A's card sale of 350.00 is left while the terminal holds its request (the cable pulled, or
// the page left after the terminal's silence); bill B's card sale of 120.00 starts; the terminal
// then approves A's request, in the plain form (approval code and card only) or echoing A's amount
// and references; then it approves B's own request. A's approval is recorded on no bill unseen:
// echoed, it is told as A's 350.00; plain, B's page asks the cashier which sale the slip shows
// (the earlier one here) and tells it as A's. B's own approval is still heard and pays B once,
// with B's approval code. With B's page left too, the notice of A's approval names 350.00 and
// B's names 120.00.
void TestCardTab::anEarlierSalesApprovalPaysOnlyItsOwnBill_data()
{
    QTest::addColumn<bool>("cable");  // A is left after a pulled cable (else after silence)
    QTest::addColumn<bool>("echoes"); // the terminal's approvals echo amount and references
    QTest::addColumn<bool>("leaveB"); // B's page is left after silence before A's approval comes
    QTest::addColumn<int>("arrival"); // when A's approval comes (see Arrival)
    const int once = int(Arrival::onceAfterBsRequest);
    QTest::newRow("cable pulled, plain approval of A") << true << false << false << once;
    QTest::newRow("cable pulled, echoing approval of A") << true << true << false << once;
    QTest::newRow("silence, plain approval of A") << false << false << false << once;
    QTest::newRow("silence, echoing approval of A") << false << true << false << once;
    QTest::newRow("silence, B left too, plain approval of A") << false << false << true << once;
    QTest::newRow("silence, B left too, echoing approval of A") << false << true << true << once;
    QTest::newRow("cable pulled, B left too, plain approval of A") << true << false << true << once;
    // The terminal sends A's approval again (its host did not acknowledge it): the repeat pays
    // nothing either, and B's own approval still pays B.
    const int twice = int(Arrival::againAfterTheCashierSaid);
    QTest::newRow("cable pulled, plain approval of A twice") << true << false << false << twice;
    QTest::newRow("silence, plain approval of A twice") << false << false << false << twice;
    QTest::newRow("silence, echoing approval of A twice") << false << true << false << twice;
    QTest::newRow("silence, B left too, plain approval of A twice") << false << false << true << twice;
    // A's approval comes while B's page has opened the port and not yet sent its request: it
    // can only be A's, and is told as A's.
    const int early = int(Arrival::beforeBsRequest);
    QTest::newRow("cable pulled, plain approval of A before B's request") << true << false << false << early;
    QTest::newRow("silence, echoing approval of A before B's request") << false << true << false << early;
    // A's approval comes while no sale page is open and is told as A's; the terminal sends it
    // again once B's page waits: the repeat pays nothing, B's own approval pays B.
    const int late = int(Arrival::whileNoPageThenAgainOnB);
    QTest::newRow("silence, plain approval of A with no page open, again on B")
        << false << false << false << late;
    QTest::newRow("silence, echoing approval of A with no page open, again on B")
        << false << true << false << late;
}

void TestCardTab::anEarlierSalesApprovalPaysOnlyItsOwnBill()
{
    QFETCH(bool, cable);
    QFETCH(bool, echoes);
    QFETCH(bool, leaveB);
    QFETCH(int, arrival);
    m_terminal->setScript(CardTerminalStandIn::Script::ackOnly);
    const QString path = m_terminal->stablePath();
    QVERIFY(!path.isEmpty());
    edc::edcDeviceName() = path;
    PayFixture billA;
    billA.totalSatang = 35000;
    PayFixture billB;
    billB.totalSatang = 12000;

    // Bill A: 350.00 on the terminal, left while the terminal holds it.
    leaveSaleTheTerminalHolds(*m_terminal, billA, cable);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_terminal->requests().size(), 1);
    const QByteArray requestA = m_terminal->requests().at(0);
    if (arrival == int(Arrival::whileNoPageThenAgainOnB)) {
        m_terminal->approvalCode = u"AAA350"_s;
        m_terminal->sendRaw(echoes ? m_terminal->replyFrame(requestA, "00")
                                   : m_terminal->plainApproval("20"));
        QTRY_VERIFY_WITH_TIMEOUT(!toldText().isEmpty(), 10000);
        const QString toldA = toldText();
        QVERIFY2(toldA.contains(u"350.00"_s) && toldA.contains(u"AAA350"_s), qPrintable(toldA));
        closeTold();
    }

    // Bill B: 120.00 on the terminal.
    CardTab tabB(billB.context());
    tabB.show();
    const edc::Sale::Timing timing = EdcSalePage::defaultTiming();
    if (arrival == int(Arrival::beforeBsRequest))
        EdcSalePage::defaultTiming().sendDelayMs = 600000; // B's request waits for A's approval
    QPointer<EdcSalePage> pageB = tabB.startTerminalSale(12000);
    EdcSalePage::defaultTiming() = timing;
    REQUIRE_PAGE(pageB);
    QPointer<edc::Sale> saleB = pageB->sale();
    if (arrival == int(Arrival::beforeBsRequest)) {
        m_terminal->approvalCode = u"AAA350"_s;
        m_terminal->sendRaw(echoes ? m_terminal->replyFrame(requestA, "00")
                                   : m_terminal->plainApproval("20"));
        QTRY_VERIFY_WITH_TIMEOUT(!toldText().isEmpty(), 10000);
        const QString toldA = toldText();
        QVERIFY2(toldA.contains(u"350.00"_s) && toldA.contains(u"AAA350"_s), qPrintable(toldA));
        QVERIFY2(!toldA.contains(u"120.00"_s), qPrintable(toldA));
        QVERIFY(billA.pay.credit_card.empty());
        QVERIFY(billB.pay.credit_card.empty());
        QCOMPARE(m_terminal->requests().size(), 1);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_terminal->requests().size(), 2, 10000);
    const QByteArray requestB = m_terminal->requests().at(1);
    QTRY_VERIFY_WITH_TIMEOUT(!pageB || !saleB || saleB->status() == edc::SaleStatus::Waiting, 10000);
    REQUIRE_PAGE(pageB);
    if (leaveB) {
        QTRY_VERIFY_WITH_TIMEOUT(!pageB || pageB->leaveButton()->isVisible(), 10000);
        REQUIRE_PAGE(pageB);
        QTest::mouseClick(pageB->leaveButton(), Qt::LeftButton);
        confirmOpenDialog();
        QTRY_VERIFY(!pageB);
    }
    if (arrival == int(Arrival::whileNoPageThenAgainOnB)) {
        m_terminal->sendRaw(echoes ? m_terminal->replyFrame(requestA, "00")
                                   : m_terminal->plainApproval("20"));
        m_terminal->approvalCode = u"BBB120"_s;
        m_terminal->sendRaw(echoes ? m_terminal->replyFrame(requestB, "00")
                                   : m_terminal->plainApproval("20"));
        QTRY_VERIFY_WITH_TIMEOUT(!billB.pay.credit_card.empty(), 10000);
        QCOMPARE(billB.pay.credit_card.front().approved_code, u"BBB120"_s);
        QCOMPARE(billB.pay.credit_card.size(), size_t(1));
        QVERIFY(billA.pay.credit_card.empty());
        return;
    }

    // The terminal approves A's request.
    m_terminal->approvalCode = u"AAA350"_s;
    m_terminal->sendRaw(echoes ? m_terminal->replyFrame(requestA, "00") : m_terminal->plainApproval("20"));
    auto question = [] { return testsupport::openDialog<QDialog>(u"edcWhichSaleDialog"_s); };
    QTRY_VERIFY_WITH_TIMEOUT(
        question() || !toldText().isEmpty() || !billB.pay.credit_card.empty() || (!leaveB && !pageB), 10000);
    const QString paidOnB =
        billB.pay.credit_card.empty()
            ? QString()
            : u"bill B recorded card %1 with approval code %2"_s.arg(billB.pay.credit_card.front().amount)
                  .arg(billB.pay.credit_card.front().approved_code);
    QVERIFY2(paidOnB.isEmpty(), qPrintable(paidOnB));
    if (!leaveB) {
        REQUIRE_PAGE(pageB);
        if (!echoes) { // the plain form answers either request: the cashier says which
            QTRY_VERIFY(question());
            QDialog *asked = question();
            const QString text = asked->findChild<QLabel *>()->text();
            QVERIFY2(text.contains(u"AAA350"_s), qPrintable(text));
            auto *thisSale = asked->findChild<QPushButton *>(u"thisSaleButton"_s);
            auto *earlier = asked->findChild<QPushButton *>(u"earlierSaleButton"_s);
            QVERIFY(thisSale && earlier);
            QVERIFY2(thisSale->text().contains(u"120.00"_s), qPrintable(thisSale->text()));
            QVERIFY2(earlier->text().contains(u"350.00"_s), qPrintable(earlier->text()));
            testsupport::saveScreenshot(asked, QStringLiteral("payment_card_terminal_which_sale"));
            QTest::keyClick(asked, Qt::Key_Escape); // no way around the question
            QVERIFY(question());
            QTest::mouseClick(earlier, Qt::LeftButton);
            QTRY_VERIFY(!question());
        }
        REQUIRE_PAGE(pageB);
        QVERIFY(saleB && saleB->status() == edc::SaleStatus::Waiting);
    }
    // A's approval is told as A's: its amount, its approval code, its reference.
    QTRY_VERIFY(!toldText().isEmpty());
    const QString toldA = toldText();
    QVERIFY2(toldA.contains(u"350.00"_s) && toldA.contains(u"AAA350"_s), qPrintable(toldA));
    if (echoes || !leaveB)
        QVERIFY2(!toldA.contains(u"120.00"_s), qPrintable(toldA));
    closeTold();
    QVERIFY(billA.pay.credit_card.empty());
    QVERIFY(billB.pay.credit_card.empty());

    if (arrival == int(Arrival::againAfterTheCashierSaid)) {
        // The same approval again: it is A's, already told.
        m_terminal->sendRaw(echoes ? m_terminal->replyFrame(requestA, "00")
                                   : m_terminal->plainApproval("20"));
    }

    // The terminal approves B's own request: B is paid once, with B's approval.
    m_terminal->approvalCode = u"BBB120"_s;
    m_terminal->sendRaw(echoes ? m_terminal->replyFrame(requestB, "00") : m_terminal->plainApproval("20"));
    if (leaveB) {
        QTRY_VERIFY_WITH_TIMEOUT(!toldText().isEmpty(), 10000);
        const QString toldB = toldText();
        QVERIFY2(toldB.contains(u"120.00"_s) && toldB.contains(u"BBB120"_s), qPrintable(toldB));
        QVERIFY(billB.pay.credit_card.empty());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(billB.pay.credit_card.size(), size_t(1), 10000);
        QCOMPARE(billB.pay.credit_card.front().approved_code, u"BBB120"_s);
        QCOMPARE(billB.pay.credit_card.front().amount, 120.0);
        QTRY_VERIFY(!pageB);
    }
    QVERIFY(billA.pay.credit_card.empty());
    QCOMPARE(m_terminal->requests().size(), 2);
}

// Bill A's card sale of 350.00 is left while the terminal holds its request (after its silence, or
// a pulled cable), and the till is started again (its settings closed and opened again) before
// bill B's card sale of 120.00; then the terminal approves A's request. A's approval pays nothing
// on B: plain, the cashier is asked whose it is; echoing A, it is told as A's. An approval of A
// told before the restart and sent again on B is the same approval and pays nothing. B's own
// approval pays B once. A damaged entry in the kept requests is left out with its reason in the
// log, and A's request beside it still counts.
void TestCardTab::anEarlierSalesApprovalPaysNothingAfterARestart_data()
{
    QTest::addColumn<bool>("cable");
    QTest::addColumn<bool>("echoes");
    QTest::addColumn<bool>("toldBefore");    // A's approval was told before the restart
    QTest::addColumn<QByteArray>("damaged"); // a kept entry of this JSON is put before A's
    QTest::addColumn<QString>("reason");     // what the log says of it
    QTest::newRow("silence, plain approval of A") << false << false << false << QByteArray() << QString();
    QTest::newRow("cable pulled, plain approval of A") << true << false << false << QByteArray() << QString();
    QTest::newRow("silence, echoing approval of A") << false << true << false << QByteArray() << QString();
    QTest::newRow("plain approval of A told before the restart, again on B")
        << false << false << true << QByteArray() << QString();
    QTest::newRow("a kept entry with its amount as text")
        << false << false << false
        << R"({"device":"/dev/x","kind":"card","satang":"35000","ref1":"1","ref2":"2"})"_ba
        << u"no amount in satang"_s;
    QTest::newRow("a kept entry of an unknown kind")
        << false << false << false
        << R"({"device":"/dev/x","kind":"cash","satang":35000,"ref1":"1","ref2":"2"})"_ba
        << u"unknown kind"_s;
    QTest::newRow("a kept entry that is no object")
        << false << false << false << "[1,2]"_ba << u"not an object"_s;
}

void TestCardTab::anEarlierSalesApprovalPaysNothingAfterARestart()
{
    QFETCH(bool, cable);
    QFETCH(bool, echoes);
    QFETCH(bool, toldBefore);
    QFETCH(QByteArray, damaged);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString settingsPath = dir.filePath(u"settings.json"_s);
    appState().appStorage = std::make_shared<KeyValueStore>(settingsPath);
    QVERIFY(appState().appStorage->load().ok());
    m_terminal->setScript(CardTerminalStandIn::Script::ackOnly);
    const QString path = m_terminal->stablePath();
    QVERIFY(!path.isEmpty());
    edc::edcDeviceName() = path;
    PayFixture billA;
    billA.totalSatang = 35000;
    PayFixture billB;
    billB.totalSatang = 12000;

    // Bill A: 350.00 on the terminal, left while the terminal holds it.
    leaveSaleTheTerminalHolds(*m_terminal, billA, cable);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_terminal->requests().size(), 1);
    const QByteArray requestA = m_terminal->requests().at(0);
    m_terminal->approvalCode = u"AAA350"_s;
    if (toldBefore) {
        m_terminal->sendRaw(m_terminal->plainApproval("20"));
        QTRY_VERIFY_WITH_TIMEOUT(!toldText().isEmpty(), 10000);
        const QString toldA = toldText();
        QVERIFY2(toldA.contains(u"350.00"_s) && toldA.contains(u"AAA350"_s), qPrintable(toldA));
        closeTold();
    }
    if (!damaged.isEmpty()) {
        auto kept = appState().appStorage->value(u"edc_left_requests"_s);
        QVERIFY(kept && kept->is_object() && kept->contains("left"));
        auto entry = json::parse(damaged);
        QVERIFY(entry.ok());
        (*kept)["left"].insert((*kept)["left"].begin(), *entry);
        QVERIFY(appState().appStorage->setValue(u"edc_left_requests"_s, *kept).ok());
    }

    // The till starts again: nothing of A's sale is left in memory, only what its settings keep.
    edc::stopLateListener();
    appState().appStorage.reset();
    auto reopened = std::make_shared<KeyValueStore>(settingsPath);
    QVERIFY(reopened->load().ok());
    appState().appStorage = reopened;
    if (!reason.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"Card terminal: ignored kept left entry 0 .*"_s +
                                                QRegularExpression::escape(reason)));

    // Bill B: 120.00 on the terminal.
    CardTab tabB(billB.context());
    tabB.show();
    QPointer<EdcSalePage> pageB = tabB.startTerminalSale(12000);
    REQUIRE_PAGE(pageB);
    QPointer<edc::Sale> saleB = pageB->sale();
    QTRY_COMPARE_WITH_TIMEOUT(m_terminal->requests().size(), 2, 10000);
    const QByteArray requestB = m_terminal->requests().at(1);
    QTRY_VERIFY_WITH_TIMEOUT(!pageB || !saleB || saleB->status() == edc::SaleStatus::Waiting, 10000);
    REQUIRE_PAGE(pageB);

    // The terminal approves A's request (again, when it was told before).
    m_terminal->sendRaw(echoes ? m_terminal->replyFrame(requestA, "00") : m_terminal->plainApproval("20"));
    auto question = [] { return testsupport::openDialog<QDialog>(u"edcWhichSaleDialog"_s); };
    QTRY_VERIFY_WITH_TIMEOUT(question() || !toldText().isEmpty() || !billB.pay.credit_card.empty() ||
                                 !pageB || (saleB && !saleB->notice().isEmpty()),
                             10000);
    const QString paidOnB =
        billB.pay.credit_card.empty()
            ? QString()
            : u"bill B recorded card %1 with approval code %2"_s.arg(billB.pay.credit_card.front().amount)
                  .arg(billB.pay.credit_card.front().approved_code);
    QVERIFY2(paidOnB.isEmpty(), qPrintable(paidOnB));
    REQUIRE_PAGE(pageB);
    if (toldBefore) {
        QVERIFY(!question());
        QVERIFY(toldText().isEmpty());
    } else {
        if (!echoes) {
            QTRY_VERIFY(question());
            auto *earlier = question()->findChild<QPushButton *>(u"earlierSaleButton"_s);
            QVERIFY(earlier);
            QVERIFY2(earlier->text().contains(u"350.00"_s), qPrintable(earlier->text()));
            QTest::mouseClick(earlier, Qt::LeftButton);
            QTRY_VERIFY(!question());
        }
        QTRY_VERIFY(!toldText().isEmpty());
        const QString toldA = toldText();
        QVERIFY2(toldA.contains(u"350.00"_s) && toldA.contains(u"AAA350"_s), qPrintable(toldA));
        QVERIFY2(!toldA.contains(u"120.00"_s), qPrintable(toldA));
        closeTold();
    }
    REQUIRE_PAGE(pageB);
    QVERIFY(saleB && saleB->status() == edc::SaleStatus::Waiting);
    QVERIFY(billB.pay.credit_card.empty());

    // B's own approval pays B once.
    m_terminal->approvalCode = u"BBB120"_s;
    m_terminal->sendRaw(echoes ? m_terminal->replyFrame(requestB, "00") : m_terminal->plainApproval("20"));
    QTRY_COMPARE_WITH_TIMEOUT(billB.pay.credit_card.size(), size_t(1), 10000);
    QCOMPARE(billB.pay.credit_card.front().approved_code, u"BBB120"_s);
    QCOMPARE(billB.pay.credit_card.front().amount, 120.0);
    QTRY_VERIFY(!pageB);
    QVERIFY(billA.pay.credit_card.empty());
    // B's own answer settles the terminal: nothing of A is kept any more.
    KeyValueStore afterB(settingsPath);
    QVERIFY(afterB.load().ok());
    QVERIFY(!afterB.contains(u"edc_left_requests"_s));
}

// Two card sales are left after the terminal's silence (350.00, then 9,999,999.99), a third of
// 120.00 starts, and the terminal sends a plain approval: on a till's screen of 1024x768, in Thai
// and in English, the question offers this sale and both earlier ones, lies inside the screen,
// and each of its buttons is whole and in reach. The cashier's answer (the second earlier sale)
// is told as that sale's, and the third goes on waiting, unpaid.
void TestCardTab::theQuestionOfTwoEarlierSalesFitsTheScreen_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QSize>("size");
    for (const char *lang : {"th", "en"})
        QTest::addRow("%s 1024x768", lang) << QString::fromLatin1(lang) << QSize(1024, 768);
}

void TestCardTab::theQuestionOfTwoEarlierSalesFitsTheScreen()
{
    QFETCH(QString, lang);
    QFETCH(QSize, size);
    ZELU_ON_SCREEN_OF(size);
    appState().userLanguage = lang;
    languageSelect();
    const auto restore = qScopeGuard([] {
        appState().userLanguage = u"th"_s;
        languageSelect();
    });
    m_terminal->setScript(CardTerminalStandIn::Script::ackOnly);
    const QString path = m_terminal->stablePath();
    QVERIFY(!path.isEmpty());
    edc::edcDeviceName() = path;

    const qint64 earlier[] = {35000, 999999999};
    for (qint64 satang : earlier) {
        PayFixture bill;
        bill.totalSatang = satang;
        CardTab tab(bill.context());
        tab.show();
        QPointer<EdcSalePage> page = tab.startTerminalSale(satang);
        REQUIRE_PAGE(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page || page->leaveButton()->isVisible(), 10000);
        REQUIRE_PAGE(page);
        QTest::mouseClick(page->leaveButton(), Qt::LeftButton);
        confirmOpenDialog();
        QTRY_VERIFY(!page);
    }
    QCOMPARE(m_terminal->requests().size(), 2);

    PayFixture billC;
    billC.totalSatang = 12000;
    CardTab tabC(billC.context());
    tabC.show();
    QPointer<EdcSalePage> pageC = tabC.startTerminalSale(12000);
    REQUIRE_PAGE(pageC);
    QPointer<edc::Sale> saleC = pageC->sale();
    QTRY_COMPARE_WITH_TIMEOUT(m_terminal->requests().size(), 3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!pageC || !saleC || saleC->status() == edc::SaleStatus::Waiting, 10000);
    REQUIRE_PAGE(pageC);
    m_terminal->approvalCode = u"AAA999"_s;
    m_terminal->sendRaw(m_terminal->plainApproval("20"));
    auto question = [] { return testsupport::openDialog<QDialog>(u"edcWhichSaleDialog"_s); };
    QTRY_VERIFY_WITH_TIMEOUT(question() || !pageC, 10000);
    REQUIRE_PAGE(pageC);
    QDialog *asked = question();
    QVERIFY(QTest::qWaitForWindowExposed(asked));
    QCoreApplication::processEvents();
    const QList<QPushButton *> earlierButtons = asked->findChildren<QPushButton *>(u"earlierSaleButton"_s);
    QCOMPARE(earlierButtons.size(), 2);
    QVERIFY2(earlierButtons.at(1)->text().contains(u"9,999,999.99"_s),
             qPrintable(earlierButtons.at(1)->text()));
    const QRect free = asked->screen()->availableGeometry();
    QVERIFY2(free.contains(asked->frameGeometry()),
             qPrintable(u"the question is %1x%2 at %3,%4"_s.arg(asked->frameGeometry().width())
                            .arg(asked->frameGeometry().height())
                            .arg(asked->frameGeometry().x())
                            .arg(asked->frameGeometry().y())));
    const QStringList unfit = testsupport::buttonsThatDoNotFit(asked, asked->size());
    QVERIFY2(unfit.isEmpty(), qPrintable(unfit.join(u"; "_s)));
    for (QPushButton *button : asked->findChildren<QPushButton *>()) {
        const QString why = testsupport::cashierReaches(button);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    testsupport::saveScreenshot(asked, u"payment_card_terminal_which_of_three_"_s + lang);
    QVERIFY(testsupport::cashierTaps(earlierButtons.at(1)).isEmpty());
    QTRY_VERIFY(!question());
    QTRY_VERIFY(!toldText().isEmpty());
    const QString told = toldText();
    QVERIFY2(told.contains(u"9,999,999.99"_s) && told.contains(u"AAA999"_s), qPrintable(told));
    closeTold();
    REQUIRE_PAGE(pageC);
    QVERIFY(saleC && saleC->status() == edc::SaleStatus::Waiting);
    QVERIFY(billC.pay.credit_card.empty());
}

QTEST_MAIN(TestCardTab)
#include "tst_cardtab.moc"
