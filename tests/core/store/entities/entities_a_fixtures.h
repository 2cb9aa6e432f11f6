/*
 * Gives each entity test a fresh, fully filled value from an inline builder, so a case can compare
 * what it reads back against its own copy and no mutable state is shared between cases. Times come
 * from local ISO text through localTime, with fractions of three to six digits. thaiNames supplies
 * the per-language name list reused by several entities. closeTable is built from tableProcess and
 * tableOrder, so a change to either shows up in the close request as well.
 */
#pragma once

// Sample objects of the order log, order line, table, shift and device entities for the JSON
// and record tests. Every field holds a value distinct from its neighbours of the same kind, so
// a swapped key or slot shows up as a difference.

#include "order/closetablemodel.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/posticketobjectboxstruct.h"
#include "store/entities/printerobjectboxstruct.h"
#include "store/entities/shiftobjectboxstruct.h"
#include "store/entities/staffclientobjectboxstruct.h"
#include "store/entities/tableobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"

namespace fixtures
{

using namespace zelu;

// A local time given as text, so the expected JSON texts hold in any time zone.
inline Timestamp localTime(const char *text)
{
    // parseIso returns an empty value for text it cannot read, and Q_ASSERT checks only in debug
    // builds, so every text passed here must parse.
    const auto t = Timestamp::parseIso(QString::fromLatin1(text));
    Q_ASSERT(t);
    return *t;
}

// A JSON list of names by language code, reused as the names of the order line, the log row, the
// table and the table process.
inline const QString thaiNames =
    QStringLiteral(R"([{"code":"th","name":"ข้าวผัดกุ้ง"},{"code":"en","name":"Fried rice"}])");

inline PosLogObjectBoxStruct posLog()
{
    // The leading values go to the constructor and the rest to a designated-initializer aggregate.
    // is_void is 5 rather than 0 or 1, so it cannot be mistaken for one of the boolean fields.
    // unit_name holds a JSON name list, while orderTemp's unitName is plain text.
    PosLogObjectBoxStruct row(101, 2, QStringLiteral("T-12"), localTime("2024-03-05T09:41:07.250875"),
                              {.id = 42,
                               .guid_ref = QStringLiteral("line-1"),
                               .guid_code_ref = QStringLiteral("opt-7"),
                               .is_void = 5,
                               .success = 1,
                               .extra_code = QStringLiteral("x1"),
                               .remark = QStringLiteral("ไม่เผ็ด"),
                               .discount_text = QStringLiteral("10%,5"),
                               .code = QStringLiteral("c-9"),
                               .price = 35.5,
                               .name = thaiNames,
                               .qty = 2.0,
                               .qty_fixed = 3.25,
                               .default_code = QStringLiteral("d-1"),
                               .selected = true,
                               .unit_code = QStringLiteral("PLATE"),
                               .unit_name = QStringLiteral(R"([{"code":"th","name":"จาน"}])"),
                               .barcode = QStringLiteral("8850001"),
                               .price_exclude_vat_type = false,
                               .is_except_vat = true,
                               .price_exclude_vat = 33.18});
    // Assigned after construction, so it overrides whatever the constructor put in
    // guid_auto_fixed.
    row.guid_auto_fixed = QStringLiteral("0b6f3a52-0c1e-4d7b-9a43-3f2f8e5d1c01");
    return row;
}

inline OrderTempObjectBoxStruct orderTemp()
{
    // The boolean flags alternate and the four timestamps each have different fractions, so a
    // value read from a neighbouring slot gives a different result.
    return OrderTempObjectBoxStruct{.id = 7,
                                    .orderId = QStringLiteral("A5#1"),
                                    .orderGuid = QStringLiteral("og-1"),
                                    .orderIdMain = QStringLiteral("A5"),
                                    .machineId = QStringLiteral("tab-3"),
                                    .orderDateTime = localTime("2024-03-05T12:00:01.000001"),
                                    .barcode = QStringLiteral("8850002"),
                                    .orderQty = 3.0,
                                    .qty = 2.0,
                                    .cancelQty = 1.0,
                                    .price = 45.0,
                                    .amount = 100.5,
                                    .isOrder = true,
                                    .isOrderSuccess = false,
                                    .isOrderSendKdsSuccess = true,
                                    .isOrderReadySendKds = false,
                                    .isPaySuccess = true,
                                    .optionSelected =
                                        QStringLiteral(R"([{"guid":"g1","choices":[{"name":"ไข่ดาว"}]}])"),
                                    .remark = QStringLiteral("no ice"),
                                    .names = thaiNames,
                                    .unitCode = QStringLiteral("CUP"),
                                    .unitName = QStringLiteral("แก้ว"),
                                    .imageUri = QStringLiteral("https://img.example/p.png"),
                                    .takeAway = false,
                                    .kdsSuccessTime = localTime("2024-03-05T12:10:02.500"),
                                    .kdsSuccess = true,
                                    .kdsId = QStringLiteral("K1"),
                                    .servedTime = localTime("2024-03-05T12:20:03.123456"),
                                    .servedSuccess = false,
                                    .deliveryNumber = QStringLiteral("240305-0001"),
                                    .deliveryCode = QStringLiteral("GRAB"),
                                    .deliveryName = QStringLiteral("Grab Food"),
                                    .lastUpdateDateTime = localTime("2024-03-05T12:30:04.000700")};
}

inline TableObjectBoxStruct table()
{
    // numberMain differs from number and from tableProcess's number_main, so a swap between the
    // two tables' fields shows up.
    return TableObjectBoxStruct{.id = 3,
                                .guidfixed = QStringLiteral("tg-1"),
                                .number = QStringLiteral("A5"),
                                .numberMain = QStringLiteral("A"),
                                .names = thaiNames,
                                .zone = QStringLiteral("ในร้าน")};
}

inline TableProcessObjectBoxStruct tableProcess()
{
    // delivery_ticket_number is left empty, the only empty text among these fixtures. The three
    // head counts 2, 3 and 1 differ from each other and from table_child_count.
    return TableProcessObjectBoxStruct{.id = 11,
                                       .guidfixed = QStringLiteral("tp-1"),
                                       .number = QStringLiteral("A5#1"),
                                       .number_main = QStringLiteral("A5"),
                                       .names = thaiNames,
                                       .zone = QStringLiteral("Z1"),
                                       .table_status = 3,
                                       .order_count = 4.5,
                                       .amount = 250.75,
                                       .order_success = true,
                                       .table_open_datetime = localTime("2024-03-05T18:00:00.000250"),
                                       .qr_code = QStringLiteral("9f2c1d"),
                                       .man_count = 2,
                                       .woman_count = 3,
                                       .child_count = 1,
                                       .table_al_la_crate_mode = false,
                                       .buffet_code = QStringLiteral("B299"),
                                       .customer_code_or_telephone = QStringLiteral("0812345678"),
                                       .customer_name = QStringLiteral("คุณสมชาย"),
                                       .customer_address = QStringLiteral("1 Sukhumvit"),
                                       .delivery_code = QStringLiteral("LM"),
                                       .delivery_ticket_number = QStringLiteral(""),
                                       .delivery_number = QStringLiteral("240305-0002"),
                                       .remark = QStringLiteral("window"),
                                       .open_by_staff_code = QStringLiteral("S01"),
                                       .make_food_immediately = true,
                                       .is_delivery = false,
                                       .delivery_cook_success = true,
                                       .delivery_cook_success_datetime = localTime("2024-03-05T18:30:00.500"),
                                       .delivery_send_success = false,
                                       .delivery_send_success_datetime =
                                           localTime("2024-03-05T18:45:00.000001"),
                                       .delivery_status = 4,
                                       .table_child_count = 6,
                                       .detail_discount_formula = QStringLiteral("10%")};
}

// The table's computed order as a staff device sends it with a close request.
inline PosProcessModel tableOrder()
{
    // Only total_amount is set, equal to tableProcess's amount of 250.75; every other field keeps
    // its default.
    PosProcessModel order;
    order.total_amount = 250.75;
    return order;
}

inline CloseTableModel closeTable()
{
    // The close request nests tableProcess and tableOrder, so it carries the same table values
    // that are checked on their own elsewhere.
    return CloseTableModel{.table = tableProcess(),
                           .payMode = 2,
                           .slipImage = QStringLiteral("/9j/4AAQ"),
                           .process = tableOrder(),
                           .discountFormula = QStringLiteral("5%")};
}

inline ShiftObjectBoxStruct shift()
{
    // The payment amounts step by 1 from 1.5 to 5.5, so a swap between two of them changes the
    // value, and isSync is true, unlike freshly stored shift rows.
    return ShiftObjectBoxStruct{.id = 9,
                                .guidfixed = QStringLiteral("sh-1"),
                                .doctype = 3,
                                .docdate = localTime("2024-03-05T09:41:07.250875"),
                                .usercode = QStringLiteral("E01"),
                                .username = QStringLiteral("สมหญิง"),
                                .remark = QStringLiteral("float"),
                                .amount = 1000.0,
                                .creditcard = 1.5,
                                .promptpay = 2.5,
                                .transfer = 3.5,
                                .cheque = 4.5,
                                .coupon = 5.5,
                                .isSync = true};
}

inline PosTicketObjectBoxStruct posTicketSample()
{
    // Alternating flags so that a swapped slot changes the value read.
    return PosTicketObjectBoxStruct{.id = 4,
                                    .guidfixed = QStringLiteral("pt-1"),
                                    .ticket_name = QStringLiteral("ใบเสร็จ"),
                                    .print_mode = 1,
                                    .printer_width = 80,
                                    .logo = true,
                                    .shop_name = false,
                                    .shop_address = true,
                                    .shop_tax_id = false,
                                    .shop_tel = true,
                                    .cashier_detail = false,
                                    .customer_detail = true,
                                    .customer_address = false,
                                    .customer_tax_id = true,
                                    .sale_detail = false,
                                    .doc_no_qr_code = true};
}

inline PrinterObjectBoxStruct printer()
{
    // name1 is the only name field set, and the port and id differ, so the numeric fields cannot
    // stand in for one another.
    return PrinterObjectBoxStruct{.id = 5,
                                  .code = QStringLiteral("P1"),
                                  .guid_fixed = QStringLiteral("pg-1"),
                                  .name1 = QStringLiteral("ครัว"),
                                  .type = 2,
                                  .print_ip_address = QStringLiteral("192.168.1.50"),
                                  .printer_port = 9100};
}

inline StaffClientObjectBoxStruct staffClient()
{
    // The constructor takes three texts, each distinct from the others.
    StaffClientObjectBoxStruct c(QStringLiteral("dev-1"), QStringLiteral("แท็บเล็ต 1"),
                                 QStringLiteral("192.168.1.77"));
    // Assigned after construction, so it overrides any id the constructor set.
    c.id = 6;
    return c;
}

} // namespace fixtures
