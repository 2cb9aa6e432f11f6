#include "transnameinfomodel.h"

namespace zelu
{

Json TransNameInfoModel::toJson() const
{
    Json j = Json::object();
    j["code"] = json::str(code);
    j["isauto"] = isauto;
    j["isdelete"] = isdelete;
    j["name"] = json::str(name);
    return j;
}

Result<TransNameInfoModel> TransNameInfoModel::fromJson(const Json &j)
{
    return json::guard("TransNameInfoModel", [&] {
        json::requireObject(j, "TransNameInfoModel");
        TransNameInfoModel m;
        m.code = json::optText(j, "code");
        m.isauto = json::optFlag(j, "isauto");
        m.isdelete = json::optFlag(j, "isdelete");
        m.name = json::optText(j, "name");
        return m;
    });
}

} // namespace zelu
