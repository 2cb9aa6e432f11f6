/*
 * Keeps every product's folded search texts in a map ordered by id plus a map from key hash to id,
 * and lays the map out lazily as one blob of '\0'-ended fields for searching. Every change
 * (upsert, remove, clear) resets both layout flags, so the next pack or search lays out afresh;
 * packSome spreads that work over calls, going on from m_packNext. A search finds the longest word
 * in the blob, maps the hit to its product by binary search over m_starts, checks the other words
 * within that product's fields, then jumps to the next product, so results come in id order, each
 * product once.
 */
#include "productsearchindex.h"

#include "common/wordsplit.h"
#include "store/box.h"
#include "store/textfold.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>

namespace zelu
{

VoidResult ProductSearchIndex::rebuild(store::Store &store)
{
    // Everything is read before the clear, so a failed read leaves the old index as it was.
    auto all = store.box<ProductBarcodeObjectBoxStruct>().getAll();
    if (!all)
        return all.error();
    clear();
    for (const ProductBarcodeObjectBoxStruct &p : *all)
        upsert(p);
    return {};
}

void ProductSearchIndex::upsert(const ProductBarcodeObjectBoxStruct &product)
{
    const std::string guid = store::foldText(product.guid_fixed);
    // 0 stands for "no key"; a guid whose hash is 0 is simply not tracked.
    const std::uint64_t key = guid.empty() ? 0 : store::hashFolded(guid);
    if (key != 0) {
        auto known = m_idByKey.find(key);
        // An earlier id carrying the same key is dropped first, so one key never has two entries.
        if (known != m_idByKey.end() && known->second != product.id)
            remove(known->second);
    }
    remove(product.id); // the same id under another key drops its old key
    // Fields are folded when stored, so a search compares folded words with folded fields.
    m_entries[product.id] = Entry{key, store::foldText(product.item_code), store::foldText(product.barcode),
                                  store::foldText(product.name_all)};
    if (key != 0)
        m_idByKey[key] = product.id;
    m_packed = false;
    m_packing = false;
}

void ProductSearchIndex::remove(std::int64_t productId)
{
    auto entry = m_entries.find(productId);
    if (entry == m_entries.end())
        return;
    // The key is unmapped only while it still names this id; after an upsert moved the key to a
    // newer id, that mapping stays.
    if (entry->second.key != 0) {
        auto known = m_idByKey.find(entry->second.key);
        if (known != m_idByKey.end() && known->second == productId)
            m_idByKey.erase(known);
    }
    m_entries.erase(entry);
    m_packed = false;
    m_packing = false;
}

void ProductSearchIndex::clear()
{
    m_entries.clear();
    m_idByKey.clear();
    m_packed = false;
    m_packing = false;
}

std::size_t ProductSearchIndex::memoryBytes() const
{
    // Laid out first so the blob and start vectors are counted at their full size.
    pack();
    std::size_t bytes = m_blob.capacity() + m_starts.capacity() * sizeof(std::size_t) +
                        m_ids.capacity() * sizeof(std::int64_t);
    for (const auto &[id, e] : m_entries)
        bytes += sizeof(id) + sizeof(Entry) + 48 + e.itemCode.capacity() + e.barcode.capacity() +
                 e.names.capacity();
    // A hash node per key, and the bucket array.
    bytes += m_idByKey.size() * (sizeof(std::uint64_t) + sizeof(std::int64_t) + 16) +
             m_idByKey.bucket_count() * sizeof(void *);
    return bytes;
}

void ProductSearchIndex::pack() const
{
    // With no limit a single packSome call reaches the end and returns true.
    while (!packSome(std::numeric_limits<std::size_t>::max())) {
    }
}

bool ProductSearchIndex::packSome(std::size_t entries) const
{
    if (m_packed)
        return true;
    auto it = m_entries.begin();
    if (m_packing) {
        // Resumes at the first id not yet laid out; any change meanwhile has reset m_packing, so
        // no restart from stale positions.
        it = m_entries.lower_bound(m_packNext);
    } else {
        // A fresh start drops the previous layout.
        m_blob.clear();
        m_starts.clear();
        m_ids.clear();
        m_starts.reserve(m_entries.size());
        m_ids.reserve(m_entries.size());
        m_packing = true;
    }
    for (std::size_t n = 0; it != m_entries.end() && n < entries; ++it, ++n) {
        const auto &[id, e] = *it;
        // The start is taken before appending: fields "A1", "123", "Tea" at 0 give
        // "A1\0123\0Tea\0" and the next product starts at 11.
        m_starts.push_back(m_blob.size());
        m_ids.push_back(id);
        for (const std::string *field : {&e.itemCode, &e.barcode, &e.names}) {
            m_blob += *field;
            m_blob += '\0';
        }
    }
    if (it != m_entries.end()) {
        // Stopped before the end: the id to go on from is kept and false tells the caller more
        // remains.
        m_packNext = it->first;
        return false;
    }
    m_packing = false;
    m_packed = true;
    return true;
}

std::vector<std::int64_t> ProductSearchIndex::search(const QString &text, int limit) const
{
    return searchWords(wordSplit(text), limit);
}

std::vector<std::int64_t> ProductSearchIndex::searchWords(const QStringList &words, int limit) const
{
    pack();
    std::vector<std::int64_t> out;
    // A limit of zero or below answers nothing, after the layout.
    if (limit <= 0)
        return out;
    std::vector<std::string> folded;
    for (const QString &w : words)
        folded.push_back(store::foldText(w));
    // An empty word is in every field; a word with a '\0' in no field.
    folded.erase(std::remove_if(folded.begin(), folded.end(), [](const std::string &w) { return w.empty(); }),
                 folded.end());
    for (const std::string &w : folded)
        if (w.find('\0') != std::string::npos)
            return out;
    if (folded.empty()) {
        // With no usable word every product matches, so the first `limit` ids are returned in id
        // order.
        for (std::size_t i = 0; i < m_ids.size() && int(out.size()) < limit; ++i)
            out.push_back(m_ids[i]);
        return out;
    }
    // The rarest-looking word leads: the longest one.
    std::sort(folded.begin(), folded.end(), [](const auto &a, const auto &b) { return a.size() > b.size(); });
    const std::string_view blob(m_blob);
    const auto productAt = [this](std::size_t pos) {
        // upper_bound gives the first start past the hit, one back is the product holding it:
        // starts {0, 11, 20} and a hit at 14 give product 1.
        return std::size_t(std::upper_bound(m_starts.begin(), m_starts.end(), pos) - m_starts.begin()) - 1;
    };
    const auto fieldsOf = [&](std::size_t product) {
        const std::size_t begin = m_starts[product];
        // The last product's fields run to the end of the blob.
        const std::size_t end = product + 1 < m_starts.size() ? m_starts[product + 1] : blob.size();
        return blob.substr(begin, end - begin);
    };
    // True when the word lies within one field of the product (fields end in '\0').
    const auto inFields = [](std::string_view fields, const std::string &word) {
        // The search spans all three fields of the product; as no word holds a '\0', a match
        // cannot straddle two fields, yet each word may sit in a different field.
        return fields.find(word) != std::string_view::npos;
    };
    // Thai text repeats its lead bytes every few bytes, which makes the library's first-byte
    // search slow for a Thai word; a skip table serves those. Latin words keep the first-byte
    // search, which is faster for them.
    const std::string &lead = folded.front();
    // A lead word starting with a byte of 0x80 or more takes the skip-table path.
    const bool thai = static_cast<unsigned char>(lead.front()) >= 0x80;
    const std::boyer_moore_horspool_searcher skipping(lead.begin(), lead.end());
    const auto next = [&](std::size_t from) {
        if (!thai)
            return blob.find(lead, from);
        const auto hit = std::search(blob.begin() + std::ptrdiff_t(from), blob.end(), skipping);
        return hit == blob.end() ? std::string_view::npos : std::size_t(hit - blob.begin());
    };
    std::size_t pos = 0;
    while (int(out.size()) < limit) {
        // The lead word's hit may lie in any of the product's three fields.
        pos = next(pos);
        if (pos == std::string_view::npos)
            break;
        const std::size_t product = productAt(pos);
        const std::string_view fields = fieldsOf(product);
        bool all = true;
        for (std::size_t i = 1; all && i < folded.size(); ++i)
            all = inFields(fields, folded[i]);
        if (all)
            out.push_back(m_ids[product]);
        // Jumping past the product's fields stops a lead word found twice in one product from
        // adding it twice.
        pos = m_starts[product] + fields.size(); // on to the next product
    }
    return out;
}

ListResult<ProductBarcodeObjectBoxStruct> ProductSearchIndex::find(store::Store &store, const QString &text,
                                                                   int limit) const
{
    const std::vector<std::int64_t> ids = search(text, limit);
    // Ids whose product is no longer in the store come back empty and are left out, so the list
    // can be shorter than the ids.
    auto got = store.box<ProductBarcodeObjectBoxStruct>().getMany(ids);
    if (!got)
        return got.error();
    std::vector<ProductBarcodeObjectBoxStruct> out;
    out.reserve(ids.size());
    for (auto &p : *got)
        if (p)
            out.push_back(std::move(*p));
    return out;
}

} // namespace zelu
