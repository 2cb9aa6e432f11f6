#pragma once

#include "common/json.h"
#include "common/result.h"
#include "store/binding.h"

#include <QString>

#include <cstdint>

namespace zelu
{

// The ordering status and stock balance of one barcode, as staff ordering devices see and change
// it. When `orderAutoStock` is true staff orders draw on `qtyBalance`.
struct ProductBarcodeStatusObjectBoxStruct {
    std::int64_t id = 0;
    QString barcode{};
    std::int64_t orderStatus = 0;
    bool orderAutoStock = false;
    bool orderDisable = false;
    double qtyStart = 0.0;
    double qtyBalance = 0.0;
    double qtyMin = 0.0;

    // Every property under its own name, in property-id order. The reader requires every key:
    // staff devices replace a stock status with it, and the `id` read lets that replacement be
    // put as an update of the stored object.
    Json toJson() const;
    static Result<ProductBarcodeStatusObjectBoxStruct> fromJson(const Json &value);

    bool operator==(const ProductBarcodeStatusObjectBoxStruct &) const = default;
};

std::int64_t writeProductBarcodeStatusRecord(const ProductBarcodeStatusObjectBoxStruct &object,
                                             store::RecordBuilder &builder);
ProductBarcodeStatusObjectBoxStruct readProductBarcodeStatusRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::ProductBarcodeStatusObjectBoxStruct, 13, zelu::writeProductBarcodeStatusRecord,
                   zelu::readProductBarcodeStatusRecord)
