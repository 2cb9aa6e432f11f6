#pragma once

#include "common/json.h"
#include "common/result.h"
#include "store/binding.h"

#include <QString>

#include <cstdint>

namespace zelu
{

// A node of the product category tree: top-level categories have an empty `parent_guid_fixed`,
// siblings are listed by ascending `xorder`. `names` and `codelist` hold JSON text (`codelist`
// is the category's products in display order, or "null").
struct ProductCategoryObjectBoxStruct {
    std::int64_t id = 0;
    QString guid_fixed{};
    QString parent_guid_fixed{};
    QString names{};
    QString image_url{};
    bool use_image_or_color = false;
    QString colorselect{};
    QString colorselecthex{};
    QString codelist{};
    std::int64_t xorder = 0;
    std::int64_t category_count = 0;

    // Every property under its own name, in property-id order; the reader requires every key.
    Json toJson() const;
    static Result<ProductCategoryObjectBoxStruct> fromJson(const Json &value);

    bool operator==(const ProductCategoryObjectBoxStruct &) const = default;
};

std::int64_t writeProductCategoryRecord(const ProductCategoryObjectBoxStruct &object,
                                        store::RecordBuilder &builder);
ProductCategoryObjectBoxStruct readProductCategoryRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::ProductCategoryObjectBoxStruct, 14, zelu::writeProductCategoryRecord,
                   zelu::readProductCategoryRecord)
