#include "posconfigmodel.h"

#include "modeljson.h"

namespace zelu
{

Json PosConfigBranchModel::toJson() const
{
    Json j = Json::object();
    j["code"] = json::str(code);
    j["names"] = json::writeList(names);
    return j;
}

Result<PosConfigBranchModel> PosConfigBranchModel::fromJson(const Json &j)
{
    return json::guard("PosConfigBranchModel", [&] {
        json::requireObject(j, "PosConfigBranchModel");
        return PosConfigBranchModel{json::requireText(j, "code"),
                                    json::requireList<LanguageDataModel>(j, "names")};
    });
}

Json LocationModel::toJson() const
{
    Json j = Json::object();
    j["code"] = json::str(code);
    j["names"] = json::writeList(names);
    return j;
}

Result<LocationModel> LocationModel::fromJson(const Json &j)
{
    return json::guard("LocationModel", [&] {
        json::requireObject(j, "LocationModel");
        return LocationModel{json::requireText(j, "code"), json::requireList<TransNameInfoModel>(j, "names")};
    });
}

Json WarehouseModel::toJson() const
{
    Json j = Json::object();
    j["code"] = json::str(code);
    j["guidfixed"] = json::str(guidfixed);
    j["names"] = json::writeList(names);
    return j;
}

Result<WarehouseModel> WarehouseModel::fromJson(const Json &j)
{
    return json::guard("WarehouseModel", [&] {
        json::requireObject(j, "WarehouseModel");
        return WarehouseModel{json::requireText(j, "code"), json::requireText(j, "guidfixed"),
                              json::requireList<TransNameInfoModel>(j, "names")};
    });
}

Json PosConfigSlipModel::toJson() const
{
    Json j = Json::object();
    j["code"] = json::str(code);
    j["name"] = json::str(name);
    j["formcode"] = json::str(formcode);
    j["formnames"] = json::writeList(formnames);
    return j;
}

Result<PosConfigSlipModel> PosConfigSlipModel::fromJson(const Json &j)
{
    return json::guard("PosConfigSlipModel", [&] {
        json::requireObject(j, "PosConfigSlipModel");
        return PosConfigSlipModel{json::requireText(j, "code"), json::requireText(j, "name"),
                                  json::requireText(j, "formcode"),
                                  json::requireList<LanguageDataModel>(j, "formnames")};
    });
}

Json PosConfigModel::toJson() const
{
    Json j = Json::object();
    j["code"] = json::str(code);
    j["doccode"] = json::str(doccode);
    j["vattype"] = vattype;
    j["vatrate"] = vatrate;
    j["docformatinv"] = json::str(docformatinv);
    j["billheader"] = json::writeList(billheader);
    j["billfooter"] = json::writeList(billfooter);
    j["isejournal"] = isejournal;
    j["devicenumber"] = json::str(devicenumber);
    j["isvatregister"] = isvatregister;
    j["slips"] = json::writeList(slips);
    j["logourl"] = json::str(logourl);
    j["qrcodes"] = json::writeList(qrcodes);
    j["creditcards"] = json::writeList(creditcards);
    j["transfers"] = json::writeList(transfers);
    j["location"] = location.toJson();
    j["warehouse"] = warehouse.toJson();
    j["branch"] = branch.toJson();
    j["businesstype"] = businesstype;
    return j;
}

Result<PosConfigModel> PosConfigModel::fromJson(const Json &j)
{
    return json::guard("PosConfigModel", [&] {
        json::requireObject(j, "PosConfigModel");
        PosConfigModel m;
        m.code = json::optText(j, "code");
        m.doccode = json::optText(j, "doccode");
        m.vattype = json::optInt(j, "vattype");
        m.vatrate = json::optReal(j, "vatrate");
        m.docformatinv = json::optText(j, "docformatinv");
        m.billheader = json::optList<LanguageDataModel>(j, "billheader");
        m.billfooter = json::optList<LanguageDataModel>(j, "billfooter");
        m.isejournal = json::optFlag(j, "isejournal");
        m.devicenumber = json::optText(j, "devicenumber");
        m.isvatregister = json::optFlag(j, "isvatregister");
        m.slips = json::optList<PosConfigSlipModel>(j, "slips");
        m.logourl = json::optText(j, "logourl");
        m.qrcodes = json::optList<ProfileQrPaymentModel>(j, "qrcodes");
        m.creditcards = json::optList<ProfileCreditCardModel>(j, "creditcards");
        m.transfers = json::optList<ProfileTransferModel>(j, "transfers");
        m.location = json::optRecord<LocationModel>(j, "location", {});
        m.warehouse = json::optRecord<WarehouseModel>(j, "warehouse", {});
        m.branch = json::optRecord<PosConfigBranchModel>(j, "branch", {});
        m.businesstype = json::optInt(j, "businesstype");
        return m;
    });
}

PosConfigModel &posConfig()
{
    static PosConfigModel instance;
    return instance;
}

} // namespace zelu
