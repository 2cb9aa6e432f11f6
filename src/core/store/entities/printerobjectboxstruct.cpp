/*
 * Maps a printer to store records only: every field carries Rule::NotInJson, so there is no JSON
 * form, and code has a unique hash index.
 */
#include "printerobjectboxstruct.h"

#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &PrinterObjectBoxStruct::id, Rule::NotInJson),
    json::stored(2, "code", &PrinterObjectBoxStruct::code, Rule::NotInJson, store::uniqueHashIndex(12)),
    json::stored(3, "guid_fixed", &PrinterObjectBoxStruct::guid_fixed, Rule::NotInJson),
    json::stored(4, "name1", &PrinterObjectBoxStruct::name1, Rule::NotInJson),
    json::stored(5, "type", &PrinterObjectBoxStruct::type, Rule::NotInJson),
    json::stored(6, "print_ip_address", &PrinterObjectBoxStruct::print_ip_address, Rule::NotInJson),
    json::stored(7, "printer_port", &PrinterObjectBoxStruct::printer_port, Rule::NotInJson),
};

} // namespace

// Defines writePrinterRecord and readPrinterRecord, declared in the header, from the table.
ZELU_RECORD_FROM_FIELDS(PrinterObjectBoxStruct, writePrinterRecord, readPrinterRecord, fieldTable)

} // namespace zelu
