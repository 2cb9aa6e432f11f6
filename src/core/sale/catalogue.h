#pragma once

#include "common/result.h"
#include "order/posprocessmodel.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/productcategoryobjectboxstruct.h"

#include <QString>

#include <vector>

namespace zelu
{

// The catalogue of the sale screen: the path of opened categories, the sub-categories of the
// selected one and its products in the order of its code list, with the quantity each already
// has in the order. The lists outlive a sale screen, as the cashier left them.
class Catalogue
{
public:
    const QString &selectedCategoryGuid() const { return m_selected; }
    const std::vector<ProductCategoryObjectBoxStruct> &path() const { return m_path; }
    const std::vector<ProductCategoryObjectBoxStruct> &children() const { return m_children; }
    const std::vector<ProductBarcodeObjectBoxStruct> &products() const { return m_products; }
    // The lower row: the sub-categories, or the top level when there are none.
    const std::vector<ProductCategoryObjectBoxStruct> &lowerRow() const;

    // Loads the sub-categories and the products of a category; "" loads nothing.
    VoidResult loadProductByCategory(const QString &guid);
    // A tap on a category card of the lower row (`fromLowerRow`) or of the path row.
    VoidResult openCategory(const ProductCategoryObjectBoxStruct &category, bool fromLowerRow);
    // After a master-data page changed products: the cards shown are read again (the selected
    // category's, or after a reset the cards the grid kept), in the same order; a product that
    // is gone loses its card.
    VoidResult reloadProducts();
    // After a master-data page changed categories: the path's entries are read again (one that
    // is gone leaves the path), then the selected category's sub-categories and products, or,
    // with none selected, the sub-categories the lower row kept.
    VoidResult reloadCategories();
    // The reset button: an empty path and the top level in the lower row; the grid stays.
    void reset();
    // The cards' badges: the quantity of each product's non-void lines in the order.
    void recountBadges(const PosProcessModel &order);
    // Forgets everything (a sale screen starting on an empty path).
    void clearPath();

    // Columns of the product grid for an available width.
    static int columns(int width, double cardScale, bool phone);

private:
    QString m_selected;
    std::vector<ProductCategoryObjectBoxStruct> m_path;
    std::vector<ProductCategoryObjectBoxStruct> m_children;
    std::vector<ProductBarcodeObjectBoxStruct> m_products;
};

Catalogue &catalogue();

// Whether master-data pulls changed the categories or the products since the sale screen last
// read them (the synchronisation's refresh flags); taking the answer clears the flag.
bool takeCategoriesChanged();
bool takeProductsChanged();

} // namespace zelu
