#include "pospaymodel.h"

#include "store/helpers/cataloguehelpers.h"

namespace zelu
{

namespace
{

template <typename T> Json writeList(const std::vector<T> &list)
{
    Json a = Json::array();
    for (const T &line : list)
        a.push_back(line.toJson());
    return a;
}

// A required list of line objects; one unreadable line makes the whole record unreadable.
template <typename T> std::vector<T> readList(const Json &object, std::string_view key)
{
    const Json &list = json::requireArray(object, key);
    std::vector<T> out;
    out.reserve(list.size());
    for (const Json &item : list) {
        Result<T> line = T::fromJson(item);
        if (!line)
            throw json::ReadError(std::string(key),
                                  std::string(key) + ": " + line.error().message.toStdString());
        out.push_back(std::move(line).value());
    }
    return out;
}

template <typename T> double sumOf(const std::vector<T> &list)
{
    double sum = 0.0;
    for (const T &line : list)
        sum += line.amount;
    return sum;
}

} // namespace

Json PayCreditCardModel::toJson() const
{
    Json j = Json::object();
    j["book_bank_code"] = json::str(book_bank_code);
    j["bank_code"] = json::str(bank_code);
    j["bank_name"] = json::str(bank_name);
    j["card_number"] = json::str(card_number);
    j["approved_code"] = json::str(approved_code);
    j["amount"] = amount;
    return j;
}

Result<PayCreditCardModel> PayCreditCardModel::fromJson(const Json &o)
{
    return json::guard("PayCreditCardModel", [&] {
        json::requireObject(o, "PayCreditCardModel");
        PayCreditCardModel m;
        m.book_bank_code = json::requireText(o, "book_bank_code");
        m.bank_code = json::requireText(o, "bank_code");
        m.bank_name = json::requireText(o, "bank_name");
        m.card_number = json::requireText(o, "card_number");
        m.approved_code = json::requireText(o, "approved_code");
        m.amount = json::requireReal(o, "amount");
        return m;
    });
}

Json PayTransferModel::toJson() const
{
    Json j = Json::object();
    j["book_bank_code"] = json::str(book_bank_code);
    j["bank_code"] = json::str(bank_code);
    j["bank_name"] = json::str(bank_name);
    j["amount"] = amount;
    return j;
}

Result<PayTransferModel> PayTransferModel::fromJson(const Json &o)
{
    return json::guard("PayTransferModel", [&] {
        json::requireObject(o, "PayTransferModel");
        PayTransferModel m;
        m.book_bank_code = json::requireText(o, "book_bank_code");
        m.bank_code = json::requireText(o, "bank_code");
        m.bank_name = json::requireText(o, "bank_name");
        m.amount = json::requireReal(o, "amount");
        return m;
    });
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
    Json j = Json::object();
    j["number"] = json::str(number);
    j["description"] = json::str(description);
    j["amount"] = amount;
    return j;
}

Result<PayCouponModel> PayCouponModel::fromJson(const Json &o)
{
    return json::guard("PayCouponModel", [&] {
        json::requireObject(o, "PayCouponModel");
        PayCouponModel m;
        m.number = json::requireText(o, "number");
        m.description = json::requireText(o, "description");
        m.amount = json::requireReal(o, "amount");
        return m;
    });
}

PayQrModel::PayQrModel(double amount, const QString &provider_code, const QString &provider_name,
                       const QString &description, const QString &logo)
    : provider_code(provider_code), provider_name(provider_name), description(description), logo(logo),
      amount(amount)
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
    j["credit_card"] = writeList(credit_card);
    j["transfer"] = writeList(transfer);
    j["cheque"] = writeList(cheque);
    j["coupon"] = writeList(coupon);
    j["qr"] = writeList(qr);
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
        m.credit_card = readList<PayCreditCardModel>(o, "credit_card");
        m.transfer = readList<PayTransferModel>(o, "transfer");
        m.cheque = readList<PayChequeModel>(o, "cheque");
        m.coupon = readList<PayCouponModel>(o, "coupon");
        m.qr = readList<PayQrModel>(o, "qr");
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
