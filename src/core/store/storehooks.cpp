// The hooks through which the layers above tell the store what it cannot know of bills
// (declared in storeopen.h).
#include "storeopen.h"

namespace zelu
{

std::function<bool(int, QByteArrayView, QByteArrayView)> &scanPreferenceHook()
{
    static std::function<bool(int, QByteArrayView, QByteArrayView)> hook;
    return hook;
}

std::function<std::optional<qint64>(store::Store &)> &unsentBillCounter()
{
    static std::function<std::optional<qint64>(store::Store &)> hook;
    return hook;
}

} // namespace zelu
