#include "masterdatarecords.h"

#include "common/jsonrecord.h"

namespace zelu::cloud
{

namespace
{

using json::Rule;

// The fields of ItemRemoveModel, in JSON key order.
const auto &itemRemoveFields()
{
    static const auto table = std::tuple{
        json::field("guidfixed", &ItemRemoveModel::guidfixed, Rule::Optional),
        json::field("shopid", &ItemRemoveModel::shopid, Rule::Optional),
        json::field("createdat", &ItemRemoveModel::createdat, Rule::Optional),
        json::field("updatedat", &ItemRemoveModel::updatedat, Rule::Optional),
        json::field("deletedat", &ItemRemoveModel::deletedat, Rule::Optional),
    };
    return table;
}

// The fields of SortDataModel, in JSON key order.
const auto &sortDataFields()
{
    static const auto table = std::tuple{
        json::field("code", &SortDataModel::code),
        json::field("xorder", &SortDataModel::xorder),
    };
    return table;
}

// The fields of SyncCategoryCodeListModel, in JSON key order.
const auto &categoryCodeListFields()
{
    static const auto table = std::tuple{
        json::field("code", &SyncCategoryCodeListModel::code),
        json::field("names", &SyncCategoryCodeListModel::names),
        json::field("xorder", &SyncCategoryCodeListModel::xorder),
        json::field("barcode", &SyncCategoryCodeListModel::barcode),
        json::field("unitcode", &SyncCategoryCodeListModel::unitcode),
        json::field("unitnames", &SyncCategoryCodeListModel::unitnames),
    };
    return table;
}

// The fields of SyncCategoryModel, in JSON key order.
const auto &categoryFields()
{
    static const auto table = std::tuple{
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
    return table;
}

// The fields of SyncPriceDataModel, in JSON key order.
const auto &priceDataFields()
{
    static const auto table = std::tuple{
        json::field("keynumber", &SyncPriceDataModel::keynumber),
        json::field("price", &SyncPriceDataModel::price),
    };
    return table;
}

// The fields of SyncProductChoiceModel, in JSON key order.
const auto &productChoiceFields()
{
    static const auto table = std::tuple{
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
    return table;
}

// The fields of SyncProductOptionModel, in JSON key order.
const auto &productOptionFields()
{
    static const auto table = std::tuple{
        json::field("guid", &SyncProductOptionModel::guid),
        json::field("choicetype", &SyncProductOptionModel::choicetype),
        json::field("minselect", &SyncProductOptionModel::minselect),
        json::field("maxselect", &SyncProductOptionModel::maxselect),
        json::field("names", &SyncProductOptionModel::names),
        json::field("choices", &SyncProductOptionModel::choices),
    };
    return table;
}

// The fields of ProductOrderTypeFromServerModel, in JSON key order.
const auto &orderTypePriceFields()
{
    static const auto table = std::tuple{
        json::field("code", &ProductOrderTypeFromServerModel::code),
        json::field("names", &ProductOrderTypeFromServerModel::names),
        json::field("price", &ProductOrderTypeFromServerModel::price),
    };
    return table;
}

// The fields of SyncProductBarcodeModel, in JSON key order.
const auto &productBarcodeFields()
{
    static const auto table = std::tuple{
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
    return table;
}

// The fields of SyncBankModel, in JSON key order.
const auto &bankFields()
{
    static const auto table = std::tuple{
        json::field("guidfixed", &SyncBankModel::guidfixed, Rule::Optional),
        json::field("code", &SyncBankModel::code, Rule::Optional),
        json::field("logo", &SyncBankModel::logo, Rule::Optional),
        json::field("names", &SyncBankModel::names, Rule::Optional),
    };
    return table;
}

// The fields of SyncTableModel, in JSON key order.
const auto &tableFields()
{
    static const auto table = std::tuple{
        json::field("guidfixed", &SyncTableModel::guidfixed),
        json::field("number", &SyncTableModel::number),
        json::field("names", &SyncTableModel::names),
        json::field("zone", &SyncTableModel::zone),
    };
    return table;
}

// The fields of SyncBuffetModePriceModel, in JSON key order.
const auto &buffetPriceFields()
{
    static const auto table = std::tuple{
        json::field("type", &SyncBuffetModePriceModel::type),
        json::field("price", &SyncBuffetModePriceModel::price),
    };
    return table;
}

// The fields of SyncBuffetModeModel, in JSON key order.
const auto &buffetModeFields()
{
    static const auto table = std::tuple{
        json::field("guidfixed", &SyncBuffetModeModel::guidfixed),
        json::field("code", &SyncBuffetModeModel::code),
        json::field("names", &SyncBuffetModeModel::names),
        json::field("prices", &SyncBuffetModeModel::prices),
    };
    return table;
}

// The fields of SyncKitchenModel, in JSON key order.
const auto &kitchenFields()
{
    static const auto table = std::tuple{
        json::field("guidfixed", &SyncKitchenModel::guidfixed),
        json::field("code", &SyncKitchenModel::code),
        json::field("names", &SyncKitchenModel::names),
        json::field("products", &SyncKitchenModel::products),
        json::field("zones", &SyncKitchenModel::zones),
    };
    return table;
}

} // namespace

Json ItemRemoveModel::toJson() const
{
    return json::writeFields(*this, itemRemoveFields());
}

Result<ItemRemoveModel> ItemRemoveModel::fromJson(const Json &j)
{
    return json::readFields<ItemRemoveModel>(j, "ItemRemoveModel", itemRemoveFields());
}

Json SortDataModel::toJson() const
{
    return json::writeFields(*this, sortDataFields());
}

Result<SortDataModel> SortDataModel::fromJson(const Json &j)
{
    return json::readFields<SortDataModel>(j, "SortDataModel", sortDataFields());
}

Json SyncCategoryCodeListModel::toJson() const
{
    return json::writeFields(*this, categoryCodeListFields());
}

Result<SyncCategoryCodeListModel> SyncCategoryCodeListModel::fromJson(const Json &j)
{
    return json::readFields<SyncCategoryCodeListModel>(j, "SyncCategoryCodeListModel", categoryCodeListFields());
}

Json SyncCategoryModel::toJson() const
{
    return json::writeFields(*this, categoryFields());
}

Result<SyncCategoryModel> SyncCategoryModel::fromJson(const Json &j)
{
    return json::readFields<SyncCategoryModel>(j, "SyncCategoryModel", categoryFields());
}

Json SyncPriceDataModel::toJson() const
{
    return json::writeFields(*this, priceDataFields());
}

Result<SyncPriceDataModel> SyncPriceDataModel::fromJson(const Json &j)
{
    return json::readFields<SyncPriceDataModel>(j, "SyncPriceDataModel", priceDataFields());
}

Json SyncProductChoiceModel::toJson() const
{
    return json::writeFields(*this, productChoiceFields());
}

Result<SyncProductChoiceModel> SyncProductChoiceModel::fromJson(const Json &j)
{
    return json::readFields<SyncProductChoiceModel>(j, "SyncProductChoiceModel", productChoiceFields());
}

Json SyncProductOptionModel::toJson() const
{
    return json::writeFields(*this, productOptionFields());
}

Result<SyncProductOptionModel> SyncProductOptionModel::fromJson(const Json &j)
{
    return json::readFields<SyncProductOptionModel>(j, "SyncProductOptionModel", productOptionFields());
}

Json ProductOrderTypeFromServerModel::toJson() const
{
    return json::writeFields(*this, orderTypePriceFields());
}

Result<ProductOrderTypeFromServerModel> ProductOrderTypeFromServerModel::fromJson(const Json &j)
{
    return json::readFields<ProductOrderTypeFromServerModel>(j, "ProductOrderTypeFromServerModel", orderTypePriceFields());
}

Json SyncProductBarcodeModel::toJson() const
{
    return json::writeFields(*this, productBarcodeFields());
}

Result<SyncProductBarcodeModel> SyncProductBarcodeModel::fromJson(const Json &j)
{
    return json::readFields<SyncProductBarcodeModel>(j, "SyncProductBarcodeModel", productBarcodeFields());
}

Json SyncBankModel::toJson() const
{
    return json::writeFields(*this, bankFields());
}

Result<SyncBankModel> SyncBankModel::fromJson(const Json &j)
{
    return json::readFields<SyncBankModel>(j, "SyncBankModel", bankFields());
}

Json SyncTableModel::toJson() const
{
    return json::writeFields(*this, tableFields());
}

Result<SyncTableModel> SyncTableModel::fromJson(const Json &j)
{
    return json::readFields<SyncTableModel>(j, "SyncTableModel", tableFields());
}

Json SyncBuffetModePriceModel::toJson() const
{
    return json::writeFields(*this, buffetPriceFields());
}

Result<SyncBuffetModePriceModel> SyncBuffetModePriceModel::fromJson(const Json &j)
{
    return json::readFields<SyncBuffetModePriceModel>(j, "SyncBuffetModePriceModel", buffetPriceFields());
}

Json SyncBuffetModeModel::toJson() const
{
    return json::writeFields(*this, buffetModeFields());
}

Result<SyncBuffetModeModel> SyncBuffetModeModel::fromJson(const Json &j)
{
    return json::readFields<SyncBuffetModeModel>(j, "SyncBuffetModeModel", buffetModeFields());
}

Json SyncKitchenModel::toJson() const
{
    return json::writeFields(*this, kitchenFields());
}

Result<SyncKitchenModel> SyncKitchenModel::fromJson(const Json &j)
{
    return json::readFields<SyncKitchenModel>(j, "SyncKitchenModel", kitchenFields());
}

} // namespace zelu::cloud
