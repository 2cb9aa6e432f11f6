#include "pospaymodel.h"

#include "common/jsonrecord.h"
#include "store/helpers/cataloguehelpers.h"

namespace zelu
{

namespace
{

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

using json::Rule;

// The fields of PayCreditCardModel, in JSON key order.
constexpr auto payCreditCardModelFields = std::tuple{
    json::field("book_bank_code", &PayCreditCardModel::book_bank_code),
    json::field("bank_code", &PayCreditCardModel::bank_code),
    json::field("bank_name", &PayCreditCardModel::bank_name),
    json::field("card_number", &PayCreditCardModel::card_number),
    json::field("approved_code", &PayCreditCardModel::approved_code),
    json::field("amount", &PayCreditCardModel::amount),
};

// The fields of PayTransferModel, in JSON key order.
constexpr auto payTransferModelFields = std::tuple{
    json::field("book_bank_code", &PayTransferModel::book_bank_code),
    json::field("bank_code", &PayTransferModel::bank_code),
    json::field("bank_name", &PayTransferModel::bank_name),
    json::field("amount", &PayTransferModel::amount),
};

// The fields of PayCouponModel, in JSON key order.
constexpr auto payCouponModelFields = std::tuple{
    json::field("number", &PayCouponModel::number),
    json::field("description", &PayCouponModel::description),
    json::field("amount", &PayCouponModel::amount),
};

// The fields of PayChequeModel, in JSON key order.
constexpr auto payChequeModelFields = std::tuple{
    json::field("due_date", &PayChequeModel::due_date),
    json::field("bank_code", &PayChequeModel::bank_code),
    json::field("bank_name", &PayChequeModel::bank_name),
    json::field("branch_number", &PayChequeModel::branch_number),
    json::field("cheque_number", &PayChequeModel::cheque_number),
    json::field("amount", &PayChequeModel::amount),
};

// The fields of PayQrModel, in JSON key order.
constexpr auto payQrModelFields = std::tuple{
    json::field("provider_code", &PayQrModel::provider_code, Rule::Optional),
    json::field("provider_name", &PayQrModel::provider_name, Rule::Optional),
    json::field("description", &PayQrModel::description, Rule::Optional),
    json::field("logo", &PayQrModel::logo, Rule::Optional),
    json::field("amount", &PayQrModel::amount),
};

// The fields of PosPayModel, in JSON key order.
constexpr auto posPayModelFields = std::tuple{
    json::field("cash_amount_text", &PosPayModel::cash_amount_text, Rule::Optional),
    json::field("cash_amount", &PosPayModel::cash_amount, Rule::Optional),
    json::field("discount_formula", &PosPayModel::discount_formula, Rule::Optional),
    json::field("discount_amount", &PosPayModel::discount_amount, Rule::Optional),
    json::field("total_after_discount", &PosPayModel::total_after_discount, Rule::Optional),
    json::field("round_amount", &PosPayModel::round_amount, Rule::Optional),
    json::field("total_after_round", &PosPayModel::total_after_round, Rule::Optional),
    json::field("credit_amount", &PosPayModel::credit_amount, Rule::Optional),
    json::field("is_delivery", &PosPayModel::is_delivery, Rule::Optional),
    json::field("delivery_code", &PosPayModel::delivery_code, Rule::Optional),
    json::field("delivery_number", &PosPayModel::delivery_number, Rule::Optional),
    json::field("credit_card", &PosPayModel::credit_card).errorsNameTheList(),
    json::field("transfer", &PosPayModel::transfer).errorsNameTheList(),
    json::field("cheque", &PosPayModel::cheque).errorsNameTheList(),
    json::field("coupon", &PosPayModel::coupon).errorsNameTheList(),
    json::field("qr", &PosPayModel::qr).errorsNameTheList(),
};

} // namespace

ZELU_JSON_FROM_FIELDS(PayCreditCardModel, payCreditCardModelFields)

ZELU_JSON_FROM_FIELDS(PayTransferModel, payTransferModelFields)

ZELU_JSON_FROM_FIELDS(PayChequeModel, payChequeModelFields)

ZELU_JSON_FROM_FIELDS(PayCouponModel, payCouponModelFields)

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

ZELU_JSON_FROM_FIELDS(PosPayModel, posPayModelFields)

namespace
{

struct WorkingRecord {
    PosPayModel own;
    PosPayModel *linked = nullptr;
};

WorkingRecord &working()
{
    static WorkingRecord w;
    return w;
}

} // namespace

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
    w.linked = nullptr;
    w.own = PosPayModel();
}

bool payScreenDataIsLinkedTo(const PosPayModel &record)
{
    return &payScreenData() == &record;
}

QString findBankLogo(const QString &bankCode)
{
    const auto bank = BankHelper().selectByCode(bankCode);
    if (!bank || !bank->has_value())
        return {};
    return (*bank)->logo;
}

} // namespace zelu
