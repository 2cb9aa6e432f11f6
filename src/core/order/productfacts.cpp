#include "productfacts.h"

#include "common/json.h"
#include "common/log.h"
#include "store/boxcore.h"
#include "store/entities/queryproperties.h"
#include "store/store.h"
#include "store/textfold.h"

#include <QSet>
#include <QUuid>

#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace zelu
{

namespace
{

// The product's fields the facts come from (property ids of the product record).
constexpr int kGuidFixed = 5;
constexpr int kOptionsJson = 15;
constexpr int kImagesUrl = 16;
constexpr int kFoodType = 25;

const QString &tokenKey()
{
    static const QString key = QStringLiteral("order.productFacts");
    return key;
}

// A product whose options text is broken is reported once per process, not on every replay.
void reportBadOptions(const QString &barcode, const QString &problem)
{
    static QSet<QString> reported;
    if (reported.contains(barcode))
        return;
    reported.insert(barcode);
    qCWarning(lcOrder).noquote() << "product" << barcode
                                 << "has unreadable options, sold without options:" << problem;
}

// Whether an options text lets rows merge depends on the text alone, and checking it reads the
// whole JSON text; many products share a text, so the answers are kept by text (the table
// starts again when it grows past what a catalogue's distinct options texts need).
bool mayMergeOf(const QString &barcode, std::string_view options)
{
    static std::unordered_map<std::string, bool> known;
    const std::string text(options);
    const auto it = known.find(text);
    if (it != known.end())
        return it->second;
    QString problem;
    const bool mayMerge = productMayMergeUtf8(options, &problem);
    if (!problem.isEmpty())
        reportBadOptions(barcode, problem);
    if (known.size() >= 20000)
        known.clear();
    known.emplace(text, mayMerge);
    return mayMerge;
}

} // namespace

bool productMayMergeUtf8(std::string_view text, QString *problem)
{
    if (text == "null")
        return false;
    if (text.empty())
        return true;
    // Only whether the text is JSON and whether it opens an empty collection matter, so the
    // text is checked without building it.
    if (!Json::accept(text.data(), text.data() + text.size())) {
        if (problem)
            *problem = QStringLiteral("options text is not JSON");
        return true;
    }
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    const char open = text[first];
    if (open != '[' && open != '{') {
        if (problem)
            *problem = QStringLiteral("options text is not a list of option groups");
        return true;
    }
    // Accepted JSON that opens a collection also closes it at `last - 1`: empty when only blanks
    // lie between.
    for (std::size_t i = first + 1; i + 1 < last; ++i) {
        if (!isBlank(text[i]))
            return false;
    }
    return true;
}

bool productMayMerge(const QString &optionsJson, QString *problem)
{
    const QByteArray text = optionsJson.toUtf8();
    return productMayMergeUtf8(std::string_view(text.constData(), std::size_t(text.size())), problem);
}

ProductFacts factsOf(const ProductBarcodeObjectBoxStruct &product)
{
    const QByteArray options = product.options_json.toUtf8();
    return ProductFacts{
        .mayMerge = mayMergeOf(product.barcode, std::string_view(options.constData(), std::size_t(options.size()))),
        .imagesUrl = product.images_url,
        .foodType = product.food_type,
    };
}

bool ProductFactsCache::holdsTokenOf(store::Store &store)
{
    if (m_store == &store && !m_token.isEmpty()) {
        const Result<std::optional<QByteArray>> kept = store.keptValue(tokenKey());
        if (kept && kept->has_value() && **kept == m_token)
            return true;
    }
    // A store met for the first time, or one that no longer holds the token: start again. A
    // store that cannot take the token (a damaged one, a write refused) is served from itself.
    m_byBarcode.clear();
    m_store = &store;
    m_token.clear();
    const QByteArray token = QUuid::createUuid().toRfc4122();
    if (!store.setKeptValue(tokenKey(), token))
        return false;
    m_token = token;
    return true;
}

FactsLookup ProductFactsCache::lookup(store::Store &store)
{
    const bool cached = holdsTokenOf(store);
    return [this, &store, cached](const QString &barcode) -> Result<ProductFacts> {
        if (cached) {
            const auto known = m_byBarcode.constFind(barcode);
            if (known != m_byBarcode.constEnd())
                return known->facts;
        }
        Result<Entry> read = readEntry(store, barcode);
        if (!read)
            return read.error();
        if (cached) {
            if (m_byBarcode.size() >= kCapacity)
                m_byBarcode.clear();
            m_byBarcode.insert(barcode, *read);
        }
        return read->facts;
    };
}

Result<ProductFactsCache::Entry> ProductFactsCache::readEntry(store::Store &store, const QString &barcode)
{
    ++m_storeReads;
    Entry entry;
    store::QuerySpec spec;
    spec.condition = ProductBarcodeObjectBoxStruct_::barcode.equals(barcode);
    spec.limit = 1;
    store::BoxCore products(&store, store::Binding<ProductBarcodeObjectBoxStruct>::entityId);
    const VoidResult read = products.find(spec, [&](std::int64_t, const store::RecordView &view) {
        entry.facts.mayMerge = mayMergeOf(barcode, view.getStringUtf8(kOptionsJson));
        entry.facts.imagesUrl = view.getString(kImagesUrl);
        entry.facts.foodType = view.getLong(kFoodType);
        entry.guidFixed = view.getString(kGuidFixed);
    });
    if (!read)
        return read.error();
    return entry;
}

void ProductFactsCache::drop(const QStringList &removedKeys, const std::vector<ProductBarcodeObjectBoxStruct> &written)
{
    if (m_byBarcode.isEmpty())
        return;
    std::unordered_set<std::string> keys;
    std::unordered_set<std::string> barcodes;
    for (const QString &key : removedKeys)
        keys.insert(store::foldText(key));
    for (const ProductBarcodeObjectBoxStruct &product : written) {
        keys.insert(store::foldText(product.guid_fixed));
        barcodes.insert(store::foldText(product.barcode));
    }
    for (auto it = m_byBarcode.begin(); it != m_byBarcode.end();) {
        const bool changed = barcodes.count(store::foldText(it.key())) > 0 ||
                             (!it->guidFixed.isEmpty() && keys.count(store::foldText(it->guidFixed)) > 0);
        it = changed ? m_byBarcode.erase(it) : std::next(it);
    }
}

void ProductFactsCache::clear()
{
    m_byBarcode.clear();
}

ProductFactsCache &productFactsCache()
{
    static ProductFactsCache cache;
    return cache;
}

} // namespace zelu
