#include "staffclientobjectboxstruct.h"

namespace zelu
{

std::vector<StaffClientObjectBoxStruct> &staffClientList()
{
    static std::vector<StaffClientObjectBoxStruct> list;
    return list;
}

std::int64_t writeStaffClientRecord(const StaffClientObjectBoxStruct &c, store::RecordBuilder &b)
{
    b.addLong(1, c.id);
    b.addString(6, c.client_guid);
    b.addString(7, c.client_name);
    b.addString(8, c.client_ip);
    return c.id;
}

StaffClientObjectBoxStruct readStaffClientRecord(const store::RecordView &v)
{
    StaffClientObjectBoxStruct c(v.getString(6), v.getString(7), v.getString(8));
    c.id = v.getLong(1);
    return c;
}

} // namespace zelu
