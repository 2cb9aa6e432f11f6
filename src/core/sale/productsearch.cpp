#include "productsearch.h"

#include "searchholders.h"

#include "cloud/masterdataapply.h"
#include "common/log.h"
#include "common/memorytrim.h"
#include "store/box.h"
#include "store/storeopen.h"

#include <QElapsedTimer>
#include <QTimer>

namespace zelu
{

// Products of the index laid out for searching in one turn of the event loop.
constexpr std::size_t kLaidOutPerTurn = 20000;

struct SaleProductSearch::Steps {
    store::Store *store = nullptr;
    std::int64_t nextId = 1; // the products from this id on are still to read, in store order
    // After the last batch: the index laid out for searching, then the heap trimmed, then done;
    // each its own turn, as each takes a while on a big catalogue.
    enum class Finish { Reading, Laying, Trimming, Telling } finish = Finish::Reading;
    QElapsedTimer timer;
};

void SaleProductSearch::buildInSteps(store::Store &store, int batch)
{
    m_store = nullptr;
    m_index.clear();
    auto steps = std::make_shared<Steps>();
    steps->store = &store;
    steps->timer.start();
    m_building = steps;
    // Even the first batch waits for the event loop: whoever opened the store goes on at once.
    QTimer::singleShot(0, &catalogueEvents(), [this, steps, batch] {
        if (m_building == steps)
            buildStep(batch);
    });
}

void SaleProductSearch::buildStep(int batch)
{
    const std::shared_ptr<Steps> steps = m_building;
    if (!steps)
        return;
    if (objectBoxStore() != steps->store) {
        m_building.reset(); // the store went; the next search builds afresh
        return;
    }
    const auto again = [this, steps, batch] {
        QTimer::singleShot(0, &catalogueEvents(), [this, steps, batch] {
            if (m_building == steps)
                buildStep(batch);
        });
    };
    switch (steps->finish) {
    case Steps::Finish::Reading:
        break;
    case Steps::Finish::Laying:
        // What the first search would otherwise do on its key, a part a turn.
        if (m_index.packSome(kLaidOutPerTurn))
            steps->finish = Steps::Finish::Trimming;
        return again();
    case Steps::Finish::Trimming:
        releaseFreedMemory(); // the catalogue read to build it
        steps->finish = Steps::Finish::Telling;
        return again();
    case Steps::Finish::Telling: {
        m_building.reset();
        m_store = steps->store;
        const std::size_t bytes = m_index.memoryBytes();
        m_lastBuild = BuildFigures{m_index.size(), double(steps->timer.nsecsElapsed()) / 1e6, bytes};
        qCInfo(lcOrder).nospace() << "product search index, built in steps: " << m_lastBuild.products
                                  << " products in " << m_lastBuild.milliseconds << " ms, about "
                                  << m_lastBuild.bytes / 1024 << " KiB";
        return;
    }
    }
    // The ids too are read a batch a turn: on a big catalogue, walking them all at once would
    // bring every page of the products' box into memory in one turn.
    const std::size_t wanted = std::size_t(std::max(1, batch));
    auto listed = store::BoxCore(steps->store, store::Binding<ProductBarcodeObjectBoxStruct>::entityId)
                      .idsFrom(steps->nextId, wanted);
    if (!listed) {
        qCWarning(lcOrder) << "product search index not built; the first search builds it:"
                           << listed.error().toString();
        m_index.clear();
        m_building.reset();
        return;
    }
    const std::vector<std::int64_t> &ids = *listed;
    auto found = steps->store->box<ProductBarcodeObjectBoxStruct>().getMany(ids);
    if (!found) {
        qCWarning(lcOrder) << "product search index not built; the first search builds it:"
                           << found.error().toString();
        m_index.clear();
        m_building.reset();
        return;
    }
    for (const std::optional<ProductBarcodeObjectBoxStruct> &p : *found)
        if (p) // one removed since its id was read is simply not there
            m_index.upsert(*p);
    if (!ids.empty())
        steps->nextId = ids.back() + 1;
    if (ids.size() < wanted)
        steps->finish = Steps::Finish::Laying;
    again();
}

VoidResult SaleProductSearch::build(store::Store &store)
{
    QElapsedTimer timer;
    timer.start();
    m_building.reset();
    m_store = nullptr;
    if (VoidResult rebuilt = m_index.rebuild(store); !rebuilt) {
        m_index.clear();
        return rebuilt;
    }
    m_store = &store;
    releaseFreedMemory(); // the catalogue read to build it
    // memoryBytes() packs the index, which the first search would otherwise do on its key.
    const std::size_t bytes = m_index.memoryBytes();
    m_lastBuild = BuildFigures{m_index.size(), double(timer.nsecsElapsed()) / 1e6, bytes};
    qCInfo(lcOrder).nospace() << "product search index: " << m_lastBuild.products << " products in "
                              << m_lastBuild.milliseconds << " ms, about " << m_lastBuild.bytes / 1024
                              << " KiB";
    return {};
}

void SaleProductSearch::reset()
{
    m_building.reset();
    m_index.clear();
    m_store = nullptr;
}

void SaleProductSearch::productsWritten(const std::vector<ProductBarcodeObjectBoxStruct> &products)
{
    if (!m_store && !m_building)
        return; // built from the store, with these products, on the first search
    for (const ProductBarcodeObjectBoxStruct &p : products)
        if (p.id != 0)
            m_index.upsert(p);
}

void SaleProductSearch::productsRemoved(const std::vector<std::int64_t> &ids)
{
    for (std::int64_t id : ids)
        m_index.remove(id);
}

VoidResult SaleProductSearch::ensureInStep(store::Store &store)
{
    if (!builtFor(&store))
        return build(store);
    const Result<std::int64_t> stored = store.box<ProductBarcodeObjectBoxStruct>().count();
    if (!stored)
        return stored.error();
    if (std::size_t(*stored) != m_index.size()) {
        qCInfo(lcOrder) << "product search index holds" << m_index.size() << "products, the store" << *stored
                        << "; building it again";
        return build(store);
    }
    return {};
}

Result<std::vector<ProductBarcodeObjectBoxStruct>> SaleProductSearch::search(const QString &text, int limit)
{
    store::Store *store = objectBoxStore();
    if (!store)
        return storeNotOpen();
    if (m_building && m_building->store == store)
        return storeProductTextSearch(text, limit); // the same answer, slower, until the index is ready
    if (VoidResult ready = ensureInStep(*store); !ready)
        return ready.error();
    for (int attempt = 0;; ++attempt) {
        const std::vector<std::int64_t> ids = m_index.search(text, limit);
        auto found = store->box<ProductBarcodeObjectBoxStruct>().getMany(ids);
        if (!found)
            return found.error();
        std::vector<ProductBarcodeObjectBoxStruct> products;
        products.reserve(ids.size());
        bool stale = false;
        for (auto &p : *found) {
            if (p)
                products.push_back(std::move(*p));
            else
                stale = true;
        }
        if (!stale || attempt > 0)
            return products;
        // A product went without the index hearing of it: its place in the list may belong to
        // another product, so the answer comes from an index built afresh.
        qCInfo(lcOrder) << "product search index named a removed product; building it again";
        if (VoidResult rebuilt = build(*store); !rebuilt)
            return rebuilt.error();
    }
}

SaleProductSearch &saleProductSearch()
{
    static SaleProductSearch search;
    return search;
}

CatalogueEvents &catalogueEvents()
{
    static CatalogueEvents events;
    return events;
}

void installProductSearch()
{
    productTextSearch() = [](const QString &text, int limit) {
        return saleProductSearch().search(text, limit);
    };

    std::function<void()> opened = afterStoreOpened();
    afterStoreOpened() = [opened] {
        if (opened)
            opened();
        store::Store *store = objectBoxStore();
        if (!store)
            return;
        // Start-up goes on while the index is built; searches meanwhile ask the store.
        saleProductSearch().buildInSteps(*store);
    };

    auto applied = cloud::applyHooks().productsApplied;
    cloud::applyHooks().productsApplied =
        [applied](const std::vector<ProductBarcodeObjectBoxStruct> &products) {
            if (applied)
                applied(products);
            saleProductSearch().productsWritten(products);
            Q_EMIT catalogueEvents().productsChanged();
        };
    // A page that wrote nothing never reaches the hook above, yet the cards of the products it
    // removed must go.
    auto changed = cloud::applyHooks().productsChanged;
    cloud::applyHooks().productsChanged =
        [changed](const QStringList &removedKeys, const std::vector<ProductBarcodeObjectBoxStruct> &written) {
            if (changed)
                changed(removedKeys, written);
            if (written.empty() && !removedKeys.isEmpty())
                Q_EMIT catalogueEvents().productsChanged();
        };
}

} // namespace zelu
