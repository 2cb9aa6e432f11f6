/*
 * Writes and reads CloseTableModel as JSON through the record macro; the table field goes through
 * its own writer and reader, so a table that fails to parse reports its error under the key.
 */
#include "closetablemodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

Json writeTable(const TableProcessObjectBoxStruct &table)
{
    return table.toJson();
}

// The table's own error follows its key: key "table": TableProcessObjectBoxStruct: ...
TableProcessObjectBoxStruct readTable(const Json &object, std::string_view key)
{
    auto table = TableProcessObjectBoxStruct::fromJson(json::requireObjectAt(object, key));
    // Thrown as a json::ReadError so the failure carries the key name with the table's message.
    if (!table)
        throw json::ReadError(std::string(key),
                              "key \"" + std::string(key) + "\": " + table.error().message.toStdString());
    return std::move(table).value();
}

} // namespace

ZELU_JSON_RECORD(CloseTableModel, json::custom("table", &CloseTableModel::table, writeTable, readTable),
                 (payMode), (slipImage), (process), (discountFormula))

} // namespace zelu
