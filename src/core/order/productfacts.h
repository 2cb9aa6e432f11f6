#pragma once

#include "common/result.h"
#include "store/entities/productbarcodeobjectboxstruct.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace zelu
{

namespace store
{
class Store;
}

// What a replay needs of a product: whether its add-item rows may merge into the last line (it
// has no option groups), its picture and its food type. A barcode the catalogue lacks has the
// facts of the blank product: no options, no picture, food type 1.
struct ProductFacts {
    bool mayMerge = true;
    QString imagesUrl;
    std::int64_t foodType = 1;

    bool operator==(const ProductFacts &) const = default;
};

// Finds the facts of an add-item row's product; a failure ends the replay.
using FactsLookup = std::function<Result<ProductFacts>(const QString &barcode)>;

// The facts of a stored product.
ProductFacts factsOf(const ProductBarcodeObjectBoxStruct &product);

// The product facts of the replays, kept per barcode (as the command rows write it) for the
// open store, so that a replay reads no product it has met before; only the four fields the
// facts come from are read, never the whole product.
//
// While the terminal runs only the master-data apply changes products; it tells the cache which
// (drop), and those are read again at their next replay. The cache also marks the store it was
// filled from with a token kept in the store itself: another store, or the same store emptied
// (which drops kept values), no longer holds the token and the cache starts again. Whoever
// writes products other than through the master-data apply calls clear().
class ProductFactsCache
{
public:
    // The look-up of one replay on `store`: the facts of the product with a barcode (compared
    // as the store compares texts), from memory when the product was met before. The cache is
    // checked against the store once, here. Errors of the look-up: those of the store's reads.
    FactsLookup lookup(store::Store &store);

    // Forgets the products named by key ("guidfixed") and those with the key or the barcode of
    // a written row: a product that was changed, removed, or lost its barcode to another.
    void drop(const QStringList &removedKeys, const std::vector<ProductBarcodeObjectBoxStruct> &written);
    // Forgets every product (the store's token is kept).
    void clear();

    int size() const { return int(m_byBarcode.size()); }
    // Reads of the store since the cache was made; tests see from it what came from memory.
    std::int64_t storeReads() const { return m_storeReads; }

    // More barcodes than this and the cache starts again: an open order never holds so many.
    static constexpr int kCapacity = 4096;

private:
    struct Entry {
        ProductFacts facts;
        QString guidFixed; // empty for a barcode the catalogue lacks
    };

    // Whether the cache may serve from memory for this store: it holds the store's token.
    bool holdsTokenOf(store::Store &store);
    Result<Entry> readEntry(store::Store &store, const QString &barcode);

    store::Store *m_store = nullptr;
    QByteArray m_token;
    QHash<QString, Entry> m_byBarcode;
    std::int64_t m_storeReads = 0;
};

ProductFactsCache &productFactsCache();

// Whether a product's options text lets its add-item rows merge into the last line: not for
// "null", not for a non-empty list of option groups. A text that is not a JSON list or object
// counts as a product without option groups (may merge); `problem` then says why.
bool productMayMerge(const QString &optionsJson, QString *problem = nullptr);
bool productMayMergeUtf8(std::string_view optionsJson, QString *problem = nullptr);

} // namespace zelu
