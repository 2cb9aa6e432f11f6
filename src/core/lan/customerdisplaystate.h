#pragma once

#include "common/json.h"
#include "common/result.h"
#include "model/profileqrpaymentmodel.h"
#include "order/posholdprocessmodel.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zelu::lan
{

// A QR payment to show on the customer display.
struct CustomerDisplayQrData {
    ProfileQrPaymentModel provider;
    double amount = 0.0;
    QString qrcodepaydata;
    QString qrcodeimage; // Base64 of the QR picture

    static Result<CustomerDisplayQrData> fromJson(const Json &object); // every key required
};

// The result of a payment to show on the customer display.
struct CustomerDisplayPaySuccessData {
    double totalamount = 0.0;
    double totalpaymentamount = 0.0;
    double moneychange = 0.0;
    QString moneysymbol;

    static Result<CustomerDisplayPaySuccessData> fromJson(const Json &object); // every key required
};

// A message for the second-monitor customer display; every text "" when missing or null.
struct CustomerDisplayData {
    QString posdata;
    QString qrdata;
    QString command;
    QString paysuccessdata;
    QString mode; // "information", "process" or "pay"

    static CustomerDisplayData fromJson(const Json &object);
    Json toJson() const;
};

// What the second-monitor customer display shows, driven by its messages. The window draws
// this state; tests drive it without a window.
class CustomerDisplayState
{
public:
    enum class View { title = 0, information = 1, order = 2, payment = 3 };

    CustomerDisplayState();

    // Takes one message. A message whose order (or QR or result record) cannot be read is not
    // shown; the error says why and what was shown stays.
    VoidResult handle(const Json &message);

    View view() const { return m_view; }
    const std::optional<CustomerDisplayData> &received() const { return m_received; }
    const PosHoldProcessModel &order() const { return m_order; }
    const std::optional<CustomerDisplayQrData> &qrData() const { return m_qr; }
    const std::optional<CustomerDisplayPaySuccessData> &paySuccess() const { return m_paySuccess; }
    int activeLineIndex() const { return m_activeLine; }
    const QByteArray &qrPicture() const { return m_qrPicture; }

    // The payment summary's paid total and what remains to pay.
    double paidTotal() const;
    double remaining() const;
    // Whether the payment view shows the summary (command "" or "qr") or the result.
    bool showsPaySummary() const;

private:
    VoidResult takeOrder(const CustomerDisplayData &data);

    View m_view = View::title;
    std::optional<CustomerDisplayData> m_received;
    PosHoldProcessModel m_order;
    std::optional<CustomerDisplayQrData> m_qr;
    std::optional<CustomerDisplayPaySuccessData> m_paySuccess;
    int m_activeLine = -1;
    QByteArray m_qrPicture;
};

} // namespace zelu::lan
