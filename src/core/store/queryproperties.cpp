/*
 * Defines one typed, read-only handle per queryable property of each box. The first number is the
 * property id, which the record layout maps to vtable slot id − 1; the second is the box's entity
 * id. Both go into every Condition the handle builds. The handle kind fixes how a value is
 * compared, so it has to match how the record stores that field: dates as 64-bit milliseconds,
 * flags as 1 or 0, texts as UTF-8. A handle whose ids name another field or box would filter on
 * that other field.
 */
#include "queryproperties.h"

namespace zelu
{

// Each object is built with constant arguments through a constexpr constructor, so it is set
// during constant initialization, before any dynamic initialization at startup can read it. No
// handle here uses property id 1, the slot that setRecordId writes the record id into.
const store::StringProperty<BankObjectBoxStruct> BankObjectBoxStruct_::guidfixed{2, 1};
const store::StringProperty<BankObjectBoxStruct> BankObjectBoxStruct_::code{3, 1};
const store::StringProperty<BillDetailObjectBoxStruct> BillDetailObjectBoxStruct_::doc_number{3, 2};
const store::IntegerProperty<BillDetailObjectBoxStruct> BillDetailObjectBoxStruct_::line_number{4, 2};
const store::StringProperty<BillObjectBoxStruct> BillObjectBoxStruct_::doc_number{2, 3};
// Given a Timestamp, a date handle compares its milliseconds, the same value
// RecordBuilder::addDate stores, so an exact equals only matches to the millisecond.
const store::DateProperty<BillObjectBoxStruct> BillObjectBoxStruct_::date_time{3, 3};
const store::IntegerProperty<BillObjectBoxStruct> BillObjectBoxStruct_::doc_mode{5, 3};
// Flag handles compare against 1 or 0, the two values RecordBuilder::addBool writes.
const store::BoolProperty<BillObjectBoxStruct> BillObjectBoxStruct_::is_sync{24, 3};
const store::StringProperty<BuffetModeObjectBoxStruct> BuffetModeObjectBoxStruct_::guid_fixed{2, 4};
const store::StringProperty<EmployeeObjectBoxStruct> EmployeeObjectBoxStruct_::code{3, 5};
// Entity ids in this file skip 6, 10, 11 and 16; no handles are defined here for boxes with those
// ids.
const store::StringProperty<KitchenObjectBoxStruct> KitchenObjectBoxStruct_::guidfixed{2, 7};
const store::StringProperty<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct_::orderId{2, 8};
const store::StringProperty<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct_::orderGuid{3, 8};
const store::StringProperty<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct_::orderIdMain{4, 8};
const store::DateProperty<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct_::orderDateTime{6, 8};
const store::StringProperty<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct_::barcode{7, 8};
// Several flags of one box sit at separate property ids, so each needs its own condition, and the
// conditions must be combined to test them together.
const store::BoolProperty<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct_::isOrder{13, 8};
const store::BoolProperty<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct_::isOrderSuccess{14, 8};
const store::BoolProperty<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct_::isOrderSendKdsSuccess{15, 8};
const store::BoolProperty<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct_::isOrderReadySendKds{16, 8};
const store::BoolProperty<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct_::isPaySuccess{17, 8};
const store::StringProperty<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct_::optionSelected{18, 8};
const store::StringProperty<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct_::remark{19, 8};
const store::BoolProperty<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct_::takeAway{24, 8};
const store::DateProperty<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct_::kdsSuccessTime{25, 8};
const store::BoolProperty<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct_::kdsSuccess{26, 8};
const store::StringProperty<OrderTempObjectBoxStruct> OrderTempObjectBoxStruct_::kdsId{27, 8};
const store::StringProperty<PosLogObjectBoxStruct> PosLogObjectBoxStruct_::guid_auto_fixed{2, 9};
const store::IntegerProperty<PosLogObjectBoxStruct> PosLogObjectBoxStruct_::doc_mode{3, 9};
const store::StringProperty<PosLogObjectBoxStruct> PosLogObjectBoxStruct_::guid_code_ref{5, 9};
const store::DateProperty<PosLogObjectBoxStruct> PosLogObjectBoxStruct_::log_date_time{6, 9};
const store::StringProperty<PosLogObjectBoxStruct> PosLogObjectBoxStruct_::hold_code{7, 9};
const store::IntegerProperty<PosLogObjectBoxStruct> PosLogObjectBoxStruct_::command_code{8, 9};
// is_void and success are integer handles rather than flag handles, so their conditions take any
// integer through equals or greaterThan, not just true or false.
const store::IntegerProperty<PosLogObjectBoxStruct> PosLogObjectBoxStruct_::is_void{9, 9};
const store::IntegerProperty<PosLogObjectBoxStruct> PosLogObjectBoxStruct_::success{10, 9};
const store::StringProperty<ProductBarcodeObjectBoxStruct> ProductBarcodeObjectBoxStruct_::barcode{2, 12};
const store::StringProperty<ProductBarcodeObjectBoxStruct> ProductBarcodeObjectBoxStruct_::name_all{4, 12};
const store::StringProperty<ProductBarcodeObjectBoxStruct> ProductBarcodeObjectBoxStruct_::guid_fixed{5, 12};
const store::StringProperty<ProductBarcodeObjectBoxStruct> ProductBarcodeObjectBoxStruct_::item_code{8, 12};
const store::BoolProperty<ProductBarcodeObjectBoxStruct> ProductBarcodeObjectBoxStruct_::isalacarte{21, 12};
const store::StringProperty<ProductBarcodeStatusObjectBoxStruct>
    ProductBarcodeStatusObjectBoxStruct_::barcode{2, 13};
const store::StringProperty<ProductCategoryObjectBoxStruct> ProductCategoryObjectBoxStruct_::guid_fixed{2,
                                                                                                        14};
const store::StringProperty<ProductCategoryObjectBoxStruct>
    ProductCategoryObjectBoxStruct_::parent_guid_fixed{3, 14};
// Any handle here, this integer one included, can also be passed to QueryBuilder::order as a sort
// key.
const store::IntegerProperty<ProductCategoryObjectBoxStruct> ProductCategoryObjectBoxStruct_::xorder{10, 14};
const store::StringProperty<ShiftObjectBoxStruct> ShiftObjectBoxStruct_::guidfixed{2, 15};
const store::BoolProperty<ShiftObjectBoxStruct> ShiftObjectBoxStruct_::isSync{14, 15};
const store::StringProperty<TableObjectBoxStruct> TableObjectBoxStruct_::guidfixed{2, 17};
const store::StringProperty<TableProcessObjectBoxStruct> TableProcessObjectBoxStruct_::number{3, 18};
const store::StringProperty<TableProcessObjectBoxStruct> TableProcessObjectBoxStruct_::number_main{4, 18};
const store::DateProperty<TableProcessObjectBoxStruct> TableProcessObjectBoxStruct_::table_open_datetime{11,
                                                                                                         18};
const store::StringProperty<TableProcessObjectBoxStruct> TableProcessObjectBoxStruct_::delivery_number{23,
                                                                                                       18};
const store::BoolProperty<TableProcessObjectBoxStruct> TableProcessObjectBoxStruct_::is_delivery{27, 18};
// Property ids within one box need not be consecutive: each is the field's id as the record's
// vtable knows it, not a position in this list.
const store::BoolProperty<TableProcessObjectBoxStruct> TableProcessObjectBoxStruct_::delivery_send_success{
    30, 18};

} // namespace zelu
