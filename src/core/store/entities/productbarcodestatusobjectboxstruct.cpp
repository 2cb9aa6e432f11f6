#include "productbarcodestatusobjectboxstruct.h"

namespace zelu
{

Json ProductBarcodeStatusObjectBoxStruct::toJson() const
{
    Json o = Json::object();
    o["id"] = id;
    o["barcode"] = json::str(barcode);
    o["orderStatus"] = orderStatus;
    o["orderAutoStock"] = orderAutoStock;
    o["orderDisable"] = orderDisable;
    o["qtyStart"] = qtyStart;
    o["qtyBalance"] = qtyBalance;
    o["qtyMin"] = qtyMin;
    return o;
}

Result<ProductBarcodeStatusObjectBoxStruct> ProductBarcodeStatusObjectBoxStruct::fromJson(const Json &j)
{
    return json::guard("ProductBarcodeStatusObjectBoxStruct", [&] {
        json::requireObject(j, "ProductBarcodeStatusObjectBoxStruct");
        ProductBarcodeStatusObjectBoxStruct e;
        e.barcode = json::requireText(j, "barcode");
        e.orderStatus = json::requireInt(j, "orderStatus");
        e.orderDisable = json::requireFlag(j, "orderDisable");
        e.orderAutoStock = json::requireFlag(j, "orderAutoStock");
        e.qtyStart = json::requireReal(j, "qtyStart");
        e.qtyBalance = json::requireReal(j, "qtyBalance");
        e.qtyMin = json::requireReal(j, "qtyMin");
        e.id = json::requireInt(j, "id");
        return e;
    });
}

std::int64_t writeProductBarcodeStatusRecord(const ProductBarcodeStatusObjectBoxStruct &o,
                                             store::RecordBuilder &b)
{
    b.addLong(1, o.id);
    b.addString(2, o.barcode);
    b.addLong(3, o.orderStatus);
    b.addBool(4, o.orderAutoStock);
    b.addBool(5, o.orderDisable);
    b.addDouble(6, o.qtyStart);
    b.addDouble(7, o.qtyBalance);
    b.addDouble(8, o.qtyMin);
    return o.id;
}

ProductBarcodeStatusObjectBoxStruct readProductBarcodeStatusRecord(const store::RecordView &v)
{
    ProductBarcodeStatusObjectBoxStruct o;
    o.barcode = v.getString(2);
    o.orderStatus = v.getLong(3);
    o.orderAutoStock = v.getBool(4);
    o.orderDisable = v.getBool(5);
    o.qtyStart = v.getDouble(6);
    o.qtyBalance = v.getDouble(7);
    o.qtyMin = v.getDouble(8);
    o.id = v.getLong(1);
    return o;
}

} // namespace zelu
