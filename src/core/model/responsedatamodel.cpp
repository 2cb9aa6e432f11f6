/*
 * Maps ResponseDataModel to and from JSON, keeping its rows as raw JSON.
 */
#include "responsedatamodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

Json writeRows(const Json &rows)
{
    // The rows go out exactly as held, with nothing converted.
    return rows;
}

Json readRows(const Json &object, std::string_view key)
{
    return json::requireArray(object, key);
}

} // namespace

// The custom field lets "data" carry untyped rows.
ZELU_JSON_RECORD(ResponseDataModel, json::custom("data", &ResponseDataModel::data, writeRows, readRows))

} // namespace zelu
