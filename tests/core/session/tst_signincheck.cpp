/*
 * Tests the sign-in path's logic without its screens. initTestCase starts the fixture, opens the
 * store and replaces the employee table with four employees from employee(), whose codes,
 * passwords and flags give each sign-in row its own path. init clears the signed-in user,
 * loginSuccess and the shared EmployeeSignIn before every case, so failure counts never carry
 * over. Each _data table is paired with a slot that feeds one row through a single call and
 * compares the outcome kind as an int. Cases that reach the back office wait for callbacks with
 * testing::waitFor and then inspect the requests the fixture recorded.
 */
#include "sessionfixture.h"

#include "common/translation.h"
#include "session/authblocs.h"
#include "session/employeesignin.h"
#include "session/sessionstate.h"
#include "session/shiftentry.h"
#include "store/entities/userlogin.h"
#include "store/helpers/billhelper.h"
#include "store/helpers/cataloguehelpers.h"

#include <QSignalSpy>
#include <QTest>

using namespace zelu;
using namespace zelu::session;
using namespace Qt::StringLiterals;

// The checks behind the sign-in road's screens: the state holders, what the back office's shop
// answer means, employee sign-in against salted hashes, the password change, shift rows and the
// language choice.
class TestSignInCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void selectShopRefreshCarriesTheKey();
    void authenticationEvents();
    void statesCompareByValue();
    void shopReplies_data();
    void shopReplies();
    void signIn_data();
    void signIn();
    void defaultPasswordIsASetting();
    void repeatedFailuresWaitLonger();
    void passwordChangeChecks_data();
    void passwordChangeChecks();
    void passwordChangeReachesTheBackOffice();
    void shiftAmounts_data();
    void shiftAmounts();
    void shiftAmountsPastTheBoundsAreRefused_data();
    void shiftAmountsPastTheBoundsAreRefused();
    void shiftRowsAreIndependent();
    void languageChoiceIsKept();

private:
    // Builds an employee whose guidfixed is EMP- plus the code and whose name is พนักงาน plus the
    // code; setPassword stores the password in the form that signIn checks.
    EmployeeObjectBoxStruct employee(const QString &code, const QString &password, bool usePos, bool enabled = true);
    testing::SessionFixture m_fx;
    // Kept so that a case which lets the back office replace the employee table can put these four
    // back.
    std::vector<EmployeeObjectBoxStruct> m_staff;
};

EmployeeObjectBoxStruct TestSignInCheck::employee(const QString &code, const QString &password, bool usePos, bool enabled)
{
    EmployeeObjectBoxStruct e;
    e.guidfixed = QStringLiteral("EMP-") + code;
    e.code = code;
    e.name = QStringLiteral("พนักงาน ") + code;
    e.is_use_pos = usePos;
    e.is_enabled = enabled;
    e.setPassword(password);
    return e;
}

void TestSignInCheck::initTestCase()
{
    QVERIFY(m_fx.start());
    QVERIFY(m_fx.openStore());
    // C01 and 002 may use the terminal, 003 may not, and 004 may use it but is disabled. 002's
    // password equals the default that defaultEmployeePassword returns, and 004's has a capital
    // and a blank for the case and spacing rows.
    m_staff = {
        employee(QStringLiteral("C01"), QStringLiteral("135790"), true),
        employee(QStringLiteral("002"), QStringLiteral("480917"), true),
        employee(QStringLiteral("003"), QStringLiteral("246802"), false),
        employee(QStringLiteral("004"), QStringLiteral("Pass word"), true, false),
    };
    // Deletes whatever employees the store held, so only these four exist.
    QVERIFY(employeeHelper().deleteAll().ok());
    QVERIFY(employeeHelper().insertMany(m_staff).ok());
}

void TestSignInCheck::init()
{
    userLogin().reset();
    appState().loginSuccess = false;
    // A fresh EmployeeSignIn drops the failure count left by earlier cases.
    employeeSignIn() = EmployeeSignIn();
}

// A Refresh event carrying a shop selects it at once: one stateChanged, kind Selected, shopid and
// guidfixed both taken from guidfixed, and the name taken from name1 rather than from name.
void TestSignInCheck::selectShopRefreshCarriesTheKey()
{
    SelectShopBloc bloc;
    QSignalSpy spy(&bloc, &SelectShopBloc::stateChanged);
    cloud::Shop shop;
    shop.guidfixed = QStringLiteral("KEY-1");
    shop.name = QStringLiteral("old name");
    shop.name1 = QStringLiteral("ครัวบ้านสวน");
    bloc.add(SelectShopEvent{SelectShopEvent::Kind::Refresh, shop});
    QCOMPARE(spy.count(), 1);
    QCOMPARE(bloc.state().kind, SelectShopState::Kind::Selected);
    QCOMPARE(bloc.state().shop->shopid, QStringLiteral("KEY-1"));
    QCOMPARE(bloc.state().shop->guidfixed, QStringLiteral("KEY-1"));
    QCOMPARE(bloc.state().shop->name, QStringLiteral("ครัวบ้านสวน"));
}

// An authenticated state compares equal to one built from the same user, and its text form leaves
// out the token.
void TestSignInCheck::authenticationEvents()
{
    AuthenticationBloc bloc;
    QSignalSpy spy(&bloc, &AuthenticationBloc::stateChanged);
    const User user{QStringLiteral("สมชาย"), QStringLiteral("owner"), QStringLiteral("secret-token"), 0};
    bloc.add(AuthenticationEvent{AuthenticationEvent::Kind::Authenticated, user});
    QCOMPARE(bloc.state(), AuthenticationState::authenticated(user));
    QVERIFY(!bloc.state().toString().contains(QStringLiteral("secret-token")));

    // The test expects LoginWithGoogle to pass through Loading and end in the error state with the
    // text Cannot Login With Google.
    bloc.add(AuthenticationEvent{AuthenticationEvent::Kind::LoginWithGoogle, {}});
    QCOMPARE(spy.count(), 3); // authenticated, loading, error
    QCOMPARE(spy.at(1).first().value<AuthenticationState>().kind, AuthenticationState::Kind::Loading);
    QCOMPARE(bloc.state(), AuthenticationState::error(QStringLiteral("Cannot Login With Google")));

    // Sign-out removes the cached user and signs the terminal out, also when nothing was cached.
    appState().loginSuccess = true;
    bloc.add(AuthenticationEvent{AuthenticationEvent::Kind::UserLogout, {}});
    QCOMPARE(bloc.state(), AuthenticationState::initial());
    QVERIFY(!appState().loginSuccess);
}

// Equality depends on the order of the shop users: {a, b} differs from {b, a}, while two states
// built alike compare equal and hash alike.
void TestSignInCheck::statesCompareByValue()
{
    cloud::ShopUser a, b;
    a.shopid = QStringLiteral("A");
    b.shopid = QStringLiteral("B");
    const SelectShopState ab{SelectShopState::Kind::Loaded, {}, {a, b}, {}};
    const SelectShopState ba{SelectShopState::Kind::Loaded, {}, {b, a}, {}};
    QVERIFY(ab != ba);
    QCOMPARE(ab, (SelectShopState{SelectShopState::Kind::Loaded, {}, {a, b}, {}}));
    QCOMPARE(qHash(ab), qHash(SelectShopState{SelectShopState::Kind::Loaded, {}, {a, b}, {}}));
}

// Only a readable reply that says there is no shop counts as NoShop: success false, a missing or
// empty guidfixed, or a 404. No reply, a server error, a refused token or a body that is not JSON
// all count as Unreachable.
void TestSignInCheck::shopReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("arrived");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    // The kinds are converted to int so the column can be a plain int.
    const int found = int(ShopAnswer::Kind::Found), none = int(ShopAnswer::Kind::NoShop),
              away = int(ShopAnswer::Kind::Unreachable);
    QTest::newRow("shop") << 200 << true << QByteArray(R"({"success":true,"data":{"guidfixed":"S1"}})") << found;
    QTest::newRow("success false") << 200 << true << QByteArray(R"({"success":false})") << none;
    QTest::newRow("no guidfixed") << 200 << true << QByteArray(R"({"success":true,"data":{}})") << none;
    QTest::newRow("empty guidfixed") << 200 << true << QByteArray(R"({"success":true,"data":{"guidfixed":""}})") << none;
    QTest::newRow("not found") << 404 << true << QByteArray(R"({"message":"no shop"})") << none;
    QTest::newRow("offline") << 0 << false << QByteArray() << away;
    QTest::newRow("server error") << 502 << true << QByteArray("Bad Gateway") << away;
    QTest::newRow("token refused") << 401 << true << QByteArray(R"({"message":"expired"})") << away;
    QTest::newRow("body not JSON") << 200 << true << QByteArray("<html>") << away;
}

void TestSignInCheck::shopReplies()
{
    QFETCH(int, status);
    QFETCH(bool, arrived);
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QCOMPARE(int(classifyShopReply(status, arrived, body)), kind);
}

// The code matches in any letter case but is not trimmed, and the password must match exactly. The
// terminal-use flag decides access, not is_enabled. The default password gets no further than
// MustChangePassword.
void TestSignInCheck::signIn_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("outcome");
    const int in = int(SignInOutcome::Kind::SignedIn), change = int(SignInOutcome::Kind::MustChangePassword),
              refused = int(SignInOutcome::Kind::Refused);
    QTest::newRow("right") << u"C01"_s << u"135790"_s << in;
    QTest::newRow("code in other case") << u"c01"_s << u"135790"_s << in;
    QTest::newRow("unknown code") << u"999"_s << u"135790"_s << refused;
    QTest::newRow("wrong password") << u"C01"_s << u"135791"_s << refused;
    QTest::newRow("password with a trailing blank") << u"C01"_s << u"135790 "_s << refused;
    QTest::newRow("code with a blank") << u" C01"_s << u"135790"_s << refused;
    QTest::newRow("password in other case") << u"004"_s << u"pass word"_s << refused;
    QTest::newRow("not allowed on the terminal") << u"003"_s << u"246802"_s << refused;
    QTest::newRow("disabled but allowed on the terminal") << u"004"_s << u"Pass word"_s << in;
    QTest::newRow("default password") << u"002"_s << u"480917"_s << change;
    QTest::newRow("empty password") << u"C01"_s << u""_s << refused;
}

void TestSignInCheck::signIn()
{
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(int, outcome);
    const SignInOutcome result = employeeSignIn().signIn(code, password);
    QCOMPARE(int(result.kind), outcome);
    // loginSuccess is set only by a full sign-in, while userLogin is set for every outcome but
    // Refused, so a user who must change the password is known but not yet signed in.
    QCOMPARE(appState().loginSuccess, outcome == int(SignInOutcome::Kind::SignedIn));
    QCOMPARE(userLogin().has_value(), outcome != int(SignInOutcome::Kind::Refused));
    if (userLogin())
        QCOMPARE(userLogin()->code.toLower(), code.toLower());
}

// The default password is read from app storage under kDefaultPasswordKey, and without that key it
// is 480917. Setting the key to C01's password makes C01 need a change and lets 002 sign in
// normally.
void TestSignInCheck::defaultPasswordIsASetting()
{
    QCOMPARE(defaultEmployeePassword(), QStringLiteral("480917"));
    QVERIFY(appState().appStorage->setText(kDefaultPasswordKey, QStringLiteral("135790")).ok());
    QCOMPARE(int(employeeSignIn().signIn(QStringLiteral("C01"), QStringLiteral("135790")).kind),
             int(SignInOutcome::Kind::MustChangePassword));
    QCOMPARE(int(employeeSignIn().signIn(QStringLiteral("002"), QStringLiteral("480917")).kind),
             int(SignInOutcome::Kind::SignedIn));
    // Removes the key so later cases see the default again.
    QVERIFY(appState().appStorage->remove(kDefaultPasswordKey).ok());
}

// EmployeeSignIn takes its clock as a function, here one returning now, so the waits can be
// stepped forward without sleeping.
void TestSignInCheck::repeatedFailuresWaitLonger()
{
    qint64 now = 0;
    EmployeeSignIn check([&now] { return now; });
    // kFreeAttempts failures in all, counting the one after the loop, are refused normally; only
    // the attempt after them has to wait.
    for (int i = 0; i < EmployeeSignIn::kFreeAttempts - 1; ++i)
        QCOMPARE(int(check.signIn(QStringLiteral("C01"), QStringLiteral("x")).kind), int(SignInOutcome::Kind::Refused));
    QCOMPARE(int(check.signIn(QStringLiteral("C01"), QStringLiteral("x")).kind), int(SignInOutcome::Kind::Refused));

    // Now every attempt waits, the right password too, and each wait is longer than the last.
    SignInOutcome waiting = check.signIn(QStringLiteral("C01"), QStringLiteral("135790"));
    QCOMPARE(int(waiting.kind), int(SignInOutcome::Kind::Waiting));
    QCOMPARE(waiting.waitMs, EmployeeSignIn::kFirstWaitMs);
    // A waiting attempt signs nobody in, even with the right password.
    QVERIFY(!userLogin());
    // Once the wait has passed, the next attempt is judged again, and this failure doubles the
    // following wait to 2 × kFirstWaitMs.
    now += waiting.waitMs;
    QCOMPARE(int(check.signIn(QStringLiteral("C01"), QStringLiteral("y")).kind), int(SignInOutcome::Kind::Refused));
    waiting = check.signIn(QStringLiteral("C01"), QStringLiteral("135790"));
    QCOMPARE(waiting.waitMs, 2 * EmployeeSignIn::kFirstWaitMs);
    // Ten more failures, each one after the longest wait, push the growing wait to its cap, so it
    // stays at kLongestWaitMs.
    for (int i = 0; i < 10; ++i) {
        now += EmployeeSignIn::kLongestWaitMs;
        QCOMPARE(int(check.signIn(QStringLiteral("C01"), QStringLiteral("z")).kind), int(SignInOutcome::Kind::Refused));
    }
    QCOMPARE(check.signIn(QStringLiteral("C01"), QStringLiteral("135790")).waitMs, EmployeeSignIn::kLongestWaitMs);

    // A success after the wait clears the count.
    now += EmployeeSignIn::kLongestWaitMs;
    QCOMPARE(int(check.signIn(QStringLiteral("C01"), QStringLiteral("135790")).kind), int(SignInOutcome::Kind::SignedIn));
    QCOMPARE(check.failures(), 0);
}

// The old password is checked first and with its exact case, before the new password and the
// confirmation are compared. The first row has both wrong and must report the old one.
void TestSignInCheck::passwordChangeChecks_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("error");
    QTest::newRow("wrong old, mismatching new")
        << u"111111"_s << u"222222"_s << u"333333"_s << u"old_password_not_match"_s;
    QTest::newRow("old in other case") << u"pass word"_s << u"x"_s << u"x"_s << u"old_password_not_match"_s;
    QTest::newRow("new and confirmation differ")
        << u"Pass word"_s << u"222222"_s << u"222223"_s << u"new_password_not_match"_s;
}

void TestSignInCheck::passwordChangeChecks()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(QString, error);
    // The change works on the signed-in employee, here 004, whose old password is Pass word.
    QVERIFY(employeeSignIn().signIn(QStringLiteral("004"), QStringLiteral("Pass word")).kind == SignInOutcome::Kind::SignedIn);
    // Cleared so the check below sees only requests made by the change.
    m_fx.cloud.standIn.clearRequests();
    // waitFor hands the call a context object and a callback; result is empty if the callback did
    // not run, which the result && check guards.
    auto result = testing::waitFor<void>([&](QObject *ctx, cloud::Done<void> done) {
        changeEmployeePassword(oldPassword, newPassword, confirmation, ctx, std::move(done));
    });
    QVERIFY(result && !result->ok());
    QCOMPARE(result->error().code, error);
    QVERIFY(m_fx.cloud.standIn.posts().isEmpty()); // nothing was sent
}

// With credentials set, 002's change trims the blanks around each password and posts the code and
// the new password to /employee/password; a 500 from that endpoint is reported as
// change_password_fail.
void TestSignInCheck::passwordChangeReachesTheBackOffice()
{
    // Gives the back-office client the credentials for the post.
    m_fx.cloud.setCredentials(QStringLiteral("standin-access-token"), QStringLiteral("standin-api-key"));
    QVERIFY(employeeSignIn().signIn(QStringLiteral("002"), QStringLiteral("480917")).kind ==
            SignInOutcome::Kind::MustChangePassword);
    m_fx.cloud.standIn.clearRequests();
    // Blanks typed around the passwords are not part of them.
    auto changed = testing::waitFor<void>([](QObject *ctx, cloud::Done<void> done) {
        changeEmployeePassword(QStringLiteral(" 480917 "), QStringLiteral(" 864200"), QStringLiteral("864200 "), ctx,
                               std::move(done));
    });
    QVERIFY(changed && changed->ok());
    const auto posts = m_fx.cloud.standIn.requestsTo(QStringLiteral("/employee/password"));
    QCOMPARE(posts.size(), 1);
    auto body = json::parse(posts.first().body);
    QVERIFY(body.ok());
    // The body carries the employee code and the trimmed new password.
    QVERIFY(((*body)["code"]) == Json("002"));
    QVERIFY(((*body)["password"]) == Json("864200"));
    // A taken change reloads the shop's set-up, whose employee list replaces this test's staff.
    // Let it land before going on, then put the staff back, so no later case meets it halfway.
    QTRY_VERIFY(employeeHelper().selectByCode(QStringLiteral("001")).ok() &&
                employeeHelper().selectByCode(QStringLiteral("001"))->has_value());
    QVERIFY(employeeHelper().deleteAll().ok());
    QVERIFY(employeeHelper().insertMany(m_staff).ok());

    standin::Fault refused;
    refused.status = 500;
    // Only the post fails, so the same call now ends in the error code checked below.
    m_fx.cloud.standIn.setFault("POST", QStringLiteral("/employee/password"), refused);
    auto failed = testing::waitFor<void>([](QObject *ctx, cloud::Done<void> done) {
        changeEmployeePassword(QStringLiteral("480917"), QStringLiteral("1"), QStringLiteral("1"), ctx, std::move(done));
    });
    QVERIFY(failed && !failed->ok());
    QCOMPARE(failed->error().code, QStringLiteral("change_password_fail"));
    m_fx.cloud.standIn.clearFaults();
}

// Kinds 1 to 4 are open, close, change added and withdrawal, as the row names say. Kinds 1 and 4
// store an empty remark whatever was typed, while 2 and 3 keep it. An empty, zero, point-only or
// malformed amount stores nothing and is still not an error.
void TestSignInCheck::shiftAmounts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("storedRemark");
    QTest::newRow("open 1500") << 1 << u"1500"_s << u"ignored"_s << true << 1500.0 << u""_s;
    QTest::newRow("close with remark") << 2 << u"820.25"_s << u"นับแล้ว"_s << true << 820.25 << u"นับแล้ว"_s;
    QTest::newRow("change added") << 3 << u".5"_s << u"เหรียญ"_s << true << 0.5 << u"เหรียญ"_s;
    QTest::newRow("withdrawal") << 4 << u"300"_s << u"x"_s << true << 300.0 << u""_s;
    QTest::newRow("nothing typed") << 1 << u""_s << u""_s << false << 0.0 << u""_s;
    QTest::newRow("zero") << 2 << u"0"_s << u""_s << false << 0.0 << u""_s;
    QTest::newRow("point only") << 3 << u"."_s << u""_s << false << 0.0 << u""_s;
    QTest::newRow("two points") << 4 << u"1.2.3"_s << u""_s << false << 0.0 << u""_s;
}

void TestSignInCheck::shiftAmounts()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, remark);
    QFETCH(bool, stored);
    QFETCH(double, amount);
    QFETCH(QString, storedRemark);
    QVERIFY(employeeSignIn().signIn(QStringLiteral("C01"), QStringLiteral("135790")).kind == SignInOutcome::Kind::SignedIn);
    QVERIFY(shiftHelper().box()->removeAll().ok());
    // A fixed time, so docdate can be compared exactly.
    const Timestamp at = Timestamp::fromMillis(1709640000000);
    // Returns ok with an empty optional when the amount is dropped, and ok with the stored row
    // otherwise.
    auto row = storeShift(kind, typed, remark, at);
    QVERIFY(row.ok());
    QCOMPARE(row->has_value(), stored);
    auto rows = shiftHelper().selectSyncIsFalse();
    QVERIFY(rows.ok());
    QCOMPARE(rows->size(), size_t(stored ? 1 : 0));
    if (!stored)
        return;
    const ShiftObjectBoxStruct &s = rows->front();
    QCOMPARE(s.doctype, qint64(kind));
    QCOMPARE(s.amount, amount);
    QCOMPARE(s.remark, storedRemark);
    // The user code and name come from the signed-in employee C01.
    QCOMPARE(s.usercode, QStringLiteral("C01"));
    QCOMPARE(s.username, QStringLiteral("พนักงาน C01"));
    QCOMPARE(s.docdate, at);
    QVERIFY(!s.isSync);
    // guidfixed is a new UUID text for each row.
    QVERIFY(!QUuid::fromString(s.guidfixed).isNull());
}

// Amounts past the bounds are errors, unlike an empty amount: a 13-digit scanned code, twenty
// digits, a negative value and three decimal places each fail.
void TestSignInCheck::shiftAmountsPastTheBoundsAreRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::newRow("scanned float") << 1 << u"8850001000019"_s;
    QTest::newRow("twenty digits of change") << 3 << u"100000000000000000000"_s;
    QTest::newRow("negative withdrawal") << 4 << u"-300"_s;
    QTest::newRow("three decimals") << 2 << u"820.255"_s;
}

void TestSignInCheck::shiftAmountsPastTheBoundsAreRefused()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QVERIFY(employeeSignIn().signIn(QStringLiteral("C01"), QStringLiteral("135790")).kind == SignInOutcome::Kind::SignedIn);
    QVERIFY(shiftHelper().box()->removeAll().ok());
    auto row = storeShift(kind, typed, {});
    QVERIFY(!row.ok());
    // The error code starts with bounds. and comes with a message for the user.
    QVERIFY(row.error().code.startsWith(u"bounds."));
    QVERIFY(!row.error().message.isEmpty());
    // Nothing is stored when the amount is refused.
    QCOMPARE(shiftHelper().selectSyncIsFalse()->size(), size_t(0));
}

void TestSignInCheck::shiftRowsAreIndependent()
{
    QVERIFY(shiftHelper().box()->removeAll().ok());
    userLogin().reset();
    auto refused = storeShift(4, QStringLiteral("100"), {});
    // Storing a shift needs a signed-in employee; with userLogin reset, the call fails.
    QVERIFY(!refused.ok()); // nobody signed in
    QVERIFY(employeeSignIn().signIn(QStringLiteral("C01"), QStringLiteral("135790")).kind == SignInOutcome::Kind::SignedIn);
    // Two withdrawals without an opening: two rows with their own keys. Printing and the upload
    // are not there yet: the rows are stored all the same.
    for (int i = 0; i < 2; ++i) {
        std::optional<Result<std::optional<ShiftObjectBoxStruct>>> saved;
        QObject ctx;
        // saveShift reports through a callback tied to ctx; the loop waits for each report before
        // saving again.
        saveShift(4, QStringLiteral("250"), {}, &ctx, [&saved](auto r) { saved.emplace(std::move(r)); });
        QTRY_VERIFY(saved.has_value());
        QVERIFY(saved->ok() && saved->value().has_value());
    }
    auto rows = shiftHelper().selectSyncIsFalse();
    QCOMPARE(rows->size(), size_t(2));
    // Each row gets its own guidfixed.
    QVERIFY(rows->at(0).guidfixed != rows->at(1).guidfixed);
}

// parseLanguageTable builds the table that language() reads. Choosing a code updates appState,
// writes language to app storage and switches the texts.
void TestSignInCheck::languageChoiceIsKept()
{
    languageSystemCode() = *parseLanguageTable(R"([{"code":"sign_in","langs":[{"code":"th","text":"เข้าสู่ระบบ"},{"code":"jp","text":"サインイン"}]}])");
    QVERIFY(chooseLanguage(QStringLiteral("jp")).ok());
    QCOMPARE(appState().userLanguage, QStringLiteral("jp"));
    QCOMPARE(appState().appStorage->text(QStringLiteral("language")), QStringLiteral("jp"));
    QCOMPARE(language(QStringLiteral("sign_in")), QStringLiteral("サインイン"));
    // The next start reads the kept value.
    KeyValueStore reread(appState().appStorage->filePath());
    QVERIFY(reread.load().ok());
    QCOMPARE(reread.text(QStringLiteral("language")), QStringLiteral("jp"));
    // Restores th as the chosen language before the case ends.
    QVERIFY(chooseLanguage(QStringLiteral("th")).ok());
}

QTEST_GUILESS_MAIN(TestSignInCheck)
#include "tst_signincheck.moc"
