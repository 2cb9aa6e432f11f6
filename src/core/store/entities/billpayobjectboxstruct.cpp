/*
 * Converts one bill payment to and from JSON through a single field table, both on its own and as
 * the list text kept in a bill's pay_json. readPay is shared by the single reader and the list
 * reader, so both apply the same field rules.
 */
#include "billpayobjectboxstruct.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

// The fields of the record, in JSON key order.
constexpr auto fieldTable = ZELU_JSON_FIELDS(
    BillPayObjectBoxStruct, (doc_mode, Optional), (trans_flag, Optional), (bank_code, Optional),
    (bank_name, Optional), (book_bank_code, Optional), (card_number, Optional), (approved_code, Optional),
    (doc_date_time, Required, readAtEnd), (branch_number, Optional), (bank_reference, Optional),
    (due_date, Required, readAtEnd), (cheque_number, Optional), (code, Optional), (description, Optional),
    (number, Optional), (reference_one, Optional), (reference_two, Optional), (provider_code, Optional),
    (provider_name, Optional), (amount, Optional));

BillPayObjectBoxStruct readPay(const Json &o)
{
    // A value that is not an object fails here, under the label payment, before any field is read.
    json::requireObject(o, "payment");
    BillPayObjectBoxStruct p;
    // Fields that are absent keep the defaults of a new record, except the two required dates.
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
    // readPay reports a bad record by throwing, and guard turns that into the returned Result
    // under this type's name.
    return json::guard("BillPayObjectBoxStruct", [&] { return readPay(value); });
}

QString BillPayObjectBoxStruct::listToJsonText(const QList<BillPayObjectBoxStruct> &list)
{
    return json::listToText(list);
}

Result<QList<BillPayObjectBoxStruct>> BillPayObjectBoxStruct::listFromJsonText(const QString &text)
{
    // Each entry of the list text is read by the same readPay as a single record.
    return json::listFromText<QList<BillPayObjectBoxStruct>>(text, "pay_json", readPay);
}

} // namespace zelu
