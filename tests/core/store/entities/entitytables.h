/*
 * Lists the fields of twenty entities in JSON key order, using the row builders of entitytable.h,
 * so that tests can match each row against terminalModel() by name, store type, index and rule.
 * Each tableOf specialization returns a fresh EntityTable whose blank is what a record with no
 * properties reads as. Bill and PosLog also pass a separate starting object for their JSON
 * readers. A row that names no rule is Rule::Required, and a row that names no index carries a
 * default json::StoreIndex. forEachTable hands every table in turn to one generic callback, which
 * is how a test reaches them all.
 */
#pragma once

// The typed field table of every entity of the terminal's schema (see entitytable.h).

#include "entitytable.h"

#include "store/entities/bankobjectboxstruct.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/buffetmodeobjectboxstruct.h"
#include "store/entities/employeeobjectboxstruct.h"
#include "store/entities/formdesignobjectboxstruct.h"
#include "store/entities/kitchenobjectboxstruct.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/posticketobjectboxstruct.h"
#include "store/entities/printerobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/productbarcodestatusobjectboxstruct.h"
#include "store/entities/productcategoryobjectboxstruct.h"
#include "store/entities/shiftobjectboxstruct.h"
#include "store/entities/staffclientobjectboxstruct.h"
#include "store/entities/tableobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/entities/tenderobjectboxstruct.h"
#include "store/entities/walletobjectboxstruct.h"

namespace zelu::testing
{

// Reading absent properties leaves no fresh keys: a blank object has none either.
inline PosLogObjectBoxStruct posLogBlank()
{
    // The four constructor arguments are zero, zero, an empty string and a default Timestamp. The
    // rows' readsAsAbsent checks show any member that does not come out equal to what an absent
    // property reads as.
    PosLogObjectBoxStruct row(0, 0, QString(), Timestamp());
    // Emptied after construction, whatever the constructor put there, so that the blank's
    // guid_auto_fixed equals the empty string an absent property reads as. In sampleOf this second
    // row then receives its seed-2 text sample.
    row.guid_auto_fixed.clear();
    return row;
}

// A posted order log row without doc_mode is a sale.
inline PosLogObjectBoxStruct posLogReadFromJson()
{
    PosLogObjectBoxStruct row = posLogBlank();
    // The only difference from the blank. doc_mode is the third row, so sampleOf gives it 1000 + 3
    // = 1003, which a test can tell apart from both this 1 and the 0 the integer row expects for
    // an absent property.
    row.doc_mode = 1;
    return row;
}

// Absent optional amounts read as 0.0.
inline BillObjectBoxStruct billBlank()
{
    // Default-constructed and then adjusted: readsAsAbsent on an amount row compares against
    // absentValue, which is 0.0 rather than an empty optional, so the blank must hold 0.0 in each
    // of the four.
    BillObjectBoxStruct bill;
    // doc_guid is the last row, with uniqueHashIndex(22). It is cleared whatever the default
    // constructor left in it, so it matches the empty string an absent doc_guid reads as.
    bill.doc_guid.clear();
    // These are rows 63 to 66 of the table. Their samples are seed + 0.5, so this one becomes
    // 63.5, while the real total_amount at row 19 becomes 19.25; neither equals the 0.0 set here.
    bill.total_amount_after_discount = 0.0;
    bill.detail_total_amount_before_discount = 0.0;
    bill.food_amount = 0.0;
    bill.beverage_amount = 0.0;
    return bill;
}

// In JSON, an absent or null optional amount stays absent.
inline BillObjectBoxStruct billReadFromJson()
{
    // Unlike billBlank, the four optional amounts keep whatever the default constructor gives
    // them. jsonValue writes an empty optional as null, and the amount rows list no null among
    // their wrong kinds.
    BillObjectBoxStruct bill;
    // Cleared here as well, so the JSON reader's start and billBlank can differ only in the four
    // optional amounts.
    bill.doc_guid.clear();
    return bill;
}

// The table of an entity.
template <typename T> EntityTable<T> tableOf();

// The primary template has only a declaration, so calling tableOf on a type without one of these
// specializations compiles but fails to link. Bank's names is a texts row, so its sample is a
// two-element string list, and a lone JSON string is among its wrong kinds.
template <> inline EntityTable<BankObjectBoxStruct> tableOf()
{
    using T = BankObjectBoxStruct;
    // The braces fill entity, blank and fields and leave jsonStart empty, so readerStart falls
    // back to blank for this entity.
    return {"BankObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id),
                text("guidfixed", &T::guidfixed, uniqueHashIndex(1)),
                text("code", &T::code),
                text("logo", &T::logo),
                texts("names", &T::names),
            }};
}

// doc_number takes hashIndex rather than uniqueHashIndex. vat_type and food_type are integer rows
// at positions 18 and 20, so sampleOf gives them 1018 and 1020.
template <> inline EntityTable<BillDetailObjectBoxStruct> tableOf()
{
    using T = BillDetailObjectBoxStruct;
    // With no jsonStart, the tests treat T{} as the start of both the record reader and the JSON
    // reader.
    return {"BillDetailObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id),
                integer("doc_mode", &T::doc_mode),
                text("doc_number", &T::doc_number, hashIndex(25)),
                integer("line_number", &T::line_number),
                text("barcode", &T::barcode),
                text("item_code", &T::item_code),
                text("item_name", &T::item_name),
                text("unit_code", &T::unit_code),
                text("unit_name", &T::unit_name),
                text("sku", &T::sku),
                real("qty", &T::qty),
                real("price", &T::price),
                text("discount_text", &T::discount_text),
                real("discount", &T::discount),
                real("total_amount", &T::total_amount),
                flag("is_except_vat", &T::is_except_vat),
                text("extra_json", &T::extra_json),
                integer("vat_type", &T::vat_type),
                real("price_exclude_vat", &T::price_exclude_vat),
                integer("food_type", &T::food_type),
            }};
}

// cancel_date_time is a text row, not a date, so its JSON value is a plain string rather than
// isoLocal output. print_copy_bill_date_time is a string list rather than a date.
template <> inline EntityTable<BillObjectBoxStruct> tableOf()
{
    using T = BillObjectBoxStruct;
    // billBlank serves the record side, and billReadFromJson, passed last, is the jsonStart the
    // JSON reader begins from.
    return {"BillObjectBoxStruct",
            billBlank,
            {
                integer("id", &T::id),
                text("doc_number", &T::doc_number, hashIndex(2)),
                date("date_time", &T::date_time),
                integer("bill_tax_type", &T::bill_tax_type),
                integer("doc_mode", &T::doc_mode),
                text("customer_code", &T::customer_code),
                text("customer_name", &T::customer_name),
                text("customer_telephone", &T::customer_telephone),
                real("total_qty", &T::total_qty),
                real("total_item_vat_amount", &T::total_item_vat_amount),
                real("total_item_except_vat_amount", &T::total_item_except_vat_amount),
                text("discount_formula", &T::discount_formula),
                real("total_discount", &T::total_discount),
                real("total_discount_vat_amount", &T::total_discount_vat_amount),
                real("total_discount_except_vat_amount", &T::total_discount_except_vat_amount),
                real("amount_before_calc_vat", &T::amount_before_calc_vat),
                real("amount_after_calc_vat", &T::amount_after_calc_vat),
                real("amount_except_vat", &T::amount_except_vat),
                real("total_amount", &T::total_amount),
                real("total_vat_amount", &T::total_vat_amount),
                real("vat_rate", &T::vat_rate),
                text("sale_code", &T::sale_code),
                text("sale_name", &T::sale_name),
                flag("is_sync", &T::is_sync, hashIndex(24)),
                flag("is_cancel", &T::is_cancel),
                text("cancel_date_time", &T::cancel_date_time),
                text("cancel_description", &T::cancel_description),
                text("cancel_user_code", &T::cancel_user_code),
                text("cancel_user_name", &T::cancel_user_name),
                text("cancel_reason", &T::cancel_reason),
                text("cashier_code", &T::cashier_code),
                text("cashier_name", &T::cashier_name),
                real("pay_cash_amount", &T::pay_cash_amount),
                real("pay_cash_change", &T::pay_cash_change),
                real("sum_qr_code", &T::sum_qr_code),
                real("sum_credit_card", &T::sum_credit_card),
                real("sum_money_transfer", &T::sum_money_transfer),
                real("sum_cheque", &T::sum_cheque),
                real("sum_coupon", &T::sum_coupon),
                real("sum_credit", &T::sum_credit),
                flag("full_vat_print", &T::full_vat_print),
                text("full_vat_doc_number", &T::full_vat_doc_number),
                text("full_vat_name", &T::full_vat_name),
                text("full_vat_address", &T::full_vat_address),
                text("full_vat_tax_id", &T::full_vat_tax_id),
                text("full_vat_branch_number", &T::full_vat_branch_number),
                texts("print_copy_bill_date_time", &T::print_copy_bill_date_time),
                text("table_number", &T::table_number),
                integer("man_count", &T::man_count),
                integer("woman_count", &T::woman_count),
                integer("child_count", &T::child_count),
                flag("table_al_la_crate_mode", &T::table_al_la_crate_mode),
                text("buffet_code", &T::buffet_code),
                date("table_open_date_time", &T::table_open_date_time),
                date("table_close_date_time", &T::table_close_date_time),
                text("pay_json", &T::pay_json),
                integer("vat_type", &T::vat_type),
                flag("is_vat_register", &T::is_vat_register),
                text("detail_discount_formula", &T::detail_discount_formula),
                real("detail_total_amount", &T::detail_total_amount),
                real("detail_total_discount", &T::detail_total_discount),
                real("round_amount", &T::round_amount),
                amount("total_amount_after_discount", &T::total_amount_after_discount, Rule::Optional),
                amount("detail_total_amount_before_discount", &T::detail_total_amount_before_discount,
                       Rule::Optional),
                amount("food_amount", &T::food_amount, Rule::Optional),
                amount("beverage_amount", &T::beverage_amount, Rule::Optional),
                flag("is_delivery", &T::is_delivery),
                text("delivery_code", &T::delivery_code),
                text("delivery_number", &T::delivery_number),
                text("doc_guid", &T::doc_guid, uniqueHashIndex(22)),
            },
            billReadFromJson};
}

// guid_fixed and code each carry their own unique index, 3 and 4. The two prices are reals at rows
// 5 and 6, sampled as row + 0.25, which gives 5.25 and 6.25.
template <> inline EntityTable<BuffetModeObjectBoxStruct> tableOf()
{
    using T = BuffetModeObjectBoxStruct;
    return {"BuffetModeObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id),
                text("guid_fixed", &T::guid_fixed, uniqueHashIndex(3)),
                text("code", &T::code, uniqueHashIndex(4)),
                texts("names", &T::names),
                real("adult_price", &T::adult_price),
                real("child_price", &T::child_price),
                integer("max_minute", &T::max_minute),
            }};
}

// Only guidfixed is indexed, and every row is Required. The two flags sample as the negation of
// the blank's value, so they differ from it whatever T{} sets.
template <> inline EntityTable<EmployeeObjectBoxStruct> tableOf()
{
    using T = EmployeeObjectBoxStruct;
    return {"EmployeeObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id),
                text("guidfixed", &T::guidfixed, uniqueHashIndex(5)),
                text("code", &T::code),
                text("email", &T::email),
                flag("is_enabled", &T::is_enabled),
                flag("is_use_pos", &T::is_use_pos),
                text("name", &T::name),
                text("profile_picture", &T::profile_picture),
                text("pin_code", &T::pin_code),
            }};
}

// The *_json rows are text, so the JSON each one is compared against is a string holding JSON. An
// array is one of the wrong kinds refused for them.
template <> inline EntityTable<FormDesignObjectBoxStruct> tableOf()
{
    using T = FormDesignObjectBoxStruct;
    return {"FormDesignObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id),
                text("guid_fixed", &T::guid_fixed, uniqueHashIndex(6)),
                text("code", &T::code, uniqueHashIndex(7)),
                text("form_code", &T::form_code),
                flag("sum_by_type", &T::sum_by_type),
                flag("sum_by_barcode", &T::sum_by_barcode),
                flag("print_logo", &T::print_logo),
                flag("print_prompt_pay", &T::print_prompt_pay),
                text("names_json", &T::names_json),
                text("detail_json", &T::detail_json),
                text("detail_extra_json", &T::detail_extra_json),
                text("detail_total_json", &T::detail_total_json),
                text("detail_footer_json", &T::detail_footer_json),
            }};
}

// names is a single text here, while products and zones are string lists. Because the text
// constructor accepts only a QString member, giving it the wrong one of these would not compile.
template <> inline EntityTable<KitchenObjectBoxStruct> tableOf()
{
    using T = KitchenObjectBoxStruct;
    return {"KitchenObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id),
                text("guidfixed", &T::guidfixed, uniqueHashIndex(8)),
                text("code", &T::code),
                text("names", &T::names),
                texts("products", &T::products),
                texts("zones", &T::zones),
            }};
}

// Keys here are camelCase and no row is indexed. The four date rows are written as local time to
// the millisecond, so a value that gains or loses milliseconds fails under that row's name.
template <> inline EntityTable<OrderTempObjectBoxStruct> tableOf()
{
    using T = OrderTempObjectBoxStruct;
    return {"OrderTempObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id),
                text("orderId", &T::orderId),
                text("orderGuid", &T::orderGuid),
                text("orderIdMain", &T::orderIdMain),
                text("machineId", &T::machineId),
                date("orderDateTime", &T::orderDateTime),
                text("barcode", &T::barcode),
                real("orderQty", &T::orderQty),
                real("qty", &T::qty),
                real("cancelQty", &T::cancelQty),
                real("price", &T::price),
                real("amount", &T::amount),
                flag("isOrder", &T::isOrder),
                flag("isOrderSuccess", &T::isOrderSuccess),
                flag("isOrderSendKdsSuccess", &T::isOrderSendKdsSuccess),
                flag("isOrderReadySendKds", &T::isOrderReadySendKds),
                flag("isPaySuccess", &T::isPaySuccess),
                text("optionSelected", &T::optionSelected),
                text("remark", &T::remark),
                text("names", &T::names),
                text("unitCode", &T::unitCode),
                text("unitName", &T::unitName),
                text("imageUri", &T::imageUri),
                flag("takeAway", &T::takeAway),
                date("kdsSuccessTime", &T::kdsSuccessTime),
                flag("kdsSuccess", &T::kdsSuccess),
                text("kdsId", &T::kdsId),
                date("servedTime", &T::servedTime),
                flag("servedSuccess", &T::servedSuccess),
                text("deliveryNumber", &T::deliveryNumber),
                text("deliveryCode", &T::deliveryCode),
                text("deliveryName", &T::deliveryName),
                date("lastUpdateDateTime", &T::lastUpdateDateTime),
            }};
}

// Most rows are Rule::Optional. Only guid_auto_fixed, log_date_time, hold_code and command_code
// stay Required, and id is Optional here, unlike the other tables whose rows are read from JSON.
template <> inline EntityTable<PosLogObjectBoxStruct> tableOf()
{
    using T = PosLogObjectBoxStruct;
    // posLogBlank serves the record side and posLogReadFromJson is the jsonStart, so when JSON is
    // read only doc_mode starts at a different value.
    return {"PosLogObjectBoxStruct",
            posLogBlank,
            {
                integer("id", &T::id, Rule::Optional),
                text("guid_auto_fixed", &T::guid_auto_fixed, uniqueHashIndex(9)),
                integer("doc_mode", &T::doc_mode, Rule::Optional),
                text("guid_ref", &T::guid_ref, Rule::Optional),
                text("guid_code_ref", &T::guid_code_ref, Rule::Optional),
                date("log_date_time", &T::log_date_time),
                text("hold_code", &T::hold_code, hashIndex(10)),
                integer("command_code", &T::command_code),
                integer("is_void", &T::is_void, Rule::Optional),
                integer("success", &T::success, Rule::Optional),
                text("extra_code", &T::extra_code, Rule::Optional),
                text("remark", &T::remark, Rule::Optional),
                text("discount_text", &T::discount_text, Rule::Optional),
                text("code", &T::code, Rule::Optional),
                real("price", &T::price, Rule::Optional),
                text("name", &T::name, Rule::Optional),
                real("qty", &T::qty, Rule::Optional),
                real("qty_fixed", &T::qty_fixed, Rule::Optional),
                text("default_code", &T::default_code, Rule::Optional),
                flag("selected", &T::selected, Rule::Optional),
                text("unit_code", &T::unit_code, Rule::Optional),
                text("unit_name", &T::unit_name, Rule::Optional),
                text("barcode", &T::barcode, Rule::Optional),
                flag("price_exclude_vat_type", &T::price_exclude_vat_type, Rule::Optional),
                flag("is_except_vat", &T::is_except_vat, Rule::Optional),
                real("price_exclude_vat", &T::price_exclude_vat, Rule::Optional),
            },
            posLogReadFromJson};
}

// Every row after ticket_name, print_mode and printer_width is a flag. logo is a flag here
// although Bank's logo is text, because each row's kind is fixed per entity.
template <> inline EntityTable<PosTicketObjectBoxStruct> tableOf()
{
    using T = PosTicketObjectBoxStruct;
    return {"PosTicketObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id),
                text("guidfixed", &T::guidfixed, uniqueHashIndex(11)),
                text("ticket_name", &T::ticket_name),
                integer("print_mode", &T::print_mode),
                integer("printer_width", &T::printer_width),
                flag("logo", &T::logo),
                flag("shop_name", &T::shop_name),
                flag("shop_address", &T::shop_address),
                flag("shop_tax_id", &T::shop_tax_id),
                flag("shop_tel", &T::shop_tel),
                flag("cashier_detail", &T::cashier_detail),
                flag("customer_detail", &T::customer_detail),
                flag("customer_address", &T::customer_address),
                flag("customer_tax_id", &T::customer_tax_id),
                flag("sale_detail", &T::sale_detail),
                flag("doc_no_qr_code", &T::doc_no_qr_code),
            }};
}

// Every row is Rule::NotInJson. code gives both a rule and an index, so it goes through the first
// overload, with uniqueHashIndex(12) as its last argument.
template <> inline EntityTable<PrinterObjectBoxStruct> tableOf()
{
    using T = PrinterObjectBoxStruct;
    return {"PrinterObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id, Rule::NotInJson),
                text("code", &T::code, Rule::NotInJson, uniqueHashIndex(12)),
                text("guid_fixed", &T::guid_fixed, Rule::NotInJson),
                text("name1", &T::name1, Rule::NotInJson),
                integer("type", &T::type, Rule::NotInJson),
                text("print_ip_address", &T::print_ip_address, Rule::NotInJson),
                integer("printer_port", &T::printer_port, Rule::NotInJson),
            }};
}

// barcode holds the unique index 13, while guid_fixed has only hashIndex(23). Of the 26 rows,
// new_line at row 13 samples as 1013 and food_type at row 25 as 1025.
template <> inline EntityTable<ProductBarcodeObjectBoxStruct> tableOf()
{
    using T = ProductBarcodeObjectBoxStruct;
    return {"ProductBarcodeObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id),
                text("barcode", &T::barcode, uniqueHashIndex(13)),
                text("names", &T::names),
                text("name_all", &T::name_all),
                text("guid_fixed", &T::guid_fixed, hashIndex(23)),
                text("item_guid", &T::item_guid),
                text("descriptions", &T::descriptions),
                text("item_code", &T::item_code),
                text("item_unit_code", &T::item_unit_code),
                text("unit_code", &T::unit_code),
                text("unit_names", &T::unit_names),
                text("prices", &T::prices),
                integer("new_line", &T::new_line),
                real("product_count", &T::product_count),
                text("options_json", &T::options_json),
                text("images_url", &T::images_url),
                flag("image_or_color", &T::image_or_color),
                text("color_select", &T::color_select),
                text("color_select_hex", &T::color_select_hex),
                integer("vat_type", &T::vat_type),
                flag("isalacarte", &T::isalacarte),
                flag("is_except_vat", &T::is_except_vat),
                text("ordertypes", &T::ordertypes),
                flag("issplitunitprint", &T::issplitunitprint),
                integer("food_type", &T::food_type),
                flag("is_resterant_use_stock", &T::is_resterant_use_stock),
            }};
}

// Keyed by a unique barcode index, 14, as ProductBarcode is keyed by 13. The three quantities are
// reals at rows 6 to 8, sampled as 6.25, 7.25 and 8.25.
template <> inline EntityTable<ProductBarcodeStatusObjectBoxStruct> tableOf()
{
    using T = ProductBarcodeStatusObjectBoxStruct;
    return {"ProductBarcodeStatusObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id),
                text("barcode", &T::barcode, uniqueHashIndex(14)),
                integer("orderStatus", &T::orderStatus),
                flag("orderAutoStock", &T::orderAutoStock),
                flag("orderDisable", &T::orderDisable),
                real("qtyStart", &T::qtyStart),
                real("qtyBalance", &T::qtyBalance),
                real("qtyMin", &T::qtyMin),
            }};
}

// xorder and category_count are integer rows, so a JSON 2.0, "1" or false given for either is
// refused as a wrong kind.
template <> inline EntityTable<ProductCategoryObjectBoxStruct> tableOf()
{
    using T = ProductCategoryObjectBoxStruct;
    return {"ProductCategoryObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id),
                text("guid_fixed", &T::guid_fixed, uniqueHashIndex(15)),
                text("parent_guid_fixed", &T::parent_guid_fixed),
                text("names", &T::names),
                text("image_url", &T::image_url),
                flag("use_image_or_color", &T::use_image_or_color),
                text("colorselect", &T::colorselect),
                text("colorselecthex", &T::colorselecthex),
                text("codelist", &T::codelist),
                integer("xorder", &T::xorder),
                integer("category_count", &T::category_count),
            }};
}

// docdate is the only date row. isSync is a plain flag with no index, unlike Bill's is_sync, which
// carries hashIndex(24).
template <> inline EntityTable<ShiftObjectBoxStruct> tableOf()
{
    using T = ShiftObjectBoxStruct;
    return {"ShiftObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id),
                text("guidfixed", &T::guidfixed, uniqueHashIndex(16)),
                integer("doctype", &T::doctype),
                date("docdate", &T::docdate),
                text("usercode", &T::usercode),
                text("username", &T::username),
                text("remark", &T::remark),
                real("amount", &T::amount),
                real("creditcard", &T::creditcard),
                real("promptpay", &T::promptpay),
                real("transfer", &T::transfer),
                real("cheque", &T::cheque),
                real("coupon", &T::coupon),
                flag("isSync", &T::isSync),
            }};
}

template <> inline EntityTable<StaffClientObjectBoxStruct> tableOf()
{
    using T = StaffClientObjectBoxStruct;
    // The blank comes from the constructor that takes three QStrings, called with empty ones,
    // instead of T{}. Every row is NotInJson, and client_guid gives both its rule and
    // uniqueHashIndex(21).
    return {"StaffClientObjectBoxStruct",
            [] { return T(QString(), QString(), QString()); },
            {
                integer("id", &T::id, Rule::NotInJson),
                text("client_guid", &T::client_guid, Rule::NotInJson, uniqueHashIndex(21)),
                text("client_name", &T::client_name, Rule::NotInJson),
                text("client_ip", &T::client_ip, Rule::NotInJson),
            }};
}

// numberMain is camelCase here, while TableProcess spells it number_main. Rows are matched by
// exact key, so each table keeps its own spelling.
template <> inline EntityTable<TableObjectBoxStruct> tableOf()
{
    using T = TableObjectBoxStruct;
    return {"TableObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id),
                text("guidfixed", &T::guidfixed, uniqueHashIndex(18)),
                text("number", &T::number),
                text("numberMain", &T::numberMain),
                text("names", &T::names),
                text("zone", &T::zone),
            }};
}

// order_count is a real while the man, woman and child counts are integers, so order_count at row
// 8 samples as 8.25 and man_count at row 13 as 1013.
template <> inline EntityTable<TableProcessObjectBoxStruct> tableOf()
{
    using T = TableProcessObjectBoxStruct;
    return {"TableProcessObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id),
                text("guidfixed", &T::guidfixed, uniqueHashIndex(19)),
                text("number", &T::number),
                text("number_main", &T::number_main),
                text("names", &T::names),
                text("zone", &T::zone),
                integer("table_status", &T::table_status),
                real("order_count", &T::order_count),
                real("amount", &T::amount),
                flag("order_success", &T::order_success),
                date("table_open_datetime", &T::table_open_datetime),
                text("qr_code", &T::qr_code),
                integer("man_count", &T::man_count),
                integer("woman_count", &T::woman_count),
                integer("child_count", &T::child_count),
                flag("table_al_la_crate_mode", &T::table_al_la_crate_mode),
                text("buffet_code", &T::buffet_code),
                text("customer_code_or_telephone", &T::customer_code_or_telephone),
                text("customer_name", &T::customer_name),
                text("customer_address", &T::customer_address),
                text("delivery_code", &T::delivery_code),
                text("delivery_ticket_number", &T::delivery_ticket_number),
                text("delivery_number", &T::delivery_number),
                text("remark", &T::remark),
                text("open_by_staff_code", &T::open_by_staff_code),
                flag("make_food_immediately", &T::make_food_immediately),
                flag("is_delivery", &T::is_delivery),
                flag("delivery_cook_success", &T::delivery_cook_success),
                date("delivery_cook_success_datetime", &T::delivery_cook_success_datetime),
                flag("delivery_send_success", &T::delivery_send_success),
                date("delivery_send_success_datetime", &T::delivery_send_success_datetime),
                integer("delivery_status", &T::delivery_status),
                integer("table_child_count", &T::table_child_count),
                text("detail_discount_formula", &T::detail_discount_formula),
            }};
}

// code carries the unique index 20 and guid_fixed is unindexed. feerate is the only real row and,
// at row 7, samples as 7.25.
template <> inline EntityTable<WalletObjectBoxStruct> tableOf()
{
    using T = WalletObjectBoxStruct;
    return {"WalletObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id),
                text("code", &T::code, uniqueHashIndex(20)),
                text("guid_fixed", &T::guid_fixed),
                text("bookbankcode", &T::bookbankcode),
                text("bookbankname", &T::bookbankname),
                text("countrycode", &T::countrycode),
                real("feerate", &T::feerate),
                text("names", &T::names),
                text("paymentcode", &T::paymentcode),
                text("paymentlogo", &T::paymentlogo),
                integer("paymenttype", &T::paymenttype),
                integer("wallettype", &T::wallettype),
            }};
}

// hold_code uses hashIndex(26), an index separate from PosLog's hold_code at hashIndex(10).
// taken_date_time is the only date row and is written through isoLocal.
template <> inline EntityTable<TenderObjectBoxStruct> tableOf()
{
    using T = TenderObjectBoxStruct;
    return {"TenderObjectBoxStruct",
            [] { return T{}; },
            {
                integer("id", &T::id),
                text("hold_code", &T::hold_code, hashIndex(26)),
                text("kind", &T::kind),
                text("line_json", &T::line_json),
                real("amount", &T::amount),
                date("taken_date_time", &T::taken_date_time),
            }};
}

// Calls `f` with the table of every entity of the schema.
template <typename F> void forEachTable(F &&f)
{
    // Each call builds a fresh table by value, so a callback that changes one table does not
    // affect the next. f must accept every EntityTable<T> listed here, as a generic lambda does.
    f(tableOf<BankObjectBoxStruct>());
    f(tableOf<BillDetailObjectBoxStruct>());
    // Bill and PosLog are the only tables whose readerStart differs from their blank.
    f(tableOf<BillObjectBoxStruct>());
    f(tableOf<BuffetModeObjectBoxStruct>());
    f(tableOf<EmployeeObjectBoxStruct>());
    f(tableOf<FormDesignObjectBoxStruct>());
    f(tableOf<KitchenObjectBoxStruct>());
    f(tableOf<OrderTempObjectBoxStruct>());
    f(tableOf<PosLogObjectBoxStruct>());
    f(tableOf<PosTicketObjectBoxStruct>());
    // Printer, and StaffClient further down, reach the callback with every row marked
    // Rule::NotInJson.
    f(tableOf<PrinterObjectBoxStruct>());
    f(tableOf<ProductBarcodeObjectBoxStruct>());
    f(tableOf<ProductBarcodeStatusObjectBoxStruct>());
    f(tableOf<ProductCategoryObjectBoxStruct>());
    f(tableOf<ShiftObjectBoxStruct>());
    f(tableOf<StaffClientObjectBoxStruct>());
    f(tableOf<TableObjectBoxStruct>());
    f(tableOf<TableProcessObjectBoxStruct>());
    f(tableOf<WalletObjectBoxStruct>());
    // Tender comes after Wallet rather than in alphabetical order. Only these twenty entities are
    // visited, so an entity gets checked only once it has both a tableOf specialization and a call
    // here.
    f(tableOf<TenderObjectBoxStruct>());
}

} // namespace zelu::testing
