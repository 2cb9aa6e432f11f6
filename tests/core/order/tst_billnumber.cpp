/*
 * Tests how a bill number is made: billRunning asks lastDocNumberSource for the back office's last
 * number up to a bound, built from posConfig's doccode and docformatinv and the date from
 * billClock. It then counts on from the bills already in the store and hands the result to a
 * callback. When the back office fails or gives an unusable number, the result is a random UUID
 * and an error report is posted. HttpSink is a local HTTP peer that stands in both for the report
 * service and for the back office. initTestCase prepares the store and settings once, and init
 * resets bills, config and clock before each test. Further tests cover billNumberPlan and the
 * running number kept beside the bills in the same write transaction.
 */
#include "order/billnumber.h"
#include "store/entities/terminalmodel.h"

#include "cloud/backofficeaddress.h"
#include "common/appstate.h"
#include "common/errorreport.h"
#include "common/keyvaluestore.h"
#include "model/posconfigmodel.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/store.h"
#include "store/storeopen.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

using namespace zelu;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace
{

// A peer on 127.0.0.1 that keeps every request (request line and body) and answers each with
// status 200 and `reply`: the error-report service, or the back office.
class HttpSink : public QObject
{
public:
    // Listens on a free port that the system picks (port 0) on the loopback address.
    HttpSink()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            // Each connection gets its own buffer, shared by the slot's copies, that collects
            // chunks until the whole request has arrived.
            auto raw = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, raw] {
                *raw += socket->readAll();
                // Waits for the blank line that ends the headers.
                const qsizetype end = raw->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                // The header name is found in a lowercased copy, and 15 is the length of
                // "content-length:". For example "Content-Length: 12\r\n" gives " 12", trimmed to
                // 12. With no such header the body is taken to be empty.
                const qsizetype at = raw->toLower().indexOf("content-length:");
                const qsizetype length =
                    at < 0 ? 0 : raw->mid(at + 15, raw->indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                // Waits until the headers, the four-byte separator and the whole body are in the
                // buffer.
                if (raw->size() < end + 4 + length)
                    return;
                // The request line is the text before the first CRLF, e.g. "GET /path HTTP/1.1".
                requestLines.append(QString::fromUtf8(raw->left(raw->indexOf("\r\n"))));
                bodies.append(raw->mid(end + 4));
                // Every request gets status 200 with `reply` as a JSON body and Connection: close,
                // and then the socket is closed.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
                socket->disconnectFromHost();
            });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // The text of the form field of each body, decoded.
    QStringList formMessages() const
    {
        QStringList out;
        for (const QByteArray &b : bodies)
            out << QUrl::fromPercentEncoding(b.mid(b.indexOf('=') + 1));
        return out;
    }

    // The body sent back to every request; tests may replace it before requests arrive.
    QByteArray reply = "{}";
    QStringList requestLines;
    QList<QByteArray> bodies;

private:
    QTcpServer m_server;
};

// Places the date at 10:30 in local time, giving the clock value that billClock returns.
Timestamp localTime(const QDate &date)
{
    return Timestamp::fromDateTime(QDateTime(date, QTime(10, 30)));
}

} // namespace

class TestBillNumber : public QObject
{
    Q_OBJECT

private:
    // Temporary directory for the store and the settings file, removed when the test object is
    // destroyed.
    QTemporaryDir m_docs;
    std::unique_ptr<HttpSink> m_reports;
    // Saved in initTestCase, before any test replaces lastDocNumberSource, so backOfficeOverHttp
    // can put it back.
    LastDocNumberSource m_backOffice; // the terminal's own source
    // Filled by the fake source set up in run(), one entry per request.
    QStringList m_asked;              // bounds the fake back office was asked with

    // Runs billRunning against the fake back office, which answers `reply` (an error when none).
    QString run(const std::optional<QString> &reply);
    // Puts one bill per number in the global store.
    void storeBills(const QStringList &numbers);

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void numbering_data();
    void numbering();
    void fallback_data();
    void fallback();
    void plan_data();
    void plan();
    void laterSaveSeesTheNumberTakenMeanwhile();
    void keptRunningNumber_data();
    void keptRunningNumber();
    void keptNumberFollowsItsTransaction();
    void backOfficeOverHttp_data();
    void backOfficeOverHttp();
};

void TestBillNumber::initTestCase()
{
    // Points ZELUPOS_DATA_DIR at the temporary directory before the store is opened.
    QVERIFY(m_docs.isValid());
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(m_docs.path()));
    // Shop id and branch code appear at the start of each error report, as fallback() checks.
    appState().shopId = QStringLiteral("billnumber");
    appState().branchCode = QStringLiteral("B01");
    QVERIFY(objectBoxInit(terminalModel()).ok());

    m_reports = std::make_unique<HttpSink>();
    appState().appStorage = std::make_shared<KeyValueStore>(m_docs.filePath(QStringLiteral("settings.json")));
    // The token and the /notify endpoint on the sink tell the error reporter where to post.
    QVERIFY(appState().appStorage->setText(errorreport::tokenKey, QStringLiteral("report-token")).ok());
    QVERIFY(appState().appStorage->setText(errorreport::endpointKey, m_reports->url() + u"/notify"_s).ok());

    m_backOffice = lastDocNumberSource();
}

void TestBillNumber::init()
{
    // Each data row starts from an empty bill box.
    QVERIFY(objectBoxStore()->box<BillObjectBoxStruct>().removeAll().ok());
    m_asked.clear();
    m_reports->requestLines.clear();
    m_reports->bodies.clear();
    // The defaults give, for 15 March 2024, the prefix "POS2403-" with four digits, so the bound
    // is "POS2403-9999".
    posConfig().doccode = QStringLiteral("POS");
    posConfig().docformatinv = QStringLiteral("YYMM-####");
    billClock() = [] { return localTime(QDate(2024, 3, 15)); };
}

void TestBillNumber::cleanupTestCase()
{
    objectBoxCloseForTests();
    appState().appStorage.reset();
    posConfig() = PosConfigModel();
}

void TestBillNumber::storeBills(const QStringList &numbers)
{
    // Sales and returns alternate: they share one sequence.
    std::int64_t mode = 1;
    for (const QString &number : numbers) {
        BillObjectBoxStruct bill;
        bill.doc_number = number;
        bill.doc_mode = mode;
        mode = 3 - mode;
        QVERIFY(objectBoxStore()->box<BillObjectBoxStruct>().put(bill).ok());
    }
}

QString TestBillNumber::run(const std::optional<QString> &reply)
{
    // The fake source records the bound it was asked with. It answers on a later turn of the event
    // loop through singleShot on the caller's context object. A reply gives a successful text; no
    // reply gives a transport error.
    lastDocNumberSource() = [this, reply](const QString &bound, QObject *context,
                                          std::function<void(Result<QString>)> done) {
        m_asked.append(bound);
        QTimer::singleShot(0, context, [reply, done] {
            done(reply ? Result<QString>(*reply)
                       : Result<QString>(makeError(QStringLiteral("cloud.transport"),
                                                   QStringLiteral("connection refused"))));
        });
    };
    QObject context;
    std::optional<QString> number;
    billRunning(&context, [&number](const QString &n) { number = n; });
    // Waits up to five seconds for the callback; the marker text makes the comparison fail with a
    // readable value.
    if (!QTest::qWaitFor([&] { return number.has_value(); }, 5000))
        return QStringLiteral("<no answer>");
    return *number;
}

void TestBillNumber::numbering_data()
{
    QTest::addColumn<QString>("docCode");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<std::optional<QString>>("reply"); // the back office's last number
    QTest::addColumn<QString>("asked");                // bound sent to the back office, "" when not asked
    QTest::addColumn<QString>("expected");

    const QDate march(2024, 3, 15);
    const QString yymm = QStringLiteral("YYMM-####");
    const QString pos = QStringLiteral("POS");
    using S = QStringList;
    using R = std::optional<QString>;

    // In these rows the back office is asked only when the store holds no bills. Its last number
    // 0041 gives 0042.
    QTest::newRow("first number from the back office")
        << pos << yymm << march << S{} << R(u"POS2403-0041"_s) << u"POS2403-9999"_s << u"POS2403-0042"_s;
    // An empty reply means the back office knows no number, so counting starts at 0001.
    QTest::newRow("back office knows none")
        << pos << yymm << march << S{} << R(u""_s) << u"POS2403-9999"_s << u"POS2403-0001"_s;
    // Only the digits at the end of the reply count: "OLD/0007" gives 7, and the next number, 8,
    // is written with the plan's prefix and width.
    QTest::newRow("back office number read by its last digits")
        << pos << yymm << march << S{} << R(u"OLD/0007"_s) << u"POS2403-9999"_s << u"POS2403-0008"_s;
    // A reply already past four digits, 10000, continues to 10001 instead of wrapping.
    QTest::newRow("back office number past the width")
        << pos << yymm << march << S{} << R(u"POS2403-10000"_s) << u"POS2403-9999"_s << u"POS2403-10001"_s;
    QTest::newRow("running number keeps its width")
        << pos << yymm << march << S{u"POS2403-0008"_s, u"POS2403-0009"_s} << R() << u""_s
        << u"POS2403-0010"_s;
    // In April the prefix is "POS2404-", so the March bill does not count and numbering starts at
    // 0001.
    QTest::newRow("new month starts again")
        << pos << yymm << QDate(2024, 4, 1) << S{u"POS2403-0123"_s} << R() << u""_s << u"POS2404-0001"_s;
    QTest::newRow("sales and returns share the sequence")
        << pos << yymm << march << S{u"POS2403-0001"_s, u"POS2403-0002"_s, u"POS2403-0003"_s} << R() << u""_s
        << u"POS2403-0004"_s;
    // Date patterns are expanded in the doc code too: "MMDD" becomes "0305", and "YY-DD-###"
    // becomes "24-05-" with width 3. The two adjacent literals join into "030524-05-007", whose
    // running part 7 gives 008; "0305POS" has another prefix.
    QTest::newRow("date pair inside the document code") << u"MMDD"_s << u"YY-DD-###"_s << QDate(2024, 3, 5)
                                                        << S{u"0305POS"_s, u"0305"_s
                                                                           u"24-05-007"_s}
                                                        << R() << u""_s << u"030524-05-008"_s;
    // "YYYY" gives "2024", so the bill with the 2023 prefix does not count.
    QTest::newRow("four-digit year") << u"INV"_s << u"YYYY####"_s << march << S{u"INV20230099"_s} << R()
                                     << u""_s << u"INV20240001"_s;
    // After 9999 the number widens to 10000 instead of wrapping.
    QTest::newRow("past the width it widens")
        << pos << yymm << march << S{u"POS2403-9998"_s, u"POS2403-9999"_s} << R() << u""_s
        << u"POS2403-10000"_s;
    QTest::newRow("widened numbers keep counting")
        << pos << yymm << march << S{u"POS2403-9999"_s, u"POS2403-10000"_s, u"POS2403-10001"_s} << R()
        << u""_s << u"POS2403-10002"_s;
    // A stored running part wider than the format is still read: 99998 gives 99999.
    QTest::newRow("widened numbers alone in the store")
        << pos << yymm << march << S{u"POS2403-99998"_s} << R() << u""_s << u"POS2403-99999"_s;
    QTest::newRow("number in other letter case counts")
        << pos << yymm << march << S{u"POS2403-0001"_s, u"pos2403-0002"_s} << R() << u""_s
        << u"POS2403-0003"_s;
    // "00X1" is not a number, so no running part is found and numbering starts at 0001.
    QTest::newRow("unreadable running part starts at 1")
        << pos << yymm << march << S{u"POS2403-00X1"_s} << R() << u""_s << u"POS2403-0001"_s;
    QTest::newRow("bills of another prefix only")
        << pos << yymm << march << S{u"ABC-0005"_s, u"0d1c2e5a-3b7f-4c4e-9a55-0f6c1d2e3f40"_s} << R() << u""_s
        << u"POS2403-0001"_s;
    // With no '#' the width is 0 and the running part is whatever follows the prefix "INV2403": 1
    // and 2 give 3.
    QTest::newRow("format without digits counts all the same")
        << u"INV"_s << u"YYMM"_s << march << S{u"INV24031"_s, u"INV24032"_s} << R() << u""_s << u"INV24033"_s;
}

void TestBillNumber::numbering()
{
    QFETCH(QString, docCode);
    QFETCH(QString, format);
    QFETCH(QDate, date);
    QFETCH(QStringList, stored);
    QFETCH(std::optional<QString>, reply);
    QFETCH(QString, asked);
    QFETCH(QString, expected);

    posConfig().doccode = docCode;
    posConfig().docformatinv = format;
    billClock() = [date] { return localTime(date); };
    storeBills(stored);

    QCOMPARE(run(reply), expected);
    // An empty expected bound means the back office must not have been asked at all.
    QCOMPARE(m_asked, asked.isEmpty() ? QStringList() : QStringList{asked});
    // A number made without trouble posts no report.
    QCOMPARE(m_reports->formMessages(), QStringList());
}

void TestBillNumber::fallback_data()
{
    QTest::addColumn<std::optional<QString>>("reply");
    QTest::addColumn<QString>("reason"); // part of the report

    // Each reply leads to the UUID fallback; the report must contain the transport message or the
    // quoted reply.
    QTest::newRow("back office unreachable") << std::optional<QString>() << u"connection refused"_s;
    QTest::newRow("back office number too short") << std::optional<QString>(u"12"_s) << u"\"12\""_s;
    QTest::newRow("back office number without digits at its end")
        << std::optional<QString>(u"POS2403-00A1"_s) << u"\"POS2403-00A1\""_s;
}

void TestBillNumber::fallback()
{
    QFETCH(std::optional<QString>, reply);
    QFETCH(QString, reason);

    const QString number = run(reply);
    // The fallback number parses as a random (version 4) UUID.
    QCOMPARE(QUuid::fromString(number).version(), QUuid::Random);
    QCOMPARE(m_asked, QStringList{u"POS2403-9999"_s});
    // The report is posted asynchronously, so the check retries until one body has arrived.
    QTRY_COMPARE(m_reports->bodies.size(), 1);
    const QString report = m_reports->formMessages().front();
    // A report reads "ZELUPOS : shop : branch : function : …reason… : global->billRunning".
    QVERIFY2(report.startsWith(QStringLiteral("ZELUPOS : billnumber : B01 : billRunning : ")),
             qPrintable(report));
    QVERIFY2(report.contains(reason), qPrintable(report));
    QVERIFY2(report.endsWith(QStringLiteral(" : global->billRunning")), qPrintable(report));
}

void TestBillNumber::plan_data()
{
    QTest::addColumn<QString>("docCode");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("width");

    // With code "A", "YY" and "MM" become 24 and 03, and each '#', wherever it stands, adds one
    // digit: prefix "A2403", width 3.
    QTest::newRow("digits anywhere") << u"A"_s << u"#YY#MM#"_s << u"A2403"_s << 3;
    // "YYYY" is expanded before "YY", so "YYYYYY" becomes "2024" followed by "24".
    QTest::newRow("four-digit year before the two-digit one") << u""_s << u"YYYYYY-##"_s << u"202424-"_s << 2;
    // Only upper-case patterns expand: "yy" and "mm" stay as written, "DD" becomes 15.
    QTest::newRow("letter case counts") << u"yy"_s << u"mmDD##"_s << u"yymm15"_s << 2;
    QTest::newRow("no format") << u"POS"_s << u""_s << u"POS"_s << 0;
}

void TestBillNumber::plan()
{
    QFETCH(QString, docCode);
    QFETCH(QString, format);
    QFETCH(QString, prefix);
    QFETCH(int, width);

    const BillNumberPlan plan = billNumberPlan(docCode, format, QDate(2024, 3, 15));
    QCOMPARE(plan.prefix, prefix);
    QCOMPARE(plan.width, width);
    // The bound is the prefix followed by width nines; with width 0 it is the prefix alone.
    QCOMPARE(plan.bound(), prefix + QString(width, QLatin1Char('9')));
}

// The number is made from the store at the moment it is taken, so a bill saved while another
// save waited for the back office is counted.
void TestBillNumber::keptRunningNumber_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("kept"); // numbers kept one after the other, as saves keep them
    QTest::addColumn<qint64>("last");      // -1: nothing to go by

    using S = QStringList;
    // With nothing kept, the highest running number among the bills of the prefix, 5, is the last.
    QTest::newRow("a store without it goes by the bills")
        << S{u"POS2403-0001"_s, u"POS2403-0005"_s} << S{} << qint64(5);
    // The kept 2 stands because 0003 is free.
    QTest::newRow("kept and the next free")
        << S{u"POS2403-0001"_s, u"POS2403-0002"_s} << S{u"POS2403-0002"_s} << qint64(2);
    // Bills sent and removed give no number out again.
    QTest::newRow("kept ahead of the bills left")
        << S{u"POS2403-0001"_s} << S{u"POS2403-0007"_s} << qint64(7);
    // A bill stored without keeping (another terminal's import, an older program).
    QTest::newRow("the next one taken: by the bills")
        << S{u"POS2403-0003"_s, u"pos2403-0004"_s, u"POS2403-0009"_s} << S{u"POS2403-0003"_s} << qint64(9);
    // The number kept under February's prefix does not count for March, which reports 0 rather
    // than nothing.
    QTest::newRow("another prefix's kept number")
        << S{u"POS2402-0050"_s} << S{u"POS2402-0050"_s} << qint64(0);
    // keepRunningNumber succeeds for "X-17" but keeps nothing, so the March plan finds no number
    // at all.
    QTest::newRow("a number not of the prefix is not kept") << S{} << S{u"X-17"_s} << qint64(-1);
    QTest::newRow("widened past the format")
        << S{u"POS2403-9999"_s, u"POS2403-10000"_s} << S{u"POS2403-10000"_s} << qint64(10000);
}

// The running number the bill saving keeps beside the bills stands for the bills as long as the
// number after it is free; otherwise the bills themselves are read.
void TestBillNumber::keptRunningNumber()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, kept);
    QFETCH(qint64, last);
    QTemporaryDir dir;
    // A store of its own in a fresh directory, apart from the global store the other tests use.
    auto store = std::move(openTerminalStore(dir.path()).value());
    const BillNumberPlan march =
        billNumberPlan(QStringLiteral("POS"), QStringLiteral("YYMM-####"), QDate(2024, 3, 15));
    for (const QString &number : stored) {
        BillObjectBoxStruct bill;
        bill.doc_number = number;
        QVERIFY(store->box<BillObjectBoxStruct>().put(bill).ok());
    }
    for (const QString &number : kept) {
        // Each kept number is kept under the plan of its own month, so February numbers go under
        // "POS2402-".
        const BillNumberPlan plan = billNumberPlan(
            QStringLiteral("POS"), QStringLiteral("YYMM-####"),
            number.startsWith(QStringLiteral("POS2402")) ? QDate(2024, 2, 1) : QDate(2024, 3, 1));
        QVERIFY(keepRunningNumber(*store, plan, number).ok());
    }
    const auto found = lastStoredRunningNumber(*store, march);
    QVERIFY(found.ok());
    // An empty optional, meaning nothing to go by, is shown as -1.
    QCOMPARE(found->value_or(-1), last);
}

// The kept number is written in the bill's own transaction: a save that fails keeps nothing, a
// save that succeeds keeps its number across a restart.
void TestBillNumber::keptNumberFollowsItsTransaction()
{
    QTemporaryDir dir;
    auto store = std::move(openTerminalStore(dir.path()).value());
    const BillNumberPlan plan =
        billNumberPlan(QStringLiteral("POS"), QStringLiteral("YYMM-####"), QDate(2024, 3, 15));
    // Puts the bill and keeps its number in one write transaction; with `fails` set, the
    // transaction returns an error after both writes.
    const auto save = [&store, &plan](const QString &number, bool fails) {
        return store->runInWriteTransaction([&]() -> VoidResult {
            BillObjectBoxStruct bill;
            bill.doc_number = number;
            if (auto put = store->box<BillObjectBoxStruct>().put(bill); !put)
                return put.error();
            if (VoidResult kept = keepRunningNumber(*store, plan, number); !kept)
                return kept;
            if (fails)
                return makeError(QStringLiteral("test.failed"), QStringLiteral("the save fails late"));
            return {};
        });
    };
    QVERIFY(save(QStringLiteral("POS2403-0001"), false).ok());
    // The failed save is rolled back, so the kept number stays at 1.
    QVERIFY(!save(QStringLiteral("POS2403-0002"), true).ok());
    QCOMPARE(lastStoredRunningNumber(*store, plan).value(), std::optional<qint64>(1));
    QVERIFY(save(QStringLiteral("POS2403-0002"), false).ok());

    // Closing and reopening the store shows that the kept number was written to disk.
    store.reset();
    store = std::move(openTerminalStore(dir.path()).value());
    // The number is kept under "billnumber/" plus the lowercased prefix, as the text "2".
    QCOMPARE(store->keptValue(QStringLiteral("billnumber/pos2403-")).value(), std::optional<QByteArray>("2"));
    QCOMPARE(lastStoredRunningNumber(*store, plan).value(), std::optional<qint64>(2));
}

void TestBillNumber::laterSaveSeesTheNumberTakenMeanwhile()
{
    std::function<void(Result<QString>)> pending;
    // The fake source holds on to the callback without answering, so the test decides when the
    // back office replies.
    lastDocNumberSource() = [&pending](const QString &, QObject *,
                                       std::function<void(Result<QString>)> done) {
        pending = std::move(done);
    };
    QObject context;
    std::optional<BillNumberSeed> seed;
    // prepareBillNumber delivers a seed that holds the back office's answer; the number itself is
    // taken later.
    prepareBillNumber(&context, [&seed](const BillNumberSeed &s) { seed = s; });
    // Waits until the source has been asked, so `pending` holds the callback.
    QTRY_VERIFY(pending != nullptr);

    storeBills({u"POS2403-0007"_s}); // saved meanwhile
    // The back office answers 5, below the 7 that was stored while it was waited for.
    pending(QStringLiteral("POS2403-0005"));
    QVERIFY(seed.has_value());
    QCOMPARE(seed->backOfficeLast, std::optional<qint64>(5));
    // takeBillNumber reads the store at this moment, so the stored 7 is counted over the back
    // office's 5 and the number is 0008.
    const auto number = takeBillNumber(*objectBoxStore(), *seed);
    QVERIFY(number.ok());
    QCOMPARE(*number, QStringLiteral("POS2403-0008"));
}

void TestBillNumber::backOfficeOverHttp_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("expected"); // "" for a UUID

    QTest::newRow("last number") << QByteArray(R"({"success":true,"error":false,"data":"POS2403-0041"})")
                                 << u"POS2403-0042"_s;
    // A null data, or data that is not text, counts as "none known" and starts at 0001; an error
    // reply gives the UUID.
    QTest::newRow("none known") << QByteArray(R"({"success":true,"data":null})") << u"POS2403-0001"_s;
    QTest::newRow("data that is no text") << QByteArray(R"({"success":true,"data":41})") << u"POS2403-0001"_s;
    QTest::newRow("error reply") << QByteArray(R"({"success":false,"error":{"code":"E1","message":"down"}})")
                                 << u""_s;
}

// The terminal's own source asks the back office for this terminal's last number up to the bound.
void TestBillNumber::backOfficeOverHttp()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, expected);

    HttpSink office;
    office.reply = reply;
    // The base URL override sends the back-office request to the sink, and posConfig's code
    // becomes the posid parameter.
    qputenv(cloud::kBaseUrlOverrideEnv, office.url().toUtf8());
    posConfig().code = QStringLiteral("POS 01");
    // Puts back the source that initTestCase saved, so the real HTTP request is made.
    lastDocNumberSource() = m_backOffice;

    QObject context;
    std::optional<QString> number;
    billRunning(&context, [&number](const QString &n) { number = n; });
    QTRY_VERIFY(number.has_value());
    // The override and the code are cleared before the comparisons, which return early on failure.
    qunsetenv(cloud::kBaseUrlOverrideEnv);
    posConfig().code.clear();

    // The space in "POS 01" is percent-encoded, and maxdocno carries the bound "POS2403-9999".
    QCOMPARE(
        office.requestLines,
        QStringList{
            u"GET /transaction/sale-invoice/last-pos-docno?posid=POS%2001&maxdocno=POS2403-9999 HTTP/1.1"_s});
    if (expected.isEmpty())
        QCOMPARE(QUuid::fromString(*number).version(), QUuid::Random);
    else
        QCOMPARE(*number, expected);
}

QTEST_GUILESS_MAIN(TestBillNumber)
#include "tst_billnumber.moc"
