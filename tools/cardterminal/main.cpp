// The stand-in card terminal as a program: prints the device path to open as the terminal's
// serial port and answers every sale request as the script named on the command line says.
//   zelu-cardterminal-standin
//   [approve|approveTwice|decline|nak|silent|ackOnly|split|wrongLength|wrongCheck|otherCode|
//    wrongAmount|noAmount|otherTransaction|plainApprove|otherRef1|otherRef2|strayEot|strayFF|strayNak]

#include "cardterminalstandin.h"

#include <QCoreApplication>
#include <QTextStream>

#include <map>

// Exits with 2 for an unknown script name and with 1 when no pseudo-terminal can be opened.
// Otherwise it runs until it is killed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    using Script = zelu::standin::CardTerminalStandIn::Script;
    // Maps each script name on the command line to its Script value. Names must match exactly,
    // case included.
    const std::map<QString, Script> scripts = {
        {QStringLiteral("approve"), Script::approve},
        {QStringLiteral("approveTwice"), Script::approveTwice},
        {QStringLiteral("decline"), Script::decline},
        {QStringLiteral("nak"), Script::nak},
        {QStringLiteral("silent"), Script::silent},
        {QStringLiteral("ackOnly"), Script::ackOnly},
        {QStringLiteral("split"), Script::split},
        {QStringLiteral("wrongLength"), Script::wrongLength},
        {QStringLiteral("wrongCheck"), Script::wrongCheck},
        {QStringLiteral("otherCode"), Script::otherCode},
        {QStringLiteral("wrongAmount"), Script::wrongAmount},
        {QStringLiteral("noAmount"), Script::noAmount},
        {QStringLiteral("otherTransaction"), Script::otherTransaction},
        {QStringLiteral("plainApprove"), Script::plainApprove},
        {QStringLiteral("otherRef1"), Script::otherRef1},
        {QStringLiteral("otherRef2"), Script::otherRef2},
        {QStringLiteral("strayEot"), Script::strayEot},
        {QStringLiteral("strayFF"), Script::strayFF},
        {QStringLiteral("strayNak"), Script::strayNak},
    };
    // Without an argument, the terminal approves every request.
    const QString wanted = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("approve");
    const auto it = scripts.find(wanted);
    QTextStream out(stdout);
    if (it == scripts.end()) {
        QTextStream(stderr) << "unknown script " << wanted << Qt::endl;
        return 2;
    }
    zelu::standin::CardTerminalStandIn terminal;
    terminal.setScript(it->second);
    if (!terminal.open()) {
        QTextStream(stderr) << "no pseudo-terminal available" << Qt::endl;
        return 1;
    }
    // The printed path is the slave device itself, not a stable link, and it is the only line on
    // standard output. The event loop then answers requests as they arrive.
    out << terminal.slavePath() << Qt::endl;
    return app.exec();
}
