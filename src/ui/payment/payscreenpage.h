#pragma once

#include "payment/screen/paymentsession.h"
#include "ui/common/scanburst.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zelu::ui
{

class PayCashTab;
class PaySuccessDialog;

// One row of the payment summary: its translation key (or Thai text), the label shown and the
// amount.
struct PaySummaryRow {
    QString key;
    QString label;
    double amount = 0.0;
    enum class Kind { Plain, Payment, PaidTotal, Due } kind = Kind::Plain;
};

// The rows the summary shows for these figures: the always-shown rows and those whose amount is
// not zero, in their fixed order.
std::vector<PaySummaryRow> paySummaryRows(const PayFigures &figures, const PosPayModel &pay);

// The payment screen of one open order: eight tabs that fill the payment record, the summary
// with what is still due, "back" and "pay". It owns its session; `finished` tells whether the
// order was paid (true once the success dialog closed) or left with "back" (false).
class PayScreenPage : public QWidget
{
    Q_OBJECT
public:
    enum Tab { Cash, Discount, Qr, Card, Transfer, Cheque, Coupon, Credit, TabCount };

    PayScreenPage(const QString &holdCode, int docMode, PosScreenModeEnum screenMode, int initialTab,
                  QWidget *parent = nullptr);

    PaymentSession &session() { return *m_session; }
    int currentTab() const { return m_current; }
    void selectTab(int tab);
    QWidget *tabView() const { return m_view; }
    QPushButton *tabButton(int tab) const { return m_tabButtons[tab]; }
    QPushButton *payButton() const { return m_pay; }
    QPushButton *backButton() const { return m_back; }
    // The rows on show, for the tests and the summary.
    const std::vector<PaySummaryRow> &shownRows() const { return m_rows; }
    // Rows of tab buttons the width gives: 1 from 500, 2 from 200, else 3.
    static int tabButtonRows(double width);
    PaySuccessDialog *successDialog() const { return m_success; }
    // The success dialog's own closing time (60 s in the program).
    void setSuccessAutoCloseMs(int ms) { m_successAutoCloseMs = ms; }

Q_SIGNALS:
    void finished(bool paid);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reCalcAndShow();
    void layoutTabButtons();
    void showRefusal(const QString &message);
    void showSummary();
    void onCompleted(const PayCompletionResult &result);

    // The root view's payment holder; the session and the tabs refresh the page through it.
    std::shared_ptr<PayScreenBloc> m_bloc;
    PaymentSession *m_session;
    int m_current = -1;
    QPointer<PayCashTab> m_cashTab;
    QPushButton *m_tabButtons[TabCount] = {};
    QGridLayout *m_tabGrid;
    int m_tabRows = 0;
    bool m_wide = true; // the tabs and the summary side by side
    QStackedWidget *m_stack;
    QWidget *m_view = nullptr;
    QVBoxLayout *m_summaryRows;
    QLabel *m_failure;
    QPushButton *m_back;
    QPushButton *m_pay;
    std::vector<PaySummaryRow> m_rows;
    PaySuccessDialog *m_success = nullptr;
    int m_successAutoCloseMs = 60000;
    ScanBurst m_burst;             // tells a scanned code from cash typed on the keyboard
    bool m_cutBeforeBurst = false; // the session's cut mark when the current burst began
};

} // namespace zelu::ui
