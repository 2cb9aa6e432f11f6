#include "productbarcodestatusobjectboxstruct.h"

#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
const auto &fieldTable()
{
    static const auto table = std::tuple{
        json::stored(1, "id", &ProductBarcodeStatusObjectBoxStruct::id),
        json::stored(2, "barcode", &ProductBarcodeStatusObjectBoxStruct::barcode),
        json::stored(3, "orderStatus", &ProductBarcodeStatusObjectBoxStruct::orderStatus),
        json::stored(4, "orderAutoStock", &ProductBarcodeStatusObjectBoxStruct::orderAutoStock),
        json::stored(5, "orderDisable", &ProductBarcodeStatusObjectBoxStruct::orderDisable),
        json::stored(6, "qtyStart", &ProductBarcodeStatusObjectBoxStruct::qtyStart),
        json::stored(7, "qtyBalance", &ProductBarcodeStatusObjectBoxStruct::qtyBalance),
        json::stored(8, "qtyMin", &ProductBarcodeStatusObjectBoxStruct::qtyMin),
    };
    return table;
}

} // namespace

Json ProductBarcodeStatusObjectBoxStruct::toJson() const
{
    return json::writeFields(*this, fieldTable());
}

Result<ProductBarcodeStatusObjectBoxStruct> ProductBarcodeStatusObjectBoxStruct::fromJson(const Json &value)
{
    return json::readFields<ProductBarcodeStatusObjectBoxStruct>(value, "ProductBarcodeStatusObjectBoxStruct", fieldTable());
}

std::int64_t writeProductBarcodeStatusRecord(const ProductBarcodeStatusObjectBoxStruct &object, store::RecordBuilder &builder)
{
    store::writeFields(object, builder, fieldTable());
    return object.id;
}

ProductBarcodeStatusObjectBoxStruct readProductBarcodeStatusRecord(const store::RecordView &view)
{
    return store::readFields<ProductBarcodeStatusObjectBoxStruct>(view, fieldTable());
}

std::vector<store::FieldInfo> store::Binding<ProductBarcodeStatusObjectBoxStruct>::fields()
{
    return store::describeFields(fieldTable());
}

} // namespace zelu
