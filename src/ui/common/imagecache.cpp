#include "imagecache.h"

#include "common/paths.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>

namespace zelu::ui
{

ImageCache &ImageCache::instance()
{
    static ImageCache *cache = new ImageCache(QCoreApplication::instance());
    return *cache;
}

ImageCache::ImageCache(QObject *parent) : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    auto *disk = new QNetworkDiskCache(this);
    disk->setCacheDirectory(paths::tempDir() + QStringLiteral("/images"));
    disk->setMaximumCacheSize(200LL * 1024 * 1024);
    m_network->setCache(disk);
    m_network->setTransferTimeout(15000);
}

QPixmap ImageCache::request(const QString &address, QObject *context, std::function<void(const QPixmap &)> ready)
{
    const QString key = address.trimmed();
    if (key.isEmpty())
        return {};
    if (auto found = m_memory.constFind(key); found != m_memory.constEnd())
        return *found;
    const QUrl url(key);
    if (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))
        return {};
    const bool first = !m_waiting.contains(key);
    m_waiting[key].append(Waiter{context, std::move(ready)});
    if (!first)
        return {};
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] {
        reply->deleteLater();
        const QList<Waiter> waiters = m_waiting.take(key);
        QPixmap picture;
        if (reply->error() != QNetworkReply::NoError || !picture.loadFromData(reply->readAll()))
            return; // the placeholder stays
        m_memory.insert(key, picture);
        for (const Waiter &w : waiters)
            if (w.context && w.ready)
                w.ready(picture);
    });
    return {};
}

} // namespace zelu::ui
