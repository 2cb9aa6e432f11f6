#include "standins.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace zelu::e2e
{

ChildStandIn::ChildStandIn(QString name, QString program, QStringList arguments)
    : m_name(std::move(name)), m_program(std::move(program)), m_arguments(std::move(arguments))
{
}

ChildStandIn::~ChildStandIn() { stop(); }

bool ChildStandIn::start(const QProcessEnvironment &environment)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment);
    // Separate channels keep standard error apart, so a failed announcement can report what the
    // child wrote there.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(m_program, m_arguments);
    if (!m_process->waitForStarted(10000)) {
        m_error = m_name + QStringLiteral(" did not start: ") + m_process->errorString();
        return false;
    }
    // Waits until a whole line is buffered; a partial line keeps the loop waiting, and ten seconds
    // with no new output fails the start.
    while (!m_process->canReadLine()) {
        if (!m_process->waitForReadyRead(10000)) {
            m_error = m_name + QStringLiteral(" did not announce itself: ") +
                      QString::fromUtf8(m_process->readAllStandardError());
            return false;
        }
    }
    m_announced = QString::fromUtf8(m_process->readLine().trimmed());
    if (m_announced.startsWith(QLatin1String("listening ")))
        m_announced = m_announced.mid(10);
    return true;
}

void ChildStandIn::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

void ChildStandIn::readLines()
{
    if (!m_process)
        return;
    m_pending += m_process->readAllStandardOutput();
    qsizetype end = 0;
    // A trailing piece without a newline stays in m_pending until a later read completes it.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_pending.left(end).trimmed()));
        m_pending.remove(0, end + 1);
    }
}

const QStringList &ChildStandIn::lines()
{
    readLines();
    return m_lines;
}

namespace
{

QByteArray waitFor(QNetworkReply *reply)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(10000);
    loop.exec();
    QByteArray body;
    // A timed-out reply is still unfinished, so it gives an empty body, just as a network error
    // does.
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
        body = reply->readAll();
    reply->deleteLater();
    return body;
}

QNetworkAccessManager &manager()
{
    // Function-local static: one manager is created on first use and shared by every request.
    static QNetworkAccessManager m;
    return m;
}

} // namespace

QByteArray httpGet(const QString &url)
{
    return waitFor(manager().get(QNetworkRequest(QUrl(url))));
}

QByteArray httpPost(const QString &url, const QByteArray &json)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return waitFor(manager().post(request, json));
}

} // namespace zelu::e2e
