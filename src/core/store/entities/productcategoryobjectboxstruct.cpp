/*
 * Maps a category tree node to JSON and to store records through one field table. guid_fixed has a
 * unique hash index. guid_fixed, parent_guid_fixed and xorder get query handles, enough to find a
 * node, its children and their order.
 */
#include "productcategoryobjectboxstruct.h"

#include "queryproperties.h"
#include "store/recordfields.h"

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &ProductCategoryObjectBoxStruct::id),
    json::stored(2, "guid_fixed", &ProductCategoryObjectBoxStruct::guid_fixed, store::uniqueHashIndex(15)),
    json::stored(3, "parent_guid_fixed", &ProductCategoryObjectBoxStruct::parent_guid_fixed),
    json::stored(4, "names", &ProductCategoryObjectBoxStruct::names),
    json::stored(5, "image_url", &ProductCategoryObjectBoxStruct::image_url),
    json::stored(6, "use_image_or_color", &ProductCategoryObjectBoxStruct::use_image_or_color),
    json::stored(7, "colorselect", &ProductCategoryObjectBoxStruct::colorselect),
    json::stored(8, "colorselecthex", &ProductCategoryObjectBoxStruct::colorselecthex),
    json::stored(9, "codelist", &ProductCategoryObjectBoxStruct::codelist),
    json::stored(10, "xorder", &ProductCategoryObjectBoxStruct::xorder),
    json::stored(11, "category_count", &ProductCategoryObjectBoxStruct::category_count),
};

} // namespace

// Supplies toJson, fromJson, writeProductCategoryRecord and readProductCategoryRecord from the
// table; category_count is stored like any other field.
ZELU_ENTITY_FROM_FIELDS(ProductCategoryObjectBoxStruct, writeProductCategoryRecord, readProductCategoryRecord,
                        fieldTable)

// The query handles of the entity (store/entities/queryproperties.h).
ZELU_QUERY_HANDLE(ProductCategoryObjectBoxStruct, guid_fixed, fieldTable)
ZELU_QUERY_HANDLE(ProductCategoryObjectBoxStruct, parent_guid_fixed, fieldTable)
ZELU_QUERY_HANDLE(ProductCategoryObjectBoxStruct, xorder, fieldTable)

} // namespace zelu
