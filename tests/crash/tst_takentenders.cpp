// Payments taken at the payment page before the bill is saved outlive a crash of the terminal. A
// child (crashprobe tenders) takes a QR payment and a card payment for an open sale of 378.00 and
// is killed with SIGKILL; each later start is a child of its own on the same data folder. The
// next start finds both payments with the order and tells the cashier of each, the bill then
// saved holds them once, and a start after it finds none left. A sale paid in one run is billed
// once, whatever the kill after its save. A tender taken for an order that is then cleared, moved,
// merged, closed from a device, opened in the other mode or sent back by a remote terminal, with
// a kill between the tender and that step, ends on the same bills as without the kill; so does a
// device's close killed while it waits for the back office's bill number. An amount put on a
// member's account comes back with its order and its member as a tender does, and goes on the
// order's bill or with the order cleared.

#include "common/keyvaluestore.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{

QStringList linesOf(QProcess &child)
{
    QStringList lines;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            lines << QString::fromUtf8(line.trimmed());
    return lines;
}

// Runs a step of the child; with `killAfter`, kills it (SIGKILL) as soon as it printed a line
// starting so, else waits for its end. Its lines; a child that failed adds "exit <code>".
QStringList runChild(const QStringList &arguments, const QString &killAfter)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(CRASHPROBE_PATH), arguments);
    if (!child.waitForStarted(10000))
        return {QStringLiteral("not started")};
    QStringList lines;
    if (!killAfter.isEmpty()) {
        bool seen = false;
        while (!seen && child.state() == QProcess::Running) {
            if (!child.canReadLine() && !child.waitForReadyRead(60000))
                break;
            while (child.canReadLine()) {
                const QString line = QString::fromUtf8(child.readLine().trimmed());
                lines << line;
                seen = seen || line.startsWith(killAfter);
            }
        }
        child.kill(); // SIGKILL: nothing of the child runs after this
        child.waitForFinished(10000);
        lines << linesOf(child);
        if (!seen)
            lines << QStringLiteral("never said ") + killAfter;
        return lines;
    }
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished(10000);
        return {QStringLiteral("hung")};
    }
    lines << linesOf(child);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        lines << QStringLiteral("exit %1").arg(child.exitCode());
    return lines;
}

QStringList runStep(const QString &dataDir, const QString &step, const QString &killAfter = QString())
{
    return runChild({QStringLiteral("tenders"), dataDir, step}, killAfter);
}

QStringList startingWith(const QStringList &lines, const QString &prefix)
{
    QStringList out;
    for (const QString &line : lines)
        if (line.startsWith(prefix))
            out << line;
    return out;
}

} // namespace

class TestTakenTenders : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    // A new data folder whose settings choose the cashier's language.
    QString dataFolder(const QString &name, const QString &language);

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_root.isValid()); }
    void tendersComeBackAfterAKill_data();
    void tendersComeBackAfterAKill();
    void aSalePaidInOneRunIsBilledOnce();
    void aKillAfterTheTenderKeepsItWithItsOrder_data();
    void aKillAfterTheTenderKeepsItWithItsOrder();
};

QString TestTakenTenders::dataFolder(const QString &name, const QString &language)
{
    const QString dir = m_root.filePath(name);
    if (!QDir().mkpath(dir))
        return {};
    zelu::KeyValueStore settings(dir + QStringLiteral("/settings.json"));
    if (!settings.load().ok() || !settings.setText(QStringLiteral("language"), language).ok())
        return {};
    return dir;
}

void TestTakenTenders::tendersComeBackAfterAKill_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("notices");
    // In the order the payments were taken.
    QTest::newRow("English") << u"en"_s
                             << QStringList{u"notice 200.00 by PromptPay was taken before the restart"_s,
                                            u"notice 100.00 by Credit card VISA was taken before the restart"_s};
    QTest::newRow("Thai") << u"th"_s
                          << QStringList{u"notice รับชำระ 200.00 ด้วย PromptPay ไว้แล้วก่อนเริ่มโปรแกรมใหม่"_s,
                                         u"notice รับชำระ 100.00 ด้วย บัตรเครดิต VISA ไว้แล้วก่อนเริ่มโปรแกรมใหม่"_s};
}

void TestTakenTenders::tendersComeBackAfterAKill()
{
    QFETCH(QString, language);
    QFETCH(QStringList, notices);
    const QString dir = dataFolder(QStringLiteral("killed-") + language, language);
    QVERIFY(!dir.isEmpty());

    // The QR payment is confirmed and the card approved; 78.00 is still due when the kill comes.
    const QStringList taken = runStep(dir, QStringLiteral("take"), QStringLiteral("taken"));
    QVERIFY2(taken.contains(u"taken 78.00"_s), qPrintable(taken.join(u'|')));

    // The next start: the order comes back with both payments, and the cashier hears of each.
    const QStringList look = runStep(dir, QStringLiteral("look"));
    QCOMPARE(startingWith(look, QStringLiteral("notice")), notices);
    QVERIFY2(look.contains(u"restored qr 200.00 card 100.00"_s), qPrintable(look.join(u'|')));
    QVERIFY2(look.contains(u"bills 0"_s), qPrintable(look.join(u'|')));

    // The payment page asks only the rest; the bill holds both payments and the cash.
    const QStringList paid = runStep(dir, QStringLiteral("pay"));
    QVERIFY2(paid.contains(u"due 78.00"_s), qPrintable(paid.join(u'|')));
    QCOMPARE(startingWith(paid, QStringLiteral("saved")).size(), 1);
    QVERIFY2(!paid.contains(u"exit 2"_s), qPrintable(paid.join(u'|')));

    // Taken over by the bill: a later start finds nothing left to restore and one bill.
    const QStringList after = runStep(dir, QStringLiteral("look"));
    QCOMPARE(startingWith(after, QStringLiteral("notice")), QStringList());
    QVERIFY2(after.contains(u"restored qr 0.00 card 0.00"_s), qPrintable(after.join(u'|')));
    QCOMPARE(startingWith(after, QStringLiteral("bill ")),
             QStringList{u"bill POS2403-0001 total 378.00 qr 200.00 card 100.00 cash 78.00"_s});
}

void TestTakenTenders::aSalePaidInOneRunIsBilledOnce()
{
    const QString dir = dataFolder(QStringLiteral("paid"), QStringLiteral("en"));
    QVERIFY(!dir.isEmpty());
    const QStringList sale = runStep(dir, QStringLiteral("sale"), QStringLiteral("saved"));
    QVERIFY2(sale.contains(u"saved POS2403-0001"_s), qPrintable(sale.join(u'|')));
    // Killed right after the save, then started twice: one bill, no payment comes back.
    for (int start = 0; start < 2; ++start) {
        const QStringList look = runStep(dir, QStringLiteral("look"));
        QCOMPARE(startingWith(look, QStringLiteral("notice")), QStringList());
        QVERIFY2(look.contains(u"restored qr 0.00 card 0.00"_s), qPrintable(look.join(u'|')));
        QCOMPARE(startingWith(look, QStringLiteral("bill ")),
                 QStringList{u"bill POS2403-0001 total 378.00 qr 200.00 card 100.00 cash 78.00"_s});
    }
}

// A tender taken, the terminal killed, then the order's next step after the restart: the same
// bills as without the kill (tests/core/lan/tst_tenderowners), every tender on the bill of its own
// order or given back as the cashier chose, nothing left kept for a later order.
void TestTakenTenders::aKillAfterTheTenderKeepsItWithItsOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("answers");

    QTest::newRow("cleared and given back")
        << u"clear"_s
        << QStringList{u"asked tenders_taken"_s, u"bill sale 30.00: cash 30.00"_s, u"givenback qr 200.00"_s,
                       u"kept 0"_s};
    QTest::newRow("a return on the same slot")
        << u"return"_s
        << QStringList{u"bill return 45.63: cash 45.63"_s, u"bill sale 333.33: cash 133.33 qr 200.00"_s,
                       u"kept 0"_s};
    QTest::newRow("table moved") << u"move"_s
                                 << QStringList{u"move 200"_s, u"close 7 200"_s,
                                                u"bill sale 300.00 table 7: cash 100.00 qr 200.00"_s,
                                                u"kept 0"_s};
    QTest::newRow("table merged") << u"merge"_s
                                  << QStringList{u"merge 200"_s, u"close 7 200"_s,
                                                 u"bill sale 300.00 table 7: cash 100.00 qr 200.00"_s,
                                                 u"kept 0"_s};
    QTest::newRow("table split whole onto another")
        << u"split"_s
        << QStringList{u"split 200"_s,
                       u"split 200"_s,
                       u"free 5 200"_s,
                       u"close 7 200"_s,
                       u"bill sale 300.00 table 7: cash 100.00 qr 200.00"_s,
                       u"kept 0"_s};
    QTest::newRow("table freed by a device")
        << u"free"_s
        << QStringList{u"free 5 409"_s, u"close 5 200"_s,
                       u"bill sale 300.00 table 5: cash 100.00 qr 200.00"_s, u"kept 0"_s};
    QTest::newRow("every dish cancelled, then freed by a device")
        << u"cancel-free"_s
        << QStringList{u"cancel 200"_s, u"free 5 200"_s, u"free 5 200"_s, u"givenback qr 200.00"_s,
                       u"kept 0"_s};
    QTest::newRow("table closed in cash")
        << u"close-cash"_s
        << QStringList{u"close 5 200"_s, u"bill sale 300.00 table 5: cash 100.00 qr 200.00"_s, u"kept 0"_s};
    QTest::newRow("table closed by QR")
        << u"close-qr"_s
        << QStringList{u"close 5 200"_s, u"bill sale 300.00 table 5: qr 200.00 qr 100.00"_s, u"kept 0"_s};
    QTest::newRow("killed while a device's close waits for its number")
        << u"close-slow"_s
        << QStringList{u"close 5 200"_s, u"bill sale 300.00 table 5: cash 300.00"_s, u"kept 0"_s};
    QTest::newRow("a remote copy without the transfer")
        << u"remote"_s
        << QStringList{u"process_result 200"_s, u"bill sale 160.00: cash 60.00 transfer 100.00"_s,
                       u"kept 0"_s};

    const QString told = u"told 30.00 was put on the account of M001 before the restart (order 5)"_s;
    QTest::newRow("on account, then closed by QR from a device")
        << u"account-close-qr"_s
        << QStringList{told, u"close 5 200"_s, u"bill sale 300.00 table 5: qr 270.00 account 30.00 M001"_s,
                       u"kept 0"_s};
    QTest::newRow("on account, then closed in cash from a device")
        << u"account-close-cash"_s
        << QStringList{told, u"close 5 200"_s, u"bill sale 300.00 table 5: cash 270.00 account 30.00 M001"_s,
                       u"kept 0"_s};
    QTest::newRow("on account, killed while a device's close waits for its number")
        << u"account-close-slow"_s
        << QStringList{told, u"close 5 200"_s, u"bill sale 300.00 table 5: cash 270.00 account 30.00 M001"_s,
                       u"kept 0"_s};
    QTest::newRow("on account, then paid at the till")
        << u"account-pay"_s
        << QStringList{told, u"bill sale 300.00 table 5: cash 270.00 account 30.00 M001"_s, u"kept 0"_s};
    QTest::newRow("on account, then cleared and the next guests' order paid")
        << u"account-clear"_s << QStringList{told, u"bill sale 30.00 table 5: cash 30.00"_s, u"kept 0"_s};
}

void TestTakenTenders::aKillAfterTheTenderKeepsItWithItsOrder()
{
    QFETCH(QString, name);
    QFETCH(QStringList, answers);
    const QString dir = dataFolder(QStringLiteral("owners-") + name, QStringLiteral("en"));
    QVERIFY(!dir.isEmpty());
    const QStringList taken =
        runChild({QStringLiteral("owners"), dir, name, QStringLiteral("take")}, QStringLiteral("taken"));
    QVERIFY2(!startingWith(taken, QStringLiteral("taken")).isEmpty(), qPrintable(taken.join(u'|')));
    const QStringList next =
        runChild({QStringLiteral("owners"), dir, name, QStringLiteral("next")}, QString());
    QStringList said;
    for (const QString &line : next)
        for (const QString &prefix :
             {u"asked"_s, u"bill"_s, u"givenback"_s, u"kept"_s, u"move"_s, u"merge"_s, u"close"_s, u"split"_s,
              u"free"_s, u"cancel"_s, u"process_result"_s, u"pay"_s, u"exit"_s, u"clear"_s, u"told"_s})
            if (line.startsWith(prefix + u' '))
                said << line;
    QCOMPARE(said, answers);
}

QTEST_GUILESS_MAIN(TestTakenTenders)
#include "tst_takentenders.moc"
