/*
 * Maps the command log row to JSON and to store records through one field table. Each entry pairs
 * a property id with a JSON key and a member, and toJson, fromJson, writePosLogRecord and
 * readPosLogRecord all walk it. Rows whose key comes from outside are built through the private
 * KeepKey constructor, so only the public constructor draws a random guid_auto_fixed. The last
 * three entries list property ids 26, 25 and 24 in that order, so JSON key order is not
 * property-id order.
 */
#include "poslogobjectboxstruct.h"

#include "queryproperties.h"
#include "store/recordfields.h"

#include <QUuid>

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the row, in JSON key order. A row posted as JSON needs only its key, time, hold
// and command; every other key may be left out.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &PosLogObjectBoxStruct::id, Rule::Optional),
    json::stored(2, "guid_auto_fixed", &PosLogObjectBoxStruct::guid_auto_fixed, store::uniqueHashIndex(9)),
    json::stored(3, "doc_mode", &PosLogObjectBoxStruct::doc_mode, Rule::Optional),
    json::stored(4, "guid_ref", &PosLogObjectBoxStruct::guid_ref, Rule::Optional),
    json::stored(5, "guid_code_ref", &PosLogObjectBoxStruct::guid_code_ref, Rule::Optional),
    json::stored(6, "log_date_time", &PosLogObjectBoxStruct::log_date_time),
    json::stored(7, "hold_code", &PosLogObjectBoxStruct::hold_code, store::hashIndex(10)),
    json::stored(8, "command_code", &PosLogObjectBoxStruct::command_code),
    json::stored(9, "is_void", &PosLogObjectBoxStruct::is_void, Rule::Optional),
    json::stored(10, "success", &PosLogObjectBoxStruct::success, Rule::Optional),
    json::stored(11, "extra_code", &PosLogObjectBoxStruct::extra_code, Rule::Optional),
    json::stored(12, "remark", &PosLogObjectBoxStruct::remark, Rule::Optional),
    json::stored(13, "discount_text", &PosLogObjectBoxStruct::discount_text, Rule::Optional),
    json::stored(14, "code", &PosLogObjectBoxStruct::code, Rule::Optional),
    json::stored(15, "price", &PosLogObjectBoxStruct::price, Rule::Optional),
    json::stored(16, "name", &PosLogObjectBoxStruct::name, Rule::Optional),
    json::stored(17, "qty", &PosLogObjectBoxStruct::qty, Rule::Optional),
    json::stored(18, "qty_fixed", &PosLogObjectBoxStruct::qty_fixed, Rule::Optional),
    json::stored(19, "default_code", &PosLogObjectBoxStruct::default_code, Rule::Optional),
    json::stored(20, "selected", &PosLogObjectBoxStruct::selected, Rule::Optional),
    json::stored(21, "unit_code", &PosLogObjectBoxStruct::unit_code, Rule::Optional),
    json::stored(22, "unit_name", &PosLogObjectBoxStruct::unit_name, Rule::Optional),
    json::stored(23, "barcode", &PosLogObjectBoxStruct::barcode, Rule::Optional),
    json::stored(26, "price_exclude_vat_type", &PosLogObjectBoxStruct::price_exclude_vat_type,
                 Rule::Optional),
    json::stored(25, "is_except_vat", &PosLogObjectBoxStruct::is_except_vat, Rule::Optional),
    json::stored(24, "price_exclude_vat", &PosLogObjectBoxStruct::price_exclude_vat, Rule::Optional),
};

} // namespace

// Delegates every field to the KeepKey constructor, then replaces the empty key, so a row made
// here never keeps the default guid_auto_fixed.
PosLogObjectBoxStruct::PosLogObjectBoxStruct(std::int64_t commandCode, std::int64_t docMode,
                                             const QString &holdCode, const Timestamp &logDateTime,
                                             const PosLogOptions &options)
    : PosLogObjectBoxStruct(KeepKey{}, commandCode, docMode, holdCode, logDateTime, options)
{
    // A random QUuid in its 36-character hyphenated text form, with the braces dropped.
    guid_auto_fixed = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Used where the key comes from outside (JSON, a stored record): no random key is drawn only
// to be overwritten.
PosLogObjectBoxStruct::PosLogObjectBoxStruct(KeepKey, std::int64_t commandCode, std::int64_t docMode,
                                             const QString &holdCode, const Timestamp &logDateTime,
                                             const PosLogOptions &o)
    : id(o.id), doc_mode(docMode), guid_ref(o.guid_ref), guid_code_ref(o.guid_code_ref),
      log_date_time(logDateTime), hold_code(holdCode), command_code(commandCode), is_void(o.is_void),
      success(o.success), extra_code(o.extra_code), remark(o.remark), discount_text(o.discount_text),
      code(o.code), price(o.price), name(o.name), qty(o.qty), qty_fixed(o.qty_fixed),
      default_code(o.default_code), selected(o.selected), unit_code(o.unit_code), unit_name(o.unit_name),
      barcode(o.barcode), price_exclude_vat_type(o.price_exclude_vat_type), is_except_vat(o.is_except_vat),
      price_exclude_vat(o.price_exclude_vat)
{
}

Json PosLogObjectBoxStruct::toJson() const
{
    // Writes each table entry's member under its JSON key, in table order.
    return json::writeFields(*this, fieldTable);
}

Result<PosLogObjectBoxStruct> PosLogObjectBoxStruct::fromJson(const Json &object)
{
    // The row is built inside json::guard, which turns the lambda's row into the Result and
    // reports its checks under the type name.
    return json::guard("PosLogObjectBoxStruct", [&] {
        json::requireObject(object, "PosLogObjectBoxStruct");
        // These are the start values for keys the object may omit: a row posted without "doc_mode"
        // keeps 1, and one without "qty" keeps 0.0. KeepKey leaves guid_auto_fixed empty until the
        // object's required key fills it.
        PosLogObjectBoxStruct row(KeepKey{}, 0, 1, QString(), Timestamp(), {});
        // Overwrites the members whose keys are present. The four keys without Rule::Optional must
        // be there, so the sender's key, log time, hold and command replace the start values.
        json::readFieldsInto(object, row, fieldTable);
        return row;
    });
}

std::int64_t writePosLogRecord(const PosLogObjectBoxStruct &row, store::RecordBuilder &builder)
{
    store::writeFields(row, builder, fieldTable);
    // Every table field is written before the row's id goes back to the binding; a row never
    // stored still has id 0.
    return row.id;
}

PosLogObjectBoxStruct readPosLogRecord(const store::RecordView &view)
{
    // Uses the same start values as fromJson, reached through the friend access to the private
    // KeepKey constructor. A property missing from the record keeps its start value, for example
    // doc_mode 1.
    PosLogObjectBoxStruct row(PosLogObjectBoxStruct::KeepKey{}, 0, 1, QString(), Timestamp(), {});
    store::readFieldsInto(view, row, fieldTable);
    return row;
}

// Builds the entity's store binding from the same field table that the record writer and reader
// use.
ZELU_BINDING_FROM_FIELDS(PosLogObjectBoxStruct, fieldTable)

// The query handles of the entity (store/entities/queryproperties.h).
ZELU_QUERY_HANDLE(PosLogObjectBoxStruct, guid_auto_fixed, fieldTable)
ZELU_QUERY_HANDLE(PosLogObjectBoxStruct, doc_mode, fieldTable)
ZELU_QUERY_HANDLE(PosLogObjectBoxStruct, guid_code_ref, fieldTable)
ZELU_QUERY_HANDLE(PosLogObjectBoxStruct, log_date_time, fieldTable)
ZELU_QUERY_HANDLE(PosLogObjectBoxStruct, hold_code, fieldTable)
ZELU_QUERY_HANDLE(PosLogObjectBoxStruct, command_code, fieldTable)
ZELU_QUERY_HANDLE(PosLogObjectBoxStruct, is_void, fieldTable)
ZELU_QUERY_HANDLE(PosLogObjectBoxStruct, success, fieldTable)

} // namespace zelu
