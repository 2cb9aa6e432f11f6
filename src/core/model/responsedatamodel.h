#pragma once

#include "common/json.h"
#include "common/result.h"

namespace zelu
{

// The reply of the online-ordering service's SQL select: its rows, each a JSON object keyed by
// column name, in the service's order. Callers read the rows column by column.
struct ResponseDataModel {
    Json data = Json::array();

    Json toJson() const;
    // Only checks that "data" is a list.
    static Result<ResponseDataModel> fromJson(const Json &j);
    bool operator==(const ResponseDataModel &) const = default;
};

} // namespace zelu
