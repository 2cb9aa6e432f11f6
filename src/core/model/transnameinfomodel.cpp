#include "transnameinfomodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of TransNameInfoModel, in JSON key order.
const auto &transNameInfoModelFields()
{
    static const auto table = std::tuple{
        json::field("code", &TransNameInfoModel::code, Rule::Optional),
        json::field("isauto", &TransNameInfoModel::isauto, Rule::Optional),
        json::field("isdelete", &TransNameInfoModel::isdelete, Rule::Optional),
        json::field("name", &TransNameInfoModel::name, Rule::Optional),
    };
    return table;
}

} // namespace

Json TransNameInfoModel::toJson() const
{
    return json::writeFields(*this, transNameInfoModelFields());
}

Result<TransNameInfoModel> TransNameInfoModel::fromJson(const Json &value)
{
    return json::readFields<TransNameInfoModel>(value, "TransNameInfoModel", transNameInfoModelFields());
}

} // namespace zelu
