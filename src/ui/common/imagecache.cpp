/*
 * Loads pictures by address without blocking the caller. request() returns a picture already in
 * memory at once; otherwise it registers a waiter for the address and starts at most one load per
 * address. That load reads the disk copy on the next event-loop turn when one exists, and goes to
 * the network when it does not. deliver() stores the decoded picture in the memory cache and calls
 * every waiter whose context still exists. fail() drops the waiters and records the time, so the
 * address is skipped until m_retryAfterMs has passed. Every piece of state is keyed by the trimmed
 * address.
 */
#include "imagecache.h"

#include "common/paths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace zelu::ui
{

ImageCache &ImageCache::instance()
{
    // Created on first use and parented to the application object, so a QCoreApplication must
    // exist by then.
    static ImageCache *cache =
        new ImageCache(paths::tempDir() + QStringLiteral("/images"), QCoreApplication::instance());
    return *cache;
}

ImageCache::ImageCache(const QString &diskFolder, QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_disk(new QNetworkDiskCache(this))
{
    m_disk->setCacheDirectory(diskFolder);
    // The disk copies are limited to 200 MiB.
    m_disk->setMaximumCacheSize(200LL * 1024 * 1024);
    m_network->setCache(m_disk);
    // A transfer that stalls for 15 seconds ends with an error and goes through fail().
    m_network->setTransferTimeout(15000);
    // Costs are in KiB, so 96 × 1024 KiB is the memory limit.
    m_memory.setMaxCost(96 * 1024); // about 96 MiB of decoded pictures
    m_clock.start();
}

QPixmap ImageCache::request(const QString &address, QObject *context, std::function<void(const QPixmap &)> ready)
{
    // Trimming makes " a.png" and "a.png" share one cache entry, one waiter list and one failure
    // record.
    const QString key = address.trimmed();
    if (key.isEmpty())
        return {};
    if (const QPixmap *found = m_memory.object(key))
        return *found;
    const QUrl url(key);
    // Other schemes return null without a waiter or a failure record, so every such call returns
    // at once.
    if (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))
        return {};
    if (auto failed = m_failedAt.constFind(key); failed != m_failedAt.constEnd()) {
        // With the default retry of 300000 ms and a failure at 1000 ms, a request at 200000 ms
        // returns null; a request at 302000 ms erases the record and loads again.
        if (m_clock.elapsed() - *failed < m_retryAfterMs)
            return {}; // the placeholder stays
        m_failedAt.erase(failed);
    }
    // Tested before operator[] below inserts the key.
    const bool first = !m_waiting.contains(key);
    QList<Waiter> &waiters = m_waiting[key];
    bool replaced = false;
    // The same context replaces its callback, so repeated repaints of one widget do not pile up
    // waiters.
    for (Waiter &w : waiters) {
        if (w.context == context) {
            w.ready = std::move(ready);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        waiters.append(Waiter{context, std::move(ready)});
    // A load for this address is already under way and will serve this waiter too.
    if (!first)
        return {};
    // Counts loads started, not requests.
    ++m_fetches;
    if (m_disk->metaData(url).isValid()) {
        // Read on the next turn of the event loop, so the screen asking draws its placeholder
        // first; the disk copy is used whatever the server said of its freshness.
        QTimer::singleShot(0, this, [this, key, url] {
            std::unique_ptr<QIODevice> stored(m_disk->data(url));
            QPixmap picture;
            if (stored && picture.loadFromData(stored->readAll())) {
                deliver(key, picture);
                return;
            }
            // An unreadable disk copy is removed and the picture is fetched from the network
            // instead.
            m_disk->remove(url);
            fetch(key, url);
        });
        return {};
    }
    fetch(key, url);
    return {};
}

void ImageCache::fetch(const QString &key, const QUrl &url)
{
    QNetworkRequest request(url);
    // The network access manager neither reads from nor writes to the disk cache here; only bytes
    // that decoded as a picture are saved below.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false); // stored below, once decoded
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, key, url] {
        // deleteLater, because this runs inside the reply's own signal.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            fail(key, reply->errorString());
            return;
        }
        const QByteArray bytes = reply->readAll();
        QPixmap picture;
        if (!picture.loadFromData(bytes)) {
            fail(key, QStringLiteral("not a picture"));
            return;
        }
        QNetworkCacheMetaData meta;
        meta.setUrl(url);
        meta.setSaveToDisk(true);
        // If prepare() returns null, the picture is still delivered, just not stored on disk.
        if (QIODevice *out = m_disk->prepare(meta)) {
            out->write(bytes);
            m_disk->insert(out);
        }
        deliver(key, picture);
    });
}

void ImageCache::deliver(const QString &key, const QPixmap &picture)
{
    // The waiters are removed before any callback runs, so a callback that requests the address
    // again finds the memory copy instead of its own list.
    const QList<Waiter> waiters = m_waiting.take(key);
    // Four bytes per pixel, in KiB, at least 1: 200×150 gives 120000 / 1024 = 117.
    const qint64 kib = std::max<qint64>(1, qint64(picture.width()) * picture.height() * 4 / 1024);
    // QCache owns the copy; one costing more than the whole limit is dropped at once, but the
    // waiters still receive the picture.
    m_memory.insert(key, new QPixmap(picture), kib);
    for (const Waiter &w : waiters)
        if (w.context && w.ready)
            w.ready(picture);
}

void ImageCache::fail(const QString &key, const QString &why)
{
    // Waiters of a failed address are dropped without a call.
    m_waiting.remove(key);
    m_failedAt.insert(key, m_clock.elapsed());
    qInfo().noquote() << "picture not loaded:" << key << why;
    Q_EMIT failed(key);
}

void drawCover(QPainter &painter, const QRect &box, const QPixmap &picture)
{
    if (picture.isNull() || box.isEmpty())
        return;
    const QPixmap cover =
        picture.scaled(box.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    painter.drawPixmap(box, cover,
                       QRect((cover.width() - box.width()) / 2, (cover.height() - box.height()) / 2,
                             box.width(), box.height()));
}

} // namespace zelu::ui
