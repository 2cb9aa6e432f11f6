/*
 * Holds the master data per module as entries of key, row, change time and a removed flag, and
 * answers incremental pulls from them. load() seeds every module with its rows stamped at the
 * fixed start time; change() advances a private clock by one second per call and re-appends each
 * upserted or removed entry with that new time. page() returns only entries changed after the
 * caller's "since" time, removals before additions and each group oldest first, in offset and
 * limit slices, while status() gives each module's latest change time. correct() rewrites a row
 * without touching its time, and generateCatalogue() swaps in synthetic products and categories.
 */
#include "standinmaster.h"

#include <algorithm>

namespace zelu::standin
{

namespace
{

// The time every seeded entry carries and the base of the change clock; status() reports it for a
// module that has never changed.
const QDateTime kStart = QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);

// Builds the two-language name list with the codes "th" and "en".
Json names(const QString &th, const QString &en)
{
    return Json::array(
        {Json{{"code", "th"}, {"name", th.toStdString()}}, Json{{"code", "en"}, {"name", en.toStdString()}}});
}

} // namespace

const QStringList &MasterChanges::moduleNames()
{
    // The fixed module set: load() creates exactly these, and change() and page() answer an error
    // for any other name.
    static const QStringList names{QStringLiteral("productcategory"), QStringLiteral("productbarcode"),
                                   QStringLiteral("bankmaster"),      QStringLiteral("restaurant-table"),
                                   QStringLiteral("ordertype"),       QStringLiteral("restaurant-kitchen")};
    return names;
}

void MasterChanges::load(const QMap<QString, Json> &rowsByModule)
{
    m_modules.clear();
    // The clock restarts with each load, so after a reset the first change is again one second
    // past the start time.
    m_clock = kStart;
    for (const QString &module : moduleNames()) {
        std::vector<Entry> &entries = m_modules[module];
        // A module absent from the map gets no rows; a row without a text "guidfixed" is kept with
        // an empty key.
        for (const Json &row : rowsByModule.value(module, Json::array())) {
            const auto key = row.is_object() && row.contains("guidfixed") && row["guidfixed"].is_string()
                                 ? QString::fromStdString(row["guidfixed"].get<std::string>())
                                 : QString();
            entries.push_back(Entry{key, row, kStart, false});
        }
    }
}

// Read in place: a copy of the product list costs seconds at a big shop's scale.
const std::vector<MasterChanges::Entry> &MasterChanges::entries(const QString &module) const
{
    // A function-local static, so an unknown module still gets a reference that stays valid after
    // the call returns.
    static const std::vector<Entry> none;
    const auto it = m_modules.constFind(module);
    return it == m_modules.cend() ? none : *it;
}

QDateTime MasterChanges::tick()
{
    // One second per change() call gives every batch a time strictly later than the start and than
    // each earlier batch, which page()'s "changed <= since" test relies on to tell batches apart.
    m_clock = m_clock.addSecs(1);
    return m_clock;
}

VoidResult MasterChanges::change(const QString &module, const Json &upserts, const QStringList &removedKeys)
{
    auto it = m_modules.find(module);
    if (it == m_modules.end())
        return makeError(QStringLiteral("standin.module"), QStringLiteral("no module ") + module);
    // Every row is checked before anything is touched or the clock advances, so a rejected change
    // leaves the module exactly as it was.
    if (!upserts.is_array())
        return makeError(QStringLiteral("standin.rows"), QStringLiteral("the rows are not a list"));
    for (const Json &row : upserts)
        if (!row.is_object() || !row.contains("guidfixed") || !row["guidfixed"].is_string())
            return makeError(QStringLiteral("standin.rows"),
                             QStringLiteral("a row without a text guidfixed"));
    // One time is shared by all removals and upserts of this call.
    const QDateTime when = tick();
    std::vector<Entry> &entries = *it;
    // Removes and returns the entry with this key, or a blank one with a null row when none
    // exists; the search is linear, once per key.
    auto take = [&entries](const QString &key) {
        auto found =
            std::find_if(entries.begin(), entries.end(), [&key](const Entry &e) { return e.key == key; });
        if (found == entries.end())
            return Entry{key, Json(), QDateTime(), false};
        Entry e = *found;
        entries.erase(found);
        return e;
    };
    for (const QString &key : removedKeys) {
        Entry e = take(key);
        e.removed = true;
        e.changed = when;
        // Removing a key that was never present still records a removal, carrying a row that holds
        // only its "guidfixed".
        if (e.row.is_null())
            e.row = Json{{"guidfixed", key.toStdString()}};
        entries.push_back(e);
    }
    // Upserts run after removals, so a key that is both removed and upserted in one call ends
    // present: take() finds the fresh removal entry and the upsert revives it.
    for (const Json &row : upserts) {
        Entry e = take(QString::fromStdString(row["guidfixed"].get<std::string>()));
        e.row = row;
        e.removed = false;
        e.changed = when;
        entries.push_back(e);
    }
    return {};
}

VoidResult MasterChanges::correct(const QString &module, const Json &row)
{
    const QString key = row.is_object() && row.contains("guidfixed") && row["guidfixed"].is_string()
                            ? QString::fromStdString(row["guidfixed"].get<std::string>())
                            : QString();
    // Only the first live entry with the key changes, and its change time stays as it was, so a
    // pull whose "since" is already past that time does not bring the corrected row.
    for (Entry &e : m_modules[module]) {
        if (e.key == key && !e.removed) {
            e.row = row;
            return {};
        }
    }
    return makeError(QStringLiteral("standin.rows"), QStringLiteral("no row ") + key);
}

Json MasterChanges::status() const
{
    Json out = Json::object();
    for (const QString &module : moduleNames()) {
        // Starting at the start time means a module with no entries, or none changed later,
        // reports the start time.
        QDateTime last = kStart;
        for (const Entry &e : entries(module))
            last = std::max(last, e.changed);
        out[module.toStdString()] = last.toString(Qt::ISODateWithMs).toStdString();
    }
    return out;
}

Result<Json> MasterChanges::page(const QString &module, const QDateTime &since, qint64 offset,
                                 qint64 limit) const
{
    auto it = m_modules.find(module);
    if (it == m_modules.end())
        return makeError(QStringLiteral("standin.module"), QStringLiteral("no module ") + module);
    std::vector<const Entry *> removed;
    std::vector<const Entry *> fresh;
    for (const Entry &e : *it) {
        // Strictly later only: an entry changed exactly at "since" counts as already pulled.
        if (e.changed <= since)
            continue;
        (e.removed ? removed : fresh).push_back(&e);
    }
    auto byTime = [](const Entry *a, const Entry *b) { return a->changed < b->changed; };
    // stable_sort keeps the stored order among entries that share a change time, such as all rows
    // of one load or one change() call.
    std::stable_sort(removed.begin(), removed.end(), byTime);
    std::stable_sort(fresh.begin(), fresh.end(), byTime);
    Json out{{"remove", Json::array()}, {"new", Json::array()}};
    const qint64 total = qint64(removed.size() + fresh.size());
    // Removals and additions form one sequence, removals first, and offset and limit index into
    // it: with 3 removals and 5 additions, offset 2 and limit 4 give removal 2, then additions 0,
    // 1 and 2. A negative offset starts at 0 but still ends before offset plus limit.
    for (qint64 i = std::max<qint64>(offset, 0); i < total && i < offset + limit; ++i) {
        if (i < qint64(removed.size())) {
            const Entry &e = *removed[std::size_t(i)];
            // A removal carries only its key and times: "createdat" is always the start time, and
            // "updatedat" and "deletedat" are both the removal time.
            out["remove"].push_back(Json{{"guidfixed", e.key.toStdString()},
                                         {"shopid", "2YbSnKuaBaanSuan0001"},
                                         {"createdat", kStart.toString(Qt::ISODateWithMs).toStdString()},
                                         {"updatedat", e.changed.toString(Qt::ISODateWithMs).toStdString()},
                                         {"deletedat", e.changed.toString(Qt::ISODateWithMs).toStdString()}});
        } else {
            out["new"].push_back(fresh[std::size_t(i) - removed.size()]->row);
        }
    }
    return out;
}

// The live rows only, in stored order, which puts rows changed by change() after the ones never
// changed.
Json MasterChanges::rows(const QString &module) const
{
    Json out = Json::array();
    for (const Entry &e : entries(module))
        if (!e.removed)
            out.push_back(e.row);
    return out;
}

void MasterChanges::generateCatalogue(qint64 count)
{
    static const char *const thaiWords[] = {"ข้าวผัด", "ต้มยำ", "แกงเขียวหวาน", "ผัดไทย", "ส้มตำ",
                                            "ไก่ทอด", "หมูปิ้ง", "ชาเย็น",       "กาแฟ",  "น้ำมะพร้าว"};
    static const char *const englishWords[] = {
        "Fried rice",    "Tom yum",      "Green curry",   "Pad thai", "Papaya salad",
        "Fried chicken", "Grilled pork", "Thai iced tea", "Coffee",   "Coconut water"};
    std::vector<Entry> products;
    std::vector<Entry> categories;
    products.reserve(std::size_t(count));
    // One category per hundred products, rounded up, and at least one even for a count of zero:
    // 250 products give 349 / 100 = 3 categories, GCAT-00000 to GCAT-00002.
    const qint64 categoryCount = std::max<qint64>(1, (count + 99) / 100);
    for (qint64 c = 0; c < categoryCount; ++c) {
        const QString guid = QStringLiteral("GCAT-%1").arg(c, 5, 10, QLatin1Char('0'));
        Json row{
            {"guidfixed", guid.toStdString()},
            {"parentguid", ""},
            {"parentguidall", ""},
            {"names", names(QStringLiteral("หมวด %1").arg(c + 1), QStringLiteral("Group %1").arg(c + 1))},
            {"childcount", 0},
            {"imageuri", ""},
            {"xsorts", Json::array({Json{{"code", "POS"}, {"xorder", c + 1}}})},
            {"barcodes", Json::array()},
            {"useimageorcolor", false},
            {"colorselect", ""},
            {"colorselecthex", "#2A9D8F"},
            {"codelist", Json::array()}};
        categories.push_back(Entry{guid, row, kStart, false});
    }
    for (qint64 i = 0; i < count; ++i) {
        // The product names cycle through the ten word pairs, so products 3, 13 and 23 share a
        // word and differ by their number.
        const int w = int(i % 10);
        const QString guid = QStringLiteral("GPRD-%1").arg(i, 6, 10, QLatin1Char('0'));
        // "99" followed by i padded to eleven digits, thirteen characters in all: i = 42 gives
        // "9900000000042".
        const QString barcode = QStringLiteral("99%1").arg(i, 11, 10, QLatin1Char('0'));
        // Prices run from 40 to 285 in steps of 5 and repeat every 50 products; price keys 2 and 3
        // add 10 and 20, so i = 57 gives 75, 85 and 95.
        const double price = 40.0 + double(i % 50) * 5.0;
        Json choice{{"guid", QString(guid + QStringLiteral("-C1")).toStdString()},
                    {"names", names(QStringLiteral("พิเศษ"), QStringLiteral("Extra"))},
                    {"price", "10"},
                    {"isdefault", false},
                    {"isstock", false},
                    {"refbarcode", ""},
                    {"refproductcode", ""},
                    {"refunitcode", ""},
                    {"qty", 1.0}};
        Json option{{"guid", QString(guid + QStringLiteral("-O1")).toStdString()},
                    {"choicetype", 1},
                    {"minselect", 0},
                    {"maxselect", 1},
                    {"names", names(QStringLiteral("ขนาด"), QStringLiteral("Size"))},
                    {"choices", Json::array({choice})}};
        // Product i sits in category GCAT-(i / 100), matching the categories above (product 249 in
        // GCAT-00002); its image address keeps the "{{base}}" marker for withBase(), every third
        // product from i = 0 is not à la carte, and "vatcal" and "foodtype" alternate between 0
        // and 1.
        Json row{
            {"guidfixed", guid.toStdString()},
            {"itemcode", QStringLiteral("G%1").arg(i).toStdString()},
            {"groupcode", QStringLiteral("GCAT-%1").arg(i / 100, 5, 10, QLatin1Char('0')).toStdString()},
            {"groupname", names(QStringLiteral("หมวด"), QStringLiteral("Group"))},
            {"barcode", barcode.toStdString()},
            {"names", names(QString(QString::fromUtf8(thaiWords[w]) + QStringLiteral(" %1").arg(i)),
                            QString(QString::fromLatin1(englishWords[w]) + QStringLiteral(" %1").arg(i)))},
            {"itemunitcode", "PLATE"},
            {"itemunitnames", names(QStringLiteral("จาน"), QStringLiteral("Plate"))},
            {"imageuri", QStringLiteral("{{base}}/images/p-%1.png").arg(i).toStdString()},
            {"useimageorcolor", true},
            {"colorselect", ""},
            {"colorselecthex", "#E9C46A"},
            {"options", Json::array({option})},
            {"prices", Json::array({Json{{"keynumber", 1}, {"price", price}},
                                    Json{{"keynumber", 2}, {"price", price + 10.0}},
                                    Json{{"keynumber", 3}, {"price", price + 20.0}}})},
            {"isalacarte", i % 3 != 0},
            {"ordertypes", Json::array()},
            {"vatcal", int(i % 2)},
            {"issplitunitprint", false},
            {"foodtype", int(i % 2)},
            {"isstockforrestaurant", false}};
        // Stamped at the start time like loaded rows, so the generated catalogue counts as
        // unchanged to pulls from any later time.
        products.push_back(Entry{guid, std::move(row), kStart, false});
    }
    // Both modules are replaced wholesale, dropping any earlier changes and removals recorded for
    // them; the other modules and the clock stay as they are.
    m_modules[QStringLiteral("productbarcode")] = std::move(products);
    m_modules[QStringLiteral("productcategory")] = std::move(categories);
}

} // namespace zelu::standin
