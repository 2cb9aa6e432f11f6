#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace zelu::ui
{

// Pictures of products, employees and payment providers, fetched from the back office by
// address in the background and kept in a disk cache, so that a screen shows a placeholder at
// once and the picture when it arrives; nothing waits for a picture. Only http and https
// addresses are fetched.
class ImageCache : public QObject
{
    Q_OBJECT
public:
    static ImageCache &instance();

    // The picture when it is already in memory, else a null pixmap; `ready` is called later with
    // the picture once it has been fetched (never for an address that fails), unless `context`
    // is gone by then.
    QPixmap request(const QString &address, QObject *context, std::function<void(const QPixmap &)> ready);

private:
    explicit ImageCache(QObject *parent = nullptr);

    struct Waiter {
        QPointer<QObject> context;
        std::function<void(const QPixmap &)> ready;
    };

    QNetworkAccessManager *m_network;
    QHash<QString, QPixmap> m_memory;
    QHash<QString, QList<Waiter>> m_waiting;
};

} // namespace zelu::ui
