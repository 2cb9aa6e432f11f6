#pragma once

#include "common/json.h"
#include "common/result.h"
#include "common/timestamp.h"
#include "store/binding.h"

#include <QString>

#include <cstdint>

namespace zelu
{

// The live state of one restaurant table, child table or take-away/delivery order while the
// shop works. The table's order itself is the command log of hold "T-" + number; this record
// carries what the log does not (status, guests, buffet, customer, delivery, bill discount).
// Whoever makes one gives every field (designated initializers, in the order below).
struct TableProcessObjectBoxStruct {
    std::int64_t id = 0;
    QString guidfixed{};   // unique in the store
    QString number{};      // a child table's number holds "#"
    QString number_main{}; // a child table's main table; "" for a main table
    QString names{};       // JSON text of the names per language
    QString zone{};
    // 0 made by the pull or emptied by a move, 1 target of a move or merge, 2 open/closed without
    // a bill, 3 closed with a bill
    std::int64_t table_status = 0;
    double order_count = 0.0; // quantity of the ordered, unpaid lines
    double amount = 0.0;      // amount of those lines
    bool order_success = false;
    Timestamp table_open_datetime{};
    QString qr_code{}; // token of the table's online-ordering QR code
    std::int64_t man_count = 0;
    std::int64_t woman_count = 0;
    std::int64_t child_count = 0;
    bool table_al_la_crate_mode = false; // true a la carte, false buffet (buffet_code)
    QString buffet_code{};
    QString customer_code_or_telephone{};
    QString customer_name{};
    QString customer_address{};
    QString delivery_code{};
    QString delivery_ticket_number{};
    QString delivery_number{}; // yyMMdd-nnnn, given by the local network service
    QString remark{};
    QString open_by_staff_code{};
    bool make_food_immediately = false;
    bool is_delivery = false;
    bool delivery_cook_success = false;
    Timestamp delivery_cook_success_datetime{};
    bool delivery_send_success = false;
    Timestamp delivery_send_success_datetime{};
    std::int64_t delivery_status = 0;
    std::int64_t table_child_count = 0;
    QString detail_discount_formula{}; // the bill discount formula of the table's order

    Json toJson() const;
    // Every key is required.
    static Result<TableProcessObjectBoxStruct> fromJson(const Json &object);

    bool operator==(const TableProcessObjectBoxStruct &) const = default;
};

std::int64_t writeTableProcessRecord(const TableProcessObjectBoxStruct &table, store::RecordBuilder &builder);
TableProcessObjectBoxStruct readTableProcessRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::TableProcessObjectBoxStruct, 18, zelu::writeTableProcessRecord,
                   zelu::readTableProcessRecord)
