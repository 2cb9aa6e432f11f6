/*
 * Maps the receipt settings to JSON and to store records through one field table, and holds the
 * terminal's fixed settings object. No table entry carries a Rule, and there is no JSON reader
 * here, so toJson writes every key.
 */
#include "posticketobjectboxstruct.h"

#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &PosTicketObjectBoxStruct::id),
    json::stored(2, "guidfixed", &PosTicketObjectBoxStruct::guidfixed, store::uniqueHashIndex(11)),
    json::stored(3, "ticket_name", &PosTicketObjectBoxStruct::ticket_name),
    json::stored(4, "print_mode", &PosTicketObjectBoxStruct::print_mode),
    json::stored(5, "printer_width", &PosTicketObjectBoxStruct::printer_width),
    json::stored(6, "logo", &PosTicketObjectBoxStruct::logo),
    json::stored(7, "shop_name", &PosTicketObjectBoxStruct::shop_name),
    json::stored(8, "shop_address", &PosTicketObjectBoxStruct::shop_address),
    json::stored(9, "shop_tax_id", &PosTicketObjectBoxStruct::shop_tax_id),
    json::stored(10, "shop_tel", &PosTicketObjectBoxStruct::shop_tel),
    json::stored(11, "cashier_detail", &PosTicketObjectBoxStruct::cashier_detail),
    json::stored(12, "customer_detail", &PosTicketObjectBoxStruct::customer_detail),
    json::stored(13, "customer_address", &PosTicketObjectBoxStruct::customer_address),
    json::stored(14, "customer_tax_id", &PosTicketObjectBoxStruct::customer_tax_id),
    json::stored(15, "sale_detail", &PosTicketObjectBoxStruct::sale_detail),
    json::stored(16, "doc_no_qr_code", &PosTicketObjectBoxStruct::doc_no_qr_code),
};

} // namespace

Json PosTicketObjectBoxStruct::toJson() const
{
    return json::writeFields(*this, fieldTable);
}

const PosTicketObjectBoxStruct &posTicket()
{
    // A function-local static: it is built on the first call, only once even with concurrent
    // callers, and lives until program exit. id, guidfixed and ticket_name are not named, so they
    // stay 0 and empty.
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
    // Every call returns the same object; callers get a const reference and cannot change it.
    return held;
}

std::int64_t writePosTicketRecord(const PosTicketObjectBoxStruct &object, store::RecordBuilder &builder)
{
    store::writeFields(object, builder, fieldTable);
    // Returns the object's id to the binding; posTicket() has id 0.
    return object.id;
}

// A flag missing from the record reads false, not the true of the held settings.
PosTicketObjectBoxStruct readPosTicketRecord(const store::RecordView &view)
{
    // No custom start values are used here: the struct's own defaults apply, so a missing
    // print_mode also reads 0.
    return store::readFields<PosTicketObjectBoxStruct>(view, fieldTable);
}

// The store binding comes from the same table the record functions use.
ZELU_BINDING_FROM_FIELDS(PosTicketObjectBoxStruct, fieldTable)

} // namespace zelu
