// zelu-settings: sets keys of a terminal's settings file the way the terminal writes them (the
// previous file kept as the backup, the new one written whole), for the demo script.
//   zelu-settings FILE KEY=TEXT [KEY=TEXT ...]
//   zelu-settings FILE --network-printer HOST:PORT [--kitchens KITCHENS.json] [KEY=TEXT ...]
// Every value is stored as a text. --network-printer sets up the cashier and ticket printers,
// and one printer per kitchen of the back office's kitchen list, on that network printer: each
// record is the one the printer settings screen saves when a shop picks the printer by its
// address, tests it and confirms (80 mm paper).

#include "printing/printerrecord.h"
#include "printing/printersetup.h"

#include "common/json.h"
#include "common/keyvaluestore.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace
{

struct Role {
    QString code;
    QString name;
};

// The kitchens of a back office's kitchen list: code and Thai name (the first name without one).
std::optional<QList<Role>> readKitchens(const QString &path, QTextStream &err)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "zelu-settings: cannot read " << path << ": " << file.errorString() << '\n';
        return std::nullopt;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isArray()) {
        err << "zelu-settings: " << path << " is not a list of kitchens\n";
        return std::nullopt;
    }
    QList<Role> kitchens;
    for (const QJsonValue &value : doc.array()) {
        const QJsonObject kitchen = value.toObject();
        Role role{kitchen.value(QStringLiteral("code")).toString(), QString()};
        for (const QJsonValue &n : kitchen.value(QStringLiteral("names")).toArray()) {
            const QJsonObject name = n.toObject();
            if (role.name.isEmpty() || name.value(QStringLiteral("code")).toString() == QLatin1String("th"))
                role.name = name.value(QStringLiteral("name")).toString();
        }
        if (!role.code.isEmpty())
            kitchens.append(role);
    }
    return kitchens;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) {
        err << "usage: zelu-settings FILE KEY=TEXT [KEY=TEXT ...]\n"
               "       zelu-settings FILE --network-printer HOST:PORT [--kitchens KITCHENS.json] [KEY=TEXT "
               "...]\n";
        return 2;
    }
    const QString file = args.takeFirst();
    QString printer;
    QString kitchensFile;
    QStringList pairs;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if ((a == QLatin1String("--network-printer") || a == QLatin1String("--kitchens")) &&
            i + 1 < args.size())
            (a == QLatin1String("--kitchens") ? kitchensFile : printer) = args.at(++i);
        else
            pairs << a;
    }

    using namespace zelu::printing;
    QList<std::pair<QString, QString>> values;
    if (!printer.isEmpty()) {
        const qsizetype colon = printer.lastIndexOf(QLatin1Char(':'));
        bool portOk = false;
        const int port = colon > 0 ? printer.mid(colon + 1).toInt(&portOk) : 0;
        if (!portOk || port <= 0 || port > 65535) {
            err << "zelu-settings: not HOST:PORT: " << printer << '\n';
            return 2;
        }
        const QString host = printer.left(colon);
        QList<Role> roles{{cashierPrinterKey, QStringLiteral("Cashier")},
                          {ticketPrinterKey, QStringLiteral("Ticket")}};
        if (!kitchensFile.isEmpty()) {
            const auto kitchens = readKitchens(kitchensFile, err);
            if (!kitchens)
                return 1;
            roles += *kitchens;
        }
        for (const Role &role : roles) {
            const PrinterLocalStrongDataModel record = selectedPrinterRecord(
                role.code, role.name, networkDevice(host), host, QString::number(port), 2, true);
            values.append({role.code, zelu::json::dumpText(record.toJson())});
        }
    }
    for (const QString &pair : pairs) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            err << "zelu-settings: not KEY=TEXT: " << pair << '\n';
            return 2;
        }
        values.append({pair.left(eq), pair.mid(eq + 1)});
    }

    zelu::KeyValueStore settings(file);
    if (const auto loaded = settings.load(); !loaded.ok())
        err << "zelu-settings: " << loaded.error().message << " (going on with what could be read)\n";
    for (const auto &[key, text] : values) {
        if (const auto written = settings.setText(key, text); !written.ok()) {
            err << "zelu-settings: " << written.error().message << '\n';
            return 1;
        }
    }
    return 0;
}
