#pragma once

#include "common/json.h"
#include "common/result.h"
#include "store/entities/productbarcodeobjectboxstruct.h"

#include <QList>
#include <QString>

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

    // A part of a product the reader left out because it does not read (an option choice whose
    // price is no number or past the bounds, an option group of the wrong shape), while the rest
    // of the product was taken.
    struct LeftOutPart {
        QString productKey;   // the product's "guidfixed"
        QString productNames; // JSON text of its names
        QString part;         // the choice's or group's name as the page has it
        QString reason;       // translated, for the cashier
        QString detail;       // for the log
    };
    // The parts left out since the last call, in the page's order.
    QList<LeftOutPart> takeLeftOut();

    // Writes a product's inner lists from the page's JSON as the record writers write them.
    class ListText;

private:
    Result<ProductBarcodeObjectBoxStruct> readAsItIs(const Json &row);
    // Drops from the row's options the choices and groups that do not read; what it dropped.
    static QList<LeftOutPart> withoutUnreadableOptions(Json &row);

    QList<LeftOutPart> m_leftOut;
    std::unique_ptr<ListText> m_text;
    // Texts most rows of a page repeat, shared from row to row.
    enum { SharedUnitCode, SharedColor, SharedColorHex, SharedCount };
    std::unique_ptr<productrows::SharedText[]> m_shared;
};

} // namespace zelu::cloud
