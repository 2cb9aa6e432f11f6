#include "tableobjectboxstruct.h"

namespace zelu
{

Json TableObjectBoxStruct::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["guidfixed"] = json::str(guidfixed);
    j["number"] = json::str(number);
    j["numberMain"] = json::str(numberMain);
    j["names"] = json::str(names);
    j["zone"] = json::str(zone);
    return j;
}

std::int64_t writeTableRecord(const TableObjectBoxStruct &table, store::RecordBuilder &b)
{
    b.addLong(1, table.id);
    b.addString(2, table.guidfixed);
    b.addString(3, table.number);
    b.addString(4, table.numberMain);
    b.addString(5, table.names);
    b.addString(6, table.zone);
    return table.id;
}

TableObjectBoxStruct readTableRecord(const store::RecordView &v)
{
    TableObjectBoxStruct table{.guidfixed = v.getString(2),
                               .number = v.getString(3),
                               .numberMain = v.getString(4),
                               .names = v.getString(5),
                               .zone = v.getString(6)};
    table.id = v.getLong(1);
    return table;
}

} // namespace zelu
