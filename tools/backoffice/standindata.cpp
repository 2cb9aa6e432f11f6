#include "standindata.h"

#include <QDir>
#include <QFile>

namespace zelu::standin
{

namespace
{

// The object flag chooses whether the top level must be a JSON object or a list; every error
// carries the code "standin.data" and the file's full path.
Result<Json> readFile(const QDir &dir, const char *name, bool object)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("standin.data"), QStringLiteral("cannot read ") + file.fileName());
    auto doc = json::parse(file.readAll());
    if (!doc.ok() || (object ? !doc->is_object() : !doc->is_array()))
        return makeError(QStringLiteral("standin.data"),
                         file.fileName() + (object ? QStringLiteral(" is not a JSON object")
                                                   : QStringLiteral(" is not a JSON list")));
    return doc;
}

} // namespace

QString StandInData::defaultDir()
{
    return QStringLiteral(ZELU_BACKOFFICE_DATA_DIR);
}

Result<StandInData> StandInData::load(const QString &path)
{
    const QDir dir(path);
    StandInData d;
    struct File {
        const char *name;
        bool object;
        Json *target;
    };
    // Only account.json and possettings.json must be objects; every other file must be a list. A
    // new member of StandInData needs a row here to be read.
    const File files[] = {
        {"account.json", true, &d.account},        {"settings.json", false, &d.settings},
        {"branches.json", false, &d.branches},     {"possettings.json", true, &d.posSettings},
        {"employees.json", false, &d.employees},   {"members.json", false, &d.members},
        {"categories.json", false, &d.categories}, {"products.json", false, &d.products},
        {"banks.json", false, &d.banks},           {"tables.json", false, &d.tables},
        {"kitchens.json", false, &d.kitchens},     {"buffetmodes.json", false, &d.buffetModes},
    };
    for (const File &f : files) {
        auto doc = readFile(dir, f.name, f.object);
        if (!doc.ok())
            return doc.error();
        *f.target = std::move(doc).value();
    }
    // Only the path is set; nothing checks that the images folder exists.
    d.imagesDir = dir.filePath(QStringLiteral("images"));
    return d;
}

Json withBase(const Json &value, const QString &baseUrl)
{
    if (value.is_string()) {
        std::string s = value.get<std::string>();
        const std::string marker = "{{base}}";
        const std::string base = baseUrl.toStdString();
        // The search resumes after the inserted text, so a base that itself contains the marker is
        // not expanded again: with base "B", "{{base}}/x{{base}}" becomes "B/xB".
        for (auto pos = s.find(marker); pos != std::string::npos; pos = s.find(marker, pos + base.size()))
            s.replace(pos, marker.size(), base);
        return s;
    }
    if (value.is_object() || value.is_array()) {
        Json out = value;
        for (auto &element : out)
            element = withBase(element, baseUrl);
        return out;
    }
    // Numbers, booleans and null come back unchanged.
    return value;
}

} // namespace zelu::standin
