#include "salehooks.h"

namespace zelu
{

SaleHooks &saleHooks()
{
    static SaleHooks hooks;
    return hooks;
}

Error notAvailableYet(const QString &what)
{
    return makeError(QStringLiteral("not_available"), what + QStringLiteral(" is not available yet"));
}

} // namespace zelu
