#include "payment/edcsale.h"

#include "common/appstate.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zelu;
using namespace zelu::edc;
using namespace Qt::StringLiterals;

namespace
{

QByteArray field(const QByteArray &type, const QByteArray &value)
{
    return type + bcdLength(int(value.size())) + value + FS;
}

// The value of field `type` of a request frame.
QByteArray requestField(const QByteArray &request, const QByteArray &type)
{
    for (qsizetype p = 21; p + 4 <= request.size() - 2;) {
        const int size = bcdSize(request.mid(p + 2, 2));
        if (request.mid(p, 2) == type)
            return request.mid(p + 4, size);
        p += 4 + size + 1;
    }
    return {};
}

// How the terminal in memory answers a request: with a response code, the request's transaction
// code unless another is given, and the request's amount unless another is given (an empty one
// leaves the field out).
QByteArray reply(const QByteArray &request, const QByteArray &code = "00",
                 const QByteArray &otherTransaction = {},
                 const std::optional<QByteArray> &otherAmount = std::nullopt)
{
    const QByteArray transaction = otherTransaction.isEmpty() ? request.mid(15, 2) : otherTransaction;
    QByteArray data = QByteArray("6000000000") + "10" + transaction + code + "0" + FS;
    if (code == "00")
        data += field("01", "APP001") + field("30", "5500000000000004") + field("D2", "MASTER");
    const QByteArray amount = otherAmount.value_or(requestField(request, "40"));
    if (!amount.isEmpty())
        data += field("40", amount);
    data += field("R1", requestField(request, "R1")) + field("R2", requestField(request, "R2"));
    QByteArray frame = STX + bcdLength(int(data.size())) + data + ETX;
    return frame + lrcXor(frame);
}

// The plainest approval a terminal gives: our transaction code, "00", the approval code and the
// masked card number, and nothing echoed.
QByteArray plainApproval(const QByteArray &request)
{
    const QByteArray data = QByteArray("6000000000") + "10" + request.mid(15, 2) + "00" + "0" + FS +
                            field("01", "APP001") + field("30", "XXXXXXXXXXXX0004");
    QByteArray frame = STX + bcdLength(int(data.size())) + data + ETX;
    return frame + lrcXor(frame);
}

// An approval of the request with another first reference.
QByteArray otherRef1(const QByteArray &request)
{
    QByteArray frame = reply(request);
    const QByteArray ours = requestField(request, "R1");
    frame.replace(ours, QByteArray(ours.size(), '9'));
    frame.chop(1);
    return frame + lrcXor(frame);
}

using Answer = std::function<QByteArray(const QByteArray &request)>;

// A terminal in memory: answers the first request it gets with the scripted bytes.
// Bytes the terminal sends after a request, each piece this many milliseconds after the request.
using TimedAnswer = std::function<QList<std::pair<int, QByteArray>>(const QByteArray &request)>;

struct FakeState {
    Answer answer;
    TimedAnswer timed;
    Link *link = nullptr; // the link opened last
    QString openError;
    QStringList drivers = {QStringLiteral("ttyACM0")};
    QList<QByteArray> sent;
    int opens = 0;
    bool open = false;
};

class FakeLink : public Link
{
public:
    explicit FakeLink(FakeState *state) : m_state(state) {}
    ~FakeLink() override { close(); }
    Result<QStringList> listDrivers() override { return m_state->drivers; }
    VoidResult open(const QString &) override
    {
        if (!m_state->openError.isEmpty())
            return makeError(QStringLiteral("edc.open"), m_state->openError);
        ++m_state->opens;
        m_state->open = true;
        m_state->link = this;
        return {};
    }
    VoidResult send(const QByteArray &bytes) override
    {
        m_state->sent.append(bytes);
        const QByteArray answer = m_state->answer ? m_state->answer(bytes) : QByteArray();
        if (!answer.isEmpty())
            QTimer::singleShot(0, this, [this, answer] { Q_EMIT received(answer); });
        if (m_state->timed)
            for (const auto &[delay, piece] : m_state->timed(bytes))
                QTimer::singleShot(delay, this, [this, piece] { Q_EMIT received(piece); });
        return {};
    }
    void close() override { m_state->open = false; }
    bool isOpen() const override { return m_state->open; }

private:
    FakeState *m_state;
};

Sale::Timing fast()
{
    Sale::Timing t;
    t.sendDelayMs = 1;
    t.silenceMs = 300;
    t.successHoldMs = 5;
    t.closeDelayMs = 5;
    t.quietMs = 20;
    return t;
}

} // namespace

Q_DECLARE_METATYPE(Answer)

class TestEdcSale : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_state = FakeState{};
        linkFactory() = [this] { return std::make_unique<FakeLink>(&m_state); };
        edcDeviceName() = QStringLiteral("ttyACM0");
    }
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        appState().appStorage =
            std::make_shared<KeyValueStore>(m_dir.filePath(QStringLiteral("settings.json")));
    }
    void cleanup() { linkFactory() = nullptr; }
    void outcomes_data();
    void outcomes();
    void failsBeforeSending_data();
    void failsBeforeSending();
    void referencesHaveTheirForm();
    void driverListing();
    void damagedApprovalPaysAndNeverRefuses_data();
    void damagedApprovalPaysAndNeverRefuses();
    void anEarlierRequestsAnswerPaysNothingHere_data();
    void anEarlierRequestsAnswerPaysNothingHere();

private:
    QTemporaryDir m_dir;
    FakeState m_state;
};

// What the terminal answers and what the sale makes of it. Only the terminal ends a sale it
// holds: whatever it sends that does not answer the request (noise, a damaged frame, a reply to
// another request or of another code) changes nothing, so the request stays held until the
// terminal's time-out lets the cashier leave, and an approval that comes after that is still
// reported.
void TestEdcSale::outcomes_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("early"); // an approval of this very request is heard before it is sent
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("approvals");

    const QByteArray ack(1, ACK);
    auto answer = [ack](std::function<QByteArray(const QByteArray &)> frames) -> Answer {
        return [ack, frames](const QByteArray &request) -> QByteArray { return ack + frames(request); };
    };
    const int held = int(SaleStatus::Waiting);
    const Answer approve = answer([](const QByteArray &r) -> QByteArray { return reply(r); });
    QTest::newRow("approved") << approve << false << int(SaleStatus::Success) << 1;
    QTest::newRow("approved reply repeated")
        << answer([](const QByteArray &r) -> QByteArray { return reply(r) + reply(r); }) << false
        << int(SaleStatus::Success) << 1;
    QTest::newRow("approval code and card number only")
        << answer(plainApproval) << false << int(SaleStatus::Success) << 1;
    QTest::newRow("approval without amount")
        << answer([](const QByteArray &r) -> QByteArray { return reply(r, "00", {}, QByteArray()); }) << false
        << int(SaleStatus::Success) << 1;
    QTest::newRow("EOT, then the approval")
        << answer([](const QByteArray &r) -> QByteArray { return '\x04' + reply(r); }) << false
        << int(SaleStatus::Success) << 1;
    QTest::newRow("a damaged approval, then the approval") << answer([](const QByteArray &r) -> QByteArray {
        QByteArray bad = reply(r);
        bad.back() = char(bad.back() ^ 1);
        return bad + reply(r);
    }) << false << int(SaleStatus::Success) << 1;
    QTest::newRow("declined") << answer([](const QByteArray &r) -> QByteArray { return reply(r, "ND"); })
                              << false << int(SaleStatus::Cancel) << 0;
    QTest::newRow("declined, then an approval")
        << answer([](const QByteArray &r) -> QByteArray { return reply(r, "ND") + reply(r); }) << false
        << int(SaleStatus::Cancel) << 0;
    QTest::newRow("NAK") << Answer([](const QByteArray &) { return QByteArray(1, NAK); }) << false
                         << int(SaleStatus::DuplicateSend) << 0;
    QTest::newRow("NAK, then the approval after all")
        << Answer([](const QByteArray &r) -> QByteArray { return QByteArray(1, NAK) + reply(r); }) << false
        << int(SaleStatus::Success) << 1;
    // A damaged length puts the frame's tail, here a NAK in the card holder's name, between units.
    QTest::newRow("a length-damaged approval with a NAK inside, then the approval")
        << answer([](const QByteArray &r) -> QByteArray {
               QByteArray good = reply(r);
               QByteArray bad = good;
               const qsizetype name = bad.indexOf("MASTER");
               bad[name + 5] = NAK;
               // Short by just enough that the declared frame ends before the NAK.
               const QByteArray length = bcdLength(bcdSize(bad.mid(1, 2)) - int(bad.size() - name - 5));
               bad[1] = length[0];
               bad[2] = length[1];
               bad.back() = lrcXor(bad.left(bad.size() - 1));
               return bad + reply(r);
           })
        << false << int(SaleStatus::Success) << 1;
    QTest::newRow("silence") << Answer() << false << int(SaleStatus::Noting) << 0;
    QTest::newRow("ACK and silence") << Answer([ack](const QByteArray &) { return ack; }) << false << held
                                     << 0;
    QTest::newRow("wrong check byte") << answer([](const QByteArray &r) -> QByteArray {
        QByteArray bad = reply(r);
        bad.back() = char(bad.back() ^ 1);
        return bad;
    }) << false << held << 0;
    QTest::newRow("other response code")
        << answer([](const QByteArray &r) -> QByteArray { return reply(r, "51"); }) << false << held << 0;
    QTest::newRow("1.00 approved on 150.00") << answer([](const QByteArray &r) -> QByteArray {
        return reply(r, "00", {}, QByteArray("000000000100"));
    }) << false << held << 0;
    QTest::newRow("approval of a void")
        << answer([](const QByteArray &r) -> QByteArray { return reply(r, "00", "26"); }) << false << held
        << 0;
    QTest::newRow("approval of another first reference") << answer(otherRef1) << false << held << 0;
    QTest::newRow("decline of a void")
        << answer([](const QByteArray &r) -> QByteArray { return reply(r, "ND", "26"); }) << false << held
        << 0;
    QTest::newRow("approval before the request, then silence")
        << Answer() << true << int(SaleStatus::Noting) << 0;
}

void TestEdcSale::outcomes()
{
    QFETCH(Answer, answer);
    QFETCH(bool, early);
    QFETCH(int, status);
    QFETCH(int, approvals);
    m_state.answer = answer;
    Sale::Timing timing = fast();
    if (early)
        timing.sendDelayMs = 50;
    const bool held = SaleStatus(status) == SaleStatus::Noting || SaleStatus(status) == SaleStatus::Waiting;

    Sale sale(SaleKind::card, 15000, timing);
    QSignalSpy approved(&sale, &Sale::approved);
    QSignalSpy finished(&sale, &Sale::finished);
    QSignalSpy silence(&sale, &Sale::silenceElapsed);
    sale.start();
    QVERIFY(m_state.open);
    if (early) {
        // What the terminal would answer to this very request, heard before it was sent.
        const QByteArray request = saleRequest(SaleKind::card, 15000, sale.ref1(), sale.ref2());
        Q_EMIT m_state.link->received(QByteArray(1, ACK) + reply(request));
    }
    if (held)
        QTRY_COMPARE(silence.size(), 1);
    QTRY_COMPARE(int(sale.status()), status);
    QCOMPARE(m_state.sent.size(), 1);
    QCOMPARE(m_state.sent.first(), saleRequest(SaleKind::card, 15000, sale.ref1(), sale.ref2()));
    QCOMPARE(approved.size(), approvals);
    if (approvals)
        QCOMPARE(approved.first().first().value<Reply>().cardLastFour, QStringLiteral("0004"));
    if (held) {
        // The terminal still holds the request: the port stays open and the sale has not ended.
        QVERIFY(sale.terminalHoldsRequest());
        QVERIFY(sale.silent());
        QVERIFY(m_state.open);
        QCOMPARE(finished.size(), 0);
        // The cashier leaves; the sale listens on, and a late approval is still reported.
        sale.abandon();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().value<SaleStatus>(), SaleStatus(status));
        QVERIFY(m_state.open);
        Q_EMIT m_state.link->received(reply(m_state.sent.first()));
        QCOMPARE(approved.size(), 1);
        QVERIFY(sale.left());
        QCOMPARE(sale.status(), SaleStatus::Success);
        QVERIFY(!m_state.open);
        QTest::qWait(20);
        QCOMPARE(finished.size(), 1); // the page was told once, when it was left
        return;
    }
    if (SaleStatus(status) == SaleStatus::DuplicateSend) {
        // A refusal ends the page, not the listening: the terminal may still answer.
        QVERIFY(m_state.open);
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(sale.terminalHoldsRequest());
        sale.abandon();
        QVERIFY(m_state.open);
        Q_EMIT m_state.link->received(QByteArray(1, ACK) + reply(m_state.sent.first()));
        QCOMPARE(approved.size(), 1);
        QCOMPARE(sale.status(), SaleStatus::Success);
        QVERIFY(!m_state.open);
        QCOMPARE(finished.size(), 1);
        return;
    }
    // The port is freed as soon as the outcome is known.
    QVERIFY(!m_state.open);
    QCOMPARE(silence.size(), 0);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<SaleStatus>(), SaleStatus(status));
    QCOMPARE(approved.size(), approvals);
}

void TestEdcSale::failsBeforeSending_data()
{
    QTest::addColumn<qint64>("satang");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("drivers");
    QTest::addColumn<QString>("openError");
    QTest::addColumn<QString>("message");

    QTest::newRow("zero amount") << qint64(0) << u"ttyACM0"_s << QStringList{u"ttyACM0"_s} << u""_s
                                 << u"amount"_s;
    QTest::newRow("no terminal") << qint64(100) << u""_s << QStringList{} << u""_s
                                 << u"Please select device"_s;
    QTest::newRow("port will not open") << qint64(100) << u"ttyACM0"_s << QStringList{u"ttyACM0"_s}
                                        << u"busy"_s << u"Failed to connect to the device: busy"_s;
}

void TestEdcSale::failsBeforeSending()
{
    QFETCH(qint64, satang);
    QFETCH(QString, device);
    QFETCH(QStringList, drivers);
    QFETCH(QString, openError);
    QFETCH(QString, message);
    edcDeviceName() = device;
    m_state.drivers = drivers;
    m_state.openError = openError;

    Sale sale(SaleKind::qr, satang, fast());
    sale.start();
    QCOMPARE(sale.status(), SaleStatus::Error);
    QVERIFY2(sale.message().contains(message), qPrintable(sale.message()));
    QVERIFY(m_state.sent.isEmpty());
}

void TestEdcSale::referencesHaveTheirForm()
{
    const QString r1 = Sale::makeRef1();
    QCOMPARE(r1.size(), 17);
    QVERIFY(r1.toStdString().find_first_not_of("0123456789") == std::string::npos);
    const QString r2 = Sale::makeRef2();
    QCOMPARE(r2.size(), 12);
    QVERIFY(r2.toStdString().find_first_not_of("0123456789abcdef") == std::string::npos);
    QVERIFY(Sale::makeRef2() != r2);
}

void TestEdcSale::driverListing()
{
    edcDeviceName().clear();
    m_state.drivers = {QStringLiteral("ttyACM0"), QStringLiteral("ttyACM1"), QStringLiteral("ttyUSB0")};
    QVERIFY(getListOfAvailableDrivers().ok());
    QCOMPARE(driversAvailableList(), m_state.drivers);
    QCOMPARE(edcDeviceName(), QStringLiteral("ttyACM0"));
    QCOMPARE(m_state.opens, 1);
    QVERIFY(!m_state.open);

    QVERIFY(connectToDevice(QStringLiteral("ttyACM1")).ok());
    QCOMPARE(edcDeviceName(), QStringLiteral("ttyACM1"));
    QVERIFY(connectToDevice(QString()).ok()); // nothing happens
    QCOMPARE(edcDeviceName(), QStringLiteral("ttyACM1"));

    m_state.openError = QStringLiteral("gone");
    QVERIFY(!connectToDevice(QStringLiteral("ttyUSB0")).ok());
    QCOMPARE(edcDeviceName(), QString());

    m_state.drivers.clear();
    m_state.openError.clear();
    QVERIFY(getListOfAvailableDrivers().ok());
    QCOMPARE(edcDeviceName(), QString());
    QCOMPARE(driversAvailableList(), QStringList());

    // The terminal connected last is connected again at the next start.
    QVERIFY(restoreConnectedDevice().ok());
    QCOMPARE(edcDeviceName(), QStringLiteral("ttyACM1"));
}

// An approval for a 15-digit card (its field length reads 0x15, a NAK) whose STX is lost or
// flipped, or that pauses past the quiet time, neither refuses nor ends the sale: the paused one
// pays when its rest arrives, a damaged one when the terminal repeats it. A NAK-valued byte of
// noise while the customer is at the PIN pad (after the ACK) changes nothing either. A lone NAK
// instead of the ACK is still a refusal. Names of 1 to 26 letters.
void TestEdcSale::damagedApprovalPaysAndNeverRefuses_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("status");
    QTest::newRow("STX lost") << u"lost"_s << int(SaleStatus::Success);
    QTest::newRow("STX flipped") << u"flipped"_s << int(SaleStatus::Success);
    QTest::newRow("paused in the card number's length") << u"pausedAtLength"_s << int(SaleStatus::Success);
    QTest::newRow("paused past the quiet time") << u"paused"_s << int(SaleStatus::Success);
    QTest::newRow("a lone NAK after the ACK, then the approval")
        << u"nakAfterAck"_s << int(SaleStatus::Success);
    // The terminal answers the request at once, with its ACK or its NAK: once anything else was
    // heard first (an ACK lost in noise), a lone NAK is noise too.
    QTest::newRow("ACK and a NAK of noise together, a lone NAK, then the approval")
        << u"ackLostThenNak"_s << int(SaleStatus::Success);
    QTest::newRow("the ACK flipped, a lone NAK, then the approval")
        << u"ackFlippedThenNak"_s << int(SaleStatus::Success);
    QTest::newRow("a lone NAK") << u"nak"_s << int(SaleStatus::DuplicateSend);
}

void TestEdcSale::damagedApprovalPaysAndNeverRefuses()
{
    QFETCH(QString, damage);
    QFETCH(int, status);
    const Sale::Timing timing = fast();
    const int pause = timing.quietMs * 3;
    for (int nameLength = 1; nameLength <= 26; ++nameLength) {
        m_state = FakeState{};
        m_state.timed = [&](const QByteArray &request) -> QList<std::pair<int, QByteArray>> {
            QByteArray data =
                QByteArray("6000000000") + "10" + request.mid(15, 2) + "00" + "0" + FS +
                field("01", "APP001") + field("30", "411111111111111") + field("D2", "VISA") +
                field("D5", QByteArray(nameLength, 'N')) + field("40", requestField(request, "40")) +
                field("R1", requestField(request, "R1")) + field("R2", requestField(request, "R2"));
            QByteArray approval = STX + bcdLength(int(data.size())) + data + ETX;
            approval += lrcXor(approval);
            const QByteArray ack(1, ACK);
            if (damage == u"nak"_s)
                return {{0, QByteArray(1, NAK)}};
            if (damage == u"nakAfterAck"_s) // alone on the line past the quiet time
                return {{0, ack}, {pause, QByteArray(1, NAK)}, {3 * pause, approval}};
            if (damage == u"ackLostThenNak"_s)
                return {{0, ack + NAK}, {pause, QByteArray(1, NAK)}, {3 * pause, approval}};
            if (damage == u"ackFlippedThenNak"_s)
                return {
                    {0, QByteArray(1, char(ACK ^ 0x80))}, {pause, QByteArray(1, NAK)}, {3 * pause, approval}};
            if (damage == u"lost"_s)
                return {{0, ack}, {pause, approval.mid(1)}, {2 * pause, approval}};
            if (damage == u"flipped"_s) {
                QByteArray bad = approval;
                bad[0] = char(STX ^ (1 << (nameLength % 8)));
                return {{0, ack}, {pause, bad + approval}};
            }
            // Paused inside the frame: right before the card number's length byte 0x15, or
            // somewhere along it.
            const qsizetype at = damage == u"pausedAtLength"_s
                                     ? approval.indexOf(QByteArray(QByteArray("30") + bcdLength(15))) + 3
                                     : 1 + (nameLength * 7) % (approval.size() - 1);
            return {{0, ack}, {pause, approval.left(at)}, {2 * pause, approval.mid(at)}};
        };
        Sale sale(SaleKind::card, 15000, timing);
        QSignalSpy approved(&sale, &Sale::approved);
        QList<SaleStatus> seen;
        connect(&sale, &Sale::statusChanged, this, [&seen](SaleStatus s) { seen << s; });
        sale.start();
        QTRY_COMPARE(int(sale.status()), status);
        QCOMPARE(approved.size(), status == int(SaleStatus::Success) ? 1 : 0);
        if (status == int(SaleStatus::Success))
            QVERIFY2(!seen.contains(SaleStatus::DuplicateSend), qPrintable(QString::number(nameLength)));
    }
}

namespace
{

// An answer of the terminal: a response code, an approval code for an approval, and the amount
// and references of `echoOf` when given (else only the transaction code says what it answers).
QByteArray answerFrame(const QByteArray &transaction, const QByteArray &code, const QByteArray &approval,
                       const QByteArray &echoOf = {})
{
    QByteArray data = QByteArray("6000000000") + "10" + transaction + code + "0" + FS;
    if (code == "00")
        data += field("01", approval) + field("30", "XXXXXXXXXXXX0004");
    if (!echoOf.isEmpty())
        data += field("40", requestField(echoOf, "40")) + field("R1", requestField(echoOf, "R1")) +
                field("R2", requestField(echoOf, "R2"));
    QByteArray frame = STX + bcdLength(int(data.size())) + data + ETX;
    return frame + lrcXor(frame);
}

} // namespace

// A card sale A of 350.00 is left while the terminal holds it; sale B of 120.00 starts; then the
// terminal answers. What fits only A's request pays nothing on B and is told as A's; a plain
// approval that fits both waits for the cashier while B goes on waiting; two different plain
// approvals are A's and then B's (the terminal answers in order); a plain decline is A's. Once
// the terminal has answered B's own request, A's is over: the next sale takes a plain approval
// at once.
void TestEdcSale::anEarlierRequestsAnswerPaysNothingHere_data()
{
    QTest::addColumn<bool>("qr");           // B is a QR sale
    QTest::addColumn<QStringList>("sends"); // the terminal's answers, in order
    QTest::addColumn<QString>("cashier");   // the cashier's answer to a question: "this", "earlier"
    QTest::addColumn<int>("earlierTold");   // approvals told as A's
    QTest::addColumn<int>("asked");         // questions put to the cashier
    QTest::addColumn<QString>("bPaidWith"); // B's approval code; "" while B still waits
    QTest::addColumn<bool>("nextIsPlain");  // a later sale then takes a plain approval at once

    const QStringList none;
    QTest::newRow("A's echoing approval, then B's")
        << false << QStringList{u"echoA AAA"_s, u"echoB BBB"_s} << u""_s << 1 << 0 << u"BBB"_s << true;
    QTest::newRow("A's plain approval, the cashier says A's, then B's plain")
        << false << QStringList{u"plain AAA"_s, u"cashier"_s, u"plain BBB"_s} << u"earlier"_s << 1 << 1
        << u"BBB"_s << true;
    QTest::newRow("A's plain approval, the cashier says B's")
        << false << QStringList{u"plain AAA"_s, u"cashier"_s} << u"this"_s << 0 << 1 << u"AAA"_s << true;
    QTest::newRow("two plain approvals: A's, then B's")
        << false << QStringList{u"plain AAA"_s, u"plain BBB"_s} << u""_s << 1 << 1 << u"BBB"_s << true;
    QTest::newRow("A's plain approval repeated")
        << false << QStringList{u"plain AAA"_s, u"plain AAA"_s} << u""_s << 0 << 1 << u""_s << false;
    QTest::newRow("A's plain approval, then B's echoing")
        << false << QStringList{u"plain AAA"_s, u"echoB BBB"_s} << u""_s << 1 << 1 << u"BBB"_s << true;
    QTest::newRow("a plain decline, then B's plain approval")
        << false << QStringList{u"decline"_s, u"plain BBB"_s} << u""_s << 0 << 0 << u"BBB"_s << true;
    QTest::newRow("A's plain card approval on a QR sale")
        << true << QStringList{u"plain AAA"_s} << u""_s << 1 << 0 << u""_s << true;
}

void TestEdcSale::anEarlierRequestsAnswerPaysNothingHere()
{
    QFETCH(bool, qr);
    QFETCH(QStringList, sends);
    QFETCH(QString, cashier);
    QFETCH(int, earlierTold);
    QFETCH(int, asked);
    QFETCH(QString, bPaidWith);
    QFETCH(bool, nextIsPlain);
    edcDeviceName() = u"ttyACM-"_s + QString::fromLatin1(QTest::currentDataTag());
    m_state.answer = [](const QByteArray &) { return QByteArray(1, ACK); };

    auto a = std::make_unique<Sale>(SaleKind::card, 35000, fast());
    a->start();
    QTRY_COMPARE(int(a->status()), int(SaleStatus::Waiting));
    a->abandon();
    QVERIFY(a->terminalHoldsRequest());
    const QByteArray requestA = m_state.sent.at(0);
    a.reset(); // the next sale takes the port

    Sale b(qr ? SaleKind::qr : SaleKind::card, 12000, fast());
    QSignalSpy approved(&b, &Sale::approved);
    QSignalSpy told(&b, &Sale::earlierApproved);
    QSignalSpy question(&b, &Sale::approvalUnclaimed);
    b.start();
    QTRY_COMPARE(int(b.status()), int(SaleStatus::Waiting));
    QCOMPARE(b.earlierRequests().size(), 1);
    const QByteArray requestB = m_state.sent.at(1);
    for (const QString &send : sends) {
        const QByteArray code = send.section(u' ', 1).toLatin1();
        if (send == u"cashier"_s) {
            QVERIFY(b.hasUnclaimedApproval());
            QCOMPARE(b.unclaimedEarlier().size(), 1);
            QCOMPARE(b.unclaimedEarlier().first().satang, qint64(35000));
            if (cashier == u"this"_s)
                b.claimUnclaimed();
            else
                b.assignUnclaimed(0);
            QVERIFY(!b.hasUnclaimedApproval());
        } else if (send.startsWith(u"echoA"_s)) {
            Q_EMIT m_state.link->received(answerFrame("20", "00", code, requestA));
        } else if (send.startsWith(u"echoB"_s)) {
            Q_EMIT m_state.link->received(answerFrame(requestB.mid(15, 2), "00", code, requestB));
        } else if (send.startsWith(u"plain"_s)) {
            Q_EMIT m_state.link->received(answerFrame("20", "00", code));
        } else if (send == u"decline"_s) {
            Q_EMIT m_state.link->received(answerFrame("20", "ND", {}));
        }
    }
    QCOMPARE(told.size(), earlierTold);
    for (const auto &call : told) {
        QCOMPARE(call.at(0).value<LeftRequest>().satang, qint64(35000));
        QCOMPARE(call.at(1).value<Reply>().approvalCode, u"AAA"_s);
    }
    QCOMPARE(question.size(), asked);
    if (bPaidWith.isEmpty()) {
        QCOMPARE(int(b.status()), int(SaleStatus::Waiting));
        QCOMPARE(approved.size(), 0);
    } else {
        QCOMPARE(int(b.status()), int(SaleStatus::Success));
        QCOMPARE(approved.size(), 1);
        QCOMPARE(approved.first().first().value<Reply>().approvalCode, bPaidWith);
    }
    if (!nextIsPlain)
        return;
    if (b.status() != SaleStatus::Success) {
        // B's own approval ends A's request as well.
        Q_EMIT m_state.link->received(answerFrame(requestB.mid(15, 2), "00", "BBB", requestB));
        QCOMPARE(int(b.status()), int(SaleStatus::Success));
    }
    Sale c(SaleKind::card, 5000, fast());
    QSignalSpy cApproved(&c, &Sale::approved);
    QSignalSpy cQuestion(&c, &Sale::approvalUnclaimed);
    c.start();
    QTRY_COMPARE(int(c.status()), int(SaleStatus::Waiting));
    QVERIFY(c.earlierRequests().isEmpty());
    Q_EMIT m_state.link->received(answerFrame("20", "00", "CCC"));
    QCOMPARE(cApproved.size(), 1);
    QCOMPARE(cQuestion.size(), 0);
}

QTEST_GUILESS_MAIN(TestEdcSale)
#include "tst_edcsale.moc"
