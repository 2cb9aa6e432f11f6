#include "responsedatamodel.h"

namespace zelu
{

Json ResponseDataModel::toJson() const
{
    Json j = Json::object();
    j["data"] = data;
    return j;
}

Result<ResponseDataModel> ResponseDataModel::fromJson(const Json &j)
{
    return json::guard("ResponseDataModel", [&] {
        json::requireObject(j, "ResponseDataModel");
        return ResponseDataModel{json::requireArray(j, "data")};
    });
}

} // namespace zelu
