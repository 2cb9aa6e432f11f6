#include "languagedatamodel.h"

namespace zelu
{

namespace
{
template <typename T> Result<T> readName(const char *record, const Json &j)
{
    return json::guard(record, [&] {
        json::requireObject(j, record);
        return T{json::requireText(j, "code"), json::requireText(j, "name")};
    });
}

Json writeName(const QString &code, const QString &name)
{
    Json j = Json::object();
    j["code"] = json::str(code);
    j["name"] = json::str(name);
    return j;
}
} // namespace

Json LanguageDataModel::toJson() const
{
    return writeName(code, name);
}

Result<LanguageDataModel> LanguageDataModel::fromJson(const Json &j)
{
    return readName<LanguageDataModel>("LanguageDataModel", j);
}

Json OrderProductLanguageNameModel::toJson() const
{
    return writeName(code, name);
}

Result<OrderProductLanguageNameModel> OrderProductLanguageNameModel::fromJson(const Json &j)
{
    return readName<OrderProductLanguageNameModel>("OrderProductLanguageNameModel", j);
}

QString getNameFromLanguage(const QList<LanguageDataModel> &names, const QString &code)
{
    for (const auto &n : names)
        if (n.code == code)
            return n.name;
    return QStringLiteral("*");
}

} // namespace zelu
