#pragma once

#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/helpers/entityhelper.h"
#include "store/store.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelu
{

// The product text search held in memory: for every product its item code, barcode and names,
// folded as the store folds them. A search gives what ProductBarcodeHelper's
// selectByCodeNameBarCode gives (every word in one of the three fields, products in id order,
// at most `limit`) without reading the catalogue from the store.
//
// Built once from the store after it opens (rebuild); the master-data apply keeps it current
// with upsert() and remove() for every product it writes or removes. A changed product is
// stored afresh under a new id, so upsert() also drops the entry of an earlier id that carried
// the same key (guid_fixed). One instance per store, owned by whoever owns the store's helpers.
class ProductSearchIndex
{
public:
    // Reads every product of the store. Errors: those of the store's read.
    VoidResult rebuild(store::Store &store);
    // By id (which must be set); an entry of another id with the same guid_fixed goes.
    void upsert(const ProductBarcodeObjectBoxStruct &product);
    void remove(std::int64_t productId);
    void clear();

    // Ids of the matching products in id order. `text` is split into words as the sale screen
    // splits it (Thai words too).
    std::vector<std::int64_t> search(const QString &text, int limit = 50) const;
    std::vector<std::int64_t> searchWords(const QStringList &words, int limit = 50) const;
    // The matching products themselves, read from the store by id.
    ListResult<ProductBarcodeObjectBoxStruct> find(store::Store &store, const QString &text,
                                                   int limit = 50) const;

    std::size_t size() const { return m_entries.size(); }
    std::size_t memoryBytes() const; // what the index holds, roughly
    // Lays the index out for searching; a search does it itself when the index changed since.
    void pack() const;
    // Lays out up to `entries` more products, going on from the last call unless the index
    // changed since; true once the whole index is laid out.
    bool packSome(std::size_t entries) const;

private:
    struct Entry {
        std::uint64_t key = 0; // hash of the folded guid_fixed; 0 for none
        std::string itemCode;
        std::string barcode;
        std::string names;
    };

    std::map<std::int64_t, Entry> m_entries;
    std::unordered_map<std::uint64_t, std::int64_t> m_idByKey;
    // The three fields of every product, each followed by '\0', in id order: one search of the
    // whole catalogue per word finds where to look.
    mutable std::string m_blob;
    mutable std::vector<std::size_t> m_starts; // where each product's fields start in m_blob
    mutable std::vector<std::int64_t> m_ids;   // the product of each start
    mutable bool m_packed = false;
    mutable bool m_packing = false;      // laid out in part, up to m_packNext
    mutable std::int64_t m_packNext = 0; // the id to go on from
};

} // namespace zelu
