/*
 * Downloads a logo picture and writes it to a file. downloadLogo checks the address and sends a
 * GET capped at kLogoMaxBytes. storeLogo then checks the reply, the picture's kind, its size and
 * whether it decodes, before writing the whole body to disk. Each outcome reaches done as a
 * VoidResult through context.
 */
#include "logodownload.h"

#include "common/wholefile.h"

#include <QBuffer>
#include <QImageReader>
#include <QMetaObject>
#include <QNetworkRequest>
#include <QUrl>

namespace zelu::cloud
{

namespace
{

const QString kLogoError = QStringLiteral("cloud.logo");

VoidResult storeLogo(const HttpReply &reply, const QString &filePath)
{
    if (!reply.arrived())
        return makeError(kLogoError, QStringLiteral("no logo: ") + failureKindName(reply.failure));
    // Only status 200 is accepted; any other success status, such as 204, fails here too.
    if (reply.status != 200)
        return makeError(kLogoError, QStringLiteral("no logo: status %1").arg(reply.status));

    QBuffer buffer;
    buffer.setData(reply.body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // size() reads only the image header, so a picture larger than kLogoMaxSide on either side is
    // refused before any full decode.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.width() > kLogoMaxSide || size.height() > kLogoMaxSide)
        return makeError(kLogoError, QStringLiteral("the logo is not a picture we take"));
    // A full decode catches bodies whose header reads correctly but whose image data is broken.
    if (reader.read().isNull())
        return makeError(kLogoError, QStringLiteral("the logo does not decode: ") + reader.errorString());

    // Whole or not at all: a logo the disk cut short would print broken on every receipt.
    const VoidResult written = writeWholeFile(filePath, reply.body,
                                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!written.ok())
        return makeError(kLogoError, QStringLiteral("cannot write the logo: ") + written.error().message);
    return {};
}

} // namespace

void downloadLogo(const QString &address, const QString &filePath, QObject *context,
                  std::function<void(VoidResult)> done)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Queued so that done runs later on context's event loop, just as the network path
        // delivers its reply through context.
        QMetaObject::invokeMethod(
            context,
            [done = std::move(done)] {
                done(makeError(kLogoError,
                               QStringLiteral("the logo address is not an http or https address")));
            },
            Qt::QueuedConnection);
        return;
    }
    HttpCall::send(
        HttpCall::Verb::Get, QNetworkRequest(url), {}, context,
        [filePath, done = std::move(done)](const HttpReply &reply) { done(storeLogo(reply, filePath)); },
        requestTimeouts(), kLogoMaxBytes);
}

} // namespace zelu::cloud
