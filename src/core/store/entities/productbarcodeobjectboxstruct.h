#pragma once

#include "common/json.h"
#include "common/result.h"
#include "store/binding.h"

#include <QString>

#include <cstdint>
#include <span>

namespace zelu
{

// A sellable item, keyed by its unique barcode. `names`, `unit_names`, `prices`, `options_json`
// and `ordertypes` hold JSON text as the back office sent it (`options_json` is "null" for an
// item without options). `product_count` is only a display value of the product cards and is
// never stored from them. Property ids 26 and 27 are retired and have no field.
struct ProductBarcodeObjectBoxStruct {
    std::int64_t id = 0;
    QString barcode{};
    QString names{};
    QString name_all{};
    QString guid_fixed{};
    QString item_guid{};
    QString descriptions{};
    QString item_code{};
    QString item_unit_code{};
    QString unit_code{};
    QString unit_names{};
    QString prices{};
    std::int64_t new_line = 0;
    double product_count = 0.0;
    QString options_json{};
    QString images_url{};
    bool image_or_color = false;
    QString color_select{};
    QString color_select_hex{};
    std::int64_t vat_type = 0;
    bool isalacarte = false;
    bool is_except_vat = false;
    QString ordertypes{};
    bool issplitunitprint = false;
    std::int64_t food_type = 0;
    bool is_resterant_use_stock = false;

    // Every property under its own name, in property-id order; the reader requires every key.
    Json toJson() const;
    static Result<ProductBarcodeObjectBoxStruct> fromJson(const Json &value);

    bool operator==(const ProductBarcodeObjectBoxStruct &) const = default;
};

std::int64_t writeProductBarcodeRecord(const ProductBarcodeObjectBoxStruct &object,
                                       store::RecordBuilder &builder);
ProductBarcodeObjectBoxStruct readProductBarcodeRecord(const store::RecordView &view);
// The product with only the named texts read; the other texts stay empty (numbers and flags are
// all read). May throw store::RecordError.
ProductBarcodeObjectBoxStruct
readProductBarcodeRecordTexts(const store::RecordView &view,
                              std::span<QString ProductBarcodeObjectBoxStruct::*const> texts);

} // namespace zelu

ZELU_STORE_BINDING(zelu::ProductBarcodeObjectBoxStruct, 12, zelu::writeProductBarcodeRecord,
                   zelu::readProductBarcodeRecord)
