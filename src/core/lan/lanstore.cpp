/*
 * Store lookups for the local network service: a table state row by number, a case-folded
 * comparison of table numbers, and an order's unpaid lines.
 */
#include "lanstore.h"

#include "store/textfold.h"

namespace zelu::lan
{

Result<std::optional<TableProcessObjectBoxStruct>> tableByNumber(const QString &number)
{
    return findFirst<TableProcessObjectBoxStruct>(TP::number.equals(number));
}

bool sameTableNumber(const QString &a, const QString &b)
{
    return store::foldText(a) == store::foldText(b);
}

Result<std::vector<OrderTempObjectBoxStruct>> unpaidLines(const QString &orderId)
{
    // Lines whose isPaySuccess is false; an empty vector when there are none.
    return findAll<OrderTempObjectBoxStruct>(OT::orderId.equals(orderId) && OT::isPaySuccess.equals(false));
}

} // namespace zelu::lan
