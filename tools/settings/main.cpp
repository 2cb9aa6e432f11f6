// zelu-settings: sets keys of a terminal's settings file the way the terminal writes them (the
// previous file kept as the backup, the new one written whole), for the demo script.
//   zelu-settings FILE KEY=TEXT [KEY=TEXT ...]
// Every value is stored as a text; a printer record, for example, is the JSON text of the record.

#include "common/keyvaluestore.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) {
        err << "usage: zelu-settings FILE KEY=TEXT [KEY=TEXT ...]\n";
        return 2;
    }
    zelu::KeyValueStore settings(args.first());
    if (const auto loaded = settings.load(); !loaded.ok())
        err << "zelu-settings: " << loaded.error().message << " (going on with what could be read)\n";
    for (const QString &pair : args.mid(1)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            err << "zelu-settings: not KEY=TEXT: " << pair << '\n';
            return 2;
        }
        if (const auto written = settings.setText(pair.left(eq), pair.mid(eq + 1)); !written.ok()) {
            err << "zelu-settings: " << written.error().message << '\n';
            return 1;
        }
    }
    return 0;
}
