#include "orderproductoptionmodel.h"

#include "modeljson.h"

namespace zelu
{

Json OrderProductOptionChoiceModel::toJson() const
{
    Json j = Json::object();
    j["guid"] = json::str(guid);
    j["names"] = json::writeList(names);
    j["price"] = json::str(price);
    j["qty"] = qty;
    j["selected"] = selected;
    j["priceValue"] = priceValue;
    return j;
}

Result<OrderProductOptionChoiceModel> OrderProductOptionChoiceModel::fromJson(const Json &j)
{
    return json::guard("OrderProductOptionChoiceModel", [&] {
        json::requireObject(j, "OrderProductOptionChoiceModel");
        OrderProductOptionChoiceModel m;
        m.guid = json::requireText(j, "guid");
        m.names = json::requireList<OrderProductLanguageNameModel>(j, "names");
        m.price = json::requireText(j, "price");
        m.qty = json::requireReal(j, "qty");
        m.selected = json::requireFlag(j, "selected");
        m.priceValue = json::requireReal(j, "priceValue");
        return m;
    });
}

Json OrderProductOptionModel::toJson() const
{
    Json j = Json::object();
    j["guid"] = json::str(guid);
    j["choicetype"] = choicetype;
    j["maxselect"] = maxselect;
    j["minselect"] = minselect;
    j["names"] = json::writeList(names);
    j["choices"] = json::writeList(choices);
    return j;
}

Result<OrderProductOptionModel> OrderProductOptionModel::fromJson(const Json &j)
{
    return json::guard("OrderProductOptionModel", [&] {
        json::requireObject(j, "OrderProductOptionModel");
        OrderProductOptionModel m;
        m.guid = json::requireText(j, "guid");
        m.choicetype = json::requireInt(j, "choicetype");
        m.maxselect = json::requireInt(j, "maxselect");
        m.minselect = json::requireInt(j, "minselect");
        m.names = json::requireList<OrderProductLanguageNameModel>(j, "names");
        m.choices = json::requireList<OrderProductOptionChoiceModel>(j, "choices");
        return m;
    });
}

} // namespace zelu
