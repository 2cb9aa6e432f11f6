/*
 * Keeps the sale screen's catalogue state in one process-wide Catalogue and reads categories and
 * products from the store into it. Opening a category sets the selection, may extend the path and
 * reloads its sub-categories and products. The reload methods read the same selection again after
 * the synchronisation's refresh flags report changes. A category's products come from the barcodes
 * in its JSON code list and keep that list's order.
 */
#include "catalogue.h"

#include "searchholders.h"

#include "cloud/syncstate.h"
#include "common/json.h"
#include "common/log.h"
#include "order/posprocess.h"
#include "store/helpers/cataloguehelpers.h"

#include <cmath>
#include <utility>

namespace zelu
{

Catalogue &catalogue()
{
    // A function-local static: one catalogue, created on first use and shared by every caller.
    static Catalogue c;
    return c;
}

const std::vector<ProductCategoryObjectBoxStruct> &Catalogue::lowerRow() const
{
    return m_children.empty() ? productCategoryList() : m_children;
}

namespace
{
// The stored products of the barcodes, in the order of the list; a barcode with no product is
// left out.
Result<std::vector<ProductBarcodeObjectBoxStruct>> productsInListOrder(const QStringList &barcodes)
{
    auto found = productBarcodeHelper().selectByBarcodeList(barcodes);
    if (!found)
        return found.error();
    // A barcode found more than once keeps its first index, while a barcode repeated in the
    // request is added each time. For barcodes [B, A, C] with only A and B stored, the result is
    // [B, A].
    QHash<QString, std::size_t> byBarcode;
    for (std::size_t i = 0; i < found->size(); ++i)
        if (!byBarcode.contains((*found)[i].barcode))
            byBarcode.insert((*found)[i].barcode, i);
    std::vector<ProductBarcodeObjectBoxStruct> ordered;
    ordered.reserve(std::size_t(barcodes.size()));
    for (const QString &barcode : barcodes)
        if (auto it = byBarcode.constFind(barcode); it != byBarcode.constEnd())
            ordered.push_back((*found)[*it]);
    return ordered;
}
} // namespace

VoidResult Catalogue::loadProductByCategory(const QString &guid)
{
    if (guid.isEmpty())
        return {};
    ProductCategoryHelper categories;
    auto children = categories.selectByParentCategoryGuidOrderByXorder(guid);
    if (!children)
        return children.error();
    // The children are replaced and the products emptied before the category itself is read. A
    // category that is not found therefore ends with its sub-categories and no products.
    m_children = std::move(children).value();
    m_products.clear();
    auto category = categories.selectByCategoryGuidFindFirst(guid);
    if (!category)
        return category.error();
    if (!category->has_value())
        return {};
    QStringList barcodes;
    auto list = json::parse((*category)->codelist);
    // Only object entries with a string barcode count; any other code list gives an empty barcode
    // list.
    if (list && list->is_array()) {
        for (const Json &entry : *list)
            if (entry.is_object() && entry.contains("barcode") && entry["barcode"].is_string())
                barcodes.append(QString::fromStdString(entry["barcode"].get<std::string>()));
    } else {
        qCInfo(lcOrder) << "code list of category" << guid << "is not a list of barcodes";
    }
    auto found = productsInListOrder(barcodes);
    if (!found)
        return found.error();
    m_products = std::move(found).value();
    return {};
}

VoidResult Catalogue::openCategory(const ProductCategoryObjectBoxStruct &category, bool fromLowerRow)
{
    m_selected = category.guid_fixed;
    // Only a lower-row card that has sub-categories or a parent joins the path, and a guid already
    // in the path is not added twice. Taps on the path row leave the path unchanged.
    if (fromLowerRow && (category.category_count > 0 || !category.parent_guid_fixed.isEmpty())) {
        bool inPath = false;
        for (const auto &entry : m_path)
            inPath = inPath || entry.guid_fixed == m_selected;
        if (!inPath)
            m_path.push_back(category);
    }
    return loadProductByCategory(m_selected);
}

VoidResult Catalogue::reloadProducts()
{
    if (!m_selected.isEmpty())
        return loadProductByCategory(m_selected);
    // With nothing selected, the barcodes of the cards already on screen are read again.
    QStringList barcodes;
    barcodes.reserve(qsizetype(m_products.size()));
    for (const ProductBarcodeObjectBoxStruct &p : m_products)
        barcodes.append(p.barcode);
    auto found = productsInListOrder(barcodes);
    if (!found)
        return found.error();
    m_products = std::move(found).value();
    return {};
}

VoidResult Catalogue::reloadCategories()
{
    ProductCategoryHelper categories;
    std::vector<ProductCategoryObjectBoxStruct> path;
    path.reserve(m_path.size());
    for (const ProductCategoryObjectBoxStruct &entry : m_path) {
        auto stored = categories.selectByCategoryGuidFindFirst(entry.guid_fixed);
        if (!stored)
            return stored.error();
        if (stored->has_value())
            path.push_back(**stored);
    }
    m_path = std::move(path);
    if (!m_selected.isEmpty())
        return loadProductByCategory(m_selected);
    if (m_children.empty())
        return {};
    // m_children were read by a single parent guid, so the first card's parent names the level to
    // read again.
    auto children = categories.selectByParentCategoryGuidOrderByXorder(m_children.front().parent_guid_fixed);
    if (!children)
        return children.error();
    m_children = std::move(children).value();
    return {};
}

void Catalogue::reset()
{
    // m_products is left untouched, so the grid keeps its cards.
    m_children.clear();
    m_path.clear();
    m_selected.clear();
}

void Catalogue::clearPath()
{
    // Only the path and the selection are cleared; the sub-categories and products stay.
    m_path.clear();
    m_selected.clear();
}

void Catalogue::recountBadges(const PosProcessModel &order) { PosProcess::sumCategoryCount(order, m_products); }

// std::exchange returns the flag and sets it to false in one step.
bool takeCategoriesChanged() { return std::exchange(cloud::syncState().syncRefreshProductCategory, false); }

bool takeProductsChanged() { return std::exchange(cloud::syncState().syncRefreshProductBarcode, false); }

int Catalogue::columns(int width, double cardScale, bool phone)
{
    // The card unit is 100 per unit of scale on a phone and 120 otherwise, and the width divided
    // by the unit is rounded to the nearest whole number. At width 500, scale 1, not a phone:
    // 500/120 is 4.17, plus 0.5 floors to 4. A width of 550 gives 5.
    const double unit = cardScale * (phone ? 100.0 : 120.0);
    if (width <= unit)
        return 1;
    return int(std::floor(width / unit + 0.5));
}

} // namespace zelu
