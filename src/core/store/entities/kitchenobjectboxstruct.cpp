#include "kitchenobjectboxstruct.h"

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
        json::stored(1, "id", &KitchenObjectBoxStruct::id),
        json::stored(2, "guidfixed", &KitchenObjectBoxStruct::guidfixed),
        json::stored(3, "code", &KitchenObjectBoxStruct::code),
        json::stored(4, "names", &KitchenObjectBoxStruct::names),
        json::stored(5, "products", &KitchenObjectBoxStruct::products),
        json::stored(6, "zones", &KitchenObjectBoxStruct::zones),
    };
    return table;
}

} // namespace

Json KitchenObjectBoxStruct::toJson() const
{
    return json::writeFields(*this, fieldTable());
}

Result<KitchenObjectBoxStruct> KitchenObjectBoxStruct::fromJson(const Json &value)
{
    return json::readFields<KitchenObjectBoxStruct>(value, "KitchenObjectBoxStruct", fieldTable());
}

std::int64_t writeKitchenRecord(const KitchenObjectBoxStruct &object, store::RecordBuilder &builder)
{
    store::writeFields(object, builder, fieldTable());
    return object.id;
}

KitchenObjectBoxStruct readKitchenRecord(const store::RecordView &view)
{
    return store::readFields<KitchenObjectBoxStruct>(view, fieldTable());
}

std::vector<store::FieldInfo> store::Binding<KitchenObjectBoxStruct>::fields()
{
    return store::describeFields(fieldTable());
}

} // namespace zelu
