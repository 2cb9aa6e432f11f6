#include "masterdataapply.h"

#include "masterdataapplyproduct.h"
#include "syncstate.h"

#include "common/appstate.h"
#include "common/cashiernotices.h"
#include "common/log.h"
#include "common/translation.h"
#include "model/modeljson.h"
#include "store/boxcore.h"
#include "store/entities/productbarcodestatusobjectboxstruct.h"
#include "store/entities/queryproperties.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/tablehelpers.h"
#include "store/indexlookup.h"
#include "store/store.h"
#include "store/storeerrors.h"

#include <QHash>

#include <QSet>
#include <algorithm>
#include <bit>
#include <optional>
#include <unordered_set>

namespace zelu::cloud
{

namespace
{

// The key a row carries, as far as it can be read: for the report of a row that does not read.
QString keyOf(const Json &row)
{
    if (row.is_object())
        if (auto it = row.find("guidfixed"); it != row.end() && it->is_string())
            return json::qstr(it->get<std::string>());
    return QString();
}

// The ids of the stored rows whose key property equals one of the texts (letter case folded as
// the store folds it), each text probed once in the property's index: a removal by key never
// walks the box.
template <class T>
Result<std::vector<std::int64_t>> idsOf(store::Store &store, const store::StringProperty<T> &property,
                                        const QStringList &values)
{
    if (values.isEmpty())
        return std::vector<std::int64_t>{};
    return store::idsWithText(store, property, values);
}

struct PageRows {
    QStringList removedKeys;
    const Json *fresh = nullptr; // the page's "new" list, read in place
};

Result<PageRows> splitPage(const Json &member, const QString &module)
{
    if (!member.is_object() || !member.contains("remove") || !member.contains("new") ||
        !member["remove"].is_array() || !member["new"].is_array())
        return makeError(QStringLiteral("json"),
                         QStringLiteral("the page of %1 has no \"remove\" and \"new\" lists").arg(module));
    PageRows rows;
    rows.removedKeys.reserve(qsizetype(member["remove"].size()));
    for (const Json &r : member["remove"]) {
        // A removed row never fails on its members; one that is not even an object names nothing.
        auto removed = ItemRemoveModel::fromJson(r);
        if (removed.ok())
            rows.removedKeys.append(removed->guidfixed);
    }
    rows.fresh = &member["new"];
    return rows;
}

// How one module reads, converts and stores its rows.
template <class Entity, class Record> struct ModuleRules {
    const store::StringProperty<Entity> &key; // indexed: removals go through the index
    std::function<Result<Entity>(const Record &, const Json &raw)> toRow;
    std::function<QString(const Entity &)> keyOfRow;
    // Frees the unique values other than the key that stored rows hold and the page's rows need
    // (a product's barcode). Runs only when the store refused the rows as they were.
    std::function<VoidResult(store::Store &, const std::vector<Entity> &)> freeUniqueValues;
    // Runs inside the page's transaction after the rows are in.
    std::function<VoidResult(store::Store &, const std::vector<Entity> &)> followUp;
    // Reads a page row straight into its stored form, with the errors Record::fromJson and
    // toRow give; when set, it stands for both.
    std::function<Result<Entity>(const Json &raw)> readRow = nullptr;
};

// The records of a page's rows, written over the stored records of their ids (a row of id 0 is
// new). The store leaves alone a stored record that holds already exactly the bytes of its row:
// writing it again would change nothing but dirty its pages, which the commit then writes and
// syncs.
template <class Entity> class RowRecords
{
public:
    RowRecords(store::Store &store, std::vector<Entity> &rows)
        : m_core(&store, store::Binding<Entity>::entityId), m_rows(rows)
    {
        m_records.reserve(rows.size());
        store::RecordBuilder builder(m_core.lastPropertyId());
        for (const Entity &row : rows) {
            builder.clear();
            const std::int64_t id = store::Binding<Entity>::write(row, builder);
            if (builder.nonFiniteProperty() != 0) {
                m_made = m_core.nonFiniteError(builder.nonFiniteProperty());
                return;
            }
            m_records.emplace_back(id, builder.finish());
        }
    }

    // An error when a row cannot be a record (an amount that is not a finite number).
    const VoidResult &made() const { return m_made; }

    // Sets aside the rows stored already exactly as they are (under the row's id): put() leaves
    // them out. Returns how many there are. A stored row that cannot be read counts as different
    // and is written over.
    Result<qint64> setAsideUnchanged(store::Store &store)
    {
        std::vector<std::int64_t> ids;
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].id != 0) {
                ids.push_back(m_rows[i].id);
                at.push_back(i);
            }
        m_unchanged.assign(m_records.size(), false);
        if (ids.empty())
            return qint64(0);
        auto stored = store.box<Entity>().getMany(ids);
        if (!stored)
            return qint64(0);
        qint64 same = 0;
        for (std::size_t k = 0; k < stored->size() && k < at.size(); ++k)
            if ((*stored)[k] && *(*stored)[k] == m_rows[at[k]]) {
                m_unchanged[at[k]] = true;
                ++same;
            }
        return same;
    }

    // Writes the rows whose records differ from the stored ones (a row whose stored record went
    // meanwhile is written anew under its id); on success every row holds its id. `sameText`:
    // see BoxCore::putMany.
    VoidResult put(int sameText = 0)
    {
        std::vector<std::pair<std::int64_t, QByteArray>> changed;
        std::vector<std::size_t> at;
        changed.reserve(m_records.size());
        for (std::size_t i = 0; i < m_records.size(); ++i)
            if (i >= m_unchanged.size() || !m_unchanged[i]) {
                changed.push_back(m_records[i]);
                at.push_back(i);
            }
        const VoidResult done = m_core.putMany(changed, store::PutMode::Put, sameText);
        if (done)
            for (std::size_t k = 0; k < changed.size(); ++k) {
                m_records[at[k]].first = changed[k].first;
                m_rows[at[k]].id = changed[k].first;
            }
        return done;
    }

    // Whether row i was left out of the write as stored already.
    bool unchanged(std::size_t i) const { return i < m_unchanged.size() && m_unchanged[i]; }

private:
    store::BoxCore m_core;
    std::vector<Entity> &m_rows;
    std::vector<std::pair<std::int64_t, QByteArray>> m_records;
    std::vector<bool> m_unchanged;
    VoidResult m_made;
};

// The rows of a page by their folded key (folded[i] is the key of row i): open addressing over
// the keys' index hashes, without a node or a text of its own per row.
class RowsByKey
{
public:
    explicit RowsByKey(std::size_t rows) : m_slots(std::bit_ceil(std::max<std::size_t>(2 * rows, 16)), kFree)
    {
    }

    // The row whose key is folded[k], other than row k itself; nullopt when none.
    std::optional<std::size_t> find(const store::FoldedTexts &folded, std::size_t k) const
    {
        for (std::size_t s = slotOf(folded, k);; s = (s + 1) & (m_slots.size() - 1)) {
            const std::size_t row = m_slots[s];
            if (row == kFree)
                return std::nullopt;
            if (row != k && folded[row] == folded[k])
                return row;
        }
    }
    // Row k, found by folded[k] from now on; at most `rows` of them.
    void insert(const store::FoldedTexts &folded, std::size_t k)
    {
        std::size_t s = slotOf(folded, k);
        while (m_slots[s] != kFree)
            s = (s + 1) & (m_slots.size() - 1);
        m_slots[s] = k;
    }

private:
    static constexpr std::size_t kFree = std::size_t(-1);
    std::size_t slotOf(const store::FoldedTexts &folded, std::size_t k) const
    {
        return folded.hash(k) & (m_slots.size() - 1);
    }
    std::vector<std::size_t> m_slots;
};

template <class Entity>
std::vector<Entity> onlyChanged(const std::vector<Entity> &rows, const std::vector<bool> &same)
{
    std::vector<Entity> out;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (i >= same.size() || !same[i])
            out.push_back(rows[i]);
    return out;
}

template <class Entity, class Record>
Result<PageOutcome> applyRows(store::Store &store, MasterModule module, const Json &member,
                              const ModuleRules<Entity, Record> &rules,
                              std::vector<Entity> *written = nullptr)
{
    const QString name = moduleInfo(module).serverName;
    auto split = splitPage(member, name);
    if (!split.ok())
        return split.error();

    PageOutcome outcome;
    outcome.removed = split->removedKeys.size();

    // Read and convert every row; the last form of a key repeated in the page wins. `keys` holds
    // the folded key of each row, then those of the removed keys still to look up.
    std::vector<Entity> rows;
    rows.reserve(split->fresh->size());
    store::FoldedTexts keys;
    keys.reserve(split->fresh->size() + std::size_t(split->removedKeys.size()),
                 40 * (split->fresh->size() + std::size_t(split->removedKeys.size())));
    RowsByKey rowOfKey(split->fresh->size());
    qsizetype position = 0;
    for (const Json &raw : *split->fresh) {
        ++position;
        Result<Entity> row = [&]() -> Result<Entity> {
            if (rules.readRow)
                return rules.readRow(raw);
            auto record = Record::fromJson(raw);
            if (!record.ok())
                return record.error();
            return rules.toRow(*record, raw);
        }();
        if (!row.ok()) {
            // A row without a readable key is named by its place in the page.
            const QString key = keyOf(raw);
            outcome.skipped.append(
                {name, key.isEmpty() ? QStringLiteral("#%1").arg(position) : key, row.error().message});
            continue;
        }
        const QString key = rules.keyOfRow(*row);
        keys.add(key);
        if (const auto earlier = rowOfKey.find(keys, rows.size())) {
            outcome.skipped.append(
                {name, key, QStringLiteral("repeated in the page; its last form is stored")});
            rows[*earlier] = std::move(row).value();
            keys.dropLast();
        } else {
            rowOfKey.insert(keys, rows.size());
            rows.push_back(std::move(row).value());
        }
    }
    // A removed key the page writes anyway keeps its row, found already under the row's key.
    for (const QString &removed : std::as_const(split->removedKeys)) {
        keys.add(removed);
        if (rowOfKey.find(keys, keys.size() - 1))
            keys.dropLast();
    }
    for (const SkippedRow &s : outcome.skipped)
        qCWarning(lcCloud).noquote() << "master-data row skipped:" << s.toString();

    // A row whose key is stored is written over the stored row, under its id: one write in place
    // of a removal and an insert, and its index entries change only where its values do. Further
    // stored rows of that key, and the stored rows of the removed keys, go.
    //
    // The first attempt takes a key's only id from the index without reading its record; the put
    // reads that record anyway and checks its key there. Should a key's hash name another
    // product, or a barcode move (whose freeing may remove a row's stored record), the attempt
    // gives up and the page is applied again with every id checked against its record first.
    qint64 deleted = 0;          // stored rows the page's removals and repeats took away
    std::vector<bool> unchanged; // rows stored already exactly so, not written
    const auto applyInTransaction = [&](bool unread) -> VoidResult {
        deleted = 0;
        if (!keys.empty()) {
            // The removed keys (after the rows' keys) are always checked: their ids go.
            auto held = store::idsOfEachText(store, rules.key, keys, unread ? rows.size() : 0);
            if (!held)
                return held.error();
            std::vector<std::int64_t> gone;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const std::span<const std::int64_t> ids = held->of(i);
                rows[i].id = ids.empty() ? 0 : ids.front();
                if (ids.size() > 1)
                    gone.insert(gone.end(), ids.begin() + 1, ids.end());
            }
            for (std::size_t i = rows.size(); i < held->size(); ++i)
                gone.insert(gone.end(), held->of(i).begin(), held->of(i).end());
            std::sort(gone.begin(), gone.end());
            gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
            auto removed = store.box<Entity>().removeMany(gone);
            if (!removed)
                return removed.error();
            deleted = *removed;
        }
        unchanged.assign(rows.size(), false);
        if (!rows.empty()) {
            RowRecords<Entity> records(store, rows);
            if (!records.made())
                return records.made();
            // A row stored already exactly as the page has it is not written again: pulling a
            // module again (to fetch a row that did not read) then costs reads, not writes.
            if (auto same = records.setAsideUnchanged(store); !same)
                return same.error();
            VoidResult put = records.put(unread ? rules.key.propertyId() : 0);
            if (!put.ok() && unread)
                return put;
            if (!put.ok() && put.error().code == store::errors::kUnique && rules.freeUniqueValues) {
                // Freeing a barcode may remove a row the page keeps unchanged: that row is
                // written again then, under its id.
                if (auto freed = rules.freeUniqueValues(store, rows); !freed)
                    return freed;
                if (auto same = records.setAsideUnchanged(store); !same)
                    return same.error();
                put = records.put();
            }
            if (!put)
                return put;
            for (std::size_t i = 0; i < rows.size(); ++i)
                unchanged[i] = records.unchanged(i);
        }
        if (rules.followUp) {
            const bool anyUnchanged = std::find(unchanged.begin(), unchanged.end(), true) != unchanged.end();
            if (auto done = rules.followUp(store, anyUnchanged ? onlyChanged(rows, unchanged) : rows); !done)
                return done;
        }
        if (applyHooks().beforeCommit)
            return applyHooks().beforeCommit(module);
        return {};
    };
    const auto attempt = [&](bool unread) {
        return store.runInWriteTransaction([&] { return applyInTransaction(unread); });
    };
    VoidResult stored = attempt(true);
    if (!stored.ok() &&
        (stored.error().code == store::errors::kOtherText || stored.error().code == store::errors::kUnique))
        stored = attempt(false);
    if (!stored.ok()) {
        for (Entity &row : rows)
            row.id = 0;
        return stored.error();
    }
    outcome.stored = qint64(rows.size());
    outcome.written = outcome.stored - qint64(std::count(unchanged.begin(), unchanged.end(), true));
    outcome.deleted = deleted;
    // Only a change of the store brings the next run closer; rows received again as they are
    // stored leave the back-off growing.
    if (outcome.changedStore())
        appState().syncInterval = 1;
    if (written)
        *written = outcome.written == outcome.stored ? std::move(rows) : onlyChanged(rows, unchanged);
    return outcome;
}

// A module whose rows convert one to one, keyed by an indexed text and needing nothing more.
template <class Record, class Entity, class RowOf>
Result<PageOutcome> applyPlainRows(store::Store &store, MasterModule module, const Json &member,
                                   const store::StringProperty<Entity> &key, QString Entity::*keyField,
                                   RowOf rowOf)
{
    ModuleRules<Entity, Record> rules{
        key, [rowOf](const Record &r, const Json &) -> Result<Entity> { return rowOf(r); },
        [keyField](const Entity &row) { return row.*keyField; }, nullptr, nullptr};
    return applyRows(store, module, member, rules);
}

// An a-la-carte product's barcode and stock flag: what its stock-status row starts from.
struct StockStatusWant {
    QString barcode;
    bool useStock = false;
};

// Gives each of `wants` (in order) without a stored stock-status row of its barcode a new row;
// a barcode twice among them gets one, from its first. Returns how many rows were made.
Result<qint64> addStockStatusRows(store::Store &store, const std::vector<StockStatusWant> &wants)
{
    if (wants.empty())
        return qint64(0);
    QStringList barcodes;
    barcodes.reserve(qsizetype(wants.size()));
    for (const StockStatusWant &w : wants)
        barcodes.append(w.barcode);
    auto held = store::idsOfEachText(store, ProductBarcodeStatusObjectBoxStruct_::barcode, barcodes);
    if (!held)
        return held.error();
    QSet<QString> added;
    std::vector<ProductBarcodeStatusObjectBoxStruct> fresh;
    for (std::size_t i = 0; i < wants.size(); ++i) {
        if (!held->of(i).empty())
            continue;
        const QString folded = wants[i].barcode.toCaseFolded();
        if (added.contains(folded))
            continue;
        added.insert(folded);
        ProductBarcodeStatusObjectBoxStruct s;
        s.barcode = wants[i].barcode;
        s.orderAutoStock = wants[i].useStock;
        fresh.push_back(std::move(s));
    }
    if (fresh.empty())
        return qint64(0);
    if (auto put = store.box<ProductBarcodeStatusObjectBoxStruct>().putMany(fresh); !put)
        return put.error();
    return qint64(fresh.size());
}

// Gives the listed a-la-carte products their missing stock-status rows.
VoidResult addStockStatusFor(store::Store &store, const std::vector<ProductBarcodeObjectBoxStruct> &products)
{
    std::vector<StockStatusWant> wants;
    for (const auto &p : products)
        if (p.isalacarte)
            wants.push_back({p.barcode, p.is_resterant_use_stock});
    auto made = addStockStatusRows(store, wants);
    if (!made)
        return made.error();
    return {};
}

// Removes the stored products that hold a barcode one of the rows brings under another key.
VoidResult freeBarcodes(store::Store &store, const std::vector<ProductBarcodeObjectBoxStruct> &rows)
{
    QStringList barcodes;
    for (const auto &r : rows)
        barcodes.append(r.barcode);
    auto box = store.box<ProductBarcodeObjectBoxStruct>();
    auto ids = idsOf(store, ProductBarcodeObjectBoxStruct_::barcode, barcodes);
    if (!ids)
        return ids.error();
    auto holders = box.getMany(*ids);
    if (!holders)
        return holders.error();
    std::unordered_set<std::int64_t> ownIds; // rows of the page written over their stored selves
    for (const auto &r : rows)
        if (r.id != 0)
            ownIds.insert(r.id);
    for (const auto &h : *holders)
        if (h && !ownIds.count(h->id))
            qCWarning(lcCloud).noquote()
                << "master-data: barcode" << h->barcode << "moves from product" << h->guid_fixed;
    auto removed = box.removeMany(*ids);
    return removed ? VoidResult{} : VoidResult(removed.error());
}

} // namespace

const QList<MasterModuleInfo> &masterModules()
{
    static const QList<MasterModuleInfo> modules{
        {MasterModule::Category, QStringLiteral("productcategory"), QStringLiteral("lastSyncCategory"), 1000},
        {MasterModule::Product, QStringLiteral("productbarcode"), QStringLiteral("lastSyncProductBarcode"),
         10000},
        {MasterModule::Bank, QStringLiteral("bankmaster"), QStringLiteral("lastSyncBank"), 10000},
        {MasterModule::Table, QStringLiteral("restaurant-table"), QStringLiteral("lastSyncTable"), 10000},
        {MasterModule::BuffetMode, QStringLiteral("ordertype"), QStringLiteral("lastSyncBuffetMode"), 10000},
        {MasterModule::Kitchen, QStringLiteral("restaurant-kitchen"), QStringLiteral("lastSyncTableZone"),
         10000},
    };
    return modules;
}

const MasterModuleInfo &moduleInfo(MasterModule module)
{
    return masterModules()[int(module)];
}

ApplyHooks &applyHooks()
{
    static ApplyHooks hooks;
    return hooks;
}

Result<ProductCategoryObjectBoxStruct> categoryRowOf(const SyncCategoryModel &r)
{
    if (!r.xsorts || r.xsorts->isEmpty())
        return makeError(QStringLiteral("json"), QStringLiteral("the category has no \"xsorts\""));
    ProductCategoryObjectBoxStruct c;
    c.guid_fixed = r.guidfixed;
    c.parent_guid_fixed = r.parentguid;
    c.names = json::listToText(r.names);
    c.image_url = r.imageuri;
    c.use_image_or_color = r.useimageorcolor;
    c.colorselect = r.colorselect;
    c.colorselecthex = r.colorselecthex;
    c.codelist = json::listToText(r.codelist);
    c.xorder = r.xsorts->first().xorder;
    c.category_count = r.childcount;
    return c;
}

BankObjectBoxStruct bankRowOf(const SyncBankModel &r)
{
    BankObjectBoxStruct b;
    b.guidfixed = r.guidfixed;
    b.code = r.code;
    b.logo = r.logo;
    for (const LanguageDataModel &n : r.names)
        b.names.append(n.name);
    return b;
}

TableObjectBoxStruct tableRowOf(const SyncTableModel &r)
{
    TableObjectBoxStruct t;
    t.guidfixed = r.guidfixed;
    t.number = r.number;
    t.names = json::listToText(r.names);
    t.zone = r.zone;
    return t;
}

Result<BuffetModeObjectBoxStruct> buffetModeRowOf(const SyncBuffetModeModel &r)
{
    if (r.names.isEmpty())
        return makeError(QStringLiteral("json"), QStringLiteral("the buffet mode has no name"));
    if (r.prices.size() < 2)
        return makeError(QStringLiteral("json"), QStringLiteral("the buffet mode has fewer than two prices"));
    BuffetModeObjectBoxStruct b;
    b.guid_fixed = r.guidfixed;
    b.code = r.code;
    b.names = QStringList{r.names.first().name};
    b.adult_price = r.prices[0].price;
    b.child_price = r.prices[1].price;
    b.max_minute = 120;
    return b;
}

KitchenObjectBoxStruct kitchenRowOf(const SyncKitchenModel &r)
{
    KitchenObjectBoxStruct k;
    k.guidfixed = r.guidfixed;
    k.code = r.code;
    k.names = json::listToText(r.names);
    k.products = r.products;
    k.zones = r.zones;
    return k;
}

TableProcessObjectBoxStruct freeTableStateOf(const TableObjectBoxStruct &table, const Timestamp &now)
{
    TableProcessObjectBoxStruct t;
    t.guidfixed = table.guidfixed;
    t.number = table.number;
    t.number_main = table.numberMain;
    t.names = table.names;
    t.zone = table.zone;
    t.table_status = 0;
    t.order_success = true;
    t.table_open_datetime = now;
    t.table_al_la_crate_mode = true;
    t.make_food_immediately = true;
    t.delivery_cook_success_datetime = now;
    t.delivery_send_success_datetime = now;
    return t;
}

Result<PageOutcome> applyMasterPage(store::Store &store, MasterModule module, const Json &member)
{
    SyncState &flags = syncState();
    switch (module) {
    case MasterModule::Category: {
        ModuleRules<ProductCategoryObjectBoxStruct, SyncCategoryModel> rules{
            ProductCategoryObjectBoxStruct_::guid_fixed,
            [](const SyncCategoryModel &r, const Json &) { return categoryRowOf(r); },
            [](const ProductCategoryObjectBoxStruct &c) { return c.guid_fixed; }, nullptr,
            [](store::Store &s, const std::vector<ProductCategoryObjectBoxStruct> &) -> VoidResult {
                return syncState().syncRefreshProductCategory ? recountCategoryChildren(s) : VoidResult{};
            }};
        // Known before the transaction, so the recount inside it sees the flag.
        if (member.is_object() && ((member.contains("remove") && !member["remove"].empty()) ||
                                   (member.contains("new") && !member["new"].empty())))
            flags.syncRefreshProductCategory = true;
        auto outcome = applyRows(store, module, member, rules);
        if (outcome.ok() && outcome->changedStore() && applyHooks().categoriesApplied)
            applyHooks().categoriesApplied();
        return outcome;
    }
    case MasterModule::Product: {
        ProductRowReader reader;
        ModuleRules<ProductBarcodeObjectBoxStruct, SyncProductBarcodeModel> rules{
            ProductBarcodeObjectBoxStruct_::guid_fixed,
            nullptr,
            [](const ProductBarcodeObjectBoxStruct &p) { return p.guid_fixed; },
            freeBarcodes,
            addStockStatusFor,
            [&reader](const Json &raw) { return reader.read(raw); }};
        std::vector<ProductBarcodeObjectBoxStruct> written;
        auto outcome = applyRows(store, module, member, rules, &written);
        // A product taken without a part of it that does not read is never taken silently.
        for (const ProductRowReader::LeftOutPart &part : reader.takeLeftOut()) {
            if (!outcome.ok())
                break;
            qCWarning(lcCloud).noquote() << "master-data: product" << part.productKey << "taken without"
                                         << part.part << "-" << part.detail;
            const QString product = getNameFromJsonLanguage(part.productNames, appState().userLanguage);
            cashierNotices().post(language(QStringLiteral("product_part_left_out"))
                                      .arg(product.isEmpty() ? part.productKey : product, part.part, part.reason));
        }
        if (outcome.ok() && outcome->changedStore()) {
            flags.syncRefreshProductBarcode = true;
            if (applyHooks().productsChanged) {
                const Result<PageRows> page = splitPage(member, moduleInfo(module).serverName);
                applyHooks().productsChanged(page ? page->removedKeys : QStringList(), written);
            }
            if (applyHooks().productsApplied && !written.empty())
                applyHooks().productsApplied(written);
        }
        return outcome;
    }
    case MasterModule::Bank:
        return applyPlainRows<SyncBankModel>(store, module, member, BankObjectBoxStruct_::guidfixed,
                                             &BankObjectBoxStruct::guidfixed, bankRowOf);
    case MasterModule::Table:
        return applyPlainRows<SyncTableModel>(store, module, member, TableObjectBoxStruct_::guidfixed,
                                              &TableObjectBoxStruct::guidfixed, tableRowOf);
    case MasterModule::BuffetMode:
        return applyPlainRows<SyncBuffetModeModel>(store, module, member,
                                                   BuffetModeObjectBoxStruct_::guid_fixed,
                                                   &BuffetModeObjectBoxStruct::guid_fixed, buffetModeRowOf);
    case MasterModule::Kitchen: {
        auto outcome = applyPlainRows<SyncKitchenModel>(store, module, member, KitchenObjectBoxStruct_::guidfixed,
                                                        &KitchenObjectBoxStruct::guidfixed, kitchenRowOf);
        if (outcome.ok() && outcome->changedStore() && applyHooks().kitchensApplied)
            applyHooks().kitchensApplied();
        return outcome;
    }
    }
    return makeError(QStringLiteral("json"), QStringLiteral("unknown module"));
}

Result<qint64> completeTableStates(store::Store &store, const Timestamp &now)
{
    qint64 made = 0;
    const VoidResult r = store.runInWriteTransaction([&]() -> VoidResult {
        auto tables = store.box<TableObjectBoxStruct>().getAll();
        if (!tables)
            return tables.error();
        auto states = store.box<TableProcessObjectBoxStruct>();
        for (const TableObjectBoxStruct &table : *tables) {
            auto existing =
                states.query(TableProcessObjectBoxStruct_::number.equals(table.number)).build().count();
            if (!existing)
                return existing.error();
            if (*existing > 0)
                continue;
            TableProcessObjectBoxStruct fresh = freeTableStateOf(table, now);
            if (auto put = states.put(fresh); !put)
                return put.error();
            ++made;
        }
        return {};
    });
    if (!r)
        return r.error();
    return made;
}

Result<qint64> completeStockStatus(store::Store &store)
{
    StockStatusCompletion completion;
    if (VoidResult started = completion.start(store); !started)
        return started.error();
    while (!completion.done())
        if (auto stepped = completion.step(store, 5000); !stepped)
            return stepped.error();
    return completion.made();
}

VoidResult StockStatusCompletion::start(store::Store &store)
{
    m_next = 1;
    m_done = false;
    m_made = 0;
    m_steps = 0;
    // The store is open and holds a product box: what the steps read.
    auto counted = store::BoxCore(&store, store::Binding<ProductBarcodeObjectBoxStruct>::entityId).count();
    if (!counted)
        return counted.error();
    return {};
}

Result<bool> StockStatusCompletion::step(store::Store &store, int batch)
{
    if (m_done)
        return true;
    // Only the barcode and the stock flags of each product are read, straight from the records,
    // not whole objects; the batch's rows are looked up by barcode through the status index.
    store::BoxCore products(&store, store::Binding<ProductBarcodeObjectBoxStruct>::entityId);
    const std::size_t size = std::size_t(std::max(1, batch));
    auto ids = products.idsFrom(m_next, size);
    if (!ids)
        return ids.error();
    const int barcode = ProductBarcodeObjectBoxStruct_::barcode.propertyId();
    const int alaCarte = ProductBarcodeObjectBoxStruct_::isalacarte.propertyId();
    const int useStock = ProductBarcodeObjectBoxStruct_::is_resterant_use_stock.propertyId();
    std::vector<StockStatusWant> wants;
    if (auto read =
            products.getMany(*ids,
                             [&](std::size_t, const store::RecordView &view) {
                                 if (view.getBool(alaCarte))
                                     wants.push_back({view.getString(barcode), view.getBool(useStock)});
                             });
        !read)
        return read.error();
    auto made = addStockStatusRows(store, wants);
    if (!made)
        return made.error();
    m_made += *made;
    m_done = ids->size() < size;
    if (!ids->empty())
        m_next = ids->back() + 1;
    ++m_steps;
    return m_done;
}

VoidResult recountCategoryChildren(store::Store &store)
{
    return store.runInWriteTransaction([&]() -> VoidResult {
        auto box = store.box<ProductCategoryObjectBoxStruct>();
        auto all = box.getAll();
        if (!all)
            return all.error();
        // Parents matched as the store matches texts: without regard to letter case.
        QHash<QString, std::int64_t> children;
        for (const ProductCategoryObjectBoxStruct &c : *all)
            ++children[c.parent_guid_fixed.toCaseFolded()];
        for (ProductCategoryObjectBoxStruct &c : *all) {
            const std::int64_t n = children.value(c.guid_fixed.toCaseFolded());
            if (n > 0 && c.category_count != n) {
                c.category_count = n;
                if (auto put = box.put(c); !put)
                    return put.error();
            }
        }
        return {};
    });
}

} // namespace zelu::cloud
