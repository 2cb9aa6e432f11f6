#include "payment/edcframe.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zelu;
using namespace zelu::edc;
using namespace Qt::StringLiterals;

namespace
{

QByteArray hex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

QByteArray field(const QByteArray &type, const QByteArray &value)
{
    return type + bcdLength(int(value.size())) + value + FS;
}

// A reply frame with a response code and fields, its length and check byte correct.
QByteArray reply(const QByteArray &code, const QByteArray &fields = {})
{
    QByteArray data = QByteArray("6000000000") + "10" + "20" + code + "0" + FS + fields;
    QByteArray frame = STX + bcdLength(int(data.size())) + data + ETX;
    return frame + lrcXor(frame);
}

QByteArray withCheck(QByteArray frameWithoutCheck)
{
    return frameWithoutCheck + lrcXor(frameWithoutCheck);
}

const QByteArray kApprovedFields = field("01", "A1B2C3") + field("30", "4111111111111111") +
                                   field("65", "000123") + field("D2", " VISA ") +
                                   field("D5", "  SOMCHAI J  ") + field("R1", "20261214120000123");

} // namespace

class TestEdcFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void request_data();
    void request();
    void bcd_data();
    void bcd();
    void parse_data();
    void parse();
    void assemblerJoinsPieces();
    void assemblerReportsBrokenUnits_data();
    void assemblerReportsBrokenUnits();
    void assemblerReadsOnAfterNoise_data();
    void assemblerReadsOnAfterNoise();
    void cardNumberKeepsLastFour_data();
    void cardNumberKeepsLastFour();
    void replyMustAnswerTheRequest_data();
    void replyMustAnswerTheRequest();
    void damagedApprovalYieldsNothingFromInside_data();
    void damagedApprovalYieldsNothingFromInside();
    void loneAckAndNakBetweenFrames_data();
    void loneAckAndNakBetweenFrames();
    void approvalDamagedAtItsStartOrPaused_data();
    void approvalDamagedAtItsStartOrPaused();
    void anyOneByteOfAnApprovalDamaged_data();
    void anyOneByteOfAnApprovalDamaged();
};

void TestEdcFrame::request_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("satang");
    QTest::addColumn<QString>("ref1");
    QTest::addColumn<QString>("ref2");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("card 150.00, no references")
        << int(SaleKind::card) << qint64(15000) << QString() << QString()
        << hex("02 00 35 36 30 30 30 30 30 30 30 30 30 31 30 32 30 30 30 30 1C 34 30 00 12 30 30 30 30 30 30 "
               "30 31 "
               "35 30 30 30 1C 03 11");

    const QString r1 = QStringLiteral("20261214120000123456"); // 20 characters
    const QString r2 = QStringLiteral("1a2b3c4d5e6f");         // 12 characters
    const QByteArray head = QByteArray("6000000000") + "10";
    const QByteArray amount = field("40", "000000015000");
    const QByteArray refs = field("R1", r1.toLatin1()) + field("R2", r2.toLatin1());

    QByteArray cardData = head + "20" + "00" + "0" + FS + amount + refs;
    QCOMPARE(cardData.size(), 77);
    QTest::newRow("card with both references")
        << int(SaleKind::card) << qint64(15000) << r1 << r2 << withCheck(STX + hex("00 77") + cardData + ETX);

    QByteArray qrData = head + "70" + "00" + "0" + FS + amount + field("A1", "04") + refs;
    QCOMPARE(qrData.size(), 84);
    QTest::newRow("qr with both references")
        << int(SaleKind::qr) << qint64(15000) << r1 << r2 << withCheck(STX + hex("00 84") + qrData + ETX);

    QByteArray onlySecond = head + "20" + "00" + "0" + FS + field("40", "000000008950") + field("R2", "abc");
    QTest::newRow("card 89.50, empty first reference")
        << int(SaleKind::card) << qint64(8950) << QString() << QStringLiteral("abc")
        << withCheck(STX + bcdLength(int(onlySecond.size())) + onlySecond + ETX);
}

void TestEdcFrame::request()
{
    QFETCH(int, kind);
    QFETCH(qint64, satang);
    QFETCH(QString, ref1);
    QFETCH(QString, ref2);
    QFETCH(QByteArray, expected);
    const QByteArray frame = saleRequest(SaleKind(kind), satang, ref1, ref2);
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    // Whatever is built reads back as a whole frame.
    QVERIFY(parseReply(frame).ok());
}

void TestEdcFrame::bcd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("size");
    QTest::newRow("12") << hex("00 12") << 12;
    QTest::newRow("123") << hex("01 23") << 123;
    QTest::newRow("9999") << hex("99 99") << 9999;
    QTest::newRow("one byte") << hex("12") << -1;
    QTest::newRow("three bytes") << hex("00 01 02") << -1;
    QTest::newRow("not decimal") << hex("00 1A") << -1;
}

void TestEdcFrame::bcd()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, size);
    QCOMPARE(bcdSize(bytes), size);
    if (size >= 0)
        QCOMPARE(bcdLength(size), bytes);
}

void TestEdcFrame::parse_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("approval");
    QTest::addColumn<QString>("lastFour");
    QTest::addColumn<QString>("cardType");
    QTest::addColumn<QString>("holder");

    QTest::newRow("approved with fields") << reply("00", kApprovedFields) << true << u"00"_s << u"A1B2C3"_s
                                          << u"1111"_s << u"VISA"_s << u"SOMCHAI J"_s;
    QTest::newRow("declined") << reply("ND") << true << u"ND"_s << u""_s << u""_s << u""_s << u""_s;
    QTest::newRow("no fields, only ETX")
        << reply("00") << true << u"00"_s << u""_s << u""_s << u""_s << u""_s;
    QTest::newRow("card number with trailing blanks")
        << reply("00", field("30", "XXXXXXXXXXXX9876  ")) << true << u"00"_s << u""_s << u"9876"_s << u""_s
        << u""_s;

    QByteArray badCheck = reply("00", kApprovedFields);
    badCheck.back() = char(badCheck.back() ^ 1);
    QTest::newRow("wrong check byte") << badCheck << false << u""_s << u""_s << u""_s << u""_s << u""_s;

    QByteArray shortLength = reply("00", kApprovedFields);
    const QByteArray len = bcdLength(bcdSize(shortLength.mid(1, 2)) - 1);
    shortLength[1] = len[0];
    shortLength[2] = len[1];
    QTest::newRow("length one short") << shortLength << false << u""_s << u""_s << u""_s << u""_s << u""_s;

    QByteArray noEtx = reply("00", kApprovedFields);
    noEtx[noEtx.size() - 2] = 'X';
    noEtx.back() = lrcXor(noEtx.left(noEtx.size() - 1));
    QTest::newRow("no ETX") << noEtx << false << u""_s << u""_s << u""_s << u""_s << u""_s;

    QTest::newRow("field runs past the end") << reply("00", QByteArray("01") + hex("00 40") + "A1B2C3" + FS)
                                             << false << u""_s << u""_s << u""_s << u""_s << u""_s;
    QTest::newRow("field length not BCD") << reply("00", QByteArray("01") + hex("00 0F") + "A1B2C3" + FS)
                                          << false << u""_s << u""_s << u""_s << u""_s << u""_s;
    QTest::newRow("value not UTF-8") << reply("00", field("D5", hex("C3 28"))) << false << u""_s << u""_s
                                     << u""_s << u""_s << u""_s;
    QTest::newRow("headers cut short") << withCheck(STX + bcdLength(5) + "60000" + ETX) << false << u""_s
                                       << u""_s << u""_s << u""_s << u""_s;
    QTest::newRow("ACK is no frame") << QByteArray(1, ACK) << false << u""_s << u""_s << u""_s << u""_s
                                     << u""_s;
}

void TestEdcFrame::parse()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, ok);
    const auto r = parseReply(frame);
    QCOMPARE(r.ok(), ok);
    if (!ok)
        return;
    QTEST(r->responseCode, "code");
    QTEST(r->approvalCode, "approval");
    QTEST(r->cardLastFour, "lastFour");
    QTEST(r->cardType, "cardType");
    QTEST(r->cardHolderName, "holder");
    QCOMPARE(r->isApproved(), r->responseCode == QLatin1String("00"));
    QCOMPARE(r->isDeclined(), r->responseCode == QLatin1String("ND"));
}

void TestEdcFrame::assemblerJoinsPieces()
{
    const QByteArray whole = QByteArray(1, ACK) + reply("00", kApprovedFields);
    // Every way of cutting the bytes in two gives the same two events, the reply only once whole.
    for (qsizetype cut = 1; cut < whole.size(); ++cut) {
        ReplyAssembler assembler;
        auto first = assembler.feed(whole.left(cut));
        auto second = assembler.feed(whole.mid(cut));
        first.insert(first.end(), second.begin(), second.end());
        QCOMPARE(first.size(), size_t(2));
        QCOMPARE(first[0].kind, Event::Kind::ack);
        QCOMPARE(first[1].kind, Event::Kind::reply);
        QCOMPARE(first[1].reply.approvalCode, QStringLiteral("A1B2C3"));
        QVERIFY(!assembler.hasPartialFrame());
    }
    // Byte by byte, a reply repeated by the terminal comes out twice; the sale decides what that means.
    ReplyAssembler assembler;
    std::vector<Event> all;
    const QByteArray twice = reply("ND") + reply("ND");
    for (char c : twice) {
        auto events = assembler.feed(QByteArray(1, c));
        all.insert(all.end(), events.begin(), events.end());
    }
    QCOMPARE(all.size(), size_t(2));
    QCOMPARE(all[1].reply.responseCode, QStringLiteral("ND"));
}

void TestEdcFrame::assemblerReportsBrokenUnits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("brokenAt"); // index of the broken event

    QByteArray badCheck = reply("00", kApprovedFields);
    badCheck.back() = char(badCheck.back() ^ 0x5A);
    QTest::newRow("wrong check byte after ACK") << QByteArray(1, ACK) + badCheck << 1;
    QTest::newRow("garbage before a frame") << QByteArray("zz") + reply("00") << 0;
    QTest::newRow("length not BCD") << QByteArray(1, STX) + hex("0A 00") << 0;
}

void TestEdcFrame::assemblerReportsBrokenUnits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, brokenAt);
    ReplyAssembler assembler;
    const auto events = assembler.feed(bytes);
    QVERIFY(int(events.size()) > brokenAt);
    QCOMPARE(events[size_t(brokenAt)].kind, Event::Kind::broken);
    QVERIFY(!events[size_t(brokenAt)].error.isEmpty());
}

// Line noise or a damaged frame costs only its own bytes: a whole frame after it is still read,
// and a byte inside a damaged frame is never taken for an ACK or a NAK.
void TestEdcFrame::assemblerReadsOnAfterNoise_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("kinds");

    const QByteArray approval = reply("00", kApprovedFields);
    QByteArray badCheck = approval;
    badCheck.back() = char(badCheck.back() ^ 0x5A);
    QByteArray nakInside = reply("00", field("D5", QByteArray(1, NAK)));
    nakInside.back() = char(nakInside.back() ^ 0x5A);
    QTest::newRow("EOT, then an approval") << QByteArray(1, '\x04') + approval << u"broken reply"_s;
    QTest::newRow("0xFF, then an approval") << QByteArray(1, '\xFF') + approval << u"broken reply"_s;
    QTest::newRow("a stray STX, then an approval") << QByteArray(1, STX) + approval << u"broken reply"_s;
    QTest::newRow("a damaged frame, then an approval") << badCheck + approval << u"broken reply"_s;
    // An ACK with more bytes right behind it is not alone: it may be the inside of a frame.
    QTest::newRow("ACK, EOT, an approval") << QByteArray(1, ACK) + '\x04' + approval << u"broken reply"_s;
    QTest::newRow("NAK inside a damaged frame") << nakInside << u"broken"_s;
}

void TestEdcFrame::assemblerReadsOnAfterNoise()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, kinds);
    // Whole, and byte by byte as a slow port delivers it.
    for (const bool bytewise : {false, true}) {
        ReplyAssembler assembler;
        std::vector<Event> events;
        for (qsizetype at = 0; at < bytes.size(); at += bytewise ? 1 : bytes.size()) {
            const auto more = assembler.feed(bytes.mid(at, bytewise ? 1 : bytes.size()));
            events.insert(events.end(), more.begin(), more.end());
        }
        QStringList seen;
        for (const Event &e : events)
            seen.append(e.kind == Event::Kind::ack     ? u"ack"_s
                        : e.kind == Event::Kind::nak   ? u"nak"_s
                        : e.kind == Event::Kind::reply ? u"reply"_s
                                                       : u"broken"_s);
        seen.removeDuplicates(); // noise fed byte by byte is reported once per piece
        QCOMPARE(seen.join(u' '), kinds);
        if (kinds.endsWith(u"reply"_s))
            QCOMPARE(events.back().reply.approvalCode, QStringLiteral("A1B2C3"));
    }
}

void TestEdcFrame::cardNumberKeepsLastFour_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("kept");
    QTest::newRow("16 digits") << u"4111111111111111"_s << u"1111"_s;
    QTest::newRow("with blanks") << u" 4111 1111 1111 1234 "_s << u"1234"_s;
    QTest::newRow("two characters") << u"12"_s << u"12"_s;
    QTest::newRow("empty") << u""_s << u""_s;
}

void TestEdcFrame::cardNumberKeepsLastFour()
{
    QFETCH(QString, number);
    QTEST(cardLastFour(number), "kept");
}

// An approval counts only for the request it answers: our transaction code, and the amount and
// references we sent wherever the reply carries them. A terminal that echoes none of them (the
// plainest approval: approval code and card number only) is judged by its transaction code.
void TestEdcFrame::replyMustAnswerTheRequest_data()
{
    QTest::addColumn<QByteArray>("transaction");
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mismatch");

    const QByteArray r1 = "20261214120000123";
    const QByteArray r2 = "1a2b3c4d5e6f";
    const QByteArray refs = field("R1", r1) + field("R2", r2);
    const QByteArray amount = field("40", "000000015000");
    const int card = int(SaleKind::card);
    QTest::newRow("answers it") << QByteArray("20") << amount + refs << card << int(Mismatch::none);
    QTest::newRow("QR sale answers it")
        << QByteArray("70") << amount + field("A1", "04") + refs << int(SaleKind::qr) << int(Mismatch::none);
    QTest::newRow("1.00 on a 150.00 sale")
        << QByteArray("20") << field("40", "000000000100") + refs << card << int(Mismatch::amount);
    QTest::newRow("no amount echoed") << QByteArray("20") << refs << card << int(Mismatch::none);
    QTest::newRow("approval code and card number only")
        << QByteArray("20") << field("01", "123456") + field("30", "XXXXXXXXXXXX1111") << card
        << int(Mismatch::none);
    QTest::newRow("QR sale, nothing echoed")
        << QByteArray("70") << field("01", "123456") << int(SaleKind::qr) << int(Mismatch::none);
    QTest::newRow("another transaction, nothing echoed")
        << QByteArray("26") << field("01", "123456") << card << int(Mismatch::transaction);
    QTest::newRow("another sale's second reference")
        << QByteArray("20") << amount + field("R1", r1) + field("R2", "0123456789ab") << card
        << int(Mismatch::reference);
    QTest::newRow("an empty first reference echoed")
        << QByteArray("20") << amount + field("R1", "") << card << int(Mismatch::reference);
    QTest::newRow("a void") << QByteArray("26") << amount + refs << card << int(Mismatch::transaction);
    QTest::newRow("card reply to a QR sale")
        << QByteArray("20") << amount + refs << int(SaleKind::qr) << int(Mismatch::transaction);
    QTest::newRow("another sale's first reference")
        << QByteArray("20") << amount + field("R1", "20261214115959001") + field("R2", r2) << card
        << int(Mismatch::reference);
    QTest::newRow("no second reference")
        << QByteArray("20") << amount + field("R1", r1) << card << int(Mismatch::none);
}

void TestEdcFrame::replyMustAnswerTheRequest()
{
    QFETCH(QByteArray, transaction);
    QFETCH(QByteArray, fields);
    QFETCH(int, kind);
    QFETCH(int, mismatch);
    QByteArray data = QByteArray("6000000000") + "10" + transaction + "00" + "0" + FS + fields;
    QByteArray frame = STX + bcdLength(int(data.size())) + data + ETX;
    const auto parsed = parseReply(frame + lrcXor(frame));
    QVERIFY(parsed.ok());
    QVERIFY(parsed->isApproved());
    QCOMPARE(int(replyMismatch(*parsed, SaleKind(kind), 15000, u"20261214120000123"_s, u"1a2b3c4d5e6f"_s)),
             mismatch);
}

namespace
{

// An approval whose values are random bytes that are valid UTF-8 and include the control bytes
// a damaged frame must not leak: STX, ACK, NAK and ETX.
QByteArray randomApproval(QRandomGenerator &random, const QByteArray &approvalCode)
{
    static const QByteArray controls = QByteArray(1, STX) + ACK + NAK + ETX + FS;
    auto value = [&random](int size) {
        QByteArray v;
        for (int i = 0; i < size; ++i)
            v += random.bounded(4) == 0 ? controls.at(random.bounded(int(controls.size())))
                                        : char(0x20 + random.bounded(0x5F));
        return v;
    };
    return reply("00", field("01", approvalCode) + field("30", value(16)) +
                           field("D2", value(random.bounded(1, 12))) +
                           field("D5", value(random.bounded(0, 26))) + field("R1", value(17)));
}

// The frame with its declared length `short_` less than its data holds (0 for a length that holds)
// and, when `badCheck`, a wrong check byte.
QByteArray damaged(QByteArray frame, int short_, bool badCheck)
{
    if (short_ > 0) {
        const QByteArray length = bcdLength(bcdSize(frame.mid(1, 2)) - short_);
        frame[1] = length[0];
        frame[2] = length[1];
        frame.back() = lrcXor(frame.left(frame.size() - 1)); // a check byte that holds for the bytes
    }
    if (badCheck)
        frame.back() = char(frame.back() ^ (1 + QRandomGenerator::global()->bounded(0xFE)));
    return frame;
}

} // namespace

// A damaged approval, whether its length field or its check byte is wrong, yields no ACK or NAK
// from its inside whatever its bytes are, and the terminal's repeated approval after it is read
// and pays. Each row is 5,000 approvals with random values, fed whole and in random pieces.
void TestEdcFrame::damagedApprovalYieldsNothingFromInside_data()
{
    QTest::addColumn<int>("lengthShort");
    QTest::addColumn<bool>("badCheck");
    QTest::newRow("length 1 short") << 1 << false;
    QTest::newRow("length 2 short") << 2 << false;
    QTest::newRow("length 4 short") << 4 << false;
    QTest::newRow("wrong check byte") << 0 << true;
    QTest::newRow("length 2 short, wrong check byte") << 2 << true;
}

void TestEdcFrame::damagedApprovalYieldsNothingFromInside()
{
    QFETCH(int, lengthShort);
    QFETCH(bool, badCheck);
    QRandomGenerator random(64u + quint32(lengthShort) * 2u + quint32(badCheck));
    int ackOrNak = 0;
    int paid = 0;
    constexpr int kApprovals = 5000;
    for (int i = 0; i < kApprovals; ++i) {
        const QByteArray code = QByteArray::number(100000 + i);
        const QByteArray approval = randomApproval(random, code);
        const QByteArray bytes = QByteArray(1, ACK) + damaged(approval, lengthShort, badCheck) + approval;
        ReplyAssembler assembler;
        std::vector<Event> events;
        for (qsizetype at = 0; at < bytes.size();) {
            const qsizetype piece = i % 2 ? bytes.size() : 1 + random.bounded(40);
            const auto more = assembler.feed(bytes.mid(at, piece));
            events.insert(events.end(), more.begin(), more.end());
            at += piece;
        }
        QCOMPARE(events.front().kind, Event::Kind::ack); // the one ACK before the frames
        int replies = 0;
        for (size_t k = 1; k < events.size(); ++k) {
            if (events[k].kind == Event::Kind::ack || events[k].kind == Event::Kind::nak)
                ++ackOrNak;
            if (events[k].kind == Event::Kind::reply && events[k].reply.isApproved() &&
                events[k].reply.approvalCode == QString::fromLatin1(code))
                ++replies;
        }
        if (replies == 1)
            ++paid;
    }
    QCOMPARE(ackOrNak, 0);
    QCOMPARE(paid, kApprovals);
}

// A lone ACK or NAK counts between frames: one with nothing after it until the line has gone
// quiet, or with a frame right after it. After a whole frame, after noise, after a damaged frame
// and a pause it is still a NAK; inside a damaged frame, or followed by more of something else,
// it is not.
void TestEdcFrame::loneAckAndNakBetweenFrames_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("quiet");       // the line goes quiet between `before` and the NAK
    QTest::addColumn<QByteArray>("after"); // what follows the NAK before the line goes quiet
    QTest::addColumn<QString>("kinds");

    const QByteArray approval = reply("00", kApprovedFields);
    QTest::newRow("alone") << QByteArray() << false << QByteArray() << u"nak"_s;
    QTest::newRow("after a whole frame") << approval << false << QByteArray() << u"reply nak"_s;
    QTest::newRow("before a whole frame") << QByteArray() << false << approval << u"nak reply"_s;
    QTest::newRow("after noise and a pause")
        << QByteArray("\x04\x04") << true << QByteArray() << u"broken nak"_s;
    QTest::newRow("after noise, the line busy")
        << QByteArray("\x04\x04") << false << QByteArray() << u"broken"_s;
    QTest::newRow("after a damaged frame, the line busy")
        << damaged(approval, 2, false) << false << QByteArray() << u"broken"_s;
    QTest::newRow("after a damaged frame and a pause")
        << damaged(approval, 2, false) << true << QByteArray() << u"broken nak"_s;
    QTest::newRow("after a frame cut short and a pause")
        << approval.left(30) << true << QByteArray() << u"nak"_s;
    QTest::newRow("followed by digits") << QByteArray() << false << QByteArray("4111111") << u"broken"_s;
    QTest::newRow("after a pause, followed by digits")
        << approval.left(30) << true << QByteArray("4111111") << u"broken"_s;
}

void TestEdcFrame::loneAckAndNakBetweenFrames()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, quiet);
    QFETCH(QByteArray, after);
    ReplyAssembler assembler;
    std::vector<Event> events = assembler.feed(before);
    auto add = [&events](const std::vector<Event> &more) {
        events.insert(events.end(), more.begin(), more.end());
    };
    if (quiet)
        add(assembler.lineQuiet());
    add(assembler.feed(QByteArray(1, NAK) + after));
    add(assembler.lineQuiet());
    QStringList seen;
    for (const Event &e : events)
        seen.append(e.kind == Event::Kind::ack     ? u"ack"_s
                    : e.kind == Event::Kind::nak   ? u"nak"_s
                    : e.kind == Event::Kind::reply ? u"reply"_s
                                                   : u"broken"_s);
    seen.removeDuplicates();
    QTEST(seen.join(u' '), "kinds");
}

namespace
{

// An approval as a terminal sends it for a 15-digit card (its field length is 00 15, a NAK) and
// a holder's name of `nameLength` letters.
QByteArray letterApproval(const QByteArray &approvalCode, int nameLength, QRandomGenerator &random)
{
    QByteArray card;
    for (int i = 0; i < 15; ++i)
        card += char('0' + random.bounded(10));
    QByteArray name;
    for (int i = 0; i < nameLength; ++i)
        name += char('A' + random.bounded(26));
    return reply("00", field("01", approvalCode) + field("30", card) + field("65", "000123") +
                           field("D2", "VISA") + field("D5", name) + field("R1", "20261214120000123"));
}

} // namespace

// An approval that loses its STX, has it flipped, or pauses past the quiet time yields no ACK or
// NAK from its inside, whatever its field lengths hold. The approval still pays: a paused one
// when its rest arrives, a damaged one by the terminal's repeat. A lone NAK after it, once the
// line has gone quiet, is still a NAK. Every row runs 15-digit card numbers with names of 1 to 26
// letters (2,000 approvals), fed whole and in random pieces.
void TestEdcFrame::approvalDamagedAtItsStartOrPaused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("nakAfter"); // a lone NAK follows, after a pause
    for (const bool nak : {false, true}) {
        const QString tail = nak ? u", then a real NAK"_s : QString();
        QTest::newRow(qPrintable(u"STX lost"_s + tail)) << u"lost"_s << nak;
        QTest::newRow(qPrintable(u"STX flipped"_s + tail)) << u"flipped"_s << nak;
        QTest::newRow(qPrintable(u"STX replaced by NAK"_s + tail)) << u"nak"_s << nak;
        QTest::newRow(qPrintable(u"paused past the quiet time"_s + tail)) << u"paused"_s << nak;
        QTest::newRow(qPrintable(u"STX lost, then a pause"_s + tail)) << u"lostPaused"_s << nak;
        // A damaged approval whose check byte, a NAK or an ACK, comes after a pause.
        QTest::newRow(qPrintable(u"damaged, its check byte NAK after a pause"_s + tail))
            << u"checkNak"_s << nak;
        QTest::newRow(qPrintable(u"damaged, its check byte ACK after a pause"_s + tail))
            << u"checkAck"_s << nak;
        QTest::newRow(
            qPrintable(u"a byte lost, its check byte NAK after a pause, the repeat behind"_s + tail))
            << u"lostCheckNak"_s << nak;
    }
}

void TestEdcFrame::approvalDamagedAtItsStartOrPaused()
{
    QFETCH(QString, damage);
    QFETCH(bool, nakAfter);
    QRandomGenerator random(72u + quint32(qHash(damage)) + quint32(nakAfter));
    int fromInside = 0;
    int paid = 0;
    int naks = 0;
    constexpr int kApprovals = 2000;
    for (int i = 0; i < kApprovals; ++i) {
        const QByteArray code = QByteArray::number(200000 + i);
        const QByteArray approval = letterApproval(code, 1 + i % 26, random);
        // What the line carries, in parts with the line quiet between them.
        QList<QByteArray> parts;
        if (damage == u"lost"_s || damage == u"flipped"_s || damage == u"nak"_s) {
            QByteArray bad = approval;
            if (damage == u"lost"_s)
                bad.remove(0, 1);
            else
                bad[0] = damage == u"nak"_s ? NAK : char(STX ^ (1 << (i % 8)));
            // The terminal's repeat comes at once or after a pause.
            if (i % 3 == 0)
                parts << bad << approval;
            else
                parts << bad + approval;
        } else if (damage == u"checkNak"_s || damage == u"checkAck"_s) {
            const char check = damage == u"checkNak"_s ? NAK : ACK;
            QByteArray bad = approval;
            bad[bad.size() - 3] = char(bad.at(bad.size() - 3) ^ 0x01);
            if (lrcXor(bad.left(bad.size() - 1)) == check)
                bad[bad.size() - 4] = char(bad.at(bad.size() - 4) ^ 0x02);
            bad[bad.size() - 1] = check;
            // The repeat comes right behind the check byte, or after another pause.
            if (i % 2)
                parts << bad.chopped(1) << bad.right(1) + approval;
            else
                parts << bad.chopped(1) << bad.right(1) << approval;
        } else if (damage == u"lostCheckNak"_s) {
            // One byte short, its declared end lies one past its check byte: the repeat's STX.
            QByteArray bad = approval;
            bad.remove(3 + i % (bad.size() - 5), 1);
            bad[bad.size() - 1] = NAK;
            parts << bad.chopped(1) << bad.right(1) + approval;
        } else if (damage == u"paused"_s) {
            const qsizetype at = 1 + i % (approval.size() - 1);
            parts << approval.left(at) << approval.mid(at);
        } else {
            // Lost STX, a pause inside the rest, then the repeat.
            const QByteArray bad = approval.mid(1);
            const qsizetype at = 1 + i % (bad.size() - 1);
            parts << bad.left(at) << bad.mid(at) + approval;
        }
        if (nakAfter)
            parts << QByteArray(1, NAK);

        ReplyAssembler assembler;
        std::vector<Event> events = assembler.feed(QByteArray(1, ACK));
        auto add = [&events](const std::vector<Event> &more) {
            events.insert(events.end(), more.begin(), more.end());
        };
        add(assembler.lineQuiet());
        for (const QByteArray &part : std::as_const(parts)) {
            for (qsizetype at = 0; at < part.size();) {
                const qsizetype piece = i % 2 ? part.size() : 1 + random.bounded(40);
                add(assembler.feed(part.mid(at, piece)));
                at += piece;
            }
            add(assembler.lineQuiet());
        }
        QVERIFY(!events.empty());
        QCOMPARE(events.front().kind, Event::Kind::ack); // the terminal's own, before the approval
        int replies = 0;
        for (size_t k = 1; k < events.size(); ++k) {
            const bool last = k + 1 == events.size();
            if (events[k].kind == Event::Kind::nak && nakAfter && last)
                ++naks;
            else if (events[k].kind == Event::Kind::ack || events[k].kind == Event::Kind::nak)
                ++fromInside;
            if (events[k].kind == Event::Kind::reply && events[k].reply.isApproved() &&
                events[k].reply.approvalCode == QString::fromLatin1(code))
                ++replies;
        }
        if (replies == 1)
            ++paid;
    }
    QCOMPARE(fromInside, 0);
    QCOMPARE(paid, kApprovals);
    QCOMPARE(naks, nakAfter ? kApprovals : 0);
}

// Any one byte of an approval lost, flipped in any bit, or delayed past the quiet time, the bytes
// fed whole and one by one: nothing from its inside is an ACK or a NAK, and the approval pays
// once, by its repeat when it was damaged or by itself when it was only delayed. Holder names of
// 2, 3, 6 and 21 letters give lengths of 0x02, 0x03, 0x06 and 0x21; the card number's is 0x15.
void TestEdcFrame::anyOneByteOfAnApprovalDamaged_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("lost") << u"lost"_s;
    QTest::newRow("flipped") << u"flipped"_s;
    QTest::newRow("delayed") << u"delayed"_s;
}

void TestEdcFrame::anyOneByteOfAnApprovalDamaged()
{
    QFETCH(QString, damage);
    QRandomGenerator random(7202u);
    int fromInside = 0;
    int cases = 0;
    QStringList unpaid;
    for (const int nameLength : {2, 3, 6, 21}) {
        const QByteArray approval = letterApproval("123456", nameLength, random);
        for (qsizetype at = 0; at < approval.size(); ++at) {
            for (int bit = 0; bit < (damage == u"flipped"_s ? 8 : 1); ++bit) {
                QList<QByteArray> parts; // the line goes quiet after each
                if (damage == u"lost"_s)
                    parts << QByteArray(approval).remove(at, 1) << approval;
                else if (damage == u"flipped"_s)
                    parts << QByteArray(approval).replace(at, 1,
                                                          QByteArray(1, char(approval.at(at) ^ (1 << bit))))
                          << approval;
                else
                    parts << approval.left(at) << approval.mid(at);
                for (const bool bytewise : {false, true}) {
                    ++cases;
                    ReplyAssembler assembler;
                    std::vector<Event> events;
                    auto add = [&events](const std::vector<Event> &more) {
                        events.insert(events.end(), more.begin(), more.end());
                    };
                    for (const QByteArray &part : std::as_const(parts)) {
                        for (qsizetype k = 0; k < part.size(); k += bytewise ? 1 : part.size())
                            add(assembler.feed(part.mid(k, bytewise ? 1 : part.size())));
                        add(assembler.lineQuiet());
                    }
                    int replies = 0;
                    for (const Event &e : events) {
                        fromInside += e.kind == Event::Kind::ack || e.kind == Event::Kind::nak;
                        replies += e.kind == Event::Kind::reply && e.reply.approvalCode == u"123456"_s;
                    }
                    if (replies != 1)
                        unpaid << u"name %1, byte %2, bit %3, %4: %5 replies"_s.arg(nameLength)
                                      .arg(at)
                                      .arg(bit)
                                      .arg(bytewise ? u"bytewise"_s : u"whole"_s)
                                      .arg(replies);
                }
            }
        }
    }
    QCOMPARE(fromInside, 0);
    QVERIFY2(unpaid.isEmpty(),
             qPrintable(u"%1 of %2: "_s.arg(unpaid.size()).arg(cases) + unpaid.mid(0, 5).join(u"; "_s)));
}

QTEST_GUILESS_MAIN(TestEdcFrame)
#include "tst_edcframe.moc"
