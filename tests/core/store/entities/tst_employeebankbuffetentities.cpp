/*
 * Tests the employee, bank and buffet-mode entities. The employee password is stored as a
 * four-part text, scheme$iterations$salt$hash, whose key matches PBKDF2-HMAC-SHA256 as computed by
 * QPasswordDigestor. checkPassword and the stepwise PasswordDerivation are tried against right and
 * wrong input, fixed stored texts, freshly made hashes, and stored texts damaged one part at a
 * time. Bank and buffet are checked for golden JSON, JSON and record round trips, and for empty
 * lists and zero values being written rather than left out. A last test puts all three entities
 * into a store in a temporary directory and checks that a second buffet with the same code is
 * refused.
 */
#include "store/entities/bankobjectboxstruct.h"
#include "store/entities/buffetmodeobjectboxstruct.h"
#include "store/entities/employeeobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/store.h"

#include <QPasswordDigestor>
#include <QTemporaryDir>
#include <QTest>

#include "recordtesting.h"

using namespace zelu;

using namespace zelu::testing;

namespace
{

// One employee whose password is set once for the whole test: hashing is deliberately slow.
const EmployeeObjectBoxStruct &somchai()
{
    // A function-local static is built on the first call only, so setPassword runs once however
    // many rows and tests read the employee.
    static const EmployeeObjectBoxStruct employee = [] {
        // is_enabled is false so that the record test can see a false flag written into the
        // record.
        EmployeeObjectBoxStruct e{.id = 3,
                                  .guidfixed = QStringLiteral("emp-guid-0003"),
                                  .code = QStringLiteral("E003"),
                                  .email = QStringLiteral("somchai@example.com"),
                                  .is_enabled = false,
                                  .is_use_pos = true,
                                  .name = QStringLiteral("สมชาย ขายดี"),
                                  .profile_picture = QStringLiteral("https://cdn.example.com/e3.png")};
        // Each call draws a fresh salt, so pin_code differs between runs. The JSON golden test
        // therefore puts a fixed hash in its place.
        e.setPassword(QStringLiteral("Pass 1234"));
        return e;
    }();
    return employee;
}

BankObjectBoxStruct kbank()
{
    // Three names in three scripts, whose order must survive both the JSON and the record round
    // trips.
    return {.id = 8,
            .guidfixed = QStringLiteral("bank-guid-8"),
            .code = QStringLiteral("KBANK"),
            .logo = QStringLiteral("https://cdn.example.com/kbank.png"),
            .names = {QStringLiteral("กสิกรไทย"), QStringLiteral("Kasikorn"), QStringLiteral("开泰银行")}};
}

BuffetModeObjectBoxStruct buffet299()
{
    // adult_price is the whole number 299, which the golden text writes as 299.0; child_price is
    // fractional.
    return {.id = 2,
            .guid_fixed = QStringLiteral("bf-guid-2"),
            .code = QStringLiteral("BF-299"),
            .names = {QStringLiteral("บุฟเฟ่ต์ 299")},
            .adult_price = 299,
            .child_price = 149.5,
            .max_minute = 120};
}

} // namespace

class TestEmployeeBankBuffetEntities : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void passwordCheck_data();
    void passwordCheck();
    void passwordIsSaltedAndNeverInTheClear();
    void hashesOfEarlierRunsStillCheck_data();
    void hashesOfEarlierRunsStillCheck();
    void hashInStepsIsTheSameHash_data();
    void hashInStepsIsTheSameHash();
    void damagedStoredHashMatchesNothing_data();
    void damagedStoredHashMatchesNothing();
    void employeeRecordKeepsHashAndFlags();
    void employeeJsonIsGoldenAndRoundTrips();

    void bankJsonIsGoldenAndRoundTrips();
    void bankRecordKeepsNamesInOrder();
    void buffetJsonIsGoldenAndRoundTrips();
    void buffetRecordKeepsZeroValues();

    void storeKeepsEmployeesBanksAndBuffets();
};

void TestEmployeeBankBuffetEntities::passwordCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // Near misses by one digit, letter case, a trailing blank or a missing last character must all
    // fail. So must the empty text and the stored hash text offered as the password.
    QTest::newRow("right password") << QStringLiteral("Pass 1234") << true;
    QTest::newRow("wrong password") << QStringLiteral("Pass 1235") << false;
    QTest::newRow("other letter case") << QStringLiteral("pass 1234") << false;
    QTest::newRow("trailing blank") << QStringLiteral("Pass 1234 ") << false;
    QTest::newRow("prefix") << QStringLiteral("Pass 123") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("the stored hash itself") << somchai().pin_code << false;
}

void TestEmployeeBankBuffetEntities::passwordCheck()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QCOMPARE(somchai().checkPassword(typed), accepted);
}

void TestEmployeeBankBuffetEntities::passwordIsSaltedAndNeverInTheClear()
{
    const QString stored = somchai().pin_code;
    // Expected form: four '$'-separated parts. They are the scheme name, the count equal to
    // kPasswordIterations, a salt decoding from base64 to 16 bytes, and a key decoding to 32
    // bytes.
    QVERIFY(!stored.contains(QStringLiteral("1234")));
    const QStringList parts = stored.split(QLatin1Char('$'));
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts[0], QStringLiteral("pbkdf2-sha256"));
    QCOMPARE(parts[1].toInt(), EmployeeObjectBoxStruct::kPasswordIterations);
    QCOMPARE(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    QCOMPARE(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);

    // The same password twice gives two different hashes, both of which check.
    EmployeeObjectBoxStruct other = somchai();
    other.setPassword(QStringLiteral("Pass 1234"));
    QVERIFY(other.pin_code != stored);
    QVERIFY(other.checkPassword(QStringLiteral("Pass 1234")));

    // No password set: nothing matches, the empty text included.
    other.setPassword(QString());
    QCOMPARE(other.pin_code, QString());
    QVERIFY(!other.checkPassword(QString()));
    QVERIFY(!other.checkPassword(QStringLiteral("Pass 1234")));
}

// Hashes the store holds from earlier versions of the terminal (standard PBKDF2-HMAC-SHA256)
// keep checking their password.
void TestEmployeeBankBuffetEntities::hashesOfEarlierRunsStillCheck_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("password");
    QTest::newRow("20,000 rounds")
        << QStringLiteral(
               "pbkdf2-sha256$20000$AAECAwQFBgcICQoLDA0ODw==$HeWVzVDpBdVP0na31E/kAn11BnZttIW0AVJSyL+3iPk=")
        << QStringLiteral("135790");
    // A one-iteration count and a password outside ASCII.
    QTest::newRow("one round, Thai text")
        << QStringLiteral("pbkdf2-sha256$1$TmFDbC1zYWx0$zIkE7gsYxQS0MVUQ3JFpyaTTcj845soeG4aA8QW2L84=")
        << QStringLiteral("รหัส 7");
}

void TestEmployeeBankBuffetEntities::hashesOfEarlierRunsStillCheck()
{
    QFETCH(QString, stored);
    QFETCH(QString, password);
    // A default employee with only pin_code set shows the check needs no other field.
    EmployeeObjectBoxStruct e;
    e.pin_code = stored;
    QVERIFY(e.checkPassword(password));
    // Appending one character must fail, so a match is not a prefix test.
    QVERIFY(!e.checkPassword(password + QLatin1Char('0')));
    // The same check run as a PasswordDerivation in steps of 1000 rounds. The 20,000-round row
    // needs about 20 steps, and the bound on turns stops a derivation that never reports done.
    PasswordDerivation stepped = PasswordDerivation::toCheck(stored, password);
    for (int turns = 0; !stepped.done(); ++turns) {
        QVERIFY(turns <= 20);
        // advance takes rounds by reference and may change it, so the budget is reset on every
        // turn.
        int rounds = 1000;
        stepped.advance(rounds);
    }
    QVERIFY(stepped.matches());
}

// A hash made or checked a few rounds at a time, however the rounds fall into steps, is the
// hash the whole derivation gives at once.
void TestEmployeeBankBuffetEntities::hashInStepsIsTheSameHash_data()
{
    QTest::addColumn<int>("iterations");
    QTest::addColumn<int>("roundsAStep");
    QTest::newRow("one round") << 1 << 1;
    QTest::newRow("two rounds, one a step") << 2 << 1;
    // 1001 in steps of 7 leaves a remainder; a step of 2000 exceeds the whole derivation of 500.
    QTest::newRow("steps that do not divide") << 1001 << 7;
    QTest::newRow("steps larger than the work") << 500 << 2000;
    QTest::newRow("a stored count, ordinary steps") << EmployeeObjectBoxStruct::kPasswordIterations << 2000;
}

void TestEmployeeBankBuffetEntities::hashInStepsIsTheSameHash()
{
    QFETCH(int, iterations);
    QFETCH(int, roundsAStep);
    const QString password = QStringLiteral("Pass 1234");
    const QByteArray salt = QByteArrayLiteral("sixteen byte salt");
    const QByteArray whole = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(),
                                                                salt, iterations, 32);
    // A stored text in the same four-part form carrying this row's count, so toCheck must use the
    // count it reads rather than kPasswordIterations.
    const QString stored =
        QStringLiteral("pbkdf2-sha256$%1$%2$%3")
            .arg(iterations)
            .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(whole.toBase64()));
    // The expected step count is ceil((iterations − 1) / roundsAStep), so the first iteration is
    // not spent in advance. For 1001 in steps of 7 that is (1000 + 6) / 7 = 143. For a single
    // iteration it is 0, so done() must already hold after toCheck.
    const auto checkInSteps = [&](const QString &typed) {
        PasswordDerivation check = PasswordDerivation::toCheck(stored, typed);
        int steps = 0;
        for (; !check.done(); ++steps) {
            int rounds = roundsAStep;
            check.advance(rounds);
            // After a step that leaves work, rounds must be back at 0, so an unfinished derivation
            // has to spend its whole budget.
            if (!check.done() && rounds != 0)
                return false; // a step stopped short of its rounds
        }
        return check.matches() && steps == (iterations - 1 + roundsAStep - 1) / roundsAStep;
    };
    QVERIFY(checkInSteps(password));
    // The wrong password goes through the same steps and must end done but not matching.
    QVERIFY(!checkInSteps(QStringLiteral("Pass 1235")));

    // A new hash made in steps is what the whole derivation gives for its salt.
    PasswordDerivation make = PasswordDerivation::toMake(password);
    // toMake uses kPasswordIterations whatever the row's count, as the parts[1] check shows; only
    // the step size varies here.
    while (!make.done()) {
        int rounds = roundsAStep;
        make.advance(rounds);
    }
    const QStringList parts = make.hash().split(QLatin1Char('$'));
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts[1].toInt(), EmployeeObjectBoxStruct::kPasswordIterations);
    // Recomputing the key in one call from the salt inside the made hash checks the stepped result
    // independently of checkInSteps.
    QCOMPARE(QByteArray::fromBase64(parts[3].toLatin1()),
             QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(),
                                                QByteArray::fromBase64(parts[2].toLatin1()),
                                                EmployeeObjectBoxStruct::kPasswordIterations, 32));
}

void TestEmployeeBankBuffetEntities::damagedStoredHashMatchesNothing_data()
{
    QTest::addColumn<QString>("stored");
    // Apart from the clear-text row, each row changes one part of the fixture's real hash, so a
    // failed check can come only from that part.
    const QStringList parts = somchai().pin_code.split(QLatin1Char('$'));
    auto with = [&](int index, const QString &value) {
        QStringList changed = parts;
        changed[index] = value;
        return changed.join(QLatin1Char('$'));
    };
    QTest::newRow("clear text stored") << QStringLiteral("Pass 1234");
    QTest::newRow("other scheme") << with(0, QStringLiteral("pbkdf2-sha1"));
    // Zero, negative, huge and merely different counts must all fail. The last differs by one from
    // the count the key was made with.
    QTest::newRow("no iterations") << with(1, QStringLiteral("0"));
    QTest::newRow("negative iterations") << with(1, QStringLiteral("-5"));
    QTest::newRow("absurd iterations") << with(1, QStringLiteral("2000000000"));
    QTest::newRow("other iterations")
        << with(1, QString::number(EmployeeObjectBoxStruct::kPasswordIterations - 1));
    QTest::newRow("salt not base64") << with(2, QStringLiteral("***"));
    QTest::newRow("empty salt") << with(2, QString());
    QTest::newRow("short hash") << with(3, QStringLiteral("AAAA"));
    // A fifth part after a valid four-part text must make the whole text fail, not be ignored.
    QTest::newRow("extra part") << parts.join(QLatin1Char('$')) + QStringLiteral("$x");
}

void TestEmployeeBankBuffetEntities::damagedStoredHashMatchesNothing()
{
    QFETCH(QString, stored);
    // Starting from the fixture means only pin_code differs from an employee whose password
    // checks.
    EmployeeObjectBoxStruct e = somchai();
    e.pin_code = stored;
    QVERIFY(!e.checkPassword(QStringLiteral("Pass 1234")));
}

void TestEmployeeBankBuffetEntities::employeeRecordKeepsHashAndFlags()
{
    const QByteArray bytes = recordOf(somchai());
    const store::RecordView view(bytes.constData(), std::size_t(bytes.size()));
    const int isEnabled = propertyId<EmployeeObjectBoxStruct>("is_enabled");
    QVERIFY(view.has(isEnabled)); // false is a 0 byte, not left out
    QCOMPARE(view.getBool(isEnabled), false);

    // The hash text survives the record unchanged, so the employee read back still checks its
    // password.
    const EmployeeObjectBoxStruct back = readBack<EmployeeObjectBoxStruct>(bytes);
    QCOMPARE(back, somchai());
    QVERIFY(back.checkPassword(QStringLiteral("Pass 1234")));
    QVERIFY(!back.checkPassword(QStringLiteral("Pass 12345")));
}

void TestEmployeeBankBuffetEntities::employeeJsonIsGoldenAndRoundTrips()
{
    EmployeeObjectBoxStruct e = somchai();
    // A fixed pin_code replaces the salted one so that the golden text is stable. The round trip
    // below still uses the real hash.
    e.pin_code = QStringLiteral("pbkdf2-sha256$100000$c2FsdA==$aGFzaA==");
    const QByteArray golden(
        R"({"id":3,"guidfixed":"emp-guid-0003","code":"E003","email":"somchai@example.com",)"
        R"("is_enabled":false,"is_use_pos":true,"name":"สมชาย ขายดี",)"
        R"("profile_picture":"https://cdn.example.com/e3.png",)"
        R"("pin_code":"pbkdf2-sha256$100000$c2FsdA==$aGFzaA=="})");
    QCOMPARE(json::dump(e.toJson()), golden);
    QCOMPARE(*EmployeeObjectBoxStruct::fromJson(somchai().toJson()), somchai());
}

void TestEmployeeBankBuffetEntities::bankJsonIsGoldenAndRoundTrips()
{
    const QByteArray golden(
        R"({"id":8,"guidfixed":"bank-guid-8","code":"KBANK",)"
        R"("logo":"https://cdn.example.com/kbank.png","names":["กสิกรไทย","Kasikorn","开泰银行"]})");
    // names is written as a JSON array of strings in its given order.
    QCOMPARE(json::dump(kbank().toJson()), golden);
    QCOMPARE(*BankObjectBoxStruct::fromJson(kbank().toJson()), kbank());
}

void TestEmployeeBankBuffetEntities::bankRecordKeepsNamesInOrder()
{
    QCOMPARE(readBack<BankObjectBoxStruct>(recordOf(kbank())), kbank());

    // A bank with only a code has an empty names list. The record must still carry a names slot
    // and read back equal.
    const BankObjectBoxStruct noNames{.code = QStringLiteral("X")};
    const QByteArray empty = recordOf(noNames);
    QVERIFY(store::RecordView(empty.constData(), std::size_t(empty.size()))
                .has(propertyId<BankObjectBoxStruct>("names")));
    QCOMPARE(readBack<BankObjectBoxStruct>(empty), noNames);
}

void TestEmployeeBankBuffetEntities::buffetJsonIsGoldenAndRoundTrips()
{
    const QByteArray golden(R"({"id":2,"guid_fixed":"bf-guid-2","code":"BF-299","names":["บุฟเฟ่ต์ 299"],)"
                            R"("adult_price":299.0,"child_price":149.5,"max_minute":120})");
    QCOMPARE(json::dump(buffet299().toJson()), golden);
    QCOMPARE(*BuffetModeObjectBoxStruct::fromJson(buffet299().toJson()), buffet299());
}

void TestEmployeeBankBuffetEntities::buffetRecordKeepsZeroValues()
{
    QCOMPARE(readBack<BuffetModeObjectBoxStruct>(recordOf(buffet299())), buffet299());

    // Every number is left at zero. The has checks show that zeros are written into the record,
    // not left out.
    const BuffetModeObjectBoxStruct free{.code = QStringLiteral("FREE")};
    const QByteArray bytes = recordOf(free);
    const store::RecordView view(bytes.constData(), std::size_t(bytes.size()));
    QVERIFY(view.has(propertyId<BuffetModeObjectBoxStruct>("adult_price"))); // 0.0
    QVERIFY(view.has(propertyId<BuffetModeObjectBoxStruct>("max_minute")));  // 0
    QCOMPARE(readBack<BuffetModeObjectBoxStruct>(bytes), free);
}

void TestEmployeeBankBuffetEntities::storeKeepsEmployeesBanksAndBuffets()
{
    QTemporaryDir dir;
    auto opened = openTerminalStore(dir.path());
    QVERIFY2(opened.ok(), qPrintable(opened.ok() ? QString() : opened.error().toString()));
    store::Store &db = **opened;

    EmployeeObjectBoxStruct employee = somchai();
    // Id 0 so that put assigns a new id; the comparison that follows includes the hash text.
    employee.id = 0;
    auto employees = db.box<EmployeeObjectBoxStruct>();
    QVERIFY(employees.put(employee).ok());
    const EmployeeObjectBoxStruct stored = **employees.get(employee.id);
    QCOMPARE(stored, employee);
    QVERIFY(stored.checkPassword(QStringLiteral("Pass 1234")));
    // The stored hash, read back from the store, is not accepted as a password.
    QVERIFY(!stored.checkPassword(stored.pin_code));

    BankObjectBoxStruct bank = kbank();
    // The bank keeps its preset id 8, since the get by bank.id is compared with a fresh fixture.
    QVERIFY(db.box<BankObjectBoxStruct>().put(bank).ok());
    QCOMPARE(**db.box<BankObjectBoxStruct>().get(bank.id), kbank());

    auto buffets = db.box<BuffetModeObjectBoxStruct>();
    BuffetModeObjectBoxStruct buffet = buffet299();
    QVERIFY(buffets.put(buffet).ok());
    QCOMPARE(**buffets.get(buffet.id), buffet299());
    // The package code is unique as well as the key.
    BuffetModeObjectBoxStruct sameCode = buffet299();
    sameCode.id = 0;
    sameCode.guid_fixed = QStringLiteral("bf-guid-other");
    const auto refused = buffets.put(sameCode);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().code, QStringLiteral("store.unique"));
    // A count of 1 shows the refused put added nothing.
    QCOMPARE(*buffets.count(), 1);
}

// QTEST_GUILESS_MAIN builds main without a GUI application. The .moc include provides the
// meta-object code for the Q_OBJECT class in this .cpp.
QTEST_GUILESS_MAIN(TestEmployeeBankBuffetEntities)
#include "tst_employeebankbuffetentities.moc"
