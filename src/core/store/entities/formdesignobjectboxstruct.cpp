#include "formdesignobjectboxstruct.h"

namespace zelu
{

Json FormDesignObjectBoxStruct::toJson() const
{
    Json o = Json::object();
    o["id"] = id;
    o["guid_fixed"] = json::str(guid_fixed);
    o["code"] = json::str(code);
    o["form_code"] = json::str(form_code);
    o["sum_by_type"] = sum_by_type;
    o["sum_by_barcode"] = sum_by_barcode;
    o["print_logo"] = print_logo;
    o["print_prompt_pay"] = print_prompt_pay;
    o["names_json"] = json::str(names_json);
    o["detail_json"] = json::str(detail_json);
    o["detail_extra_json"] = json::str(detail_extra_json);
    o["detail_total_json"] = json::str(detail_total_json);
    o["detail_footer_json"] = json::str(detail_footer_json);
    return o;
}

Result<FormDesignObjectBoxStruct> FormDesignObjectBoxStruct::fromJson(const Json &j)
{
    return json::guard("FormDesignObjectBoxStruct", [&] {
        json::requireObject(j, "FormDesignObjectBoxStruct");
        FormDesignObjectBoxStruct e;
        e.guid_fixed = json::requireText(j, "guid_fixed");
        e.code = json::requireText(j, "code");
        e.form_code = json::requireText(j, "form_code");
        e.sum_by_type = json::requireFlag(j, "sum_by_type");
        e.sum_by_barcode = json::requireFlag(j, "sum_by_barcode");
        e.print_logo = json::requireFlag(j, "print_logo");
        e.print_prompt_pay = json::requireFlag(j, "print_prompt_pay");
        e.names_json = json::requireText(j, "names_json");
        e.detail_json = json::requireText(j, "detail_json");
        e.detail_extra_json = json::requireText(j, "detail_extra_json");
        e.detail_total_json = json::requireText(j, "detail_total_json");
        e.detail_footer_json = json::requireText(j, "detail_footer_json");
        e.id = json::requireInt(j, "id");
        return e;
    });
}

std::int64_t writeFormDesignRecord(const FormDesignObjectBoxStruct &o, store::RecordBuilder &b)
{
    b.addLong(1, o.id);
    b.addString(2, o.guid_fixed);
    b.addString(3, o.code);
    b.addString(4, o.form_code);
    b.addBool(5, o.sum_by_type);
    b.addBool(6, o.sum_by_barcode);
    b.addBool(7, o.print_logo);
    b.addBool(8, o.print_prompt_pay);
    b.addString(9, o.names_json);
    b.addString(10, o.detail_json);
    b.addString(11, o.detail_extra_json);
    b.addString(12, o.detail_total_json);
    b.addString(13, o.detail_footer_json);
    return o.id;
}

FormDesignObjectBoxStruct readFormDesignRecord(const store::RecordView &v)
{
    FormDesignObjectBoxStruct o;
    o.guid_fixed = v.getString(2);
    o.code = v.getString(3);
    o.form_code = v.getString(4);
    o.sum_by_type = v.getBool(5);
    o.sum_by_barcode = v.getBool(6);
    o.print_logo = v.getBool(7);
    o.print_prompt_pay = v.getBool(8);
    o.names_json = v.getString(9);
    o.detail_json = v.getString(10);
    o.detail_extra_json = v.getString(11);
    o.detail_total_json = v.getString(12);
    o.detail_footer_json = v.getString(13);
    o.id = v.getLong(1);
    return o;
}

} // namespace zelu
