/*
 * Stores paired staff devices under property ids 1, 6, 7 and 8, none of them written to JSON, and
 * keeps the process's list of paired devices in one function-local vector.
 */
#include "staffclientobjectboxstruct.h"

#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &StaffClientObjectBoxStruct::id, Rule::NotInJson),
    json::stored(6, "client_guid", &StaffClientObjectBoxStruct::client_guid, Rule::NotInJson,
                 store::uniqueHashIndex(21)),
    json::stored(7, "client_name", &StaffClientObjectBoxStruct::client_name, Rule::NotInJson),
    json::stored(8, "client_ip", &StaffClientObjectBoxStruct::client_ip, Rule::NotInJson),
};

} // namespace

std::vector<StaffClientObjectBoxStruct> &staffClientList()
{
    // Made empty on the first call and kept until the process ends; callers change it through the
    // returned reference.
    static std::vector<StaffClientObjectBoxStruct> list;
    return list;
}

std::int64_t writeStaffClientRecord(const StaffClientObjectBoxStruct &object, store::RecordBuilder &builder)
{
    store::writeFields(object, builder, fieldTable);
    return object.id;
}

StaffClientObjectBoxStruct readStaffClientRecord(const store::RecordView &view)
{
    // The type has no default constructor, so it starts with empty strings and the stored fields
    // overwrite them.
    StaffClientObjectBoxStruct client{QString(), QString(), QString()};
    store::readFieldsInto(view, client, fieldTable);
    return client;
}

ZELU_BINDING_FROM_FIELDS(StaffClientObjectBoxStruct, fieldTable)

} // namespace zelu
