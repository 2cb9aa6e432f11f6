// A hash index over a flag: look-ups of one value, alone or inside an and, find exactly the
// records that hold it after puts, updates, removals and a rolled-back transaction, and an index
// the model adds to a store written before is built from its records.
#include "store/boxcore.h"
#include "store/model.h"
#include "store/store.h"
#include "store/storeerrors.h"
#include "store/textfold.h"

#include "support/closedstore.h"

#include <lmdb.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <map>
#include <set>

using namespace zelu;
using namespace zelu::store;

namespace
{

// Entity id 160; the flag's index id is also 160, and the index database read below is named "i"
// followed by it, so "i160".
constexpr int kTicket = 160;
constexpr int kFlagIndex = 160;
constexpr auto L = PropertyType::Long;
constexpr auto S = PropertyType::String;
constexpr auto B = PropertyType::Bool;

// The same Ticket without the hash index on "sent", used to write a store the indexed model later
// opens, so the index must then be built from the stored records.
const EntityDef &ticketWithoutIndex()
{
    static const EntityDef def{kTicket, "Ticket", 3, {{1, "id", L, kFlagId, 0}, {2, "sent", B, 0, 0}, {3, "code", S, 0, 0}}};
    return def;
}

const EntityDef &ticket()
{
    static const EntityDef def{
        kTicket, "Ticket", 3, {{1, "id", L, kFlagId, 0}, {2, "sent", B, kFlagIndexHash, kFlagIndex}, {3, "code", S, 0, 0}}};
    return def;
}

// The id is written as 0; the tests expect a put of id 0 to hand out ids 1, 2, 3, 4 in the order
// of the puts.
QByteArray ticketRecord(bool sent, const char *code)
{
    RecordBuilder b(ticket().lastPropertyId);
    b.addLong(1, 0);
    b.addBool(2, sent);
    b.addString(3, QString::fromLatin1(code));
    return b.finish();
}

using Ids = std::vector<std::int64_t>;

// A failed query yields {-1}, which equals none of the expected id lists, so a failure shows up as
// a mismatch.
Ids idsWhere(Store &store, const Condition &condition)
{
    QuerySpec query;
    query.condition = condition;
    return BoxCore(&store, kTicket).findIds(query).valueOr({-1});
}

// The flag is matched as a number: true as 1, false as 0.
Condition sentIs(bool value)
{
    return Condition::number(Condition::Op::NumberEquals, kTicket, 2, value ? 1 : 0);
}

Condition unsentWithCode(const char *code)
{
    // The tests pass "b" to find records coded "B", so they expect this text match to ignore case.
    return Condition::all(
        {sentIs(false), Condition::text(Condition::Op::TextEquals, kTicket, 3, QString::fromLatin1(code))});
}

// What the index database holds, read from the closed store: ids by key.
std::map<std::uint64_t, std::set<std::int64_t>> indexContents(const QString &folder)
{
    // If any open step fails, the map comes back empty, and the comparison against the expected
    // keys fails.
    std::map<std::uint64_t, std::set<std::int64_t>> out;
    MDB_env *env = nullptr;
    mdb_env_create(&env);
    // Room for named databases; without it the named index database could not be opened.
    mdb_env_set_maxdbs(env, 256);
    MDB_txn *txn = nullptr;
    MDB_dbi dbi = 0;
    MDB_cursor *cursor = nullptr;
    const QByteArray name = "i" + QByteArray::number(kFlagIndex);
    if (mdb_env_open(env, QFile::encodeName(folder).constData(), MDB_RDONLY, 0664) == 0 &&
        mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn) == 0 && mdb_dbi_open(txn, name.constData(), 0, &dbi) == 0 &&
        mdb_cursor_open(txn, dbi, &cursor) == 0) {
        MDB_val k{};
        MDB_val v{};
        for (int rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST); rc == 0; rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT)) {
            std::uint64_t key = 0;
            // Keys are read as a native 64-bit number.
            std::memcpy(&key, k.mv_data, sizeof key);
            std::int64_t id = 0;
            // Value bytes are read most significant first: bytes 00 00 00 00 00 00 00 03 give id
            // 3.
            for (std::size_t i = 0; i < v.mv_size; ++i)
                id = (id << 8) | static_cast<const unsigned char *>(v.mv_data)[i];
            out[key].insert(id);
        }
        mdb_cursor_close(cursor);
    }
    // The transaction is only aborted if it began; the environment is closed either way.
    if (txn)
        mdb_txn_abort(txn);
    mdb_env_close(env);
    return out;
}

// Empties the index database behind the store's back.
void emptyIndex(const QString &folder)
{
    // The edit runs against the closed store's files.
    editClosedStore(folder, [](MDB_txn *txn) {
        MDB_dbi dbi = 0;
        const QByteArray name = "i" + QByteArray::number(kFlagIndex);
        QCOMPARE(mdb_dbi_open(txn, name.constData(), 0, &dbi), 0);
        // A flag of 0 empties the database but keeps it, so the store still finds it on reopening.
        QCOMPARE(mdb_drop(txn, dbi, 0), 0);
    });
}

// The test expects flag keys to be the folded-text hash of "0" or "1".
std::uint64_t keyOf(const char *text)
{
    return hashFolded(text);
}

// Which change is made on the second opening before the checks.
enum class Step { Stored, Flipped, Removed, RolledBack, OlderStore };

} // namespace

Q_DECLARE_METATYPE(Step)

class TestBoolIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keptWithTheRecords_data();
    void keptWithTheRecords();
    void lookUpsGoThroughTheIndex();
};

void TestBoolIndex::keptWithTheRecords_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<Ids>("unsent");
    QTest::addColumn<Ids>("sent");
    QTest::addColumn<Ids>("unsentB");

    // Stored: 1 (unsent, A), 2 (sent, B), 3 (unsent, B), 4 (sent, A).
    QTest::newRow("stored") << Step::Stored << Ids{1, 3} << Ids{2, 4} << Ids{3};
    // Record 3 becomes sent and 2 unsent: unsent {1, 2}, sent {3, 4}, and the only unsent B is 2.
    QTest::newRow("updates flip the flag") << Step::Flipped << Ids{1, 2} << Ids{3, 4} << Ids{2};
    // With 1 and 4 gone, unsent is {3} and sent is {2}.
    QTest::newRow("removed") << Step::Removed << Ids{3} << Ids{2} << Ids{3};
    // The rolled-back changes leave the stored state as it was.
    QTest::newRow("rolled back") << Step::RolledBack << Ids{1, 3} << Ids{2, 4} << Ids{3};
    QTest::newRow("older store without the index") << Step::OlderStore << Ids{1, 3} << Ids{2, 4} << Ids{3};
}

void TestBoolIndex::keptWithTheRecords()
{
    QFETCH(Step, step);
    QFETCH(Ids, unsent);
    QFETCH(Ids, sent);
    QFETCH(Ids, unsentB);

    // The first block writes the four records and closes the store before the second opening.
    QTemporaryDir dir;
    {
        const EntityDef &first = step == Step::OlderStore ? ticketWithoutIndex() : ticket();
        auto opened = Store::openWithEntities(dir.path(), {&first});
        QVERIFY(opened.ok());
        BoxCore box(opened->get(), kTicket);
        for (const auto &[flag, code] : {std::pair{false, "A"}, {true, "B"}, {false, "B"}, {true, "A"}})
            QVERIFY(box.put(0, ticketRecord(flag, code), PutMode::Put).ok());
    }
    {
        auto opened = Store::openWithEntities(dir.path(), {&ticket()});
        QVERIFY(opened.ok());
        Store &store = **opened;
        BoxCore box(&store, kTicket);
        if (step == Step::Flipped) {
            QVERIFY(box.put(3, ticketRecord(true, "B"), PutMode::Update).ok());
            QVERIFY(box.put(2, ticketRecord(false, "B"), PutMode::Update).ok());
        } else if (step == Step::Removed) {
            // value() is true only when a record with that id was there to remove.
            QVERIFY(box.remove(1).value());
            QVERIFY(box.remove(4).value());
        } else if (step == Step::RolledBack) {
            // All three changes succeed and the lambda then returns an error, so the transaction
            // must undo each of them; a failed step would report "a step failed" instead.
            const VoidResult r = store.runInWriteTransaction([&]() -> VoidResult {
                if (!box.put(1, ticketRecord(true, "A"), PutMode::Update).ok() || !box.remove(3).ok() ||
                    !box.put(0, ticketRecord(false, "B"), PutMode::Put).ok())
                    return makeError(errors::kQuery, QStringLiteral("a step failed"));
                return makeError(errors::kQuery, QStringLiteral("given up"));
            });
            QVERIFY(!r.ok());
            QCOMPARE(r.error().message, QStringLiteral("given up"));
        }
        QCOMPARE(idsWhere(store, sentIs(false)), unsent);
        QCOMPARE(idsWhere(store, sentIs(true)), sent);
        QCOMPARE(idsWhere(store, unsentWithCode("b")), unsentB);
        // A number that no flag holds finds nothing.
        QCOMPARE(idsWhere(store, Condition::number(Condition::Op::NumberEquals, kTicket, 2, 2)), Ids{});
        // Counts of either value, and of a number no flag holds, as the records say.
        QuerySpec query;
        query.condition = sentIs(false);
        // Counts must match the found lists for the same conditions.
        QCOMPARE(box.count(query).valueOr(-1), std::int64_t(unsent.size()));
        query.condition = sentIs(true);
        QCOMPARE(box.count(query).valueOr(-1), std::int64_t(sent.size()));
        query.condition = Condition::number(Condition::Op::NumberEquals, kTicket, 2, 2);
        QCOMPARE(box.count(query).valueOr(-1), std::int64_t(0));
        query.condition = unsentWithCode("b");
        QCOMPARE(box.count(query).valueOr(-1), std::int64_t(unsentB.size()));
    }
    // No entry is left behind for a record that went or changed its flag.
    const std::map<std::uint64_t, std::set<std::int64_t>> expected{
        {keyOf("0"), std::set<std::int64_t>(unsent.begin(), unsent.end())},
        {keyOf("1"), std::set<std::int64_t>(sent.begin(), sent.end())}};
    // Read after the store's block ended, so it is closed.
    QCOMPARE(indexContents(dir.path()), expected);
}

// The look-up trusts the index: with its entries gone, neither the flag alone nor an and over it
// finds anything; the text member of the and is not indexed, so only the flag can serve it.
void TestBoolIndex::lookUpsGoThroughTheIndex()
{
    QTemporaryDir dir;
    {
        // The first put gets id 1, and the and finds it while the index is whole.
        auto opened = Store::openWithEntities(dir.path(), {&ticket()});
        QVERIFY(opened.ok());
        QVERIFY(BoxCore(opened->get(), kTicket).put(0, ticketRecord(false, "B"), PutMode::Put).ok());
        QCOMPARE(idsWhere(**opened, unsentWithCode("B")), Ids{1});
    }
    // Only the index is emptied; the record itself is still stored.
    emptyIndex(dir.path());
    auto opened = Store::openWithEntities(dir.path(), {&ticket()});
    QVERIFY(opened.ok());
    // An empty result shows the look-up goes through the index and does not scan the records.
    QCOMPARE(idsWhere(**opened, sentIs(false)), Ids{});
    QCOMPARE(idsWhere(**opened, unsentWithCode("B")), Ids{});
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestBoolIndex)
#include "tst_boolindex.moc"
