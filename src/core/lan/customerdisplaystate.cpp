/*
 * Keeps what the customer display shows, driven by the JSON messages it receives. handle reads a
 * message leniently, stores it and picks the view from its mode. For modes other than
 * "information", takeOrder decodes the open order from posdata and the QR and payment-result
 * records embedded as JSON text, then commits all three together. paidTotal and remaining compute
 * the payment summary from the stored order, and showsPaySummary chooses between summary and
 * result from the last command.
 */
#include "customerdisplaystate.h"

#include "common/jsonrecord.h"

namespace zelu::lan
{

namespace
{

// The figures of a finished payment; every key required.
constexpr auto paySuccessFields = ZELU_JSON_FIELDS(CustomerDisplayPaySuccessData, (totalamount),
                                                   (totalpaymentamount), (moneychange), (moneysymbol));

// The texts of a message, written in this order; the reader is lenient (see fromJson).
constexpr auto messageFields =
    ZELU_JSON_FIELDS(CustomerDisplayData, (posdata), (qrdata), (command), (paysuccessdata), (mode));

// A record a message carries as JSON text: the one read from `text`, or `kept` when the text is
// empty.
template <typename T>
Result<std::optional<T>> embeddedRecord(const QString &text, const std::optional<T> &kept)
{
    // An empty text keeps the record already shown, so a message without paysuccessdata keeps the
    // last result.
    if (text.isEmpty())
        return kept;
    Result<Json> j = json::parse(text);
    if (!j)
        return j.error();
    return T::fromJson(*j).transform([](const T &read) { return std::optional<T>(read); });
}

} // namespace

Result<CustomerDisplayQrData> CustomerDisplayQrData::fromJson(const Json &object)
{
    // The outer result holds a failure reported through json::guard and the inner one the
    // provider's own error; either one is returned.
    Result<Result<CustomerDisplayQrData>> read =
        json::guard("CustomerDisplayQrData", [&]() -> Result<CustomerDisplayQrData> {
            json::requireObject(object, "CustomerDisplayQrData");
            Result<ProfileQrPaymentModel> provider =
                ProfileQrPaymentModel::fromJson(json::requireObjectAt(object, "provider"));
            if (!provider)
                return provider.error();
            return CustomerDisplayQrData{*provider, json::requireReal(object, "amount"),
                                         json::requireText(object, "qrcodepaydata"),
                                         json::requireText(object, "qrcodeimage")};
        });
    if (!read)
        return read.error();
    return std::move(read).value();
}

Result<CustomerDisplayPaySuccessData> CustomerDisplayPaySuccessData::fromJson(const Json &object)
{
    return json::readFields<CustomerDisplayPaySuccessData>(object, "CustomerDisplayPaySuccessData",
                                                           paySuccessFields);
}

CustomerDisplayData CustomerDisplayData::fromJson(const Json &object)
{
    CustomerDisplayData d;
    // A non-object gives empty texts throughout, so its mode selects no view.
    if (!object.is_object())
        return d;
    const auto text = [&](const char *key) {
        const auto it = object.find(key);
        return it != object.end() && it->is_string() ? json::qstr(it->get<std::string>()) : QString();
    };
    d.posdata = text("posdata");
    d.qrdata = text("qrdata");
    d.command = text("command");
    d.paysuccessdata = text("paysuccessdata");
    d.mode = text("mode");
    return d;
}

Json CustomerDisplayData::toJson() const
{
    return json::writeFields(*this, messageFields);
}

CustomerDisplayState::CustomerDisplayState() : m_order(QString()) {}

VoidResult CustomerDisplayState::takeOrder(const CustomerDisplayData &data)
{
    Result<Json> pos = json::parse(data.posdata);
    if (!pos || !pos->is_object())
        return makeError(QStringLiteral("json"), QStringLiteral("the message carries no open order"));
    Result<PosHoldProcessModel> order = PosHoldProcessModel::fromJson(*pos);
    if (!order)
        return order.error();
    Result<std::optional<CustomerDisplayQrData>> qr = embeddedRecord(data.qrdata, m_qr);
    if (!qr)
        return qr.error();
    Result<std::optional<CustomerDisplayPaySuccessData>> paid =
        embeddedRecord(data.paysuccessdata, m_paySuccess);
    if (!paid)
        return paid.error();
    // Assigned only after all three records decoded, so any failure leaves the order, QR and
    // result as they were.
    m_order = std::move(order).value();
    m_qr = *qr;
    m_paySuccess = *paid;
    m_activeLine = -1;
    const auto &details = m_order.posProcess.details;
    // Stays -1 when the order has no active guid or no line carries it; otherwise it is the first
    // matching index.
    for (std::size_t i = 0; i < details.size(); ++i)
        if (!m_order.activeLineGuid.isEmpty() && details[i].guid == m_order.activeLineGuid) {
            m_activeLine = int(i);
            break;
        }
    return {};
}

VoidResult CustomerDisplayState::handle(const Json &message)
{
    const CustomerDisplayData data = CustomerDisplayData::fromJson(message);
    m_received = data;
    // An information message returns before takeOrder, so the order, QR and picture stay as they
    // were.
    if (data.mode == QLatin1String("information")) {
        m_view = View::information;
        return {};
    }
    if (data.mode == QLatin1String("process"))
        m_view = View::order;
    else if (data.mode == QLatin1String("pay"))
        m_view = View::payment;
    if (VoidResult taken = takeOrder(data); !taken)
        return taken;
    // The picture is decoded only for modes other than "process" and "pay", and only when the QR
    // has pay data; otherwise the last picture stays.
    if (data.mode != QLatin1String("process") && data.mode != QLatin1String("pay") && m_qr &&
        !m_qr->qrcodepaydata.isEmpty()) {
        const auto picture = QByteArray::fromBase64Encoding(m_qr->qrcodeimage.toLatin1());
        // Base64 that fails to decode clears the picture.
        m_qrPicture = picture ? *picture : QByteArray();
    }
    return {};
}

double CustomerDisplayState::paidTotal() const
{
    const PosPayModel &pay = m_order.payScreenData;
    const PosProcessModel &p = m_order.posProcess;
    // E.g. cash 100 and a coupon of 20, with everything else 0, give 120.
    return pay.cash_amount + pay.credit_amount + p.total_coupon_amount + p.total_credit_card_amount +
           p.total_transfer_amount + p.total_cheque_amount + p.total_qr_code_amount;
}

double CustomerDisplayState::remaining() const
{
    // E.g. total_after_round 150 less a paid total of 120 leaves 30; an overpayment gives a
    // negative value.
    return m_order.payScreenData.total_after_round - paidTotal();
}

bool CustomerDisplayState::showsPaySummary() const
{
    // Before any message arrives the command is "", so the summary is shown.
    const QString command = m_received ? m_received->command : QString();
    return command.isEmpty() || command == QLatin1String("qr");
}

} // namespace zelu::lan
