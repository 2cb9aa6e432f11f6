// The program's last guard: an exception that reaches the event loop (as one thrown by a reader
// of outside input would) is logged and its event dropped; the program goes on with the next.

#include "app/guardedapplication.h"

#include "common/json.h"

#include <QTest>
#include <QTimer>

#include <stdexcept>

class TestLastGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exceptionsReachingTheLoopEndNothing_data();
    void exceptionsReachingTheLoopEndNothing();
};

void TestLastGuard::exceptionsReachingTheLoopEndNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a flag read from 1, as an online option was") << 0;
    QTest::newRow("a standard exception") << 1;
    QTest::newRow("something that is no exception class") << 2;
}

void TestLastGuard::exceptionsReachingTheLoopEndNothing()
{
    QFETCH(int, kind);
    QObject context;
    bool after = false;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("reached the event loop")));
    QTimer::singleShot(0, &context, [kind] {
        if (kind == 0)
            (void)zelu::Json(1).get<bool>();
        else if (kind == 1)
            throw std::runtime_error("from outside input");
        else
            throw 7;
    });
    QTimer::singleShot(0, &context, [&after] { after = true; });
    QTRY_VERIFY(after);
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    zelu::app::GuardedApplication application(argc, argv);
    TestLastGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lastguard.moc"
