/*
 * Maps the five line commands onto a line's quantity, price or void mark; +1 and -1 add to
 * whatever quantity the line has, with no floor, so -1 on quantity 0 gives -1.
 */
#include "linecommand.h"

#include "replayrows.h"

namespace zelu
{

bool applyLineCommand(PosProcessDetailModel &line, std::int64_t commandCode, double qty, double price)
{
    switch (commandCode) {
    case LogCommand::QtyPlusOne:
        line.qty += 1;
        return true;
    case LogCommand::QtyMinusOne:
        line.qty -= 1;
        return true;
    case LogCommand::SetQty:
        line.qty = qty;
        return true;
    case LogCommand::SetPrice:
        line.price = price;
        return true;
    case LogCommand::VoidLine:
        line.is_void = true;
        return true;
    default:
        return false;
    }
}

} // namespace zelu
