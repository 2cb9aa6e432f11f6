#include "app/rootwindow.h"
#include "app/signinscreens.h"
#include "cardqrfixture.h"
#include "core/payment/screen/payfixture.h"
#include "support/fitcheck.h"
#include "support/screenshot.h"
#include "support/screensize.h"
#include "support/textcheck.h"

#include "common/numberformat.h"
#include "common/translation.h"
#include "order/poscompileprocess.h"
#include "store/entities/bankobjectboxstruct.h"
#include "ui/common/fullscreen.h"
#include "ui/common/messagepage.h"
#include "ui/common/scanburst.h"
#include "ui/payment/cardentrydialog.h"
#include "ui/payment/cardtab.h"
#include "ui/payment/edcsalepage.h"
#include "ui/payment/openpayscreen.h"
#include "ui/payment/paychequetab.h"
#include "ui/payment/paydiscounttab.h"
#include "ui/payment/paylinetab.h"
#include "ui/payment/paymenttab.h"
#include "ui/payment/payscreenpage.h"
#include "ui/payment/paysuccessdialog.h"
#include "ui/payment/paytransfertab.h"
#include "ui/payment/paywidgets.h"
#include "ui/payment/qrpaymentdialog.h"
#include "ui/payment/qrtab.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace zelu::paytest;
using zelu::ui::PayScreenPage;
using namespace Qt::StringLiterals;

namespace
{

void putBanks()
{
    auto box = objectBoxStore()->box<BankObjectBoxStruct>();
    for (const auto &[code, name, colour] :
         {std::tuple{"KTB", "ธนาคารกรุงไทย", "#00a4e4"}, std::tuple{"SCB", "ธนาคารไทยพาณิชย์", "#4e2a84"},
          std::tuple{"KBANK", "ธนาคารกสิกรไทย", "#138f2d"}}) {
        const QString c = QString::fromLatin1(code);
        BankObjectBoxStruct b{0, QStringLiteral("bank-") + c, c,
                              testsupport::samplePicture(c, QColor(QString::fromLatin1(colour)), c),
                              QStringList{QString::fromUtf8(name)}};
        (void)box.put(b);
    }
}

ProfileTransferModel account(const QString &accountCode, const QString &bankCode, const QString &name)
{
    ProfileTransferModel a;
    a.names = QList<LanguageDataModel>{{QStringLiteral("th"), name}};
    a.bookbank.accountcode = accountCode;
    a.bookbank.bankcode = bankCode;
    return a;
}

// The visible widget of that name and type below `root`, or null.
template <class T> T *shown(QWidget *root, const QString &name)
{
    for (T *w : root->findChildren<T *>(name)) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

ui::PayNumberPad *openPad(QWidget *root)
{
    for (ui::PayNumberPad *pad : root->findChildren<ui::PayNumberPad *>()) {
        if (pad->isVisible())
            return pad;
    }
    return nullptr;
}

// Runs one step of a scripted payment on the page:
//   tab:N  click:NAME  pad:TEXT (type on the open keypad and confirm)  bank:CODE  type:NAME:TEXT
bool step(PayScreenPage &page, const QString &command)
{
    // Widgets a layout took in while shown appear once posted events have run.
    QCoreApplication::processEvents();
    const QString verb = command.section(QLatin1Char(':'), 0, 0);
    const QString arg = command.section(QLatin1Char(':'), 1);
    if (verb == QLatin1String("tab")) {
        QTest::mouseClick(page.tabButton(arg.toInt()), Qt::LeftButton);
        return page.currentTab() == arg.toInt();
    }
    if (verb == QLatin1String("click")) {
        auto *b = shown<QPushButton>(&page, arg);
        if (!b)
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
    }
    if (verb == QLatin1String("pad")) {
        ui::PayNumberPad *pad = openPad(&page);
        if (!pad)
            return false;
        for (QChar c : arg)
            QTest::mouseClick(pad->findChild<QPushButton *>(QStringLiteral("key_") + c), Qt::LeftButton);
        QTest::mouseClick(pad->findChild<QPushButton *>(QStringLiteral("key_confirm")), Qt::LeftButton);
        return true;
    }
    if (verb == QLatin1String("bank")) {
        auto *picker = shown<QDialog>(&page, QStringLiteral("bankPicker"));
        if (!picker)
            return false;
        QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("bank_") + arg), Qt::LeftButton);
        return true;
    }
    if (verb == QLatin1String("type")) {
        auto *edit = shown<QLineEdit>(&page, arg.section(QLatin1Char(':'), 0, 0));
        if (!edit)
            return false;
        edit->setText(arg.section(QLatin1Char(':'), 1));
        return true;
    }
    return false;
}

// Saves what the widget shows once the rows and cards it took in have appeared.
QString shot(QWidget *widget, const QString &name)
{
    QCoreApplication::processEvents();
    return zelu::testsupport::saveScreenshot(widget, name);
}

// Why a small dialog does not read as a window above `below`, or empty: on a till without a window
// manager nothing else draws its edge, so its own edge must differ from its inside on every side,
// and its inside from the page below.
QString standsApart(QWidget *dialog, QWidget *below)
{
    const QImage image = dialog->grab().toImage();
    const int dpr = qRound(image.devicePixelRatio());
    const int w = image.width();
    const int h = image.height();
    const QColor inside = image.pixelColor(4 * dpr, h / 2); // in the layout's margin
    const QColor page = below->palette().color(below->backgroundRole());
    if (inside == page)
        return u"its inside is the page's colour "_s + page.name();
    for (const QPoint at : {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)}) {
        if (image.pixelColor(at) == inside)
            return u"no edge at (%1, %2): %3 as inside"_s.arg(at.x()).arg(at.y()).arg(inside.name());
    }
    return {};
}

// Saves the window of `below` with `dialog` drawn where it stands on the screen, as a cashier sees
// the two.
void shotOver(QWidget *below, QWidget *dialog, const QString &name)
{
    QCoreApplication::processEvents();
    QWidget *window = below->window();
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    painter.drawPixmap(dialog->geometry().topLeft() - window->geometry().topLeft(), dialog->grab());
    painter.end();
    picture.save(zelu::testsupport::screenshotDir() + u'/' + name + u".png"_s);
}

QStringList rowKeys(const PayScreenPage &page)
{
    QStringList keys;
    for (const ui::PaySummaryRow &row : page.shownRows())
        keys << row.key;
    return keys;
}

double rowAmount(const PayScreenPage &page, const QString &key)
{
    for (const ui::PaySummaryRow &row : page.shownRows()) {
        if (row.key == key)
            return row.amount;
    }
    return -1;
}

// The card and QR tabs as the terminal installs them, with two card accounts, two QR providers
// and a connected terminal (only its name is needed to show its buttons).
void installRealCardAndQrTabs()
{
    ui::paymentTabFactories().card = [](const ui::PaymentTabContext &c, QWidget *parent) -> QWidget * {
        return new ui::CardTab(c, parent);
    };
    ui::paymentTabFactories().qr = [](const ui::PaymentTabContext &c, QWidget *parent) -> QWidget * {
        return new ui::QrTab(c, parent);
    };
    ProfileCreditCardModel kbank;
    kbank.names = QList<LanguageDataModel>{{u"th"_s, u"บัตร กสิกร"_s}};
    kbank.bookbank.accountcode = u"ACC-KB-01"_s;
    kbank.bookbank.bankcode = u"KBANK"_s;
    ProfileCreditCardModel scb = kbank;
    scb.names = QList<LanguageDataModel>{{u"th"_s, u"บัตร ไทยพาณิชย์"_s}};
    scb.bookbank.accountcode = u"ACC-SCB-02"_s;
    scb.bookbank.bankcode = u"SCB"_s;
    posConfig().creditcards = {kbank, scb};
    ProfileQrPaymentModel promptPay;
    promptPay.qrtype = 100;
    promptPay.qrcode = u"0812345678"_s;
    promptPay.qrnames = QList<LanguageDataModel>{{u"th"_s, u"พร้อมเพย์"_s}};
    promptPay.logo = testsupport::samplePicture(u"promptpay"_s, QColor(u"#113566"_s), u"PromptPay"_s);
    ProfileQrPaymentModel thaiQr = promptPay;
    thaiQr.qrtype = 131;
    thaiQr.qrcode = u"GBTHAIQR"_s;
    thaiQr.qrnames = QList<LanguageDataModel>{{u"th"_s, u"ไทยคิวอาร์"_s}};
    thaiQr.logo = testsupport::samplePicture(u"thaiqr"_s, QColor(u"#0b4f8a"_s), u"Thai QR"_s);
    posConfig().qrcodes = {promptPay, thaiQr};
    edc::edcDeviceName() = u"/dev/ttyACM0"_s;
}

void removeCardAndQrTabs()
{
    ui::paymentTabFactories() = ui::PaymentTabFactories{};
    posConfig().creditcards.clear();
    posConfig().qrcodes.clear();
    edc::edcDeviceName().clear();
}

// Types `keys` into the page's focus, one key `gapMs` after the other, each key stamped with the
// moment it went down as a keyboard's events are ("\n" is Enter).
void typeStamped(QWidget *page, const QString &keys, int gapMs, std::uint64_t &moment)
{
    for (QChar c : keys) {
        moment += gapMs;
        QWidget *target = page->focusWidget() ? page->focusWidget() : page;
        const bool enter = c == u'\n';
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, enter ? Qt::Key_Return : Qt::Key(c.unicode()), Qt::NoModifier,
                            enter ? u"\r"_s : QString(c));
            event.setTimestamp(moment);
            QApplication::sendEvent(target, &event);
        }
    }
}

} // namespace

class TestPayScreenPage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_docs;
    void prepare(const QString &hold, int docMode = 1);

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void summaryFollowsThePayment();
    void payThroughTheScreen_data();
    void payThroughTheScreen();
    void billsAtTheBound_data();
    void billsAtTheBound();
    void discountRefusalFitsThePage_data();
    void discountRefusalFitsThePage();
    void discountKeys_data();
    void discountKeys();
    void discountHeldToWhatPaymentsLeave_data();
    void discountHeldToWhatPaymentsLeave();
    void lineTabsFollowTheirRules();
    void printFailureOffersReprint();
    void successDialogClosesByItself();
    void tabButtonRows_data();
    void tabButtonRows();
    void openPayScreenTellsTheCaller();
    void refreshesRecalculateAndPush();
    void qrTabCompletesOnce();
    void cardAndQrAmountsOverTheDueAreRefused();
    void aReturnChargesNothing();
    void pageIsLockedWhileTheBillIsSaved();
    void everyTabScreenshot();
    void fitsEverySize_data();
    void fitsEverySize();
    void cardApprovalFitsTheScreen_data();
    void cardApprovalFitsTheScreen();
    void cardTerminalNoticesFitAndWait_data();
    void cardTerminalNoticesFitAndWait();
    void cardAndQrCaptionsShowWhole_data();
    void cardAndQrCaptionsShowWhole();
    void everyTabInTheLanguage_data();
    void everyTabInTheLanguage();
    void cashFromTheKeyboard_data();
    void cashFromTheKeyboard();
    void cashAtEveryPace_data();
    void cashAtEveryPace();
    void amountEntriesFromTheKeyboard_data();
    void amountEntriesFromTheKeyboard();
};

void TestPayScreenPage::initTestCase()
{
    QVERIFY(m_docs.isValid());
    app::applyTheme(*qApp); // the terminal's font and style: the screens fit as a cashier sees them
    QVERIFY(openShop(m_docs.path()));
    QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
    appState().userLanguage = QStringLiteral("th");
    appState().deviceMode = DeviceModeEnum::linuxDesktop;
    languageSelect();
    posConfig().transfers = {
        account(QStringLiteral("123-4-56789-0"), QStringLiteral("SCB"), QStringLiteral("บัญชีร้าน ไทยพาณิชย์")),
        account(QStringLiteral("987-6-54321-0"), QStringLiteral("KBANK"), QStringLiteral("บัญชีร้าน กสิกร"))};
}

void TestPayScreenPage::cleanupTestCase()
{
    closeShop();
}

void TestPayScreenPage::prepare(const QString &hold, int docMode)
{
    resetOrder(hold, docMode);
    putBanks();
    payTotalMoneyRoundMode() = 0;
}

// What the summary shows as the cashier enters cash and a card line, and when "pay" is enabled.
void TestPayScreenPage::summaryFollowsThePayment()
{
    prepare(QStringLiteral("0"));
    PayScreenPage page(QStringLiteral("0"), 1, PosScreenModeEnum::posSale, PayScreenPage::Cash);
    page.resize(1280, 800);
    page.show();
    QCOMPARE(rowKeys(page),
             (QStringList{QStringLiteral("total_amount"), QStringLiteral("total_pay_amount_cash"),
                          QStringLiteral("total_pay_amount_diff")}));
    QCOMPARE(rowAmount(page, QStringLiteral("total_pay_amount_diff")), 411.13);
    QVERIFY(!page.payButton()->isEnabled());

    QVERIFY(step(page, QStringLiteral("click:note_500")));
    QCOMPARE(rowAmount(page, QStringLiteral("total_pay_amount_diff")), -88.87);
    QVERIFY(page.payButton()->isEnabled());
    QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("exactButton"))->text(), QStringLiteral("411.13"));
    QVERIFY(!rowKeys(page).contains(QStringLiteral("total_pay_amount")));

    page.session().pay().credit_card.push_back({u"KB"_s, u"VISA"_s, u"วีซ่า"_s, u"4111"_s, u"A1"_s, 10});
    page.session().refresh();
    QVERIFY(rowKeys(page).contains(QStringLiteral("total_pay_amount_card")));
    QCOMPARE(rowAmount(page, QStringLiteral("total_pay_amount")), 510.0);
    shot(&page, QStringLiteral("payment_summary_cash_and_card"));
}

// Paying the five-line order of 411.13 through the screen's own buttons; the figures were
// worked out by hand.
void TestPayScreenPage::payThroughTheScreen_data()
{
    QTest::addColumn<QString>("hold");
    QTest::addColumn<int>("roundMode");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("cash");
    QTest::addColumn<double>("change");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QList<qint64>>("payKinds");
    QTest::addColumn<QString>("changeShown");

    QTest::newRow("banknotes") << QStringLiteral("0") << 0 << QStringList{QStringLiteral("click:note_500")}
                               << 411.13 << 500.0 << 88.87 << 0.0 << QList<qint64>{}
                               << QStringLiteral("88.87");
    QTest::newRow("keypad") << QStringLiteral("0") << 0
                            << QString::fromLatin1(
                                   "click:key_4 click:key_1 click:key_1 click:key_. click:key_1 click:key_3")
                                   .split(QLatin1Char(' '))
                            << 411.13 << 411.13 << 0.0 << 0.0 << QList<qint64>{} << QStringLiteral("0.00");
    QTest::newRow("exact amount, cash rounding")
        << QStringLiteral("0") << 1 << QStringList{QStringLiteral("click:exactButton")} << 411.25 << 411.25
        << 0.0 << 0.0 << QList<qint64>{} << QStringLiteral("0.00");
    QTest::newRow("discount") << QStringLiteral("0") << 0
                              << QString::fromLatin1(
                                     "tab:1 click:key_1 click:key_0 click:key_% tab:0 click:exactButton")
                                     .split(QLatin1Char(' '))
                              << 370.02 << 370.02 << 0.0 << 41.11 << QList<qint64>{}
                              << QStringLiteral("0.00");
    QTest::newRow("cheque") << QStringLiteral("T-5") << 0
                            << QString::fromLatin1(
                                   "tab:5 click:bankButton bank:KTB click:chequeNumberButton pad:0012345 "
                                   "click:saveButton")
                                   .split(QLatin1Char(' '))
                            << 411.13 << 0.0 << 0.0 << 0.0 << QList<qint64>{3} << QStringLiteral("0.00");
    QTest::newRow("two coupons, transfer, on account and cash")
        << QStringLiteral("T-5") << 0
        << QString::fromUtf8(
               "tab:6 click:couponNumberButton pad:1001 click:amountButton pad:50 type:descriptionEdit:วันเกิด "
               "click:saveButton click:couponNumberButton pad:1002 click:amountButton pad:30 "
               "click:saveButton "
               "tab:4 click:bankButton bank:SCB click:amountButton pad:100 click:saveButton "
               "tab:7 click:amountButton pad:200 tab:0 click:note_50")
               .split(QLatin1Char(' '))
        << 411.13 << 50.0 << 18.87 << 0.0 << QList<qint64>{2, 4, 4} << QStringLiteral("18.87");
}

void TestPayScreenPage::payThroughTheScreen()
{
    QFETCH(QString, hold);
    QFETCH(int, roundMode);
    QFETCH(QStringList, steps);
    QFETCH(double, total);
    QFETCH(double, cash);
    QFETCH(double, change);
    QFETCH(double, discount);
    QFETCH(QList<qint64>, payKinds);
    QFETCH(QString, changeShown);

    prepare(hold);
    putLog(hold, 2); // a return on the same hold stays open
    if (hold.startsWith(QLatin1String("T-")))
        putTable(hold.mid(2), 2);
    PosHoldProcessModel &order = holdOf(hold);
    order.customerCode = QStringLiteral("M-0042");
    order.customerName = QStringLiteral("คุณสมชาย ใจดี");
    order.saleCode = QStringLiteral("E07");
    order.saleName = QStringLiteral("สมหญิง");
    if (hold != QLatin1String("0")) {
        holdOf(QStringLiteral("0")).customerCode = QStringLiteral("M-0001");
        holdOf(QStringLiteral("0")).saleCode = QStringLiteral("E01");
    }
    payTotalMoneyRoundMode() = roundMode;

    PayScreenPage page(hold, 1, PosScreenModeEnum::posSale, PayScreenPage::Cash);
    page.resize(1280, 800);
    page.show();
    for (const QString &s : steps)
        QVERIFY2(step(page, s), qPrintable(s));
    QVERIFY(page.payButton()->isEnabled());
    QSignalSpy finished(&page, &PayScreenPage::finished);
    QTest::mouseClick(page.payButton(), Qt::LeftButton);
    QVERIFY(!page.payButton()->isEnabled());
    QTRY_VERIFY(page.successDialog() != nullptr);
    ui::PaySuccessDialog *dialog = page.successDialog();
    QCOMPARE(dialog->changeText(), changeShown + QLatin1Char(' ') + language(QStringLiteral("money_symbol")));
    QCOMPARE(dialog->warningText(), QString());
    shot(dialog, QStringLiteral("payment_success_") +
                     QString::fromLatin1(QTest::currentDataTag())
                         .replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_")));
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.front().front().toBool(), true);
    payTotalMoneyRoundMode() = 0;

    const auto bills = stored<BillObjectBoxStruct>();
    QCOMPARE(bills.size(), std::size_t(1));
    QCOMPARE(bills.front().total_amount, total);
    QCOMPARE(bills.front().pay_cash_amount, cash);
    QCOMPARE(bills.front().pay_cash_change, change);
    QCOMPARE(bills.front().total_discount, discount);
    QCOMPARE(stored<BillDetailObjectBoxStruct>().size(), std::size_t(5));
    const auto payments = BillPayObjectBoxStruct::listFromJsonText(bills.front().pay_json);
    QVERIFY(payments.ok());
    QList<qint64> kinds;
    for (const BillPayObjectBoxStruct &p : *payments)
        kinds << p.trans_flag;
    QCOMPARE(kinds, payKinds);
    QCOMPARE(logRows(), QStringList{hold + QStringLiteral("/2")});
    if (hold.startsWith(QLatin1String("T-")))
        QCOMPARE(stored<TableProcessObjectBoxStruct>().front().table_status, std::int64_t(0));
    QCOMPARE(hookCalls().prints.size(), std::size_t(2));
    QCOMPARE(hookCalls().uploads, 1);

    // The bill went out under this order's customer and salesperson; the order is clean for the
    // next guests and the plain sale keeps its own.
    QCOMPARE(bills.front().customer_code, QStringLiteral("M-0042"));
    QCOMPARE(bills.front().sale_code, QStringLiteral("E07"));
    QCOMPARE(holdOf(hold).customerCode + holdOf(hold).customerName, QString());
    QCOMPARE(holdOf(hold).saleCode + holdOf(hold).saleName, QString());
    if (hold != QLatin1String("0")) {
        QCOMPARE(holdOf(QStringLiteral("0")).customerCode, QStringLiteral("M-0001"));
        QCOMPARE(holdOf(QStringLiteral("0")).saleCode, QStringLiteral("E01"));
        holdOf(QStringLiteral("0")).customerCode.clear();
        holdOf(QStringLiteral("0")).saleCode.clear();
    }
}

// A bill at the bound is paid and saved; one that cash rounding takes past 9,999,999.99 is
// refused by the bill writer, and the page says so: nothing is saved and the order stays.
void TestPayScreenPage::billsAtTheBound_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("roundMode");
    QTest::addColumn<double>("saved"); // the bill's total, 0 when it is refused
    QTest::newRow("9,999,999.99") << 9999999.99 << 0 << 9999999.99;
    QTest::newRow("9,999,999.87 rounded down") << 9999999.87 << 1 << 9999999.75;
    QTest::newRow("9,999,999.90 rounded past the bound") << 9999999.90 << 1 << 0.0;
}

void TestPayScreenPage::billsAtTheBound()
{
    QFETCH(double, price);
    QFETCH(int, roundMode);
    QFETCH(double, saved);
    prepare(QStringLiteral("0"));
    PosProcessModel &order = holdOf(QStringLiteral("0")).posProcess;
    PosProcessDetailModel line = order.details.front();
    line.qty = 1;
    line.price = line.total_amount = line.total_amount_with_extra = price;
    order = PosProcessModel();
    order.details = {line};
    order.total_piece = 1;
    order.total_amount = order.total_amount_pay = order.detail_total_amount_before_discount = price;
    order.total_food_amount = price;
    payTotalMoneyRoundMode() = roundMode;
    auto restore = qScopeGuard([] { payTotalMoneyRoundMode() = 0; });

    PayScreenPage page(QStringLiteral("0"), 1, PosScreenModeEnum::posSale, PayScreenPage::Cash);
    page.resize(1280, 800);
    page.show();
    QVERIFY(step(page, QStringLiteral("click:exactButton")));
    QVERIFY(page.payButton()->isEnabled());
    QTest::mouseClick(page.payButton(), Qt::LeftButton);
    auto *failure = page.findChild<QLabel *>(QStringLiteral("failureMessage"));
    if (saved == 0.0) {
        QTRY_VERIFY(failure->isVisible());
        QCOMPARE(failure->text(), language(QStringLiteral("bill_past_bounds")));
        QVERIFY(stored<BillObjectBoxStruct>().empty());
        QCOMPARE(holdOf(QStringLiteral("0")).posProcess.details.size(), std::size_t(1));
        QVERIFY(page.successDialog() == nullptr);
        shot(&page, QStringLiteral("payment_refused_past_the_bound"));
        return;
    }
    QTRY_VERIFY(page.successDialog() != nullptr);
    const auto bills = stored<BillObjectBoxStruct>();
    QCOMPARE(bills.size(), std::size_t(1));
    QCOMPARE(bills.front().total_amount, saved);
    QCOMPARE(bills.front().pay_cash_amount, saved);
    QCOMPARE(bills.front().pay_cash_change, 0.0);
    QTest::mouseClick(page.successDialog()->okButton(), Qt::LeftButton);
}

// The discount tab's refusal shows in the page at every till size, with every key still whole
// and tappable, and the refused formula grants nothing.
void TestPayScreenPage::discountRefusalFitsThePage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1366x768") << QSize(1366, 768);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

void TestPayScreenPage::discountRefusalFitsThePage()
{
    QFETCH(QSize, size);
    prepare(QStringLiteral("0"));
    PayScreenPage page(QStringLiteral("0"), 1, PosScreenModeEnum::posSale, PayScreenPage::Discount);
    page.resize(size);
    page.show();
    for (const QString &k : {u"1"_s, u"5"_s, u"0"_s, u"%"_s})
        QVERIFY(step(page, u"click:key_"_s + k));
    auto *tab = page.findChild<ui::PayDiscountTab *>();
    QVERIFY(tab);
    QCOMPARE(tab->notice(), language(u"discount_percent_too_large"_s));
    auto *notice = tab->findChild<QLabel *>(u"discountNotice"_s);
    QVERIFY(notice->isVisible());
    QVERIFY(QRect(QPoint(0, 0), size).contains(QRect(notice->mapTo(&page, QPoint(0, 0)), notice->size())));
    QCOMPARE(testsupport::buttonsThatDoNotFit(&page, size), QStringList());
    QCOMPARE(page.session().pay().discount_amount, 0.0);
    QVERIFY(!page.payButton()->isEnabled());
    shot(&page, u"payment_discount_refused_"_s + QString::fromLatin1(QTest::currentDataTag()));
}

// The discount keypad on the order of 411.13: one point in the whole formula, "." after ","
// starts a term of its own, backspace on nothing does nothing. A key that makes a formula the
// sale screen's discount pad refuses is not taken, and a formula worth more than the bill grants
// nothing, each with the pad's message; the record then holds no discount.
void TestPayScreenPage::discountKeys_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("formula");       // as the tab shows it
    QTest::addColumn<QString>("recordFormula"); // as the payment record holds it
    QTest::addColumn<double>("discount");
    QTest::addColumn<int>("refreshes");
    QTest::addColumn<QString>("notice"); // translation key of the tab's notice, empty for none

    auto keys = [](const char *k) { return QString::fromLatin1(k).split(QLatin1Char(' ')); };
    QTest::newRow("one point only") << keys("1 . 5 % , 2 . 5") << u"1.5%,25"_s << u"1.5%,25"_s << 31.17 << 7
                                    << QString();
    QTest::newRow("point after comma") << keys("5 , . 5") << u"5,.5"_s << u"5,.5"_s << 5.5 << 4 << QString();
    QTest::newRow("trailing comma adds nothing")
        << keys("1 0 % ,") << u"10%,"_s << u"10%,"_s << 41.11 << 4 << QString();
    QTest::newRow("10%") << keys("1 0 %") << u"10%"_s << u"10%"_s << 41.11 << 3 << QString();
    QTest::newRow("C applies nothing") << keys("5 0 C") << QString() << QString() << 0.0 << 3 << QString();
    QTest::newRow("backspace on nothing") << keys("back") << QString() << QString() << 0.0 << 0 << QString();
    // Before: "150%" took the whole 411.13 off, twenty nines gave 0.00 and "0.005" 0.01, all
    // without a word; more than the bill was held to the bill.
    QTest::newRow("150%") << keys("1 5 0 %") << u"150"_s << QString() << 0.0 << 4
                          << u"discount_percent_too_large"_s;
    QTest::newRow("twenty nines") << QStringList(20, u"9"_s) << u"9999999"_s << QString() << 0.0 << 20
                                  << u"amount_too_large"_s;
    QTest::newRow("0.005") << keys("0 . 0 0 5") << u"0.00"_s << QString() << 0.0 << 5
                           << u"amount_below_satang"_s;
    QTest::newRow("more than the bill grants nothing")
        << keys("1 0 0 % , 1 0") << u"100%,10"_s << QString() << 0.0 << 7 << u"discount_more_than_bill"_s;
    QTest::newRow("past the bill on the way to a percentage")
        << keys("2 0 0 0 back back %") << u"20%"_s << u"20%"_s << 82.23 << 7 << QString();
}

void TestPayScreenPage::discountKeys()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, formula);
    QFETCH(QString, recordFormula);
    QFETCH(double, discount);
    QFETCH(int, refreshes);
    QFETCH(QString, notice);

    prepare(QStringLiteral("0"));
    PaymentSession session(QStringLiteral("0"), 1, PosScreenModeEnum::posSale);
    ui::PayDiscountTab tab(session);
    QSignalSpy refreshed(session.bloc(), &PayScreenBloc::stateChanged);
    for (const QString &k : keys)
        QTest::mouseClick(tab.findChild<QPushButton *>(QStringLiteral("key_") + k), Qt::LeftButton);
    QCOMPARE(tab.formula(), formula);
    QCOMPARE(session.pay().discount_formula, recordFormula);
    QCOMPARE(holdOf(QStringLiteral("0")).payScreenData.discount_amount, discount);
    QCOMPARE(refreshed.count(), refreshes);
    QCOMPARE(tab.notice(), notice.isEmpty() ? QString() : language(notice));
    QCOMPARE(tab.findChild<QLabel *>(u"discountDisplay"_s)->text(), moneyFormat().format(discount));
    // The figures the page pays by take the discount on show, and no other.
    QCOMPARE(session.reCalc().discount, toSatang(discount));
}

// A coupon of 400.00 is entered on the order of 411.13 before the discount: 50 % is held to the
// 11.13 the coupon leaves, and the tab says so; 1 % is taken whole without a word.
void TestPayScreenPage::discountHeldToWhatPaymentsLeave_data()
{
    QTest::addColumn<QString>("percent");
    QTest::addColumn<double>("discount");
    QTest::addColumn<bool>("told");
    QTest::newRow("50 % held to 11.13") << u"50"_s << 11.13 << true;
    QTest::newRow("1 % taken") << u"1"_s << 4.11 << false;
}

void TestPayScreenPage::discountHeldToWhatPaymentsLeave()
{
    QFETCH(QString, percent);
    QFETCH(double, discount);
    QFETCH(bool, told);
    prepare(QStringLiteral("0"));
    PaymentSession session(QStringLiteral("0"), 1, PosScreenModeEnum::posSale);
    QVERIFY(session.addCoupon(PayCouponModel{u"C1"_s, QString(), 400}).ok());
    ui::PayDiscountTab tab(session);
    for (const QString &k : percent.split(QString(), Qt::SkipEmptyParts) + QStringList{u"%"_s})
        QTest::mouseClick(tab.findChild<QPushButton *>(QStringLiteral("key_") + k), Qt::LeftButton);
    QCOMPARE(session.pay().discount_amount, discount);
    QCOMPARE(tab.notice(), told ? language(u"discount_held_to_due"_s).arg(moneyFormat().format(discount)) : QString());
}

// The line tabs: inert fields until a bank is picked, silent refusal of an incomplete form, a
// message for an amount beyond what is due, the amount following what is due, confirmed delete.
void TestPayScreenPage::lineTabsFollowTheirRules()
{
    prepare(QStringLiteral("0"));
    PayScreenPage page(QStringLiteral("0"), 1, PosScreenModeEnum::posSale, PayScreenPage::Cheque);
    page.resize(1280, 800);
    page.show();
    auto *cheque = qobject_cast<ui::PayChequeTab *>(page.tabView());
    QVERIFY(cheque);
    QVERIFY(step(page, QStringLiteral("click:chequeNumberButton")));
    QVERIFY(!openPad(&page));
    QVERIFY(!cheque->saveData());
    QCOMPARE(cheque->message(), QString());
    QCOMPARE(cheque->form().amount, 411.13);

    QVERIFY(step(page, QStringLiteral("click:bankButton")));
    QVERIFY(step(page, QStringLiteral("bank:KTB")));
    QCOMPARE(cheque->form().bankName, QStringLiteral("ธนาคารกรุงไทย"));
    QVERIFY(step(page, QStringLiteral("click:chequeNumberButton")));
    QVERIFY(step(page, QStringLiteral("pad:77")));
    QVERIFY(step(page, QStringLiteral("click:amountButton")));
    QVERIFY(step(page, QStringLiteral("pad:500")));
    QVERIFY(!cheque->saveData());
    QVERIFY(!cheque->message().isEmpty());
    QVERIFY(step(page, QStringLiteral("click:amountButton")));
    QVERIFY(step(page, QStringLiteral("pad:100.559"))); // the third decimal is not taken
    QVERIFY(cheque->saveData());
    QCOMPARE(page.session().pay().cheque.front().amount, 100.55);
    QCOMPARE(cheque->form().amount, 310.58);
    QCOMPARE(cheque->form().bankCode, QString());
    QCOMPARE(cheque->form().bankName, QStringLiteral("ธนาคารกรุงไทย"));

    // Dismissing the due-date picker keeps the date the form had.
    QVERIFY(step(page, QStringLiteral("click:bankButton")));
    QVERIFY(step(page, QStringLiteral("bank:KTB")));
    const Timestamp due = cheque->form().dueDate;
    QVERIFY(step(page, QStringLiteral("click:dueDateButton")));
    auto *picker = shown<QDialog>(&page, QStringLiteral("datePicker"));
    QVERIFY(picker);
    picker->reject();
    QCOMPARE(cheque->form().dueDate, due);

    QVERIFY(step(page, QStringLiteral("click:deleteButton")));
    auto *confirm = shown<QDialog>(&page, QStringLiteral("confirmDialog"));
    QVERIFY(confirm);
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QCOMPARE(page.session().pay().cheque.size(), std::size_t(1));
    QVERIFY(step(page, QStringLiteral("click:deleteButton")));
    confirm = shown<QDialog>(&page, QStringLiteral("confirmDialog"));
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("confirmButton")), Qt::LeftButton);
    QCOMPARE(page.session().pay().cheque.size(), std::size_t(0));

    // Transfer: lines carry the receiving account's own code, first account or tapped.
    QVERIFY(step(page, QStringLiteral("tab:4")));
    auto *transfer = qobject_cast<ui::PayTransferTab *>(page.tabView());
    QVERIFY(transfer);
    QCOMPARE(transfer->accountCode(), QStringLiteral("123-4-56789-0"));
    QVERIFY(step(page, QStringLiteral("click:account_1")));
    QCOMPARE(transfer->accountCode(), QStringLiteral("987-6-54321-0"));
    QVERIFY(!transfer->saveData()); // no bank yet
    QVERIFY(step(page, QStringLiteral("click:bankButton")));
    QVERIFY(step(page, QStringLiteral("bank:SCB")));
    QVERIFY(transfer->saveData());
    QCOMPARE(page.session().pay().transfer.front().book_bank_code, QStringLiteral("987-6-54321-0"));
    QCOMPARE(page.session().pay().transfer.front().amount, 411.13);

    // On account without a customer: only the message.
    QVERIFY(step(page, QStringLiteral("tab:7")));
    QVERIFY(page.tabView()->findChild<QLabel *>(QStringLiteral("noCustomer")));
    QVERIFY(!page.tabView()->findChild<QPushButton *>(QStringLiteral("amountButton")));
}

void TestPayScreenPage::printFailureOffersReprint()
{
    prepare(QStringLiteral("0"));
    hookCalls().printFails = true;
    PayScreenPage page(QStringLiteral("0"), 1, PosScreenModeEnum::posSale, PayScreenPage::Cash);
    page.resize(1280, 800);
    page.show();
    QVERIFY(step(page, QStringLiteral("click:exactButton")));
    QTest::mouseClick(page.payButton(), Qt::LeftButton);
    QTRY_VERIFY(page.successDialog() != nullptr);
    ui::PaySuccessDialog *dialog = page.successDialog();
    QVERIFY(dialog->warningText() == language(QStringLiteral("bill_saved_print_failed")));
    QVERIFY(dialog->reprintButton()->isVisible());
    QCOMPARE(stored<BillObjectBoxStruct>().size(), std::size_t(1));
    QCOMPARE(hookCalls().uploads, 1);
    shot(dialog, QStringLiteral("payment_success_print_failed"));

    hookCalls().printFails = false;
    QTest::mouseClick(dialog->reprintButton(), Qt::LeftButton);
    QTRY_COMPARE(hookCalls().prints.size(), std::size_t(4));
    QTRY_COMPARE(dialog->warningText(), QString());
    QVERIFY(!dialog->reprintButton()->isVisible());
    QCOMPARE(stored<BillObjectBoxStruct>().size(), std::size_t(1));
}

void TestPayScreenPage::successDialogClosesByItself()
{
    prepare(QStringLiteral("0"));
    PayScreenPage page(QStringLiteral("0"), 1, PosScreenModeEnum::posSale, PayScreenPage::Cash);
    page.setSuccessAutoCloseMs(20);
    page.show();
    QSignalSpy finished(&page, &PayScreenPage::finished);
    QVERIFY(step(page, QStringLiteral("click:exactButton")));
    QTest::mouseClick(page.payButton(), Qt::LeftButton);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.front().front().toBool(), true);
}

void TestPayScreenPage::tabButtonRows_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("rows");
    QTest::newRow("500") << 500.0 << 1;
    QTest::newRow("499.9") << 499.9 << 2;
    QTest::newRow("200") << 200.0 << 2;
    QTest::newRow("199.9") << 199.9 << 3;
}

void TestPayScreenPage::tabButtonRows()
{
    QFETCH(double, width);
    QFETCH(int, rows);
    QCOMPARE(PayScreenPage::tabButtonRows(width), rows);
}

// The sale screen's way in: the order is marked while the page is open, the card tab (another
// helper's) says it is not available yet, and "back" tells the caller nothing was paid.
void TestPayScreenPage::openPayScreenTellsTheCaller()
{
    prepare(QStringLiteral("0"));
    QWidget window;
    window.resize(1280, 800);
    window.show();
    int pushes = 0;
    orderHooks().sendProcessToCustomerDisplay = [&pushes] { ++pushes; };
    std::optional<bool> paid;
    PayScreenPage *page = ui::openPayScreen(&window, QStringLiteral("0"), PosScreenModeEnum::posSale,
                                            PayScreenPage::Card, [&paid](bool p) { paid = p; });
    QCOMPARE(holdOf(QStringLiteral("0")).payScreenActive, std::int64_t(1));
    QCOMPARE(pushes, 1);
    QCOMPARE(page->currentTab(), int(PayScreenPage::Card));
    QVERIFY(page->tabButton(PayScreenPage::Card)->styleSheet().contains(QStringLiteral("#2e7d32")));
    auto *message = qobject_cast<ui::MessagePage *>(page->tabView());
    QVERIFY(message);
    QCOMPARE(message->text(), language(QStringLiteral("payment_tab_not_available")));
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    QCOMPARE(paid, std::optional<bool>(false));
    QCOMPARE(holdOf(QStringLiteral("0")).payScreenActive, std::int64_t(0));
    QCOMPARE(pushes, 2);
    orderHooks().sendProcessToCustomerDisplay = nullptr;
}

// Two refreshes in a row both recalculate, and a "process" push follows once the delay has
// passed; the "pay_screen" push went out when the page opened.
void TestPayScreenPage::refreshesRecalculateAndPush()
{
    prepare(QStringLiteral("0"));
    int payScreenPushes = 0;
    int processPushes = 0;
    orderHooks().sendPayScreenToCustomerDisplay = [&payScreenPushes] { ++payScreenPushes; };
    orderHooks().sendProcessToCustomerDisplay = [&processPushes] { ++processPushes; };
    {
        PayScreenPage page(QStringLiteral("0"), 1, PosScreenModeEnum::posSale, PayScreenPage::Discount);
        page.session().setProcessPushDelay(0);
        QCOMPARE(payScreenPushes, 1);
        QCOMPARE(processPushes, 0);
        page.session().pay().cash_amount = 11.13;
        page.session().refresh();
        QCOMPARE(rowAmount(page, QStringLiteral("total_pay_amount_diff")), 400.0);
        page.session().pay().cash_amount = 411.13;
        page.session().refresh();
        QCOMPARE(rowAmount(page, QStringLiteral("total_pay_amount_diff")), 0.0);
        QVERIFY(page.payButton()->isEnabled());
        QTRY_COMPARE(processPushes, 1);
        page.session().refresh();
        QTRY_COMPARE(processPushes, 2);
    }
    orderHooks().sendPayScreenToCustomerDisplay = nullptr;
    orderHooks().sendProcessToCustomerDisplay = nullptr;
}

// The QR tab (another helper's) completes the payment through its context when a QR payment
// leaves nothing due; "pay" pressed while that completion runs saves no second bill.
void TestPayScreenPage::qrTabCompletesOnce()
{
    prepare(QStringLiteral("0"));
    ui::paymentTabFactories().qr = [](const ui::PaymentTabContext &context, QWidget *parent) -> QWidget * {
        auto *button = new QPushButton(QStringLiteral("QR paid"), parent);
        button->setObjectName(QStringLiteral("qrPaid"));
        QObject::connect(button, &QPushButton::clicked, button, [context] {
            context.pay->qr.push_back(PayQrModel(8.74, QStringLiteral("A"), QStringLiteral("a")));
            context.pay->qr.push_back(PayQrModel(402.39, QStringLiteral("B"), QStringLiteral("b")));
            context.changed();
            QCOMPARE(context.amountRemaining(), 0.0);
            context.completeIfPaid();
        });
        return button;
    };
    PayScreenPage page(QStringLiteral("0"), 1, PosScreenModeEnum::posSale, PayScreenPage::Qr);
    page.show();
    QVERIFY(step(page, QStringLiteral("click:qrPaid")));
    QVERIFY(page.session().saving() || page.session().completed());
    QVERIFY(!page.payButton()->isEnabled());
    QTest::mouseClick(page.payButton(), Qt::LeftButton);
    QTRY_VERIFY(page.successDialog() != nullptr);
    QCOMPARE(stored<BillObjectBoxStruct>().size(), std::size_t(1));
    QCOMPARE(stored<BillObjectBoxStruct>().front().sum_qr_code, 411.13);
    QCOMPARE(stored<BillObjectBoxStruct>().front().pay_cash_change, 0.0);
    ui::paymentTabFactories().qr = nullptr;
}

// The card tab (typed line and terminal amount) and the QR split take at most what payments
// other than cash may still cover, as the cheque, coupon, transfer and on-account tabs do: a
// 411.13 bill does not take 4,111.30 on a card.
void TestPayScreenPage::cardAndQrAmountsOverTheDueAreRefused()
{
    prepare(QStringLiteral("0"));
    installRealCardAndQrTabs();
    PayScreenPage page(QStringLiteral("0"), 1, PosScreenModeEnum::posSale, PayScreenPage::Card);
    page.resize(1280, 800);
    page.show();
    auto *card = qobject_cast<ui::CardTab *>(page.tabView());
    QVERIFY(card);
    const QString overDue = language(QStringLiteral("pay_amount_over_due"));

    card->selectBank(QStringLiteral("KTB"), QStringLiteral("ธนาคารกรุงไทย"));
    card->setCardNumber(QStringLiteral("4111111111111234"));
    card->setAmountText(QStringLiteral("4111.30"));
    QVERIFY(!card->saveData());
    QCOMPARE(card->refusal(), overDue);
    QVERIFY(page.session().pay().credit_card.empty());
    QCoreApplication::processEvents();
    QVERIFY(shown<QLabel>(&page, QStringLiteral("refusalMessage")));

    // On the terminal the customer is not charged at all.
    card->payOnTerminal();
    ui::CardEntryDialog *amount = card->terminalAmountDialog();
    QVERIFY(amount);
    amount->field()->setText(QStringLiteral("4111.30"));
    Q_EMIT amount->findChild<QDialogButtonBox *>()->accepted();
    QVERIFY(!testsupport::openDialog<ui::EdcSalePage>());
    auto *message = testsupport::openDialog<QDialog>(QStringLiteral("messageDialog"));
    QVERIFY(message);
    message->reject();
    amount->reject();

    // The amount due fits.
    card->selectBank(QStringLiteral("KTB"), QStringLiteral("ธนาคารกรุงไทย"));
    card->setCardNumber(QStringLiteral("4111111111111234"));
    card->setAmountText(QStringLiteral("400"));
    QVERIFY(card->saveData());
    QCOMPARE(card->refusal(), QString());
    QCOMPARE(page.session().pay().credit_card.front().amount, 400.0);

    // The QR split: 11.13 is still open to payments other than cash.
    page.selectTab(PayScreenPage::Qr);
    auto *qr = qobject_cast<ui::QrTab *>(page.tabView());
    QVERIFY(qr);
    qr->setSplitAmountText(QStringLiteral("50"));
    QCOMPARE(qr->splitAmount(), qint64(0));
    message = testsupport::openDialog<QDialog>(QStringLiteral("messageDialog"));
    QVERIFY(message);
    QVERIFY(message->findChild<QLabel *>() != nullptr);
    message->reject();
    qr->setSplitAmountText(QStringLiteral("11.13"));
    QCOMPARE(qr->splitAmount(), qint64(1113));
    removeCardAndQrTabs();
}

// A return pays the customer back, so nothing on its payment page may charge the customer: the
// card tab's terminal button and the QR tab's terminal and provider buttons are refused with a
// message, send nothing to the terminal and show no QR to pay. The refund is made on the terminal
// itself and its card line typed by hand, which records.
void TestPayScreenPage::aReturnChargesNothing()
{
    prepare(QStringLiteral("0"), 2);
    installRealCardAndQrTabs();
    standin::CardTerminalStandIn terminal;
    if (!terminal.open())
        QSKIP("no pseudo-terminal to stand in for the card terminal");
    platform::installEdcSerialLink();
    edc::edcDeviceName() = terminal.slavePath();
    PayScreenPage page(QStringLiteral("0"), 2, PosScreenModeEnum::posReturn, PayScreenPage::Qr);
    page.resize(1280, 800);
    page.show();
    const QString refused = language(QStringLiteral("edc_no_charge_on_return"));
    auto refusalShown = [&refused] {
        auto *message = testsupport::openDialog<QDialog>(QStringLiteral("messageDialog"));
        const bool shown = message && message->findChild<QLabel *>()->text() == refused;
        if (message)
            message->reject();
        return shown;
    };

    auto *qr = qobject_cast<ui::QrTab *>(page.tabView());
    QVERIFY(qr);
    for (const QString &button : {u"edcQrButton"_s, u"provider_0812345678"_s, u"provider_GBTHAIQR"_s}) {
        QVERIFY2(step(page, QStringLiteral("click:") + button), qPrintable(button));
        QVERIFY2(refusalShown(), qPrintable(button));
        QVERIFY(!testsupport::openDialog<ui::QrPaymentDialog>());
        QVERIFY(!testsupport::openDialog<ui::EdcSalePage>());
    }
    QVERIFY(!qr->payOnTerminal(41113));
    QVERIFY(refusalShown());
    QVERIFY(page.session().pay().qr.empty());

    page.selectTab(PayScreenPage::Card);
    auto *card = qobject_cast<ui::CardTab *>(page.tabView());
    QVERIFY(card);
    QVERIFY(step(page, QStringLiteral("click:terminalButton")));
    QVERIFY(refusalShown());
    QVERIFY(!card->terminalAmountDialog());
    QVERIFY(!card->startTerminalSale(41113));
    QVERIFY(refusalShown());
    QVERIFY(!testsupport::openDialog<ui::EdcSalePage>());

    card->selectBank(QStringLiteral("KTB"), QStringLiteral("ธนาคารกรุงไทย"));
    card->setCardNumber(QStringLiteral("4111111111111234"));
    card->setApprovalCode(QStringLiteral("R12345"));
    card->setAmountText(QStringLiteral("411.13"));
    QVERIFY(card->saveData());
    QCOMPARE(page.session().pay().credit_card.size(), std::size_t(1));
    QCOMPARE(page.session().pay().credit_card.front().amount, 411.13);
    QCOMPARE(page.session().pay().credit_card.front().approved_code, QStringLiteral("R12345"));

    QTest::qWait(50); // time for anything sent to reach the terminal
    QVERIFY(terminal.rawReceived().isEmpty());
    removeCardAndQrTabs();
}

// From "pay" on, the tabs are locked; whatever still changes the working record while the bill
// number is awaited does not reach the bill, which holds the payments of the press.
void TestPayScreenPage::pageIsLockedWhileTheBillIsSaved()
{
    prepare(QStringLiteral("T-5"));
    putTable(QStringLiteral("5"), 2);
    installRealCardAndQrTabs();
    holdOf(QStringLiteral("T-5"))
        .payScreenData.credit_card.push_back(
            {u"ACC-KB-01"_s, u"VISA"_s, u"วีซ่า"_s, u"1234"_s, u"A1"_s, 411.13});
    PayScreenPage page(QStringLiteral("T-5"), 1, PosScreenModeEnum::posSale, PayScreenPage::Card);
    page.resize(1280, 800);
    page.show();
    QCoreApplication::processEvents();
    QVERIFY(page.payButton()->isEnabled());
    QTest::mouseClick(page.payButton(), Qt::LeftButton);
    QVERIFY(!page.tabView()->isEnabled());
    QVERIFY(!page.tabButton(PayScreenPage::Cash)->isEnabled());
    auto *remove = page.tabView()->findChild<QPushButton *>(QStringLiteral("deleteButton"));
    QVERIFY(remove);
    QVERIFY(!remove->isEnabled());
    page.session().pay().credit_card.clear(); // the bill number is not there yet
    QTRY_VERIFY(page.successDialog() != nullptr);
    const auto bills = stored<BillObjectBoxStruct>();
    QCOMPARE(bills.size(), std::size_t(1));
    QCOMPARE(bills.front().sum_credit_card, 411.13);
    const auto payments = BillPayObjectBoxStruct::listFromJsonText(bills.front().pay_json);
    QVERIFY(payments.ok());
    QCOMPARE(payments->size(), std::size_t(1));
    removeCardAndQrTabs();
}

// Every tab with sample Thai data, saved for review under <build>/screenshots; the card and QR
// tabs as installed in the terminal, with the banks' and providers' pictures.
void TestPayScreenPage::everyTabScreenshot()
{
    installRealCardAndQrTabs();
    prepare(QStringLiteral("T-5"));
    PosHoldProcessModel &order = holdOf(QStringLiteral("T-5"));
    order.customerCode = QStringLiteral("M-0042");
    order.customerName = QStringLiteral("คุณสมชาย ใจดี");
    PayScreenPage page(QStringLiteral("T-5"), 1, PosScreenModeEnum::posSale, PayScreenPage::Cash);
    page.resize(1280, 800);
    page.show();
    PaymentSession &s = page.session();
    s.cashAddNote(100);
    s.applyDiscountFormula(QStringLiteral("5%"));
    QVERIFY(s.addCheque({kNow, QStringLiteral("KTB"), QStringLiteral("ธนาคารกรุงไทย"), QStringLiteral("0012"),
                         QStringLiteral("4455667"), 50})
                .ok());
    QVERIFY(s.addCoupon({QStringLiteral("1001"), QStringLiteral("คูปองวันเกิด"), 30}).ok());
    QVERIFY(s.addCoupon({QStringLiteral("1002"), QString(), 20}).ok());
    QVERIFY(s.addTransfer({QStringLiteral("123-4-56789-0"), QStringLiteral("SCB"),
                           QStringLiteral("ธนาคารไทยพาณิชย์"), 60})
                .ok());
    QVERIFY(s.setCreditAmount(40).ok());
    s.pay().credit_card.push_back({u"ACC-KB-01"_s, u"VISA"_s, u"วีซ่า"_s, u"1234"_s, u"778899"_s, 20});
    s.pay().qr.push_back(
        PayQrModel(10, u"0812345678"_s, u"พร้อมเพย์"_s, u"โต๊ะ 5"_s, posConfig().qrcodes.front().logo));
    s.refresh();
    const char *names[] = {"cash", "discount", "qr", "card", "transfer", "cheque", "coupon", "credit"};
    for (int t = 0; t < PayScreenPage::TabCount; ++t) {
        page.selectTab(t);
        QVERIFY(!shot(&page, QStringLiteral("payment_tab_") + QString::fromLatin1(names[t])).isEmpty());
    }

    // A phone stacks the summary below the tabs.
    appState().deviceMode = DeviceModeEnum::androidPhone;
    PayScreenPage phone(QStringLiteral("T-5"), 1, PosScreenModeEnum::posSale, PayScreenPage::Cash);
    phone.resize(400, 860);
    phone.show();
    QVERIFY(!shot(&phone, QStringLiteral("payment_phone_cash")).isEmpty());
    QVERIFY(phone.payButton()->geometry().top() > phone.tabView()->geometry().bottom());
    appState().deviceMode = DeviceModeEnum::linuxDesktop;

    // The QR dialog of a provider with its picture.
    ui::QrPaymentDialog dialog(posConfig().qrcodes.front(), 41113, &page);
    dialog.show();
    dialog.start();
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("providerLogo"))->property("hasPicture").toBool());
    QVERIFY(!shot(&dialog, QStringLiteral("payment_qr_dialog_with_picture")).isEmpty());
    dialog.reject();
    removeCardAndQrTabs();
}

// In Thai and in English, on a till's screen of 1024x768, 1366x768 and 1920x1080: the payment
// screen opens over the root window as it does in the terminal, and it and every window on show
// lie inside the screen; on every tab each button lies inside the window, uncovered and wide
// enough for its text, and the summary shows whole; a cashier pays by touch alone, tapping a
// banknote and "pay", and the success dialog's OK.
void TestPayScreenPage::fitsEverySize_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QSize>("size");
    for (const char *lang : {"th", "en"})
        for (QSize size : {QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080)})
            QTest::addRow("%s %dx%d", lang, size.width(), size.height()) << QString::fromLatin1(lang) << size;
}

void TestPayScreenPage::fitsEverySize()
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
    prepare(QStringLiteral("0"));
    // The terminal's window, maximised on its screen, with the sale screen's place taken by a
    // stand-in page; the payment screen opens over it.
    app::RootWindow root;
    root.push(new QWidget);
    ui::showOnScreen(&root);
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    bool paid = false;
    QPointer<PayScreenPage> page = ui::openPayScreen(&root, QStringLiteral("0"), PosScreenModeEnum::posSale,
                                                     PayScreenPage::Cash, [&paid](bool p) { paid = p; });
    QVERIFY(page);
    page->setSuccessAutoCloseMs(600000);
    QWidget *frame = page->window();
    QVERIFY(frame != &root);
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QCoreApplication::processEvents();
    QStringList off = zelu::testsupport::windowsOffScreen();
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u"; "_s)));
    for (int tab = PayScreenPage::TabCount - 1; tab >= 0; --tab) {
        page->selectTab(tab);
        const QStringList unfit = zelu::testsupport::buttonsThatDoNotFit(frame, frame->size());
        QVERIFY2(unfit.isEmpty(), qPrintable(QStringLiteral("tab %1: ").arg(tab) + unfit.join(u"; "_s)));
        off = zelu::testsupport::windowsOffScreen();
        QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("tab %1: ").arg(tab) + off.join(u"; "_s)));
        QString missed = zelu::testsupport::cashierTaps(page->tabButton(tab));
        QVERIFY2(missed.isEmpty(), qPrintable(missed));
    }
    // The pads and pickers the tabs open lie inside the screen too, their keys in reach.
    const std::tuple<int, const char16_t *, const char16_t *> openers[] = {
        {PayScreenPage::Coupon, u"couponNumberButton", u"payNumberPad"},
        {PayScreenPage::Transfer, u"bankButton", u"bankPicker"},
        {PayScreenPage::Cheque, u"bankButton", u"bankPicker"}};
    for (const auto &[tab, opener, dialogName] : openers) {
        page->selectTab(tab);
        QCoreApplication::processEvents();
        QString missed = zelu::testsupport::cashierTaps(shown<QPushButton>(page, QString::fromUtf16(opener)));
        QVERIFY2(missed.isEmpty(), qPrintable(missed));
        QPointer<QDialog> dialog = testsupport::openDialog<QDialog>(QString::fromUtf16(dialogName));
        QVERIFY2(dialog, qPrintable(QString::fromUtf16(dialogName)));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        off = zelu::testsupport::windowsOffScreen();
        QVERIFY2(off.isEmpty(), qPrintable(QString::fromUtf16(dialogName) + u": "_s + off.join(u"; "_s)));
        for (QPushButton *key : dialog->findChildren<QPushButton *>()) {
            missed = zelu::testsupport::cashierReaches(key);
            QVERIFY2(missed.isEmpty(), qPrintable(QString::fromUtf16(dialogName) + u": "_s + missed));
        }
        dialog->reject();
        QTRY_VERIFY(!dialog || !dialog->isVisible());
    }
    page->selectTab(PayScreenPage::Cash);
    QCOMPARE(page->currentTab(), int(PayScreenPage::Cash));
    for (const QString &control : {u"exactButton"_s, u"key_7"_s, u"key_C"_s, u"note_1000"_s, u"note_20"_s}) {
        QWidget *w = shown<QPushButton>(page, control);
        const QRect at = w ? QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) : QRect();
        QVERIFY2(w && w->height() >= 40 && frame->screen()->availableGeometry().contains(at),
                 qPrintable(control));
    }
    // "back" shows whole and takes a tap where it shows; tapping it would leave the page.
    const QRect back(page->backButton()->mapToGlobal(QPoint(0, 0)), page->backButton()->size());
    QVERIFY2(frame->screen()->availableGeometry().contains(back) && page->backButton()->height() >= 40,
             "back");
    QVERIFY(page->backButton()->isVisible());
    QCOMPARE(frame->childAt(page->backButton()->mapTo(frame, page->backButton()->rect().center())),
             page->backButton());
    QString missed = zelu::testsupport::cashierTaps(shown<QPushButton>(page, u"note_500"_s));
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    // The summary's rows are made afresh at each change and show once laid out.
    const auto allRowsShown = [&page] {
        for (const ui::PaySummaryRow &row : page->shownRows())
            if (!shown<QWidget>(page, u"row_"_s + row.key))
                return false;
        return true;
    };
    QTRY_VERIFY(allRowsShown());
    const QRect window = frame->rect();
    for (const ui::PaySummaryRow &row : page->shownRows()) {
        QWidget *line = shown<QWidget>(page, u"row_"_s + row.key);
        QVERIFY2(window.contains(QRect(line->mapTo(frame, QPoint(0, 0)), line->size())), qPrintable(row.key));
        auto *amount = line->findChild<QLabel *>(u"amount"_s);
        QVERIFY2(amount->width() >= amount->sizeHint().width(), qPrintable(row.key + u" amount cut"_s));
    }
    shot(frame, QStringLiteral("fit_payment_%1_%2x%3").arg(lang).arg(size.width()).arg(size.height()));
    missed = zelu::testsupport::cashierTaps(page->payButton());
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    QTRY_VERIFY(page->successDialog() && page->successDialog()->isVisible());
    ui::PaySuccessDialog *success = page->successDialog();
    QCoreApplication::processEvents();
    off = zelu::testsupport::windowsOffScreen();
    QVERIFY2(off.isEmpty(), qPrintable(u"success: "_s + off.join(u"; "_s)));
    shot(success,
         QStringLiteral("fit_payment_success_%1_%2x%3").arg(lang).arg(size.width()).arg(size.height()));
    missed = zelu::testsupport::cashierTaps(success->okButton());
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    QTRY_VERIFY(paid);
    QTRY_VERIFY(!page);
}

// The card terminal's pages as the cashier meets them on the payment screen, on each till screen
// in Thai and in English: the amount asked first, the page that waits for the terminal, and its
// approval with an OK that reads as one; each lies inside the screen and its buttons take a tap.
void TestPayScreenPage::cardApprovalFitsTheScreen_data()
{
    fitsEverySize_data();
}

void TestPayScreenPage::cardApprovalFitsTheScreen()
{
    QFETCH(QString, lang);
    QFETCH(QSize, size);
    ZELU_ON_SCREEN_OF(size);
    appState().userLanguage = lang;
    languageSelect();
    const auto restore = qScopeGuard([] {
        appState().userLanguage = u"th"_s;
        languageSelect();
        removeCardAndQrTabs();
    });
    prepare(QStringLiteral("0"));
    installRealCardAndQrTabs();
    standin::CardTerminalStandIn terminal;
    if (!terminal.open())
        QSKIP("no pseudo-terminal to stand in for the card terminal");
    platform::installEdcSerialLink();
    edc::edcDeviceName() = terminal.slavePath();
    edc::Sale::Timing &timing = ui::EdcSalePage::defaultTiming();
    const edc::Sale::Timing before = timing;
    timing.sendDelayMs = 1;
    timing.successHoldMs = 600000; // the approval stays until the cashier's OK
    const auto restoreTiming = qScopeGuard([&timing, before] { timing = before; });

    app::RootWindow root;
    root.push(new QWidget);
    ui::showOnScreen(&root);
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QPointer<PayScreenPage> page = ui::openPayScreen(&root, QStringLiteral("0"), PosScreenModeEnum::posSale,
                                                     PayScreenPage::Card, [](bool) {});
    QVERIFY(QTest::qWaitForWindowExposed(page->window()));
    const QString suffix = QStringLiteral("_%1_%2x%3").arg(lang).arg(size.width()).arg(size.height());
    QString missed = zelu::testsupport::cashierTaps(shown<QPushButton>(page, u"terminalButton"_s));
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    QPointer<ui::CardEntryDialog> amount =
        qobject_cast<ui::CardTab *>(page->tabView())->terminalAmountDialog();
    QVERIFY(amount);
    QVERIFY(QTest::qWaitForWindowExposed(amount));
    QStringList off = zelu::testsupport::windowsOffScreen();
    QVERIFY2(off.isEmpty(), qPrintable(u"amount: "_s + off.join(u"; "_s)));
    shot(amount, u"fit_card_amount"_s + suffix);
    QPushButton *confirm = nullptr;
    for (QPushButton *b : amount->findChildren<QPushButton *>())
        if (b->text() == language(u"confirm"_s))
            confirm = b;
    missed = zelu::testsupport::cashierTaps(confirm);
    QVERIFY2(missed.isEmpty(), qPrintable(u"amount: "_s + missed));
    QPointer<ui::EdcSalePage> sale = testsupport::openDialog<ui::EdcSalePage>();
    QVERIFY(sale);
    QTRY_COMPARE_WITH_TIMEOUT(sale->screenName(), u"success"_s, 10000);
    QCoreApplication::processEvents();
    off = zelu::testsupport::windowsOffScreen();
    QVERIFY2(off.isEmpty(), qPrintable(u"approval: "_s + off.join(u"; "_s)));
    const QStringList unfit = zelu::testsupport::buttonsThatDoNotFit(sale, sale->size());
    QVERIFY2(unfit.isEmpty(), qPrintable(u"approval: "_s + unfit.join(u"; "_s)));
    shot(sale, u"fit_card_approval"_s + suffix);
    QCOMPARE(sale->okButton()->text(), language(u"ok"_s));
    missed = zelu::testsupport::cashierTaps(sale->okButton());
    QVERIFY2(missed.isEmpty(), qPrintable(u"approval: "_s + missed));
    QTRY_VERIFY(!sale);
    QCOMPARE(page->session().pay().credit_card.size(), std::size_t(1));
    QCOMPARE(page->session().pay().credit_card.front().amount, 411.13);
    QTRY_VERIFY(!amount);
    page->backButton()->click();
    QTRY_VERIFY(!page);
}

// A silent card terminal through an evening's card sales on the payment screen, on each till
// screen in Thai and in English. Sale A (the whole 411.13) waits on a terminal that says nothing:
// the page says what it waits for and the amount; after the terminal's time-out the cashier leaves
// it through the question, and the amount dialog goes with the page. Sale B (100.00) gets a plain
// approval: the question whose sale it is cannot be dismissed; the cashier says the earlier one,
// and the notice of A's approval shows. B's own approval then comes: the notice waits while B's
// approval shows its figures, and shows again once B's page is closed. Sale C (what is left) is
// left too; the rest is paid in cash, and C's late approval waits while the change shows. Every
// window lies inside the screen at each step, and each of its buttons takes a tap.
void TestPayScreenPage::cardTerminalNoticesFitAndWait_data()
{
    fitsEverySize_data();
}

void TestPayScreenPage::cardTerminalNoticesFitAndWait()
{
    QFETCH(QString, lang);
    QFETCH(QSize, size);
    ZELU_ON_SCREEN_OF(size);
    appState().userLanguage = lang;
    languageSelect();
    const auto restore = qScopeGuard([] {
        appState().userLanguage = u"th"_s;
        languageSelect();
        removeCardAndQrTabs();
        edc::stopLateListener();
    });
    prepare(QStringLiteral("0"));
    installRealCardAndQrTabs();
    standin::CardTerminalStandIn terminal;
    if (!terminal.open())
        QSKIP("no pseudo-terminal to stand in for the card terminal");
    terminal.setScript(standin::CardTerminalStandIn::Script::silent);
    const QString port = terminal.stablePath();
    QVERIFY(!port.isEmpty());
    platform::installEdcSerialLink();
    edc::edcDeviceName() = port;
    edc::Sale::Timing &timing = ui::EdcSalePage::defaultTiming();
    const edc::Sale::Timing before = timing;
    timing.sendDelayMs = 1;
    timing.silenceMs = 1000;       // the terminal's time-out, short for the test
    timing.successHoldMs = 600000; // an approval stays until the cashier's OK
    const auto restoreTiming = qScopeGuard([&timing, before] { timing = before; });
    const QString suffix = QStringLiteral("_%1_%2x%3").arg(lang).arg(size.width()).arg(size.height());

    // The window inside the screen, and every button of it whole and in reach.
    const auto fits = [](QWidget *window, const QString &what) -> QString {
        if (!window || !window->isVisible())
            return what + u": not shown"_s;
        if (const QStringList off = zelu::testsupport::windowsOffScreen(); !off.isEmpty())
            return what + u": "_s + off.join(u"; "_s);
        for (QPushButton *b : window->findChildren<QPushButton *>())
            if (b->isVisibleTo(window) && b->window() == window)
                if (QString why = zelu::testsupport::cashierReaches(b); !why.isEmpty())
                    return what + u": "_s + why;
        return {};
    };
    // The terminal's notice showing now, or null.
    const auto notice = [] {
        QDialog *told = testsupport::openDialog<QDialog>(u"messageDialog"_s);
        return told && told->findChild<QLabel *>() ? told : nullptr;
    };
    const auto noticeText = [&notice] {
        return notice() ? notice()->findChild<QLabel *>()->text() : QString();
    };
    const auto confirmOf = [](QWidget *dialog) -> QPushButton * {
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == language(u"confirm"_s))
                return b;
        return nullptr;
    };

    app::RootWindow root;
    root.push(new QWidget);
    ui::showOnScreen(&root);
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QPointer<PayScreenPage> page = ui::openPayScreen(&root, QStringLiteral("0"), PosScreenModeEnum::posSale,
                                                     PayScreenPage::Card, [](bool) {});
    QVERIFY(QTest::qWaitForWindowExposed(page->window()));
    page->setSuccessAutoCloseMs(600000);
    auto *tab = qobject_cast<ui::CardTab *>(page->tabView());
    QVERIFY(tab);

    // Opens the terminal's page for `amountText` (the amount asked, when empty) from the terminal
    // button, through the amount dialog.
    const auto startSale = [&](const QString &amountText, QPointer<ui::CardEntryDialog> &amount) {
        QString missed = zelu::testsupport::cashierTaps(shown<QPushButton>(page, u"terminalButton"_s));
        QVERIFY2(missed.isEmpty(), qPrintable(missed));
        amount = tab->terminalAmountDialog();
        QVERIFY(amount);
        QVERIFY(QTest::qWaitForWindowExposed(amount));
        if (!amountText.isEmpty())
            amount->field()->setText(amountText);
        missed = fits(amount, u"amount"_s);
        QVERIFY2(missed.isEmpty(), qPrintable(missed));
        missed = zelu::testsupport::cashierTaps(confirmOf(amount));
        QVERIFY2(missed.isEmpty(), qPrintable(u"amount: "_s + missed));
    };
    // Leaves the page after the terminal's time-out, through the question.
    const auto leave = [&](QPointer<ui::EdcSalePage> &sale, const QString &shotName) {
        QTRY_VERIFY_WITH_TIMEOUT(!sale || sale->leaveButton()->isVisible(), 10000);
        QVERIFY(sale);
        QString missed = fits(sale, u"the page after the silence"_s);
        QVERIFY2(missed.isEmpty(), qPrintable(missed));
        missed = zelu::testsupport::cashierTaps(sale->leaveButton());
        QVERIFY2(missed.isEmpty(), qPrintable(missed));
        QPointer<QDialog> question = testsupport::openDialog<QDialog>(u"confirmDialog"_s);
        QVERIFY(question);
        QVERIFY(QTest::qWaitForWindowExposed(question));
        QCoreApplication::processEvents();
        missed = fits(question, u"leave question"_s);
        if (!shotName.isEmpty()) {
            shot(question, shotName + suffix);
            shotOver(sale, question, shotName + u"_over_the_page"_s + suffix);
        }
        QVERIFY2(missed.isEmpty(), qPrintable(missed));
        missed = standsApart(question, sale);
        QVERIFY2(missed.isEmpty(), qPrintable(u"leave question: "_s + missed));
        missed = zelu::testsupport::cashierTaps(confirmOf(question));
        QVERIFY2(missed.isEmpty(), qPrintable(missed));
        QTRY_VERIFY(!sale);
    };

    // Sale A: 411.13, and the terminal says nothing.
    QPointer<ui::CardEntryDialog> amountA;
    startSale(QString(), amountA);
    if (QTest::currentTestFailed())
        return;
    QPointer<ui::EdcSalePage> saleA = testsupport::openDialog<ui::EdcSalePage>();
    QVERIFY(saleA);
    QTRY_COMPARE_WITH_TIMEOUT(terminal.requests().size(), 1, 10000);
    const QByteArray requestA = terminal.requests().at(0);
    QVERIFY(saleA);
    QCOMPARE(saleA->screenName(), u"waiting"_s);
    const QString waitingA = saleA->shownText();
    QVERIFY2(waitingA.contains(language(u"edc_waiting_for_answer"_s)) && waitingA.contains(u"411.13"_s),
             qPrintable(waitingA));
    shot(saleA, u"fit_card_waiting"_s + suffix);
    leave(saleA, u"fit_card_leave_question"_s);
    if (QTest::currentTestFailed())
        return;
    // The page took its amount dialog with it: nothing left to tap that starts another charge.
    QTRY_VERIFY(!amountA || !amountA->isVisible());
    QVERIFY(page->session().pay().credit_card.empty());

    // Sale B: 100.00; a plain approval, which the cashier gives to A.
    QPointer<ui::CardEntryDialog> amountB;
    startSale(u"100.00"_s, amountB);
    if (QTest::currentTestFailed())
        return;
    QPointer<ui::EdcSalePage> saleB = testsupport::openDialog<ui::EdcSalePage>();
    QVERIFY(saleB);
    QTRY_COMPARE_WITH_TIMEOUT(terminal.requests().size(), 2, 10000);
    const QByteArray requestB = terminal.requests().at(1);
    terminal.approvalCode = u"AAA411"_s;
    terminal.sendRaw(terminal.plainApproval("20"));
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::openDialog<QDialog>(u"edcWhichSaleDialog"_s) || !saleB, 10000);
    QVERIFY(saleB);
    QPointer<QDialog> which = testsupport::openDialog<QDialog>(u"edcWhichSaleDialog"_s);
    QVERIFY(QTest::qWaitForWindowExposed(which));
    QCoreApplication::processEvents();
    QString missed = fits(which, u"which sale"_s);
    shot(which, u"fit_card_which_sale"_s + suffix);
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    missed = zelu::testsupport::cashierTaps(which->findChild<QPushButton *>(u"earlierSaleButton"_s));
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    QTRY_VERIFY(!which);
    QTRY_VERIFY(notice());
    QVERIFY(QTest::qWaitForWindowExposed(notice()));
    QCoreApplication::processEvents();
    missed = fits(notice(), u"late approval"_s);
    shot(notice(), u"fit_card_late_approval"_s + suffix);
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    missed = standsApart(notice(), saleB);
    QVERIFY2(missed.isEmpty(), qPrintable(u"late approval: "_s + missed));
    QVERIFY2(noticeText().contains(u"AAA411"_s) && noticeText().contains(u"411.13"_s),
             qPrintable(noticeText()));

    // B's own approval, the notice still open: it waits while B's figures show.
    terminal.approvalCode = u"BBB100"_s;
    terminal.sendRaw(terminal.replyFrame(requestB, "00"));
    QTRY_VERIFY_WITH_TIMEOUT(!saleB || saleB->screenName() == u"success"_s, 10000);
    QVERIFY(saleB);
    QCoreApplication::processEvents();
    QVERIFY2(!notice(), qPrintable(u"a notice lies over the approval: "_s + noticeText()));
    missed = fits(saleB, u"approval"_s);
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    missed = zelu::testsupport::cashierTaps(saleB->okButton());
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    QTRY_VERIFY(!saleB);
    QTRY_VERIFY(notice());
    QVERIFY2(noticeText().contains(u"AAA411"_s), qPrintable(noticeText()));
    missed = fits(notice(), u"late approval after the approval"_s);
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    missed = zelu::testsupport::cashierTaps(notice()->findChild<QPushButton *>(u"closeButton"_s));
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    QTRY_VERIFY(!notice());
    QTRY_VERIFY(!amountB || !amountB->isVisible());
    QCOMPARE(page->session().pay().credit_card.size(), std::size_t(1));
    QCOMPARE(page->session().pay().credit_card.front().approved_code, u"BBB100"_s);

    // Sale C: the 311.13 left, left after the silence; the rest is paid in cash.
    QPointer<ui::CardEntryDialog> amountC;
    startSale(QString(), amountC);
    if (QTest::currentTestFailed())
        return;
    QPointer<ui::EdcSalePage> saleC = testsupport::openDialog<ui::EdcSalePage>();
    QVERIFY(saleC);
    QPointer<edc::Sale> listening = saleC->sale();
    QTRY_COMPARE_WITH_TIMEOUT(terminal.requests().size(), 3, 10000);
    const QByteArray requestC = terminal.requests().at(2);
    QVERIFY(listening);
    QCOMPARE(listening->satang(), qint64(31113));
    leave(saleC, QString());
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(!amountC || !amountC->isVisible());
    page->selectTab(PayScreenPage::Cash);
    QVERIFY(step(*page, u"click:note_500"_s));
    missed = zelu::testsupport::cashierTaps(page->payButton());
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    QTRY_VERIFY(page->successDialog() && page->successDialog()->isVisible());
    QPointer<ui::PaySuccessDialog> success = page->successDialog();
    terminal.approvalCode = u"CCC311"_s;
    terminal.sendRaw(terminal.replyFrame(requestC, "00"));
    QTRY_VERIFY_WITH_TIMEOUT(!listening || listening->status() == edc::SaleStatus::Success, 10000);
    QCoreApplication::processEvents();
    QVERIFY2(!notice(), qPrintable(u"a notice lies over the change: "_s + noticeText()));
    QVERIFY(success && success->isVisible());
    missed = zelu::testsupport::cashierTaps(success->okButton());
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    QTRY_VERIFY(!page);
    QTRY_VERIFY(notice());
    QVERIFY(QTest::qWaitForWindowExposed(notice()));
    QCoreApplication::processEvents();
    QVERIFY2(noticeText().contains(u"CCC311"_s) && noticeText().contains(u"311.13"_s),
             qPrintable(noticeText()));
    missed = fits(notice(), u"late approval after the bill"_s);
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    notice()->accept();
}

// The card and QR tabs as a shop sets them up (a card account with a long Thai name, a connected
// terminal), at the smallest and the largest window: every picture button's caption lies whole
// inside its button, with room above and below the line for Thai marks, and the tab scrolls only
// up and down.
void TestPayScreenPage::cardAndQrCaptionsShowWhole_data()
{
    fitsEverySize_data();
}

void TestPayScreenPage::cardAndQrCaptionsShowWhole()
{
    QFETCH(QSize, size);
    prepare(QStringLiteral("0"));
    installRealCardAndQrTabs();
    ProfileCreditCardModel kbank = posConfig().creditcards.front();
    kbank.names = QList<LanguageDataModel>{{u"th"_s, u"บัตรเครดิต กสิกร"_s}};
    posConfig().creditcards.front() = kbank;
    holdOf(QStringLiteral("0"))
        .payScreenData.credit_card.push_back(
            {u"ACC-KB-01"_s, u"KBANK"_s, u"ธนาคารกสิกรไทย"_s, u"1234"_s, u"778899"_s, 400});
    PayScreenPage page(QStringLiteral("0"), 1, PosScreenModeEnum::posSale, PayScreenPage::Card);
    for (const int tab : {int(PayScreenPage::Card), int(PayScreenPage::Qr)}) {
        page.selectTab(tab);
        const QStringList unfit = zelu::testsupport::buttonsThatDoNotFit(&page, size);
        QVERIFY2(unfit.isEmpty(), qPrintable(unfit.join(u"; "_s)));
        QStringList cut;
        for (QLabel *caption : page.tabView()->findChildren<QLabel *>(QStringLiteral("caption"))) {
            if (!caption->isVisibleTo(&page))
                continue;
            auto *button = qobject_cast<QWidget *>(caption->parent());
            const QRect room = caption->contentsRect();
            const QFontMetrics fm = caption->fontMetrics();
            // The ink of the text, marks above and below the line included, laid out as the label
            // lays it out.
            const int flags = Qt::AlignCenter | (caption->wordWrap() ? Qt::TextWordWrap : 0);
            const QRect needed = fm.boundingRect(QRect(0, 0, room.width(), 10000), flags, caption->text());
            const QRect ink = fm.boundingRect(caption->text().section(QLatin1Char('\n'), 0, 0));
            const int lines = needed.height() / std::max(1, fm.lineSpacing());
            const int inkHeight = std::max(fm.height(), ink.height()) * std::max(1, lines);
            const bool inside = button->rect().contains(caption->geometry());
            if (needed.width() > room.width() || inkHeight > room.height() || !inside)
                cut.append(QStringLiteral("\"%1\" needs %2x%3 in %4x%5%6")
                               .arg(caption->text())
                               .arg(needed.width())
                               .arg(inkHeight)
                               .arg(room.width())
                               .arg(room.height())
                               .arg(inside ? QString() : u", outside its button"_s));
        }
        const auto areas = page.tabView()->findChildren<QAbstractScrollArea *>();
        for (QAbstractScrollArea *area : areas)
            if (area->isVisibleTo(&page) && area->horizontalScrollBar()->isVisible())
                cut.append(QStringLiteral("the tab scrolls sideways at %1 px").arg(area->width()));
        shot(&page, QStringLiteral("payment_%1_tab_%2x%3")
                        .arg(tab == PayScreenPage::Card ? u"card"_s : u"qr"_s)
                        .arg(size.width())
                        .arg(size.height()));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"; "_s)));
    }
    removeCardAndQrTabs();
}

// Every tab of the payment screen in Thai and in English: nothing shown is a raw key or in
// another language.
void TestPayScreenPage::everyTabInTheLanguage_data()
{
    zelu::testsupport::languageRows();
}

void TestPayScreenPage::everyTabInTheLanguage()
{
    QFETCH(QString, lang);
    appState().userLanguage = lang;
    languageSelect();
    prepare(QStringLiteral("0"));
    QStringList data{u"ธนาคารกรุงไทย"_s, u"ธนาคารไทยพาณิชย์"_s, u"ธนาคารกสิกรไทย"_s, u"บัญชีร้าน ไทยพาณิชย์"_s,
                     u"บัญชีร้าน กสิกร"_s,  u"123-4-56789-0"_s,  u"987-6-54321-0"_s, u"KTB"_s,
                     u"SCB"_s,          u"KBANK"_s};
    PayScreenPage page(QStringLiteral("0"), 1, PosScreenModeEnum::posSale, PayScreenPage::Cash);
    page.resize(1366, 768);
    page.show();
    for (int tab = 0; tab < PayScreenPage::TabCount; ++tab) {
        page.selectTab(tab);
        const QStringList bad =
            zelu::testsupport::untranslated(zelu::testsupport::shownTexts(&page), lang, data);
        QVERIFY2(bad.isEmpty(), qPrintable(QStringLiteral("tab %1: ").arg(tab) + bad.join(u", "_s)));
    }

    // The card tab as the terminal has it, and the amount asked before the card terminal runs.
    installRealCardAndQrTabs();
    data << u"บัตร กสิกร"_s << u"บัตร ไทยพาณิชย์"_s;
    PayScreenPage cardPage(QStringLiteral("0"), 1, PosScreenModeEnum::posSale, PayScreenPage::Card);
    cardPage.resize(1366, 768);
    cardPage.show();
    auto *card = qobject_cast<ui::CardTab *>(cardPage.tabView());
    QVERIFY(card);
    QStringList bad = zelu::testsupport::untranslated(zelu::testsupport::shownTexts(&cardPage), lang, data);
    QVERIFY2(bad.isEmpty(), qPrintable(u"card tab: "_s + bad.join(u", "_s)));
    card->payOnTerminal();
    ui::CardEntryDialog *amount = card->terminalAmountDialog();
    QVERIFY(amount);
    bad = zelu::testsupport::untranslated(zelu::testsupport::shownTexts(amount), lang, data);
    amount->reject();
    ui::paymentTabFactories().qr = nullptr;
    QVERIFY2(bad.isEmpty(), qPrintable(u"terminal amount: "_s + bad.join(u", "_s)));
    appState().userLanguage = u"th"_s;
    languageSelect();
}

// The cash pad from the keyboard: digits, point and Backspace type the cash, Enter pays once
// nothing is due and does nothing before. A burst at a scanner's pace is a scanned code whatever
// its length, and an Enter after digits were cut at the bound pays nothing.
void TestPayScreenPage::cashFromTheKeyboard_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<double>("cash");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<bool>("slow");       // a person's pace, not a scanner's
    QTest::addColumn<QString>("refusal"); // the reason shown, none when nothing was refused
    QTest::newRow("short of the total") << u"400\n"_s << 400.0 << false << true << QString();
    QTest::newRow("point and decimals") << u"411.13\n"_s << 411.13 << true << true << QString();
    QTest::newRow("backspace") << u"5000\b\n"_s << 500.0 << true << true << QString();
    QTest::newRow("backspace after a burst")
        << u"5000\b\n"_s << 0.0 << false << false << u"scan_not_a_value"_s;
    QTest::newRow("third decimal dropped") << u"411.139"_s << 411.13 << false << true << QString();
    QTest::newRow("500") << u"500\n"_s << 500.0 << true << true << QString();
    QTest::newRow("one key and a quick Enter") << u"5\n"_s << 5.0 << false << false << QString();
    // A scanned code with its Enter pays nothing; the cash typed before it stays. ("|": the
    // keys after it come at a scanner's pace.)
    QTest::newRow("scanned code") << u"8850001000019\n"_s << 0.0 << false << false << u"scan_not_a_value"_s;
    QTest::newRow("scanned 7 digits") << u"8851234\n"_s << 0.0 << false << false << u"scan_not_a_value"_s;
    QTest::newRow("scanned 6 digits") << u"200123\n"_s << 0.0 << false << false << u"scan_not_a_value"_s;
    QTest::newRow("scanned 4 digits") << u"1234\n"_s << 0.0 << false << false << u"scan_not_a_value"_s;
    QTest::newRow("scanned 2 digits") << u"12\n"_s << 0.0 << false << false << u"scan_not_a_value"_s;
    QTest::newRow("scanned after 20 typed")
        << u"200\b|8850001000019\n"_s << 20.0 << false << true << u"scan_not_a_value"_s;
    QTest::newRow("scanned without Enter after 20 typed")
        << u"20|8850001000019"_s << 20.0 << false << true << u"scan_not_a_value"_s;
    QTest::newRow("twenty digits fast")
        << u"12345678901234567890\n"_s << 0.0 << false << false << u"scan_not_a_value"_s;
    // Typed slowly, a digit past 9,999,999.99 empties the cash and says so; the digits after it
    // and the Enter pay nothing until the cashier takes a digit back or clears.
    QTest::newRow("twenty digits typed")
        << u"12345678901234567890"_s << 0.0 << false << true << u"amount_cut_not_taken"_s;
    QTest::newRow("eight digits typed") << u"12345678"_s << 0.0 << false << true << u"amount_too_large"_s;
    QTest::newRow("twenty digits typed, Enter")
        << u"12345678901234567890\n"_s << 0.0 << false << true << u"amount_cut_not_taken"_s;
    QTest::newRow("twenty digits typed, Enter twice")
        << u"12345678901234567890\n\n"_s << 0.0 << false << true << u"amount_cut_not_taken"_s;
    QTest::newRow("cut, point, Enter")
        << u"123456789.5\n"_s << 0.0 << false << true << u"amount_cut_not_taken"_s;
    QTest::newRow("cut, backspace, typed again")
        << u"12345678\b500\n"_s << 500.0 << true << true << QString();
    // Cash that stands again is not told it was refused.
    QTest::newRow("cut, backspace, typed again without Enter")
        << u"12345678\b500"_s << 500.0 << false << true << QString();
    QTest::newRow("twenty typed, backspace, typed again without Enter")
        << u"12345678901234567890\b500"_s << 500.0 << false << true << QString();
}

void TestPayScreenPage::cashFromTheKeyboard()
{
    QFETCH(QString, keys);
    QFETCH(double, cash);
    QFETCH(bool, paid);
    QFETCH(bool, slow);
    QFETCH(QString, refusal);
    std::int64_t now = 0;
    bool fast = !slow;
    ui::keypadClock() = [&now, &fast] { return now += fast ? 5 : 300; };
    prepare(QStringLiteral("0"));
    PayScreenPage page(QStringLiteral("0"), 1, PosScreenModeEnum::posSale, PayScreenPage::Cash);
    page.setSuccessAutoCloseMs(10);
    page.resize(1280, 800);
    page.show();
    // The cashier last touched a banknote key; the keyboard still types into the cash.
    QTest::mouseClick(page.findChild<QPushButton *>(u"key_C"_s), Qt::LeftButton);
    QSignalSpy finished(&page, &PayScreenPage::finished);
    for (QChar c : keys) {
        QWidget *target = page.focusWidget() ? page.focusWidget() : &page;
        if (c == u'|') {
            now += 300; // the cashier stops typing; the scanner starts
            fast = true;
        } else if (c == u'\n') {
            if (refusal.isEmpty())
                QCOMPARE(page.session().pay().cash_amount, cash);
            QTest::keyClick(target, Qt::Key_Return);
        } else if (c == u'\b') {
            QTest::keyClick(target, Qt::Key_Backspace);
        } else {
            QTest::keyClick(target, c.toLatin1());
        }
    }
    ui::keypadClock() = {};
    QCOMPARE(page.session().pay().cash_amount, cash);
    auto *failure = page.findChild<QLabel *>(u"failureMessage"_s);
    QCOMPARE(failure->isHidden() ? QString() : failure->text(),
             refusal.isEmpty() ? QString() : language(refusal));
    if (paid)
        QTRY_COMPARE(finished.size(), 1);
    else
        QVERIFY(!page.session().completed());
}

// The cash tab at every pace, and then the on-screen "pay": a person's "500" and Enter pays at any
// pace from 50 ms a key; the same keys at a scanner's pace (1 to 20 ms), and codes of 2, 4, 7 and
// 13 digits, are a scan, refused with the cash as it was. What the tab says it did not take, "pay"
// does not take either: after twenty typed digits, or a code scanned without Enter, a tap on
// "pay" pays nothing of it.
void TestPayScreenPage::cashAtEveryPace_data()
{
    QTest::addColumn<QString>("typed"); // at the row's pace
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QString>("scanned"); // then at a scanner's pace, without Enter
    QTest::addColumn<bool>("tap");        // "pay" tapped at the end
    QTest::addColumn<double>("cash");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<QString>("refusal");
    const QString none;
    for (int gap : {1, 3, 10, 20})
        QTest::addRow("500 at %d ms", gap)
            << u"500\n"_s << gap << none << false << 0.0 << false << u"scan_not_a_value"_s;
    for (int gap : {50, 60, 80, 120, 150, 190})
        QTest::addRow("500 at %d ms", gap) << u"500\n"_s << gap << none << false << 500.0 << true << none;
    for (const QString &code : {u"12"_s, u"8851"_s, u"8851234"_s, u"8850001000019"_s})
        QTest::addRow("scanned %s", qPrintable(code))
            << code + u"\n"_s << 5 << none << false << 0.0 << false << u"scan_not_a_value"_s;
    QTest::newRow("decimal comma") << u"1,5"_s << 120 << none << false << 1.5 << false << none;
    QTest::newRow("full-width 1,5") << u"\uFF11\uFF0C\uFF15"_s << 120 << none << false << 1.5 << false
                                    << none;
    QTest::newRow("Thai 500") << u"\u0E55\u0E50\u0E50\n"_s << 120 << none << false << 500.0 << true << none;
    QTest::newRow("twenty digits, tap")
        << u"12345678901234567890"_s << 150 << none << true << 0.0 << false << u"amount_cut_not_taken"_s;
    QTest::newRow("4 and a scan of 12, tap")
        << u"4"_s << 150 << u"12"_s << true << 4.0 << false << u"scan_not_a_value"_s;
    QTest::newRow("500 and a scan, tap")
        << u"500"_s << 150 << u"8850001000019"_s << true << 500.0 << true << u"scan_not_a_value"_s;
}

void TestPayScreenPage::cashAtEveryPace()
{
    QFETCH(QString, typed);
    QFETCH(int, gapMs);
    QFETCH(QString, scanned);
    QFETCH(bool, tap);
    QFETCH(double, cash);
    QFETCH(bool, paid);
    QFETCH(QString, refusal);
    prepare(QStringLiteral("0"));
    PayScreenPage page(QStringLiteral("0"), 1, PosScreenModeEnum::posSale, PayScreenPage::Cash);
    page.setSuccessAutoCloseMs(10);
    page.resize(1280, 800);
    page.show();
    QSignalSpy finished(&page, &PayScreenPage::finished);
    std::uint64_t moment = 1'000'000;
    typeStamped(&page, typed, gapMs, moment);
    moment += 1000;
    typeStamped(&page, scanned, 3, moment);
    auto *failure = page.findChild<QLabel *>(u"failureMessage"_s);
    if (!paid || tap)
        QCOMPARE(failure->isHidden() ? QString() : failure->text(),
                 refusal.isEmpty() ? QString() : language(refusal));
    if (tap) {
        QCOMPARE(page.payButton()->isEnabled(), paid);
        QTest::mouseClick(page.payButton(), Qt::LeftButton);
    }
    if (paid) {
        QTRY_COMPARE(finished.size(), 1);
        const auto bills = stored<BillObjectBoxStruct>();
        QCOMPARE(bills.size(), std::size_t(1));
        QCOMPARE(bills.front().pay_cash_amount, cash);
    } else {
        QVERIFY(!page.session().completed());
        QCOMPARE(page.session().pay().cash_amount, cash);
    }
}

// Every other amount a payment tab takes, from the keyboard: the keypad of the transfer, cheque,
// coupon and on-account amounts, and the entry of a card line, of the card terminal's charge and
// of a QR split. A burst at a scanner's pace is no amount whatever its length, and twenty typed
// digits are no amount either: the entry stays open, says why and hands nothing on.
void TestPayScreenPage::amountEntriesFromTheKeyboard_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("slow");      // a person's pace, not a scanner's
    QTest::addColumn<QString>("handed"); // what the entry hands on; none when it stays open
    QTest::addColumn<QString>("notice");
    const QString none;
    for (const QString &entry :
         {u"transfer"_s, u"cheque"_s, u"coupon"_s, u"credit"_s, u"cardLine"_s, u"terminal"_s, u"qrSplit"_s}) {
        const bool keypad = entry != u"cardLine" && entry != u"terminal" && entry != u"qrSplit";
        for (const QString &scan : {u"8850000001001"_s, u"8851234"_s, u"1234"_s, u"12"_s})
            QTest::addRow("%s scanned %s", qPrintable(entry), qPrintable(scan))
                << entry << scan << false << none << u"scan_not_a_value"_s;
        // The keypad cuts the digits at the bound and its Enter takes none of them; the entry
        // field keeps nine and refuses them.
        QTest::addRow("%s twenty digits", qPrintable(entry))
            << entry << u"12345678901234567890"_s << true << none
            << (keypad ? u"amount_cut_not_taken"_s : u"amount_too_large"_s);
        // Charging the terminal is a sale of its own, tried elsewhere.
        if (entry != u"terminal") {
            QTest::addRow("%s 50", qPrintable(entry)) << entry << u"50"_s << true << u"50"_s << none;
            // A decimal comma is a point, and digits of Thai or full-width input are digits.
            QTest::addRow("%s 1,5", qPrintable(entry)) << entry << u"1,5"_s << true << u"1.5"_s << none;
            QTest::addRow("%s full-width 1，5", qPrintable(entry))
                << entry << u"\uFF11\uFF0C\uFF15"_s << true << u"1.5"_s << none;
            QTest::addRow("%s Thai 50", qPrintable(entry))
                << entry << u"\u0E55\u0E50"_s << true << u"50"_s << none;
        }
    }
    QTest::newRow("transfer 7 at a scanner's pace") << u"transfer"_s << u"7"_s << false << u"7"_s << none;
}

void TestPayScreenPage::amountEntriesFromTheKeyboard()
{
    QFETCH(QString, entry);
    QFETCH(QString, keys);
    QFETCH(bool, slow);
    QFETCH(QString, handed);
    QFETCH(QString, notice);
    // The pads time their keys from the moment they are made.
    std::int64_t now = 0;
    ui::keypadClock() = [&now, slow] { return now += slow ? 300 : 5; };
    prepare(QStringLiteral("0"));
    installRealCardAndQrTabs();
    holdOf(u"0"_s).customerCode = u"M-0042"_s;
    auto cleanup = qScopeGuard([] {
        ui::keypadClock() = {};
        holdOf(u"0"_s).customerCode.clear();
        removeCardAndQrTabs();
    });
    const QMap<QString, int> tabs{
        {u"transfer"_s, PayScreenPage::Transfer}, {u"cheque"_s, PayScreenPage::Cheque},
        {u"coupon"_s, PayScreenPage::Coupon},     {u"credit"_s, PayScreenPage::Credit},
        {u"cardLine"_s, PayScreenPage::Card},     {u"terminal"_s, PayScreenPage::Card},
        {u"qrSplit"_s, PayScreenPage::Qr}};
    PayScreenPage page(QStringLiteral("0"), 1, PosScreenModeEnum::posSale, tabs.value(entry));
    page.resize(1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    if (entry == u"cheque") {
        QVERIFY(step(page, u"click:bankButton"_s));
        QVERIFY(step(page, u"bank:KTB"_s));
    }
    auto *card = qobject_cast<ui::CardTab *>(page.tabView());
    if (entry == u"cardLine")
        card->selectBank(QStringLiteral("KTB"), QStringLiteral("ธนาคารกรุงไทย"));
    QCoreApplication::processEvents();
    if (entry == u"terminal")
        card->payOnTerminal();
    else
        QVERIFY(step(page, entry == u"qrSplit" ? u"click:splitAmountButton"_s : u"click:amountButton"_s));

    ui::PayNumberPad *pad = openPad(&page);
    ui::CardEntryDialog *field = nullptr;
    for (ui::CardEntryDialog *d : page.findChildren<ui::CardEntryDialog *>())
        field = d->isVisible() ? d : field;
    QDialog *dialog = pad ? static_cast<QDialog *>(pad) : field;
    QVERIFY(dialog);
    std::optional<QString> taken;
    if (pad)
        connect(pad, &ui::PayNumberPad::confirmed, &page, [&taken](const QString &text) { taken = text; });
    else if (entry != u"terminal")
        connect(field, &QDialog::accepted, &page, [&taken, field] { taken = field->text(); });
    QWidget *target = pad ? static_cast<QWidget *>(pad) : field->field();
    if (field)
        field->field()->selectAll(); // the cashier types over what the field offers

    for (QChar c : keys) {
        if (c.unicode() < 128)
            QTest::keyClick(target, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(target, Qt::Key_Return);

    const QString shown = pad ? pad->notice() : field->notice();
    QCOMPARE(shown, notice.isNull() ? QString() : language(notice));
    QCOMPARE(taken.has_value(), !handed.isNull());
    if (taken)
        QCOMPARE(*taken, handed);
    QCOMPARE(dialog->isVisible(), handed.isNull());
    QVERIFY(!testsupport::openDialog<ui::EdcSalePage>());
    if (dialog->isVisible())
        dialog->reject();
    if (handed.isNull())
        QCOMPARE(page.session().pay().credit_amount + page.session().pay().sumTransfer() +
                     page.session().pay().sumCheque() + page.session().pay().sumCoupon() +
                     page.session().pay().sumCreditCard() + page.session().pay().sumQr(),
                 0.0);
}

QTEST_MAIN(TestPayScreenPage)
#include "tst_payscreenpage.moc"
