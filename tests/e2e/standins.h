#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace zelu::e2e
{

// One stand-in peer run as a child process. It announces itself with a first line on standard
// output (its address or device path); every later line is kept for the test to read.
class ChildStandIn
{
public:
    ChildStandIn(QString name, QString program, QStringList arguments);
    ~ChildStandIn();

    // Starts the child and waits for its first line; false with the reason in error().
    bool start(const QProcessEnvironment &environment);
    void stop();

    const QString &name() const { return m_name; }
    // The first line, with a "listening " in front of it removed.
    const QString &announced() const { return m_announced; }
    // The lines printed after the first, read up to now.
    const QStringList &lines();
    const QString &error() const { return m_error; }

private:
    void readLines();

    QString m_name;
    QString m_program;
    QStringList m_arguments;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_pending;
    QString m_announced;
    QStringList m_lines;
    QString m_error;
};

// A request to a stand-in on 127.0.0.1, waited for on the event loop; null on failure.
QByteArray httpGet(const QString &url);
QByteArray httpPost(const QString &url, const QByteArray &json);

} // namespace zelu::e2e
