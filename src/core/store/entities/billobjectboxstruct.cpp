#include "billobjectboxstruct.h"

#include <QUuid>

namespace zelu
{

QString BillObjectBoxStruct::newDocGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

Json BillObjectBoxStruct::toJson() const
{
    Json o = Json::object();
    o["id"] = id;
    o["doc_number"] = json::str(doc_number);
    o["date_time"] = json::str(date_time.toIsoLocal());
    o["bill_tax_type"] = bill_tax_type;
    o["doc_mode"] = doc_mode;
    o["customer_code"] = json::str(customer_code);
    o["customer_name"] = json::str(customer_name);
    o["customer_telephone"] = json::str(customer_telephone);
    o["total_qty"] = total_qty;
    o["total_item_vat_amount"] = total_item_vat_amount;
    o["total_item_except_vat_amount"] = total_item_except_vat_amount;
    o["discount_formula"] = json::str(discount_formula);
    o["total_discount"] = total_discount;
    o["total_discount_vat_amount"] = total_discount_vat_amount;
    o["total_discount_except_vat_amount"] = total_discount_except_vat_amount;
    o["amount_before_calc_vat"] = amount_before_calc_vat;
    o["amount_after_calc_vat"] = amount_after_calc_vat;
    o["amount_except_vat"] = amount_except_vat;
    o["total_amount"] = total_amount;
    o["total_vat_amount"] = total_vat_amount;
    o["vat_rate"] = vat_rate;
    o["sale_code"] = json::str(sale_code);
    o["sale_name"] = json::str(sale_name);
    o["is_sync"] = is_sync;
    o["is_cancel"] = is_cancel;
    o["cancel_date_time"] = json::str(cancel_date_time);
    o["cancel_description"] = json::str(cancel_description);
    o["cancel_user_code"] = json::str(cancel_user_code);
    o["cancel_user_name"] = json::str(cancel_user_name);
    o["cancel_reason"] = json::str(cancel_reason);
    o["cashier_code"] = json::str(cashier_code);
    o["cashier_name"] = json::str(cashier_name);
    o["pay_cash_amount"] = pay_cash_amount;
    o["pay_cash_change"] = pay_cash_change;
    o["sum_qr_code"] = sum_qr_code;
    o["sum_credit_card"] = sum_credit_card;
    o["sum_money_transfer"] = sum_money_transfer;
    o["sum_cheque"] = sum_cheque;
    o["sum_coupon"] = sum_coupon;
    o["sum_credit"] = sum_credit;
    o["full_vat_print"] = full_vat_print;
    o["full_vat_doc_number"] = json::str(full_vat_doc_number);
    o["full_vat_name"] = json::str(full_vat_name);
    o["full_vat_address"] = json::str(full_vat_address);
    o["full_vat_tax_id"] = json::str(full_vat_tax_id);
    o["full_vat_branch_number"] = json::str(full_vat_branch_number);
    o["print_copy_bill_date_time"] = json::strList(print_copy_bill_date_time);
    o["table_number"] = json::str(table_number);
    o["man_count"] = man_count;
    o["woman_count"] = woman_count;
    o["child_count"] = child_count;
    o["table_al_la_crate_mode"] = table_al_la_crate_mode;
    o["buffet_code"] = json::str(buffet_code);
    o["table_open_date_time"] = json::str(table_open_date_time.toIsoLocal());
    o["table_close_date_time"] = json::str(table_close_date_time.toIsoLocal());
    o["pay_json"] = json::str(pay_json);
    o["vat_type"] = vat_type;
    o["is_vat_register"] = is_vat_register;
    o["detail_discount_formula"] = json::str(detail_discount_formula);
    o["detail_total_amount"] = detail_total_amount;
    o["detail_total_discount"] = detail_total_discount;
    o["round_amount"] = round_amount;
    o["total_amount_after_discount"] = json::orNull(total_amount_after_discount);
    o["detail_total_amount_before_discount"] = json::orNull(detail_total_amount_before_discount);
    o["food_amount"] = json::orNull(food_amount);
    o["beverage_amount"] = json::orNull(beverage_amount);
    o["is_delivery"] = is_delivery;
    o["delivery_code"] = json::str(delivery_code);
    o["delivery_number"] = json::str(delivery_number);
    o["doc_guid"] = json::str(doc_guid);
    return o;
}

Result<BillObjectBoxStruct> BillObjectBoxStruct::fromJson(const Json &j)
{
    return json::guard("BillObjectBoxStruct", [&] {
        json::requireObject(j, "BillObjectBoxStruct");
        BillObjectBoxStruct e;
        e.doc_number = json::requireText(j, "doc_number");
        e.date_time = json::requireDate(j, "date_time");
        e.bill_tax_type = json::requireInt(j, "bill_tax_type");
        e.doc_mode = json::requireInt(j, "doc_mode");
        e.customer_code = json::requireText(j, "customer_code");
        e.customer_name = json::requireText(j, "customer_name");
        e.customer_telephone = json::requireText(j, "customer_telephone");
        e.total_qty = json::requireReal(j, "total_qty");
        e.total_item_vat_amount = json::requireReal(j, "total_item_vat_amount");
        e.total_item_except_vat_amount = json::requireReal(j, "total_item_except_vat_amount");
        e.discount_formula = json::requireText(j, "discount_formula");
        e.total_discount = json::requireReal(j, "total_discount");
        e.total_discount_vat_amount = json::requireReal(j, "total_discount_vat_amount");
        e.total_discount_except_vat_amount = json::requireReal(j, "total_discount_except_vat_amount");
        e.amount_before_calc_vat = json::requireReal(j, "amount_before_calc_vat");
        e.amount_after_calc_vat = json::requireReal(j, "amount_after_calc_vat");
        e.amount_except_vat = json::requireReal(j, "amount_except_vat");
        e.total_amount = json::requireReal(j, "total_amount");
        e.total_vat_amount = json::requireReal(j, "total_vat_amount");
        e.vat_rate = json::requireReal(j, "vat_rate");
        e.sale_code = json::requireText(j, "sale_code");
        e.sale_name = json::requireText(j, "sale_name");
        e.is_sync = json::requireFlag(j, "is_sync");
        e.is_cancel = json::requireFlag(j, "is_cancel");
        e.cancel_date_time = json::requireText(j, "cancel_date_time");
        e.cancel_description = json::requireText(j, "cancel_description");
        e.cancel_user_code = json::requireText(j, "cancel_user_code");
        e.cancel_user_name = json::requireText(j, "cancel_user_name");
        e.cancel_reason = json::requireText(j, "cancel_reason");
        e.cashier_code = json::requireText(j, "cashier_code");
        e.cashier_name = json::requireText(j, "cashier_name");
        e.pay_cash_amount = json::requireReal(j, "pay_cash_amount");
        e.pay_cash_change = json::requireReal(j, "pay_cash_change");
        e.sum_qr_code = json::requireReal(j, "sum_qr_code");
        e.sum_credit_card = json::requireReal(j, "sum_credit_card");
        e.sum_money_transfer = json::requireReal(j, "sum_money_transfer");
        e.sum_cheque = json::requireReal(j, "sum_cheque");
        e.sum_coupon = json::requireReal(j, "sum_coupon");
        e.sum_credit = json::requireReal(j, "sum_credit");
        e.full_vat_print = json::requireFlag(j, "full_vat_print");
        e.full_vat_doc_number = json::requireText(j, "full_vat_doc_number");
        e.full_vat_name = json::requireText(j, "full_vat_name");
        e.full_vat_address = json::requireText(j, "full_vat_address");
        e.full_vat_tax_id = json::requireText(j, "full_vat_tax_id");
        e.full_vat_branch_number = json::requireText(j, "full_vat_branch_number");
        e.print_copy_bill_date_time = json::requireTextList(j, "print_copy_bill_date_time");
        e.table_number = json::requireText(j, "table_number");
        e.man_count = json::requireInt(j, "man_count");
        e.woman_count = json::requireInt(j, "woman_count");
        e.child_count = json::requireInt(j, "child_count");
        e.table_al_la_crate_mode = json::requireFlag(j, "table_al_la_crate_mode");
        e.buffet_code = json::requireText(j, "buffet_code");
        e.table_open_date_time = json::requireDate(j, "table_open_date_time");
        e.table_close_date_time = json::requireDate(j, "table_close_date_time");
        e.pay_json = json::requireText(j, "pay_json");
        e.vat_type = json::requireInt(j, "vat_type");
        e.is_vat_register = json::requireFlag(j, "is_vat_register");
        e.detail_discount_formula = json::requireText(j, "detail_discount_formula");
        e.detail_total_amount = json::requireReal(j, "detail_total_amount");
        e.detail_total_discount = json::requireReal(j, "detail_total_discount");
        e.round_amount = json::requireReal(j, "round_amount");
        e.total_amount_after_discount = json::maybeReal(j, "total_amount_after_discount");
        e.detail_total_amount_before_discount = json::maybeReal(j, "detail_total_amount_before_discount");
        e.food_amount = json::maybeReal(j, "food_amount");
        e.beverage_amount = json::maybeReal(j, "beverage_amount");
        e.is_delivery = json::requireFlag(j, "is_delivery");
        e.delivery_code = json::requireText(j, "delivery_code");
        e.delivery_number = json::requireText(j, "delivery_number");
        e.doc_guid = json::requireText(j, "doc_guid");
        e.id = json::requireInt(j, "id");
        return e;
    });
}

std::int64_t writeBillRecord(const BillObjectBoxStruct &o, store::RecordBuilder &b)
{
    b.addLong(1, o.id);
    b.addString(2, o.doc_number);
    b.addDate(3, o.date_time);
    b.addLong(4, o.bill_tax_type);
    b.addLong(5, o.doc_mode);
    b.addString(6, o.customer_code);
    b.addString(7, o.customer_name);
    b.addString(8, o.customer_telephone);
    b.addDouble(9, o.total_qty);
    b.addDouble(10, o.total_item_vat_amount);
    b.addDouble(11, o.total_item_except_vat_amount);
    b.addString(12, o.discount_formula);
    b.addDouble(13, o.total_discount);
    b.addDouble(14, o.total_discount_vat_amount);
    b.addDouble(15, o.total_discount_except_vat_amount);
    b.addDouble(16, o.amount_before_calc_vat);
    b.addDouble(17, o.amount_after_calc_vat);
    b.addDouble(18, o.amount_except_vat);
    b.addDouble(19, o.total_amount);
    b.addDouble(20, o.total_vat_amount);
    b.addDouble(21, o.vat_rate);
    b.addString(22, o.sale_code);
    b.addString(23, o.sale_name);
    b.addBool(24, o.is_sync);
    b.addBool(25, o.is_cancel);
    b.addString(26, o.cancel_date_time);
    b.addString(27, o.cancel_description);
    b.addString(28, o.cancel_user_code);
    b.addString(29, o.cancel_user_name);
    b.addString(30, o.cancel_reason);
    b.addString(31, o.cashier_code);
    b.addString(32, o.cashier_name);
    b.addDouble(33, o.pay_cash_amount);
    b.addDouble(34, o.pay_cash_change);
    b.addDouble(35, o.sum_qr_code);
    b.addDouble(36, o.sum_credit_card);
    b.addDouble(37, o.sum_money_transfer);
    b.addDouble(38, o.sum_cheque);
    b.addDouble(39, o.sum_coupon);
    b.addDouble(40, o.sum_credit);
    b.addBool(41, o.full_vat_print);
    b.addString(42, o.full_vat_doc_number);
    b.addString(43, o.full_vat_name);
    b.addString(44, o.full_vat_address);
    b.addString(45, o.full_vat_tax_id);
    b.addString(46, o.full_vat_branch_number);
    b.addStringList(47, o.print_copy_bill_date_time);
    b.addString(48, o.table_number);
    b.addLong(49, o.man_count);
    b.addLong(50, o.woman_count);
    b.addLong(51, o.child_count);
    b.addBool(52, o.table_al_la_crate_mode);
    b.addString(53, o.buffet_code);
    b.addDate(54, o.table_open_date_time);
    b.addDate(55, o.table_close_date_time);
    b.addString(56, o.pay_json);
    b.addLong(57, o.vat_type);
    b.addBool(58, o.is_vat_register);
    b.addString(59, o.detail_discount_formula);
    b.addDouble(60, o.detail_total_amount);
    b.addDouble(61, o.detail_total_discount);
    b.addDouble(62, o.round_amount);
    if (o.total_amount_after_discount)
        b.addDouble(63, *o.total_amount_after_discount);
    if (o.detail_total_amount_before_discount)
        b.addDouble(64, *o.detail_total_amount_before_discount);
    if (o.food_amount)
        b.addDouble(65, *o.food_amount);
    if (o.beverage_amount)
        b.addDouble(66, *o.beverage_amount);
    b.addBool(67, o.is_delivery);
    b.addString(68, o.delivery_code);
    b.addString(69, o.delivery_number);
    b.addString(70, o.doc_guid);
    return o.id;
}

BillObjectBoxStruct readBillRecord(const store::RecordView &v)
{
    BillObjectBoxStruct o;
    o.doc_number = v.getString(2);
    o.date_time = v.getDate(3);
    o.bill_tax_type = v.getLong(4);
    o.doc_mode = v.getLong(5);
    o.customer_code = v.getString(6);
    o.customer_name = v.getString(7);
    o.customer_telephone = v.getString(8);
    o.total_qty = v.getDouble(9);
    o.total_item_vat_amount = v.getDouble(10);
    o.total_item_except_vat_amount = v.getDouble(11);
    o.discount_formula = v.getString(12);
    o.total_discount = v.getDouble(13);
    o.total_discount_vat_amount = v.getDouble(14);
    o.total_discount_except_vat_amount = v.getDouble(15);
    o.amount_before_calc_vat = v.getDouble(16);
    o.amount_after_calc_vat = v.getDouble(17);
    o.amount_except_vat = v.getDouble(18);
    o.total_amount = v.getDouble(19);
    o.total_vat_amount = v.getDouble(20);
    o.vat_rate = v.getDouble(21);
    o.sale_code = v.getString(22);
    o.sale_name = v.getString(23);
    o.is_sync = v.getBool(24);
    o.is_cancel = v.getBool(25);
    o.cancel_date_time = v.getString(26);
    o.cancel_description = v.getString(27);
    o.cancel_user_code = v.getString(28);
    o.cancel_user_name = v.getString(29);
    o.cancel_reason = v.getString(30);
    o.cashier_code = v.getString(31);
    o.cashier_name = v.getString(32);
    o.pay_cash_amount = v.getDouble(33);
    o.pay_cash_change = v.getDouble(34);
    o.sum_qr_code = v.getDouble(35);
    o.sum_credit_card = v.getDouble(36);
    o.sum_money_transfer = v.getDouble(37);
    o.sum_cheque = v.getDouble(38);
    o.sum_coupon = v.getDouble(39);
    o.sum_credit = v.getDouble(40);
    o.full_vat_print = v.getBool(41);
    o.full_vat_doc_number = v.getString(42);
    o.full_vat_name = v.getString(43);
    o.full_vat_address = v.getString(44);
    o.full_vat_tax_id = v.getString(45);
    o.full_vat_branch_number = v.getString(46);
    o.print_copy_bill_date_time = v.getStringList(47);
    o.table_number = v.getString(48);
    o.man_count = v.getLong(49);
    o.woman_count = v.getLong(50);
    o.child_count = v.getLong(51);
    o.table_al_la_crate_mode = v.getBool(52);
    o.buffet_code = v.getString(53);
    o.table_open_date_time = v.getDate(54);
    o.table_close_date_time = v.getDate(55);
    o.pay_json = v.getString(56);
    o.vat_type = v.getLong(57);
    o.is_vat_register = v.getBool(58);
    o.detail_discount_formula = v.getString(59);
    o.detail_total_amount = v.getDouble(60);
    o.detail_total_discount = v.getDouble(61);
    o.round_amount = v.getDouble(62);
    o.total_amount_after_discount = v.getDouble(63);
    o.detail_total_amount_before_discount = v.getDouble(64);
    o.food_amount = v.getDouble(65);
    o.beverage_amount = v.getDouble(66);
    o.is_delivery = v.getBool(67);
    o.delivery_code = v.getString(68);
    o.delivery_number = v.getString(69);
    o.doc_guid = v.getString(70);
    o.id = v.getLong(1);
    return o;
}

} // namespace zelu
