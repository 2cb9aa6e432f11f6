#pragma once

// The seam between the payment screen and the tabs that live in their own folders (card, QR).
// The payment screen fills a context for the order being paid and asks the installed factory for
// the tab's page; a factory left empty gives a page that says the tab is not available.

#include "common/result.h"
#include "payment/pospaymodel.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace zelu::ui {

struct PaymentTabContext {
    PosPayModel *pay = nullptr;              // the working payment record of the order being paid
    QString holdCode;                        // the open order being paid
    int docMode = 1;                         // 1 sale, 2 return
    std::function<double()> amountRemaining; // what is still due now, in baht to the satang
    std::function<void()> changed;           // call after changing *pay: the screen recalculates
    std::function<void()> completeIfPaid;    // call when a payment may have left nothing due
    // Whether a payment other than cash of this amount (baht) fits what is still due; refused
    // with PaymentSession::kOverDue as the cheque, coupon, transfer and on-account tabs are. Ask
    // before a customer is charged; empty lets every amount through.
    std::function<VoidResult(double amount)> fitsNonCash;

    // A return pays the customer back: nothing may charge the customer (no terminal sale, no QR
    // to pay). Such a refund is made on the terminal itself and its line typed by hand.
    bool isReturn() const { return docMode == 2; }
};

using PaymentTabFactory = std::function<QWidget *(const PaymentTabContext &, QWidget *parent)>;

struct PaymentTabFactories {
    PaymentTabFactory card;
    PaymentTabFactory qr;
};

inline PaymentTabFactories &paymentTabFactories()
{
    static PaymentTabFactories factories;
    return factories;
}

} // namespace zelu::ui
