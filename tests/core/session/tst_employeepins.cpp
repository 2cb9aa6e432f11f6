#include "cloud/employeepins.h"

#include <QTest>

using namespace zelu;
using namespace zelu::cloud;
using namespace Qt::StringLiterals;

// Staff lists loaded one after another: only a new employee or a changed PIN is hashed again,
// and every kept hash still checks the PIN it was made from.
class TestEmployeePins : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onlyChangesAreHashed_data();
    void onlyChangesAreHashed();
    void fingerprintDependsOnTheRun();
    void storedHashOfAnEarlierRun_data();
    void storedHashOfAnEarlierRun();
};

using Staff = QList<std::pair<QString, QString>>; // guidfixed, PIN
Q_DECLARE_METATYPE(Staff)
Q_DECLARE_METATYPE(QList<Staff>)

void TestEmployeePins::onlyChangesAreHashed_data()
{
    QTest::addColumn<QList<Staff>>("loads");
    QTest::addColumn<QList<int>>("hashed");
    const Staff three{{u"e1"_s, u"135790"_s}, {u"e2"_s, u"480917"_s}, {u"e3"_s, u"111111"_s}};
    QTest::newRow("unchanged list") << QList<Staff>{three, three, three} << QList<int>{3, 0, 0};
    QTest::newRow("one PIN changed")
        << QList<Staff>{three, {{u"e1"_s, u"135790"_s}, {u"e2"_s, u"000000"_s}, {u"e3"_s, u"111111"_s}}}
        << QList<int>{3, 1};
    QTest::newRow("one employee added")
        << QList<Staff>{three, three + Staff{{u"e4"_s, u"222222"_s}}} << QList<int>{3, 1};
    QTest::newRow("removed then back") << QList<Staff>{three, three.mid(0, 2), three} << QList<int>{3, 0, 1};
    QTest::newRow("same PIN, other employee")
        << QList<Staff>{{{u"e1"_s, u"135790"_s}}, {{u"e9"_s, u"135790"_s}}} << QList<int>{1, 1};
    QTest::newRow("empty PIN hashes nothing")
        << QList<Staff>{{{u"e1"_s, u""_s}}, {{u"e1"_s, u""_s}}} << QList<int>{0, 0};
}

void TestEmployeePins::onlyChangesAreHashed()
{
    QFETCH(QList<Staff>, loads);
    QFETCH(QList<int>, hashed);
    EmployeePinHashes cache;
    for (int i = 0; i < loads.size(); ++i) {
        const int before = cache.hashesMade();
        QStringList guids;
        for (const auto &[guid, pin] : loads[i]) {
            EmployeeObjectBoxStruct row;
            row.guidfixed = guid;
            cache.apply(row, pin);
            guids.append(guid);
            if (pin.isEmpty()) {
                QVERIFY(row.pin_code.isEmpty());
                continue;
            }
            QVERIFY2(row.checkPassword(pin), qPrintable(guid));
            QVERIFY(!row.checkPassword(pin + u"0"_s));
            // Neither the PIN nor its fingerprint is in what the store keeps.
            QVERIFY(!row.pin_code.contains(pin));
        }
        cache.keepOnly(guids);
        QCOMPARE(cache.hashesMade() - before, hashed.value(i));
    }
}

// Two caches (two runs of the terminal) make different hashes for the same PIN, so no hash or
// fingerprint made in one run says anything about another run's PINs.
void TestEmployeePins::fingerprintDependsOnTheRun()
{
    EmployeePinHashes first;
    EmployeePinHashes second;
    EmployeeObjectBoxStruct a;
    a.guidfixed = u"e1"_s;
    EmployeeObjectBoxStruct b = a;
    first.apply(a, u"135790"_s);
    second.apply(b, u"135790"_s);
    QVERIFY(a.pin_code != b.pin_code);
    QVERIFY(a.checkPassword(u"135790"_s) && b.checkPassword(u"135790"_s));
}

void TestEmployeePins::storedHashOfAnEarlierRun_data()
{
    QTest::addColumn<QString>("storedFor");  // the PIN the stored hash was made from; "" none
    QTest::addColumn<QString>("storedText"); // in place of a hash when set
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("kept");
    QTest::newRow("same PIN") << u"135790"_s << QString() << u"135790"_s << true;
    QTest::newRow("PIN changed") << u"135790"_s << QString() << u"246802"_s << false;
    QTest::newRow("nothing stored") << QString() << QString() << u"135790"_s << false;
    QTest::newRow("stored text is no hash") << QString() << u"135790"_s << u"135790"_s << false;
    QTest::newRow("PIN taken away") << u"135790"_s << QString() << QString() << false;
}

// A new run finds the hashes of the last one in the store: a hash that still checks the PIN is
// kept as it is, anything else is replaced by a new hash of the PIN (or nothing, for no PIN).
void TestEmployeePins::storedHashOfAnEarlierRun()
{
    QFETCH(QString, storedFor);
    QFETCH(QString, storedText);
    QFETCH(QString, pin);
    QFETCH(bool, kept);
    EmployeeObjectBoxStruct earlier;
    earlier.setPassword(storedFor);
    const QString stored = storedText.isNull() ? earlier.pin_code : storedText;

    EmployeePinHashes run;
    EmployeeObjectBoxStruct row;
    row.guidfixed = u"e1"_s;
    QVERIFY(!run.knows(row, u"135790"_s));
    run.apply(row, pin, stored);
    QCOMPARE(run.storedHashesKept(), kept ? 1 : 0);
    QCOMPARE(run.hashesMade(), kept || pin.isEmpty() ? 0 : 1);
    if (pin.isEmpty()) {
        QVERIFY(row.pin_code.isEmpty());
        return;
    }
    QCOMPARE(row.pin_code == stored, kept);
    QVERIFY(row.checkPassword(pin));
    QVERIFY(!row.pin_code.contains(pin));
    // Known from now on in this run: a second load costs no hash and no check.
    QVERIFY(run.knows(row, pin));
    EmployeeObjectBoxStruct again;
    again.guidfixed = row.guidfixed;
    run.apply(again, pin, stored);
    QCOMPARE(again.pin_code, row.pin_code);
    QCOMPARE(run.hashesMade() + run.storedHashesKept(), 1);
}

QTEST_GUILESS_MAIN(TestEmployeePins)
#include "tst_employeepins.moc"
