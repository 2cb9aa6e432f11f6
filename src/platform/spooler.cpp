/*
 * Talks to the CUPS spooler for printer lists, raw print jobs and job states. Each call opens its
 * own connection through connectTo, which also points the library's global server setting at
 * m_server. The connection is closed by the HttpClose deleter on every return path. Errors carry
 * the library's last error text.
 */
#include "spooler.h"

#include <cups/cups.h>

#include <memory>
#include <optional>

namespace zelu::platform
{

namespace
{
struct HttpClose {
    void operator()(http_t *h) const
    {
        if (h)
            httpClose(h);
    }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

Result<Connection> connectTo(const QString &server)
{
    // The library builds printer addresses from its own server setting, so the server is set
    // there too, not only on the connection.
    const QByteArray wanted = server.toUtf8();
    // An empty server passes null, which returns the library to its configured default.
    cupsSetServer(server.isEmpty() ? nullptr : wanted.constData());
    const char *host = cupsServer();
    // A server beginning with '/' is a local socket path, which takes port 0 instead of the IPP
    // port.
    const int port = host && host[0] == '/' ? 0 : ippPort();
    // Blocking connection with a 10-second time-out, using the library's configured encryption.
    http_t *http = httpConnect2(host, port, nullptr, AF_UNSPEC, cupsEncryption(), 1, 10000, nullptr);
    if (!http)
        return makeError(QStringLiteral("spooler.connect"), QStringLiteral("cannot reach the print spooler at ") + QString::fromUtf8(host));
    return Connection(http);
}

Error lastError(const QString &what)
{
    return makeError(QStringLiteral("spooler"), what + QStringLiteral(": ") + QString::fromUtf8(cupsLastErrorString()));
}
} // namespace

Spooler::Spooler(QString server) : m_server(std::move(server)) {}

Result<QStringList> Spooler::printers() const
{
    auto http = connectTo(m_server);
    if (!http)
        return http.error();
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(http->get(), &dests);
    // A count of 0 means either no printers or a failure; only the library's last error tells them
    // apart.
    if (count < 0 || (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE))
        return lastError(QStringLiteral("cannot list the printers"));
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // Named instances are skipped, so each printer appears once.
        if (dests[i].instance)
            continue;
        const QString name = QString::fromUtf8(dests[i].name);
        if (dests[i].is_default)
            names.prepend(name);
        else
            names.append(name);
    }
    // Freed only after every name has been copied into a QString.
    cupsFreeDests(count, dests);
    return names;
}

Result<int> Spooler::printRaw(const QString &name, const QByteArray &data, const QString &title) const
{
    auto http = connectTo(m_server);
    if (!http)
        return http.error();
    const QByteArray printer = name.toUtf8();
    const QByteArray docTitle = title.toUtf8();
    const int job = cupsCreateJob(http->get(), printer.constData(), docTitle.constData(), 0, nullptr);
    if (job <= 0)
        return lastError(QStringLiteral("cannot start a job on ") + name);
    // The final 1 marks this as the job's last document.
    if (cupsStartDocument(http->get(), printer.constData(), job, docTitle.constData(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        // The job already exists on the spooler, so it is cancelled rather than left behind empty.
        cupsCancelJob2(http->get(), printer.constData(), job, 0);
        return lastError(QStringLiteral("cannot start the document on ") + name);
    }
    if (cupsWriteRequestData(http->get(), data.constData(), size_t(data.size())) != HTTP_STATUS_CONTINUE) {
        // The open document request is finished before the job is cancelled.
        cupsFinishDocument(http->get(), printer.constData());
        cupsCancelJob2(http->get(), printer.constData(), job, 0);
        return lastError(QStringLiteral("cannot write the document to ") + name);
    }
    if (cupsFinishDocument(http->get(), printer.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        return lastError(QStringLiteral("the spooler did not take the document for ") + name);
    return job;
}

Result<SpoolJobState> Spooler::jobState(const QString &name, int jobId) const
{
    auto http = connectTo(m_server);
    if (!http)
        return http.error();
    const QByteArray printer = name.toUtf8();
    cups_job_t *jobs = nullptr;
    // A 0 for the owner flag lists the jobs of all users, not only this one.
    const int count = cupsGetJobs2(http->get(), &jobs, printer.constData(), 0, CUPS_WHICHJOBS_ALL);
    if (count < 0)
        return lastError(QStringLiteral("cannot list the jobs of ") + name);
    std::optional<SpoolJobState> state;
    // The scan does not stop at a match; if an id occurred twice, the last entry would win.
    for (int i = 0; i < count; ++i) {
        if (jobs[i].id != jobId)
            continue;
        switch (jobs[i].state) {
        case IPP_JSTATE_PENDING: state = SpoolJobState::pending; break;
        case IPP_JSTATE_HELD: state = SpoolJobState::held; break;
        case IPP_JSTATE_PROCESSING: state = SpoolJobState::processing; break;
        case IPP_JSTATE_STOPPED: state = SpoolJobState::stopped; break;
        case IPP_JSTATE_CANCELED: state = SpoolJobState::canceled; break;
        case IPP_JSTATE_ABORTED: state = SpoolJobState::aborted; break;
        case IPP_JSTATE_COMPLETED: state = SpoolJobState::completed; break;
        default: state = SpoolJobState::unknown; break;
        }
    }
    cupsFreeJobs(count, jobs);
    // A job no longer on the list is reported as an error, not as an unknown state.
    if (!state)
        return makeError(QStringLiteral("spooler.job"), QStringLiteral("no job %1 on %2").arg(jobId).arg(name));
    return *state;
}

} // namespace zelu::platform
