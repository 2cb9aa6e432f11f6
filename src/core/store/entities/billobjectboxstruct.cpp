/*
 * Binds the bill header to its store record and its JSON form through one field table of seventy
 * entries, each giving a property id, JSON key and member. doc_number and is_sync carry plain hash
 * indexes and doc_guid a unique one. The four amounts 63 to 66 are Rule::Optional, matching their
 * std::optional members; every other key is required when reading. The table feeds
 * ZELU_ENTITY_FROM_FIELDS for the record writer and reader and ZELU_QUERY_HANDLE for the five
 * properties that queries can name. newDocGuid also supplies doc_guid's default, so each bill
 * built without one gets a fresh key.
 */
#include "billobjectboxstruct.h"

#include "queryproperties.h"
#include "store/recordfields.h"

#include <QUuid>

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &BillObjectBoxStruct::id),
    json::stored(2, "doc_number", &BillObjectBoxStruct::doc_number, store::hashIndex(2)),
    json::stored(3, "date_time", &BillObjectBoxStruct::date_time),
    json::stored(4, "bill_tax_type", &BillObjectBoxStruct::bill_tax_type),
    json::stored(5, "doc_mode", &BillObjectBoxStruct::doc_mode),
    json::stored(6, "customer_code", &BillObjectBoxStruct::customer_code),
    json::stored(7, "customer_name", &BillObjectBoxStruct::customer_name),
    json::stored(8, "customer_telephone", &BillObjectBoxStruct::customer_telephone),
    json::stored(9, "total_qty", &BillObjectBoxStruct::total_qty),
    json::stored(10, "total_item_vat_amount", &BillObjectBoxStruct::total_item_vat_amount),
    json::stored(11, "total_item_except_vat_amount", &BillObjectBoxStruct::total_item_except_vat_amount),
    json::stored(12, "discount_formula", &BillObjectBoxStruct::discount_formula),
    json::stored(13, "total_discount", &BillObjectBoxStruct::total_discount),
    json::stored(14, "total_discount_vat_amount", &BillObjectBoxStruct::total_discount_vat_amount),
    json::stored(15, "total_discount_except_vat_amount",
                 &BillObjectBoxStruct::total_discount_except_vat_amount),
    json::stored(16, "amount_before_calc_vat", &BillObjectBoxStruct::amount_before_calc_vat),
    json::stored(17, "amount_after_calc_vat", &BillObjectBoxStruct::amount_after_calc_vat),
    json::stored(18, "amount_except_vat", &BillObjectBoxStruct::amount_except_vat),
    json::stored(19, "total_amount", &BillObjectBoxStruct::total_amount),
    json::stored(20, "total_vat_amount", &BillObjectBoxStruct::total_vat_amount),
    json::stored(21, "vat_rate", &BillObjectBoxStruct::vat_rate),
    json::stored(22, "sale_code", &BillObjectBoxStruct::sale_code),
    json::stored(23, "sale_name", &BillObjectBoxStruct::sale_name),
    json::stored(24, "is_sync", &BillObjectBoxStruct::is_sync, store::hashIndex(24)),
    json::stored(25, "is_cancel", &BillObjectBoxStruct::is_cancel),
    json::stored(26, "cancel_date_time", &BillObjectBoxStruct::cancel_date_time),
    json::stored(27, "cancel_description", &BillObjectBoxStruct::cancel_description),
    json::stored(28, "cancel_user_code", &BillObjectBoxStruct::cancel_user_code),
    json::stored(29, "cancel_user_name", &BillObjectBoxStruct::cancel_user_name),
    json::stored(30, "cancel_reason", &BillObjectBoxStruct::cancel_reason),
    json::stored(31, "cashier_code", &BillObjectBoxStruct::cashier_code),
    json::stored(32, "cashier_name", &BillObjectBoxStruct::cashier_name),
    json::stored(33, "pay_cash_amount", &BillObjectBoxStruct::pay_cash_amount),
    json::stored(34, "pay_cash_change", &BillObjectBoxStruct::pay_cash_change),
    json::stored(35, "sum_qr_code", &BillObjectBoxStruct::sum_qr_code),
    json::stored(36, "sum_credit_card", &BillObjectBoxStruct::sum_credit_card),
    json::stored(37, "sum_money_transfer", &BillObjectBoxStruct::sum_money_transfer),
    json::stored(38, "sum_cheque", &BillObjectBoxStruct::sum_cheque),
    json::stored(39, "sum_coupon", &BillObjectBoxStruct::sum_coupon),
    json::stored(40, "sum_credit", &BillObjectBoxStruct::sum_credit),
    json::stored(41, "full_vat_print", &BillObjectBoxStruct::full_vat_print),
    json::stored(42, "full_vat_doc_number", &BillObjectBoxStruct::full_vat_doc_number),
    json::stored(43, "full_vat_name", &BillObjectBoxStruct::full_vat_name),
    json::stored(44, "full_vat_address", &BillObjectBoxStruct::full_vat_address),
    json::stored(45, "full_vat_tax_id", &BillObjectBoxStruct::full_vat_tax_id),
    json::stored(46, "full_vat_branch_number", &BillObjectBoxStruct::full_vat_branch_number),
    json::stored(47, "print_copy_bill_date_time", &BillObjectBoxStruct::print_copy_bill_date_time),
    json::stored(48, "table_number", &BillObjectBoxStruct::table_number),
    json::stored(49, "man_count", &BillObjectBoxStruct::man_count),
    json::stored(50, "woman_count", &BillObjectBoxStruct::woman_count),
    json::stored(51, "child_count", &BillObjectBoxStruct::child_count),
    json::stored(52, "table_al_la_crate_mode", &BillObjectBoxStruct::table_al_la_crate_mode),
    json::stored(53, "buffet_code", &BillObjectBoxStruct::buffet_code),
    json::stored(54, "table_open_date_time", &BillObjectBoxStruct::table_open_date_time),
    json::stored(55, "table_close_date_time", &BillObjectBoxStruct::table_close_date_time),
    json::stored(56, "pay_json", &BillObjectBoxStruct::pay_json),
    json::stored(57, "vat_type", &BillObjectBoxStruct::vat_type),
    json::stored(58, "is_vat_register", &BillObjectBoxStruct::is_vat_register),
    json::stored(59, "detail_discount_formula", &BillObjectBoxStruct::detail_discount_formula),
    json::stored(60, "detail_total_amount", &BillObjectBoxStruct::detail_total_amount),
    json::stored(61, "detail_total_discount", &BillObjectBoxStruct::detail_total_discount),
    json::stored(62, "round_amount", &BillObjectBoxStruct::round_amount),
    json::stored(63, "total_amount_after_discount", &BillObjectBoxStruct::total_amount_after_discount,
                 Rule::Optional),
    json::stored(64, "detail_total_amount_before_discount",
                 &BillObjectBoxStruct::detail_total_amount_before_discount, Rule::Optional),
    json::stored(65, "food_amount", &BillObjectBoxStruct::food_amount, Rule::Optional),
    json::stored(66, "beverage_amount", &BillObjectBoxStruct::beverage_amount, Rule::Optional),
    json::stored(67, "is_delivery", &BillObjectBoxStruct::is_delivery),
    json::stored(68, "delivery_code", &BillObjectBoxStruct::delivery_code),
    json::stored(69, "delivery_number", &BillObjectBoxStruct::delivery_number),
    json::stored(70, "doc_guid", &BillObjectBoxStruct::doc_guid, store::uniqueHashIndex(22)),
};

} // namespace

// QUuid::createUuid gives a random version-4 UUID, and WithoutBraces leaves the bare 36-character
// text of hex digits and hyphens. The member initialiser of doc_guid calls this, so every
// default-constructed bill costs one random draw. Because the defaulted operator== compares
// doc_guid as well, two default-constructed bills almost surely compare unequal, though all their
// other fields match.
QString BillObjectBoxStruct::newDocGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The writer and reader follow the table, so a property's id, key and member change together in
// one place. Of the five query handles, doc_number and is_sync have indexes in the table, while
// id, date_time and doc_mode have none. is_sync is a bool with a hash index, so a lone equality on
// it is the indexed-flag shape that countFromFlagIndex in boxquery_p.h counts from the index
// without reading records.
ZELU_ENTITY_FROM_FIELDS(BillObjectBoxStruct, writeBillRecord, readBillRecord, fieldTable)

// The query handles of the entity (store/entities/queryproperties.h).
ZELU_QUERY_HANDLE(BillObjectBoxStruct, id, fieldTable)
ZELU_QUERY_HANDLE(BillObjectBoxStruct, doc_number, fieldTable)
ZELU_QUERY_HANDLE(BillObjectBoxStruct, date_time, fieldTable)
ZELU_QUERY_HANDLE(BillObjectBoxStruct, doc_mode, fieldTable)
ZELU_QUERY_HANDLE(BillObjectBoxStruct, is_sync, fieldTable)

} // namespace zelu
