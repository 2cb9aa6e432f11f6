#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zelu::platform
{

// The state of a spooled job, as the spooler tells it.
enum class SpoolJobState { pending, held, processing, stopped, canceled, aborted, completed, unknown };

// The system print spooler (CUPS). Printers are the spooler's destinations; a job is one raw
// document whose bytes go to the printer unchanged. The server is the one the system is set up
// for (CUPS_SERVER and the client configuration) unless one is given as "host:port". The calls
// are synchronous, each bounded by the spooler's own time-out.
class Spooler
{
public:
    explicit Spooler(QString server = {});

    // The names of the spooler's printers, the default one first.
    Result<QStringList> printers() const;

    // Sends `data` as one raw document titled `title` to printer `name`; returns the job id.
    // Fails when the printer is unknown or the spooler refuses or cuts the document.
    Result<int> printRaw(const QString &name, const QByteArray &data, const QString &title = QStringLiteral("Zelu POS")) const;

    // The state of job `jobId` on printer `name`.
    Result<SpoolJobState> jobState(const QString &name, int jobId) const;

    const QString &server() const { return m_server; }

private:
    QString m_server;
};

// The server the application's spooler uses, a setting ("" is the system's own).
inline const QString spoolerServerKey = QStringLiteral("print_spooler_server");

} // namespace zelu::platform
