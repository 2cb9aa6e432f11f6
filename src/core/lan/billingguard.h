#pragma once

#include "localserver.h"

#include <QString>

#include <optional>

namespace zelu::lan
{

// The local server's side of "nothing changes an order while it is billed" (order/tablebilling.h):
// a command that would change a table's order, the table itself or an open order's tenders is
// answered 409, with the translated reason, while that order's bill is being made (a device's
// close waiting for its bill number, the cashier's payment page). A close sent again while a
// device's close of the same table is under way is let through: it waits for that bill's answer.
// Commands that change no order (the kitchen's, a dish served) pass. Whatever the request holds,
// this answers a refusal or none, and never throws: an argument it cannot read is left to the
// command's own reader.
std::optional<Reply> refusedWhileBilled(const QString &command, const PostRequest &request);

} // namespace zelu::lan
