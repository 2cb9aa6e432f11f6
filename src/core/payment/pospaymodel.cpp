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
const auto &payCreditCardModelFields()
{
    static const auto table = std::tuple{
        json::field("book_bank_code", &PayCreditCardModel::book_bank_code),
        json::field("bank_code", &PayCreditCardModel::bank_code),
        json::field("bank_name", &PayCreditCardModel::bank_name),
        json::field("card_number", &PayCreditCardModel::card_number),
        json::field("approved_code", &PayCreditCardModel::approved_code),
        json::field("amount", &PayCreditCardModel::amount),
    };
    return table;
}

// The fields of PayTransferModel, in JSON key order.
const auto &payTransferModelFields()
{
    static const auto table = std::tuple{
        json::field("book_bank_code", &PayTransferModel::book_bank_code),
        json::field("bank_code", &PayTransferModel::bank_code),
        json::field("bank_name", &PayTransferModel::bank_name),
        json::field("amount", &PayTransferModel::amount),
    };
    return table;
}

// The fields of PayCouponModel, in JSON key order.
const auto &payCouponModelFields()
{
    static const auto table = std::tuple{
        json::field("number", &PayCouponModel::number),
        json::field("description", &PayCouponModel::description),
        json::field("amount", &PayCouponModel::amount),
    };
    return table;
}

} // namespace

Json PayCreditCardModel::toJson() const
{
    return json::writeFields(*this, payCreditCardModelFields());
}

Result<PayCreditCardModel> PayCreditCardModel::fromJson(const Json &value)
{
    return json::readFields<PayCreditCardModel>(value, "PayCreditCardModel", payCreditCardModelFields());
}

Json PayTransferModel::toJson() const
{
    return json::writeFields(*this, payTransferModelFields());
}

Result<PayTransferModel> PayTransferModel::fromJson(const Json &value)
{
    return json::readFields<PayTransferModel>(value, "PayTransferModel", payTransferModelFields());
}

Json PayChequeModel::toJson() const
{
    Json j = Json::object();
    j["due_date"] = json::str(due_date.toIsoLocal());
    j["bank_code"] = json::str(bank_code);
    j["bank_name"] = json::str(bank_name);
    j["branch_number"] = json::str(branch_number);
    j["cheque_number"] = json::str(cheque_number);
    j["amount"] = amount;
    return j;
}

Result<PayChequeModel> PayChequeModel::fromJson(const Json &o)
{
    return json::guard("PayChequeModel", [&] {
        json::requireObject(o, "PayChequeModel");
        PayChequeModel m;
        const std::optional<Timestamp> due = Timestamp::parseIso(json::requireText(o, "due_date"));
        if (!due)
            throw json::ReadError("due_date", "key \"due_date\" is not an ISO-8601 date-time");
        m.due_date = *due;
        m.bank_code = json::requireText(o, "bank_code");
        m.bank_name = json::requireText(o, "bank_name");
        m.branch_number = json::requireText(o, "branch_number");
        m.cheque_number = json::requireText(o, "cheque_number");
        m.amount = json::requireReal(o, "amount");
        return m;
    });
}

Json PayCouponModel::toJson() const
{
    return json::writeFields(*this, payCouponModelFields());
}

Result<PayCouponModel> PayCouponModel::fromJson(const Json &value)
{
    return json::readFields<PayCouponModel>(value, "PayCouponModel", payCouponModelFields());
}

PayQrModel::PayQrModel(double amountDue, const QString &providerCode, const QString &providerName,
                       const QString &text, const QString &logoUrl)
    : provider_code(providerCode), provider_name(providerName), description(text), logo(logoUrl),
      amount(amountDue)
{
}

Json PayQrModel::toJson() const
{
    Json j = Json::object();
    j["provider_code"] = json::str(provider_code);
    j["provider_name"] = json::str(provider_name);
    j["description"] = json::str(description);
    j["logo"] = json::str(logo);
    j["amount"] = amount;
    return j;
}

Result<PayQrModel> PayQrModel::fromJson(const Json &o)
{
    return json::guard("PayQrModel", [&] {
        json::requireObject(o, "PayQrModel");
        return PayQrModel(json::requireReal(o, "amount"), json::optText(o, "provider_code"),
                          json::optText(o, "provider_name"), json::optText(o, "description"),
                          json::optText(o, "logo"));
    });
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

Json PosPayModel::toJson() const
{
    Json j = Json::object();
    j["cash_amount_text"] = json::str(cash_amount_text);
    j["cash_amount"] = cash_amount;
    j["discount_formula"] = json::str(discount_formula);
    j["discount_amount"] = discount_amount;
    j["total_after_discount"] = total_after_discount;
    j["round_amount"] = round_amount;
    j["total_after_round"] = total_after_round;
    j["credit_amount"] = credit_amount;
    j["is_delivery"] = is_delivery;
    j["delivery_code"] = json::str(delivery_code);
    j["delivery_number"] = json::str(delivery_number);
    j["credit_card"] = json::writeList(credit_card);
    j["transfer"] = json::writeList(transfer);
    j["cheque"] = json::writeList(cheque);
    j["coupon"] = json::writeList(coupon);
    j["qr"] = json::writeList(qr);
    return j;
}

Result<PosPayModel> PosPayModel::fromJson(const Json &o)
{
    return json::guard("PosPayModel", [&] {
        json::requireObject(o, "PosPayModel");
        PosPayModel m;
        m.cash_amount_text = json::optText(o, "cash_amount_text");
        m.cash_amount = json::optReal(o, "cash_amount");
        m.discount_formula = json::optText(o, "discount_formula");
        m.discount_amount = json::optReal(o, "discount_amount");
        m.total_after_discount = json::optReal(o, "total_after_discount");
        m.round_amount = json::optReal(o, "round_amount");
        m.total_after_round = json::optReal(o, "total_after_round");
        m.credit_amount = json::optReal(o, "credit_amount");
        m.is_delivery = json::optFlag(o, "is_delivery");
        m.delivery_code = json::optText(o, "delivery_code");
        m.delivery_number = json::optText(o, "delivery_number");
        m.credit_card = json::readListAs<std::vector<PayCreditCardModel>>(json::requireArray(o, "credit_card"), "credit_card", json::ListErrors::KeyOnly);
        m.transfer = json::readListAs<std::vector<PayTransferModel>>(json::requireArray(o, "transfer"), "transfer", json::ListErrors::KeyOnly);
        m.cheque = json::readListAs<std::vector<PayChequeModel>>(json::requireArray(o, "cheque"), "cheque", json::ListErrors::KeyOnly);
        m.coupon = json::readListAs<std::vector<PayCouponModel>>(json::requireArray(o, "coupon"), "coupon", json::ListErrors::KeyOnly);
        m.qr = json::readListAs<std::vector<PayQrModel>>(json::requireArray(o, "qr"), "qr", json::ListErrors::KeyOnly);
        return m;
    });
}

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
