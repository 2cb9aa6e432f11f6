#include "shiftobjectboxstruct.h"

namespace zelu
{

Json ShiftObjectBoxStruct::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["guidfixed"] = json::str(guidfixed);
    j["doctype"] = doctype;
    j["docdate"] = json::str(docdate.toIsoLocal());
    j["usercode"] = json::str(usercode);
    j["username"] = json::str(username);
    j["remark"] = json::str(remark);
    j["amount"] = amount;
    j["creditcard"] = creditcard;
    j["promptpay"] = promptpay;
    j["transfer"] = transfer;
    j["cheque"] = cheque;
    j["coupon"] = coupon;
    j["isSync"] = isSync;
    return j;
}

std::int64_t writeShiftRecord(const ShiftObjectBoxStruct &s, store::RecordBuilder &b)
{
    b.addLong(1, s.id);
    b.addString(2, s.guidfixed);
    b.addLong(3, s.doctype);
    b.addDate(4, s.docdate);
    b.addString(5, s.usercode);
    b.addString(6, s.username);
    b.addString(7, s.remark);
    b.addDouble(8, s.amount);
    b.addDouble(9, s.creditcard);
    b.addDouble(10, s.promptpay);
    b.addDouble(11, s.transfer);
    b.addDouble(12, s.cheque);
    b.addDouble(13, s.coupon);
    b.addBool(14, s.isSync);
    return s.id;
}

ShiftObjectBoxStruct readShiftRecord(const store::RecordView &v)
{
    ShiftObjectBoxStruct s{.guidfixed = v.getString(2),
                           .doctype = v.getLong(3),
                           .docdate = v.getDate(4),
                           .usercode = v.getString(5),
                           .username = v.getString(6),
                           .remark = v.getString(7),
                           .amount = v.getDouble(8),
                           .creditcard = v.getDouble(9),
                           .promptpay = v.getDouble(10),
                           .transfer = v.getDouble(11),
                           .cheque = v.getDouble(12),
                           .coupon = v.getDouble(13),
                           .isSync = v.getBool(14)};
    s.id = v.getLong(1);
    return s;
}

} // namespace zelu
