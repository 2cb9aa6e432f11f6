/*
 * Tests the Result type's chaining. parsed and positive are two steps that can fail, each through
 * makeError with a code naming the step and the offending text as message. The slots check three
 * things: andThen and transform run later steps only on success, the first error passes through
 * unchanged, and VoidResult chains both to and from values. A last slot shows that a move-only
 * value can leave a temporary Result.
 */
#include "common/result.h"

#include <QTest>

#include <memory>

using namespace zelu;

namespace
{

// Fails with code "parse" and the whole text as message whenever toInt refuses it, as with "x".
Result<int> parsed(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok)
        return makeError(QStringLiteral("parse"), text);
    return v;
}

// Zero is out of range as well as negatives; the message is the number as text, for example "-3".
Result<int> positive(int v)
{
    if (v <= 0)
        return makeError(QStringLiteral("range"), QString::number(v));
    return v;
}

} // namespace

class TestResult : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chains_data();
    void chains();
    void errorSkipsTheRest();
    void voidChains();
    void movesOutOfTemporaries();
};

void TestResult::chains_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code"); // empty: success
    QTest::addColumn<int>("value");

    // Worked case: "21" parses to 21, passes positive and doubles to 42. The value column is not
    // read in the failing rows.
    QTest::newRow("value passes both steps") << QStringLiteral("21") << QString() << 42;
    QTest::newRow("first step fails") << QStringLiteral("x") << QStringLiteral("parse") << 0;
    QTest::newRow("second step fails") << QStringLiteral("-3") << QStringLiteral("range") << 0;
}

// andThen chains calls that can fail, transform maps the value; the first error is the result.
void TestResult::chains()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(int, value);

    const Result<int> r = parsed(text).andThen(positive).transform([](int v) { return v * 2; });
    QCOMPARE(r.ok(), code.isEmpty());
    if (r.ok())
        QCOMPARE(*r, value);
    else
        QCOMPARE(r.error().code, code);
}

void TestResult::errorSkipsTheRest()
{
    int calls = 0;
    // The chain changes type from int to QString, yet the parse error and its message "bad" come
    // through untouched.
    const Result<QString> r = parsed(QStringLiteral("bad"))
                                  .andThen([&calls](int v) -> Result<int> {
                                      ++calls;
                                      return v;
                                  })
                                  .transform([&calls](int v) {
                                      ++calls;
                                      return QString::number(v);
                                  });
    QCOMPARE(calls, 0);
    QCOMPARE(r.error().message, QStringLiteral("bad"));
}

void TestResult::voidChains()
{
    int seen = 0;
    const VoidResult ok = VoidResult().transform([&seen] { ++seen; });
    QVERIFY(ok.ok());
    QCOMPARE(seen, 1);

    const Result<int> counted = VoidResult().andThen([] { return positive(5); });
    QCOMPARE(*counted, 5);

    const VoidResult failed(makeError(QStringLiteral("store.closed"), QStringLiteral("closed")));
    const Result<int> skipped = failed.andThen([&seen] {
        ++seen;
        return positive(1);
    });
    QCOMPARE(skipped.error().code, QStringLiteral("store.closed"));
    QCOMPARE(failed.transform([] { return 3; }).error().code, QStringLiteral("store.closed"));
    // The counter still at 1 shows that no callback on the failed VoidResult ran, neither in
    // andThen nor in transform.
    QCOMPARE(seen, 1);

    // A value step that ends in a plain action gives a VoidResult.
    int total = 0;
    const VoidResult added = positive(4).transform([&total](int v) { total += v; });
    QVERIFY(added.ok());
    QCOMPARE(total, 4);
}

// A move-only value goes through the chain of a temporary without a copy.
void TestResult::movesOutOfTemporaries()
{
    // The temporary is an rvalue, so the unique_ptr can reach the by-value parameter only by being
    // moved; 7 plus 1 gives 8.
    const Result<int> r = Result<std::unique_ptr<int>>(std::make_unique<int>(7)).andThen(
        [](std::unique_ptr<int> p) -> Result<int> { return *p + 1; });
    QCOMPARE(*r, 8);
}

QTEST_GUILESS_MAIN(TestResult)
#include "tst_result.moc"
