#pragma once

#include "common/result.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/helpers/productsearchindex.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace zelu
{

namespace store
{
class Store;
}

// The sale screen's product text search on the in-memory index of the open store: the same
// products in the same order as the store's own search, without reading the catalogue on every
// key. The index is built once when the store opens and kept current by the master-data apply.
// Should it still fall out of step with the store (a product the index names is gone, or the
// store holds another number of products than the index), it is built again before the answer
// is given, so the cashier never gets a list the store would not give.
class SaleProductSearch
{
public:
    struct BuildFigures {
        std::size_t products = 0;
        double milliseconds = 0;
        std::size_t bytes = 0;
    };

    // Builds the index from the store. Errors: those of the store's read.
    VoidResult build(store::Store &store);
    // Builds the index a batch of products at a time on the event loop, so start-up does not
    // wait for it; until it is done, search() answers from the store. Products written or
    // removed meanwhile are taken in. A store closed meanwhile ends the build.
    void buildInSteps(store::Store &store, int batch = 1000);
    bool building() const { return m_building != nullptr; }
    const BuildFigures &lastBuild() const { return m_lastBuild; }
    bool builtFor(const store::Store *store) const { return m_store && m_store == store; }
    // Forgets the index; the next search builds it again.
    void reset();

    // Products a master-data page wrote (with their ids) or removed.
    void productsWritten(const std::vector<ProductBarcodeObjectBoxStruct> &products);
    void productsRemoved(const std::vector<std::int64_t> &ids);

    // Every word of `text` in the code, the barcode or the names of a product; at most `limit`
    // products, in store order. Errors: "store.closed" without an open store; the store's read.
    Result<std::vector<ProductBarcodeObjectBoxStruct>> search(const QString &text, int limit);

    const ProductSearchIndex &index() const { return m_index; }

private:
    VoidResult ensureInStep(store::Store &store);

    void buildStep(int batch);

    ProductSearchIndex m_index;
    const store::Store *m_store = nullptr;
    struct Steps;
    std::shared_ptr<Steps> m_building;
    BuildFigures m_lastBuild;
};

SaleProductSearch &saleProductSearch();

// Tells the open sale screens that products or categories of the catalogue changed (a
// master-data page was applied), so they show the new names, prices, pictures and tree at once.
class CatalogueEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void productsChanged();
    void categoriesChanged();
};

CatalogueEvents &catalogueEvents();

// Puts the sale screen's product search on the index: productTextSearch() answers from it, the
// index is built when the store opens, and every applied product page updates it and tells the
// open sale screens (a page that only removes products tells them too). Start-up calls it once, after the order engine is installed.
void installProductSearch();

} // namespace zelu
