/*
 * Declares, for fifteen entities, the static handles that store conditions are built on. Each
 * handle's template names its value kind and its entity, so a condition carries both the entity
 * and the value type. The kinds are StringProperty for texts, IntegerProperty for 64-bit integers,
 * DateProperty for Timestamp members and BoolProperty for flags. A holder lists only some members
 * of its entity; the others have no handle here.
 */
#pragma once

// The query handles of the entities that are queried by condition, one holder per entity named
// after it with a trailing underscore. A handle only names a property; it can be read before any
// store is open. The entity classes need not be complete here. Each handle is defined in its
// entity's .cpp from the field table (ZELU_QUERY_HANDLE), which gives its property id and checks
// its kind.

#include "store/query.h"

namespace zelu
{

// The fifteen entities are forward-declared in the same alphabetical order as the holders below.
struct BankObjectBoxStruct;
struct BillDetailObjectBoxStruct;
struct BillObjectBoxStruct;
struct BuffetModeObjectBoxStruct;
struct EmployeeObjectBoxStruct;
struct KitchenObjectBoxStruct;
struct OrderTempObjectBoxStruct;
struct PosLogObjectBoxStruct;
struct ProductBarcodeObjectBoxStruct;
struct ProductBarcodeStatusObjectBoxStruct;
struct ProductCategoryObjectBoxStruct;
struct ShiftObjectBoxStruct;
struct TableObjectBoxStruct;
struct TableProcessObjectBoxStruct;
struct TenderObjectBoxStruct;

struct BankObjectBoxStruct_ {
    static const store::StringProperty<BankObjectBoxStruct> guidfixed;
    static const store::StringProperty<BankObjectBoxStruct> code;
};

struct BillDetailObjectBoxStruct_ {
    static const store::StringProperty<BillDetailObjectBoxStruct> doc_number;
    static const store::IntegerProperty<BillDetailObjectBoxStruct> line_number;
};

// This is the only holder with a handle on id.
struct BillObjectBoxStruct_ {
    static const store::IntegerProperty<BillObjectBoxStruct> id;
    static const store::StringProperty<BillObjectBoxStruct> doc_number;
    static const store::DateProperty<BillObjectBoxStruct> date_time;
    static const store::IntegerProperty<BillObjectBoxStruct> doc_mode;
    static const store::BoolProperty<BillObjectBoxStruct> is_sync;
};

struct BuffetModeObjectBoxStruct_ {
    static const store::StringProperty<BuffetModeObjectBoxStruct> guid_fixed;
};

struct EmployeeObjectBoxStruct_ {
    static const store::StringProperty<EmployeeObjectBoxStruct> code;
};

struct KitchenObjectBoxStruct_ {
    static const store::StringProperty<KitchenObjectBoxStruct> guidfixed;
};

// Handles on the line's keys, progress flags and kitchen fields. orderDateTime and kdsSuccessTime
// are Timestamp members, hence DateProperty. Quantities, price and amount have no handle.
struct OrderTempObjectBoxStruct_ {
    static const store::StringProperty<OrderTempObjectBoxStruct> orderId;
    static const store::StringProperty<OrderTempObjectBoxStruct> orderGuid;
    static const store::StringProperty<OrderTempObjectBoxStruct> orderIdMain;
    static const store::DateProperty<OrderTempObjectBoxStruct> orderDateTime;
    static const store::StringProperty<OrderTempObjectBoxStruct> barcode;
    static const store::BoolProperty<OrderTempObjectBoxStruct> isOrder;
    static const store::BoolProperty<OrderTempObjectBoxStruct> isOrderSuccess;
    static const store::BoolProperty<OrderTempObjectBoxStruct> isOrderSendKdsSuccess;
    static const store::BoolProperty<OrderTempObjectBoxStruct> isOrderReadySendKds;
    static const store::BoolProperty<OrderTempObjectBoxStruct> isPaySuccess;
    static const store::StringProperty<OrderTempObjectBoxStruct> optionSelected;
    static const store::StringProperty<OrderTempObjectBoxStruct> remark;
    static const store::BoolProperty<OrderTempObjectBoxStruct> takeAway;
    static const store::DateProperty<OrderTempObjectBoxStruct> kdsSuccessTime;
    static const store::BoolProperty<OrderTempObjectBoxStruct> kdsSuccess;
    static const store::StringProperty<OrderTempObjectBoxStruct> kdsId;
};

// These are all eight handles defined in the command log .cpp. doc_mode, command_code, is_void and
// success are int64 members, so a condition on them compares numbers, for example is_void equal to
// 0 for live rows.
struct PosLogObjectBoxStruct_ {
    static const store::StringProperty<PosLogObjectBoxStruct> guid_auto_fixed;
    static const store::IntegerProperty<PosLogObjectBoxStruct> doc_mode;
    static const store::StringProperty<PosLogObjectBoxStruct> guid_code_ref;
    static const store::DateProperty<PosLogObjectBoxStruct> log_date_time;
    static const store::StringProperty<PosLogObjectBoxStruct> hold_code;
    static const store::IntegerProperty<PosLogObjectBoxStruct> command_code;
    static const store::IntegerProperty<PosLogObjectBoxStruct> is_void;
    static const store::IntegerProperty<PosLogObjectBoxStruct> success;
};

// name_all and item_code have no index in the product field table, unlike barcode and guid_fixed.
struct ProductBarcodeObjectBoxStruct_ {
    static const store::StringProperty<ProductBarcodeObjectBoxStruct> barcode;
    static const store::StringProperty<ProductBarcodeObjectBoxStruct> name_all;
    static const store::StringProperty<ProductBarcodeObjectBoxStruct> guid_fixed;
    static const store::StringProperty<ProductBarcodeObjectBoxStruct> item_code;
    static const store::BoolProperty<ProductBarcodeObjectBoxStruct> isalacarte;
    static const store::BoolProperty<ProductBarcodeObjectBoxStruct> is_resterant_use_stock;
};

// Only the barcode, the status row's unique key, has a handle.
struct ProductBarcodeStatusObjectBoxStruct_ {
    static const store::StringProperty<ProductBarcodeStatusObjectBoxStruct> barcode;
};

// parent_guid_fixed equal to an empty text selects top-level categories, and xorder orders
// siblings ascending.
struct ProductCategoryObjectBoxStruct_ {
    static const store::StringProperty<ProductCategoryObjectBoxStruct> guid_fixed;
    static const store::StringProperty<ProductCategoryObjectBoxStruct> parent_guid_fixed;
    static const store::IntegerProperty<ProductCategoryObjectBoxStruct> xorder;
};

struct ShiftObjectBoxStruct_ {
    static const store::StringProperty<ShiftObjectBoxStruct> guidfixed;
    static const store::BoolProperty<ShiftObjectBoxStruct> isSync;
};

struct TableObjectBoxStruct_ {
    static const store::StringProperty<TableObjectBoxStruct> guidfixed;
};

// Besides its texts, this holder has a DateProperty on table_open_datetime and two BoolProperty
// flags.
struct TableProcessObjectBoxStruct_ {
    static const store::StringProperty<TableProcessObjectBoxStruct> number;
    static const store::StringProperty<TableProcessObjectBoxStruct> number_main;
    static const store::DateProperty<TableProcessObjectBoxStruct> table_open_datetime;
    static const store::StringProperty<TableProcessObjectBoxStruct> delivery_number;
    static const store::BoolProperty<TableProcessObjectBoxStruct> is_delivery;
    static const store::BoolProperty<TableProcessObjectBoxStruct> delivery_send_success;
};

// A single text handle, on hold_code.
struct TenderObjectBoxStruct_ {
    static const store::StringProperty<TenderObjectBoxStruct> hold_code;
};

} // namespace zelu
