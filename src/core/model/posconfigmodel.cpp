#include "posconfigmodel.h"

#include "modeljson.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of PosConfigBranchModel, in JSON key order.
constexpr auto posConfigBranchModelFields = std::tuple{
    json::field("code", &PosConfigBranchModel::code),
    json::field("names", &PosConfigBranchModel::names),
};

// The fields of LocationModel, in JSON key order.
constexpr auto locationModelFields = std::tuple{
    json::field("code", &LocationModel::code),
    json::field("names", &LocationModel::names),
};

// The fields of WarehouseModel, in JSON key order.
constexpr auto warehouseModelFields = std::tuple{
    json::field("code", &WarehouseModel::code),
    json::field("guidfixed", &WarehouseModel::guidfixed),
    json::field("names", &WarehouseModel::names),
};

// The fields of PosConfigSlipModel, in JSON key order.
constexpr auto posConfigSlipModelFields = std::tuple{
    json::field("code", &PosConfigSlipModel::code),
    json::field("name", &PosConfigSlipModel::name),
    json::field("formcode", &PosConfigSlipModel::formcode),
    json::field("formnames", &PosConfigSlipModel::formnames),
};

// The fields of PosConfigModel, in JSON key order.
constexpr auto posConfigModelFields = std::tuple{
    json::field("code", &PosConfigModel::code, Rule::Optional),
    json::field("doccode", &PosConfigModel::doccode, Rule::Optional),
    json::field("vattype", &PosConfigModel::vattype, Rule::Optional),
    json::field("vatrate", &PosConfigModel::vatrate, Rule::Optional),
    json::field("docformatinv", &PosConfigModel::docformatinv, Rule::Optional),
    json::field("billheader", &PosConfigModel::billheader, Rule::Optional),
    json::field("billfooter", &PosConfigModel::billfooter, Rule::Optional),
    json::field("isejournal", &PosConfigModel::isejournal, Rule::Optional),
    json::field("devicenumber", &PosConfigModel::devicenumber, Rule::Optional),
    json::field("isvatregister", &PosConfigModel::isvatregister, Rule::Optional),
    json::field("slips", &PosConfigModel::slips, Rule::Optional),
    json::field("logourl", &PosConfigModel::logourl, Rule::Optional),
    json::field("qrcodes", &PosConfigModel::qrcodes, Rule::Optional),
    json::field("creditcards", &PosConfigModel::creditcards, Rule::Optional),
    json::field("transfers", &PosConfigModel::transfers, Rule::Optional),
    json::field("location", &PosConfigModel::location, Rule::Optional),
    json::field("warehouse", &PosConfigModel::warehouse, Rule::Optional),
    json::field("branch", &PosConfigModel::branch, Rule::Optional),
    json::field("businesstype", &PosConfigModel::businesstype, Rule::Optional),
};

} // namespace

ZELU_JSON_FROM_FIELDS(PosConfigBranchModel, posConfigBranchModelFields)

ZELU_JSON_FROM_FIELDS(LocationModel, locationModelFields)

ZELU_JSON_FROM_FIELDS(WarehouseModel, warehouseModelFields)

ZELU_JSON_FROM_FIELDS(PosConfigSlipModel, posConfigSlipModelFields)

ZELU_JSON_FROM_FIELDS(PosConfigModel, posConfigModelFields)

PosConfigModel &posConfig()
{
    static PosConfigModel instance;
    return instance;
}

} // namespace zelu
