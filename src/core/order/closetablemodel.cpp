#include "closetablemodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

Json CloseTableModel::toJson() const
{
    Json j = Json::object();
    j["table"] = table.toJson();
    j["payMode"] = payMode;
    j["slipImage"] = json::str(slipImage);
    j["process"] = process.toJson();
    j["discountFormula"] = json::str(discountFormula);
    return j;
}

Result<CloseTableModel> CloseTableModel::fromJson(const Json &object)
{
    return json::guard("CloseTableModel", [&] {
        json::requireObject(object, "CloseTableModel");
        CloseTableModel model;
        auto table = TableProcessObjectBoxStruct::fromJson(json::requireObjectAt(object, "table"));
        if (!table)
            throw json::ReadError("table", "key \"table\": " + table.error().message.toStdString());
        model.table = std::move(table).value();
        model.payMode = json::requireInt(object, "payMode");
        model.slipImage = json::requireText(object, "slipImage");
        model.process = json::requireRecord<PosProcessModel>(object, "process");
        model.discountFormula = json::requireText(object, "discountFormula");
        return model;
    });
}

} // namespace zelu
