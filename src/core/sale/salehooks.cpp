/*
 * Keeps the sale hooks and the screen-refresh callback as function-local statics, each made on
 * first call and shared by every caller.
 */
#include "salehooks.h"

namespace zelu
{

SaleHooks &saleHooks()
{
    static SaleHooks hooks;
    return hooks;
}

std::function<void(const QString &holdCode)> &posScreenRefresh()
{
    // Empty until a sale screen sets it; calling it while empty throws std::bad_function_call.
    static std::function<void(const QString &)> callback;
    return callback;
}

Error notAvailableYet(const QString &what)
{
    return makeError(QStringLiteral("not_available"), what + QStringLiteral(" is not available yet"));
}

} // namespace zelu
