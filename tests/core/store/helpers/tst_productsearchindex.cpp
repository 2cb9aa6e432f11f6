// The in-memory product search gives what the store's own product search gives, and stays
// current through the changes a master-data page makes.

#include "store/entities/terminalmodel.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/helpers/productsearchindex.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zelu;

namespace
{

// Sets the three searchable texts and derives guid_fixed from the barcode, so each fixture row has
// its own key.
ProductBarcodeObjectBoxStruct product(const QString &barcode, const QString &code, const QString &names)
{
    ProductBarcodeObjectBoxStruct p;
    p.barcode = barcode;
    p.item_code = code;
    p.name_all = names;
    p.guid_fixed = QStringLiteral("g-") + barcode;
    return p;
}

} // namespace

// The store and index live for the whole class. initTestCase fills them, and later slots change
// the same store and index in place, so the slots rely on running in their declared order.
class TestProductSearchIndex : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<store::Store> m_store;
    ProductSearchIndex m_index;

    // Ids returned by the store's own search for text, in its order; the index must match this
    // vector exactly, order included.
    std::vector<std::int64_t> fromStore(const QString &text)
    {
        std::vector<std::int64_t> ids;
        const auto found = ProductBarcodeHelper(m_store.get()).selectByCodeNameBarCode(text);
        for (const auto &p : found.value())
            ids.push_back(p.id);
        return ids;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The store outlives this slot so later slots reuse it; value() is taken without a check,
        // so setup relies on the open succeeding.
        m_store = std::move(openTerminalStore(m_dir.path()).value());
        std::vector<ProductBarcodeObjectBoxStruct> rows{
            product(QStringLiteral("8850001"), QStringLiteral("IC-1"),
                    QStringLiteral("ข้าวผัดกุ้ง Fried Rice Shrimp")),
            product(QStringLiteral("8850002"), QStringLiteral("IC-2"), QStringLiteral("ต้มยำกุ้ง Tom Yum")),
            product(QStringLiteral("8850003"), QStringLiteral("BEER-1"), QStringLiteral("เบียร์ช้าง Chang")),
            product(QStringLiteral("ABC-12"), QStringLiteral("ic-12"), QStringLiteral("ผัดไทย Pad Thai")),
        };
        // Sixty rows share the word Water, more matches than a search returns, for the
        // past-the-limit row. Barcodes are 99 plus the zero-padded index, e.g. i = 7 gives 99007.
        for (int i = 0; i < 60; ++i)
            rows.push_back(product(QStringLiteral("99%1").arg(i, 3, 10, QLatin1Char('0')),
                                   QStringLiteral("X-%1").arg(i), QStringLiteral("น้ำเปล่า Water %1").arg(i)));
        QVERIFY(ProductBarcodeHelper(m_store.get()).insertMany(rows).ok());
        // rebuild loads every stored product, so the index size must equal the 4 + 60 = 64 rows
        // inserted.
        QVERIFY(m_index.rebuild(*m_store).ok());
        QCOMPARE(m_index.size(), rows.size());
    }

    // Covers Thai and Latin words, letter case, item codes, barcode parts, several words that must
    // all match across fields or across products, a word in no product, a word past the result
    // limit, and empty text.
    void sameAsTheStore_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Thai word") << QStringLiteral("กุ้ง");
        QTest::newRow("two Thai words") << QStringLiteral("ต้มยำกุ้ง");
        QTest::newRow("Latin, any case") << QStringLiteral("fried RICE");
        QTest::newRow("item code") << QStringLiteral("IC-1");
        QTest::newRow("barcode part") << QStringLiteral("8850");
        QTest::newRow("word in no product") << QStringLiteral("pizza");
        QTest::newRow("words from two fields") << QStringLiteral("chang beer");
        QTest::newRow("words from two products") << QStringLiteral("tom pad");
        QTest::newRow("common word, past the limit") << QStringLiteral("water");
        QTest::newRow("empty") << QString();
    }

    void sameAsTheStore()
    {
        QFETCH(QString, text);
        QCOMPARE(m_index.search(text), fromStore(text));
    }

    // A master-data page: products changed, added and removed.
    void keptCurrent()
    {
        // Each store change is followed by the matching index call: upsert for the changed and the
        // added row, remove by id for the deleted one. The searches afterwards cover the old and
        // new names, the new row and the removed row's words.
        ProductBarcodeHelper helper(m_store.get());
        auto changed = helper.selectByBarcodeFirst(QStringLiteral("8850003")).value().value();
        changed.name_all = QStringLiteral("เบียร์สิงห์ Singha");
        QVERIFY(m_store->box<ProductBarcodeObjectBoxStruct>().put(changed).ok());
        m_index.upsert(changed);
        ProductBarcodeObjectBoxStruct added =
            product(QStringLiteral("8850009"), QStringLiteral("IC-9"), QStringLiteral("ชาเย็น Thai Tea"));
        QVERIFY(m_store->box<ProductBarcodeObjectBoxStruct>().put(added).ok());
        m_index.upsert(added);
        const auto gone = helper.selectByBarcodeFirst(QStringLiteral("8850001")).value().value();
        QVERIFY(m_store->box<ProductBarcodeObjectBoxStruct>().remove(gone.id).ok());
        m_index.remove(gone.id);

        for (const QString &text : {QStringLiteral("chang"), QStringLiteral("singha"), QStringLiteral("tea"),
                                    QStringLiteral("กุ้ง"), QStringLiteral("thai")})
            QCOMPARE(m_index.search(text), fromStore(text));
        // find takes the store as well and returns products rather than ids; the added row's Thai
        // name must yield exactly that one product.
        const auto found = m_index.find(*m_store, QStringLiteral("ชาเย็น"));
        QCOMPARE(found.value().size(), std::size_t(1));
        QCOMPARE(found.value().front().barcode, QStringLiteral("8850009"));
    }

    // Laid out a part at a time (as start-up does, a part a turn), with a product changed half
    // way and a search before the end: the searches give what the store gives.
    void laidOutInParts()
    {
        // latte occurs only in the product added partway through, and 99059 is the barcode of the
        // last bulk row.
        const QStringList texts{QStringLiteral("water"), QStringLiteral("กุ้ง"), QStringLiteral("latte"),
                                QStringLiteral("99059"), QString()};
        const auto sameAsTheStore = [&] {
            for (const QString &text : texts)
                if (m_index.search(text) != fromStore(text))
                    return false;
            return true;
        };
        QVERIFY(m_index.rebuild(*m_store).ok());
        // packSome returns false while parts remain; one part of ten cannot cover the whole index
        // right after a rebuild.
        QVERIFY(!m_index.packSome(10));
        ProductBarcodeObjectBoxStruct added =
            product(QStringLiteral("8850010"), QStringLiteral("IC-10"), QStringLiteral("กาแฟ Latte"));
        QVERIFY(m_store->box<ProductBarcodeObjectBoxStruct>().put(added).ok());
        m_index.upsert(added); // the layout starts again
        // Counting starts at 1 for the call that ends the loop. After the upsert the layout
        // restarts, so the count is size / 10 rounded up, e.g. 65 products give (65 + 9) / 10 = 7
        // parts.
        int parts = 1;
        while (!m_index.packSome(10))
            ++parts;
        QCOMPARE(parts, int((m_index.size() + 9) / 10));
        QVERIFY(m_index.packSome(10)); // nothing left
        QVERIFY(sameAsTheStore());

        // After a fresh rebuild and one part of 25, the index is only partly laid out, yet
        // searches must still agree with the store.
        QVERIFY(m_index.rebuild(*m_store).ok());
        QVERIFY(!m_index.packSome(25));
        QVERIFY(sameAsTheStore()); // the search lays out the rest
    }
};

QTEST_GUILESS_MAIN(TestProductSearchIndex)
#include "tst_productsearchindex.moc"
