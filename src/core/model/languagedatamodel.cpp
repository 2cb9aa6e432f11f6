#include "languagedatamodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

namespace
{

// A name in one language: the same two fields in both records.
template <typename T>
constexpr auto nameFields = std::tuple{
    json::field("code", &T::code),
    json::field("name", &T::name),
};

} // namespace

ZELU_JSON_FROM_FIELDS(LanguageDataModel, nameFields<LanguageDataModel>)
ZELU_JSON_FROM_FIELDS(OrderProductLanguageNameModel, nameFields<OrderProductLanguageNameModel>)

QString getNameFromLanguage(const QList<LanguageDataModel> &names, const QString &code)
{
    for (const auto &n : names)
        if (n.code == code)
            return n.name;
    return QStringLiteral("*");
}

} // namespace zelu
