#include "tableobjectboxstruct.h"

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
        json::stored(1, "id", &TableObjectBoxStruct::id),
        json::stored(2, "guidfixed", &TableObjectBoxStruct::guidfixed),
        json::stored(3, "number", &TableObjectBoxStruct::number),
        json::stored(4, "numberMain", &TableObjectBoxStruct::numberMain),
        json::stored(5, "names", &TableObjectBoxStruct::names),
        json::stored(6, "zone", &TableObjectBoxStruct::zone),
    };
    return table;
}

} // namespace

Json TableObjectBoxStruct::toJson() const
{
    return json::writeFields(*this, fieldTable());
}

std::int64_t writeTableRecord(const TableObjectBoxStruct &object, store::RecordBuilder &builder)
{
    store::writeFields(object, builder, fieldTable());
    return object.id;
}

TableObjectBoxStruct readTableRecord(const store::RecordView &view)
{
    return store::readFields<TableObjectBoxStruct>(view, fieldTable());
}

std::vector<store::FieldInfo> store::Binding<TableObjectBoxStruct>::fields()
{
    return store::describeFields(fieldTable());
}

} // namespace zelu
