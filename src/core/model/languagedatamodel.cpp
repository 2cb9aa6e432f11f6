#include "languagedatamodel.h"

#include "common/jsonrecord.h"

namespace zelu
{

// A name in one language: the same two fields in both records.
ZELU_JSON_RECORD(LanguageDataModel, (code), (name))
ZELU_JSON_RECORD(OrderProductLanguageNameModel, (code), (name))

QString getNameFromLanguage(const QList<LanguageDataModel> &names, const QString &code)
{
    for (const auto &n : names)
        if (n.code == code)
            return n.name;
    return QStringLiteral("*");
}

} // namespace zelu
