/*
 * Gives the payment records their JSON forms and sums, and keeps the single working payment record
 * of the payment screen. The line records and PosPayModel are read and written through field
 * lists. PayQrModel reads into a starting record it builds itself, as it has no default
 * constructor. The working record lives in a function-local static: linkPayScreenData points it at
 * an open order's own record, payScreenData returns the linked record or the static's own one, and
 * resetPayScreenData drops the link and empties its own record.
 */
#include "pospaymodel.h"

#include "common/jsonrecord.h"
#include "store/helpers/cataloguehelpers.h"

namespace zelu
{

namespace
{

// Adds the amounts in list order as doubles with no rounding; an empty list gives 0.0.
template <typename T> double sumOf(const std::vector<T> &list)
{
    double sum = 0.0;
    for (const T &line : list)
        sum += line.amount;
    return sum;
}

} // namespace

namespace
{

// The fields of PayQrModel, in JSON key order.
constexpr auto payQrModelFields =
    ZELU_JSON_FIELDS(PayQrModel, (provider_code, Optional), (provider_name, Optional),
                     (description, Optional), (logo, Optional), (amount));

} // namespace

ZELU_JSON_RECORD(PayCreditCardModel, (book_bank_code), (bank_code), (bank_name), (card_number),
                 (approved_code), (amount))

ZELU_JSON_RECORD(PayTransferModel, (book_bank_code), (bank_code), (bank_name), (amount))

ZELU_JSON_RECORD(PayChequeModel, (due_date), (bank_code), (bank_name), (branch_number), (cheque_number),
                 (amount))

ZELU_JSON_RECORD(PayCouponModel, (number), (description), (amount))

PayQrModel::PayQrModel(double amountDue, const QString &providerCode, const QString &providerName,
                       const QString &text, const QString &logoUrl)
    : provider_code(providerCode), provider_name(providerName), description(text), logo(logoUrl),
      amount(amountDue)
{
}

Json PayQrModel::toJson() const
{
    return json::writeFields(*this, payQrModelFields);
}

Result<PayQrModel> PayQrModel::fromJson(const Json &value)
{
    // The starting record has amount 0 and empty texts, which is what a missing optional key
    // leaves in place.
    return json::readFields(value, "PayQrModel", payQrModelFields, PayQrModel(0.0, QString(), QString()));
}

double PosPayModel::sumCreditCard() const
{
    return sumOf(credit_card);
}
double PosPayModel::sumTransfer() const
{
    return sumOf(transfer);
}
double PosPayModel::sumCheque() const
{
    return sumOf(cheque);
}
double PosPayModel::sumCoupon() const
{
    return sumOf(coupon);
}
double PosPayModel::sumQr() const
{
    return sumOf(qr);
}

ZELU_JSON_RECORD(PosPayModel, (cash_amount_text, Optional), (cash_amount, Optional),
                 (discount_formula, Optional), (discount_amount, Optional), (total_after_discount, Optional),
                 (round_amount, Optional), (total_after_round, Optional), (credit_amount, Optional),
                 (is_delivery, Optional), (delivery_code, Optional), (delivery_number, Optional),
                 (credit_card, Required, errorsNameTheList), (transfer, Required, errorsNameTheList),
                 (cheque, Required, errorsNameTheList), (coupon, Required, errorsNameTheList),
                 (qr, Required, errorsNameTheList))

namespace
{

// own is the record used while nothing is linked; linked points into an open order and is not
// owned here.
struct WorkingRecord {
    PosPayModel own;
    PosPayModel *linked = nullptr;
};

WorkingRecord &working()
{
    // Made on first use and kept for the life of the process, so a link set here stays until it is
    // reset or relinked.
    static WorkingRecord w;
    return w;
}

} // namespace

PosPayModel PosPayModel::paymentLinesOnly() const
{
    // The scalars stay at their defaults, so cash, discount, rounding, credit and delivery start
    // again.
    PosPayModel lines;
    lines.credit_card = credit_card;
    lines.transfer = transfer;
    lines.cheque = cheque;
    lines.coupon = coupon;
    lines.qr = qr;
    return lines;
}

PosPayModel &payScreenData()
{
    WorkingRecord &w = working();
    return w.linked ? *w.linked : w.own;
}

void linkPayScreenData(PosPayModel &orderRecord)
{
    working().linked = &orderRecord;
}

void resetPayScreenData()
{
    WorkingRecord &w = working();
    // The link is dropped before own is replaced, so the order that was linked keeps its lines.
    w.linked = nullptr;
    w.own = PosPayModel();
}

bool payScreenDataIsLinkedTo(const PosPayModel &record)
{
    // Compared by address, so an equal copy does not count; while nothing is linked, only the
    // working record's own record matches.
    return &payScreenData() == &record;
}

QString findBankLogo(const QString &bankCode)
{
    const auto bank = BankHelper().selectByCode(bankCode);
    // The outer result fails when the table cannot be read, and the inner optional is empty when
    // no bank has the code; both give "".
    if (!bank || !bank->has_value())
        return {};
    return (*bank)->logo;
}

} // namespace zelu
