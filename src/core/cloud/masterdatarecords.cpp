#include "masterdatarecords.h"

#include "common/jsonrecord.h"

namespace zelu::cloud
{

namespace
{

using json::Rule;

// The fields of ItemRemoveModel, in JSON key order.
constexpr auto itemRemoveFields = std::tuple{
    json::field("guidfixed", &ItemRemoveModel::guidfixed, Rule::Optional),
    json::field("shopid", &ItemRemoveModel::shopid, Rule::Optional),
    json::field("createdat", &ItemRemoveModel::createdat, Rule::Optional),
    json::field("updatedat", &ItemRemoveModel::updatedat, Rule::Optional),
    json::field("deletedat", &ItemRemoveModel::deletedat, Rule::Optional),
};

// The fields of SortDataModel, in JSON key order.
constexpr auto sortDataFields = std::tuple{
    json::field("code", &SortDataModel::code),
    json::field("xorder", &SortDataModel::xorder),
};

// The fields of SyncCategoryCodeListModel, in JSON key order.
constexpr auto categoryCodeListFields = std::tuple{
    json::field("code", &SyncCategoryCodeListModel::code),
    json::field("names", &SyncCategoryCodeListModel::names),
    json::field("xorder", &SyncCategoryCodeListModel::xorder),
    json::field("barcode", &SyncCategoryCodeListModel::barcode),
    json::field("unitcode", &SyncCategoryCodeListModel::unitcode),
    json::field("unitnames", &SyncCategoryCodeListModel::unitnames),
};

// The fields of SyncCategoryModel, in JSON key order.
constexpr auto categoryFields = std::tuple{
    json::field("guidfixed", &SyncCategoryModel::guidfixed),
    json::field("parentguid", &SyncCategoryModel::parentguid),
    json::field("parentguidall", &SyncCategoryModel::parentguidall),
    json::field("names", &SyncCategoryModel::names, Rule::Optional),
    json::field("childcount", &SyncCategoryModel::childcount),
    json::field("imageuri", &SyncCategoryModel::imageuri),
    json::field("xsorts", &SyncCategoryModel::xsorts, Rule::Optional),
    json::field("barcodes", &SyncCategoryModel::barcodes, Rule::Optional),
    json::field("useimageorcolor", &SyncCategoryModel::useimageorcolor),
    json::field("colorselect", &SyncCategoryModel::colorselect),
    json::field("colorselecthex", &SyncCategoryModel::colorselecthex),
    json::field("codelist", &SyncCategoryModel::codelist, Rule::Optional),
};

// The fields of SyncPriceDataModel, in JSON key order.
constexpr auto priceDataFields = std::tuple{
    json::field("keynumber", &SyncPriceDataModel::keynumber),
    json::field("price", &SyncPriceDataModel::price),
};

// The fields of SyncProductChoiceModel, in JSON key order.
constexpr auto productChoiceFields = std::tuple{
    json::field("guid", &SyncProductChoiceModel::guid),
    json::field("names", &SyncProductChoiceModel::names),
    json::field("price", &SyncProductChoiceModel::price),
    json::field("isdefault", &SyncProductChoiceModel::isdefault),
    json::field("isstock", &SyncProductChoiceModel::isstock),
    json::field("refbarcode", &SyncProductChoiceModel::refbarcode),
    json::field("refproductcode", &SyncProductChoiceModel::refproductcode),
    json::field("refunitcode", &SyncProductChoiceModel::refunitcode),
    json::field("qty", &SyncProductChoiceModel::qty),
};

// The fields of SyncProductOptionModel, in JSON key order.
constexpr auto productOptionFields = std::tuple{
    json::field("guid", &SyncProductOptionModel::guid),
    json::field("choicetype", &SyncProductOptionModel::choicetype),
    json::field("minselect", &SyncProductOptionModel::minselect),
    json::field("maxselect", &SyncProductOptionModel::maxselect),
    json::field("names", &SyncProductOptionModel::names),
    json::field("choices", &SyncProductOptionModel::choices),
};

// The fields of ProductOrderTypeFromServerModel, in JSON key order.
constexpr auto orderTypePriceFields = std::tuple{
    json::field("code", &ProductOrderTypeFromServerModel::code),
    json::field("names", &ProductOrderTypeFromServerModel::names),
    json::field("price", &ProductOrderTypeFromServerModel::price),
};

// The fields of SyncProductBarcodeModel, in JSON key order.
constexpr auto productBarcodeFields = std::tuple{
    json::field("guidfixed", &SyncProductBarcodeModel::guidfixed),
    json::field("itemcode", &SyncProductBarcodeModel::itemcode),
    json::field("groupcode", &SyncProductBarcodeModel::groupcode, Rule::Optional),
    json::field("groupname", &SyncProductBarcodeModel::groupname, Rule::Optional),
    json::field("barcode", &SyncProductBarcodeModel::barcode),
    json::field("names", &SyncProductBarcodeModel::names),
    json::field("itemunitcode", &SyncProductBarcodeModel::itemunitcode),
    json::field("itemunitnames", &SyncProductBarcodeModel::itemunitnames),
    json::field("imageuri", &SyncProductBarcodeModel::imageuri),
    json::field("useimageorcolor", &SyncProductBarcodeModel::useimageorcolor),
    json::field("colorselect", &SyncProductBarcodeModel::colorselect),
    json::field("colorselecthex", &SyncProductBarcodeModel::colorselecthex),
    json::field("options", &SyncProductBarcodeModel::options, Rule::Optional),
    json::field("prices", &SyncProductBarcodeModel::prices, Rule::Optional),
    json::field("isalacarte", &SyncProductBarcodeModel::isalacarte, Rule::Optional),
    json::field("ordertypes", &SyncProductBarcodeModel::ordertypes, Rule::Optional),
    json::field("vatcal", &SyncProductBarcodeModel::vatcal),
    json::field("issplitunitprint", &SyncProductBarcodeModel::issplitunitprint),
    json::field("foodtype", &SyncProductBarcodeModel::foodtype),
    json::field("isstockforrestaurant", &SyncProductBarcodeModel::isstockforrestaurant),
};

// The fields of SyncBankModel, in JSON key order.
constexpr auto bankFields = std::tuple{
    json::field("guidfixed", &SyncBankModel::guidfixed, Rule::Optional),
    json::field("code", &SyncBankModel::code, Rule::Optional),
    json::field("logo", &SyncBankModel::logo, Rule::Optional),
    json::field("names", &SyncBankModel::names, Rule::Optional),
};

// The fields of SyncTableModel, in JSON key order.
constexpr auto tableFields = std::tuple{
    json::field("guidfixed", &SyncTableModel::guidfixed),
    json::field("number", &SyncTableModel::number),
    json::field("names", &SyncTableModel::names),
    json::field("zone", &SyncTableModel::zone),
};

// The fields of SyncBuffetModePriceModel, in JSON key order.
constexpr auto buffetPriceFields = std::tuple{
    json::field("type", &SyncBuffetModePriceModel::type),
    json::field("price", &SyncBuffetModePriceModel::price),
};

// The fields of SyncBuffetModeModel, in JSON key order.
constexpr auto buffetModeFields = std::tuple{
    json::field("guidfixed", &SyncBuffetModeModel::guidfixed),
    json::field("code", &SyncBuffetModeModel::code),
    json::field("names", &SyncBuffetModeModel::names),
    json::field("prices", &SyncBuffetModeModel::prices),
};

// The fields of SyncKitchenModel, in JSON key order.
constexpr auto kitchenFields = std::tuple{
    json::field("guidfixed", &SyncKitchenModel::guidfixed),
    json::field("code", &SyncKitchenModel::code),
    json::field("names", &SyncKitchenModel::names),
    json::field("products", &SyncKitchenModel::products),
    json::field("zones", &SyncKitchenModel::zones),
};

} // namespace

ZELU_JSON_FROM_FIELDS(ItemRemoveModel, itemRemoveFields)

ZELU_JSON_FROM_FIELDS(SortDataModel, sortDataFields)

ZELU_JSON_FROM_FIELDS(SyncCategoryCodeListModel, categoryCodeListFields)

ZELU_JSON_FROM_FIELDS(SyncCategoryModel, categoryFields)

ZELU_JSON_FROM_FIELDS(SyncPriceDataModel, priceDataFields)

ZELU_JSON_FROM_FIELDS(SyncProductChoiceModel, productChoiceFields)

ZELU_JSON_FROM_FIELDS(SyncProductOptionModel, productOptionFields)

ZELU_JSON_FROM_FIELDS(ProductOrderTypeFromServerModel, orderTypePriceFields)

ZELU_JSON_FROM_FIELDS(SyncProductBarcodeModel, productBarcodeFields)

ZELU_JSON_FROM_FIELDS(SyncBankModel, bankFields)

ZELU_JSON_FROM_FIELDS(SyncTableModel, tableFields)

ZELU_JSON_FROM_FIELDS(SyncBuffetModePriceModel, buffetPriceFields)

ZELU_JSON_FROM_FIELDS(SyncBuffetModeModel, buffetModeFields)

ZELU_JSON_FROM_FIELDS(SyncKitchenModel, kitchenFields)

} // namespace zelu::cloud
