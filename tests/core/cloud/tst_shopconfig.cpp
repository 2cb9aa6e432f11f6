/*
 * Tests how getProfile, loadEmployee, loadDeviceConfigFromServer, downloadLogo and loadConfig load
 * a shop's configuration from the back office that the testing::CloudFixture m_fx serves.
 * initTestCase starts the fixture, sets timeouts, the device id, terminal PIN code and
 * credentials, and runs one whole load, so every case starts from a stored profile, POS setting,
 * logo and staff table. init resets m_fx.standIn before each case, and the request counts that
 * cases check start from there. A case changes the served data or installs a fault for a method
 * and path, runs a loader to completion through testing::waitFor, then checks what app state,
 * storage and files hold.
 */
#include "cloudtestfixture.h"

#include "cloud/employeepins.h"
#include "cloud/logodownload.h"
#include "cloud/shopconfig.h"

#include "common/appstate.h"
#include "model/posconfigmodel.h"
#include "model/profilesettingmodel.h"
#include "store/helpers/cataloguehelpers.h"
#include "store/storeopen.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTimer>

using namespace zelu;
using namespace zelu::cloud;
using zelu::standin::Fault;
using namespace Qt::StringLiterals;

namespace
{

// The shop id the served profile carries; getProfileFillsTheTerminal expects it in
// appState().shopId, and noShopFailsTheLoad expects it to survive a failed load.
const QString kShop = QStringLiteral("2YbSnKuaBaanSuan0001");
// After a whole load the stored logo must equal this file byte for byte.
const QString kSampleLogo = QStringLiteral(ZELU_SOURCE_DIR "/tools/backoffice/data/images/logo.png");

// Only status, body kind and raw bytes are set; the timing-out cases set delayMs on the result
// themselves.
Fault statusFault(int status, Fault::Body body = Fault::Body::Unchanged, const QByteArray &raw = {})
{
    Fault f;
    f.status = status;
    f.body = body;
    f.raw = raw;
    return f;
}

// A missing or unreadable file gives empty bytes, so a missing logo compares equal to an empty
// body.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A solid red image encoded as PNG in memory; the logo rows use it whole as a valid picture and
// cut or padded as invalid ones.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A failed select yields an empty list, which the size checks of the callers then report.
std::vector<EmployeeObjectBoxStruct> storedEmployees()
{
    auto all = employeeHelper().select(QStringLiteral(" "));
    return all.ok() ? all.value() : std::vector<EmployeeObjectBoxStruct>();
}

// Sets a company body in the stand-in's shop settings.
void setSetting(Json &settings, const char *code, const Json &body)
{
    // Every entry with that code gets the body; if none has the code the settings are left
    // unchanged.
    for (Json &entry : settings)
        if (entry["code"] == code)
            entry["body"] = body;
}

} // namespace

// Loading the configuration of a shop from the stand-in back office.
class TestShopConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void getProfileFillsTheTerminal();
    void profileFallsBackToTheStoredOne_data();
    void profileFallsBackToTheStoredOne();
    void noStoredProfileFailsTheLoad();
    void noShopFailsTheLoad();
    void settingsEntries();
    void employeeTableIsReplacedOnlyWhole_data();
    void employeeTableIsReplacedOnlyWhole();
    void staffPinsAreHashedInTurnsAndReused();
    void overtakenStaffLoadStopsHashing();
    void failedPosSettingKeepsTheLastGoodOne();
    void logoIsReplacedOnlyByAPicture_data();
    void logoIsReplacedOnlyByAPicture();
    void printingLoadsRunInTurn();
    void nothingSecretReachesTheLog();

private:
    std::optional<VoidResult> runGetProfile();
    testing::CloudFixture m_fx;
};

void TestShopConfig::initTestCase()
{
    QVERIFY(m_fx.start());
    // The timing-out cases delay their replies by 1500 ms, longer than the second value given
    // here.
    requestTimeouts() = Timeouts{3000, 1000};
    (void)appState().preferences->setText(QStringLiteral("pos_device_id"),
                                          QStringLiteral("zpos-baansuan-01"));
    (void)appState().preferences->setText(QStringLiteral("pos_terminal_pin_code"),
                                          QStringLiteral("01234567"));
    // Set after the device id and PIN code, before the first load; nothingSecretReachesTheLog
    // swaps in other credentials and then puts these back.
    m_fx.setCredentials(QStringLiteral("tok"), QStringLiteral("key"));
    // The first load of the process: everything in place for the cases below.
    auto first = runGetProfile();
    QVERIFY(first.has_value() && first->ok());
}

void TestShopConfig::init()
{
    // Runs before every case, so served data and faults changed by one case do not carry into the
    // next; a failed reset fails the case.
    QVERIFY(m_fx.standIn.reset().ok());
}

std::optional<VoidResult> TestShopConfig::runGetProfile()
{
    // Hands getProfile's completion to testing::waitFor and returns what it reports; callers check
    // has_value() before reading the result.
    return testing::waitFor<void>([](QObject *ctx, Done<void> done) { getProfile(ctx, std::move(done)); });
}

void TestShopConfig::getProfileFillsTheTerminal()
{
    // The logo file, POS configuration and branch code are cleared first, so their values
    // afterwards can only come from this load.
    QFile::remove(getShopLogoPathName());
    posConfig() = PosConfigModel();
    appState().branchCode.clear();
    auto loaded = runGetProfile();
    QVERIFY(loaded.has_value() && loaded->ok());

    const AppState &s = appState();
    QCOMPARE(s.shopId, kShop);
    QVERIFY(objectBoxReady());
    QCOMPARE(s.deviceId, QStringLiteral("zpos-baansuan-01"));
    QCOMPARE(s.posTerminalPinCode, QStringLiteral("01234567"));
    // The stored device id is requested in upper case, and only once.
    QCOMPARE(m_fx.standIn.requestsTo(QStringLiteral("/pos/setting/code/ZPOS-BAANSUAN-01")).size(), 1);
    QCOMPARE(posConfig().code, QStringLiteral("POS01"));
    QCOMPARE(posConfig().vatrate, 7.0);
    QCOMPARE(s.branchCode, QStringLiteral("B01"));

    QVERIFY(profileSetting().has_value());
    QCOMPARE(profileSetting()->company.names.first().name, QStringLiteral("ครัวบ้านสวน"));
    QCOMPARE(profileSetting()->languagelist, (QStringList{QStringLiteral("th"), QStringLiteral("en")}));
    QCOMPARE(profileSetting()->configsystem.footerreciptpos, QStringLiteral("ขอบคุณที่ใช้บริการ"));
    QCOMPARE(profileSetting()->branch.size(), 2);
    // The stored profile is the in-memory profile's JSON, which the fallback cases compare
    // against.
    QVERIFY(s.appStorage->value(QStringLiteral("profile")).value() == profileSetting()->toJson());

    QCOMPARE(fileBytes(getShopLogoPathName()), fileBytes(kSampleLogo));

    const auto employees = storedEmployees();
    QCOMPARE(employees.size(), std::size_t(3));
    // No stored pin_code may contain a served PIN, while checkPassword still accepts the right
    // one.
    for (const auto &e : employees)
        QVERIFY2(!e.pin_code.contains(QStringLiteral("135790")) &&
                     !e.pin_code.contains(QStringLiteral("480917")),
                 "passwords are stored only as hashes");
    auto nok = employeeHelper().selectByCode(QStringLiteral("001"));
    QVERIFY(nok.ok() && nok->has_value());
    QVERIFY((*nok)->checkPassword(QStringLiteral("135790")));
    QVERIFY((*nok)->is_use_pos);
    // Employee 003 is stored with is_use_pos false, against employee 001's true.
    auto chef = employeeHelper().selectByCode(QStringLiteral("003"));
    QVERIFY(chef.ok() && chef->has_value() && !(*chef)->is_use_pos);
}

void TestShopConfig::profileFallsBackToTheStoredOne_data()
{
    // Each row breaks one request; a status of -1 marks a row whose reply is delayed instead of
    // failed, the others give the status and body kind passed to statusFault.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("body");
    QTest::addColumn<QByteArray>("raw");

    QTest::newRow("settings 500") << u"/restaurant/settings"_s << 500 << int(Fault::Body::Unchanged)
                                  << QByteArray();
    QTest::newRow("settings malformed")
        << u"/restaurant/settings"_s << 0 << int(Fault::Body::Malformed) << QByteArray();
    QTest::newRow("settings success false")
        << u"/restaurant/settings"_s << 0 << int(Fault::Body::SuccessFalse) << QByteArray();
    QTest::newRow("settings error member")
        << u"/restaurant/settings"_s << 0 << int(Fault::Body::ErrorMember) << QByteArray();
    // A successful reply whose company body is cut-off JSON text.
    QTest::newRow("company body not JSON")
        << u"/restaurant/settings"_s << 200 << int(Fault::Body::Raw)
        << QByteArray(R"({"success": true, "data": [{"code": "company", "body": "{\"names\": ["}]})");
    QTest::newRow("branches 404") << u"/organization/branch"_s << 404 << int(Fault::Body::Unchanged)
                                  << QByteArray();
    // A branch entry whose code is a number.
    QTest::newRow("branch of the wrong kind") << u"/organization/branch"_s << 200 << int(Fault::Body::Raw)
                                              << QByteArray(R"({"success": true, "data": [{"code": 1}]})");
    QTest::newRow("branches time out")
        << u"/organization/branch"_s << -1 << int(Fault::Body::Unchanged) << QByteArray();
}

void TestShopConfig::profileFallsBackToTheStoredOne()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(int, body);
    QFETCH(QByteArray, raw);
    const ProfileSettingModel before = profileSetting().value();
    // The back office now has another name; the failing run must not take half of it.
    Json company = m_fx.standIn.data().settings[0]["body"];
    company["names"] = Json::array({Json{{"code", "th"}, {"name", "ชื่อใหม่"}}});
    // The first served settings entry is the company one; its renamed copy is written back under
    // that code.
    setSetting(m_fx.standIn.data().settings, "company", company);

    // qMax turns -1 into 0, and that row gets a 1500 ms delay instead.
    Fault fault = statusFault(qMax(status, 0), Fault::Body(body), raw);
    if (status < 0)
        fault.delayMs = 1500;
    m_fx.standIn.setFault("GET", path, fault);
    auto loaded = runGetProfile();
    QVERIFY(loaded.has_value());
    QVERIFY(loaded->ok());
    // Neither the in-memory nor the stored profile may change.
    QVERIFY(profileSetting().value() == before);
    QVERIFY(appState().appStorage->value(QStringLiteral("profile")).value() == before.toJson());
    // The configuration still loads after the fallback.
    QCOMPARE(m_fx.standIn.requestsTo(QStringLiteral("/shop/employee/list")).size(), 1);
}

void TestShopConfig::noStoredProfileFailsTheLoad()
{
    // The stored profile is taken out and put back straight after the load, before any check can
    // end the case early, so later cases still have one to fall back on.
    const Json kept = appState().appStorage->value(QStringLiteral("profile")).value();
    (void)appState().appStorage->remove(QStringLiteral("profile"));
    m_fx.standIn.setFault("GET", QStringLiteral("/restaurant/settings"), statusFault(503));
    auto loaded = runGetProfile();
    (void)appState().appStorage->setValue(QStringLiteral("profile"), kept);
    QVERIFY(loaded.has_value());
    QVERIFY(!loaded->ok());
    QCOMPARE(loaded->error().code, QStringLiteral("profile.missing"));
    // Once the profile is missing, neither the staff list nor the POS setting is requested.
    QCOMPARE(m_fx.standIn.requestsTo(QStringLiteral("/shop/employee/list")).size(), 0);
    QCOMPARE(m_fx.standIn.requestsTo(QStringLiteral("/pos/setting/code/ZPOS-BAANSUAN-01")).size(), 0);
}

void TestShopConfig::noShopFailsTheLoad()
{
    // A successful reply whose guidfixed is a number, not a string.
    m_fx.standIn.setFault(
        "GET", QStringLiteral("/profileshop"),
        statusFault(200, Fault::Body::Raw, R"({"success": true, "data": {"guidfixed": 5}})"));
    auto loaded = runGetProfile();
    QVERIFY(loaded.has_value() && !loaded->ok());
    QCOMPARE(appState().shopId, kShop); // unchanged
    // Only the /profileshop request is made: a failed shop lookup stops the load before any other
    // request.
    QCOMPARE(m_fx.standIn.requests().size(), 1);

    // A plain 500 status fails the load the same way.
    m_fx.standIn.setFault("GET", QStringLiteral("/profileshop"), statusFault(500));
    loaded = runGetProfile();
    QVERIFY(loaded.has_value() && !loaded->ok());
}

void TestShopConfig::settingsEntries()
{
    // No language entry: an empty list. Two company entries: the later one. Unknown codes skipped.
    Json &settings = m_fx.standIn.data().settings;
    // Rebuilds the served settings: every entry except ConfigLanguage, then a copy of the first,
    // company, entry named Later in English with an empty logo.
    Json kept = Json::array();
    for (const Json &entry : settings)
        if (entry["code"] != "ConfigLanguage")
            kept.push_back(entry);
    Json later = kept[0];
    later["body"]["names"] = Json::array({Json{{"code", "en"}, {"name", "Later"}}});
    later["body"]["logo"] = "";
    kept.push_back(later);
    settings = kept;
    const QByteArray logoBefore = fileBytes(getShopLogoPathName());

    auto loaded = runGetProfile();
    QVERIFY(loaded.has_value() && loaded->ok());
    QVERIFY(profileSetting()->languagelist.isEmpty());
    QCOMPARE(profileSetting()->company.names.size(), 1);
    QCOMPARE(profileSetting()->company.names.first().name, QStringLiteral("Later"));
    // The later entry's empty logo leaves the logo file as it was.
    QCOMPARE(fileBytes(getShopLogoPathName()), logoBefore);
    QCOMPARE(m_fx.standIn.requestsTo(QStringLiteral("/images/logo.png")).size(), 1); // the POS setting's only
}

void TestShopConfig::employeeTableIsReplacedOnlyWhole_data()
{
    // Names how the served list is broken; the slow row delays the reply by 1500 ms.
    QTest::addColumn<QString>("change");
    QTest::newRow("a record without pincode") << u"pincode"_s;
    QTest::newRow("a record without isusepos") << u"isusepos"_s;
    QTest::newRow("two records with one key") << u"duplicate"_s;
    QTest::newRow("the list fails") << u"500"_s;
    QTest::newRow("the list times out") << u"slow"_s;
}

void TestShopConfig::employeeTableIsReplacedOnlyWhole()
{
    QFETCH(QString, change);
    // A new employee list whose second record is broken, or that never arrives.
    Json &employees = m_fx.standIn.data().employees;
    // The first record is renamed in every row, so a partly applied list would show the new name.
    employees[0]["name"] = "renamed";
    if (change == QLatin1String("pincode") || change == QLatin1String("isusepos"))
        employees[1].erase(change.toStdString());
    else if (change == QLatin1String("duplicate"))
        employees[1]["guidfixed"] = employees[0]["guidfixed"];
    else if (change == QLatin1String("500"))
        m_fx.standIn.setFault("GET", QStringLiteral("/shop/employee/list"), statusFault(500));
    else {
        Fault slow;
        slow.delayMs = 1500;
        m_fx.standIn.setFault("GET", QStringLiteral("/shop/employee/list"), slow);
    }
    const auto before = storedEmployees();
    QCOMPARE(before.size(), std::size_t(3));

    auto loaded =
        testing::waitFor<void>([](QObject *ctx, Done<void> done) { loadEmployee(ctx, std::move(done)); });
    QVERIFY(loaded.has_value());
    QVERIFY(!loaded->ok());
    const auto after = storedEmployees();
    QCOMPARE(after.size(), before.size());
    // Same count and equal records in the same order: the table was not touched.
    for (std::size_t i = 0; i < after.size(); ++i)
        QVERIFY(after[i] == before[i]);
}

// A staff list's PINs are hashed a bounded number of rounds a turn of the event loop, so that
// neither a long list nor one hash holds the screen; a later start (a new process, its own hashes
// gone) keeps the stored hash of every PIN that did not change, checking it in the same steps,
// and hashes only the changed one.
void TestShopConfig::staffPinsAreHashedInTurnsAndReused()
{
    Json &employees = m_fx.standIn.data().employees;
    // The served list holds three employees; the counts below depend on it.
    QCOMPARE(int(employees.size()), 3);
    const auto load = [] {
        return testing::waitFor<void>(
            [](QObject *ctx, Done<void> done) { loadEmployee(ctx, std::move(done)); });
    };
    // A new terminal: every PIN is hashed, never two in one turn.
    (void)employeeHelper().deleteAll();
    // A new EmployeePinHashes starts its counters and hashes from nothing, as a fresh process
    // would.
    employeePinHashes() = EmployeePinHashes();
    int most = 0;
    int last = 0;
    int beats = 0;
    // A zero-interval timer fires about once per turn of the event loop: beats counts turns, and
    // most keeps the largest number of hashes finished between two beats.
    QTimer beat;
    beat.setInterval(0);
    connect(&beat, &QTimer::timeout, this, [&] {
        most = std::max(most, employeePinHashes().hashesMade() - last);
        last = employeePinHashes().hashesMade();
        ++beats;
    });
    // Each hash or check of a stored one is spread over the turns its rounds need.
    const int turnsAHash = EmployeeObjectBoxStruct::kPasswordIterations / kPinHashRoundsPerTurn;
    QVERIFY(turnsAHash >= 5);
    beat.start();
    auto first = load();
    beat.stop();
    QVERIFY(first.has_value() && first->ok());
    QCOMPARE(employeePinHashes().hashesMade(), 3);
    // At most one hash finished between any two beats.
    QCOMPARE(most, 1);
    // Three PINs each take at least turnsAHash turns.
    QVERIFY2(beats >= 3 * turnsAHash, qPrintable(QString::number(beats)));
    const auto hashed = storedEmployees();

    // The next start, with one PIN changed at the back office: two stored hashes checked and
    // one check failed, then a new hash, all in steps.
    employees[1]["pincode"] = "246810";
    employeePinHashes() = EmployeePinHashes();
    beats = 0;
    beat.start();
    auto next = load();
    beat.stop();
    QVERIFY(next.has_value() && next->ok());
    // Four spread operations: two stored hashes checked and kept, one check failed, one new hash,
    // hence at least 4 × turnsAHash beats.
    QVERIFY2(beats >= 4 * turnsAHash, qPrintable(QString::number(beats)));
    QCOMPARE(employeePinHashes().hashesMade(), 1);
    QCOMPARE(employeePinHashes().storedHashesKept(), 2);
    const auto after = storedEmployees();
    QCOMPARE(after.size(), hashed.size());
    // Unchanged employees keep their stored hash strings exactly; the changed one gets a new hash
    // that accepts the new PIN and rejects the old.
    QCOMPARE(after[0].pin_code, hashed[0].pin_code);
    QCOMPARE(after[2].pin_code, hashed[2].pin_code);
    QVERIFY(after[1].pin_code != hashed[1].pin_code);
    QVERIFY(after[1].checkPassword(u"246810"_s));
    QVERIFY(!after[1].checkPassword(u"480917"_s));
}

// Two loads of the staff list at once (the start's and another's): the older one stops at its
// next turn instead of hashing a list the newer one replaces, and the newer one is stored.
void TestShopConfig::overtakenStaffLoadStopsHashing()
{
    (void)employeeHelper().deleteAll();
    employeePinHashes() = EmployeePinHashes();
    QObject context;
    std::optional<VoidResult> older;
    std::optional<VoidResult> newer;
    // Both loads start before either can finish, on one context object.
    loadEmployee(&context, [&older](VoidResult r) { older.emplace(std::move(r)); });
    loadEmployee(&context, [&newer](VoidResult r) { newer.emplace(std::move(r)); });
    // Allows up to 30 seconds for both loads to report.
    QTRY_VERIFY_WITH_TIMEOUT(older && newer, 30000);
    QVERIFY(older->ok() && newer->ok());
    // Across both loads only three hashes are made, the count one load of three PINs makes.
    QCOMPARE(employeePinHashes().hashesMade(), 3);
    const auto stored = storedEmployees();
    QCOMPARE(stored.size(), std::size_t(3));
    QVERIFY(stored[0].checkPassword(u"135790"_s));
}

void TestShopConfig::failedPosSettingKeepsTheLastGoodOne()
{
    // Runs the POS setting load on its own, outside getProfile.
    auto run = [] {
        return testing::waitFor<void>(
            [](QObject *ctx, Done<void> done) { loadDeviceConfigFromServer(ctx, std::move(done)); });
    };
    auto good = run();
    QVERIFY(good.has_value() && good->ok());
    const PosConfigModel lastGood = posConfig();
    QCOMPARE(lastGood.code, QStringLiteral("POS01"));

    // Failing within the process: what was loaded stays.
    m_fx.standIn.setFault("GET", QStringLiteral("/pos/setting/code/*"), statusFault(500));
    // The wildcard fault fails the request for any device code.
    auto failed = run();
    QVERIFY(failed.has_value() && !failed->ok());
    QVERIFY(posConfig() == lastGood);

    // Failing at the next start: the stored copy, not the empty defaults.
    posConfig() = PosConfigModel();
    appState().branchCode.clear();
    // A successful reply whose vattype is 1.5 also fails the load; posConfig and branchCode,
    // cleared just before, come back from the stored copy.
    m_fx.standIn.setFault(
        "GET", QStringLiteral("/pos/setting/code/*"),
        statusFault(200, Fault::Body::Raw, R"({"success": true, "data": {"vattype": 1.5}})"));
    failed = run();
    QVERIFY(failed.has_value() && !failed->ok());
    QVERIFY(posConfig() == lastGood);
    QCOMPARE(appState().branchCode, QStringLiteral("B01"));

    // The stored copy belongs to its device: another terminal does not take it.
    posConfig() = PosConfigModel();
    (void)appState().preferences->setText(QStringLiteral("pos_device_id"), QStringLiteral("OTHER-DEVICE"));
    failed = run();
    (void)appState().preferences->setText(QStringLiteral("pos_device_id"),
                                          QStringLiteral("zpos-baansuan-01"));
    // The device id was put back before these checks, so a failing check leaves later cases with
    // their own id.
    QVERIFY(failed.has_value() && !failed->ok());
    QVERIFY(posConfig() == PosConfigModel());
    // Faults are cleared and a good run is made last, leaving a loaded POS configuration for the
    // cases after this one.
    m_fx.standIn.clearFaults();
    QVERIFY(run().value().ok());
}

void TestShopConfig::logoIsReplacedOnlyByAPicture_data()
{
    QTest::addColumn<QString>("address"); // relative to the stand-in, or absolute
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Whether downloadLogo succeeds and the target then holds the served body.
    QTest::addColumn<bool>("replaced");

    // Only status 200 with a whole PNG within kLogoMaxSide and kLogoMaxBytes replaces the file;
    // every other row leaves the old one.
    QTest::newRow("a picture") << u"/images/logo.png"_s << 200 << png(8, 8) << true;
    QTest::newRow("404") << u"/images/logo.png"_s << 404 << png(8, 8) << false;
    QTest::newRow("203 is not 200") << u"/images/logo.png"_s << 203 << png(8, 8) << false;
    QTest::newRow("an HTML page") << u"/images/logo.png"_s << 200 << QByteArray("<html>login</html>")
                                  << false;
    QTest::newRow("empty body") << u"/images/logo.png"_s << 200 << QByteArray() << false;
    QTest::newRow("cut short") << u"/images/logo.png"_s << 200 << png(64, 64).left(60) << false;
    // One pixel wider than kLogoMaxSide.
    QTest::newRow("too many pixels") << u"/images/logo.png"_s << 200 << png(kLogoMaxSide + 1, 1) << false;
    // kLogoMaxBytes zero bytes appended to a valid 8 × 8 PNG.
    QTest::newRow("too many bytes") << u"/images/logo.png"_s << 200
                                    << png(8, 8) + QByteArray(kLogoMaxBytes, '\0') << false;
    QTest::newRow("a file address") << u"file://"_s + kSampleLogo << 0 << QByteArray() << false;
}

void TestShopConfig::logoIsReplacedOnlyByAPicture()
{
    QFETCH(QString, address);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, replaced);
    const QString target = m_fx.path(QStringLiteral("logo-test.png"));
    // The target starts as a 3 × 3 PNG, so a kept file can be told apart from a replaced one.
    const QByteArray old = png(3, 3);
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    // Status 0 leaves the logo path served as it is.
    if (status)
        m_fx.standIn.setFault("GET", QStringLiteral("/images/logo.png"),
                              statusFault(status, Fault::Body::Raw, body));
    // Relative addresses are joined to the server's base URL; absolute ones are passed as given.
    const QString url = address.startsWith(QLatin1Char('/')) ? m_fx.standIn.baseUrl() + address : address;
    auto saved = testing::waitFor<void>(
        [&](QObject *ctx, Done<void> done) { downloadLogo(url, target, ctx, std::move(done)); });
    QVERIFY(saved.has_value());
    QCOMPARE(saved->ok(), replaced);
    QCOMPARE(fileBytes(target), replaced ? body : old);
    // No file named after the target plus .part is left in any row, replaced or not.
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
}

void TestShopConfig::printingLoadsRunInTurn()
{
    QStringList order;
    // The printer hook finishes through a queued call, so forms follow printers only if loadConfig
    // waits for the printer load's done before loading form designs.
    shopConfigHooks().loadPrinter = [&order](QObject *ctx, std::function<void()> done) {
        order << QStringLiteral("printers");
        QMetaObject::invokeMethod(
            ctx, [done] { done(); }, Qt::QueuedConnection);
    };
    shopConfigHooks().loadFormDesign = [&order] { order << QStringLiteral("forms"); };
    bool finished = false;
    QObject ctx;
    loadConfig(&ctx, [&] { finished = true; });
    QTRY_VERIFY(finished);
    // The default hooks are put back, so later cases load printers and forms as usual.
    shopConfigHooks() = ShopConfigHooks();
    QCOMPARE(order, (QStringList{QStringLiteral("printers"), QStringLiteral("forms")}));
    // The POS setting before the printers, the employees after the forms.
    const auto &sent = m_fx.standIn.requests();
    QVERIFY(sent.size() >= 2);
    // Of the requests recorded since init, the POS setting comes first and the employee list last.
    QVERIFY(sent.first().path().startsWith(QStringLiteral("/pos/setting/code/")));
    QCOMPARE(sent.last().path(), QStringLiteral("/shop/employee/list"));
}

namespace
{
// Every message logged while captureLog is installed.
QStringList g_log;
QtMessageHandler g_previous = nullptr;
// Keeps the message and forwards it to the handler installed before, so output still reaches it.
void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_log << message;
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

void TestShopConfig::nothingSecretReachesTheLog()
{
    // Each credential and the terminal token carry one marker substring, so any log line holding
    // that marker shows a credential was logged.
    m_fx.setCredentials(QStringLiteral("tok-s3cret"), QStringLiteral("key-s3cret"));
    (void)appState().preferences->setText(QStringLiteral("pos_terminal_token"),
                                          QStringLiteral("term-s3cret"));
    // Failures whose replies carry credentials and a password.
    m_fx.standIn.setFault(
        "GET", QStringLiteral("/restaurant/settings"),
        statusFault(401, Fault::Body::Raw, R"({"token": "tok-s3cret", "apikey": "key-s3cret"})"));
    // With the 401 reply repeating the credentials and the third employee losing its pincode, the
    // load meets a failing request and a record without a PIN.
    m_fx.standIn.data().employees[2].erase("pincode");

    g_log.clear();
    g_previous = qInstallMessageHandler(captureLog);
    auto loaded = runGetProfile();
    // The previous handler and the usual credentials are put back before any check can end the
    // case.
    qInstallMessageHandler(g_previous);
    m_fx.setCredentials(QStringLiteral("tok"), QStringLiteral("key"));
    // The load still succeeds and reads the terminal token from the preferences.
    QVERIFY(loaded.has_value() && loaded->ok());
    QCOMPARE(appState().posTerminalToken, QStringLiteral("term-s3cret"));
    // An empty log would let the checks below pass without checking anything.
    QVERIFY(!g_log.isEmpty());
    for (const QString &line : std::as_const(g_log)) {
        QVERIFY2(!line.contains(QStringLiteral("s3cret")), qPrintable(line));
        // No line may hold the PIN the served list gives employee 001 either.
        QVERIFY2(!line.contains(QStringLiteral("135790")), qPrintable(line));
    }
}

QTEST_GUILESS_MAIN(TestShopConfig)
#include "tst_shopconfig.moc"
