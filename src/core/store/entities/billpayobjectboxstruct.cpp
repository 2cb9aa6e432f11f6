#include "billpayobjectboxstruct.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::field("doc_mode", &BillPayObjectBoxStruct::doc_mode, Rule::Optional),
    json::field("trans_flag", &BillPayObjectBoxStruct::trans_flag, Rule::Optional),
    json::field("bank_code", &BillPayObjectBoxStruct::bank_code, Rule::Optional),
    json::field("bank_name", &BillPayObjectBoxStruct::bank_name, Rule::Optional),
    json::field("book_bank_code", &BillPayObjectBoxStruct::book_bank_code, Rule::Optional),
    json::field("card_number", &BillPayObjectBoxStruct::card_number, Rule::Optional),
    json::field("approved_code", &BillPayObjectBoxStruct::approved_code, Rule::Optional),
    json::field("doc_date_time", &BillPayObjectBoxStruct::doc_date_time).readAtEnd(),
    json::field("branch_number", &BillPayObjectBoxStruct::branch_number, Rule::Optional),
    json::field("bank_reference", &BillPayObjectBoxStruct::bank_reference, Rule::Optional),
    json::field("due_date", &BillPayObjectBoxStruct::due_date).readAtEnd(),
    json::field("cheque_number", &BillPayObjectBoxStruct::cheque_number, Rule::Optional),
    json::field("code", &BillPayObjectBoxStruct::code, Rule::Optional),
    json::field("description", &BillPayObjectBoxStruct::description, Rule::Optional),
    json::field("number", &BillPayObjectBoxStruct::number, Rule::Optional),
    json::field("reference_one", &BillPayObjectBoxStruct::reference_one, Rule::Optional),
    json::field("reference_two", &BillPayObjectBoxStruct::reference_two, Rule::Optional),
    json::field("provider_code", &BillPayObjectBoxStruct::provider_code, Rule::Optional),
    json::field("provider_name", &BillPayObjectBoxStruct::provider_name, Rule::Optional),
    json::field("amount", &BillPayObjectBoxStruct::amount, Rule::Optional),
};

BillPayObjectBoxStruct readPay(const Json &o)
{
    json::requireObject(o, "payment");
    BillPayObjectBoxStruct p;
    json::readFieldsInto(o, p, fieldTable);
    return p;
}

} // namespace

Json BillPayObjectBoxStruct::toJson() const
{
    return json::writeFields(*this, fieldTable);
}

Result<BillPayObjectBoxStruct> BillPayObjectBoxStruct::fromJson(const Json &value)
{
    return json::guard("BillPayObjectBoxStruct", [&] { return readPay(value); });
}

QString BillPayObjectBoxStruct::listToJsonText(const QList<BillPayObjectBoxStruct> &list)
{
    return json::listToText(list);
}

Result<QList<BillPayObjectBoxStruct>> BillPayObjectBoxStruct::listFromJsonText(const QString &text)
{
    return json::listFromText<QList<BillPayObjectBoxStruct>>(text, "pay_json", readPay);
}

} // namespace zelu
