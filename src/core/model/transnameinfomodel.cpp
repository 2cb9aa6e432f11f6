#include "transnameinfomodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of TransNameInfoModel, in JSON key order.
constexpr auto transNameInfoModelFields = std::tuple{
    json::field("code", &TransNameInfoModel::code, Rule::Optional),
    json::field("isauto", &TransNameInfoModel::isauto, Rule::Optional),
    json::field("isdelete", &TransNameInfoModel::isdelete, Rule::Optional),
    json::field("name", &TransNameInfoModel::name, Rule::Optional),
};

} // namespace

ZELU_JSON_FROM_FIELDS(TransNameInfoModel, transNameInfoModelFields)

} // namespace zelu
