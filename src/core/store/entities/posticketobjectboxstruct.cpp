#include "posticketobjectboxstruct.h"

namespace zelu
{

Json PosTicketObjectBoxStruct::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["guidfixed"] = json::str(guidfixed);
    j["ticket_name"] = json::str(ticket_name);
    j["print_mode"] = print_mode;
    j["printer_width"] = printer_width;
    j["logo"] = logo;
    j["shop_name"] = shop_name;
    j["shop_address"] = shop_address;
    j["shop_tax_id"] = shop_tax_id;
    j["shop_tel"] = shop_tel;
    j["cashier_detail"] = cashier_detail;
    j["customer_detail"] = customer_detail;
    j["customer_address"] = customer_address;
    j["customer_tax_id"] = customer_tax_id;
    j["sale_detail"] = sale_detail;
    j["doc_no_qr_code"] = doc_no_qr_code;
    return j;
}

const PosTicketObjectBoxStruct &posTicket()
{
    static const PosTicketObjectBoxStruct held{.print_mode = 0,
                                               .printer_width = 0,
                                               .logo = true,
                                               .shop_name = true,
                                               .shop_address = true,
                                               .shop_tax_id = true,
                                               .shop_tel = true,
                                               .cashier_detail = true,
                                               .customer_detail = true,
                                               .customer_address = true,
                                               .customer_tax_id = true,
                                               .sale_detail = true,
                                               .doc_no_qr_code = true};
    return held;
}

std::int64_t writePosTicketRecord(const PosTicketObjectBoxStruct &t, store::RecordBuilder &b)
{
    b.addLong(1, t.id);
    b.addString(2, t.guidfixed);
    b.addString(3, t.ticket_name);
    b.addLong(4, t.print_mode);
    b.addLong(5, t.printer_width);
    b.addBool(6, t.logo);
    b.addBool(7, t.shop_name);
    b.addBool(8, t.shop_address);
    b.addBool(9, t.shop_tax_id);
    b.addBool(10, t.shop_tel);
    b.addBool(11, t.cashier_detail);
    b.addBool(12, t.customer_detail);
    b.addBool(13, t.customer_address);
    b.addBool(14, t.customer_tax_id);
    b.addBool(15, t.sale_detail);
    b.addBool(16, t.doc_no_qr_code);
    return t.id;
}

// A flag missing from the record reads false, not the true of the held settings.
PosTicketObjectBoxStruct readPosTicketRecord(const store::RecordView &v)
{
    PosTicketObjectBoxStruct t{.guidfixed = v.getString(2),
                               .ticket_name = v.getString(3),
                               .print_mode = v.getLong(4),
                               .printer_width = v.getLong(5),
                               .logo = v.getBool(6),
                               .shop_name = v.getBool(7),
                               .shop_address = v.getBool(8),
                               .shop_tax_id = v.getBool(9),
                               .shop_tel = v.getBool(10),
                               .cashier_detail = v.getBool(11),
                               .customer_detail = v.getBool(12),
                               .customer_address = v.getBool(13),
                               .customer_tax_id = v.getBool(14),
                               .sale_detail = v.getBool(15),
                               .doc_no_qr_code = v.getBool(16)};
    t.id = v.getLong(1);
    return t;
}

} // namespace zelu
