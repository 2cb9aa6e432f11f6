/*
 * Converts a form row, made of a list of condition codes and a list of columns, to and from JSON.
 * Each column goes through FormDesignColumnModel's own converters. Errors are thrown inside the
 * guarded lambda under the name of the key that failed.
 */
#include "formdesignrowmodel.h"

namespace zelu
{

Json FormDesignRowModel::toJson() const
{
    // Both keys are always written, as [] when empty, so a written row reads back equal.
    Json codes = Json::array();
    for (std::int64_t code : condition)
        codes.push_back(code);
    Json cols = Json::array();
    for (const FormDesignColumnModel &c : columns)
        cols.push_back(c.toJson());
    Json o = Json::object();
    o["condition"] = std::move(codes);
    o["columns"] = std::move(cols);
    return o;
}

Result<FormDesignRowModel> FormDesignRowModel::fromJson(const Json &value)
{
    return json::guard("FormDesignRowModel", [&] {
        json::requireObject(value, "FormDesignRowModel");
        FormDesignRowModel row;
        // An absent key leaves the list empty; a present key must be an array.
        if (json::has(value, "condition")) {
            for (const Json &code : json::requireArray(value, "condition")) {
                // Only JSON integers pass: 2.0 or "2" fail the read.
                if (!code.is_number_integer())
                    throw json::ReadError("condition",
                                          "key \"condition\" holds a value that is not an integer");
                row.condition.append(code.get<std::int64_t>());
            }
        }
        if (json::has(value, "columns")) {
            for (const Json &c : json::requireArray(value, "columns")) {
                // Objects are checked first so that a non-object gets this message; a column's own
                // read error is kept after the key, as key "columns": followed by that message.
                if (!c.is_object())
                    throw json::ReadError("columns", "key \"columns\" holds a value that is not an object");
                Result<FormDesignColumnModel> column = FormDesignColumnModel::fromJson(c);
                if (!column)
                    throw json::ReadError("columns",
                                          "key \"columns\": " + column.error().message.toStdString());
                row.columns.append(std::move(column).value());
            }
        }
        return row;
    });
}

} // namespace zelu
