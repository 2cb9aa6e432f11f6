/*
 * Drives the Enrolment page and StartDecision against the online-ordering and back-office services
 * that SessionFixture provides, and checks what each leaves in app state, preferences, app storage
 * and session state. initTestCase starts the fixture once. init then wipes the sign-in flags, the
 * session state, the stored PIN, token, device id, cached user and cached shop, and the fixture's
 * PIN rows, records, approval and back-office data before every case, so each case starts as a
 * terminal that was never enrolled. The enrolment cases open a page, wait for its PIN row to
 * appear in pinlist, then approve it or start re-registration. The start cases seed a cached user,
 * a cached shop and faults, then compare the route that runStart returns.
 */
#include "sessionfixture.h"

#include "common/environment.h"
#include "model/profilesettingmodel.h"
#include "session/enrolment.h"
#include "session/sessionstate.h"
#include "session/startdecision.h"
#include "store/entities/userlogin.h"
#include "store/helpers/billhelper.h"
#include "store/helpers/cataloguehelpers.h"

#include <QSignalSpy>
#include <QTest>

using namespace zelu;
using namespace zelu::session;

// Enrolment by PIN against the stand-in online-ordering service and back office, and the start
// decision that follows at the next start.
class TestEnrolment : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void newPinIsRegisteredAndPolled();
    void approvalStoresTheCredentials_data();
    void approvalStoresTheCredentials();
    void failedShopSelectionIsRetried();
    void knownPinIsRegisteredOnlyWhenMissing();
    void reRegistrationRefusedWhileRecordsWaitToBeSent();
    void reRegistrationStartsOver();
    void startWithoutCachedUserEnrols();
    void startWithShopOpensTheAddressPage();
    void startWhenTheBackOfficeSaysNoShop();
    void startWithoutTheBackOffice();

private:
    // Reloads the decision and returns the name of the route it navigated to, or an empty string;
    // notices, when given, collects the text of every notice signal.
    QString runStart(StartDecision &decision, QStringList *notices = nullptr, bool expectRoute = true);

    // One fixture is shared by all cases of the run; init resets its services instead of
    // recreating it.
    testing::SessionFixture m_fx;
    // Timing passed to pages whose countdown and polls must play out inside the test's waits; the
    // re-registration cases pass Timing{1000, 15} instead, so the countdown is still running when
    // they check it.
    Enrolment::Timing m_fast{5, 3};
};

void TestEnrolment::initTestCase()
{
    // Fails the whole run if the fixture cannot start, since every case uses its services.
    QVERIFY(m_fx.start());
}

void TestEnrolment::init()
{
    AppState &s = appState();
    s.posTerminalPinCode.clear();
    s.loginSuccess = false;
    // A default-constructed SessionState drops flags such as cloudTokenReady, the selected shop
    // and the start notice that earlier cases set.
    sessionState() = SessionState{};
    (void)s.preferences->removeMany({QStringLiteral("usercache"), QStringLiteral("pos_terminal_pin_code"),
                                     QStringLiteral("pos_terminal_token"), QStringLiteral("pos_device_id"),
                                     kCachedShopKey});
    // Clears the back-office client credentials that an earlier case may have set.
    m_fx.cloud.setCredentials(QString(), QString());
    m_fx.onlineOrder.pinlist().clear();
    m_fx.onlineOrder.clearRecords();
    // Puts back a default PinApproval, undoing the isdev value that the data-driven approval case
    // sets.
    m_fx.onlineOrder.setApproval(standin::PinApproval{});
    // Resets the fixture's back-office service, failing the case before it runs if that reset
    // reports an error.
    QVERIFY(m_fx.cloud.standIn.reset().ok());
    // Puts the environment back to PROD, because approval with isdev 1 and a cached development
    // user both switch it to development.
    Environment::instance().initConfig(QStringLiteral("PROD"));
}

// Waits up to 15 seconds for the first navigate signal, or for the first notice when expectRoute
// is false, as in a start that has nowhere to go. It then waits 20 ms more so signals emitted just
// after the first one are still caught. It returns the last route seen.
QString TestEnrolment::runStart(StartDecision &decision, QStringList *notices, bool expectRoute)
{
    QSignalSpy routes(&decision, &StartDecision::navigate);
    QSignalSpy said(&decision, &StartDecision::notice);
    decision.reload();
    (void)QTest::qWaitFor([&] { return expectRoute ? routes.count() > 0 : said.count() > 0; }, 15000);
    QTest::qWait(20);
    if (notices)
        for (const auto &args : said)
            notices->append(args.first().toString());
    return routes.isEmpty() ? QString() : routes.last().first().toString();
}

// With no stored PIN, opening the page must create an eight-digit PIN, write it to the
// pos_terminal_pin_code preference, register it once with the online-ordering service and start
// the countdown.
void TestEnrolment::newPinIsRegisteredAndPolled()
{
    Enrolment page(nullptr, m_fast);
    QSignalSpy registered(&m_fx.onlineOrder, &standin::OnlineOrderStandIn::pinRegistered);
    page.open();
    QVERIFY(page.countdownRunning());
    const QString pin = page.pin();
    QCOMPARE(pin.size(), 8);
    QVERIFY(std::all_of(pin.begin(), pin.end(), [](QChar c) { return c.isDigit(); }));
    QCOMPARE(appState().preferences->text(QStringLiteral("pos_terminal_pin_code")), pin);
    QTRY_COMPARE(registered.count(), 1);
    QCOMPARE(registered.first().first().toString(), pin);

    // The countdown runs out, then the polls start and find the row still waiting.
    QTRY_VERIFY(!page.countdownRunning());
    QCOMPARE(page.countdown(), 0);
    // Builds the exact statement text of a poll for this PIN, so the count covers polls only and
    // not the registration insert.
    const QString poll = cloud::onlineorder::statements::pinPoll(pin).toString();
    // At least two polls show that the page keeps polling while the row is unapproved, rather than
    // stopping after the first answer.
    QTRY_VERIFY(m_fx.onlineOrder.statements().count(poll) >= 2);
    // None of the statements the page sent was refused by the service.
    QVERIFY(m_fx.onlineOrder.rejected().isEmpty());
}

// Runs the approval once with isdev 0 and once with 1, to check that the environment and the
// cached user follow the approval's flag.
void TestEnrolment::approvalStoresTheCredentials_data()
{
    QTest::addColumn<int>("isdev");
    QTest::newRow("production") << 0;
    QTest::newRow("development") << 1;
}

// After approval the test expects the token and device id in app state and preferences, the access
// token and API key in app storage, shipid as the shop id, a signed-in AuthenticationBloc, one
// select-shop request carrying that id, and the shop's profile, employees and cached shop loaded.
void TestEnrolment::approvalStoresTheCredentials()
{
    QFETCH(int, isdev);
    standin::PinApproval approval;
    approval.isdev = isdev;
    m_fx.onlineOrder.setApproval(approval);
    AuthenticationBloc auth;
    Enrolment page(&auth, m_fast);
    QSignalSpy completed(&page, &Enrolment::completed);
    page.open();
    QTRY_COMPARE(m_fx.onlineOrder.pinlist().size(), 1);
    // Gives the page time for a poll or two before approval, so a completed signal at this point
    // would mean it finished without approval.
    QTest::qWait(50);
    QVERIFY(completed.isEmpty()); // waiting
    QVERIFY(m_fx.onlineOrder.approve(page.pin()));
    // The long limit allows for the polling plus the back-office calls that follow approval.
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 15000);

    const AppState &s = appState();
    QCOMPARE(s.posTerminalToken, approval.token);
    QCOMPARE(s.deviceId, approval.deviceid);
    QCOMPARE(s.preferences->text(QStringLiteral("pos_terminal_token")), approval.token);
    QCOMPARE(s.preferences->text(QStringLiteral("pos_device_id")), approval.deviceid);
    QCOMPARE(s.appStorage->text(QStringLiteral("token")), approval.accessToken);
    QCOMPARE(s.appStorage->text(QStringLiteral("apikey")), approval.apikey);
    QCOMPARE(s.shopId, approval.shipid);
    QVERIFY(s.loginSuccess);
    QVERIFY(sessionState().cloudTokenReady);
    QCOMPARE(Environment::instance().isDev(), isdev == 1);
    auto user = serviceLocator().get<UserCacheService>()->getUser();
    QVERIFY(user);
    QCOMPARE(user->name, QStringLiteral("สมชาย ใจดี"));
    QCOMPARE(user->token, approval.accessToken);
    QCOMPARE(user->isDev, qint64(isdev));
    QCOMPARE(auth.state().kind, AuthenticationState::Kind::Authenticated);
    // Exactly one select-shop request: a first call that succeeds must not be repeated.
    const auto selects = m_fx.cloud.standIn.requestsTo(QStringLiteral("/select-shop"));
    QCOMPARE(selects.size(), 1);
    QVERIFY(selects.first().body.contains(approval.shipid.toUtf8()));
    // The shop's profile and employees were loaded.
    QVERIFY(profileSetting().has_value());
    QVERIFY(employeeHelper().selectByCode(QStringLiteral("001"))->has_value());
    QCOMPARE(cachedShop()->guidfixed, approval.shipid);
}

// With times set to 2, the first two select-shop calls answer success false and the third
// succeeds. The page must show one snack per refusal and still complete.
void TestEnrolment::failedShopSelectionIsRetried()
{
    standin::Fault refused;
    refused.body = standin::Fault::Body::SuccessFalse;
    refused.times = 2;
    m_fx.cloud.standIn.setFault("POST", QStringLiteral("/select-shop"), refused);
    Enrolment page(nullptr, m_fast);
    QSignalSpy snack(&page, &Enrolment::snack);
    QSignalSpy completed(&page, &Enrolment::completed);
    page.open();
    QTRY_COMPARE(m_fx.onlineOrder.pinlist().size(), 1);
    QVERIFY(m_fx.onlineOrder.approve(page.pin()));
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 15000);
    QCOMPARE(snack.count(), 2);
    QCOMPARE(snack.first().first().toString(), QStringLiteral("Failed Not Selected Shop"));
}

// A PIN already in app state is reused instead of a new one being generated. The second page,
// opened after the statement log is cleared but with the row still in pinlist, must send
// statements and still leave pinlist at one row, so registration looks for the row before
// inserting.
void TestEnrolment::knownPinIsRegisteredOnlyWhenMissing()
{
    appState().posTerminalPinCode = QStringLiteral("00004321");
    {
        // The inner scope destroys the first page before the second opens, so only the second
        // page's statements are seen afterwards.
        Enrolment page(nullptr, m_fast);
        page.open();
        QTRY_COMPARE(m_fx.onlineOrder.pinlist().size(), 1);
        QCOMPARE(page.pin(), QStringLiteral("00004321"));
    }
    m_fx.onlineOrder.clearRecords();
    Enrolment again(nullptr, m_fast);
    again.open();
    // Waits for the second page's first statement, then 50 ms more for any insert that would
    // follow it.
    QTRY_VERIFY(!m_fx.onlineOrder.statements().isEmpty());
    QTest::qWait(50);
    QCOMPARE(m_fx.onlineOrder.pinlist().size(), 1); // its row exists: not inserted twice
}

// An unsynced shift row counts as a record waiting to be sent. While it is there,
// confirmReRegistration must fail with enrolment.unsent and leave the PIN, the employees and the
// running countdown as they were.
void TestEnrolment::reRegistrationRefusedWhileRecordsWaitToBeSent()
{
    QVERIFY(m_fx.openStore());
    // Empties the shift box first, so unsentRecordCount sees only the one row inserted here.
    QVERIFY(shiftHelper().box()->removeAll().ok());
    ShiftObjectBoxStruct waiting;
    waiting.guidfixed = QStringLiteral("SHIFT-1");
    waiting.doctype = 1;
    waiting.amount = 500;
    QVERIFY(shiftHelper().insert(waiting).ok());
    const auto employeesBefore = employeeHelper().select(QString())->size();

    Enrolment page(nullptr, Enrolment::Timing{1000, 15});
    page.open();
    QTRY_COMPARE(m_fx.onlineOrder.pinlist().size(), 1);
    const QString pin = page.pin();
    page.beginReRegistration();
    auto refused = page.confirmReRegistration();
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().code, QStringLiteral("enrolment.unsent"));
    QCOMPARE(Enrolment::unsentRecordCount(), 1);
    QCOMPARE(page.pin(), pin);
    QCOMPARE(employeeHelper().select(QString())->size(), employeesBefore);
    QVERIFY(page.countdownRunning()); // back where it was
    // Removes the row again, so later cases that open the store do not meet it.
    QVERIFY(shiftHelper().box()->removeAll().ok());
}

// With nothing unsent, confirming re-registration clears loginSuccess, writes a new PIN to
// preferences and registers it beside the old row, and the employee table ends empty.
void TestEnrolment::reRegistrationStartsOver()
{
    QVERIFY(m_fx.openStore());
    Enrolment page(nullptr, Enrolment::Timing{1000, 15});
    page.open();
    QTRY_COMPARE(m_fx.onlineOrder.pinlist().size(), 1);
    const QString first = page.pin();
    page.beginReRegistration();
    QVERIFY(!page.countdownRunning());
    // Set by hand so the test can see confirmation clear it.
    appState().loginSuccess = true;
    QVERIFY(page.confirmReRegistration().ok());
    QVERIFY(!appState().loginSuccess);
    QVERIFY(page.pin() != first);
    QCOMPARE(appState().preferences->text(QStringLiteral("pos_terminal_pin_code")), page.pin());
    QTRY_COMPARE(m_fx.onlineOrder.pinlist().size(), 2); // the old row stays
    QCOMPARE(employeeHelper().select(QString())->size(), size_t(0));
    QVERIFY(!page.countdownRunning());
}

// With no cached user, the start routes to register_page and neither signs in nor writes a token.
void TestEnrolment::startWithoutCachedUserEnrols()
{
    StartDecision decision(std::make_shared<CheckUserLoginStatusImpl>(), nullptr, nullptr, nullptr, 60000);
    QCOMPARE(runStart(decision), QStringLiteral("register_page"));
    QVERIFY(!appState().loginSuccess);
    QVERIFY(!appState().appStorage->contains(QStringLiteral("token")));
}

// The cached user's last field is its isDev value, 1 here, which the start carries into
// Environment. With the back office naming a shop, the route is select_ip_server_page, and the
// shop is set in session state, in the shop bloc and in the cache.
void TestEnrolment::startWithShopOpensTheAddressPage()
{
    serviceLocator().get<UserCacheService>()->saveUser(User{QStringLiteral("u"), QStringLiteral("u"), QStringLiteral("standin-access-token"), 1});
    AuthenticationBloc auth;
    SelectShopBloc shops;
    StartDecision decision(std::make_shared<CheckUserLoginStatusImpl>(), &auth, &shops, nullptr, 60000);
    QCOMPARE(runStart(decision), QStringLiteral("select_ip_server_page"));
    QVERIFY(Environment::instance().isDev());
    QVERIFY(appState().loginSuccess);
    QCOMPARE(appState().appStorage->text(QStringLiteral("token")), QStringLiteral("standin-access-token"));
    QCOMPARE(sessionState().selectedShopGuid, QStringLiteral("2YbSnKuaBaanSuan0001"));
    QCOMPARE(shops.state().shop->shopid, QStringLiteral("2YbSnKuaBaanSuan0001"));
    QCOMPARE(auth.state().kind, AuthenticationState::Kind::Authenticated);
    QCOMPARE(cachedShop()->guidfixed, QStringLiteral("2YbSnKuaBaanSuan0001"));
}

// A success false from /profileshop means no shop, so the start sends the terminal to
// register_page even though a shop is cached. loginSuccess from the cached user stays true.
void TestEnrolment::startWhenTheBackOfficeSaysNoShop()
{
    serviceLocator().get<UserCacheService>()->saveUser(User{QStringLiteral("u"), QStringLiteral("u"), QStringLiteral("t"), 0});
    cloud::Shop kept;
    kept.guidfixed = QStringLiteral("2YbSnKuaBaanSuan0001");
    cacheShop(kept);
    standin::Fault none;
    none.body = standin::Fault::Body::SuccessFalse;
    m_fx.cloud.standIn.setFault("GET", QStringLiteral("/profileshop"), none);
    StartDecision decision(std::make_shared<CheckUserLoginStatusImpl>(), nullptr, nullptr, nullptr, 60000);
    QCOMPARE(runStart(decision), QStringLiteral("register_page"));
    QVERIFY(appState().loginSuccess); // the flags of the cached sign-in stay set
}

// A 503 on every GET makes the back office unreachable, which the start handles differently from a
// reply saying there is no shop.
void TestEnrolment::startWithoutTheBackOffice()
{
    serviceLocator().get<UserCacheService>()->saveUser(User{QStringLiteral("u"), QStringLiteral("u"), QStringLiteral("t"), 0});
    standin::Fault down;
    down.status = 503;
    m_fx.cloud.standIn.setFault("GET", QStringLiteral("*"), down);

    // Without a shop kept from an earlier start the terminal can only say so.
    {
        StartDecision decision(std::make_shared<CheckUserLoginStatusImpl>(), nullptr, nullptr, nullptr, 60000);
        QStringList notices;
        // expectRoute false: no route is expected here, so runStart waits for the notice instead.
        QCOMPARE(runStart(decision, &notices, false), QString());
        QCOMPARE(notices.size(), 1);
    }
    // With one it goes on with the stored data instead of enrolling again.
    cloud::Shop kept;
    kept.guidfixed = QStringLiteral("2YbSnKuaBaanSuan0001");
    cacheShop(kept);
    StartDecision decision(std::make_shared<CheckUserLoginStatusImpl>(), nullptr, nullptr, nullptr, 60000);
    QStringList notices;
    QCOMPARE(runStart(decision, &notices), QStringLiteral("select_ip_server_page"));
    // The unreachable back office is still reported once, and the same text is kept in
    // sessionState().startNotice.
    QCOMPARE(notices.size(), 1);
    QCOMPARE(sessionState().startNotice, notices.first()); // the sign-in page shows it
    QCOMPARE(sessionState().selectedShopGuid, QStringLiteral("2YbSnKuaBaanSuan0001"));
    QCOMPARE(appState().shopId, QStringLiteral("2YbSnKuaBaanSuan0001"));
    // The local store is open even though no back-office call succeeded.
    QVERIFY(objectBoxStore());
    QVERIFY(serviceLocator().get<UserCacheService>()->getUser().has_value());
    // Removes the faults this case set before it ends.
    m_fx.cloud.standIn.clearFaults();
}

// Runs without a GUI application object; the signals and timers run in the event loop that QTest's
// wait helpers spin.
QTEST_GUILESS_MAIN(TestEnrolment)
#include "tst_enrolment.moc"
