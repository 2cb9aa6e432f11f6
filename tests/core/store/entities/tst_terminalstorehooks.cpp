// What the terminal's bills tell the store through its hooks: which of two versions of a bill a
// scan of a damaged store keeps, and how many bills of a store the back office has not had.

#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/storeopen.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zelu;
using namespace Qt::StringLiterals;

namespace
{

// Encodes an object in its entity's record format without any store. The builder is sized by the
// entity's last property id, the binding writes the properties, and finish returns the bytes.
template <typename T> QByteArray recordBytes(const T &object)
{
    store::RecordBuilder builder(store::Binding<T>::entity().lastPropertyId);
    store::Binding<T>::write(object, builder);
    return builder.finish();
}

// Sets only the document number and the sent flag, the two fields the scan-preference rows vary.
QByteArray billBytes(const QString &docNumber, bool sent)
{
    BillObjectBoxStruct bill;
    bill.doc_number = docNumber;
    bill.is_sync = sent;
    return recordBytes(bill);
}

} // namespace

class TestTerminalStoreHooks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void scanKeepsTheUnsentVersion_data();
    void scanKeepsTheUnsentVersion();
    void unsentBillsAreCounted();
};

// Both hooks are cleared first, so the checks below prove that installTerminalStoreHooks sets them
// rather than passing on values already there.
void TestTerminalStoreHooks::initTestCase()
{
    scanPreferenceHook() = nullptr;
    unsentBillCounter() = nullptr;
    installTerminalStoreHooks();
    QVERIFY(scanPreferenceHook());
    QVERIFY(unsentBillCounter());
}

// Each row asks whether candidate should take the place of the version already chosen. Only an
// unsent bill replaces a sent one. With equal flags the first stays, and bytes that do not read as
// a bill leave the choice as it is.
void TestTerminalStoreHooks::scanKeepsTheUnsentVersion_data()
{
    QTest::addColumn<int>("entityId");
    QTest::addColumn<QByteArray>("candidate");
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<bool>("taken");

    const int bill = store::Binding<BillObjectBoxStruct>::entity().id;
    const QByteArray sent = billBytes(u"INV-1"_s, true);
    const QByteArray unsent = billBytes(u"INV-1"_s, false);
    QTest::newRow("unsent over sent") << bill << unsent << sent << true;
    QTest::newRow("sent over unsent") << bill << sent << unsent << false;
    QTest::newRow("both unsent: the first stays") << bill << billBytes(u"INV-2"_s, false) << unsent << false;
    QTest::newRow("both sent: the first stays") << bill << billBytes(u"INV-2"_s, true) << sent << false;
    // Bill bytes under the bill-line entity id are expected to give false, so the preference
    // applies to the bill entity only.
    QTest::newRow("a bill line is no bill")
        << store::Binding<BillDetailObjectBoxStruct>::entity().id << unsent << sent << false;
    QTest::newRow("candidate does not read") << bill << QByteArray("\x01\x02", 2) << sent << false;
    QTest::newRow("chosen does not read") << bill << unsent << QByteArray(3, '\xff') << false;
    QTest::newRow("candidate empty") << bill << QByteArray() << sent << false;
}

void TestTerminalStoreHooks::scanKeepsTheUnsentVersion()
{
    QFETCH(int, entityId);
    QFETCH(QByteArray, candidate);
    QFETCH(QByteArray, chosen);
    QFETCH(bool, taken);
    QCOMPARE(scanPreferenceHook()(entityId, candidate, chosen), taken);
}

// An empty store must count 0, not an empty optional. After five bills with the even ones sent,
// the counter must report the two odd ones.
void TestTerminalStoreHooks::unsentBillsAreCounted()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto opened = openTerminalStore(dir.filePath(u"store"_s));
    QVERIFY(opened.ok());
    store::Store &s = **opened;
    QCOMPARE(unsentBillCounter()(s), std::optional<qint64>(0));
    auto bills = s.box<BillObjectBoxStruct>();
    for (int i = 0; i < 5; ++i) {
        BillObjectBoxStruct bill;
        bill.doc_number = u"INV-%1"_s.arg(i);
        bill.is_sync = i % 2 == 0; // 0, 2 and 4 sent
        QVERIFY(bills.put(bill).ok());
    }
    QCOMPARE(unsentBillCounter()(s), std::optional<qint64>(2));
}

QTEST_GUILESS_MAIN(TestTerminalStoreHooks)
#include "tst_terminalstorehooks.moc"
