#include "buffetmodeobjectboxstruct.h"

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
        json::stored(1, "id", &BuffetModeObjectBoxStruct::id),
        json::stored(2, "guid_fixed", &BuffetModeObjectBoxStruct::guid_fixed),
        json::stored(3, "code", &BuffetModeObjectBoxStruct::code),
        json::stored(4, "names", &BuffetModeObjectBoxStruct::names),
        json::stored(5, "adult_price", &BuffetModeObjectBoxStruct::adult_price),
        json::stored(6, "child_price", &BuffetModeObjectBoxStruct::child_price),
        json::stored(7, "max_minute", &BuffetModeObjectBoxStruct::max_minute),
    };
    return table;
}

} // namespace

Json BuffetModeObjectBoxStruct::toJson() const
{
    return json::writeFields(*this, fieldTable());
}

Result<BuffetModeObjectBoxStruct> BuffetModeObjectBoxStruct::fromJson(const Json &value)
{
    return json::readFields<BuffetModeObjectBoxStruct>(value, "BuffetModeObjectBoxStruct", fieldTable());
}

std::int64_t writeBuffetModeRecord(const BuffetModeObjectBoxStruct &object, store::RecordBuilder &builder)
{
    store::writeFields(object, builder, fieldTable());
    return object.id;
}

BuffetModeObjectBoxStruct readBuffetModeRecord(const store::RecordView &view)
{
    return store::readFields<BuffetModeObjectBoxStruct>(view, fieldTable());
}

std::vector<store::FieldInfo> store::Binding<BuffetModeObjectBoxStruct>::fields()
{
    return store::describeFields(fieldTable());
}

} // namespace zelu
