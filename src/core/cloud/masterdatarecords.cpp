#include "masterdatarecords.h"

#include "model/modeljson.h"

namespace zelu::cloud
{

using namespace zelu::json;

Json ItemRemoveModel::toJson() const
{
    return Json{{"guidfixed", str(guidfixed)},
                {"shopid", str(shopid)},
                {"createdat", str(createdat)},
                {"updatedat", str(updatedat)},
                {"deletedat", str(deletedat)}};
}

Result<ItemRemoveModel> ItemRemoveModel::fromJson(const Json &j)
{
    return guard("ItemRemoveModel", [&] {
        requireObject(j, "ItemRemoveModel");
        return ItemRemoveModel{optText(j, "guidfixed"), optText(j, "shopid"), optText(j, "createdat"),
                               optText(j, "updatedat"), optText(j, "deletedat")};
    });
}

Json SortDataModel::toJson() const
{
    return Json{{"code", str(code)}, {"xorder", xorder}};
}

Result<SortDataModel> SortDataModel::fromJson(const Json &j)
{
    return guard("SortDataModel", [&] {
        requireObject(j, "SortDataModel");
        return SortDataModel{requireText(j, "code"), requireInt(j, "xorder")};
    });
}

Json SyncCategoryCodeListModel::toJson() const
{
    return Json{{"code", str(code)},       {"names", writeList(names)}, {"xorder", xorder},
                {"barcode", str(barcode)}, {"unitcode", str(unitcode)}, {"unitnames", writeList(unitnames)}};
}

Result<SyncCategoryCodeListModel> SyncCategoryCodeListModel::fromJson(const Json &j)
{
    return guard("SyncCategoryCodeListModel", [&] {
        requireObject(j, "SyncCategoryCodeListModel");
        SyncCategoryCodeListModel m;
        m.code = requireText(j, "code");
        m.names = requireList<LanguageDataModel>(j, "names");
        m.xorder = requireInt(j, "xorder");
        m.barcode = requireText(j, "barcode");
        m.unitcode = requireText(j, "unitcode");
        m.unitnames = requireList<LanguageDataModel>(j, "unitnames");
        return m;
    });
}

Json SyncCategoryModel::toJson() const
{
    Json j = Json::object();
    j["guidfixed"] = str(guidfixed);
    j["parentguid"] = str(parentguid);
    j["parentguidall"] = str(parentguidall);
    j["names"] = writeList(names);
    j["childcount"] = childcount;
    j["imageuri"] = str(imageuri);
    j["xsorts"] = writeList(xsorts);
    j["barcodes"] = writeList(barcodes);
    j["useimageorcolor"] = useimageorcolor;
    j["colorselect"] = str(colorselect);
    j["colorselecthex"] = str(colorselecthex);
    j["codelist"] = writeList(codelist);
    return j;
}

Result<SyncCategoryModel> SyncCategoryModel::fromJson(const Json &j)
{
    return guard("SyncCategoryModel", [&] {
        requireObject(j, "SyncCategoryModel");
        SyncCategoryModel m;
        m.guidfixed = requireText(j, "guidfixed");
        m.parentguid = requireText(j, "parentguid");
        m.parentguidall = requireText(j, "parentguidall");
        m.names = maybeList<LanguageDataModel>(j, "names");
        m.childcount = requireInt(j, "childcount");
        m.imageuri = requireText(j, "imageuri");
        m.xsorts = maybeList<SortDataModel>(j, "xsorts");
        m.barcodes = maybeList<SortDataModel>(j, "barcodes");
        m.useimageorcolor = requireFlag(j, "useimageorcolor");
        m.colorselect = requireText(j, "colorselect");
        m.colorselecthex = requireText(j, "colorselecthex");
        m.codelist = maybeList<SyncCategoryCodeListModel>(j, "codelist");
        return m;
    });
}

Json SyncPriceDataModel::toJson() const
{
    return Json{{"keynumber", keynumber}, {"price", price}};
}

Result<SyncPriceDataModel> SyncPriceDataModel::fromJson(const Json &j)
{
    return guard("SyncPriceDataModel", [&] {
        requireObject(j, "SyncPriceDataModel");
        return SyncPriceDataModel{requireInt(j, "keynumber"), requireReal(j, "price")};
    });
}

Json SyncProductChoiceModel::toJson() const
{
    Json j = Json::object();
    j["guid"] = str(guid);
    j["names"] = writeList(names);
    j["price"] = str(price);
    j["isdefault"] = isdefault;
    j["isstock"] = isstock;
    j["refbarcode"] = str(refbarcode);
    j["refproductcode"] = str(refproductcode);
    j["refunitcode"] = str(refunitcode);
    j["qty"] = qty;
    return j;
}

Result<SyncProductChoiceModel> SyncProductChoiceModel::fromJson(const Json &j)
{
    return guard("SyncProductChoiceModel", [&] {
        requireObject(j, "SyncProductChoiceModel");
        SyncProductChoiceModel m;
        m.guid = requireText(j, "guid");
        m.names = requireList<LanguageDataModel>(j, "names");
        m.price = requireText(j, "price");
        m.isdefault = requireFlag(j, "isdefault");
        m.isstock = requireFlag(j, "isstock");
        m.refbarcode = requireText(j, "refbarcode");
        m.refproductcode = requireText(j, "refproductcode");
        m.refunitcode = requireText(j, "refunitcode");
        m.qty = requireReal(j, "qty");
        return m;
    });
}

Json SyncProductOptionModel::toJson() const
{
    Json j = Json::object();
    j["guid"] = str(guid);
    j["choicetype"] = choicetype;
    j["minselect"] = minselect;
    j["maxselect"] = maxselect;
    j["names"] = writeList(names);
    j["choices"] = writeList(choices);
    return j;
}

Result<SyncProductOptionModel> SyncProductOptionModel::fromJson(const Json &j)
{
    return guard("SyncProductOptionModel", [&] {
        requireObject(j, "SyncProductOptionModel");
        SyncProductOptionModel m;
        m.guid = requireText(j, "guid");
        m.choicetype = requireInt(j, "choicetype");
        m.minselect = requireInt(j, "minselect");
        m.maxselect = requireInt(j, "maxselect");
        m.names = requireList<LanguageDataModel>(j, "names");
        m.choices = requireList<SyncProductChoiceModel>(j, "choices");
        return m;
    });
}

Json ProductOrderTypeFromServerModel::toJson() const
{
    return Json{{"code", str(code)}, {"names", writeList(names)}, {"price", price}};
}

Result<ProductOrderTypeFromServerModel> ProductOrderTypeFromServerModel::fromJson(const Json &j)
{
    return guard("ProductOrderTypeFromServerModel", [&] {
        requireObject(j, "ProductOrderTypeFromServerModel");
        return ProductOrderTypeFromServerModel{
            requireText(j, "code"), requireList<LanguageDataModel>(j, "names"), requireReal(j, "price")};
    });
}

Json SyncProductBarcodeModel::toJson() const
{
    Json j = Json::object();
    j["guidfixed"] = str(guidfixed);
    j["itemcode"] = str(itemcode);
    j["groupcode"] = orNull(groupcode);
    j["groupname"] = writeList(groupname);
    j["barcode"] = str(barcode);
    j["names"] = writeList(names);
    j["itemunitcode"] = str(itemunitcode);
    j["itemunitnames"] = writeList(itemunitnames);
    j["imageuri"] = str(imageuri);
    j["useimageorcolor"] = useimageorcolor;
    j["colorselect"] = str(colorselect);
    j["colorselecthex"] = str(colorselecthex);
    j["options"] = writeList(options);
    j["prices"] = writeList(prices);
    j["isalacarte"] = orNull(isalacarte);
    j["ordertypes"] = writeList(ordertypes);
    j["vatcal"] = vatcal;
    j["issplitunitprint"] = issplitunitprint;
    j["foodtype"] = foodtype;
    j["isstockforrestaurant"] = isstockforrestaurant;
    return j;
}

Result<SyncProductBarcodeModel> SyncProductBarcodeModel::fromJson(const Json &j)
{
    return guard("SyncProductBarcodeModel", [&] {
        requireObject(j, "SyncProductBarcodeModel");
        SyncProductBarcodeModel m;
        m.guidfixed = requireText(j, "guidfixed");
        m.itemcode = requireText(j, "itemcode");
        m.groupcode = maybeText(j, "groupcode");
        m.groupname = maybeList<LanguageDataModel>(j, "groupname");
        m.barcode = requireText(j, "barcode");
        m.names = requireList<LanguageDataModel>(j, "names");
        m.itemunitcode = requireText(j, "itemunitcode");
        m.itemunitnames = requireList<LanguageDataModel>(j, "itemunitnames");
        m.imageuri = requireText(j, "imageuri");
        m.useimageorcolor = requireFlag(j, "useimageorcolor");
        m.colorselect = requireText(j, "colorselect");
        m.colorselecthex = requireText(j, "colorselecthex");
        m.options = maybeList<SyncProductOptionModel>(j, "options");
        m.prices = maybeList<SyncPriceDataModel>(j, "prices");
        m.isalacarte = maybeFlag(j, "isalacarte");
        m.ordertypes = maybeList<ProductOrderTypeFromServerModel>(j, "ordertypes");
        m.vatcal = requireInt(j, "vatcal");
        m.issplitunitprint = requireFlag(j, "issplitunitprint");
        m.foodtype = requireInt(j, "foodtype");
        m.isstockforrestaurant = requireFlag(j, "isstockforrestaurant");
        return m;
    });
}

Json SyncBankModel::toJson() const
{
    return Json{
        {"guidfixed", str(guidfixed)}, {"code", str(code)}, {"logo", str(logo)}, {"names", writeList(names)}};
}

Result<SyncBankModel> SyncBankModel::fromJson(const Json &j)
{
    return guard("SyncBankModel", [&] {
        requireObject(j, "SyncBankModel");
        return SyncBankModel{optText(j, "guidfixed"), optText(j, "code"), optText(j, "logo"),
                             optList<LanguageDataModel>(j, "names")};
    });
}

Json SyncTableModel::toJson() const
{
    return Json{{"guidfixed", str(guidfixed)},
                {"number", str(number)},
                {"names", writeList(names)},
                {"zone", str(zone)}};
}

Result<SyncTableModel> SyncTableModel::fromJson(const Json &j)
{
    return guard("SyncTableModel", [&] {
        requireObject(j, "SyncTableModel");
        return SyncTableModel{requireText(j, "guidfixed"), requireText(j, "number"),
                              requireList<LanguageDataModel>(j, "names"), requireText(j, "zone")};
    });
}

Json SyncBuffetModePriceModel::toJson() const
{
    return Json{{"type", type}, {"price", price}};
}

Result<SyncBuffetModePriceModel> SyncBuffetModePriceModel::fromJson(const Json &j)
{
    return guard("SyncBuffetModePriceModel", [&] {
        requireObject(j, "SyncBuffetModePriceModel");
        return SyncBuffetModePriceModel{requireInt(j, "type"), requireReal(j, "price")};
    });
}

Json SyncBuffetModeModel::toJson() const
{
    return Json{{"guidfixed", str(guidfixed)},
                {"code", str(code)},
                {"names", writeList(names)},
                {"prices", writeList(prices)}};
}

Result<SyncBuffetModeModel> SyncBuffetModeModel::fromJson(const Json &j)
{
    return guard("SyncBuffetModeModel", [&] {
        requireObject(j, "SyncBuffetModeModel");
        return SyncBuffetModeModel{requireText(j, "guidfixed"), requireText(j, "code"),
                                   requireList<LanguageDataModel>(j, "names"),
                                   requireList<SyncBuffetModePriceModel>(j, "prices")};
    });
}

Json SyncKitchenModel::toJson() const
{
    return Json{{"guidfixed", str(guidfixed)},
                {"code", str(code)},
                {"names", writeList(names)},
                {"products", strList(products)},
                {"zones", strList(zones)}};
}

Result<SyncKitchenModel> SyncKitchenModel::fromJson(const Json &j)
{
    return guard("SyncKitchenModel", [&] {
        requireObject(j, "SyncKitchenModel");
        return SyncKitchenModel{requireText(j, "guidfixed"), requireText(j, "code"),
                                requireList<LanguageDataModel>(j, "names"), requireTextList(j, "products"),
                                requireTextList(j, "zones")};
    });
}

} // namespace zelu::cloud
