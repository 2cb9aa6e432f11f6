#include "lanstore.h"

namespace zelu::lan
{

Result<std::optional<TableProcessObjectBoxStruct>> tableByNumber(const QString &number)
{
    return findFirst<TableProcessObjectBoxStruct>(TP::number.equals(number));
}

Result<std::vector<OrderTempObjectBoxStruct>> unpaidLines(const QString &orderId)
{
    return findAll<OrderTempObjectBoxStruct>(OT::orderId.equals(orderId) && OT::isPaySuccess.equals(false));
}

} // namespace zelu::lan
