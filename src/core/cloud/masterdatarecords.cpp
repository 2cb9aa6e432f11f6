/*
 * Defines the reading and writing of every master-data record from its list of fields, one macro
 * line per record. The field order of each line is the order in which toJson writes its keys.
 * Several inner lists are stored as this JSON text, so reordering or renaming a field changes what
 * the store holds and how existing rows compare.
 */
#include "masterdatarecords.h"

#include "common/jsonrecord.h"

namespace zelu::cloud
{

// A field marked Optional may be missing from the row. An unmarked field is required, and a row
// without it fails fromJson.
ZELU_JSON_RECORD(ItemRemoveModel, (guidfixed, Optional), (shopid, Optional), (createdat, Optional),
                 (updatedat, Optional), (deletedat, Optional))

ZELU_JSON_RECORD(SortDataModel, (code), (xorder))

ZELU_JSON_RECORD(SyncCategoryCodeListModel, (code), (names), (xorder), (barcode), (unitcode), (unitnames))

ZELU_JSON_RECORD(SyncCategoryModel, (guidfixed), (parentguid), (parentguidall), (names, Optional),
                 (childcount), (imageuri), (xsorts, Optional), (barcodes, Optional), (useimageorcolor),
                 (colorselect), (colorselecthex), (codelist, Optional))

ZELU_JSON_RECORD(SyncPriceDataModel, (keynumber), (price))

ZELU_JSON_RECORD(SyncProductChoiceModel, (guid), (names), (price), (isdefault), (isstock), (refbarcode),
                 (refproductcode), (refunitcode), (qty))

ZELU_JSON_RECORD(SyncProductOptionModel, (guid), (choicetype), (minselect), (maxselect), (names), (choices))

ZELU_JSON_RECORD(ProductOrderTypeFromServerModel, (code), (names), (price))

ZELU_JSON_RECORD(SyncProductBarcodeModel, (guidfixed), (itemcode), (groupcode, Optional),
                 (groupname, Optional), (barcode), (names), (itemunitcode), (itemunitnames), (imageuri),
                 (useimageorcolor), (colorselect), (colorselecthex), (options, Optional), (prices, Optional),
                 (isalacarte, Optional), (ordertypes, Optional), (vatcal), (issplitunitprint), (foodtype),
                 (isstockforrestaurant))

ZELU_JSON_RECORD(SyncBankModel, (guidfixed, Optional), (code, Optional), (logo, Optional), (names, Optional))

ZELU_JSON_RECORD(SyncTableModel, (guidfixed), (number), (names), (zone))

ZELU_JSON_RECORD(SyncBuffetModePriceModel, (type), (price))

ZELU_JSON_RECORD(SyncBuffetModeModel, (guidfixed), (code), (names), (prices))

ZELU_JSON_RECORD(SyncKitchenModel, (guidfixed), (code), (names), (products), (zones))

} // namespace zelu::cloud
