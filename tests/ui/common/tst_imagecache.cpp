// Pictures by address: a placeholder at once and the picture later, a disk copy that serves when
// the back office is gone, a failed address left alone instead of asked on every repaint, and
// nothing but http and https fetched.

#include "ui/common/imagecache.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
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
    void coverCropsTheMiddle_data();
    void coverCropsTheMiddle();
};

// A picture of another shape than its box covers the box in its own proportions: the middle of
// it shows and its outer bands are cut off, never squeezed in.
void TestImageCache::coverCropsTheMiddle_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("box");
    QTest::newRow("wide picture, square box") << QSize(400, 100) << QSize(80, 80);
    QTest::newRow("tall picture, wide box") << QSize(60, 300) << QSize(120, 60);
    QTest::newRow("same shape") << QSize(200, 100) << QSize(100, 50);
}

void TestImageCache::coverCropsTheMiddle()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, box);
    // Red outer quarters along the long side, green in the middle half.
    QImage source(picture, QImage::Format_RGB32);
    source.fill(Qt::red);
    const bool wide = picture.width() * box.height() > picture.height() * box.width();
    const bool tall = picture.width() * box.height() < picture.height() * box.width();
    QPainter fill(&source);
    if (wide)
        fill.fillRect(picture.width() / 4, 0, picture.width() / 2, picture.height(), Qt::green);
    else if (tall)
        fill.fillRect(0, picture.height() / 4, picture.width(), picture.height() / 2, Qt::green);
    else
        fill.fillRect(source.rect(), Qt::green);
    fill.end();

    QImage target(box + QSize(20, 20), QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    const QRect at(QPoint(10, 10), box);
    drawCover(painter, at, QPixmap::fromImage(source));
    painter.end();
    // Every edge of the box shows the middle of the picture, and nothing is drawn outside it.
    for (const QPoint &p : {at.topLeft(), at.topRight(), at.bottomLeft(), at.bottomRight(), at.center()}) {
        const QColor c =
            target.pixelColor(p + QPoint(p.x() > at.center().x() ? -1 : 1, p.y() > at.center().y() ? -1 : 1));
        QVERIFY2(c.green() > 200 && c.red() < 60,
                 qPrintable(QStringLiteral("at %1,%2: %3").arg(p.x()).arg(p.y()).arg(c.name())));
    }
    QCOMPARE(target.pixelColor(at.topLeft() - QPoint(1, 1)), QColor(Qt::white));
    QCOMPARE(target.pixelColor(at.bottomRight() + QPoint(1, 1)), QColor(Qt::white));
}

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
