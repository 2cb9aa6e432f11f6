// The payment page keeps each payment in the store the moment the cashier records it: a card line
// saved on the card tab, a QR payment the cashier accepts in the QR dialog. Nothing waits for the
// event loop or for "pay", so a crash right after finds them with the order.

#include "cardqrfixture.h"
#include "core/payment/screen/payfixture.h"

#include "common/translation.h"
#include "model/posconfigmodel.h"
#include "store/entities/tenderobjectboxstruct.h"
#include "ui/payment/cardtab.h"
#include "ui/payment/payscreenpage.h"
#include "ui/payment/qrpaymentdialog.h"
#include "ui/payment/qrtab.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace zelu::paytest;
using namespace Qt::StringLiterals;

namespace
{

// Lists each tender stored under the given hold code as its kind and amount to two decimals, e.g.
// a 100 baht card line gives "credit_card 100.00", so one comparison checks both what was kept and
// for how much.
QStringList keptOf(const QString &hold)
{
    QStringList out;
    for (const TenderObjectBoxStruct &t : stored<TenderObjectBoxStruct>())
        if (t.hold_code == hold)
            out << t.kind + u' ' + QString::number(t.amount, 'f', 2);
    return out;
}

// The QR profile installed in posConfig() and later passed to QrTab::promptPay, so the dialog is
// opened for the same profile the shop offers.
ProfileQrPaymentModel promptPay()
{
    ProfileQrPaymentModel p;
    p.qrtype = 100;
    p.qrcode = u"0812345678"_s;
    p.qrnames = QList<LanguageDataModel>{{u"th"_s, u"พร้อมเพย์"_s}};
    return p;
}

} // namespace

class TestKeptPaymentsPage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_docs;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_docs.isValid());
        QVERIFY(openShop(m_docs.path()));
        QVERIFY(loadLanguageTable(QStringLiteral(ZELU_SOURCE_DIR "/assets/language.json")).ok());
        appState().userLanguage = u"th"_s;
        languageSelect();
        // Installs factories for real CardTab and QrTab widgets, so the page's tabView() can be
        // cast to them below.
        ui::paymentTabFactories().card = [](const ui::PaymentTabContext &c, QWidget *parent) -> QWidget * {
            return new ui::CardTab(c, parent);
        };
        ui::paymentTabFactories().qr = [](const ui::PaymentTabContext &c, QWidget *parent) -> QWidget * {
            return new ui::QrTab(c, parent);
        };
        posConfig().qrcodes = {promptPay()};
    }
    void cleanupTestCase()
    {
        // Puts default factories and an empty QR list back before closing the shop, so later tests
        // in the process do not inherit these tabs.
        ui::paymentTabFactories() = ui::PaymentTabFactories{};
        posConfig().qrcodes.clear();
        closeShop();
    }

    void cardAndQrAreKeptAsTheCashierRecordsThem();
};

void TestKeptPaymentsPage::cardAndQrAreKeptAsTheCashierRecordsThem()
{
    resetOrder(u"T-8"_s);
    // Mode 0 turns cash rounding off, so stored amounts stay as typed.
    payTotalMoneyRoundMode() = 0;
    ui::PayScreenPage page(u"T-8"_s, 1, PosScreenModeEnum::posSale, ui::PayScreenPage::Card);
    page.resize(1280, 800);
    page.show();

    auto *card = qobject_cast<ui::CardTab *>(page.tabView());
    QVERIFY(card);
    card->selectBank(u"KTB"_s, u"ธนาคารกรุงไทย"_s);
    card->setCardNumber(u"4111111111111234"_s);
    card->setAmountText(u"100"_s);
    // The store is read straight after saveData() returns, with no event loop turn, so the card
    // line must be kept synchronously.
    QVERIFY(card->saveData());
    QCOMPARE(keptOf(u"T-8"_s), QStringList{u"credit_card 100.00"_s});

    page.selectTab(ui::PayScreenPage::Qr);
    auto *qr = qobject_cast<ui::QrTab *>(page.tabView());
    QVERIFY(qr);
    // 20000 comes back as the stored "qr 200.00", so the amount is given in satang.
    ui::QrPaymentDialog *dialog = qr->promptPay(20000, promptPay());
    QVERIFY(dialog);
    QVERIFY(keptOf(u"T-8"_s).size() == 1); // shown, not paid yet
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QCOMPARE(keptOf(u"T-8"_s), (QStringList{u"credit_card 100.00"_s, u"qr 200.00"_s}));
    QCOMPARE(page.session().diffAmount(), 111.13);
}

QTEST_MAIN(TestKeptPaymentsPage)
#include "tst_keptpaymentspage.moc"
