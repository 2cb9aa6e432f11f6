#include "cardqrfixture.h"
#include "support/screenshot.h"

#include "ui/payment/cardqrtabs.h"
#include "ui/payment/cardtab.h"
#include "ui/payment/edcsalepage.h"
#include "ui/payment/qrpaymentdialog.h"
#include "ui/payment/qrtab.h"

#include "common/appstate.h"
#include "model/posconfigmodel.h"
#include "payment/gbprimepay.h"
#include "payment/lugentpay.h"
#include "qrgateways/qrgatewaysstandin.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace zelu;
using namespace zelu::ui;
using standin::CardTerminalStandIn;
using standin::QrGatewaysStandIn;
using testsupport::PayFixture;

namespace
{

// Builds one provider with a Thai name, and that name plus " EN" as the English one; the logo is a
// sample picture made from the code and its first six characters. Only qrtype 131 also gets a
// token and an access code.
ProfileQrPaymentModel provider(qint64 qrtype, const QString &qrcode, const QString &name)
{
    ProfileQrPaymentModel p;
    p.qrtype = qrtype;
    p.qrcode = qrcode;
    p.logo = testsupport::samplePicture(qrcode, QColor(QStringLiteral("#00796b")), qrcode.left(6));
    p.qrnames = QList<LanguageDataModel>{{QStringLiteral("th"), name},
                                         {QStringLiteral("en"), name + QStringLiteral(" EN")}};
    if (qrtype == 131) {
        p.token = QStringLiteral("provider-token");
        p.accessCode = QStringLiteral("providerSecret01");
    }
    return p;
}

// Built once on the first call and returned by reference, so an index in the data rows names the
// same provider here, in the POS config copied by init, and in payBy.
const QList<ProfileQrPaymentModel> &providers()
{
    static const QList<ProfileQrPaymentModel> list = {
        provider(100, QStringLiteral("0812345678"), QStringLiteral("พร้อมเพย์")),
        provider(131, QStringLiteral("GBTHAIQR"), QStringLiteral("ไทยคิวอาร์")),
        provider(110, QStringLiteral("ALIPAY"), QStringLiteral("อาลีเพย์")),
        provider(112, QStringLiteral("TRUEMONEY"), QStringLiteral("ทรูมันนี่")),
        provider(113, QStringLiteral("LINEPAY"), QStringLiteral("ไลน์เพย์")),
    };
    return list;
}

} // namespace

class TestQrTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void fullAmount_data();
    void fullAmount();
    void splitInTwo_data();
    void splitInTwo();
    void notPaid_data();
    void notPaid();
    void qrBoxFollowsTheWindow();
    void installFillsBothTabs();
    void zeroAmountShowsNoQr();
    void noProvidersNoTab();
    void deletingTheOnlyLineBringsBackTheFullAmount();
    void terminalQrSale_data();
    void terminalQrSale();

private:
    // Pays `satang` by the provider at `index` and waits for the dialog to close.
    bool payBy(QrTab &tab, int index, qint64 satang, bool pressSave = false);

    // Holds settings.json for the whole run; the store on it is created once in initTestCase.
    QTemporaryDir m_dir;
    PayFixture m_fx;
    // Recreated by init for each test and by splitInTwo partway through; reset in cleanup.
    std::unique_ptr<QrGatewaysStandIn> m_gateways;
    // Created only by the tests that need a card terminal, which point edcDeviceName at its slave
    // path; cleanup clears that name again.
    std::unique_ptr<CardTerminalStandIn> m_terminal;
};

void TestQrTab::initTestCase()
{
    testsupport::loadTranslations();
    QVERIFY(m_dir.isValid());
    // One key-value store serves the whole run; init writes the gateway keys into it before each
    // test.
    appState().appStorage = std::make_shared<KeyValueStore>(m_dir.filePath(QStringLiteral("settings.json")));
    platform::installEdcSerialLink();
    // These are shared default timings, so they affect every dialog and sale page built
    // afterwards; the short poll, tick and close delays keep the tests' waits, such as the
    // 10-second wait for a dialog to close, long enough.
    auto &t = QrPaymentDialog::defaultTiming();
    t.pollMs = 5;
    t.tickMs = 20;
    t.countdownSeconds = 60;
    auto &e = EdcSalePage::defaultTiming();
    e.sendDelayMs = 1;
    e.silenceMs = 3000;
    e.successHoldMs = 20;
    e.closeDelayMs = 20;
}

void TestQrTab::init()
{
    // A fresh fixture drops the pay lines and the completion count left by the previous test.
    m_fx = PayFixture{};
    posConfig().qrcodes = providers();
    m_gateways = std::make_unique<QrGatewaysStandIn>();
    QVERIFY(m_gateways->listen());
    auto &s = *appState().appStorage;
    QVERIFY(s.setText(gateway::kGbBaseUrlKey, m_gateways->baseUrl()).ok());
    QVERIFY(s.setText(gateway::kGbTokenKey, QStringLiteral("settings-token")).ok());
    QVERIFY(s.setText(gateway::kLugentBaseUrlKey, m_gateways->baseUrl()).ok());
    edc::edcDeviceName().clear();
}

void TestQrTab::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
    m_gateways.reset();
    m_terminal.reset();
    edc::edcDeviceName().clear();
}

bool TestQrTab::payBy(QrTab &tab, int index, qint64 satang, bool pressSave)
{
    // promptPay returns null when it refuses the amount, as zeroAmountShowsNoQr shows; otherwise
    // the QPointer turns null by itself once the dialog is deleted, which is what the final wait
    // looks for.
    QPointer<QrPaymentDialog> dialog = tab.promptPay(satang, providers()[index]);
    if (!dialog)
        return false;
    bool accepted = false;
    // The flag is set from the dialog's result when it finishes, before the QPointer clears; only
    // an accepted result makes this return true.
    connect(dialog, &QDialog::finished, this, [&accepted](int r) { accepted = r == QDialog::Accepted; });
    // Rows with pressSave (PromptPay in the data tables) confirm by hand: wait up to 5 seconds for
    // the session to be ready, then click save. Without it the dialog must close by itself.
    if (pressSave) {
        if (!QTest::qWaitFor([&] { return dialog->session()->ready(); }, 5000))
            return false;
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    }
    if (!QTest::qWaitFor([&] { return !dialog; }, 10000))
        return false;
    return accepted;
}

void TestQrTab::fullAmount_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("byHand");
    QTest::newRow("PromptPay, accepted by hand") << 0 << true;
    QTest::newRow("Thai QR gateway") << 1 << false;
    QTest::newRow("AliPay") << 2 << false;
    QTest::newRow("TrueMoney") << 3 << false;
    QTest::newRow("LINE Pay") << 4 << false;
}

void TestQrTab::fullAmount()
{
    QFETCH(int, index);
    QFETCH(bool, byHand);
    // 12575 satang is 125.75 baht, the amount the saved line must carry; paying all of it leaves
    // nothing due.
    m_fx.totalSatang = 12575;
    QrTab tab(m_fx.context());
    tab.show();
    QVERIFY(tab.fullAmountBlockShown());
    tab.descriptionField()->setText(QStringLiteral("โต๊ะ 4"));

    QVERIFY(payBy(tab, index, 12575, byHand));
    QCOMPARE(m_fx.pay.qr.size(), size_t(1));
    const PayQrModel &line = m_fx.pay.qr.front();
    QCOMPARE(line.amount, 125.75);
    QCOMPARE(line.provider_code, providers()[index].qrcode);
    // The saved name is the first qrnames entry, the Thai one, not the English name.
    QCOMPARE(line.provider_name, providers()[index].qrnames->first().name);
    QCOMPARE(line.description, QStringLiteral("โต๊ะ 4"));
    QCOMPARE(line.logo, providers()[index].logo);
    QCOMPARE(m_fx.completions, 1); // nothing left: the sale completes without the pay button
    // A completed payment clears the description field, while a payment that is not completed
    // keeps it, as notPaid checks.
    QCOMPARE(tab.descriptionField()->text(), QString());
    QVERIFY(!tab.fullAmountBlockShown());
    if (!byHand)
        QCOMPARE(m_gateways->checks(), 2); // paid on the second check, then no more checks
}

void TestQrTab::splitInTwo_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("PromptPay, accepted by hand") << 0;
    QTest::newRow("Thai QR gateway") << 1;
    QTest::newRow("AliPay") << 2;
    QTest::newRow("TrueMoney") << 3;
    QTest::newRow("LINE Pay") << 4;
}

void TestQrTab::splitInTwo()
{
    QFETCH(int, index);
    QrTab tab(m_fx.context());
    tab.resize(820, 700);
    tab.show();
    // The text 40 becomes a split amount of 4000 satang.
    tab.setSplitAmountText(QStringLiteral("40"));
    QCOMPARE(tab.splitAmount(), qint64(4000));
    tab.descriptionField()->setText(QStringLiteral("first half"));
    QVERIFY(payBy(tab, index, tab.splitAmount(), index == 0));
    QCOMPARE(m_fx.pay.qr.size(), size_t(1));
    QCOMPARE(m_fx.pay.qr.front().description, QStringLiteral("first half"));
    // After the payment the split amount is back to zero until the next amount is typed.
    QCOMPARE(tab.splitAmount(), qint64(0));
    QCOMPARE(m_fx.completions, 0); // 60.00 still due

    // The paid line appears as a child widget named qrLine0 once the tab redraws, which can come
    // after the dialog closes, hence the retrying check.
    QTRY_VERIFY(tab.findChild<QWidget *>(QStringLiteral("qrLine0")) &&
                tab.findChild<QWidget *>(QStringLiteral("qrLine0"))->isVisible());
    testsupport::saveScreenshot(&tab, QStringLiteral("payment_qr_tab_split"));

    tab.setSplitAmountText(QStringLiteral("60"));
    m_gateways = std::make_unique<QrGatewaysStandIn>(); // a fresh count of checks
    QVERIFY(m_gateways->listen());
    QVERIFY(appState().appStorage->setText(gateway::kGbBaseUrlKey, m_gateways->baseUrl()).ok());
    QVERIFY(appState().appStorage->setText(gateway::kLugentBaseUrlKey, m_gateways->baseUrl()).ok());
    QVERIFY(payBy(tab, index, tab.splitAmount(), index == 0));
    QCOMPARE(m_fx.pay.qr.size(), size_t(2));
    // 40.00 plus 60.00 sums to 100.00, which covers the amount due, so the sale completes exactly
    // once.
    QCOMPARE(m_fx.pay.sumQr(), 100.0);
    QCOMPARE(m_fx.completions, 1);
}

void TestQrTab::notPaid_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("errorShown");
    using O = QrGatewaysStandIn::Outcome;
    const char *names[] = {"PromptPay", "Thai QR", "AliPay", "TrueMoney", "LINE Pay"};
    // Only the gateway providers, indexes 1 to 4, get every outcome. Only a wrong amount or a
    // wrong reference is expected to show an error in the dialog; no payment and error replies
    // just leave the countdown to run out.
    for (int index : {1, 2, 3, 4}) {
        const char *name = names[index];
        QTest::addRow("%s never paid", name) << index << int(O::neverPaid) << false;
        QTest::addRow("%s error replies", name) << index << int(O::error) << false;
        QTest::addRow("%s paid another amount", name) << index << int(O::otherAmount) << true;
        QTest::addRow("%s paid another reference", name) << index << int(O::otherReference) << true;
    }
    // PromptPay gets a single row in which nobody presses save.
    QTest::newRow("PromptPay left alone") << 0 << int(O::neverPaid) << false;
}

void TestQrTab::notPaid()
{
    QFETCH(int, index);
    QFETCH(int, outcome);
    QFETCH(bool, errorShown);
    m_gateways->outcome = QrGatewaysStandIn::Outcome(outcome);
    QrTab tab(m_fx.context());
    tab.show();
    tab.descriptionField()->setText(QStringLiteral("keep me"));

    QPointer<QrPaymentDialog> dialog = tab.promptPay(10000, providers()[index]);
    QVERIFY(dialog);
    // The session must be ready before the screenshot or the error check.
    QTRY_VERIFY(dialog->session()->ready());
    if (index == 0 && outcome == int(QrGatewaysStandIn::Outcome::neverPaid)) {
        dialog->resize(820, 520);
        testsupport::saveScreenshot(dialog, QStringLiteral("payment_qr_dialog_promptpay"));
    }
    if (errorShown) {
        QTRY_VERIFY(!dialog->session()->error().isEmpty());
        if (index == 1 && outcome == int(QrGatewaysStandIn::Outcome::otherAmount))
            testsupport::saveScreenshot(dialog, QStringLiteral("payment_qr_dialog_other_amount"));
    }
    // The countdown runs out: closed as not paid.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
    // A dialog that closes unpaid adds no line, does not complete the sale and keeps the
    // description.
    QVERIFY(m_fx.pay.qr.empty());
    QCOMPARE(m_fx.completions, 0);
    QCOMPARE(tab.descriptionField()->text(), QStringLiteral("keep me"));
}

void TestQrTab::qrBoxFollowsTheWindow()
{
    // Built directly for 4550 satang with no tab, so no pay line or fixture is involved; the ready
    // check right after start does not wait.
    QrPaymentDialog dialog(providers()[0], 4550);
    dialog.start();
    QVERIFY(dialog.session()->ready());
    dialog.resize(900, 520);
    dialog.show();
    // A wide window gives a 400 by 400 box to the right of the countdown; the tall window below
    // shrinks it to 200 by 200 under the countdown.
    QTRY_COMPARE(dialog.qrBox()->size(), QSize(400, 400));
    QTRY_VERIFY(dialog.qrBox()->x() > dialog.countdown()->geometry().right()); // beside the header
    dialog.resize(480, 800);
    QTRY_COMPARE(dialog.qrBox()->size(), QSize(200, 200));
    QTRY_VERIFY(dialog.qrBox()->y() > dialog.countdown()->geometry().bottom()); // below the header
    testsupport::saveScreenshot(&dialog, QStringLiteral("payment_qr_dialog_upright"));
    // The countdown label must match the session's static formatter applied to the seconds left.
    QCOMPARE(dialog.countdown()->text(), QrPaymentSession::countdownText(dialog.session()->secondsLeft()));
    dialog.reject();
    // Rejecting the dialog also finishes its session.
    QVERIFY(dialog.session()->isFinished());
}

void TestQrTab::installFillsBothTabs()
{
    // Registers the tab factories; each widget is built without a parent, so the unique_ptrs own
    // and delete them.
    installCardAndQrTabs();
    auto ctx = m_fx.context();
    std::unique_ptr<QWidget> card(paymentTabFactories().card(ctx, nullptr));
    std::unique_ptr<QWidget> qr(paymentTabFactories().qr(ctx, nullptr));
    QVERIFY(qobject_cast<CardTab *>(card.get()));
    QVERIFY(qobject_cast<QrTab *>(qr.get()));
}

void TestQrTab::zeroAmountShowsNoQr()
{
    QrTab tab(m_fx.context());
    tab.show();
    QCOMPARE(tab.splitAmount(), qint64(0));
    // A zero split amount is refused: promptPay returns null and shows a message dialog instead of
    // a QR dialog. A negative amount is refused too.
    QVERIFY(!tab.promptPay(tab.splitAmount(), providers()[0]));
    QVERIFY(testsupport::openDialog<QDialog>(QStringLiteral("messageDialog")));
    QVERIFY(!testsupport::openDialog<QrPaymentDialog>());
    QVERIFY(!tab.promptPay(-500, providers()[0]));
}

void TestQrTab::noProvidersNoTab()
{
    // Even with a terminal connected and a saved QR line, an empty provider list shows no
    // full-amount block, no terminal button and no line widgets.
    posConfig().qrcodes.clear();
    m_terminal = std::make_unique<CardTerminalStandIn>();
    QVERIFY(m_terminal->open());
    edc::edcDeviceName() = m_terminal->slavePath();
    m_fx.pay.qr.emplace_back(10.0, QStringLiteral("X"), QStringLiteral("X"));
    QrTab tab(m_fx.context());
    QVERIFY(!tab.fullAmountBlockShown());
    QVERIFY(!tab.terminalButtonShown());
    QVERIFY(!tab.findChild<QWidget *>(QStringLiteral("qrLine0")));
}

void TestQrTab::deletingTheOnlyLineBringsBackTheFullAmount()
{
    // An existing line hides the full-amount block until the line is deleted.
    m_fx.pay.qr.emplace_back(10.0, QStringLiteral("X"), QStringLiteral("X"));
    QrTab tab(m_fx.context());
    tab.show();
    QVERIFY(!tab.fullAmountBlockShown());
    // deleteLine only asks; the line is removed once the confirm dialog is accepted.
    tab.deleteLine(0);
    auto *confirm = testsupport::openDialog<QDialog>(QStringLiteral("confirmDialog"));
    QVERIFY(confirm);
    confirm->accept();
    QVERIFY(m_fx.pay.qr.empty());
    QVERIFY(tab.fullAmountBlockShown());
}

void TestQrTab::terminalQrSale_data()
{
    QTest::addColumn<int>("script");
    QTest::addColumn<bool>("paid");
    // Three scripts end in an approval and must save one line and complete the sale; a decline or
    // a NAK saves nothing.
    QTest::newRow("approved") << int(CardTerminalStandIn::Script::approve) << true;
    QTest::newRow("approval code and card number only")
        << int(CardTerminalStandIn::Script::plainApprove) << true;
    QTest::newRow("EOT, then the approval") << int(CardTerminalStandIn::Script::strayEot) << true;
    QTest::newRow("declined") << int(CardTerminalStandIn::Script::decline) << false;
    QTest::newRow("NAK") << int(CardTerminalStandIn::Script::nak) << false;
}

void TestQrTab::terminalQrSale()
{
    QFETCH(int, script);
    QFETCH(bool, paid);
    m_terminal = std::make_unique<CardTerminalStandIn>();
    QVERIFY(m_terminal->open());
    m_terminal->setScript(CardTerminalStandIn::Script(script));
    // Set before the tab is built; the tab then shows its terminal button.
    edc::edcDeviceName() = m_terminal->slavePath();

    QrTab tab(m_fx.context());
    tab.show();
    QVERIFY(tab.terminalButtonShown());
    // 10000 satang, saved as 100.0 when paid; the page deletes itself when done, which the
    // QPointer wait detects.
    QPointer<EdcSalePage> page = tab.payOnTerminal(10000);
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(!page, 10000);
    QCOMPARE(m_terminal->requests().size(), 1);
    // Exactly one request is sent for every script, including EOT and NAK, and its two bytes at
    // offset 15 must read "70".
    QCOMPARE(m_terminal->requests().first().mid(15, 2), QByteArray("70"));
    QCOMPARE(m_fx.pay.qr.size(), size_t(paid ? 1 : 0));
    QCOMPARE(m_fx.completions, paid ? 1 : 0);
    if (paid) {
        // A terminal sale is saved with a fixed provider code and name, not one from the provider
        // list.
        QCOMPARE(m_fx.pay.qr.front().provider_code, QStringLiteral("QR_EDC"));
        QCOMPARE(m_fx.pay.qr.front().provider_name, QStringLiteral("KBANKEDC"));
        QCOMPARE(m_fx.pay.qr.front().amount, 100.0);
    }
}

QTEST_MAIN(TestQrTab)
#include "tst_qrtab.moc"
