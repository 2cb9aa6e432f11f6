#include "poslogobjectboxstruct.h"

#include <QUuid>

namespace zelu
{

PosLogObjectBoxStruct::PosLogObjectBoxStruct(std::int64_t command_code, std::int64_t doc_mode,
                                             const QString &hold_code, const Timestamp &log_date_time,
                                             const PosLogOptions &options)
    : PosLogObjectBoxStruct(KeepKey{}, command_code, doc_mode, hold_code, log_date_time, options)
{
    guid_auto_fixed = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Used where the key comes from outside (JSON, a stored record): no random key is drawn only
// to be overwritten.
PosLogObjectBoxStruct::PosLogObjectBoxStruct(KeepKey, std::int64_t command_code, std::int64_t doc_mode,
                                             const QString &hold_code, const Timestamp &log_date_time,
                                             const PosLogOptions &o)
    : id(o.id), doc_mode(doc_mode), guid_ref(o.guid_ref), guid_code_ref(o.guid_code_ref),
      log_date_time(log_date_time), hold_code(hold_code), command_code(command_code), is_void(o.is_void),
      success(o.success), extra_code(o.extra_code), remark(o.remark), discount_text(o.discount_text),
      code(o.code), price(o.price), name(o.name), qty(o.qty), qty_fixed(o.qty_fixed),
      default_code(o.default_code), selected(o.selected), unit_code(o.unit_code), unit_name(o.unit_name),
      barcode(o.barcode), price_exclude_vat_type(o.price_exclude_vat_type), is_except_vat(o.is_except_vat),
      price_exclude_vat(o.price_exclude_vat)
{
}

Json PosLogObjectBoxStruct::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["guid_auto_fixed"] = json::str(guid_auto_fixed);
    j["doc_mode"] = doc_mode;
    j["guid_ref"] = json::str(guid_ref);
    j["guid_code_ref"] = json::str(guid_code_ref);
    j["log_date_time"] = json::str(log_date_time.toIsoLocal());
    j["hold_code"] = json::str(hold_code);
    j["command_code"] = command_code;
    j["is_void"] = is_void;
    j["success"] = success;
    j["extra_code"] = json::str(extra_code);
    j["remark"] = json::str(remark);
    j["discount_text"] = json::str(discount_text);
    j["code"] = json::str(code);
    j["price"] = price;
    j["name"] = json::str(name);
    j["qty"] = qty;
    j["qty_fixed"] = qty_fixed;
    j["default_code"] = json::str(default_code);
    j["selected"] = selected;
    j["unit_code"] = json::str(unit_code);
    j["unit_name"] = json::str(unit_name);
    j["barcode"] = json::str(barcode);
    j["price_exclude_vat_type"] = price_exclude_vat_type;
    j["is_except_vat"] = is_except_vat;
    j["price_exclude_vat"] = price_exclude_vat;
    return j;
}

Result<PosLogObjectBoxStruct> PosLogObjectBoxStruct::fromJson(const Json &object)
{
    return json::guard("PosLogObjectBoxStruct", [&] {
        json::requireObject(object, "PosLogObjectBoxStruct");
        PosLogOptions o;
        o.id = json::optInt(object, "id");
        const std::int64_t docMode = json::optInt(object, "doc_mode", 1);
        o.guid_ref = json::optText(object, "guid_ref");
        o.guid_code_ref = json::optText(object, "guid_code_ref");
        o.barcode = json::optText(object, "barcode");
        o.remark = json::optText(object, "remark");
        o.name = json::optText(object, "name");
        o.code = json::optText(object, "code");
        o.default_code = json::optText(object, "default_code");
        o.discount_text = json::optText(object, "discount_text");
        o.extra_code = json::optText(object, "extra_code");
        o.unit_code = json::optText(object, "unit_code");
        o.unit_name = json::optText(object, "unit_name");
        const Timestamp logDateTime = json::requireDate(object, "log_date_time");
        const QString holdCode = json::requireText(object, "hold_code");
        const std::int64_t commandCode = json::requireInt(object, "command_code");
        o.is_void = json::optInt(object, "is_void");
        o.success = json::optInt(object, "success");
        o.qty = json::optReal(object, "qty");
        o.qty_fixed = json::optReal(object, "qty_fixed");
        o.price = json::optReal(object, "price");
        o.price_exclude_vat = json::optReal(object, "price_exclude_vat");
        o.selected = json::optFlag(object, "selected");
        o.price_exclude_vat_type = json::optFlag(object, "price_exclude_vat_type");
        o.is_except_vat = json::optFlag(object, "is_except_vat");
        PosLogObjectBoxStruct row(KeepKey{}, commandCode, docMode, holdCode, logDateTime, o);
        row.guid_auto_fixed = json::requireText(object, "guid_auto_fixed");
        return row;
    });
}

std::int64_t writePosLogRecord(const PosLogObjectBoxStruct &row, store::RecordBuilder &b)
{
    b.addLong(1, row.id);
    b.addString(2, row.guid_auto_fixed);
    b.addLong(3, row.doc_mode);
    b.addString(4, row.guid_ref);
    b.addString(5, row.guid_code_ref);
    b.addDate(6, row.log_date_time);
    b.addString(7, row.hold_code);
    b.addLong(8, row.command_code);
    b.addLong(9, row.is_void);
    b.addLong(10, row.success);
    b.addString(11, row.extra_code);
    b.addString(12, row.remark);
    b.addString(13, row.discount_text);
    b.addString(14, row.code);
    b.addDouble(15, row.price);
    b.addString(16, row.name);
    b.addDouble(17, row.qty);
    b.addDouble(18, row.qty_fixed);
    b.addString(19, row.default_code);
    b.addBool(20, row.selected);
    b.addString(21, row.unit_code);
    b.addString(22, row.unit_name);
    b.addString(23, row.barcode);
    b.addDouble(24, row.price_exclude_vat);
    b.addBool(25, row.is_except_vat);
    b.addBool(26, row.price_exclude_vat_type);
    return row.id;
}

PosLogObjectBoxStruct readPosLogRecord(const store::RecordView &v)
{
    PosLogOptions o;
    o.id = v.getLong(1);
    o.guid_ref = v.getString(4);
    o.guid_code_ref = v.getString(5);
    o.is_void = v.getLong(9);
    o.success = v.getLong(10);
    o.extra_code = v.getString(11);
    o.remark = v.getString(12);
    o.discount_text = v.getString(13);
    o.code = v.getString(14);
    o.price = v.getDouble(15);
    o.name = v.getString(16);
    o.qty = v.getDouble(17);
    o.qty_fixed = v.getDouble(18);
    o.default_code = v.getString(19);
    o.selected = v.getBool(20);
    o.unit_code = v.getString(21);
    o.unit_name = v.getString(22);
    o.barcode = v.getString(23);
    o.price_exclude_vat = v.getDouble(24);
    o.is_except_vat = v.getBool(25);
    o.price_exclude_vat_type = v.getBool(26);
    PosLogObjectBoxStruct row(PosLogObjectBoxStruct::KeepKey{}, v.getLong(8), v.getLong(3), v.getString(7),
                              v.getDate(6), o);
    row.guid_auto_fixed = v.getString(2);
    return row;
}

} // namespace zelu
