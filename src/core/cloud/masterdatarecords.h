#pragma once

#include "common/json.h"
#include "common/result.h"
#include "model/languagedatamodel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The rows of a master-data page as the back office sends them. Each record reads with
// fromJson (required members must be present with their kind; optional ones take the stated
// default, std::nullopt meaning "absent", written back as null) and writes with toJson, whose
// keys come in field order. The apply stores several inner lists as the writer's JSON text, so
// the writers are part of the stored format.

namespace zelu::cloud
{

// A removed row of any module. Never fails on a missing member.
struct ItemRemoveModel {
    QString guidfixed;
    QString shopid;
    QString createdat;
    QString updatedat;
    QString deletedat;

    Json toJson() const;
    static Result<ItemRemoveModel> fromJson(const Json &j);
    bool operator==(const ItemRemoveModel &) const = default;
};

struct SortDataModel {
    QString code;
    qint64 xorder = 0;

    Json toJson() const;
    static Result<SortDataModel> fromJson(const Json &j);
    bool operator==(const SortDataModel &) const = default;
};

// One product listed in a category.
struct SyncCategoryCodeListModel {
    QString code;
    QList<LanguageDataModel> names;
    qint64 xorder = 0;
    QString barcode;
    QString unitcode;
    QList<LanguageDataModel> unitnames;

    Json toJson() const;
    static Result<SyncCategoryCodeListModel> fromJson(const Json &j);
    bool operator==(const SyncCategoryCodeListModel &) const = default;
};

// Module "productcategory".
struct SyncCategoryModel {
    QString guidfixed;
    QString parentguid; // "" for a top-level category
    QString parentguidall;
    std::optional<QList<LanguageDataModel>> names;
    qint64 childcount = 0;
    QString imageuri;
    std::optional<QList<SortDataModel>> xsorts;
    std::optional<QList<SortDataModel>> barcodes;
    bool useimageorcolor = false;
    QString colorselect;
    QString colorselecthex;
    std::optional<QList<SyncCategoryCodeListModel>> codelist;

    Json toJson() const;
    static Result<SyncCategoryModel> fromJson(const Json &j);
    bool operator==(const SyncCategoryModel &) const = default;
};

struct SyncPriceDataModel {
    qint64 keynumber = 0;
    double price = 0.0;

    Json toJson() const;
    static Result<SyncPriceDataModel> fromJson(const Json &j);
    bool operator==(const SyncPriceDataModel &) const = default;
};

// One choice of an option group; its price travels as text.
struct SyncProductChoiceModel {
    QString guid;
    QList<LanguageDataModel> names;
    QString price;
    bool isdefault = false;
    bool isstock = false;
    QString refbarcode;
    QString refproductcode;
    QString refunitcode;
    double qty = 0.0;

    Json toJson() const;
    static Result<SyncProductChoiceModel> fromJson(const Json &j);
    bool operator==(const SyncProductChoiceModel &) const = default;
};

struct SyncProductOptionModel {
    QString guid;
    qint64 choicetype = 0;
    qint64 minselect = 0;
    qint64 maxselect = 0;
    QList<LanguageDataModel> names;
    QList<SyncProductChoiceModel> choices;

    Json toJson() const;
    static Result<SyncProductOptionModel> fromJson(const Json &j);
    bool operator==(const SyncProductOptionModel &) const = default;
};

// The price of an item for one order type.
struct ProductOrderTypeFromServerModel {
    QString code;
    QList<LanguageDataModel> names;
    double price = 0.0;

    Json toJson() const;
    static Result<ProductOrderTypeFromServerModel> fromJson(const Json &j);
    bool operator==(const ProductOrderTypeFromServerModel &) const = default;
};

// Module "productbarcode".
struct SyncProductBarcodeModel {
    QString guidfixed;
    QString itemcode;
    std::optional<QString> groupcode;
    std::optional<QList<LanguageDataModel>> groupname;
    QString barcode;
    QList<LanguageDataModel> names;
    QString itemunitcode;
    QList<LanguageDataModel> itemunitnames;
    QString imageuri;
    bool useimageorcolor = false;
    QString colorselect;
    QString colorselecthex;
    std::optional<QList<SyncProductOptionModel>> options;
    std::optional<QList<SyncPriceDataModel>> prices;
    std::optional<bool> isalacarte;
    std::optional<QList<ProductOrderTypeFromServerModel>> ordertypes;
    qint64 vatcal = 0; // 1: the item is exempt from VAT
    bool issplitunitprint = false;
    qint64 foodtype = 0;
    bool isstockforrestaurant = false;

    Json toJson() const;
    static Result<SyncProductBarcodeModel> fromJson(const Json &j);
    bool operator==(const SyncProductBarcodeModel &) const = default;
};

// Module "bankmaster": every member optional.
struct SyncBankModel {
    QString guidfixed;
    QString code;
    QString logo;
    QList<LanguageDataModel> names;

    Json toJson() const;
    static Result<SyncBankModel> fromJson(const Json &j);
    bool operator==(const SyncBankModel &) const = default;
};

// Module "restaurant-table".
struct SyncTableModel {
    QString guidfixed;
    QString number;
    QList<LanguageDataModel> names;
    QString zone;

    Json toJson() const;
    static Result<SyncTableModel> fromJson(const Json &j);
    bool operator==(const SyncTableModel &) const = default;
};

struct SyncBuffetModePriceModel {
    qint64 type = 0;
    double price = 0.0;

    Json toJson() const;
    static Result<SyncBuffetModePriceModel> fromJson(const Json &j);
    bool operator==(const SyncBuffetModePriceModel &) const = default;
};

// Module "ordertype": the buffet packages.
struct SyncBuffetModeModel {
    QString guidfixed;
    QString code;
    QList<LanguageDataModel> names;
    QList<SyncBuffetModePriceModel> prices;

    Json toJson() const;
    static Result<SyncBuffetModeModel> fromJson(const Json &j);
    bool operator==(const SyncBuffetModeModel &) const = default;
};

// Module "restaurant-kitchen".
struct SyncKitchenModel {
    QString guidfixed;
    QString code;
    QList<LanguageDataModel> names;
    QStringList products;
    QStringList zones;

    Json toJson() const;
    static Result<SyncKitchenModel> fromJson(const Json &j);
    bool operator==(const SyncKitchenModel &) const = default;
};

} // namespace zelu::cloud
