#pragma once

#include "common/json.h"
#include "store/binding.h"

#include <QString>

#include <cstdint>

namespace zelu
{

// Receipt settings: whether bills are printed and which parts a bill shows. The terminal holds
// one fixed instance, posTicket(); its store box stays empty.
struct PosTicketObjectBoxStruct {
    std::int64_t id = 0;
    QString guidfixed{};
    QString ticket_name{};
    std::int64_t print_mode = 0; // 0 bills are printed; any other value: no bill print
    std::int64_t printer_width = 0;
    bool logo = false; // shop logo at the head of the bill
    bool shop_name = false;
    bool shop_address = false; // appended to the branch line
    bool shop_tax_id = false;
    bool shop_tel = false;
    bool cashier_detail = false;
    bool customer_detail = false;
    bool customer_address = false;
    bool customer_tax_id = false;
    bool sale_detail = false;
    bool doc_no_qr_code = false;

    Json toJson() const;

    bool operator==(const PosTicketObjectBoxStruct &) const = default;
};

// The application-wide receipt settings, made on first use: print mode 0, every flag true.
// Nothing changes, stores or reloads them; the bill print and the bill screens read them.
const PosTicketObjectBoxStruct &posTicket();

std::int64_t writePosTicketRecord(const PosTicketObjectBoxStruct &ticket, store::RecordBuilder &builder);
PosTicketObjectBoxStruct readPosTicketRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::PosTicketObjectBoxStruct, 10, zelu::writePosTicketRecord, zelu::readPosTicketRecord)
