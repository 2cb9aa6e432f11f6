#include "cardqrfixture.h"
#include "support/screenshot.h"

#include "ui/payment/cardentrydialog.h"
#include "ui/payment/cardtab.h"
#include "ui/payment/edcsalepage.h"

#include "model/posconfigmodel.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>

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
    void closingThePageFreesThePort();
    void aLaterSaleIsHeardOnlyByItsOwnPage();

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
    t.ackTimeoutMs = 1500; // long enough for a loaded machine, short enough for the silent cases
    t.replyTimeoutMs = 1500;
    t.successHoldMs = 50;
    t.closeDelayMs = 20;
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
    m_terminal.reset();
    edc::edcDeviceName().clear();
}

void TestCardTab::handEntry()
{
    CardTab tab(m_fx.context());
    tab.resize(700, 600);
    tab.show();
    QCOMPARE(tab.amountSatang(), qint64(10000)); // the amount still due to start with

    // Without a bank the other fields do nothing.
    QVERIFY(!tab.findChild<QPushButton *>(QStringLiteral("cardNumberButton"))->isEnabled());
    tab.setCardNumber(QStringLiteral("4111111111111234"));
    QVERIFY(!tab.saveData());
    QVERIFY(m_fx.pay.credit_card.empty());

    tab.selectBank(QStringLiteral("VISA"), QStringLiteral("วีซ่า"));
    QVERIFY(tab.findChild<QPushButton *>(QStringLiteral("cardNumberButton"))->isEnabled());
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

    QTRY_VERIFY(tab.findChild<QWidget *>(QStringLiteral("cardLine1"))->isVisible());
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

// What the terminal answers, through the pseudo-terminal: only an approval that answers this very
// request (after it was sent, whole, with its transaction code, amount and references) pays.
void TestCardTab::terminalSale_data()
{
    QTest::addColumn<int>("script"); // kEarlyApproval: silent, with an approval before the request
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("screen"); // the screen the page shows at the end

    using S = CardTerminalStandIn::Script;
    using E = edc::SaleStatus;
    QTest::newRow("approved") << int(S::approve) << int(E::Success) << u"success"_s;
    QTest::newRow("approved, reply repeated") << int(S::approveTwice) << int(E::Success) << u"success"_s;
    QTest::newRow("approved, reply in pieces") << int(S::split) << int(E::Success) << u"success"_s;
    QTest::newRow("declined") << int(S::decline) << int(E::Cancel) << u"empty"_s;
    QTest::newRow("NAK") << int(S::nak) << int(E::DuplicateSend) << u"empty"_s;
    QTest::newRow("silence") << int(S::silent) << int(E::Error) << u"error"_s;
    QTest::newRow("ACK, then silence") << int(S::ackOnly) << int(E::Error) << u"error"_s;
    QTest::newRow("wrong length") << int(S::wrongLength) << int(E::Error) << u"error"_s;
    QTest::newRow("wrong check byte") << int(S::wrongCheck) << int(E::Error) << u"error"_s;
    QTest::newRow("other response code") << int(S::otherCode) << int(E::Error) << u"error"_s;
    QTest::newRow("1.00 approved on 50.00") << int(S::wrongAmount) << int(E::Error) << u"error"_s;
    QTest::newRow("approval without amount") << int(S::noAmount) << int(E::Error) << u"error"_s;
    QTest::newRow("approval of a void") << int(S::otherTransaction) << int(E::Error) << u"error"_s;
    QTest::newRow("approval before the request") << kEarlyApproval << int(E::Error) << u"error"_s;
}

void TestCardTab::terminalSale()
{
    QFETCH(int, script);
    QFETCH(int, status);
    QFETCH(QString, screen);
    const bool early = script == kEarlyApproval;
    m_terminal->setScript(early ? CardTerminalStandIn::Script::silent : CardTerminalStandIn::Script(script));
    const edc::Sale::Timing timing = EdcSalePage::defaultTiming();
    if (early)
        EdcSalePage::defaultTiming().sendDelayMs = 300; // time for the approval to arrive first
    m_fx.pay.cash_amount = 50; // 50.00 of 100.00 already paid
    const PosPayModel before = m_fx.pay;

    CardTab tab(m_fx.context());
    tab.show();
    tab.payOnTerminal();
    auto *amountDialog = tab.terminalAmountDialog();
    QVERIFY(amountDialog);
    QCOMPARE(amountDialog->text(), QStringLiteral("50.00"));
    auto *buttons = amountDialog->findChild<QDialogButtonBox *>();
    Q_EMIT buttons->accepted(); // "ตกลง"
    QPointer<EdcSalePage> page = testsupport::openDialog<EdcSalePage>();
    EdcSalePage::defaultTiming() = timing;
    QVERIFY(page);
    if (early) {
        // The port is open and the request not yet sent: an approval that would answer it.
        const QByteArray request =
            edc::saleRequest(edc::SaleKind::card, 5000, page->sale()->ref1(), page->sale()->ref2());
        m_terminal->sendRaw(QByteArray(1, edc::ACK) + m_terminal->replyFrame(request, "00"));
    }
    QSignalSpy finished(page.data(), &EdcSalePage::saleFinished);
    // What the page shows at each step; it closes (and goes) by itself after most outcomes.
    QStringList screens;
    QByteArray sent;
    bool portOpenAtEnd = true;
    connect(page->sale(), &edc::Sale::statusChanged, this, [&](edc::SaleStatus s) {
        screens.append(page->screenName());
        sent = edc::saleRequest(edc::SaleKind::card, 5000, page->sale()->ref1(), page->sale()->ref2());
        portOpenAtEnd = page->sale()->linkOpen();
        if (s == edc::SaleStatus::Success)
            testsupport::saveScreenshot(page, QStringLiteral("payment_card_terminal_success"));
        if (s == edc::SaleStatus::Error && script == int(CardTerminalStandIn::Script::wrongCheck))
            testsupport::saveScreenshot(page, QStringLiteral("payment_card_terminal_error"));
    });

    QTRY_VERIFY_WITH_TIMEOUT(!screens.isEmpty() && screens.last() == screen, 10000);
    QCOMPARE(m_terminal->requests().size(), 1);
    QCOMPARE(m_terminal->requests().first(), sent);
    QVERIFY(!portOpenAtEnd); // the port is freed as soon as the outcome is known

    if (screen == QLatin1String("error")) {
        QVERIFY(page);
        QCOMPARE(int(page->sale()->status()), status);
        QCOMPARE(finished.size(), 0); // the error screen waits for the cashier
        QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    }
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<edc::SaleStatus>(), edc::SaleStatus(status));

    if (edc::SaleStatus(status) == edc::SaleStatus::Success) {
        QCOMPARE(m_fx.pay.credit_card.size(), size_t(1)); // once, even when the terminal repeats itself
        const PayCreditCardModel &line = m_fx.pay.credit_card.front();
        QCOMPARE(line.approved_code, QStringLiteral("A1B2C3"));
        QCOMPARE(line.card_number, QStringLiteral("1111"));
        QCOMPARE(line.bank_code, QStringLiteral("VISA"));
        QCOMPARE(line.book_bank_code, QStringLiteral("VISA"));
        QCOMPARE(line.bank_name, QStringLiteral("SOMCHAI JAIDEE"));
        QCOMPARE(line.amount, 50.0);
        QTRY_VERIFY(!tab.terminalAmountDialog());
    } else if (screen == QLatin1String("error")) {
        QVERIFY(m_fx.pay == before);         // nothing paid
        QVERIFY(tab.terminalAmountDialog()); // the amount dialog stays for another try
    } else {
        QVERIFY(m_fx.pay == before); // declined or refused: nothing paid, the sale is over
        QTRY_VERIFY(!tab.terminalAmountDialog());
    }
}

void TestCardTab::closingThePageFreesThePort()
{
    m_terminal->setScript(CardTerminalStandIn::Script::ackOnly);
    CardTab tab(m_fx.context());
    auto *page = tab.startTerminalSale(2500);
    QTRY_COMPARE(page->sale()->status(), edc::SaleStatus::Waiting);
    QCOMPARE(page->screenName(), QStringLiteral("waiting"));
    testsupport::saveScreenshot(page, QStringLiteral("payment_card_terminal_waiting"));
    QSignalSpy finished(page, &EdcSalePage::saleFinished);
    page->reject(); // the page leaves while the terminal is still busy
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<edc::SaleStatus>(), edc::SaleStatus::Error);
    QVERIFY(m_fx.pay.credit_card.empty());
    QSerialPort port(m_terminal->slavePath());
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
}

void TestCardTab::aLaterSaleIsHeardOnlyByItsOwnPage()
{
    CardTab tab(m_fx.context());
    m_terminal->setScript(CardTerminalStandIn::Script::ackOnly);
    QPointer<EdcSalePage> first = tab.startTerminalSale(3000);
    QSignalSpy firstFinished(first.data(), &EdcSalePage::saleFinished);
    QTRY_COMPARE(first->sale()->status(), edc::SaleStatus::Waiting);
    first->reject();
    QTRY_VERIFY(!first);

    // The terminal now approves: only the second page hears it, and one line is added.
    m_terminal->setScript(CardTerminalStandIn::Script::approveTwice);
    QPointer<EdcSalePage> second = tab.startTerminalSale(4000);
    QSignalSpy secondFinished(second.data(), &EdcSalePage::saleFinished);
    QTRY_COMPARE(secondFinished.size(), 1);
    QCOMPARE(firstFinished.size(), 1);
    QCOMPARE(firstFinished.first().first().value<edc::SaleStatus>(), edc::SaleStatus::Error);
    QCOMPARE(m_fx.pay.credit_card.size(), size_t(1));
    QCOMPARE(m_fx.pay.credit_card.front().amount, 40.0);
    QCOMPARE(m_terminal->requests().size(), 2);
}

QTEST_MAIN(TestCardTab)
#include "tst_cardtab.moc"
