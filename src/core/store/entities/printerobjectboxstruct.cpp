#include "printerobjectboxstruct.h"

namespace zelu
{

std::int64_t writePrinterRecord(const PrinterObjectBoxStruct &p, store::RecordBuilder &b)
{
    b.addLong(1, p.id);
    b.addString(2, p.code);
    b.addString(3, p.guid_fixed);
    b.addString(4, p.name1);
    b.addLong(5, p.type);
    b.addString(6, p.print_ip_address);
    b.addLong(7, p.printer_port);
    return p.id;
}

PrinterObjectBoxStruct readPrinterRecord(const store::RecordView &v)
{
    PrinterObjectBoxStruct p{.code = v.getString(2),
                             .guid_fixed = v.getString(3),
                             .name1 = v.getString(4),
                             .type = v.getLong(5),
                             .print_ip_address = v.getString(6),
                             .printer_port = v.getLong(7)};
    p.id = v.getLong(1);
    return p;
}

} // namespace zelu
