#pragma once

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QPainter;
class QNetworkDiskCache;

namespace zelu::ui
{

// Pictures of products, employees and payment providers, fetched from the back office by
// address in the background and kept in a disk cache, so that a screen shows a placeholder at
// once and the picture when it arrives; nothing waits for a picture. Only http and https
// addresses are fetched. A picture once fetched is read from the disk cache from then on, also
// when the back office cannot be reached; decoded pictures stay in memory up to a limit. An
// address that failed is not asked again for a while, so a dead back office costs no request
// per repaint.
class ImageCache : public QObject
{
    Q_OBJECT
public:
    // The program's one cache, on disk under the temporary folder.
    static ImageCache &instance();
    explicit ImageCache(const QString &diskFolder, QObject *parent = nullptr);

    // The picture when it is already in memory, else a null pixmap; `ready` is called later with
    // the picture once it has been fetched (never for an address that fails), unless `context`
    // is gone by then. One context waits once per address: a later call replaces its `ready`.
    QPixmap request(const QString &address, QObject *context, std::function<void(const QPixmap &)> ready);

    // How long a failed address is left alone before it is fetched again.
    void setRetryAfter(qint64 milliseconds) { m_retryAfterMs = milliseconds; }
    // Loads started, from the disk cache or the network.
    int fetches() const { return m_fetches; }

Q_SIGNALS:
    // A picture could not be had; its placeholder stays.
    void failed(const QString &address);

private:
    void fetch(const QString &key, const QUrl &url);
    void deliver(const QString &key, const QPixmap &picture);
    void fail(const QString &key, const QString &why);

    struct Waiter {
        QPointer<QObject> context;
        std::function<void(const QPixmap &)> ready;
    };

    QNetworkAccessManager *m_network;
    QNetworkDiskCache *m_disk;
    QCache<QString, QPixmap> m_memory; // cost in KiB
    QHash<QString, QList<Waiter>> m_waiting;
    QHash<QString, qint64> m_failedAt; // address → m_clock time of the failure
    QElapsedTimer m_clock;
    qint64 m_retryAfterMs = 5 * 60 * 1000;
    int m_fetches = 0;
};

// Draws `picture` over the whole of `box` in its own proportions: scaled until it covers the
// box, its middle shown and what lies beyond the box's edges cut off.
void drawCover(QPainter &painter, const QRect &box, const QPixmap &picture);

} // namespace zelu::ui
