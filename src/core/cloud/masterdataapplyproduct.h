#pragma once

#include "common/json.h"
#include "common/result.h"
#include "store/entities/productbarcodeobjectboxstruct.h"

#include <memory>

namespace zelu::cloud
{

namespace productrows
{
class SharedText;
}

// Reads the rows of a product page into their stored form. A row gives exactly what
// SyncProductBarcodeModel::fromJson followed by productRowOf(record, &row) gives, the same stored
// form or the same error; a row that reads is taken from the page's JSON straight to the stored
// form, without the record and its nested lists in between. One reader serves a whole page and
// reuses its text buffer from row to row.
class ProductRowReader
{
public:
    ProductRowReader();
    ~ProductRowReader();
    ProductRowReader(const ProductRowReader &) = delete;
    ProductRowReader &operator=(const ProductRowReader &) = delete;

    Result<ProductBarcodeObjectBoxStruct> read(const Json &row);

    // Writes a product's inner lists from the page's JSON as the record writers write them.
    class ListText;

private:
    std::unique_ptr<ListText> m_text;
    // Texts most rows of a page repeat, shared from row to row.
    enum { SharedUnitCode, SharedColor, SharedColorHex, SharedCount };
    std::unique_ptr<productrows::SharedText[]> m_shared;
};

} // namespace zelu::cloud
