#include "bankobjectboxstruct.h"

#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
const auto &fieldTable()
{
    static const auto table = std::tuple{
        json::stored(1, "id", &BankObjectBoxStruct::id),
        json::stored(2, "guidfixed", &BankObjectBoxStruct::guidfixed),
        json::stored(3, "code", &BankObjectBoxStruct::code),
        json::stored(4, "logo", &BankObjectBoxStruct::logo),
        json::stored(5, "names", &BankObjectBoxStruct::names),
    };
    return table;
}

} // namespace

Json BankObjectBoxStruct::toJson() const
{
    return json::writeFields(*this, fieldTable());
}

Result<BankObjectBoxStruct> BankObjectBoxStruct::fromJson(const Json &value)
{
    return json::readFields<BankObjectBoxStruct>(value, "BankObjectBoxStruct", fieldTable());
}

std::int64_t writeBankRecord(const BankObjectBoxStruct &object, store::RecordBuilder &builder)
{
    store::writeFields(object, builder, fieldTable());
    return object.id;
}

BankObjectBoxStruct readBankRecord(const store::RecordView &view)
{
    return store::readFields<BankObjectBoxStruct>(view, fieldTable());
}

std::vector<store::FieldInfo> store::Binding<BankObjectBoxStruct>::fields()
{
    return store::describeFields(fieldTable());
}

} // namespace zelu
