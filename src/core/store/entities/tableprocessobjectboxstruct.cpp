#include "tableprocessobjectboxstruct.h"

namespace zelu
{

Json TableProcessObjectBoxStruct::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["guidfixed"] = json::str(guidfixed);
    j["number"] = json::str(number);
    j["number_main"] = json::str(number_main);
    j["names"] = json::str(names);
    j["zone"] = json::str(zone);
    j["table_status"] = table_status;
    j["order_count"] = order_count;
    j["amount"] = amount;
    j["order_success"] = order_success;
    j["table_open_datetime"] = json::str(table_open_datetime.toIsoLocal());
    j["qr_code"] = json::str(qr_code);
    j["man_count"] = man_count;
    j["woman_count"] = woman_count;
    j["child_count"] = child_count;
    j["table_al_la_crate_mode"] = table_al_la_crate_mode;
    j["buffet_code"] = json::str(buffet_code);
    j["customer_code_or_telephone"] = json::str(customer_code_or_telephone);
    j["customer_name"] = json::str(customer_name);
    j["customer_address"] = json::str(customer_address);
    j["delivery_code"] = json::str(delivery_code);
    j["delivery_ticket_number"] = json::str(delivery_ticket_number);
    j["delivery_number"] = json::str(delivery_number);
    j["remark"] = json::str(remark);
    j["open_by_staff_code"] = json::str(open_by_staff_code);
    j["make_food_immediately"] = make_food_immediately;
    j["is_delivery"] = is_delivery;
    j["delivery_cook_success"] = delivery_cook_success;
    j["delivery_cook_success_datetime"] = json::str(delivery_cook_success_datetime.toIsoLocal());
    j["delivery_send_success"] = delivery_send_success;
    j["delivery_send_success_datetime"] = json::str(delivery_send_success_datetime.toIsoLocal());
    j["delivery_status"] = delivery_status;
    j["table_child_count"] = table_child_count;
    j["detail_discount_formula"] = json::str(detail_discount_formula);
    return j;
}

Result<TableProcessObjectBoxStruct> TableProcessObjectBoxStruct::fromJson(const Json &object)
{
    return json::guard("TableProcessObjectBoxStruct", [&] {
        json::requireObject(object, "TableProcessObjectBoxStruct");
        TableProcessObjectBoxStruct t;
        const std::int64_t id = json::requireInt(object, "id");
        t.guidfixed = json::requireText(object, "guidfixed");
        t.number = json::requireText(object, "number");
        t.number_main = json::requireText(object, "number_main");
        t.names = json::requireText(object, "names");
        t.zone = json::requireText(object, "zone");
        t.table_status = json::requireInt(object, "table_status");
        t.order_count = json::requireReal(object, "order_count");
        t.amount = json::requireReal(object, "amount");
        t.order_success = json::requireFlag(object, "order_success");
        t.table_open_datetime = json::requireDate(object, "table_open_datetime");
        t.qr_code = json::requireText(object, "qr_code");
        t.man_count = json::requireInt(object, "man_count");
        t.woman_count = json::requireInt(object, "woman_count");
        t.child_count = json::requireInt(object, "child_count");
        t.table_al_la_crate_mode = json::requireFlag(object, "table_al_la_crate_mode");
        t.buffet_code = json::requireText(object, "buffet_code");
        t.customer_code_or_telephone = json::requireText(object, "customer_code_or_telephone");
        t.customer_name = json::requireText(object, "customer_name");
        t.customer_address = json::requireText(object, "customer_address");
        t.delivery_code = json::requireText(object, "delivery_code");
        t.delivery_ticket_number = json::requireText(object, "delivery_ticket_number");
        t.delivery_number = json::requireText(object, "delivery_number");
        t.remark = json::requireText(object, "remark");
        t.open_by_staff_code = json::requireText(object, "open_by_staff_code");
        t.make_food_immediately = json::requireFlag(object, "make_food_immediately");
        t.is_delivery = json::requireFlag(object, "is_delivery");
        t.delivery_cook_success = json::requireFlag(object, "delivery_cook_success");
        t.delivery_cook_success_datetime = json::requireDate(object, "delivery_cook_success_datetime");
        t.delivery_send_success = json::requireFlag(object, "delivery_send_success");
        t.delivery_send_success_datetime = json::requireDate(object, "delivery_send_success_datetime");
        t.delivery_status = json::requireInt(object, "delivery_status");
        t.table_child_count = json::requireInt(object, "table_child_count");
        t.detail_discount_formula = json::requireText(object, "detail_discount_formula");
        t.id = id;
        return t;
    });
}

std::int64_t writeTableProcessRecord(const TableProcessObjectBoxStruct &t, store::RecordBuilder &b)
{
    b.addLong(1, t.id);
    b.addString(2, t.guidfixed);
    b.addString(3, t.number);
    b.addString(4, t.number_main);
    b.addString(5, t.names);
    b.addString(6, t.zone);
    b.addLong(7, t.table_status);
    b.addDouble(8, t.order_count);
    b.addDouble(9, t.amount);
    b.addBool(10, t.order_success);
    b.addDate(11, t.table_open_datetime);
    b.addString(12, t.qr_code);
    b.addLong(13, t.man_count);
    b.addLong(14, t.woman_count);
    b.addLong(15, t.child_count);
    b.addBool(16, t.table_al_la_crate_mode);
    b.addString(17, t.buffet_code);
    b.addString(18, t.customer_code_or_telephone);
    b.addString(19, t.customer_name);
    b.addString(20, t.customer_address);
    b.addString(21, t.delivery_code);
    b.addString(22, t.delivery_ticket_number);
    b.addString(23, t.delivery_number);
    b.addString(24, t.remark);
    b.addString(25, t.open_by_staff_code);
    b.addBool(26, t.make_food_immediately);
    b.addBool(27, t.is_delivery);
    b.addBool(28, t.delivery_cook_success);
    b.addDate(29, t.delivery_cook_success_datetime);
    b.addBool(30, t.delivery_send_success);
    b.addDate(31, t.delivery_send_success_datetime);
    b.addLong(32, t.delivery_status);
    b.addLong(33, t.table_child_count);
    b.addString(34, t.detail_discount_formula);
    return t.id;
}

TableProcessObjectBoxStruct readTableProcessRecord(const store::RecordView &v)
{
    TableProcessObjectBoxStruct t;
    t.guidfixed = v.getString(2);
    t.number = v.getString(3);
    t.number_main = v.getString(4);
    t.names = v.getString(5);
    t.zone = v.getString(6);
    t.table_status = v.getLong(7);
    t.order_count = v.getDouble(8);
    t.amount = v.getDouble(9);
    t.order_success = v.getBool(10);
    t.table_open_datetime = v.getDate(11);
    t.qr_code = v.getString(12);
    t.man_count = v.getLong(13);
    t.woman_count = v.getLong(14);
    t.child_count = v.getLong(15);
    t.table_al_la_crate_mode = v.getBool(16);
    t.buffet_code = v.getString(17);
    t.customer_code_or_telephone = v.getString(18);
    t.customer_name = v.getString(19);
    t.customer_address = v.getString(20);
    t.delivery_code = v.getString(21);
    t.delivery_ticket_number = v.getString(22);
    t.delivery_number = v.getString(23);
    t.remark = v.getString(24);
    t.open_by_staff_code = v.getString(25);
    t.make_food_immediately = v.getBool(26);
    t.is_delivery = v.getBool(27);
    t.delivery_cook_success = v.getBool(28);
    t.delivery_cook_success_datetime = v.getDate(29);
    t.delivery_send_success = v.getBool(30);
    t.delivery_send_success_datetime = v.getDate(31);
    t.delivery_status = v.getLong(32);
    t.table_child_count = v.getLong(33);
    t.detail_discount_formula = v.getString(34);
    t.id = v.getLong(1);
    return t;
}

} // namespace zelu
