// The object store on product- and bill-shaped records: barcode lookup, text search, putting
// and reading a bill header, and opening a full store.

#include "store/entities/terminalmodel.h"
#include "store/model.h"
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <random>

using namespace zelu;
using namespace zelu::store;

namespace
{

// Size of the shared product store: barcodes are made for 0 to kProducts - 1, and BM_GetById draws
// ids from 1 to kProducts.
constexpr int kProducts = 100'000;

// ---- a product shaped like the catalogue's records ----

struct BenchProduct {
    // Left at 0 by makeProduct; writeBenchProduct writes it and returns it as the record's id.
    std::int64_t id = 0;
    QString barcode;
    QString names;
    QString nameAll;
    QString itemCode;
    QString unitCode;
    QString prices;
    double productCount = 0;
    std::int64_t vatType = 0;
    bool isAlacarte = false;
};

// The numbers in each property row must agree with the ids used by writeBenchProduct,
// readBenchProduct, the binding and the StringProperty declarations below. Only the barcode has an
// index: it is unique and hashed under index id 201.
const EntityDef &productDef()
{
    // The static makes the definition once, so every caller gets the same object; 10 equals the
    // highest property id.
    static const EntityDef def{201,
                               "BenchProduct",
                               10,
                               {
                                   {1, "id", PropertyType::Long, kFlagId, 0},
                                   {2, "barcode", PropertyType::String, kFlagUnique | kFlagIndexHash, 201},
                                   {3, "names", PropertyType::String, 0, 0},
                                   {4, "name_all", PropertyType::String, 0, 0},
                                   {5, "item_code", PropertyType::String, 0, 0},
                                   {6, "unit_code", PropertyType::String, 0, 0},
                                   {7, "prices", PropertyType::String, 0, 0},
                                   {8, "product_count", PropertyType::Double, 0, 0},
                                   {9, "vat_type", PropertyType::Long, 0, 0},
                                   {10, "isalacarte", PropertyType::Bool, 0, 0},
                               }};
    return def;
}

// Each field goes under the property id productDef gives it. Changing an id here without changing
// productDef and readBenchProduct stores a field under another property.
std::int64_t writeBenchProduct(const BenchProduct &p, RecordBuilder &b)
{
    b.addLong(1, p.id);
    b.addString(2, p.barcode);
    b.addString(3, p.names);
    b.addString(4, p.nameAll);
    b.addString(5, p.itemCode);
    b.addString(6, p.unitCode);
    b.addString(7, p.prices);
    b.addDouble(8, p.productCount);
    b.addLong(9, p.vatType);
    b.addBool(10, p.isAlacarte);
    return p.id;
}

// Fields are fetched by property id, so the order of the calls does not matter; the id is read
// last like any other.
BenchProduct readBenchProduct(const RecordView &v)
{
    BenchProduct p;
    p.barcode = v.getString(2);
    p.names = v.getString(3);
    p.nameAll = v.getString(4);
    p.itemCode = v.getString(5);
    p.unitCode = v.getString(6);
    p.prices = v.getString(7);
    p.productCount = v.getDouble(8);
    p.vatType = v.getLong(9);
    p.isAlacarte = v.getBool(10);
    p.id = v.getLong(1);
    return p;
}

// ---- a bill header: the 70 properties of the terminal's bill record, under an entity id of
// its own ----

struct BenchBill {
    std::int64_t id = 0;
    // Each vector holds values of one property type, consumed one after another by writeBenchBill
    // as it walks billDef's properties.
    std::vector<QString> texts; // in property order
    std::vector<double> reals;
    std::vector<std::int64_t> longs;
    std::vector<bool> flags;
    std::vector<Timestamp> dates;
    // One list for every StringVector property: writeBenchBill gives each the same list, and
    // readBenchBill keeps the last one it reads.
    QStringList printed;
};

const EntityDef &billDef()
{
    // The lambda runs once, on first use. It copies the terminal's entity 3 and renames it so the
    // bench records do not share that entity's id.
    static const EntityDef def = [] {
        EntityDef d = terminalEntity(3);
        d.id = 202;
        d.name = "BenchBill";
        // Extra entities index text properties only: the bill's index on its sync flag is left
        // out, its text indexes move to ids of their own.
        for (PropertyDef &p : d.properties)
            if (p.indexId)
                p.indexId = p.type == PropertyType::String ? p.indexId + 200 : 0;
        return d;
    }();
    return def;
}

// The cursors t, r, l, f and d advance once per property of their type. The vectors are read with
// operator[], so each must hold at least as many values as billDef has properties of that type
// besides the id.
std::int64_t writeBenchBill(const BenchBill &bill, RecordBuilder &b)
{
    std::size_t t = 0, r = 0, l = 0, f = 0, d = 0;
    b.addLong(1, bill.id);
    for (const PropertyDef &p : billDef().properties) {
        // The id was written before the loop, so property 1 is skipped here and consumes no value
        // from longs.
        if (p.id == 1)
            continue;
        switch (p.type) {
        case PropertyType::Long:
            b.addLong(p.id, bill.longs[l++]);
            break;
        case PropertyType::Date:
            b.addDate(p.id, bill.dates[d++]);
            break;
        case PropertyType::StringVector:
            // Every StringVector property gets the same list; no cursor advances.
            b.addStringList(p.id, bill.printed);
            break;
        case PropertyType::String:
            b.addString(p.id, bill.texts[t++]);
            break;
        case PropertyType::Bool:
            b.addBool(p.id, bill.flags[f++]);
            break;
        case PropertyType::Double:
            b.addDouble(p.id, bill.reals[r++]);
            break;
        }
    }
    return bill.id;
}

// Mirror of writeBenchBill: the values are pushed in property order, so the vectors come back in
// the order the writer consumes them.
BenchBill readBenchBill(const RecordView &v)
{
    BenchBill bill;
    for (const PropertyDef &p : billDef().properties) {
        if (p.id == 1)
            continue;
        switch (p.type) {
        case PropertyType::Long:
            bill.longs.push_back(v.getLong(p.id));
            break;
        case PropertyType::Date:
            bill.dates.push_back(v.getDate(p.id));
            break;
        case PropertyType::StringVector:
            bill.printed = v.getStringList(p.id);
            break;
        case PropertyType::String:
            bill.texts.push_back(v.getString(p.id));
            break;
        case PropertyType::Bool:
            bill.flags.push_back(v.getBool(p.id));
            break;
        case PropertyType::Double:
            bill.reals.push_back(v.getDouble(p.id));
            break;
        }
    }
    bill.id = v.getLong(1);
    return bill;
}

} // namespace

// Ties BenchProduct to entity 201 and to its writer and reader, which box<BenchProduct>() uses;
// the id must match productDef's.
ZELU_STORE_BINDING(BenchProduct, 201, writeBenchProduct, readBenchProduct)
ZELU_STORE_BINDING(BenchBill, 202, writeBenchBill, readBenchBill)

namespace
{

// Property 2 (barcode) of entity 201, for the equality lookup on the hashed unique index.
const StringProperty<BenchProduct> barcodeProp{2, 201};
// Property 4 (name_all) of entity 201, unindexed, for the contains searches.
const StringProperty<BenchProduct> nameAllProp{4, 201};

// Pads i to ten digits after "885". Example: 42 gives "8850000000042".
QString barcodeOf(int i)
{
    return QStringLiteral("885%1").arg(i, 10, 10, QLatin1Char('0'));
}

// Deterministic from i, so the store and the lookups agree without sharing state. The names cycle
// every five products, so each word is in every fifth product. Example: i = 7 gives name_all
// "Fried Rice ข้าวผัดกุ้ง 7 ITEM-7" and price 27.
BenchProduct makeProduct(int i)
{
    static const QString thai[] = {QStringLiteral("กาแฟเย็น"), QStringLiteral("ชาไทย"),
                                   QStringLiteral("ข้าวผัดกุ้ง"), QStringLiteral("ต้มยำ"),
                                   QStringLiteral("น้ำเปล่า")};
    static const QString latin[] = {QStringLiteral("Iced Coffee"), QStringLiteral("Thai Tea"),
                                    QStringLiteral("Fried Rice"), QStringLiteral("Tom Yum"),
                                    QStringLiteral("Water")};
    BenchProduct p;
    p.barcode = barcodeOf(i);
    p.names = QStringLiteral("[{\"code\":\"th\",\"name\":\"%1 %2\"}]").arg(thai[i % 5]).arg(i);
    p.nameAll = QStringLiteral("%1 %2 %3 ITEM-%4").arg(latin[i % 5], thai[i % 5]).arg(i).arg(i);
    p.itemCode = QStringLiteral("ITEM-%1").arg(i);
    p.unitCode = QStringLiteral("PCS");
    p.prices = QStringLiteral("[{\"keynumber\":1,\"price\":%1}]").arg(20 + i % 200);
    p.productCount = i % 17;
    p.vatType = i % 3;
    // Odd i gives true.
    p.isAlacarte = i % 2;
    return p;
}

// Registration runs once per process, stopping at the first entity that fails. Later calls return
// the cached outcome without retrying.
bool registerBenchEntities()
{
    static const bool done = [] {
        for (const EntityDef *def : {&productDef(), &billDef()})
            if (const auto r = registerExtraEntity(*def); !r.ok()) {
                std::fprintf(stderr, "bench_store: %s\n", qPrintable(r.error().message));
                return false;
            }
        return true;
    }();
    return done;
}

// One folder holding 100,000 products, filled once per run.
struct ProductStore {
    // Declared before store, so the store is destroyed first and closes before the temporary
    // folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<Store> store;

    ProductStore()
    {
        registerBenchEntities();
        store = std::move(openTerminalStore(dir.filePath(QStringLiteral("products"))).value());
        std::vector<BenchProduct> products;
        products.reserve(kProducts);
        for (int i = 0; i < kProducts; ++i)
            products.push_back(makeProduct(i));
        // All 100,000 products go in one putMany call. Every benchmark that reads them depends on
        // this, so a failure ends the program.
        if (!store->box<BenchProduct>().putMany(products).ok())
            std::abort();
    }
};

ProductStore &productStore()
{
    // Built on first use. The benchmarks call this before their timed loops, so the fill is never
    // timed.
    static ProductStore s;
    return s;
}

// Makes one value for each property of each type, the id included. Every fourth text, from the
// second on, is Thai. Example: property 4 as a Double gets 51.0.
BenchBill makeBill()
{
    BenchBill bill;
    for (const PropertyDef &p : billDef().properties) {
        switch (p.type) {
        case PropertyType::String:
            bill.texts.push_back(bill.texts.size() % 4 == 1 ? QStringLiteral("ลูกค้าทั่วไป %1").arg(p.id)
                                                            : QStringLiteral("TXT-%1").arg(p.id));
            break;
        case PropertyType::Double:
            bill.reals.push_back(p.id * 12.75);
            break;
        case PropertyType::Long:
            bill.longs.push_back(p.id);
            break;
        case PropertyType::Bool:
            bill.flags.push_back(p.id % 2);
            break;
        case PropertyType::Date:
            // Taken when the bill is made; every put in BM_BillPutAndGet reuses these dates.
            bill.dates.push_back(Timestamp::now());
            break;
        case PropertyType::StringVector:
            bill.printed = {QStringLiteral("2024-05-01T10:00:00")};
            break;
        }
    }
    return bill;
}

} // namespace

static void BM_BarcodeLookup(benchmark::State &state)
{
    Store &s = *productStore().store;
    auto box = s.box<BenchProduct>();
    // The scanned barcodes are drawn and formatted before the timed loop, which takes them in turn.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, kProducts - 1);
    // 4,096 barcodes are reused in a cycle, so the timed loop only does the query.
    std::vector<QString> barcodes(4096);
    for (QString &barcode : barcodes)
        barcode = barcodeOf(pick(rng));
    std::size_t turn = 0;
    for (auto _ : state) {
        // The query is built on each iteration, so the measured time includes building it.
        auto found = box.query(barcodeProp.equals(barcodes[turn++ % barcodes.size()])).build().findFirst();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_BarcodeLookup);

// The reference for the lookup: one read of a record by id and its decode.
static void BM_GetById(benchmark::State &state)
{
    Store &s = *productStore().store;
    auto box = s.box<BenchProduct>();
    std::mt19937 rng(7);
    // Draws from 1, the lower end of this range, unlike the barcodes, which start at 0.
    std::uniform_int_distribution<int> pick(1, kProducts);
    for (auto _ : state) {
        auto found = box.get(pick(rng));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_GetById);

// Case-insensitive contains over 100,000 products, limit 50: a word in every fifth product
// (stops after 50 matches) and words in none (every record is read; a Latin word needs the
// record's text folded, a Thai one does not).
static void BM_ContainsLimit50(benchmark::State &state)
{
    Store &s = *productStore().store;
    auto box = s.box<BenchProduct>();
    static const QString words[] = {QStringLiteral("iced COFFEE"), QStringLiteral("ไม่มีคำนี้"),
                                    QStringLiteral("Absent")};
    // The argument picks the word here and the label below, so both arrays must keep the same
    // order.
    const QString word = words[state.range(0)];
    std::size_t found = 0;
    for (auto _ : state) {
        auto q = box.query(nameAllProp.contains(word)).build();
        q.limit(50);
        // Only the last iteration's count is kept, reported as the found counter.
        found = q.find().value().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
    static const char *labels[] = {"common word", "absent Thai word (full scan)",
                                   "absent Latin word (full scan)"};
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_ContainsLimit50)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The reference for the scan: the same 100,000 records read under a number condition that
// matches none, so the cost is LMDB's walk plus reading one field.
static void BM_ScanNumberCondition(benchmark::State &state)
{
    Store &s = *productStore().store;
    auto box = s.box<BenchProduct>();
    // vat_type is i % 3, 0 to 2, so 99 matches no record.
    const IntegerProperty<BenchProduct> vatType{9, 201};
    for (auto _ : state) {
        auto n = box.query(vatType.equals(99)).build().count();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ScanNumberCondition)->Unit(benchmark::kMicrosecond);

// Putting a new 70-property bill header (one committed, synced transaction) and reading it back.
static void BM_BillPutAndGet(benchmark::State &state)
{
    if (!registerBenchEntities()) {
        state.SkipWithError("the bench entities could not be registered");
        return;
    }
    // Each run gets its own empty store, so the bills never meet the products.
    QTemporaryDir dir;
    auto s = std::move(openTerminalStore(dir.filePath(QStringLiteral("bills"))).value());
    auto box = s->box<BenchBill>();
    BenchBill bill = makeBill();
    std::int64_t n = 0;
    for (auto _ : state) {
        // With the id at 0, each put stores another record and returns the id it got. The fresh
        // doc_guid keeps the unique text from repeating.
        bill.id = 0;
        bill.texts.front() = QStringLiteral("POS%1").arg(++n); // doc_number
        bill.texts.back() = QStringLiteral("guid-%1").arg(n);  // doc_guid, unique
        const auto put = box.put(bill);
        if (!put.ok()) {
            state.SkipWithError(("put failed: " + put.error().message.toStdString()).c_str());
            break;
        }
        const std::int64_t id = put.value();
        auto back = box.get(id);
        // Marks the run as failed but continues the loop, unlike a failed put.
        if (!back.ok() || !back.value())
            state.SkipWithError("read back failed");
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_BillPutAndGet)->Unit(benchmark::kMicrosecond);

// The same bill without the disk: building its record and decoding it.
static void BM_BillRecordOnly(benchmark::State &state)
{
    registerBenchEntities();
    const BenchBill bill = makeBill();
    for (auto _ : state) {
        RecordBuilder b(70);
        writeBenchBill(bill, b);
        const QByteArray bytes = b.finish();
        // The view reads from bytes, which must stay alive while it decodes.
        BenchBill back = readBenchBill(RecordView(bytes.constData(), std::size_t(bytes.size())));
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_BillRecordOnly);

// Opening (and closing) a store that holds 100,000 products.
static void BM_OpenFullStore(benchmark::State &state)
{
    ProductStore &ps = productStore();
    const QString path = ps.store->directory();
    // The shared store is closed before the loop, so each iteration opens the folder anew.
    ps.store.reset(); // LMDB allows one open environment per folder and process
    for (auto _ : state) {
        auto opened = openTerminalStore(path);
        if (!opened.ok())
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(opened);
    }
    // Reopens the folder, so productStore() again holds an open store after this benchmark.
    ps.store = std::move(openTerminalStore(path).value());
}
BENCHMARK(BM_OpenFullStore)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
