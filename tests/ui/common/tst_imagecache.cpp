// Pictures by address: a placeholder at once and the picture later, a disk copy that serves when
// the back office is gone, a failed address left alone instead of asked on every repaint, and
// nothing but http and https fetched.

#include "ui/common/imagecache.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zelu::ui;

namespace
{

// A picture server on 127.0.0.1: "/p.png" answers an 8 x 6 PNG, any other path 404.
class PictureServer : public QObject
{
public:
    PictureServer()
    {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_pending[socket] += socket->readAll();
                    if (!m_pending[socket].contains("\r\n\r\n"))
                        return;
                    const QByteArray path = m_pending.take(socket).split(' ').value(1);
                    ++hits;
                    const bool found = path == "/p.png";
                    const QByteArray body = found ? m_png : QByteArray("missing");
                    socket->write((found ? QByteArray("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n")
                                         : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n")) +
                                  "Cache-Control: no-cache\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString address(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    void stop() { m_server.close(); }

    int hits = 0;

private:
    QTcpServer m_server;
    QByteArray m_png;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

} // namespace

class TestImageCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeholderFirstThenThePicture();
    void diskCopyServesWhenTheServerIsGone();
    void failedAddressIsLeftAlone();
    void onlyWebAddresses_data();
    void onlyWebAddresses();
};

void TestImageCache::placeholderFirstThenThePicture()
{
    QTemporaryDir disk;
    PictureServer server;
    ImageCache cache(disk.path());
    QObject card;
    QPixmap arrived;
    int calls = 0;
    const QString address = server.address(QStringLiteral("/p.png"));
    const auto take = [&](const QPixmap &p) {
        arrived = p;
        ++calls;
    };
    QVERIFY(cache.request(address, &card, take).isNull());
    // Drawn again before the answer came: still one fetch, and the card is told once.
    QVERIFY(cache.request(address, &card, take).isNull());
    QTRY_COMPARE(calls, 1);
    QCOMPARE(arrived.size(), QSize(8, 6));
    QCOMPARE(server.hits, 1);
    const QPixmap again = cache.request(address, &card, [&](const QPixmap &) { ++calls; });
    QCOMPARE(again.size(), QSize(8, 6)); // from memory, at once
    QCOMPARE(cache.fetches(), 1);

    // A card that is gone by the time its picture comes is not called.
    auto gone = std::make_unique<QObject>();
    bool called = false;
    ImageCache other(disk.path() + QStringLiteral("/other"));
    QVERIFY(other.request(address, gone.get(), [&](const QPixmap &) { called = true; }).isNull());
    gone.reset();
    QObject witness;
    bool witnessed = false;
    (void)other.request(address, &witness, [&](const QPixmap &) { witnessed = true; });
    QTRY_VERIFY(witnessed);
    QVERIFY(!called);
}

void TestImageCache::diskCopyServesWhenTheServerIsGone()
{
    QTemporaryDir disk;
    PictureServer server;
    const QString address = server.address(QStringLiteral("/p.png"));
    {
        ImageCache first(disk.path());
        QObject card;
        bool arrived = false;
        (void)first.request(address, &card, [&](const QPixmap &) { arrived = true; });
        QTRY_VERIFY(arrived);
    }
    server.stop();
    // The next start of the program: nothing in memory, the back office unreachable.
    ImageCache next(disk.path());
    QObject card;
    QPixmap arrived;
    QVERIFY(next.request(address, &card, [&](const QPixmap &p) { arrived = p; }).isNull());
    QTRY_COMPARE(arrived.size(), QSize(8, 6));
    QCOMPARE(server.hits, 1);
}

void TestImageCache::failedAddressIsLeftAlone()
{
    QTemporaryDir disk;
    PictureServer server;
    ImageCache cache(disk.path());
    QSignalSpy failed(&cache, &ImageCache::failed);
    QObject card;
    bool arrived = false;
    const QString address = server.address(QStringLiteral("/gone.png"));
    QVERIFY(cache.request(address, &card, [&](const QPixmap &) { arrived = true; }).isNull());
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), address);
    for (int repaint = 0; repaint < 5; ++repaint)
        QVERIFY(cache.request(address, &card, [&](const QPixmap &) { arrived = true; }).isNull());
    QCOMPARE(cache.fetches(), 1);
    QCOMPARE(server.hits, 1);
    QVERIFY(!arrived);

    // Once the pause is over the address is asked again.
    cache.setRetryAfter(0);
    (void)cache.request(address, &card, [&](const QPixmap &) { arrived = true; });
    QTRY_COMPARE(failed.size(), 2);
    QCOMPARE(server.hits, 2);
}

void TestImageCache::onlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("   ");
    QTest::newRow("local file") << QStringLiteral("file:///etc/hostname");
    QTest::newRow("bare path") << QStringLiteral("/etc/hostname");
    QTest::newRow("other scheme") << QStringLiteral("ftp://127.0.0.1/p.png");
}

void TestImageCache::onlyWebAddresses()
{
    QFETCH(QString, address);
    QTemporaryDir disk;
    ImageCache cache(disk.path());
    QObject card;
    QVERIFY(cache.request(address, &card, [](const QPixmap &) {}).isNull());
    QCOMPARE(cache.fetches(), 0);
}

QTEST_MAIN(TestImageCache)
#include "tst_imagecache.moc"
