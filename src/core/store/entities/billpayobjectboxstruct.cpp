#include "billpayobjectboxstruct.h"

namespace zelu
{

namespace
{

BillPayObjectBoxStruct readPay(const Json &o)
{
    json::requireObject(o, "payment");
    BillPayObjectBoxStruct p;
    p.doc_mode = json::optInt(o, "doc_mode");
    p.trans_flag = json::optInt(o, "trans_flag");
    p.bank_code = json::optText(o, "bank_code");
    p.bank_name = json::optText(o, "bank_name");
    p.book_bank_code = json::optText(o, "book_bank_code");
    p.card_number = json::optText(o, "card_number");
    p.approved_code = json::optText(o, "approved_code");
    p.branch_number = json::optText(o, "branch_number");
    p.bank_reference = json::optText(o, "bank_reference");
    p.cheque_number = json::optText(o, "cheque_number");
    p.code = json::optText(o, "code");
    p.description = json::optText(o, "description");
    p.number = json::optText(o, "number");
    p.reference_one = json::optText(o, "reference_one");
    p.reference_two = json::optText(o, "reference_two");
    p.provider_code = json::optText(o, "provider_code");
    p.provider_name = json::optText(o, "provider_name");
    p.amount = json::optReal(o, "amount");
    p.doc_date_time = json::requireDate(o, "doc_date_time");
    p.due_date = json::requireDate(o, "due_date");
    return p;
}

} // namespace

Json BillPayObjectBoxStruct::toJson() const
{
    Json o = Json::object();
    o["doc_mode"] = doc_mode;
    o["trans_flag"] = trans_flag;
    o["bank_code"] = json::str(bank_code);
    o["bank_name"] = json::str(bank_name);
    o["book_bank_code"] = json::str(book_bank_code);
    o["card_number"] = json::str(card_number);
    o["approved_code"] = json::str(approved_code);
    o["doc_date_time"] = json::str(doc_date_time.toIsoLocal());
    o["branch_number"] = json::str(branch_number);
    o["bank_reference"] = json::str(bank_reference);
    o["due_date"] = json::str(due_date.toIsoLocal());
    o["cheque_number"] = json::str(cheque_number);
    o["code"] = json::str(code);
    o["description"] = json::str(description);
    o["number"] = json::str(number);
    o["reference_one"] = json::str(reference_one);
    o["reference_two"] = json::str(reference_two);
    o["provider_code"] = json::str(provider_code);
    o["provider_name"] = json::str(provider_name);
    o["amount"] = amount;
    return o;
}

Result<BillPayObjectBoxStruct> BillPayObjectBoxStruct::fromJson(const Json &value)
{
    return json::guard("BillPayObjectBoxStruct", [&] { return readPay(value); });
}

QString BillPayObjectBoxStruct::listToJsonText(const QList<BillPayObjectBoxStruct> &payments)
{
    Json list = Json::array();
    for (const BillPayObjectBoxStruct &p : payments)
        list.push_back(p.toJson());
    return json::dumpText(list);
}

Result<QList<BillPayObjectBoxStruct>> BillPayObjectBoxStruct::listFromJsonText(const QString &text)
{
    const Result<Json> doc = json::parse(text);
    if (!doc)
        return makeError(doc.error().code, QStringLiteral("pay_json: ") + doc.error().message);
    return json::guard("pay_json", [&] {
        if (!doc->is_array())
            throw json::ReadError("pay_json", "pay_json is not a list");
        QList<BillPayObjectBoxStruct> out;
        for (const Json &p : *doc)
            out.append(readPay(p));
        return out;
    });
}

} // namespace zelu
